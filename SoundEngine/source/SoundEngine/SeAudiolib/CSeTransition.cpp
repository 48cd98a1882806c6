/*
 * Runs one timed fade and reports its value to the users attached to it. InitParameters sets the
 * range and the first user, then each ComputeTransition call turns the tick into a value and
 * passes it on, while ChangeParameter redirects a fade under way. For dB fades the start and
 * target are kept as gains, but users receive dB. Reset must come before an object is reused,
 * since InitParameters does not clear the state or the current-value flag.
 */
#include "SoundEngine/SeAudiolib/CSeTransition.h"

#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeInterpolation.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

constexpr uint32_t kMsPerTickRoundUp = 3;
constexpr uint32_t kMsPerTick = 4;

float ToGain(float dB)
{
    return g_Interpol.m_tableDBtoReal.Get(dB);
}

} // namespace

uint32_t SeMsToBufferTicks(int32_t ms)
{
    // Rounds up, so a short fade still takes a tick: 1 to 4 ms give 1, 5 ms give 2, and 0 stays 0.
    return (static_cast<uint32_t>(ms) + kMsPerTickRoundUp) / kMsPerTick;
}

void CSeTransition::SetCurve(SeCurveInterpolation curve, bool reciprocal)
{
    // Compares the two end values, so both must be set before this is called. Only falling or
    // level fades take the reciprocal curve.
    m_eFadeCurve = reciprocal && m_fTargetValue <= m_fStartValue ? SeReciprocalCurve(curve) : curve;
}

SERESULT CSeTransition::InitParameters(const TransitionParameters& params, uint32_t tick)
{
    m_eTarget = params.eTarget;
    m_bdBs = params.bdBs;
    m_fStartValue = m_bdBs ? ToGain(params.fStartValue) : params.fStartValue;
    m_fTargetValue = m_bdBs ? ToGain(params.fTargetValue) : params.fTargetValue;
    m_fCurrentValue = m_fStartValue;
    SetCurve(params.eFadeCurve, params.bUseReciprocalCurve);
    m_fStartTimeInBufferTick = static_cast<float>(tick);
    m_fDurationInBufferTick = static_cast<float>(SeMsToBufferTicks(params.lDuration));
    m_fTimeRatio = 0.0f;
    const SERESULT added = AddUser(params.pUser);
    return added == SE_Success || added == SE_UserAlreadyInList ? SE_Success : SE_Fail;
}

bool CSeTransition::ComputeTransition(uint32_t tick)
{
    bool done = true;
    // This target value stands when the duration is 0 or has run out.
    float value = m_bdBs ? g_Interpol.RealTodB(m_fTargetValue) : m_fTargetValue;
    if (m_fDurationInBufferTick != 0.0f) {
        m_fTimeRatio = (static_cast<float>(tick) - m_fStartTimeInBufferTick) / m_fDurationInBufferTick;
        if (m_fTimeRatio < 1.0f) {
            // A tick before the start gives a negative ratio, which is held at the start value.
            const float ratio = m_fTimeRatio > 0.0f ? m_fTimeRatio : 0.0f;
            value = m_bdBs ? g_Interpol.InterpolateDBNoCheck(ratio, m_fStartValue, m_fTargetValue, m_eFadeCurve)
                           : g_Interpol.InterpolateNoCheck(ratio, m_fStartValue, m_fTargetValue, m_eFadeCurve);
            done = false;
        }
    }
    m_fCurrentValue = value;
    m_bCurrentValueSet = true;
    // A user may leave its transition from inside the call.
    for (uint32_t i = 0; i < m_UsersList.Length(); ++i)
        m_UsersList[i]->TransUpdateValue(static_cast<int32_t>(m_eTarget), value, done);
    return done;
}

void CSeTransition::ChangeParameter(TransitionTargets target, float newTarget, int32_t durationMs,
                                    SeCurveInterpolation curve, SeValueMeaning meaning)
{
    const TransitionTargets oldTarget = m_eTarget;
    m_eTarget = target;
    if (m_bdBs)
        newTarget = ToGain(newTarget);
    // m_fCurrentValue is in dB only after a ComputeTransition; before that it is still the
    // starting gain, and converting it again would be wrong.
    if (m_bCurrentValueSet)
        m_fStartValue = m_bdBs ? ToGain(m_fCurrentValue) : m_fCurrentValue;
    // Adding dB means multiplying gains: an offset of -20 dB, a gain of about 0.1, takes a target
    // of 0.5 to about 0.05.
    if (meaning == SeValueMeaning_Offset)
        m_fTargetValue = m_bdBs ? m_fTargetValue * newTarget : m_fTargetValue + newTarget;
    else
        m_fTargetValue = newTarget;
    SetCurve(curve, true);

    const uint32_t now = g_pAudioMgr->GetBufferTick();
    float duration = static_cast<float>(SeMsToBufferTicks(durationMs));
    if (target == oldTarget && (target & kPlaybackTargetsMask)) {
        // A paused fade may be past its end: it then ends at once rather
        // than never.
        float remaining = m_fDurationInBufferTick - (static_cast<float>(now) - m_fStartTimeInBufferTick);
        if (remaining < 0.0f)
            remaining = 0.0f;
        // The same playback fade is never prolonged: with 40 of 100 ticks left, a request for 80
        // gets 40.
        if (remaining < duration)
            duration = remaining;
    }
    m_fDurationInBufferTick = duration;
    m_fStartTimeInBufferTick = static_cast<float>(now);
    m_uLastBufferTickUpdated = now;
}

void CSeTransition::Finish()
{
    // With duration 0 the tick is ignored, so users get the target value and done at once.
    m_fDurationInBufferTick = 0.0f;
    ComputeTransition(0);
}

void CSeTransition::Reset()
{
    m_UsersList.RemoveAll();
    m_iNumUsers = 0;
    m_eState = Idle;
    m_bCurrentValueSet = false;
    m_fTimeRatio = 0.0f;
}

void CSeTransition::Term()
{
    m_UsersList.Term();
    m_iNumUsers = 0;
}

SERESULT CSeTransition::AddUser(ITransitionable* user)
{
    if (m_UsersList.Find(user) >= 0)
        return SE_UserAlreadyInList;
    if (m_iNumUsers >= kMaxUsers || !m_UsersList.AddLast(user))
        return SE_UsersListFull;
    ++m_iNumUsers;
    return SE_Success;
}

SERESULT CSeTransition::RemoveUser(ITransitionable* user)
{
    const int32_t index = m_UsersList.Find(user);
    if (index < 0)
        return SE_UserNotInList;
    m_UsersList.EraseSwap(static_cast<uint32_t>(index));
    BU_ASSERT(m_iNumUsers > 0, "transition user count below zero");
    // The last user to leave marks the transition for removal; it is not destroyed here.
    if (--m_iNumUsers == 0)
        m_eState = ToRemove;
    return SE_Success;
}
