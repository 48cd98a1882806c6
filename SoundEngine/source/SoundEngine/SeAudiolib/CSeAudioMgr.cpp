/*
 * Carries sound commands from the game's threads to the audio thread and holds back actions that
 * have a delay. Enqueue writes messages under the queue lock, RenderAudio closes a batch with an
 * end marker, and Perform executes closed batches before and after the tick advances. Events
 * become pending actions, which run at once or wait in a list ordered by launch tick; a pause
 * moves them to a second list keyed by element id. A pending action holds a reference to its
 * action and an active count on its playing id until it runs or is aborted.
 */
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeActionActive.h"
#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeDynamicSequence.h"
#include "SoundEngine/SeAudiolib/CSeEvent.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "host_runtime.h"

CSeAudioMgr* g_pAudioMgr = nullptr;

namespace {

// A source plug-in's type value: its id, its company, and 2 for "source".
constexpr uint32_t kPluginIdShift = 16;
constexpr uint32_t kCompanyIdShift = 4;
constexpr uint32_t kPluginTypeSource = 2;
// Node categories that take effects: bus, actor-mixer, containers, sound, music.
constexpr uint8_t kLastCategoryWithEffects = 9;
// A message's listener index when it sets all positions of an object.
constexpr uint32_t kNoListenerIndex = 0xFFFFFFFFu;
// Position type of a plain single-position object.
constexpr uint8_t kSingleSourcePosition = 0;

// Stops, pauses and removals by element leave waiting duck actions alone. ClearPendingItems, which
// goes by playing id, doesn't make this test.
bool IsDuck(const CSeAction* action)
{
    return action->ActionType() == SeActionType_Duck;
}

bool IsPlayAndContinue(const CSeAction* action)
{
    return action->ActionType() == SeActionType_PlayAndContinue;
}

CSeActionPlayAndContinue* AsPlayAndContinue(CSeAction* action)
{
    BU_ASSERT(action->ActionType() == SeActionType_PlayAndContinue, "not a play-and-continue action");
    return static_cast<CSeActionPlayAndContinue*>(action);
}

// The resume variants are numbered in one unbroken range, so a new variant has to fall between the
// first and last values to be recognised here.
bool IsResume(const CSeAction* action)
{
    return action->ActionType() >= SeActionType_ResumeFirst && action->ActionType() <= SeActionType_ResumeLast;
}

// The registered object of a message, or null. With allowAll, the id of
// every object resolves to null and counts as resolved.
CSeRegisteredObj* ResolveObject(SeGameObjectID id, bool allowAll, bool& resolved)
{
    if (allowAll && id == SE_ALL_GAME_OBJECTS) {
        resolved = true;
        return nullptr;
    }
    // The lookup adds a reference, which the handler gives back through ReleaseObject. The
    // resolved flag is needed because null can mean either every object or an unknown id.
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(id);
    resolved = obj != nullptr;
    return obj;
}

// Accepts null, so handlers can call it on every path, whether the message named one object, all
// of them or an unknown one.
void ReleaseObject(CSeRegisteredObj* obj)
{
    if (obj)
        obj->Release();
}

// Calls f on the node with this id, its ancestors, then the buses of its
// output chain; stops at the first true.
template <class Pred>
bool AnyInChains(SeUniqueID id, Pred pred)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(id);
    if (!node)
        return false;
    // The bus chain starts at the nearest node that has an output bus. For sound A in container B
    // in mixer C, with B routed to bus D below bus E, the order is A, B, C, D, E. A missing node
    // gives false without calling pred.
    bool found = false;
    CSeParameterNodeBase* bus = nullptr;
    for (CSeParameterNodeBase* n = node; n && !found; n = n->Parent()) {
        found = pred(n->ID());
        if (!bus)
            bus = n->ParentBus();
    }
    for (; bus && !found; bus = bus->Parent())
        found = pred(bus->ID());
    node->Release();
    return found;
}

} // namespace

// The queue size in the settings is turned into whole chunks, so a remainder smaller than one
// chunk is not used. Both reader and writer flags start at 0, which means no closed batch is
// waiting.
SERESULT CSeAudioMgr::Init()
{
    m_ulWriterFlag = 0;
    m_ulReaderFlag = 0;
    const SERESULT queue =
        m_MsgQueue.Init(SE::SoundEngine::g_settings.uCommandQueueSize / SeSparseChunkRing::GetChunkSize());
    if (queue != SE_Success)
        return queue;
    if (m_mmapPending.Init() != SE_Success || m_mmapPausedPending.Init() != SE_Success)
        return SE_InsufficientMemory;
    return SE_Success;
}

// The drain event has to exist, in its signalled state, before the audio thread starts, because
// that thread signals it at the end of each pass over the queue.
SERESULT CSeAudioMgr::Start()
{
    m_hEventMgrThreadDrainEvent.Initialize(true);
    m_hEventMgrThreadDrainEvent.Signal();
    return m_audioThread.Start();
}

void CSeAudioMgr::Stop()
{
    m_audioThread.Stop();
}

// Blocks the caller until the message fits. The size is stored in the message itself because the
// reader steps from one message to the next by it, so it must cover any variable-length tail and
// fit in 16 bits.
SERESULT CSeAudioMgr::Enqueue(SeQueuedMsg& msg, uint32_t size)
{
    msg.size = static_cast<uint16_t>(size);
    for (;;) {
        {
            BUScopedLock<CSeLock> guard(m_queueLock);
            if (m_MsgQueue.Write(&msg, size) == SE_Success)
                return SE_Success;
            // A message larger than a chunk can never be written, however empty the queue gets, so
            // waiting for a drain would not end.
            if (size > SeSparseChunkRing::GetChunkSize())
                return SE_CommandTooLarge;
            // Clearing the event and setting the flag under the same lock that ProcessMsgQueue
            // holds when it signals means the wake-up can't slip in between and be lost.
            m_hEventMgrThreadDrainEvent.ClearSignal();
            m_bDrainMsgQueue = true;
        }
        // The audio thread drains the queue in its frames.
        host::MainThreadAudioWait audioWait;
        // The wait happens after the lock is released, since the audio thread needs that lock to
        // read. Another thread may fill the freed space first, so the loop tries the write again.
        m_hEventMgrThreadDrainEvent.Wait();
    }
}

// Closes the messages queued so far into one batch that the audio thread will run as a unit. An
// empty queue needs no marker. If the marker doesn't fit, the caller waits for a drain and then
// checks again, and by then the queue may well be empty.
SERESULT CSeAudioMgr::RenderAudio()
{
    SeQueuedMsg_EndOfList marker{};
    marker.type = QueuedMsgType_EndOfList;
    marker.size = sizeof marker;
    for (;;) {
        {
            BUScopedLock<CSeLock> guard(m_queueLock);
            if (m_MsgQueue.IsEmpty())
                return SE_Success;
            if (m_MsgQueue.Write(&marker, sizeof marker) == SE_Success) {
                // Raised under the same lock as the marker's write, so the audio thread can't see
                // a new count without the marker that belongs to it.
                ++m_ulWriterFlag;
                return SE_Success;
            }
            m_hEventMgrThreadDrainEvent.ClearSignal();
            m_bDrainMsgQueue = true;
        }
        // The audio thread drains the queue in its frames.
        host::MainThreadAudioWait audioWait;
        m_hEventMgrThreadDrainEvent.Wait();
    }
}

