# SPDX-License-Identifier: MIT
"""The package as users get it: installed by pip from the source tree with
nothing downloaded, and the README's Python, run as written."""
import os
import shutil
import subprocess
import sys
from pathlib import Path

from conftest import setting


def clean_env(**more):
    """The environment without the source tree on the module path."""
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env.update(more)
    return env


def test_pip_installs_from_the_source_tree_offline(scratch, examples):
    # From a copy: pip builds in the tree it is given.
    tree = scratch / "tree"
    shutil.copytree(Path(setting("WORDMARC_SOURCE_DIR")) / "python", tree)
    target = scratch / "site"
    done = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation",
                           "--no-index", "--no-deps", "--target", str(target), str(tree)],
                          capture_output=True, text=True, env=clean_env(), check=False)
    assert done.returncode == 0, done.stdout + done.stderr
    assert (target / "wordmarc" / "py.typed").is_file()
    code = ("import wordmarc, sys; print(wordmarc.__file__); "
            "sys.stdout.write(wordmarc.convert(sys.argv[1]))")
    done = subprocess.run([sys.executable, "-c", code, str(examples[0])], capture_output=True,
                          text=True, env=clean_env(PYTHONPATH=str(target)), check=False)
    assert done.returncode == 0, done.stderr
    where, _, text = done.stdout.partition("\n")
    assert Path(where).parent == target / "wordmarc"
    assert "Portsmouth PO1 3AB" in text


def test_readme_python_runs(scratch, examples):
    source = Path(setting("WORDMARC_SOURCE_DIR"))
    printed = subprocess.run([sys.executable, str(source / "tests/docs/readme_commands.py"),
                              str(source / "README.md"), "print", "python"],
                             capture_output=True, text=True, check=False)
    assert printed.returncode == 0, printed.stderr
    blocks = printed.stdout.split("\0")[:-1]
    assert len(blocks) >= 2, "the README shows no Python"
    work = scratch / "readme"
    shutil.copytree(source / "examples", work / "examples")
    for number, block in enumerate(blocks):
        script = work / f"block{number}.py"
        script.write_text(block)
        done = subprocess.run([sys.executable, str(script)], cwd=work, capture_output=True,
                              text=True, check=False)
        assert done.returncode == 0, f"README's Python block {number + 1}:\n{block}\n{done.stderr}"
    # The folder example wrote a text beside every document.
    for path in examples:
        assert (work / "examples" / path.with_suffix(".txt").name).stat().st_size > 0
