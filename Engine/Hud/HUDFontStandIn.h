// Stand-in: the font values the text layout reads, until the font resource
// names them: pages of 256 glyph metrics selected by a character's high
// byte, the default spacing and space width, the line height, the descent
// and the raise factor.
#pragma once

#include <cstdint>

class HUDFontStandIn {
public:
    static constexpr unsigned kPageSize = 256;
    static constexpr uint16_t kGlyphPresent = 0x8000;
    // The glyph keeps its own colours; the text colour tints only its alpha.
    static constexpr uint16_t kGlyphOwnColours = 0x1;

    // Metrics in font units.
    struct Glyph {
        float mfAdvance = 0.0f;
        float mfHeight = 0.0f;
        float mfOffset = 0.0f;
        uint16_t muiFlags = 0;
    };

    HUDFontStandIn() = default;
    ~HUDFontStandIn();
    HUDFontStandIn(const HUDFontStandIn&) = delete;
    HUDFontStandIn& operator=(const HUDFontStandIn&) = delete;

    // Makes the page table pageCount entries long, every page empty.
    bool SetPageCount(unsigned pageCount);
    // Adds (or replaces) the glyph of code; its page is created on first use.
    // False when code's page lies beyond the page table.
    bool SetGlyph(char16_t code, float advance, float height, float offset, uint16_t flags = 0);

    // The present glyph of code, or null: a page beyond the table, an empty
    // page or a glyph without the present flag is a missing glyph.
    const Glyph* GetGlyph(uint32_t code) const;
    unsigned GetPageCount() const { return muiPageCount; }

    float mfCharSpacing = 0.0f;
    float mfSpaceWidth = 0.0f;
    float mfLineHeight = 0.0f;
    float mfDescent = 0.0f;
    float mfRaiseFactor = 0.0f;

private:
    Glyph** mapPages = nullptr;
    unsigned muiPageCount = 0;
};
