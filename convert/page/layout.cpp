// SPDX-License-Identifier: MIT
#include "convert/page/layout.h"

#include <algorithm>
#include <cstring>
#include <exception>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wordmarc::convert {

namespace {

// Copies `count` bytes into page codes at `to` and returns the byte after
// them: sixteen a step where the processor widens them in two, then eight.
inline const uint8_t *WidenInto(uint16_t *to, const uint8_t *from, uint32_t count) {
#if defined(__SSE2__)
    constexpr uint32_t kBlock = 16;
    const __m128i zero = _mm_setzero_si128();
    for (; count >= kBlock; count -= kBlock, to += kBlock, from += kBlock) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 8), _mm_unpackhi_epi8(bytes, zero));
    }
    // Runs are often short (a word, a cell): eight more in one step.
    constexpr uint32_t kHalfBlock = 8;
    if (count >= kHalfBlock) {
        __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(from));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to), _mm_unpacklo_epi8(bytes, zero));
        count -= kHalfBlock;
        to += kHalfBlock;
        from += kHalfBlock;
    }
#endif
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
    return from + count;
}

uint16_t PageCodeOf(uint16_t character) {
    return character < 256 ? character : static_cast<uint16_t>(kCodeUnknown);
}

}  // namespace

Layout::Layout(LineWriter &writer, int width)
    : writer_(writer),
      splitAtAttrs_(writer.ShowsAttributes()),
      width_(width < 0 ? 0 : std::min(width, kMaxWidth)) {}

uint16_t Layout::FastChar(uint16_t character, uint32_t user1, uint32_t user2) {
    // The common case: the user values are those of this thread's current
    // sink, a Layout (it brought this routine), and the run has room.
    if (IsFastSinkFor(user1, user2, &FastChar)) {
        Layout *self = static_cast<Layout *>(FastSink());
        if (self->runLen_ < self->runCap_) {
            self->run_[self->runLen_++] = PageCodeOf(character);
            return 0;
        }
    }
    return CharThroughRegistry(character, user1, user2);
}

uint16_t Layout::FastRun(const uint8_t *chars, uint32_t count, uint32_t user1, uint32_t user2) {
    // The same sink test as FastChar's: this thread's current sink brought
    // FastChar, so it is a Layout.  A run's characters are below 256, their
    // own page codes, and none is a soft hyphen, so storing them is all
    // that Add would do while the run has room.
    if (!IsFastSinkFor(user1, user2, &FastChar))
        return RunThroughRegistry(chars, count, user1, user2);
    Layout *self = static_cast<Layout *>(FastSink());
    // Usually the whole run has room and this takes one step.
    while (count > 0) {
        if (self->width_ == 0 && !self->aligning_ && self->runLen_ == 0) {
            // Lines as long as their paragraphs and nothing held: the run
            // goes to the writer at once (a line not yet started starts
            // here, as Add would start it).  The writer may throw (a failed
            // write); the exception is kept for the driver, as every
            // routine does, and not let through the filter's frames.  After
            // one, nothing more is written.
            if (!self->pendingError) {
                try {
                    if (!self->lineStarted_) self->StartLine();
                    self->PassOn(chars, count);
                } catch (...) {
                    self->pendingError = std::current_exception();
                }
            }
            return 0;
        }
        uint32_t room = self->runLen_ < self->runCap_ ? self->runCap_ - self->runLen_ : 0;
        if (room == 0) {
            // A line to wrap or a full store: the one character through the
            // slow path, which makes room again.
            CharThroughRegistry(*chars++, user1, user2);
            --count;
            continue;
        }
        uint32_t n = count < room ? count : room;
        chars = WidenInto(self->run_ + self->runLen_, chars, n);
        self->runLen_ += n;
        count -= n;
    }
    return 0;
}

uint16_t Layout::FastFormat(uint32_t code, int32_t a, int32_t b, uint32_t d, uint32_t user1,
                            uint32_t user2) {
    // The same sink test as FastChar's.  A conversion that has met an
    // error takes no more calls, as through the registry.
    if (code == FormatAttr && IsFastSinkFor(user1, user2, &FastChar)) {
        Layout *self = static_cast<Layout *>(FastSink());
        if (self->pendingError || self->SwitchAttr(a, b != 0, false)) return 0;
    }
    return FormatThroughRegistry(code, a, b, d, user1, user2);
}

