/*
 * Creates transitions, advances them on every tick and frees them when they finish, with fades and
 * state changes in separate lists under one common limit. AddTransitionToList allocates a
 * transition or takes over one already under way, and ProcessList then steps it until it reports
 * its end or is marked ToRemove. Pause and Resume only change the state; the next ProcessList pass
 * does the clock work. A pointer handed out by AddTransitionToList is dead once a pass has removed
 * its transition.
 */
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"

#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

SERESULT CSeTransitionManager::Init(uint32_t max)
{
    m_uMaxNumTransitions = max ? max : kDefaultMaxTransitions;
    if (!m_ActiveTransitionsList_Fade.Reserve(m_uMaxNumTransitions) ||
        !m_ActiveTransitionsList_State.Reserve(m_uMaxNumTransitions))
        return SE_InsufficientMemory;
    return SE_Success;
}

void CSeTransitionManager::Term()
{
    TermList(m_ActiveTransitionsList_Fade);
    TermList(m_ActiveTransitionsList_State);
}

void CSeTransitionManager::TermList(TransitionList& list)
{
    for (CSeTransition* transition : list) {
        // Finish comes before Destroy, so the users receive the target value while the transition
        // still has its list of them.
        transition->Finish();
        Destroy(transition);
    }
    list.Term();
}

void CSeTransitionManager::Destroy(CSeTransition* transition)
{
    transition->Term();
    SeDelete(g_DefaultPoolId, transition);
}

CSeTransition* CSeTransitionManager::StealMostAdvanced(TransitionList& list)
{
    int32_t best = -1;
    float bestRatio = 0.0f;
    for (uint32_t i = 0; i < list.Length(); ++i) {
        // The strict comparison with 0 leaves out transitions that have made no progress: ratios
        // 0, 0.4 and 0.7 pick the third, and all zeros leave -1 and so give null.
        if (list[i]->m_fTimeRatio > bestRatio) {
            bestRatio = list[i]->m_fTimeRatio;
            best = static_cast<int32_t>(i);
        }
    }
    if (best < 0)
        return nullptr;
    CSeTransition* transition = list[static_cast<uint32_t>(best)];
    // The old users are told of the end before Reset forgets them; only then can the object serve
    // a new request.
    transition->Finish();
    transition->Reset();
    list.EraseSwap(static_cast<uint32_t>(best));
    return transition;
}

CSeTransition* CSeTransitionManager::AddTransitionToList(const TransitionParameters& params, bool start,
                                                         SeTransitionCategory category)
{
    TransitionList& list = List(category);
    CSeTransition* transition = nullptr;
    if (list.Length() < m_uMaxNumTransitions)
        transition = SeNew<CSeTransition>(g_DefaultPoolId);
    // Also reached when the list has room but the allocation failed: a transition under way is
    // then given up for the new one.
    if (!transition)
        transition = StealMostAdvanced(list);
    if (!transition)
        return nullptr;
    if (transition->InitParameters(params, g_pAudioMgr->GetBufferTick()) != SE_Success ||
        list.Length() >= m_uMaxNumTransitions || !list.AddLast(transition)) {
        Destroy(transition);
        return nullptr;
    }
    if (start)
        transition->m_eState = CSeTransition::Running;
    return transition;
}

void CSeTransitionManager::ChangeParameter(CSeTransition* transition, TransitionTargets target, float newTarget,
                                           int32_t durationMs, SeCurveInterpolation curve, SeValueMeaning meaning)
{
    transition->ChangeParameter(target, newTarget, durationMs, curve, meaning);
}

SERESULT CSeTransitionManager::AddTransitionUser(CSeTransition* transition, ITransitionable* user)
{
    return transition->AddUser(user);
}

SERESULT CSeTransitionManager::RemoveTransitionUser(CSeTransition* transition, ITransitionable* user)
{
    return transition->RemoveUser(user);
}

void CSeTransitionManager::Pause(CSeTransition* transition)
{
    // A resume that no pass has handled yet is simply withdrawn. The tick stored when the pause
    // began stays, so the next resume still counts the whole pause.
    if (transition->m_eState == CSeTransition::Running)
        transition->m_eState = CSeTransition::ToPause;
    else if (transition->m_eState == CSeTransition::ToResume)
        transition->m_eState = CSeTransition::Paused;
}

void CSeTransitionManager::Resume(CSeTransition* transition)
{
    // A pause that no pass has handled yet has stored no tick, so going straight back to Running
    // needs no time shift.
    if (transition->m_eState == CSeTransition::Paused)
        transition->m_eState = CSeTransition::ToResume;
    else if (transition->m_eState == CSeTransition::ToPause)
        transition->m_eState = CSeTransition::Running;
}

bool CSeTransitionManager::IsTerminated(const CSeTransition* transition) const
{
    return transition->m_eState == CSeTransition::Done;
}

void CSeTransitionManager::ProcessTransitionsList(uint32_t tick)
{
    ProcessList(m_ActiveTransitionsList_Fade, tick);
    ProcessList(m_ActiveTransitionsList_State, tick);
}

void CSeTransitionManager::ProcessList(TransitionList& list, uint32_t tick)
{
    uint32_t i = 0;
    while (i < list.Length()) {
        CSeTransition* transition = list[i];
        bool remove = false;
        switch (transition->m_eState) {
        case CSeTransition::ToRemove:
            remove = true;
            break;
        case CSeTransition::ToPause:
            transition->m_uLastBufferTickUpdated = tick;
            transition->m_eState = CSeTransition::Paused;
            break;
        case CSeTransition::ToResume:
            // Moves the start forward by the length of the pause, so the curve goes on where it
            // stopped: started at 80, paused at 100 and resumed at 140, the start becomes 120 and
            // 20 ticks have elapsed, as before.
            transition->m_fStartTimeInBufferTick += static_cast<float>(tick - transition->m_uLastBufferTickUpdated);
            transition->m_eState = CSeTransition::Running;
            remove = transition->ComputeTransition(tick);
            break;
        case CSeTransition::Running:
            remove = transition->ComputeTransition(tick);
            break;
        default:
            break;
        }
        if (!remove) {
            ++i;
            continue;
        }
        // The last entry moves into this place and is examined next.
        transition->m_eState = CSeTransition::Done;
        Destroy(transition);
        list.EraseSwap(i);
    }
}
