// SPDX-License-Identifier: MIT
// The entry point of wordmarc-editable.so: makes one package and turns
// every failure into a status and a line for the tool.
#include <new>

#include "common/error.h"
#include "editable/editable_job.h"
#include "editable/epub_writer.h"
#include "editable/odt_writer.h"

extern "C" __attribute__((visibility("default"))) void wordmarc_make_editable(
    const wmhost::EditableJob *job, wmhost::EditableOutcome *outcome) {
    using wmhost::Status;
    try {
        wordmarc::ParseOptions options;
        options.encoding = job->encoding;
        options.pageSize = job->page == wmhost::EditablePage::A4 ? wordmarc::PageSize::A4
                                                                 : wordmarc::PageSize::Letter;
        outcome->package = job->format == wmhost::EditableFormat::Odt
                               ? wmhost::MakeOdt(*job->filter, *job->file, options)
                               : wmhost::MakeEpub(*job->filter, *job->file, options);
        outcome->status = 0;
    } catch (const wmhost::HostError &e) {
        outcome->package.clear();
        outcome->status = static_cast<int>(e.status());
        outcome->message = e.what();
    } catch (const std::bad_alloc &) {
        outcome->package = std::string();
        outcome->status = static_cast<int>(Status::OutOfMemory);
        outcome->message = job->file->path() + ": out of memory";
    } catch (const std::exception &e) {
        outcome->package.clear();
        outcome->status = static_cast<int>(Status::FilterProblem);
        outcome->message = job->file->path() + ": " + e.what();
    }
}
