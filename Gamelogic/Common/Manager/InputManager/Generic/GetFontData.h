// Question and answer of a button glyph: the hardware input asked about and
// the glyph of the button font that shows it.
#pragma once

#include <cstdint>

struct GetFontData {
    uint32_t muiPlayer = 0;
    uint8_t mucMedium = 0;
    uint32_t muiId = 0;
    uint32_t muiLogicInput = 0;
    uint16_t muiFlags = 0;
    uint16_t muiGlyph = 0;
};
