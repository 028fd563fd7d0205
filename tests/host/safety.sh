#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the tool is given survives every run: one case per behaviour, run as
#   safety.sh CASE
# with WM (the tool), LIBDIR (the library directory under the prefix), EX
# (the examples), EXP (expected outputs), GEN (the example generator), OUT
# (a scratch directory), SLOW (a filter that takes a minute over its first
# read) and FAIL_READ (a preload that makes reads fail past an offset) in
# the environment.
set -u

case_name=$1
dir=$OUT/$case_name
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir" || exit 1

fail() {
    echo "FAIL ($case_name): $*" >&2
    exit 1
}
# A case that fails leaves no tool running in the background.
trap 'jobs -p | xargs -r kill 2>/dev/null' EXIT

# run STATUS PATTERN CMD...: the command exits with STATUS, and its
# standard error is one line matching PATTERN ("" for none at all).
run() {
    local want=$1 pattern=$2
    shift 2
    "$@" >stdout 2>stderr
    local got=$?
    [ "$got" = "$want" ] || fail "$* exited $got, not $want: $(cat stderr)"
    if [ -z "$pattern" ]; then
        [ -s stderr ] && fail "$*: unexpected stderr: $(cat stderr)"
    else
        grep -qE -- "$pattern" stderr || fail "$*: stderr lacks '$pattern': $(cat stderr)"
        [ "$(wc -l <stderr)" = 1 ] || fail "$*: not one line on stderr: $(cat stderr)"
    fi
    return 0
}

same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
# Temporary files are hidden files beside the output; the cases make none.
temporary_files() { find "${1:-.}" -type f -name '.*'; }
no_temporary_files() {
    local left
    left=$(temporary_files "$@")
    [ -z "$left" ] || fail "temporary files left: $left"
}

# A document of N paragraphs.
make_document() {
    awk -v n="$1" 'BEGIN { print "format half-lines=2";
        for (i = 0; i < n; i++)
            printf "p Paragraph %d of a long document, with {b}bold{/b} words and more text.\n", i }' \
        >"$2.src"
    "$GEN" "$2.src" "$2" || fail "wmcgen failed"
}

letter=$EX/letter.wmc
# Whether this tool has the editable commands.
has_editable() { "$WM" --help | grep -q '^  odt '; }
# Runs a command as an unprivileged user: as root, as nobody (for whom the
# scratch directory is opened up); otherwise as the user running the tests.
unprivileged() {
    if [ "$(id -u)" = 0 ]; then
        chmod 0777 "$dir"
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

case $case_name in

clash_single)
    # Through itself, a symbolic link and a hard link, the input stays.
    cp "$letter" in.wmc
    ln -s in.wmc link.wmc
    ln in.wmc hard.wmc
    for out in in.wmc link.wmc hard.wmc ./in.wmc "$dir/in.wmc"; do
        run 2 "in.wmc: output $out would replace the input in.wmc" "$WM" text in.wmc -o "$out"
        same in.wmc "$letter"
    done
    [ -L link.wmc ] || fail "the link was replaced"
    no_temporary_files
    ;;

clash_batch)
    # An output that is another input, and one that is its own input:
    # nothing at all is converted, the inputs stay.  Outputs mirror the
    # inputs' paths under the output directory, so "." puts them beside them.
    mkdir d
    cp "$letter" d/b.wmc
    echo "keep me" >d/b.txt
    cp "$EX/table.wmc" d/a.wmc
    "$WM" text d/a.wmc d/b.wmc d/b.txt --output-dir . 2>stderr
    [ $? = 2 ] || fail "batch clash: not status 2"
    grep -q "d/b.wmc: output ./d/b.txt would replace the input d/b.txt" stderr || fail "$(cat stderr)"
    [ "$(cat d/b.txt)" = "keep me" ] || fail "d/b.txt was replaced"
    [ -e d/a.txt ] && fail "a file was converted in a refused batch"
    run 2 "d/b.txt: output ./d/b.txt would replace the input d/b.txt" "$WM" text d/b.txt --output-dir .
    [ "$(cat d/b.txt)" = "keep me" ] || fail "d/b.txt was replaced by its own output"
    no_temporary_files
    ;;

special_outputs)
    # A character device: as root a node of our own, so that a faulty tool
    # cannot replace the machine's /dev/null; else /dev/null itself, which
    # a user cannot replace anyway.
    null=/dev/null
    if [ "$(id -u)" = 0 ] && mknod null c 1 3 2>/dev/null; then null=$dir/null; fi
    run 0 "" "$WM" text "$letter" -o "$null"
    [ -c "$null" ] || fail "$null is no longer a device"
    # /dev/stdout is the descriptor itself, appended to as the shell set it up.
    echo "first" >appended.txt
    "$WM" text "$letter" -o /dev/stdout >>appended.txt || fail "-o /dev/stdout failed"
    { echo "first"; cat "$EXP/letter.txt"; } >want.txt
    same appended.txt want.txt
    # A FIFO is written, not replaced.
    mkfifo fifo
    cat fifo >from-fifo.txt &
    reader=$!
    run 0 "" timeout 20 "$WM" text "$letter" -o fifo
    wait $reader
    [ -p fifo ] || fail "the FIFO was replaced"
    same from-fifo.txt "$EXP/letter.txt"
    mkdir adir
    run 5 "adir: is a directory" "$WM" text "$letter" -o adir
    no_temporary_files
    ;;

replaced_outputs)
    # Mode kept.
    echo old >mode.txt
    chmod 0640 mode.txt
    run 0 "" "$WM" text "$letter" -o mode.txt
    [ "$(stat -c %a mode.txt)" = 640 ] || fail "mode $(stat -c %a mode.txt), not 640"
    same mode.txt "$EXP/letter.txt"
    # A new file gets the umask's mode.
    (umask 027 && "$WM" text "$letter" -o new.txt) || fail "new file"
    [ "$(stat -c %a new.txt)" = 640 ] || fail "new file mode $(stat -c %a new.txt), not 640"
    # Group kept where the process may set it.
    if [ "$(id -u)" = 0 ]; then
        echo old >owned.txt
        chown 12345:23456 owned.txt
        run 0 "" "$WM" text "$letter" -o owned.txt
        [ "$(stat -c %u:%g owned.txt)" = 12345:23456 ] || fail "owner $(stat -c %u:%g owned.txt)"
    fi
    # Through a symbolic link (relative, in another directory): the target
    # is replaced, the link stays.
    mkdir real
    echo old >real/target.txt
    ln -s real/target.txt link.txt
    run 0 "" "$WM" text "$letter" -o link.txt
    [ -L link.txt ] || fail "the symbolic link was replaced by a file"
    same real/target.txt "$EXP/letter.txt"
    # A dangling link makes its target.
    ln -s real/made.txt dangling.txt
    run 0 "" "$WM" text "$letter" -o dangling.txt
    [ -L dangling.txt ] || fail "the dangling link was replaced"
    same real/made.txt "$EXP/letter.txt"
    # ... but a failed run leaves none.
    ln -s real/unmade.txt failing.txt
    run 1 "not a WordMARC document" "$WM" text "$EXP/letter.txt" -o failing.txt
    [ -e real/unmade.txt ] && fail "a failed run left the dangling link's target"
    # Hard links all see the new contents; a failed run leaves them alone.
    echo old >one.txt
    ln one.txt two.txt
    run 0 "" "$WM" text "$letter" -o one.txt
    same two.txt "$EXP/letter.txt"
    [ "$(stat -c %h one.txt)" = 2 ] || fail "the hard link was broken"
    run 1 "not a WordMARC document" "$WM" text "$EXP/letter.txt" -o two.txt
    same one.txt "$EXP/letter.txt"
    no_temporary_files
    ;;

