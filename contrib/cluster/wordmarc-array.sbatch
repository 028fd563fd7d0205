#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Slurm array job that converts a collection one chunk per array task.
# It splits nothing itself: make the chunks first, NUL-separated, one file
# each, in a directory of their own, then submit with one task per chunk
# (wordmarc-submit --list does both, at the size wordmarc-chunk-size picks
# for the number of inputs and nodes):
#
#   mkdir -p chunks
#   find /archive -name '*.wmc' -print0 | sort -z >list
#   size=$(wordmarc-chunk-size "$(tr -cd '\0' <list | wc -c)" "$(sinfo -h -N -o %N | sort -u | wc -l)")
#   split -t '\0' -l "$size" -d -a 6 list chunks/chunk.
#   n=$(ls chunks | wc -l)
#   sbatch --array=0-$((n - 1))%50 --cpus-per-task=8 \
#     --export=ALL,WORDMARC_CHUNK=$PWD/contrib/cluster/wordmarc-chunk \
#     contrib/cluster/wordmarc-array.sbatch chunks /archive-text reports
#
# Task I converts the (WORDMARC_CHUNK_OFFSET + I)-th file of CHUNKS in name
# order (counted from 0; the offset defaults to 0) with
# -j $SLURM_CPUS_PER_TASK through wordmarc-chunk (WORDMARC_CHUNK, default
# wordmarc-chunk on the PATH), which keeps a report per chunk in REPORTS
# and exits 0 when the chunk ran to its end.  More chunks than Slurm's
# MaxArraySize allows in one array go in several arrays, each with its
# offset:
#
#   max=1000  # below MaxArraySize (scontrol show config | grep MaxArraySize)
#   for ((o = 0; o < n; o += max)); do
#     sbatch --array=0-$((n - o > max ? max - 1 : n - o - 1))%50 --cpus-per-task=8 \
#       --export=ALL,WORDMARC_CHUNK_OFFSET=$o,WORDMARC_CHUNK=$PWD/contrib/cluster/wordmarc-chunk \
#       contrib/cluster/wordmarc-array.sbatch chunks /archive-text reports
#   done
#
# A task whose node fails is requeued (--requeue) and goes on where it
# stopped.  A task that finds an earlier attempt of its chunk still running
# (a node that stalled and came back) waits for it a while, then requeues
# itself to try again later.  A node that stalls while it starts or ends a
# task can, once back, make Slurm hold that task (reason "launch failed
# requeued held"), even one that has since run to its end elsewhere:
# `scontrol release JOBID` queues it again, and it skips what is done.  Any
# option after REPORTS goes to wordmarc.
#SBATCH --job-name=wordmarc
#SBATCH --requeue
#SBATCH --open-mode=append
set -euo pipefail

if [ $# -lt 3 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=0-N wordmarc-array.sbatch CHUNKS OUT REPORTS [OPTION...]" >&2
  exit 2
fi
chunks=$1 out=$2 reports=$3
shift 3
export LC_ALL=C  # the name order that `ls` and `split -d` agree on
list=("$chunks"/*)
task=$((${WORDMARC_CHUNK_OFFSET:-0} + SLURM_ARRAY_TASK_ID))
if [ ! -f "${list[0]}" ] || [ "$task" -ge "${#list[@]}" ]; then
  echo "wordmarc-array: no chunk $task in $chunks (${#list[@]} there)" >&2
  exit 2
fi
status=0
"${WORDMARC_CHUNK:-wordmarc-chunk}" "${list[$task]}" "$out" "$reports" \
  -j "${SLURM_CPUS_PER_TASK:-1}" "$@" || status=$?
# 75: another attempt of the chunk still runs.  Back in the queue, this
# task starts again once the scheduler next gets to it; requeueing ends
# this script.
if [ "$status" -eq 75 ]; then
  scontrol requeue "${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}" && sleep 60
fi
exit "$status"