uint32_t CSeAudioMgr::WriterFlag()
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    return m_ulWriterFlag;
}

bool CSeAudioMgr::IsDrainRequested()
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    return m_bDrainMsgQueue;
}

uint32_t CSeAudioMgr::NumQueueChunks()
{
    BUScopedLock<CSeLock> guard(m_queueLock);
    return m_MsgQueue.GetNumChunks();
}

// Runs one audio frame on the audio thread with the main lock held throughout. Commands and due
// actions come first, so that what they start or change is seen by the transitions, limiters and
// mixing below.
void CSeAudioMgr::Perform()
{
    BUScopedLock<CSeLock> main(g_csMain);
    ProcessMsgQueue();
    LaunchDueActions();
    if (CSeLEngineCmds::m_bProcessPlayCmdsNeeded)
        CSeLEngineCmds::ProcessPlayCommands();
    for (uint32_t i = g_uNumBehavioralExtensions; i > 0; --i)
        g_aBehavioralExtensions[i - 1](false);
    // Transitions and paths are advanced to the tick this frame ends on, one ahead of
    // m_uBufferTick, which is raised only after the mix.
    g_pTransitionManager->ProcessTransitionsList(m_uBufferTick + 1);
    g_pPathManager->ProcessPathsList(m_uBufferTick + 1);
    CSeURenderer::ProcessLimiters();
    CSeLEngine::Perform();
    CSeURenderer::PerformContextNotif();
    // From here on, delays are counted from the new tick and actions whose launch tick equals it
    // become due, which is why messages and actions are processed a second time.
    ++m_uBufferTick;
    // Messages and actions due at the new frame.
    ProcessMsgQueue();
    LaunchDueActions();
    if (CSeLEngineCmds::m_bProcessPlayCmdsNeeded)
        CSeLEngineCmds::ProcessPlayCommands();
}

// Runs the batches closed by RenderAudio, or the whole queue when a blocked writer has asked for a
// drain. Messages written since the last marker otherwise stay queued, so a half-written batch
// isn't heard early.
void CSeAudioMgr::ProcessMsgQueue()
{
    {
        BUScopedLock<CSeLock> guard(m_queueLock);
        if (!m_bDrainMsgQueue && m_ulWriterFlag == m_ulReaderFlag)
            return;
    }
    bool stopped = false;
    while (!stopped) {
        uint8_t* data = nullptr;
        uint32_t available = 0;
        {
            BUScopedLock<CSeLock> guard(m_queueLock);
            if (m_MsgQueue.IsEmpty())
                break;
            // The queue lock is held only to find the next stretch. The messages run without it,
            // so game threads can go on writing, and the stretch isn't given back to the queue
            // until EndRead.
            data = static_cast<uint8_t*>(m_MsgQueue.BeginReadEx(available));
        }
        uint32_t consumed = 0;
        stopped = ExecuteStretch(data, available, consumed);
        BUScopedLock<CSeLock> guard(m_queueLock);
        m_MsgQueue.EndRead(consumed);
    }
    BUScopedLock<CSeLock> guard(m_queueLock);
    // The request is cleared and the event signalled under one lock; a writer that fails after
    // this point sets both again for the next pass.
    m_bDrainMsgQueue = false;
    m_hEventMgrThreadDrainEvent.Signal();
}

// Executes consecutive messages from one stretch of the queue and adds their sizes to consumed,
// which the caller passes to EndRead. Returns true when the last closed batch is done, and false
// when the stretch is used up and the caller should fetch another.
bool CSeAudioMgr::ExecuteStretch(uint8_t* data, uint32_t available, uint32_t& consumed)
{
    while (consumed < available) {
        const auto& msg = *reinterpret_cast<const SeQueuedMsg*>(data + consumed);
        BU_ASSERT(msg.size >= sizeof(SeQueuedMsg) && consumed + msg.size <= available, "message overruns its chunk");
        const uint16_t size = msg.size;
        const bool marker = msg.type == QueuedMsgType_EndOfList;
        ExecuteMsg(msg);
        consumed += size;
        ++CSeLEngineCmds::m_ulPlayEventID;
        if (!marker)
            continue;
        // Several batches may be waiting. With a writer flag of 5 and a reader flag of 3, the
        // first marker gives 4 and the loop goes on; the second gives 5 and ends it. During a
        // drain it runs past the last marker as well.
        ++m_ulReaderFlag;
        BUScopedLock<CSeLock> guard(m_queueLock);
        if (m_ulReaderFlag == m_ulWriterFlag && !m_bDrainMsgQueue)
            return true;
    }
    return false;
}

// The type field alone decides which structure the message is cast to, so a writer must set it to
// match what it queued. Related kinds share a handler that switches on the type again.
void CSeAudioMgr::ExecuteMsg(const SeQueuedMsg& msg)
{
    switch (msg.type) {
    case QueuedMsgType_EndOfList:
        break;
    case QueuedMsgType_Event:
        ProcessEvent(static_cast<const SeQueuedMsg_Event&>(msg));
        break;
    case QueuedMsgType_RTPC:
    case QueuedMsgType_RTPCWithTransition:
    case QueuedMsgType_ResetRTPC:
    case QueuedMsgType_ResetRTPCWithTransition:
    case QueuedMsgType_State:
    case QueuedMsgType_Switch:
    case QueuedMsgType_Trigger:
    case QueuedMsgType_EnvVolume:
    case QueuedMsgType_EnvBypass:
        ProcessValueMsg(msg);
        break;
    case QueuedMsgType_RegisterGameObj:
    case QueuedMsgType_UnregisterGameObj:
    case QueuedMsgType_GameObjPosition:
    case QueuedMsgType_GameObjActiveListeners:
    case QueuedMsgType_GameObjEnvValues:
    case QueuedMsgType_GameObjDryLevel:
    case QueuedMsgType_GameObjObstruction:
    case QueuedMsgType_GameObjScalingFactor:
    case QueuedMsgType_GameObjMultiPosition:
        ProcessGameObjectMsg(msg);
        break;
    case QueuedMsgType_ListenerPosition:
    case QueuedMsgType_ListenerSpatialization:
    case QueuedMsgType_ListenerPipeline:
    case QueuedMsgType_ListenerScalingFactor:
        ProcessListenerMsg(msg);
        break;
    case QueuedMsgType_OpenDynamicSequence: {
        const auto& open = static_cast<const SeQueuedMsg_OpenDynamicSequence&>(msg);
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(open.base.GameObjID);
        // If the object is no longer registered, the sequence is left without one and the message
        // has no other effect.
        if (obj)
            open.pDynamicSequence->SetGameObject(obj);
        ReleaseObject(obj);
        break;
    }
    case QueuedMsgType_DynamicSequenceCmd:
        ProcessDynamicSequenceCmd(static_cast<const SeQueuedMsg_DynamicSequenceCmd&>(msg));
        break;
    case QueuedMsgType_KillBank: {
        const auto& kill = static_cast<const SeQueuedMsg_KillBank&>(msg);
        // Whatever still plays from the bank's slot is stopped before the message's hold on the
        // slot is released; the other order could release data that is still being played.
        CSeURenderer::StopAllPBIs(kill.pUsageSlot);
        kill.pUsageSlot->Release(false);
        break;
    }
    case QueuedMsgType_StopAll:
        ProcessStopAll(static_cast<const SeQueuedMsg_StopAll&>(msg));
        break;
    case QueuedMsgType_StopPlayingID:
        ProcessStopPlayingID(static_cast<const SeQueuedMsg_StopPlayingID&>(msg));
        break;
    case QueuedMsgType_EventAction:
        ProcessActionOnEvent(static_cast<const SeQueuedMsg_EventAction&>(msg));
        break;
    case QueuedMsgType_Seek:
        ProcessSeek(static_cast<const SeQueuedMsg_Seek&>(msg));
        break;
    case QueuedMsgType_SourcePluginAction:
        ProcessSourcePluginAction(static_cast<const SeQueuedMsg_SourcePluginAction&>(msg));
        break;
    case QueuedMsgType_SetEffect:
        ProcessSetEffect(static_cast<const SeQueuedMsg_SetEffect&>(msg));
        break;
    default:
        // Kinds without a handler are skipped.
        break;
    }
}

