#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The odt command checked by LibreOffice, a program no one here wrote.

Makes a seeded set of random documents (readable descriptions turned into
WordMARC files by wmcgen, some with their tails cut off), adds the examples,
and converts all of them with `wordmarc odt`, `wordmarc text` and
`wordmarc html` in batch mode.  The documents hold aligned stops whose
segments do not fit before them, paragraphs indented with tabs and control
bytes.  Then one LibreOffice run converts every .odt to text, and for every
document:

  - every whole document is compared; one with its tail cut off may be
    refused, but then by `text` and `odt` alike;
  - the words of LibreOffice's text equal those of `wordmarc text`;
  - every visible character carries the same attributes (bold, underline,
    italic, superscript, subscript, strike-through) in the .odt's
    content.xml as in the HTML output;
  - in the table example, the figures' stops are decimal (char ".") stops at
    1.6, 2.8 and 4.0 inches;
  - for the documents made to try tabs (aligned stops whose segments do not
    fit, rows under stops that a word processor aligns otherwise, tabs in
    paragraphs that wrap, tab-indented paragraphs, control bytes; no raised
    or lowered text, whose spaced-out letters a PDF reading splits), every
    place where `wordmarc text` separates two words is a separation in
    LibreOffice's PDF of the .odt too, as pdftotext finds its words: a tab
    that a word processor shows as no blank runs two words together there,
    where LibreOffice's own text keeps the tab.

Words are compared after this normalisation: a word that the text output
breaks at a soft hyphen is joined again, the soft hyphen U+00AD is
dropped, the non-breaking hyphen U+2011 is read as "-", and any run of
white space (blanks, tabs, line ends, no-break spaces) separates words.
A tab always leaves a blank in the text output, so the words must be
exactly the same.

  roundtrip.py WORDMARC WMCGEN EXAMPLES_DIR WORK_DIR [--seed N] [--count N]

