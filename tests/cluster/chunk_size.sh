#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The chunk size the recipes pick from the number of inputs and nodes, and
# wordmarc-submit splitting a list by it:
#   chunk_size.sh CONTRIB WORK
# 1. wordmarc-chunk-size over a table of inputs, nodes, rate and
#    scheduling cost: each bound (shortest task, longest task, four tasks a
#    node, work for every node) decides some row; bad figures are refused.
# 2. wordmarc-submit --list, with stand-ins for sbatch, scontrol and sinfo
#    on the PATH: the list is split in chunks of that size that hold it
#    whole and in order, and submitted in arrays under MaxArraySize.
set -euo pipefail
contrib=$(realpath "$1") work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work"
fail() { echo "chunk_size: $*" >&2; exit 1; }

# 1. INPUTS NODES RATE COST -> SIZE ("refused": status 2 and a message).
while read -r inputs nodes rate cost want why; do
  [ -n "$inputs" ] || continue
  status=0
  got=$(WORDMARC_RATE=$rate WORDMARC_TASK_COST=$cost "$contrib/wordmarc-chunk-size" \
    "$inputs" "$nodes" 2>"$work/errors") || status=$?
  if [ "$want" = refused ]; then
    [ "$status" -eq 2 ] && [ -s "$work/errors" ] ||
      fail "$inputs inputs, $nodes nodes ($why): status $status, '$got', not refused"
  else
    [ "$status" -eq 0 ] && [ "$got" = "$want" ] ||
      fail "$inputs inputs, $nodes nodes, rate $rate, cost $cost ($why): '$got' (status $status), not $want"
  fi
done <<'EOF'
50000     3    1000  2.5  16667   every node has work before the shortest task
10000000  10   1000  2.5  120000  the longest task
10000000  100  1000  2.5  25000   the shortest task
10000000  200  1000  2.5  25000   the shortest task, more nodes
100000000 100  1000  2.5  120000  the longest task
1000000   10   1000  0.5  25000   four tasks a node
100000    100  1000  2.5  1000    every node has work
10        3    1000  2.5  4       every node has work, rounded up
1         8    1000  2.5  1       at least one input
50000     3    28000 2.5  16667   a fast tool
1000000   4    50    3    6000    a slow tool: the longest task
40000     4    50    0.2  2500    a slow tool: four tasks a node
0         3    1000  2.5  refused no inputs
10        0    1000  2.5  refused no nodes
1e3       3    1000  2.5  refused not a whole number
10        3    fast  2.5  refused a rate that is no number
10        3    1000  -1   refused a negative cost
EOF

# 2. A list of 1,000 names, two of them with spaces and newlines, on 3
# nodes at a rate that makes chunks of 84 (shortest 20, spread 84): 12
# chunks, in arrays of at most 5 (MaxArraySize 5: indices 0 to 4).
mkdir -p "$work/bin"
cat >"$work/bin/sbatch" <<EOF
#!/bin/sh
echo "\$WORDMARC_CHUNK_OFFSET \$*" >>"$work/sbatch-calls"
echo \$\$
EOF
cat >"$work/bin/scontrol" <<'EOF'
#!/bin/sh
echo "MaxArraySize            = 5"
EOF
cat >"$work/bin/sinfo" <<'EOF'
#!/bin/sh
printf 'n1\nn2\nn2\nn3\n'
EOF
chmod +x "$work/bin"/*
for ((i = 0; i < 1000; i++)); do
  case $i in
    7) printf './d0/a name\nwith a newline.wmc\0' ;;
    500) printf './d1/a name with spaces.wmc\0' ;;
    *) printf './d%d/doc%04d.wmc\0' $((i / 500)) "$i" ;;
  esac
done >"$work/list"
PATH=$work/bin:$PATH WORDMARC_RATE=2 WORDMARC_TASK_COST=1 "$contrib/wordmarc-submit" \
  --list "$work/list" "$work/chunks" "$work/out" "$work/reports" -c 2 -- -w 60 \
  >"$work/jobs" 2>"$work/said" || fail "wordmarc-submit --list: $(cat "$work/said")"
grep -q "1000 inputs, 3 nodes: chunks of 84, 12 in all" "$work/said" ||
  fail "wordmarc-submit said: $(cat "$work/said")"
cat "$work/chunks"/* | cmp -s - "$work/list" || fail "the chunks do not hold the list in order"
for chunk in "$work/chunks"/*; do
  [ "$chunk" = "$work/chunks/chunk.000011" ] && want=76 || want=84
  [ "$(tr -cd '\0' <"$chunk" | wc -c)" -eq "$want" ] || fail "$chunk does not hold $want inputs"
done
printf '%s\n' "0 --parsable --array=0-4 --export=ALL -c 2" "5 --parsable --array=0-4 --export=ALL -c 2" \
  "10 --parsable --array=0-1 --export=ALL -c 2" >"$work/want-calls"
sed "s| $contrib/wordmarc-array.sbatch $work/chunks $work/out $work/reports -w 60$||" \
  "$work/sbatch-calls" | cmp -s - "$work/want-calls" ||
  fail "sbatch was called: $(cat "$work/sbatch-calls")"
[ "$(wc -l <"$work/jobs")" -eq 3 ] || fail "wordmarc-submit printed: $(cat "$work/jobs")"
# Chunks are made only in an empty directory: a second split would mix.
status=0
PATH=$work/bin:$PATH "$contrib/wordmarc-submit" --list "$work/list" "$work/chunks" "$work/out" \
  "$work/reports" 2>"$work/said" || status=$?
[ "$status" -eq 2 ] && grep -q "not empty" "$work/said" ||
  fail "a second --list into the same chunks: status $status: $(cat "$work/said")"
rm -rf "$work"
