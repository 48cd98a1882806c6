// The lower engine: turns playing instances into DSP voices on the audio
// thread. The behaviour side queues commands (play, stop, pause...) that
// run once per DSP frame in groups of one play event, so that the sounds of
// one event start on the same frame; each frame updates every voice and
// keeps up to two environmental buses alive.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Audio2/ADSndIOHooks.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"


struct SePlatformInitSettings {
    SeThreadProperties threadLEngine;
    SeThreadProperties threadBankManager;
    SeThreadProperties threadMonitor;
    uint32_t uLEngineDefaultPoolSize;
    float fLEngineDefaultPoolRatioThreshold;
};

extern SePlatformInitSettings g_PDSettings;
// The lower engine's pool (device memory), -1 when none.
extern SeMemPoolId g_LEngineDefaultPoolId;

// Sample frames of one DSP frame.
inline constexpr uint16_t SE_LE_FRAMES = 160;
inline constexpr uint32_t SE_NUM_DSP_VOICES = 24;
inline constexpr uint32_t SE_NUM_AUX_BUSES = 2;
// Frames to bus-tail milliseconds: 160 frames count as 5 ms.
inline constexpr uint32_t SE_FRAMES_TO_MS_SHIFT = 5;

enum LEState : uint8_t {
    LEStatePlay = 0,
    LEStatePlayPause = 1,
    LEStateStop = 2,
    LEStatePause = 3,
    LEStateResume = 4,
    LEStateStopLooping = 5,
    LEStateSeek = 6,
};

struct SeLECmd {
    CSePBI* m_pCtx;
    LEState m_eState;
    uint32_t m_ulSequenceNumber;
    bool m_bSourceConnected;
};

// The audio thread: one pass per DSP frame (wait, the audio manager's
// perform, send).
class CSeAudioThread {
public:
    SERESULT Start();
    void Stop();
    static void EventMgrThreadFunc(void* arg);

    // Set by the stopping thread, read by the audio thread after each pass.
    std::atomic<bool> m_bStopThread{false};

private:
    nn::os::Thread m_hEventMgrThread;
    void* m_pStack = nullptr;
    bool m_bStarted = false;
};

class CSeLEngine {
public:
    static void ApplyGlobalSettings(SePlatformInitSettings* io);
    static void GetDefaultPlatformInitSettings(SePlatformInitSettings& settings);
    static const SePlatformInitSettings& GlobalSettings() { return g_PDSettings; }
    static SERESULT CreateLEnginePools();
    static void DestroyLEnginePools();
    // What the next Init answers before doing anything, SE_Success to run it
    // (fault injection for the start-up's error paths).
    static void SetInitResult(SERESULT result);
    static SERESULT Init();
    static bool IsInitialized();
    static void Term();
    static void Stop();
    static void Perform();

    static SERESULT AddSound(SeLECmd& io_cmd);
    static CSeVPLSrcCbxNode* ResolveCommandVPL(SeLECmd& io_cmd);
    static SERESULT VPLTryConnectSource(CSePBI* pbi, CSeVPLSrcCbxNode* cbx);
    static void VPLDestroySource(CSeVPLSrcCbxNode* cbx);
    static void UpdateVoices(uint16_t frames);

    static int32_t GetEnvironmentalBus(SeUniqueID envID, CSePBI* pbi);
    static int32_t CreateEnvMixBus();
    static void DestroyEnvMixBus(CSeVPLMixBusNode* bus);
    static void MarkEnvBusActive(uint32_t index);
    static CSeVPLMixBusNode* EnvBus(uint32_t index);
    static void BypassEnvFx(SeUniqueID envID, bool bypass);
    static void SetBusVolume(SeUniqueID bus, float dBOffset);
    static void ForceBusVolume(SeUniqueID bus, float dB);
    static void CallbackVoice(nn::snd::Voice* voice, uintptr_t userArg);

    // Connected source contexts, in connection order.
    struct SrcList {
        CSeVPLSrcCbxNode* first = nullptr;
        CSeVPLSrcCbxNode* last = nullptr;
        uint32_t count = 0;
        void Append(CSeVPLSrcCbxNode* node);
        bool Remove(CSeVPLSrcCbxNode* node);
        bool Contains(const CSeVPLSrcCbxNode* node) const;
    };
    static SrcList m_listVPLSrcs;
    static CSeVPLMixBusNode* m_EnvBusArray[SE_NUM_AUX_BUSES];
    static SeChannelMask m_uChannelMask;
    static float m_fNextEnvVolume;
    static uint16_t m_uNumHWVoices;
    static bool m_bIsPipelineDirty;
    static SePanningRule m_panningRule;
};

class CSeLEngineCmds {
public:
    static SERESULT Init();
    static void Term();
    static SERESULT EnqueueAction(LEState state, CSePBI* pbi);
    static SERESULT EnqueueActionStop(CSePBI* pbi);
    static void DequeuePBI(CSePBI* pbi);
    static void DeleteAllCommandsForSource(CSeVPLSrcCbxNode* cbx);
    static void ProcessAllCommands();
    static void ProcessPlayCommands();
    static void ProcessPendingCommands();
    static void ProcessDisconnectedSources(uint16_t frames);
    static void DestroyDisconnectedSources();
    // Commands queued now; the states queued for one instance, oldest first.
    static uint32_t NumCommands();
    static uint32_t QueuedStates(const CSePBI* pbi, LEState* states, uint32_t max);

    // Command items preallocated at Init.
    static constexpr uint32_t kPreallocated = 512;

    static CSeLEngine::SrcList m_listSrcsNotConnected;
    static uint32_t m_ulPlayEventID;
    static bool m_bProcessPlayCmdsNeeded;
};
