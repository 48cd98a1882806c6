/*
 * Plays one item of a continuous chain and arranges the start of the item after it.
 * PrepareNextToPlay chooses the follower from the continuation list or, when that runs out, from
 * the instigator, and keeps only its ID. Depending on the transition mode the start is queued
 * early, by SetEstimatedLength or PrepareSampleAccurateTransition, or else by Term. The queued
 * action carries the list, history, fades and pause count onwards. The early paths then clear
 * m_ulNextElementToPlay so that Term does not start the item twice, while _Stop and PlayToEnd cut
 * the chain short.
 */
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/CSePBIAware.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A cross-fade keeps at most this share of the item for itself.
constexpr float kMaxCrossFadeShare = 0.5f;

bool IsCrossFade(SeTransitionMode mode)
{
    return mode == SeTransitionMode_CrossFadeAmp || mode == SeTransitionMode_CrossFadePower;
}

// The modes for which PrepareNextToPlay asks the container for a time; for the others it stores 0.
bool UsesTransitionTime(uint8_t mode)
{
    return mode == SeTransitionMode_CrossFadeAmp || mode == SeTransitionMode_CrossFadePower ||
           mode == SeTransitionMode_Delay || mode == SeTransitionMode_TriggerRate;
}

// The node itself counts as a match, and a null node gives false.
bool IsOrIsBelow(const CSeParameterNodeBase* node, SeUniqueID id)
{
    for (; node; node = node->Parent()) {
        if (node->ID() == id)
            return true;
    }
    return false;
}

} // namespace

// Starts at 1 because an m_SeqID of 0 means that none was given and the constructor must draw one.
uint32_t CSeContinuousPBI::m_CalSeqID = 1;

// Takes its own references on the list and the instigator, whereas the two fades move over and are
// nulled in contParams. They are only parked in m_PBTrans here, since the instance becomes their
// user in Init.
CSeContinuousPBI::CSeContinuousPBI(CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* gameObj,
                                   ContParams& contParams, const UserParams& userParams, const PlayHistory& history,
                                   bool isFirst, SeUniqueID seqID, CSePBIAware* instigator,
                                   const PriorityInfoCurrent& priority, CSeLimiter* amLimiter, CSeLimiter* busLimiter)
    : CSePBI(sound, source, gameObj, userParams, history, seqID, priority, 0u, amLimiter, busLimiter),
      m_spContList(contParams.spContList), m_PlayHistoryForNextToPlay(history), m_pInstigator(instigator),
      m_bIsFirstPlay(isFirst)
{
    if (m_spContList)
        m_spContList->AddRef();
    if (m_pInstigator)
        m_pInstigator->AddRef();
    if (m_SeqID == 0)
        m_SeqID = m_CalSeqID++;
    m_ulPauseCount = contParams.ulPauseCount;
    m_PBTrans.pvPSTrans = contParams.pPlayStopTransition;
    m_PBTrans.bIsPSTransFading = contParams.bIsPlayStopTransitionFading;
    m_PBTrans.pvPRTrans = contParams.pPauseResumeTransition;
    m_PBTrans.bIsPRTransFading = contParams.bIsPauseResumeTransitionFading;
    contParams.pPlayStopTransition = nullptr;
    contParams.pPauseResumeTransition = nullptr;
    SeTrimHistory(m_PlayHistoryForNextToPlay);
}

CSeContinuousPBI::~CSeContinuousPBI()
{
    if (m_pInstigator)
        m_pInstigator->Release();
    ReleaseList();
}

void CSeContinuousPBI::ReleaseList()
{
    if (m_spContList)
        m_spContList->Release();
    m_spContList = nullptr;
}

