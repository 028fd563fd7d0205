// SPDX-License-Identifier: MIT
// The C interface of libwordmarc-convert (include/wordmarc/convert.h) over
// the library's C++ entry, ConvertDocument and the metadata calls.  No C++
// exception leaves a call: every one becomes a wmc_status and a message.
#include "wordmarc/convert.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "convert/charset/charset_advice.h"
#include "convert/common/error.h"
#include "convert/common/output_buffer.h"
#include "convert/detect/judge_file.h"
#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "convert/formats/convert_document.h"
#include "convert/metadata/document_verdict.h"
#include "convert/metadata/metadata.h"
#include "convert/page/layout.h"
#include "convert/render/encoding.h"
#include "convert/render/html_renderer.h"
#include "convert/render/printable.h"

#define WMC_EXPORT __attribute__((visibility("default")))

struct wmc_error {
    wmc_status status;
    std::string message;
};

struct wmc_document {
    std::unique_ptr<wordmarc::convert::HostFileObject> file;
    void (*close)(void *user) = nullptr;
    void *user = nullptr;
    // What the last result points at, kept until the next call.
    std::string suggested;
    std::string damageReason;
    std::string mediaType;
    std::string encoding;
    std::string filterVersion;
    std::vector<std::string> strings;
    std::vector<const char *> pointers;
};

