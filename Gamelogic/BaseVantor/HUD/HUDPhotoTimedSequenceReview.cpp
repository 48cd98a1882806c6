/*
 * Shows the pictures of a timed sequence side by side and lets the player save or discard them.
 * The shot count has to arrive before the pictures, because it decides which slot each shot takes,
 * and it has to stay the same until kClose, which works out the same slots again to restore their
 * textures. kShowReview opens the screen and requests the active state, where the menu input moves
 * the selection. The result is read with kIsSaveSelected, and closing tells the hero.
 */
#include "Gamelogic/BaseVantor/HUD/HUDPhotoTimedSequenceReview.h"

#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/BaseVantor/HUD/PhotoScreenMsg.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using ReviewNames = GLArgBlockArray<HUDPhotoTimedSequenceReview::NameArgs>;

// Slot of each shot by shot count; counts 0 and 5 or more show each shot in
// its own slot.
constexpr uint32_t kReviewNoSlot = HUDPhotoTimedSequenceReview::kNone;
// The row is the shot count, the column the shot and the value its slot: with three shots, shots
// 0, 1 and 2 go to slots 1, 3 and 4. Columns past the shot count hold kReviewNoSlot, except in
// rows 0 and 1.
constexpr uint32_t kReviewSlotLayouts[][HUDPhotoTimedSequenceReview::kMaxSlots] = {
    {0, 1, 2, 3, 4},
    {1, 1, 1, 1, 1},
    {0, 3, kReviewNoSlot, kReviewNoSlot, kReviewNoSlot},
    {1, 3, 4, kReviewNoSlot, kReviewNoSlot},
    {0, 1, 3, 4, kReviewNoSlot},
};
// Gives 5, the first shot count without a row of its own; GetDisplaySlotIndex must test against it
// before reading the table.
constexpr uint32_t kReviewLayoutCount = sizeof(kReviewSlotLayouts) / sizeof(kReviewSlotLayouts[0]);

// The name of element i of the array at offset; kNone past its end.
uint32_t ReviewName(const BaseArgs* args, size_t offset, uint32_t i)
{
    if (args == nullptr)
        return HUDPhotoTimedSequenceReview::kNone;
    // The array is found through its offset in the record, and its elements are read with the size
    // of NameArgs as the stride.
    const ReviewNames& names = ReviewNames::At(*args, offset);
    const HUDPhotoTimedSequenceReview::NameArgs* name =
        names.Get(*args, i, sizeof(HUDPhotoTimedSequenceReview::NameArgs));
    return name != nullptr ? name->muiName : HUDPhotoTimedSequenceReview::kNone;
}

} // namespace

BaseObject* GLInstanciateHUDPhotoTimedSequenceReview(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDPhotoTimedSequenceReview>(args, first, second);
}

HUDPhotoTimedSequenceReview::HUDPhotoTimedSequenceReview(const BaseArgs* args)
    : BaseHUDElement(args, false, kStateCount, kElementSlot)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&HUDPhotoTimedSequenceReview::UpdateActive),
               static_cast<TransitionFn>(&HUDPhotoTimedSequenceReview::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

HUDPhotoTimedSequenceReview::~HUDPhotoTimedSequenceReview()
{
    // Without a successful registration in Init there is no entry to give back.
    if (muiHUDEntry != kNone)
        HUDManager::RemoveHUD(muiHUDEntry);
}

void HUDPhotoTimedSequenceReview::Init()
{
    const BaseArgs* args = GetArgs();
    mWindow.Init(args != nullptr ? args->ReadField<uint32_t>(kArgWindow, 0) : 0);
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot) {
        // The level may name fewer windows than kMaxSlots; the remaining slots are left without
        // one, but their pictures are still cleared.
        const uint32_t name = ReviewName(args, kArgSlotWindows, slot);
        if (name != kNone)
            mSlots[slot].Init(name);
        mahSlotPictures[slot] = kNone;
    }
    mOptions[kOptionSave].Init(kSaveOptionWindow);
    mOptions[kOptionDiscard].Init(kDiscardOptionWindow);
    SetBaseWindow(HUD(args != nullptr ? args->ReadField<uint32_t>(kArgBaseWindow, 0) : 0).GetHandle());
    BaseHUDElement::Init();
    muiHUDEntry = HUDManager::AddHUD(kHUDEntry, kSelf, kHUDStateMask, 0.0f);
    // With a count of 0 ShowPhotoSlots shows nothing, so pictures sent before a count stay hidden.
    muiShotCount = 0;
    if (gpAPIHUD != nullptr) {
        for (const HUD& option : mOptions)
            gpAPIHUD->WndAddFlags(option.GetHandle(), kOptionWindowFlag);
    }
    SetNextState(kNoState, kActiveSlot);
}

