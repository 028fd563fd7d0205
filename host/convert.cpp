#include "convert.h"

#include "document.h"
#include "error.h"
#include "html_renderer.h"
#include "layout.h"
#include "output.h"
#include "text_renderer.h"

namespace wmhost {

const char *ExtensionOf(Format format) {
    return format == Format::Html ? ".html" : ".txt";
}

namespace {

std::string BaseName(const std::string &path) {
    std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Drive(const FilterLibrary &filter, HostFileObject &file, Layout &layout) {
    DriveOptions options;
    // Every read call ends at a break that takes at least one byte, and at
    // the end; more calls than that mean a faulty filter.
    options.maxReadCalls = static_cast<uint64_t>(file.size()) + 16;
    Document document(filter, file, layout);
    if (!document.Convert(options))
        throw HostError(Status::NotWordMarc, file.path() + ": not a WordMARC document");
}

}  // namespace

void ConvertFile(const FilterLibrary &filter, const CharTable &chars, Format format,
                 const std::string &input, const std::string &output) {
    HostFileObject file(input);
    Output out(output);
    if (format == Format::Text) {
        TextRenderer renderer(out, chars);
        Layout layout(renderer);
        Drive(filter, file, layout);
    } else {
        // Nothing reaches the output before the open has succeeded: the
        // page head stays in the buffer until then.
        HtmlRenderer renderer(out, chars, BaseName(input));
        Layout layout(renderer);
        Drive(filter, file, layout);
        renderer.Finish();
    }
    out.Commit();
}

}  // namespace wmhost