long_names)
    # Names of up to 255 bytes, the longest a directory entry can hold.
    for len in 200 247 248 251 255; do
        name=$(printf 'n%.0s' $(seq "$len"))
        run 0 "" "$WM" text "$letter" -o "$name"
        same "$name" "$EXP/letter.txt"
    done
    no_temporary_files
    ;;

nonregular_inputs)
    mkfifo fifo.wmc
    for cmd in text html raw probe; do
        run 3 "fifo.wmc: not a regular file" timeout 20 "$WM" $cmd fifo.wmc
    done
    for dev in /dev/zero /dev/null; do
        run 3 "$dev: not a regular file" timeout 20 "$WM" text "$dev"
    done
    timeout 20 "$WM" probe fifo.wmc "$letter" >stdout 2>stderr
    [ $? = 3 ] || fail "probe of a FIFO: not status 3"
    printf 'fifo.wmc: unreadable\n%s: WordMARC\n' "$letter" | cmp -s - stdout || fail "$(cat stdout)"
    # In a batch, the FIFO fails and the run ends.
    cp "$letter" letter.wmc
    timeout 20 "$WM" text fifo.wmc letter.wmc --output-dir out 2>stderr
    [ $? = 1 ] || fail "batch with a FIFO: not status 1: $(cat stderr)"
    grep -q "fifo.wmc: not a regular file" stderr || fail "$(cat stderr)"
    same out/letter.txt "$EXP/letter.txt"
    ;;

read_errors)
    # /proc/self/mem fails its first read with EIO: a read error, not a verdict.
    for cmd in text html raw; do
        run 3 "/proc/self/mem: cannot read: Input/output error" "$WM" $cmd /proc/self/mem
    done
    "$WM" probe /proc/self/mem >stdout 2>stderr
    [ $? = 3 ] || fail "probe: not status 3"
    [ "$(cat stdout)" = "/proc/self/mem: unreadable" ] || fail "probe said $(cat stdout)"
    # A read that fails later, past the first 256 KiB, with -o: no output.
    make_document 5000 big.wmc
    echo old >out.txt
    run 3 "big.wmc: cannot read: Input/output error" \
        env WORDMARC_FAIL_READ_AT=262144 LD_PRELOAD="$FAIL_READ" "$WM" text big.wmc -o out.txt
    [ "$(cat out.txt)" = old ] || fail "the output was replaced after a read error"
    no_temporary_files
    # Every format reads through the one file object that was checked: a
    # read that fails, and a file cut short while it is read, are the same
    # error everywhere, and no output appears.
    formats="text html"
    "$WM" --help | grep -q '^  odt ' && formats="$formats odt epub"
    for cmd in $formats; do
        run 3 "big.wmc: cannot read: Input/output error" \
            env WORDMARC_FAIL_READ_AT=300 LD_PRELOAD="$FAIL_READ" "$WM" $cmd big.wmc -o new.out
        [ ! -e new.out ] || fail "$cmd: an output was made after a read error"
        run 3 "big.wmc: cannot read: the file got shorter while it was read" \
            env WORDMARC_SHRINK_READ_AT=300000 LD_PRELOAD="$FAIL_READ" "$WM" $cmd big.wmc -o new.out
        [ ! -e new.out ] || fail "$cmd: an output was made of a file cut short"
    done
    no_temporary_files
    ;;