namespace wordmarc::convert {
namespace {

constexpr const char *kDefaultEncoding = "ISO-8859-1";
constexpr const char *kWordMarcType = "application/x-wordmarc";
constexpr const char *kUnknownType = "application/octet-stream";
constexpr const char *kEmptyType = "inode/x-empty";
// The name an input without one has in the outputs (a page's title, the
// JSON's path), as standard input has in the tool's, and in messages.
constexpr const char *kUnnamed = "-";
constexpr const char *kUnnamedInMessages = "the document";

// The editable formats cannot be had here.
class Unavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The filter, loaded once per process at the first call that needs it: by
// its SONAME, which the library's RUNPATH finds beside it.  A failure is
// kept and told again at every call.
struct LoadedFilter {
    std::unique_ptr<FilterLibrary> library;
    std::string error;
};

const FilterLibrary &Filter() {
    static std::once_flag once;
    static LoadedFilter loaded;
    std::call_once(once, [] {
        try {
            loaded.library = std::make_unique<FilterLibrary>("");
        } catch (const HostError &e) {
            loaded.error = e.what();
        }
    });
    if (!loaded.library) throw HostError(Status::FilterProblem, loaded.error);
    return *loaded.library;
}

wmc_status StatusOf(Status status) {
    switch (status) {
    case Status::Ok: return WMC_OK;
    case Status::NotWordMarc: return WMC_NOT_WORDMARC;
    case Status::Usage: return WMC_BAD_OPTION;
    case Status::CannotRead: return WMC_CANNOT_READ;
    case Status::FilterProblem: return WMC_FILTER_PROBLEM;
    case Status::OutOfMemory: return WMC_OUT_OF_MEMORY;
    case Status::CannotWrite:
    case Status::BrokenPipe: break;
    }
    return WMC_CANNOT_WRITE;
}

wmc_status Fail(wmc_error **error, wmc_status status, const std::string &message) {
    if (error) {
        // An error that cannot be made leaves *error null: the status still says it.
        *error = new (std::nothrow) wmc_error{status, std::string()};
        if (*error) {
            try {
                (*error)->message = message.empty() ? std::string("broken pipe") : message;
            } catch (...) {
                (*error)->status = WMC_OUT_OF_MEMORY;
            }
        }
    }
    return status;
}

// Runs `body`, turning what it throws into a status and an error.
template <typename Body>
wmc_status Guarded(wmc_error **error, Body body) {
    if (error) *error = nullptr;
    try {
        body();
        return WMC_OK;
    } catch (const Unavailable &e) {
        return Fail(error, WMC_UNAVAILABLE, e.what());
    } catch (const HostError &e) {
        return Fail(error, StatusOf(e.status()), e.what());
    } catch (const std::bad_alloc &) {
        return Fail(error, WMC_OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception &e) {
        return Fail(error, WMC_FILTER_PROBLEM, e.what());
    } catch (...) {
        return Fail(error, WMC_FILTER_PROBLEM, "an unknown failure");
    }
}

[[noreturn]] void BadArgument(const char *call, const char *what) {
    throw HostError(Status::Usage, std::string(call) + ": " + what);
}

// A caller's structure read or written only as far as its `size` says: the
// members a program built against an older header lacks keep their
// defaults, and none is written past its end.
template <typename Struct>
size_t SizeOf(const Struct *given) {
    return given->size < sizeof(Struct) ? given->size : sizeof(Struct);
}

// Copies the caller's `from` into `into`, as far as from->size reaches.
template <typename Struct>
void Receive(const Struct *from, Struct *into) {
    size_t size = SizeOf(from);
    if (size > sizeof into->size)
        std::memcpy(reinterpret_cast<char *>(into) + sizeof into->size,
                    reinterpret_cast<const char *>(from) + sizeof from->size,
                    size - sizeof from->size);
}

wmc_options OptionsFrom(const wmc_options *given) {
    wmc_options options;
    wmc_options_init(&options);
    if (given) Receive(given, &options);
    return options;
}

// Copies `value` into the caller's `to`, as far as to->size reaches.
template <typename Struct>
void Deliver(const Struct &value, Struct *to) {
    size_t size = SizeOf(to);
    if (size > sizeof to->size)
        std::memcpy(reinterpret_cast<char *>(to) + sizeof to->size,
                    reinterpret_cast<const char *>(&value) + sizeof value.size,
                    size - sizeof value.size);
}

wmc_confidence ConfidenceOf(Level level) { return static_cast<wmc_confidence>(level); }

wmc_damage DamageOf(Damage damage) {
    switch (damage) {
    case Damage::None: break;
    case Damage::CutShort: return WMC_DAMAGE_CUT_SHORT;
    case Damage::BadLength: return WMC_DAMAGE_BAD_LENGTH;
    case Damage::Trailing: return WMC_DAMAGE_TRAILING;
    }
    return WMC_DAMAGE_NONE;
}

// The document's input, read again from its start.
HostFileObject &Rewound(wmc_document *document) {
    HostFileObject &file = *document->file;
    file.setWatch(nullptr);
    file.hostFile()->seek(file.hostFile(), 0, 0);
    return file;
}

// Output handed to the caller's write function.
class CallbackOutput final : public OutputBuffer, public OutputMaker {
public:
    CallbackOutput(wmc_write_fn write, void *user) : write_(write), user_(user) {}
    OutputBuffer &Make() override { return *this; }
    void Commit() override { Flush(); }

private:
    void Drain(const char *data, size_t size) override {
        if (size > 0 && write_(user_, data, size) != 0)
            throw HostError(Status::CannotWrite, "the output: the write callback failed");
    }

    wmc_write_fn write_;
    void *user_;
};

// Output written into a descriptor.
class DescriptorOutput final : public OutputBuffer, public OutputMaker {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) {}
    OutputBuffer &Make() override { return *this; }
    void Commit() override { Flush(); }

private:
    void Drain(const char *data, size_t size) override {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw HostError(Status::CannotWrite,
                                "the output: cannot write: " + ErrnoText(errno));
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
    }

    int fd_;
};

// The character set a conversion that wrote undefined characters could
// have used instead, judged on the document itself; "" for none.
std::string SuggestedFor(HostFileObject &file, const UndefinedTally &tally) {
    if (tally.count == 0) return std::string();
    const char *name = SuggestCharset(tally.values, [&file](const Printable &p) {
        Verdict verdict;
        return JudgeFileObject(file, p, &verdict) ? verdict.printableBytes : size_t{0};
    });
    return name ? name : "";
}

// The value a caller put in an enumeration, read as the int it is passed
// as: a C caller may pass any int, and loading one outside the
// enumeration's values as the enumeration is undefined in C++.
template <typename Enum>
int ValueOf(const Enum &given) {
    static_assert(sizeof(Enum) == sizeof(int), "C enumerations are passed as int");
    int value;
    std::memcpy(&value, &given, sizeof value);
    return value;
}

void Convert(wmc_document *document, const wmc_format &givenFormat, const wmc_options *given,
             OutputMaker &output, wmc_report *report) {
    if (!document) BadArgument("wmc_convert", "the document is NULL");
    const int format = ValueOf(givenFormat);
    const wmc_options options = OptionsFrom(given);
    RenderOptions render;
    switch (format) {
    case WMC_FORMAT_TEXT: render.format = Format::Text; break;
    case WMC_FORMAT_HTML: render.format = Format::Html; break;
    case WMC_FORMAT_JSON: render.format = Format::Json; break;
    case WMC_FORMAT_JSON_TIKA:
        render.format = Format::Json;
        render.json = JsonShape::Tika;
        break;
    case WMC_FORMAT_ODT: render.format = Format::Odt; break;
    case WMC_FORMAT_EPUB: render.format = Format::Epub; break;
    case WMC_FORMAT_META: break;
    default:
        throw HostError(Status::Usage,
                        "wmc_convert: " + std::to_string(format) + " is not a format");
    }
    const int page = ValueOf(options.page_size);
    if (page != WMC_PAGE_LETTER && page != WMC_PAGE_A4)
        throw HostError(Status::Usage,
                        "page_size: " + std::to_string(page) + " is not a page size");
    const std::string lang = options.lang ? options.lang : "";
    if (!lang.empty() && !IsLanguageTag(lang))
        throw HostError(Status::Usage,
                        "lang: '" + lang + "' is not a language tag (such as en or de-CH)");
    // The tool's --width takes 0 to the layout's widest line; the library
    // refuses what the tool refuses rather than narrowing it unasked.
    if (format == WMC_FORMAT_TEXT && options.width > static_cast<unsigned>(Layout::kMaxWidth))
        throw HostError(Status::Usage, "width: " + std::to_string(options.width) +
                                           " is more than " + std::to_string(Layout::kMaxWidth) +
                                           " columns");
    render.width = options.width;
    render.specials = options.unicode ? SpecialChars::Unicode : SpecialChars::Searchable;
    render.spacing = options.line_spacing ? LineSpacing::BlankLines : LineSpacing::Ignored;
    render.lang = lang;
    render.page = page == WMC_PAGE_A4 ? PageSize::A4 : PageSize::Letter;
    render.packageTime = options.package_time;
    const std::string name = options.name ? options.name : kUnnamed;
    CharTable chars(options.encoding ? options.encoding : kDefaultEncoding);
    const FilterLibrary &filter = Filter();
    if (format != WMC_FORMAT_META) {
        try {
            RequireFormat(render.format);
        } catch (const HostError &e) {
            if (e.status() != Status::FilterProblem && e.status() != Status::Usage) throw;
            // Said as unavailable, not as a fault of the filter.
            throw Unavailable(e.what());
        }
    }
    HostFileObject &file = Rewound(document);
    file.setPath(options.name ? options.name : kUnnamedInMessages);
    wmc_report found{};
    found.size = sizeof found;
    if (format == WMC_FORMAT_META) {
        DocumentMetadata meta = ReadMetadata(filter, chars, file, name);
        OutputBuffer &out = output.Make();
        out.Write("{" + MetadataMembers(meta) + "}\n");
        output.Commit();
        found.bytes_written = out.written();
        found.confidence = ConfidenceOf(meta.verdict.judged.level);
        if (meta.framingKnown) {
            found.damage = DamageOf(meta.framing.damage);
            found.damage_offset = meta.framing.offset;
            document->damageReason = meta.framing.reason;
        }
    } else {
        const Printable printable = PrintableIn(chars);
        ConversionFacts facts;
        facts.judgeWith = &printable;
        UndefinedTally tally = ConvertDocument(filter, chars, render, file, name, output, &facts);
        found.bytes_written = facts.bytesOut;
        found.undefined_chars = tally.count;
        found.confidence = ConfidenceOf(facts.level);
        if (facts.framingKnown) {
            found.damage = DamageOf(facts.framing.damage);
            found.damage_offset = facts.framing.offset;
            document->damageReason = facts.framing.reason;
        }
        document->suggested = SuggestedFor(file, tally);
    }
    found.truncated = file.truncated() ? 1 : 0;
    if (report) {
        found.suggested_encoding = document->suggested.empty() ? nullptr
                                                               : document->suggested.c_str();
        found.damage_reason = document->damageReason.c_str();
        Deliver(found, report);
    }
}

// The strings of a list result, kept in the document.
const char *const *Keep(wmc_document *document, const std::vector<std::string> &list) {
    document->strings = list;
    document->pointers.clear();
    for (const std::string &s : document->strings) document->pointers.push_back(s.c_str());
    document->pointers.push_back(nullptr);
    return document->pointers.data();
}

const char *MediaTypeOf(bool wordmarc, const HostFileObject &file) {
    return wordmarc ? kWordMarcType : file.fullSize() == 0 ? kEmptyType : kUnknownType;
}

template <typename Make>
wmc_status Open(wmc_document **document, wmc_error **error, Make make) {
    if (document) *document = nullptr;
    return Guarded(error, [&] {
        if (!document) BadArgument("wmc_document_open", "the document pointer is NULL");
        auto made = std::make_unique<wmc_document>();
        made->file = make();
        *document = made.release();
    });
}

}  // namespace
}  // namespace wordmarc::convert

