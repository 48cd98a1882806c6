// Ids, records and constants shared by the whole sound engine.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/Common/SeTypes.h"

using SeUniqueID = uint32_t;
using SeGameObjectID = uint32_t;
using SePlayingID = uint32_t;
using SeTimeMs = int32_t;

inline constexpr SePlayingID SE_INVALID_PLAYING_ID = 0;
inline constexpr SeUniqueID SE_INVALID_UNIQUE_ID = 0;
// Game object that always exists.
inline constexpr SeGameObjectID SE_DEFAULT_GAME_OBJECT = 0;
// Every game object, in stop-all, unregister and game-parameter calls.
inline constexpr SeGameObjectID SE_ALL_GAME_OBJECTS = 0xFFFFFFFFu;

// Sample frames of one audio frame (one buffer tick).
inline constexpr uint32_t SE_NUM_SAMPLES_PER_FRAME = 160;
// Output sample rate in Hz.
inline constexpr uint32_t SE_CORE_SAMPLERATE = 32728;
inline constexpr uint32_t SE_MS_PER_SECOND = 1000;

// Fade curve shapes travel as one byte.
using SeCurveInterpolation = uint8_t;
inline constexpr SeCurveInterpolation SeCurveInterpolation_Log3 = 0;
inline constexpr SeCurveInterpolation SeCurveInterpolation_Sine = 1;
inline constexpr SeCurveInterpolation SeCurveInterpolation_Log1 = 2;
inline constexpr SeCurveInterpolation SeCurveInterpolation_InvSCurve = 3;
inline constexpr SeCurveInterpolation SeCurveInterpolation_Linear = 4;
inline constexpr SeCurveInterpolation SeCurveInterpolation_SCurve = 5;
inline constexpr SeCurveInterpolation SeCurveInterpolation_Exp1 = 6;
inline constexpr SeCurveInterpolation SeCurveInterpolation_SineRecip = 7;
inline constexpr SeCurveInterpolation SeCurveInterpolation_Exp3 = 8;
// Game-parameter curves only: a segment keeps its start value.
inline constexpr SeCurveInterpolation SeCurveInterpolation_Constant = 9;

// Who set a global setting; a lower number wins.
enum SeCommandPriority : uint8_t {
    SeCommandPriority_Game = 0,
    SeCommandPriority_SndApp = 1,
    SeCommandPriority_InitDefault = 2,
    SeCommandPriority_None = 3,
};

struct SeVector {
    float X;
    float Y;
    float Z;
};

// An emitter position: where it is and where it points.
struct SeSoundPosition {
    SeVector Position;
    SeVector Orientation;
};

struct SeListenerPosition {
    SeVector OrientationFront;
    SeVector OrientationTop;
    SeVector Position;
};

struct SeSpeakerVolumes {
    float fFrontLeft;
    float fFrontRight;
    float fRearLeft;
    float fRearRight;
};

struct SeEnvironmentValue {
    SeUniqueID EnvID;
    float fControlValue;
};

// Largest radius of the sounds of one game object.
struct GameObjDst {
    SeGameObjectID m_gameObjID;
    float m_dst;
};

struct SeExternalSourceArray;

// The custom parameter a posted event carries to its actions.
struct SeCustomParamType {
    int64_t customParam;
    uint32_t ui32Reserved;
    SeExternalSourceArray* pExternalSrcs;
};

// What a posted event carries to its actions and play instances: its custom
// parameter and its playing id.
struct UserParams {
    SeCustomParamType CustomParam;
    SePlayingID PlayingID;
};

// Notifications a posted event asks for, one bit each.
enum SeCallbackType : uint32_t {
    SE_EndOfEvent = 0x0001,
    SE_EndOfDynamicSequenceItem = 0x0002,
    SE_Marker = 0x0004,
    SE_Duration = 0x0008,
    SE_SpeakerVolumeMatrix = 0x0010,
    SE_MusicPlayStarted = 0x0080,
    SE_MusicSyncBeat = 0x0100,
    SE_MusicSyncBar = 0x0200,
    SE_MusicSyncEntry = 0x0400,
    SE_MusicSyncExit = 0x0800,
    SE_MusicSyncGrid = 0x1000,
    SE_MusicSyncUserCue = 0x2000,
    SE_MusicSyncPoint = 0x4000,
    SE_MusicSyncAll = 0xFF00,
    SE_CallbackBits = 0xFFFF,
    SE_EnableGetSourcePlayPosition = 0x10000,
    SE_EnableGetMusicPlayPosition = 0x20000,
};

// Every callback record starts with this.
struct SeCallbackInfo {
    void* pCookie;
    SeGameObjectID gameObjID;
};

// End of event, music play started.
struct SeEventCallbackInfo : SeCallbackInfo {
    SePlayingID playingID;
    SeUniqueID eventID;
};

struct SeMarkerCallbackInfo : SeEventCallbackInfo {
    uint32_t uIdentifier;
    uint32_t uPosition;
    const char* strLabel;
};

struct SeDurationCallbackInfo : SeEventCallbackInfo {
    float fDuration;
    float fEstimatedDuration;
    SeUniqueID audioNodeID;
};

struct SeDynamicSequenceItemCallbackInfo : SeCallbackInfo {
    SePlayingID playingID;
    SeUniqueID audioNodeID;
    void* pCustomInfo;
};

// Filled by the caller but for cookie, object, playing id and event id.
struct SeSpeakerVolumeMatrixCallbackInfo : SeEventCallbackInfo {
    SeSpeakerVolumes* pVolumesDry;
    SeSpeakerVolumes* pVolumesWet;
    SeSpeakerVolumes* pVolumesDryExtra;
    SeSpeakerVolumes* pVolumesWetExtra;
    uint32_t uChannelMask;
    bool bIsEnvironmental;
};

struct SeMusicSyncCallbackInfo : SeCallbackInfo {
    SePlayingID playingID;
    uint32_t musicSyncType;
    float fBeatDuration;
    float fBarDuration;
    float fGridDuration;
    float fGridOffset;
    const char* pszUserCueName;
};

using SeCallbackFunc = void (*)(SeCallbackType type, SeCallbackInfo* info);
