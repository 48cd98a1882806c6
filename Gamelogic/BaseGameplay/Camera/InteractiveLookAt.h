// Lets the player look at something on request: a data action arms it with
// a point of interest; it shows a button prompt, and while the player holds
// the interact button the point (and, where the hero allows it, an override
// camera) is applied through the camera manager. One instance per level.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Camera/CameraManagerPOIDetails.h"

class InteractiveLookAt : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_WAITING = 0,
        STATE_SHOWING_HUD = 1,
        STATE_APPLYING = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kActionStart = 0x6ECDF010;
    static constexpr uint32_t kActionStop = 0xC645B4F8;
    static constexpr size_t kActionFieldDuration = 72;
    static constexpr size_t kActionFieldOverrideCamera = 76;
    static constexpr size_t kActionFieldStopNow = 12;
    // Questions of the hero's combat: a byte answer.
    static constexpr uint32_t kMsgIsShowingPrompt = 0x544A240F;
    static constexpr uint32_t kMsgIsApplying = 0x596AA8C3;
    // To the hero: may a camera take over (byte answer).
    static constexpr uint32_t kMsgHeroAllowsCamera = 0xE86CEE30;
    // The interaction-prompt object and its messages.
    static constexpr uint32_t kPromptObjectName = 0xD67EA982;
    static constexpr uint32_t kMsgPromptShow = 0x4FA5942E;
    static constexpr uint32_t kPromptShowValue = 2;
    static constexpr uint32_t kMsgPromptHide = 0x5C5096DF;
    static constexpr uint32_t kPromptPriority = 7;
    static constexpr uint32_t kPromptDisplayKind = 1;
    static constexpr uint32_t kPromptText = 0x5E61EA05;
    static constexpr uint32_t kPromptSecondText = 0xA9D32AEE;
    // The logic input of the interact button.
    static constexpr uint32_t kInputInteract = 0x39;
    // Applying lasts at least this long before a release counts.
    static constexpr float kMinApplyTime = 2.0f;
    static constexpr float kUnlimited = 3.4028235e38f;
    static constexpr uint32_t kOverridePriority = 10;
    static constexpr uint32_t kOverrideLayer = 0;
    // Parameter block of the object looked at: action lists fired when the
    // look starts and stops being applied.
    static constexpr uint32_t kLookAtBlockType = 0x48750A08;
    static constexpr size_t kBlockStartActions = 12;
    static constexpr size_t kBlockStopActions = 16;

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

    explicit InteractiveLookAt(const BaseArgs* args);
    ~InteractiveLookAt() override;

    void PostInit() override {}
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void CheckOverwriteCamValidity();

    // What tests read back.
    const CameraManagerPOIDetails& GetPOI() const { return mPOI; }
    GameObjHandle GetOverrideCamera() const { return mhOverrideCamera; }
    float GetDuration() const { return mfDuration; }
    bool IsStopRequested() const { return mbStopRequested != 0; }

private:
    void EnterWaiting(uint32_t previous);
    void EnterShowingHud(uint32_t previous);
    void UpdateShowingHud(float dt);
    void ExitShowingHud(uint32_t next);
    void EnterApplyPOI(uint32_t previous);
    void UpdateApplyPOI(float dt);
    void ExitApplyPOI(uint32_t next);
    void Start(const ActionContext& context);
    void Stop(const BaseArgs& action);
    void FireLookAtActions(size_t listField) const;
    static CameraManagerPOIDetails DefaultPOI();

    GameObjHandle mhSelf;
    GameObjHandle mhOverrideCamera = kNoGameObjHandle;
    float mfDuration = kUnlimited;
    CameraManagerPOIDetails mPOI;
    uint8_t mbStopRequested = 0;
    float mfTotalTimer = 0.0f;
    float mfApplyTimer = 0.0f;
    // This object owns smhMyHandle; a duplicate kills itself.
    bool mbIsTheInstance = false;
};
