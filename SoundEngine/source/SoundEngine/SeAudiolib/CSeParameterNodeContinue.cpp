// Continuing a continuous chain past a node that cannot play.
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"

#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"

namespace {

// Samples before the next item when its container does not wait by delay.
constexpr int32_t kAlternateDelaySamples = 12800;

// The play of the next item, queued; SE_Fail when it cannot be built.
SERESULT QueueNext(const SePBIParams& params, CSeRanSeqCntr* container, SeUniqueID next)
{
    const ContParams& cont = *params.pContinuousParams;
    SePendingAction* pending = nullptr;
    // Yields two objects: the action, whose reference is released below, and the pending entry,
    // which goes to the audio manager on success and is deleted here on failure.
    CSeActionPlayAndContinue* action = CSeActionPlayAndContinue::CreateContinuation(
        cont.spContList, next, params.pGameObj, params.userParams, pending);
    if (!action)
        return SE_Fail;
    // Pause count, history, sequence and the first-play flag are carried over so that the next
    // item continues the same playback.
    action->m_ulPauseCount = cont.ulPauseCount;
    action->SetHistory(params.playHistory);
    action->SetInstigator(params.pInstigator);
    action->SetSequenceID(params.sequenceID);
    action->SetIsFirstPlay(params.bIsFirst);
    if (params.ePlaybackState == SePlaybackState_Paused)
        action->StartAsPaused();
    // Only a container in delay mode supplies its own time, converted from milliseconds to
    // samples; other modes use the fixed 12800 samples.
    const int32_t delay = container->TransitionMode() == SeTransitionMode_Delay
                              ? SeMath::MsToSamplesRounded(container->TransitionTime(params.pGameObj))
                              : kAlternateDelaySamples;
    // The steps are chained through built: after one fails, the later ones are skipped and nothing
    // is queued.
    bool built = action->SetPlayStopTransition(cont.pPlayStopTransition, cont.bIsPlayStopTransitionFading,
                                               pending) == SE_Success &&
                 action->SetPauseResumeTransition(cont.pPauseResumeTransition,
                                                  cont.bIsPauseResumeTransitionFading, pending) == SE_Success;
    if (built && cont.pPathInfo)
        action->SetPathInfo(*cont.pPathInfo);
    built = built && action->SetSeProp(SePropID_DelayTime, delay, 0, 0) == SE_Success;
    if (built)
        g_pAudioMgr->EnqueueOrExecuteAction(pending);
    action->Release();
    if (!built)
        SeDelete(g_DefaultPoolId, pending);
    return built ? SE_Success : SE_Fail;
}

} // namespace

// Unwinds the continuation list from its innermost level until a container offers a next item,
// which is then queued. SE_PartialSuccess means the list ran out with nothing left to play;
// SE_Fail means there were no continuous parameters or the item couldn't be queued.
SERESULT CSeParameterNode::PlayAndContinueAlternate(SePBIParams& params)
{
    ContParams* cont = params.pContinuousParams;
    if (!cont)
        return SE_Fail;
    SeTrimHistory(params.playHistory);
    SERESULT result = SE_PartialSuccess;
    while (cont->spContList && !cont->spContList->IsEmpty()) {
        CSeContinuationList* list = cont->spContList;
        CSeContinueListItem& item = list->Last();
        // A multi-play level has no next item of its own. Its alternate list replaces the current
        // one and the loop starts again on that, ending if it is null or empty.
        if (item.m_pMultiPlayNode) {
            CSeContinuationList* alternate = nullptr;
            // Has to run before RemoveLast, since item refers to the entry being removed.
            item.m_pMultiPlayNode->ContGetList(item.m_pAlternateContList, alternate);
            list->RemoveLast();
            list->Release();
            cont->spContList = alternate;
            continue;
        }
        uint16_t position = 0;
        SeUniqueID next = 0;
        CSeParameterNodeBase* child = item.m_pContainer->GetNextToPlayContinuous(
            params.pGameObj, position, next, item.m_pContainerInfo, item.m_LoopingInfo);
        if (child) {
            // The history's top level must hold the new position before QueueNext copies the
            // history into the action.
            SeSetTopLevel(params.playHistory, position);
            // Only the id in next is needed from here on, so the child's reference can be dropped
            // before queuing.
            child->Release();
            result = QueueNext(params, item.m_pContainer, next);
            break;
        }
        // The container is exhausted. History and list each lose a level together, so the next
        // pass sees the enclosing container with its matching history level. With two nested
        // containers and the inner one finished, the outer is asked next.
        SeDropHistoryLevel(params.playHistory);
        list->RemoveLast();
    }
    // On failure the list is released and cleared, so the caller's parameters keep no
    // continuation. After SE_PartialSuccess the list, possibly empty, stays in place.
    if (result != SE_Success && result != SE_PartialSuccess && cont->spContList) {
        cont->spContList->Release();
        cont->spContList = nullptr;
    }
    return result;
}
