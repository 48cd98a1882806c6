// Fonts and text styles: character pages by code, the header forms of each
// version, textures resolved by index, and the colours and font a style reads.
#include <array>

#include <gtest/gtest.h>

#include "Engine/Resources/RZFont.h"
#include "Engine/Resources/RZTextStyle.h"
#include "Engine/Resources/RZTexture.h"
#include "RZModelTestFixture.h"

namespace RZFontTest_cpp {

namespace {

using namespace romwriter;

// Each test fills a Font or a word array with known values, turns it into a library record, loads
// that through the fixture and checks the getters of the resource found by its CRC. Textures are
// bound to a font by a later ResolveCRC on the package, while a style already has its font after
// loading, so the font is loaded first. Damaged records still produce a resource, only an empty
// one, so those tests check for emptiness and not for a null pointer.
constexpr uint32_t kFont = 0xF0470001;
constexpr uint32_t kStyle = 0x57E10001;
constexpr uint32_t kGlyphs = 0x7E0011;

// The fixed fields are chosen to be recognised after loading: the value 0x12 comes back inside the
// flags, the offset 3 is turned round against the font height, and four different rectangle edges
// show up a swapped pair.
FontChar Char(uint32_t code, uint16_t texture, float advance, float value24 = 0.0f)
{
    FontChar entry;
    entry.code = code;
    entry.textureIndex = texture;
    entry.value = 0x12;
    entry.rect = {0.25f, 0.5f, 0.75f, 1.0f};
    entry.offset = 3.0f;
    entry.advance = advance;
    entry.value24 = value24;
    return entry;
}

class RZFontTest : public RZModelTest {
protected:
    // The load is checked with EXPECT because an ASSERT cannot be used in a function that returns
    // a value. Callers therefore test the pointer themselves, and give a second font its own name
    // so that the lookup cannot find the first.
    RZFont* LoadFont(const Font& font, uint32_t nameCRC = kFont)
    {
        EXPECT_TRUE(LoadLibrary(kChunkFontLibrary, {FontRecord(nameCRC, font)}));
        return Find<RZFont>(CM_RESOURCE_FONT, nameCRC);
    }
};

TEST_F(RZFontTest, CharactersArePagedByCodeAndDrawnFromTheirTexture)
{
    ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kGlyphs, {8, 8, 1, 0}, false, -1)}));
    Font font;
    font.height = 10.0f;
    // Index 0 has a loaded texture, index 1 names one that no library here holds, and the third
    // character's index 5 lies past this two-entry list.
    font.textures = {kGlyphs, 0xBADBAD};
    font.chars = {Char('A', 0, 6.0f), Char('0', 1, 5.0f, 7.5f), Char(0x263A, 5, 9.0f)};
    RZFont* loaded = LoadFont(font);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCharCount(), 3u);
    // The page is the code divided by 256: 0x263A falls in page 0x26, so pages 0 to 0x26 make
    // 0x27.
    EXPECT_EQ(loaded->GetPageCount(), 0x27u);
    // 'A' (0x41) and '0' (0x30) share page 0, and 0x263A has page 0x26 to itself; the pages
    // between count as unused.
    EXPECT_EQ(loaded->GetUsedPageCount(), 2u);
    EXPECT_FLOAT_EQ(loaded->GetDigitValue(), 7.5f);

    const RZFontChar* a = loaded->GetChar('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->muiTextureIndex, 0);
    // The record's value 0x12 is kept in the low bits, with 0x8000 added.
    EXPECT_EQ(a->muiFlags, 0x8012);
    EXPECT_FLOAT_EQ(a->mafRect[2], 0.75f);
    EXPECT_FLOAT_EQ(a->mfAdvance, 6.0f);
    // Height 10 less the stored offset 3 gives 7.
    EXPECT_FLOAT_EQ(a->mfOffset, 7.0f) << "measured from the height";
    // 'B' lies in a page that exists but has no entry there; 0x10000 would need page 0x100, past
    // the 0x27 pages.
    EXPECT_EQ(loaded->GetChar('B'), nullptr);
    EXPECT_EQ(loaded->GetChar(0x10000), nullptr);

    // Resolving fills both the font's texture list and the texture pointer inside each character,
    // so the entry fetched earlier is checked again through the same pointer.
    mpResourceMgr->ResolveCRC(kPackage);
    RZTexture* glyphs = Find<RZTexture>(CM_RESOURCE_TEXTURE, kGlyphs);
    EXPECT_EQ(loaded->GetTexture(0), glyphs);
    EXPECT_EQ(loaded->GetTexture(1), nullptr) << "a texture the packages do not have";
    EXPECT_EQ(a->mpTexture, glyphs);
    EXPECT_EQ(loaded->GetChar('0')->mpTexture, nullptr);
    EXPECT_EQ(loaded->GetChar(0x263A)->mpTexture, nullptr) << "an index past the texture list";

    // Unresolving must clear both copies of the pointer; one left in a character would outlive the
    // binding. The character entries themselves stay readable.
    loaded->UnresolveCRC();
    EXPECT_EQ(a->mpTexture, nullptr);
    EXPECT_EQ(loaded->GetTexture(0), nullptr);
}

