// The obstruction and occlusion curves that turn a game object's levels into
// a volume and a low-pass amount, and the state of the environments (the
// effect share sets used as auxiliary sends): bypassed or not, and their
// volume. Audio thread, and the bank thread for the curves.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeConversionTable.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeEnvironmentsMgr {
public:
    enum eCurveXType : uint32_t {
        CurveObs = 0,
        CurveOcc = 1,
        MAX_CURVE_X_TYPES = 2,
    };
    enum eCurveYType : uint32_t {
        CurveVol = 0,
        CurveLPF = 1,
        MAX_CURVE_Y_TYPES = 2,
    };

    CSeEnvironmentsMgr() = default;
    CSeEnvironmentsMgr(const CSeEnvironmentsMgr&) = delete;
    CSeEnvironmentsMgr& operator=(const CSeEnvironmentsMgr&) = delete;

    SERESULT Init() { return SE_Success; }
    // Frees the curves.
    void Term();

    // Replaces the curve with a copy of the points; without points the curve
    // is left empty and SE_InvalidParameter answers.
    SERESULT SetObsOccCurve(eCurveXType x, eCurveYType y, uint32_t count, const SeRTPCGraphPoint* points,
                            SeCurveScaling scaling);
    void SetCurveEnabled(eCurveXType x, eCurveYType y, bool enabled);
    // The curve's value at level (0..100), scaled; 0 when it is not in use.
    float GetCurveValue(eCurveXType x, eCurveYType y, float level) const;

    // SE_Fail for an environment no bank loaded.
    SERESULT BypassEnvironment(SeUniqueID envID, bool bypass);
    SERESULT SetEnvironmentVolume(SeUniqueID envID, float volume);
    // 0 for an environment no bank loaded.
    float GetEnvironmentVolume(SeUniqueID envID) const;
    // True when every environment is bypassed, for an unknown one, or when
    // its own flag is set.
    bool IsBypassed(SeUniqueID envID) const;

    bool m_bEnvironmentalBypass = false;
    bool m_bCurveEnabled[MAX_CURVE_X_TYPES][MAX_CURVE_Y_TYPES] = {};
    CSeConversionTable<float> ConversionTable[MAX_CURVE_X_TYPES][MAX_CURVE_Y_TYPES];
};

extern CSeEnvironmentsMgr* g_pEnvironmentMgr;
