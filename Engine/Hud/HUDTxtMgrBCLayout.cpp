// The text layout: lines broken inside the text area, glyphs placed by the
// font's metrics and the style's spacing and scale, coloured from the colour
// stack, lines aligned and the block placed vertically, into glyph records.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/MaterialText3DInfo.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/RZFont.h"
#include "Engine/Resources/RZTextStyle.h"

namespace {

using namespace HUDTxtChars;

// Breaks are taken within this much of the available width.
constexpr float kBreakSlack = 0.001f;
// A tab moves the pen as far as this many spaces.
constexpr unsigned kTabSpaces = 4;
constexpr float kColourMax = 255.0f;
constexpr float kFullComponent = 0.99999f;
constexpr float kComponentSteps = 256.0f;
// Wide windows draw a 4:3 layout on a 16:9 width.
constexpr double kNarrowAspect = 4.0 / 3.0;
constexpr double kWideAspect = 16.0 / 9.0;
// The ratio is (4/3) / (16/9) = 0.75, so GetReferenceWidth turns a wide window of 1280 into 960;
// the narrow ratio is 1.
constexpr float kWideRatio = static_cast<float>(kNarrowAspect / kWideAspect);
constexpr float kNarrowRatio = static_cast<float>(kNarrowAspect / kNarrowAspect);
constexpr unsigned kAlternateMask = 0x3;

// Copying with memcpy lets the records lie at any alignment in the byte buffer.
HUDGlyphRecord ReadRecord(const unsigned char* buffer, unsigned index)
{
    HUDGlyphRecord record;
    std::memcpy(&record, buffer + index * sizeof record, sizeof record);
    return record;
}

// The index steps by the full record size, while bytes says how much is written; the rest of the
// slot keeps what it held.
void WriteRecord(unsigned char* buffer, unsigned index, const HUDGlyphRecord& record, size_t bytes)
{
    std::memcpy(buffer + index * sizeof record, &record, bytes);
}

// A missing glyph's record ends before its colour.
constexpr size_t kMissingGlyphBytes = offsetof(HUDGlyphRecord, muiColour);

// Shifts the records from first up to the last one written. Only the bytes before the colour are
// written back, so the colour in the buffer is left alone.
void MoveRecords(TextRenderStruct* state, unsigned first, float dx, float dy)
{
    if (state->mpOutput == nullptr)
        return;
    for (unsigned i = first; i < state->muiGlyphCount; ++i) {
        HUDGlyphRecord record = ReadRecord(state->mpOutput, i);
        record.mfX += dx;
        record.mfY += dy;
        WriteRecord(state->mpOutput, i, record, offsetof(HUDGlyphRecord, muiColour));
    }
}

bool IsColourMarkup(char16_t c)
{
    // This relies on the colour codes being consecutive, with kPushColour the lowest and
    // kPopAlternate the highest.
    return c >= kPushColour && c <= kPopAlternate;
}

// Characters of the markup at text[i] (itself and its parameters), never
// past the text's end.
unsigned MarkupLength(const char16_t* text, unsigned i, unsigned end)
{
    // The pop codes have no parameters. The result is at least 1, so a loop that steps by it moves
    // on even when the parameters are cut short.
    const unsigned params = text[i] == kPushColour ? kPushColourParams : text[i] == kPushAlternate ? 1 : 0;
    unsigned n = 1;
    while (n <= params && i + n < end && text[i + n] != 0)
        ++n;
    return n;
}

float CellWidth(const TextInfo* info)
{
    // A cell width other than 0 switches the layout to fixed cells; 0 means each glyph advances by
    // its own width.
    return info->mpStyle != nullptr ? info->mpStyle->GetCellWidth() : 0.0f;
}

// The parameter p of markup at text[i], 0 when the text ends before it.
unsigned Param(const char16_t* text, unsigned i, unsigned p, unsigned end)
{
    // Parameters count from 1, since offset 0 is the markup code itself. Only the low byte of the
    // character is used.
    return i + p < end ? text[i + p] & 0xFF : 0;
}

} // namespace

float HUDTxtMgrBC::GetReferenceWidth(unsigned screenWidth, bool wideWindow)
{
    return static_cast<float>(screenWidth) * (wideWindow ? kWideRatio : kNarrowRatio);
}

