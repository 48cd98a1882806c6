/*
 * Ties one reference on a destination context to the life of a transition, from Create to Dispose,
 * and lets a transition that is still held undo the stop of its destination.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchTransition.h"

#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"

CSeMusicSwitchTransition::CSeMusicSwitchTransition(CSeMatrixAwareCtx* in_pDestination) : m_pDestCtx(in_pDestination) {}

CSeMusicSwitchTransition* CSeMusicSwitchTransition::Create(CSeMatrixAwareCtx* in_pDestination)
{
    BU_ASSERT(in_pDestination, "a switch transition needs a destination");
    auto* transition = SeNew<CSeMusicSwitchTransition>(g_DefaultPoolId, in_pDestination);
    if (transition)
        in_pDestination->AddRef();
    return transition;
}

// The destination is kept in a local because no member can be read once SeDelete has run on this
// object.
void CSeMusicSwitchTransition::Dispose()
{
    CSeMatrixAwareCtx* destination = m_pDestCtx;
    m_pDestCtx = nullptr;
    SeDelete(g_DefaultPoolId, this);
    if (destination)
        destination->Release();
}

void CSeMusicSwitchTransition::Restore(int64_t in_iCurrentTime, uint32_t in_uMaxFadeInDuration,
                                       bool in_bUseMaxFadeInDuration)
{
    // With a stop run at sample 48000 and a current time of 60000, the fade back in covers 12000
    // samples, or 9600 if that is the maximum and the cap is asked for.
    if (m_bWasScheduledToStop && !m_bCmdStopPending) {
        int64_t elapsed = in_iCurrentTime - m_cmdStop.iRelativeTime;
        if (in_bUseMaxFadeInDuration && elapsed >= int64_t{in_uMaxFadeInDuration})
            elapsed = in_uMaxFadeInDuration;
        const SeMusicFade fadeIn{SeMusicSamplesToMs(elapsed), m_cmdStop.transParams.eFadeCurve, 0};
        m_pDestCtx->_Play(fadeIn);
    } else {
        m_bCmdStopPending = false;
    }
    m_cutoffInfo.bCutoff = false;
    m_bWasScheduledToStop = false;
}