editable_outputs)
    # What odt and epub write, and where.
    "$WM" --help | grep -q '^  odt ' || exit 0
    for cmd in odt epub; do
        # Not onto a terminal unless asked with -o -; into a pipe as ever.
        script -qec "\"$WM\" $cmd \"$letter\"" typescript >/dev/null
        [ $? = 2 ] || fail "$cmd onto a terminal: not status 2: $(cat typescript)"
        grep -q "$cmd: will not write a zip package to a terminal; name a file with -o FILE, or give -o - to write it to standard output anyway" typescript ||
            fail "$cmd onto a terminal said: $(cat typescript)"
        grep -q PK typescript && fail "$cmd wrote a package onto the terminal"
        script -qec "\"$WM\" $cmd \"$letter\" -o -" typescript >/dev/null ||
            fail "$cmd -o - onto a terminal failed: $(cat typescript)"
        grep -q PK typescript || fail "$cmd -o - wrote no package onto the terminal"
        [ "$("$WM" $cmd "$letter" | head -c 2)" = PK ] || fail "$cmd into a pipe"
        # With SOURCE_DATE_EPOCH, the same bytes at any time; the book's
        # identifier comes from its content even without it.
        SOURCE_DATE_EPOCH=1700000000 "$WM" $cmd "$letter" -o one.$cmd || fail "$cmd one"
        sleep 1.1
        SOURCE_DATE_EPOCH=1700000000 "$WM" $cmd "$letter" -o two.$cmd || fail "$cmd two"
        same one.$cmd two.$cmd
        unzip -l one.$cmd | grep -q '2023-11-14 22:13' || fail "$cmd: not stamped with SOURCE_DATE_EPOCH: $(unzip -l one.$cmd)"
        run 2 "SOURCE_DATE_EPOCH: 'soon' is not a number of seconds since 1970" \
            env SOURCE_DATE_EPOCH=soon "$WM" $cmd "$letter" -o bad.$cmd
        [ ! -e bad.$cmd ] || fail "$cmd made an output with a bad SOURCE_DATE_EPOCH"
    done
    opf() { unzip -p "$1" OEBPS/content.opf; }
    "$WM" epub "$EX/table.wmc" -o table.epub || fail "epub of the table"
    "$WM" epub "$letter" -o three.epub || fail "epub three"
    [ "$(opf one.epub | grep dc:identifier)" = "$(opf three.epub | grep dc:identifier)" ] ||
        fail "the same document gave two identifiers"
    [ "$(opf one.epub | grep dc:identifier)" != "$(opf table.epub | grep dc:identifier)" ] ||
        fail "two documents gave one identifier"
    # The book's title is the file's name, as the HTML page's; --lang names
    # its language; a page size means nothing to an EPUB and is refused.
    opf one.epub | grep -q '<dc:title>letter.wmc</dc:title>' || fail "title: $(opf one.epub)"
    opf one.epub | grep -q '<dc:language>und</dc:language>' || fail "language: $(opf one.epub)"
    # A control character in the name is shown as its picture, as in the
    # HTML page's title: raw, it would make the page's XML ill-formed.  In
    # a name that is not all UTF-8, the characters that are stay, and only
    # the stray byte is U+FFFD.  Both in the page's title and the book's.
    for case in 'a\001b<&.wmc|a␁b&lt;&amp;.wmc' 'n\nd\303\251\377.wmc|n␊dé&#65533;.wmc'; do
        name=$(printf "${case%%|*}") title=${case#*|}
        cp "$letter" "$name"
        "$WM" epub "$name" -o named.epub || fail "epub of $title"
        unzip -p named.epub OEBPS/text.xhtml | grep -q "<title>$title</title>" ||
            fail "page title: $(unzip -p named.epub OEBPS/text.xhtml | grep title)"
        opf named.epub | grep -q "<dc:title>$title</dc:title>" || fail "book title: $(opf named.epub)"
    done
    "$WM" epub "$letter" --lang de-CH -o de.epub || fail "epub --lang"
    opf de.epub | grep -q '<dc:language>de-CH</dc:language>' || fail "--lang: $(opf de.epub)"
    unzip -p de.epub OEBPS/text.xhtml | grep -q 'lang="de-CH" xml:lang="de-CH"' ||
        fail "--lang: the page does not say it"
    run 2 "epub: --page-size: an EPUB has no page size" "$WM" epub "$letter" --page-size a4 -o a4.epub
    [ ! -e a4.epub ] || fail "epub --page-size made an output"
    # A paragraph too long to hold whole is written in parts, yet with the
    # style of its end: its decimal stop is met only in its last words.
    awk 'BEGIN { print "format ruler=16,28 align=.."; print "p A short one.";
                 printf "p "; for (i = 0; i < 40000; i++) printf "word "; print "x{atab}1.5" }' >long.src
    "$GEN" long.src long.wmc || fail "wmcgen failed"
    "$WM" odt long.wmc -o long.odt || fail "odt of a long paragraph"
    unzip -p long.odt content.xml >content.xml
    [ "$(grep -o '<text:p text:style-name="P[0-9]*"' content.xml | tr '\n' ' ')" = \
      '<text:p text:style-name="P1" <text:p text:style-name="P2" ' ] ||
        fail "the paragraphs' styles: $(grep -o '<text:p text:style-name="P[0-9]*"' content.xml)"
    grep -q '<style:style style:name="P2"[^>]*><style:paragraph-properties[^>]*><style:tab-stops><style:tab-stop style:char="."' content.xml ||
        fail "the long paragraph's style lacks its decimal stop"
    # Parts may fall inside a word: its halves are then in two spans.
    [ "$(sed 's/<[^>]*>//g' content.xml | grep -o 'word' | wc -l)" = 40000 ] ||
        fail "words of the long paragraph lost"
    ;;

editable_module)
    # The odt and epub commands load their own part of the tool; without it
    # they fail with one line naming it, and the other commands never miss
    # it.  A copy of the tool beside the filter it loads, without the part:
    "$WM" --help | grep -q '^  odt ' || exit 0
    # The tool's run path names the library directory the build installs
    # to (lib/x86_64-linux-gnu in a Debian build), so the copy uses it too.
    mkdir -p copy/bin "copy/$LIBDIR"
    filter=$("$WM" --version | sed -n 's/^filter \([^ ]*\) .*/\1/p')
    [ -f "$filter" ] || fail "no filter in: $("$WM" --version)"
    cp "$WM" copy/bin/wordmarc
    ln -s "$filter" "copy/$LIBDIR/"
    copy/bin/wordmarc text "$letter" >got.txt 2>stderr || fail "text without the part: $(cat stderr)"
    same got.txt "$EXP/letter.txt"
    for cmd in odt epub; do
        run 4 "^wordmarc: $cmd: cannot load the editable formats: .*wordmarc-editable.so: cannot open shared object file" \
            copy/bin/wordmarc $cmd "$letter" -o out.$cmd
        [ ! -e out.$cmd ] || fail "$cmd: an output was made without the part"
        # --filter reaches the editable formats too.
        run 4 "nothing.so" "$WM" $cmd "$letter" --filter ./nothing.so -o out.$cmd
    done
    # Without /proc the tool cannot find its own directory: it says so, and
    # loads no module found from the current directory instead (here a
    # library that is not the module, where a relative path would lead).
    [ "$(id -u)" = 0 ] || { echo "without /proc: needs root, skipped"; exit 0; }
    # A sanitizer's runtime cannot run without /proc at all.
    if grep -qa __asan_init "$WM"; then echo "without /proc: a sanitizer build, skipped"; exit 0; fi
    mkdir -p lib/wordmarc work
    cp "$SLOW" lib/wordmarc/wordmarc-editable.so
    for cmd in odt epub; do
        (cd work && unshare --mount --propagation private sh -c 'mount -t tmpfs none /proc && exec "$@"' sh \
            "$WM" --filter "$filter" $cmd "$letter" -o out.$cmd) 2>stderr
        status=$?
        [ $status = 4 ] || fail "$cmd without /proc: status $status, not 4: $(cat stderr)"
        grep -q "^wordmarc: $cmd: cannot load the editable formats: cannot find the tool's own directory" \
            stderr || fail "$cmd without /proc: $(cat stderr)"
        grep -q "lacks\|wordmarc-editable.so" stderr && fail "$cmd: a module was looked for: $(cat stderr)"
    done
    ;;