uint32_t HUDTxtMgrBC::PackColour(const BUVector4& colour)
{
    auto byte = [](float c) -> uint32_t {
        // Written as a negated test so that a NaN ends up as 0 along with the negative values.
        if (!(c > 0.0f))
            return 0;
        // A full component times 256 would be 256, which no longer fits in a byte and would spill
        // into the neighbouring channel.
        if (c >= kFullComponent)
            return 255;
        return static_cast<uint32_t>(std::floor(c * kComponentSteps));
    };
    // Red is in the top byte and alpha in the lowest: (1, 0.5, 0, 1) packs to 0xFF8000FF.
    return byte(colour.x) << 24 | byte(colour.y) << 16 | byte(colour.z) << 8 | byte(colour.w);
}

void HUDTxtMgrBC::PushColour(TextInfo* info, const BUVector4& colour)
{
    BU_ASSERT(muiColourDepth < TextInfo::kColourStack, "colour depth");
    // Slot 0 holds the base colour and is never pushed over, so a stack of N entries takes N - 1
    // pushes; a further push is ignored.
    if (muiColourDepth + 1 >= TextInfo::kColourStack)
        return;
    info->maColourStack[++muiColourDepth] = colour;
}

void HUDTxtMgrBC::PopColour()
{
    // A pop without a push leaves the base colour in place.
    if (muiColourDepth > 0)
        --muiColourDepth;
}

void HUDTxtMgrBC::FillTextRenderStruct(unsigned char* buffer, unsigned capacity, TextRenderStruct& state,
                                       TextInfo* info)
{
    // Each layout has its own stack: an unbalanced push of an earlier text
    // must not shift this one's colours.
    muiColourDepth = 0;
    const RZTextStyle* style = info->mpStyle;
    state = TextRenderStruct{};
    state.mpFont = style != nullptr ? style->GetFont() : nullptr;
    const float scaleX = info->mafScale[0];
    const float scaleY = info->mafScale[1];
    // Spacings come in as fractions of the reference width and are scaled here once; the layout
    // methods then use them without applying the scale again.
    state.mfSpaceWidth = info->mfSpaceWidth * scaleX * info->mfRefWidth;
    state.mfCharSpacing = info->mfCharSpacing * scaleX * info->mfRefWidth;
    const float x = info->mafArea[0];
    const float y = info->mafArea[1];
    const float w = info->mafArea[2];
    const float h = info->mafArea[3];
    // Margins are fractions of the area's size, in the order left, top, right, bottom. With x 100,
    // width 400 and side margins of 0.1, lines run from 140 to 460.
    state.mfLeft = x + info->mafMargins[0] * w;
    state.mfTop = y + info->mafMargins[1] * h;
    state.mfRight = x + w - info->mafMargins[2] * w;
    state.mfBottom = y + h - info->mafMargins[3] * h;
    state.mpOutput = buffer;
    // Without a buffer the capacity is 0, so the layout runs for its measurements alone and the
    // glyph count stays 0.
    state.muiCapacity = buffer != nullptr ? capacity : 0;
    state.mfPenX = state.mfLeft;
    state.mfPenY = state.mfTop;
    state.mfRefWidth = info->mfRefWidth;
    state.mfRefHeight = info->mfRefHeight;
    // Starting at the top edge means that text without glyphs has no height.
    state.mfLowest = state.mfTop;
    const float fontLine = state.mpFont != nullptr ? state.mpFont->GetLineHeight() : 0.0f;
    const float factor = style != nullptr ? style->GetLineFactor() : 1.0f;
    state.mfBaseLineHeight = fontLine * scaleY * factor * info->mfRefHeight;
    state.mfLineHeight = state.mfBaseLineHeight;
}

