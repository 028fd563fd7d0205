#include "page/layout.h"

#include <algorithm>
#include <cstring>

namespace wmhost {

namespace {

uint8_t AttrBitFor(int32_t id) {
    switch (id) {
    case 2: return kAttrUnderline;
    case 3: return kAttrItalic;
    case 4: return kAttrBold;
    case 10: return kAttrSuperscript;
    case 11: return kAttrSubscript;
    case 12: return kAttrOverstrike;
    default: return 0;
    }
}

int ColumnOf(int32_t hostUnits) {
    if (hostUnits <= 0) return 0;
    int32_t column = hostUnits / HostUnitsPerColumn;
    return column > Layout::kMaxPadColumn ? Layout::kMaxPadColumn : static_cast<int>(column);
}

}  // namespace

void Layout::StartLine() {
    lineStarted_ = true;
    UpdateDirect();
    FlushBatch();
    writer_.LineStart(halfLines_, paraMode_);
    if (indentColumns_ > column_) {
        writer_.Spaces(static_cast<size_t>(indentColumns_ - column_));
        column_ = indentColumns_;
    }
}

void Layout::Put(const Cell &cell) {
    if (!lineStarted_) StartLine();
    if (aligning_) {
        segment_.push_back(cell);
        // A segment longer than the widest padded line cannot be placed
        // better than where it starts; bound what is held.
        if (segment_.size() > static_cast<size_t>(kMaxPadColumn)) ResolveAligned();
        return;
    }
    if (directOut_) {
        writer_.Cells(&cell, 1);  // the direct writer keeps no batch
    } else {
        batch_[batched_++] = cell;
        if (batched_ == kBatch) FlushBatch();
    }
    ++column_;
}

void Layout::ResolveAligned() {
    if (!aligning_) return;
    aligning_ = false;
    UpdateDirect();
    FlushBatch();
    size_t at = segment_.size();
    for (size_t i = 0; i < segment_.size(); ++i) {
        if (segment_[i].code == alignChar_) {
            at = i;
            break;
        }
    }
    // The alignment character goes on the stop; without one, the text ends
    // just before it.
    int start = alignColumn_ - static_cast<int>(at);
    if (start > column_) {
        writer_.Spaces(static_cast<size_t>(start - column_));
        column_ = start;
    }
    if (!segment_.empty()) writer_.Cells(segment_.data(), segment_.size());
    column_ += static_cast<int>(segment_.size());
    segment_.clear();
}

void Layout::EndLine() {
    if (!lineStarted_) writer_.LineStart(halfLines_, paraMode_);
    ResolveAligned();
    FlushBatch();
    writer_.LineEnd(halfLines_, paraMode_);
    column_ = 0;
    lineStarted_ = false;
    UpdateDirect();
}

void Layout::Tab() {
    if (!lineStarted_) StartLine();
    ResolveAligned();
    const Stop *next = nullptr;
    for (const Stop &stop : stops_) {
        if (stop.column > column_ && (!next || stop.column < next->column)) next = &stop;
    }
    int target = next ? next->column
                      : (column_ / kDefaultTabWidth + 1) * kDefaultTabWidth;
    if (target > kMaxPadColumn) target = kMaxPadColumn;
    if (next && next->aligned && target > column_) {
        aligning_ = true;
        UpdateDirect();
        alignColumn_ = target;
        alignChar_ = next->alignChar;
        return;
    }
    int pad = target > column_ ? target - column_ : 1;
    FlushBatch();
    writer_.Spaces(static_cast<size_t>(pad));
    column_ += pad;
}

const char Layout::kKind = 0;

uint16_t Layout::FastChar(uint16_t character, uint32_t user1, uint32_t user2) {
    // The common case, with nothing to save and nothing to call: the user
    // values are those of this thread's current sink, which is a Layout in
    // the middle of a line.
    uint64_t key = static_cast<uint64_t>(user2) << 32 | user1;
    Sink *sink = detail::tFast;
    if (key == detail::tFastKey && sink && sink->sinkKind == &kKind) {
        Layout *self = static_cast<Layout *>(sink);
        if (character < 256 && self->runLen_ < self->runCap_) {
            self->run_[self->runLen_++] = static_cast<uint8_t>(character);
            return 0;
        }
        if (self->direct_) {
            // The run is full, or the code is not a byte: the slow path.
        } else if (self->lineStarted_ && !self->aligning_ && self->batched_ < kBatch - 1) {
            // A character after an error goes into the batch too; the batch
            // goes nowhere once the writer has failed.
            self->batch_[self->batched_++] = Cell{character, self->attrs_};
            ++self->column_;
            return 0;
        }
    }
    return SlowChar(character, user1, user2);
}

void Layout::WriteRun() {
    Output &out = *directOut_;
    // Room for the widest glyph of every byte, so the loop needs no checks.
    out.Reserve(sizeof(Glyph::text) * runLen_);
    char *cursor = out.Cursor();
    const uint8_t *next = run_;
    const uint8_t *end = run_ + runLen_;
    while (next != end) {
        const uint8_t *plain = next;
        while (next != end && verbatim_[*next]) ++next;
        std::memcpy(cursor, plain, static_cast<size_t>(next - plain));
        cursor += next - plain;
        if (next == end) break;
        // The glyph's full 8 bytes are copied; the cursor moves by its size.
        const Glyph &g = directGlyphs_[*next++];
        std::memcpy(cursor, g.text, sizeof g.text);
        cursor += g.size;
    }
    out.Advance(static_cast<size_t>(cursor - out.Cursor()));
    column_ += static_cast<int>(runLen_);
    runLen_ = 0;
}

__attribute__((noinline)) uint16_t Layout::SlowChar(uint16_t character, uint32_t user1,
                                                    uint32_t user2) {
    if (Sink *sink = FindSink(user1, user2)) DeliverChar(sink, character);
    return 0;
}

void Layout::OnChar(uint16_t character) {
    FlushRun();
    if (!directOut_ && lineStarted_ && !aligning_ && batched_ < kBatch - 1) {
        batch_[batched_++] = Cell{character, attrs_};
        ++column_;
        return;
    }
    Put(Cell{character, attrs_});
}

void Layout::OnSpecial(uint16_t code) {
    FlushRun();
    switch (code) {
    case 1:
        Tab();
        break;
    case 4:
        // A new line within the paragraph.
        EndLine();
        break;
    default:
        Put(Cell{kSpecialBase + code, attrs_});
        break;
    }
}

void Layout::ApplyRuler(std::vector<TabStopRecord> &records) {
    stops_.clear();
    for (size_t i = 0; i < records.size(); ++i) {
        const TabStopRecord &r = records[i];
        if (i < marks_.size() && r.type == TabStopAligned)
            marks_[i] = static_cast<int32_t>(r.alignChar & 0xFFFF);
        bool aligned = i < marks_.size() && marks_[i] >= 0;
        if (r.position <= 0) continue;  // a stop at the left edge is never reached
        stops_.push_back(Stop{ColumnOf(r.position), aligned,
                              static_cast<uint16_t>(aligned ? marks_[i] : 0)});
    }
}

void Layout::OnTabStop(const TabStopRecord &stop) {
    FlushRun();
    if (collecting_) {
        if (pending_.size() < marks_.size()) pending_.push_back(stop);
    } else if (stop.position > 0 && stops_.size() < marks_.size()) {
        // A stop outside a ruler report adds to the ruler in force.
        bool aligned = stop.type == TabStopAligned;
        stops_.push_back(Stop{ColumnOf(stop.position), aligned,
                              static_cast<uint16_t>(aligned ? stop.alignChar : 0)});
    }
}

uint16_t Layout::OnBreak(uint16_t kind, uint16_t) {
    FlushRun();
    if (kind == BreakEndOfInput) {
        if (lineStarted_ || aligning_) EndLine();
        return 1;
    }
    EndLine();
    // Reading goes on past paragraph breaks, so that the filter resets the
    // paragraph state after them itself.
    return 0;
}

void Layout::OnSpacing(uint16_t kind, uint32_t value, uint32_t, uint32_t) {
    FlushRun();
    if (kind == 3) halfLines_ = value / HostUnitsPerHalfLine;
}

void Layout::OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t) {
    FlushRun();
    switch (code) {
    case FormatAttr: {
        uint8_t bit = AttrBitFor(a);
        if (b)
            attrs_ = static_cast<uint8_t>(attrs_ | bit);
        else
            attrs_ = static_cast<uint8_t>(attrs_ & ~bit);
        break;
    }
    case FormatParaMode:
        paraMode_ = a == 3;
        break;
    case FormatIndent:
        // Applies from the next line that receives text.
        indentColumns_ = ColumnOf(a);
        break;
    case FormatRulerBegin:
        collecting_ = true;
        pending_.clear();
        break;
    case FormatRulerEnd:
        collecting_ = false;
        ApplyRuler(pending_);
        pending_.clear();
        break;
    default:
        break;
    }
}

}  // namespace wmhost
