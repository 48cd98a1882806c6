// Text layout into glyph records, compared with positions worked out by
// hand for a synthetic one-page font: letters 10 wide and 20 high, a space
// of 5, lines of 20, a descent of 4 and a raise factor of 0.5, in a text
// area of 100 x 100 pixels at the origin with units of one pixel.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Graphics/MaterialText3DInfo.h"
#include "HUDTextResources.h"
#include "HUDTxtTestFixture.h"

namespace HUDTxtMgrBCLayoutTest_cpp {

namespace {

// Packed colours have red in the top byte and alpha in the lowest, so opaque red is 0xFF0000FF.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Reaches 5 above its pen.
constexpr char16_t kTall = u'x';
// Keeps its own colours.
constexpr char16_t kOwn = u'c';

// The part of a HUDGlyphRecord that the position tests compare. A page of -1 marks a glyph the
// font lacks.
struct Glyph {
    uint32_t index;
    int32_t page;
    float x;
    float y;
};

// Compares floats exactly. The expected positions are whole pixels, so no tolerance is needed.
bool operator==(const Glyph& a, const Glyph& b)
{
    return a.index == b.index && a.page == b.page && a.x == b.x && a.y == b.y;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Glyph's namespace.
// Without it a failed comparison would print raw bytes.
void PrintTo(const Glyph& g, std::ostream* os)
{
    *os << "{" << g.index << ", " << g.page << ", " << g.x << ", " << g.y << "}";
}

// SetUp loads the font and prepares mInfo, Info builds variants of it, and Lay runs ComputeText on
// a raw byte buffer and copies the records out. Glyphs and Colours then reduce the records to what
// a test compares.
class HUDTxtMgrBCLayoutTest : public HUDTxtTestFixture {
protected:
    struct Result {
        std::vector<HUDGlyphRecord> records;
        // Includes the 4 bytes of the end marker, so an empty result has 4.
        unsigned bytes;
        float width;
        float height;
    };

    void SetUp() override
    {
        HUDTxtTestFixture::SetUp();
        TestFontSpec font;
        // Line height, space width, descent and raise factor, in that order.
        font.Metrics(20.0f, 5.0f, 4.0f, 0.5f);
        // Only capitals get plain glyphs. Lower-case x and c are the two special ones, and
        // characters such as # stay missing on purpose.
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            font.Glyph(c, 10.0f, 20.0f, 0.0f);
        font.Glyph(kTall, 10.0f, 20.0f, -5.0f);
        font.Glyph(kOwn, 10.0f, 20.0f, 0.0f, RZFontChar::kOwnColours);
        ASSERT_TRUE(mText.LoadFont(font));
        // Comes after LoadFont because Info copies the space width, which the style takes from its
        // font.
        mInfo = Info(100.0f);
    }

    TextInfo Info(float width, uint32_t hAlign = TextInfo::kLeft) const
    {
        TextInfo info;
        info.mafArea[2] = width;
        info.mafArea[3] = 100.0f;
        info.mpStyle = &mStyle;
        info.mfSpaceWidth = mStyle.GetSpaceWidth();
        info.mfCharSpacing = mStyle.GetCharSpacing();
        info.muiHAlign = hAlign;
        // Green in slot 2, which ColourMarkup selects with parameter 2 of U+E004.
        info.maAlternateColours[2] = BUVector4(0.0f, 1.0f, 0.0f, 1.0f);
        return info;
    }

    // Lays the text out into a buffer of capacity records (its length by
    // default) with guard bytes after it that must stay untouched.
    Result Lay(const std::u16string& text, TextInfo info, int capacity = -1)
    {
        // The text's length also counts markup and spaces, which make no record, so the default
        // leaves room to spare.
        const unsigned records = capacity < 0 ? static_cast<unsigned>(text.size()) : static_cast<unsigned>(capacity);
        // 24 bytes a record, 4 for the end marker, then the guard. The marker needs its own room
        // even when the buffer holds no record.
        std::vector<unsigned char> buffer(records * 24 + 4 + kGuard, 0xAB);
        unsigned count = 0;
        float height = 0.0f;
        float width = 0.0f;
        // info is Lay's own copy, so anything the call writes through the pointer does not reach
        // mInfo.
        const unsigned bytes = Texts().ComputeText(buffer.data(), records, text.c_str(), count, &info, height, width);
        EXPECT_EQ(bytes, count * 24 + 4);
        uint32_t end = 0;
        // memcpy because a byte buffer promises no alignment or object type for a direct read.
        std::memcpy(&end, buffer.data() + count * 24, sizeof end);
        EXPECT_EQ(end, 0xFFFFFFFFu) << "the end marker follows the last record";
        // Starts behind the full capacity, not behind the records written, so the unused part of
        // the buffer is not checked.
        for (size_t i = records * 24 + 4; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0xAB) << "written past the buffer at " << i;
        Result result{std::vector<HUDGlyphRecord>(count), bytes, width, height};
        // An empty vector's data() may be null, which memcpy does not allow even for 0 bytes.
        if (count != 0)
            std::memcpy(result.records.data(), buffer.data(), count * 24);
        return result;
    }

    static std::vector<Glyph> Glyphs(const Result& r)
    {
        std::vector<Glyph> out;
        for (const HUDGlyphRecord& g : r.records)
            out.push_back({g.muiGlyph, g.miPage, g.mfX, g.mfY});
        return out;
    }

    static std::vector<uint32_t> Colours(const Result& r)
    {
        std::vector<uint32_t> out;
        for (const HUDGlyphRecord& g : r.records)
            out.push_back(g.muiColour);
        return out;
    }

    // Parameters are read from their low bytes; a high byte keeps a 0 from
    // ending the text.
    static std::u16string Push(unsigned a, unsigned r, unsigned g, unsigned b)
    {
        // Alpha comes first in the markup but last in the packed colour: Push(128, 255, 0, 0)
        // stands for 0xFF000080.
        return C(0xE002) + C(0x100 | a) + C(0x100 | r) + C(0x100 | g) + C(0x100 | b);
    }

    static constexpr size_t kGuard = 64;
    TestTextResources mText;
    // Refers into mText, so mText has to be declared before it.
    RZTextStyle& mStyle = mText.mStyle;
    TextInfo mInfo;
};

TEST_F(HUDTxtMgrBCLayoutTest, OneLineWithSpaces)
{
    const Result r = Lay(u"AB CD", mInfo);
    // C stands at 25: two letters of 10 and a space of 5.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 0}, {'B', 0, 10, 0}, {'C', 0, 25, 0}, {'D', 0, 35, 0}}));
    EXPECT_EQ(Colours(r), std::vector<uint32_t>(4, kWhite));
    EXPECT_EQ(r.records[0].muiFlags, RZFontChar::kPresent);
    EXPECT_EQ(r.width, 45.0f);
    EXPECT_EQ(r.height, 20.0f);
}

TEST_F(HUDTxtMgrBCLayoutTest, WrappedLines)
{
    Result r = Lay(u"AB CD EF", Info(30.0f));
    // "AB CD" would need 45 of the 30 pixels, so the line breaks at the space. The width of 20
    // shows that this space is not measured.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 0},
                                            {'B', 0, 10, 0},
                                            {'C', 0, 0, 20},
                                            {'D', 0, 10, 20},
                                            {'E', 0, 0, 40},
                                            {'F', 0, 10, 40}}));
    EXPECT_EQ(r.width, 20.0f);
    EXPECT_EQ(r.height, 60.0f);

