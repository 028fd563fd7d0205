#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""`wordmarc meta`, `wordmarc json` and a batch's --report on the examples,
generated documents and a file that is not WordMARC, checked against the
JSON Schema in docs/ and against other tools: checksums against sha256sum,
sizes against the file system, the text figures against those worked out
here from the calls in `wordmarc raw`, json's content against the text
`wordmarc text --width 0` writes.

  check_metadata.py TOOL SCHEMA EXAMPLES NOT_WORDMARC CORPUS_DUMP SCRATCH

Exits 1 with the reason when a check fails."""
import json
import os
import shutil
import subprocess
import sys

import jsonschema

SEEDS = 300
# The trace is taken with every break answered 0 but the last, as the
# converters answer them; the list of answers is one a byte of the
# document, so only documents up to this size fit on a command line.
TRACE_LIMIT = 40000
MIN_TRACED = 200
# What the examples hold, from their sources in examples/*.src.
EXAMPLES = {
    "letter.wmc": {"paragraphs": 10, "attributes": ["underline", "italic", "bold",
                                                    "superscript", "subscript"],
                   "rulers": 0, "aligned_tabs": False},
    "table.wmc": {"paragraphs": 4, "attributes": ["bold"], "rulers": 1, "aligned_tabs": True},
    "report.wmc": {"paragraphs": 12, "attributes": ["underline", "italic", "bold", "superscript",
                                                    "subscript", "overstrike"],
                   "rulers": 3, "aligned_tabs": True},
}


def fail(message):
    print(f"check_metadata: {message}", file=sys.stderr)
    sys.exit(1)


def run(args, cwd, status=0):
    r = subprocess.run(args, cwd=cwd, capture_output=True)
    if r.returncode != status:
        fail(f"{' '.join(args)}: status {r.returncode}, expected {status}: "
             f"{r.stderr.decode('utf-8', 'replace')}")
    return r.stdout


def validator(schema, name):
    return jsonschema.Draft202012Validator({"$defs": schema["$defs"],
                                            "$ref": f"#/$defs/{name}"})


def check(v, obj, where):
    errors = sorted(v.iter_errors(obj), key=lambda e: list(e.path))
    if errors:
        fail(f"{where}: {errors[0].message} at {list(errors[0].path)}")


def sha256sums(paths, cwd):
    out = run(["sha256sum", "--"] + paths, cwd).decode()
    sums = {}
    for line in out.splitlines():
        digest, name = line.split(None, 1)
        sums[name.lstrip("*")] = digest
    if len(sums) != len(paths):
        fail(f"sha256sum gave {len(sums)} sums for {len(paths)} files")
    return sums


# Byte values above this have no character in ASCII, the set the
# unmapped count is checked in.
ASCII_TOP = 127
ATTRIBUTES = {2: "underline", 3: "italic", 4: "bold", 10: "superscript", 11: "subscript",
              12: "overstrike"}


def figures_from_trace(trace):
    """The text figures of a document from its raw trace: words are runs
    of characters between blanks (32), tabs, no-break spaces, new lines and
    breaks; a non-breaking hyphen belongs to its word and counts as a
    character, a soft hyphen neither; a paragraph ends at a break and
    counts when it holds a word."""
    words = characters = paragraphs = unmapped = 0
    in_word = para_word = False
    attributes, rulers, ruler, aligned, collecting = set(), set(), [], False, False

    def end_word():
        nonlocal words, in_word, para_word
        if in_word:
            words += 1
            para_word = True
        in_word = False

    for line in trace.decode().splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "SoChar":
            code = int(f[1])
            characters += 1
            unmapped += code > ASCII_TOP
            if code == 32:
                end_word()
            else:
                in_word = True
        elif f[0] == "SoSpecial":
            code = int(f[1])
            if code in (3, 6):
                characters += 1
            if code == 6:
                in_word = True
            elif code != 7:
                end_word()
        elif f[0] == "SoBreak":
            end_word()
            paragraphs += para_word
            para_word = False
        elif f[0] == "SoFormat" and f[1] == "8" and f[3] == "1":
            attributes.add(int(f[2]))
        elif f[0] == "SoFormat" and f[1] == "21":
            collecting, ruler = True, []
        elif f[0] == "SoFormat" and f[1] == "23" and collecting:
            collecting = False
            rulers.add(tuple(ruler))
        elif f[0] == "SoTabStop" and collecting:
            ruler.append(int(f[4]))
            aligned |= f[1] == "4"
    end_word()
    paragraphs += para_word
    return {"words": words, "characters": characters, "paragraphs": paragraphs,
            "unmapped_bytes": unmapped, "rulers": len(rulers), "aligned_tabs": aligned,
            "attributes": [ATTRIBUTES[a] for a in sorted(attributes) if a in ATTRIBUTES]}


def main():
    tool, schema_path, examples, plain, dump, scratch = (os.path.abspath(a) for a in sys.argv[1:7])
    with open(schema_path) as f:
        schema = json.load(f)
    meta_v, json_v, report_v = (validator(schema, n) for n in ("meta", "json", "report"))

    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "in", "gen"))
    for name in EXAMPLES:
        shutil.copy(os.path.join(examples, name), os.path.join(scratch, "in", name))
    shutil.copy(plain, os.path.join(scratch, "in", "plain.wmc"))
    run([dump, os.path.join(scratch, "in", "gen"), "1", str(SEEDS)], scratch)
    inputs = sorted(os.path.join(dp, n)[len(scratch) + 1:]
                    for dp, _, names in os.walk(os.path.join(scratch, "in")) for n in names)
    documents = [p for p in inputs if not p.endswith("plain.wmc")]
    if len(documents) != SEEDS + len(EXAMPLES):
        fail(f"{len(documents)} documents made, expected {SEEDS + len(EXAMPLES)}")
    sums = sha256sums(inputs, scratch)

    # The text of each document, as the word counts and json's content
    # are checked against it; no intact document is warned of as damaged.
    r = subprocess.run([tool, "text", "-w", "0", "--encoding", "ASCII", "--output-dir", "text"] +
                       documents, cwd=scratch, capture_output=True)
    if r.returncode != 0:
        fail(f"text of the documents: status {r.returncode}: {r.stderr.decode(errors='replace')}")
    if b"damaged" in r.stderr:
        fail(f"an intact document warned of as damaged: {r.stderr.decode(errors='replace')}")
    text = {}
    for p in documents:
        with open(os.path.join(scratch, "text", p[:-len(".wmc")] + ".txt"), "rb") as f:
            text[p] = f.read()

    lines = run([tool, "meta", "--encoding", "ASCII"] + inputs, scratch,
                status=1).decode().splitlines()
    if len(lines) != len(inputs):
        fail(f"meta wrote {len(lines)} lines for {len(inputs)} files")
    meta = {}
    for path, line in zip(inputs, lines):
        obj = json.loads(line)
        check(meta_v, obj, f"meta {path}")
        if obj["path"] != path:
            fail(f"meta's line for {path} names {obj['path']}")
        if obj["sha256"] != sums[path]:
            fail(f"{path}: sha256 {obj['sha256']}, sha256sum says {sums[path]}")
        if obj["size"] != os.path.getsize(os.path.join(scratch, path)):
            fail(f"{path}: size {obj['size']}")
        meta[path] = obj
    if meta["in/plain.wmc"]["wordmarc"] or meta["in/plain.wmc"]["words"] is not None:
        fail(f"a text file described as WordMARC: {meta['in/plain.wmc']}")
    traced = 0
    for path in documents:
        obj = meta[path]
        if not obj["wordmarc"]:
            fail(f"{path} was not taken for WordMARC: {obj['reasons']}")
        # Every example and generated document is intact.
        if obj["damaged"] is not False or obj["damage"] is not None:
            fail(f"{path}: an intact document called damaged: {obj['damage']}")
        if obj["size"] > TRACE_LIMIT:
            continue
        answers = "0," * (obj["size"] + 16) + "1"
        want = figures_from_trace(run([tool, "raw", "--answers", answers, path], scratch))
        got = {key: obj[key] for key in want}
        if got != want:
            fail(f"{path}: meta says {got}, its calls {want}")
        traced += 1
    if traced < MIN_TRACED:
        fail(f"only {traced} documents were small enough to trace")
    for name, want in EXAMPLES.items():
        got = meta[f"in/{name}"]
        for key, value in want.items():
            if got[key] != value:
                fail(f"{name}: {key} is {got[key]}, expected {value}")
        if got["confidence"] != "certain" or got["characters"] <= got["words"]:
            fail(f"{name}: {got}")
    unmapped = sum(meta[p]["unmapped_bytes"] for p in documents)
    print(f"meta: {len(inputs)} files; the figures of {traced} documents agree with their "
          f"calls; {unmapped} bytes without a character in ASCII")

    run([tool, "json", "-q", "--encoding", "ASCII", "--output-dir", "json"] + documents, scratch)
    for path in documents:
        with open(os.path.join(scratch, "json", path[:-len(".wmc")] + ".json"), "rb") as f:
            raw = f.read()
        obj = json.loads(raw)
        check(json_v, obj, f"json {path}")
        if obj["content"].encode("utf-8") != text[path]:
            fail(f"json {path}: the content differs from the text")
        described = dict(obj)
        del described["content"]
        if described != meta[path]:
            fail(f"json {path}: the fields differ from meta's")

    report_path = os.path.join(scratch, "report.jsonl")
    run([tool, "text", "-q", "--output-dir", "out", "--report", report_path] + inputs, scratch,
        status=1)
    with open(report_path) as f:
        entries = [json.loads(line) for line in f]
    if len(entries) != len(inputs):
        fail(f"the report has {len(entries)} lines for {len(inputs)} inputs")
    outputs = [e["output"] for e in entries if e["status"] == "converted"]
    out_sums = sha256sums(outputs, scratch)
    for e in entries:
        check(report_v, e, f"report line for {e['input']}")
        if "sha256" in e and e["sha256"] != sums[e["input"]]:
            fail(f"report {e['input']}: sha256 {e['sha256']}")
        if e["status"] == "converted" and e["damaged"] is not False:
            fail(f"report {e['input']}: an intact document called damaged")
        # The figures of a converted input come from its conversion's own
        # reading (a tee beside the layout); they are meta's (meta read them in
        # ASCII, so the figures that hang on the character set are left out).
        if e["status"] == "converted":
            for key in ("paragraphs", "words", "characters", "attributes", "rulers",
                        "aligned_tabs"):
                if e[key] != meta[e["input"]][key]:
                    fail(f"report {e['input']}: {key} {e[key]}, meta says {meta[e['input']][key]}")
        if e["status"] == "converted" and e["output_sha256"] != out_sums[e["output"]]:
            fail(f"report {e['input']}: output_sha256 {e['output_sha256']}, "
                 f"sha256sum says {out_sums[e['output']]}")
    print(f"report: {len(entries)} lines, {len(outputs)} outputs checksummed")


main()
