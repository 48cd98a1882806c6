// A button of the hero's fixture courses that sets a scenario going, as a
// level trigger would: on the press of its pad button it sends its message
// to the object it names, then fires its action list. Its record: the pad
// slot, the target's name, the message id (-1: none), the message's
// one-word payload and the name of an object whose handle is the payload
// instead (-1: none), then the action list. A slot word with the carrying
// bit answers its button only while the hero carries someone on his back,
// so that a set-down button leaves the same button to his other uses
// (the attack) the rest of the time.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleHeroCue : public BaseLogic {
public:
    static constexpr uint32_t kSlotOffset = 12;
    static constexpr uint32_t kTargetOffset = 16;
    static constexpr uint32_t kMessageOffset = 20;
    static constexpr uint32_t kWordOffset = 24;
    static constexpr uint32_t kPayloadObjectOffset = 28;
    static constexpr uint32_t kActionsOffset = 32;
    static constexpr uint32_t kNoMessage = 0xFFFFFFFFu;
    static constexpr uint32_t kWhileCarrying = 0x100;

    explicit SampleHeroCue(const BaseArgs* args);

    void Init() override;

    // The message and the actions, as on a press.
    void Fire();
    uint32_t GetFiredCount() const { return muiFired; }

    // Whether a slot word's button is pressed this frame and the cue
    // answers it now.
    static bool IsPressed(uint32_t slotWord);

private:
    void Update(float step);

    uint32_t muiFired = 0;
};
