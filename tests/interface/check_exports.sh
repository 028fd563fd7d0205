#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails unless every dynamic symbol the library defines starts with Xf, and
# the setup entry points are among them.
set -eu
lib=$1
names=$(nm -D --defined-only "$lib" | awk 'NF >= 3 { print $3 }')
status=0
others=$(printf '%s\n' "$names" | grep -v '^Xf' || true)
if [ -n "$others" ]; then
    echo "exported names that do not start with Xf:" >&2
    printf '%s\n' "$others" >&2
    status=1
fi
for name in XfAllocProc XfFreeProc XfSetSoRtn XfSetUser XfGetData XfSetData \
            XfLocalUp XfLocalDown XfStreamTell XfStreamSeek XfGetVersion XfSetRunRoutine; do
    if ! printf '%s\n' "$names" | grep -qx "$name"; then
        echo "not exported: $name" >&2
        status=1
    fi
done
exit $status
