/*
 * Plays a playlist of nodes one after another for one playing id. An item moves from the playlist
 * to the queued slot, then to the playing slot when its first instance is created or the item
 * before it ends. Play starts an item directly; after that the continuous instances ask for the
 * next one through NextChainedItem and report their end through NotifyChainEnd. Each slot owns a
 * reference on its item's external sources, which moves along with the item. The state and the
 * pause count decide whether further items may be taken.
 */
#include "SoundEngine/SeAudiolib/CSeDynamicSequence.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

constexpr uint64_t kMsPerSecond = 1000;

// An item's delay in sample frames, truncated.
uint32_t DelayToFrames(SeTimeMs delay)
{
    // Multiplied in 64 bits before the division, so long delays do not overflow. At a rate of
    // 48000, for example, 10 ms gives 480 frames.
    return static_cast<uint32_t>(static_cast<uint64_t>(delay) * SE_CORE_SAMPLERATE / kMsPerSecond);
}

void ReleaseSources(SeExternalSourceArray* sources)
{
    if (sources)
        sources->Release();
}

} // namespace

CSeDynamicSequence* CSeDynamicSequence::Create(SePlayingID playingID, DynamicSequenceType type)
{
    auto* sequence = SeNew<CSeDynamicSequence>(g_DefaultPoolId, playingID, type);
    if (sequence)
        g_pIndex->m_idxDynamicSequences.SetIDToPtr(sequence);
    return sequence;
}

CSeDynamicSequence::CSeDynamicSequence(SePlayingID playingID, DynamicSequenceType type)
    : CSePBIAware(playingID), m_eDynamicSequenceType(type)
{
    // The instances receive these parameters, and with them the playing id of the sequence.
    m_userParams.PlayingID = playingID;
}

CSeDynamicSequence::~CSeDynamicSequence()
{
    ClearQueuedItem();
    ReleaseSources(m_playingItem.pExternalSrcs);
    // Items still in the playlist hold their own source references, so these are released before
    // the list itself goes.
    for (const PlaylistItem& item : m_playList)
        ReleaseSources(item.pExternalSrcs);
    m_playList.Term();
    ReleaseSources(m_userParams.CustomParam.pExternalSrcs);
    if (m_pGameObj)
        m_pGameObj->Release();
}

void CSeDynamicSequence::Release()
{
    if (g_pIndex->m_idxDynamicSequences.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}

CSePBI* CSeDynamicSequence::CreatePBI(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params,
                                      const PriorityInfoCurrent& priority, CSeLimiter* amLimiter,
                                      CSeLimiter* busLimiter)
{
    // Without chain parameters there is nothing to continue, so the base class makes an ordinary
    // instance.
    if (params.eType == SePBIType_Plain || !params.pContinuousParams)
        return CSePBIAware::CreatePBI(sound, source, params, priority, amLimiter, busLimiter);
    // A filled queued slot means this instance is the first of that item. If another item is still
    // playing, the queued one is only marked as started, and NotifyChainEnd promotes it when the
    // playing item is over.
    if (m_queuedItem.audioNodeID != 0) {
        if (m_playingItem.audioNodeID == 0)
            PromoteQueuedItem();
        else
            m_bQueuedItemStarted = true;
    }
    return SeNew<CSeContinuousPBI>(g_DefaultPoolId, sound, source, params.pGameObj, *params.pContinuousParams,
                                   params.userParams, params.playHistory, params.bIsFirst, params.sequenceID, this,
                                   priority, amLimiter, busLimiter);
}

bool CSeDynamicSequence::ChainsItems(bool isPreliminary) const
{
    if (m_eState != State_Playing)
        return false;
    // Only sample-accurate sequences take the next item at the preliminary call, while the current
    // one still plays; the others wait for its end.
    return !isPreliminary || m_eDynamicSequenceType == DynamicSequenceType_SampleAccurate;
}

SeUniqueID CSeDynamicSequence::NextChainedItem(bool isPreliminary, uint32_t& out_delaySamples, bool& out_sampleAccurate)
{
    out_delaySamples = 0;
    // Stop and Break reset the sequence id to 0, which also ends sample-accurate chaining until
    // _PlayNode assigns a new one.
    out_sampleAccurate = m_eDynamicSequenceType == DynamicSequenceType_SampleAccurate && m_uSequenceID != 0;
    // As the last instance ends, its item is over before the next is taken.
    if (!isPreliminary)
        EndPlayingItem();
    for (;;) {
        SeTimeMs delay = 0;
        void* customInfo = nullptr;
        const SeUniqueID nodeID = _GetNextToPlay(delay, customInfo);
        // The instances of the next item get its sources through the user parameters. With no item
        // the queued sources are null, which drops those of the previous item.
        SetExternalSources(m_queuedItem.pExternalSrcs);
        if (nodeID == 0)
            return 0;
        // The reference only tests that the node exists; the caller gets the id, not the pointer.
        if (CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID)) {
            node->Release();
            out_delaySamples = DelayToFrames(delay);
            return nodeID;
        }
        // An item that cannot start is skipped, as by Play.
        ClearQueuedItem();
        g_pPlayingMgr->NotifyEndOfDynamicSequenceItem(PlayingID(), nodeID, customInfo);
    }
}