void LineWriter::TextBytes(const uint8_t *chars, size_t count, uint8_t attrs) {
    constexpr size_t kStep = 256;
    uint16_t codes[kStep];
    while (count > 0) {
        size_t n = count < kStep ? count : kStep;
        chars = WidenInto(codes, chars, static_cast<uint32_t>(n));
        Text(codes, n, attrs);
        count -= n;
    }
}

void Layout::PassOn(const uint8_t *chars, uint32_t count) {
    // The run is empty, so its attributes are the ones in force.
    writer_.TextBytes(chars, count, runAttrs_);
    runColumn_ += static_cast<int>(count);
    lineHasText_ = true;
    lineHasChars_ = true;
}

void Layout::OnChar(uint16_t character) { Add(PageCodeOf(character)); }

int Layout::CountColumns(size_t count) const {
    int columns = 0;
    for (size_t i = 0; i < count; ++i) columns += run_[i] != kCodeSoftHyphen;
    return columns;
}

uint8_t Layout::AttrsAt(size_t index) const {
    uint8_t attrs = runAttrs_;
    for (const AttrChange &change : changes_) {
        if (change.at > index) break;
        attrs = change.attrs;
    }
    return attrs;
}

int Layout::Columns(size_t count) const {
    return runShy_ == 0 ? static_cast<int>(count) : CountColumns(count);
}

void Layout::Emit(size_t count) {
    size_t from = 0;
    uint8_t attrs = runAttrs_;
    for (const AttrChange &change : changes_) {
        if (change.at >= count) break;
        if (change.at > from) writer_.Text(run_ + from, change.at - from, attrs);
        from = change.at;
        attrs = change.attrs;
    }
    if (count > from) writer_.Text(run_ + from, count - from, attrs);
}

void Layout::Drop(size_t count) {
    if (count == 0) return;
    if (count == runLen_) {
        // The whole run, as at every tab and line end: its last attributes
        // go on, and nothing is left to move.
        if (!changes_.empty()) runAttrs_ = changes_.back().attrs;
        changes_.clear();
        runLen_ = 0;
        runShy_ = 0;
        return;
    }
    runAttrs_ = AttrsAt(count);
    size_t kept = 0;
    for (const AttrChange &change : changes_)
        if (change.at > count)
            changes_[kept++] = AttrChange{change.at - static_cast<uint32_t>(count), change.attrs};
    changes_.resize(kept);
    std::memmove(run_, run_ + count, (runLen_ - count) * sizeof run_[0]);
    runLen_ -= static_cast<uint32_t>(count);
    if (runShy_ != 0) runShy_ = runLen_ - static_cast<uint32_t>(CountColumns(runLen_));
}

void Layout::Shift(size_t count) {
    if (count == 0) return;
    runColumn_ += Columns(count);
    Drop(count);
    lineHasText_ = true;
    lineHasChars_ = true;
}

void Layout::UpdateCap() {
    if (!lineStarted_) {
        runCap_ = 0;
    } else if (aligning_) {
        // A segment longer than the widest padded line cannot be placed
        // better than where it starts; bound what is held.
        runCap_ = kMaxPadColumn + 1;
    } else if (width_ == 0) {
        runCap_ = kRun;
    } else {
        // Soft hyphens take room in the run but no column.
        int room = width_ - runColumn_;
        runCap_ = room > 0 ? std::min<uint32_t>(kRun, static_cast<uint32_t>(room) + runShy_) : 0;
    }
}

void Layout::StartLine() {
    lineStarted_ = true;
    lineHasText_ = false;
    lineHasChars_ = false;
    overrun_ = false;
    runColumn_ = indentColumns_;
    writer_.LineStart(LineInfo{indentColumns_, halfLines_, paraMode_, wrapped_});
    UpdateCap();
}

void Layout::Add(uint16_t code) {
    if (!lineStarted_) {
        // A wrapped line goes on at its next character that is not a space.
        if (wrapped_ && code == kCodeSpace) return;
        StartLine();
    }
    if (runLen_ >= runCap_ && !MakeRoom(code)) return;
    run_[runLen_++] = code;
    if (code == kCodeSoftHyphen) {
        ++runShy_;
        UpdateCap();
    }
}