interrupt_single)
    # Killed during a conversion: the temporary file goes, the old output
    # stays, and the status is that of the signal.
    for sig in TERM INT HUP; do
        echo old >out.txt
        # A shell starts background jobs with SIGINT ignored, and the tool
        # leaves ignored signals ignored: give it the default back.
        perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or die' \
            "$WM" text "$letter" -o out.txt --filter "$SLOW" &
        pid=$!
        for _ in $(seq 200); do
            [ -n "$(temporary_files)" ] && break
            sleep 0.05
        done
        [ -n "$(temporary_files)" ] || fail "no temporary file appeared"
        kill -$sig $pid
        wait $pid
        status=$?
        want=$((128 + $(kill -l $sig)))
        [ $status = $want ] || fail "SIG$sig: status $status, not $want"
        [ "$(cat out.txt)" = old ] || fail "SIG$sig: the old output was touched"
        no_temporary_files
    done
    # A new output is written to a file without a name, which goes with
    # the process (or, where the file system has none, to a temporary file
    # that the interrupt removes): killed during the conversion, the run
    # leaves nothing behind.
    for sig in INT TERM; do
        rm -f new.txt
        perl -e '$SIG{INT} = "DEFAULT"; exec @ARGV or die' \
            "$WM" text "$letter" -o new.txt --filter "$SLOW" &
        pid=$!
        for _ in $(seq 200); do
            ls -l "/proc/$pid/fd" 2>/dev/null | grep -q ' (deleted)$' && break
            [ -n "$(temporary_files)" ] && break
            sleep 0.05
        done
        kill -$sig $pid
        wait $pid
        status=$?
        want=$((128 + $(kill -l $sig)))
        [ $status = $want ] || fail "new output, SIG$sig: status $status, not $want"
        [ ! -e new.txt ] || fail "new output, SIG$sig: an output was left: $(cat new.txt)"
        no_temporary_files
    done
    # The real filter, in the middle of a large document: the letter and
    # 2 GiB of zeros, seconds of reading.
    cp "$letter" large.wmc
    if truncate -s 2G large.wmc 2>/dev/null; then
        "$WM" text large.wmc -o out.txt &
        pid=$!
        for _ in $(seq 200); do
            [ -n "$(temporary_files)" ] && break
            sleep 0.05
        done
        sleep 0.2
        kill -TERM $pid
        wait $pid
        status=$?
        [ $status = 143 ] || fail "large conversion: status $status, not 143"
        [ "$(cat out.txt)" = old ] || fail "large conversion: the old output was touched"
        no_temporary_files
    fi
    rm -f large.wmc
    ;;

interrupt_batch)
    mkdir out
    for i in 1 2 3 4; do
        cp "$letter" in$i.wmc
        echo old >out/in$i.txt
    done
    "$WM" text in1.wmc in2.wmc in3.wmc in4.wmc --output-dir out -j 3 --filter "$SLOW" &
    pid=$!
    for _ in $(seq 200); do
        [ "$(temporary_files out | wc -l)" = 3 ] && break
        sleep 0.05
    done
    [ "$(temporary_files out | wc -l)" = 3 ] || fail "three temporary files did not appear"
    kill -TERM $pid
    wait $pid
    [ $? = 143 ] || fail "status not 143"
    for i in 1 2 3 4; do
        [ "$(cat out/in$i.txt)" = old ] || fail "out/in$i.txt was touched"
    done
    no_temporary_files out
    ;;

control_characters)
    # Names with a newline or an escape stay one line in errors and in probe.
    bad=$'bad\nname\e[31m.wmc'
    run 3 'bad\\nname\\x1b\[31m\.wmc: cannot open' "$WM" text "$bad"
    cp "$letter" "$bad"
    "$WM" probe "$bad" >stdout || fail "probe of a strange name"
    [ "$(cat stdout)" = 'bad\nname\x1b[31m.wmc: WordMARC' ] || fail "probe said $(cat stdout)"
    cp "$letter" 'back\slash.wmc'
    "$WM" probe 'back\slash.wmc' >stdout
    [ "$(cat stdout)" = 'back\\slash.wmc: WordMARC' ] || fail "probe said $(cat stdout)"
    ;;

past_4gib)
    # A sparse file past 4 GiB - 1: a warning, and the probe still answers.
    # The zeros after the letter do not read as records, so its answer is
    # "not WordMARC" (status 1); what matters here is the one-line warning.
    cp "$letter" huge.wmc
    truncate -s 4294967306 huge.wmc 2>/dev/null || { echo "no sparse files: skipped"; exit 0; }
    run 1 "huge.wmc: warning: longer than 4294967295 bytes" "$WM" probe huge.wmc
    rm -f huge.wmc
    ;;

empty_values)
    # An empty value names no directory and no character set.
    run 2 "--output-dir: may not be empty" "$WM" text "$letter" --output-dir ""
    run 2 "--encoding: may not be empty" "$WM" text "$letter" --encoding ""
    run 2 "--filter: may not be empty" "$WM" text "$letter" --filter ""
    ;;

standard_input)
    # From a pipe, and from a redirected file, as from the file itself.
    cat "$letter" | "$WM" text - >got.txt 2>stderr || fail "text - from a pipe: $(cat stderr)"
    same got.txt "$EXP/letter.txt"
    "$WM" html - <"$EX/table.wmc" >got.html || fail "html - from a file"
    # The page's title names standard input, not the file: compare the rest.
    diff <(grep -v '<title>' got.html) <(grep -v '<title>' "$EXP/table.html") >/dev/null ||
        fail "html - from a file differs"
    cat "$letter" | "$WM" probe - >stdout || fail "probe -"
    [ "$(cat stdout)" = "-: WordMARC" ] || fail "probe - said $(cat stdout)"
    # Not WordMARC on standard input.
    echo "plain words" | run 1 "standard input: not a WordMARC document" "$WM" text -
    # The editable formats read standard input too, not a file named "-".
    if "$WM" --help | grep -q '^  odt '; then
        echo "plain words" >./-
        # The same time stamps in both packages, whenever they are made.
        export SOURCE_DATE_EPOCH=1700000000
        "$WM" odt "$letter" -o want.odt || fail "odt of the letter"
        cat "$letter" | "$WM" odt - -o got.odt 2>stderr || fail "odt - from a pipe: $(cat stderr)"
        same got.odt want.odt
        "$WM" epub - <"$letter" >got.epub 2>stderr || fail "epub - from a file: $(cat stderr)"
        [ "$(head -c 2 got.epub)" = PK ] || fail "epub - wrote no package"
        echo "plain words" | run 1 "standard input: not a WordMARC document" "$WM" odt -
        unset SOURCE_DATE_EPOCH
        rm -f ./- want.odt got.odt got.epub
    fi
    # Beyond what is kept in memory (64 MiB): spooled to a file that leaves
    # no trace.  Zeros after the letter make it long and cheap to read.
    cp "$letter" big.wmc
    truncate -s 70M big.wmc
    "$WM" text big.wmc -o want.txt || fail "big.wmc"
    mkdir tmp
    cat big.wmc | TMPDIR=$dir/tmp "$WM" text - -o got.txt || fail "big text - from a pipe"
    same got.txt want.txt
    [ -z "$(ls -A tmp)" ] || fail "left in TMPDIR: $(ls -A tmp)"
    rm -f big.wmc want.txt got.txt
    ;;