SERESULT CSeContinuousPBI::Init(SePathInfo* pathInfo)
{
    // The fades are not ours until we are their user.
    CSeTransition* playStop = m_PBTrans.pvPSTrans;
    CSeTransition* pauseResume = m_PBTrans.pvPRTrans;
    m_PBTrans.pvPSTrans = nullptr;
    m_PBTrans.pvPRTrans = nullptr;
    const SERESULT result = CSePBI::Init(pathInfo);
    if (result != SE_Success)
        return result;

    if (playStop) {
        const SERESULT added = g_pTransitionManager->AddTransitionUser(playStop, this);
        const bool ended = added == SE_Success && g_pTransitionManager->IsTerminated(playStop);
        // Being in the user list already counts as joined. A fade that has ended is left again at
        // once and not kept.
        if (added == SE_UserAlreadyInList || (added == SE_Success && !ended)) {
            m_PBTrans.pvPSTrans = playStop;
        } else {
            if (ended)
                g_pTransitionManager->RemoveTransitionUser(playStop, this);
            // A stop fade that ended before this item joined it has run its course, so the item
            // begins stopped. If joining failed, the initial state is left as it was.
            if (ended && m_PBTrans.bIsPSTransFading)
                m_eInitialState = PBIInitialState_Stop;
            m_PBTrans.bIsPSTransFading = false;
        }
    }
    if (pauseResume) {
        const SERESULT added = g_pTransitionManager->AddTransitionUser(pauseResume, this);
        const bool ended = added == SE_Success && g_pTransitionManager->IsTerminated(pauseResume);
        if (added == SE_UserAlreadyInList || (added == SE_Success && !ended)) {
            m_PBTrans.pvPRTrans = pauseResume;
        } else {
            if (ended)
                g_pTransitionManager->RemoveTransitionUser(pauseResume, this);
            // Here a fade that could not be joined leads to a paused start as well. Only a Normal
            // state is replaced, so a stop found above wins over the pause.
            if (m_PBTrans.bIsPRTransFading && m_eInitialState == PBIInitialState_Normal)
                m_eInitialState = PBIInitialState_Paused;
            m_PBTrans.bIsPRTransFading = false;
        }
    }
    // Covers a chain that is paused without a fade to carry the pause: the count alone must keep
    // the new item silent.
    if (m_eInitialState == PBIInitialState_Normal && m_ulPauseCount != 0 && !m_PBTrans.pvPRTrans)
        m_eInitialState = PBIInitialState_Paused;
    return SE_Success;
}

// Follows the alternate lists outwards without changing them, to find the container that would
// choose next once the branches are closed. Running out of lists gives false.
bool CSeContinuousPBI::LeadsToTriggerRate(CSeContinuationList* list)
{
    while (list && !list->IsEmpty()) {
        CSeContinueListItem& item = list->Last();
        if (!item.m_pMultiPlayNode) {
            BU_ASSERT(item.m_pContainer != nullptr, "a list item is a multi-play node or a container");
            return item.m_pContainer->TransitionMode() == SeTransitionMode_TriggerRate;
        }
        list = item.m_pAlternateContList;
    }
    return false;
}

