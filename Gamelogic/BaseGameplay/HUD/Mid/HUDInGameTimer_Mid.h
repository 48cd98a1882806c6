// The countdown clock (entry 28 of the HUD manager's table), bound by
// action to a timer object whose time it shows as minutes and seconds; it
// lingers a moment after the timer lets it go.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDInGameTimer_Mid : public BaseHUDElement {
public:
    static constexpr uint32_t kHUDEntry = 28;
    static constexpr uint32_t kElementSlot = 1;
    static constexpr uint32_t kBaseWindowName = 0x4CCA169Fu;
    static constexpr float kLingerTime = 2.0f;
    static constexpr float kNoTime = -1.0f;

    static constexpr uint32_t kActionBind = 0x7E94F819u; // the acting object is the timer
    static constexpr uint32_t kActionUnbind = 0x5D9CA7BCu;
    static constexpr uint32_t kMsgGetTime = 0xF683CCB0u; // f32 seconds out

    explicit HUDInGameTimer_Mid(const BaseArgs* args);
    ~HUDInGameTimer_Mid() override;

    void PostInit() override;
    void Init() override;
    uint32_t HandleAction(const ActionContext* context) override;
    void UpdateImp(float dt) override;

    GameObjHandle GetTimerObject() const { return mhTimerObject; }
    float GetShownTime() const { return mfShownTime; }

private:
    void ShowTime();

    GameObjHandle mhTimerObject = kNoGameObjHandle;
    float mfShownTime = kNoTime;
    float mfLingerTime = 0.0f;
};

BaseObject* GLInstanciateHUDInGameTimer_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
