# SPDX-License-Identifier: MIT
"""wordmarc.convert gives the tool's bytes: every format, the examples and
the generated documents, from every kind of source; and the tool's failure,
with its message, where the tool fails."""
import io
from pathlib import Path

import pytest

import wordmarc
from conftest import PACKAGE_TIME, tool_error, tool_run

# (to=, the tool's command words)
FORMATS = [
    ("text", ["text"]),
    ("html", ["html"]),
    ("json", ["json"]),
    ("json-tika", ["json", "--tika"]),
    ("meta", ["meta"]),
    ("odt", ["odt"]),
    ("epub", ["epub"]),
]

# (case, to=, the tool's options, convert's keywords), run on the examples.
OPTIONS = [
    ("text_width_40", "text", ["--width", "40"], {"width": 40}),
    ("text_unwrapped_unicode", "text", ["-w", "0", "--unicode"], {"width": 0, "unicode": True}),
    ("text_line_spacing", "text", ["--line-spacing"], {"line_spacing": True}),
    ("text_cp437", "text", ["--encoding", "CP437"], {"encoding": "CP437"}),
    ("html_lang", "html", ["--lang", "en"], {"lang": "en"}),
    ("epub_lang", "epub", ["--lang", "de-CH"], {"lang": "de-CH"}),
    ("odt_a4", "odt", ["--page-size", "a4"], {"page_size": "a4"}),
    ("json_cp1252", "json", ["--encoding", "CP1252"], {"encoding": "CP1252"}),
    ("meta_cp850", "meta", ["--encoding", "CP850"], {"encoding": "CP850"}),
]


class Unbuffered:
    """A file object with read() alone: no descriptor, no readinto, no seek."""

    def __init__(self, data):
        self._data = io.BytesIO(data)

    def read(self, size=-1):
        return self._data.read(size)


# (source kind, the source for a path, whether it names the document)
SOURCES = [
    ("path", lambda p: str(p), True),
    ("bytes", lambda p: p.read_bytes(), False),
    ("file", lambda p: open(p, "rb"), False),
    ("bytesio", lambda p: io.BytesIO(p.read_bytes()), False),
    ("read_only", lambda p: Unbuffered(p.read_bytes()), False),
]


def through_package(path, source_kind, to, keywords):
    """What convert() gives for path through one kind of source: bytes, or
    the Error it raised."""
    _, make, named = next(s for s in SOURCES if s[0] == source_kind)
    source = make(path)
    extra = {} if named else {"name": str(path)}
    try:
        made = wordmarc.convert(source, to, package_time=PACKAGE_TIME, **extra, **keywords)
    except wordmarc.Error as error:
        return error
    finally:
        if hasattr(source, "close"):
            source.close()
    return made if isinstance(made, bytes) else made.encode("utf-8")


def differences(paths, to, tool_words, tool_options, keywords, tool, kinds):
    """Every way the package and the tool disagree over paths, and how many
    conversions were compared."""
    problems, compared = [], 0
    for path in paths:
        status, expected, stderr = tool_run(tool, tool_words + tool_options + [path])
        for kind in kinds:
            got = through_package(path, kind, to, keywords)
            compared += 1
            where = f"{Path(path).name} from {kind}"
            if status != 0:
                if not isinstance(got, wordmarc.Error):
                    problems.append(f"{where}: the tool fails with {status}, convert does not")
                elif got.status != status or str(got) != tool_error(stderr):
                    problems.append(f"{where}: {type(got).__name__} {got.status} {str(got)!r}, "
                                    f"the tool {status} {tool_error(stderr)!r}")
            elif isinstance(got, wordmarc.Error):
                problems.append(f"{where}: raises {type(got).__name__}: {got}")
            elif got != expected:
                at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                          min(len(got), len(expected)))
                problems.append(f"{where}: differs from byte {at} ({len(got)} bytes, the "
                                f"tool {len(expected)})")
    return problems, compared


ALL_SOURCES = [kind for kind, _, _ in SOURCES]


@pytest.mark.parametrize("to,words", FORMATS, ids=[f for f, _ in FORMATS])
def test_examples(to, words, tool, examples):
    problems, compared = differences(examples, to, words, [], {}, tool, ALL_SOURCES)
    assert not problems, "\n".join(problems)
    assert compared == len(examples) * len(SOURCES)


@pytest.mark.parametrize("case,to,tool_options,keywords", OPTIONS, ids=[c[0] for c in OPTIONS])
def test_examples_with_options(case, to, tool_options, keywords, tool, examples):
    words = dict(FORMATS)[to]
    problems, compared = differences(examples, to, words, tool_options, keywords, tool,
                                     ["path", "bytes"])
    assert not problems, "\n".join(problems)
    assert compared == len(examples) * 2


@pytest.mark.parametrize("to,words", FORMATS, ids=[f for f, _ in FORMATS])
def test_generated_documents(to, words, tool, generated):
    problems, compared = differences(generated, to, words, [], {}, tool, ALL_SOURCES)
    assert not problems, "\n".join(problems[:20])
    assert compared == len(generated) * len(SOURCES)


@pytest.mark.parametrize("to,words", FORMATS, ids=[f for f, _ in FORMATS])
def test_unnamed_bytes_are_standard_input(to, words, tool, examples):
    """Bytes with no name are named as the tool names standard input."""
    for path in examples:
        data = path.read_bytes()
        status, expected, stderr = tool_run(tool, words + ["-"], stdin=data)
        assert status == 0, stderr
        made = wordmarc.convert(data, to, package_time=PACKAGE_TIME)
        assert (made if isinstance(made, bytes) else made.encode("utf-8")) == expected


def test_not_wordmarc_fails_as_the_tool_does(tool, test_data):
    plain = test_data / "plain.txt"
    for to, words in FORMATS:
        if to == "meta":
            continue  # meta answers for any file: see test_api
        problems, compared = differences([plain], to, words, [], {}, tool, ALL_SOURCES)
        assert not problems, "\n".join(problems)
        assert compared == len(SOURCES)
