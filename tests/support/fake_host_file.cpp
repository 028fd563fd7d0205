// SPDX-License-Identifier: MIT
#include "tests/support/fake_host_file.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace wordmarc::test {

// Serves file reads, seeks and tells out of a byte vector through a table of function pointers,
// and logs what was asked and answered. The constructor fills the table; the static callbacks
// receive just a HostFile pointer, turn it back into the fake with Self, and work on the shared
// position_. Each callback settles its outcome in an IoCall and hands that to Record, which stores
// it and also writes its line to the trace sink if one is set.
std::string IoCall::Line() const {
    auto written = [this] { return wrote ? std::to_string(value) : std::string("-"); };
    switch (kind) {
    case Kind::Read:
        return "io read " + std::to_string(size) + " -> " + std::to_string(result) + " " +
               written();
    case Kind::Seek:
        return "io seek " + std::to_string(origin) + " " + std::to_string(value) + " -> " +
               std::to_string(result);
    case Kind::Tell: return "io tell -> " + written();
    }
    return "io ?";
}

FakeHostFile::FakeHostFile(Bytes data) : data_(std::move(data)) {
    embedded_.file.reserved1 = nullptr;
    embedded_.file.read = &Read;
    embedded_.file.reserved3 = nullptr;
    embedded_.file.seek = &Seek;
    embedded_.file.tell = &Tell;
    // The table holds this object's own address, so a copied or moved fake would send its
    // callbacks to the old one.
    embedded_.self = this;
}

FakeHostFile &FakeHostFile::Self(HostFile *file) {
    // A pointer to a standard-layout struct converts to and from a pointer to its first member, so
    // `file` must stay first in Embedded.
    static_assert(std::is_standard_layout_v<Embedded>, "HostFile must convert back");
    return *reinterpret_cast<Embedded *>(file)->self;
}

void FakeHostFile::Record(const IoCall &call) {
    calls_.push_back(call);
    if (trace_ != nullptr) trace_->push_back(call.Line());
}

std::vector<std::string> FakeHostFile::Log() const {
    std::vector<std::string> lines;
    lines.reserve(calls_.size());
    for (const IoCall &call : calls_) lines.push_back(call.Line());
    return lines;
}

int FakeHostFile::CountCalls(IoCall::Kind kind) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [kind](const IoCall &c) { return c.kind == kind; }));
}

int32_t FakeHostFile::Read(HostFile *file, uint8_t *buffer, uint32_t size, uint32_t *count) {
    FakeHostFile &self = Self(file);
    int call = ++self.readCalls_;
    IoCall record;
    record.kind = IoCall::Kind::Read;
    record.size = size;

    // Checked before the schedule is touched: a failing read uses up no schedule entry and leaves
    // the position alone, but still counts as a call.
    auto failure = self.failedReads_.find(call);
    if (failure != self.failedReads_.end()) {
        record.result = -1;
        record.wrote = failure->second.has_value();
        if (record.wrote) {
            record.value = *failure->second;
            *count = record.value;
        }
        self.Record(record);
        return -1;
    }

    uint32_t limit = size;
    if (self.readLimit_ != 0) limit = std::min(limit, self.readLimit_);
    // The smallest bound wins: size 2048, read limit 100 and schedule entry 10 give at most 10
    // bytes.
    if (!self.schedule_.empty()) {
        limit = std::min(limit, self.schedule_.front());
        self.schedule_.pop_front();
    }
    // A seek or a shorter SetData can leave the position past the end, where the unsigned
    // subtraction would wrap.
    uint32_t available = self.position_ < self.data_.size()
                             ? static_cast<uint32_t>(self.data_.size()) - self.position_
                             : 0;
    uint32_t n = std::min(limit, available);
    if (n > 0) std::memcpy(buffer, self.data_.data() + self.position_, n);
    self.position_ += n;
    // Only the reported count is inflated; the position moves by the n bytes copied, and a read
    // without data still reports 0.
    record.value = n > 0 ? n + self.overReport_ : 0;
    *count = record.value;
    self.Record(record);
    return 0;
}

int32_t FakeHostFile::Seek(HostFile *file, int32_t origin, uint32_t offset) {
    FakeHostFile &self = Self(file);
    int call = ++self.seekCalls_;
    IoCall record;
    record.kind = IoCall::Kind::Seek;
    record.origin = origin;
    record.value = offset;
    // Only origin 0 is supported. The offset is not checked against the data size.
    bool fails = self.seeksFail_ || self.failedSeeks_.count(call) != 0 || origin != 0;
    record.result = fails ? -1 : 0;
    if (!fails) self.position_ = offset;
    self.Record(record);
    return record.result;
}

int32_t FakeHostFile::Tell(HostFile *file, uint32_t *position) {
    FakeHostFile &self = Self(file);
    IoCall record;
    record.kind = IoCall::Kind::Tell;
    if (self.tellWritesNothing_) {
        record.wrote = false;
        record.result = -1;
    } else {
        record.value = self.position_;
        *position = self.position_;
    }
    self.Record(record);
    return record.result;
}

}  // namespace wordmarc::test
