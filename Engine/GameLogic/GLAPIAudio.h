// The older Audio family of the engine API (89 slots on this platform): cues,
// music, ambiance, categories and interleaved streams. All sound here goes
// through the Audio2 family, so every slot does nothing and answers a
// constant; the table keeps every position because game code is built
// against it. Slot 46 is never filled.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

// An incomplete type is enough, since the slots only pass it by pointer and the functions in this
// family never follow that pointer.
struct GetObjParams;

// Types named by the slots; nothing on this platform reads them.
enum PlayCue3dModes_e : uint32_t {};
// An enumeration without enumerators still accepts any 32-bit value, because its underlying type
// is fixed to uint32_t. It remains a distinct type: a plain integer needs a static_cast to be
// passed to StopHandle, StopSoundsByCategory or StopAllSounds, and it cannot be mixed up with
// PlayCue3dModes_e in PlayCue.
enum StopHandleModes_e : uint32_t {};
// The fixed underlying type matters here, because GLAPIAudio::kAudioMode casts 5 to this
// enumeration in a constant expression. Without it, an enumeration with no enumerators would have
// a range too small to hold 5, and the constant would not be valid. GetAudioMode hands that value
// back.
enum AudioModes_e : uint32_t {};
using ADInterleavedStreamsHandle = uint32_t;
// Taken by PlayCueEx only. The pointer is never followed and the slot answers the no-handle value
// -1, so the contents of the structure, or a null pointer, make no difference to the result.
struct PlayCueExParams;
// Taken by SetCuePresets only, a slot that InitAPI leaves to the stubs. Presets handed over are
// therefore neither read nor kept, and the caller remains the owner of the structure.
struct CuePresets;
// Used in both directions: GetSFXReverbSettings takes it as output and SetSFXReverbSettings as
// input. Both slots are left to the stubs, so the getter answers false and writes nothing. A
// caller must test that bool before reading its structure, and settings passed to the setter
// cannot be read back.
struct ADReverbSettings3DS;

