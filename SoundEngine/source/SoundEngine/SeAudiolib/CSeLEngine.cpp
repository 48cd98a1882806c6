/*
 * Runs the voice side of the sound engine: a thread wakes once per DSP frame, and the pass it
 * makes works off a command queue, updates the playing source nodes and maintains the
 * environmental buses. A play command first gets a node, which waits in m_listSrcsNotConnected
 * until its format is known and then moves to m_listVPLSrcs. Commands run in groups sharing a
 * sequence number, and a group is held back while one of its plays still waits. Nodes, buses and
 * command items come from one pool, so Init creates that pool first and Term destroys it last.
 * State is static and shared by both engine classes.
 */
#include "SoundEngine/SeAudiolib/CSeLEngine.h"

#include <cmath>
#include <cstdlib>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "host_runtime.h"
#include "nn/fnd.h"
#include "nn/snd.h"

namespace {

// Platform defaults: thread priorities and stacks, pool.
constexpr int32_t kLEnginePriority = 15;
constexpr int32_t kBankPriority = 16;
constexpr int32_t kMonitorPriority = 15;
constexpr uint32_t kThreadStack = 0x4000;
constexpr uint32_t kLEnginePoolSize = 0x40000;
// Smaller pool settings take the default size.
constexpr uint32_t kMinPoolSetting = 65;
constexpr uint32_t kLEnginePoolBlock = 64;
constexpr uint32_t kLEnginePoolAlign = 16;
constexpr float kPoolRatioThreshold = 1.0f;
// Channel masks of the output modes: the front pair, or front and rear.
constexpr SeChannelMask kStereoMask = 0x3;
constexpr SeChannelMask kSurroundMask = 0x33;
// Below this master volume the environmental buses go.
constexpr float kMinEnvVolume = 0.001f;
constexpr float kDBToExponent = 0.05f;

SERESULT sInitResult = SE_Success;
// True only after Init has passed all its steps; Term clears it again.
bool sbInitialized = false;

// One queued command; the first kPreallocated come from one block.
struct CmdItem {
    SeLECmd cmd;
    CmdItem* next;
};
CmdItem* spCmdBlock = nullptr;
// Unused items of the block, linked through next. Items allocated singly from the pool do not
// enter this list.
CmdItem* spFreeCmds = nullptr;
// Oldest command first. New ones join at the tail, and neighbours with equal sequence numbers form
// a group.
CmdItem* spCmdHead = nullptr;
CmdItem* spCmdTail = nullptr;
uint32_t suNumCmds = 0;

// Tells by address where an item came from, which decides whether RemoveCmd relinks it or frees
// it.
bool InBlock(const CmdItem* item)
{
    return spCmdBlock && item >= spCmdBlock && item < spCmdBlock + CSeLEngineCmds::kPreallocated;
}

// Unlinks item (whose predecessor is prev, null at the head) and gives it
// back; returns the item that followed it.
CmdItem* RemoveCmd(CmdItem* prev, CmdItem* item)
{
    // Read before the item is given back, because both the free list and the pool may overwrite
    // it.
    CmdItem* next = item->next;
    (prev ? prev->next : spCmdHead) = next;
    // Removing the last item moves the tail to its predecessor, or to null when the queue becomes
    // empty, which EnqueueAction relies on to set the head.
    if (spCmdTail == item)
        spCmdTail = prev;
    BU_ASSERT(suNumCmds > 0, "command count below zero");
    --suNumCmds;
    if (InBlock(item)) {
        item->next = spFreeCmds;
        spFreeCmds = item;
    } else {
        SE::MemoryMgr::Free(g_LEngineDefaultPoolId, item);
    }
    return next;
}

// Removes every command matching the predicate.
template <class Pred>
void RemoveCmdsIf(Pred pred)
{
    CmdItem* prev = nullptr;
    for (CmdItem* item = spCmdHead; item;) {
        if (pred(item->cmd)) {
            // prev stays where it is, since it now precedes the item that followed the removed
            // one.
            item = RemoveCmd(prev, item);
        } else {
            prev = item;
            item = item->next;
        }
    }
}

bool IsPlayCmd(const SeLECmd& cmd)
{
    return cmd.m_eState == LEStatePlay || cmd.m_eState == LEStatePlayPause;
}

// Applies one command to its node. The caller removes the command afterwards, so each runs once.
void Execute(const SeLECmd& cmd, CSeVPLSrcCbxNode* cbx)
{
    switch (cmd.m_eState) {
    case LEStatePlay:
        cbx->Start();
        break;
    case LEStatePlayPause:
        // The node is started before it is paused, so a later resume finds a started node.
        cbx->Start();
        cbx->PauseAtStart();
        break;
    case LEStateStop:
        cbx->Stop();
        break;
    case LEStatePause:
        cbx->PauseAtStart();
        break;
    case LEStateResume:
        cbx->Resume();
        break;
    case LEStateStopLooping:
        // The context is passed along because a node can hold two sources, and the command may
        // concern either.
        cbx->StopLooping(cmd.m_pCtx);
        break;
    case LEStateSeek:
        cbx->SeekSource();
        break;
    }
}

} // namespace

