// SPDX-License-Identifier: MIT
// The entry points of wordmarc-editable.so: the OpenDocument writer, which
// turns every failure into a status and a line for the tool, and the zip
// writer the tool's EPUB is written with.
#include <new>

#include "convert/common/error.h"
#include "convert/editable/editable_job.h"
#include "convert/editable/odt_stream.h"
#include "convert/editable/zip_writer.h"

namespace wordmarc::convert {

namespace {

template <typename Make>
void Guarded(const EditableJob *job, EditableOutcome *outcome, Make make) {
    try {
        make();
        outcome->status = 0;
    } catch (const HostError &e) {
        outcome->status = static_cast<int>(e.status());
        outcome->message = e.what();
    } catch (const std::bad_alloc &) {
        outcome->status = static_cast<int>(Status::OutOfMemory);
        outcome->message = job->file->path() + ": out of memory";
    } catch (const std::exception &e) {
        outcome->status = static_cast<int>(Status::FilterProblem);
        outcome->message = job->file->path() + ": " + e.what();
    }
}

void MakeOdtEntry(const EditableJob *job, ByteSink *out, EditableOutcome *outcome) {
    Guarded(job, outcome, [&] { WriteOdt(*job, *out); });
}

PackageWriter *NewPackage(ByteSink *out, int64_t time) {
    try {
        return new ZipWriter(*out, time);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

constexpr EditableModule kModule{MakeOdtEntry, NewPackage};

}  // namespace

}  // namespace wordmarc::convert

extern "C" __attribute__((visibility("default"))) const wordmarc::convert::EditableModule *
wordmarc_editable_module() {
    return &wordmarc::convert::kModule;
}
