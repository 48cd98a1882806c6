/*
 * Keeps glyph metrics in a two-level table: SetPageCount sizes it, SetGlyph makes pages on demand
 * and marks each slot it fills, and GetGlyph goes by that mark.
 */
#include "Engine/Hud/HUDFontStandIn.h"

#include <new>

HUDFontStandIn::~HUDFontStandIn()
{
    SetPageCount(0);
}

bool HUDFontStandIn::SetPageCount(unsigned pageCount)
{
    // The old table is dropped before the new one is requested, so a failed allocation leaves an
    // empty font, not the previous glyphs.
    for (unsigned i = 0; i < muiPageCount; ++i)
        delete[] mapPages[i];
    delete[] mapPages;
    mapPages = nullptr;
    muiPageCount = 0;
    if (pageCount == 0)
        return true;
    mapPages = new (std::nothrow) Glyph*[pageCount]();
    if (mapPages == nullptr)
        return false;
    muiPageCount = pageCount;
    return true;
}

bool HUDFontStandIn::SetGlyph(char16_t code, float advance, float height, float offset, uint16_t flags)
{
    // Code 0x0141 falls on page 1, slot 0x41.
    const unsigned page = code / kPageSize;
    if (page >= muiPageCount)
        return false;
    if (mapPages[page] == nullptr)
        mapPages[page] = new (std::nothrow) Glyph[kPageSize];
    if (mapPages[page] == nullptr)
        return false;
    mapPages[page][code % kPageSize] = {advance, height, offset, static_cast<uint16_t>(flags | kGlyphPresent)};
    return true;
}

const HUDFontStandIn::Glyph* HUDFontStandIn::GetGlyph(uint32_t code) const
{
    const uint32_t page = code / kPageSize;
    if (page >= muiPageCount || mapPages[page] == nullptr)
        return nullptr;
    const Glyph& glyph = mapPages[page][code % kPageSize];
    return (glyph.muiFlags & kGlyphPresent) != 0 ? &glyph : nullptr;
}
