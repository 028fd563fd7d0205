#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop entry is valid, and the opener it runs converts a document to
# a read-only OpenDocument copy in the user's cache and hands that to the
# desktop's opener; a name full of shell syntax stays a name, and a file
# that is not WordMARC is reported and opens nothing.
#   desktop_open.sh WORDMARC DATA_DIR EXAMPLES NOT_WORDMARC SCRATCH
set -eu
wm=$1 data=$2 ex=$3 plain=$4 scratch=$5
test_name=desktop_open
. "$(dirname "$0")/../support/shell_case.sh" || exit 1
command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is not installed (scripts/install-deps)"
[ -x "$wm" ] || fail "no tool at $wm"
[ -f "$ex/letter.wmc" ] || fail "no examples in $ex"
wm=$(absolute "$wm") data=$(absolute "$data") ex=$(absolute "$ex") plain=$(absolute "$plain")
out=$(desktop-file-validate "$data/wordmarc-open.desktop" 2>&1) || fail "$out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -q '^MimeType=application/x-wordmarc;$' "$data/wordmarc-open.desktop" ||
    fail "the entry does not open application/x-wordmarc"

scratch_dir "$scratch"
mkdir "in dir"
name='it'"'"'s $(touch pwned) "x"'
cp "$ex/letter.wmc" "in dir/$name.wmc"
cp "$plain" "in dir/plain.wmc"
before=$(sha256sum < "in dir/$name.wmc")
# The desktop's opener, recording what it was handed.
cat > opener <<'EOS'
#!/bin/sh
printf '%s\n' "$@" >> "$(dirname "$0")/opened"
EOS
chmod +x opener

status=0
WORDMARC=$wm WORDMARC_OPENER=$scratch/opener XDG_CACHE_HOME=$scratch/cache \
    sh "$data/wordmarc-open" "in dir/$name.wmc" "in dir/plain.wmc" 2> errors || status=$?
[ "$status" -eq 1 ] || fail "status $status with one file that is not WordMARC"
grep -q "plain.wmc: not a WordMARC document" errors || fail "no reason given: $(cat errors)"
[ ! -e pwned ] && [ ! -e "in dir/pwned" ] || fail "a name was run as a command"
[ "$(wc -l < opened)" -eq 1 ] || fail "the opener was called for: $(cat opened)"
copy=$(cat opened)
case $copy in
"$scratch/cache/wordmarc/open/"*/"$name.odt") ;;
*) fail "the copy is at $copy" ;;
esac
[ -f "$copy" ] && [ ! -w "$copy" ] || [ "$(id -u)" -eq 0 ] || fail "the copy is writable"
[ "$(stat -c %a "$copy")" = 400 ] || fail "the copy has mode $(stat -c %a "$copy")"
[ "$(stat -c %a "$scratch/cache/wordmarc/open")" = 700 ] || fail "the cache is open to others"
mimetype=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read("mimetype").decode())' "$copy")
[ "$mimetype" = application/vnd.oasis.opendocument.text ] || fail "the copy is $mimetype"
[ "$(sha256sum < "in dir/$name.wmc")" = "$before" ] || fail "the original was written"
# Copies older than a day go when the next is made; younger ones stay.
old=$(dirname "$copy")
touch -d '2 days ago' "$old"
young=$scratch/cache/wordmarc/open/young123
mkdir "$young"
WORDMARC=$wm WORDMARC_OPENER=$scratch/opener XDG_CACHE_HOME=$scratch/cache \
    sh "$data/wordmarc-open" "in dir/$name.wmc" 2> errors || fail "second copy: $(cat errors)"
[ ! -e "$old" ] || fail "the copy of two days ago is still there"
[ -d "$young" ] || fail "a copy of today was removed"
# A cache that others may write, or that is a link, is not used.
refused() {
    : > opened
    if WORDMARC=$wm WORDMARC_OPENER=$scratch/opener XDG_CACHE_HOME=$1 \
        sh "$data/wordmarc-open" "in dir/$name.wmc" 2> errors; then
        fail "$2: the cache was used"
    fi
    grep -q "not used" errors || fail "$2: $(cat errors)"
    [ ! -s opened ] || fail "$2: the opener was called for $(cat opened)"
}
mkdir -p shared/wordmarc/open
chmod 0777 shared/wordmarc/open
refused "$scratch/shared" "a cache directory others may write"
chmod 0700 shared/wordmarc/open
chmod 0777 shared
refused "$scratch/shared" "a cache folder others may write"
chmod 0755 shared
mkdir -p linked/wordmarc elsewhere
ln -s "$scratch/elsewhere" linked/wordmarc/open
refused "$scratch/linked" "a cache directory that is a link"
[ -z "$(ls elsewhere)" ] || fail "a copy was made through the link"
echo "desktop_open: $copy"
