// SPDX-License-Identifier: MIT
// The tool's side of driving one document through the filter: the
// sink's routines and user values, and every fault of the filter or the
// file as a HostError.  The order of the entry points is the shared
// driver's.
#ifndef WORDMARC_CONVERT_DRIVER_DOCUMENT_H
#define WORDMARC_CONVERT_DRIVER_DOCUMENT_H

#include <cstdint>
#include <string>

#include "convert/common/sha256.h"

#include "convert/driver/filter_library.h"
#include "convert/driver/host_file.h"
#include "convert/driver/sink.h"
#include "convert/driver/filter_driver.h"

namespace wordmarc::convert {

struct DriveOptions {
    // After every read call but the last, save the position and the
    // reading state, release the stream and the record, and build new ones
    // over the same file from the saved state.
    bool resume = false;
    // A conversion that takes more read calls than this is stopped as a
    // filter fault; 0 for no limit.  Each read call ends at a break, so a
    // sound filter needs at most one per input byte and a few more.
    uint64_t maxReadCalls = 0;
};

// Takes the checksum of the bytes a conversion reads (InputWatch::bytes).
class ChecksumWatcher : public wordmarc::convert::ByteWatcher {
public:
    // A new reading: what was taken is thrown away (Finish starts afresh).
    void Restart() override { sum_.Finish(); }
    void Take(const uint8_t *data, size_t size) override { sum_.Update(data, size); }
    std::string Hex() { return sum_.Finish(); }

private:
    Sha256Stream sum_;
};

class Document : private wordmarc::convert::DriverClient {
public:
    Document(const FilterLibrary &filter, HostFileObject &file, Sink &sink);
    ~Document();  // releases whatever is still held
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // The steps of the shared driver (convert/driver/filter_driver.h).  Open
    // returns XfStreamOpen's result, 0 when the file is WordMARC, and throws
    // HostError (CannotRead) when a read of the file failed, whatever the
    // result; a failed allocation or seek throws as well.
    int16_t Open();
    void Section();
    bool ReadOnce();
    uint32_t Rebuild();  // returns the position reading resumes at
    void Close();

    // Open, Section and reads to the end.  Returns false (and reads
    // nothing) when the file is not WordMARC.  When the file has a watch
    // (HostFileObject::setWatch), the bytes the filter reads are watched,
    // the rest of the file is read after the end of the document, and the
    // watch gets the framing verdict of the whole file.
    bool Convert(const DriveOptions &options);

private:
    void SetUp();  // XfAllocProc, XfLocalUp, routines, user values
    // Throws the HostError of a rebuild that failed at `position`.
    [[noreturn]] void RebuildFailed(wordmarc::convert::RebuildResult result, uint32_t position);

    // What the driver asks of the tool.
    void InstallRoutines(XfSetSoRtnEntry setSoRtn, FilterProc *proc) override;
    void InstallRunRoutine(XfSetRunRoutineEntry setRunRoutine, FilterProc *proc) override;
    void UserValues(uint32_t *user1, uint32_t *user2) const override;
    void CheckCalls(const char *after) override;  // throws what the routines left behind
    void CheckFile() override;  // throws CannotRead once a read of the file has failed
    void BeforeRead() override;
    bool InputEnded() const override { return sink_.endAnswered; }
    void Resumed(uint32_t position) override { sink_.OnResumed(position); }

    HostFileObject &file_;
    Sink &sink_;
    SinkRegistration registration_;
    wordmarc::convert::FilterDriver driver_;
};

}  // namespace wordmarc::convert

#endif
