# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Measurement helpers shared by the bench scripts; sourced by bash:
#   source "$(dirname "$0")/lib/measure.sh"
# Times are whole numbers (microseconds or milliseconds, as the caller
# keeps them); lists are passed as separate arguments, so a space-separated
# list is passed unquoted.

# measure_start, then measure_stop: sets measure_us to the wall time
# between the two in microseconds.  Neither forks, so the timing holds only
# what runs between them.
measure_start() { _measure_t0=$EPOCHREALTIME; }
measure_stop() {
    local t1=$EPOCHREALTIME
    # shellcheck disable=SC2034 # read by the callers
    measure_us=$((10#${t1/./} - 10#${_measure_t0/./}))
}

# measure_median VALUE...: the middle value (the lower of the two middle
# ones for an even count).
measure_median() {
    printf '%s\n' "$@" | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# measure_fastest VALUE...: the smallest value.  Other work on a shared
# machine only ever slows a run down, so the fastest run shows what the
# code can do and the median what it did.
measure_fastest() { printf '%s\n' "$@" | grep . | sort -n | head -1; }

# measure_padding BYTES: that many blanks, for an environment variable that
# moves the initial stack by BYTES: the same code runs faster or slower
# depending on where the stack lands, so runs spread over a few paddings.
measure_padding() { printf '%*s' "$1" ''; }

# measure_in_turn ROUNDS ROTATE CALLBACK ITEM...: calls CALLBACK ROUND ITEM
# for every ITEM, ROUNDS times, taking the items in turn so that a slow
# spell of the machine falls on all of them.  With ROTATE=1 each round
# starts one item later, so no item always follows the same one.  CALLBACK
# runs in this shell and may record into its variables.
measure_in_turn() {
    local rounds=$1 rotate=$2 callback=$3
    shift 3
    local items=("$@") n=$# round i
    for ((round = 0; round < rounds; round++)); do
        for ((i = 0; i < n; i++)); do
            if [ "$rotate" = 1 ]; then
                "$callback" "$round" "${items[$(((round + i) % n))]}"
            else
                "$callback" "$round" "${items[$i]}"
            fi
        done
    done
}
