# SPDX-License-Identifier: MIT
"""Read WordMARC word-processor documents (.wmc).

Convert a document to text, HTML, JSON, OpenDocument text or EPUB, read
its metadata, or tell whether a file is one, with the bytes and verdicts
of the `wordmarc` tool:

    import wordmarc
    text = wordmarc.convert("letter.wmc")             # str
    book = wordmarc.convert(data, to="epub")          # bytes from bytes
    wordmarc.meta("letter.wmc")["words"]              # 77

A source is the document's bytes (bytes, bytearray, memoryview), a path
(str or os.PathLike), or a binary file object: an open file, io.BytesIO,
a socket's makefile("rb"), an archive member.

Failures raise wordmarc.Error (str() is the one line the tool would
print, .status its exit status), through one subclass per kind:
NotWordMarcError, OptionError (a ValueError too), ReadError and
WriteError (OSErrors too), FilterError, OutOfMemoryError (a MemoryError
too) and UnavailableError.  A path that does not exist raises Python's
FileNotFoundError; a closed file object, ValueError; a source or output
of the wrong type, TypeError.

Threads: every call opens its own document, and the library keeps no
global state, so any number of threads may call these functions at once.
The library works without the global interpreter lock, which it takes
back only to read or write a Python file object, so conversions on
several threads run in parallel.  Each call still takes the lock a few
times, briefly: for many small documents (a few KiB each) threads wait
on it more than they convert, and processes (multiprocessing) are the
faster way.  One file object must not be used by two calls at once.

The library is libwordmarc-convert.so.1 (Debian package
libwordmarc-convert1), found as the dynamic linker finds libraries, or
the file that the environment variable WORDMARC_CONVERT_LIBRARY names.
"""
from __future__ import annotations

import io
import json
import os
import stat
from contextlib import contextmanager
from typing import IO, Any, Dict, Iterator, List, Optional, Union

from ._ffi import ffi, lib

__version__ = "1.0.0"

#: The version of the loaded libwordmarc-convert, "MAJOR.MINOR.PATCH".
library_version: str = ffi.string(lib.wmc_version()).decode("ascii")

__all__ = [
    "convert", "meta", "probe", "FORMATS", "Error", "NotWordMarcError", "OptionError",
    "ReadError", "WriteError", "FilterError", "OutOfMemoryError", "UnavailableError",
    "library_version", "__version__",
]

Source = Union[bytes, bytearray, memoryview, str, "os.PathLike[str]", IO[bytes]]


# ---------------------------------------------------------------- errors

class Error(Exception):
    """A conversion, probe or metadata read failed.

    str(error) is the library's one line, as the tool prints it (without
    the "wordmarc: " in front); error.status is the tool's exit status for
    the same failure.
    """

    status: int = 0

    def __init__(self, message: str, status: Optional[int] = None) -> None:
        super().__init__(message)
        if status is not None:
            self.status = status


class NotWordMarcError(Error):
    """The input is not readable as a WordMARC document (status 1)."""

    status = lib.WMC_NOT_WORDMARC


class OptionError(Error, ValueError):
    """An option is wrong, or the format does not take it (status 2)."""

    status = lib.WMC_BAD_OPTION


class ReadError(Error, OSError):
    """The input could not be read (status 3)."""

    status = lib.WMC_CANNOT_READ


class FilterError(Error):
    """The filter library cannot be loaded or misbehaves (status 4)."""

    status = lib.WMC_FILTER_PROBLEM


class WriteError(Error, OSError):
    """The output could not be written (status 5)."""

    status = lib.WMC_CANNOT_WRITE


class OutOfMemoryError(Error, MemoryError):
    """The document needs more memory than there is (status 6)."""

    status = lib.WMC_OUT_OF_MEMORY


class UnavailableError(Error):
    """odt or epub, where the editable formats are not installed (7)."""

    status = lib.WMC_UNAVAILABLE


_ERRORS = {cls.status: cls for cls in (NotWordMarcError, OptionError, ReadError, FilterError,
                                       WriteError, OutOfMemoryError, UnavailableError)}


# How the library names a document it was given no name for.
_UNNAMED = "the document"