// When the answer has to wait, m_bIsNextPrepared stays false and Term's call, with isPreliminary
// false, tries again. Prepared with an m_ulNextElementToPlay of 0 means that nothing follows.
void CSeContinuousPBI::PrepareNextToPlay(bool isPreliminary)
{
    // By the time the instigator is to be asked again the list is gone, so the flag is what lets
    // that second call through.
    if (m_bIsNextPrepared || (!m_spContList && !m_bAskInstigatorAtEnd))
        return;
    while (m_spContList && !m_spContList->IsEmpty()) {
        CSeContinueListItem& item = m_spContList->Last();
        if (item.m_pMultiPlayNode) {
            // Closing the branch early would move the chain on while this item still plays.
            // Trigger rate is the exception, because SetEstimatedLength has to queue the next
            // start during the item.
            if (isPreliminary && !LeadsToTriggerRate(item.m_pAlternateContList))
                return;
            CSeContinuationList* alternate = nullptr;
            // The alternate list handed back comes with a reference that this instance now keeps
            // and later releases; with null, the chain does not go on from here. The item lives in
            // the list's storage and must not be used after RemoveLast.
            item.m_pMultiPlayNode->ContGetList(item.m_pAlternateContList, alternate);
            m_spContList->RemoveLast();
            ReleaseList();
            m_spContList = alternate;
            if (!alternate)
                return;
            continue;
        }
        uint16_t position = 0;
        SeUniqueID next = 0;
        CSeRanSeqCntr* container = item.m_pContainer;
        BU_ASSERT(container != nullptr, "a list item is a multi-play node or a container");
        CSeParameterNodeBase* element = container->GetNextToPlayContinuous(m_pGameObj, position, next,
                                                                           item.m_pContainerInfo, item.m_LoopingInfo);
        if (element) {
            SeSetTopLevel(m_PlayHistoryForNextToPlay, position);
            m_ulNextElementToPlay = next;
            m_eTransitionMode = static_cast<SeTransitionMode>(container->TransitionMode());
            m_fTransitionTime = UsesTransitionTime(m_eTransitionMode) ? container->TransitionTime(m_pGameObj) : 0.0f;
            m_bIsNextPrepared = true;
            // Only the ID is kept, so the node may disappear before the item ends; Term looks it
            // up again.
            element->Release();
            return;
        }
        // This container has nothing more to play. Its level leaves the history and the list
        // together, and the next outer container is asked.
        SeDropHistoryLevel(m_PlayHistoryForNextToPlay);
        m_spContList->RemoveLast();
    }
    ReleaseList();
    if (m_pInstigator && m_pInstigator->ChainsItems(isPreliminary)) {
        m_bAskInstigatorAtEnd = false;
        if (TakeInstigatorsNext(isPreliminary))
            return;
    } else if (isPreliminary && m_pInstigator && m_pInstigator->ChainsItems(false)) {
        // Asked again as this instance ends.
        m_bAskInstigatorAtEnd = true;
        return;
    }
    m_bIsNextPrepared = true;
}

// False makes PrepareNextToPlay settle that nothing follows. The empty list created here replaces
// the used-up one, as the chained item begins a chain of its own.
bool CSeContinuousPBI::TakeInstigatorsNext(bool isPreliminary)
{
    uint32_t delay = 0;
    bool sampleAccurate = false;
    const SeUniqueID next = m_pInstigator->NextChainedItem(isPreliminary, delay, sampleAccurate);
    if (next == 0)
        return false;
    m_spContList = CSeContinuationList::Create();
    if (!m_spContList)
        return false;
    // A new item starts a new history.
    m_PlayHistoryForNextToPlay = PlayHistory{};
    m_ulNextElementToPlay = next;
    m_bNextFromInstigator = true;
    m_bNextKeepsSequenceID = sampleAccurate;
    m_iNextDelay = static_cast<int32_t>(delay);
    m_eTransitionMode = sampleAccurate && delay == 0 ? SeTransitionMode_SampleAccurate : SeTransitionMode_Delay;
    // TermDelay takes the wait from m_iNextDelay, which is in samples already. This copy only
    // matters for being zero or not, in the pause test of Term.
    m_fTransitionTime = static_cast<float>(delay);
    m_bIsNextPrepared = true;
    return true;
}

// On success the caller has to release the action, and either enqueue out_pending or delete it.
CSeActionPlayAndContinue* CSeContinuousPBI::CreateNextAction(SePendingAction*& out_pending)
{
    BU_ASSERT(m_ulNextElementToPlay != 0, "an action is made for a chosen next item");
    const UserParams* chained = m_bNextFromInstigator ? m_pInstigator->ChainedUserParams() : nullptr;
    CSeActionPlayAndContinue* action = CSeActionPlayAndContinue::CreateContinuation(
        m_spContList, m_ulNextElementToPlay, m_pGameObj, chained ? *chained : m_UserParams, out_pending);
    if (!action)
        return nullptr;
    action->m_ulPauseCount = m_ulPauseCount;
    action->SetHistory(m_PlayHistoryForNextToPlay);
    action->SetInstigator(m_pInstigator);
    // A new item of the instigator starts without this item's path.
    action->SetPathInfo(m_bNextFromInstigator ? SePathInfo{nullptr, 0} : m_PathInfo);
    return action;
}

