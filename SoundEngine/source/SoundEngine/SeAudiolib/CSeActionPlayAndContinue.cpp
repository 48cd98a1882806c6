/*
 * Carries a continuous playback from one item to the next: the action stores the container list,
 * path, transitions and play history, and Execute hands them to the next node's Play.
 * CreateContinuation makes the action with its pending entry, and the setters then add what is to
 * be carried over. The action holds references or user registrations on most of this state, which
 * Execute or the destructor gives back. BreakToNode changes the stored list and element while the
 * action still waits.
 */
#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

CSeActionPlayAndContinue::CSeActionPlayAndContinue(uint16_t type, SeUniqueID id, CSeContinuationList* list)
    : CSeActionPlay(type, id), m_spContList(list)
{
    if (m_spContList)
        m_spContList->AddRef();
}

CSeActionPlayAndContinue* CSeActionPlayAndContinue::Create(uint16_t type, SeUniqueID id, CSeContinuationList* list)
{
    return static_cast<CSeActionPlayAndContinue*>(
        Indexed(SeNew<CSeActionPlayAndContinue>(g_DefaultPoolId, type, id, list)));
}

CSeActionPlayAndContinue* CSeActionPlayAndContinue::CreateContinuation(CSeContinuationList* list, SeUniqueID element,
                                                                        CSeRegisteredObj* gameObj,
                                                                        const UserParams& userParams,
                                                                        SePendingAction*& out_pending)
{
    out_pending = nullptr;
    // Id 0 keeps the action out of the actions table, so it is reached through the pending entry
    // and the returned pointer.
    CSeActionPlayAndContinue* action = Create(SeActionType_PlayAndContinue, 0, list);
    if (!action)
        return nullptr;
    auto* pending = SeNew<SePendingAction>(g_DefaultPoolId, gameObj);
    if (!pending) {
        // Both objects exist or neither does: the action is given back here, and out_pending is
        // still null.
        action->Release();
        return nullptr;
    }
    action->SetElementID(element);
    pending->pAction = action;
    pending->UserParam.PlayingID = userParams.PlayingID;
    pending->SetCustomParam(userParams.CustomParam);
    out_pending = pending;
    return action;
}

// Transitions are given back here because Execute leaves them registered. The path and list may
// already be gone by then, which DropPath and DropList allow for.
CSeActionPlayAndContinue::~CSeActionPlayAndContinue()
{
    if (m_pTransitionOwner) {
        if (m_PBTrans.pvPSTrans)
            g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPSTrans, m_pTransitionOwner);
        if (m_PBTrans.pvPRTrans)
            g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPRTrans, m_pTransitionOwner);
    }
    DropPath();
    if (m_pInstigator)
        m_pInstigator->Release();
    DropList();
}

// Clears the members after releasing them, so it can run in Execute and again in the destructor
// without releasing twice.
void CSeActionPlayAndContinue::DropPath()
{
    if (m_PathInfo.pPBPath)
        g_pPathManager->RemovePotentialUser(m_PathInfo.pPBPath);
    m_PathInfo = {};
    if (m_pPathOwner)
        m_pPathOwner->Release();
    m_pPathOwner = nullptr;
}

void CSeActionPlayAndContinue::DropList()
{
    if (m_spContList)
        m_spContList->Release();
    m_spContList = nullptr;
}

void CSeActionPlayAndContinue::SetInstigator(CSePBIAware* instigator)
{
    // The new reference is taken before the old one is dropped, so setting the same instigator
    // again cannot free it in between.
    if (instigator)
        instigator->AddRef();
    if (m_pInstigator)
        m_pInstigator->Release();
    m_pInstigator = instigator;
}

// No reference is taken on the previous PBI, so UnsetFadeBack must be called before it goes away;
// Execute would otherwise use a dead pointer.
void CSeActionPlayAndContinue::SetFadeBack(CSeContinuousPBI* previous, SeTimeMs crossFadeMs)
{
    m_pPreviousPBI = previous;
    m_FadeOutTimeForLast = crossFadeMs;
    m_bNeedNotifyDelay = false;
}

void CSeActionPlayAndContinue::UnsetFadeBack(CSePBI* pbi)
{
    // Compared first, so a call for some other PBI leaves the link in place.
    if (m_pPreviousPBI == pbi)
        m_pPreviousPBI = nullptr;
}

void CSeActionPlayAndContinue::SetPathInfo(const SePathInfo& info)
{
    if (info.pPBPath)
        g_pPathManager->AddPotentialUser(info.pPBPath);
    if (m_pPathOwner)
        m_pPathOwner->Release();
    m_PathInfo = info;
    // The reference from the lookup is kept until DropPath, so the owner node stays alive as long
    // as the path info is held.
    m_pPathOwner = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(info.PathOwnerID);
}

SERESULT CSeActionPlayAndContinue::SwapTransition(CSeTransition*& slot, CSeTransition* transition,
                                                  ITransitionable* owner)
{
    // One owner field serves both slots, so the play/stop and pause/resume transitions must be
    // given the same owner: the destructor unregisters both with it.
    m_pTransitionOwner = owner;
    if (slot)
        g_pTransitionManager->RemoveTransitionUser(slot, owner);
    // Emptied before the new transition is registered, so after a failure the destructor finds
    // nothing to remove. A null transition simply leaves the slot empty.
    slot = nullptr;
    if (transition) {
        const SERESULT result = g_pTransitionManager->AddTransitionUser(transition, owner);
        if (result != SE_Success)
            return result;
    }
    slot = transition;
    return SE_Success;
}

