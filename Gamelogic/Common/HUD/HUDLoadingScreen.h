// The full-screen loading screen: while a level section loads it shows the
// level's picture and name, a random tip among those the player's progress
// has unlocked (the pad leafs through them), a turning spinner and a
// loading text; then it waits for MENUSTART with a blinking text unless it
// was told not to wait. While it is up the game is paused, HUD-manager flag
// 9 is raised, the input mask is the loading layer and stereo 3D is off.
// The level flow talks to it only through messages.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class HUDLoadingScreen : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ENABLED = 1,
        STATE_LOADING = 2,
        STATE_PRESS_START = 3,
        STATE_COUNT = 4,
    };
    enum Mode_e : uint8_t {
        MODE_FIXED_PICTURE = 0,
        MODE_ACTION_TEXTURE = 1,
        MODE_NO_WAIT = 2,
        MODE_LEVEL = 3,
    };

    static constexpr uint32_t kMaxTips = 50;
    static constexpr uint32_t kHUDEntry = 3;
    static constexpr uint32_t kHUDManagerFlagKind = 9;
    static constexpr unsigned int kInputMask = 8;
    static constexpr unsigned int kInputMaskPriority = 13;
    static constexpr float kTipRepeat = 0.4f;
    static constexpr float kStickThreshold = 0.3f;
    static constexpr float kBlinkPeriod = 1.0f;
    static constexpr float kSpinnerPeriod = 1.5f;
    static constexpr float kFadeTime = 0.5f;
    static constexpr float kTipLineHeightScale = 1.2f;
    static constexpr float kNormalLineHeightScale = 1.0f;
    // Game levels that pick the fixed picture, and the one that never does.
    static constexpr uint32_t kLevelOwnPicture = 2;
    static constexpr uint32_t kFixedPictureLevelA = 54;
    static constexpr uint32_t kFixedPictureLevelB = 4;

    // Argument offsets of the two action lists.
    static constexpr uint32_t kArgActivateList = 12;
    static constexpr uint32_t kArgDeactivateList = 16;

    // Windows, strings and objects by name.
    static constexpr uint32_t kBackdropName = 0x59EA71BBu;
    static constexpr uint32_t kLoadingTextName = 0xBDC6BE92u;
    static constexpr uint32_t kPressStartTextName = 0x00581A67u;
    static constexpr uint32_t kSpinnerName = 0xAD75FF18u;
    static constexpr uint32_t kLowerBackdropName = 0xBD702BD0u;
    static constexpr uint32_t kPanelName = 0x4849A008u;
    static constexpr uint32_t kTipTextName = 0xC8AD00E1u;
    static constexpr uint32_t kLevelArtName = 0x6712222Du;
    static constexpr uint32_t kPanelFrameName = 0xF0377942u;
    static constexpr uint32_t kPictureName = 0x640CB420u;
    static constexpr uint32_t kLevelNameName = 0xFDCDA60Du;
    static constexpr uint32_t kLoadingStringName = 0x0A33DC46u;
    static constexpr uint32_t kPressStartStringName = 0x0EE4AAE6u;
    static constexpr uint32_t kPartnerName = 0xEC214D7Du;
    static constexpr uint32_t kSubtitleManagerName = 0x55D262BBu;
    // Data: a parameter-block resource with three blocks.
    static constexpr uint32_t kDataName = 0x3272B902u;
    static constexpr uint32_t kTipsBlock = 0x7711EC9Au;
    static constexpr uint32_t kLevelsBlock = 0x8FD73A8Au;
    static constexpr uint32_t kPicturesBlock = 0x86D95039u;
    // Textures and the fade curve.
    static constexpr uint32_t kFixedPictureTexture = 0xDC4012F1u;
    static constexpr uint32_t kStartupPictureTexture = 0x10449F71u;
    static constexpr uint32_t kLevelArtTexture = 0x0ED54F38u;
    static constexpr uint32_t kFadeCurve = 0xA167F329u;

    static constexpr uint32_t kMsgReloadActivate = 0x84C6F9F3u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgActivateB = 0x5DA32817u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu; // optional bool
    static constexpr uint32_t kMsgFinalDeactivate = 0xC9E54A0Du;
    static constexpr uint32_t kMsgIsLoading = 0x4BE96FA2u; // bool out
    static constexpr uint32_t kMsgStartupMode = 0x54FD3C85u;
    static constexpr uint32_t kMsgNoWait = 0xC5E02BAFu;
    static constexpr uint32_t kMsgFixedPicture = 0x96ED4981u;
    // To the subtitle manager: {bool loading}.
    static constexpr uint32_t kMsgSubtitleLoading = 0xBEA2F4C2u;
    // To the section level control when the screen goes.
    static constexpr uint32_t kMsgLevelControlGo = 0xBE3B5523u;
    static constexpr uint32_t kFinalDelayFrames = 4;

    static constexpr uint32_t kActionBackdropTexture = 0xAB7798B9u; // {u32 wide, u32 narrow}
    static constexpr uint32_t kActionIgnored = 0xE5043F83u;

    explicit HUDLoadingScreen(const BaseArgs* args);
    ~HUDLoadingScreen() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Activate();
    void Deactivate();
    void FinalDeactivate();

    void PreUpdateEnabled(float) {}
    void EnterEnabledLoading(uint32_t other);
    void UpdateEnabledLoading(float dt);
    void EnterEnabledPressStart(uint32_t other);
    void UpdateEnabledPressStart(float dt);
    void ExitEnabledPressStart(uint32_t next);

    void FillProgressionInfo();
    void FillTipsList();
    void HandleCommentScrolling(float dt);

    // Whether the screen is loading or waiting (state 2 or 3 ahead).
    bool IsLoading() const;
    uint32_t GetTipCount() const { return muiTipCount; }
    uint32_t GetCurrentTip() const { return muiCurrentTip; }
    StringHandle GetTip(uint32_t index) const { return index < muiTipCount ? mahTips[index] : 0; }
    ResourceHandle GetPicture() const { return mhPicture; }
    uint8_t GetMode() const { return mucMode; }
    bool IsStartupMode() const { return mbStartupMode; }
    bool IsFixedPicture() const { return mbFixedPicture; }

    // The held flags and mask, 0xFFFFFFFF when not held.
    static constexpr unsigned int kNotHeld = 0xFFFFFFFFu;
    unsigned int GetPauseFlag() const { return muiPauseFlag; }
    unsigned int GetHUDFlag() const { return muiHUDFlag; }
    unsigned int GetInputMaskKey() const { return muiInputMaskKey; }

