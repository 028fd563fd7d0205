#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recipes of contrib/cluster on this machine alone:
#   contrib_local.sh WORDMARC WMCGEN SLOW_FILTER CONTRIB WORK FAIL_READ
# 1. A chunk whose tool is killed (SIGKILL, mid-conversion: SLOW_FILTER
#    never finishes a document) while replacing older outputs leaves a
#    temporary file; the chunk run
#    again removes it, finishes, and its report holds both attempts.
# 2. The GNU parallel recipe and the Dask example each convert the corpus;
#    the outputs equal a local run's, and the reports account for every
#    input exactly once.
# 2b. GNU parallel, and the recipe's script, killed outright leave no chunk
#    process running.
# 3b. A Dask client killed outright: its tasks are cancelled, their chunks
#    end.
# 4. A Dask worker killed outright leaves no chunk process running.
# 1b between them: a second attempt of a running chunk waits and gives up
#    (status 75) touching nothing; a chunk past its time limit is stopped;
#    1c: a document that crashes the tool (FAIL_READ, a preload, makes its
#    read raise SIGSEGV) is quarantined and its chunk completes; 1d: the
#    tool of a chunk does not list the output directories it writes into.
set -euo pipefail
wm=$(realpath "$1") wmcgen=$(realpath "$2") slow=$(realpath "$3") contrib=$(realpath "$4")
work=$(realpath -m "$5") fail_read=$(realpath "$6")
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
"$here/make_corpus.sh" "$wmcgen" "$work" 160
export WORDMARC=$wm
check() { python3 "$here/check_cluster_run.py" "$work/all.list" "$work/ref" "$@"; }
# The reference: one local run of everything.
(cd "$work/in" && "$wm" text --files-from "$work/all.list" -0 --output-dir "$work/ref" \
  --not-wordmarc-ok -j 2 2>/dev/null)

# An older output ("stale") of every input in $1, as after the inputs
# changed.
stale_outputs() {
  (cd "$work/ref" && find . -type d -exec mkdir -p "$work/$1/{}" \; &&
    find . -type f -exec sh -c 'echo stale >"$1/$2" && touch -d @1 "$1/$2"' - "$work/$1" {} \;)
}

# 1. Killed and run again.  A new output is written to a file without a
# name, which a kill leaves nothing of; the outputs replaced, older than
# their inputs (a run again after the inputs changed), go through named
# temporary files.
chunk=$work/chunks/chunk.0001
stale_outputs kill-out
(cd "$work/in" && exec "$contrib/wordmarc-chunk" "$chunk" "$work/kill-out" "$work/kill-reports" \
  -j 1 --filter "$slow" 2>/dev/null) &
runner=$!
for ((i = 0; i < 100; i++)); do
  [ -n "$(find "$work/kill-out" -name '.wordmarc-*' 2>/dev/null)" ] && break
  sleep 0.1
done
writer=$(cat "$work/kill-reports/chunk.0001.writers")
kill -KILL "${writer##*-}"
status=0
wait "$runner" || status=$?
[ "$status" -eq 137 ] || { echo "the killed chunk ended with status $status, not 137" >&2; exit 1; }
left=$(find "$work/kill-out" -name '.wordmarc-*')
[ -n "$left" ] || { echo "the killed run left no temporary file: nothing was tested" >&2; exit 1; }
(cd "$work/in" && "$contrib/wordmarc-chunk" "$chunk" "$work/kill-out" "$work/kill-reports" -j 2)
for f in $left; do
  [ ! -e "$f" ] || { echo "the run after the kill left $f" >&2; exit 1; }
done
[ "$(wc -l <"$work/kill-reports/chunk.0001.writers")" -eq 2 ] ||
  { echo "each attempt should name its writer" >&2; exit 1; }

# 1b. One attempt per chunk: while an attempt runs (the slow filter holds
# it on its first document), a second one waits for the lock, gives up
# with status 75 and touches nothing: no writer added, no temporary
# removed.  Then the first one meets its time limit: stopped by SIGTERM,
# it leaves no temporary; its progress lines came meanwhile.
stale_outputs lock-out
(cd "$work/in" && WORDMARC_CHUNK_LIMIT=4 WORDMARC_PROGRESS=1 exec "$contrib/wordmarc-chunk" \
  "$chunk" "$work/lock-out" "$work/lock-reports" -j 1 --filter "$slow" 2>"$work/first-errors") &
first=$!
for ((i = 0; i < 100; i++)); do
  [ -n "$(find "$work/lock-out" -name '.wordmarc-*' 2>/dev/null)" ] && break
  sleep 0.1
