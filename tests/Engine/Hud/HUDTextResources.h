// A font and a text style for the text code's tests, built in memory
// without a resource manager: the font is read from a written record, the
// style's values are set one by one (white text, scale 1 by default).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "BaseUtils/Math/BUVector4.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZFont.h"
#include "Engine/Resources/RZTextStyle.h"
#include "support/writer/ModelWriter.h"

struct RZTextStyleTestAccess {
    static void SetFont(RZTextStyle& style, RZFont* font)
    {
        if (font != nullptr)
            font->Get();
        if (style.mpFont != nullptr)
            style.mpFont->Release();
        style.mpFont = font;
    }
    static void SetAlignments(RZTextStyle& style, uint32_t h, uint32_t v)
    {
        style.mauiValues[0] = h;
        style.mauiValues[1] = v;
    }
    static void SetColour(RZTextStyle& style, const BUVector4& c) { style.mFirstColour = {c.x, c.y, c.z, c.w}; }
    static void SetShadowColour(RZTextStyle& style, const BUVector4& c)
    {
        style.mSecondColour = {c.x, c.y, c.z, c.w};
    }
    static void SetScale(RZTextStyle& style, float x, float y)
    {
        style.mafLayout[0] = x;
        style.mafLayout[1] = y;
    }
    // flags: RZTextStyle::kOwnSpacing, kOwnSpaceWidth.
    static void SetOwnSpacing(RZTextStyle& style, uint32_t flags, float spacing, float spaceWidth)
    {
        style.muiStyleFlags = flags;
        style.mafLayout[2] = spacing;
        style.mafLayout[3] = spaceWidth;
    }
    static void SetShadowOffset(RZTextStyle& style, float x, float y)
    {
        style.mauiTrailing[0] = std::bit_cast<uint32_t>(x);
        style.mauiTrailing[1] = std::bit_cast<uint32_t>(y);
    }
    static void SetCellWidth(RZTextStyle& style, float width) { style.mfSpaceFactor = width; }
    static void SetLineFactor(RZTextStyle& style, float factor) { style.mfScale = factor; }
};

// A font's record being written: metrics and glyphs in font units.
class TestFontSpec {
public:
    TestFontSpec& Metrics(float lineHeight, float spaceWidth, float descent = 0.0f, float raise = 0.0f,
                          float spacing = 0.0f)
    {
        mFont.height = lineHeight;
        mFont.word2 = std::bit_cast<uint32_t>(spacing);
        mFont.word3 = std::bit_cast<uint32_t>(spaceWidth);
        mFont.word5 = std::bit_cast<uint32_t>(descent);
        mFont.word7 = std::bit_cast<uint32_t>(raise);
        return *this;
    }
    // offset: the top's offset from the pen (stored measured from the
    // baseline, that is from the line height).
    TestFontSpec& Glyph(uint32_t code, float advance, float height, float offset = 0.0f, uint16_t flags = 0,
                        uint16_t texture = 0, std::array<float, 4> uv = {0.0f, 0.0f, 1.0f, 1.0f})
    {
        romwriter::FontChar c;
        c.code = code;
        c.textureIndex = texture;
        c.value = flags;
        c.rect = uv;
        c.offset = mFont.height - offset;
        c.advance = advance;
        c.value24 = height;
        mFont.chars.push_back(c);
        return *this;
    }
    TestFontSpec& Textures(std::vector<uint32_t> names)
    {
        mFont.textures = std::move(names);
        return *this;
    }

    // Reads the record into font; false when it did not read whole.
    bool Load(RZFont& font) const
    {
        const romwriter::Bytes bytes = romwriter::FontClassData(mFont).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        if (!chunk.Read(stream))
            return false;
        font.Load(chunk, stream);
        return !stream.Fail();
    }

    const romwriter::Font& Record() const { return mFont; }

private:
    romwriter::Font mFont;
};

// A font and a style naming it, the style white at scale 1.
class TestTextResources {
public:
    static constexpr uint32_t kFontName = 0xF0E7E571;
    static constexpr uint32_t kStyleName = 0x57E7E571;

    TestTextResources()
    {
        RZTextStyleTestAccess::SetFont(mStyle, &mFont);
        RZTextStyleTestAccess::SetColour(mStyle, BUVector4(1.0f, 1.0f, 1.0f, 1.0f));
        RZTextStyleTestAccess::SetScale(mStyle, 1.0f, 1.0f);
    }
    ~TestTextResources() { RZTextStyleTestAccess::SetFont(mStyle, nullptr); }
    TestTextResources(const TestTextResources&) = delete;
    TestTextResources& operator=(const TestTextResources&) = delete;

    bool LoadFont(const TestFontSpec& font) { return font.Load(mFont); }

    RZFont mFont{kFontName};
    RZTextStyle mStyle{kStyleName};
};
