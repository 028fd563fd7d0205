#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The three descriptions of the WordMARC type outside the tool, checked on
the same files: the DROID signature file (data/wordmarc-droid.xml, whose
format also keeps a PUID slot, empty or a PRONOM identifier), the
shared-mime-info file (data/wordmarc.xml) and file's magic
(data/wordmarc.magic, run through `file -m`).

  signature_check.py --dump DETECT_CORPUS_DUMP --data DIR --examples DIR
                     --scratch DIR [--seeds N] DIR...

On every file the three must agree.  Every example must match; of the
generated documents, every one that is missed must have text before its
format block (which none of them describes), and at least 85% must match;
no regular file under the DIRs given may match.  Prints the counts; exits 1
with the reason when a check fails."""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

MIME = "application/x-wordmarc"
DROID_NS = "{http://www.nationalarchives.gov.uk/pronom/SignatureFile}"
MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"
PUID_FORM = re.compile(r"(x-)?fmt/[1-9][0-9]*")
HEAD = 4096            # bytes of each file the signatures are tried on
MIN_GENERATED_SHARE = 0.85
# file's built-in tests, left out so that only the magic given decides.
FILE_BUILTINS = ["apptype", "ascii", "cdf", "compress", "csv", "elf", "encoding", "json",
                 "tar", "text", "tokens"]
FILE_BATCH = 2000


def fail(message):
    print(f"signature_check: {message}", file=sys.stderr)
    sys.exit(1)


# --- DROID: the PRONOM byte-sequence syntax as a regular expression --------

def pronom_regex(sequence):
    """Hex pairs, ?? (any byte), [a:b] and [!a:b] (a range and its
    complement), [ab] (one byte value), {n} and {n-m} (gaps), * (any run)
    and (x|y) (alternatives)."""
    out, i, s = [], 0, re.sub(r"\s+", "", sequence)
    hexbyte = lambda h: re.escape(bytes([int(h, 16)])).decode("latin-1")
    while i < len(s):
        c = s[i]
        if s.startswith("??", i):
            out.append("."); i += 2
        elif c == "[":
            end = s.index("]", i)
            body, neg = s[i + 1:end], False
            if body.startswith("!"):
                neg, body = True, body[1:]
            if ":" in body:
                lo, hi = body.split(":")
                cls = hexbyte(lo) + "-" + hexbyte(hi)
            else:
                cls = hexbyte(body)
            out.append("[" + ("^" if neg else "") + cls + "]"); i = end + 1
        elif c == "{":
            end = s.index("}", i)
            body = s[i + 1:end]
            if "-" in body:
                lo, hi = body.split("-")
                out.append(".{%s,%s}" % (lo, "" if hi == "*" else hi))
            else:
                out.append(".{%s}" % body)
            i = end + 1
        elif c == "*":
            out.append(".*"); i += 1
        elif c == "(":
            out.append("(?:"); i += 1
        elif c in "|)":
            out.append(c); i += 1
        else:
            out.append(hexbyte(s[i:i + 2])); i += 2
    return re.compile("".join(out).encode("latin-1"), re.S)


def load_droid(path):
    root = ET.parse(path).getroot()
    signatures = {}
    for sig in root.iter(DROID_NS + "InternalSignature"):
        parts = []
        for seq in sig.findall(DROID_NS + "ByteSequence"):
            if seq.get("Reference") != "BOFoffset":
                fail(f"{path}: only BOF-anchored sequences are checked here")
            subs = seq.findall(DROID_NS + "SubSequence")
            if len(subs) != 1:
                fail(f"{path}: one subsequence a byte sequence is checked here")
            sub = subs[0]
            text = sub.find(DROID_NS + "Sequence").text
            parts.append((pronom_regex(text), int(sub.get("SubSeqMinOffset")),
                          int(sub.get("SubSeqMaxOffset"))))
        signatures[sig.get("ID")] = parts
    formats = [f for f in root.iter(DROID_NS + "FileFormat") if f.get("MIMEType") == MIME]
    if len(formats) != 1:
        fail(f"{path}: no single file format of type {MIME}")
    # The PRONOM identifier's slot: there, and empty or in the registry's form.
    puid = formats[0].get("PUID")
    if puid is None:
        fail(f"{path}: the file format has no PUID attribute for the registry to fill")
    if puid and not PUID_FORM.fullmatch(puid):
        fail(f"{path}: PUID {puid!r} is not a PRONOM identifier (fmt/N or x-fmt/N)")
    ids = [e.text for e in formats[0].findall(DROID_NS + "InternalSignatureID")]
    if not ids or any(i not in signatures for i in ids):
        fail(f"{path}: the format names signatures {ids}, the file has {sorted(signatures)}")
    return [signatures[i] for i in ids]


def droid_matches(signatures, head):
    for parts in signatures:
        if all(any(rx.match(head, at) for at in range(lo, min(hi, len(head)) + 1))
               for rx, lo, hi in parts):
            return True
    return False


# --- shared-mime-info: the magic rules ------------------------------------

WIDTHS = {"byte": (1, "big"), "big16": (2, "big"), "big32": (4, "big"),
          "little16": (2, "little"), "little32": (4, "little")}


def load_mime(path):
    root = ET.parse(path).getroot()
    types = [t for t in root.iter(MIME_NS + "mime-type") if t.get("type") == MIME]
    if len(types) != 1:
        fail(f"{path}: no single type {MIME}")
    magic = types[0].findall(MIME_NS + "magic")
    if len(magic) != 1:
        fail(f"{path}: {MIME} has no single magic element")
    return magic[0].findall(MIME_NS + "match")


def mime_match(match, head):
    kind = match.get("type")
    if kind not in WIDTHS:
        fail(f"match type {kind} is not checked here")
    width, order = WIDTHS[kind]
    value = int(match.get("value"), 0)
    mask = int(match.get("mask", hex((1 << (8 * width)) - 1)), 0)
    offsets = match.get("offset").split(":")
    first, last = int(offsets[0]), int(offsets[-1])
    found = any(at + width <= len(head) and
                int.from_bytes(head[at:at + width], order) & mask == value & mask
                for at in range(first, last + 1))
    children = match.findall(MIME_NS + "match")
    return found and (not children or any(mime_match(c, head) for c in children))


def mime_matches(rules, head):
    return any(mime_match(m, head) for m in rules)


# --- file(1) with the magic file alone ------------------------------------

def file_batch(magic, paths):
    cmd = ["file", "-b", "--mime-type", "-m", magic]
    for b in FILE_BUILTINS:
        cmd += ["-e", b]
    run = subprocess.run(cmd + ["--"] + paths, capture_output=True)
    if run.returncode != 0:
        fail(f"file failed: {run.stderr.decode('utf-8', 'replace').strip()}")
    out = run.stdout
    types = out.decode("utf-8", "replace").split("\n")[:-1]
    if len(types) != len(paths):
        fail(f"file gave {len(types)} answers for {len(paths)} files")
    return [t == MIME for t in types]


def file_matches(magic, paths, jobs):
    batches = [paths[i:i + FILE_BATCH] for i in range(0, len(paths), FILE_BATCH)]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = pool.map(lambda b: file_batch(magic, b), batches)
    return [r for batch in results for r in batch]


# --- the files ------------------------------------------------------------

def regular_files(dirs):
    for top in dirs:
        for dirpath, _, names in os.walk(top):
            for name in names:
                path = os.path.join(dirpath, name)
                if "\n" in path or os.path.islink(path) or not os.path.isfile(path):
                    continue
                yield path


def head_of(path):
    try:
        with open(path, "rb") as f:
            return f.read(HEAD)
    except OSError:
        return None


def judge(paths, droid, mime, magic, jobs):
    """(path, droid, mime, file) for every path that could be read; fails
    when the three disagree on one."""
    heads = [(p, head_of(p)) for p in paths]
    heads = [(p, h) for p, h in heads if h is not None]
    by_file = file_matches(magic, [p for p, _ in heads], jobs)
    verdicts = []
    for (path, head), f in zip(heads, by_file):
        d, m = droid_matches(droid, head), mime_matches(mime, head)
        if not d == m == f:
            fail(f"{path}: DROID {d}, shared-mime-info {m}, file {f}: they disagree")
        verdicts.append((path, d, head))
    return verdicts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--examples", required=True)
    ap.add_argument("--scratch", required=True)
    ap.add_argument("--seeds", type=int, default=5000)
    ap.add_argument("dirs", nargs="+")
    a = ap.parse_args()
    jobs = min(6, os.cpu_count() or 1)
    droid = load_droid(os.path.join(a.data, "wordmarc-droid.xml"))
    mime = load_mime(os.path.join(a.data, "wordmarc.xml"))
    magic = os.path.join(a.data, "wordmarc.magic")

    examples = sorted(os.path.join(a.examples, n) for n in os.listdir(a.examples)
                      if n.endswith(".wmc"))
    if not examples:
        fail(f"no examples in {a.examples}")
    for path, matched, _ in judge(examples, droid, mime, magic, jobs):
        if not matched:
            fail(f"the example {path} is not matched")
    print(f"examples: {len(examples)} of {len(examples)} matched")

    # Files at the edges of the rule, where descriptions that each look
    # right part: every first-record length around the bounds, with the
    # escape and the code in place or one of them off.
    edges_dir = os.path.join(a.scratch, "edges")
    generated_dir = os.path.join(a.scratch, "generated")
    for d in (edges_dir, generated_dir):
        os.makedirs(d, exist_ok=True)
        for name in os.listdir(d):
            os.remove(os.path.join(d, name))
    lengths = list(range(0, 20)) + [255, 256, 257, 511, 512, 1023, 1024, 1535, 1536, 1537,
                                    0x6FF, 0x700, 0x7FF, 0x800, 0x8009, 0xFF09, 0xFFFF]
    edges = []
    for length in lengths:
        for escape, code in ((0x1B, 0x02), (0x1A, 0x02), (0x1B, 0x03)):
            path = os.path.join(edges_dir, f"{length:04x}-{escape:02x}-{code:02x}")
            with open(path, "wb") as f:
                f.write(bytes([length >> 8, length & 0xFF, escape, 7, code, 0, 0, 3, 1, 2, 0]))
            edges.append((path, 9 <= length <= 1535 and escape == 0x1B and code == 0x02))
    wanted = dict(edges)
    for path, matched, _ in judge([p for p, _ in edges], droid, mime, magic, jobs):
        if matched != wanted[path]:
            fail(f"{os.path.basename(path)}: matched {matched}, expected {wanted[path]}")
    # The desktop's own reading of the shared-mime-info file, on the same
    # edges: the rules above are read here as gio reads them.
    share = os.path.join(a.scratch, "share")
    os.makedirs(os.path.join(share, "mime", "packages"), exist_ok=True)
    with open(os.path.join(a.data, "wordmarc.xml"), "rb") as src, \
            open(os.path.join(share, "mime", "packages", "wordmarc.xml"), "wb") as dst:
        dst.write(src.read())
    subprocess.run(["update-mime-database", os.path.join(share, "mime")], check=True,
                   capture_output=True)
    env = dict(os.environ, XDG_DATA_HOME=share, XDG_DATA_DIRS="/usr/share")
    for path, want in edges:
        out = subprocess.run(["gio", "info", "-a", "standard::content-type", path], env=env,
                             capture_output=True, check=True).stdout.decode()
        if (f"content-type: {MIME}" in out) != want:
            fail(f"gio: {os.path.basename(path)}: {out.strip()!r}, expected match {want}")
    print(f"edges of the rule: {len(edges)} files, all three right on each, and gio too")

    subprocess.run([a.dump, generated_dir, "1", str(a.seeds)], check=True)
    generated = sorted(os.path.join(generated_dir, n) for n in os.listdir(generated_dir))
    if len(generated) != a.seeds:
        fail(f"{len(generated)} generated documents, expected {a.seeds}")
    verdicts = judge(generated, droid, mime, magic, jobs)
    matched = sum(1 for _, m, _ in verdicts if m)
    for path, m, head in verdicts:
        # The one kind of document none of them describes: text before the
        # format block, so that the first record's data do not open with
        # the escape byte.
        if not m and len(head) > 2 and head[2] == 0x1B:
            fail(f"{path} opens with an escape but is not matched")
    share = matched / len(verdicts)
    print(f"generated documents: {matched} of {len(verdicts)} matched ({100 * share:.1f}%); "
          f"the other {len(verdicts) - matched} have text before their format block")
    if share < MIN_GENERATED_SHARE:
        fail(f"only {100 * share:.1f}% of the generated documents matched")

    machine = list(regular_files(a.dirs))
    if not machine:
        fail(f"no files under {a.dirs}")
    verdicts = judge(machine, droid, mime, magic, jobs)
    claimed = [p for p, m, _ in verdicts if m]
    print(f"files under {' '.join(a.dirs)}: {len(claimed)} of {len(verdicts)} matched")
    if claimed:
        fail("files of this machine matched: " + ", ".join(claimed[:20]))


main()
