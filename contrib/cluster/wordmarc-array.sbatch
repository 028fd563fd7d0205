#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Slurm array job that converts a collection one chunk per array task.
# It splits nothing itself: make the chunks first, NUL-separated, one file
# each, in a directory of their own, then submit with one task per chunk:
#
#   mkdir -p chunks
#   find /archive -name '*.wmc' -print0 | sort -z | tee list |
#     split -t '\0' -l 2000 -d -a 6 - chunks/chunk.
#   n=$(ls chunks | wc -l)
#   sbatch --array=0-$((n - 1))%50 --cpus-per-task=8 \
#     --export=ALL,WORDMARC_CHUNK=$PWD/contrib/cluster/wordmarc-chunk \
#     contrib/cluster/wordmarc-array.sbatch chunks /archive-text reports
#
# Task I converts the I-th file of CHUNKS in name order with
# -j $SLURM_CPUS_PER_TASK through wordmarc-chunk (WORDMARC_CHUNK, default
# wordmarc-chunk on the PATH), which keeps a report per chunk in REPORTS
# and exits 0 when the chunk ran to its end.  A task whose node fails is
# requeued (--requeue) and goes on where it stopped.  Any option after
# REPORTS goes to wordmarc.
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
task=$SLURM_ARRAY_TASK_ID
if [ ! -f "${list[0]}" ] || [ "$task" -ge "${#list[@]}" ]; then
  echo "wordmarc-array: no chunk $task in $chunks (${#list[@]} there)" >&2
  exit 2
fi
exec "${WORDMARC_CHUNK:-wordmarc-chunk}" "${list[$task]}" "$out" "$reports" \
  -j "${SLURM_CPUS_PER_TASK:-1}" "$@"
