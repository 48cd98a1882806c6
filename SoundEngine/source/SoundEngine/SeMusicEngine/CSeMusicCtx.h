// A playing instance of a music object in the tree of music contexts: its
// children, its reference count, its play/stop and pause/resume fades
// (transitions in dB turned into ratios pushed down to the children), and
// its life states. A context lives while it has references; each child
// holds one on its parent.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeMusicEngine/CSeChildCtx.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeRegisteredObj;

enum SeMusicCtxStatus : uint8_t {
    SeMusicCtxStatus_Created = 0,
    SeMusicCtxStatus_Playing = 1,
    SeMusicCtxStatus_LastFrame = 2,
    SeMusicCtxStatus_Stopped = 4,
};

class CSeMusicCtx : public CSeChildCtx, public CSeTransportAware, public ITransitionable {
public:
    // Silence, in dB, and its reciprocal: ratio = (dB + 96.3) x this.
    static constexpr float kSilenceDB = -96.3f;
    static constexpr float kDBToRatio = 0.010384216f;
    // Render the whole last frame.
    static constexpr uint32_t kWholeFrame = 0xFFFFFFFFu;

    explicit CSeMusicCtx(CSeMusicCtx* in_pParentCtx) : CSeChildCtx(in_pParentCtx) {}
    ~CSeMusicCtx() override;

    void Init(CSeRegisteredObj* gameObj, UserParams& userParams);
    void AddChild(CSeChildCtx* child);
    void RemoveChild(CSeChildCtx* child);
    void AddRef() { VirtualAddRef(); }
    void Release() { VirtualRelease(); }

    void _Play(const SeMusicFade& fade);
    void _Stop(const TransParams& trans, uint32_t in_uNumSamples = kWholeFrame);
    void _Pause(const TransParams& trans);
    void _Resume(const TransParams& trans, bool in_bIsMasterResume);
    void _Cancel();

    void OnLastFrame(uint32_t in_uNumSamples) override;
    void OnPaused() override;
    void OnResumed() override;
    void SetPBIFade(void* in_pOwner, float in_fFadeRatio) override;
    void VirtualAddRef() override;
    void VirtualRelease() override;
    void TransUpdateValue(int32_t target, float value, bool done) override;
    virtual void OnPlayed();
    virtual void OnStopped();

    bool IsPlaying() const { return m_eStatus == SeMusicCtxStatus_Playing || m_eStatus == SeMusicCtxStatus_LastFrame; }
    bool IsPaused() const { return m_bIsPaused; }
    SeMusicCtxStatus Status() const { return m_eStatus; }
    uint32_t RefCount() const { return m_uRefCount; }
    float PlayStopFadeRatio() const { return m_fPlayStopFadeRatio; }
    float PauseResumeFadeRatio() const { return m_fPauseResumeFadeRatio; }
    uint32_t NumLastSamples() const { return m_uNumLastSamples; }
    uint16_t PauseCount() const { return m_uPauseCount; }

protected:
    // What a context without parent does when its last reference goes.
    virtual void DetachTopLevel() {}

    // Newest first.
    CSeChildCtx* m_listChildren = nullptr;
    PlaybackTransition m_PBTrans = {};
    uint32_t m_uRefCount = 0;
    float m_fPlayStopFadeRatio = 0.0f;
    float m_fPauseResumeFadeRatio = 1.0f;
    uint32_t m_uNumLastSamples = kWholeFrame;
    uint16_t m_uPauseCount = 0;
    SeMusicCtxStatus m_eStatus = SeMusicCtxStatus_Created;
    bool m_bIsPaused = false;

private:
    // A transition of this context in dB, started at once; the end value
    // is applied at once when none can be had.
    CSeTransition* StartTransition(TransitionTargets target, float from, float to, SeTimeMs ms,
                                   SeCurveInterpolation curve);
    template <class F>
    void ForEachChild(F&& visit);
};
