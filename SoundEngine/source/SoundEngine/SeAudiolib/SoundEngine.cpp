/*
 * Starts and stops the sound engine and turns the game's calls into work for its other threads.
 * Init sets up the memory pool, the managers, the renderer and finally the audio manager; Term
 * takes them down and also cleans up after a start that failed halfway. Most game calls only fill
 * a message and put it in the audio manager's queue, so their result tells whether it was queued,
 * not whether it took effect. Bank loads and unloads go to the bank manager's queue instead and
 * block the caller until they complete. Volume threshold and voice limit are set directly, guarded
 * by the priority of whoever set them last.
 */
#include "SoundEngine/SeAudiolib/SoundEngine.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "StreamManager/ISeStreamMgr.h"
#include "host_runtime.h"
#include "nn/fnd.h"

// Guards engine state for calls that read it directly instead of going through the message queue,
// such as Query::GetMaxRadius.
CSeLock g_csMain;
SeAssertHook g_pAssertHook = nullptr;
CSeRTPCMgr* g_pRTPCMgr = nullptr;
CSeEnvironmentsMgr* g_pEnvironmentMgr = nullptr;
CSeBankMgr* g_pBankManager = nullptr;
CSePlayingMgr* g_pPlayingMgr = nullptr;
CSePositionRepository* g_pPositionRepository = nullptr;
CSeRegistryMgr* g_pRegistryMgr = nullptr;
CSeTransitionManager* g_pTransitionManager = nullptr;
CSePathManager* g_pPathManager = nullptr;
CSeStateMgr* g_pStateMgr = nullptr;
CSeInterpolation g_Interpol;

// The array is null exactly when the count is 0; AddBehavioralExtension and Term both assert this.
SeBehavioralExtensionFunc* g_aBehavioralExtensions = nullptr;
uint32_t g_uNumBehavioralExtensions = 0;
SeExternalBankHandlerFunc g_pExternalBankHandlerCallback = nullptr;
SeExternalStateHandlerFunc g_pExternalStateHandler = nullptr;

// Silence threshold: 2^-16 linear, -96.3 dB.
constexpr float kMinVolumeThresholdDB = -96.3f;
constexpr float kMaxVolumeThresholdDB = 0.0f;
constexpr float kDefaultVolumeThreshold = 1.52587890625e-5f;
// The same threshold in decibels and as a linear gain; the two are written together so that they
// agree.
float g_fVolumeThresholdDB = kMinVolumeThresholdDB;
float g_fVolumeThreshold = kDefaultVolumeThreshold;
// Priority of the last accepted setting. None has the highest number, so the first caller is
// accepted whatever its priority.
SeCommandPriority g_eVolumeThresholdPriority = SeCommandPriority_None;
SeCommandPriority g_eNumVoicesPriority = SeCommandPriority_None;