bool Layout::MakeRoom(uint16_t code) {
    if (aligning_) {
        ResolveAligned();
        return true;
    }
    if (width_ == 0 || Column() < width_) {
        // The run's buffer is full, not the line.
        Commit(runLen_);
        UpdateCap();
        return true;
    }
    return Wrap(code);
}

// The line is full and `code` would go past its width (or the run reaches
// past it already): the line breaks at the run's last space or soft hyphen
// within the width, or, with neither, runs on over the width until the next
// space (a word longer than the line stays whole).
bool Layout::Wrap(uint16_t code) {
    if (code == kCodeSpace) {
        size_t keep = runLen_;
        while (keep > 0 && run_[keep - 1] == kCodeSpace) --keep;
        Emit(keep);
        Drop(runLen_);
        writer_.LineEnd(halfLines_, paraMode_);
        lineStarted_ = false;
        wrapped_ = true;
        UpdateCap();
        return false;
    }
    size_t at = runLen_;
    int column = Column();
    for (size_t i = runLen_; i-- > 0;) {
        if (run_[i] != kCodeSoftHyphen) --column;  // now the column run_[i] starts at
        if ((run_[i] == kCodeSpace && column <= width_) ||
            (run_[i] == kCodeSoftHyphen && column < width_)) {
            at = i;
            break;
        }
    }
    // A run past the width with no break within it breaks at its first
    // space, where the word that ran over ends.
    bool within = at != runLen_;
    if (!within) at = static_cast<size_t>(std::find(run_, run_ + runLen_, kCodeSpace) - run_);
    if (!within && at != 0 && lineHasText_ && !overrun_) {
        // The run's first word does not fit after what is on the line (the
        // blanks of a tab, or text before them): the line breaks before
        // it, and only a word longer than a whole line runs over.
        writer_.LineEnd(halfLines_, paraMode_);
        wrapped_ = true;
        StartLine();
        return true;
    }
    bool hyphen = at != runLen_ && run_[at] == kCodeSoftHyphen;
    size_t keep = at;
    if (!hyphen)
        while (keep > 0 && run_[keep - 1] == kCodeSpace) --keep;
    if (at != runLen_ && keep == 0 && !lineHasText_) {
        // Only blanks of the document's own before the word, at the start
        // of the line: they give way, so that the word fits.
        Drop(at + 1);
        UpdateCap();
        return true;
    }
    if (at == runLen_) {
        // Nowhere to break, or only before the line's first character: the
        // word runs over, and goes on to its end on this line.
        overrun_ = true;
        Commit(runLen_);
        UpdateCap();
        return true;
    }
    Emit(keep);
    if (hyphen) {
        const uint16_t breakHyphen = kCodeBreakHyphen;
        writer_.Text(&breakHyphen, 1, AttrsAt(at));
    }
    writer_.LineEnd(halfLines_, paraMode_);
    // The rest of the word begins the next line.
    Drop(at + 1);
    wrapped_ = true;
    StartLine();
    return true;
}

void Layout::ResolveAligned() {
    if (!aligning_) return;
    aligning_ = false;
    size_t at = runLen_;
    if (alignChar_ < 256) {
        for (size_t i = 0; i < runLen_; ++i) {
            if (run_[i] == alignChar_) {
                at = i;
                break;
            }
        }
    }
    int pad = wordmarc::convert::AlignedTabBlanks(alignColumn_, Columns(at), runColumn_);
    writer_.TabBlanks(static_cast<size_t>(pad));
    runColumn_ += pad;
    lineHasText_ = true;
    if (width_ == 0) {
        Commit(runLen_);
    } else {
        // The segment stays in the run, so that the line can still break
        // in it; one that already reaches past the width breaks now, at
        // its spaces, as often as it needs.
        while (runLen_ > 0 && Column() > width_) Wrap(kCodeUnknown);
    }
    UpdateCap();
}

void Layout::EndLine(bool paragraphEnds) {
    if (aligning_) ResolveAligned();
    if (lineStarted_) {
        Emit(runLen_);
        Drop(runLen_);
        writer_.LineEnd(halfLines_, paraMode_);
    } else if (!wrapped_) {
        // An empty line; a wrapped line whose rest was only spaces has
        // ended already.
        writer_.LineStart(LineInfo{0, halfLines_, paraMode_, false});
        writer_.LineEnd(halfLines_, paraMode_);
    }
    if (paragraphEnds) writer_.ParagraphEnd();
    lineStarted_ = false;
    wrapped_ = false;
    lineHasText_ = false;
    lineHasChars_ = false;
    UpdateCap();
}

