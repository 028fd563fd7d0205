# SPDX-License-Identifier: MIT
"""The package's own rules: which route each kind of source and output
takes and what it reads or writes, the errors and their messages, probe and
meta, the versions, the library's loading, and help(wordmarc)."""
import gzip
import inspect
import io
import json
import os
import pydoc
import re
import subprocess
import sys
import threading
from pathlib import Path

import pytest

import wordmarc
from conftest import setting, tool_error, tool_run


@pytest.fixture(scope="module")
def letter(examples):
    return next(p for p in examples if p.name == "letter.wmc")


@pytest.fixture(scope="module")
def letter_text(tool, letter):
    status, out, err = tool_run(tool, ["text", letter])
    assert status == 0, err
    return out.decode("utf-8")


# ----------------------------------------------------------------- sources

def pipe_of(data):
    """A pipe's reading end, as a buffered file object, with data being
    written into it by a thread."""
    read_end, write_end = os.pipe()

    def feed():
        with open(write_end, "wb") as w:
            w.write(data)

    threading.Thread(target=feed, daemon=True).start()
    return open(read_end, "rb")


def test_sources_that_read_the_whole_document(letter, letter_text, scratch):
    data = letter.read_bytes()
    packed = scratch / "letter.wmc.gz"
    packed.write_bytes(gzip.compress(data))
    padded = b"\xff" * 7 + data
    spread = bytes(b for byte in data for b in (byte, 0))
    cases = [
        ("pathlib path", lambda: letter),
        ("bytearray", lambda: bytearray(data)),
        ("memoryview at an offset", lambda: memoryview(padded)[7:]),
        # Every other byte: not contiguous, so it cannot be read in place.
        ("memoryview with gaps", lambda: memoryview(spread)[::2]),
        ("unbuffered file", lambda: open(letter, "rb", buffering=0)),
        # A regular file is the whole document, wherever it stands.
        ("file read from", lambda: _read_some(open(letter, "rb"))),
        ("BytesIO read from", lambda: _read_some(io.BytesIO(data))),
        # gzip's fileno() is the compressed file's: it must be read as a stream.
        ("gzip file", lambda: gzip.open(packed, "rb")),
        ("pipe", lambda: pipe_of(data)),
    ]
    for case, make in cases:
        source = make()
        try:
            assert wordmarc.convert(source) == letter_text, case
        finally:
            if hasattr(source, "close"):
                source.close()


def _read_some(f):
    f.read(40)
    return f


def test_a_pipe_is_read_from_where_it_stands(letter, letter_text):
    # Bytes already taken into the reader's buffer still reach the library.
    source = pipe_of(b"junk" + letter.read_bytes())
    with source:
        assert source.read(4) == b"junk"
        assert wordmarc.convert(source) == letter_text


# ----------------------------------------------------------------- outputs

def test_outputs(letter, letter_text, scratch):
    want = letter_text.encode("utf-8")
    # A buffered file with bytes of its own before: they stay first.
    path = scratch / "out.txt"
    with open(path, "wb") as f:
        f.write(b"before\n")
        assert wordmarc.convert(letter, output=f) is None
        f.write(b"after\n")
    assert path.read_bytes() == b"before\n" + want + b"after\n"
    with open(path, "wb", buffering=0) as f:
        wordmarc.convert(letter, output=f)
    assert path.read_bytes() == want
    with open(path, "w+b") as f:
        f.write(b"head")
        wordmarc.convert(letter, output=f)
        f.seek(0)
        assert f.read() == b"head" + want
    sink = io.BytesIO()
    wordmarc.convert(letter, output=sink)
    assert sink.getvalue() == want
    book = io.BytesIO()
    wordmarc.convert(letter, "epub", output=book, package_time=0)
    assert book.getvalue() == wordmarc.convert(letter, "epub", package_time=0)


def test_a_failing_output_leaves_what_it_raised_as_cause(letter):
    class Full(io.RawIOBase):
        def writable(self):
            return True

        def write(self, data):
            raise OSError(28, "No space left on device")

    with pytest.raises(wordmarc.WriteError) as raised:
        wordmarc.convert(letter, output=Full())
    assert isinstance(raised.value.__cause__, OSError)
    assert raised.value.status == 5 and isinstance(raised.value, OSError)
    assert "\n" not in str(raised.value) and str(raised.value)