// clang-format off
#define APIAudio_SLOTS(S)                                                                                            \
    S(void, PlayCueOnce, (GameObjHandle, GetObjParams*, uint32_t cue, PlayCue3dModes_e))                            \
    S(AudioHandle, PlayCue, (GameObjHandle, GetObjParams*, uint32_t cue, PlayCue3dModes_e))                         \
    S(AudioHandle, PlayCueEx, (GameObjHandle, GetObjParams*, uint32_t cue, const PlayCueExParams*))                 \
    S(void, StopHandle, (AudioHandle, StopHandleModes_e))                                                           \
    S(void, StopSoundsByCategory, (uint32_t category, StopHandleModes_e))                                           \
    S(void, StopAllSounds, (StopHandleModes_e))                                                                     \
    S(void, PauseHandle, (AudioHandle, bool))                                                                       \
    S(void, PauseHandleEx, (AudioHandle, bool, float fadeTime))                                                     \
    S(void, PlayPreparedHandle, (AudioHandle))                                                                      \
    S(AudioHandle, GetHandleAtObject, (GameObjHandle, GetObjParams*, uint32_t cue))                                 \
    S(void, PlayMusic_Deprecated, (uint32_t music))                                                                 \
    S(void, PauseMusic, (bool))                                                                                     \
    S(void, StopMusic, (float fadeTime))                                                                            \
    S(void, AudioOverrideBackgroundMusic, (uint32_t music))                                                         \
    S(void, AudioRestoreBackgroundMusic, ())                                                                        \
    S(void, SetMusicVolume, (float))                                                                                \
    S(float, GetMusicVolume, ())                                                                                    \
    S(void, SetMusicPitch, (float))                                                                                 \
    S(float, GetMusicPitch, ())                                                                                     \
    S(void, PlayAmbiance_Deprecated, (uint32_t ambiance))                                                           \
    S(void, PauseAmbiance, (bool))                                                                                  \
    S(void, StopAmbiance, (float fadeTime))                                                                         \
    S(void, SetAmbianceVolume, (float))                                                                             \
    S(float, GetAmbianceVolume, ())                                                                                 \
    S(void, SetAmbiancePitch, (float))                                                                              \
    S(float, GetAmbiancePitch, ())                                                                                  \
    S(void, SetDistanceCurveAtHandle, (AudioHandle, uint32_t curve))                                                \
    S(void, SetVariableAtHandle, (AudioHandle, uint32_t variable, float))                                           \
    S(float, GetVariableAtHandle, (AudioHandle, uint32_t variable))                                                 \
    S(void, SetVolumeAtHandle, (AudioHandle, float))                                                                \
    S(float, GetHandleVolume, (AudioHandle))                                                                        \
    S(float, GetVolumeAtHandle, (AudioHandle))                                                                      \
    S(void, SetPitchAtHandle, (AudioHandle, float))                                                                 \
    S(float, GetPitchAtHandle, (AudioHandle))                                                                       \
    S(void, SetCuePresets, (const CuePresets*))                                                                     \
    S(void, SetSFXVolume, (float))                                                                                  \
    S(float, GetSFXVolume, ())                                                                                      \
    S(void, SetVolumeByCategory, (uint32_t category, float))                                                        \
    S(void, SetVolumeAllCategories, (float))                                                                        \
    S(int32_t, GetCategoryAtHandle, (AudioHandle))                                                                  \
    S(void, SetSFXPitch, (float))                                                                                   \
    S(float, GetSFXPitch, ())                                                                                       \
    S(void, SetPitchByCategory, (uint32_t category, float))                                                         \
    S(uint32_t, GetHandleState, (AudioHandle))                                                                      \
    S(AudioHandle, PrepareCue, (GameObjHandle, GetObjParams*, uint32_t cue))                                        \
    S(void, SetThresholdDistance, (float))                                                                          \
    S(uint32_t, Unused46, ())                                                                                       \
    S(void, SetListener, (GameObjHandle, GetObjParams*))                                                            \
    S(GameObjHandle, GetListener, ())                                                                               \
    S(void, SetAudioMode, (AudioModes_e))                                                                           \
    S(AudioModes_e, GetAudioMode, ())                                                                               \
    S(void, SetSFXPitchRatio, (float))                                                                              \
    S(void, SetPitchRatioByCategory, (uint32_t category, float))                                                    \
    S(void, SetPitchRatioAtHandle, (AudioHandle, float))                                                            \
    S(void, DrawOcclusionAudioGraph, (bool))                                                                        \
    S(bool, GetSFXReverbSettings, (ADReverbSettings3DS*))                                                           \
    S(void, SetSFXReverbSettings, (const ADReverbSettings3DS*))                                                     \
    S(void, SetSFXReverbResource, (uint32_t resource))                                                              \
    S(float, GetHandleTime, (AudioHandle))                                                                          \
    S(AudioHandle, PlayCueOnceAtPosition, (uint32_t cue, const BUVector3&))                                         \
    S(void, SetVelocityOverride, (GameObjHandle, GetObjParams*, const BUVector3&))                                  \
    S(void, RemoveVelocityOverride, (GameObjHandle, GetObjParams*))                                                 \
    S(uint32_t, MultistreamsGetStreamCount, (AudioHandle))                                                          \
    S(void, ChangeMusicStreamIndex, (uint32_t index))                                                               \
    S(void, SetReverbGlobalVolume, (float))                                                                         \
    S(void, PauseAllSFX, (bool))                                                                                    \
    S(void, PauseAllSounds, (bool))                                                                                 \
    S(void, PauseAllSoundsInCategory, (uint32_t category, bool))                                                    \
    S(void, Set2DListenerIndex, (uint32_t index))                                                                   \
    S(void, PlayMusic, (uint32_t music, float fadeTime))                                                            \
    S(void, PlayAmbiance, (uint32_t ambiance, float fadeTime))                                                      \
    S(uint32_t, GetHandleTimeInfos, (AudioHandle, uint32_t, float* duration, float* time, float* cumulative))       \
    S(float, GetListenerVolume, ())                                                                                 \
    S(void, SetListenerVolume, (float))                                                                             \
    S(int32_t, AudioOcclusionMaterialFindIndexFromCRC, (uint32_t crc))                                              \
    S(uint32_t, AudioOcclusionMaterialGetFlags, (uint32_t index))                                                   \
    S(void, AudioOcclusionMaterialAddFlags, (uint32_t index, uint32_t flags))                                       \
    S(void, AudioOcclusionMaterialRemoveFlags, (uint32_t index, uint32_t flags))                                    \
    S(bool, IsCueResource3D, (uint32_t cue))                                                                        \
    S(float, GetAPICategoryVolume, (uint32_t category))                                                             \
    S(bool, IsCueResourceEmpty, (uint32_t cue))                                                                     \
    S(void, SetReverbCollisionFlags, (uint32_t flags))                                                              \
    S(ADInterleavedStreamsHandle, PlayInterleavedStreams, (uint32_t resource))                                      \
    S(void, StopInterleavedStreams, (ADInterleavedStreamsHandle))                                                   \
    S(void, PauseInterleavedStreams, (ADInterleavedStreamsHandle, bool))                                            \
    S(int32_t, InterleavedStreamsFindTrackIndexFromCRC, (ADInterleavedStreamsHandle, uint32_t crc))                 \
    S(void, InterleavedStreamsSetTrackVolume, (ADInterleavedStreamsHandle, uint32_t track, float))                  \
    S(void, InterleavedStreamsSetTrackOwner, (ADInterleavedStreamsHandle, uint32_t track, GameObjHandle,            \
                                              GetObjParams*))                                                       \
    S(float, GetSilentDistance, (uint32_t cue))
