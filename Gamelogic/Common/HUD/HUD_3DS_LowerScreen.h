// The touch-screen panel of play: one contextual action at a time, a label
// and for some actions an overlay that pulses over the panel. A new action
// shows only after the current one has been up for the hold time, through
// the panel's outro and intro. The panel hides during cutscenes, pauses,
// the hero's death and while its hide counter is raised; a touch fires the
// shown action's list.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUD_3DS_LowerScreen : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_WAITING = 3,
        STATE_COUNT = 4,
    };
    enum Direction_e : uint32_t {
        DIRECTION_FROM_LEFT = 0,
        DIRECTION_FROM_RIGHT = 1,
        DIRECTION_FROM_BELOW = 2,
        DIRECTION_FROM_ABOVE = 3,
        DIRECTION_FADE = 4,
    };

    // Arguments.
    static constexpr uint32_t kArgMainWindow = 12;
    static constexpr uint32_t kArgAnimated = 16;
    static constexpr uint32_t kArgDirection = 20;
    static constexpr uint32_t kArgDuration = 24;
    static constexpr uint32_t kArgDelay = 28;
    static constexpr uint32_t kArgEntries = 32;
    static constexpr uint32_t kArgHoldTime = 36;
    static constexpr uint32_t kArgLabelWindow = 40;
    static constexpr uint32_t kArgOverlayWindow = 44;
    // Fields of an action entry.
    static constexpr uint32_t kEntryAction = 12;
    static constexpr uint32_t kEntryLabel = 16;
    static constexpr uint32_t kEntryOverlay = 20;
    static constexpr uint32_t kEntryActions = 24;

    // Messages.
    static constexpr uint32_t kMsgRequestAction = 0x4FA5942Eu; // {u32 action}
    static constexpr uint32_t kMsgDefaultAction = 0x5C5096DFu;
    static constexpr uint32_t kMsgCutsceneHide = 0x4CBDF288u;
    static constexpr uint32_t kMsgDeathTransition = 0x7EA38781u;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961u;
    static constexpr uint32_t kMsgCutsceneShow = 0x2E5C66D6u;
    static constexpr uint32_t kMsgOverlayIn = 0xC6CD5FE5u;
    static constexpr uint32_t kMsgOverlayOut = 0x5CCFF3E8u;
    static constexpr uint32_t kMsgHideMore = 0x623BF46Du;
    static constexpr uint32_t kMsgHideLess = 0x27F0C925u;
    static constexpr uint32_t kMsgGetTransitionTime = 0xDD15FC88u; // {u32* out}
    // Actions.
    static constexpr uint32_t kActionShow = 0x5D1D4B4Bu;
    static constexpr uint32_t kActionHide = 0x950CC8CCu;
    static constexpr uint32_t kActionTouched = 0xCB3DAC83u;

    // The action that waits for the hero's progression, and the power
    // states that keep it off.
    static constexpr uint32_t kProgressionAction = 5;
    static constexpr uint8_t kPowerStateNone = 0;
    static constexpr uint8_t kPowerStateBlocked = 3;
    // Shown with the panel.
    static constexpr uint32_t kFrameWindowName = 0xBE24E13Du;
    static constexpr float kMinimumHold = 0.2f;
    static constexpr float kOverlayInTime = 0.15f;
    static constexpr float kOverlayOutTime = 0.1f;
    static constexpr uint32_t kSlideFlags = AnimatedHUD::kFlagTranslation | AnimatedHUD::kFlagColor |
                                            AnimatedHUD::kFlagAlphaOnly | AnimatedHUD::kFlagToChildren;
    static constexpr uint32_t kFadeFlags = AnimatedHUD::kFlagColor | AnimatedHUD::kFlagAlphaOnly |
                                           AnimatedHUD::kFlagToChildren;
    // The overlay pulses while it is shown.
    static constexpr uint32_t kPulseFlags = kFadeFlags | AnimatedHUD::kFlagLoop | AnimatedHUD::kFlagPingPong;
    static constexpr unsigned int kPackagePauseMask = 2;
    // Group bits of the panel; 0x8 lets the cutscene player hide it.
    static constexpr unsigned int kGroupBits = 0x1008008;

    explicit HUD_3DS_LowerScreen(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetDisplayedAction() const { return muiDisplayedAction; }
    uint32_t GetRequestedAction() const { return muiRequestedAction; }
    bool IsOverlayActive() const { return mbOverlayActive; }
    bool IsOverlayShown() const { return mbOverlayShown; }
    int32_t GetHideCounter() const { return miHideCounter; }

private:
    // The entry of the action, or null.
    const BaseArgs* FindEntry(uint32_t action) const;
    const BaseArgs* FirstEntry() const;
    bool IsAnimated() const;
    float Duration() const;
    // The action waits for the hero's progression.
    bool IsHeldBack(uint32_t action) const;
    // A cutscene, a pause or the hide counter keeps the panel away.
    bool MustHide() const;
    void ChangeAction(uint32_t action);
    void SetAnimParams(bool outro);
    void OverlayIn();
    void OverlayOut();
    void Show();
    void Hide();
    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterOutro(uint32_t previous);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);
    void UpdateWaiting(float dt);

    AnimatedHUD mMain;
    AnimatedHUD mOverlay;
    BXVector2 mvHome{0.0f, 0.0f};
    HUD mLabel;
    uint32_t muiDisplayedAction = 0;
    uint32_t muiRequestedAction = 0;
    float mfHoldTimer = 0.0f;
    bool mbReIntroPending = false;
    bool mbWaitingPending = false;
    bool mbOverlayActive = false;
    bool mbOverlayShown = false;
    int32_t miHideCounter = 0;
};

BaseObject* GLInstanciateHUD_3DS_LowerScreen(const BaseArgs* args, uint32_t* first, uint32_t* second);
