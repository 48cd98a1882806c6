// The play instance of one clip of a music track: an instance of the upper
// renderer and, at the same time, a child of the segment context that
// started it, so that the context's fades, pauses and last-frame stops
// reach it. Adds the sample-accurate stop inside a frame, the clip's
// automation curves as persistent mute entries, the frame-aligned start of
// a fade-in and the restart of a virtual clip at the right source position.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeMusicEngine/CSeChildCtx.h"
#include "SoundEngine/SeMusicEngine/CSeClipAutomation.h"

class CSeMusicCtx;
struct SeTrackSrc;

class CSeMusicPBI : public CSePBI, public CSeChildCtx {
public:
    // No sample-accurate stop is pending.
    static constexpr uint32_t kNoStopOffset = 0xFFFFFFFFu;

    CSeMusicPBI(CSeMusicCtx* parent, CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* gameObj,
                const UserParams& userParams, const SeTrackSrc* clip, const PlayHistory& history, SeUniqueID seqID,
                const PriorityInfoCurrent& priority, uint32_t sourceOffset, CSeLimiter* amLimiter,
                CSeLimiter* busLimiter);

    // The upper renderer's operations.
    using CSePBI::_Stop;
    void _Stop(SePBIStopMode mode, bool isFromTransition, bool hasNotStarted) override;
    SERESULT Init(SePathInfo* pathInfo) override;
    void Term(bool failedToInit) override;
    // A clip's position is ruled by its segment.
    void SeekTimeAbsolute(int32_t, bool) override {}
    void SeekPercent(float, bool) override {}
    void CalcEffectiveParams() override;
    int32_t GetAndClearStopOffset() override;
    SeCtxVirtualHandlingResult NotifyVirtualOff(SeVirtualQueueBehavior) override;

    // The music context tree's operations.
    void OnLastFrame(uint32_t in_uNumSamples) override;
    void OnPaused() override;
    void OnResumed() override;
    void SetPBIFade(void* in_pOwner, float in_fFadeRatio) override;
    // Instances are not counted by their contexts.
    void VirtualAddRef() override {}
    void VirtualRelease() override {}

    // The segment context's operations.
    // Stops the clip at this sample of the current frame.
    void _Stop(uint32_t in_uStopOffset);
    void SetAutomationValue(SeClipAutomationType type, float value);
    // Moves the start to a frame boundary, as a fade-in curve needs.
    void FixStartTimeForFadeIn();

    const SeTrackSrc* m_pSrcInfo;
    uint32_t m_ulStopOffset = kNoStopOffset;
    bool m_bWasStoppedByUEngine = false;
    bool m_bNeedsFadeOut = false;

private:
    // A seek to m_uSeekPosition from the start of the source.
    void RequestSeek();
};