unsigned HUDTxtMgrBC::ComputeText(unsigned char* buffer, unsigned capacity, const char16_t* text,
                                  unsigned& glyphCount, TextInfo* info, float& height, float& width)
{
    // The count and the width are reset here but height is not: AlignY adds to it, so the caller
    // decides its starting value.
    glyphCount = 0;
    width = 0.0f;
    if (info == nullptr || info->mpStyle == nullptr || info->mpStyle->GetFont() == nullptr) {
        if (buffer != nullptr) {
            // Even when there is nothing to lay out, a reader of the buffer finds the end marker
            // at its start.
            const uint32_t end = kEndMarker;
            std::memcpy(buffer, &end, sizeof end);
        }
        return sizeof(uint32_t);
    }
    TextRenderStruct state;
    FillTextRenderStruct(buffer, capacity, state, info);
    PrintString(text, &state, info, height, width);
    glyphCount = state.muiGlyphCount;
    // The marker lands right behind the last record as long as kGlyphRecordBytes equals
    // sizeof(HUDGlyphRecord), the step WriteRecord uses. The buffer needs room for capacity
    // records plus these four bytes.
    const unsigned used = state.muiGlyphCount * kGlyphRecordBytes;
    if (buffer != nullptr) {
        const uint32_t end = kEndMarker;
        std::memcpy(buffer + used, &end, sizeof end);
    }
    return used + sizeof(uint32_t);
}

// Lines from the first line to output, for the line count, are written; the
// widest line counts whether it is written or not.
const char16_t* HUDTxtMgrBC::PrintString(const char16_t* text, TextRenderStruct* state, TextInfo* info,
                                         float& height, float& width)
{
    if (text == nullptr)
        return nullptr;
    const bool justify = info->muiHAlign == TextInfo::kJustified;
    const bool wrap = (info->muiOptions & TextInfo::kNoWrap) == 0;
    // How far the previous line was pushed down for glyphs reaching above the pen; the next line
    // has to start that much lower.
    float previousExtra = 0.0f;
    unsigned lines = 0;
    const char16_t* p = text;
    for (unsigned i = 0;; ++i) {
        float lineWidth = 0.0f;
        // Set afresh for each line, because GetLine changes it only on a line it justifies.
        float spaceWidth = state->mfSpaceWidth;
        unsigned count =
            GetLine(p, lineWidth, state, info->mafScale[0], info->mafScale[1], spaceWidth, justify, info, wrap, nullptr);
        if (count == 0) {
            // GetLine gives 0 at the end of the text, and also at a newline when the usable width
            // is below zero. The newline is then consumed here as an empty line, otherwise the
            // loop would stop before the end.
            if (*p != kNewline)
                break;
            count = 1;
            lineWidth = 0.0f;
        }
        width = lineWidth > width ? lineWidth : width;
        if (i >= info->muiFirstLine && i - info->muiFirstLine < info->muiLineCount) {
            // The pen moves down before a line rather than after it, so that mfPenY still stands
            // on the last written line when AlignY works out the baseline.
            if (i != 0)
                state->mfPenY += state->mfBaseLineHeight + previousExtra;
            state->mfExtra = 0.0f;
            state->mfLineHeight = state->mfBaseLineHeight;
            // Remembered so that the alignment below moves this line's records and leaves the
            // earlier lines alone.
            const unsigned first = state->muiGlyphCount;
            OutputLine(p, count, lineWidth, spaceWidth, state, info, i);
            const float room = state->mfRight - lineWidth - state->mfLeft;
            const float dx = info->muiHAlign == TextInfo::kCentre  ? room * 0.5f
                             : info->muiHAlign == TextInfo::kRight ? room
                                                                   : 0.0f;
            // Glyphs with a negative offset reach above the pen; moving the line down by the
            // largest such reach puts them back below its top.
            const float dy = info->muiHAlign <= TextInfo::kJustified ? state->mfExtra : 0.0f;
            MoveRecords(state, first, dx, dy);
            if (i == 0)
                state->mfFirstLineExtra = state->mfExtra;
            previousExtra = state->mfExtra;
            state->mfPenX = state->mfLeft;
            ++lines;
        }
        // Lines outside the chosen range are still measured and stepped over, which keeps the line
        // numbers and the width right.
        p += count;
    }
    // This must follow the last line, since the alignment needs the lowest edge of the whole text.
    AlignY(state, height, lines, info);
    return p;
}

