#!/bin/sh
# SPDX-License-Identifier: MIT
# Each input is opened once, whatever the command needs of it: strace lists
# the opens of the input's path for every converting command, meta, and a
# batch with a report; and every lookup of the input's path and of the
# output's place, for one file, for json's lines of several, and for
# batches with a report.
#   one_open.sh TOOL EXAMPLES SCRATCH
set -u
WM=$1 EX=$2 OUT=$3
test_name=one_open
. "$(dirname "$0")/../support/shell_case.sh" || exit 1
command -v strace >/dev/null || fail "strace is not installed (scripts/install-deps lists it)"
EX=$(absolute "$EX")
scratch_dir "$OUT"
cp "$EX/report.wmc" input-doc.wmc || fail "no example"
# LeakSanitizer cannot run under ptrace; the other sanitizers still do.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS
# How often the command opened the input ("failed" when it failed).
opens() {
    if strace -f -qq -e trace=openat,open,openat2 -o trace "$@" >/dev/null 2>errors; then
        grep -c 'input-doc\.wmc"' trace
    else
        echo "failed: $(head -c 300 errors)"
    fi
}
checked=0
for command in "text" "html" "json" "json --tika" "meta" "odt -o x.odt" "epub -o x.epub"; do
    set -- $command
    # The editable formats are left out of a build without them.
    "$WM" "$1" --help >/dev/null 2>&1 || continue
    n=$(opens "$WM" "$@" input-doc.wmc)
    [ "$n" = 1 ] || fail "$command opened its input $n times"
    checked=$((checked + 1))
done
for format in text json; do
    rm -rf out report.jsonl
    n=$(opens "$WM" "$format" --output-dir out --report report.jsonl input-doc.wmc)
    [ "$n" = 1 ] || fail "$format --report opened its input $n times"
    grep -q '"sha256"' report.jsonl || fail "$format --report wrote no checksum"
    checked=$((checked + 1))
done
# Every look at a path by name, not only the opens: a stat of the input
# before it is opened (to tell whether an output would replace it, or what
# kind of file it is) is a second lookup, which may find another file.
# How often the command named the input's path and the output directory's
# path to the kernel ("failed" when it failed); the program's own start
# (execve, which names its arguments) is left out.
lookups() {
    if strace -f -qq -e trace=%file,fstat,newfstatat -o trace "$@" >/dev/null 2>errors; then
        grep -v '^[0-9]* *execve(' trace >named
        echo "$(grep -c 'input-doc\.wmc"' named) $(grep -c '"out-dir' named)"
    else
        echo "failed: $(head -c 300 errors)"
    fi
}
mkdir -p out-dir || fail "cannot make out-dir"
for command in text html json odt epub; do
    "$WM" "$command" --help >/dev/null 2>&1 || continue
    n=$(lookups "$WM" "$command" input-doc.wmc -o "out-dir/x.$command")
    [ "$n" = "1 1" ] || fail "$command -o: input and output directory looked up $n times"
    [ -s "out-dir/x.$command" ] || fail "$command -o wrote nothing"
    checked=$((checked + 1))
done
# Several files: json's lines look each input up once, by its open, when
# standard output is not a file it could replace.
cp "$EX/letter.wmc" second-doc.wmc || fail "no example"
n=$(lookups "$WM" json input-doc.wmc second-doc.wmc)
[ "$n" = "1 0" ] || fail "json of two files: the first looked up ${n% *} times"
checked=$((checked + 1))
# A batch with a report: each input is named by the plan (one stat tells
# the clash checks, the same-file skip and --skip-existing what it is; in
# a tree, the walk's lstat, and the verdict's open that finds it is
# WordMARC) and by its conversion's open; each output beneath the output
# directory and by its link into place, and by the clash check unless its
# directory is not there yet (a new one: no output can be in it).
mkdir -p tree && cp input-doc.wmc second-doc.wmc tree/ || fail "cannot make the tree"
for case in "input-doc.wmc second-doc.wmc|2 2" "-r tree|3 2" "made input-doc.wmc second-doc.wmc|2 3"; do
    rm -rf batch-out batch.jsonl
    # "made": into an output directory that is there already.
    [ "${case%% *}" = made ] && { mkdir batch-out; case=${case#made }; }
    # shellcheck disable=SC2086
    if strace -f -qq -e trace=%file,fstat,newfstatat -o trace \
        "$WM" text -q ${case%|*} --output-dir batch-out --report batch.jsonl 2>errors; then
        grep -v '^[0-9]* *execve(' trace >named
        n="$(grep -c 'input-doc\.wmc"' named) $(grep -c 'input-doc\.txt"' named)"
    else
        n="failed: $(head -c 300 errors)"
    fi
    [ "$n" = "${case#*|}" ] || fail "text ${case%|*} --report: input and output looked up $n times"
    [ "$(grep -c '"status":"converted"' batch.jsonl)" = 2 ] || fail "${case%|*}: $(cat batch.jsonl)"
    checked=$((checked + 1))
done
: >empty-doc.wmc
for command in "meta" "raw" "probe" "probe --mime-type"; do
    n=$(lookups "$WM" $command input-doc.wmc)
    [ "$n" = "1 0" ] || fail "$command: input looked up ${n% *} times"
    checked=$((checked + 1))
done
# What --mime-type says of a file that is empty or not a regular file
# comes from the same one lookup.
mkfifo input-doc.wmc-fifo || fail "cannot make a FIFO"
for case in "empty-doc.wmc|inode/x-empty" "input-doc.wmc-fifo|inode/fifo"; do
    file=${case%%|*} want=${case#*|}
    # Into a pipe: verdicts written into a regular file are first checked
    # against every input named, before any is read.
    strace -f -qq -e trace=%file,fstat,newfstatat -o trace "$WM" probe --mime-type "$file" \
        2>errors | cat >answer
    [ "$(cat answer)" = "$file: $want" ] || fail "probe --mime-type $file: $(cat answer errors)"
    n=$(grep -v '^[0-9]* *execve(' trace | grep -c "\"$file\"")
    [ "$n" = 1 ] || fail "probe --mime-type $file looked it up $n times"
    checked=$((checked + 1))
done
[ "$checked" -ge 7 ] || fail "only $checked commands checked"
echo "one_open: $checked commands open their input once"