namespace {

// Platform clock ticks per millisecond.
constexpr float kFreqRatio = 268111.0f;
// Default settings.
constexpr uint32_t kDefaultMaxPaths = 255;
constexpr uint32_t kDefaultMaxTransitions = 255;
constexpr uint32_t kDefaultPoolSize = 0x1000000;
constexpr float kDefaultPoolRatioThreshold = 1.0f;
constexpr uint32_t kDefaultCommandQueueSize = 0x40000;
constexpr uint32_t kDefaultLookAhead = 1;
constexpr uint32_t kDefaultMonitorPoolSize = 0x40000;
constexpr uint32_t kDefaultMonitorQueuePoolSize = 0x10000;
// A configured default pool this small means "use the default size".
constexpr uint32_t kMinPoolSize = 64;
constexpr uint32_t kDefaultPoolBlockSize = 64;
constexpr uint32_t kDefaultPoolAlign = 0;
// Fade curve tables made at start-up.
constexpr uint32_t kInterpolationTableSize = 333;
// The state "none" (FNV-1 hash of the word) means no state.
constexpr SeUniqueID kStateNone = 0x2CA33BDB;
// In-memory banks: alignment, smallest size, and where their id sits.
constexpr uintptr_t kBankAlign = 32;
constexpr uint32_t kMinBankSize = 24;
// The four id bytes end at offset 16, inside the smallest accepted bank of 24 bytes.
constexpr uint32_t kBankIdOffset = 12;
// One twentieth: a gain in dB divided by 20 is the power of ten of its amplitude.
constexpr float kDbToAmplitude = 0.05f;
constexpr float kDecade = 10.0f;

// Set only once the whole start has succeeded, and cleared by Term.
bool sbInitialized = false;

// A manager that exists already is kept and not initialised again. One whose Init fails stays in
// its global, so the Term that follows a failed start destroys it; its own Term must therefore
// cope with an incomplete Init.
template <class T, class... Args>
SERESULT CreateManager(T*& manager, Args... args)
{
    if (manager)
        return SE_Success;
    manager = SeNew<T>(g_DefaultPoolId);
    if (!manager)
        return SE_InsufficientMemory;
    return manager->Init(args...);
}

// Skips managers that were never made, which lets Term run after a start that stopped at any step.
template <class T>
void DestroyManager(T*& manager)
{
    if (!manager)
        return;
    manager->Term();
    SeDelete(g_DefaultPoolId, manager);
    manager = nullptr;
}

SERESULT CreateIndex()
{
    if (g_pIndex)
        return SE_Success;
    g_pIndex = SeNew<CSeAudioLibIndex>(g_DefaultPoolId);
    if (!g_pIndex)
        return SE_InsufficientMemory;
    g_pIndex->Init();
    return SE_Success;
}

SERESULT CreateManagers(const SeInitSettings& settings)
{
    SERESULT result = CreateIndex();
    if (result != SE_Success)
        return result;
    // The chain runs left to right and stops at the first failure, whose code is returned.
    // Managers made up to then stay in their globals for Term to destroy.
    if ((result = g_Interpol.Init(kInterpolationTableSize, kInterpolationTableSize, SeITable_All)) != SE_Success ||
        (result = CreateManager(g_pRTPCMgr)) != SE_Success || (result = CreateManager(g_pEnvironmentMgr)) != SE_Success ||
        (result = CreateManager(g_pBankManager)) != SE_Success || (result = CreateManager(g_pPlayingMgr)) != SE_Success ||
        (result = CreateManager(g_pPositionRepository)) != SE_Success ||
        (result = CreateManager(g_pRegistryMgr)) != SE_Success ||
        (result = CreateManager(g_pTransitionManager, settings.uMaxNumTransitions)) != SE_Success ||
        (result = CreateManager(g_pPathManager, settings.uMaxNumPaths)) != SE_Success ||
        (result = CreateManager(g_pStateMgr)) != SE_Success)
        return result;
    return SE_Success;
}

SERESULT CreateAudioMgr()
{
    if (g_pAudioMgr)
        return SE_Success;
    g_pAudioMgr = SeNew<CSeAudioMgr>(g_DefaultPoolId);
    if (!g_pAudioMgr)
        return SE_InsufficientMemory;
    const SERESULT result = g_pAudioMgr->Init();
    if (result != SE_Success)
        return result;
    return g_pAudioMgr->Start();
}

// The audio manager is started last, once the managers and the renderer exist. A failure at any
// step is returned without undoing the earlier ones; Init does that by calling Term.
SERESULT StartEngine(SeInitSettings* settings)
{
    SERESULT result = SE::SoundEngine::PreInit(settings);
    if (result != SE_Success)
        return result;
    if ((result = CSeURenderer::Init()) != SE_Success)
        return result;
    return CreateAudioMgr();
}

// Writes a public call's message into the queue.
template <class Msg>
SERESULT Queue(Msg& msg, SeQueuedMsgType type)
{
    msg.type = type;
    // The size is that of the concrete message type, so this must be called with the full message
    // and not with a base of it.
    return g_pAudioMgr->Enqueue(msg, sizeof msg);
}

// Queues a bank command and waits for its completion.
SERESULT WaitForBankCommand(SeBankQueueItem& item, SeBankCompletion& done)
{
    // done belongs to the caller's stack frame and is written by the callback, so once the command
    // is queued this function must not return before the event is signalled.
    item.callbackInfo.pfnBankCallback = SE::SoundEngine::DefaultBankCallbackFunc;
    item.callbackInfo.pCookie = &done;
    // Made ready before the command is queued, because the callback may come before this thread
    // reaches its wait.
    done.event.Initialize(false);
    const SERESULT queued = g_pBankManager->QueueBankCommand(item);
    // A command that was not queued is not waited for; the result goes straight back to the
    // caller.
    if (queued != SE_Success)
        return queued;
    // A load needs nothing of the audio thread, which keeps its pace (a
    // run's output must not depend on how long a load takes). Anything else
    // (an unload) completes once the audio thread has stopped what plays
    // from the bank: a waiting main thread lets it reach its frames.
    if (item.eType == QueueItemLoad) {
        done.event.Wait();
        return done.result;
    }
    host::MainThreadAudioWait audioWait;
    done.event.Wait();
    return done.result;
}

} // namespace

