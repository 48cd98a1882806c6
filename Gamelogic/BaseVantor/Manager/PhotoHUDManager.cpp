/*
 * Binds, creates and steers the HUD windows of the photo mode. Init looks up the screen object and
 * the named windows, and has to run before the reticle, rush and indicator calls, which work on
 * what it bound. InitFreePhotoHUD makes the sprite windows and DeInitFreePhotoHUD destroys them.
 * Changes go out by three routes: directly through the HUD members, by messages to the screen
 * object, and by switching layouts through gpAPIHUD. A shot flash runs from StartShotHUD through
 * repeated UpdateShotHUD calls until IsShotDone; hiding and stopping it is left to the caller.
 */
#include "Gamelogic/BaseVantor/Manager/PhotoHUDManager.h"

#include <algorithm>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"

// The fourth component of a colour is its alpha. The flash takes only the first three from
// svHUDShotColor and works out its own alpha.
const BXVector2 PhotoHUDManager::svHUDShotPosition(0.0f, 0.0f);
const BXVector2 PhotoHUDManager::svHUDShotSize(1.0f, 1.0f);
const BXVector4 PhotoHUDManager::svHUDShotColor(1.0f, 1.0f, 1.0f, 1.0f);
const BXVector2 PhotoHUDManager::svHUDQuickShotPosition(0.0f, 0.0f);
const BXVector2 PhotoHUDManager::svHUDQuickShotSize(1.0f, 1.0f);
const BXVector2 PhotoHUDManager::svHUDReviewLoadingPosition(0.71f, 0.8f);
const BXVector2 PhotoHUDManager::svHUDReviewLoadingSize(0.15f, 0.03f);
const BXVector4 PhotoHUDManager::svHUDReviewLoadingColor(0.2f, 0.2f, 0.7f, 1.0f);
const BXVector2 PhotoHUDManager::svHUDReviewAcceptPosition(0.7f, 0.8f);
const BXVector2 PhotoHUDManager::svHUDReviewAcceptSize(0.03f, 0.03f);
const BXVector4 PhotoHUDManager::svHUDReviewAcceptColor(0.2f, 0.8f, 0.2f, 1.0f);
const BXVector2 PhotoHUDManager::svHUDReviewRejectPosition(0.75f, 0.8f);
const BXVector2 PhotoHUDManager::svHUDReviewRejectSize(0.03f, 0.03f);
const BXVector4 PhotoHUDManager::svHUDReviewRejectColor(0.8f, 0.2f, 0.2f, 1.0f);
const BXVector4 PhotoHUDManager::skvFullyVisibleColor(0.0f, 1.0f, 0.5f, 1.0f);
const BXVector4 PhotoHUDManager::skvNotVisibleColor(1.0f, 1.0f, 1.0f, 1.0f);
const BXVector4 PhotoHUDManager::skvPartiallyVisibleColor(1.0f, 1.0f, 0.2f, 1.0f);

PhotoHUDManager::PhotoHUDManager()
{
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kParamsName);
    if (resource == kNoResourceHandle)
        return;
    GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    mppParams = block != nullptr ? &block->mpData : nullptr;
}

// Null when the block was not found or holds no data at the moment, so callers test the result and
// ask again rather than keep it.
const BaseArgs* PhotoHUDManager::Params() const
{
    return mppParams != nullptr ? *mppParams : nullptr;
}

void PhotoHUDManager::Init()
{
    mhScreenObject = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kScreenObjectName);
    mRoot.Init(kRootWindow);
    mReticleTL.Init(kReticleTLWindow);
    mReticleTR.Init(kReticleTRWindow);
    mReticleBL.Init(kReticleBLWindow);
    mReticleBR.Init(kReticleBRWindow);
    ShowHudReticle(false);
    mRushIndicator.Init(kRushIndicatorWindow);
    mRushCentre.Init(kRushCentreWindow);
    mStandbyHint.Init(kStandbyHintWindow);
    mShotFrame.Init(kShotFrameWindow);
    mVisibilityIndicator.Init(kVisibilityIndicatorWindow);
    // The resting look is read before anything recolours the windows, for ResetReticleColor and
    // ReinitializeSetStagedWebrushCenterColor to restore. The top-left corner's colour stands for
    // all four corners.
    mReticleTLPos = mReticleTL.GetPos();
    mReticleBRPos = mReticleBR.GetPos();
    mReticleColour = mReticleTL.GetColor();
    mRushCentreColour = mRushCentre.GetColor();
    mStandbyWindow.Init(kStandbyWindow);
}

