#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""`wordmarc odt` and `wordmarc epub` as a user meets them, on the examples.

  - the package is a zip whose first entry is `mimetype`, stored
    uncompressed, holding the format's media type, followed by the entries
    the format needs;
  - `-o -` writes the same package to standard output;
  - `--page-size a4` gives an A4 page;
  - an input that is not WordMARC fails with status 1, one line on standard
    error, nothing on standard output and no output file;
  - epubcheck reports no error on any EPUB.

  check_packages.py WORDMARC EXAMPLES_DIR NOT_WORDMARC_FILE WORK_DIR

Exit status 0 when all hold, 1 otherwise, 77 (skipped) when epubcheck is
not installed and WORDMARC_REQUIRE_OFFICE is not set.
"""
import io
import os
import shutil
import subprocess
import sys
import zipfile

SKIPPED = 77
EPUBCHECK_JAR = "/usr/share/java/epubcheck.jar"
FORMATS = {
    "odt": ("application/vnd.oasis.opendocument.text",
            ["content.xml", "styles.xml", "meta.xml", "settings.xml", "META-INF/manifest.xml"]),
    "epub": ("application/epub+zip", ["META-INF/container.xml", "OEBPS/content.opf"]),
}
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def entries(data):
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return [(i.filename, i.compress_type, z.read(i.filename)) for i in z.infolist()]


def check_package(name, fmt, data):
    mime, needed = FORMATS[fmt]
    try:
        items = entries(data)
    except zipfile.BadZipFile as e:
        check(False, "%s: not a zip: %s" % (name, e))
        return
    first, method, content = items[0]
    check(first == "mimetype", "%s: first entry is %s" % (name, first))
    check(method == zipfile.ZIP_STORED, "%s: mimetype is compressed" % name)
    check(content == mime.encode(), "%s: mimetype holds %r" % (name, content))
    names = [n for n, _, _ in items]
    for n in needed:
        check(n in names, "%s: no %s" % (name, n))


def main():
    wordmarc, examples, not_wordmarc, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    epubs = []
    for fmt in FORMATS:
        for ex in ("letter", "table", "report"):
            src = os.path.join(examples, ex + ".wmc")
            out = os.path.join(work, ex + "." + fmt)
            r = subprocess.run([wordmarc, fmt, src, "-o", out], capture_output=True)
            check(r.returncode == 0 and not r.stdout and not r.stderr,
                  "%s %s: status %d, %r" % (fmt, ex, r.returncode, r.stderr))
            data = open(out, "rb").read()
            check_package(out, fmt, data)
            if fmt == "epub":
                epubs.append(out)
            piped = subprocess.run([wordmarc, fmt, src, "-o", "-"], capture_output=True)
            check(piped.returncode == 0, "%s %s -o -: status %d" % (fmt, ex, piped.returncode))
            # Each EPUB gets a fresh identifier and time, of the same length.
            same = (lambda c: len(c)) if fmt == "epub" else (lambda c: c)
            check([(n, same(c)) for n, _, c in entries(piped.stdout)] ==
                  [(n, same(c)) for n, _, c in entries(data)],
                  "%s %s: -o - differs from the file" % (fmt, ex))

        out = os.path.join(work, "refused." + fmt)
        r = subprocess.run([wordmarc, fmt, not_wordmarc, "-o", out], capture_output=True)
        check(r.returncode == 1, "%s of a non-WordMARC file: status %d" % (fmt, r.returncode))
        check(r.stderr.decode().count("\n") == 1 and b"not a WordMARC document" in r.stderr,
              "%s of a non-WordMARC file: %r" % (fmt, r.stderr))
        check(not os.path.exists(out), "%s of a non-WordMARC file left %s" % (fmt, out))
        r = subprocess.run([wordmarc, fmt, not_wordmarc], capture_output=True)
        check(r.returncode == 1 and not r.stdout,
              "%s of a non-WordMARC file to standard output wrote %d bytes" % (fmt, len(r.stdout)))

    a4 = os.path.join(work, "a4.odt")
    subprocess.run([wordmarc, "odt", os.path.join(examples, "letter.wmc"), "--page-size", "a4",
                    "-o", a4], check=True)
    styles = zipfile.ZipFile(a4).read("styles.xml").decode()
    check('fo:page-width="8.2677in"' in styles and 'fo:page-height="11.6929in"' in styles,
          "--page-size a4 gives no A4 page")

    if not os.path.exists(EPUBCHECK_JAR) or not shutil.which("java"):
        print("check_packages: epubcheck not found: install epubcheck")
        if not os.environ.get("WORDMARC_REQUIRE_OFFICE"):
            report()
            return SKIPPED if not failures else 1
        failures.append("epubcheck not installed")
    else:
        for epub in epubs:
            r = subprocess.run(["java", "-jar", EPUBCHECK_JAR, epub], capture_output=True,
                               text=True, timeout=300)
            check(r.returncode == 0, "epubcheck %s:\n%s%s" % (epub, r.stdout, r.stderr))
    return report()


def report():
    for f in failures:
        print("check_packages: " + f)
    print("check_packages: %d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