SePlatformInitSettings g_PDSettings{};
SeMemPoolId g_LEngineDefaultPoolId = -1;

CSeLEngine::SrcList CSeLEngine::m_listVPLSrcs;
CSeVPLMixBusNode* CSeLEngine::m_EnvBusArray[SE_NUM_AUX_BUSES] = {};
SeChannelMask CSeLEngine::m_uChannelMask = kStereoMask;
// Linear gain multiplied into every environmental bus return. Below 0.001 existing buses are
// destroyed and no new ones are made.
float CSeLEngine::m_fNextEnvVolume = 1.0f;
uint16_t CSeLEngine::m_uNumHWVoices = 0;
// Asks Perform to sweep m_listVPLSrcs for stopped nodes; without it the sweep is skipped.
bool CSeLEngine::m_bIsPipelineDirty = false;
SePanningRule CSeLEngine::m_panningRule = SePanningRule_Speakers;

// Nodes whose format was not ready when they were added. This list and m_listVPLSrcs link through
// the same pNextItem, so a node may be in only one of them at a time.
CSeLEngine::SrcList CSeLEngineCmds::m_listSrcsNotConnected;
// Copied into each command as it is queued; this value is what ties commands into a group.
uint32_t CSeLEngineCmds::m_ulPlayEventID = 0;
bool CSeLEngineCmds::m_bProcessPlayCmdsNeeded = false;

// Adds at the tail, overwriting pNextItem, so the node must already be out of any other list.
void CSeLEngine::SrcList::Append(CSeVPLSrcCbxNode* node)
{
    node->pNextItem = nullptr;
    (last ? last->pNextItem : first) = node;
    last = node;
    ++count;
}

bool CSeLEngine::SrcList::Contains(const CSeVPLSrcCbxNode* node) const
{
    for (const CSeVPLSrcCbxNode* at = first; at; at = at->pNextItem)
        if (at == node)
            return true;
    return false;
}

// Unlinks the node without destroying it and returns false if it was not there. pNextItem is
// cleared, so a loop that removes nodes has to read the next one beforehand.
bool CSeLEngine::SrcList::Remove(CSeVPLSrcCbxNode* node)
{
    CSeVPLSrcCbxNode* prev = nullptr;
    for (CSeVPLSrcCbxNode* at = first; at; prev = at, at = at->pNextItem) {
        if (at != node)
            continue;
        (prev ? prev->pNextItem : first) = at->pNextItem;
        if (last == at)
            last = prev;
        at->pNextItem = nullptr;
        BU_ASSERT(count > 0, "source list count below zero");
        --count;
        return true;
    }
    return false;
}

// ---- audio thread ----

SERESULT CSeAudioThread::Start()
{
    // Cleared before the thread exists: a value left over from an earlier Stop would end the new
    // thread after a single pass.
    m_bStopThread = false;
    // Seeded before the thread runs: whoever seeds the generator after the
    // start (tests) does not race the new thread.
    const uint32_t millisecond = static_cast<uint32_t>(nn::fnd::DateTime::GetNow().GetMilliSecond());
    SERANDOM::g_uiRandom = millisecond;
    std::srand(millisecond);
    const SeThreadProperties& properties = g_PDSettings.threadLEngine;
    m_pStack = SE::AllocHook(properties.uStackSize);
    if (!m_pStack)
        return SE_Fail;
    // The thread takes the address just past the block, since its stack grows downwards from
    // there.
    const uintptr_t top = reinterpret_cast<uintptr_t>(m_pStack) + properties.uStackSize;
    if (m_hEventMgrThread
            .TryStart(&CSeAudioThread::EventMgrThreadFunc, this, top, properties.uStackSize, properties.nPriority,
                      nn::os::kDefaultCore)
            .IsFailure()) {
        // The stack goes back at once and m_bStarted stays false, so a later Stop has nothing to
        // join or free.
        SE::FreeHook(m_pStack);
        m_pStack = nullptr;
        return SE_Fail;
    }
    m_bStarted = true;
    // Under the frames pace the game's frames release this thread's frames.
    host::FollowGameFrames(true);
    return SE_Success;
}