    // Spaces at a break go with the line: the next one starts at the left.
    r = Lay(u"AB   CD", Info(30.0f));
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 0}, {'B', 0, 10, 0}, {'C', 0, 0, 20}, {'D', 0, 10, 20}}));

    // A word wider than the area stays whole on one line, past the right edge.
    r = Lay(u"ABCDEFGH", Info(30.0f));
    ASSERT_EQ(r.records.size(), 8u);
    // H follows seven letters of 10. With no space to break at, the word starts and stays on the
    // first line.
    EXPECT_EQ(r.records[7].mfX, 70.0f);
    EXPECT_EQ(r.records[7].mfY, 0.0f);
    EXPECT_EQ(r.width, 80.0f);

    // Without wrapping only newlines end lines.
    TextInfo info = Info(30.0f);
    info.muiOptions = TextInfo::kNoWrap;
    r = Lay(u"AB CD EF\nA", info);
    // Spaces and newlines make no records, so record 5 is F, at 6 x 10 minus its own 10 plus two
    // spaces of 5, and record 6 is the A after the newline.
    EXPECT_EQ(r.records[5].mfX, 60.0f);
    EXPECT_EQ(r.records[5].mfY, 0.0f);
    EXPECT_EQ(r.records[6].mfY, 20.0f);
    EXPECT_EQ(r.width, 70.0f);
}

