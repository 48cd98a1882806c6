// The Audio2 family of the engine API (42 slots on this platform): sound
// events on game objects or at positions, stop, pause and resume, game
// parameters, switches and states, listeners, questions about running
// sounds, and the occlusion flags of an environment's materials. Everything
// that must reach the sound engine becomes a request record queued to the
// audio manager, which runs the queue once a frame; queries and a few
// settings are answered or applied at once. Requests may be made on any
// thread.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/EnvironmentHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct GetObjParams;

// 0 breaks the sounds at once; every other value stops them with their fade.
enum ADAPIStopHandleType : uint32_t {
    AD_STOP_HANDLE_BREAK = 0,
};

// clang-format off
#define APIAudio2_SLOTS(S)                                                                                           \
    S(AudioHandle, TriggerEvent_Deprecated, (GameObjHandle, GetObjParams*, uint32_t key, uint32_t eventName,         \
                                             GameObjHandle position, GetObjParams*))                                 \
    S(AudioHandle, TriggerEventAtPos_Deprecated, (const BUVector3& position, const BUVector3& orientation,          \
                                                  uint32_t eventName, GameObjHandle, GetObjParams*))                 \
    S(void, SetRTPCValue_Deprecated, (GameObjHandle, GetObjParams*, uint32_t id, float value, float fade,           \
                                      ADAPICurveInterpolation))                                                      \
    S(GameObjHandle, GetGameObj, (AudioHandle))                                                                      \
    S(AudioHandle, GetAudioHandle_Deprecated, (GameObjHandle, GetObjParams*))                                       \
    S(void, SetObjectSwitch_Deprecated, (GameObjHandle, GetObjParams*, uint32_t group, uint32_t state))            \
    S(void, SetGameState, (uint32_t group, uint32_t state))                                                         \
    S(void, SetListener, (uint32_t index, GameObjHandle, GetObjParams*))                                            \
    S(void, StopHandle, (ADAPIStopHandleType, AudioHandle, float fade, ADAPICurveInterpolation))                   \
    S(void, StopHandlesOnOwner, (ADAPIStopHandleType, GameObjHandle, GetObjParams*, float fade,                     \
                                 ADAPICurveInterpolation))                                                           \
    S(void, StopAllSounds, ())                                                                                       \
    S(void, PauseHandle, (bool pause, AudioHandle, float fade, ADAPICurveInterpolation))                            \
    S(void, PauseHandlesOnOwner, (bool pause, GameObjHandle, GetObjParams*, float fade, ADAPICurveInterpolation))  \
    S(AudioHandle, TriggerEvent_Deprecated2, (GameObjHandle, GetObjParams*, uint32_t key, ResourceHandle event,     \
                                              GameObjHandle position, GetObjParams*))                                \
    S(AudioHandle, TriggerEventAtPos_Deprecated2, (const BUVector3& position, const BUVector3& orientation,         \
                                                   ResourceHandle event, GameObjHandle, GetObjParams*))              \
    S(float, GetCurrentSoundDuration, (AudioHandle))                                                                \
    S(float, GetCurrentSoundTime, (AudioHandle))                                                                    \
    S(float, GetCumulHandleTime, (AudioHandle))                                                                     \
    S(void, GetHandleTimeInfos, (AudioHandle, float& duration, float& time, float& cumulated))                     \
    S(uint32_t, AudioOcclusionMaterialFindIndexFromCRC, (EnvironmentHandle, uint32_t materialName))                 \
    S(uint32_t, AudioOcclusionMaterialGetFlags, (EnvironmentHandle, uint32_t index))                                \
    S(void, AudioOcclusionMaterialAddFlags, (EnvironmentHandle, uint32_t index, uint32_t bits))                     \
    S(void, AudioOcclusionMaterialRemoveFlags, (EnvironmentHandle, uint32_t index, uint32_t bits))                  \
    S(void, SetReverbCollisionFlags, (uint32_t))                                                                    \
    S(uint32_t, GetReverbZonePriority, (GameObjHandle, GetObjParams*))                                              \
    S(float, GetMaxDistanceByHandle, (AudioHandle))                                                                 \
    S(float, GetMaxDistanceByObject, (GameObjHandle, GetObjParams*))                                                \
    S(float, GetMaxDistanceByEvent, (ResourceHandle))                                                               \
    S(uint32_t, GetDestinationBusForEvent, (ResourceHandle))                                                        \
    S(bool, IsHandleActive, (AudioHandle))                                                                          \
    S(bool, ZoneHasReverb, (GameObjHandle, GetObjParams*))                                                          \
    S(void, SetRTPCValue, (GameObjHandle, GetObjParams*, uint32_t key, uint32_t id, float value, float fade,        \
                           ADAPICurveInterpolation))                                                                 \
    S(AudioHandle, GetAudioHandle, (GameObjHandle, GetObjParams*, uint32_t key))                                    \
    S(void, SetObjectSwitch, (GameObjHandle, GetObjParams*, uint32_t key, uint32_t group, uint32_t state))         \
    S(AudioHandle, TriggerEvent, (GameObjHandle owner, GetObjParams*, uint32_t key, ResourceHandle event,           \
                                  GameObjHandle position, GetObjParams*, uint32_t flags))                            \
    S(AudioHandle, TriggerEventAtPos, (const BUVector3& position, const BUVector3& orientation,                     \
                                       ResourceHandle event, GameObjHandle owner, GetObjParams*, uint32_t flags))    \
    S(uint32_t, GetSamplesCountInEvent, (ResourceHandle))                                                           \
    S(void, SetReverbActive, (bool))                                                                                \
    S(void, Set2DListenerIndex, (uint32_t))                                                                         \
    S(const uint32_t*, GetAudioSamplesListFromState, (uint32_t state, uint32_t& count))                             \
    S(void, SetMaxConcurrentStreams, (uint32_t))                                                                    \
    S(void, SetVolumeThreshold, (float))
// clang-format on
GLAPI_DECLARE_TABLE(APIAudio2, APIAudio2_SLOTS)

inline constexpr char APIAudio2Name[] = "Audio2";

class GLAPIAudio2 : public GLBaseAPI_t<APIAudio2, APIAudio2Name> {
public:
    static constexpr unsigned kPlatformSlotCount = 42;
    static_assert(APIAudio2::kSlotCount == kPlatformSlotCount);
    // The index answered when there is nothing to name.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

    // Event flags: never posted by this family; selects or makes an audio
    // object of its kind; asks for request flag 2 when it has no samples.
    static constexpr uint32_t kEventNeverPosted = 0x10000;
    static constexpr uint32_t kEventObjectKind = 0x10;
    static constexpr uint32_t kEventFlagWithoutSamples = 0x80;
    static constexpr uint32_t kRequestNoSamples = 0x2;
    // Any of these caller flags asks for a new audio object.
    static constexpr uint32_t kRequestNewObjectMask = 0xFF000000u;
    // A parameter id that names nothing.
    static constexpr uint32_t kNoParameter = 0;

    void InitAPI() override;
};

extern APIAudio2* gpAPIAudio2;