void CSeAudioThread::Stop()
{
    // The thread tests this flag only at the end of a pass, so the pass in progress is completed
    // first.
    m_bStopThread = true;
    if (!m_bStarted)
        return;
    {
        // The thread ends after the frame it waits for.
        host::MainThreadAudioWait audioWait;
        m_hEventMgrThread.Join();
    }
    host::FollowGameFrames(false);
    m_hEventMgrThread.Finalize();
    // Freed only after the join, because until then the thread is still running on this memory.
    SE::FreeHook(m_pStack);
    m_pStack = nullptr;
    m_bStarted = false;
}

void CSeAudioThread::EventMgrThreadFunc(void* arg)
{
    auto* thread = static_cast<CSeAudioThread*>(arg);
    // g_pAudioMgr must be set before the thread starts, as the first pass uses it without a test.
    // The parameters go to the DSP after Perform, so the changes of one pass are sent together.
    do {
        nn::snd::WaitForDspSync();
        g_pAudioMgr->Perform();
        nn::snd::SendParameterToDsp();
    } while (!thread->m_bStopThread);
}

// ---- lower engine ----

void CSeLEngine::GetDefaultPlatformInitSettings(SePlatformInitSettings& settings)
{
    settings.threadLEngine = {kLEnginePriority, kThreadStack};
    settings.threadBankManager = {kBankPriority, kThreadStack};
    settings.threadMonitor = {kMonitorPriority, kThreadStack};
    settings.uLEngineDefaultPoolSize = kLEnginePoolSize;
    settings.fLEngineDefaultPoolRatioThreshold = kPoolRatioThreshold;
}

void CSeLEngine::ApplyGlobalSettings(SePlatformInitSettings* io)
{
    // Null selects the platform defaults.
    if (!io) {
        GetDefaultPlatformInitSettings(g_PDSettings);
        return;
    }
    // Values are taken as given; a pool size that is too small is replaced later, in
    // CreateLEnginePools.
    g_PDSettings = *io;
    *io = g_PDSettings;
}

SERESULT CSeLEngine::CreateLEnginePools()
{
    // A second call keeps the existing pool, so the call can be repeated.
    if (g_LEngineDefaultPoolId != -1)
        return SE_Success;
    // Sizes 0 to 64 select the default of 0x40000 bytes, while 65 and above are used unchanged.
    const uint32_t size =
        g_PDSettings.uLEngineDefaultPoolSize < kMinPoolSetting ? kLEnginePoolSize : g_PDSettings.uLEngineDefaultPoolSize;
    g_LEngineDefaultPoolId =
        SE::MemoryMgr::CreatePool(nullptr, size, kLEnginePoolBlock, SeMallocDevice, kLEnginePoolAlign);
    // The lower engine's effects allocate from the same pool, so their allocator has to follow its
    // id here and in DestroyLEnginePools.
    SeFXMemAlloc::m_instanceLower.m_poolId = g_LEngineDefaultPoolId;
    return g_LEngineDefaultPoolId == -1 ? SE_InsufficientMemory : SE_Success;
}

void CSeLEngine::DestroyLEnginePools()
{
    if (g_LEngineDefaultPoolId == -1)
        return;
    SE::MemoryMgr::DestroyPool(g_LEngineDefaultPoolId);
    g_LEngineDefaultPoolId = -1;
    SeFXMemAlloc::m_instanceLower.m_poolId = SE_INVALID_POOL_ID;
}

void CSeLEngine::SetInitResult(SERESULT result) { sInitResult = result; }

// Each step may fail and then ends the start-up with its own result. The pool has to come first
// because the command block is allocated from it.
SERESULT CSeLEngine::Init()
{
    m_panningRule = SePanningRule_Speakers;
    sbInitialized = false;
    if (sInitResult != SE_Success)
        return sInitResult;
    SERESULT result = CreateLEnginePools();
    if (result != SE_Success)
        return result;
    m_bIsPipelineDirty = false;
    m_uNumHWVoices = 0;
    m_fNextEnvVolume = 1.0f;
    result = CSeListener::Init();
    if (result != SE_Success)
        return result;
    result = CSeLEngineCmds::Init();
    if (result != SE_Success)
        return result;
    CSeSpeakerPan::Init();
    // Every mode other than surround uses the front pair. The mask is read once here and handed to
    // each bus created later.
    m_uChannelMask = nn::snd::GetSoundOutputMode() == nn::snd::OUTPUT_MODE_SURROUND ? kSurroundMask : kStereoMask;
    for (CSeVPLMixBusNode*& bus : m_EnvBusArray)
        bus = nullptr;
    sbInitialized = true;
    return SE_Success;
}