void Layout::Tab() {
    if (!lineStarted_) StartLine();
    ResolveAligned();
    Commit(runLen_);
    if (nextStopsStale_) {
        nextStops_.Build(stops_.data(), stops_.size());
        nextStopsStale_ = false;
    }
    ColumnStop next = nextStops_.At(runColumn_);
    if (wordmarc::convert::TabEndsLine(next.column, width_)) {
        // The stop is past the line's end: the line ends here, as where it
        // wraps.  On a line with nothing on it yet but the blanks of tabs
        // the tab is dropped, so that no line of blanks alone comes of it
        // and the text after the tabs goes on this line.
        if (lineHasChars_) {
            writer_.LineEnd(halfLines_, paraMode_);
            lineStarted_ = false;
            wrapped_ = true;
            lineHasText_ = false;
            lineHasChars_ = false;
        }
        UpdateCap();
        return;
    }
    if (next.aligned) {
        aligning_ = true;
        alignColumn_ = next.column;
        alignChar_ = next.alignChar;
    } else {
        int pad = wordmarc::convert::PlainTabBlanks(next.column, runColumn_);
        writer_.TabBlanks(static_cast<size_t>(pad));
        runColumn_ += pad;
        lineHasText_ = true;
    }
    UpdateCap();
}

void Layout::OnSpecial(uint16_t code) {
    switch (code) {
    case SpecialTab: Tab(); break;
    case SpecialNewLine:
        // A new line within the paragraph.
        EndLine(false);
        break;
    case SpecialNoBreakSpace: Add(kCodeNoBreakSpace); break;
    case SpecialNoBreakHyphen: Add(kCodeNonBreakingHyphen); break;
    case SpecialSoftHyphen: Add(kCodeSoftHyphen); break;
    default: Add(kCodeUnknown); break;
    }
}

void Layout::ApplyRuler(std::vector<TabStopRecord> &records) {
    stops_.clear();
    nextStopsStale_ = true;
    for (size_t i = 0; i < records.size(); ++i) {
        const TabStopRecord &r = records[i];
        int32_t mark = marks_.Take(i, r);
        bool aligned = mark != AlignedMarks::kNoMark;
        if (r.position <= 0) continue;  // a stop at the left edge is never reached
        stops_.push_back(
            ColumnStop{ColumnOf(r.position), aligned, static_cast<uint16_t>(aligned ? mark : 0)});
    }
}

void Layout::OnTabStop(const TabStopRecord &stop) {
    if (collecting_) {
        if (pending_.size() < AlignedMarks::kStops) pending_.push_back(stop);
    } else if (stop.position > 0 && stops_.size() < AlignedMarks::kStops) {
        // A stop outside a ruler report adds to the ruler in force.
        bool aligned = stop.type == TabStopAligned;
        stops_.push_back(ColumnStop{ColumnOf(stop.position), aligned,
                                    static_cast<uint16_t>(aligned ? stop.alignChar : 0)});
        nextStopsStale_ = true;
    }
}

uint16_t Layout::OnBreak(uint16_t kind, uint16_t) {
    if (kind == BreakEndOfInput) {
        if (lineStarted_ || aligning_ || wrapped_) EndLine(true);
        return 1;
    }
    EndLine(true);
    // Reading goes on past paragraph breaks, so that the filter resets the
    // paragraph state after them itself.
    return 0;
}

void Layout::OnSpacing(uint16_t kind, uint32_t value, uint32_t, uint32_t) {
    if (kind == SpacingLine) halfLines_ = value / HostUnitsPerHalfLine;
}

void Layout::OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t) {
    switch (code) {
    case FormatAttr: SwitchAttr(a, b != 0, true); break;
    case FormatParaMode: paraMode_ = a == ParaModeSet; break;
    case FormatIndent:
        // Applies from the next line that receives text; capped to a share
        // of the width, so that the line keeps room for its text.
        indentColumns_ = wordmarc::convert::CappedIndentColumn(ColumnOf(a), width_);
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
    default: break;
    }
}

}  // namespace wordmarc::convert