bool CSeContinuousPBI::SetTransitions(CSeActionPlayAndContinue* action, SePendingAction* pending, bool withPlayStop)
{
    if (withPlayStop &&
        action->SetPlayStopTransition(m_PBTrans.pvPSTrans, m_PBTrans.bIsPSTransFading, pending) != SE_Success)
        return false;
    return action->SetPauseResumeTransition(m_PBTrans.pvPRTrans, m_PBTrans.bIsPRTransFading, pending) == SE_Success;
}

// Queues the next start while this item still plays, for the two modes that count from the item's
// start and not its end. A cross-fade on an item shorter than kMinCrossFadeItemMs is not queued
// here; the chosen item then stays for Term, which starts it without overlap.
void CSeContinuousPBI::SetEstimatedLength(float lengthMs)
{
    if (m_bWasStopped || m_bWasPreStopped)
        return;
    PrepareNextToPlay(true);
    const bool crossFade = IsCrossFade(m_eTransitionMode);
    if (!(crossFade && lengthMs >= kMinCrossFadeItemMs) && m_eTransitionMode != SeTransitionMode_TriggerRate)
        return;
    if (m_ulNextElementToPlay == 0)
        return;
    SePendingAction* pending = nullptr;
    if (CSeActionPlayAndContinue* action = CreateNextAction(pending)) {
        int32_t delay = 0;
        bool built = SetTransitions(action, pending, !crossFade);
        if (crossFade) {
            // An 800 ms fade on a 1000 ms item is cut to 500, so the next item starts 500 ms in; a
            // 200 ms fade fits and gives a start at 800 ms.
            const float crossFadeMs = std::min(m_fTransitionTime, kMaxCrossFadeShare * lengthMs);
            action->SetFadeBack(this, static_cast<SeTimeMs>(crossFadeMs));
            delay = SeMath::MsToSamplesRounded(lengthMs - crossFadeMs);
        } else {
            constexpr int32_t kFrame = static_cast<int32_t>(SE_NUM_SAMPLES_PER_FRAME);
            // At least one frame, so that a trigger time of 0 cannot start items without end in
            // the same frame. With a frame offset of 0 another frame is added, making two; at
            // minus one frame or less nothing is added.
            delay = std::max(kFrame, SeMath::MsToSamplesRounded(m_fTransitionTime));
            if (m_iFrameOffset + kFrame > 0)
                delay += m_iFrameOffset + kFrame;
        }
        built = built && action->SetSeProp(SePropID_DelayTime, delay, 0, 0) == SE_Success;
        if (built) {
            // Only a pending action still waiting can be paused.
            const bool waiting = g_pAudioMgr->EnqueueOrExecuteAction(pending);
            if (waiting && delay >= static_cast<int32_t>(SE_NUM_SAMPLES_PER_FRAME) && m_ulPauseCount != 0)
                g_pAudioMgr->PausePending(pending);
        } else {
            SeDelete(g_DefaultPoolId, pending);
        }
        action->Release();
        m_bIsNotifyEndReachedContinuous = true;
    }
    ReleaseList();
    // With the ID cleared and m_bIsNextPrepared still set, Term finds nothing left to start.
    m_ulNextElementToPlay = 0;
}

// Queues the follower without a delay before this item ends, under the same sequence ID, which
// marks the two as belonging together. In other modes the choice made here is kept for
// SetEstimatedLength or Term.
void CSeContinuousPBI::PrepareSampleAccurateTransition()
{
    if (m_bWasStopped)
        return;
    PrepareNextToPlay(true);
    if (m_eTransitionMode != SeTransitionMode_SampleAccurate || m_ulNextElementToPlay == 0)
        return;
    SePendingAction* pending = nullptr;
    if (CSeActionPlayAndContinue* action = CreateNextAction(pending)) {
        if (m_ulPauseCount != 0)
            action->StartAsPaused();
        action->SetSequenceID(m_SeqID);
        if (SetTransitions(action, pending, true))
            g_pAudioMgr->EnqueueOrExecuteAction(pending);
        else
            SeDelete(g_DefaultPoolId, pending);
        action->Release();
        m_bIsNotifyEndReachedContinuous = true;
    }
    ReleaseList();
    m_ulNextElementToPlay = 0;
}

