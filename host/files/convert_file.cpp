// SPDX-License-Identifier: MIT
#include "host/files/convert_file.h"
#include "host/files/open_input.h"

#include <memory>

#include "host/files/warnings.h"

namespace wordmarc::host {

namespace {

// The output at its place, made when the conversion first asks for it.
class PlacedOutput final : public OutputMaker {
public:
    explicit PlacedOutput(const OutputPlace &place) : place_(place) {}
    OutputBuffer &Make() override {
        if (!out_) out_ = std::make_unique<Output>(place_);
        return *out_;
    }
    void Commit() override {
        Make();
        out_->Commit();
    }
    // After Commit, with OutputPlace::digest: the SHA-256 of the bytes.
    std::string sha256() const { return out_ ? out_->sha256() : std::string(); }

private:
    const OutputPlace &place_;
    std::unique_ptr<Output> out_;
};

UndefinedTally ConvertOpened(const FilterLibrary &filter, const CharTable &chars,
                             const RenderOptions &render, HostFileObject &file,
                             const std::string &input, const OutputPlace &output,
                             ConversionFacts *facts) {
    WarnIfTruncated(file);
    PlacedOutput placed(output);
    UndefinedTally tally = ConvertDocument(filter, chars, render, file, input, placed, facts);
    if (facts) facts->outputSha256 = placed.sha256();
    return tally;
}

}  // namespace

UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, const std::string &input,
                           const OutputPlace &output, ConversionFacts *facts) {
    // An editable format that cannot be had is said before any input is read.
    RequireFormat(render.format);
    std::unique_ptr<HostFileObject> opened = OpenInput(input);
    HostFileObject &file = *opened;
    return ConvertOpened(filter, chars, render, file, input, output, facts);
}

UndefinedTally ConvertFile(const FilterLibrary &filter, const CharTable &chars,
                           const RenderOptions &render, HostFileObject &file,
                           const std::string &input, const OutputPlace &output,
                           ConversionFacts *facts) {
    RequireFormat(render.format);
    return ConvertOpened(filter, chars, render, file, input, output, facts);
}

}  // namespace wordmarc::host
