// The sound engine's curve shapes and decibel conversions, evaluated through
// lookup tables built once at start-up (g_Interpol).
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeInterpolationTable.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

// Tables built on request; the decibel and frequency tables always are.
enum SeITable : uint32_t {
    SeITable_Exp1 = 1,
    SeITable_Sine = 2,
    SeITable_Exp3 = 4,
    SeITable_All = 0xFF,
};

class CSeInterpolation {
public:
    // Silence and the loudest level of the decibel tables.
    static constexpr float kMinDecibel = -96.3f;
    static constexpr float kMaxDecibel = 96.3f;

    CSeInterpolation() = default;
    CSeInterpolation(const CSeInterpolation&) = delete;
    CSeInterpolation& operator=(const CSeInterpolation&) = delete;

    // The shape tables with size entries, then the decibel, muting and
    // frequency tables with dBSize entries; SE_Fail without memory.
    SERESULT Init(uint16_t size, uint16_t dBSize, uint32_t tables);
    void Term();
    bool IsInitialized() const { return m_tableDBtoReal.Size() != 0; }

    // from + y x (to - from), y the curve's value at t in [0, 1]; an unknown
    // curve stays at from.
    float InterpolateNoCheck(float t, float from, float to, SeCurveInterpolation curve) const;
    // The same between two gains, returned in dB.
    float InterpolateDBNoCheck(float t, float from, float to, SeCurveInterpolation curve) const;
    // A gain in dB; -96.3 for no gain.
    float RealTodB(float x) const;

    CSeInterpolationTable m_tableDBtoReal;
    CSeInterpolationTable m_tableRealToDB;
    CSeInterpolationTable m_tableExp1;
    CSeInterpolationTable m_tableSine;
    CSeInterpolationTable m_tableExp3;
    CSeInterpolationTable m_tableLinearMutingTodBMuting96;
    CSeInterpolationTable m_tableLinearToFrequency_20_20000;
};

// The engine's tables, built by its initialisation.
extern CSeInterpolation g_Interpol;

// Curve c and curve 8 - c mirror each other; the S-curves are their own
// partners in a reciprocal fade.
inline constexpr SeCurveInterpolation SeCurveInterpolation_Last = SeCurveInterpolation_Exp3;
SeCurveInterpolation SeReciprocalCurve(SeCurveInterpolation curve);