// Measures one line and returns how many characters it consumes. The scan remembers the last break
// that fitted and falls back to it once a later word runs over the width.
unsigned HUDTxtMgrBC::GetLine(const char16_t* text, float& lineWidth, TextRenderStruct* state, float xScale,
                              float /*yScale*/, float& spaceWidth, bool justify, TextInfo* info, bool wrap,
                              unsigned* codeChars)
{
    lineWidth = 0.0f;
    if (codeChars != nullptr)
        *codeChars = 0;
    if (text == nullptr)
        return 0;
    // Without wrapping the width is infinite, so only a newline or the end of the text ends the
    // line.
    const float available = wrap ? state->mfRight - state->mfLeft : std::numeric_limits<float>::infinity();
    const float spacing = state->mfCharSpacing;
    const float cell = CellWidth(info);
    // mfSpaceWidth was already scaled by FillTextRenderStruct, while the cell width comes straight
    // from the style and is scaled here.
    const float spaceAdvance = cell != 0.0f ? spacing + cell * state->mfRefWidth * xScale : state->mfSpaceWidth;
    const float unit = state->mfRefWidth * xScale;
    float pen = 0.0f;
    float lastAdvance = 0.0f;
    bool glyphMet = false;
    bool found = false;
    bool ended = false;
    unsigned breakAt = 0;
    float breakWidth = 0.0f;
    unsigned spaces = 0;
    unsigned spacesBeforeBreak = 0;
    unsigned i = 0;
    for (;;) {
        const char16_t c = text[i];
        if (c == 0 || c == kNewline) {
            if (pen <= available + kBreakSlack) {
                found = true;
                ended = true;
                // The newline is consumed with its line so that the next one starts behind it; the
                // terminator is not, so the next call returns 0.
                breakAt = c == kNewline ? i + 1 : i;
                breakWidth = pen;
            }
            break;
        }
        if (c == kSpace) {
            // The pen carries the spacing of the last glyph, which does not need to fit. The width
            // and the space count are stored before this space is added, so a break leaves out its
            // own space.
            if (pen - spacing <= available + kBreakSlack) {
                found = true;
                breakAt = i;
                breakWidth = pen;
                spacesBeforeBreak = spaces;
            }
            ++spaces;
            pen += spaceAdvance;
            ++i;
            if (pen - spacing >= available + kBreakSlack)
                break;
            continue;
        }
        if (IsColourMarkup(c)) {
            // Markup takes no width. The terminator bounds its length here, since the end of the
            // text is not known.
            const unsigned n = MarkupLength(text, i, UINT32_MAX);
            if (codeChars != nullptr)
                *codeChars += n;
            i += n;
            continue;
        }
        const RZFontChar* glyph = state->mpFont != nullptr ? state->mpFont->GetChar(c) : nullptr;
        // A character without a glyph takes the advance of the last glyph found, as it does in
        // OutputLine, or 0 if there was none.
        if (glyph != nullptr)
            lastAdvance = glyph->mfAdvance * unit;
        pen += spacing + lastAdvance;
        glyphMet = true;
        ++i;
    }
    // The width is only tested at spaces and at line ends, so a word wider than the line is not
    // split: with no break found it is taken whole and sticks out.
    const float measured = found ? breakWidth : pen;
    lineWidth = glyphMet ? measured - spacing : measured;
    unsigned count = found ? breakAt : i;
    // The spaces at a wrap are consumed with this line, so the next one does not start with them.
    if (found && !ended) {
        while (text[count] == kSpace)
            ++count;
    }
    // Lines that end at a newline or at the end of the text are not stretched. With 400 available,
    // a width of 370 and three spaces, each space grows by 10. Requiring at least one space avoids
    // a division by zero.
    if (justify && found && !ended && wrap && spacesBeforeBreak > 0)
        spaceWidth = state->mfSpaceWidth + (available - lineWidth) / static_cast<float>(spacesBeforeBreak);
    return count;
}