void CSeAudioMgr::ProcessValueMsg(const SeQueuedMsg& msg)
{
    // Plain messages share the code of those with a transition by using this zero-length one, so
    // the new value applies without a fade.
    const TransParams none{0, SeCurveInterpolation_Linear};
    bool resolved = false;
    switch (msg.type) {
    case QueuedMsgType_RTPC:
    case QueuedMsgType_RTPCWithTransition: {
        const auto& rtpc = static_cast<const SeQueuedMsg_Rtpc&>(msg);
        const TransParams& trans =
            msg.type == QueuedMsgType_RTPC ? none : static_cast<const SeQueuedMsg_RtpcWithTransition&>(msg).transParams;
        CSeRegisteredObj* obj = ResolveObject(rtpc.GameObjID, true, resolved);
        // With the id for all objects, obj is null and resolved is true, so the call sets the
        // value globally. An id that isn't registered skips the call; without the flag it would be
        // taken for a global change.
        if (resolved)
            g_pRTPCMgr->SetRTPCInternal(rtpc.ID, rtpc.Value, obj, trans);
        ReleaseObject(obj);
        break;
    }
    case QueuedMsgType_ResetRTPC:
    case QueuedMsgType_ResetRTPCWithTransition: {
        const auto& reset = static_cast<const SeQueuedMsg_ResetRtpc&>(msg);
        const TransParams& trans = msg.type == QueuedMsgType_ResetRTPC
                                       ? none
                                       : static_cast<const SeQueuedMsg_ResetRtpcWithTransition&>(msg).transParams;
        CSeRegisteredObj* obj = ResolveObject(reset.GameObjID, true, resolved);
        if (resolved)
            g_pRTPCMgr->ResetRTPCValue(reset.ParamID, obj, trans);
        ReleaseObject(obj);
        break;
    }
    case QueuedMsgType_State: {
        const auto& state = static_cast<const SeQueuedMsg_State&>(msg);
        g_pStateMgr->SetStateInternal(state.StateGroupID, state.StateID, state.bSkipTransition, state.bSkipExtension);
        break;
    }
    case QueuedMsgType_Switch: {
        const auto& sw = static_cast<const SeQueuedMsg_Switch&>(msg);
        // A switch belongs to one object, so the id for all objects gets no special meaning here
        // and is looked up like any other.
        CSeRegisteredObj* obj = ResolveObject(sw.GameObjID, false, resolved);
        if (resolved)
            g_pRTPCMgr->SetSwitchInternal(sw.SwitchGroupID, sw.SwitchStateID, obj);
        ReleaseObject(obj);
        break;
    }
    case QueuedMsgType_Trigger: {
        const auto& trigger = static_cast<const SeQueuedMsg_Trigger&>(msg);
        CSeRegisteredObj* obj = ResolveObject(trigger.GameObjID, true, resolved);
        if (resolved)
            g_pStateMgr->Trigger(trigger.TriggerID, obj);
        ReleaseObject(obj);
        break;
    }
    case QueuedMsgType_EnvVolume: {
        const auto& env = static_cast<const SeQueuedMsg_EnvVolume&>(msg);
        g_pEnvironmentMgr->SetEnvironmentVolume(env.EnvID, env.fVolume);
        break;
    }
    case QueuedMsgType_EnvBypass: {
        const auto& env = static_cast<const SeQueuedMsg_EnvBypass&>(msg);
        g_pEnvironmentMgr->BypassEnvironment(env.EnvID, env.bBypass);
        break;
    }
    default:
        BU_ASSERT(false, "not a value message");
    }
}

void CSeAudioMgr::ProcessGameObjectMsg(const SeQueuedMsg& msg)
{
    switch (msg.type) {
    case QueuedMsgType_RegisterGameObj: {
        const auto& reg = static_cast<const SeQueuedMsg_RegisterGameObj&>(msg);
        g_pRegistryMgr->RegisterObject(reg.GameObjID, reg.pMonitorData);
        break;
    }
    case QueuedMsgType_UnregisterGameObj: {
        const auto& unreg = static_cast<const SeQueuedMsg_UnregisterGameObj&>(msg);
        if (unreg.GameObjID == SE_ALL_GAME_OBJECTS)
            g_pRegistryMgr->UnregisterAll();
        else
            g_pRegistryMgr->UnregisterObject(unreg.GameObjID);
        break;
    }
    case QueuedMsgType_GameObjPosition: {
        const auto& pos = static_cast<const SeQueuedMsg_GameObjPosition&>(msg);
        // A single position goes through the same call as a list, with a count of 1, but it can
        // name one listener, while a multi-position message sets the positions with no listener
        // index.
        g_pRegistryMgr->SetPosition(pos.GameObjID, &pos.Position, 1, kSingleSourcePosition, pos.uListenerIndex);
        break;
    }
    case QueuedMsgType_GameObjActiveListeners: {
        const auto& active = static_cast<const SeQueuedMsg_GameObjActiveListeners&>(msg);
        g_pRegistryMgr->SetActiveListeners(active.GameObjID, active.uListenerMask);
        break;
    }
    case QueuedMsgType_GameObjEnvValues: {
        const auto& env = static_cast<const SeQueuedMsg_GameObjEnvValues&>(msg);
        // A count above the limit is cut down to it, and the values beyond are ignored rather than
        // read.
        const uint32_t count =
            env.uNumValues < SE_MAX_ENVIRONMENTS_PER_OBJECT ? env.uNumValues : SE_MAX_ENVIRONMENTS_PER_OBJECT;
        g_pRegistryMgr->SetGameObjectEnvironmentsValues(env.GameObjID, env.EnvValues, count);
        break;
    }
    case QueuedMsgType_GameObjDryLevel: {
        const auto& dry = static_cast<const SeQueuedMsg_GameObjDryLevel&>(msg);
        g_pRegistryMgr->SetGameObjectDryLevelValue(dry.GameObjID, dry.fValue);
        break;
    }
    case QueuedMsgType_GameObjObstruction: {
        const auto& obs = static_cast<const SeQueuedMsg_GameObjObstruction&>(msg);
        g_pRegistryMgr->SetObjectObstructionAndOcclusion(obs.GameObjID, obs.uListenerIndex, obs.fObstructionLevel,
                                                         obs.fOcclusionLevel);
        break;
    }
    case QueuedMsgType_GameObjScalingFactor: {
        const auto& scaling = static_cast<const SeQueuedMsg_GameObjScalingFactor&>(msg);
        g_pRegistryMgr->SetGameObjectScalingFactor(scaling.GameObjID, scaling.fValue);
        break;
    }
    case QueuedMsgType_GameObjMultiPosition: {
        const auto& multi = static_cast<const SeQueuedMsg_GameObjMultiPosition&>(msg);
        // The positions lie at the end of the message, so their count has to agree with the size
        // it was queued with.
        BU_ASSERT(SeQueuedMsgMultiPositionSize(multi.uNumPositions) <= msg.size, "positions overrun the message");
        g_pRegistryMgr->SetPosition(multi.GameObjID, multi.aPositions, multi.uNumPositions, multi.eMultiPositionType,
                                    kNoListenerIndex);
        break;
    }
    default:
        BU_ASSERT(false, "not a game-object message");
    }
}