uint32_t HUDPhotoTimedSequenceReview::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case PhotoScreenMsg::kSetShotCount:
        // Only stores the number; slots already on screen are not laid out again until the next
        // kSetPictures.
        if (data != nullptr)
            muiShotCount = *static_cast<const uint32_t*>(data);
        break;
    case PhotoScreenMsg::kShowReview:
        SetNextState(kStateActive, kActiveSlot);
        mWindow.SetVisible(true);
        HUDManager::ShowHUDElement(kHUDEntry, true, true);
        break;
    case PhotoScreenMsg::kSetPictures: {
        if (data == nullptr)
            break;
        const Pictures& pictures = *static_cast<const Pictures*>(data);
        // Shots beyond the end of the list get kNone, so no handle from an earlier sequence is
        // left behind. Despite the array's name, the index is the shot and not the display slot.
        for (uint32_t shot = 0; shot < kMaxSlots; ++shot)
            mahSlotPictures[shot] = shot < pictures.GetCount() ? pictures[shot] : kNone;
        ShowPhotoSlots();
        break;
    }
    case PhotoScreenMsg::kIsSaveSelected:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = muiSelection == kOptionSave ? 1 : 0;
        // Returns at once, whereas the other messages handled here also go to the base class
        // before 1 is returned.
        return 1;
    case PhotoScreenMsg::kClose:
        SetNextState(kNoState, kActiveSlot);
        // Needs the shot count that was used for showing. Shot 0 of two sits in slot 0, but with a
        // count of 3 it would be looked for in slot 1, and slot 0 would keep the picture.
        HidePhotoSlots();
        HUDManager::ShowHUDElement(kHUDEntry, false, true);
        mWindow.SetVisible(false);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, PhotoScreenMsg::kClosed, nullptr);
        break;
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
    // Reached by handled messages even when their payload was null; the base class's own answer is
    // ignored.
    BaseHUDElement::HandleMessage(id, data);
    return 1;
}

uint32_t HUDPhotoTimedSequenceReview::GetDisplaySlotIndex(uint32_t shot) const
{
    // Checked first because shot is used as a column of the table below.
    if (shot >= kMaxSlots)
        return kNone;
    // From five shots on each shot keeps its own number. With four, shot 2 goes to slot 3 instead.
    if (muiShotCount >= kReviewLayoutCount)
        return shot;
    return kReviewSlotLayouts[muiShotCount][shot];
}

uint32_t HUDPhotoTimedSequenceReview::SlotTexture(uint32_t slot) const
{
    // Uses the same slot number as the window array, so the two arrays in the record have to be in
    // the same order.
    const uint32_t name = ReviewName(GetArgs(), kArgSlotTextures, slot);
    return gpAPIResource != nullptr && name != kNone ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name)
                                                     : kNoResourceHandle;
}

void HUDPhotoTimedSequenceReview::ShowPhotoSlots()
{
    // The slots in use depend on the shot count, so all are hidden first; otherwise a slot from an
    // earlier layout could stay visible.
    for (HUD& slot : mSlots)
        slot.SetVisible(false);
    for (uint32_t shot = 0; shot < muiShotCount && shot < kMaxSlots; ++shot) {
        const uint32_t slot = GetDisplaySlotIndex(shot);
        // kNone is no valid index into mSlots, so the loop ends before it could be used as one.
        if (slot == kNone)
            break;
        // A shot without a picture still shows its slot, with whatever texture the window already
        // has.
        if (mahSlotPictures[shot] != kNone)
            gpAPIGraphics->DynamicTextureReplaceTexture(static_cast<DynamicTextureHandle>(mahSlotPictures[shot]),
                                                        SlotTexture(slot));
        mSlots[slot].SetVisible(true);
    }
}

void HUDPhotoTimedSequenceReview::HidePhotoSlots()
{
    // Walks the shots exactly as ShowPhotoSlots does, so that each picture is taken off the
    // texture it was put on.
    for (uint32_t shot = 0; shot < muiShotCount && shot < kMaxSlots; ++shot) {
        const uint32_t slot = GetDisplaySlotIndex(shot);
        if (slot == kNone)
            break;
        if (mahSlotPictures[shot] != kNone)
            gpAPIGraphics->DynamicTextureRestoreTexture(static_cast<DynamicTextureHandle>(mahSlotPictures[shot]),
                                                        SlotTexture(slot));
        // Cleared so that a second kClose does not restore the same texture again.
        mahSlotPictures[shot] = kNone;
        mSlots[slot].SetVisible(false);
    }
}

void HUDPhotoTimedSequenceReview::EnterActive(uint32_t)
{
    // With autosave off, discarding is the only choice: save is hidden and the discard option gets
    // a text of its own.
    if (!SaveGameManager::IsAutoSave()) {
        muiSelection = kOptionDiscard;
        mOptions[kOptionSave].SetVisible(false);
        SetDiscardText(kDiscardOnlyText);
    } else {
        muiSelection = kOptionSave;
        mOptions[kOptionSave].SetVisible(true);
        SetDiscardText(kDiscardText);
    }
    UpdateSelectedHUD();
}

void HUDPhotoTimedSequenceReview::SetDiscardText(uint32_t name)
{
    // The name is a hash, so the string has to be looked up before the window can take it.
    if (gpAPIHUD != nullptr)
        mOptions[kOptionDiscard].SetText(gpAPIHUD->FindStringFromCRC(name));
}

void HUDPhotoTimedSequenceReview::UpdateActive(float)
{
    // With autosave off the selection must stay on discard, as EnterActive left it, so input is
    // ignored.
    if (!SaveGameManager::IsAutoSave() || gpAPIInput == nullptr)
        return;
    const float move = gpAPIInput->GetInput(kInputMenuY, kInputMask);
    // Smaller deflections count as no input. There is no wait between steps: a held input moves
    // one option per update.
    if (std::fabs(move) > kMenuThreshold) {
        // Positive input goes to the next option and negative to the previous one. Both tests stop
        // at the ends, so the selection neither wraps around nor leaves mOptions.
        if (move > 0.0f && muiSelection + 1 < kOptionCount)
            ++muiSelection;
        else if (move < 0.0f && muiSelection > 0)
            --muiSelection;
    }
    UpdateSelectedHUD();
}

void HUDPhotoTimedSequenceReview::UpdateSelectedHUD()
{
    // Recolours all options, not just the selected one, so the option left behind loses its
    // highlight.
    for (uint32_t i = 0; i < kOptionCount; ++i)
        mOptions[i].SetColor(i == muiSelection ? PhotoScreenMsg::kSelectedOption : PhotoScreenMsg::kUnselectedOption,
                             false);
}