closed_pipe)
    # The reader goes away: the tool dies of SIGPIPE and says nothing, even
    # when its parent ignores SIGPIPE.
    make_document 20000 big.wmc
    for ignore in no yes; do
        if [ $ignore = yes ]; then trap '' PIPE; fi
        "$WM" text big.wmc 2>stderr | head -c 10 >/dev/null
        status=${PIPESTATUS[0]}
        [ "$status" = 141 ] || fail "SIGPIPE ignored=$ignore: status $status, not 141"
        [ -s stderr ] && fail "a message on a closed pipe: $(cat stderr)"
    done
    trap - PIPE
    # A full file is still an error.
    run 5 "standard output: cannot write: No space left" bash -c "\"$WM\" text big.wmc >/dev/full"
    ;;

clash_report)
    # The report is an output too: never an input, the list of names, an
    # output of the batch, or a standard output that is an input.
    cp "$letter" a.wmc
    cp "$EX/table.wmc" b.wmc
    echo a.wmc >list
    for case in "a.wmc|--report a.wmc would replace the input a.wmc" \
        "out/b.txt|--report out/b.txt would replace the output out/b.txt of b.wmc" \
        "list|--report list would replace the input list"; do
        report=${case%%|*}
        run 2 "${case#*|}" "$WM" text b.wmc --files-from list --output-dir out --report "$report"
    done
    "$WM" text a.wmc b.wmc --output-dir out --report - >>a.wmc 2>stderr
    [ $? = 2 ] || fail "--report - appended to an input: not refused"
    grep -q "^wordmarc: --report standard output would replace the input a.wmc" stderr ||
        fail "$(cat stderr)"
    same a.wmc "$letter"
    same b.wmc "$EX/table.wmc"
    [ "$(cat list)" = a.wmc ] || fail "the list was replaced"
    [ -e out ] && fail "a refused batch wrote out/"
    ;;

clash_standard_streams)
    # Standard input or output that a shell made the input file itself.
    cp "$letter" x.wmc
    run 2 "standard input: output x.wmc would replace the input standard input" \
        bash -c '"$0" text - -o x.wmc <x.wmc' "$WM"
    run 2 "x.wmc: output standard output would replace the input x.wmc" \
        bash -c '"$0" text x.wmc >>x.wmc' "$WM"
    run 2 "x.wmc: output standard output would replace the input x.wmc" \
        bash -c '"$0" html x.wmc 1<>x.wmc' "$WM"
    if has_editable; then
        run 2 "would replace the input standard input" bash -c '"$0" odt - -o x.wmc <x.wmc' "$WM"
    fi
    # A trace or verdicts appended to a file being read.
    run 2 "x.wmc: output standard output would replace the input x.wmc" \
        bash -c '"$0" raw x.wmc >>x.wmc' "$WM"
    run 2 "x.wmc: output standard output would replace the input x.wmc" \
        bash -c '"$0" probe "$1" x.wmc >>x.wmc' "$WM" "$EX/table.wmc"
    run 2 "x.wmc: output standard output would replace the input x.wmc" \
        bash -c '"$0" meta "$1" x.wmc >>x.wmc' "$WM" "$EX/table.wmc"
    same x.wmc "$letter"
    # Another regular file on standard input or output is no clash.
    "$WM" text - <x.wmc >got.txt || fail "text - from a file into a file"
    same got.txt "$EXP/letter.txt"
    no_temporary_files
    ;;

closed_descriptors)
    # With standard output closed, the report lines of a batch went into
    # whichever output had taken descriptor 1; with it on /dev/null they
    # fail as writes to a closed descriptor do, and the outputs are whole.
    make_document 4000 big.wmc
    for i in 1 2 3 4; do cp "$letter" l$i.wmc; done
    if has_editable; then
        format=odt
    else
        format=html
    fi
    "$WM" $format l1.wmc -o want-l.$format || fail "$format of the letter"
    "$WM" $format big.wmc -o want-big.$format || fail "$format of big.wmc"
    "$WM" $format big.wmc l1.wmc l2.wmc l3.wmc l4.wmc --output-dir out -j 2 --report - >&- 2>stderr
    [ $? = 5 ] || fail "report on a closed standard output: not status 5: $(cat stderr)"
    grep -q "standard output: cannot write the report: Bad file descriptor" stderr ||
        fail "$(cat stderr)"
    # (Zip packages carry their time, so the sizes are compared.)
    for name in big l1 l2 l3 l4; do
        want=want-l.$format
        [ $name = big ] && want=want-big.$format
        [ "$(stat -c %s out/$name.$format)" = "$(stat -c %s $want)" ] ||
            fail "out/$name.$format is not what it should be: $(head -c 80 out/$name.$format)"
    done
    # Error lines with standard error closed reach no output either.
    cp "$PWD/want-l.$format" notwm.wmc
    "$WM" $format big.wmc notwm.wmc l1.wmc l2.wmc --output-dir out2 -j 2 2>&-
    [ $? = 1 ] || fail "batch with standard error closed: not status 1"
    for name in big l1 l2; do
        want=want-l.$format
        [ $name = big ] && want=want-big.$format
        [ "$(stat -c %s out2/$name.$format)" = "$(stat -c %s $want)" ] ||
            fail "out2/$name.$format is not what it should be"
    done
    # Single runs: what cannot be written or read says so.
    run 5 "standard output: cannot write: Bad file descriptor" bash -c '"$0" text "$1" >&-' "$WM" "$letter"
    run 3 "standard input: cannot read: Bad file descriptor" bash -c '"$0" text - <&-' "$WM"
    no_temporary_files
    ;;

changed_output_tree)
    # A link made in the output tree while the batch runs does not lead a
    # write onto an input: a batch follows no link there.  The slow filter
    # takes a second a file.
    mkdir in
    cp "$letter" in/victim.wmc
    cp "$EX/table.wmc" in/first.wmc
    WORDMARC_SLOW_SECONDS=1 "$WM" text in/first.wmc in/victim.wmc --output-dir out -j 1 \
        --filter "$SLOW" 2>stderr &
    pid=$!
    for _ in $(seq 200); do
        [ -d out/in ] && break
        sleep 0.02
    done
    ln -s ../../in/victim.wmc out/in/victim.txt || fail "no output directory appeared"
    wait $pid
    [ $? = 1 ] || fail "a link onto an input: not status 1: $(cat stderr)"
    grep -q "out/in/victim.txt: is a symbolic link; a batch follows none" stderr || fail "$(cat stderr)"
    same in/victim.wmc "$letter"
    # Two outputs that are one file through a linked directory: the second fails.
    mkdir -p in/a in/b o/in/a
    cp "$letter" in/a/x.wmc
    cp "$EX/table.wmc" in/b/x.wmc
    ln -s a o/in/b
    "$WM" text in/a/x.wmc in/b/x.wmc --output-dir o 2>stderr
    [ $? = 1 ] || fail "two outputs in one file: not status 1: $(cat stderr)"
    grep -q "o/in/b/x.txt would overwrite that of in/a/x.wmc" stderr || fail "$(cat stderr)"
    same o/in/a/x.txt "$EXP/letter.txt"
    # The same, with the linked directory found only once the batch runs:
    # not followed.
    rm -rf o
    mkdir -p o/in
    ln -s a o/in/b
    "$WM" text in/a/x.wmc in/b/x.wmc --output-dir o -j 1 2>stderr
    [ $? = 1 ] || fail "two outputs in one file, found late: not status 1: $(cat stderr)"
    grep -q "o/in/b/x.txt: o/in/b is a symbolic link; a batch follows none" stderr || fail "$(cat stderr)"
    same o/in/a/x.txt "$EXP/letter.txt"
    no_temporary_files
    ;;

