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

# measure_have NAME COMMAND: whether COMMAND is installed; when it is not,
# says "skipped: NAME not installed" on standard error.  Peers are optional:
# a script leaves a missing one out and goes on.
measure_have() {
    command -v "$2" >/dev/null 2>&1 && return 0
    echo "skipped: $1 not installed" >&2
    return 1
}

# measure_soffice PROFILE ARG...: runs LibreOffice headless with ARG...,
# with its own user profile in the directory PROFILE, so that it neither
# meets a LibreOffice the user has open nor leaves a profile behind.  Its
# messages are dropped; its status is returned.
measure_soffice() {
    local profile=$1
    shift
    soffice "-env:UserInstallation=file://$profile" --headless "$@" >/dev/null 2>&1
}

# measure_peer_inputs TOOL WMARC DIR PROFILE: the peers' inputs with the
# words of the WordMARC document WMARC, made by LibreOffice from TOOL's
# OpenDocument copy of it: DIR/peer.odt, DIR/peer.doc (MS Word 97) and
# DIR/peer.docx.  Fails, saying why, when TOOL has no odt or LibreOffice is
# missing or makes no file.
measure_peer_inputs() {
    local tool=$1 wmarc=$2 dir=$3 profile=$4 format
    measure_have LibreOffice soffice || return 1
    "$tool" odt "$wmarc" -o "$dir/peer.odt" || {
        echo "skipped: the peers' inputs need wordmarc odt" >&2
        return 1
    }
    for format in doc docx; do
        measure_soffice "$profile" --convert-to "$format" --outdir "$dir" "$dir/peer.odt"
        [ -s "$dir/peer.$format" ] || {
            echo "measure: LibreOffice made no $dir/peer.$format" >&2
            return 1
        }
    done
}
