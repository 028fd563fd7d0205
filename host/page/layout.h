// The page layout that `text` and `html` share: lines, indents, tab
// stops and aligned tabs in character columns, line spacing in blank lines,
// character attributes carried along with each character.
#ifndef WORDMARC_HOST_LAYOUT_H
#define WORDMARC_HOST_LAYOUT_H

#include <array>
#include <cstdint>
#include <vector>

#include "driver/sink.h"
#include "files/output.h"
#include "render/encoding.h"

namespace wmhost {

// Attribute bits of a laid-out character.
enum AttrBit : uint8_t {
    kAttrUnderline = 1 << 0,    // attribute 2 (the single-character pair's first)
    kAttrItalic = 1 << 1,       // attribute 3 (the pair's second)
    kAttrBold = 1 << 2,         // attribute 4
    kAttrSuperscript = 1 << 3,  // attribute 10 (a run raised above the line)
    kAttrSubscript = 1 << 4,    // attribute 11 (a run lowered below the line)
    kAttrOverstrike = 1 << 5,   // attribute 12
};

// A character code of the document (0 to 65535), or one of the special
// characters as kSpecialBase + its code.
constexpr uint32_t kSpecialBase = 0x10000;

struct Cell {
    uint32_t code;
    uint8_t attrs;
};

// Where the layout goes.  The renderers implement it.
class LineWriter {
public:
    virtual ~LineWriter() = default;
    // Begins an output line; `halfLines` is the line spacing in force,
    // `paraMode` whether the paragraph mode is set.
    virtual void LineStart(unsigned /*halfLines*/, bool /*paraMode*/) {}
    virtual void Cells(const Cell *cells, size_t count) = 0;
    virtual void Spaces(size_t count) = 0;
    // Ends the current output line, with the spacing and mode in force now.
    virtual void LineEnd(unsigned halfLines, bool paraMode) = 0;

    // A writer that shows characters without their attributes may let the
    // layout write them itself: its output, and the glyph of each byte.
    Output *directOut = nullptr;
    const Glyph *directGlyphs = nullptr;
};

class Layout : public Sink {
public:
    // Columns beyond which the layout never pads: tab stops and indents
    // further out are taken as standing at this column.
    static constexpr int kMaxPadColumn = 512;
    // Tab stops, every 8 columns, used where the ruler has no stop further
    // right.
    static constexpr int kDefaultTabWidth = 8;

    explicit Layout(LineWriter &writer)
        : writer_(writer), directOut_(writer.directOut), directGlyphs_(writer.directGlyphs) {
        marks_.fill(-1);
        sinkKind = &kKind;
        for (int byte = 0; byte < 256; ++byte) {
            verbatim_[byte] = directGlyphs_ && directGlyphs_[byte].size == 1 &&
                              static_cast<uint8_t>(directGlyphs_[byte].text[0]) == byte;
        }
    }

    SoCharRoutine CharRoutine() override { return &FastChar; }

    void OnChar(uint16_t character) override;
    void OnSpecial(uint16_t code) override;
    void OnTabStop(const TabStopRecord &stop) override;
    uint16_t OnBreak(uint16_t kind, uint16_t zero) override;
    void OnSection(uint32_t, uint32_t, uint32_t) override {}
    void OnSpacing(uint16_t kind, uint32_t value, uint32_t a, uint32_t b) override;
    void OnFormat(uint32_t code, int32_t a, int32_t b, uint32_t d) override;

private:
    // SoChar for layouts: a character in the middle of a line is stored in
    // the batch without a virtual call.
    static uint16_t FastChar(uint16_t character, uint32_t user1, uint32_t user2);
    static uint16_t SlowChar(uint16_t character, uint32_t user1, uint32_t user2);
    static const char kKind;

    struct Stop {
        int column;
        bool aligned;
        uint16_t alignChar;
    };

    void Put(const Cell &cell);
    // Whether a character may go straight to the writer's output.
    void UpdateDirect() {
        FlushRun();
        direct_ = directOut_ && lineStarted_ && !aligning_;
        runCap_ = direct_ ? kRun : 0;
    }
    // Characters that go straight to the writer's output wait in the run as
    // the bytes they are, and are decoded together; everything but such a
    // character writes the run out first.
    void FlushRun() {
        if (runLen_ != 0) WriteRun();
    }
    void WriteRun();
    // Characters wait here and go to the writer in one call; every other
    // writer call sends them first.
    void FlushBatch() {
        if (batched_) {
            writer_.Cells(batch_, batched_);
            batched_ = 0;
        }
    }
    void StartLine();
    void EndLine();
    void Tab();
    void ResolveAligned();
    void ApplyRuler(std::vector<TabStopRecord> &stops);

    LineWriter &writer_;
    Output *directOut_;           // the writer's, kept here for the fast path
    const Glyph *directGlyphs_;
    int column_ = 0;
    bool lineStarted_ = false;
    bool direct_ = false;
    int indentColumns_ = 0;
    unsigned halfLines_ = 2;
    bool paraMode_ = false;
    uint8_t attrs_ = 0;

    std::vector<Stop> stops_;
    bool collecting_ = false;
    std::vector<TabStopRecord> pending_;
    // Stop indices that a report has shown aligned, with their characters.
    // The filter re-reports rulers plain and keeps its marks by index, so
    // the marks are kept here the same way.
    std::array<int32_t, 104> marks_;

    // Text after an aligned tab, held until the next tab or line end shows
    // where the alignment character falls.
    bool aligning_ = false;
    int alignColumn_ = 0;
    uint16_t alignChar_ = 0;
    std::vector<Cell> segment_;

    static constexpr uint32_t kRun = 4096;
    uint8_t run_[kRun];
    uint32_t runLen_ = 0;
    uint32_t runCap_ = 0;     // kRun while direct_, else 0: the fast path's one test
    bool verbatim_[256];      // the byte's glyph is the byte itself

    static constexpr size_t kBatch = 256;
    Cell batch_[kBatch];
    size_t batched_ = 0;
};

}  // namespace wmhost

#endif