interrupt_wide_batch)
    # Many workers taking the lock on temporary files in turn kept an
    # interrupt waiting until the batch was nearly done: it must end the
    # run while most of it is still to do.
    mkdir -p in/0
    cp "$letter" in/0/f0.wmc
    # Copies, not links: a batch skips a file it was given once already.
    for i in $(seq 99); do cp in/0/f0.wmc in/0/f$i.wmc; done
    for d in $(seq 99); do cp -a in/0 in/$d; done
    find in -name '*.wmc' >list
    "$WM" text --files-from list --output-dir out -j 64 2>/dev/null &
    pid=$!
    for _ in $(seq 500); do
        [ -d out/in ] && break
        sleep 0.01
    done
    # At its first outputs: the whole batch takes a fifth of a second, so
    # any wait here, which a loaded machine stretches, could let it end.
    kill -TERM $pid
    wait $pid
    status=$?
    [ $status = 143 ] || fail "status $status, not 143"
    done=$(find out -name '*.txt' | wc -l)
    # Stopped at once, the run has done a small part (here about a tenth);
    # kept waiting, nearly all of it.
    [ "$done" -lt 5000 ] || fail "$done of 10000 files were converted after the interrupt"
    no_temporary_files out
    ;;

full_disk_hard_link)
    # A file with two links is rewritten in place; on a full disk it keeps
    # its old contents.  Needs a small file system of its own.
    if [ "$(id -u)" != 0 ] || ! mkdir small || ! mount -t tmpfs -o size=1m tmpfs small 2>/dev/null; then
        echo "cannot mount a small file system: skipped"
        exit 0
    fi
    trap 'umount "$dir/small"' EXIT
    make_document 4000 big.wmc
    "$WM" text big.wmc -o want.txt || fail "big.wmc"
    echo old >small/one.txt
    ln small/one.txt small/two.txt
    # Room for the temporary file, not for a second copy.
    avail=$(df --output=avail -B1 small | tail -1)
    head -c $((avail - $(stat -c %s want.txt) - 65536)) /dev/zero >small/filler
    run 5 "small/one.txt: cannot write: No space left on device" "$WM" text big.wmc -o small/one.txt
    [ "$(cat small/two.txt)" = old ] || fail "the old output was cut: $(stat -c %s small/two.txt) bytes"
    no_temporary_files small
    # With room, both links get the new contents.
    rm small/filler
    run 0 "" "$WM" text big.wmc -o small/one.txt
    same small/two.txt want.txt
    ;;

decimal_numbers)
    # A leading zero does not make a number octal; the value is as written.
    make_document 50 doc.wmc
    for case in "text -w 10|text -w 010" "text -w 9|text -w 09" "raw --io --read-limit 10|raw --io --read-limit 010"; do
        "$WM" ${case%%|*} doc.wmc >want 2>stderr || fail "${case%%|*}: $(cat stderr)"
        "$WM" ${case#*|} doc.wmc >got 2>stderr || fail "${case#*|}: $(cat stderr)"
        same got want
    done
    cp doc.wmc a.wmc
    cp doc.wmc b.wmc
    run 0 "2 of 2 files converted" "$WM" text a.wmc b.wmc --output-dir out -j 08
    run 2 "--jobs: '1e1' is not a whole number from 1 to 1024" "$WM" text a.wmc --output-dir out -j 1e1
    ;;

write_protected)
    # A file its user may not write stays as it is, as a shell's redirection
    # leaves it, unless --force.
    cp "$letter" in.wmc
    chmod 0644 in.wmc
    echo old >kept.txt
    chmod 0444 kept.txt
    [ "$(id -u)" = 0 ] && chown nobody kept.txt
    run 5 "kept.txt: Permission denied" unprivileged "$WM" text in.wmc -o kept.txt
    [ "$(cat kept.txt)" = old ] || fail "a write-protected output was replaced"
    run 0 "" unprivileged "$WM" text in.wmc -o kept.txt --force
    same kept.txt "$EXP/letter.txt"
    ;;

small_mends)
    # A filter that is a FIFO is refused without waiting on it.
    mkfifo fifo.so
    run 4 "fifo.so: not a regular file" timeout 20 "$WM" text "$letter" --filter fifo.so
    # A name too long for its directory fails before converting (the slow
    # filter would take a minute).
    long=$(printf 'n%.0s' $(seq 256))
    run 5 "cannot create: File name too long" timeout 20 "$WM" text "$letter" -o "$long" --filter "$SLOW"
    # Help that cannot be written is an error.
    run 5 "standard output: cannot write: No space left" bash -c '"$0" --help >/dev/full' "$WM"
    # The page title shows control characters of the name, not the raw bytes.
    name=$'ti\ttle\e.wmc'
    cp "$letter" "$name"
    "$WM" html "$name" >page.html || fail "html of $name"
    grep -q $'<title>ti\u2409tle\u241b.wmc</title>' page.html || fail "title: $(grep '<title>' page.html)"
    # Standard input in a batch has no name for its output.
    "$WM" text - "$letter" --output-dir out <"$letter" 2>stderr
    [ $? = 1 ] || fail "- in a batch: not status 1"
    grep -q "standard input: has no file name to name an output after" stderr || fail "$(cat stderr)"
    [ -e out/-.txt ] && fail "- in a batch wrote out/-.txt"
    # In a directory that may not be written, the directory is named.
    mkdir locked
    echo old >locked/x.txt
    chmod 0666 locked/x.txt
    chmod 0555 locked
    if [ "$(id -u)" = 0 ] || [ ! -w locked ]; then
        run 5 "locked/x.txt: cannot create a file in locked/: Permission denied" \
            unprivileged "$WM" text "$letter" -o locked/x.txt
    fi
    chmod 0755 locked
    no_temporary_files
    ;;