// The wait in samples between this item's end and the next start. It also marks the action, so it
// has to run before the action is enqueued.
int32_t CSeContinuousPBI::TermDelay(CSeActionPlayAndContinue* action, bool failedToInit) const
{
    int32_t transition =
        m_eTransitionMode == SeTransitionMode_Delay ? SeMath::MsToSamplesRounded(m_fTransitionTime) : 0;
    if (m_bNextFromInstigator) {
        transition = m_iNextDelay;
        if (m_bNextKeepsSequenceID)
            action->SetSequenceID(m_SeqID);
    }
    // An item that failed to start has taken no time. Without a minimum wait, a chain whose items
    // all fail would have each one start the next at once. With a look-ahead of 2 the wait is at
    // least 2 + kFailedStartExtraFrames frames. The first-play mark is passed on, as the failed
    // item was not heard.
    if (failedToInit || m_bPlayFailed) {
        action->SetIsFirstPlay(m_bIsFirstPlay);
        const auto minWait = static_cast<int32_t>(
            (SE::SoundEngine::g_settings.uContinuousPlaybackLookAhead + kFailedStartExtraFrames) *
            SE_NUM_SAMPLES_PER_FRAME);
        return std::max(transition, minWait);
    }
    if (m_eTransitionMode == SeTransitionMode_SampleAccurate)
        action->SetSequenceID(m_SeqID);
    return transition;
}

// Last chance to start the follower: what the early paths did not queue is chosen and queued here,
// before the base class ends the instance.
void CSeContinuousPBI::Term(bool failedToInit)
{
    // Comes before the enqueue below, which can run the next play at once, while this item would
    // otherwise still be counted.
    DecrementPlayCount();
    PrepareNextToPlay(false);
    // Nothing more of this item follows: its end is told before the next
    // item can start.
    if (m_pInstigator && (m_ulNextElementToPlay == 0 || m_bNextFromInstigator))
        m_pInstigator->NotifyChainEnd(m_bNextFromInstigator && !m_bTerminatedByStop);
    // The ID is also 0 after SetEstimatedLength has passed this instance to SetFadeBack, and that
    // mention must not outlive the instance.
    if (m_ulNextElementToPlay == 0 && g_pAudioMgr)
        g_pAudioMgr->ClearCrossFadeOccurence(this);
    // A cross-fading item that was stopped beforehand starts no follower from here.
    const bool crossFadeCut = m_bWasPreStopped && IsCrossFade(m_eTransitionMode);
    if (m_ulNextElementToPlay != 0 && !m_bTerminatedByStop && !crossFadeCut) {
        // The reference keeps the node in place while the action is built and possibly run. If the
        // node is no longer in the index, nothing is started.
        if (CSeParameterNodeBase* element = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulNextElementToPlay)) {
            SePendingAction* pending = nullptr;
            if (CSeActionPlayAndContinue* action = CreateNextAction(pending)) {
                const int32_t delay = TermDelay(action, failedToInit);
                const bool built = SetTransitions(action, pending, true) &&
                                   (delay == 0 || action->SetSeProp(SePropID_DelayTime, delay, 0, 0) == SE_Success);
                if (built) {
                    const bool waiting = g_pAudioMgr->EnqueueOrExecuteAction(pending);
                    if (waiting && m_fTransitionTime != 0.0f && m_ulPauseCount != 0 && !m_PBTrans.pvPRTrans)
                        g_pAudioMgr->PausePending(pending);
                } else {
                    SeDelete(g_DefaultPoolId, pending);
                }
                action->Release();
                if (m_bNeedNotifyEndReached)
                    m_bIsNotifyEndReachedContinuous = true;
            }
            element->Release();
        }
    }
    ReleaseList();
    // The chain goes on, so the end must not be reported for this item; the flag has to be cleared
    // before the base Term runs.
    if (m_bNeedNotifyEndReached && m_bIsNotifyEndReachedContinuous)
        m_bNeedNotifyEndReached = false;
    CSePBI::Term(failedToInit);
}