TEST_F(HUDTxtMgrBCLayoutTest, HorizontalAlignments)
{
    // "AB" is 20 wide and leaves 80 spare pixels: half of them go before a centred text, the whole
    // before a right-aligned one.
    EXPECT_EQ(Glyphs(Lay(u"AB", Info(100.0f, TextInfo::kCentre))),
              (std::vector<Glyph>{{'A', 0, 40, 0}, {'B', 0, 50, 0}}));
    EXPECT_EQ(Glyphs(Lay(u"AB", Info(100.0f, TextInfo::kRight))),
              (std::vector<Glyph>{{'A', 0, 80, 0}, {'B', 0, 90, 0}}));

    // Justified: the inner space of a broken line takes the spare width; the
    // last line and a line ended by a newline keep their spaces.
    Result r = Lay(u"A B CD EF", Info(40.0f, TextInfo::kJustified));
    // "A B" is 25 wide, so the spare 15 widens its space from 5 to 20 and puts B at 30. "CD" also
    // ends at a break but has no inner space to widen.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 0},
                                            {'B', 0, 30, 0},
                                            {'C', 0, 0, 20},
                                            {'D', 0, 10, 20},
                                            {'E', 0, 0, 40},
                                            {'F', 0, 10, 40}}));
    r = Lay(u"A B\nC D", Info(40.0f, TextInfo::kJustified));
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 0}, {'B', 0, 15, 0}, {'C', 0, 0, 20}, {'D', 0, 15, 20}}));
}

TEST_F(HUDTxtMgrBCLayoutTest, ColourMarkup)
{
    const std::u16string text = u"A" + Push(255, 255, 0, 0) + u"B" + C(0xE003) + u"C" + C(0xE004) + C(2) + u"D" +
                                C(0xE005) + u"E" + Push(128, 255, 0, 0) + std::u16string(1, kOwn);
    const Result r = Lay(text, mInfo);
    // D takes alternate colour 2. The last glyph keeps its own colours, so it gets white with only
    // the pushed alpha of 128, not the pushed red.
    EXPECT_EQ(Colours(r), (std::vector<uint32_t>{kWhite, 0xFF0000FFu, kWhite, 0x00FF00FFu, kWhite, 0xFFFFFF80u}));
    ASSERT_EQ(r.records.size(), 6u);
    EXPECT_EQ(r.records[5].mfX, 50.0f) << "markup takes no room";
}

TEST_F(HUDTxtMgrBCLayoutTest, ColourStackHoldsEightEntries)
{
    // Seven pushes are stored; the eighth is ignored (its parameters read
    // all the same) until a pop.
    std::u16string text;
    // The red value numbers the push, so the packed colour tells which entry is in use.
    for (unsigned i = 1; i <= 8; ++i)
        text += Push(255, i, 0, 0);
    text += u"A" + C(0xE003) + u"B";
    // One pop has already left six pushes, so two of these eight find only the bottom entry.
    for (unsigned i = 0; i < 8; ++i)
        text += C(0xE003);
    text += u"C";
    const Result r = Lay(text, mInfo);
    // Were the ignored push's parameters not read, they would show up as extra records here.
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].muiColour, 0x070000FFu) << "the seventh push";
    EXPECT_EQ(r.records[1].muiColour, 0x060000FFu);
    EXPECT_EQ(r.records[2].muiColour, kWhite) << "pops stop at the bottom entry";
    EXPECT_EQ(r.records[2].mfX, 20.0f);
}

TEST_F(HUDTxtMgrBCLayoutTest, UnbalancedPushDoesNotReachTheNextText)
{
    EXPECT_EQ(Lay(Push(255, 255, 0, 0) + Push(255, 0, 0, 255) + u"A", mInfo).records[0].muiColour, 0x0000FFFFu);
    // The depth left by a text stays readable until the next layout starts again at the bottom
    // entry.
    EXPECT_EQ(Texts().GetColourDepth(), 2u);
    const Result next = Lay(u"B" + C(0xE003) + u"C" + Push(255, 0, 255, 0) + u"D", mInfo);
    // The pop before C finds nothing from the first text, and the push before D works from a fresh
    // stack.
    EXPECT_EQ(Colours(next), (std::vector<uint32_t>{kWhite, kWhite, 0x00FF00FFu}));
}