output_made_meanwhile)
    # A new output is written to a file without a name and linked into
    # place once complete.  Something put at its path meanwhile makes the
    # link fail: the output then goes in as any other does, replacing a
    # file or a symbolic link there, but never an input.  The slow filter
    # takes a second to read.
    cp "$letter" in.wmc
    WORDMARC_SLOW_SECONDS=0 "$WM" text in.wmc -o want.txt --filter "$SLOW" || fail "slow filter"
    [ -s want.txt ] || fail "the slow filter wrote nothing"
    for kind in file symbolic hard; do
        rm -f out.txt
        WORDMARC_SLOW_SECONDS=1 "$WM" text in.wmc -o out.txt --filter "$SLOW" 2>stderr &
        pid=$!
        sleep 0.3
        [ -e out.txt ] && fail "$kind: out.txt is there before the output is complete"
        case $kind in
        file) echo old >out.txt ;;
        symbolic) ln -s in.wmc out.txt ;;
        hard) ln in.wmc out.txt ;;
        esac
        wait $pid
        status=$?
        if [ $kind = hard ]; then
            [ $status = 5 ] || fail "$kind: status $status, not 5: $(cat stderr)"
            grep -q "out.txt: would replace the input in.wmc" stderr || fail "$kind: $(cat stderr)"
        else
            [ $status = 0 ] || fail "$kind: status $status: $(cat stderr)"
            [ -L out.txt ] && fail "$kind: the link is still there"
            same out.txt want.txt
        fi
        same in.wmc "$letter"
    done
    # A new output in a directory that may not be written names the directory.
    mkdir locked
    chmod 0555 locked
    if [ "$(id -u)" = 0 ] || [ ! -w locked ]; then
        run 5 "locked/new.txt: cannot create a file in locked/: Permission denied" \
            unprivileged "$WM" text "$letter" -o locked/new.txt
    fi
    chmod 0755 locked
    no_temporary_files
    ;;

durable_outputs)
    # With --fsync each output, new or replacing one, and then its
    # directory are made durable before the run goes on; without it none is.
    command -v strace >/dev/null || fail "strace is not installed (scripts/install-deps)"
    # The leak checker of a sanitizer build cannot run under strace.
    export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
    cp "$letter" a.wmc
    cp "$EX/table.wmc" b.wmc
    echo old >replaced.txt
    for out in new.txt replaced.txt; do
        strace -f -qq -e trace=fsync -o trace "$WM" text --fsync a.wmc -o $out ||
            fail "--fsync -o $out failed"
        [ "$(grep -c 'fsync(' trace)" = 2 ] || fail "-o $out: $(cat trace)"
        same $out "$EXP/letter.txt"
    done
    strace -f -qq -e trace=fsync -o trace "$WM" text -q --fsync a.wmc b.wmc --output-dir out ||
        fail "--fsync batch failed"
    [ "$(grep -c 'fsync(' trace)" = 4 ] || fail "batch: $(cat trace)"
    same out/b.txt "$EXP/table.txt"
    strace -f -qq -e trace=fsync,fdatasync -o trace "$WM" text a.wmc -o plain.txt || fail "plain"
    [ -s plain.txt ] && [ ! -s trace ] || fail "without --fsync: $(cat trace)"
    no_temporary_files
    ;;

sticky_link)
    # A link that another user made in a sticky directory that anyone may
    # write is not followed, as the kernel's fs.protected_symlinks has it
    # (whatever that setting says here); one of our own there is.
    [ "$(id -u)" = 0 ] || { echo "needs root: skipped"; exit 0; }
    echo "fs.protected_symlinks=$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)"
    chmod 0755 "$dir"
    mkdir -m 1777 sticky
    echo "root's own" >secret
    chmod 0600 secret
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- ln -s ../secret sticky/out.txt
    [ "$(stat -c %U sticky/out.txt)" = nobody ] || fail "the link is not nobody's"
    run 5 "sticky/out.txt: is a symbolic link of another user in a sticky directory" \
        "$WM" text "$letter" -o sticky/out.txt
    [ "$(cat secret)" = "root's own" ] || fail "root's file was replaced through nobody's link"
    [ -L sticky/out.txt ] || fail "nobody's link was replaced"
    ln -s ../mine.txt sticky/mine.txt
    run 0 "" "$WM" text "$letter" -o sticky/mine.txt
    same mine.txt "$EXP/letter.txt"
    # The same for the output directory of a batch, with a trailing slash
    # too: nothing is written into root's directory, and one's own link
    # there is followed.
    mkdir -m 0700 roots
    cp "$letter" doc.wmc
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- ln -s ../roots sticky/out
    for dir in sticky/out sticky/out/; do
        run 5 "sticky/out/?: is a symbolic link of another user in a sticky directory" \
            "$WM" text -q doc.wmc --output-dir "$dir"
    done
    [ -z "$(ls -A roots)" ] || fail "written into root's directory through nobody's link"
    mkdir mine
    ln -s ../mine sticky/mydir
    run 0 "" "$WM" text -q doc.wmc --output-dir sticky/mydir
    same mine/doc.txt "$EXP/letter.txt"
    no_temporary_files
    ;;

linked_output_tree)
    # A directory of the output tree that is a link (to a place outside
    # DIR, or inside it) fails the outputs that would go through it, with
    # one line each; the batch goes on.  With and without --report.
    mkdir -p in/docs in/other elsewhere out/in
    cp "$letter" in/docs/notes.wmc
    cp "$EX/table.wmc" in/other/table.wmc
    echo "keep me" >elsewhere/notes.txt
    ln -s ../../elsewhere out/in/docs
    for report in "" "--report r.jsonl"; do
        rm -rf out/in/other
        # shellcheck disable=SC2086
        run 1 "out/in/docs/notes.txt: out/in/docs is a symbolic link; a batch follows none" \
            "$WM" text -q in/docs/notes.wmc in/other/table.wmc --output-dir out $report
        [ "$(cat elsewhere/notes.txt)" = "keep me" ] || fail "$report: written outside DIR"
        same out/in/other/table.txt "$EXP/table.txt"
    done
    grep -q '"status":"failed"' r.jsonl || fail "no failed line in the report"
    # The output itself a link: the same.
    rm out/in/docs
    mkdir out/in/docs
    ln -s ../../../elsewhere/notes.txt out/in/docs/notes.txt
    run 1 "out/in/docs/notes.txt: is a symbolic link; a batch follows none" \
        "$WM" text -q in/docs/notes.wmc --output-dir out
    [ "$(cat elsewhere/notes.txt)" = "keep me" ] || fail "written through the output's link"
    no_temporary_files
    ;;

