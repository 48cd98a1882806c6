#pragma once

#include <cstdint>

// A curve record inside an object's parameter blob: u16 not read, u16
// copied into the curve, u32 offset of the key array counted from byte 4,
// u32 key count, then the keys {f32 time, f32 value}, ascending by time.
struct GLCurveArgs {
    // The key array's offset is counted from this byte of the record.
    static constexpr uint32_t kuiKeyOffsetBase = 4;

    uint16_t muiUnused;
    uint16_t muiFlags;
    uint32_t muiKeyOffset;
    uint32_t muiKeyCount;
};
static_assert(sizeof(GLCurveArgs) == 12);

struct CurveKey {
    float mfTime;
    float mfValue;
};
static_assert(sizeof(CurveKey) == 8);
