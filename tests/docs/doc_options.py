#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Every option the README and the manual page show for a command is one
# that command's --help lists (the other direction, every option in the
# manual, is check_man_page.sh's).  Read are:
#   - in the README, every `wordmarc COMMAND ...` of a code block or an
#     inline code span, and inline spans that start with a command and an
#     option (`odt --page-size`);
#   - in the manual, the synopsis lines, the entries of each section of
#     OPTIONS for the commands its heading names ("## odt and epub"; the
#     section before the command for the tool's own options), and bold
#     mentions of a command with an option (**probe \--verbose**).
#
#   doc_options.py TOOL README.md wordmarc.1.md
import re
import subprocess
import sys
from pathlib import Path


ENTRY = re.compile(r"^  (\S+)")


def help_options(tool, *command):
    """The option names a --help page lists in its option column."""
    out = subprocess.run([tool, *command, "--help"], capture_output=True, text=True)
    if out.returncode != 0 or not out.stdout:
        sys.exit(f"'{tool} {' '.join(command)} --help' failed: {out.stderr.strip()}")
    names = set()
    for line in out.stdout.split("\n"):
        # Entry lines stand two columns in; a description wrapped under
        # itself stands further in and names nothing.
        entry = ENTRY.match(line)
        if entry and entry.group(1).startswith("-"):
            names.update(entry.group(1).split(","))
    if "--help" not in names:
        sys.exit(f"'{tool} {' '.join(command)} --help' lists no option")
    return names


def help_commands(tool):
    out = subprocess.run([tool, "--help"], capture_output=True, text=True).stdout
    commands, on = [], False
    for line in out.split("\n"):
        if line.startswith("Commands:"):
            on = True
        elif on and not line.strip():
            break
        elif on and ENTRY.match(line):
            commands.append(ENTRY.match(line).group(1))
    if not commands:
        sys.exit(f"'{tool} --help' lists no command")
    return commands


def options_in(words):
    """The option names among shell words: -x, --name, --name=value, [--name."""
    found = []
    for word in words:
        word = word.strip("[]()|,.:;\"'")
        match = re.match(r"^(--?[A-Za-z0-9][\w-]*)", word)
        if match and not re.match(r"^-\d+$", word):
            found.append(match.group(1))
    return found


def main():
    tool, readme, manual = sys.argv[1], Path(sys.argv[2]), Path(sys.argv[3])
    commands = help_commands(tool)
    known = {c: help_options(tool, c) for c in commands}
    tool_options = help_options(tool)
    names = "|".join(map(re.escape, commands))
    errors, seen = [], 0

    def check(where, command, shown):
        nonlocal seen
        for option in shown:
            seen += 1
            if option not in known[command] and option not in tool_options:
                errors.append(f"{where}: {command} has no option {option}")

    # The README: `wordmarc COMMAND ...` up to the end of the command (a pipe
    # with a blank after it, a separator, a comment, the end of a span or a
    # line; letter|a4 is one word).
    text = readme.read_text()
    for number, line in enumerate(text.split("\n"), 1):
        where = f"{readme}:{number}"
        for match in re.finditer(rf"\bwordmarc((?:\s+--?[\w-]+(?:\s+[^\s`-][^\s`]*)?)*)\s+({names})\b((?:[^`|;&#)]|\|(?=\S))*)", line):
            check(where, match.group(2), options_in(match.group(3).split()))
        for match in re.finditer(rf"`({names}) (--?[\w-]+)", line):
            check(where, match.group(1), [match.group(2)])

    # The manual.
    section, in_options = None, False
    for number, line in enumerate(manual.read_text().split("\n"), 1):
        where = f"{manual}:{number}"
        plain = line.replace("\\-", "-")
        if line.startswith("# "):
            in_options = line.strip() == "# OPTIONS"
            section = None
            continue
        if in_options and line.startswith("## "):
            heading = line[3:]
            section = [c for c in commands if re.search(rf"\b{c}\b", heading)]
            if "before the command" in heading.lower():
                section = ["(tool)"]
            continue
        if plain.startswith("**wordmarc**"):
            for match in re.finditer(rf"\*\*({names})\*\*(.*)$", plain):
                check(where, match.group(1), re.findall(r"\*\*(--?[\w-]+)\*\*", match.group(2)))
        if in_options and section and plain.startswith("**-"):
            entry = re.findall(r"\*\*(--?[\w-]+)\*\*", plain.split(" *")[0] if " *" in plain else plain)
            for command in section:
                if command == "(tool)":
                    seen += len(entry)
                    errors.extend(f"{where}: the tool has no option {o}" for o in entry
                                  if o not in tool_options)
                else:
                    check(where, command, entry)
        for match in re.finditer(rf"\*\*({names}) (--?[\w-]+)\*\*", plain):
            check(where, match.group(1), [match.group(2)])

    if seen == 0:
        errors.append("the README and the manual show no option of any command")
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
