#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The paragraph styles of `wordmarc odt` on a document with more distinct
paragraph shapes than the tool keeps in memory at once: every paragraph
still names a style that content.xml defines once, and that style carries
the tab stops of the paragraph's own ruler, also for shapes met again
after the tool's table of shapes has started afresh.

  check_styles.py WORDMARC WMCGEN WORK_DIR

Exit status 0 when all hold, 1 otherwise.
"""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}
# More shapes than the tool's table holds (4096), then the first ones again.
DISTINCT = 5000
REPEATED = 3000


def ruler(i):
    # Two stops, distinct for every i below 60 * 100; the second may lie
    # past the page's edge, where the style still carries it.
    return 1 + i % 60, 61 + i // 60


def main():
    wordmarc, wmcgen, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    src = os.path.join(work, "styles.src")
    doc = os.path.join(work, "styles.wmc")
    odt = os.path.join(work, "styles.odt")
    order = list(range(DISTINCT)) + list(range(REPEATED))
    shapes = {}
    with open(src, "w") as f:
        for n, i in enumerate(order):
            a, b = ruler(i)
            shapes.setdefault(i, (a, b))
            f.write(f"format ruler={a},{b}\np w{n}{{tab}}x{{tab}}y\n")
    if len(set(shapes.values())) != DISTINCT:
        print(f"the document has {len(set(shapes.values()))} distinct rulers, not {DISTINCT}")
        return 1
    subprocess.run([wmcgen, src, doc], check=True)
    subprocess.run([wordmarc, "odt", doc, "-o", odt], check=True)
    with zipfile.ZipFile(odt) as z:
        root = ET.fromstring(z.read("content.xml"))
    styles = {}
    for s in root.iterfind("office:automatic-styles/style:style", NS):
        name = s.get(f"{{{NS['style']}}}name")
        if name in styles:
            print(f"style {name} defined twice")
            return 1
        stops = [t.get(f"{{{NS['style']}}}position")
                 for t in s.iterfind("style:paragraph-properties/style:tab-stops/style:tab-stop", NS)]
        styles[name] = stops
    paragraphs = root.findall("office:body/office:text/text:p", NS)
    if len(paragraphs) != len(order):
        print(f"{len(paragraphs)} paragraphs, not {len(order)}")
        return 1
    bad = 0
    for n, (p, i) in enumerate(zip(paragraphs, order)):
        name = p.get(f"{{{NS['text']}}}style-name")
        a, b = shapes[i]
        want = [f"{a / 10:.4f}in", f"{b / 10:.4f}in"]
        if name not in styles:
            print(f"paragraph {n} names {name}, which is not defined")
            bad += 1
        elif styles[name][:2] != want:
            print(f"paragraph {n} ({name}) has stops {styles[name][:2]}, not {want}")
            bad += 1
        if bad > 10:
            break
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