void CSeAudioMgr::ProcessListenerMsg(const SeQueuedMsg& msg)
{
    switch (msg.type) {
    case QueuedMsgType_ListenerPosition: {
        const auto& pos = static_cast<const SeQueuedMsg_ListenerPosition&>(msg);
        CSeListener::SetListenerPosition(pos.uListenerIndex, pos.Position);
        break;
    }
    case QueuedMsgType_ListenerSpatialization: {
        const auto& spat = static_cast<const SeQueuedMsg_ListenerSpatialization&>(msg);
        // Null volumes tell the listener that none were sent, which differs from sending volumes
        // of zero.
        CSeListener::SetListenerSpatialization(spat.uListenerIndex, spat.bSpatialized,
                                               spat.bSetVolumes ? &spat.Volumes : nullptr);
        break;
    }
    case QueuedMsgType_ListenerPipeline: {
        const auto& pipe = static_cast<const SeQueuedMsg_ListenerPipeline&>(msg);
        CSeListener::SetListenerPipeline(pipe.uListenerIndex, pipe.bAudio, pipe.bFeedback);
        break;
    }
    case QueuedMsgType_ListenerScalingFactor: {
        const auto& scaling = static_cast<const SeQueuedMsg_ListenerScalingFactor&>(msg);
        CSeListener::SetScalingFactor(scaling.uListenerIndex, scaling.fValue);
        break;
    }
    default:
        BU_ASSERT(false, "not a listener message");
    }
}

// A command message carries one reference to its sequence, released at the end whatever the
// command was, even an unknown one.
void CSeAudioMgr::ProcessDynamicSequenceCmd(const SeQueuedMsg_DynamicSequenceCmd& msg)
{
    CSeDynamicSequence* sequence = msg.pDynamicSequence;
    switch (msg.eCommand) {
    case SeDynamicSequenceCommand_Play:
        sequence->Play(msg.uTransitionDuration, msg.eFadeCurve);
        break;
    case SeDynamicSequenceCommand_Pause:
        sequence->Pause(msg.uTransitionDuration, msg.eFadeCurve);
        break;
    case SeDynamicSequenceCommand_Resume:
        sequence->Resume(msg.uTransitionDuration, msg.eFadeCurve);
        break;
    case SeDynamicSequenceCommand_Close:
        // Closing also ends the sequence's claim on its playing id and releases one more
        // reference. The message's own reference keeps the sequence valid until the last line.
        sequence->m_bClosed = true;
        g_pPlayingMgr->RemoveItemActiveCount(sequence->PlayingID());
        sequence->Release();
        break;
    case SeDynamicSequenceCommand_Stop:
        sequence->Stop(msg.uTransitionDuration, msg.eFadeCurve);
        break;
    case SeDynamicSequenceCommand_Break:
        sequence->Break();
        break;
    case SeDynamicSequenceCommand_ResumeWaiting:
        sequence->ResumeWaiting();
        break;
    default:
        break;
    }
    sequence->Release();
}

// Turns each action of the event into a pending action of its own, which runs now or waits for its
// delay. The message brings an event reference, an active count on the playing id and possibly a
// reference to external sources, and all of them are given back here.
void CSeAudioMgr::ProcessEvent(const SeQueuedMsg_Event& msg)
{
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(msg.base.GameObjID);
    CSeEvent* event = msg.Event;
    for (CSeAction* action = event->FirstAction(); action; action = action->pNextLightItem) {
        // Actions scoped to a game object are dropped when the object isn't registered, while
        // global ones still run with a null object. The walk goes on either way, so one event can
        // take partial effect.
        const bool scoped = (action->ActionType() & SeActionType_GameObjScope) != 0;
        if (scoped && !obj)
            continue;
        auto* pending = SeNew<SePendingAction>(g_DefaultPoolId, scoped ? obj : nullptr);
        if (!pending)
            continue;
        pending->pAction = action;
        pending->TargetPlayingID = msg.base.TargetPlayingID;
        pending->UserParam.PlayingID = msg.base.PlayingID;
        pending->SetCustomParam(msg.base.CustomParam);
        // The pending action may already be freed when this returns, so it must not be used
        // afterwards.
        EnqueueOrExecuteAction(pending);
    }
    ReleaseObject(obj);
    // Dropped only after the loop. Each pending action has taken its own count by then, so the
    // playing id stays active while any of them waits.
    g_pPlayingMgr->RemoveItemActiveCount(msg.base.PlayingID);
    event->Release();
    if (msg.base.CustomParam.pExternalSrcs)
        msg.base.CustomParam.pExternalSrcs->Release();
}

// Runs an action whose time has come and ends its life as pending: the active count and the action
// reference taken in EnqueueOrExecuteAction are given back, then the entry is freed. The count
// goes only after Execute, so the playing id stays active while the action runs.
void CSeAudioMgr::ExecuteNow(SePendingAction* pending)
{
    CSeAction* action = pending->pAction;
    action->Execute(pending);
    if (pending->UserParam.PlayingID != SE_INVALID_PLAYING_ID)
        g_pPlayingMgr->RemoveItemActiveCount(pending->UserParam.PlayingID);
    action->Release();
    SeDelete(g_DefaultPoolId, pending);
}

// Releases the action and frees a waiting action that will not run.
void CSeAudioMgr::AbortPending(SePendingAction* pending, bool wasPaused)
{
    // The notification reads the playing id from the entry, so it has to come before the entry is
    // freed.
    NotifyDelayAborted(pending, wasPaused);
    pending->pAction->Release();
    SeDelete(g_DefaultPoolId, pending);
}

