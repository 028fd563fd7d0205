#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed inputs of the fuzz targets into fuzz/seeds/<target>/.

A filter seed is a 6-byte host header (see fuzz_filter.cpp) and a document;
a render seed is the document alone.  Documents are lists of records, each
framed as the format frames it: length (data + 4) high byte first, the data,
two trailer bytes."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def record(data, trailer=(170, 187)):
    n = len(data) + 4
    return bytes([n >> 8, n & 255]) + bytes(data) + bytes(trailer)


def document(*records):
    return b"".join(record(r) for r in records)


FORMAT_EMPTY = [27, 3, 2, 0, 0]
# A format block with a three-stop ruler, an alignment table (".", ","),
# spacing in half-lines and a sized sub-block.
FORMAT_FULL = [27, 40, 2, 0, 0,
               1, 3, 0, 10, 0, 20, 0, 30,
               7, 2, 0, 46, 0, 44,
               8, 0, 0, 3,
               3, 0, 0, 2,
               10, 0, 0, 0, 0, 0, 2, 9, 9,
               2, 1, 0, 0,
               5, 1, 2, 3]

DOCS = {
    "hi": document(FORMAT_EMPTY, [72, 105, 13]),
    "ruler_aligned": document(FORMAT_FULL, [8, 65, 9, 66, 8, 67, 13],
                              [27, 3, 3, 0, 0, 8, 49, 46, 53, 13], [1, 0], [66, 13]),
    "escapes": document(
        FORMAT_EMPTY,
        [27, 2, 4, 0, 65, 27, 2, 5, 0, 66],
        [27, 3, 7, 0x60, 67, 68],
        [27, 5, 8, 3, 69, 70, 71, 27, 5, 8, 9, 72, 73, 74],
        [27, 4, 10, 1, 2, 0, 27, 3, 15, 0, 5, 27, 2, 16, 75],
        [27, 3, 14, 0, 0, 76, 13, 77],
        [27, 3, 6, 2, 78, 0],
        [27, 1, 11, 1, 2, 3], [79, 4, 80, 4, 81, 13],
        [5, 6, 7, 9, 11, 0, 12, 13],
        [27, 4, 17, 1, 2, 3], [27, 4, 1, 1, 2, 3, 82]),
    "long_line": document(FORMAT_FULL, [8, 27, 1, 3] * 60, [9, 8, 65] * 30, [13]),
    "cut_off": document(FORMAT_FULL, [65, 66])[:-3] + bytes([5, 255, 27]),
    # Layout extremes: 100 stops at column 65535, 255 half-lines of spacing,
    # an indent of 256 columns, a line of tabs of both kinds.
    "wide": document([27, 0, 2, 0, 0, 1, 100] + [255, 255] * 100 + [8, 0, 0, 255],
                     [27, 3, 15, 0, 255] + [9, 8] * 700, [13, 65, 9, 13]),
    # Records holding several paragraphs, so that stops fall inside records.
    "paragraphs_in_records": document(
        FORMAT_FULL, [65, 13, 66, 13, 8, 67, 9, 68, 13, 13, 27, 1, 11, 69, 4, 70, 13, 71],
        [13, 13, 72], [27, 3, 14, 0, 0, 73, 13, 27, 3, 15, 0, 2, 74, 13, 75]),
    "sized_at_end": document(FORMAT_EMPTY) + record([27, 9, 2, 0, 0, 10, 0, 0, 0, 0, 0x7f])[:-2],
}

# (answers byte 0, answers byte 1, read limit, resume mask, fault index)
HEADERS = {
    "plain": bytes([0x00, 0x01, 0x07, 0xFF, 0x00, 0x00]),
    "short_resume": bytes([0x01, 0x04 | 0x01, 0x00, 0x00, 0xFF, 0x00]),
    "refusals": bytes([0x51, 0x04, 0x00, 0x10, 0x55, 0x00]),
    "read_fails": bytes([0x04, 0x01, 0x00, 0x02, 0x00, 0x02]),
    "seek_fails": bytes([0x08, 0x01, 0x00, 0x02, 0xFF, 0x01]),
}


def main():
    filter_dir = os.path.join(HERE, "seeds", "filter")
    render_dir = os.path.join(HERE, "seeds", "render")
    os.makedirs(filter_dir, exist_ok=True)
    os.makedirs(render_dir, exist_ok=True)
    for name, doc in DOCS.items():
        with open(os.path.join(render_dir, name + ".wmc"), "wb") as f:
            f.write(doc)
        for hname, header in HEADERS.items():
            with open(os.path.join(filter_dir, f"{name}.{hname}"), "wb") as f:
                f.write(header + doc)
    examples = os.path.join(HERE, "..", "examples")
    for entry in sorted(os.listdir(examples)) if os.path.isdir(examples) else []:
        if entry.endswith(".wmc"):
            with open(os.path.join(examples, entry), "rb") as f:
                doc = f.read()
            with open(os.path.join(filter_dir, "example_" + entry[:-4] + ".plain"), "wb") as f:
                f.write(HEADERS["plain"] + doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