// clang-format on
GLAPI_DECLARE_TABLE(APIAudio, APIAudio_SLOTS)

inline constexpr char APIAudioName[] = "Audio";

// Couples the 89-row list to the shared frame GLBaseAPI_t, from which the table member mAPI that
// InitAPI fills is inherited. Game code finds a slot by its place, so the order of APIAudio_SLOTS
// is a contract: counting from 0, PlayCue is 1, SetThresholdDistance is 45, Unused46 holds 46 and
// SetListener is 47. Removing the unused row would move SetListener to 46 and shift every later
// slot down by one, so callers built against the old order would reach the wrong function. Retire
// a slot by leaving its row in place, as the two _Deprecated rows do.
class GLAPIAudio : public GLBaseAPI_t<APIAudio, APIAudioName> {
public:
    // Number of rows the list must have, numbered from 0 to 88 with GetSilentDistance last. It is
    // written by hand as a second source to hold the list against, so change it only when the
    // layout that callers are built against really changes.
    static constexpr unsigned kPlatformSlotCount = 89;
    // Catches a lost or duplicated row at build time, since 88 or 90 rows no longer match 89. It
    // cannot see two rows that changed places, nor a parameter or return type that was altered;
    // such edits compile here and break callers at run time.
    static_assert(APIAudio::kSlotCount == kPlatformSlotCount);
    // The audio mode this platform reports.
    static constexpr AudioModes_e kAudioMode = static_cast<AudioModes_e>(5);

    // Assigns only the slots whose answer must differ from zero, plus GetHandleTimeInfos, which
    // must also write its outputs. The other 71 rely on the stubs of the frame, so for example
    // GetMusicPitch answers 1.0 while GetMusicVolume answers 0.0. When giving a slot a new answer,
    // assign a function whose signature matches its row exactly, as the table is typed by the
    // list.
    void InitAPI() override;
};

// Defined in GLAPIAudio.cpp, where it starts as nullptr. InitAPI fills the table but does not set
// this pointer, so filling the slots is not enough to make it usable: it must be assigned
// separately before anything calls through it.
extern APIAudio* gpAPIAudio;