TEST_F(RZFontTest, CharactersBelow256MakeOnePage)
{
    Font font;
    font.height = 4.0f;
    // 0xFF is the last code of page 0, so a single page is enough; one code higher would need a
    // second.
    font.chars = {Char(' ', 0, 1.0f), Char(0xFF, 0, 1.0f)};
    RZFont* loaded = LoadFont(font);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPageCount(), 1u);
    EXPECT_EQ(loaded->GetUsedPageCount(), 1u);
    EXPECT_FLOAT_EQ(loaded->GetDigitValue(), 4.0f) << "no digit: the height";
    EXPECT_EQ(loaded->GetTextureCount(), 0u);
    // This font has no textures, so releasing the pages must not depend on there being a texture
    // list to release.
    loaded->Unload();
    EXPECT_EQ(loaded->GetPageCount(), 0u) << "pages go without a texture list";
}

TEST_F(RZFontTest, HeaderFormsOfEachVersion)
{
    struct Case {
        uint16_t version;
        uint8_t flag;
        uint32_t word7;
    };
    // All three fonts are written with flags 0x3 and word 7 set to 77. Version 4 reports 0 for
    // both, while versions 5 and 6 report 77 and, of the flags, the 2 alone.
    const Case cases[] = {{4, 0, 0}, {5, 2, 77}, {6, 2, 77}};
    uint32_t name = kFont;
    for (const Case& test : cases) {
        Font font;
        font.headerVersion = test.version;
        font.word2 = 22;
        font.word5 = 55;
        font.flags = 0x3;
        font.word7 = 77;
        font.height = 12.0f;
        font.chars = {Char('x', 0, 2.0f)};
        // A new name for each version keeps the lookup from returning a font of an earlier round.
        RZFont* loaded = LoadFont(font, name++);
        ASSERT_NE(loaded, nullptr) << test.version;
        EXPECT_EQ(loaded->GetHeaderFlag(), test.flag) << test.version;
        EXPECT_EQ(loaded->GetHeaderWord(7), test.word7) << test.version;
        EXPECT_EQ(loaded->GetHeaderWord(2), 22u) << test.version;
        EXPECT_EQ(loaded->GetHeaderWord(5), 55u) << test.version;
        EXPECT_FLOAT_EQ(loaded->GetHeight(), 12.0f) << test.version;
        EXPECT_NE(loaded->GetChar('x'), nullptr) << test.version;
    }
}

TEST_F(RZFontTest, OldCharacterRecordsCarryAWideTextureIndex)
{
    Font font;
    font.charVersion = 3;
    font.chars = {Char('q', 1, 3.0f)};
    RZFont* loaded = LoadFont(font);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetChar('q'), nullptr);
    EXPECT_EQ(loaded->GetChar('q')->muiTextureIndex, 1);
    // The 0x12 given by Char does not appear in the flags of this record version; just the
    // presence mark is set.
    EXPECT_EQ(loaded->GetChar('q')->muiFlags, RZFontChar::kPresent);
}

