/*
 * Drives a music context through its life: reference counting, children, and two separate fades,
 * one for play and stop, one for pause and resume. A request turns a running transition of its
 * kind toward the new target, or else starts one or acts at once. The transitions report back to
 * TransUpdateValue, which turns dB into a ratio, pushes it down to the children and, at the end of
 * a stop or pause, calls OnLastFrame or OnPaused. Since a child holds a reference on its parent, a
 * release at the bottom of the tree can delete contexts all the way up.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicCtx.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

constexpr SeTimeMs kInstantResumeMs = 1;

} // namespace

CSeMusicCtx::~CSeMusicCtx()
{
    // Children hold references, so a context deleted through VirtualRelease has none left. The
    // transitions are left next because they would otherwise report to a destroyed object.
    BU_ASSERT(!m_listChildren, "a music context destroyed with children");
    if (m_PBTrans.pvPSTrans)
        g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPSTrans, this);
    if (m_PBTrans.pvPRTrans)
        g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPRTrans, this);
}

void CSeMusicCtx::Init(CSeRegisteredObj*, UserParams&)
{
    Connect();
}

void CSeMusicCtx::AddChild(CSeChildCtx* child)
{
    // Adding a listed child again would link the list into a loop and take a second reference that
    // a single RemoveChild never gives back.
    for (CSeChildCtx* listed = m_listChildren; listed; listed = listed->pNextLightItem) {
        if (listed == child)
            return;
    }
    child->pNextLightItem = m_listChildren;
    m_listChildren = child;
    AddRef();
}

void CSeMusicCtx::RemoveChild(CSeChildCtx* child)
{
    // The walk keeps the address of the pointer that leads to the child, so the head needs no case
    // of its own. A child that isn't listed changes nothing and drops no reference.
    for (CSeChildCtx** link = &m_listChildren; *link; link = &(*link)->pNextLightItem) {
        if (*link != child)
            continue;
        *link = child->pNextLightItem;
        child->pNextLightItem = nullptr;
        // This gives back the reference taken in AddChild and may delete this context, so no
        // member is touched afterwards.
        Release();
        return;
    }
}

void CSeMusicCtx::VirtualAddRef()
{
    ++m_uRefCount;
}

void CSeMusicCtx::VirtualRelease()
{
    BU_ASSERT(m_uRefCount > 0, "music context released once too often");
    if (--m_uRefCount > 0)
        return;
    // The parent is left while this object is still whole, because RemoveChild writes to the
    // child's link. That call releases the parent in turn, which may delete it too.
    if (m_pParentCtx)
        m_pParentCtx->RemoveChild(this);
    else
        DetachTopLevel();
    SeDelete(g_DefaultPoolId, this);
}

template <class F>
void CSeMusicCtx::ForEachChild(F&& visit)
{
    for (CSeChildCtx* child = m_listChildren; child;) {
        // The next link is read before the visit, so the visited child may unlink itself. The
        // child after it must stay in the list.
        CSeChildCtx* next = child->pNextLightItem;
        visit(child);
        child = next;
    }
}

CSeTransition* CSeMusicCtx::StartTransition(TransitionTargets target, float from, float to, SeTimeMs ms,
                                            SeCurveInterpolation curve)
{
    const TransitionParameters params{this, target, from, to, ms, curve, true, true};
    CSeTransition* transition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
    // The call with done set clears the transition pointer and, for a stop or pause, completes it
    // before this method returns null.
    if (!transition)
        TransUpdateValue(target, to, true);
    return transition;
}

void CSeMusicCtx::_Play(const SeMusicFade& fade)
{
    // A context in its last frame or already stopped can't be started again.
    if (m_eStatus != SeMusicCtxStatus_Created && m_eStatus != SeMusicCtxStatus_Playing)
        return;
    // A stop fade still under way is turned back to 0 dB instead of being joined by a second
    // transition.
    if (m_PBTrans.pvPSTrans) {
        g_pTransitionManager->ChangeParameter(m_PBTrans.pvPSTrans, TransTarget_Play, 0.0f, fade.transitionTime,
                                              fade.eFadeCurve, SeValueMeaning_Default);
    } else if (fade.transitionTime > 0) {
        m_PBTrans.bIsPSTransFading = true;
        CSeTransition* transition =
            StartTransition(TransTarget_Play, kSilenceDB, 0.0f, fade.transitionTime, fade.eFadeCurve);
        // The division below drops the remainder: an offset of two and a half frames moves the
        // start by 2 ticks. The signed cast keeps a negative offset negative.
        m_PBTrans.pvPSTrans = transition;
        // The fade moves by whole audio frames.
        if (transition && fade.iFadeOffset != 0)
            transition->m_fStartTimeInBufferTick +=
                static_cast<float>(fade.iFadeOffset / static_cast<int32_t>(SE_NUM_SAMPLES_PER_FRAME));
    }
    OnPlayed();
}

void CSeMusicCtx::_Stop(const TransParams& trans, uint32_t in_uNumSamples)
{
    // The end of the redirected transition performs the stop, so in_uNumSamples has no effect on
    // this path.
    if (m_PBTrans.pvPSTrans) {
        g_pTransitionManager->ChangeParameter(m_PBTrans.pvPSTrans, TransTarget_Stop, kSilenceDB, trans.TransitionTime,
                                              trans.eFadeCurve, SeValueMeaning_Default);
        return;
    }
    // A fade needs something audible: a context that isn't playing, or is paused, goes straight to
    // its last frame.
    if (trans.TransitionTime > 0 && IsPlaying() && !m_bIsPaused) {
        m_PBTrans.bIsPSTransFading = true;
        m_PBTrans.pvPSTrans =
            StartTransition(TransTarget_Stop, 0.0f, kSilenceDB, trans.TransitionTime, trans.eFadeCurve);
        return;
    }
    OnLastFrame(in_uNumSamples);
}

void CSeMusicCtx::_Pause(const TransParams& trans)
{
    // Counted even when a pause is already running, as _Resume matches pauses one by one.
    ++m_uPauseCount;
    if (m_PBTrans.pvPRTrans) {
        g_pTransitionManager->ChangeParameter(m_PBTrans.pvPRTrans, TransTarget_Pause, kSilenceDB, trans.TransitionTime,
                                              trans.eFadeCurve, SeValueMeaning_Default);
        return;
    }
    // Also with a time of 0: the pause lands through the transition's end.
    m_PBTrans.bIsPRTransFading = true;
    m_PBTrans.pvPRTrans = StartTransition(TransTarget_Pause, 0.0f, kSilenceDB, trans.TransitionTime, trans.eFadeCurve);
}

void CSeMusicCtx::_Resume(const TransParams& trans, bool in_bIsMasterResume)
{
    // After three pauses, two plain resumes only lower the count to 1 and the third resumes. A
    // master resume ends all of them at once.
    if (!in_bIsMasterResume && m_uPauseCount > 1) {
        --m_uPauseCount;
        return;
    }
    m_uPauseCount = 0;
    if (m_PBTrans.pvPRTrans) {
        g_pTransitionManager->ChangeParameter(m_PBTrans.pvPRTrans, TransTarget_Resume, 0.0f, trans.TransitionTime,
                                              trans.eFadeCurve, SeValueMeaning_Default);
    } else if (trans.TransitionTime < kInstantResumeMs) {
        m_fPauseResumeFadeRatio = 1.0f;
        SetPBIFade(&m_fPauseResumeFadeRatio, 1.0f);
    } else {
        m_PBTrans.bIsPRTransFading = false;
        // The inverse of the formula in TransUpdateValue, so the fade starts at the level now in
        // force: a ratio of 0.5 gives 0.5 x 96.3 - 96.3 = -48.15 dB.
        m_PBTrans.pvPRTrans = StartTransition(TransTarget_Resume, m_fPauseResumeFadeRatio * -kSilenceDB + kSilenceDB,
                                              0.0f, trans.TransitionTime, trans.eFadeCurve);
    }
    // The children resume at the start of the fade, or it couldn't be heard; a pause, by contrast,
    // reaches them only at its end.
    OnResumed();
}

void CSeMusicCtx::_Cancel()
{
    // With 0 samples left to render, OnLastFrame moves to the stopped state without a last frame
    // in between.
    OnLastFrame(0);
}

void CSeMusicCtx::OnLastFrame(uint32_t in_uNumSamples)
{
    // Children may leave during the walks and take their references with them; this one keeps the
    // context alive until the state is settled.
    AddRef();
    // Child contexts are held as well, so that none is deleted in the middle of the walk that
    // stops them. Clip instances ignore the count.
    ForEachChild([](CSeChildCtx* child) { child->VirtualAddRef(); });
    ForEachChild([&](CSeChildCtx* child) { child->OnLastFrame(in_uNumSamples); });
    ForEachChild([](CSeChildCtx* child) { child->VirtualRelease(); });
    // The earliest end wins: 512 followed by 256 leaves 256, and a later 300 or kWholeFrame
    // doesn't extend it.
    if (in_uNumSamples != kWholeFrame && in_uNumSamples < m_uNumLastSamples)
        m_uNumLastSamples = in_uNumSamples;
    // Nothing remains to be rendered in these three cases, so the stop is immediate; otherwise a
    // playing context first passes through its last frame.
    if (m_uNumLastSamples == 0 || m_eStatus == SeMusicCtxStatus_Created || m_bIsPaused)
        OnStopped();
    else if (IsPlaying())
        m_eStatus = SeMusicCtxStatus_LastFrame;
    Release();
}

void CSeMusicCtx::OnPlayed()
{
    m_eStatus = SeMusicCtxStatus_Playing;
}

void CSeMusicCtx::OnStopped()
{
    m_eStatus = SeMusicCtxStatus_Stopped;
}

void CSeMusicCtx::OnPaused()
{
    ForEachChild([](CSeChildCtx* child) { child->OnPaused(); });
    m_bIsPaused = true;
    // A play or stop fade stands still during the pause and goes on from the same point in
    // OnResumed.
    if (m_PBTrans.pvPSTrans)
        g_pTransitionManager->Pause(m_PBTrans.pvPSTrans);
}

void CSeMusicCtx::OnResumed()
{
    ForEachChild([](CSeChildCtx* child) { child->OnResumed(); });
    m_bIsPaused = false;
    if (m_PBTrans.pvPSTrans)
        g_pTransitionManager->Resume(m_PBTrans.pvPSTrans);
}

void CSeMusicCtx::SetPBIFade(void* in_pOwner, float in_fFadeRatio)
{
    // The owner pointer is passed on unchanged. It is the address of the ratio's field, which lets
    // a clip tell apart the two fades of this context and those of the contexts above it.
    ForEachChild([&](CSeChildCtx* child) { child->SetPBIFade(in_pOwner, in_fFadeRatio); });
}

void CSeMusicCtx::TransUpdateValue(int32_t target, float value, bool done)
{
    // Linear in dB: -96.3 gives 0, -48.15 gives 0.5 and 0 gives 1.
    const float ratio = (value - kSilenceDB) * kDBToRatio;
    switch (target) {
    case TransTarget_Play:
    case TransTarget_Stop:
        m_fPlayStopFadeRatio = ratio;
        SetPBIFade(&m_fPlayStopFadeRatio, ratio);
        if (!done)
            return;
        // Cleared before OnLastFrame, which may release the last reference: the destructor would
        // otherwise try to leave a transition that has ended.
        m_PBTrans.pvPSTrans = nullptr;
        if (target == TransTarget_Stop)
            OnLastFrame(kWholeFrame);
        return;
    case TransTarget_Pause:
    case TransTarget_Resume:
        m_fPauseResumeFadeRatio = ratio;
        SetPBIFade(&m_fPauseResumeFadeRatio, ratio);
        if (!done)
            return;
        m_PBTrans.pvPRTrans = nullptr;
        // The children are paused only now that the fade has brought them to silence.
        if (target == TransTarget_Pause)
            OnPaused();
        return;
    default:
        return;
    }
}