def _raise(status: int, box: Any, failure: Optional[BaseException] = None,
           name: Optional[bytes] = None) -> None:
    """Raises what a failed call reports, its error object freed.

    failure is what a file object's read or write raised inside the call,
    which the library saw as a failed read or write: it becomes the
    exception's cause, or is raised itself when it is no Exception
    (KeyboardInterrupt, SystemExit).  name is the document's, which the
    library does not know when opening it fails."""
    error = box[0]
    try:
        if error != ffi.NULL:
            message = ffi.string(lib.wmc_error_message(error)).decode("utf-8", "replace")
        else:
            message = f"failed with status {status}"
    finally:
        lib.wmc_error_free(error)
    if name is not None and message.startswith(_UNNAMED + ": "):
        message = name.decode("utf-8", "replace") + message[len(_UNNAMED):]
    if failure is not None and not isinstance(failure, Exception):
        raise failure
    raise _ERRORS.get(status, Error)(message, status) from failure


# --------------------------------------------------------------- options

_FORMAT_CODES = {
    "text": lib.WMC_FORMAT_TEXT, "html": lib.WMC_FORMAT_HTML, "json": lib.WMC_FORMAT_JSON,
    "json-tika": lib.WMC_FORMAT_JSON_TIKA, "meta": lib.WMC_FORMAT_META,
    "odt": lib.WMC_FORMAT_ODT, "epub": lib.WMC_FORMAT_EPUB,
}
#: What convert() makes, the to= values: str for the first five, bytes
#: for odt and epub.
FORMATS = tuple(_FORMAT_CODES)
_PACKAGES = ("odt", "epub")
_PAGE_SIZES = {"letter": lib.WMC_PAGE_LETTER, "a4": lib.WMC_PAGE_A4}
_CONFIDENCE = {lib.WMC_CONFIDENCE_NO: "no", lib.WMC_CONFIDENCE_WEAK: "weak",
               lib.WMC_CONFIDENCE_LIKELY: "likely", lib.WMC_CONFIDENCE_CERTAIN: "certain"}
_UNSIGNED_MAX = 2**32 - 1
_INT64_MAX = 2**63 - 1


def _choice(option: str, value: Any, choices: Dict[str, int]) -> int:
    if value not in choices:
        raise OptionError(f"{option}: {value!r} is not one of {', '.join(choices)}",
                          lib.WMC_BAD_OPTION)
    return choices[value]


def _c_string(option: str, value: Optional[Union[str, bytes]], keep: List[Any]) -> Any:
    """value as a NUL-ended UTF-8 string the call can read, or NULL.

    A NUL inside would cut the string short where the library reads it,
    so that it would act on another value than the one given."""
    if value is None:
        return ffi.NULL
    if isinstance(value, str):
        data = value.encode("utf-8", "surrogateescape")
    elif isinstance(value, bytes):
        data = value
    else:
        raise TypeError(f"{option} must be a str, not {type(value).__name__}")
    if b"\0" in data:
        raise OptionError(f"{option}: {value!r} holds a NUL character", lib.WMC_BAD_OPTION)
    cdata = ffi.new("char[]", data)
    keep.append(cdata)
    return cdata


