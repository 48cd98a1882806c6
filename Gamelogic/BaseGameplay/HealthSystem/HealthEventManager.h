// Turns the hero's health level into an event (near death, weak, strong,
// normal): tells the hero, plays the event's looping sound on it and, near
// death, shows a prompt.
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class HealthEventManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgTriggerEvent = 0xC2D38681; // HealthTriggerData
    // To the hero, with the u32 event, each time an event switches on.
    static constexpr uint32_t kMsgHeroEvent = 0x08FDA142;
    // To the audio manager: may a bus play during a streaming load
    // {u32 bus, bool answer}; a paused sound to resume later {handle}.
    static constexpr uint32_t kMsgAudioMayPlay = 0x5AA0CDA7;
    static constexpr uint32_t kMsgAudioResumeLater = 0xEEFB654E;
    static constexpr uint32_t kNearDeathPromptString = 0xE0E92072;
    static constexpr uint32_t kPromptPriority = 1;
    // The near-death prompt needs a power state above this.
    static constexpr uint8_t kPromptMinPowerState = 1;

    // Construction arguments: the per-event records at 12; in each, at 24,
    // a self-relative link to the sound record, whose word at 12 names the
    // audio event (-1 silence).
    static constexpr size_t kEventsOffset = 12;
    static constexpr size_t kEventSoundLinkOffset = 24;
    static constexpr size_t kSoundEventOffset = 12;
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;

    // The playing sound stops with a linear fade.
    static constexpr ADAPIStopHandleType kStopWithFade = static_cast<ADAPIStopHandleType>(1);
    static constexpr float kSoundFadeOut = 0.5f;
    static constexpr uint32_t kTriggerFlags = 255;

    enum Event_e : uint32_t {
        EVENT_NEARDEATH = 0,
        EVENT_WEAK = 1,
        EVENT_STRONG = 2,
        EVENT_NORMAL = 3,
        EVENT_NONE = 4,
        EVENT_COUNT = 4,
    };

    struct HealthTriggerData {
        // Set: a request for the event already current does nothing.
        uint8_t mbIgnoreIfCurrent;
        uint32_t muiEvent;
    };

    using AudioMayPlay_MsgData = AudioUtil::BusQuery_MsgData;

    explicit HealthEventManager(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

    static inline uint32_t muiCurrentEvent = EVENT_NONE;
    static inline GameObjHandle smhHealthEventManagerHandle = kNoGameObjHandle;
    static constexpr StringHandle kNoHudString = 0xFFFFFFFFu;
    static inline StringHandle mhNearDeathWarningButtonHudString = kNoHudString;
    static inline AudioHandle smhCurrentActiveSound = kInvalidAudioHandle;

    using TriggerFn = void (HealthEventManager::*)(bool);
    static const TriggerFn smTriggerEventFunction[EVENT_COUNT];

private:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_COUNT = 1,
    };

    void TriggerEventInternal(const HealthTriggerData& trigger);
    void TriggerNearDeath(bool on);
    void TriggerWeak(bool on);
    void TriggerStrong(bool on);
    void TriggerNormal(bool on);
    void TriggerLevel(uint32_t event, bool on);
    void TriggerGenericEvents();
    void ActivateSound(uint32_t audioEvent);
    // The audio event of an event's sound record; kNoSound when missing.
    uint32_t SoundOf(uint32_t event) const;
};

BaseObject* GLInstanciateHealthEventManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