// Places one line that GetLine has measured. The pen, the colour depth and the raise live outside
// this call, so a colour pushed on one line still holds on the next.
unsigned HUDTxtMgrBC::OutputLine(const char16_t* text, unsigned count, float /*lineWidth*/, float spaceWidth,
                                 TextRenderStruct* state, TextInfo* info, unsigned /*line*/)
{
    const RZFont* font = state->mpFont;
    const float unitX = state->mfRefWidth * info->mafScale[0];
    const float unitY = state->mfRefHeight * info->mafScale[1];
    const float cell = CellWidth(info);
    const float cellAdvance = state->mfCharSpacing + cell * unitX;
    const unsigned before = state->muiGlyphCount;
    float running = 0.0f;
    float lastAdvance = 0.0f;
    for (unsigned i = 0; i < count && text[i] != 0;) {
        const char16_t c = text[i];
        if (c == kNewline) {
            ++i;
            continue;
        }
        if (c == kSpace || c == kTab) {
            // In fixed cells a space takes one cell, so the widened space of a justified line has
            // no effect there.
            const float advance = cell != 0.0f ? cellAdvance : spaceWidth;
            state->mfPenX += c == kTab ? advance * kTabSpaces : advance;
            running = 0.0f;
            ++i;
            continue;
        }
        if (IsColourMarkup(c)) {
            if (c == kPushColour) {
                // The parameters come as alpha, red, green, blue, while the vector takes alpha
                // last. A byte survives the trip through PackColour: 128 / 255 * 256 is about
                // 128.5, which floors to 128.
                const float a = static_cast<float>(Param(text, i, 1, count)) / kColourMax;
                const float r = static_cast<float>(Param(text, i, 2, count)) / kColourMax;
                const float g = static_cast<float>(Param(text, i, 3, count)) / kColourMax;
                const float b = static_cast<float>(Param(text, i, 4, count)) / kColourMax;
                PushColour(info, BUVector4(r, g, b, a));
            } else if (c == kPushAlternate) {
                // An index past the four colours pushes the current colour,
                // so that its pop still balances.
                const unsigned n = Param(text, i, 1, count);
                PushColour(info, n <= kAlternateMask ? info->maAlternateColours[n]
                                                     : info->maColourStack[muiColourDepth]);
            } else {
                // Both pop codes end up here, because plain and alternate colours share one stack.
                PopColour();
            }
            i += MarkupLength(text, i, count);
            continue;
        }
        if (c == kRaise || c == kRaiseByFont) {
            // A parameter of 51 is a fifth of the line height: 20 high gives a raise of -4,
            // negative because y grows downwards. The height is the one reached so far on this
            // line, taller glyphs included.
            const float factor = c == kRaise ? static_cast<float>(Param(text, i, 1, count)) / kColourMax
                                             : (font != nullptr ? font->GetRaiseFactor() : 0.0f);
            state->mfRaise = -(factor * state->mfLineHeight);
            running = 0.0f;
            // The parameter is skipped only if it still belongs to this line.
            i += c == kRaise && i + 1 < count ? 2 : 1;
            continue;
        }
        const RZFontChar* glyph = font != nullptr ? font->GetChar(c) : nullptr;
        HUDGlyphRecord record{};
        // The code is split into page and glyph: 0x0141 is stored as page 1, glyph 0x41. AlignY
        // joins them again to look the glyph up.
        record.muiGlyph = c & 0xFFu;
        record.mfX = state->mfPenX;
        if (glyph == nullptr) {
            // Page -1 marks a missing glyph, which tells AlignY to skip the font and count no
            // height for it.
            record.miPage = -1;
            record.mfY = state->mfPenY + running;
            if (state->muiGlyphCount < state->muiCapacity)
                WriteRecord(state->mpOutput, state->muiGlyphCount++, record, kMissingGlyphBytes);
            state->mfPenX += state->mfCharSpacing + lastAdvance;
            running = state->mfRaise - running;
            ++i;
            continue;
        }
        const float advance = glyph->mfAdvance * unitX;
        lastAdvance = advance;
        const float offset = glyph->mfOffset * unitY;
        const float glyphHeight = glyph->mfHeight * unitY;
        record.miPage = c >> 8;
        record.muiFlags = glyph->muiFlags;
        record.mfY = state->mfPenY + running + offset;
        BUVector4 colour = info->maColourStack[muiColourDepth];
        // Such a glyph is drawn in white to keep its own colours, but takes the current alpha so
        // that it still fades with the text.
        if ((glyph->muiFlags & RZFontChar::kOwnColours) != 0)
            colour = BUVector4(1.0f, 1.0f, 1.0f, colour.w);
        record.muiColour = PackColour(colour);
        if (cell != 0.0f) {
            // Centres the glyph in its cell: a cell of 0.05, an advance of 0.03 and a unit of 1000
            // shift it by 10.
            record.mfX += (cell - glyph->mfAdvance) * unitX * 0.5f;
            state->mfPenX += cellAdvance;
        } else {
            state->mfPenX += state->mfCharSpacing + advance;
        }
        // Past the capacity the record is dropped and not counted, but the pen and the extents
        // below go on, so the text is still measured to its end.
        if (state->muiGlyphCount < state->muiCapacity)
            WriteRecord(state->mpOutput, state->muiGlyphCount++, record, sizeof record);
        if (offset < 0.0f && -offset > state->mfExtra)
            state->mfExtra = -offset;
        // The grown height feeds the raise above; the distance between lines comes from
        // mfBaseLineHeight instead.
        if (glyphHeight + offset > state->mfLineHeight)
            state->mfLineHeight = glyphHeight + offset;
        if (record.mfY + glyphHeight > state->mfLowest)
            state->mfLowest = record.mfY + glyphHeight;
        // With a raise of -4, successive glyphs sit at 0, -4, 0, -4. A space, a tab or a raise
        // code starts again from 0.
        running = state->mfRaise - running;
        ++i;
    }
    // This is the number of records written, not of characters read.
    return state->muiGlyphCount - before;
}

