#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Damaged files said aloud, Tika's shape, and standard input read once.

  check_damage.py TOOL EXAMPLES SCRATCH

A cut-off file, one with padding after its last record and one with a
record length that cannot be each convert with status 0 and exactly one
warning line naming what and where; meta, json (both shapes) and a batch
report carry the damage.  A consumer written for Tika's /rmeta reads json
--tika; several files give one JSON line each; `meta -` and `json -` read a
pipe.  Exits 1 with the reason when a check fails."""
import hashlib
import json
import os
import shutil
import subprocess
import sys


def fail(message):
    print(f"check_damage: {message}", file=sys.stderr)
    sys.exit(1)


def run(args, cwd, status=0, stdin=None):
    r = subprocess.run(args, cwd=cwd, capture_output=True, input=stdin)
    if r.returncode != status:
        fail(f"{' '.join(args)}: status {r.returncode}, expected {status}: "
             f"{r.stderr.decode('utf-8', 'replace')}")
    return r


def tika_consumer(raw):
    """What a client of Tika's /rmeta does with one response."""
    docs = json.loads(raw)
    if not isinstance(docs, list) or len(docs) != 1:
        fail(f"not a one-element array: {raw[:80]!r}")
    doc = docs[0]
    for key, value in doc.items():
        if not isinstance(value, str):
            fail(f"Tika's values are strings; {key} is {value!r}")
    return doc["X-TIKA:content"], doc["Content-Type"], doc


