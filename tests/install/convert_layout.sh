#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# libwordmarc-convert as it is installed: the library and its links, the
# header, the pkg-config file, the CMake component, the manual page (when
# the build renders them), the example, and the module of the editable
# formats lie where they belong; pkg-config gives the flags that reach them;
# and the library exports the header's calls and nothing else, each at the
# version node WORDMARC_CONVERT_1.0.
#   convert_layout.sh BUILD_DIR LIBDIR WORK_DIR MODULE MAN_PAGE
# MODULE is the editable module's path under the prefix, or - when the
# build has none; MAN_PAGE is the page's path under the prefix, or - when
# the build renders no manual pages.
set -euo pipefail
build=$1 libdir=$2 work=$3 module=${4#-} man_page=${5#-}
fail() { echo "convert_layout: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
lib=$prefix/$libdir
header=$prefix/include/wordmarc/convert.h

for file in "$lib/libwordmarc-convert.so.1" "$header" "$lib/pkgconfig/wordmarc-convert.pc" \
            "$lib/cmake/wordmarc/wordmarc-convert-targets.cmake" \
            "$prefix/share/doc/wordmarc/examples/convert_to_text.c" \
            ${module:+"$prefix/$module"} ${man_page:+"$prefix/$man_page"}; do
  [ -f "$file" ] || fail "${file#"$prefix"/} is not installed"
done
# The link a program is built against, and the SONAME it then records.
[ "$(readlink "$lib/libwordmarc-convert.so")" = libwordmarc-convert.so.1 ] ||
  fail "libwordmarc-convert.so does not lead to libwordmarc-convert.so.1"
# (objdump's output is read whole first: grep -q would stop it part-way.)
objdump -p "$lib/libwordmarc-convert.so.1" >"$work/headers"
grep -q '^ *SONAME *libwordmarc-convert\.so\.1$' "$work/headers" ||
  fail "the library's SONAME is not libwordmarc-convert.so.1"

flags=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --cflags --libs wordmarc-convert) ||
  fail "pkg-config does not find wordmarc-convert in $lib/pkgconfig"
for flag in "-I$prefix/include" "-L$lib" -lwordmarc-convert; do
  case " $flags " in *" $flag "*) ;; *) fail "pkg-config's flags lack $flag: $flags" ;; esac
done

# The exported symbols: every defined one is a call of the header at the
# node (objdump writes a version that is not the default in parentheses),
# or the node itself; every call of the header is among them.
objdump -T "$lib/libwordmarc-convert.so.1" >"$work/symbols"
grep -q 'DYNAMIC SYMBOL TABLE' "$work/symbols" || fail "objdump -T read no symbol table"
awk '/^[0-9a-f]+ / && !/\*UND\*/ { print $(NF - 1), $NF }' "$work/symbols" >"$work/exported"
[ -s "$work/exported" ] || fail "the library exports nothing"
stray=$(grep -v -E '^WORDMARC_CONVERT_1\.0 (wmc_[a-z0-9_]+|WORDMARC_CONVERT_1\.0)$' \
  "$work/exported" || true)
[ -z "$stray" ] || fail "exported besides wmc_* at WORDMARC_CONVERT_1.0: $(echo $stray)"
# A call given as a macro (#define) is not exported; what it expands to is.
perl -0pe 's|/\*.*?\*/||gs' "$header" | grep -v '^ *#' | grep -oE '\bwmc_[a-z0-9_]+ *\(' | tr -d ' (' | sort -u >"$work/calls"
[ -s "$work/calls" ] || fail "the installed header declares no wmc_ call"
missing=$(awk '{ print $2 }' "$work/exported" | sort -u | comm -23 "$work/calls" -)
[ -z "$missing" ] || fail "calls of the header the library does not export: $(echo $missing)"
echo "convert_layout: $(wc -l <"$work/calls") calls exported at WORDMARC_CONVERT_1.0, files in place"
