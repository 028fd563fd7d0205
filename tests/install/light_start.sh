#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The installed tool starts on the filter alone: with libwordmarc-revenge (and
# the editable module, when the build has one) moved away, the commands that
# only read through the filter work; with the filter moved away the tool still
# starts, --version says why there is no filter (status 0), a conversion fails
# with status 4 in one line, and --filter reaches the filter where it lies.
#   light_start.sh BUILD_DIR LIBDIR VERSION SOURCE_DIR WORK_DIR [EDITABLE_MODULE]
# EDITABLE_MODULE is the module's path under the prefix when odt and epub are
# loaded only when asked.
set -euo pipefail
build=$1 libdir=$2 version=$3 source=$4 work=$5 module=${6:-}
letter=$source/examples/letter.wmc
expected=$source/tests/host/expected/letter.txt
fail() { echo "light_start: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
tool=$prefix/bin/wordmarc
lib=$prefix/$libdir
aside=$work/aside
mkdir "$aside"
[ -x "$tool" ] || fail "no installed tool at $tool"
[ -e "$lib/libwordmarc.so.1" ] || fail "no installed filter at $lib/libwordmarc.so.1"

# move_aside PATTERN...: takes the installed files matching away.
move_aside() {
  local pattern file
  for pattern; do
    for file in $lib/$pattern; do
      [ -e "$file" ] || [ -L "$file" ] || continue
      mv "$file" "$aside/"
    done
  done
}
put_back() {
  local file
  if [ -n "$module" ] && [ -e "$aside/$(basename "$module")" ]; then
    mv "$aside/$(basename "$module")" "$prefix/$module"
  fi
  for file in "$aside"/*; do
    [ -e "$file" ] || [ -L "$file" ] || continue
    mv "$file" "$lib/"
  done
}

# expect STATUS OUTFILE ERRFILE -- ARGS...: runs the tool and checks its status.
expect() {
  local want=$1 out=$2 err=$3 got=0
  shift 4
  "$tool" "$@" >"$out" 2>"$err" || got=$?
  [ "$got" = "$want" ] ||
    fail "wordmarc $* (${what}): status $got, not $want: $(head -3 "$err")"
}
one_line_naming() {  # one_line_naming ERRFILE NAME
  [ "$(wc -l <"$1")" = 1 ] || fail "${what}: not one line of error: $(cat "$1")"
  grep -q "$2" "$1" || fail "${what}: the error does not name $2: $(cat "$1")"
}

what="libwordmarc-revenge moved away"
move_aside 'libwordmarc-revenge.so*'
[ -n "$module" ] && { mv "$prefix/$module" "$aside/"; what="$what, and the editable module"; }
[ ! -e "$lib/libwordmarc-revenge.so.1" ] || fail "libwordmarc-revenge.so.1 is still there"
expect 0 "$work/letter.txt" "$work/err" -- text "$letter"
cmp -s "$expected" "$work/letter.txt" || fail "${what}: text of the letter differs from $expected"
expect 0 "$work/letter.html" "$work/err" -- html "$letter"
grep -q 'Portsmouth PO1 3AB' "$work/letter.html" || fail "${what}: html lost the letter"
expect 0 "$work/letter.raw" "$work/err" -- raw "$letter"
grep -q '^open 0$' "$work/letter.raw" || fail "${what}: raw did not open the letter"
expect 0 "$work/info" "$work/err" -- info
grep -q '^filter library: .*/libwordmarc\.so\.1$' "$work/info" || fail "${what}: info names no filter"
expect 0 "$work/probe" "$work/err" -- probe "$letter"
grep -q ': WordMARC$' "$work/probe" || fail "${what}: probe does not call the letter WordMARC"
expect 0 "$work/version" "$work/err" -- --version
# The filter by the plain path of its directory, not the bin/../lib of the RPATH.
grep -qx "filter $(realpath "$lib")/libwordmarc\.so\.1 $version" "$work/version" ||
  fail "${what}: --version does not name the filter by its plain path: $(cat "$work/version")"
if [ -n "$module" ]; then
  for command in odt epub; do
    expect 4 "$work/out" "$work/err" -- "$command" "$letter" -o "$work/letter.$command"
    one_line_naming "$work/err" "$(basename "$module")"
    [ ! -e "$work/letter.$command" ] || fail "${what}: $command left an output behind"
  done
fi
put_back

what="the filter moved away"
move_aside 'libwordmarc.so*'
[ ! -e "$lib/libwordmarc.so.1" ] || fail "libwordmarc.so.1 is still there"
expect 0 "$work/version" "$work/err" -- --version
[ "$(head -1 "$work/version")" = "wordmarc $version" ] ||
  fail "${what}: --version does not start with the tool's version: $(head -1 "$work/version")"
grep -q '^filter: .*libwordmarc\.so\.1' "$work/version" ||
  fail "${what}: --version does not say why there is no filter: $(cat "$work/version")"
expect 4 "$work/out" "$work/err" -- text "$letter"
one_line_naming "$work/err" 'libwordmarc\.so\.1'
[ ! -s "$work/out" ] || fail "${what}: text wrote output without a filter"
expect 0 "$work/letter.txt" "$work/err" -- --filter "$aside/libwordmarc.so.1" text "$letter"
cmp -s "$expected" "$work/letter.txt" || fail "${what}: text through --filter differs from $expected"
put_back
echo "light_start: the tool starts and reads on the filter alone"