// Settles both slots when a chain is over. The playing item ends first, which frees its slot for a
// queued item that has already started. An item the chain hands over stays queued, and CreatePBI
// promotes it when its first instance is made.
void CSeDynamicSequence::NotifyChainEnd(bool handsOver)
{
    if (m_playingItem.audioNodeID != 0)
        EndPlayingItem();
    if (m_queuedItem.audioNodeID == 0)
        return;
    if (m_bQueuedItemStarted) {
        PromoteQueuedItem();
    } else if (!handsOver) {
        // Nothing will start it (a stop or break came first): it goes back,
        // and a sequence still playing waits to be resumed.
        ReturnQueuedItem();
        if (m_eState == State_Playing)
            m_eState = State_Waiting;
    }
}

void CSeDynamicSequence::ReturnQueuedItem()
{
    {
        BUScopedLock<CSeLock> guard(m_lockPlaylist);
        // The playlist takes over the item's external-source reference.
        if (m_playList.Insert(0, m_queuedItem)) {
            m_queuedItem = {};
            m_bQueuedItemStarted = false;
            return;
        }
    }
    ClearQueuedItem();
}

void CSeDynamicSequence::EndPlayingItem()
{
    if (m_playingItem.audioNodeID == 0)
        return;
    // The slot is emptied before the notification, so a nested call finds no playing item and
    // cannot report the same end twice. The sources are released only afterwards.
    const PlaylistItem ended = m_playingItem;
    m_playingItem = {};
    g_pPlayingMgr->NotifyEndOfDynamicSequenceItem(PlayingID(), ended.audioNodeID, ended.pCustomInfo);
    ReleaseSources(ended.pExternalSrcs);
}

void CSeDynamicSequence::PromoteQueuedItem()
{
    // The item's external-source reference moves with it.
    ReleaseSources(m_playingItem.pExternalSrcs);
    m_playingItem = m_queuedItem;
    m_queuedItem = {};
    m_bQueuedItemStarted = false;
}

void CSeDynamicSequence::SetGameObject(CSeRegisteredObj* gameObj)
{
    // The new object is referenced before the old one is released, so setting the same object
    // again cannot free it in between.
    if (gameObj)
        gameObj->AddRef();
    if (m_pGameObj)
        m_pGameObj->Release();
    m_pGameObj = gameObj;
}

void CSeDynamicSequence::SetExternalSources(SeExternalSourceArray* sources)
{
    // The user parameters hold a reference of their own, apart from the one of the queued item. It
    // is taken first, in case both arrays are the same.
    if (sources)
        sources->AddRef();
    ReleaseSources(m_userParams.CustomParam.pExternalSrcs);
    m_userParams.CustomParam.pExternalSrcs = sources;
}

void CSeDynamicSequence::ClearQueuedItem()
{
    ReleaseSources(m_queuedItem.pExternalSrcs);
    m_queuedItem = {};
    m_bQueuedItemStarted = false;
}

template <class F>
void CSeDynamicSequence::ForItemNodes(F f)
{
    // Covers the queued item too, as it may already have instances while the playing one is
    // finishing.
    for (SeUniqueID id : {m_playingItem.audioNodeID, m_queuedItem.audioNodeID}) {
        if (id == 0)
            continue;
        if (CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id)) {
            f(node);
            node->Release();
        }
    }
}

SERESULT CSeDynamicSequence::Play(SeTimeMs ms, SeCurveInterpolation curve)
{
    // A paused sequence is not started here; the Resume that brings the count to 0 calls Play
    // again.
    if ((m_eState != State_Stopped && m_eState != State_Waiting) || m_ulPauseCount != 0)
        return SE_Success;
    m_eState = State_Playing;
    for (;;) {
        SeTimeMs delay = 0;
        void* customInfo = nullptr;
        const SeUniqueID nodeID = _GetNextToPlay(delay, customInfo);
        SetExternalSources(m_queuedItem.pExternalSrcs);
        if (nodeID == 0)
            return SE_Success;
        if (_PlayNode(nodeID, delay, ms, curve) == SE_Success) {
            // Its first instance has normally made it the playing item, or
            // waits for the playing one to end; without an instance it plays
            // from now.
            if (m_queuedItem.audioNodeID != 0 && !m_bQueuedItemStarted)
                PromoteQueuedItem();
            return SE_Success;
        }
        // The item could not start, so its end is reported at once and the loop tries the next.
        // Its queued slot is cleared by the next _GetNextToPlay.
        g_pPlayingMgr->NotifyEndOfDynamicSequenceItem(PlayingID(), nodeID, customInfo);
    }
}

