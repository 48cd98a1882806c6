// One voice-over request: an audio event spoken by a speaker object (at one
// of its bones), the object told when the line starts, is skipped or ends,
// the priority class and type taken from the event's mixing bus, the level
// time it was scheduled at, and the actions fired when it starts and ends.
// Copied by value into the manager's lists and into message payloads.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;
struct GLActionArgs;
template <class T>
struct GLArgArray;
template <class T>
struct GLArgBlockArray;

namespace Enums {
enum VOPriorityClass_e : uint32_t {
    VOPRIORITYCLASS_0 = 0,
    VOPRIORITYCLASS_1 = 1,
    VOPRIORITYCLASS_2 = 2,
    // Lines of this class are spoken by the player's object.
    VOPRIORITYCLASS_PLAYER = 3,
    VOPRIORITYCLASS_4 = 4,
    VOPRIORITYCLASS_COUNT = 5,
};
enum VOPriorityType_e : uint32_t {
    VOPRIORITYTYPE_0 = 0,
    VOPRIORITYTYPE_COUNT = 8,
};
} // namespace Enums

class VO {
public:
    static constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
    // The audio-object key of the whole speaker (no bone).
    static constexpr uint32_t kWholeObjectKey = 255;
    static constexpr uint32_t kFlagSkipped = 0x1;

    // To the speaker: the index of the variation it wants (u32, 0 when it
    // does not answer).
    static constexpr uint32_t kMsgSelectVariation = 0x786EF041;
    // To the second object, with the event hash: the line started, was
    // skipped. Its end comes as the sound's end message (153), forwarded.
    static constexpr uint32_t kMsgStarted = 0x17FFFAB8;
    static constexpr uint32_t kMsgSkipped = 0xA3E29FA3;

    VO() = default;
    // The action lists lie inside record (the argument record that holds
    // them); without a record there are no actions.
    VO(uint32_t event, GameObjHandle speaker, uint32_t value = kWholeObjectKey, GameObjHandle second = kNoGameObjHandle,
       const BaseArgs* record = nullptr, const GLArgBlockArray<GLActionArgs>* start = nullptr,
       const GLArgBlockArray<GLActionArgs>* end = nullptr);
    // The event is the variation the speaker chooses; with an empty list
    // nothing is set.
    VO(const GLArgArray<uint32_t>& variations, const BaseArgs& variationRecord, GameObjHandle speaker, uint32_t value,
       GameObjHandle second, const BaseArgs* record, const GLArgBlockArray<GLActionArgs>* start,
       const GLArgBlockArray<GLActionArgs>* end);

    void Init(uint32_t event, GameObjHandle speaker, uint32_t value, GameObjHandle second, const BaseArgs* record,
              const GLArgBlockArray<GLActionArgs>* start, const GLArgBlockArray<GLActionArgs>* end);

    // The event the speaker chooses from the list (inside record); -1 when
    // its index is past the list.
    static uint32_t SelectVariation(GameObjHandle speaker, const GLArgArray<uint32_t>& variations,
                                    const BaseArgs& record);

    // Starts the line with owner receiving the sound's end; false when it
    // could not play.
    bool Play(GameObjHandle owner);
    // Once: stops the sound, tells the second object, fires the end actions.
    void Skip();

    void FireStartActions() const;
    void FireEndActions() const;
    bool IsSkipped() const { return (muiFlags & kFlagSkipped) != 0; }
    // Same event and speaker.
    bool IsSameLine(const VO& other) const { return muiEvent == other.muiEvent && mhSpeaker == other.mhSpeaker; }

    // Seconds of level time now.
    static float LevelTime();

    AudioHandle mhAudio = kInvalidAudioHandle;
    uint32_t muiEvent = kNoEvent;
    GameObjHandle mhSpeaker = kNoGameObjHandle;
    GameObjHandle mhSecond = kNoGameObjHandle;
    uint32_t muiValue = kWholeObjectKey;
    Enums::VOPriorityClass_e meClass = Enums::VOPRIORITYCLASS_0;
    Enums::VOPriorityType_e meType = Enums::VOPRIORITYTYPE_0;
    uint8_t mucUnused = 0;
    float mfScheduledTime = 0.0f;
    uint32_t muiFlags = 0;
    const BaseArgs* mpActionRecord = nullptr;
    const GLArgBlockArray<GLActionArgs>* mpStartActions = nullptr;
    const GLArgBlockArray<GLActionArgs>* mpEndActions = nullptr;

private:
    void FireActions(const GLArgBlockArray<GLActionArgs>* list) const;
};
