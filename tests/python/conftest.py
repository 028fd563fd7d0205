# SPDX-License-Identifier: MIT
"""What the package's tests share: the tool and documents ctest hands over
in the environment (a missing one fails the test that needs it, never skips
it), and the tool's own output for a document, to compare with."""
import os
import subprocess
from pathlib import Path

import pytest

# The time the odt and epub packages carry, for the tool and the package alike.
PACKAGE_TIME = 1700000000


def setting(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return value


@pytest.fixture(scope="session")
def tool():
    path = setting("WORDMARC_TOOL")
    if not os.access(path, os.X_OK):
        pytest.fail(f"WORDMARC_TOOL {path} is not a program")
    return path


@pytest.fixture(scope="session")
def examples():
    found = sorted(Path(setting("WORDMARC_EXAMPLES")).glob("*.wmc"))
    if len(found) < 3:
        pytest.fail(f"expected the three example documents, found {len(found)}")
    return found


@pytest.fixture(scope="session")
def test_data():
    return Path(setting("WORDMARC_TEST_DATA"))


@pytest.fixture(scope="session")
def scratch(tmp_path_factory):
    return tmp_path_factory.mktemp("wordmarc")


@pytest.fixture(scope="session")
def generated(scratch):
    """The generated documents, written by the detector's corpus dump."""
    count = int(os.environ.get("WORDMARC_GENERATED_COUNT", "300"))
    where = scratch / "generated"
    where.mkdir()
    subprocess.run([setting("WORDMARC_CORPUS_DUMP"), str(where), "1", str(count)],
                   env=program_env(), check=True)
    found = sorted(where.glob("*.wmc"))
    if len(found) != count:
        pytest.fail(f"expected {count} generated documents, found {len(found)}")
    return found


def program_env(**more):
    """The environment for a program of the build (the tool, the corpus
    dump): without the sanitizer runtime a sanitizer build preloads into
    the interpreter, which such a program links itself."""
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    env.update(more)
    return env


def tool_run(tool, args, stdin=None):
    """(exit status, standard output, standard error) of the tool."""
    env = program_env(SOURCE_DATE_EPOCH=str(PACKAGE_TIME))
    done = subprocess.run([tool] + [str(a) for a in args], input=stdin, capture_output=True,
                          env=env, check=False)
    return done.returncode, done.stdout, done.stderr.decode("utf-8", "replace")


def tool_error(stderr):
    """The tool's error line without its "wordmarc: " (what Error says)."""
    lines = [line for line in stderr.splitlines() if not line.startswith("wordmarc: warning:")]
    assert len(lines) == 1, f"expected one error line, got {stderr!r}"
    assert lines[0].startswith("wordmarc: "), lines[0]
    return lines[0][len("wordmarc: "):]
