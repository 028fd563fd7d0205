#!/bin/sh
# SPDX-License-Identifier: MIT
# The system calls a batch spends on each small file: strace -c of a batch
# of N copies of an example and of a batch of one, into new output
# directories, the difference over N - 1.  Plain: at most 10 a file (the
# plan's stat of the input; its open, fstat and one read; the look at the
# output's place, the file without a name, its write, its link into place;
# two closes).  With --report: 3 more (the report's lock, its one write of
# the line, the unlock).  The allocator's and the threads' own calls
# (mmap, mprotect, futex, ...) vary with the build and its sanitizers and
# are left out; every other call counts.
#   syscall_count.sh TOOL EXAMPLES SCRATCH
set -u
WM=$1 EX=$2 OUT=$3
N=200
fail() { echo "FAIL (syscall_count): $*" >&2; exit 1; }
command -v strace >/dev/null || fail "strace is not installed (scripts/install-deps lists it)"
rm -rf "$OUT"
mkdir -p "$OUT/in" || fail "cannot make $OUT"
cd "$OUT" || exit 1
i=0
while [ "$i" -lt "$N" ]; do
    cp "$EX/letter.wmc" "in/doc$i.wmc" || fail "no example"
    i=$((i + 1))
done
# LeakSanitizer cannot run under ptrace; the other sanitizers still do.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export ASAN_OPTIONS

# The calls of one batch of the files named after $1 (the rest: options),
# without those of the allocator and the threads; "failed: ..." when the
# batch or strace failed or counted nothing.
calls() {
    files=$1
    shift
    rm -rf out report.jsonl
    # shellcheck disable=SC2086 # the file names are words
    if ! (cd in && strace -c -f -o ../counts "$WM" text -q -j 1 "$@" --output-dir ../out $files) \
        >/dev/null 2>errors; then
        echo "failed: $(head -c 300 errors)"
        return
    fi
    made=$(find out -type f 2>/dev/null | wc -l)
    [ "$made" -eq "$(echo "$files" | wc -w)" ] || { echo "failed: $made outputs"; return; }
    awk '
        $NF == "total" { seen = 1; next }
        $1 ~ /^[0-9.]+$/ && NF >= 5 {
            if ($NF ~ /^(mmap|munmap|mremap|mprotect|madvise|brk|futex|sched_yield|rseq|set_robust_list|clone3?|gettid)$/)
                next
            n += $4
        }
        END { if (!seen || n == 0) print "failed: nothing counted"; else print n }
    ' counts
}

all=""
i=0
while [ "$i" -lt "$N" ]; do
    all="$all doc$i.wmc"
    i=$((i + 1))
done
checked=0
for case in "plain|10" "report|13"; do
    set --
    [ "${case%|*}" = report ] && set -- --report ../report.jsonl
    one=$(calls doc0.wmc "$@")
    many=$(calls "$all" "$@")
    case "$one $many" in
    *failed*) fail "${case%|*}: one file: $one; $N files: $many" ;;
    esac
    if [ "${case%|*}" = report ]; then
        lines=$(grep -c '"status":"converted"' report.jsonl)
        [ "$lines" = "$N" ] || fail "the report holds $lines converted lines of $N"
    fi
    # Within a fifth of a call of the figure: the counts are whole calls a
    # file; what is left is the odd call of a run that grows.
    awk -v one="$one" -v many="$many" -v n="$N" -v most="${case#*|}" -v what="${case%|*}" '
        BEGIN {
            per = (many - one) / (n - 1)
            if (per > most + 0.2) {
                printf "FAIL (syscall_count): %s: %.2f system calls a file, at most %d\n", what, per, most > "/dev/stderr"
                exit 1
            }
            printf "%s: %.2f system calls a file (at most %d)\n", what, per, most
        }' || exit 1
    checked=$((checked + 1))
done
[ "$checked" = 2 ] || fail "checked $checked cases"
