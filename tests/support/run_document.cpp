// SPDX-License-Identifier: MIT
#include "tests/support/run_document.h"

#include <array>

#include "tests/support/recording_host.h"

namespace wordmarc::test {

namespace {

struct Document {
    FilterProc *proc = nullptr;
    LocalStream *stream = nullptr;
};

// Returns false, with a "!" line, when there is no memory for either block.
bool Build(FakeHostFile &file, RecordingHost &host, Document &doc) {
    doc.proc = XfAllocProc();
    if (doc.proc == nullptr) {
        host.Add("! XfAllocProc gave null");
        return false;
    }
    XfLocalUp(file.host(), &doc.stream, doc.proc);
    if (doc.stream == nullptr) {
        host.Add("! XfLocalUp gave a null stream");
        return false;
    }
    host.Install(doc.proc);
    return true;
}

void Release(Document &doc) {
    HostFile *ignored = nullptr;
    if (doc.stream != nullptr) XfLocalDown(doc.stream, &ignored);
    if (doc.proc != nullptr) XfFreeProc(doc.proc);
    doc = Document{};
}

}  // namespace

std::vector<std::string> RunDocument(FakeHostFile &file, const RunOptions &options,
                                     RunCalls *runCalls) {
    RecordingHost host;
    host.SetAnswers(options.answers);
    host.SetRuns(options.runs);
    if (options.readLimit != 0) file.SetReadLimit(options.readLimit);
    if (options.io) host.TraceIo(file);

    Document doc;
    if (Build(file, host, doc)) {
        FileDescription description{};
        int16_t opened = XfStreamOpen(doc.stream, nullptr, nullptr, &description, doc.proc);
        host.Add("open " + std::to_string(opened));
        if (opened == 0) {
            XfStreamSection(doc.stream, doc.proc);
            for (int call = 1;; ++call) {
                if (call > options.maxReadCalls) {
                    host.Add("! no end of input after " + std::to_string(options.maxReadCalls) +
                             " read calls");
                    break;
                }
                host.Add("read");
                host.Rearm();
                XfStreamRead(doc.stream, doc.proc);
                if (host.endAnswered()) break;
                if (!options.resume) continue;

                uint32_t position = 0;
                XfStreamTell(doc.stream, &position);
                std::array<uint8_t, SavedStateSize> state{};
                XfGetData(state.data(), doc.proc);
                Release(doc);
                if (!Build(file, host, doc)) break;
                XfSetData(state.data(), doc.proc);
                XfStreamSeek(doc.stream, &position);
                host.Add("resume " + std::to_string(position));
            }
        }
    }
    Release(doc);
    file.SetTrace(nullptr);
    if (runCalls) *runCalls = RunCalls{host.runCalls(), host.longRuns()};
    return host.TakeLines();
}

std::vector<std::string> RunDocument(const Bytes &document, const RunOptions &options) {
    FakeHostFile file(document);
    return RunDocument(file, options);
}

}  // namespace wordmarc::test