namespace SE {

float g_fFreqRatio = 0.0f;

namespace SoundEngine {

// The settings in force: the caller's copy or the defaults, filled by Init before PreInit hands
// them to the managers.
SeInitSettings g_settings{};
// The last playing id given out. It is incremented before use, so the first post gets 1 and 0
// stays free for SE_INVALID_PLAYING_ID.
int32_t g_PlayingID = 0;

void GetDefaultInitSettings(SeInitSettings& settings)
{
    settings.pfnAssertHook = nullptr;
    settings.uMaxNumPaths = kDefaultMaxPaths;
    settings.uMaxNumTransitions = kDefaultMaxTransitions;
    settings.uDefaultPoolSize = kDefaultPoolSize;
    settings.fDefaultPoolRatioThreshold = kDefaultPoolRatioThreshold;
    settings.uCommandQueueSize = kDefaultCommandQueueSize;
    settings.uPrepareEventMemoryPoolID = SE_INVALID_POOL_ID;
    settings.bEnableGameSyncPreparation = false;
    settings.uContinuousPlaybackLookAhead = kDefaultLookAhead;
    settings.uMonitorPoolSize = kDefaultMonitorPoolSize;
    settings.uMonitorQueuePoolSize = kDefaultMonitorQueuePoolSize;
}

void GetDefaultPlatformInitSettings(SePlatformInitSettings& settings)
{
    CSeLEngine::GetDefaultPlatformInitSettings(settings);
}

bool IsInitialized() { return sbInitialized; }

// Needs the stream manager to exist already. Null settings mean the defaults; otherwise the
// caller's are copied, and PreInit writes the copy in force back to the caller.
SERESULT Init(SeInitSettings* settings, SePlatformInitSettings* platformSettings)
{
    // A new run starts from the default threshold, not the last run's.
    g_eVolumeThresholdPriority = SeCommandPriority_None;
    g_fVolumeThresholdDB = kMinVolumeThresholdDB;
    g_fVolumeThreshold = kDefaultVolumeThreshold;
    g_eNumVoicesPriority = SeCommandPriority_None;
    if (SE::ISeStreamMgr::m_pStreamMgr == nullptr)
        return SE_StreamMgrNotInitialized;
    if (settings)
        g_settings = *settings;
    else
        GetDefaultInitSettings(g_settings);
    g_pAssertHook = g_settings.pfnAssertHook;
    CSeLEngine::ApplyGlobalSettings(platformSettings);
    if (sbInitialized)
        return SE_Fail;
    // A default pool that exists already is used as it is, and the configured size is then
    // ignored.
    if (g_DefaultPoolId == SE_INVALID_POOL_ID) {
        // A configured size of 64 bytes or less gives the default 16 MiB, while 65 is taken as
        // asked.
        const uint32_t size = g_settings.uDefaultPoolSize > kMinPoolSize ? g_settings.uDefaultPoolSize : kDefaultPoolSize;
        g_DefaultPoolId =
            SE::MemoryMgr::CreatePool(nullptr, size, kDefaultPoolBlockSize, SeMallocDevice, kDefaultPoolAlign);
        if (g_DefaultPoolId == SE_INVALID_POOL_ID)
            return SE_InsufficientMemory;
        // The effects' allocator draws from the same pool, so its id has to follow each change of
        // the default pool.
        SeFXMemAlloc::m_instanceUpper.m_poolId = g_DefaultPoolId;
    }
    const SERESULT result = StartEngine(settings);
    if (result != SE_Success) {
        // Takes down whatever was made before the failing step, the pool included, so that a later
        // Init starts afresh.
        Term();
        return result;
    }
    sbInitialized = true;
    return SE_Success;
}

// Works from g_settings, which Init has filled, and not from its parameter. The parameter only
// receives a copy, also when creating a manager failed, and may be null.
SERESULT PreInit(SeInitSettings* settings)
{
    g_fFreqRatio = kFreqRatio;
    const SERESULT result = CreateManagers(g_settings);
    if (settings)
        *settings = g_settings;
    return result;
}

// The order matters: threads stop first, then the extensions and the renderer end, then the
// managers go, then the index and last the pool that all of them were allocated from. The null
// checks make it usable after a partial start.
void Term()
{
    // Only stopped here; the object itself lives until the extensions and the renderer have ended.
    if (g_pAudioMgr)
        g_pAudioMgr->Stop();
    if (g_pBankManager)
        g_pBankManager->StopThread();
    CSeLEngine::Stop();
    BU_ASSERT((g_aBehavioralExtensions == nullptr) == (g_uNumBehavioralExtensions == 0),
              "behavioural extensions and their count disagree");
    // Last added, first called. Counting from the number down to 1 and indexing with i - 1 keeps
    // the unsigned counter from wrapping below 0.
    for (uint32_t i = g_uNumBehavioralExtensions; i > 0; --i)
        g_aBehavioralExtensions[i - 1](true);
    SE::MemoryMgr::Free(g_DefaultPoolId, g_aBehavioralExtensions);
    g_aBehavioralExtensions = nullptr;
    g_uNumBehavioralExtensions = 0;
    CSeURenderer::Term();
    if (g_pAudioMgr) {
        g_pAudioMgr->Term();
        SeDelete(g_DefaultPoolId, g_pAudioMgr);
        g_pAudioMgr = nullptr;
    }
    DestroyManager(g_pBankManager);
    if (g_pIndex)
        g_pIndex->ReleaseTempObjs();
    DestroyManager(g_pStateMgr);
    DestroyManager(g_pPathManager);
    DestroyManager(g_pTransitionManager);
    DestroyManager(g_pRegistryMgr);
    DestroyManager(g_pPlayingMgr);
    DestroyManager(g_pPositionRepository);
    DestroyManager(g_pEnvironmentMgr);
    DestroyManager(g_pRTPCMgr);
    g_Interpol.Term();
    // The index outlives the managers destroyed above, and goes before the pool that holds it.
    SeDelete(g_DefaultPoolId, g_pIndex);
    g_pIndex = nullptr;
    if (g_DefaultPoolId != SE_INVALID_POOL_ID) {
        SE::MemoryMgr::DestroyPool(g_DefaultPoolId);
        g_DefaultPoolId = SE_INVALID_POOL_ID;
        // Keeps the effects' allocator from naming a pool that is gone.
        SeFXMemAlloc::m_instanceUpper.m_poolId = SE_INVALID_POOL_ID;
    }
    sbInitialized = false;
}

SERESULT RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID, SeCreatePluginCallback create,
                        SeCreateParamCallback createParams)
{
    return CSeEffectsMgr::RegisterPlugin(type, companyID, pluginID, create, createParams);
}

// Grows the array by one entry for each call, so the default pool must exist by then. The same
// function added twice is stored twice, and Term calls it twice.
SERESULT AddBehavioralExtension(SeBehavioralExtensionFunc extension)
{
    BU_ASSERT((g_aBehavioralExtensions == nullptr) == (g_uNumBehavioralExtensions == 0),
              "behavioural extensions and their count disagree");
    const uint32_t count = g_uNumBehavioralExtensions + 1;
    auto* grown = static_cast<SeBehavioralExtensionFunc*>(
        SE::MemoryMgr::Malloc(g_DefaultPoolId, count * sizeof(SeBehavioralExtensionFunc)));
    if (!grown)
        return SE_InsufficientMemory;
    if (g_aBehavioralExtensions)
        std::memcpy(grown, g_aBehavioralExtensions, g_uNumBehavioralExtensions * sizeof(SeBehavioralExtensionFunc));
    grown[g_uNumBehavioralExtensions] = extension;
    // The old array goes only after its entries are copied; when the allocation fails, the
    // existing list and count stay valid.
    SE::MemoryMgr::Free(g_DefaultPoolId, g_aBehavioralExtensions);
    g_aBehavioralExtensions = grown;
    g_uNumBehavioralExtensions = count;
    return SE_Success;
}

// There is one handler: a new one replaces the last, and null removes it.
void AddExternalBankHandler(SeExternalBankHandlerFunc handler) { g_pExternalBankHandlerCallback = handler; }

void AddExternalStateHandler(SeExternalStateHandlerFunc handler) { g_pExternalStateHandler = handler; }

// Looks the event up, gives the post a playing id, registers that id with the playing manager and
// queues the event. An unknown event or a failed registration answers SE_INVALID_PLAYING_ID and
// queues nothing.
SePlayingID PostEvent(SeUniqueID eventID, SeGameObjectID gameObj, uint32_t flags, SeCallbackFunc callback,
                      void* cookie, const SeCustomParamType* customParam, SePlayingID targetPlayingID)
{
    CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(eventID);
    if (!event)
        return SE_INVALID_PLAYING_ID;
    // The increment is atomic, so posts made at the same time from several threads get different
    // ids.
    const SePlayingID playingID = static_cast<SePlayingID>(nn::fnd::Interlocked::Increment(&g_PlayingID));
    SeQueuedMsg_Event msg{};
    msg.base.GameObjID = gameObj;
    msg.base.PlayingID = playingID;
    msg.base.TargetPlayingID = targetPlayingID;
    if (customParam)
        msg.base.CustomParam = *customParam;
    msg.Event = event;
    // Registered before the message is queued, so the audio thread cannot meet a playing id the
    // manager does not know yet.
    if (g_pPlayingMgr->AddPlayingID(msg.base, callback, cookie, flags, eventID) != SE_Success) {
        // The message will not be sent, so the reference taken by the lookup is given back here.
        event->Release();
        return SE_INVALID_PLAYING_ID;
    }
    Queue(msg, QueuedMsgType_Event);
    return playingID;
}

SePlayingID PostEvent(SeUniqueID eventID, SeGameObjectID gameObj, uint32_t flags, SeCallbackFunc callback,
                      void* cookie, uint32_t numExternals, const SeExternalSourceInfo* externals,
                      SePlayingID targetPlayingID)
{
    // Zeroed, so a post without external sources carries a null array.
    SeCustomParamType custom{};
    if (numExternals != 0) {
        custom.pExternalSrcs = SeExternalSourceArray::Create(numExternals, externals);
        if (!custom.pExternalSrcs)
            return SE_INVALID_PLAYING_ID;
    }
    const SePlayingID playingID = PostEvent(eventID, gameObj, flags, callback, cookie, &custom, targetPlayingID);
    // A failed post leaves the array with this function, which has to release it. After a
    // successful one it belongs to the post and must not be touched here.
    if (playingID == SE_INVALID_PLAYING_ID && custom.pExternalSrcs)
        custom.pExternalSrcs->Release();
    return playingID;
}

SERESULT SetRTPCValue(SeUniqueID id, float value, SeGameObjectID gameObj, SeTimeMs duration,
                      SeCurveInterpolation curve)
{
    // Exactly 0 sets the value at once with the smaller message; any other duration sends the
    // transition form with its curve.
    if (duration == 0) {
        SeQueuedMsg_Rtpc msg{};
        msg.ID = id;
        msg.Value = value;
        msg.GameObjID = gameObj;
        return Queue(msg, QueuedMsgType_RTPC);
    }
    SeQueuedMsg_RtpcWithTransition msg{};
    msg.ID = id;
    msg.Value = value;
    msg.GameObjID = gameObj;
    msg.transParams = TransParams{duration, curve};
    return Queue(msg, QueuedMsgType_RTPCWithTransition);
}

SERESULT SetState(SeUniqueID group, SeUniqueID state)
{
    // The short form skips neither the transition nor the extension.
    return SetState(group, state, false, false);
}

SERESULT SetState(SeUniqueID group, SeUniqueID state, bool skipTransition, bool skipExtension)
{
    SeQueuedMsg_State msg{};
    msg.StateGroupID = group;
    // The hash of "none" and 0 both travel as 0, so the receiver has a single value to test for no
    // state.
    msg.StateID = state == kStateNone ? 0 : state;
    msg.bSkipTransition = skipTransition;
    msg.bSkipExtension = skipExtension;
    return Queue(msg, QueuedMsgType_State);
}

SERESULT SetSwitch(SeUniqueID group, SeUniqueID state, SeGameObjectID gameObj)
{
    SeQueuedMsg_Switch msg{};
    msg.GameObjID = gameObj;
    msg.SwitchGroupID = group;
    msg.SwitchStateID = state;
    return Queue(msg, QueuedMsgType_Switch);
}

SERESULT RegisterGameObj(SeGameObjectID gameObj)
{
    // The default object always exists and the all-objects id is a wildcard, so neither can be
    // registered.
    if (gameObj == SE_DEFAULT_GAME_OBJECT || gameObj == SE_ALL_GAME_OBJECTS)
        return SE_Fail;
    SeQueuedMsg_RegisterGameObj msg{};
    msg.GameObjID = gameObj;
    msg.pMonitorData = nullptr;
    return Queue(msg, QueuedMsgType_RegisterGameObj);
}

SERESULT UnregisterGameObj(SeGameObjectID gameObj)
{
    // Only the default object is refused; SE_ALL_GAME_OBJECTS passes, to unregister every object
    // with one message.
    if (gameObj == SE_DEFAULT_GAME_OBJECT)
        return SE_Fail;
    SeQueuedMsg_UnregisterGameObj msg{};
    msg.GameObjID = gameObj;
    return Queue(msg, QueuedMsgType_UnregisterGameObj);
}

SERESULT SetPosition(SeGameObjectID gameObj, const SeSoundPosition& position, uint32_t listenerIndex)
{
    if (gameObj == SE_DEFAULT_GAME_OBJECT)
        return SE_Fail;
    SeQueuedMsg_GameObjPosition msg{};
    msg.GameObjID = gameObj;
    msg.Position = position;
    msg.uListenerIndex = listenerIndex;
    return Queue(msg, QueuedMsgType_GameObjPosition);
}

SERESULT SetActiveListeners(SeGameObjectID gameObj, uint32_t listenerMask)
{
    SeQueuedMsg_GameObjActiveListeners msg{};
    msg.GameObjID = gameObj;
    msg.uListenerMask = listenerMask;
    return Queue(msg, QueuedMsgType_GameObjActiveListeners);
}

SERESULT SetListenerPosition(const SeListenerPosition& position, uint32_t listenerIndex)
{
    SeQueuedMsg_ListenerPosition msg{};
    msg.uListenerIndex = listenerIndex;
    msg.Position = position;
    return Queue(msg, QueuedMsgType_ListenerPosition);
}

SERESULT SetObjectObstructionAndOcclusion(SeGameObjectID gameObj, uint32_t listenerIndex, float obstruction,
                                          float occlusion)
{
    SeQueuedMsg_GameObjObstruction msg{};
    msg.GameObjID = gameObj;
    msg.uListenerIndex = listenerIndex;
    msg.fObstructionLevel = obstruction;
    msg.fOcclusionLevel = occlusion;
    return Queue(msg, QueuedMsgType_GameObjObstruction);
}

SERESULT StopAll(SeGameObjectID gameObj)
{
    SeQueuedMsg_StopAll msg{};
    msg.GameObjID = gameObj;
    return Queue(msg, QueuedMsgType_StopAll);
}

// Holds a reference to the event as PostEvent does, but makes no playing id of its own: playingID
// only names the target of the action. An unknown event answers SE_Fail.
SERESULT ExecuteActionOnEvent(SeUniqueID eventID, SeActionOnEventAction action, SeGameObjectID gameObj,
                              SeTimeMs duration, SeCurveInterpolation curve, SePlayingID playingID)
{
    CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(eventID);
    if (!event)
        return SE_Fail;
    SeQueuedMsg_EventAction msg{};
    msg.Event = event;
    msg.GameObjID = gameObj;
    // The value is passed on unchanged, so the two enums must number their actions alike.
    msg.eActionToExecute = static_cast<SeActionOnEventType>(action);
    msg.uTransitionDuration = duration;
    msg.eFadeCurve = curve;
    msg.TargetPlayingID = playingID;
    return Queue(msg, QueuedMsgType_EventAction);
}

SERESULT RenderAudio()
{
    return g_pAudioMgr->RenderAudio();
}

SERESULT GetSourcePlayPosition(SePlayingID playingID, SeTimeMs* position, bool extrapolate)
{
    if (!position)
        return SE_InvalidParameter;
    return g_pPositionRepository->GetCurrPosition(playingID, position, extrapolate);
}

namespace Query {

SERESULT GetMaxRadius(SeGameObjDstArray& list)
{
    // This query runs on the caller's thread, not through the queue, so it takes the main lock
    // while the radii are read.
    BUScopedLock<CSeLock> main(g_csMain);
    return CSeURenderer::GetMaxRadius(list);
}

} // namespace Query

// Blocks until the bank manager has finished the load. The bank must start on a 32-byte boundary
// and hold at least 24 bytes; otherwise nothing is queued and bankID is left alone.
SERESULT LoadBank(const void* inMemoryBank, uint32_t size, SeUniqueID& bankID)
{
    if (!inMemoryBank || reinterpret_cast<uintptr_t>(inMemoryBank) % kBankAlign != 0 || size < kMinBankSize)
        return SE_InvalidParameter;
    // Copied from bytes 12 to 15 in the platform's byte order. The caller gets the id before the
    // load is tried, so it is set even when the load fails.
    std::memcpy(&bankID, static_cast<const uint8_t*>(inMemoryBank) + kBankIdOffset, sizeof bankID);
    SeBankQueueItem item{};
    item.eType = QueueItemLoad;
    item.bankLoadFlag = SeBankLoadFlag_InMemory;
    item.load.BankID = bankID;
    item.load.pInMemoryBank = inMemoryBank;
    item.load.ui32InMemoryBankSize = size;
    item.load.memPoolId = SE_INVALID_POOL_ID;
    SeBankCompletion done;
    return WaitForBankCommand(item, done);
}

// Blocks until the bank manager reports the unload done. A caller that does not need the pool id
// may pass null for memPoolId.
SERESULT UnloadBank(SeUniqueID bankID, SeMemPoolId* memPoolId)
{
    SeBankQueueItem item{};
    item.eType = QueueItemUnload;
    item.bankLoadFlag = SeBankLoadFlag_None;
    item.load.BankID = bankID;
    item.load.memPoolId = SE_INVALID_POOL_ID;
    SeBankCompletion done;
    const SERESULT result = WaitForBankCommand(item, done);
    if (memPoolId)
        *memPoolId = done.poolId;
    return result;
}

void DefaultBankCallbackFunc(SeUniqueID, SERESULT result, SeMemPoolId memPoolId, void* cookie)
{
    auto* waiting = static_cast<SeBankCompletion*>(cookie);
    waiting->result = result;
    waiting->poolId = memPoolId;
    // Must come last: once signalled, the waiting thread may return and its completion record,
    // which lives on its stack, is gone.
    waiting->event.Signal();
}

// Hands media already in memory straight to the bank manager, without the bank queue or a wait.
// The last parameter is not used.
SERESULT GESndLoadSingleMedia(uint32_t codecID, uint32_t fileID, SeUniqueID sourceID, const void* data,
                              uint32_t size, bool languageSpecific, bool prefetch, bool)
{
    if (!g_pBankManager)
        return SE_Fail;
    SeSrcTypeInfo info{};
    info.mediaInfo.sourceID = sourceID;
    info.mediaInfo.uFileID = fileID;
    info.mediaInfo.uFileOffset = 0;
    info.mediaInfo.uInMemoryMediaSize = size;
    info.mediaInfo.bIsLanguageSpecific = languageSpecific;
    info.mediaInfo.bPrefetch = prefetch;
    info.mediaInfo.Type = 0;
    info.mediaInfo.bHasSource = true;
    info.mediaInfo.bExternallySupplied = true;
    info.mediaInfo.bIsFromRSX = false;
    info.pInMemoryData = data;
    // The codec sits above the low kCodecShift bits of the id, which stay 0 here.
    info.dwID = codecID << CSeBankMgr::kCodecShift;
    return g_pBankManager->GELoadSingleMedia(info);
}

void GESndReleaseSingleMedia(SeUniqueID sourceID)
{
    if (g_pBankManager)
        g_pBankManager->ReleaseSingleMedia(sourceID);
}

SERESULT SetVolumeThreshold(float dB)
{
    // Game has the lowest number, so this call is never turned down on priority.
    return SetVolumeThresholdInternal(dB, SeCommandPriority_Game);
}

SERESULT SetVolumeThresholdInternal(float dB, SeCommandPriority priority)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(dB >= kMinVolumeThresholdDB && dB <= kMaxVolumeThresholdDB))
        return SE_InvalidParameter;
    // A weaker request is ignored yet answers success: after the game (0) has set the threshold,
    // one from priority 1 changes nothing. An equal priority replaces the earlier value.
    if (priority > g_eVolumeThresholdPriority)
        return SE_Success;
    g_eVolumeThresholdPriority = priority;
    // For -20 dB the exponent is -20 * 0.05 = -1, which gives 0.1.
    const float direct = std::pow(kDecade, dB * kDbToAmplitude);
    const float curve = SeMath::dBToLin(dB);
    // The larger of the two conversions is kept, so the linear threshold is not below either of
    // them.
    g_fVolumeThreshold = direct > curve ? direct : curve;
    g_fVolumeThresholdDB = dB;
    return SE_Success;
}

SERESULT SetMaxNumVoicesLimitInternal(uint16_t count, SeCommandPriority priority)
{
    if (count == 0)
        return SE_InvalidParameter;
    // The same rule as for the volume threshold: an equal or lower number takes over, and a weaker
    // request is dropped with success. The new limit goes straight into the renderer's global
    // limiter.
    if (priority <= g_eNumVoicesPriority) {
        g_eNumVoicesPriority = priority;
        CSeURenderer::m_GlobalLimiter.m_u16LimiterMax = count;
    }
    return SE_Success;
}

} // namespace SoundEngine
} // namespace SE
