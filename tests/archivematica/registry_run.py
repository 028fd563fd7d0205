#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the Archivematica commands of contrib/archivematica as the format
policy registry does and checks what they give back.

  registry_run.py --tool WORDMARC --commands DIR --examples DIR --plain FILE
                  --scratch DIR [--odt]

Every command is registered with the script type "No shebang": the
registry writes the command's text to a file of its own, makes it
executable and runs it, with the file's path as the one argument for an
identification command, and for the others every value it has as an
option (%fileFullName% as --file-full-name=..., %outputFileName% as
--output-file-name=...).  The tool is found on the PATH, as on a registry's
machine.  Each case names the file, the status and what the output must
be; exits 1 with the reason at the first case that fails."""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

WORDMARC_TYPE = "application/x-wordmarc"
ODT_TYPE = b"application/vnd.oasis.opendocument.text"
# A name a shell would take apart, with a byte that is no UTF-8.
HOSTILE = "it's $(touch pwned) \"x\" `id` \x01\xff.wmc"


def fail(message):
    print(f"registry_run: {message}", file=sys.stderr)
    sys.exit(1)


def gnu_options(values):
    """%fileFullName% -> --file-full-name=VALUE, as the registry spells its
    variables as options."""
    out = []
    for key, value in values.items():
        name = re.sub(r"([A-Z]+)", r"-\1", key.strip("%")).lower()
        out.append(f"--{name}={value}")
    return out


class Registry:
    def __init__(self, commands, scratch, path):
        self.commands, self.scratch, self.path = commands, scratch, path
        self.runs = 0

    def run(self, name, arguments, env=None):
        """Copies the command's text into a script of the registry's own and
        runs it: (status, stdout bytes, stderr text)."""
        with open(os.path.join(self.commands, name), "rb") as f:
            text = f.read()
        self.runs += 1
        script = os.path.join(self.scratch, f"command-{self.runs}")
        with open(script, "wb") as f:
            f.write(text)
        os.chmod(script, 0o700)
        environment = {"PATH": self.path, "LANG": "C.UTF-8"}
        environment.update(env or {})
        done = subprocess.run([os.fsencode(script)] + [os.fsencode(a) for a in arguments],
                              capture_output=True, env=environment, cwd=self.scratch, timeout=120)
        return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")

    def file_values(self, path, output=None):
        """The values the registry passes for one file (and, when normalizing,
        its output)."""
        base, ext = os.path.splitext(path)
        values = {
            "%SIPUUID%": "4941c1e7-722b-41dc-900a-a17f7cfd32a9",
            "%fileUUID%": "baa67175-f04d-4df6-8615-d05d0651eae2",
            "%SIPDirectory%": self.scratch + "/",
            "%fileFullName%": path,
            "%inputFile%": path,
            "%currentLocation%": path,
            "%fileDirectory%": os.path.dirname(path),
            "%fileName%": os.path.basename(base),
            "%fileExtension%": ext[1:],
            "%fileExtensionWithDot%": ext,
            "%fileGrpUse%": "original",
        }
        if output:
            values.update({
                "%outputDirectory%": os.path.dirname(output) + "/",
                "%outputFileUUID%": "1abedf3e-3a4b-46d7-97da-bd9ae13859f5",
                "%outputFileName%": output,
                "%prefix%": "",
                "%postfix%": "-1abedf3e-3a4b-46d7-97da-bd9ae13859f5",
            })
        return gnu_options(values)


def check_identification(reg, files):
    cases = [
        ("letter", files["letter"], 0, WORDMARC_TYPE),
        ("hostile name", files["hostile"], 0, WORDMARC_TYPE),
        ("plain text", files["plain"], 0, "unknown"),
        ("empty file", files["empty"], 0, "unknown"),
        ("missing file", files["missing"], 3, "unreadable"),
    ]
    for what, path, status, printed in cases:
        got, out, err = reg.run("wordmarc-identify", [path])
        if got != status:
            fail(f"identify {what}: status {got}, expected {status}: {err.strip()}")
        if out.decode("utf-8", "replace") != printed + "\n":
            fail(f"identify {what}: printed {out!r}, expected {printed!r} alone")
        if status == 0 and err:
            fail(f"identify {what}: said on standard error: {err.strip()}")
    print(f"identification: {len(cases)} files, each answered as expected")


def check_characterization(reg, files, tool):
    for what in ("letter", "table", "report", "hostile"):
        path = files[what]
        got, out, err = reg.run("wordmarc-characterize", reg.file_values(path))
        if got != 0:
            fail(f"characterize {what}: status {got}: {err.strip()}")
        try:
            root = ET.fromstring(out)
        except ET.ParseError as e:
            fail(f"characterize {what}: not XML ({e}): {out[:200]!r}")
        if root.tag != "wordmarc-meta":
            fail(f"characterize {what}: root element {root.tag}")
        # The same facts as the tool's own metadata, and a checksum of the
        # bytes in the file.
        meta = json.loads(subprocess.run([tool, "meta", "--", path], capture_output=True,
                                         check=True).stdout)
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if root.findtext("sha256") != digest:
            fail(f"characterize {what}: sha256 {root.findtext('sha256')}, the file's is {digest}")
        for key in ("size", "paragraphs", "words", "characters", "media_type"):
            if root.findtext(key) != str(meta[key]):
                fail(f"characterize {what}: {key} {root.findtext(key)!r}, meta says {meta[key]!r}")
        if root.findtext("wordmarc") != "true":
            fail(f"characterize {what}: wordmarc is {root.findtext('wordmarc')!r}")
        if len(root.findall("reasons/item")) != len(meta["reasons"]):
            fail(f"characterize {what}: the reasons are not all there")
    # A name that is no UTF-8 is kept, in hex, byte for byte.
    hostile = ET.fromstring(reg.run("wordmarc-characterize", reg.file_values(files["hostile"]))[1])
    if hostile.findtext("path_hex") != os.fsencode(files["hostile"]).hex():
        fail(f"characterize: path_hex {hostile.findtext('path_hex')!r} is not the name's bytes")
    for what, path, status in (("plain text", files["plain"], 1),
                               ("missing file", files["missing"], 3)):
        got, out, err = reg.run("wordmarc-characterize", reg.file_values(path))
        if got != status or out:
            fail(f"characterize {what}: status {got} and {len(out)} bytes, expected {status} "
                 "and nothing")
    print("characterization: 4 documents as XML agreeing with meta; 2 failures reported")


def check_normalization(reg, files, scratch):
    out_dir = os.path.join(scratch, "normalized")
    os.makedirs(out_dir)
    for what in ("letter", "hostile"):
        output = os.path.join(out_dir, f"{what}-1abedf3e")
        got, _, err = reg.run("wordmarc-normalize-odt", reg.file_values(files[what], output))
        if got != 0:
            fail(f"normalize {what}: status {got}: {err.strip()}")
        # What the registry's default verification asks: the output is there
        # and not empty; and it is an OpenDocument text.
        made = output + ".odt"
        if not os.path.isfile(made) or os.path.getsize(made) == 0:
            fail(f"normalize {what}: no {made}")
        with zipfile.ZipFile(made) as odt:
            if odt.namelist()[0] != "mimetype" or odt.read("mimetype") != ODT_TYPE:
                fail(f"normalize {what}: {made} is not an OpenDocument text")
            if b"Dear" not in odt.read("content.xml") and what == "letter":
                fail(f"normalize {what}: the letter's text is not in {made}")
    a4 = os.path.join(out_dir, "a4")
    got, _, err = reg.run("wordmarc-normalize-odt", reg.file_values(files["letter"], a4),
                          env={"WORDMARC_PAGE_SIZE": "a4"})
    with zipfile.ZipFile(a4 + ".odt") as odt:
        if got != 0 or b'fo:page-width="8.2' not in odt.read("styles.xml"):
            fail(f"normalize with WORDMARC_PAGE_SIZE=a4: status {got}, no A4 page: {err.strip()}")
    output = os.path.join(out_dir, "plain")
    got, _, _ = reg.run("wordmarc-normalize-odt", reg.file_values(files["plain"], output))
    if got != 1 or os.path.exists(output + ".odt"):
        fail(f"normalize plain text: status {got}, expected 1 and no output")
    if os.listdir(reg.scratch).count("pwned") or os.path.exists(os.path.join(out_dir, "pwned")):
        fail("a file name was run as a command")
    print("normalization: 2 documents as ODT, A4 on request, a plain text refused")


def main():
    ap = argparse.ArgumentParser()
    for name in ("--tool", "--commands", "--examples", "--plain", "--scratch"):
        ap.add_argument(name, required=True)
    ap.add_argument("--odt", action="store_true", help="the tool has odt: check normalization")
    a = ap.parse_args()
    tool = os.path.abspath(a.tool)
    if not os.access(tool, os.X_OK):
        fail(f"no tool at {tool}")
    shutil.rmtree(a.scratch, ignore_errors=True)
    os.makedirs(a.scratch)
    scratch = os.path.abspath(a.scratch)
    # The PATH of a registry's machine, with the tool under test first and
    # found there by its name alone.
    bin_dir = os.path.join(scratch, "bin")
    os.makedirs(bin_dir)
    os.symlink(tool, os.path.join(bin_dir, "wordmarc"))
    path = bin_dir + ":/usr/bin:/bin"
    if shutil.which("wordmarc", path=path) != os.path.join(bin_dir, "wordmarc"):
        fail("the tool is not the wordmarc found on the PATH")
    if subprocess.run([os.path.join(bin_dir, "wordmarc"), "--version"],
                      capture_output=True).returncode != 0:
        fail(f"{tool} does not start")

    files_dir = os.path.join(scratch, "files")
    os.makedirs(files_dir)
    files = {}
    for name in ("letter", "table", "report"):
        files[name] = os.path.join(os.path.abspath(a.examples), name + ".wmc")
        if not os.path.isfile(files[name]):
            fail(f"no example {files[name]}")
    hostile = os.path.join(os.fsencode(files_dir), os.fsencode(HOSTILE.replace("\xff", ""))
                           .replace(b".wmc", b"\xff.wmc"))
    shutil.copyfile(files["letter"], hostile)
    files["hostile"] = os.fsdecode(hostile)
    files["plain"] = os.path.abspath(a.plain)
    files["empty"] = os.path.join(files_dir, "empty.wmc")
    open(files["empty"], "wb").close()
    files["missing"] = os.path.join(files_dir, "no-such.wmc")

    reg = Registry(os.path.abspath(a.commands), scratch, path)
    check_identification(reg, files)
    check_characterization(reg, files, tool)
    if a.odt:
        check_normalization(reg, files, scratch)
    # Without the tool on the PATH every command fails, and says so.
    lost = Registry(reg.commands, scratch, "/usr/bin:/bin")
    for name, arguments in (("wordmarc-identify", [files["letter"]]),
                            ("wordmarc-characterize", reg.file_values(files["letter"])),
                            ("wordmarc-normalize-odt",
                             reg.file_values(files["letter"], os.path.join(scratch, "lost")))):
        if shutil.which("wordmarc", path=lost.path):
            break  # an installed tool would be found: nothing to show here
        got, out, err = lost.run(name, arguments)
        if got == 0 or out or not err:
            fail(f"{name} without the tool: status {got}, {len(out)} bytes out, no error said")
    print("without the tool on the PATH: every command fails with a message")


main()
