// The game's phone: the computer menu opened from the pause menu. While it
// is open, cheat codes are listened for and subtitles are kept hidden; it
// closes on the back or start input, once it has been open for a moment.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Objects/Computer.h"

struct BaseArgs;

class Smartphone : public Computer {
public:
    // The phone's plain object, found by the pause control.
    static constexpr uint32_t kObjectName = 0xBF03921Cu;
    // From the pause menu: GameObjHandle of the requester.
    static constexpr uint32_t kMsgOpenPhone = 0x75ECC8F1u;
    static constexpr uint32_t kPackagePausableMask = 2;
    // Closing inputs are ignored this long after opening.
    static constexpr float kOpenDelay = 0.5f;
    static constexpr uint32_t kBackInputMask = 6;
    static constexpr uint32_t kStartInputMask = 7;
    static constexpr uint32_t kCheatSource = 0;
    static constexpr uint32_t kSubtitleManagerName = 0x55D262BBu;

    explicit Smartphone(const BaseArgs* args) : Computer(args) {}

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    void EnterActive(uint32_t previous) override;
    void UpdateActive(float dt) override;
    void ExitActive(uint32_t next) override;

    float GetOpenTimer() const { return mfOpenTimer; }

private:
    void Exit();
    void SetCheatDetection(bool on) const;
    void TellSubtitles(uint32_t id, bool value) const;

    float mfOpenTimer = 0.0f;
};

BaseObject* GLInstanciateSmartphone(const BaseArgs* args, uint32_t* first, uint32_t* second);