bool CSeLEngine::IsInitialized() { return sbInitialized; }

// Empties the source list without destroying its nodes, which is the work of Stop, so Stop has to
// run first. The commands are released before the pool they live in is destroyed.
void CSeLEngine::Term()
{
    CSeLEngineCmds::Term();
    m_listVPLSrcs = SrcList{};
    CSeEffectsMgr::Term();
    DestroyLEnginePools();
    sbInitialized = false;
}

void CSeLEngine::Stop()
{
    // Takes the head each time, since every round removes it. The node is unlinked before it is
    // destroyed because the list runs through the node itself.
    while (CSeVPLSrcCbxNode* cbx = m_listVPLSrcs.first) {
        m_listVPLSrcs.Remove(cbx);
        cbx->Stop();
        VPLDestroySource(cbx);
    }
    for (CSeVPLMixBusNode*& bus : m_EnvBusArray) {
        if (bus)
            DestroyEnvMixBus(bus);
        bus = nullptr;
    }
    // Nodes still waiting for their format are in the other list and need their own pass.
    CSeLEngineCmds::DestroyDisconnectedSources();
}

void CSeLEngine::Perform()
{
    SeCallTrace::RecordFrameStep("lower-engine");
    // Commands come before the voices, so what they change already counts in this frame's update.
    CSeLEngineCmds::ProcessAllCommands();
    UpdateVoices(SE_LE_FRAMES);
    if (!m_bIsPipelineDirty)
        return;
    // Cleared before the sweep, so a request raised while nodes are being destroyed survives to
    // the next frame.
    m_bIsPipelineDirty = false;
    for (CSeVPLSrcCbxNode* cbx = m_listVPLSrcs.first; cbx;) {
        CSeVPLSrcCbxNode* next = cbx->pNextItem;
        if (cbx->m_eState == NodeStateStop) {
            // The node's queued commands go first, so that none is left to look for it after it is
            // deleted.
            CSeLEngineCmds::DeleteAllCommandsForSource(cbx);
            m_listVPLSrcs.Remove(cbx);
            VPLDestroySource(cbx);
        }
        cbx = next;
    }
}

// Finds or makes a node for a play command. SE_AlreadyConnected means the instance joined
// another's node as its second source; SE_Success means a new node, either connected or waiting
// for its format.
SERESULT CSeLEngine::AddSound(SeLECmd& io_cmd)
{
    CSePBI* pbi = io_cmd.m_pCtx;
    // Instances with the same nonzero m_SeqID share a node, provided its second source slot is
    // free. Zero marks an instance that belongs to no sequence and gets a node of its own.
    if (pbi->m_SeqID != 0) {
        for (CSeVPLSrcCbxNode* cbx = m_listVPLSrcs.first; cbx; cbx = cbx->pNextItem) {
            CSePBI* first = cbx->FirstInstance();
            if (!first || first->m_SeqID != pbi->m_SeqID || cbx->m_pSources[1])
                continue;
            // A streamed source whose stream is not ready yet is queued as
            // well: the context starts its stream ahead each frame.
            const SERESULT added = cbx->AddSrc(pbi, false);
            if (added != SE_Success && added != SE_FormatNotReady && added != SE_NoDataReady)
                return SE_Fail;
            pbi->NotifAddedAsSA();
            return SE_AlreadyConnected;
        }
    }
    auto* cbx = SeNew<CSeVPLSrcCbxNode>(g_LEngineDefaultPoolId);
    if (!cbx) {
        pbi->Stop();
        pbi->Destroy(CtxDestroyReasonPlayFailed);
        return SE_Fail;
    }
    cbx->Init(pbi->GetBusContext().IsEnvironmental());
    const SERESULT result = cbx->AddSrc(pbi, true);
    // The command stays unconnected, and ProcessPendingCommands retries the connection each frame.
    if (result == SE_FormatNotReady) {
        CSeLEngineCmds::m_listSrcsNotConnected.Append(cbx);
        return SE_Success;
    }
    // Missing data does not hold up the connection; only a missing format does.
    if (result == SE_Success || result == SE_NoDataReady) {
        m_listVPLSrcs.Append(cbx);
        io_cmd.m_bSourceConnected = true;
        return SE_Success;
    }
    VPLDestroySource(cbx);
    return result;
}