void PhotoHUDManager::InitFreePhotoHUD()
{
    const BaseArgs* params = Params();
    // Without parameters both screen handles keep their earlier value, at first kNoGameObjHandle,
    // and the sprites are still made.
    if (params != nullptr) {
        const uint32_t review = params->ReadField<uint32_t>(kParamReviewScreen, 0);
        const uint32_t feedback = params->ReadField<uint32_t>(kParamFeedbackScreen, 0);
        mhReviewScreen = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, review);
        mhFeedbackScreen = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, feedback);
    }
    // The run-time sprites stay hidden until a shot or a review shows them.
    mShotWindow.Create(kSpritePriority);
    mShotWindow.SetVisible(false);
    if (gpAPIResource != nullptr)
        mShotWindow.SetTexture(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kShotTexture));
    mShotWindow.SetSize(svHUDShotSize);
    mShotWindow.SetPos(svHUDShotPosition);
    CreateReviewLoadingHUD();
    CreateReviewButtonHUD(mAcceptButton, svHUDReviewAcceptColor, svHUDReviewAcceptSize, svHUDReviewAcceptPosition);
    CreateReviewButtonHUD(mRejectButton, svHUDReviewRejectColor, svHUDReviewRejectSize, svHUDReviewRejectPosition);
}

void PhotoHUDManager::CreateReviewButtonHUD(HUD& button, const BXVector4& colour, const BXVector2& size,
                                            const BXVector2& position)
{
    button.Create(kSpritePriority);
    button.SetVisible(false);
    if (gpAPIResource != nullptr)
        button.SetTexture(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kButtonTexture));
    button.SetColor(colour, false);
    button.SetSize(size);
    button.SetPos(position);
}

// The bar shares the buttons' setup but starts with no width or height, in step with a loading
// value of 0.
void PhotoHUDManager::CreateReviewLoadingHUD()
{
    mfLoadingValue = 0.0f;
    CreateReviewButtonHUD(mLoadingWindow, svHUDReviewLoadingColor, BXVector2(0.0f, 0.0f), svHUDReviewLoadingPosition);
}

// Clears flags and timers only. No window is touched, so a flash still on screen stays there until
// HideShotFlash.
void PhotoHUDManager::ResetFreePhotoHUD()
{
    mbShotDone = false;
    mbShotRunning = false;
    mbStandbyShown = false;
    mbFeedbackShown = false;
    mbLoadingStarted = false;
    mbLoadingDone = false;
    mfShotTimer = 0.0f;
    mfShotFrameTimer = 0.0f;
    mfIndicatorTimer = 0.0f;
    mfLoadingValue = 0.0f;
}

void PhotoHUDManager::DeInitFreePhotoHUD()
{
    mShotWindow.Destroy();
    mLoadingWindow.Destroy();
    mAcceptButton.Destroy();
    mRejectButton.Destroy();
}

void PhotoHUDManager::SendScreenShow(bool show, bool elementsToo) const
{
    // The empty braces leave the header at its default words. The record is a local, so the
    // receiver must not keep its address.
    PhotoScreenShow_MsgData record{{}, show ? 1u : 0u, elementsToo ? 1u : 0u};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhScreenObject, nullptr, kMsgScreenShow, &record);
}

void PhotoHUDManager::ShowStandbyHUD()
{
    SendScreenShow(true, true);
    // HideStandbyHUD does not clear this flag, only ResetFreePhotoHUD does: it tells that the
    // standby HUD was shown since the last reset.
    mbStandbyShown = true;
    mStandbyWindow.SetVisible(true);
}

// Also takes the name of a single window, as the staged web-rush gameplay calls do.
void PhotoHUDManager::ActivateLayout(uint32_t layout, bool on)
{
    if (gpAPIHUD != nullptr)
        gpAPIHUD->Activate(gpAPIHUD->FindHUDWndFromCRC(layout), on);
}

void PhotoHUDManager::UseFirstPersonHUD()
{
    ActivateLayout(kThirdPersonLayout, false);
    ActivateLayout(kFirstPersonLayout, true);
    ActivateLayout(kStagedWebRushLayout, false);
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
}

void PhotoHUDManager::UseThirdPersonHUD()
{
    ActivateLayout(kThirdPersonLayout, true);
    ActivateLayout(kFirstPersonLayout, false);
    ActivateLayout(kStagedWebRushLayout, false);
}

// Leaves the staged web-rush layout as it is, so that one is switched separately by
// ShowStagedWebrushHUD and HideStagedWebrushHUD.
void PhotoHUDManager::UseTimedSequenceHUD()
{
    ActivateLayout(kThirdPersonLayout, false);
    ActivateLayout(kFirstPersonLayout, false);
}

void PhotoHUDManager::ShowStagedWebrushHUD()
{
    ActivateLayout(kStagedWebRushLayout, true);
}

void PhotoHUDManager::HideStagedWebrushHUD()
{
    ActivateLayout(kStagedWebRushLayout, false);
}

