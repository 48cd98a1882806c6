// Stand-in: the managers the sound engine creates at start-up, until each
// lands. They exist (Init and Term, created from the default pool so that a
// failed allocation at any step of the start-up can be injected) and record
// every call the audio manager makes of them; the position repository
// answers what a test sets and records the playing ids it is told to forget.
// Each name the engine uses is an alias of its stand-in.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

class CSeRegisteredObj;

class CSeEnvironmentsMgrStandIn {
public:
    SERESULT Init() { return SE_Success; }
    void Term() {}
    void SetEnvironmentVolume(SeUniqueID env, float volume);
    void BypassEnvironment(SeUniqueID env, bool bypass);
    // Obstruction (x 0) or occlusion (x 1) curve of volume (y 0) or
    // low-pass (y 1), with its points {from, to, interpolation}.
    void SetCurveEnabled(uint32_t x, uint32_t y, bool enabled);
    void SetObsOccCurve(uint32_t x, uint32_t y, uint32_t count, const void* points, uint8_t scaling);
};
using CSeEnvironmentsMgr = CSeEnvironmentsMgrStandIn;

class CSePositionRepositoryStandIn {
public:
    SERESULT Init() { return SE_Success; }
    void Term() {}
    // What the repository answers for every playing id.
    void SetAnswer(SERESULT result, SeTimeMs position);
    SERESULT GetCurrPosition(SePlayingID playingID, SeTimeMs* position, bool extrapolate) const;
    // The playing id ended: its position is forgotten.
    void RemovePlayingID(SePlayingID playingID);

private:
    SERESULT m_result = SE_Fail;
    SeTimeMs m_position = 0;
};
using CSePositionRepository = CSePositionRepositoryStandIn;

class CSeListenerStandIn {
public:
    static void SetListenerPosition(uint32_t index, const SeListenerPosition& position);
    static void SetListenerSpatialization(uint32_t index, bool spatialized, const SeSpeakerVolumes* volumes);
    static void SetListenerPipeline(uint32_t index, bool audio, bool feedback);
    static void SetScalingFactor(uint32_t index, float value);
};
using CSeListener = CSeListenerStandIn;

// The stream manager, as far as the start-up needs it: whether it exists.
namespace SEStreamMgrStandIn {
void Create();
void Destroy();
bool IsCreated();
} // namespace SEStreamMgrStandIn

enum SePluginType : uint8_t {
    SePluginTypeSource = 2,
    SePluginTypeEffect = 3,
};

// Make a plug-in, or its parameter object, with the allocator given.
using SeCreatePluginCallback = void* (*)(void* allocator);
using SeCreateParamCallback = void* (*)(void* allocator);

// Plug-ins by type, company and id.
class CSeEffectsMgrStandIn {
public:
    static SERESULT RegisterPlugin(SePluginType type, uint32_t companyID, uint32_t pluginID,
                                   SeCreatePluginCallback create, SeCreateParamCallback createParams);
};
using CSeEffectsMgr = CSeEffectsMgrStandIn;

// The plug-in allocator's pool.
struct SeFXMemAllocStandIn {
    static SeMemPoolId m_instanceUpper;
};
using SeFXMemAlloc = SeFXMemAllocStandIn;
