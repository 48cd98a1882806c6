// The photo mode's HUD: the windows of the photo package bound by name, the
// sprite windows made at run time (shot flash, loading bar, accept and
// reject buttons), the three layouts, the four-cornered framing reticle, the
// shot flash, the visibility indicator and the staged web-rush colours. It
// also keeps the two photo screens and the screen object that shows or
// hides the whole photo HUD. A plain object, embedded in the photo module.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector4.h"

struct BaseArgs;

// The screen-object records start with the same three words.
struct PhotoScreenHeader {
    uint32_t muiScreen = 0;
    uint32_t muiTarget = 0xFFFFFFFFu;
    uint32_t muiReserved = 0;
};

// 0xBC7770C3: show or hide the screen object, its elements too or not.
struct PhotoScreenShow_MsgData {
    PhotoScreenHeader mHeader;
    uint32_t muiShow;
    uint32_t muiElementsToo;
};
static_assert(sizeof(PhotoScreenShow_MsgData) == 20);

// 0x95D311FA: move one window of the screen object.
struct PhotoScreenMove_MsgData {
    PhotoScreenHeader mHeader;
    uint32_t muiWindow;
    float mfX;
    float mfY;
    uint32_t muiAnimate;
    float mfTime;
};
static_assert(sizeof(PhotoScreenMove_MsgData) == 32);

class PhotoHUDManager {
public:
    static constexpr uint32_t kScreenObjectName = 0x91A570FF;
    static constexpr uint32_t kRootWindow = 0xCE761858;
    static constexpr uint32_t kReticleTLWindow = 0x15347D6A;
    static constexpr uint32_t kReticleTRWindow = 0xE8DD64DB;
    static constexpr uint32_t kReticleBLWindow = 0xBF6732AB;
    static constexpr uint32_t kReticleBRWindow = 0x0414C5B2;
    static constexpr uint32_t kRushIndicatorWindow = 0xC4D91E58;
    static constexpr uint32_t kRushCentreWindow = 0x4489ADBF;
    static constexpr uint32_t kStandbyHintWindow = 0x4E0BEFCB;
    static constexpr uint32_t kShotFrameWindow = 0x7E015FB4;
    static constexpr uint32_t kVisibilityIndicatorWindow = 0xF687D2FF;
    static constexpr uint32_t kStandbyWindow = 0x07DC6384;
    static constexpr uint32_t kThirdPersonLayout = 0x452FB7EA;
    static constexpr uint32_t kFirstPersonLayout = 0x2EDC07B6;
    static constexpr uint32_t kStagedWebRushLayout = 0x6BF97173;
    // Textures of the run-time sprites.
    static constexpr uint32_t kShotTexture = 0xEAF33963;
    static constexpr uint32_t kButtonTexture = 0xFE6816EB;
    // Parameter block: names of the two photo screens.
    static constexpr uint32_t kParamsName = 0x00E1A7C2;
    static constexpr size_t kParamReviewScreen = 12;
    static constexpr size_t kParamFeedbackScreen = 16;
    // Priority of the run-time sprite windows.
    static constexpr uint32_t kSpritePriority = 0;

    // To the screen object.
    static constexpr uint32_t kMsgScreenShow = 0xBC7770C3;
    static constexpr uint32_t kMsgScreenMove = 0x95D311FA;
    static constexpr float kReticleMoveTime = 0.5f;

    // The flash fades out in 1 / kShotFadeRate seconds.
    static constexpr float kShotFadeRate = 5.0f;
    // The indicator blinks yellow, then white.
    static constexpr float kIndicatorBlinkOn = 0.65f;
    static constexpr float kIndicatorBlinkPeriod = 1.3f;

    static const BXVector2 svHUDShotPosition;
    static const BXVector2 svHUDShotSize;
    static const BXVector4 svHUDShotColor;
    static const BXVector2 svHUDQuickShotPosition;
    static const BXVector2 svHUDQuickShotSize;
    static const BXVector2 svHUDReviewLoadingPosition;
    static const BXVector2 svHUDReviewLoadingSize;
    static const BXVector4 svHUDReviewLoadingColor;
    static const BXVector2 svHUDReviewAcceptPosition;
    static const BXVector2 svHUDReviewAcceptSize;
    static const BXVector4 svHUDReviewAcceptColor;
    static const BXVector2 svHUDReviewRejectPosition;
    static const BXVector2 svHUDReviewRejectSize;
    static const BXVector4 svHUDReviewRejectColor;
    static const BXVector4 skvFullyVisibleColor;
    static const BXVector4 skvNotVisibleColor;
    static const BXVector4 skvPartiallyVisibleColor;
    static constexpr float mfReticleDeltaXRatio = 0.75f;
    static constexpr float mfReticleDeltaYRatio = 0.75f;