// Counts that run past their sub-chunk: the characters are read as far as
// they go; a texture list that does not fit leaves the font empty.
TEST_F(RZFontTest, CountsPastTheDataAreBounded)
{
    Font chars;
    chars.chars = {Char('a', 0, 1.0f)};
    // A million characters are claimed and one is written, so reading has to stop at the end of
    // the sub-chunk and keep that one.
    chars.claimedCharCount = 1000000;
    RZFont* loaded = LoadFont(chars);
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetChar('a'), nullptr);

    Font textures;
    textures.textures = {1, 2};
    // At four bytes a name, 0x40000000 names take 2^32 bytes, which wraps to 0 in 32 bits; a bound
    // check multiplying in that width would let the count through.
    textures.claimedTextureCount = 0x40000000;
    textures.chars = {Char('a', 0, 1.0f)};
    RZFont* empty = LoadFont(textures, kFont + 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetTextureCount(), 0u);
    // The character record is sound, yet no page is kept: a font is not left half read once its
    // texture list is refused.
    EXPECT_EQ(empty->GetPageCount(), 0u);
}

// Words 0 and 1 are the flags and the font; colours are in words 4 and 9 as alpha, red, green,
// blue from the top byte down. Floats are given as bit patterns because the record is an array of
// plain words.
std::array<uint32_t, 13> StyleWords()
{
    return {0xFF,
            kFont,
            11,
            12,
            0x80FF0000u,
            0x40400000u /* 3.0 */,
            0x40800000u /* 4.0 */,
            0x3F800000u /* 1.0 */,
            0x40000000u /* 2.0 */,
            0xFF0000FFu,
            21,
            22,
            0x3F000000u /* 0.5 */};
}

