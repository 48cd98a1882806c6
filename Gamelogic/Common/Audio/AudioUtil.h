// The functions every game audio class starts its sounds through: an audio
// event on an object or at a position, voice-overs, grunts, game
// parameters, music changes and the reset of all level audio. Every trigger
// applies the load-time pause rule: a sound started while a level streams
// in asks the audio manager object whether its mixing bus may play; when it
// may not, it is paused at once and handed to that object, which resumes it
// at the next level respawn.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class BXVector3;
struct BaseArgs;
struct TriggerAudioEventActionArgs;
struct PlayVOActionArgs;
struct StopVOsActionArgs;
struct PlayGruntVOsActionArgs;
struct SetAudioVariableActionArgs;
struct MusicStateActionArgs;

class AudioUtil {
public:
    static constexpr AudioHandle kNoAudioHandle = kInvalidAudioHandle;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // The audio-object key of the whole object (no bone).
    static constexpr uint32_t kWholeObjectKey = 255;
    // The bone voices come from on the hero and other 3D objects.
    static constexpr uint32_t kVoiceBone = 0xA710E6BB;

    // To the audio manager object: may the bus play during this load?
    static constexpr uint32_t kMsgBusQuery = 0x5AA0CDA7;
    // To the audio manager object: {AudioHandle} paused during a load.
    static constexpr uint32_t kMsgPausedDuringLoad = 0xEEFB654E;
    struct BusQuery_MsgData {
        uint32_t muiBus;
        uint8_t mucAllowed; // 1: the bus may play
    };

    // -1 when the object is -1 or killed or the event is -1.
    static AudioHandle TriggerAudioEvent(ResourceHandle event, GameObjHandle object, uint32_t key, GameObjHandle owner,
                                         uint32_t postFlags);
    // The same for the audio event resource of that name hash.
    static AudioHandle TriggerAudioEventByName(uint32_t eventNameHash, GameObjHandle object, uint32_t key,
                                               GameObjHandle owner = kNoGameObjHandle, uint32_t postFlags = 0);
    // At a position; the orientation defaults to unit Y. -1 without a
    // position.
    static AudioHandle TriggerAudioEvent(ResourceHandle event, const BXVector3* position, const BXVector3* orientation,
                                         GameObjHandle owner, uint32_t postFlags);

    // Action bodies; actor is the object the action acts for.
    static AudioHandle TriggerAudioEvent(const TriggerAudioEventActionArgs& args, GameObjHandle actor);
    static void PlayVO(const PlayVOActionArgs& args, GameObjHandle actor);
    static void StopVOs(const StopVOsActionArgs& args, GameObjHandle actor);
    static void PlayGruntVOs(const PlayGruntVOsActionArgs& args, GameObjHandle actor);
    static void SetAudioVariable(const SetAudioVariableActionArgs& args, GameObjHandle actor);
    static void EnableMusic(const MusicStateActionArgs& args);
    static void DisableMusic(const MusicStateActionArgs& args);
    static void ClearMusics();

    static void SetAudioVariable(uint32_t id, float value, float rampSeconds, ADAPICurveInterpolation curve,
                                 GameObjHandle object, uint32_t key);
    // 0 to 9 map to the same curve; any other value is linear.
    static ADAPICurveInterpolation FindCurveInterpolationType(uint32_t curve);
    static void SetReverbCollisionFlags(uint32_t flags);
    // Music, ambiances and every voice-over, in this order.
    static void ResetAllCues();

    // The load-time pause rule for a sound just started with the event.
    static void ApplyLoadTimePauseRule(AudioHandle sound, ResourceHandle event);

    // Fires the action list at that offset of the record; a list that does
    // not lie inside the record is ignored.
    static void FireActionList(const BaseArgs* record, uint32_t offset);
    // Sends the message at once in the single-threaded part of the frame;
    // posts it (a copy of size bytes) from a constructor, an
    // initialisation or another thread.
    static void SendOrPost(GameObjHandle target, uint32_t id, void* data, uint32_t size);
    // A draw of the game's shared generator in [0, 1].
    static float DrawUnit();

    // The named object (any type), or fallback for -1.
    static GameObjHandle NamedObjectOr(uint32_t nameHash, GameObjHandle fallback);

    // The AudioManager object; -1 while there is none.
    static inline GameObjHandle smhAudioManager = kNoGameObjHandle;
};