// Finds the node a command acts on, or null. A second source is matched only for
// LEStateStopLooping, so a play that joined another's node resolves to null and is dropped by the
// caller: the node's own play starts it.
CSeVPLSrcCbxNode* CSeLEngine::ResolveCommandVPL(SeLECmd& io_cmd)
{
    for (CSeVPLSrcCbxNode* cbx = m_listVPLSrcs.first; cbx; cbx = cbx->pNextItem) {
        const bool first = cbx->FirstInstance() == io_cmd.m_pCtx;
        const bool second = io_cmd.m_eState == LEStateStopLooping && cbx->m_pSources[1] &&
                            cbx->m_pSources[1]->m_pCtx == io_cmd.m_pCtx;
        if (!first && !second)
            continue;
        // A node past its initial state can take the command now. Otherwise the flag stays false
        // and the caller decides whether to keep the command.
        if (cbx->m_eState != NodeStateInit)
            io_cmd.m_bSourceConnected = true;
        return cbx;
    }
    // Reaches nodes that are not in m_listVPLSrcs, such as those waiting for their format. The
    // flag is left as it was.
    CSeVPLSrcCbxNode* own = io_cmd.m_pCtx->m_pCbx;
    if (own && (own->FirstInstance() == io_cmd.m_pCtx || io_cmd.m_eState == LEStateStopLooping))
        return own;
    return nullptr;
}

// Tries to finish a waiting node. SE_FormatNotReady leaves it waiting, SE_Success moves it to the
// connected list, and any other result destroys it and becomes SE_Fail, so callers have three
// cases to handle.
SERESULT CSeLEngine::VPLTryConnectSource(CSePBI* pbi, CSeVPLSrcCbxNode* cbx)
{
    const SERESULT result = cbx->AddPipelineDeferred(pbi);
    if (result == SE_FormatNotReady)
        return result;
    // Has to precede the Append below, which reuses the node's link.
    CSeLEngineCmds::m_listSrcsNotConnected.Remove(cbx);
    if (result != SE_Success) {
        VPLDestroySource(cbx);
        return SE_Fail;
    }
    m_listVPLSrcs.Append(cbx);
    return SE_Success;
}

// The node must be in neither list by now, as nothing here unlinks it.
void CSeLEngine::VPLDestroySource(CSeVPLSrcCbxNode* cbx)
{
    cbx->Term();
    SeDelete(g_LEngineDefaultPoolId, cbx);
}

void CSeLEngine::UpdateVoices(uint16_t frames)
{
    if (g_pPositionRepository && !g_pPositionRepository->IsEmpty())
        g_pPositionRepository->m_i64LastTimeUpdated = CSePositionRepository::CurrentTick();
    CSeLEngineCmds::ProcessDisconnectedSources(frames);
    // Voices left for this frame: with 20 of 24 in use, 4 remain. The subtraction is unsigned, so
    // m_uNumHWVoices must not exceed 24.
    uint32_t budget = SE_NUM_DSP_VOICES - m_uNumHWVoices;
    for (CSeVPLSrcCbxNode* cbx = m_listVPLSrcs.first; cbx; cbx = cbx->pNextItem) {
        if (cbx->m_eState != NodeStatePlay)
            continue;
        bool pause = false;
        const SERESULT result = cbx->Update(frames, budget, pause);
        // A source that ended or failed is only stopped here and stays linked, which keeps this
        // walk valid; the sweep in Perform destroys it.
        if (result == SE_NoMoreData || result == SE_Fail)
            cbx->Stop();
        else if (pause)
            cbx->Pause();
    }
    for (CSeVPLMixBusNode*& bus : m_EnvBusArray) {
        if (!bus)
            continue;
        // A bus goes when its tail has run out or the shared volume is practically zero. Its slot
        // is then null and can serve another environment.
        if (bus->IsExpired(frames >> SE_FRAMES_TO_MS_SHIFT) || m_fNextEnvVolume < kMinEnvVolume) {
            DestroyEnvMixBus(bus);
            bus = nullptr;
            continue;
        }
        // Without an environment manager the environment counts as full volume. An environment at
        // 0.5 and a shared gain of 0.5 give a return volume of 0.25.
        const float envVolume = g_pEnvironmentMgr ? g_pEnvironmentMgr->GetEnvironmentVolume(bus->m_EnvID) : 1.0f;
        nn::snd::SetAuxReturnVolume(static_cast<nn::snd::AuxBusId>(bus->m_AuxID), envVolume * m_fNextEnvVolume);
    }
}

