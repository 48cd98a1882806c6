// A curve of graph points mapping an input value to an output: constant
// before the first point and after the last, shaped between two points by
// the first point's interpolation, then scaled. Switch tables map a value
// to a switch state id, which is never interpolated.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "SoundEngine/SeAudiolib/CSeInterpolation.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

// What a curve's output is turned into.
enum SeCurveScaling : uint8_t {
    SeCurveScaling_None = 0,
    SeCurveScaling_dB_96_3 = 2,
    SeCurveScaling_Frequency_20_20000 = 3,
    SeCurveScaling_dB_96_3_NoCheck = 4,
};

template <class T>
struct SeRTPCGraphPointBase {
    float From;
    T To;
    SeCurveInterpolation Interp;
};
using SeRTPCGraphPoint = SeRTPCGraphPointBase<float>;
using SeSwitchGraphPoint = SeRTPCGraphPointBase<uint32_t>;

// Points a curve can be evaluated over: every value finite (a switch
// point's state id is no value) and the inputs in increasing order, a step
// repeating one.
template <class T>
bool SeCurvePointsAreValid(const SeRTPCGraphPointBase<T>* points, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].From))
            return false;
        if constexpr (std::is_same_v<T, float>) {
            if (!std::isfinite(points[i].To))
                return false;
        }
        if (i > 0 && points[i].From < points[i - 1].From)
            return false;
    }
    return true;
}

template <class T>
class CSeConversionTable {
public:
    CSeConversionTable() = default;
    CSeConversionTable(const CSeConversionTable&) = delete;
    CSeConversionTable& operator=(const CSeConversionTable&) = delete;
    ~CSeConversionTable() { Term(); }

    // Copies the points; SE_InvalidParameter for points no curve can be
    // evaluated over, SE_InsufficientMemory without memory (the table is
    // then empty).
    SERESULT Set(const SeRTPCGraphPointBase<T>* points, uint32_t count, SeCurveScaling scaling)
    {
        Term();
        m_eScaling = scaling;
        if (count > 0 && !SeCurvePointsAreValid(points, count))
            return SE_InvalidParameter;
        const uint64_t bytes = uint64_t{count} * sizeof(SeRTPCGraphPointBase<T>);
        if (count == 0 || bytes > UINT32_MAX)
            return count == 0 ? SE_Success : SE_InsufficientMemory;
        m_pArrayGraphPoints =
            static_cast<SeRTPCGraphPointBase<T>*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
        if (!m_pArrayGraphPoints)
            return SE_InsufficientMemory;
        std::memcpy(m_pArrayGraphPoints, points, static_cast<size_t>(bytes));
        m_ulArraySize = count;
        return SE_Success;
    }

    void Term()
    {
        if (m_pArrayGraphPoints)
            SE::MemoryMgr::Free(g_DefaultPoolId, m_pArrayGraphPoints);
        m_pArrayGraphPoints = nullptr;
        m_ulArraySize = 0;
    }

    bool IsEmpty() const { return m_ulArraySize == 0; }

    // The output at x: the curve from point index on, then the scaling.
    T Convert(float x, uint32_t index = 0) const
    {
        const T value = ConvertInternal(x, index);
        if constexpr (std::is_same_v<T, float>) {
            switch (m_eScaling) {
            case SeCurveScaling_dB_96_3:
            case SeCurveScaling_dB_96_3_NoCheck:
                // Bank curves may leave the table's range: held at its ends.
                return g_Interpol.m_tableLinearMutingTodBMuting96.Get(value);
            case SeCurveScaling_Frequency_20_20000:
                return g_Interpol.m_tableLinearToFrequency_20_20000.Get(value);
            default:
                return value;
            }
        }
        return value;
    }

    SeRTPCGraphPointBase<T>* m_pArrayGraphPoints = nullptr;
    uint32_t m_ulArraySize = 0;
    SeCurveScaling m_eScaling = SeCurveScaling_None;

private:
    T ConvertInternal(float x, uint32_t index) const
    {
        if (m_ulArraySize == 0)
            return T{};
        const SeRTPCGraphPointBase<T>* points = m_pArrayGraphPoints;
        if (m_ulArraySize == 1)
            return points[0].To;
        for (uint32_t i = index < m_ulArraySize ? index : 0; i + 1 < m_ulArraySize; ++i) {
            if (x <= points[i].From)
                return points[i].To;
            if (x < points[i + 1].From)
                return Segment(points[i], points[i + 1], x);
        }
        return points[m_ulArraySize - 1].To;
    }

    static T Segment(const SeRTPCGraphPointBase<T>& a, const SeRTPCGraphPointBase<T>& b, float x)
    {
        if constexpr (!std::is_same_v<T, float>) {
            return a.To;
        } else {
            // Held to [0, 1], as the shape tables are read only inside it:
            // points far apart overflow the differences to a NaN.
            float t = (x - a.From) / (b.From - a.From);
            if (!(t > 0.0f))
                t = 0.0f;
            else if (t > 1.0f)
                t = 1.0f;
            switch (a.Interp) {
            case SeCurveInterpolation_Linear:
                return a.To + t * (b.To - a.To);
            case SeCurveInterpolation_Constant:
                return a.To;
            default:
                return g_Interpol.InterpolateNoCheck(t, a.To, b.To, a.Interp);
            }
        }
    }
};