void PhotoHUDManager::ShowStagedWebrushGameplayHUD()
{
    ActivateLayout(kRushIndicatorWindow, true);
    ActivateLayout(kRushCentreWindow, true);
}

void PhotoHUDManager::HideStagedWebrushGameplayHUD()
{
    ActivateLayout(kRushIndicatorWindow, false);
    ActivateLayout(kRushCentreWindow, false);
}

void PhotoHUDManager::ShowHudReticle(bool show)
{
    // Pointers in the list make the loop change the members themselves and not copies of them.
    for (HUD* corner : {&mReticleTL, &mReticleTR, &mReticleBL, &mReticleBR})
        corner->SetVisible(show);
}

void PhotoHUDManager::SetHudReticleColor(const BXVector4& colour)
{
    for (HUD* corner : {&mReticleTL, &mReticleTR, &mReticleBL, &mReticleBR})
        corner->SetColor(colour, false);
}

// Asks the screen object for an animated move instead of setting the position on the HUD member;
// without gpAPILogic the corner stays put.
void PhotoHUDManager::MoveCorner(uint32_t window, float x, float y) const
{
    PhotoScreenMove_MsgData record{{}, window, x, y, 1u, kReticleMoveTime};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhScreenObject, nullptr, kMsgScreenMove, &record);
}

// The corners are the size of the top-left one; the ratios say how much of
// a corner lies outside the framed rectangle.
void PhotoHUDManager::SetReticlePosition(const BXVector2& min, const BXVector2& max, float xRatio, float yRatio)
{
    // With a 40 by 40 corner and ratios of 0.75, dx is 30 and ex is 10. For min.x = 100 the left
    // corners go to 70 and span 70 to 110; for max.x = 300 the right ones go to 290 and span 290
    // to 330. Both sides thus have 30 outside the frame and 10 inside.
    const BXVector2 size = mReticleTL.GetSize();
    const float dx = size.x * xRatio;
    const float dy = size.y * yRatio;
    // A ratio of 0 makes both offsets 0, which puts the corners' positions exactly on min and max.
    const float ex = xRatio != 0.0f ? size.x - dx : 0.0f;
    const float ey = yRatio != 0.0f ? size.y - dy : 0.0f;
    MoveCorner(kReticleTLWindow, min.x - dx, min.y - dy);
    MoveCorner(kReticleTRWindow, max.x - ex, min.y - dy);
    MoveCorner(kReticleBLWindow, min.x - dx, max.y - ey);
    MoveCorner(kReticleBRWindow, max.x - ex, max.y - ey);
}

void PhotoHUDManager::StartShotHUD()
{
    // The flash is visible but fully transparent until the first UpdateShotHUD gives it an alpha.
    // Starting again during a flash restarts the fade.
    mShotWindow.SetColor(BXVector4(svHUDShotColor.x, svHUDShotColor.y, svHUDShotColor.z, 0.0f), false);
    mShotWindow.SetVisible(true);
    mbShotRunning = true;
    mbShotDone = false;
    mfShotTimer = 0.0f;
    mfShotFrameTimer = 0.0f;
}

void PhotoHUDManager::UpdateShotHUD(float dt)
{
    mfShotTimer += dt;
    // At a rate of 5, 0.05 seconds give an alpha of 0.75 and 0.1 seconds give 0.5. From 0.2
    // seconds on the clamp holds it at 0, however long the step, and the shot counts as done.
    const float alpha = std::max(1.0f - kShotFadeRate * mfShotTimer, 0.0f);
    mShotWindow.SetColor(BXVector4(svHUDShotColor.x, svHUDShotColor.y, svHUDShotColor.z, alpha), false);
    if (alpha <= 0.0f)
        mbShotDone = true;
}

void PhotoHUDManager::UpdateVisibilityIndicator(float dt, bool partial, bool full)
{
    // Full visibility wins over partial. Both steady cases clear the timer, so the next partial
    // phase begins with yellow.
    if (full) {
        mVisibilityIndicator.SetColor(skvFullyVisibleColor, false);
        mfIndicatorTimer = 0.0f;
        return;
    }
    if (!partial) {
        mVisibilityIndicator.SetColor(skvNotVisibleColor, false);
        mfIndicatorTimer = 0.0f;
        return;
    }
    mfIndicatorTimer += dt;
    mVisibilityIndicator.SetColor(mfIndicatorTimer < kIndicatorBlinkOn ? skvPartiallyVisibleColor : skvNotVisibleColor,
                                  false);
    // The time past the period is dropped. With steps of 0.5 the timer reads 0.5 (yellow), 1.0
    // (white) and 1.5 (white), then starts again from 0.
    if (mfIndicatorTimer >= kIndicatorBlinkPeriod)
        mfIndicatorTimer = 0.0f;
}
