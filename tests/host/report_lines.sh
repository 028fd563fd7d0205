#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The lines of a batch report stay whole, the status of a batch says whose
# fault a failure was, and `wordmarc report` reads the reports of several
# attempts as one: one case per behaviour, run as
#   report_lines.sh CASE
# with WM (the tool), EX (the examples), GEN (the example generator), OUT
# (a scratch directory) and FAIL_READ (a preload whose reads can fail or
# block) in the environment.
set -u

case_name=$1
test_name=$case_name
. "$(dirname "$0")/../support/shell_case.sh" || exit 1
dir=$OUT/$case_name
scratch_dir "$dir"
kill_jobs_at_exit

letter=$EX/letter.wmc
[ -f "$letter" ] || fail "no example document at $letter"

# every_line_json REPORT [LINES]: each line of REPORT is one JSON object
# (and there are LINES of them, when given).
every_line_json() {
    python3 - "$@" <<'EOF' || fail "$1 is not all JSON lines"
import json, sys
data = open(sys.argv[1], "rb").read()
lines = data.split(b"\n")
assert lines[-1] == b"", "the last line has no newline"
for number, line in enumerate(lines[:-1], 1):
    try:
        json.loads(line)
    except ValueError:
        sys.exit(f"line {number} is not JSON: {line[:80]!r}...")
if len(sys.argv) > 2 and len(lines) - 1 != int(sys.argv[2]):
    sys.exit(f"{len(lines) - 1} lines, not {sys.argv[2]}")
EOF
}

case $case_name in
concurrent_reports)
    # Names of about 2 KiB, with bytes that are not UTF-8, so that each
    # line (the names, their hexadecimal, the outputs') is several times
    # what stdio or a pipe writes at once; four batches append at once.
    long=$(printf 'd%.0s' $(seq 200))$'\xff'
    path=in
    for _ in $(seq 10); do path=$path/$long; done
    mkdir -p "$path"
    for i in $(seq 40); do cp "$letter" "$path/f$i.wmc"; done
    for b in 1 2 3 4; do
        "$WM" text -r in --output-dir out$b -j 4 -q --report report.jsonl &
    done
    status=0
    for b in 1 2 3 4; do wait -n || status=$?; done
    [ $status = 0 ] || fail "a batch ended with status $status"
    line=$(head -c 20000 report.jsonl | head -1 | wc -c)
    [ "$line" -gt 8192 ] || fail "lines of $line bytes: too short to test a split"
    every_line_json report.jsonl 160
    ;;

interrupted_batch)
    # Whatever moment the interrupt comes at, every output in place has
    # its "converted" line, and no line is cut.
    mkdir -p in/0
    # Copies, not links: a batch skips a file it was given once already.
    for i in $(seq 100); do cp "$letter" in/0/f$i.wmc; done
    for d in $(seq 29); do cp -a in/0 in/$d; done
    total=3000
    for delay in 0 0.005 0.01 0.02 0.05; do
        rm -rf out report.jsonl
        "$WM" text -r in --output-dir out -j 8 -q --report report.jsonl &
        pid=$!
        # From its first outputs on: the whole batch takes a fraction of a
        # second.
        for _ in $(seq 500); do
            [ -d out/in ] && break
            sleep 0.01
        done
        sleep $delay
        kill -TERM $pid
        wait $pid
        status=$?
        [ $status = 143 ] || [ $status = 0 ] || fail "status $status after SIGTERM"
        [ -s report.jsonl ] || continue
        every_line_json report.jsonl
        placed=$(find out -name '*.txt' | wc -l)
        python3 - report.jsonl out <<'EOF' || fail "after ${delay}s: a placed output has no line"
import json, os, sys
converted = {json.loads(l)["output"] for l in open(sys.argv[1], "rb")
             if json.loads(l)["status"] == "converted"}
for root, _, files in os.walk(sys.argv[2]):
    for name in files:
        path = os.path.join(root, name)
        if path not in converted:
            sys.exit(f"{path} is in place without a converted line")
EOF
        [ $status = 143 ] && [ "$placed" -gt 0 ] && [ "$placed" -lt $total ] && tested=1
    done
    [ "${tested:-0}" = 1 ] || fail "no interrupt came part-way through a batch: nothing was tested"
    ;;

mended_report)
    # A last line cut short (a run ended mid-write) is removed before the
    # next run appends; the complete lines before it stay.
    cp "$letter" a.wmc
    "$WM" text a.wmc --output-dir out -q --report report.jsonl || fail "first run"
    first=$(cat report.jsonl)
    printf '{"input":"b.wmc","output":"out/b.t' >>report.jsonl
    "$WM" text a.wmc --output-dir out -q --report report.jsonl || fail "second run"
    every_line_json report.jsonl 2
    [ "$(head -1 report.jsonl)" = "$first" ] || fail "the complete line before the cut one changed"
    # A report that is all one cut line is emptied.
    printf '{"input":"b.wm' >cut.jsonl
    "$WM" text a.wmc --output-dir out -q --report cut.jsonl || fail "run on a cut report"
    every_line_json cut.jsonl 1
    ;;