private:
    uint32_t StateAhead() const;
    void FireList(uint32_t offset) const;
    void TellSubtitles(bool loading) const;
    void SetTip(uint32_t index);
    void UnloadPicture();
    void UsePicture(uint32_t textureName);
    void UpdatePicture();
    const BaseArgs* Block(uint32_t name) const;

    HUD mBackdrop;
    HUD mLoadingText;
    HUD mPressStartText;
    AnimatedHUD mSpinner;
    StringHandle mhLoadingString = 0;
    StringHandle mhPressStartString = 0;
    unsigned int muiPauseFlag = kNotHeld;
    unsigned int muiHUDFlag = kNotHeld;
    unsigned int muiInputMaskKey = kNotHeld;
    GameObjHandle mhPartner = kNoGameObjHandle;
    HUD mLowerBackdrop;
    bool mbBlinkShown = false;
    float mfTimer = 0.0f;
    uint8_t mucMode = MODE_LEVEL;
    uint32_t muiCurrentTip = 0;
    uint32_t muiFirstTip = 0;
    uint32_t muiTipCount = 0;
    StringHandle mahTips[kMaxTips] = {};
    float mfTipRepeat = 0.0f;
    ResourceHandle mhData = kNoResourceHandle;
    ResourceHandle mhPicture = kNoResourceHandle;
    bool mbPictureShown = false;
    HUD mPanel;
    HUD mTipText;
    HUD mLevelArt;
    AnimatedHUD mPanelFrame;
    AnimatedHUD mPictureWindow;
    HUD mLevelName;
    bool mbFixedPicture = false;
    bool mbStartupMode = false;
    bool mbPictureLoaded = false;
    bool mbPanelFadedIn = false;
    // The texture an action put on the backdrop, released at the end.
    ResourceHandle mhBackdropTexture = kNoResourceHandle;
};

BaseObject* GLInstanciateHUDLoadingScreen(const BaseArgs* args, uint32_t* first, uint32_t* second);
