// Schedules a voice-over line when fired, with a chance, then ignores
// firings for a random cooldown (until its timer fires or the level
// respawns).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class VOTrigger : public BaseLogic {
public:
    // Argument record.
    static constexpr size_t kBoneOffset = 12;        // u32 bone name hash on the speaker (-1 none)
    static constexpr size_t kChanceOffset = 24;      // f32: 0 never, 1 always
    static constexpr size_t kEventOffset = 36;       // u32 voice-over event id
    static constexpr size_t kSpeakerOffset = 44;     // u32 speaker name hash (-1 none)
    static constexpr size_t kMinCooldownOffset = 52; // f32 seconds
    static constexpr size_t kMaxCooldownOffset = 56; // f32 seconds

    static constexpr uint32_t kActionPlay = 0x0F9048F6;
    static constexpr uint32_t kActionConsumed = 0xF1639CB1;
    // A cooldown whose maximum is not above this (bits of 1e-6) is none.
    static constexpr uint32_t kCooldownThresholdBits = 0x358637BD;
    // User value of the cooldown timer.
    static constexpr uint32_t kTimerValue = 0;

    explicit VOTrigger(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool IsReady() const { return mbReady; }

private:
    void Play();
    float Arg(size_t offset) const;

    uint32_t muiTimer = 0;
    bool mbReady = true;
};

BaseObject* GLInstanciateVOTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