SeUniqueID CSeDynamicSequence::_GetNextToPlay(SeTimeMs& out_delay, void*& out_customInfo)
{
    if (!m_pGameObj)
        return 0;
    // An item still queued here is given up, and its source reference with it, before the slot is
    // filled again.
    ClearQueuedItem();
    BUScopedLock<CSeLock> guard(m_lockPlaylist);
    if (m_eState == State_Stopped)
        return 0;
    while (!m_playList.IsEmpty()) {
        // The item leaves the playlist with the playlist's reference on its
        // external sources.
        const PlaylistItem item = m_playList[0];
        m_playList.Erase(0);
        // An entry without a node plays nothing: its end is reported with its custom info and the
        // search goes on.
        if (item.audioNodeID == 0) {
            ReleaseSources(item.pExternalSrcs);
            g_pPlayingMgr->NotifyEndOfDynamicSequenceItem(PlayingID(), 0, item.pCustomInfo);
            continue;
        }
        m_queuedItem = item;
        out_delay = item.msDelay;
        out_customInfo = item.pCustomInfo;
        return item.audioNodeID;
    }
    // An empty playlist does not end the sequence: it waits, and ResumeWaiting or Play goes on
    // once items are added.
    m_eState = State_Waiting;
    return 0;
}

SERESULT CSeDynamicSequence::_PlayNode(SeUniqueID nodeID, SeTimeMs delay, SeTimeMs ms, SeCurveInterpolation curve)
{
    if (!m_pGameObj)
        return SE_Fail;
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID);
    if (!node)
        return SE_IDNotFound;
    SePathInfo noPath = {nullptr, 0};
    // The chain starts without a path and with a fresh continuation list. The reference from
    // Create belongs to this function and is released after the play, whether it succeeded or not.
    ContParams chainParams{};
    chainParams.pPathInfo = &noPath;
    chainParams.spContList = CSeContinuationList::Create();
    if (!chainParams.spContList) {
        node->Release();
        return SE_Fail;
    }
    TransParams transition{ms, curve};
    SePBIParams params{};
    params.eType = SePBIType_DynamicSequence;
    params.pInstigator = this;
    params.pGameObj = m_pGameObj;
    params.pTransitionParameters = &transition;
    params.userParams = m_userParams;
    SeExternalSourceArray* sources = params.userParams.CustomParam.pExternalSrcs;
    // Held for the length of the call, as the play may replace the sources in the user parameters
    // while this copy still points to them.
    if (sources)
        sources->AddRef();
    params.ePlaybackState = SePlaybackState_Playing;
    params.uFrameOffset = DelayToFrames(delay);
    params.pContinuousParams = &chainParams;
    params.bIsFirst = true;
    // The id is assigned once and kept for later items, which lets them chain onto the same voice.
    // 0 stands for no id, so the counter skips it: from 0 it moves to 1, this sequence takes 1,
    // and the next gets 2.
    if (m_eDynamicSequenceType == DynamicSequenceType_SampleAccurate && m_uSequenceID == 0) {
        if (CSeContinuousPBI::m_CalSeqID == 0)
            ++CSeContinuousPBI::m_CalSeqID;
        m_uSequenceID = CSeContinuousPBI::m_CalSeqID++;
    }
    params.sequenceID = m_uSequenceID;
    const SERESULT result = node->Play(params);
    ReleaseSources(sources);
    node->Release();
    if (chainParams.spContList)
        chainParams.spContList->Release();
    return result;
}

void CSeDynamicSequence::Pause(SeTimeMs ms, SeCurveInterpolation curve)
{
    if (m_eState == State_Stopped)
        return;
    // Pauses are counted and only the first one acts. After two pauses, one Resume leaves the
    // count at 1 and the sequence still paused.
    if (m_ulPauseCount++ != 0)
        return;
    g_pAudioMgr->PausePendingItems(PlayingID());
    ForItemNodes([&](CSeParameterNodeBase* node) { node->Pause(m_pGameObj, PlayingID(), ms, curve); });
}