// Takes ownership of pending. True means it now waits in the list; false means it has already run
// or been aborted, and in both of those cases it is freed.
bool CSeAudioMgr::EnqueueOrExecuteAction(SePendingAction* pending)
{
    CSeAction* action = pending->pAction;
    BU_ASSERT(action != nullptr, "pending action without an action");
    if (pending->UserParam.PlayingID != SE_INVALID_PLAYING_ID)
        g_pPlayingMgr->AddItemActiveCount(pending->UserParam.PlayingID);
    action->AddRef();
    // A negative delay from a bank launches at once.
    const int32_t signedDelay = action->GetDelayTime();
    const uint32_t delay = signedDelay > 0 ? static_cast<uint32_t>(signedDelay) : 0;
    // The delay is split into whole frames and a rest in samples. If a frame had 1000 samples, a
    // delay of 2500 would give 2 ticks and an offset of 500, and at tick 100 the action would be
    // filed under tick 102.
    pending->LaunchFrameOffset = delay % SE_NUM_SAMPLES_PER_FRAME;
    pending->LaunchTick = m_uBufferTick;
    uint32_t ticks = delay / SE_NUM_SAMPLES_PER_FRAME;
    if (ticks == 0) {
        ExecuteNow(pending);
        return false;
    }
    if (IsPlayAndContinue(action)) {
        // The last frames of the delay travel as the play's frame offset.
        const uint32_t lookAhead = ticks < SE::SoundEngine::g_settings.uContinuousPlaybackLookAhead
                                       ? ticks
                                       : SE::SoundEngine::g_settings.uContinuousPlaybackLookAhead;
        // With the same 1000-sample frame, a delay of 5500 and a look-ahead of 2, the action
        // launches after 3 ticks with an offset of 2500, so the total is unchanged. If the
        // look-ahead covers the entire delay, it runs now and the offset is the full delay.
        pending->LaunchFrameOffset = delay - (ticks - lookAhead) * SE_NUM_SAMPLES_PER_FRAME;
        if (ticks == lookAhead) {
            ExecuteNow(pending);
            return false;
        }
        ticks -= lookAhead;
    }
    pending->LaunchTick = m_uBufferTick + ticks;
    if (!m_mmapPending.Insert(pending->LaunchTick, pending)) {
        AbortPending(pending, false);
        return false;
    }
    return true;
}

// Relies on the list being ordered by launch tick: the first entry that isn't due ends the search.
void CSeAudioMgr::LaunchDueActions()
{
    while (Node* first = m_mmapPending.First()) {
        if (first->key > m_uBufferTick)
            return;
        SePendingAction* pending = first->item;
        // The entry leaves the list before it runs, because ExecuteNow frees it and the action may
        // itself stop, pause or add waiting entries. For the same reason each round starts again
        // from the head of the list.
        m_mmapPending.Erase(nullptr, first);
        ExecuteNow(pending);
        ++CSeLEngineCmds::m_ulPlayEventID;
    }
}

// Reuses the stop action's own logic by creating a temporary one with element id 0, either for all
// objects or for one. An unknown object ends the request, and the new action is released on that
// path too.
void CSeAudioMgr::ProcessStopAll(const SeQueuedMsg_StopAll& msg)
{
    const bool all = msg.GameObjID == SE_ALL_GAME_OBJECTS;
    CSeActionStop* stop = CSeActionStop::Create(all ? SeActionType_Stop_ALL : SeActionType_Stop_ALL_O, 0);
    if (!stop)
        return;
    CSeRegisteredObj* obj = nullptr;
    if (!all) {
        obj = g_pRegistryMgr->GetObjAndAddref(msg.GameObjID);
        if (!obj) {
            stop->Release();
            return;
        }
    }
    {
        // This pending action lives on the stack and never enters a list, so it takes no active
        // count and no action reference. The inner block destroys it before the object and the
        // action are released.
        SePendingAction pending(obj);
        pending.pAction = stop;
        stop->Execute(&pending);
    }
    ReleaseObject(obj);
    stop->Release();
}

// Applies stop, pause, resume or break to what an event started. For play actions, both the
// waiting copies and the sounds already playing under the target node are reached; for other kinds
// only the waiting copies.
void CSeAudioMgr::ProcessActionOnEvent(const SeQueuedMsg_EventAction& msg)
{
    bool resolved = false;
    CSeRegisteredObj* obj = ResolveObject(msg.GameObjID, true, resolved);
    CSeEvent* event = msg.Event;
    // An unknown object skips the whole walk, but the event reference held by the message is still
    // released at the end.
    for (CSeAction* action = resolved ? event->FirstAction() : nullptr; action; action = action->pNextLightItem) {
        if (action->ActionType() != SeActionType_Play) {
            ApplyToWaitingCopies(action, msg.eActionToExecute, msg.TargetPlayingID);
            continue;
        }
        const SeUniqueID nodeID = action->ElementID();
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(nodeID);
        if (!node)
            continue;
        // Waiting plays are handled before the node gets the action, because ExecuteAction reaches
        // what is playing and not what still sits in the delay lists.
        switch (msg.eActionToExecute) {
        case SeActionOnEventType_Stop:
            StopPendingAction(nodeID, obj, msg.TargetPlayingID);
            break;
        case SeActionOnEventType_Pause:
            PausePendingAction(nodeID, obj, true, msg.TargetPlayingID);
            break;
        case SeActionOnEventType_Resume:
            ResumePausedPendingAction(nodeID, obj, false, msg.TargetPlayingID);
            break;
        case SeActionOnEventType_Break:
            BreakPendingAction(nodeID, obj, msg.TargetPlayingID);
            break;
        default:
            break;
        }
        ActionParams params{};
        // The cast works only while both enums give the same value to the same operation, so a
        // change to one has to be made in the other.
        params.eType = static_cast<ActionParamType>(msg.eActionToExecute);
        params.pGameObj = obj;
        params.playingID = msg.TargetPlayingID;
        params.transParams = TransParams{msg.uTransitionDuration, msg.eFadeCurve};
        params.targetNodeID = nodeID;
        node->ExecuteAction(params);
        node->Release();
    }
    ReleaseObject(obj);
    event->Release();
}

// Waiting copies of an action other than a play, matched by action id and
// playing id (the object is not compared).
void CSeAudioMgr::ApplyToWaitingCopies(const CSeAction* action, SeActionOnEventType type, SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        return pending->pAction->ID() == action->ID() &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID);
    };
    // The paused list is walked first and the waiting list second. In the other order, a pause
    // would move an entry across and then meet it again, counting the same pause twice.
    const bool remove = type == SeActionOnEventType_Stop || type == SeActionOnEventType_Break;
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (!matches(pending)) {
            prev = node;
            node = node->pNextItem;
        } else if (remove) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
        } else if (type == SeActionOnEventType_Pause) {
            ++pending->ulPauseCount;
            prev = node;
            node = node->pNextItem;
        } else if (pending->ulPauseCount > 0) {
            // The count holds the pauses beyond the first. Two pauses leave it at 1; the first
            // resume lowers it to 0 and the second puts the action back in the waiting list.
            --pending->ulPauseCount;
            prev = node;
            node = node->pNextItem;
        } else {
            node = m_mmapPausedPending.Erase(prev, node);
            TransferToPending(pending);
        }
    }
    // A resume has to stop here, since the last branch of the loop below would pause the matching
    // entries again, including those just moved back.
    if (type == SeActionOnEventType_Resume)
        return;
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (!matches(pending)) {
            prev = node;
            node = node->pNextItem;
        } else if (remove) {
            RemoveNode(m_mmapPending, prev, node, false);
        } else {
            node = m_mmapPending.Erase(prev, node);
            InsertAsPaused(pending->pAction->ElementID(), pending, 0);
        }
    }
}

// Passes the seek to each node the event plays. Actions of other types and nodes that can't be
// found are skipped, and actions still waiting for their delay are not touched.
void CSeAudioMgr::ProcessSeek(const SeQueuedMsg_Seek& msg)
{
    bool resolved = false;
    CSeRegisteredObj* obj = ResolveObject(msg.GameObjID, true, resolved);
    CSeEvent* event = msg.Event;
    for (CSeAction* action = resolved ? event->FirstAction() : nullptr; action; action = action->pNextLightItem) {
        if (action->ActionType() != SeActionType_Play)
            continue;
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(action->ElementID());
        if (!node)
            continue;
        ActionParams params{};
        params.eType = ActionParamType_Seek;
        params.pGameObj = obj;
        params.transParams = TransParams{0, SeCurveInterpolation_Linear};
        params.iSeekTime = msg.iPosition;
        // This flag tells the node how to read iSeekTime: as a position in time, or relative to
        // the sound's duration.
        params.bIsSeekRelativeToDuration = msg.bIsSeekRelativeToDuration;
        params.bSnapToMarker = msg.bSnapToMarker;
        params.targetNodeID = action->ElementID();
        node->ExecuteAction(params);
        node->Release();
    }
    ReleaseObject(obj);
    event->Release();
}