TEST_F(HUDTxtMgrBCLayoutTest, RaiseMarkupAlternates)
{
    // n = 51: -(51/255) x 20 = -4; the font's factor: -(0.5 x 20) = -10. The
    // running raise is 0 after the markup and alternates after each glyph.
    const Result r = Lay(u"A" + C(0xE00C) + C(51) + u"BCD " + u"E" + C(0xE00D) + u"FG", Info(200.0f));
    // C gets -4 on the second turn. E is at 0, not at -4, so the space has to be counted when
    // tracing the alternation. U+E00D takes no parameter and starts again at 0, so G is the one
    // raised by 10.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 0},
                                            {'B', 0, 10, 0},
                                            {'C', 0, 20, -4},
                                            {'D', 0, 30, 0},
                                            {'E', 0, 45, 0},
                                            {'F', 0, 55, 0},
                                            {'G', 0, 65, -10}}));
}

TEST_F(HUDTxtMgrBCLayoutTest, GlyphReachingAboveMovesItsLineDown)
{
    const std::u16string text = u"A" + std::u16string(1, kTall) + u"\nA";
    const Result r = Lay(text, mInfo);
    // x reaches 5 above its pen, so the whole first line moves down by 5 and x itself lands on 0.
    // The next line follows at 5 + 20, and the height grows to 2 x 20 + 5.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 0, 5}, {kTall, 0, 10, 0}, {'A', 0, 0, 25}}));
    EXPECT_EQ(r.height, 45.0f);
}

TEST_F(HUDTxtMgrBCLayoutTest, CellWidthCentresGlyphs)
{
    RZTextStyleTestAccess::SetCellWidth(mStyle, 16.0f);
    const Result r = Lay(u"AB C", mInfo);
    // A letter of 10 in a cell of 16 starts 3 in. The space fills a cell as well instead of its
    // own 5, so C is at 3 x 16 + 3 = 51.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 3, 0}, {'B', 0, 19, 0}, {'C', 0, 51, 0}}));
}

TEST_F(HUDTxtMgrBCLayoutTest, MissingGlyphs)
{
    // A glyph the font lacks advances like the one before it (0 at first).
    Result r = Lay(u"#A#B", mInfo);
    // The first # has no glyph before it and advances by 0, so A shares its position. The second
    // advances by A's 10.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'#', -1, 0, 0}, {'A', 0, 0, 0}, {'#', -1, 10, 0}, {'B', 0, 20, 0}}));
    // A page beyond the font's page table is a missing glyph.
    r = Lay(C(0x4141) + C(0xFF41) + u"A", mInfo);
    // The low byte is the glyph index and the high byte selects the page, so both characters
    // report 0x41 with page -1.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{0x41, -1, 0, 0}, {0x41, -1, 0, 0}, {'A', 0, 0, 0}}));
}

TEST_F(HUDTxtMgrBCLayoutTest, BufferCapacityIsNeverPassed)
{
    // Placeholders left in a raw text make records the visible count misses.
    const std::u16string text = u"AB" + C(0xE008) + C(0xE012) + u"CD";
    Result r = Lay(text, mInfo, 2);
    EXPECT_EQ(r.records.size(), 2u);
    // Two records of 24 bytes and the end marker. The visible count would be 4 where the layout
    // makes 6 records, so the capacity has to be enforced during layout.
    EXPECT_EQ(r.bytes, 52u);
    r = Lay(text, mInfo);
    EXPECT_EQ(r.records.size(), 6u);
    r = Lay(u"ABC", mInfo, 0);
    EXPECT_EQ(r.bytes, 4u);
}