kept_attributes)
    # A replaced output keeps its ACL (and so its mode: the ACL's mask is
    # the group's bits) and its user attributes, with -o and in a batch.
    mkdir -p out
    cp "$letter" letter.wmc
    for old in old.txt out/letter.txt; do
        echo old >"$old"
        chmod 0640 "$old"
        setfacl -m u:nobody:rw "$old" || fail "setfacl failed"
        setfattr -n user.origin -v "the archive" "$old" || fail "setfattr failed"
        getfacl -cp "$old" >"$old.acl"
    done
    run 0 "" "$WM" text "$letter" -o old.txt
    run 0 "" "$WM" text -q letter.wmc --output-dir out
    for new in old.txt out/letter.txt; do
        same "$new" "$EXP/letter.txt"
        [ "$(stat -c %a "$new")" = 660 ] || fail "$new: mode $(stat -c %a "$new"), not 660"
        getfacl -cp "$new" | cmp -s - "$new.acl" || fail "$new: ACL $(getfacl -cp "$new")"
        [ "$(getfattr --only-values -n user.origin "$new")" = "the archive" ] ||
            fail "$new: user.origin lost"
    done
    no_temporary_files
    ;;

special_batch_outputs)
    # A FIFO, a device or a link to one where a batch puts an output fails
    # that output at once, with and without --report, and never blocks; the
    # batch goes on.
    mkdir -p in out/in
    for name in fifo zero node fine; do cp "$letter" "in/$name.wmc"; done
    mkfifo out/in/fifo.txt
    ln -s /dev/zero out/in/zero.txt
    node=
    if [ "$(id -u)" = 0 ] && mknod out/in/node.txt c 1 5 2>/dev/null; then node=yes; fi
    for report in "" "--report r.jsonl"; do
        rm -f out/in/fine.txt
        # shellcheck disable=SC2086
        timeout 20 "$WM" text -q in/*.wmc --output-dir out $report 2>stderr
        status=$?
        [ $status = 1 ] || fail "$report: status $status, not 1: $(cat stderr)"
        grep -q "out/in/fifo.txt: not a regular file" stderr || fail "$report: $(cat stderr)"
        grep -q "out/in/zero.txt: is a symbolic link" stderr || fail "$report: $(cat stderr)"
        [ -z "$node" ] || grep -q "out/in/node.txt: not a regular file" stderr ||
            fail "$report: $(cat stderr)"
        same out/in/fine.txt "$EXP/letter.txt"
    done
    [ -p out/in/fifo.txt ] && [ -L out/in/zero.txt ] || fail "a FIFO or a link was replaced"
    [ "$(grep -c '"status":"failed"' r.jsonl)" -ge 2 ] || fail "report: $(cat r.jsonl)"
    no_temporary_files
    ;;

pid_namespaces)
    # A writer in another PID namespace keeps its temporary file while a
    # batch here sweeps the directory: its PID means nothing here, but it
    # holds the file's lock.  The writer replaces an output (so that its
    # temporary file has a name) and takes two seconds to read.
    [ "$(id -u)" = 0 ] || { echo "needs root: skipped"; exit 0; }
    mkdir -p in out/in
    cp "$letter" in/a.wmc
    cp "$EX/table.wmc" in/b.wmc
    echo old >out/in/a.txt
    echo old >out/in/b.txt
    WORDMARC_SLOW_SECONDS=0 "$WM" text in/a.wmc -o want.txt --filter "$SLOW" || fail "slow filter"
    # A PID the writer's namespace gives it (the one after the last given
    # there), free here.
    pid=$((($$ + 20000) % 4000000))
    while kill -0 $((pid + 1)) 2>/dev/null; do pid=$((pid + 1)); done
    WORDMARC_SLOW_SECONDS=2 unshare --pid --fork --mount-proc sh -c \
        'echo "$1" >/proc/sys/kernel/ns_last_pid && shift && "$@"' sh $pid \
        "$WM" text -q in/a.wmc --output-dir out --filter "$SLOW" 2>writer.err &
    writer=$!
    for _ in $(seq 200); do
        [ -n "$(temporary_files out)" ] && break
        sleep 0.02
    done
    temp=$(temporary_files out)
    [ -n "$temp" ] || fail "the writer made no temporary file"
    case $temp in *-$((pid + 1))-*) ;; *) fail "$temp: not written by PID $((pid + 1))" ;; esac
    run 0 "" "$WM" text -q in/b.wmc --output-dir out
    [ -e "$temp" ] || fail "the sweep removed the live writer's $temp"
    wait $writer || fail "the writer failed: $(cat writer.err)"
    same out/in/a.txt want.txt
    # A writer named gone with --remove-temporaries-of (an attempt thought
    # dead) that still holds its file keeps it; once it lets go, the next
    # sweep removes the file.
    echo stale >out/in/.wordmarc-elsewhere-7-aB3xYz
    python3 -c '
import fcntl, struct, sys, time
f = open(sys.argv[1], "r+")
fcntl.fcntl(f, fcntl.F_OFD_SETLK, struct.pack("hhqqixxxx", fcntl.F_WRLCK, 0, 0, 0, 0))
open(sys.argv[2], "w").close()
time.sleep(60)' out/in/.wordmarc-elsewhere-7-aB3xYz locked &
    holder=$!
    for _ in $(seq 200); do
        [ -e locked ] && break
        sleep 0.02
    done
    [ -e locked ] || fail "the lock was not taken"
    run 0 "" "$WM" text -q in/b.wmc --output-dir out --remove-temporaries-of elsewhere-7
    [ -e out/in/.wordmarc-elsewhere-7-aB3xYz ] || fail "a file whose writer holds it was removed"
    kill $holder
    wait $holder 2>/dev/null
    run 0 "" "$WM" text -q in/b.wmc --output-dir out --remove-temporaries-of elsewhere-7
    no_temporary_files
    ;;

signals)
    # SIGPIPE (the report's reader gone) and SIGXFSZ (the file size limit)
    # remove the temporary files in flight, and end the run with the
    # signal's status.  Every output is there already, so that each is
    # written to a named temporary file.
    mkdir -p in
    make_document 2000 in/big.wmc
    # More report than a pipe holds: the tool is still writing it when
    # the reader goes.
    for i in $(seq 200); do cp "$letter" "in/f$i.wmc"; done
    "$WM" text -q in/*.wmc --output-dir out || fail "first run"
    for round in 1 2 3; do
        "$WM" text -q in/*.wmc --output-dir out -j 8 --report - | head -c1 >/dev/null
        status=${PIPESTATUS[0]}
        [ "$status" = 141 ] || fail "SIGPIPE, round $round: status $status, not 141"
        no_temporary_files
    done
    cp out/in/big.txt big.txt
    for target in "-o big.txt" "--output-dir out"; do
        # shellcheck disable=SC2086
        (ulimit -f 64 && exec "$WM" text -q in/big.wmc $target) 2>/dev/null
        status=$?
        [ $status = 153 ] || fail "SIGXFSZ, $target: status $status, not 153"
        no_temporary_files
    done
    same big.txt out/in/big.txt
    ;;

*)
    fail "no such case"
    ;;
esac
echo "ok: $case_name"
