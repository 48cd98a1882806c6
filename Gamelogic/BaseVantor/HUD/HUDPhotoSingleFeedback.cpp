/*
 * Shows the picture just taken by putting it in place of a named texture, along with an optional
 * reward and the save or discard hints. A show message stores the picture, reward and save offer
 * and requests the active state; EnterActive then turns them into visible windows and settles the
 * selection. Another module asks for that selection with kIsSaveSelected and ends the screen with
 * kClose, which restores the texture and tells the hero. The camera holder is asked to pause its
 * shakes on entry and to resume them on exit.
 */
#include "Gamelogic/BaseVantor/HUD/HUDPhotoSingleFeedback.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseVantor/HUD/PhotoScreenMsg.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateHUDPhotoSingleFeedback(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDPhotoSingleFeedback>(args, first, second);
}

HUDPhotoSingleFeedback::HUDPhotoSingleFeedback(const BaseArgs* args)
    : BaseHUDElement(args, false, kStateCount, kElementSlot)
{
    // Only this state has functions of its own; kNoState in the same slot means that no picture is
    // up.
    SetStateFn(kStateActive, static_cast<StepFn>(&HUDPhotoSingleFeedback::UpdateActive),
               static_cast<TransitionFn>(&HUDPhotoSingleFeedback::EnterActive),
               static_cast<TransitionFn>(&HUDPhotoSingleFeedback::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

HUDPhotoSingleFeedback::~HUDPhotoSingleFeedback()
{
    // The entry is kNone until Init has registered it, so an element that was never initialised
    // removes nothing.
    if (muiHUDEntry != kNone)
        HUDManager::RemoveHUD(muiHUDEntry);
}

void HUDPhotoSingleFeedback::Init()
{
    const BaseArgs* args = GetArgs();
    // A missing record or field gives window name 0.
    const auto word = [args](size_t offset) { return args != nullptr ? args->ReadField<uint32_t>(offset, 0) : 0; };
    mWindowA.Init(word(kArgWindowA));
    mWindowB.Init(word(kArgWindowB));
    mRewardIcon.Init(word(kArgRewardIcon));
    mRewardText.Init(word(kArgRewardText));
    mFrame.Init(kFrameWindow);
    mDiscardHint.Init(kDiscardHintWindow);
    mSaveHint.Init(kSaveHintWindow);
    mOptions[kOptionSave].Init(kSaveOptionWindow);
    mOptions[kOptionDiscard].Init(kDiscardOptionWindow);
    mhPicture = kNone;
    // Set before the base class's Init runs, so that the base window is already known there.
    SetBaseWindow(HUD(word(kArgBaseWindow)).GetHandle());
    BaseHUDElement::Init();
    muiHUDEntry = HUDManager::AddHUD(kHUDEntry, kSelf, kHUDStateMask, 0.0f);
    mWindowA.SetVisible(true);
    mWindowB.SetVisible(true);
    if (gpAPIHUD != nullptr) {
        for (const HUD& option : mOptions)
            gpAPIHUD->WndAddFlags(option.GetHandle(), kOptionWindowFlag);
    }
    mbSaveOffered = true;
    mhRewardString = kNone;
    // Starts idle; the first show message brings up the active state.
    SetNextState(kNoState, kActiveSlot);
}

float HUDPhotoSingleFeedback::GetFadeTime()
{
    // The flag stays set until another kFastFade message changes it, so it also covers later
    // pictures.
    return mbFastFade ? kFastFadeTime : BaseHUDElement::GetFadeTime();
}

uint32_t HUDPhotoSingleFeedback::PictureTexture() const
{
    const BaseArgs* args = GetArgs();
    const uint32_t name = args != nullptr ? args->ReadField<uint32_t>(kArgPictureTexture, kNone) : kNone;
    // Looked up again on each call, so Show and kClose name the same texture without storing its
    // handle.
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

void HUDPhotoSingleFeedback::Show(const void* data)
{
    const auto* show = static_cast<const PhotoShowHUD_MsgData*>(data);
    mhPicture = show->mhPicture;
    mhRewardString = show->mhRewardText;
    // A message without a picture skips the replacement but still opens the screen.
    if (mhPicture != kNone)
        gpAPIGraphics->DynamicTextureReplaceTexture(static_cast<DynamicTextureHandle>(mhPicture), PictureTexture());
    HUDManager::ShowHUDElement(kHUDEntry, true, true);
    // Each show offers saving by default, so an earlier kShowWithoutSave does not carry over.
    mbSaveOffered = true;
    SetNextState(kStateActive, kActiveSlot);
}

uint32_t HUDPhotoSingleFeedback::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case PhotoScreenMsg::kShowHUD:
        // Show reads the payload unchecked, so a null one is stopped here and goes on to the base
        // class.
        if (data == nullptr)
            break;
        Show(data);
        return 1;
    case PhotoScreenMsg::kShowWithoutSave:
        if (data == nullptr)
            break;
        Show(data);
        // Has to follow Show, which sets the flag to true. EnterActive reads it to choose the
        // hints.
        mbSaveOffered = false;
        return 1;
    case PhotoScreenMsg::kFastFade:
        if (data != nullptr)
            mbFastFade = *static_cast<const uint8_t*>(data) != 0;
        return 1;
    case PhotoScreenMsg::kIsSaveSelected:
        // The answer is written into the sender's own byte: 1 for save, 0 for discard. With null
        // data nothing is written, yet the message counts as handled.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = muiSelection == kOptionSave ? 1 : 0;
        return 1;
    case PhotoScreenMsg::kClose: {
        SetNextState(kNoState, kActiveSlot);
        const uint32_t texture = PictureTexture();
        // Undoes the replacement made in Show, and only if there was a picture and the texture can
        // be found.
        if (mhPicture != kNone && texture != kNoResourceHandle)
            gpAPIGraphics->DynamicTextureRestoreTexture(static_cast<DynamicTextureHandle>(mhPicture), texture);
        HUDManager::ShowHUDElement(kHUDEntry, false, true);
        // Sent last, so the hero hears of the close after the texture is back and the element has
        // been told to hide.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, PhotoScreenMsg::kClosed, nullptr);
        return 1;
    }
    default:
        break;
    }
    return BaseHUDElement::HandleMessage(id, data);
}

// The camera rig holds its shakes while the picture shows.
void HUDPhotoSingleFeedback::PostShakePause(bool on) const
{
    // The payload is a single byte, 1 to pause and 0 to resume. EnterActive and ExitActive send
    // the two as a pair.
    const uint8_t pause = on ? 1 : 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhCameraHolder, nullptr, PhotoScreenMsg::kPauseShake, &pause,
                                sizeof(pause), ENGINE_STATE_FLUSH_PHASE_2);
}

void HUDPhotoSingleFeedback::EnterActive(uint32_t)
{
    PostShakePause(true);
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    // Both options start hidden and nothing below shows them; the hints tell the player what can
    // be done.
    for (HUD& option : mOptions)
        option.SetVisible(false);
    mFrame.SetVisible(true);
    mDiscardHint.SetVisible(false);
    mSaveHint.SetVisible(false);
    // Three cases. Without an offer save is selected and no hint shows; with autosave off discard
    // is selected and only its hint shows; otherwise save is selected and both hints show. The
    // selection then holds until the next entry.
    if (!mbSaveOffered) {
        muiSelection = kOptionSave;
    } else if (!SaveGameManager::IsAutoSave()) {
        muiSelection = kOptionDiscard;
        mDiscardHint.SetVisible(true);
    } else {
        muiSelection = kOptionSave;
        mDiscardHint.SetVisible(true);
        mSaveHint.SetVisible(true);
    }
    // Icon and text appear together or not at all, so a reward left from the last picture is
    // hidden when this one has none.
    const bool reward = mhRewardString != kNone;
    mRewardIcon.SetVisible(reward);
    mRewardText.SetVisible(reward);
    if (reward) {
        mRewardText.SetText(mhRewardString);
        if (gpAPIResource != nullptr)
            mRewardIcon.SetTexture(gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kRewardIconTexture));
    }
    UpdateSelectedHUD();
}

void HUDPhotoSingleFeedback::ExitActive(uint32_t)
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    PostShakePause(false);
    mFrame.SetVisible(false);
}

void HUDPhotoSingleFeedback::UpdateSelectedHUD()
{
    for (uint32_t i = 0; i < kOptionCount; ++i)
        mOptions[i].SetColor(i == muiSelection ? PhotoScreenMsg::kSelectedOption : PhotoScreenMsg::kUnselectedOption,
                             false);
}
