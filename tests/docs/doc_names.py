#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every file and folder of the tree that the README and docs/ name in
# backticks is there.  A name counts as one of the tree's when it starts
# with a top-level folder of the tree (`convert/page/`, `scripts/check`),
# or is a file name with a source's extension (`read_loop.cpp`), or a path
# with one that starts with a folder of the tree (`commands/convert.cpp`),
# which must then end a tracked path.  A name that ends in / is a folder.  A path may leave
# the extension out (`revenge/text_collector`) or be a glob
# (`examples/*.wmc`).  Installed paths (/usr/...), build outputs (build/...),
# commands (with a blank) and placeholders (<target>, $VAR) are not the
# tree's and are not read.
#
#   doc_names.py SOURCE_DIR FILE...
import fnmatch
import re
import subprocess
import sys
from pathlib import Path

SOURCE_EXTENSIONS = (".h", ".c", ".cpp", ".hxx", ".py", ".sh", ".cmake", ".md", ".json", ".xml",
                     ".wmc", ".src", ".map", ".in", ".magic", ".desktop", ".zsh", ".bash",
                     ".raw")
NOT_THE_TREES = ("build/", "/", "~", ".", "-")


def tree_files(root):
    """The tracked files, or in a copy without git (a package build's), the
    files on disk outside the build trees."""
    listed = subprocess.run(["git", "-C", str(root), "ls-files"], capture_output=True, text=True)
    if listed.returncode == 0 and listed.stdout.strip():
        return [t for t in listed.stdout.split("\n") if t]
    files = []
    for path in root.rglob("*"):
        parts = path.relative_to(root).parts
        if path.is_file() and not any(p == ".git" or p.startswith(("build", "obj-")) for p in parts):
            files.append("/".join(parts))
    return files


def main():
    root = Path(sys.argv[1])
    tracked = tree_files(root)
    if not tracked:
        sys.exit("git lists no file of the tree")
    folders = {str(Path(t).parent) for t in tracked} | {
        str(p) for t in tracked for p in Path(t).parents if str(p) != "."}
    tops = {t.split("/")[0] for t in tracked if "/" in t}
    stems = {re.sub(r"\.[^./]+$", "", t) for t in tracked}

    folder_names = {Path(f).name for f in folders}

    def exists(name):
        if name.endswith("/"):
            name = name.rstrip("/")
            return name in folders or any(f.endswith("/" + name) for f in folders)
        if any(c in name for c in "*?["):
            return any(fnmatch.fnmatch(t, name) or fnmatch.fnmatch(t, name + "/*")
                       for t in tracked)
        if name in folders or name in tracked or name in stems:
            return True
        # A path or name given from inside its folder: the end of a tracked path.
        return any(t.endswith("/" + name) or t == name for t in tracked) or any(
            f.endswith("/" + name) for f in folders) or any(
            s.endswith("/" + name) for s in stems)

    errors, read = [], 0
    for doc in sys.argv[2:]:
        text = Path(doc).read_text()
        # Code blocks hold commands and outputs, not names of the tree.
        text = re.sub(r"^```.*?^```", lambda m: "\n" * m.group(0).count("\n"), text,
                      flags=re.M | re.S)
        for number, line in enumerate(text.split("\n"), 1):
            for name in re.findall(r"`([^`\s]+)`", line):
                name = name.rstrip(".,:;")
                if re.search(r"[<>${}=(),'\"|]", name) or name.startswith(NOT_THE_TREES):
                    continue
                first = name.split("/")[0]
                if "/" in name:
                    ours = first in tops or (first in folder_names and
                                             name.endswith(SOURCE_EXTENSIONS))
                else:
                    ours = name.endswith(SOURCE_EXTENSIONS) and "*" not in name
                if not ours:
                    continue
                read += 1
                if not exists(name):
                    errors.append(f"{doc}:{number}: `{name}` is no file or folder of the tree")
    if read == 0:
        errors.append("the documents name no file or folder of the tree")
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