def test_short_writes_are_written_whole(letter, letter_text):
    class Trickle(io.RawIOBase):
        def __init__(self):
            self.got = bytearray()

        def writable(self):
            return True

        def write(self, data):
            self.got += bytes(data[:3])
            return min(3, len(data))

    sink = Trickle()
    wordmarc.convert(letter, output=sink)
    assert bytes(sink.got) == letter_text.encode("utf-8")


def test_interrupts_inside_a_callback_come_through(letter):
    class Interrupted(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        wordmarc.convert(Interrupted())


# ------------------------------------------------------------------ errors

def test_errors(letter, test_data, scratch, tool):
    plain = test_data / "plain.txt"
    closed = open(letter, "rb")
    closed.close()
    closed_out = io.BytesIO()
    closed_out.close()

    class Broken(io.RawIOBase):
        def readable(self):
            return True

        def readinto(self, buffer):
            raise OSError(5, "Input/output error")

    cases = [
        # (case, call, exception, message: a str to equal or a compiled pattern)
        ("missing file", lambda: wordmarc.convert(scratch / "none.wmc"), FileNotFoundError,
         re.compile(r".*No such file or directory: '.*none\.wmc'")),
        ("not WordMARC", lambda: wordmarc.convert(str(plain)), wordmarc.NotWordMarcError,
         tool_error(tool_run(tool, ["text", plain])[2])),
        ("closed source", lambda: wordmarc.convert(closed), ValueError,
         "the source file object is closed"),
        ("closed output", lambda: wordmarc.convert(letter, output=closed_out), ValueError,
         "the output file object is closed"),
        ("unknown format", lambda: wordmarc.convert(letter, "pdf"), wordmarc.OptionError,
         "to: 'pdf' is not one of text, html, json, json-tika, meta, odt, epub"),
        ("unknown page size", lambda: wordmarc.convert(letter, "odt", page_size="a5"),
         wordmarc.OptionError, "page_size: 'a5' is not one of letter, a4"),
        ("negative width", lambda: wordmarc.convert(letter, width=-1), wordmarc.OptionError,
         "width: -1 is out of range"),
        ("NUL in a name", lambda: wordmarc.convert(letter, encoding="CP437\0x"),
         wordmarc.OptionError, "encoding: 'CP437\\x00x' holds a NUL character"),
        ("unknown character set", lambda: wordmarc.convert(letter, encoding="FOO"),
         wordmarc.OptionError, tool_error(tool_run(tool, ["text", "--encoding", "FOO", letter])[2])),
        ("directory", lambda: wordmarc.convert(scratch), wordmarc.ReadError,
         tool_error(tool_run(tool, ["text", scratch])[2])),
        # Named as given, though the library fails before it has the name.
        ("failing read", lambda: wordmarc.convert(Broken(), name="in.wmc"), wordmarc.ReadError,
         re.compile(r"in\.wmc: cannot read: .+")),
        ("text file object", lambda: wordmarc.convert(open(letter, encoding="latin-1")),
         TypeError, "the source is a text file object; open it in binary mode (rb)"),
        ("output path", lambda: wordmarc.convert(letter, output=str(scratch / "x")), TypeError,
         re.compile(r"output must be a binary file object: .*")),
        ("width as text", lambda: wordmarc.convert(letter, width="80"), TypeError,
         "width must be an int, not str"),
        ("source of no kind", lambda: wordmarc.convert(80), TypeError,
         "source must be bytes, a path or a binary file object, not int"),
    ]
    for case, call, kind, message in cases:
        with pytest.raises(kind) as raised:
            call()
        text = str(raised.value)
        assert "\n" not in text, case
        if isinstance(message, str):
            assert text == message, case
        else:
            assert message.fullmatch(text), (case, text)
    # OptionError is what Python callers catch for a wrong value.
    assert issubclass(wordmarc.OptionError, ValueError)


def test_failures_after_a_partial_output_keep_the_first_cause(letter):
    class Failing(io.RawIOBase):
        def __init__(self):
            self.calls = 0

        def writable(self):
            return True

        def write(self, data):
            self.calls += 1
            raise BrokenPipeError(32, "Broken pipe")

    sink = Failing()
    with pytest.raises(wordmarc.WriteError) as raised:
        wordmarc.convert(letter, output=sink)
    assert isinstance(raised.value.__cause__, BrokenPipeError)
    assert sink.calls == 1


# ----------------------------------------------------------- probe and meta

def tool_probe(tool, path):
    """What `wordmarc probe` says of one file, in probe()'s keys."""
    def answer(option):
        status, out, err = tool_run(tool, ["probe", option, path])
        assert status in (0, 1), err
        return out.decode("utf-8")

    verbose = answer("--verbose").splitlines()
    return {
        "wordmarc": verbose[0].endswith(": WordMARC"),
        "confidence": answer("--confidence").rsplit(": ", 1)[1].strip(),
        "media_type": answer("--mime-type").rsplit(": ", 1)[1].strip(),
        "reasons": [line.strip() for line in verbose[1:]],
    }


def test_probe_and_meta_answer_as_the_tool(examples, test_data, tool):
    for path in examples + [test_data / "plain.txt", test_data / "empty.wmc"]:
        status, out, err = tool_run(tool, ["meta", path])
        assert status in (0, 1), err
        expected = json.loads(out)
        assert wordmarc.meta(path) == expected
        assert wordmarc.meta(path.read_bytes(), name=str(path)) == expected
        probed = tool_probe(tool, path)
        assert wordmarc.probe(path) == probed
        assert wordmarc.probe(io.BytesIO(path.read_bytes())) == probed
    cp437 = json.loads(tool_run(tool, ["meta", "--encoding", "CP437", examples[0]])[1])
    assert wordmarc.meta(examples[0], encoding="CP437") == cp437


def test_probe_of_an_unreadable_source_raises(scratch):
    with pytest.raises(wordmarc.ReadError):
        wordmarc.probe(scratch)
    with pytest.raises(FileNotFoundError):
        wordmarc.meta(scratch / "none.wmc")


# ------------------------------------------------- versions, loading, help

def test_versions():
    version = setting("WORDMARC_PROJECT_VERSION")
    assert wordmarc.__version__ == version
    assert wordmarc.library_version == version


def run_python(code, **env):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=dict(os.environ, **env), check=False)


