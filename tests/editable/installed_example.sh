#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a staging prefix, builds examples/revenge_to_odt.cpp
# against the installed header and library the way a user would, and runs
# it on the letter: the flat OpenDocument it prints must hold the letter's
# text on an A4 page.
#
#   installed_example.sh BUILD_DIR SOURCE_DIR STAGE_DIR [EXTRA_FLAGS...]
set -euo pipefail
build=$1 source=$2 stage=$3
shift 3
rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null
libdir=$(find "$stage" -name 'libwordmarc-revenge.so.1' -printf '%h\n' | head -1)
# shellcheck disable=SC2046
c++ -std=c++17 "$@" -I "$stage/include" $(pkg-config --cflags libodfgen-0.1 librevenge-0.0) \
  "$source/examples/revenge_to_odt.cpp" -o "$stage/revenge_to_odt" \
  -L "$libdir" -Wl,-rpath-link,"$libdir" -lwordmarc-revenge $(pkg-config --libs libodfgen-0.1 librevenge-stream-0.0 librevenge-0.0)
LD_LIBRARY_PATH=$libdir "$stage/revenge_to_odt" "$source/examples/letter.wmc" > "$stage/letter.fodt"
grep -q 'Portsmouth PO1 3AB' "$stage/letter.fodt"
grep -q 'fo:page-width="8.2677in"' "$stage/letter.fodt"
# A document cut short converts as far as it reads, with status 0 and one
# warning, as the tool converts it.
head -c 300 "$source/examples/report.wmc" > "$stage/cut.wmc"
if ! LD_LIBRARY_PATH=$libdir "$stage/revenge_to_odt" "$stage/cut.wmc" > "$stage/cut.fodt" 2> "$stage/cut.err"; then
  echo "installed_example: a cut-off document failed: $(cat "$stage/cut.err")" >&2
  exit 1
fi
if [ "$(wc -l < "$stage/cut.err")" != 1 ] || ! grep -q 'cut.wmc: damaged' "$stage/cut.err"; then
  echo "installed_example: a cut-off document was not warned of once: $(cat "$stage/cut.err")" >&2
  exit 1
fi
grep -q '</office:document>' "$stage/cut.fodt"
if LD_LIBRARY_PATH=$libdir "$stage/revenge_to_odt" "$source/tests/host/data/plain.txt" >/dev/null 2>&1; then
  echo "installed_example: a text file was taken for WordMARC" >&2
  exit 1
fi
echo "installed_example: built and ran against $stage"