using namespace wordmarc::convert;

extern "C" {

WMC_EXPORT const char *wmc_version(void) { return WORDMARC_VERSION_STRING; }

WMC_EXPORT wmc_status wmc_error_status(const wmc_error *error) {
    return error ? error->status : WMC_OK;
}

WMC_EXPORT const char *wmc_error_message(const wmc_error *error) {
    return error ? error->message.c_str() : "";
}

WMC_EXPORT void wmc_error_free(wmc_error *error) { delete error; }

WMC_EXPORT wmc_status wmc_document_open_memory(const void *data, size_t size,
                                               wmc_document **document, wmc_error **error) {
    return Open(document, error, [&] {
        if (!data && size > 0) BadArgument("wmc_document_open_memory", "the data are NULL");
        return std::make_unique<HostFileObject>(data, size, kUnnamedInMessages);
    });
}

WMC_EXPORT wmc_status wmc_document_open_fd(int fd, wmc_document **document, wmc_error **error) {
    return Open(document, error, [&] {
        if (fd < 0) BadArgument("wmc_document_open_fd", "the descriptor is negative");
        return std::make_unique<HostFileObject>(HostFileObject::FromDescriptor{}, fd,
                                                kUnnamedInMessages);
    });
}

WMC_EXPORT wmc_status wmc_document_open_io(const wmc_io *io, wmc_document **document,
                                           wmc_error **error) {
    wmc_io given{};
    given.size = sizeof given;
    if (io) Receive(io, &given);
    wmc_status status = Open(document, error, [&] {
        if (!given.read) BadArgument("wmc_document_open_io", "no read callback");
        ReadSource source;
        source.read = given.read;
        source.seek = given.seek;
        source.user = given.user;
        return std::make_unique<HostFileObject>(source, kUnnamedInMessages);
    });
    if (status == WMC_OK) {
        (*document)->close = given.close;
        (*document)->user = given.user;
    }
    return status;
}

WMC_EXPORT void wmc_document_close(wmc_document *document) {
    if (!document) return;
    document->file.reset();
    if (document->close) document->close(document->user);
    delete document;
}

WMC_EXPORT void wmc_options_init_sized(wmc_options *options, size_t size) {
    if (!options || size <= sizeof options->size) return;
    wmc_options defaults;
    std::memset(&defaults, 0, sizeof defaults);
    defaults.size = std::min(size, sizeof defaults);
    defaults.encoding = nullptr;
    defaults.width = kDefaultWidth;
    defaults.lang = nullptr;
    defaults.name = nullptr;
    defaults.page_size = WMC_PAGE_LETTER;
    defaults.package_time = -1;
    std::memcpy(options, &defaults, defaults.size);
}

WMC_EXPORT wmc_status wmc_convert(wmc_document *document, wmc_format format,
                                  const wmc_options *options, wmc_write_fn write_fn, void *user,
                                  wmc_report *report, wmc_error **error) {
    return Guarded(error, [&] {
        if (!write_fn) BadArgument("wmc_convert", "the write callback is NULL");
        CallbackOutput output(write_fn, user);
        Convert(document, format, options, output, report);
    });
}

WMC_EXPORT wmc_status wmc_convert_to_fd(wmc_document *document, wmc_format format,
                                        const wmc_options *options, int fd, wmc_report *report,
                                        wmc_error **error) {
    return Guarded(error, [&] {
        if (fd < 0) BadArgument("wmc_convert_to_fd", "the descriptor is negative");
        DescriptorOutput output(fd);
        Convert(document, format, options, output, report);
    });
}

WMC_EXPORT wmc_status wmc_probe(wmc_document *document, const char *encoding,
                                wmc_probe_result *result, wmc_error **error) {
    return Guarded(error, [&] {
        if (!document) BadArgument("wmc_probe", "the document is NULL");
        if (!result) BadArgument("wmc_probe", "the result is NULL");
        const Printable printable = PrintableIn(CharTable(encoding ? encoding : kDefaultEncoding));
        HostFileObject &file = Rewound(document);
        file.setPath(kUnnamedInMessages);
        DocumentVerdict verdict = JudgeDocument(Filter(), file, printable);
        wmc_probe_result found{};
        found.size = sizeof found;
        found.is_wordmarc = verdict.wordmarc ? 1 : 0;
        found.confidence = ConfidenceOf(verdict.judged.level);
        document->mediaType = MediaTypeOf(verdict.wordmarc, file);
        found.media_type = document->mediaType.c_str();
        found.reason_count = verdict.judged.reasons.size();
        found.reasons = Keep(document, verdict.judged.reasons);
        Deliver(found, result);
    });
}

WMC_EXPORT wmc_status wmc_read_meta(wmc_document *document, const char *encoding, wmc_meta *meta,
                                    wmc_error **error) {
    return Guarded(error, [&] {
        if (!document) BadArgument("wmc_read_meta", "the document is NULL");
        if (!meta) BadArgument("wmc_read_meta", "the result is NULL");
        CharTable chars(encoding ? encoding : kDefaultEncoding);
        HostFileObject &file = Rewound(document);
        file.setPath(kUnnamedInMessages);
        DocumentMetadata read = ReadMetadata(Filter(), chars, file, kUnnamed);
        wmc_meta found{};
        found.size = sizeof found;
        found.input_size = read.size;
        std::strncpy(found.sha256, read.sha256.c_str(), sizeof found.sha256 - 1);
        found.is_wordmarc = read.verdict.wordmarc ? 1 : 0;
        found.confidence = ConfidenceOf(read.verdict.judged.level);
        document->mediaType = MediaTypeOf(read.verdict.wordmarc, file);
        found.media_type = document->mediaType.c_str();
        document->encoding = read.encoding;
        found.encoding = document->encoding.c_str();
        found.read = read.read ? 1 : 0;
        if (read.read) {
            found.paragraphs = read.text.paragraphs;
            found.words = read.text.words;
            found.characters = read.text.characters;
            found.rulers = read.text.rulers;
            found.aligned_tabs = read.text.alignedTabs ? 1 : 0;
            found.unmapped_bytes = read.unmappedBytes;
        }
        found.attribute_count = read.read ? read.text.attributes.size() : 0;
        found.attributes = Keep(document,
                                read.read ? read.text.attributes : std::vector<std::string>());
        document->damageReason = read.framingKnown ? read.framing.reason : std::string();
        if (read.framingKnown) {
            found.damage = DamageOf(read.framing.damage);
            found.damage_offset = read.framing.offset;
        }
        found.damage_reason = document->damageReason.c_str();
        document->filterVersion = read.filterVersion;
        found.filter_version = document->filterVersion.c_str();
        Deliver(found, meta);
    });
}

}  // extern "C"
