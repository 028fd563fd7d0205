#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The recipes of contrib/cluster on this machine alone:
#   contrib_local.sh WORDMARC WMCGEN SLOW_FILTER CONTRIB WORK
# 1. A chunk whose tool is killed (SIGKILL, mid-conversion: SLOW_FILTER
#    never finishes a document) while replacing older outputs leaves a
#    temporary file; the chunk run
#    again removes it, finishes, and its report holds both attempts.
# 2. The GNU parallel recipe and the Dask example each convert the corpus;
#    the outputs equal a local run's, and the reports account for every
#    input exactly once.
set -euo pipefail
wm=$(realpath "$1") wmcgen=$(realpath "$2") slow=$(realpath "$3") contrib=$(realpath "$4")
work=$(realpath -m "$5")
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
"$here/make_corpus.sh" "$wmcgen" "$work" 160
export WORDMARC=$wm
check() { python3 "$here/check_cluster_run.py" "$work/all.list" "$work/ref" "$@"; }
# The reference: one local run of everything.
(cd "$work/in" && "$wm" text --files-from "$work/all.list" -0 --output-dir "$work/ref" \
  --not-wordmarc-ok -j 2 2>/dev/null)

# 1. Killed and run again.  A new output is written to a file without a
# name, which a kill leaves nothing of; the outputs replaced, older than
# their inputs (a run again after the inputs changed), go through named
# temporary files.
chunk=$work/chunks/chunk.0001
(cd "$work/ref" && find . -type d -exec mkdir -p "$work/kill-out/{}" \; &&
  find . -type f -exec sh -c 'echo stale >"$1/$2" && touch -d @1 "$1/$2"' - "$work/kill-out" {} \;)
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

# 2. GNU parallel, two chunks at a time; run from the input directory, as
# the chunks name files relative to it.
(cd "$work/in" && "$contrib/wordmarc-parallel" "$work/chunks" "$work/par-out" "$work/par-reports" \
  -j 2 -- -j 2 2>"$work/par-errors") || { cat "$work/par-errors" >&2; exit 1; }
check "$work/par-out" "$work/par-reports"

# 3. Dask, a local cluster of two worker processes, with Debian's dask.
dask_python=/usr/bin/python3
"$dask_python" -c 'import dask.distributed' ||
  { echo "python3-dask and python3-distributed are not installed" >&2; exit 1; }
(cd "$work/in" && "$dask_python" "$contrib/wordmarc_dask.py" "$work/chunks" "$work/dask-out" \
  "$work/dask-reports" 2>"$work/dask-errors") || { cat "$work/dask-errors" >&2; exit 1; }
check "$work/dask-out" "$work/dask-reports"
rm -rf "$work"