TEST_F(HUDTxtMgrBCLayoutTest, LineRange)
{
    // 1,030 lines: the first 1,024 are written, the widest of all counts.
    std::u16string text;
    for (int i = 0; i < 1029; ++i)
        text += u"A\n";
    text += u"AAAAA";
    Result r = Lay(text, mInfo);
    // The buffer has room for 2,063 records, so it is the line limit that stops the output.
    EXPECT_EQ(r.records.size(), 1024u);
    EXPECT_EQ(r.records.back().mfY, 1023.0f * 20.0f);
    // Five letters on the last line, which is past the limit but still measured.
    EXPECT_EQ(r.width, 50.0f);

    // From line 3 on: one line height below the top.
    TextInfo info = mInfo;
    // Lines count from 0, so A, B and C are skipped.
    info.muiFirstLine = 3;
    r = Lay(u"A\nB\nC\nD\nE", info);
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'D', 0, 0, 20}, {'E', 0, 0, 40}}));
}

TEST_F(HUDTxtMgrBCLayoutTest, VerticalAlignments)
{
    // Two lines in a 100 px area: lowest bottom 40, last pen y 20, descent 4.
    struct Case {
        uint32_t align;
        float offset;
        float firstY;
    };
    // Middle gives (100 - 40) / 2 = 30 and bottom 100 - 40 = 60. The baseline forms use the last
    // pen position and the descent: 100 - 20 - 4 = 76, and half of that is 38. An unknown value
    // such as 5 acts like top. The offset is a fraction of the area's height: 0.1 x 100 moves 30
    // to 40.
    const Case cases[] = {
        {TextInfo::kTop, 0.0f, 0.0f},        {TextInfo::kMiddle, 0.0f, 30.0f},
        {TextInfo::kBottom, 0.0f, 60.0f},    {TextInfo::kBaselineMiddle, 0.0f, 38.0f},
        {TextInfo::kBaselineBottom, 0.0f, 76.0f}, {5, 0.0f, 0.0f},
        {TextInfo::kMiddle, 0.1f, 40.0f},
    };
    for (const Case& c : cases) {
        TextInfo info = mInfo;
        info.muiVAlign = c.align;
        info.mfVerticalOffset = c.offset;
        const Result r = Lay(u"A\nA", info);
        ASSERT_EQ(r.records.size(), 2u);
        EXPECT_EQ(r.records[0].mfY, c.firstY) << c.align;
        EXPECT_EQ(r.records[1].mfY, c.firstY + 20.0f) << c.align;
        EXPECT_EQ(r.height, 40.0f) << c.align;
    }
}

TEST_F(HUDTxtMgrBCLayoutTest, ScaleMarginsAndReferenceUnits)
{
    // Units of 2 x 3 px, scale 0.5 x 1: letters 10 wide and 60 high, lines of 60.
    TextInfo info = mInfo;
    info.mfRefWidth = 2.0f;
    info.mfRefHeight = 3.0f;
    info.mafScale[0] = 0.5f;
    info.mafArea[0] = 10.0f;
    info.mafArea[1] = 20.0f;
    info.mafArea[3] = 200.0f;
    info.mafMargins[0] = 0.1f;
    info.mafMargins[1] = 0.25f;
    const Result r = Lay(u"A B\nC", info);
    // Margins are fractions of the area: A starts at 10 + 0.1 x 100 = 20 and 20 + 0.25 x 200 = 70.
    // The space is scaled as well, 5 x 0.5 x 2 = 5, which puts B at 35.
    EXPECT_EQ(Glyphs(r), (std::vector<Glyph>{{'A', 0, 20, 70}, {'B', 0, 35, 70}, {'C', 0, 20, 130}}));
    EXPECT_EQ(r.height, 120.0f);

    // With the flag set the width shrinks to three quarters; otherwise it comes back unchanged.
    EXPECT_EQ(HUDTxtMgrBC::GetReferenceWidth(400, true), 300.0f);
    EXPECT_EQ(HUDTxtMgrBC::GetReferenceWidth(400, false), 400.0f);
    EXPECT_EQ(HUDTxtMgrBC::GetReferenceWidth(320, false), 320.0f);
}