done
held=$(find "$work/lock-out" -name '.wordmarc-*')
[ -n "$held" ] || { echo "the first attempt made no temporary file" >&2; exit 1; }
status=0
# (Bounded: a second attempt that does not wait would hang on the slow filter.)
(cd "$work/in" && WORDMARC_LOCK_WAIT=1 timeout 20 "$contrib/wordmarc-chunk" "$chunk" "$work/lock-out" \
  "$work/lock-reports" -j 2 2>"$work/second-errors") || status=$?
[ "$status" -eq 75 ] || { echo "a second attempt ended with $status, not 75" >&2; exit 1; }
grep -q "another attempt still runs" "$work/second-errors" ||
  { echo "the second attempt said: $(cat "$work/second-errors")" >&2; exit 1; }
[ "$(wc -l <"$work/lock-reports/chunk.0001.writers")" -eq 1 ] ||
  { echo "the second attempt named itself a writer" >&2; exit 1; }
for f in $held; do
  [ -e "$f" ] || { echo "the second attempt removed $f" >&2; exit 1; }
done
status=0
wait "$first" || status=$?
[ "$status" -eq 143 ] || { echo "the chunk past its limit ended with $status, not 143" >&2; exit 1; }
grep -q "stopped at its limit of 4s" "$work/first-errors" &&
  grep -q "chunk.0001: 0 of 40 inputs done after [0-9]*s" "$work/first-errors" ||
  { echo "the attempt past its limit said: $(cat "$work/first-errors")" >&2; exit 1; }
[ -z "$(find "$work/lock-out" -name '.wordmarc-*')" ] ||
  { echo "the attempt stopped at its limit left temporaries" >&2; exit 1; }

# 1c. Quarantine: the tenth input of a chunk crashes the tool whenever it
# is read.  The chunk completes (status 0) with two workers: that input is
# reported failed as having crashed the converter, every other input has
# its output, and a later attempt does not read it again.  An output placed
# and recorded whose line the crash took with it (the other worker's input,
# when the crash comes between its rename and its line) is done: the run
# after the crash reports it skipped as up to date.  The third input is
# left that way beforehand, so that this order is met on every run.
chunk2=$work/chunks/chunk.0002
crasher=$(tr '\0' '\n' <"$chunk2" | sed -n 10p)
placed=$(tr '\0' '\n' <"$chunk2" | sed -n 3p)
[ -n "$crasher" ] && [ -n "$placed" ] || { echo "chunk.0002 has no tenth input" >&2; exit 1; }
printf '#!/bin/sh\nexport LD_PRELOAD="%s" WORDMARC_CRASH_READ_OF="%s"\nexec "%s" "$@"\n' \
  "$fail_read" "${crasher#./}" "$wm" >"$work/crashing-wordmarc"
chmod +x "$work/crashing-wordmarc"
printf '%s\0' "$placed" >"$work/placed.list"
(cd "$work/in" && "$wm" text -q --files-from "$work/placed.list" -0 --output-dir "$work/crash-out" \
  --skip-existing)
for attempt in first later; do
  status=0
  (cd "$work/in" && WORDMARC=$work/crashing-wordmarc "$contrib/wordmarc-chunk" "$chunk2" \
    "$work/crash-out" "$work/crash-reports" -j 2 2>"$work/crash-errors") || status=$?
  [ "$status" -eq 0 ] ||
    { echo "$attempt attempt with a crashing input: status $status: $(cat "$work/crash-errors")" >&2; exit 1; }
done
"$wm" report "$work/crash-reports/chunk.0002.jsonl" --files-from "$chunk2" -0 >"$work/crash-counts" &&
  { echo "a quarantined input left the report's status 0" >&2; exit 1; }
# Converted or skipped as up to date, 39 in all; the placed one skipped.
count_of() { sed -n "s/^$1: //p" "$work/crash-counts"; }
converted=$(count_of converted) skipped=$(count_of skipped)
[ "$((converted + skipped))" -eq 39 ] && [ "$skipped" -ge 1 ] &&
  [ "$(count_of '  output is up to date')" = "$skipped" ] && [ "$(count_of failed)" = 1 ] &&
  [ "$(count_of '  crashed the converter (signal 11)')" = 1 ] &&
  [ "$(count_of 'missing from the list')" = 0 ] ||
  { echo "the crashing chunk's counts: $(cat "$work/crash-counts")" >&2; exit 1; }
while IFS= read -r -d '' input; do
  [ "$input" = "$crasher" ] && continue
  output=${input%.wmc}.txt
  cmp -s "$work/ref/$output" "$work/crash-out/$output" ||
    { echo "the crashing chunk's output of $input differs from a local run's" >&2; exit 1; }
done <"$chunk2"
[ "$(grep -c 'quarantined' "$work/crash-errors")" -eq 0 ] ||
  { echo "the later attempt read the quarantined input again" >&2; exit 1; }