    PhotoHUDManager();

    void Init();
    void InitFreePhotoHUD();
    void CreateReviewButtonHUD(HUD& button, const BXVector4& colour, const BXVector2& size, const BXVector2& position);
    void CreateReviewLoadingHUD();
    void ResetFreePhotoHUD();
    void DeInitFreePhotoHUD();

    void ShowStandbyHUD();
    void HideStandbyHUD() { mStandbyWindow.SetVisible(false); }
    // The scripted sequences show no standby hint.
    void HideStandbyHint() { mStandbyHint.SetVisible(false); }
    void UseFirstPersonHUD();
    void UseThirdPersonHUD();
    void UseTimedSequenceHUD();
    void ShowStagedWebrushHUD();
    void HideStagedWebrushHUD();
    void ShowStagedWebrushGameplayHUD();
    void HideStagedWebrushGameplayHUD();
    void ShowHudReticle(bool show);
    void SetHudReticleColor(const BXVector4& colour);
    void ResetReticleColor() { SetHudReticleColor(mReticleColour); }
    void SetStagedWebrushCenterColor(const BXVector4& colour) { mRushCentre.SetColor(colour, false); }
    void ReinitializeSetStagedWebrushCenterColor() { mRushCentre.SetColor(mRushCentreColour, false); }
    void SetStagedWebrushHUDIndicator(const BXVector4& colour) { mRushIndicator.SetColor(colour, false); }
    void SetReticlePosition(const BXVector2& min, const BXVector2& max, float xRatio, float yRatio);

    // The shot flash: start, advance, stop.
    void StartShotHUD();
    void UpdateShotHUD(float dt);
    void ShowShotFrame(bool show) { mShotFrame.SetVisible(show); }
    void HideShotFlash() { mShotWindow.SetVisible(false); }
    void StopShotHUD() { mbShotRunning = false; }
    void UpdateVisibilityIndicator(float dt, bool partial, bool full);

    void SendScreenShow(bool show, bool elementsToo) const;

    GameObjHandle GetScreenObject() const { return mhScreenObject; }
    GameObjHandle GetFeedbackScreen() const { return mhFeedbackScreen; }
    GameObjHandle GetReviewScreen() const { return mhReviewScreen; }
    bool IsFeedbackShown() const { return mbFeedbackShown; }
    void SetFeedbackShown(bool shown) { mbFeedbackShown = shown; }
    bool IsStandbyShown() const { return mbStandbyShown; }
    bool IsShotDone() const { return mbShotDone; }
    bool IsShotRunning() const { return mbShotRunning; }
    float GetIndicatorTimer() const { return mfIndicatorTimer; }
    const HUD& GetShotWindow() const { return mShotWindow; }
    const HUD& GetVisibilityIndicator() const { return mVisibilityIndicator; }
    const HUD& GetLoadingWindow() const { return mLoadingWindow; }
    const HUD& GetAcceptButton() const { return mAcceptButton; }
    const HUD& GetRejectButton() const { return mRejectButton; }

private:
    const BaseArgs* Params() const;
    static void ActivateLayout(uint32_t layout, bool on);
    void MoveCorner(uint32_t window, float x, float y) const;

    GameObjHandle mhScreenObject = kNoGameObjHandle;
    HUD mRoot;
    HUD mReticleTL;
    HUD mReticleTR;
    HUD mReticleBL;
    HUD mReticleBR;
    HUD mRushIndicator;
    HUD mRushCentre;
    BXVector2 mReticleTLPos;
    BXVector2 mReticleBRPos;
    BXVector4 mReticleColour;
    BXVector4 mRushCentreColour;
    // Follows the block if its data is replaced; null without the block.
    BaseArgs* const* mppParams = nullptr;
    GameObjHandle mhFeedbackScreen = kNoGameObjHandle;
    bool mbFeedbackShown = false;
    GameObjHandle mhReviewScreen = kNoGameObjHandle;
    HUD mStandbyHint;
    HUD mShotWindow;
    float mfShotTimer = 0.0f;
    bool mbShotDone = false;
    HUD mShotFrame;
    float mfShotFrameTimer = 0.0f;
    bool mbShotRunning = false;
    HUD mVisibilityIndicator;
    float mfIndicatorTimer = 0.0f;
    bool mbStandbyShown = false;
    AnimatedHUD mStandbyWindow;
    HUD mLoadingWindow;
    float mfLoadingValue = 0.0f;
    bool mbLoadingStarted = false;
    bool mbLoadingDone = false;
    HUD mAcceptButton;
    HUD mRejectButton;
};
