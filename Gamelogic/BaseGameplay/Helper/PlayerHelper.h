// Points the player at something: once enabled (by an action or by the
// hero entering its zone) and after the player has dawdled long enough, it
// shows a button prompt; pressing the button turns the camera toward the
// helper's object for a short time, narrowing the field of view with
// distance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Camera/CameraManagerPOIDetails.h"

struct BaseArgs;

class PlayerHelper : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_WAITING = 0,
        STATE_SHOWING_HUD = 1,
        STATE_APPLY_POI = 2,
        STATE_DETECTING_HERO = 3,
        STATE_COUNT = 4,
    };
    static constexpr uint32_t kMainSlot = 0;
    static constexpr uint32_t kHeroSlot = 1;
    static constexpr uint32_t kSlotCount = 2;

    // Argument record.
    static constexpr size_t kArgZone = 12;          // u32 name hash, -1 none
    static constexpr size_t kArgShortWait = 16;     // u32, 1: short wait
    static constexpr size_t kArgAcceptedList = 20;  // action list
    static constexpr size_t kArgPromptList = 24;    // action list
    static constexpr size_t kArgEnterEnables = 28;  // u32
    static constexpr size_t kArgLeaveDisables = 32; // u32
    static constexpr uint32_t kNoZone = 0xFFFFFFFFu;

    static constexpr float kShortWait = 30.0f;
    static constexpr float kLongWait = 60.0f;
    static constexpr float kPromptTime = 5.0f;
    static constexpr float kApplyTime = 2.0f;

    // The prompt and the interaction-prompt object.
    static constexpr uint32_t kPromptPriority = 2;
    static constexpr uint32_t kPromptDisplayKind = 1;
    static constexpr uint32_t kPromptText = 0x5E61EA05;
    static constexpr uint32_t kPromptSecondText = 0xA9D32AEE;
    static constexpr uint32_t kPromptObjectName = 0xD67EA982;
    static constexpr uint32_t kMsgPromptShow = 0x4FA5942E;
    static constexpr uint32_t kPromptShowValue = 2;
    static constexpr uint32_t kMsgPromptHide = 0x5C5096DF;
    // The logic input of the interact button.
    static constexpr uint32_t kInputInteract = 57;

    // The point-of-interest request and its field of view: 35 degrees,
    // widening up to 60 degrees as the main camera comes within 5 m.
    static constexpr float kPOIPanSpeed = 5.0f;
    static constexpr float kPOINoFov = -1.0f;
    static constexpr float kPOIFovBlend = 0.25f;
    static constexpr float kPOIMaxDistanceSq = 2500.0f;
    static constexpr float kFovFar = 0.61086524f;
    static constexpr float kFovWidening = 0.43633235f;
    static constexpr float kFovDistanceScale = 0.00040404042f;
    static constexpr uint32_t kFovPriority = 10;
    static constexpr float kFovBlendIn = 0.25f;
    static constexpr float kFovBlendOut = 0.5f;

    static inline uint32_t smuiNbShowHudActive = 0;

    explicit PlayerHelper(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleAction(const ActionContext* context) override;

    bool IsEnabled() const { return mbEnabled; }
    float GetTimer() const { return mfTimer; }
    const CameraManagerPOIDetails& GetPOI() const { return mPOI; }

private:
    void UpdateWaiting(float dt);
    void EnterShowingHud(uint32_t previous);
    void UpdateShowingHud(float dt);
    void ExitShowingHud(uint32_t next);
    void EnterApplyPOI(uint32_t previous);
    void UpdateApplyPOI(float dt);
    void ExitApplyPOI(uint32_t next);
    void UpdateDetectingHero(float dt);
    bool IsPressed() const;

    GameObjHandle mhZone = kNoGameObjHandle;
    float mfTimer = 0.0f;
    float mfPromptTime = 0.0f;
    float mfWaitingTime = kLongWait;
    bool mbEnabled = false;
    CameraManagerPOIDetails mPOI;
};

BaseObject* GLInstanciatePlayerHelper(const BaseArgs* args, uint32_t* first, uint32_t* second);
