// Stand-in: the music play instance's part segment contexts use (sample-accurate stop, automation), until it lands.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeChildCtx.h"
#include "SoundEngine/SeMusicEngine/CSeClipAutomation.h"

class CSeSegmentCtx;
struct SeTrackSrc;

class CSeMusicPBIStandIn : public CSeChildCtx {
public:
    static constexpr uint32_t kNoStopOffset = 0xFFFFFFFFu;

    CSeMusicPBIStandIn(CSeSegmentCtx* parent, const SeTrackSrc* clip, uint32_t sourceOffset, uint32_t frameOffset);

    // Joins the segment context's children.
    void Init() { Connect(); }
    // The instance ends: unless the music engine stopped it, its pending
    // stop and automation go; it leaves its segment context.
    void Term();

    void _Stop(uint32_t in_uStopOffset);
    void OnLastFrame(uint32_t in_uNumSamples) override;
    void OnPaused() override;
    void OnResumed() override;
    void SetPBIFade(void*, float) override {}
    void VirtualAddRef() override {}
    void VirtualRelease() override {}
    void SetAutomationValue(SeClipAutomationType type, float value);
    void FixStartTimeForFadeIn();

    uint32_t m_ulStopOffset = kNoStopOffset;
    const SeTrackSrc* m_pSrcInfo;
    uint32_t m_uSourceOffset;
    uint32_t m_iFrameOffset;
    bool m_bWasStoppedByUEngine = false;
    bool m_bNeedsFadeOut = false;
    bool m_bStopping = false;
    CSeMusicPBIStandIn* pNextInstance = nullptr;
};