// Prepared with no next item means that the chain is over, so the PrepareNextToPlay call in Term
// returns at once and cannot choose a follower.
void CSeContinuousPBI::_Stop(SePBIStopMode mode, bool isFromTransition, bool hasNotStarted)
{
    m_bIsNextPrepared = true;
    m_bAskInstigatorAtEnd = false;
    m_bNextFromInstigator = false;
    m_ulNextElementToPlay = 0;
    ReleaseList();
    CSePBI::_Stop(mode, isFromTransition, hasNotStarted);
}

// Ends the looping of node while outer containers may go on. Take container B inside A, with B
// last in the list: for B, a next item below B is dropped and B removed, so A chooses next; for A,
// both are removed and nothing follows.
void CSeContinuousPBI::PlayToEnd(CSeParameterNodeBase* node)
{
    const SeUniqueID target = node ? node->ID() : 0;
    // Played to its end: no other chain follows.
    m_bAskInstigatorAtEnd = false;
    if (m_bNextFromInstigator) {
        m_bNextFromInstigator = false;
        m_ulNextElementToPlay = 0;
        ReleaseList();
    }
    CSeParameterNodeBase* element =
        m_ulNextElementToPlay != 0 ? g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulNextElementToPlay) : nullptr;
    // A chosen item outside the target stays as it is. Otherwise the choice is undone and
    // m_bIsNextPrepared cleared, so that a new one is made from what remains of the list.
    if (!m_bIsNextPrepared || !element || IsOrIsBelow(element, target)) {
        m_ulNextElementToPlay = 0;
        m_bIsNextPrepared = false;
        while (m_spContList && !m_spContList->IsEmpty()) {
            CSeContinueListItem& last = m_spContList->Last();
            if (last.m_pMultiPlayNode) {
                // Emptied with the alternate lists given back to their nodes.
                m_spContList->Term();
                break;
            }
            if (!IsOrIsBelow(last.m_pContainer, target))
                break;
            SeDropHistoryLevel(m_PlayHistoryForNextToPlay);
            m_spContList->RemoveLast();
        }
        if (m_spContList && m_spContList->IsEmpty())
            ReleaseList();
    }
    if (element)
        element->Release();
    CSePBI::PlayToEnd(node);
}

// Looks at all the containers above the sound, not just the nearest. With cross-fade and trigger
// rate the next start is counted from this item's estimated length or start, which a seek would
// put out of step.
bool CSeContinuousPBI::IsSeekIgnored() const
{
    for (const CSeParameterNodeBase* parent = m_pSound->Parent(); parent; parent = parent->Parent()) {
        if (parent->NodeCategory() != CSeRanSeqCntr::kCategoryRanSeqCntr)
            continue;
        const uint8_t mode = static_cast<const CSeRanSeqCntr*>(parent)->TransitionMode();
        if (IsCrossFade(static_cast<SeTransitionMode>(mode)) || mode == SeTransitionMode_TriggerRate)
            return true;
        // The first item of a sample-accurate chain may still be moved; later ones follow directly
        // on an earlier item.
        if (mode == SeTransitionMode_SampleAccurate && !m_bIsFirstPlay)
            return true;
    }
    return false;
}

void CSeContinuousPBI::SeekTimeAbsolute(int32_t ms, bool snapToMarker)
{
    if (!IsSeekIgnored())
        CSePBI::SeekTimeAbsolute(ms, snapToMarker);
}

void CSeContinuousPBI::SeekPercent(float percent, bool snapToMarker)
{
    if (!IsSeekIgnored())
        CSePBI::SeekPercent(percent, snapToMarker);
}