SERESULT CSeActionPlayAndContinue::SetPlayStopTransition(CSeTransition* transition, bool fading,
                                                         ITransitionable* owner)
{
    const SERESULT result = SwapTransition(m_PBTrans.pvPSTrans, transition, owner);
    // The flag describes the transition in the slot, so it changes only when that transition was
    // accepted.
    if (result == SE_Success)
        m_PBTrans.bIsPSTransFading = fading;
    return result;
}

SERESULT CSeActionPlayAndContinue::SetPauseResumeTransition(CSeTransition* transition, bool fading,
                                                            ITransitionable* owner)
{
    const SERESULT result = SwapTransition(m_PBTrans.pvPRTrans, transition, owner);
    if (result == SE_Success)
        m_PBTrans.bIsPRTransFading = fading;
    return result;
}

// Only a pause/resume transition that is fading is dropped. Its slot is cleared as well, or the
// destructor would remove the same user a second time.
void CSeActionPlayAndContinue::Resume()
{
    if (!m_PBTrans.bIsPRTransFading)
        return;
    if (m_PBTrans.pvPRTrans && m_pTransitionOwner)
        g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPRTrans, m_pTransitionOwner);
    m_PBTrans.pvPRTrans = nullptr;
    m_PBTrans.bIsPRTransFading = false;
}

SERESULT CSeActionPlayAndContinue::Execute(SePendingAction* pending)
{
    TransParams transition{m_FadeOutTimeForLast, SeCurveInterpolation_Linear};
    // The previous sound is stopped before the lookup, so it fades out even when the next element
    // is gone. The same transition then goes to the new sound, giving both sides of the crossfade
    // one length and one curve: sine for a power crossfade, linear otherwise.
    if (m_pPreviousPBI) {
        if (m_pPreviousPBI->TransitionMode() == SeTransitionMode_CrossFadePower)
            transition.eFadeCurve = SeCurveInterpolation_Sine;
        m_pPreviousPBI->_Stop(transition, true);
    }
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return SE_IDNotFound;
    ContParams continuous{};
    continuous.pPlayStopTransition = m_PBTrans.pvPSTrans;
    continuous.pPauseResumeTransition = m_PBTrans.pvPRTrans;
    continuous.bIsPlayStopTransitionFading = m_PBTrans.bIsPSTransFading;
    continuous.bIsPauseResumeTransitionFading = m_PBTrans.bIsPRTransFading;
    // Points into this action, so DropPath, which clears the member, must wait until Play has
    // returned.
    continuous.pPathInfo = &m_PathInfo;
    continuous.spContList = m_spContList;
    // A second reference for the parameters: it keeps the list alive past DropList, until the
    // release at the end through the parameters' own pointer.
    if (m_spContList)
        m_spContList->AddRef();
    continuous.ulPauseCount = m_ulPauseCount;

    SePBIParams params{};
    params.eType = SePBIType_Continuous;
    params.pInstigator = m_pInstigator;
    params.pGameObj = pending->pGameObj;
    params.pTransitionParameters = &transition;
    params.userParams = pending->UserParam;
    SeExternalSourceArray* externals = params.userParams.CustomParam.pExternalSrcs;
    if (externals)
        externals->AddRef();
    params.playHistory = m_PlayHistory;
    params.ePlaybackState = m_InitialPlaybackState;
    params.uFrameOffset = pending->LaunchFrameOffset;
    params.pContinuousParams = &continuous;
    params.sequenceID = m_SA_PBIID;
    params.bIsFirst = m_bIsfirstPlay;
    const SERESULT result = node->Play(params);

    ++CSeLEngineCmds::m_ulPlayEventID;
    // List and path serve a single run: they are given back whether or not Play succeeded, and the
    // destructor then finds them empty.
    DropList();
    DropPath();
    node->Release();
    if (externals)
        externals->Release();
    if (continuous.spContList)
        continuous.spContList->Release();
    return result;
}

// Walks the list from the innermost container outwards, leaving those that are the target or lie
// inside it, and continues with the first one outside. With A holding B and B as target, B is
// dropped with its history level, then A's next child becomes the element and the result is false.
// True means that no next element was found.
bool CSeActionPlayAndContinue::BreakToNode(SeUniqueID target, CSeRegisteredObj* obj, SePendingAction*)
{
    while (m_spContList && !m_spContList->IsEmpty()) {
        CSeContinueListItem& last = m_spContList->Last();
        // An item with a multi-play node ends the walk: no single next child is chosen from it.
        if (last.m_pMultiPlayNode) {
            // Emptied with the alternate lists given back to their nodes.
            m_spContList->Term();
            break;
        }
        if (!last.m_pContainer->IsOrIsChildOf(target)) {
            uint16_t position = 0;
            SeUniqueID next = 0;
            CSeParameterNodeBase* child = last.m_pContainer->GetNextToPlayContinuous(
                obj, position, next, last.m_pContainerInfo, last.m_LoopingInfo);
            if (!child)
                break;
            // Only the id is kept, as Execute looks the element up again, so the reference to the
            // child can go at once.
            child->Release();
            SeSetTopLevel(m_PlayHistory, position);
            m_ulElementID = next;
            return false;
        }
        // The container lies inside the target: leave its level.
        SeDropHistoryLevel(m_PlayHistory);
        m_spContList->RemoveLast();
    }
    // An emptied list is released here; one whose container had no next child stays until Execute
    // or the destructor.
    if (m_spContList && m_spContList->IsEmpty())
        DropList();
    return true;
}

// Unlike the plain play action, which answers zeros, a continuation reports the container
// positions it carries.
void CSeActionPlayAndContinue::GetHistArray(SeCntrHistArray& out) const
{
    out = m_PlayHistory.HistArray;
}
