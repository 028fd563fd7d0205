# SPDX-License-Identifier: MIT
# The opening that the tool's shell tests share; sourced by POSIX sh and
# bash alike, after `test_name` is set to the name failures are told under
# (the script's name, or the case's for a script of many cases).

# fail MESSAGE...: "FAIL (NAME): MESSAGE" on standard error; the test stops.
fail() {
    echo "FAIL ($test_name): $*" >&2
    exit 1
}

# absolute PATH: PATH from the root, for a path the test uses after it has
# changed its working directory.  Its directory must exist.
absolute() {
    printf '%s/%s' "$(cd "$(dirname "$1")" && pwd)" "$(basename "$1")"
}

# scratch_dir DIR: DIR made anew and empty, and the working directory from
# here on; `scratch` holds it from the root.  Anything an earlier run left
# there goes first, so that no case passes on another's files.
scratch_dir() {
    rm -rf "$1" && mkdir -p "$1" && cd "$1" || fail "cannot make the scratch folder $1"
    scratch=$(pwd)
}

# kill_jobs_at_exit: a test that fails, or ends, with a tool still running
# in the background does not leave it running (bash: POSIX sh keeps no
# jobs that a trap could list).
kill_jobs_at_exit() {
    trap 'jobs -p | xargs -r kill 2>/dev/null' EXIT
}