void HUDTxtMgrBC::AlignY(TextRenderStruct* state, float& height, unsigned /*lines*/, TextInfo* info)
{
    const RZFont* font = state->mpFont;
    const float unitY = state->mfRefHeight * info->mafScale[1];
    const float descent = (font != nullptr ? font->GetDescent() : 0.0f) * unitY;
    const float offset = info->mfVerticalOffset * info->mafArea[3];
    // The distance from the last line's pen, with the font's descent added, to the bottom edge.
    // The baseline alignments use it in place of the lowest glyph edge.
    const float baseline = state->mfBottom - state->mfPenY - descent;
    float shift = 0.0f;
    switch (info->muiVAlign) {
    case TextInfo::kTop:
        shift = offset;
        break;
    case TextInfo::kMiddle:
        // With the bottom at 300 and the lowest glyph edge at 200, the block moves down by 50,
        // plus the offset.
        shift = (state->mfBottom - state->mfLowest) * 0.5f + offset;
        break;
    case TextInfo::kBottom:
        shift = state->mfBottom - state->mfLowest + offset;
        break;
    case TextInfo::kBaselineMiddle:
        shift = baseline * 0.5f - state->mfFirstLineExtra + offset;
        break;
    case TextInfo::kBaselineBottom:
        shift = baseline - state->mfFirstLineExtra + offset;
        break;
    // An alignment outside the list moves nothing, and the vertical offset is left out too.
    default:
        break;
    }
    MoveRecords(state, 0, 0.0f, shift);
    // Glyphs can rise above the top edge through a raise or a negative offset, so the records are
    // searched for the true extents. Without a buffer the height runs from the top edge to
    // mfLowest.
    float highest = state->mfTop + shift;
    float lowest = state->mfLowest + shift;
    for (unsigned i = 0; state->mpOutput != nullptr && i < state->muiGlyphCount; ++i) {
        const HUDGlyphRecord record = ReadRecord(state->mpOutput, i);
        highest = record.mfY < highest ? record.mfY : highest;
        const RZFontChar* glyph =
            record.miPage >= 0 && font != nullptr
                ? font->GetChar(static_cast<uint32_t>(record.miPage) << 8 | record.muiGlyph)
                : nullptr;
        const float bottom = record.mfY + (glyph != nullptr ? glyph->mfHeight * unitY : 0.0f);
        lowest = bottom > lowest ? bottom : lowest;
    }
    // Added to what the caller passed in, not assigned.
    height += lowest - highest;
}

