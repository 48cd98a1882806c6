// A subtitle slot as the text manager reads it: the timing records of one
// language of a sound's extra header ({u32, f32 start, f32 end} each, after
// the count word the block starts with) and the sub-strings' text after them,
// up to the end of the header's data.
#pragma once

#include <cstdint>

struct ADSubtitleSlot {
    uint32_t muiCount = 0;
    const uint8_t* mpBlock = nullptr;
    const uint8_t* mpText = nullptr;
    const uint8_t* mpEnd = nullptr;
};