// Returns the slot of the environment's bus, or -1 if there is none to be had. An existing bus is
// looked for first, so sources in the same environment share it.
int32_t CSeLEngine::GetEnvironmentalBus(SeUniqueID envID, CSePBI* pbi)
{
    // The same limit as in UpdateVoices; a bus created below it would be destroyed at the next
    // update.
    if (m_fNextEnvVolume < kMinEnvVolume)
        return -1;
    for (uint32_t i = 0; i < SE_NUM_AUX_BUSES; ++i)
        if (m_EnvBusArray[i] && m_EnvBusArray[i]->m_EnvID == envID)
            return static_cast<int32_t>(i);
    const int32_t index = CreateEnvMixBus();
    if (index < 0)
        return -1;
    m_EnvBusArray[index]->m_BusContext = pbi->GetBusContext();
    if (m_EnvBusArray[index]->SetInsertFx(envID, index) != SE_Success) {
        // Without its effect the bus is of no use, so the slot is emptied again and can be retried
        // later.
        DestroyEnvMixBus(m_EnvBusArray[index]);
        m_EnvBusArray[index] = nullptr;
        return -1;
    }
    return index;
}

// Fills the lowest empty slot and returns its index, or -1 when both are taken or memory runs out.
int32_t CSeLEngine::CreateEnvMixBus()
{
    for (uint32_t i = 0; i < SE_NUM_AUX_BUSES; ++i) {
        if (m_EnvBusArray[i])
            continue;
        auto* bus = SeNew<CSeVPLMixBusNode>(g_LEngineDefaultPoolId);
        if (!bus)
            return -1;
        if (bus->Init(m_uChannelMask) != SE_Success) {
            // The bus is not in the array yet, so there is no slot to clear.
            DestroyEnvMixBus(bus);
            return -1;
        }
        m_EnvBusArray[i] = bus;
        return static_cast<int32_t>(i);
    }
    return -1;
}

// Leaves the array alone; a caller whose bus is in a slot must set that slot to null.
void CSeLEngine::DestroyEnvMixBus(CSeVPLMixBusNode* bus)
{
    bus->Term();
    SeDelete(g_LEngineDefaultPoolId, bus);
}

void CSeLEngine::MarkEnvBusActive(uint32_t index)
{
    BU_ASSERT(index < SE_NUM_AUX_BUSES, "environmental bus index past the auxiliary buses");
    if (m_EnvBusArray[index])
        m_EnvBusArray[index]->m_bIsActive = true;
}

// Null when the slot is empty.
CSeVPLMixBusNode* CSeLEngine::EnvBus(uint32_t index)
{
    BU_ASSERT(index < SE_NUM_AUX_BUSES, "environmental bus index past the auxiliary buses");
    return m_EnvBusArray[index];
}

void CSeLEngine::BypassEnvFx(SeUniqueID envID, bool bypass)
{
    SeCallTrace::Record("bypass-env-fx env=%u bypass=%d", envID, bypass);
    for (CSeVPLMixBusNode* bus : m_EnvBusArray)
        if (bus && bus->m_EnvID == envID)
            bus->SetInsertFxByPass(bypass);
}

void CSeLEngine::SetBusVolume(SeUniqueID, float dBOffset)
{
    // Relative: the offset is multiplied into the current gain whatever the bus id. Two calls with
    // -6 dB give about 0.501 x 0.501 = 0.251, or -12 dB. ForceBusVolume replaces the gain instead,
    // and both take effect at the next voice update.
    m_fNextEnvVolume *= std::pow(10.0f, dBOffset * kDBToExponent);
}

void CSeLEngine::ForceBusVolume(SeUniqueID, float dB) { m_fNextEnvVolume = SeMath::dBToLin(dB); }

void CSeLEngine::CallbackVoice(nn::snd::Voice* voice, uintptr_t userArg)
{
    // The voice carries its node's address as an integer; zero means no node and is ignored.
    if (auto* cbx = reinterpret_cast<CSeVPLSrcCbxNode*>(userArg))
        cbx->OnVoiceKicked(voice);
}

// ---- command queue ----