def test_a_missing_library_is_one_clear_import_error(scratch):
    done = run_python("import wordmarc", WORDMARC_CONVERT_LIBRARY=str(scratch / "none.so.1"))
    assert done.returncode == 1
    last = done.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: wordmarc: cannot load ")
    assert "none.so.1" in last and "libwordmarc-convert1" in last


def test_the_declarations_are_the_headers():
    """The CFFI declarations are the header's, token for token: a member
    added to a structure there and not here would have the library write
    past what Python allocated."""
    header = Path(setting("WORDMARC_CONVERT_HEADER")).read_text()
    header = re.sub(r"#ifdef __cplusplus.*?#endif", "", header, flags=re.S)
    from wordmarc import _ffi

    def tokens(text):
        text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
        text = re.sub(r"//[^\n]*", " ", text)
        text = re.sub(r"^\s*#[^\n]*", " ", text, flags=re.M)
        return re.findall(r"\w+|[^\s\w]", text)

    got, want = tokens(_ffi.CDEF), tokens(header)
    assert len(want) > 200
    assert got == want


def test_help_reads_in_80_columns():
    """Every docstring of the package fits 80 columns where help() puts it
    (4 columns in for the module's, 8 for a function's or a class's);
    signatures wrap as the terminal wraps them."""
    documented = [(wordmarc, 4)] + [(getattr(wordmarc, name), 8) for name in wordmarc.__all__
                                    if callable(getattr(wordmarc, name))]
    assert len(documented) > 10
    for thing, indent in documented:
        doc = inspect.getdoc(thing)
        assert doc, f"{thing.__name__} has no docstring"
        wide = [line for line in doc.splitlines() if indent + len(line) > 80]
        assert not wide, f"{thing.__name__}: " + "\n".join(wide)
    # help() renders the whole of it.
    assert "FileNotFoundError" in pydoc.render_doc(wordmarc, renderer=pydoc.plaintext)
