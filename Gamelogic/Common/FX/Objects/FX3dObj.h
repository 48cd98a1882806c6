// A 3D effect object that fades in, holds and fades out, with an optional
// animation cue, action lists sent when it is shown and hidden, and two
// optional modules (material-animation chaining and world orientation)
// set up from its parameter blocks. The fade value decides the changes of
// phase; it is not applied to the object's opacity.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/Material/FXMatAnimChainingModule.h"
#include "Gamelogic/Common/FX/MovingObject/FXModuleWorldOrientation.h"

struct ActionContext;
struct BaseArgs;

class FX3dObj : public BaseLogic {
public:
    // Record fields.
    static constexpr size_t kArgFadeIn = 12;    // s; 0: full at once
    static constexpr size_t kArgHold = 16;      // s; 0: until told otherwise
    static constexpr size_t kArgFadeOut = 20;   // s
    static constexpr size_t kArgAnimation = 24; // an animation cue; -1 none
    static constexpr size_t kArgGroupMask = 28;
    static constexpr size_t kArgShowActions = 32;
    static constexpr size_t kArgHideActions = 36;
    static constexpr size_t kArgFollowTimeScale = 40;

    static constexpr uint32_t kGroupMask = 8;
    static constexpr uint32_t kAnimTreeName = 0xAC0AE35E;
    static constexpr uint32_t kCueNode = 0x5E26D394;

    static constexpr uint32_t kMsgReInit = 18;
    static constexpr uint32_t kMsgShow = 0x2E5C66D6;
    static constexpr uint32_t kMsgHide = 0x4CBDF288;
    static constexpr uint32_t kMsgFadeOut = 0x5AC44634;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgRestart = 0xACD3BB77;

    enum State_e : uint32_t { STATE_FADE_IN = 0, STATE_HOLD = 1, STATE_FADE_OUT = 2, STATE_COUNT = 3 };
    enum Slot_e : uint32_t { SLOT_STATES = 0, SLOT_MAT_ANIM = 1, SLOT_WORLD_ORIENTATION = 2, SLOT_COUNT = 3 };

    explicit FX3dObj(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetFade() const { return mfFade; }
    float GetPhaseTime() const { return mfTime; }
    const FXMatAnimChainingModule& GetMatAnimModule() const { return mMatAnim; }
    const FXModuleWorldOrientation& GetWorldOrientationModule() const { return mWorldOrientation; }

private:
    void Activate();
    void SendActions(size_t field) const;
    void Show();
    void Hide();
    void SetUpModules();
    void StopFollowingTimeScale();
    float ReadTime(size_t field) const;

    void EnterFadeIn(uint32_t previous);
    void UpdateFadeIn(float dt);
    void EnterFullVisibility(uint32_t previous);
    void UpdateFullVisibility(float dt);
    void EnterFadeOut(uint32_t previous);
    void UpdateFadeOut(float dt);
    void ExitFadeOut(uint32_t next);

    FXMatAnimChainingModule mMatAnim;
    FXModuleWorldOrientation mWorldOrientation;
    ResourceHandle mhAnimation = kNoResourceHandle;
    float mfTime = 0.0f;
    float mfFade = 0.0f;
};

BaseObject* GLInstanciateFX3dObj(const BaseArgs* args, uint32_t* first, uint32_t* second);
