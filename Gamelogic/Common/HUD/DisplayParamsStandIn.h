// Stand-in: the display-parameter record of the graphics family and its
// get and set operations, until that family lands. The record keeps the
// graphics manager's two display values here; the get fills the record
// and the set stores them clamped, as the family will.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct DisplayParams {
    static constexpr uint32_t kRecordNumber = 0x55AA0001u;
    static constexpr uint32_t kSize = 136;

    uint32_t muiRecordNumber = kRecordNumber;
    uint32_t muiSize = kSize;
    uint8_t maucHead[80] = {};
    float mfDisplayValue1 = 0.0f; // offset 88
    float mfDisplayValue2 = 0.0f; // offset 92
    float mfDisplayValue3 = 0.0f; // offset 96
    uint8_t maucTail[36] = {};
};
static_assert(sizeof(DisplayParams) == DisplayParams::kSize);
static_assert(offsetof(DisplayParams, mfDisplayValue2) == 92);

class DisplayParamsStandIn {
public:
    static constexpr float kLimit = 1.0f;

    static void GetDisplayParameters(DisplayParams& params)
    {
        if (params.muiSize != DisplayParams::kSize)
            return;
        params = DisplayParams{};
        params.mfDisplayValue1 = smfValue1;
        params.mfDisplayValue2 = smfValue2;
    }
    static void SetDisplayParameters(const DisplayParams& params)
    {
        if (params.muiSize != DisplayParams::kSize)
            return;
        smfValue1 = std::clamp(params.mfDisplayValue1, -kLimit, kLimit);
        smfValue2 = std::clamp(params.mfDisplayValue2, -kLimit, kLimit);
    }
    static float GetValue2() { return smfValue2; }
    static void Reset(float value1 = 0.0f, float value2 = 0.0f)
    {
        smfValue1 = value1;
        smfValue2 = value2;
    }

private:
    static inline float smfValue1 = 0.0f;
    static inline float smfValue2 = 0.0f;
};
