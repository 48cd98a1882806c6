// The sound engine's flat API: start-up and shut-down, the calls that become
// queued messages for the audio thread, and the few that go straight to a
// manager. Also the engine's global state.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeInterpolation.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

struct SeExternalSourceInfo;
class CSeAudioMgr;
class CSeBankMgr;
class CSeTransitionManager;
class CSePathManager;

using SeAssertHook = void (*)(const char* expression, const char* file, int line);
// Called once per audio frame with false, with true at termination.
using SeBehavioralExtensionFunc = void (*)(bool isTerminating);
// Reads a bank object of a type the core does not know.
using SeExternalBankHandlerFunc = SERESULT (*)(const void* sectionHeader, void* slot, SeUniqueID bankID);
// True when it takes the state change over to apply it later.
using SeExternalStateHandlerFunc = bool (*)(SeUniqueID group, SeUniqueID state);

struct SeInitSettings {
    SeAssertHook pfnAssertHook;
    uint32_t uMaxNumPaths;
    uint32_t uMaxNumTransitions;
    uint32_t uDefaultPoolSize;
    float fDefaultPoolRatioThreshold;
    uint32_t uCommandQueueSize;
    SeMemPoolId uPrepareEventMemoryPoolID;
    bool bEnableGameSyncPreparation;
    uint32_t uContinuousPlaybackLookAhead;
    uint32_t uMonitorPoolSize;
    uint32_t uMonitorQueuePoolSize;
};

// What a node-level action on an event does.
enum SeActionOnEventAction : uint8_t {
    SeActionOnEvent_Stop = 0,
    SeActionOnEvent_Pause = 1,
    SeActionOnEvent_Resume = 2,
    SeActionOnEvent_Break = 3,
};

namespace SE {

// Platform clock ticks per millisecond.
extern float g_fFreqRatio;

namespace SoundEngine {

extern SeInitSettings g_settings;
// Playing ids handed out so far; the next is this plus one.
extern int32_t g_PlayingID;

void GetDefaultInitSettings(SeInitSettings& settings);
void GetDefaultPlatformInitSettings(SePlatformInitSettings& settings);
// Defaults when a pointer is null. Any failure leaves nothing allocated.
SERESULT Init(SeInitSettings* settings, SePlatformInitSettings* platformSettings);
// Creates the managers not created yet; writes the effective settings back.
SERESULT PreInit(SeInitSettings* settings);
// Safe after a partial Init.
void Term();
bool IsInitialized();

// Makes a plug-in known to the effects manager.
SERESULT RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID, SeCreatePluginCallback create,
                        SeCreateParamCallback createParams);
SERESULT AddBehavioralExtension(SeBehavioralExtensionFunc extension);
void AddExternalBankHandler(SeExternalBankHandlerFunc handler);
void AddExternalStateHandler(SeExternalStateHandlerFunc handler);

// The new playing id, or 0 when the event is unknown or memory is short.
SePlayingID PostEvent(SeUniqueID eventID, SeGameObjectID gameObj, uint32_t flags, SeCallbackFunc callback,
                      void* cookie, const SeCustomParamType* customParam, SePlayingID targetPlayingID);
SePlayingID PostEvent(SeUniqueID eventID, SeGameObjectID gameObj, uint32_t flags = 0,
                      SeCallbackFunc callback = nullptr, void* cookie = nullptr, uint32_t numExternals = 0,
                      const SeExternalSourceInfo* externals = nullptr, SePlayingID targetPlayingID = 0);
SERESULT SetRTPCValue(SeUniqueID id, float value, SeGameObjectID gameObj = SE_ALL_GAME_OBJECTS,
                      SeTimeMs duration = 0, SeCurveInterpolation curve = SeCurveInterpolation_Linear);
SERESULT SetState(SeUniqueID group, SeUniqueID state);
SERESULT SetState(SeUniqueID group, SeUniqueID state, bool skipTransition, bool skipExtension);
SERESULT SetSwitch(SeUniqueID group, SeUniqueID state, SeGameObjectID gameObj);
SERESULT RegisterGameObj(SeGameObjectID gameObj);
SERESULT UnregisterGameObj(SeGameObjectID gameObj);
SERESULT SetPosition(SeGameObjectID gameObj, const SeSoundPosition& position, uint32_t listenerIndex);
SERESULT SetActiveListeners(SeGameObjectID gameObj, uint32_t listenerMask);
SERESULT SetListenerPosition(const SeListenerPosition& position, uint32_t listenerIndex);
SERESULT SetObjectObstructionAndOcclusion(SeGameObjectID gameObj, uint32_t listenerIndex, float obstruction,
                                          float occlusion);
SERESULT StopAll(SeGameObjectID gameObj = SE_ALL_GAME_OBJECTS);
SERESULT ExecuteActionOnEvent(SeUniqueID eventID, SeActionOnEventAction action,
                              SeGameObjectID gameObj = SE_ALL_GAME_OBJECTS, SeTimeMs duration = 0,
                              SeCurveInterpolation curve = SeCurveInterpolation_Linear,
                              SePlayingID playingID = SE_INVALID_PLAYING_ID);

SERESULT RenderAudio();
SERESULT GetSourcePlayPosition(SePlayingID playingID, SeTimeMs* position, bool extrapolate = true);

namespace Query {
// Fills the largest radius of each game object of the array.
SERESULT GetMaxRadius(SeGameObjDstArray& list);
} // namespace Query

// Blocks until the bank thread has loaded the bank in memory (32-byte
// aligned, at least 24 bytes) and returns its result.
SERESULT LoadBank(const void* inMemoryBank, uint32_t size, SeUniqueID& bankID);
SERESULT UnloadBank(SeUniqueID bankID, SeMemPoolId* memPoolId);
void DefaultBankCallbackFunc(SeUniqueID bankID, SERESULT result, SeMemPoolId memPoolId, void* cookie);

SERESULT GESndLoadSingleMedia(uint32_t codecID, uint32_t fileID, SeUniqueID sourceID, const void* data,
                              uint32_t size, bool languageSpecific, bool prefetch, bool unused);
void GESndReleaseSingleMedia(SeUniqueID sourceID);

SERESULT SetVolumeThreshold(float dB);
SERESULT SetVolumeThresholdInternal(float dB, SeCommandPriority priority);
SERESULT SetMaxNumVoicesLimitInternal(uint16_t count, SeCommandPriority priority);

} // namespace SoundEngine
} // namespace SE

extern CSeLock g_csMain;
extern SeAssertHook g_pAssertHook;
extern CSeRTPCMgr* g_pRTPCMgr;
extern CSeEnvironmentsMgr* g_pEnvironmentMgr;
extern CSeBankMgr* g_pBankManager;
extern CSePlayingMgr* g_pPlayingMgr;
extern CSePositionRepository* g_pPositionRepository;
extern CSeRegistryMgr* g_pRegistryMgr;
extern CSeTransitionManager* g_pTransitionManager;
extern CSePathManager* g_pPathManager;
extern CSeStateMgr* g_pStateMgr;

extern SeBehavioralExtensionFunc* g_aBehavioralExtensions;
extern uint32_t g_uNumBehavioralExtensions;
extern SeExternalBankHandlerFunc g_pExternalBankHandlerCallback;
extern SeExternalStateHandlerFunc g_pExternalStateHandler;

extern float g_fVolumeThresholdDB;
extern float g_fVolumeThreshold;
extern SeCommandPriority g_eVolumeThresholdPriority;
extern SeCommandPriority g_eNumVoicesPriority;