full_disk)
    # Outputs or a report on a full disk fail the batch with status 5 (a
    # scheduler retries it), a document that is not WordMARC with 1; a
    # report line that did not fit leaves no part of itself.
    if [ "$(id -u)" != 0 ] || ! mkdir small || ! mount -t tmpfs -o size=256k tmpfs small 2>/dev/null; then
        echo "cannot mount a small file system: skipped"
        exit 0
    fi
    trap 'umount "$dir/small"' EXIT
    for i in $(seq 8); do cp "$letter" in$i.wmc; done
    echo "not a document" >plain.wmc
    "$WM" text plain.wmc in1.wmc --output-dir out -q 2>/dev/null
    [ $? = 1 ] || fail "a document that is not WordMARC: not status 1"
    avail=$(df --output=avail -B1 small | tail -1)
    head -c $((avail - 4096)) /dev/zero >small/filler 2>/dev/null
    "$WM" text in*.wmc --output-dir small/out -q --report report.jsonl 2>stderr
    [ $? = 5 ] || fail "outputs on a full disk: not status 5: $(cat stderr)"
    grep -q "No space left on device" stderr || fail "no word of the full disk: $(cat stderr)"
    every_line_json report.jsonl 8
    rm -rf small/out
    # The report on the full disk: no part of a line that did not fit.
    "$WM" text in*.wmc --output-dir out -q --report small/report.jsonl 2>stderr
    [ $? = 5 ] || fail "a report on a full disk: not status 5: $(cat stderr)"
    [ ! -s small/report.jsonl ] || every_line_json small/report.jsonl
    rm small/filler
    "$WM" text in*.wmc --output-dir small/out -q --report small/report.jsonl ||
        fail "the run with room again failed"
    every_line_json small/report.jsonl
    ;;

merged_reports)
    # Two attempts of one list, the first cut off mid-line: the merge
    # counts the last status of each input, says which of the list have no
    # line, and its status says whether all is done.
    for i in 1 2 3; do cp "$letter" in$i.wmc; done
    echo "not a document" >plain.wmc
    # Older than any output, however coarse the clock of file times.
    touch -d @1000000000 in*.wmc plain.wmc
    printf 'in1.wmc\0in2.wmc\0in3.wmc\0plain.wmc\0' >list
    "$WM" text in1.wmc plain.wmc --output-dir out -q --skip-existing --report first.jsonl \
        2>/dev/null
    printf '{"input":"in2.wmc","output":"out/in2.t' >>first.jsonl
    "$WM" report first.jsonl --files-from list -0 >counts
    [ $? = 1 ] || fail "inputs missing from the reports: not status 1"
    printf 'converted: 1\nskipped: 0\nfailed: 1\n  not a WordMARC document: 1\n%s\n%s\n' \
        "missing from the list: 2" "unreadable lines: 1" >want
    cmp -s counts want || fail "counts of the first attempt: $(cat counts)"
    "$WM" text in1.wmc in2.wmc in3.wmc plain.wmc --output-dir out -q --skip-existing \
        --not-wordmarc-ok --report second.jsonl
    "$WM" report first.jsonl second.jsonl --files-from list -0 --latest latest.jsonl >counts ||
        fail "all inputs done: not status 0: $(cat counts)"
    # in1.wmc, converted by the first and left alone by the second as up
    # to date, counts as converted, with the first one's line.
    printf 'converted: 3\nskipped: 1\n  %s: 1\nfailed: 0\n%s\n%s\n' \
        "not a WordMARC document" "missing from the list: 0" "unreadable lines: 1" >want
    cmp -s counts want || fail "counts of both attempts: $(cat counts)"
    every_line_json latest.jsonl 4
    [ "$(grep -c '"input":"in1.wmc"' latest.jsonl)" = 1 ] || fail "in1.wmc is not once in --latest"
    grep -q '"input":"in1.wmc".*"status":"skipped"' second.jsonl ||
        fail "in1.wmc was not left alone as up to date: $(cat second.jsonl)"
    grep '"input":"in1.wmc"' latest.jsonl >in1.line
    grep -qxFf in1.line first.jsonl || fail "--latest does not hold the converted line of in1.wmc"
    "$WM" report missing.jsonl 2>stderr
    [ $? = 3 ] || fail "a missing report: not status 3"
    ;;

timeout)
    # A document whose read never returns fails as timed out, its
    # temporary goes, the others are converted, and the tool ends.
    mkdir -p in out/in
    for i in 1 2 3 4 5 6; do cp "$letter" in/d$i.wmc; done
    cp "$letter" in/blocked.wmc
    echo old >out/in/blocked.txt
    touch -d @1 out/in/blocked.txt
    timeout 60 env LD_PRELOAD="$FAIL_READ" WORDMARC_BLOCK_READ_OF=blocked.wmc \
        "$WM" text in/*.wmc --output-dir out -j 2 -q --report report.jsonl --timeout 1 2>stderr
    status=$?
    [ $status = 1 ] || fail "status $status, not 1: $(cat stderr)"
    grep -qx "wordmarc: in/blocked.wmc: timed out" stderr || fail "no word of the timeout: $(cat stderr)"
    every_line_json report.jsonl 7
    "$WM" report report.jsonl >counts
    printf 'converted: 6\nskipped: 0\nfailed: 1\n  timed out: 1\n' >want
    cmp -s counts want || fail "counts: $(cat counts)"
    [ "$(cat out/in/blocked.txt)" = old ] || fail "the old output of the blocked input was touched"
    [ -z "$(find out -name '.*' -type f)" ] || fail "temporaries left: $(find out -name '.*')"
    "$WM" text in/d1.wmc --output-dir out --timeout 0 2>stderr
    [ $? = 2 ] || fail "--timeout 0 was taken"
    ;;

*)
    fail "no such case"
    ;;
esac
exit 0