SERESULT CSeLEngineCmds::Init()
{
    m_ulPlayEventID = 0;
    m_bProcessPlayCmdsNeeded = false;
    // A block that is already there is kept, and only the lists over it are rebuilt.
    if (!spCmdBlock) {
        spCmdBlock = static_cast<CmdItem*>(
            SE::MemoryMgr::Malloc(g_LEngineDefaultPoolId, static_cast<uint32_t>(sizeof(CmdItem) * kPreallocated)));
        if (!spCmdBlock)
            return SE_InsufficientMemory;
    }
    spFreeCmds = nullptr;
    // Linked from the end backwards, so items are handed out in ascending address order starting
    // with the first.
    for (uint32_t i = kPreallocated; i > 0; --i) {
        spCmdBlock[i - 1].next = spFreeCmds;
        spFreeCmds = &spCmdBlock[i - 1];
    }
    spCmdHead = spCmdTail = nullptr;
    suNumCmds = 0;
    return SE_Success;
}

void CSeLEngineCmds::Term()
{
    m_listSrcsNotConnected = CSeLEngine::SrcList{};
    // Has to run while the block still exists: InBlock needs its address to tell block items from
    // those that must be freed singly.
    RemoveCmdsIf([](const SeLECmd&) { return true; });
    SE::MemoryMgr::Free(g_LEngineDefaultPoolId, spCmdBlock);
    spCmdBlock = spFreeCmds = nullptr;
}

uint32_t CSeLEngineCmds::NumCommands() { return suNumCmds; }

// Returns how many states were written, which is at most max even if more are queued.
uint32_t CSeLEngineCmds::QueuedStates(const CSePBI* pbi, LEState* states, uint32_t max)
{
    uint32_t count = 0;
    for (const CmdItem* item = spCmdHead; item && count < max; item = item->next) {
        if (item->cmd.m_pCtx == pbi)
            states[count++] = item->cmd.m_eState;
    }
    return count;
}

SERESULT CSeLEngineCmds::EnqueueAction(LEState state, CSePBI* pbi)
{
    // Once all 512 block items are in use, the next command gets an item of its own from the pool.
    CmdItem* item = spFreeCmds;
    if (item)
        spFreeCmds = item->next;
    else
        item = static_cast<CmdItem*>(SE::MemoryMgr::Malloc(g_LEngineDefaultPoolId, sizeof(CmdItem)));
    // Nothing has been linked yet, so the queue is unchanged.
    if (!item)
        return SE_Fail;
    item->cmd = {pbi, state, m_ulPlayEventID, false};
    item->next = nullptr;
    (spCmdTail ? spCmdTail->next : spCmdHead) = item;
    spCmdTail = item;
    ++suNumCmds;
    // Makes the next frame look for plays that need a node.
    if (IsPlayCmd(item->cmd))
        m_bProcessPlayCmdsNeeded = true;
    return SE_Success;
}

// Only the instance's oldest command matters. If it is a play that has no node yet, nothing has
// sounded, so the instance is dropped at once and no stop is queued.
SERESULT CSeLEngineCmds::EnqueueActionStop(CSePBI* pbi)
{
    for (CmdItem* item = spCmdHead; item; item = item->next) {
        if (item->cmd.m_pCtx != pbi)
            continue;
        if (IsPlayCmd(item->cmd) && !pbi->m_pCbx) {
            // All commands of the instance leave the queue before it is destroyed, so none keeps a
            // pointer to it.
            DequeuePBI(pbi);
            pbi->Destroy(CtxDestroyReasonPlayFailed);
            return SE_Success;
        }
        break;
    }
    return EnqueueAction(LEStateStop, pbi);
}

void CSeLEngineCmds::DequeuePBI(CSePBI* pbi)
{
    RemoveCmdsIf([pbi](const SeLECmd& cmd) { return cmd.m_pCtx == pbi; });
}

void CSeLEngineCmds::DeleteAllCommandsForSource(CSeVPLSrcCbxNode* cbx)
{
    CSePBI* pbi = cbx->FirstInstance();
    if (pbi)
        DequeuePBI(pbi);
}

void CSeLEngineCmds::ProcessAllCommands()
{
    // Runs first, so a play queued since the last frame can get its node and be executed in the
    // same frame.
    if (m_bProcessPlayCmdsNeeded)
        ProcessPlayCommands();
    ProcessPendingCommands();
}

// Offers each play without a node to AddSound. On success the command stays queued, since starting
// the node is left to ProcessPendingCommands; after SE_AlreadyConnected it stays if its context
// has a node by then.
void CSeLEngineCmds::ProcessPlayCommands()
{
    SeCallTrace::RecordFrameStep("play-commands");
    CmdItem* prev = nullptr;
    for (CmdItem* item = spCmdHead; item;) {
        if (!item->cmd.m_pCtx->m_pCbx && IsPlayCmd(item->cmd) && CSeLEngine::AddSound(item->cmd) != SE_Success &&
            !item->cmd.m_pCtx->m_pCbx) {
            item = RemoveCmd(prev, item);
            continue;
        }
        prev = item;
        item = item->next;
    }
    m_bProcessPlayCmdsNeeded = false;
}