TEST_F(HUDTxtMgrBCLayoutTest, ColourPacking)
{
    struct Case {
        BUVector4 colour;
        uint32_t packed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 gives 0x80 and 0.25 gives 0x40, which cutting 127.5 and 63.75 down would miss. Values
    // outside 0 to 1 are clamped, and NaN, which fails ordered comparisons, has to end as 0.
    const Case cases[] = {
        {BUVector4(1.0f, 0.5f, 0.99999f, 0.0f), 0xFF80FF00u},
        {BUVector4(-0.1f, nan, 2.0f, 0.25f), 0x0000FF40u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HUDTxtMgrBC::PackColour(c.colour), c.packed);
}

TEST_F(HUDTxtMgrBCLayoutTest, MeasuringWidths)
{
    TextRenderStruct state;
    TextInfo info = mInfo;
    // Prepares the state that the GetStringWidth calls below read.
    Texts().FillTextRenderStruct(nullptr, 0, state, &info);
    EXPECT_EQ(Texts().GetStringWidth(u"AB CD", &state, 1.0f, false, &info), 45.0f);
    // With the flag set, the result is the wider of the two lines. The next check shows that a
    // push and its four parameters add no width.
    EXPECT_EQ(Texts().GetStringWidth(u"AB\nABCD", &state, 1.0f, true, &info), 40.0f);
    EXPECT_EQ(Texts().GetStringWidth((C(0xE002) + u"1234AB").c_str(), &state, 1.0f, true, &info), 20.0f);
    EXPECT_EQ(Texts().GetStringWidth(u"AB", &state, 2.0f, false, &info), 40.0f);
    EXPECT_EQ(Texts().GetStringWidth(nullptr, &state, 1.0f, true, &info), 0.0f);

    // Measuring with no buffer writes nothing and still reports the size.
    unsigned count = 7;
    // Starts at 1 because the layout adds to height, whereas count is overwritten.
    float height = 1.0f;
    float width = 0.0f;
    // The size covers the end marker even with no buffer to write it to.
    EXPECT_EQ(Texts().ComputeText(nullptr, 0, u"AB\nA", count, &info, height, width), 4u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(width, 20.0f);
    EXPECT_EQ(height, 1.0f + 40.0f) << "the block's height is added";
}

TEST_F(HUDTxtMgrBCLayoutTest, MaterialText)
{
    RZTextStyleTestAccess::SetScale(mStyle, 2.0f, 3.0f);
    RZTextStyleTestAccess::SetAlignments(mStyle, TextInfo::kRight, 0);
    RZTextStyleTestAccess::SetColour(mStyle, BUVector4(0.5f, 0.5f, 0.5f, 1.0f));
    MaterialText3DInfo material;
    material.mpStyle = &mStyle;
    material.mfWidth = 64.0f;
    material.mfHeight = 32.0f;
    // The material's values differ from the style's on purpose, so each check shows which source
    // won.
    material.mafScale[0] = material.mafScale[1] = 0.25f;
    material.muiHAlign = TextInfo::kCentre;
    material.mColour = BUVector4(1.0f, 0.0f, 0.0f, 1.0f);
    material.mfVerticalOffset = 0.5f;
    Text3DInfo text;
    text.colours[3][1] = 0.0f;

    TextInfo info;
    Texts().FillTextInfoFromMaterial(info, &text, &material);
    EXPECT_EQ(info.mafArea[2], 64.0f);
    EXPECT_EQ(info.mafArea[3], 32.0f);
    EXPECT_EQ(info.mfRefWidth, 1.0f);
    EXPECT_EQ(info.mafScale[0], 2.0f) << "the style's scale without flag 0x1";
    EXPECT_EQ(info.muiHAlign, TextInfo::kRight);
    // The last of the eight stack entries: the base colour fills the stack, not just its bottom.
    EXPECT_EQ(info.maColourStack[7], BUVector4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(info.mfSpaceWidth, 5.0f) << "the font's";
    EXPECT_EQ(info.maAlternateColours[3], BUVector4(1.0f, 0.0f, 1.0f, 1.0f));
    // Comes from the material although no flag is set.
    EXPECT_EQ(info.mfVerticalOffset, 0.5f);

    material.muiFlags =
        MaterialText3DInfo::kOwnScale | MaterialText3DInfo::kOwnColour | MaterialText3DInfo::kOwnAlignments;
    // Refills the same info, so the style's values from the first call have to be overwritten.
    Texts().FillTextInfoFromMaterial(info, &text, &material);
    EXPECT_EQ(info.mafScale[1], 0.25f);
    EXPECT_EQ(info.muiHAlign, TextInfo::kCentre);
    EXPECT_EQ(info.maColourStack[0], material.mColour);
}

} // namespace

} // namespace HUDTxtMgrBCLayoutTest_cpp
