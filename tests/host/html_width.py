#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The HTML pages at 400 px in headless Chromium: no page is wider than
the window.  Only an aligned block (a <pre> of rows) may be, and only when
the columns of one of its rows, with the longest word of the text after its
last tab, do not fit: then it scrolls on its own.

The pages are those of the examples and of small documents written here:
paragraphs indented with tabs, long paragraphs after tabs, lines of a
paragraph with indents of their own, aligned stops with cells wider than
their room, a wide indent.  Every page sits in an iframe 400 px wide of one
page that Chromium loads; a script there measures each one.

  html_width.py WORDMARC WMCGEN EXAMPLES_DIR WORK_DIR

Exit status 0 when every page fits, 1 when one does not, when a page was
not measured, or when Chromium or a tool cannot run.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys

WIDTH = 400
LONG = ("Thank you for your letter of the twenty-seventh, which reached the office "
        "this morning; the order for the brackets has been placed and will be sent "
        "in the week of the ninth, with the invoice to follow by separate post.")
SOURCES = {
    "tab-indented": "format lines=1\n"
                    "p {tab}%s\np {tab}%s\np {tab}{tab}%s\n" % (LONG, LONG, LONG),
    "tab-then-text": "format lines=1 ruler=12\n"
                     "p Note:{tab}%s\np Re:{tab}%s{nl}{tab}%s\n" % (LONG, LONG, LONG),
    "own-indents": "format lines=1\n"
                   "p %s{nl}{indent:8}%s{nl}{tab}%s\n" % (LONG, LONG, LONG),
    "overflowing-cells": "format lines=1 ruler=10,20,30 align=...\n"
                         "p Description{atab}Widgets-and-gadgets{atab}123456789012.5{atab}1.5\n"
                         "p Item{atab}12.5{atab}3.25{atab}%s\n" % LONG,
    "wide-indent": "format lines=1\n"
                   "p {indent:44}14 Harbour Road\np {indent:44}{tab}%s\n" % LONG,
}

MEASURE = """
window.addEventListener('load', function () {
  var out = [];
  document.querySelectorAll('iframe').forEach(function (frame) {
    var name = frame.getAttribute('data-name');
    try {
      var doc = frame.contentDocument, win = frame.contentWindow;
      var blocks = [];
      doc.querySelectorAll('pre').forEach(function (pre) {
        var needed = 0;
        pre.querySelectorAll('.row').forEach(function (row) {
          var cols = row.querySelector('.cols'), rest = row.querySelector('.rest');
          var width = cols ? cols.getBoundingClientRect().width : 0;
          if (rest) {
            // The text after the last tab needs its longest word.
            var probe = rest.cloneNode(true);
            probe.style.cssText = 'position: absolute; visibility: hidden; width: min-content';
            pre.appendChild(probe);
            width += probe.getBoundingClientRect().width;
            probe.remove();
          }
          needed = Math.max(needed, width);
        });
        blocks.push({scroll: pre.scrollWidth, client: pre.clientWidth, needed: needed});
      });
      out.push({name: name, inner: win.innerWidth,
                page: doc.documentElement.scrollWidth, blocks: blocks});
    } catch (e) {
      out.push({name: name, error: String(e)});
    }
  });
  document.body.setAttribute('data-measure', JSON.stringify(out));
});
"""


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 1
    wordmarc, wmcgen, examples, work = (os.path.abspath(a) for a in sys.argv[1:])
    chromium = shutil.which("chromium")
    if not chromium:
        print("html_width: chromium not found: install it (scripts/install-deps)")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    docs = {}
    for name in ("letter", "table", "report"):
        docs[name] = os.path.join(examples, name + ".wmc")
    for name, source in SOURCES.items():
        src = os.path.join(work, name + ".src")
        with open(src, "w", encoding="utf-8") as f:
            f.write(source)
        docs[name] = os.path.join(work, name + ".wmc")
        subprocess.run([wmcgen, src, docs[name]], check=True)
    frames = []
    for name, wmc in docs.items():
        page = os.path.join(work, name + ".html")
        subprocess.run([wordmarc, "html", wmc, "-o", page], check=True)
        frames.append('<iframe data-name="%s" src="%s" style="width:%dpx;height:300px;'
                      'border:0;display:block"></iframe>'
                      % (html.escape(name), html.escape(os.path.basename(page)), WIDTH))
    wrapper = os.path.join(work, "measure.html")
    with open(wrapper, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body style=\"margin:0\">%s<script>%s</script>"
                "</body></html>" % ("".join(frames), MEASURE))
    try:
        run = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu",
                              "--allow-file-access-from-files",
                              "--user-data-dir=" + os.path.join(work, "profile"),
                              "--window-size=1280,900", "--virtual-time-budget=10000",
                              "--dump-dom", "file://" + wrapper],
                             capture_output=True, text=True, timeout=120)
    except (OSError, subprocess.TimeoutExpired) as e:
        print("html_width: chromium cannot run: %s" % e)
        return 1
    found = re.search(r'data-measure="([^"]*)"', run.stdout)
    if run.returncode != 0 or not found:
        print("html_width: chromium measured nothing (exit %d): %s"
              % (run.returncode, run.stderr[-2000:]))
        return 1
    measured = json.loads(html.unescape(found.group(1)))
    failures = []
    scrolling = 0
    for m in measured:
        name = m.get("name")
        if "error" in m:
            failures.append("%s: not measured: %s" % (name, m["error"]))
            continue
        if m["inner"] != WIDTH:
            failures.append("%s: the window is %d px, not %d" % (name, m["inner"], WIDTH))
        if m["page"] > m["inner"]:
            failures.append("%s: the page is %d px wide in a window of %d"
                            % (name, m["page"], m["inner"]))
        for i, b in enumerate(m["blocks"]):
            if b["scroll"] <= b["client"]:
                continue
            scrolling += 1
            if b["needed"] <= b["client"]:
                failures.append("%s: block %d scrolls (%d px in %d) although its columns "
                                "need only %d px" % (name, i, b["scroll"], b["client"],
                                                     b["needed"]))
    if sorted(m.get("name") for m in measured) != sorted(docs):
        failures.append("measured %r, made %r" % (sorted(m.get("name") for m in measured),
                                                  sorted(docs)))
    for f in failures:
        print("html_width: " + f)
    print("html_width: %d of %d pages measured at %d px, %d aligned blocks scroll on their "
          "own, %d failures" % (len(measured), len(docs), WIDTH, scrolling, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