Exit status 0 when all agree, 1 on a difference, when a tool cannot run or
when fewer documents were compared than were made, 77 (skipped) when
LibreOffice or pdftotext is not installed and WORDMARC_REQUIRE_OFFICE is not
set.
"""
import argparse
import html
import html.parser
import os
import random
import re
import shutil
import subprocess
import sys
import zipfile
import xml.etree.ElementTree as ET

SKIPPED = 77
NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
}
WORDS = ["order", "price", "delivery", "account", "Portsmouth", "brackets", "hinges",
         "invoice", "£4.20", "café", "naïve", "x", "a", "quote", "(total)", "15%"]
# Cells wider than the room before most stops.
LONG_CELLS = ["Widgets-and-gadgets", "Description", "123456789012", "Portsmouth-harbour"]
ALIGN_CHARS = ".,:"
# Bytes the filter passes on as characters although they are controls.
CONTROL_BYTES = [1, 2, 3, 10, 12, 14, 20, 26, 28, 31, 127]


def q(tag):
    prefix, name = tag.split(":")
    return "{%s}%s" % (NS[prefix], name)


# ---------------------------------------------------------------- documents

def random_text(rng, words, raised=True):
    """A run of words in the description language, with markup; raised or
    lowered runs only when `raised`."""
    out = []
    for _ in range(words):
        w = rng.choice(WORDS)
        kind = rng.random()
        if kind < 0.08:
            w = "{b}%s{/b}" % w
        elif kind < 0.14:
            w = "{%s:%s}%s" % (rng.choice(["u", "i", "ui", "o"]), w[0], w[1:])
        elif kind < 0.18 and raised:
            w = "%s{%s:%s}" % (w, rng.choice(["sup", "sub"]), rng.choice(WORDS))
        elif kind < 0.22:
            w = "{n:%d}" % rng.randint(0, 32767)
        elif kind < 0.25:
            w = w + rng.choice(["{nbsp}", "{nbhy}", "{shy}"]) + rng.choice(WORDS)
        elif kind < 0.27:
            w = w + "{byte:%d}" % rng.choice(CONTROL_BYTES)
        elif kind < 0.30:
            w = w + "{nl}"
        out.append(w)
    sep = lambda: rng.choice([" ", " ", " ", "  ", "{tab}"])
    text = out[0]
    for w in out[1:]:
        text += sep() + w
    return text


def random_table_row(rng, stops):
    cells = [rng.choice(WORDS + LONG_CELLS)]
    for _ in range(stops):
        figure = "%d%s%02d" % (rng.randint(0, 9999), rng.choice(ALIGN_CHARS), rng.randint(0, 99))
        long_figure = "%s%s5" % (rng.choice(LONG_CELLS), rng.choice(ALIGN_CHARS))
        # Aligned by a word processor on its hyphen or blank, whatever the
        # stop's character.
        dated = rng.choice(["12-05", "3 items", "1985.35"])
        cells.append(rng.choice([figure, str(rng.randint(0, 999)), long_figure, dated]))
    return "{atab}".join(cells)


def random_ruler(rng, stops):
    """A ruler of `stops` aligned stops, each on a character of its own."""
    cols = sorted(rng.sample(range(4, 60), stops))
    return "format ruler=%s align=%s" % (
        ",".join(map(str, cols)), "".join(rng.choice(ALIGN_CHARS) for _ in cols))


def tab_source(rng):
    """A document made to try tabs: rulers with aligned stops and rows
    under them, then paragraphs with tabs under the same stops, some long
    enough to wrap, some indented with tabs."""
    lines = ["# tabs", "format lines=1"]
    for _ in range(rng.randint(2, 5)):
        n = rng.randint(1, 4)
        lines.append(random_ruler(rng, n))
        for _ in range(rng.randint(1, 4)):
            lines.append("p " + random_table_row(rng, n))
        for _ in range(rng.randint(1, 3)):
            prefix = "{tab}" * rng.randint(0, 2)
            if rng.random() < 0.3:
                prefix += "{indent:%d}" % rng.randint(1, 40)
            text = random_text(rng, rng.choice([3, 12, 60]), raised=False)
            lines.append(("p " + prefix + text).rstrip())
    return "\n".join(lines) + "\n"


def random_source(rng):
    lines = ["# generated"]
    if rng.random() < 0.5:
        lines.append("record-size %d" % rng.choice([3, 7, 20, 64, 200]))
    # A writer puts the document's layout first: without a format block a
    # file does not open as a document at all.
    lines.append("format lines=1")
    for _ in range(rng.randint(1, 12)):
        r = rng.random()
        if r < 0.15:
            lines.append("format half-lines=%d" % rng.randint(2, 8))
        elif r < 0.3:
            n = rng.randint(1, 4)
            lines.append(random_ruler(rng, n))
            for _ in range(rng.randint(1, 3)):
                lines.append("p " + random_table_row(rng, n))
        else:
            prefix = ""
            if rng.random() < 0.3:  # indented as typists did, with tabs
                prefix += "{tab}" * rng.randint(1, 2)
            if rng.random() < 0.2:
                prefix += "{indent:%d}" % rng.randint(1, 40)
            if rng.random() < 0.1:
                prefix += "{mode}"
            words = rng.choice([0, 3, 12, 40, 400])  # 400: a long paragraph
            lines.append(("p " + prefix + (random_text(rng, words) if words else "")).rstrip())
    return "\n".join(lines) + "\n"


def make_documents(args, work, rng):
    docs = []
    for name in ("letter", "table", "report"):
        path = os.path.join(work, "in", name + ".wmc")
        shutil.copy(os.path.join(args.examples, name + ".wmc"), path)
        docs.append(name)
    for i in range(args.count):
        name = "gen%03d" % i
        src = os.path.join(work, "src", name + ".src")
        wmc = os.path.join(work, "in", name + ".wmc")
        with open(src, "w", encoding="utf-8") as f:
            f.write(random_source(rng))
        subprocess.run([args.wmcgen, src, wmc], check=True)
        damaged = rng.random() < 0.2
        if damaged:  # a damaged tail
            data = open(wmc, "rb").read()
            with open(wmc, "wb") as f:
                f.write(data[:rng.randint(1, max(1, len(data) - 1))])
        docs.append(name)
        if damaged:
            DAMAGED.add(name)
    for i in range(args.tab_count):
        name = "tabs%03d" % i
        src = os.path.join(work, "src", name + ".src")
        with open(src, "w", encoding="utf-8") as f:
            f.write(tab_source(rng))
        subprocess.run([args.wmcgen, src, os.path.join(work, "in", name + ".wmc")], check=True)
        docs.append(name)
        TAB_DOCUMENTS.add(name)
    return docs


# Documents whose tails were cut off: these alone may be refused.
DAMAGED = set()
# Documents made to try tabs, also read from LibreOffice's PDF.
TAB_DOCUMENTS = set()


# ---------------------------------------------------------------- readings

def normal_words(text):
    return text.replace("\ufeff", "").replace("\u00ad", "").replace("\u2011", "-").split()


def text_words(text):
    """The words of the text output.  Lines break only at spaces and soft
    hyphens, so a '-' that ends a line is a soft hyphen the line broke at:
    the word is joined again, as LibreOffice, which breaks no lines, has it."""
    return normal_words(re.sub(r"-\n *", "", text))


def hyphenless(words):
    """LibreOffice breaks lines after hyphens too, so hyphens are dropped
    from both sides, and a word broken at one is joined again."""
    return [w.replace("-", "") for w in words]


WORD_BOX = re.compile(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>')


def pdf_words(bbox):
    """The words that pdftotext finds in a PDF (its -bbox output), page by
    page and line by line from the left.  pdftotext takes glyphs with no
    gap between them as one word."""
    lines = []
    for page in bbox.split("</page>"):
        boxes = sorted((round(float(y), 1), float(x), html.unescape(w))
                       for x, y, w in WORD_BOX.findall(page))
        for y in sorted({b[0] for b in boxes}):
            lines.append(" ".join(w for by, _, w in boxes if by == y))
    return hyphenless(text_words("\n".join(lines)))


def glued_words(ours, theirs):
    """None when every place where the text output separates two words
    separates them in the PDF too and both hold the same characters; else
    where they part.  A PDF reading may split a word where its style
    changes, so extra separations are allowed."""
    def cuts(words):
        at, found = 0, set()
        for w in words:
            at += len(w)
            found.add(at)
        return found
    if "".join(ours) != "".join(theirs):
        return words_differ(ours, theirs)
    missing = sorted(cuts(ours) - cuts(theirs))
    if not missing:
        return None
    at, i = 0, 0
    while at < missing[0]:
        at += len(ours[i])
        i += 1
    return "word %d: text %r, run together in the PDF" % (i, ours[max(0, i - 1):i + 1])


def words_differ(ours, theirs):
    """None when both have the same words; else where they part."""
    for i, (a, b) in enumerate(zip(ours, theirs)):
        if a != b:
            return "word %d: text %r, LibreOffice %r" % (i, ours[i:i + 3], theirs[i:i + 3])
    if len(ours) != len(theirs):
        return "text has %d words, LibreOffice %d: %r" % (
            len(ours), len(theirs), (ours if len(ours) > len(theirs) else theirs)[
                min(len(ours), len(theirs)):][:3])
    return None


class HtmlAttributes(html.parser.HTMLParser):
    """(character, attributes) for every visible character of the HTML
    output's body; its attribute tags are named as odt_attributes names
    them."""
    TAGS = {"b": "b", "u": "u", "i": "i", "sup": "sup", "sub": "sub", "s": "o"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.on = []
        self.chars = []

    def handle_starttag(self, tag, attrs):
        if tag in self.TAGS:
            self.on.append(self.TAGS[tag])

    def handle_endtag(self, tag):
        if tag in self.TAGS and self.TAGS[tag] in self.on:
            self.on.remove(self.TAGS[tag])

    def handle_data(self, data):
        on = frozenset(self.on)
        for c in data:
            if not c.isspace():
                self.chars.append((c, on))

    def feed_page(self, page):
        start = page.index("<body>")
        self.feed(page[start:])
        return self.chars


def odt_attributes(content):
    root = ET.fromstring(content)
    styles = {}
    for st in root.iter(q("style:style")):
        props = st.find(q("style:text-properties"))
        if props is None:
            continue
        on = set()
        if props.get(q("fo:font-weight")) == "bold":
            on.add("b")
        if props.get(q("fo:font-style")) == "italic":
            on.add("i")
        if props.get(q("style:text-underline-style"), "none") != "none":
            on.add("u")
        if props.get(q("style:text-line-through-style"), "none") != "none":
            on.add("o")
        pos = props.get(q("style:text-position"), "")
        if pos.startswith("super"):
            on.add("sup")
        elif pos.startswith("sub"):
            on.add("sub")
        styles[st.get(q("style:name"))] = frozenset(on)
    chars = []

    def walk(element, on):
        if element.tag == q("text:span"):
            on = styles.get(element.get(q("text:style-name")), frozenset())
        for c in element.text or "":
            if not c.isspace():
                chars.append((c, on))
        for child in element:
            walk(child, on)
            for c in child.tail or "":
                if not c.isspace():
                    chars.append((c, on))

    for p in root.iter(q("text:p")):
        walk(p, frozenset())
    return chars


def paragraph_stops(content):
    """The tab stops of every paragraph style: name -> [(type, char, position)]."""
    root = ET.fromstring(content)
    stops = {}
    for st in root.iter(q("style:style")):
        found = [(t.get(q("style:type")), t.get(q("style:char")), t.get(q("style:position")))
                 for t in st.iter(q("style:tab-stop"))]
        stops[st.get(q("style:name"))] = found
    used = [p.get(q("text:style-name")) for p in root.iter(q("text:p"))]
    return [stops.get(u, []) for u in used]


# ---------------------------------------------------------------- the run

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("wordmarc")
    ap.add_argument("wmcgen")
    ap.add_argument("examples")
    ap.add_argument("work")
    ap.add_argument("--seed", type=int, default=14)
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--tab-count", type=int, default=12)
    args = ap.parse_args()
    # The batches run in the inputs' directory.
    if os.sep in args.wordmarc:
        args.wordmarc = os.path.abspath(args.wordmarc)

    soffice = shutil.which("soffice")
    pdftotext = shutil.which("pdftotext")
    if not soffice or not pdftotext:
        print("roundtrip: %s not found: install %s" % (
            ("soffice", "libreoffice-writer-nogui") if not soffice
            else ("pdftotext", "poppler-utils")))
        return 1 if os.environ.get("WORDMARC_REQUIRE_OFFICE") else SKIPPED

    work = args.work
    shutil.rmtree(work, ignore_errors=True)
    for d in ("in", "src", "odt", "txt", "html", "lo", "pdf", "home"):
        os.makedirs(os.path.join(work, d))
    rng = random.Random(args.seed)
    docs = make_documents(args, work, rng)
    # Names relative to the inputs' directory, so that each output lands
    # right under its --output-dir (a batch mirrors the names it is given).
    inputs = [d + ".wmc" for d in docs]
    for fmt in ("odt", "text", "html"):
        out = "txt" if fmt == "text" else fmt
        try:
            run = subprocess.run([args.wordmarc, fmt, "--output-dir", os.path.join(work, out),
                                  "-j", "4"] + inputs, cwd=os.path.join(work, "in"),
                                 stderr=subprocess.PIPE, text=True)
        except OSError as e:
            print("roundtrip: %s cannot run: %s" % (args.wordmarc, e))
            return 1
        # 0 when every file converted, 1 when some (damaged ones) failed.
        if run.returncode not in (0, 1):
            print("roundtrip: wordmarc %s exited with %d: %s" % (fmt, run.returncode, run.stderr))
            return 1
    odts = sorted(os.path.join(work, "odt", f) for f in os.listdir(os.path.join(work, "odt"))
                  if f.endswith(".odt"))
    if not odts:
        print("roundtrip: wordmarc odt made no .odt")
        return 1
    env = dict(os.environ, HOME=os.path.join(work, "home"))
    subprocess.run([soffice, "--headless", "--convert-to", "txt:Text (encoded):UTF8",
                    "--outdir", os.path.join(work, "lo")] + odts,
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600)
    tab_odts = [o for o in odts if os.path.basename(o)[:-4] in TAB_DOCUMENTS]
    if tab_odts:
        subprocess.run([soffice, "--headless", "--convert-to", "pdf",
                        "--outdir", os.path.join(work, "pdf")] + tab_odts,
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=600)

    failures = []
    compared = words = chars = refused = read_from_pdf = 0
    for d in docs:
        odt = os.path.join(work, "odt", d + ".odt")
        txt = os.path.join(work, "txt", d + ".txt")
        page = os.path.join(work, "html", d + ".html")
        if os.path.exists(odt) != os.path.exists(txt):
            failures.append("%s: odt %s but text %s" % (d, os.path.exists(odt), os.path.exists(txt)))
            continue
        if not os.path.exists(odt):
            if d not in DAMAGED:
                failures.append("%s: a whole document was refused" % d)
            refused += 1
            continue
        lo = os.path.join(work, "lo", d + ".txt")
        if not os.path.exists(lo):
            failures.append("%s: LibreOffice made no text of the .odt" % d)
            continue
        ours = text_words(open(txt, encoding="utf-8").read())
        theirs = normal_words(open(lo, encoding="utf-8").read())
        differ = words_differ(ours, theirs)
        if differ:
            failures.append("%s: words differ at %s" % (d, differ))
        content = zipfile.ZipFile(odt).read("content.xml")
        in_html = HtmlAttributes().feed_page(open(page, encoding="utf-8").read())
        in_odt = odt_attributes(content)
        if in_html != in_odt:
            at = next((i for i, (a, b) in enumerate(zip(in_html, in_odt)) if a != b),
                      min(len(in_html), len(in_odt)))
            failures.append("%s: attributes differ at character %d: HTML %r, odt %r" % (
                d, at, in_html[at:at + 2], in_odt[at:at + 2]))
        if d in TAB_DOCUMENTS:
            pdf = os.path.join(work, "pdf", d + ".pdf")
            if not os.path.exists(pdf):
                failures.append("%s: LibreOffice made no PDF of the .odt" % d)
                continue
            boxes = subprocess.run([pdftotext, "-bbox", pdf, "-"], check=True,
                                   stdout=subprocess.PIPE, text=True).stdout
            differ = glued_words(hyphenless(text_words(open(txt, encoding="utf-8").read())),
                                 pdf_words(boxes))
            if differ:
                failures.append("%s: words of the PDF differ at %s" % (d, differ))
            read_from_pdf += 1
        if d == "table":
            figures = [("char", ".", "%.4fin" % x) for x in (1.6, 2.8, 4.0)]
            rows = paragraph_stops(content)
            if rows[1:] != [figures] * 3:
                failures.append("table: stops of the figures are %r" % rows[1:])
        compared += 1
        words += len(ours)
        chars += len(in_html)

    if compared + refused != len(docs) or compared == 0:
        failures.append("%d of %d documents compared, %d refused" % (compared, len(docs), refused))
    if read_from_pdf != len(TAB_DOCUMENTS):
        failures.append("%d of %d tab documents read from their PDF" % (
            read_from_pdf, len(TAB_DOCUMENTS)))
    for f in failures:
        print("roundtrip: " + f)
    print("roundtrip: %d documents (seed %d): %d compared through LibreOffice (%d words, "
          "%d characters with attributes), %d of them also from its PDF, %d refused by both, "
          "%d failures"
          % (len(docs), args.seed, compared, words, chars, read_from_pdf, refused, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
