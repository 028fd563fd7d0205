#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The README's commands, so that a test runs each of them as written.
#
# Every ```sh block of the README carries a mark on the line before it,
# <!-- run: KIND -->, that says which test runs it:
#   clone     scripts/test-install, in order, in a fresh copy of the tree
#             with a scratch HOME;
#   packages  scripts/test-install, where it builds the Debian packages;
#   ci        the project's CI: each line is run as written by .ci/run or by
#             scripts/test-install, which the CI runs.
# and every ```python block carries <!-- run: python -->: the test
# python.package runs each as a script, beside a copy of examples/.
#
#   readme_commands.py README check [EXAMPLES_DIR]
#       every sh block is marked, the ci blocks are what .ci/run runs, each
#       cpp or c block's lines are those of the example it shows, and every
#       link leads to a heading or a file that is there
#   readme_commands.py README print KIND
#       prints the blocks of KIND, joined, as one shell script
#   readme_commands.py README print python
#       prints the python blocks, each ended by a NUL
import re
import sys
from pathlib import Path

KINDS = ("clone", "packages", "ci")
CI_SCRIPTS = (".ci/run", "scripts/test-install")
MARK = re.compile(r"^<!-- run: (\S+) -->$")


def blocks(readme):
    """(language, mark or None, first line number, text) for every fenced block."""
    lines = Path(readme).read_text().split("\n")
    found, i = [], 0
    while i < len(lines):
        fence = re.match(r"^```(\S*)$", lines[i])
        if not fence:
            i += 1
            continue
        end = next((k for k in range(i + 1, len(lines)) if lines[k] == "```"), None)
        if end is None:
            sys.exit(f"{readme}:{i + 1}: a fenced block that never closes")
        before = next((lines[k] for k in range(i - 1, -1, -1) if lines[k].strip()), "")
        mark = MARK.match(before)
        found.append((fence.group(1), mark.group(1) if mark else None, i + 1,
                      "\n".join(lines[i + 1:end]) + "\n"))
        i = end + 1
    return found


def commands(text):
    """The block's command lines, comments and continuations joined."""
    out, pending = [], ""
    for line in text.split("\n"):
        line = re.sub(r"\s+#.*$", "", line).rstrip()
        if not line:
            continue
        if line.endswith("\\") or line.endswith("|"):
            pending += line.rstrip("\\") + " "
            continue
        out.append(" ".join((pending + line).split()))
        pending = ""
    return out


def code_lines(text):
    """A C or C++ block's lines without trailing // and /* */ comments, blank
    lines dropped."""
    lines = (re.sub(r"\s*(//.*|/\*.*\*/)$", "", line).rstrip() for line in text.split("\n"))
    return [line for line in lines if line.strip()]


def slug(heading):
    """The anchor a heading gets on GitHub: lower case, punctuation dropped."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def broken_links(readme):
    """Links to a heading of the README or to a file of the tree that is not there."""
    text = Path(readme).read_text()
    prose = re.sub(r"^```.*?^```$", "", text, flags=re.M | re.S)
    anchors = {slug(h) for h in re.findall(r"^#+ (.*)$", prose, re.M)}
    root = Path(readme).resolve().parent
    problems = []
    for target in re.findall(r"\]\(([^)\s]+)\)", prose):
        if re.match(r"^[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        if path and not (root / path).exists():
            problems.append(f"{readme}: the link {target} leads to no file")
        elif not path and anchor not in anchors:
            problems.append(f"{readme}: the link {target} leads to no heading")
    return problems


def check(readme, examples):
    problems = []
    found = blocks(readme)
    root = Path(readme).resolve().parent
    ci_run = "\n".join((root / name).read_text() for name in CI_SCRIPTS)
    for language, mark, line, text in found:
        where = f"{readme}:{line}"
        if language == "sh":
            if mark not in KINDS:
                problems.append(f"{where}: a sh block without <!-- run: "
                                f"{'|'.join(KINDS)} --> before it")
            elif mark == "ci":
                for command in commands(text):
                    if not re.search(rf"(^|[\s;&(]){re.escape(command)}($|[\s;&)])",
                                     ci_run, re.M):
                        problems.append(f"{where}: neither {' nor '.join(CI_SCRIPTS)} "
                                        f"runs '{command}'")
                    elif not (root / command.split()[0]).is_file():
                        problems.append(f"{where}: {command.split()[0]} does not exist")
        elif language == "python":
            if mark != "python":
                problems.append(f"{where}: a python block without <!-- run: python --> before it")
        elif language in ("cpp", "c"):
            # The block shows an example's core: its lines must be the
            # example's, in order, so that building the example builds them.
            shown = code_lines(text)
            matched = None
            for example in sorted(Path(examples).glob(f"*.{language}")):
                lines = code_lines(example.read_text())
                at = 0
                for wanted in shown:
                    at = next((k + 1 for k in range(at, len(lines)) if lines[k] == wanted), -1)
                    if at < 0:
                        break
                if at >= 0:
                    matched = example
            if not matched:
                problems.append(f"{where}: the {language} block is not the core of any example "
                                f"in {examples}")
    problems += broken_links(readme)
    if not any(language == "sh" for language, _, _, _ in found):
        problems.append(f"{readme}: no sh block found")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


def main():
    if len(sys.argv) >= 3 and sys.argv[2] == "check":
        examples = sys.argv[3] if len(sys.argv) > 3 else str(Path(sys.argv[1]).parent / "examples")
        return check(sys.argv[1], examples)
    if sys.argv[2:] == ["print", "python"]:
        texts = [text for language, mark, _, text in blocks(sys.argv[1])
                 if language == "python" and mark == "python"]
        if not texts:
            sys.exit(f"{sys.argv[1]}: no python block is marked python")
        sys.stdout.write("".join(text + "\0" for text in texts))
        return 0
    if len(sys.argv) == 4 and sys.argv[2] == "print" and sys.argv[3] in KINDS:
        texts = [text for language, mark, _, text in blocks(sys.argv[1])
                 if language == "sh" and mark == sys.argv[3]]
        if not texts:
            sys.exit(f"{sys.argv[1]}: no sh block is marked {sys.argv[3]}")
        sys.stdout.write("".join(texts))
        return 0
    sys.exit("usage: readme_commands.py README check [EXAMPLES_DIR] | "
             "print clone|packages|ci|python")


if __name__ == "__main__":
    sys.exit(main())
