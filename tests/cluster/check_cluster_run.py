#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks what a distributed run left:

    check_cluster_run.py LIST REFERENCE OUT REPORTS

LIST holds every input (NUL-separated); REFERENCE is the output directory of
one local run of them all.  OUT, the distributed run's output directory,
must hold exactly the same files with the same SHA-256 digests, and no
temporary file.  Every input must be named in exactly one chunk report of
REPORTS (*.jsonl), whose last line for it says "converted", or "skipped" as
up to date with the size and digest of its output, for a document, and
"skipped" as not WordMARC for a file that is not one.  Exits 1 with the
reason when a check fails."""
import hashlib
import json
import os
import sys

NOT_WORDMARC = "not a WordMARC document"
UP_TO_DATE = "output is up to date"


def fail(message):
    print(f"check_cluster_run: {message}", file=sys.stderr)
    sys.exit(1)


def manifest(root):
    digests, temporaries = {}, []
    for dirpath, _, files in os.walk(root):
        for name in files:
            path = os.path.join(dirpath, name)
            if name.startswith(".wordmarc-"):
                temporaries.append(path)
                continue
            with open(path, "rb") as f:
                digests[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return digests, temporaries


def main():
    list_path, reference, out, reports = sys.argv[1:5]
    with open(list_path, "rb") as f:
        inputs = [n.decode() for n in f.read().split(b"\0") if n]
    if not inputs:
        fail(f"{list_path} names no input")
    want, ref_temporaries = manifest(reference)
    got, temporaries = manifest(out)
    if not want or ref_temporaries:
        fail(f"the reference run {reference} is empty or holds temporaries")
    if temporaries:
        fail(f"temporary files left: {temporaries}")
    if got != want:
        missing = sorted(set(want) - set(got))[:5]
        extra = sorted(set(got) - set(want))[:5]
        differ = sorted(k for k in set(want) & set(got) if want[k] != got[k])[:5]
        fail(f"outputs differ from the local run: missing {missing}, extra {extra}, "
             f"different {differ}")

    last, seen_in = {}, {}
    names = [n for n in sorted(os.listdir(reports)) if n.endswith(".jsonl")]
    for name in names:
        with open(os.path.join(reports, name), "rb") as f:
            for number, line in enumerate(f.read().split(b"\n")[:-1], 1):
                entry = json.loads(line)
                seen_in.setdefault(entry["input"], set()).add(name)
                last[entry["input"]] = (entry, f"{name}:{number}")
    for name in inputs:
        if len(seen_in.get(name, ())) != 1:
            fail(f"{name} is in the reports {sorted(seen_in.get(name, ()))}, not in one")
    unknown = sorted(set(last) - set(inputs))
    if unknown:
        fail(f"the reports name inputs that were not given: {unknown[:5]}")
    for name in inputs:
        entry, where = last[name]
        status, reason = entry["status"], entry.get("reason")
        if entry["output"] is None or os.path.relpath(entry["output"], out) not in want:
            if (status, reason) != ("skipped", NOT_WORDMARC):
                fail(f"{where}: {name} has no output but is {status} ({reason})")
            continue
        rel = os.path.relpath(entry["output"], out)
        size = os.path.getsize(os.path.join(out, rel))
        if status == "converted":
            ok = entry["bytes_out"] == size
        else:
            ok = (status, reason) == ("skipped", UP_TO_DATE) and \
                entry["bytes_out"] == size and entry.get("output_sha256") == want[rel]
        if not ok:
            fail(f"{where}: the last line for {name} does not describe its output: {entry}")
    print(f"check_cluster_run: {len(inputs)} inputs, {len(want)} outputs, "
          f"{len(names)} reports: all accounted for")


main()