grep -q "crashed the converter (signal 11)" <(tail -n 40 "$work/crash-reports/chunk.0002.jsonl" |
  grep -F "\"input\":\"$crasher\"") ||
  { echo "the later attempt did not report the quarantined input" >&2; exit 1; }

# 1d. A chunk's cost does not grow with what its output directories hold:
# two inputs going into a directory of 20,000 files, in two attempts (the
# second told of the first's writer), and the tool never lists it.
mkdir -p "$work/wide-out/d0"
(cd "$work/wide-out/d0" && seq -f 'other%05g.txt' 1 20000 | xargs touch)
head -z -n 2 "$work/chunks/chunk.0000" >"$work/wide.list"
printf '#!/bin/sh\nASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 exec strace -f -qq -y -e trace=getdents64,openat -o "%s/wide-trace.$$" "%s" "$@"\n' \
  "$work" "$wm" >"$work/traced-wordmarc"
chmod +x "$work/traced-wordmarc"
for attempt in 1 2; do
  (cd "$work/in" && WORDMARC=$work/traced-wordmarc "$contrib/wordmarc-chunk" "$work/wide.list" \
    "$work/wide-out" "$work/wide-reports" -j 2)
done
first=$(head -z -n 1 "$work/wide.list" | tr -d '\0')
[ "$(grep -l "openat(.*${first#./}\"" "$work"/wide-trace.* | wc -l)" -eq 2 ] ||
  { echo "the tool of the wide chunk was not traced opening its inputs" >&2; exit 1; }
listed=$(cat "$work"/wide-trace.* | grep -c "getdents64([0-9]*<$work/wide-out/d0>" || true)
[ "$listed" -eq 0 ] || { echo "the tool listed the wide output directory $listed times" >&2; exit 1; }
"$wm" report "$work/wide-reports/wide.list.jsonl" --files-from "$work/wide.list" -0 >/dev/null ||
  { echo "the wide chunk did not convert its inputs" >&2; exit 1; }

# 2. GNU parallel, two chunks at a time; run from the input directory, as
# the chunks name files relative to it.
(cd "$work/in" && "$contrib/wordmarc-parallel" "$work/chunks" "$work/par-out" "$work/par-reports" \
  -j 2 -- -j 2 2>"$work/par-errors") || { cat "$work/par-errors" >&2; exit 1; }
check "$work/par-out" "$work/par-reports"

# 2b. GNU parallel killed outright (SIGKILL) while its chunks convert (the
# slow filter holds them), and so the wrapper script: no chunk is left
# running 40 seconds on (its jobs notice within a second; a chunk then
# has 30 to end).
printf '#!/bin/sh\nexec "%s" "$@" --filter "%s"\n' "$wm" "$slow" >"$work/slow-wordmarc"
chmod +x "$work/slow-wordmarc"
# Whether two processes whose command line holds $1 run within 30 seconds.
two_running() {
  local i
  for ((i = 0; i < 300; i++)); do
    [ "$({ pgrep -f -- "$1" || true; } | wc -l)" -ge 2 ] && return 0
    sleep 0.1
  done
  return 1
}
for victim in parallel script; do
  (cd "$work/in" && WORDMARC=$work/slow-wordmarc exec "$contrib/wordmarc-parallel" "$work/chunks" \
    "$work/killed-$victim-out" "$work/killed-$victim-reports" -j 2 2>/dev/null) &
  runner=$!
  two_running "--output-dir $work/killed-$victim-out" || { echo "wordmarc-parallel started no two chunks" >&2; exit 1; }
  target=$runner
  [ "$victim" = parallel ] && target=$(pgrep -P "$runner" -x parallel)
  [ -n "$target" ] || { echo "no parallel process under wordmarc-parallel" >&2; exit 1; }
  kill -KILL "$target"
  for ((i = 0; i < 400; i++)); do
    pgrep -f -- "killed-$victim-out" >/dev/null || break
    sleep 0.1
  done
  left=$(pgrep -a -f -- "killed-$victim-out" || true)
  for p in $(pgrep -f -- "killed-$victim-out"); do kill -KILL "$p" 2>/dev/null || true; done
  wait "$runner" 2>/dev/null || true
  [ -z "$left" ] || { echo "left running after $victim was killed: $left" >&2; exit 1; }
done

# 3. Dask, a local cluster of two worker processes, with Debian's dask.
dask_python=/usr/bin/python3
"$dask_python" -c 'import dask.distributed' ||
  { echo "python3-dask and python3-distributed are not installed" >&2; exit 1; }
(cd "$work/in" && "$dask_python" "$contrib/wordmarc_dask.py" "$work/chunks" "$work/dask-out" \
  "$work/dask-reports" 2>"$work/dask-errors") || { cat "$work/dask-errors" >&2; exit 1; }
check "$work/dask-out" "$work/dask-reports"

# 3b. A Dask run whose client is killed outright while its chunks convert
# (the slow filter holds them): the scheduler cancels its tasks, and their
# chunks end, though the cluster and its workers live on.
# (A file, not standard input: the workers start by importing it.)
cat >"$work/dask_cluster.py" <<'PY'
import os, sys, time
from dask.distributed import Client, LocalCluster

if __name__ == "__main__":
    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True)
    with Client(cluster) as client, open(sys.argv[2], "w") as f:
        client.wait_for_workers(2)
        f.write(" ".join(str(pid) for pid in client.run(os.getpid).values()) + "\n")
    with open(sys.argv[1] + ".part", "w") as f:
        f.write(cluster.scheduler_address)
    os.rename(sys.argv[1] + ".part", sys.argv[1])
    try:
        while True:
            time.sleep(1)
    except KeyboardInterrupt:
        cluster.close()
PY
# Its workers run the chunks: in the directory the names are relative to,
# with the slow tool.
(cd "$work/in" && WORDMARC=$work/slow-wordmarc exec "$dask_python" "$work/dask_cluster.py" \
  "$work/dask-address" "$work/dask-workers" 2>"$work/cluster-errors") &
cluster=$!
for ((i = 0; i < 300; i++)); do
  [ -s "$work/dask-address" ] && break
  sleep 0.1
done
[ -s "$work/dask-address" ] || { echo "no Dask cluster: $(cat "$work/cluster-errors")" >&2; exit 1; }
(exec "$dask_python" "$contrib/wordmarc_dask.py" "$work/chunks" "$work/cancel-out" "$work/cancel-reports" \
  "$(cat "$work/dask-address")" 2>"$work/cancel-errors") &
client=$!
started=0
two_running "--output-dir $work/cancel-out" && started=1
kill -KILL "$client" 2>/dev/null || true
wait "$client" 2>/dev/null || true
for ((i = 0; i < 300 && started; i++)); do
  pgrep -f -- "$work/cancel-out" >/dev/null || break
  sleep 0.1
done
left=$(pgrep -a -f -- "$work/cancel-out" || true)
workers=$(cat "$work/dask-workers")
alive=$(ps -o pid= -p "${workers// /,}" | wc -l)
kill -INT "$cluster"
for p in $(pgrep -f -- "$work/cancel-out"); do kill -KILL "$p" 2>/dev/null || true; done
timeout 30 tail --pid="$cluster" -f /dev/null || kill -KILL "$cluster" $workers 2>/dev/null || true
wait "$cluster" 2>/dev/null || true
[ "$started" -eq 1 ] || { echo "no two chunks started under the Dask client" >&2; exit 1; }
[ -z "$left" ] || { echo "left running after their client was killed: $left" >&2; exit 1; }
[ "$alive" -eq 2 ] || { echo "the Dask workers did not live on" >&2; exit 1; }

# 4. A Dask worker killed outright (SIGKILL) while its chunk converts (the
# slow filter holds it): the chunk's processes end with it, none is left.
(cd "$work/in" && WORDMARC=$work/slow-wordmarc exec "$dask_python" "$contrib/wordmarc_dask.py" \
  "$work/chunks" "$work/orphan-out" "$work/orphan-reports" 2>"$work/orphan-errors") &
dask=$!
tool=
for ((i = 0; i < 300; i++)); do
  tool=$(pgrep -f -- "--output-dir $work/orphan-out" | head -1) && [ -n "$tool" ] && break
  sleep 0.1
done
[ -n "$tool" ] || { echo "no chunk started under Dask" >&2; exit 1; }
chunk_pid=$(ps -o ppid= -p "$tool" | tr -d ' ')
worker=$(ps -o ppid= -p "$chunk_pid" | tr -d ' ')
case $(ps -o args= -p "$worker") in
  *python*) ;;
  *) echo "the chunk's parent is not a Dask worker: $(ps -o args= -p "$worker")" >&2; exit 1 ;;
esac
kill -KILL "$worker"
for ((i = 0; i < 100; i++)); do
  kill -0 "$tool" 2>/dev/null || kill -0 "$chunk_pid" 2>/dev/null || break
  sleep 0.1
done
orphans=$(ps -o pid=,args= -p "$tool,$chunk_pid" || true)
# The run itself, with the attempts it started again elsewhere, ends here.
kill -TERM "$dask" 2>/dev/null || true
for p in $(pgrep -f -- "$work/orphan-out"); do kill -TERM "$p" 2>/dev/null || true; done
wait "$dask" 2>/dev/null || true
[ -z "$orphans" ] || { echo "left running after their worker was killed: $orphans" >&2; exit 1; }
rm -rf "$work"