def main():
    tool, examples, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    with open(os.path.join(examples, "report.wmc"), "rb") as f:
        report = f.read()
    if len(report) < 400:
        fail("report.wmc is too short to cut")
    # Each damaged file with what its damage is called and where it lies.
    cases = {
        "cut.wmc": (report[:300], "cut short", None),
        "padded.wmc": (report + bytes(40), "trailing bytes", len(report)),
        "stray.wmc": (report + b"\x00", "trailing bytes", len(report)),
        "badlength.wmc": (report + bytes([9, 0]) + b"ABCDE", "bad length", len(report)),
    }
    for name, (data, _, _) in cases.items():
        with open(os.path.join(scratch, name), "wb") as f:
            f.write(data)
    for name in ("letter.wmc", "report.wmc", "table.wmc"):
        shutil.copy(os.path.join(examples, name), os.path.join(scratch, name))

    for name, (data, kind, offset) in cases.items():
        r = run([tool, "text", name], scratch)
        warnings = r.stderr.decode().splitlines()
        if len(warnings) != 1 or f"{name}: damaged, {kind}" not in warnings[0]:
            fail(f"text {name}: expected one '{kind}' warning, got {warnings}")
        if offset is not None and f"offset {offset}" not in warnings[0]:
            fail(f"text {name}: the warning does not say where: {warnings[0]}")
        if not r.stdout:
            fail(f"text {name}: nothing was converted")
        if run([tool, "text", "-q", name], scratch).stderr:
            fail(f"text -q {name}: warned")
        # json converts every file the filter opens, as text does.
        own = json.loads(run([tool, "json", "-q", name], scratch).stdout)
        if own["damaged"] is not True or not own["damage"].startswith(kind + ":"):
            fail(f"json {name}: damaged {own['damaged']}, damage {own['damage']}")
        if own["sha256"] != hashlib.sha256(data).hexdigest():
            fail(f"json {name}: sha256 {own['sha256']}")
        _, _, doc = tika_consumer(run([tool, "json", "--tika", "-q", name], scratch).stdout)
        if doc.get("X-TIKA:EXCEPTION:warn") != "damaged: " + own["damage"]:
            fail(f"json --tika {name}: {doc.get('X-TIKA:EXCEPTION:warn')!r}")
        # meta reads what probe takes for WordMARC: a cut-off file, which
        # reads as likely; the framing of the others breaks so early that
        # they read weakly (status 1, nothing read, no damage claimed).
        r = subprocess.run([tool, "meta", name], cwd=scratch, capture_output=True)
        meta = json.loads(r.stdout)
        if meta["sha256"] != own["sha256"]:
            fail(f"meta {name}: sha256 {meta['sha256']}")
        want = (0, True, own["damage"]) if meta["wordmarc"] else (1, None, None)
        if (r.returncode, meta["damaged"], meta["damage"]) != want:
            fail(f"meta {name}: status {r.returncode}, damaged {meta['damaged']}, "
                 f"damage {meta['damage']}, expected {want}")
        if name == "cut.wmc" and not meta["wordmarc"]:
            fail("meta: a cut-off document not taken for WordMARC")

    intact = ["letter.wmc", "report.wmc", "table.wmc"]
    lines = run([tool, "text", "--output-dir", "out", "--report", "r.jsonl"] +
                intact + sorted(cases), scratch).stderr.decode().splitlines()
    damaged_lines = [line for line in lines if "damaged" in line]
    if len(damaged_lines) != len(cases):
        fail(f"a batch of {len(cases)} damaged files warned {damaged_lines}")
    with open(os.path.join(scratch, "r.jsonl")) as f:
        entries = {e["input"]: e for e in map(json.loads, f)}
    for name in intact + list(cases):
        e = entries[name]
        if e["status"] != "converted" or e["damaged"] is not (name in cases):
            fail(f"report {name}: status {e['status']}, damaged {e['damaged']}")

    # A Tika consumer reads every example; its text is what `text -w 0` writes.
    for name in intact:
        r = run([tool, "json", "--tika", name], scratch)
        if r.stderr:
            fail(f"json --tika {name}: {r.stderr.decode()}")
        content, content_type, doc = tika_consumer(r.stdout)
        if content_type != "application/x-wordmarc" or doc["resourceName"] != name:
            fail(f"json --tika {name}: Content-Type {content_type}, resourceName "
                 f"{doc['resourceName']}")
        if content.encode() != run([tool, "text", "-w", "0", name], scratch).stdout:
            fail(f"json --tika {name}: X-TIKA:content differs from the text")
        size = os.path.getsize(os.path.join(scratch, name))
        if doc["Content-Length"] != str(size) or "X-TIKA:EXCEPTION:warn" in doc:
            fail(f"json --tika {name}: {doc}")
        if int(doc["meta:word-count"]) <= 0 or len(doc["X-TIKA:digest:SHA256"]) != 64:
            fail(f"json --tika {name}: {doc}")

    # Several files: one JSON line each, in order, in both shapes.
    for shape in ([], ["--tika"]):
        out = run([tool, "json"] + shape + intact, scratch).stdout.decode()
        rows = out.splitlines()
        if len(rows) != len(intact) or not out.endswith("\n"):
            fail(f"json {shape} of {len(intact)} files wrote {len(rows)} lines")
        for name, row in zip(intact, rows):
            obj = json.loads(row)
            got = obj[0]["resourceName"] if shape else obj["path"]
            if got != name:
                fail(f"json {shape}: line for {name} names {got}")
    # A file that is not WordMARC among them: no line, named, status 1.
    with open(os.path.join(scratch, "plain.txt"), "wb") as f:
        f.write(b"plain text, not a document\n" * 20)
    r = run([tool, "json", "letter.wmc", "plain.txt", "table.wmc"], scratch, status=1)
    if len(r.stdout.decode().splitlines()) != 2 or b"plain.txt" not in r.stderr:
        fail(f"json with a plain file: {r.stdout[:200]!r} {r.stderr!r}")
    for row in r.stdout.decode().splitlines():
        json.loads(row)

    # Standard input, a pipe: read once, described as the file is.
    with open(os.path.join(scratch, "report.wmc"), "rb") as f:
        data = f.read()
    from_file = json.loads(run([tool, "meta", "report.wmc"], scratch).stdout)
    from_pipe = json.loads(run([tool, "meta", "-"], scratch, stdin=data).stdout)
    del from_file["path"], from_pipe["path"]
    if from_file != from_pipe:
        fail(f"meta - differs from meta of the file: {from_pipe}")
    piped = json.loads(run([tool, "json", "-"], scratch, stdin=data).stdout)
    if piped["sha256"] != from_file["sha256"] or piped["words"] != from_file["words"]:
        fail(f"json - differs: {piped['sha256']} {piped['words']}")
    print(f"damage: {len(cases)} damaged files told, {len(intact)} intact ones not; "
          f"Tika's shape read by a consumer")


main()
