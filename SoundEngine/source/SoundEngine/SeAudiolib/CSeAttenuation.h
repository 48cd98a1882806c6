// An attenuation a bank defines: distance curves for the dry volume, the
// environmental (wet) volume, the low-pass filter and the spread, an optional
// cone, and curves driven by game parameters. Found by id in the
// attenuation index; its references are counted under that index's lock.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeConversionTable.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeAttenuation : public CSeIndexable {
public:
    // What each curve slot is used for.
    enum CurveRole : uint32_t {
        CurveDry = 0,
        CurveWet = 1,
        CurveLPF = 2,
        CurveSpread = 3,
        kNumCurves = 4,
    };
    static constexpr uint8_t kNoCurve = 255;
    // Game-parameter entries are added this many at a time.
    static constexpr uint32_t kRTPCGrowBy = 2;

    // Half-angles in radians, outside volume in dB, low-pass 0..100.
    struct ConeParams {
        float fInsideAngle;
        float fOutsideAngle;
        float fOutsideVolume;
        float LoPass;
    };

    struct RTPCSubs {
        SeUniqueID RTPCID;
        SeUniqueID RTPCCurveID;
        SeRTPC_ParameterID ParamID;
        CSeConversionTable<float> ConversionTable;
    };

    // Reference count 1, every curve slot unused, in the index; null
    // without memory.
    static CSeAttenuation* Create(SeUniqueID id);

    // Reads the bank record (id first); SE_InvalidFile for a record that
    // ends early or has more curves than slots.
    SERESULT SetInitialValues(const uint8_t* data, uint32_t size);
    // Replaces the entry of the same parameter and curve.
    SERESULT SetRTPC(SeUniqueID rtpcID, SeRTPC_ParameterID paramID, SeUniqueID curveID, SeCurveScaling scaling,
                     const SeRTPCGraphPoint* points, uint32_t count);
    void UnsetRTPC(SeRTPC_ParameterID paramID, SeUniqueID curveID);

    void AddRef() override;
    void Release() override;

    // The curve a role uses, or null.
    const CSeConversionTable<float>* GetCurve(CurveRole role) const;
    bool IsConeEnabled() const { return m_bIsConeEnabled; }
    uint32_t NumRTPC() const { return m_uNumRTPC; }
    const RTPCSubs& RTPC(uint32_t index) const;

    explicit CSeAttenuation(SeUniqueID id) : CSeIndexable(id) {}
    ~CSeAttenuation() override;

    ConeParams m_ConeParams = {};
    CSeConversionTable<float> m_curves[kNumCurves];
    uint8_t m_curveToUse[kNumCurves] = {kNoCurve, kNoCurve, kNoCurve, kNoCurve};
    bool m_bIsConeEnabled = false;

private:
    // Curves read from the record.
    uint32_t m_uNumCurves = 0;
    RTPCSubs* m_rtpcsubs = nullptr;
    uint32_t m_uNumRTPC = 0;
    uint32_t m_uRTPCRoom = 0;

    bool GrowRTPC();
    void FreeRTPC();
};