// Handles the queue group by group in two passes: connect, then execute. If a group has two plays
// and one still lacks its format, neither starts and the whole group stays queued, while the
// groups behind it can still run this frame.
void CSeLEngineCmds::ProcessPendingCommands()
{
restart:
    CmdItem* prev = nullptr;
    CmdItem* item = spCmdHead;
    while (item) {
        // Offer every unconnected play of the group its connection.
        const uint32_t group = item->cmd.m_ulSequenceNumber;
        bool wait = false;
        // A second cursor, so that item and prev still mark the start of the group for the
        // execution pass.
        CmdItem* memberPrev = prev;
        for (CmdItem* member = item; member && member->cmd.m_ulSequenceNumber == group;) {
            SeLECmd& cmd = member->cmd;
            CSeVPLSrcCbxNode* own = cmd.m_pCtx->m_pCbx;
            if (IsPlayCmd(cmd) && !cmd.m_bSourceConnected && own && own->m_eState != NodeStateStop &&
                m_listSrcsNotConnected.Contains(own)) {
                const SERESULT result = CSeLEngine::VPLTryConnectSource(cmd.m_pCtx, own);
                if (result == SE_Fail) {
                    // The removed command may be the very one item or prev points to, so the walk
                    // starts over from the head. Nothing runs twice, because executed commands
                    // have already left the queue.
                    RemoveCmd(memberPrev, member);
                    goto restart;
                }
                if (result == SE_FormatNotReady)
                    wait = true;
                else
                    cmd.m_bSourceConnected = true;
            }
            memberPrev = member;
            member = member->next;
        }
        if (wait) {
            // Steps over the whole group, taking prev along so that removals in later groups still
            // find their predecessor.
            while (item && item->cmd.m_ulSequenceNumber == group) {
                prev = item;
                item = item->next;
            }
            continue;
        }
        // Execute the group's commands one by one.
        while (item && item->cmd.m_ulSequenceNumber == group) {
            SeLECmd& cmd = item->cmd;
            // A connected command uses its context's node directly. The lookup may also set the
            // flag, which is why it is tested again below.
            CSeVPLSrcCbxNode* cbx = cmd.m_bSourceConnected ? cmd.m_pCtx->m_pCbx : CSeLEngine::ResolveCommandVPL(cmd);
            // With no node to act on, the command is dropped.
            if (!cbx) {
                item = RemoveCmd(prev, item);
                continue;
            }
            if (!cmd.m_bSourceConnected) {
                // A stop needs no connected source and takes effect immediately; other commands
                // stay queued for a later frame.
                if (cmd.m_eState == LEStateStop) {
                    cbx->Stop();
                    item = RemoveCmd(prev, item);
                } else {
                    prev = item;
                    item = item->next;
                }
                continue;
            }
            // Before the removal, because cmd refers into the item that RemoveCmd gives back.
            Execute(cmd, cbx);
            item = RemoveCmd(prev, item);
        }
    }
}

// Looks after the waiting nodes, which the sweep in Perform does not visit, so stopped ones are
// destroyed here.
void CSeLEngineCmds::ProcessDisconnectedSources(uint16_t frames)
{
    for (CSeVPLSrcCbxNode* cbx = m_listSrcsNotConnected.first; cbx;) {
        CSeVPLSrcCbxNode* next = cbx->pNextItem;
        if (cbx->m_eState == NodeStateStop) {
            DeleteAllCommandsForSource(cbx);
            m_listSrcsNotConnected.Remove(cbx);
            CSeLEngine::VPLDestroySource(cbx);
        } else if (CSePBI* pbi = cbx->FirstInstance(); pbi && pbi->m_iFrameOffset >= 0) {
            // The start delay keeps running while the node waits. With 160 frames a pass, 400
            // becomes 240, 80 and then -80, where the countdown ends.
            pbi->m_iFrameOffset -= frames;
        }
        cbx = next;
    }
}

void CSeLEngineCmds::DestroyDisconnectedSources()
{
    // These nodes were never connected, so they are unlinked and destroyed without a Stop.
    while (CSeVPLSrcCbxNode* cbx = m_listSrcsNotConnected.first) {
        m_listSrcsNotConnected.Remove(cbx);
        CSeLEngine::VPLDestroySource(cbx);
    }
}