TEST_F(RZFontTest, TextStyleReadsItsColoursValuesAndFont)
{
    Font font;
    font.chars = {Char('a', 0, 1.0f)};
    RZFont* loaded = LoadFont(font);
    ASSERT_NE(loaded, nullptr);
    // The count is compared with its value before the style loads, so the test does not depend on
    // how many references loading and lookup hold.
    const int32_t held = loaded->GetRefCount();
    ASSERT_TRUE(LoadLibrary(kChunkTextStyleLibrary, {TextStyleRecord(kStyle, StyleWords())}));
    RZTextStyle* style = Find<RZTextStyle>(CM_RESOURCE_TEXT_STYLE, kStyle);
    ASSERT_NE(style, nullptr);

    EXPECT_EQ(style->GetFont(), loaded);
    EXPECT_EQ(loaded->GetRefCount(), held + 1);
    // Of the 0xFF written, the two lowest bits are kept.
    EXPECT_EQ(style->GetStyleFlags(), 0x3u);
    const RZTextStyle::Colour& first = style->GetFirstColour();
    EXPECT_FLOAT_EQ(first.r, 1.0f);
    EXPECT_FLOAT_EQ(first.g, 0.0f);
    EXPECT_FLOAT_EQ(first.b, 0.0f);
    // The top byte of 0x80FF0000 is the alpha: 0x80 is 128, scaled by 255.
    EXPECT_NEAR(first.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(style->GetSecondColour().b, 1.0f);
    EXPECT_FLOAT_EQ(style->GetSecondColour().a, 1.0f);
    // The getter's order differs from the record's: values 0 and 1 come from words 7 and 8 (1.0,
    // 2.0), values 2 and 3 from words 5 and 6 (3.0, 4.0).
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(style->GetLayoutValue(i), static_cast<float>(i + 1)) << i;
    EXPECT_EQ(style->GetValue(1), 12u);
    EXPECT_EQ(style->GetTrailingValue(0), 21u);
    EXPECT_FLOAT_EQ(style->GetSpaceFactor(), 0.5f);
    EXPECT_FLOAT_EQ(style->GetScale(), 1.0f);

    // Unloading has to give back the one reference the style took, or the font could not be freed.
    style->Unload();
    EXPECT_EQ(style->GetFont(), nullptr);
    EXPECT_EQ(loaded->GetRefCount(), held);
}

// The values the text code reads, by name: the font's metrics from its
// header words and height, the style's from its words, spacing and space
// width from the font unless the style's flags take its own.
TEST_F(RZFontTest, TheTextCodeReadsItsMetricsFromTheirWords)
{
    Font font;
    font.word2 = 0x3F000000u; // 0.5
    font.word3 = 0x3E800000u; // 0.25
    font.height = 10.0f;
    font.word5 = 0x40000000u; // 2.0
    font.word7 = 0x3E99999Au; // 0.3
    font.chars = {Char('a', 0, 1.0f)};
    RZFont* loaded = LoadFont(font);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->GetCharSpacing(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->GetSpaceWidth(), 0.25f);
    EXPECT_FLOAT_EQ(loaded->GetLineHeight(), 10.0f);
    EXPECT_FLOAT_EQ(loaded->GetDescent(), 2.0f);
    EXPECT_FLOAT_EQ(loaded->GetRaiseFactor(), 0.3f);

    struct Case {
        uint32_t flags;
        float spacing, spaceWidth;
    };
    // Bit 0 takes the spacing from the style (3.0 in place of the font's 0.5) and bit 1 the space
    // width (4.0 in place of 0.25), each without affecting the other.
    const Case cases[] = {{0, 0.5f, 0.25f}, {1, 3.0f, 0.25f}, {2, 0.5f, 4.0f}, {3, 3.0f, 4.0f}};
    for (const Case& c : cases) {
        std::array<uint32_t, 13> words = StyleWords();
        words[0] = c.flags;
        // Words 10 and 11 hold the plain integers 21 and 22 by default; here they are replaced by
        // floats, since the shadow offsets read the same words as floats.
        words[10] = 0x3FC00000u; // 1.5
        words[11] = 0xC0200000u; // -2.5
        // The flags run from 0 to 3, so the names kStyle + 0x10 to + 0x13 do not collide.
        const uint32_t name = kStyle + 0x10 + c.flags;
        ASSERT_TRUE(LoadLibrary(kChunkTextStyleLibrary, {TextStyleRecord(name, words)}));
        const RZTextStyle* style = Find<RZTextStyle>(CM_RESOURCE_TEXT_STYLE, name);
        ASSERT_NE(style, nullptr);
        SCOPED_TRACE(c.flags);
        EXPECT_FLOAT_EQ(style->GetCharSpacing(), c.spacing);
        EXPECT_FLOAT_EQ(style->GetSpaceWidth(), c.spaceWidth);
        EXPECT_EQ(style->GetHAlign(), 11u);
        EXPECT_EQ(style->GetVAlign(), 12u);
        EXPECT_FLOAT_EQ(style->GetScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(style->GetScaleY(), 2.0f);
        EXPECT_FLOAT_EQ(style->GetTextColour().r, 1.0f);
        EXPECT_FLOAT_EQ(style->GetShadowColour().b, 1.0f);
        EXPECT_FLOAT_EQ(style->GetShadowOffsetX(), 1.5f);
        EXPECT_FLOAT_EQ(style->GetShadowOffsetY(), -2.5f);
        EXPECT_FLOAT_EQ(style->GetCellWidth(), 0.5f);
        EXPECT_FLOAT_EQ(style->GetLineFactor(), 1.0f);
    }
}

TEST_F(RZFontTest, ShortTextStyleHasNoSpaceFactorAndAShortOneIsRefused)
{
    const ResourceRecord shortStyle = TextStyleRecord(kStyle, StyleWords(), RZTextStyle::kShortVersion);
    ASSERT_TRUE(LoadLibrary(kChunkTextStyleLibrary, {shortStyle}));
    RZTextStyle* style = Find<RZTextStyle>(CM_RESOURCE_TEXT_STYLE, kStyle);
    ASSERT_NE(style, nullptr);
    // The writer is given the same thirteen words, but the short form carries no space factor, so
    // 0 is read and not 0.5; the trailing values before it are still there.
    EXPECT_FLOAT_EQ(style->GetSpaceFactor(), 0.0f);
    EXPECT_EQ(style->GetTrailingValue(1), 22u);

    ResourceRecord cut = TextStyleRecord(kStyle + 1, StyleWords());
    // Two words replace the full record. The first sets flag 1, so flags of 0 below show that
    // nothing was kept from the part that could be read.
    cut.classData = ChunkWriter(kChunkTextStyleData).Sub(ChunkWriter(0, 3).U32(1).U32(kFont));
    ASSERT_TRUE(LoadLibrary(kChunkTextStyleLibrary, {cut}));
    RZTextStyle* refused = Find<RZTextStyle>(CM_RESOURCE_TEXT_STYLE, kStyle + 1);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->GetStyleFlags(), 0u);
    EXPECT_EQ(refused->GetFont(), nullptr);
}

} // namespace

} // namespace RZFontTest_cpp
