// One function tabulated at evenly spaced keys, read back with linear
// interpolation between the two nearest entries.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

class CSeInterpolationTable {
public:
    using Function = double (*)(double);

    CSeInterpolationTable() = default;
    CSeInterpolationTable(const CSeInterpolationTable&) = delete;
    CSeInterpolationTable& operator=(const CSeInterpolationTable&) = delete;
    ~CSeInterpolationTable() { Term(); }

    // size entries (at least 2) of function over [min, max], computed in
    // double and stored as f32; SE_InsufficientMemory without memory.
    SERESULT Init(Function function, float min, float max, uint16_t size);
    void Term();

    // The function at key, held at the first and last entries outside the range.
    float Get(float key) const;
    // As Get for a key known to lie within the range.
    float GetNoCheck(float key) const;

    float Entry(uint16_t index) const { return m_ConversionTable[index]; }
    uint16_t Size() const { return m_wTableSize; }
    float MinValue() const { return m_fMinValue; }
    float MaxValue() const { return m_fMaxValue; }

private:
    float* m_ConversionTable = nullptr;
    float m_fMaxValue = 0.0f;
    float m_fMinValue = 0.0f;
    uint16_t m_wTableSize = 0;
    float m_fOneOnScale = 0.0f;
};
