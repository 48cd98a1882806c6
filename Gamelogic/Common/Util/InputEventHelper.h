// Turns button presses into messages for up to ten registered listeners. A
// press is reported at once; holding a repeatable input far enough reports
// it again after a first cool-down and then at a shorter one. A listener
// that clears an event's continue flag hears no more events in that update.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class InputEventHelper : public BaseLogic {
public:
    static constexpr uint32_t kMsgAddListener = 0x0DBACE42;
    static constexpr uint32_t kMsgRemoveListener = 0x159BE13D;
    static constexpr uint32_t kMsgInputEvent = 0x0C844A2F;
    static constexpr uint32_t kListenerCount = 10;
    static constexpr uint32_t kWatchedInputCount = 13;
    static constexpr uint32_t kRepeatableInputCount = 2;
    static constexpr float kPressCoolDown = 0.3f;
    static constexpr float kRepeatCoolDown = 0.15f;
    static constexpr float kRepeatThreshold = 0.65f;
    static constexpr uint32_t kInputMask = 4;

    static const uint32_t suiInputsToListen[kWatchedInputCount];
    static const uint32_t suiRepeatableInputs[kRepeatableInputCount];

    // What a listener receives with kMsgInputEvent.
    struct Event {
        uint32_t muiInput;
        float mfValue;
        uint8_t mbContinue;
    };

    explicit InputEventHelper(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    struct WatchedInput {
        uint32_t muiInput;
        float mfCoolDown;
        uint8_t mbRepeat;
    };

    void Update(float step);
    void AddListener(GameObjHandle listener);
    // Frees every slot of the listener; with none left the helper idles.
    void RemoveListener(GameObjHandle listener);
    void Broadcast(uint32_t input, float value);

    GameObjHandle mhListeners[kListenerCount];
    uint16_t muiAcceptMask = 0;
    WatchedInput mInputs[kWatchedInputCount];
};