// Clears the waiting actions first, so none of them can start a sound after the stop. The stop
// then travels down from the master bus with no game object set, so the playing id alone picks
// what ends. Without a master bus only the waiting actions are removed.
void CSeAudioMgr::ProcessStopPlayingID(const SeQueuedMsg_StopPlayingID& msg)
{
    ClearPendingItems(msg.playingID);
    CSeBus* master = CSeBus::GetMasterBusAndAddRef();
    if (!master)
        return;
    ActionParams params{};
    params.eType = ActionParamType_Stop;
    params.playingID = msg.playingID;
    params.transParams = TransParams{msg.uTransitionDuration, msg.eFadeCurve};
    params.targetNodeID = master->ID();
    master->ExecuteAction(params);
    master->Release();
}

void CSeAudioMgr::ProcessSourcePluginAction(const SeQueuedMsg_SourcePluginAction& msg)
{
    // Plug-in and company are packed into one value that also serves as the object id. Plug-in 3
    // of company 1 gives 0x30012, and the temporary bit on top keeps the id apart from those
    // loaded from banks.
    const uint32_t pluginType =
        (msg.PluginID << kPluginIdShift) + (msg.CompanyID << kCompanyIdShift) + kPluginTypeSource;
    const SeUniqueID objectID = pluginType | SE_TEMPORARY_ID_BIT;
    if (msg.ActionType == SeSourcePluginActionType_Stop) {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(objectID);
        // No node under this id means the plug-in was never played, so there is nothing to stop.
        if (!node)
            return;
        ActionParams params{};
        params.eType = ActionParamType_Stop;
        params.playingID = msg.base.PlayingID;
        params.transParams = TransParams{0, SeCurveInterpolation_Linear};
        params.targetNodeID = objectID;
        node->ExecuteAction(params);
        node->Release();
        return;
    }
    if (msg.ActionType != SeSourcePluginActionType_Play)
        return;
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(msg.base.GameObjID);
    if (!obj)
        return;
    // The effect and the sound stay in the index (one reference each) until
    // the engine releases its temporary objects at termination.
    CSeFxCustom* fx = g_pIndex->m_idxFxCustom.GetPtrAndAddRef(objectID);
    if (fx) {
        // The lookup added a reference on top of the one from creation; giving it back at once
        // keeps repeated plays from piling up references.
        fx->Release();
    } else if ((fx = CSeFxCustom::Create(objectID)) != nullptr) {
        fx->SetFX(pluginType, nullptr);
    }
    CSeParameterNodeBase* sound = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(objectID);
    if (sound) {
        sound->Release();
    } else if (CSeSound* created = CSeSound::Create(objectID)) {
        created->SetSource(objectID);
        sound = created;
    }
    // Either object may be missing if memory ran out. The play is then skipped, and whichever was
    // created stays indexed for the next attempt.
    if (fx && sound) {
        SePBIParams params{};
        params.eType = SePBIType_Plain;
        params.pInstigator = sound;
        params.pGameObj = obj;
        params.userParams.PlayingID = msg.base.PlayingID;
        params.bIsFirst = true;
        sound->Play(params);
    }
    obj->Release();
}

void CSeAudioMgr::ProcessSetEffect(const SeQueuedMsg_SetEffect& msg)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(msg.audioNodeID);
    if (!node)
        return;
    if (node->NodeCategory() <= kLastCategoryWithEffects)
        node->SetFX(msg.uFXIndex, msg.shareSetID, true);
    node->Release();
}

// Gives back the active count EnqueueOrExecuteAction took, so that a playing id doesn't stay
// active for an action that will never run.
void CSeAudioMgr::NotifyDelayAborted(SePendingAction* pending, bool)
{
    if (pending->UserParam.PlayingID != SE_INVALID_PLAYING_ID)
        g_pPlayingMgr->RemoveItemActiveCount(pending->UserParam.PlayingID);
}

// Aborts the waiting action of node; node moves on to the next one.
void CSeAudioMgr::RemoveNode(CSePendingMultimap& list, Node* prev, Node*& node, bool wasPaused)
{
    // The item is read before Erase, which hands back the next node in place of this one. The
    // entry is freed last, once no list refers to it. The caller's prev stays valid, as it still
    // comes before the new node.
    SePendingAction* pending = node->item;
    node = list.Erase(prev, node);
    AbortPending(pending, wasPaused);
}

// Takes ownership of an entry already removed from the waiting list. The current tick is stored so
// that TransferToPending can work out the time spent paused. On false the entry has been freed.
bool CSeAudioMgr::InsertAsPaused(SeUniqueID element, SePendingAction* pending, uint32_t pauseCount)
{
    pending->PausedTick = m_uBufferTick;
    pending->ulPauseCount = pauseCount;
    if (m_mmapPausedPending.Insert(element, pending))
        return true;
    AbortPending(pending, false);
    return false;
}

// An action due at tick 110, paused at 100 and resumed at 130, is filed under 140 and so still has
// its 10 ticks to wait. On false the entry has been freed.
bool CSeAudioMgr::TransferToPending(SePendingAction* pending)
{
    // Paused frames do not count toward the launch.
    pending->LaunchTick += m_uBufferTick - pending->PausedTick;
    if (m_mmapPending.Insert(pending->LaunchTick, pending))
        return true;
    AbortPending(pending, true);
    return false;
}