def _whole(option: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{option} must be an int, not {type(value).__name__}")
    if not low <= value <= high:
        raise OptionError(f"{option}: {value} is out of range", lib.WMC_BAD_OPTION)
    return value


def _options(keep: List[Any], *, encoding: Optional[str], width: int = 80,
             unicode: bool = False, line_spacing: bool = False, lang: Optional[str] = None,
             page_size: str = "letter", package_time: Optional[int] = None) -> Any:
    """A wmc_options with these values; the strings it points at go to keep."""
    options = ffi.new("wmc_options *")
    # Every member is set here: the values are Python's own defaults, in
    # the signature, so they are filled in by name rather than by
    # wmc_options_init_sized().
    options.size = ffi.sizeof("wmc_options")
    options.encoding = _c_string("encoding", encoding, keep)
    options.width = _whole("width", width, 0, _UNSIGNED_MAX)
    options.unicode = bool(unicode)
    options.line_spacing = bool(line_spacing)
    options.lang = _c_string("lang", lang, keep)
    options.page_size = _choice("page_size", page_size, _PAGE_SIZES)
    options.name = ffi.NULL
    options.package_time = -1 if package_time is None else _whole(
        "package_time", package_time, 0, _INT64_MAX)
    return options


# ---------------------------------------------------------- file objects

class _Calls:
    """What the library's callbacks reach through their user pointer: the
    file object, and the first exception one of its methods raised."""

    __slots__ = ("file", "failure", "chunks")

    def __init__(self, file: Any) -> None:
        self.file = file
        self.failure: Optional[BaseException] = None
        self.chunks: List[bytes] = []


@ffi.callback("ptrdiff_t(void *, void *, size_t)", error=-1)
def _read(user: Any, buffer: Any, count: int) -> int:
    calls = ffi.from_handle(user)
    try:
        if hasattr(calls.file, "readinto"):
            got = calls.file.readinto(ffi.buffer(buffer, count))
        else:
            data = calls.file.read(count)
            got = None if data is None else len(data)
            if got is not None:
                if got > count:
                    raise ValueError(f"read({count}) returned {got} bytes")
                ffi.memmove(buffer, data, got)
        if got is None:
            raise BlockingIOError("the source file object has no data ready (non-blocking)")
        return got
    except BaseException as failure:  # carried across the C call, raised after it
        calls.failure = calls.failure or failure
        return -1


@ffi.callback("int64_t(void *, int64_t, int)", error=-1)
def _seek(user: Any, offset: int, whence: int) -> int:
    calls = ffi.from_handle(user)
    try:
        # Python's seek() takes lseek()'s whence values and, as lseek(),
        # returns the new position from the start.
        return int(calls.file.seek(offset, whence))
    except BaseException as failure:
        calls.failure = calls.failure or failure
        return -1


@ffi.callback("int(void *, const void *, size_t)", error=-1)
def _collect(user: Any, data: Any, size: int) -> int:
    calls = ffi.from_handle(user)
    calls.chunks.append(ffi.buffer(data, size)[:])
    return 0


@ffi.callback("int(void *, const void *, size_t)", error=-1)
def _write(user: Any, data: Any, size: int) -> int:
    calls = ffi.from_handle(user)
    try:
        # A copy: the piece's memory is the library's again once this
        # returns, and a file object may keep what it was given.
        view = memoryview(ffi.buffer(data, size)[:])
        while view:
            done = calls.file.write(view)
            if done is None:
                raise BlockingIOError("the output file object takes no data now (non-blocking)")
            view = view[done:]
        return 0
    except BaseException as failure:
        calls.failure = calls.failure or failure
        return -1


def _check_binary(obj: Any, role: str) -> None:
    if isinstance(obj, io.TextIOBase):
        raise TypeError(f"the {role} is a text file object; open it in binary mode "
                        f"({'rb' if role == 'source' else 'wb'})")
    if getattr(obj, "closed", False):
        raise ValueError(f"the {role} file object is closed")


def _source_descriptor(obj: Any) -> Optional[int]:
    """The descriptor to read obj by, when that reads what obj would.

    Only a plain file object qualifies: gzip, bz2 and lzma files give
    their compressed file's descriptor, and a buffered reader over a pipe
    may hold bytes its descriptor no longer has.  A regular file is read
    whole whatever its offset, so its buffer does not matter."""
    raw = obj.raw if isinstance(obj, (io.BufferedReader, io.BufferedRandom)) else obj
    if not isinstance(raw, io.FileIO):
        return None
    fd = raw.fileno()
    if raw is obj or stat.S_ISREG(os.fstat(fd).st_mode):
        return fd
    return None


def _output_descriptor(obj: Any) -> Optional[int]:
    """The descriptor to write obj's bytes to, flushed, when there is one
    whose place is obj's: a plain file or a write-only buffer over one (a
    buffer that also reads may stand elsewhere than its descriptor)."""
    if isinstance(obj, io.FileIO):
        return obj.fileno()
    if isinstance(obj, io.BufferedWriter) and isinstance(obj.raw, io.FileIO):
        obj.flush()
        return obj.raw.fileno()
    return None


# ------------------------------------------------------------- documents

class _Document:
    __slots__ = ("pointer", "name", "calls")

    def __init__(self) -> None:
        self.pointer: Any = ffi.NULL
        self.name: Optional[bytes] = None
        self.calls: Optional[_Calls] = None


@contextmanager
def _opened(source: Source, name: Optional[Union[str, bytes]] = None) -> Iterator[_Document]:
    """source open in the library, and closed again (with any descriptor
    opened for it) on the way out.  The document's name is name, else a
    path source's own."""
    document = _Document()
    box = ffi.new("wmc_document **")
    error = ffi.new("wmc_error **")
    keep: Any = None
    fd = -1
    try:
        if isinstance(source, (bytes, bytearray, memoryview)):
            try:
                keep = ffi.from_buffer(source)
            except (TypeError, ValueError, BufferError):
                keep = ffi.from_buffer(bytes(source))  # a memoryview with gaps
            status = lib.wmc_document_open_memory(keep, len(keep), box, error)
        elif isinstance(source, (str, os.PathLike)):
            path = os.fspath(source)
            document.name = os.fsencode(path)  # the bytes the tool would be given
            # Opened once; the library reads the descriptor, never the name.
            fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
            status = lib.wmc_document_open_fd(fd, box, error)
        elif hasattr(source, "read") or hasattr(source, "readinto"):
            _check_binary(source, "source")
            own = _source_descriptor(source)
            if own is not None:
                status = lib.wmc_document_open_fd(own, box, error)
            else:
                document.calls = _Calls(source)
                keep = ffi.new_handle(document.calls)
                io_calls = ffi.new("wmc_io *")
                io_calls.size = ffi.sizeof("wmc_io")
                io_calls.read = _read
                seekable = getattr(source, "seekable", None)
                io_calls.seek = _seek if seekable is not None and seekable() else ffi.NULL
                io_calls.close = ffi.NULL
                io_calls.user = keep
                status = lib.wmc_document_open_io(io_calls, box, error)
        else:
            raise TypeError("source must be bytes, a path or a binary file object, not "
                            f"{type(source).__name__}")
        if name is not None:
            document.name = os.fsencode(name) if isinstance(name, str) else name
        if status != lib.WMC_OK:
            _raise(status, error, document.calls.failure if document.calls else None,
                   document.name)
        document.pointer = box[0]
        yield document
    finally:
        lib.wmc_document_close(document.pointer)
        if fd >= 0:
            os.close(fd)


def _run(document: _Document, code: int, options: Any, output: Optional[IO[bytes]]) -> bytes:
    """Converts an open document; its output, or b"" when written to output."""
    error = ffi.new("wmc_error **")
    if output is None:
        calls = _Calls(None)
        handle = ffi.new_handle(calls)
        status = lib.wmc_convert(document.pointer, code, options, _collect, handle, ffi.NULL,
                                 error)
    else:
        fd = _output_descriptor(output)
        if fd is not None:
            calls = _Calls(output)
            status = lib.wmc_convert_to_fd(document.pointer, code, options, fd, ffi.NULL, error)
        else:
            calls = _Calls(output)
            handle = ffi.new_handle(calls)
            status = lib.wmc_convert(document.pointer, code, options, _write, handle, ffi.NULL,
                                     error)
    if status != lib.WMC_OK:
        _raise(status, error, calls.failure or (document.calls and document.calls.failure),
               document.name)
    return b"".join(calls.chunks)


# ------------------------------------------------------------ the calls

def convert(source: Source, to: str = "text", *, output: Optional[IO[bytes]] = None,
            width: int = 80, encoding: str = "ISO-8859-1", unicode: bool = False,
            line_spacing: bool = False, lang: Optional[str] = None,
            page_size: str = "letter", name: Optional[str] = None,
            package_time: Optional[int] = None) -> Union[str, bytes, None]:
    """Converts a WordMARC document; returns what `wordmarc TO` writes.

    source: bytes, bytearray or memoryview, the document itself (read
      where it lies, not copied); a path (str or os.PathLike), opened
      once for reading; or a binary file object.  A file object that
      can seek is read whole from its start; one that cannot, from
      where it stands to its end.
    to: "text" (UTF-8 text laid out in columns), "html" (one standalone
      HTML5 page), "json" (metadata and text in one JSON object),
      "json-tika" (the same in Apache Tika's shape, `json --tika`),
      "meta" (the metadata as one JSON line), "odt" (an OpenDocument
      text) or "epub" (an EPUB 3 book).
    output: a binary file object to write the output to as it is made
      (None returns it).  A failed conversion leaves there what was
      written before the failure.
    width: text: the column to wrap at, 0 for one line a paragraph.
    encoding: the single-byte character set of the document's text, any
      name `wordmarc --encoding` takes (CP437, CP1252, ...).
    unicode: text: no-break spaces and special hyphens as those
      characters rather than a space and a hyphen.
    line_spacing: text: the line spacing as blank lines.
    lang: html, epub: the language tag ("en", "de-CH").
    page_size: odt: "letter" or "a4".
    name: html, epub: the title; json, meta: the "path" member.  For a
      path, the path as given; else as for standard input.
    package_time: odt, epub: the time the package's entries carry, in
      seconds since 1970; None for SOURCE_DATE_EPOCH when it is set,
      else now.

    Returns a str (text, html, json, json-tika, meta) or bytes (odt,
    epub), or None when output is given.  Options the format does not
    use (lang for text, say) are ignored.
    """
    code = _choice("to", to, _FORMAT_CODES)
    keep: List[Any] = []
    options = _options(keep, encoding=encoding, width=width, unicode=unicode,
                       line_spacing=line_spacing, lang=lang, page_size=page_size,
                       package_time=package_time)
    if output is not None:
        if isinstance(output, (str, bytes, os.PathLike)):
            raise TypeError("output must be a binary file object: open the file with "
                            "open(path, 'wb'), or leave output out to get the result")
        if not hasattr(output, "write"):
            raise TypeError(f"output must be a binary file object, not {type(output).__name__}")
        _check_binary(output, "output")
    with _opened(source, name) as document:
        options.name = _c_string("name", document.name, keep)
        made = _run(document, code, options, output)
    if output is not None:
        return None
    return made if to in _PACKAGES else made.decode("utf-8")


def meta(source: Source, *, encoding: str = "ISO-8859-1",
         name: Optional[str] = None) -> Dict[str, Any]:
    """The document's metadata: the JSON line of `wordmarc meta`, as a dict.

    The keys are the tool's: "path", "size", "wordmarc", "confidence",
    "reasons", "media_type", "encoding", "sha256", "damaged", "damage",
    "paragraphs", "words", "characters", "attributes", ... (see
    wordmarc(1)).  A file that is not WordMARC is an answer too
    ("wordmarc": False, the counts None); only an unreadable input
    raises.  source, encoding and name as for convert().
    """
    return json.loads(_meta_line(source, encoding, name))


def _meta_line(source: Source, encoding: str, name: Optional[str]) -> str:
    keep: List[Any] = []
    options = _options(keep, encoding=encoding)
    with _opened(source, name) as document:
        options.name = _c_string("name", document.name, keep)
        error = ffi.new("wmc_error **")
        calls = _Calls(None)
        handle = ffi.new_handle(calls)
        status = lib.wmc_convert(document.pointer, lib.WMC_FORMAT_META, options, _collect,
                                 handle, ffi.NULL, error)
        # The tool writes the line for a file that is not WordMARC as well,
        # and says so by its status; here the line is the answer.
        if status != lib.WMC_OK and not (status == lib.WMC_NOT_WORDMARC and calls.chunks):
            _raise(status, error, document.calls.failure if document.calls else None,
                   document.name)
        lib.wmc_error_free(error[0])
    return b"".join(calls.chunks).decode("utf-8")


def probe(source: Source, *, encoding: str = "ISO-8859-1") -> Dict[str, Any]:
    """Whether source is a WordMARC document, as `wordmarc probe` says it.

    Returns {"wordmarc": bool, "confidence": "certain", "likely", "weak"
    or "no", "media_type": "application/x-wordmarc" or what
    `file --mime-type` would call it, "reasons": [one phrase a finding]}.
    A file that is not WordMARC is an answer, not an error; only an
    unreadable input raises.  encoding says which bytes are text.
    """
    keep: List[Any] = []
    with _opened(source) as document:
        result = ffi.new("wmc_probe_result *")
        result.size = ffi.sizeof("wmc_probe_result")
        error = ffi.new("wmc_error **")
        status = lib.wmc_probe(document.pointer, _c_string("encoding", encoding, keep), result, error)
        if status != lib.WMC_OK:
            _raise(status, error, document.calls.failure if document.calls else None,
                   document.name)
        # The strings are the document's: copied before it closes.
        return {
            "wordmarc": bool(result.is_wordmarc),
            "confidence": _CONFIDENCE[result.confidence],
            "media_type": ffi.string(result.media_type).decode("utf-8"),
            "reasons": [ffi.string(result.reasons[i]).decode("utf-8")
                        for i in range(result.reason_count)],
        }
