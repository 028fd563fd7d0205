#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# One list of Debian packages, scripts/deps.txt, and what must agree with it:
#   - scripts/install-deps installs its build, test and package lines;
#   - debian/control's Build-Depends names its "yes" lines plainly and its
#     "nocheck" lines with <!nocheck>, and nothing else;
#   - the README's table of build options gives, for each option, the
#     packages whose part is that option ("always" ones on the first row);
#   - every package a CMake file names in a missing-dependency message is
#     listed with that option as its part, and every build or package line
#     with a part is named by such a message.
#
#   dependencies.py SOURCE_DIR
import re
import subprocess
import sys
from pathlib import Path

ROLES = ("build", "test", "package")
CONTROL = ("yes", "nocheck", "no")
# debhelper's compatibility level stands for debhelper in Build-Depends.
CONTROL_ALIASES = {"debhelper-compat": "debhelper"}
ALWAYS = "always"
FIRST_OPTION = "WORDMARC_BUILD_SHARED"


def read_list(path):
    """{package: (role, parts, control)} from scripts/deps.txt."""
    packages, errors = {}, []
    for number, line in enumerate(path.read_text().split("\n"), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(None, 4)
        where = f"{path}:{number}"
        if len(fields) < 5:
            errors.append(f"{where}: fewer than five columns")
            continue
        package, role, parts, control, _ = fields
        if role not in ROLES:
            errors.append(f"{where}: role {role!r} is not one of {', '.join(ROLES)}")
        if control not in CONTROL:
            errors.append(f"{where}: control {control!r} is not one of {', '.join(CONTROL)}")
        if package in packages:
            errors.append(f"{where}: {package} is listed twice")
        packages[package] = (role, set() if parts == "-" else set(parts.split(",")), control)
    return packages, errors


def check_install_deps(root, packages):
    errors = []
    runs = {"--build-only --print": {p for p, (role, _, _) in packages.items() if role == "build"},
            "--print": set(packages)}
    for args, want in runs.items():
        env = {"PATH": "/usr/bin:/bin", "WORDMARC_SKIP_PACKAGE": "0"}
        out = subprocess.run(["bash", str(root / "scripts/install-deps")] + args.split(),
                             capture_output=True, text=True, env=env)
        if out.returncode != 0:
            errors.append(f"scripts/install-deps {args} failed: {out.stderr.strip()}")
            continue
        got = set(out.stdout.split())
        if got != want:
            errors.append(f"scripts/install-deps {args}: lacks {sorted(want - got)}, "
                          f"adds {sorted(got - want)}")
    return errors


def check_control(root, packages):
    text = (root / "debian/control").read_text()
    field = re.search(r"^Build-Depends:(.*?)^\S", text, re.M | re.S)
    if not field:
        return ["debian/control has no Build-Depends"]
    got = {}
    for entry in field.group(1).split(","):
        entry = entry.strip()
        if not entry:
            continue
        name = re.match(r"[\w.+-]+", entry).group(0)
        got[CONTROL_ALIASES.get(name, name)] = "nocheck" if "<!nocheck>" in entry else "yes"
    want = {p: control for p, (_, _, control) in packages.items() if control != "no"}
    errors = []
    for package in sorted(set(got) | set(want)):
        if got.get(package) != want.get(package):
            errors.append(f"debian/control's Build-Depends has {package} as "
                          f"{got.get(package, 'absent')}, scripts/deps.txt as "
                          f"{want.get(package, 'absent')}")
    return errors


def check_readme(root, packages):
    rows = {}
    for line in (root / "README.md").read_text().split("\n"):
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if line.startswith("| `WORDMARC_") and len(cells) == 4:
            rows[cells[0].strip("`")] = set(re.findall(r"`([^`]+)`", cells[3]))
    if FIRST_OPTION not in rows:
        return [f"README.md has no table row for {FIRST_OPTION}"]
    errors = []
    listed = set()
    for option, got in rows.items():
        want = {p for p, (_, parts, _) in packages.items()
                if option in parts or (option == FIRST_OPTION and ALWAYS in parts)}
        listed |= want
        if got != want:
            errors.append(f"README.md's row {option}: lacks {sorted(want - got)}, "
                          f"adds {sorted(got - want)}")
    for package, (_, parts, _) in sorted(packages.items()):
        if parts and package not in listed:
            errors.append(f"README.md's table of options has no row for {package}'s "
                          f"{', '.join(sorted(parts))}")
    return errors


# wordmarc_require(... OPTION X DEBIAN P), wordmarc_require_module and
# wordmarc_require_program alike, and plain messages that name a package.
REQUIRE = re.compile(r"\bOPTION\s+(\w+)\s+DEBIAN\s+([\w.+-]+)")
# A package the helpers name for whichever option asked (pkgconf).
ANY_OPTION = re.compile(r"wordmarc_missing\(\$\{_wr_OPTION\}\s+\S+\s+([\w.+-]+)\)")
MESSAGE = re.compile(r"(WORDMARC_\w+) is ON but[^\n]*?install the\s+\"?\s*\"?Debian package "
                     r"([\w.+-]+)", re.S)


def check_cmake(root, packages):
    named = []
    files = [root / "CMakeLists.txt"] + sorted((root / "cmake").glob("*.cmake"))
    files += sorted(p for p in root.glob("*/**/CMakeLists.txt") if "build" not in p.parts)
    for path in files:
        text = path.read_text()
        for option, package in REQUIRE.findall(text) + MESSAGE.findall(text):
            named.append((path.relative_to(root), option, package))
        for package in ANY_OPTION.findall(text):
            named.append((path.relative_to(root), None, package))
    if not named:
        return ["no CMake file names a missing dependency's package"]
    errors = []
    for path, option, package in named:
        if package not in packages:
            errors.append(f"{path}: names {package}, which scripts/deps.txt lacks")
        elif option is not None and option not in packages[package][1]:
            errors.append(f"{path}: names {package} for {option}, scripts/deps.txt for "
                          f"{', '.join(sorted(packages[package][1])) or 'no option'}")
    said = {package for _, _, package in named}
    # What the build and the packages take; the tests' runtimes (clang's)
    # are found by the compiler, not by the configure.
    for package, (role, parts, _) in sorted(packages.items()):
        if role != "test" and parts - {ALWAYS} and package not in said:
            errors.append(f"scripts/deps.txt gives {package} a part, but no CMake message "
                          f"names it")
    return errors


def main():
    root = Path(sys.argv[1])
    packages, errors = read_list(root / "scripts/deps.txt")
    if not packages:
        errors.append("scripts/deps.txt lists no packages")
    else:
        for check in (check_install_deps, check_control, check_readme, check_cmake):
            errors += check(root, packages)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