void CSeDynamicSequence::Resume(SeTimeMs ms, SeCurveInterpolation curve)
{
    if (m_ulPauseCount == 0 || --m_ulPauseCount != 0)
        return;
    // A sequence that was waiting for items has nothing to resume, so it tries its playlist. The
    // count is already 0 here, which Play requires.
    if (m_eState != State_Playing)
        Play(ms, curve);
    g_pAudioMgr->ResumePausedPendingItems(PlayingID());
    ForItemNodes([&](CSeParameterNodeBase* node) { node->Resume(m_pGameObj, PlayingID(), ms, curve); });
}

void CSeDynamicSequence::ResumeWaiting()
{
    if (m_eState != State_Waiting)
        return;
    // The lock covers only the look at the playlist; Play takes it again on its own way to the
    // next item.
    bool hasItems = false;
    {
        BUScopedLock<CSeLock> guard(m_lockPlaylist);
        hasItems = !m_playList.IsEmpty();
    }
    if (hasItems)
        Play(0, SeCurveInterpolation_Linear);
}

void CSeDynamicSequence::Stop(SeTimeMs ms, SeCurveInterpolation curve)
{
    m_uSequenceID = 0;
    _Stop(SE_StopImmediate, ms, curve);
}

void CSeDynamicSequence::Break()
{
    m_uSequenceID = 0;
    if (m_eState != State_Stopped)
        _Stop(SE_StopAfterCurrentItem, 0, SeCurveInterpolation_Linear);
}

SERESULT CSeDynamicSequence::_Stop(StopMode mode, SeTimeMs ms, SeCurveInterpolation curve)
{
    // Set before any node is stopped, so that instances ending meanwhile find ChainsItems false
    // and take no further item.
    m_eState = State_Stopped;
    m_ulPauseCount = 0;
    g_pAudioMgr->ClearPendingItems(PlayingID());
    // After a break the queued item keeps its slot; when the chain ends, NotifyChainEnd promotes
    // it if it has started or puts it back at the front of the playlist.
    if (mode == SE_StopImmediate) {
        CSeParameterNodeBase* queued =
            m_queuedItem.audioNodeID ? g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_queuedItem.audioNodeID) : nullptr;
        if (queued) {
            queued->Stop(m_pGameObj, PlayingID(), ms, curve);
            queued->Release();
        }
        // Emptied before the playing node is stopped, so a chain end reported during that stop has
        // no queued item to put back.
        ClearQueuedItem();
    }
    CSeParameterNodeBase* playing =
        m_playingItem.audioNodeID ? g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_playingItem.audioNodeID) : nullptr;
    if (!playing)
        return SE_Success;
    if (mode == SE_StopImmediate) {
        playing->Stop(m_pGameObj, PlayingID(), ms, curve);
    } else {
        // Played to its end: the break of the node itself.
        ActionParams params{};
        params.eType = ActionParamType_Break;
        params.pGameObj = m_pGameObj;
        params.playingID = PlayingID();
        params.transParams = TransParams{0, SeCurveInterpolation_Linear};
        params.targetNodeID = playing->ID();
        playing->ExecuteAction(params);
    }
    playing->Release();
    return SE_Success;
}

// Follows an action aimed at all sequences, or at those of one game object. Stop and Pause change
// only the sequence's own state here and do not touch its nodes; a null object matches every
// sequence.
void CSeDynamicSequence::AllExec(ActionParamType type, CSeRegisteredObj* gameObj)
{
    if (gameObj && gameObj != m_pGameObj)
        return;
    switch (type) {
    case ActionParamType_Stop:
        m_eState = State_Stopped;
        m_ulPauseCount = 0;
        ClearQueuedItem();
        break;
    case ActionParamType_Pause:
        if (m_eState != State_Stopped)
            ++m_ulPauseCount;
        break;
    case ActionParamType_Resume:
        // Only the last resume starts a sequence that is not playing, as in Resume.
        if (m_ulPauseCount != 0 && --m_ulPauseCount == 0 && m_eState != State_Playing)
            Play(0, SeCurveInterpolation_Linear);
        break;
    default:
        break;
    }
}

void CSeDynamicSequence::AllExecIndexed(ActionParamType type, CSeRegisteredObj* gameObj)
{
    // Visits every open sequence; none is taken.
    g_pIndex->m_idxDynamicSequences.FindIfAndAddRef([&](CSeIndexable& sequence) {
        static_cast<CSeDynamicSequence&>(sequence).AllExec(type, gameObj);
        // Returning false means no match, so the search runs through the whole table and hands
        // back no referenced sequence.
        return false;
    });
}