// Removes matching actions from both lists without running them. A target of 0, a null object and
// the invalid playing id each mean no restriction, so all three together clear everything except
// duck actions.
void CSeAudioMgr::StopPendingAction(SeUniqueID target, CSeRegisteredObj* obj, SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        // The target matches actions on any node below it or routed into it, because IsElementOf
        // follows the parents and then the output buses.
        return !IsDuck(pending->pAction) && (target == 0 || IsElementOf(target, pending->pAction->ElementID())) &&
               (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID);
    };
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        if (matches(node->item)) {
            RemoveNode(m_mmapPending, prev, node, false);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        if (matches(node->item)) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// The counterpart of StopPendingAction without a target: everything goes except ducks and actions
// whose element, or something above it, is in the exception list.
void CSeAudioMgr::StopPendingActionAllExcept(CSeRegisteredObj* obj, const SeExceptionList* exceptions,
                                             SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        // The exception test comes last because it looks up the node and walks its ancestors,
        // while the others only compare fields.
        return !IsDuck(pending->pAction) && (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID) &&
               !IsAnException(pending->pAction, exceptions);
    };
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        if (matches(node->item)) {
            RemoveNode(m_mmapPending, prev, node, false);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        if (matches(node->item)) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

void CSeAudioMgr::BreakPendingAction(SeUniqueID target, CSeRegisteredObj* obj, SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        return (target == 0 || IsElementOf(target, pending->pAction->ElementID())) &&
               (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID);
    };
    // A play-and-continue is asked through BreakToNode whether it should go, and it stays in its
    // list when the answer is false. The matches test comes before this one, so entries outside
    // the target aren't asked.
    auto breaks = [&](SePendingAction* pending) {
        return IsPlayAndContinue(pending->pAction) &&
               AsPlayAndContinue(pending->pAction)->BreakToNode(target, obj, pending);
    };
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (matches(pending) && (pending->pAction->ActionType() == SeActionType_Play || breaks(pending))) {
            RemoveNode(m_mmapPending, prev, node, false);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (matches(pending) && breaks(pending)) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// A pause lifts matching entries out of the waiting list so that their launch tick can't come due.
// Without masterResume, resume actions are left waiting and can still launch during the pause.
void CSeAudioMgr::PausePendingAction(SeUniqueID target, CSeRegisteredObj* obj, bool masterResume, SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        return !IsDuck(pending->pAction) && (masterResume || !IsResume(pending->pAction)) &&
               (target == 0 || IsElementOf(target, pending->pAction->ElementID())) &&
               (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID);
    };
    // Entries already paused are counted before new ones are moved over. The other way round, a
    // fresh entry would get an extra count and need two resumes.
    for (Node* node = m_mmapPausedPending.First(); node; node = node->pNextItem) {
        if (matches(node->item))
            ++node->item->ulPauseCount;
    }
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (matches(pending)) {
            node = m_mmapPending.Erase(prev, node);
            // The new entry starts at 0, as being in the paused list already stands for one pause.
            // If it can't be inserted it is freed, which is harmless here because node has already
            // moved on.
            InsertAsPaused(pending->pAction->ElementID(), pending, 0);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Follows the same two steps as PausePendingAction, count first and move second, but picks entries
// by the exception list instead of a target.
void CSeAudioMgr::PausePendingActionAllExcept(CSeRegisteredObj* obj, const SeExceptionList* exceptions,
                                              bool masterResume, SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        return !IsDuck(pending->pAction) && (masterResume || !IsResume(pending->pAction)) &&
               (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID) &&
               !IsAnException(pending->pAction, exceptions);
    };
    for (Node* node = m_mmapPausedPending.First(); node; node = node->pNextItem) {
        if (matches(node->item))
            ++node->item->ulPauseCount;
    }
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (matches(pending)) {
            node = m_mmapPending.Erase(prev, node);
            InsertAsPaused(pending->pAction->ElementID(), pending, 0);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Undoes one level of pause for the matching entries, or all levels at once with masterResume.
// Those with no pause left return to the waiting list with their launch moved back by the time
// they were paused.
void CSeAudioMgr::ResumePausedPendingAction(SeUniqueID element, CSeRegisteredObj* obj, bool masterResume,
                                            SePlayingID playingID)
{
    auto matchesBy = [&](const SePendingAction* pending, SeUniqueID id) {
        return (element == 0 || IsElementOf(element, id)) && (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID);
    };
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        SePendingAction* pending = node->item;
        // Paused entries are matched by their key, the element id they were filed under; waiting
        // entries have the launch tick as key, so there the id comes from the action.
        if (!matchesBy(pending, node->key)) {
            prev = node;
            node = node->pNextItem;
        } else if (masterResume || pending->ulPauseCount == 0) {
            node = m_mmapPausedPending.Erase(prev, node);
            TransferToPending(pending);
        } else {
            --pending->ulPauseCount;
            prev = node;
            node = node->pNextItem;
        }
    }
    // Play-and-continue actions in the waiting list also get a Resume, because they keep a pause
    // count of their own. Entries the first loop has just moved back are among them.
    for (Node* node = m_mmapPending.First(); node; node = node->pNextItem) {
        SePendingAction* pending = node->item;
        if (IsPlayAndContinue(pending->pAction) && matchesBy(pending, pending->pAction->ElementID()))
            AsPlayAndContinue(pending->pAction)->Resume();
    }
}

// Does what ResumePausedPendingAction does, with exceptions in place of a target. Both loops can
// share one test here, as the exception check takes the element id from the action and not from
// the list key.
void CSeAudioMgr::ResumePausedPendingActionAllExcept(CSeRegisteredObj* obj, const SeExceptionList* exceptions,
                                                     bool masterResume, SePlayingID playingID)
{
    auto matches = [&](const SePendingAction* pending) {
        return (!obj || pending->pGameObj == obj) &&
               (playingID == SE_INVALID_PLAYING_ID || pending->UserParam.PlayingID == playingID) &&
               !IsAnException(pending->pAction, exceptions);
    };
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (!matches(pending)) {
            prev = node;
            node = node->pNextItem;
        } else if (masterResume || pending->ulPauseCount == 0) {
            node = m_mmapPausedPending.Erase(prev, node);
            TransferToPending(pending);
        } else {
            --pending->ulPauseCount;
            prev = node;
            node = node->pNextItem;
        }
    }
    for (Node* node = m_mmapPending.First(); node; node = node->pNextItem) {
        SePendingAction* pending = node->item;
        if (IsPlayAndContinue(pending->pAction) && matches(pending))
            AsPlayAndContinue(pending->pAction)->Resume();
    }
}

// Pauses by playing id alone and compares it directly, so unlike the other pauses an invalid id
// does not stand for all of them; it picks the entries that have no playing id.
void CSeAudioMgr::PausePendingItems(SePlayingID playingID)
{
    for (Node* node = m_mmapPausedPending.First(); node; node = node->pNextItem) {
        if (node->item->UserParam.PlayingID == playingID && !IsDuck(node->item->pAction))
            ++node->item->ulPauseCount;
    }
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (pending->UserParam.PlayingID == playingID && !IsDuck(pending->pAction)) {
            node = m_mmapPending.Erase(prev, node);
            InsertAsPaused(pending->pAction->ElementID(), pending, 0);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Undoes one PausePendingItems for this playing id. Entries paused more than once only have their
// count lowered and stay where they are.
void CSeAudioMgr::ResumePausedPendingItems(SePlayingID playingID)
{
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        SePendingAction* pending = node->item;
        if (pending->UserParam.PlayingID != playingID) {
            prev = node;
            node = node->pNextItem;
        } else if (pending->ulPauseCount == 0) {
            node = m_mmapPausedPending.Erase(prev, node);
            TransferToPending(pending);
        } else {
            --pending->ulPauseCount;
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Removes every waiting or paused action of one playing id, ducks included, and each removal gives
// back the active count its entry held.
void CSeAudioMgr::ClearPendingItems(SePlayingID playingID)
{
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        if (node->item->UserParam.PlayingID == playingID) {
            RemoveNode(m_mmapPending, prev, node, false);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        if (node->item->UserParam.PlayingID == playingID) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Compares the element id itself and doesn't look at ancestors, so actions on nodes below the
// element keep waiting. Paused entries are left to RemovePausedPendingAction.
void CSeAudioMgr::RemovePendingAction(SeUniqueID element)
{
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node;) {
        if (!IsDuck(node->item->pAction) && node->item->pAction->ElementID() == element) {
            RemoveNode(m_mmapPending, prev, node, false);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Goes by the list key, which InsertAsPaused was given as the action's element id when the entry
// was filed.
void CSeAudioMgr::RemovePausedPendingAction(SeUniqueID element)
{
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node;) {
        if (!IsDuck(node->item->pAction) && node->key == element) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
        } else {
            prev = node;
            node = node->pNextItem;
        }
    }
}

// Looks for this very entry by pointer, first among the waiting and then among the paused. When
// found it is freed, so the caller's pointer is no longer valid; when it is in neither list
// nothing happens.
void CSeAudioMgr::StopPending(SePendingAction* pending)
{
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node; prev = node, node = node->pNextItem) {
        if (node->item == pending) {
            RemoveNode(m_mmapPending, prev, node, false);
            return;
        }
    }
    for (Node *prev = nullptr, *node = m_mmapPausedPending.First(); node; prev = node, node = node->pNextItem) {
        if (node->item == pending) {
            RemoveNode(m_mmapPausedPending, prev, node, true);
            return;
        }
    }
}

// Pauses one given entry. If it is waiting it moves to the paused list, and if it is already there
// its count goes up.
void CSeAudioMgr::PausePending(SePendingAction* pending)
{
    CSeAction* action = pending->pAction;
    const bool playAndContinue = IsPlayAndContinue(action);
    CSeActionPlayAndContinue* continuation = playAndContinue ? AsPlayAndContinue(action) : nullptr;
    for (Node *prev = nullptr, *node = m_mmapPending.First(); node; prev = node, node = node->pNextItem) {
        if (node->item != pending)
            continue;
        uint32_t pauseCount = 0;
        if (playAndContinue) {
            // The pauses a play-and-continue has counted itself are handed over to the entry, less
            // one because being in the paused list stands for the first. A count of 3 becomes 2,
            // and 0 stays 0 instead of wrapping. The action's own count is then cleared so those
            // pauses aren't held in two places.
            pauseCount = continuation->m_ulPauseCount > 0 ? continuation->m_ulPauseCount - 1 : 0;
            continuation->m_ulPauseCount = 0;
        }
        m_mmapPending.Erase(prev, node);
        InsertAsPaused(action->ElementID(), pending, pauseCount);
        return;
    }
    for (Node* node = m_mmapPausedPending.First(); node; node = node->pNextItem) {
        if (node->item == pending) {
            pending->ulPauseCount += playAndContinue ? continuation->m_ulPauseCount : 1;
            return;
        }
    }
}

// Both lists have to be walked, since a play-and-continue that refers to pbi may be waiting or
// paused.
void CSeAudioMgr::ClearCrossFadeOccurence(CSePBI* pbi)
{
    for (Node* node = m_mmapPending.First(); node; node = node->pNextItem) {
        if (IsPlayAndContinue(node->item->pAction))
            AsPlayAndContinue(node->item->pAction)->UnsetFadeBack(pbi);
    }
    for (Node* node = m_mmapPausedPending.First(); node; node = node->pNextItem) {
        if (IsPlayAndContinue(node->item->pAction))
            AsPlayAndContinue(node->item->pAction)->UnsetFadeBack(pbi);
    }
}

// True when id is the target, lies below it or is routed into it. The direct comparison comes
// before the lookup, so an action still matches its own element after the node has left the index.
// An id of 0 never matches here; callers treat a target of 0 as no restriction themselves.
bool CSeAudioMgr::IsElementOf(SeUniqueID target, SeUniqueID id)
{
    if (target == 0 || id == 0)
        return false;
    if (target == id)
        return true;
    return AnyInChains(id, [target](SeUniqueID ancestor) { return ancestor == target; });
}

bool CSeAudioMgr::IsAnException(const CSeAction* action, const SeExceptionList* exceptions)
{
    // Actions without an element can't be excepted, so an all-except stop or pause still reaches
    // them. The same goes for an element whose node can no longer be found.
    if (!exceptions || action->ElementID() == 0)
        return false;
    return AnyInChains(action->ElementID(), [exceptions](SeUniqueID id) {
        for (uint32_t i = 0; i < exceptions->uCount; ++i) {
            if (exceptions->pIDs[i] == id)
                return true;
        }
        return false;
    });
}

// Gives the count of the first paused entry with this action id. A result of 0 means paused once,
// which is why an action that isn't paused gets -1. Copies of the same action further on are not
// looked at.
int64_t CSeAudioMgr::PausedCount(SeUniqueID actionID) const
{
    for (const Node* node = m_mmapPausedPending.First(); node; node = node->pNextItem) {
        if (node->item->pAction->ID() == actionID)
            return node->item->ulPauseCount;
    }
    return -1;
}

// Gives back what a queued message holds without carrying it out, for messages still in the queue
// at shutdown. It has to match what the handlers release: if a handler starts giving back
// something more, the same release belongs here.
void CSeAudioMgr::ReleaseMsg(const SeQueuedMsg& msg)
{
    switch (msg.type) {
    case QueuedMsgType_Event: {
        const auto& event = static_cast<const SeQueuedMsg_Event&>(msg);
        g_pPlayingMgr->RemoveItemActiveCount(event.base.PlayingID);
        event.Event->Release();
        if (event.base.CustomParam.pExternalSrcs)
            event.base.CustomParam.pExternalSrcs->Release();
        break;
    }
    case QueuedMsgType_DynamicSequenceCmd: {
        const auto& cmd = static_cast<const SeQueuedMsg_DynamicSequenceCmd&>(msg);
        // As when the command runs, a close ends the playing id's count and releases one reference
        // more than other commands. The id is read first, while the sequence is certain to exist.
        if (cmd.eCommand == SeDynamicSequenceCommand_Close) {
            g_pPlayingMgr->RemoveItemActiveCount(cmd.pDynamicSequence->PlayingID());
            cmd.pDynamicSequence->Release();
        }
        cmd.pDynamicSequence->Release();
        break;
    }
    case QueuedMsgType_EventAction:
        static_cast<const SeQueuedMsg_EventAction&>(msg).Event->Release();
        break;
    case QueuedMsgType_Seek:
        static_cast<const SeQueuedMsg_Seek&>(msg).Event->Release();
        break;
    default:
        break;
    }
}

// The audio thread is stopped before anything else, so nothing runs messages or launches actions
// while the queue and lists are emptied.
void CSeAudioMgr::Term()
{
    Stop();
    {
        BUScopedLock<CSeLock> guard(m_queueLock);
        // The queue is read to its very end, past any markers, so messages that were never closed
        // into a batch give back their references too.
        while (!m_MsgQueue.IsEmpty()) {
            uint32_t available = 0;
            auto* data = static_cast<uint8_t*>(m_MsgQueue.BeginReadEx(available));
            uint32_t consumed = 0;
            while (consumed < available) {
                const auto& msg = *reinterpret_cast<const SeQueuedMsg*>(data + consumed);
                ReleaseMsg(msg);
                consumed += msg.size;
            }
            m_MsgQueue.EndRead(consumed);
        }
    }
    // Always takes the head of the list, so there is no previous node, and RemoveNode's step to
    // the next one is overwritten by the loop condition. Each abort gives back an active count and
    // an action reference.
    while (Node* node = m_mmapPausedPending.First())
        RemoveNode(m_mmapPausedPending, nullptr, node, true);
    while (Node* node = m_mmapPending.First())
        RemoveNode(m_mmapPending, nullptr, node, false);
    // The containers are torn down only once they are empty, because they hold plain pointers and
    // freeing their memory would not release the entries.
    m_MsgQueue.Term();
    m_mmapPending.Term();
    m_mmapPausedPending.Term();
    m_hEventMgrThreadDrainEvent.Finalize();
}