// Finds the widest line in one pass without splitting the text: when a line is closed, its width
// is taken off the pen and the remainder counts as the start of the next.
float HUDTxtMgrBC::GetStringWidth(const char16_t* text, TextRenderStruct* state, float scale, bool wrap,
                                  TextInfo* info)
{
    if (text == nullptr || state == nullptr)
        return 0.0f;
    // The slack is already included here, so the comparisons below do not add it.
    const float available = state->mfRight - state->mfLeft + kBreakSlack;
    const float spacing = state->mfCharSpacing;
    const float cell = CellWidth(info);
    const float spaceAdvance = cell != 0.0f ? spacing + cell * state->mfRefWidth * scale : state->mfSpaceWidth;
    float pen = 0.0f;
    float widest = 0.0f;
    float breakWidth = 0.0f;
    float lastAdvance = 0.0f;
    bool glyphMet = false;
    for (unsigned i = 0;; ++i) {
        const char16_t c = text[i];
        if (c == 0 || c == kNewline) {
            if (wrap) {
                if (pen - spacing <= available)
                    breakWidth = pen;
                widest = breakWidth > widest ? breakWidth : widest;
                // If the rest fitted, nothing remains. Otherwise, with the pen at 500 and the last
                // break at 300, a final line of 200 is left to compare.
                pen -= breakWidth;
            }
            widest = pen > widest ? pen : widest;
            if (c == 0)
                break;
            pen = 0.0f;
            breakWidth = 0.0f;
            continue;
        }
        if (c == kSpace) {
            if (wrap && pen - spacing <= available)
                breakWidth = pen;
            pen += spaceAdvance;
            // No more fits, so the line closes at its last break, or after the whole word if none
            // fitted. With 100 available, a space of 10, no spacing and words of 60 and 50, the
            // pen reaches 130, a line of 60 closes and 70 carries over.
            if (wrap && pen - spacing >= available) {
                if (breakWidth == 0.0f)
                    breakWidth = pen;
                widest = breakWidth > widest ? breakWidth : widest;
                pen -= breakWidth;
                breakWidth = pen;
            }
            continue;
        }
        if (IsColourMarkup(c)) {
            // One less than the length, since the loop's own step adds the last one.
            i += MarkupLength(text, i, UINT32_MAX) - 1;
            continue;
        }
        const RZFontChar* glyph = state->mpFont != nullptr ? state->mpFont->GetChar(c) : nullptr;
        if (glyph != nullptr)
            lastAdvance = glyph->mfAdvance * state->mfRefWidth * scale;
        pen += spacing + lastAdvance;
        glyphMet = true;
    }
    // Each glyph brought its spacing along; the one after the last glyph does not count as width.
    return glyphMet ? widest - spacing : widest;
}

BUVector4 HUDTxtMgrBC::StyleColour(const RZTextStyle* style)
{
    // The style must not be null; FillTextInfoFromMaterial tests it before calling.
    const RZTextStyle::Colour& c = style->GetTextColour();
    return BUVector4(c.r, c.g, c.b, c.a);
}

void HUDTxtMgrBC::FillTextInfoFromMaterial(TextInfo& info, const Text3DInfo* text, const MaterialText3DInfo* material)
{
    // Reset first, so that without a material the caller gets a default TextInfo and nothing left
    // over from earlier use.
    info = TextInfo{};
    if (material == nullptr)
        return;
    const RZTextStyle* style = material->mpStyle;
    info.mafArea[2] = material->mfWidth;
    info.mafArea[3] = material->mfHeight;
    info.mpStyle = style;
    const bool ownScale = (material->muiFlags & MaterialText3DInfo::kOwnScale) != 0;
    const bool ownAlignments = (material->muiFlags & MaterialText3DInfo::kOwnAlignments) != 0;
    const bool ownColour = (material->muiFlags & MaterialText3DInfo::kOwnColour) != 0;
    // The material's value wins if its flag is set or if there is no style to ask. The alignments
    // and the colour follow the same rule with flags of their own.
    info.mafScale[0] = ownScale || style == nullptr ? material->mafScale[0] : style->GetScaleX();
    info.mafScale[1] = ownScale || style == nullptr ? material->mafScale[1] : style->GetScaleY();
    info.muiHAlign = ownAlignments || style == nullptr ? material->muiHAlign : style->GetHAlign();
    info.muiVAlign = ownAlignments || style == nullptr ? material->muiVAlign : style->GetVAlign();
    info.mfVerticalOffset = material->mfVerticalOffset;
    if (style != nullptr) {
        // These have no counterpart taken from the material, so without a style they keep their
        // defaults.
        info.mfCharSpacing = style->GetCharSpacing();
        info.mfSpaceWidth = style->GetSpaceWidth();
    }
    if (text != nullptr) {
        for (unsigned i = 0; i < TextInfo::kAlternateColours; ++i) {
            const float* c = text->colours[i];
            info.maAlternateColours[i] = BUVector4(c[0], c[1], c[2], c[3]);
        }
    }
    const BUVector4 colour = ownColour || style == nullptr ? material->mColour : StyleColour(style);
    // Slot 0 is the base colour that the layout starts from; filling the others too gives every
    // depth a defined colour.
    for (BUVector4& entry : info.maColourStack)
        entry = colour;
}
