// The save select's copy and delete operations: the steps with their
// banners, masks and buttons, the choice of the slots, the confirmations,
// the one-by-one deletion of the changed slot's photos and the final write
// of the slot.
#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_LoadModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr float kNoDelay = 0.0f;
constexpr float kTransparent = 0.0f;
// A photo is deleted as one picture file, on the kept device.
constexpr uint32_t kPhotoFilesPerDelete = 1;
constexpr uint32_t kKeepDevice = 0;

// Yields kNoResourceHandle when the resource API is not up, so callers pass the result on without
// a check of their own.
ResourceHandle SlideCurve()
{
    return gpAPIResource != nullptr
               ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, FrontScreenKit::kSlideCurveName)
               : kNoResourceHandle;
}

// Adds the stopped flag to the window's other flags. ShowMask, FadeOutMask and SetBannerSlide
// later write a full new flag set, which drops it again, so a hidden window can be restarted.
void Hide(AnimatedHUD& window)
{
    window.SetVisible(false);
    window.SetFlags(window.GetFlags() | AnimatedHUD::kFlagStopped);
}

} // namespace

// The mode is the one that holds once the transition has ended, with MODE_NONE meaning back to
// Active. The step picks the animation that leads there, so the two must be passed as a matching
// pair.
void HUDSaveSelect_Mid::StartOperation(Mode_e mode, Step_e step)
{
    meMode = mode;
    meStep = step;
    SetNextState(STATE_OPERATIONTRANSITION, kMainSlot);
}

// The banner slides between its home and one screen to that side; leaving,
// it plays backwards.
void HUDSaveSelect_Mid::SetBannerSlide(Banner_e banner, bool fromRight, bool leaving)
{
    AnimatedHUD& window = maBanners[banner];
    const ResourceHandle curve = SlideCurve();
    const BXVector2& side = fromRight ? BXVector2::sUnitX : BXVector2::sUnitInvX;
    // The track is set from the side to home in both directions. With a home of (0, 0) and
    // fromRight it runs from (1, 0) to (0, 0); the reverse flag below turns that into leaving to
    // the right.
    window.AnimSetTranslation(mavBannerHomes[banner] + side, mavBannerHomes[banner], curve, curve);
    window.AnimSetAlpha(FrontScreenKit::kSlideAlphaStart, FrontScreenKit::kSlideAlphaEnd, curve);
    window.AnimSetTiming(FrontScreenKit::kSlideTime, kNoDelay);
    window.SetFlags(leaving ? kBannerFlags | AnimatedHUD::kFlagReverse : kBannerFlags);
    window.SetVisible(true);
    window.AnimReset();
    // UpdateOperationTransition steps just the banners noted here, one leaving and one entering,
    // so a single step can slide at most one of each.
    if (leaving)
        muiLeavingBanner = banner;
    else
        muiEnteringBanner = banner;
}

// The slot counts as masked from this call on, not from the end of the fade, so the highlight code
// that runs right after the masks are set already skips it.
void HUDSaveSelect_Mid::ShowMask(uint32_t slot)
{
    AnimatedHUD& mask = maMasks[slot];
    mask.AnimSetAlpha(kTransparent, mfMaskAlpha, kNoResourceHandle);
    mask.AnimSetTiming(FrontScreenKit::kSlideTime, kNoDelay);
    mask.SetFlags(kMaskFlags);
    mask.SetVisible(true);
    mask.AnimReset();
    mabMaskShown[slot] = true;
}

// A shown mask fades out; one that is not shown stays hidden.
void HUDSaveSelect_Mid::FadeOutMask(uint32_t slot)
{
    AnimatedHUD& mask = maMasks[slot];
    if (!mabMaskShown[slot]) {
        Hide(mask);
        return;
    }
    // The same track as in ShowMask, played backwards: the alpha runs from mfMaskAlpha down to
    // transparent.
    mask.AnimSetAlpha(kTransparent, mfMaskAlpha, kNoResourceHandle);
    mask.AnimSetTiming(FrontScreenKit::kSlideTime, kNoDelay);
    mask.SetFlags(kMaskFlags | AnimatedHUD::kFlagReverse);
    mask.AnimReset();
    // Cleared at once while the mask is still visible. That pair, visible but not shown, is how
    // UpdateOperationTransition recognises a mask to hide when its fade is done.
    mabMaskShown[slot] = false;
}

bool HUDSaveSelect_Mid::IsMaskDone(uint32_t slot) const
{
    return FrontScreenKit::IsDone(maMasks[slot], FrontScreenKit::kSlideTime);
}

void HUDSaveSelect_Mid::SetButtonsLeaving(bool leaving)
{
    for (AnimatedHUD& button : maButtons) {
        // Both flags are removed first, so a button that left earlier can come back in, and one
        // that was stopped moves again.
        const uint32_t flags = button.GetFlags() & ~(AnimatedHUD::kFlagReverse | AnimatedHUD::kFlagStopped);
        button.SetFlags(leaving ? flags | AnimatedHUD::kFlagReverse : flags);
        button.AnimReset();
    }
}

// The first slot from the selected one onwards whose mask is not shown.
void HUDSaveSelect_Mid::HighlightFirstFreeSlot()
{
    // The selection can be 0xFFFFFFFF, for no slot yet, and then the search starts at 0. From slot
    // 2 the order is 2, 0, 1; with every slot masked the highlight stays where it is.
    const uint32_t from = smuiCurSelected < kSlotCount ? smuiCurSelected : 0;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        const uint32_t slot = (from + i) % kSlotCount;
        if (!mabMaskShown[slot]) {
            SetHighlight(slot);
            return;
        }
    }
}

void HUDSaveSelect_Mid::EnterOperationTransition(uint32_t)
{
    // Forgets the banners of the previous transition; an entering banner's index is not cleared
    // when its slide ends.
    muiLeavingBanner = BANNER_COUNT;
    muiEnteringBanner = BANNER_COUNT;
    switch (meStep) {
    case STEP_DELETE_CHOSEN:
    case STEP_COPY_CHOSEN:
        // Delete and copy source share this banner, so its text has to be set before each slide
        // in.
        maBanners[BANNER_FIRST_STEP].SetText(FrontScreenKit::FindString(
            meStep == STEP_DELETE_CHOSEN ? kDeleteBannerString : kCopyBannerString));
        SetBannerSlide(BANNER_FIRST_STEP, true, false);
        // An empty slot has nothing to delete or copy, so it is masked. On a used slot without a
        // mask FadeOutMask merely keeps the mask hidden.
        for (uint32_t i = 0; i < kSlotCount; ++i)
            IsEmpty(i) ? ShowMask(i) : FadeOutMask(i);
        SetButtonsLeaving(true);
        break;
    case STEP_DELETE_BACK:
    case STEP_COPY_SOURCE_BACK:
        SetBannerSlide(BANNER_FIRST_STEP, true, true);
        for (uint32_t i = 0; i < kSlotCount; ++i)
            FadeOutMask(i);
        SetButtonsLeaving(false);
        break;
    case STEP_COPY_SOURCE_CONFIRMED:
        // The two banners move the same way: the first leaves to the left while the next comes in
        // from the right. Going back from the destination mirrors this.
        SetBannerSlide(BANNER_FIRST_STEP, false, true);
        SetBannerSlide(BANNER_DESTINATION, true, false);
        // Just the source is barred as a destination. The empty slots, masked until now, fade
        // free, and used ones stay open to being overwritten.
        for (uint32_t i = 0; i < kSlotCount; ++i)
            i == muiCopySource ? ShowMask(i) : FadeOutMask(i);
        break;
    case STEP_COPY_DESTINATION_BACK:
        SetBannerSlide(BANNER_DESTINATION, true, true);
        SetBannerSlide(BANNER_FIRST_STEP, false, false);
        for (uint32_t i = 0; i < kSlotCount; ++i)
            IsEmpty(i) ? ShowMask(i) : FadeOutMask(i);
        break;
    case STEP_COPY_DONE:
        SetBannerSlide(BANNER_DESTINATION, true, true);
        for (uint32_t i = 0; i < kSlotCount; ++i)
            FadeOutMask(i);
        SetButtonsLeaving(false);
        break;
    }
    // Runs after the switch because HighlightFirstFreeSlot reads the mask flags set there. With
    // source 2, confirming highlights slot (2 + 1) % 3 = 0, and going back highlights (2 + 2) % 3
    // = 1.
    if (meStep == STEP_COPY_SOURCE_CONFIRMED)
        SetHighlight((muiCopySource + 1) % kSlotCount);
    else if (meStep == STEP_COPY_DESTINATION_BACK)
        SetHighlight((muiCopySource + 2) % kSlotCount);
    else
        HighlightFirstFreeSlot();
    meFocus = FOCUS_SLOTS;
    for (uint32_t name : kButtonAreaNames)
        FrontScreenKit::SendToNamed(name, FrontScreenKit::kMsgDeActivate, nullptr);
    UpdateButtonHelpers();
}

// Steps the windows with the kit's own delta, not the state's argument. The banners and mbReady
// decide when the transition ends.
void HUDSaveSelect_Mid::UpdateOperationTransition(float)
{
    const float dt = FrontScreenKit::Delta();
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (!maMasks[i].IsVisible())
            continue;
        maMasks[i].AnimUpdate(dt);
        // A mask that faded in stays visible; one that faded out is hidden so that it is no longer
        // updated.
        if (!mabMaskShown[i] && IsMaskDone(i))
            Hide(maMasks[i]);
    }
    for (AnimatedHUD& button : maButtons)
        button.AnimUpdate(dt);
    bool done = true;
    // Once hidden, the leaving banner is dropped from the transition, so later frames spent
    // waiting for the entering one or for the save do not touch it.
    if (muiLeavingBanner < BANNER_COUNT) {
        AnimatedHUD& banner = maBanners[muiLeavingBanner];
        banner.AnimUpdate(dt);
        if (FrontScreenKit::IsDone(banner, FrontScreenKit::kSlideTime)) {
            Hide(banner);
            muiLeavingBanner = BANNER_COUNT;
        } else {
            done = false;
        }
    }
    if (muiEnteringBanner < BANNER_COUNT) {
        AnimatedHUD& banner = maBanners[muiEnteringBanner];
        banner.AnimUpdate(dt);
        done = done && FrontScreenKit::IsDone(banner, FrontScreenKit::kSlideTime);
    }
    // Copying into an empty slot starts the write together with this transition. While mbReady is
    // false the screen stays here, even with the banners at rest.
    if (!done || !mbReady)
        return;
    SetNextState(meMode == MODE_NONE ? STATE_ACTIVE : STATE_OPERATION, kMainSlot);
}

void HUDSaveSelect_Mid::EnterOperation(uint32_t)
{
    // A repeat delay left over from the last highlight move must not hold up the input of the new
    // step.
    mfRepeatTimer = 0.0f;
}

void HUDSaveSelect_Mid::UpdateOperation(float)
{
    // This comes before every input check, so the repeat delay after a highlight move holds back
    // confirm and back as well as the axis.
    if (FrontScreenKit::RepeatWaits(mfRepeatTimer, FrontScreenKit::Delta()))
        return;
    // An open confirmation waits for its answer.
    if (muiCopyDialog != kNoDialog || muiDeleteDialog != kNoDialog)
        return;
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect)) {
        ConfirmOperation();
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        BackOperation();
        return;
    }
    const float axis = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    if (axis > FrontScreenKit::kAxisThreshold || axis < -FrontScreenKit::kAxisThreshold)
        MoveOperationHighlight(axis);
}

// A masked slot cannot be chosen: the highlight may rest on one after
// back from the destination, and an empty slot is no copy source.
void HUDSaveSelect_Mid::ConfirmOperation()
{
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundConfirm);
    // Also covers the case of no selection, where the index would run past the mask array. The
    // sound has already played by then.
    if (smuiCurSelected >= kSlotCount || mabMaskShown[smuiCurSelected])
        return;
    switch (meMode) {
    case MODE_COPY_SOURCE:
        // Kept apart from the selection, which moves on to the destination;
        // CallSavegameManagerSave reads the source from here.
        muiCopySource = smuiCurSelected;
        StartOperation(MODE_COPY_DESTINATION, STEP_COPY_SOURCE_CONFIRMED);
        break;
    case MODE_COPY_DESTINATION:
        // Nothing is lost by filling an empty slot, so no question is asked. CopySave comes first
        // because it clears mbReady, which the transition then waits on.
        if (IsEmpty(smuiCurSelected)) {
            CopySave();
            StartOperation(MODE_NONE, STEP_COPY_DONE);
        } else {
            // Holding the dialog's number is what makes UpdateOperation ignore input while the
            // question is open.
            muiCopyDialog = AskQuestion(kCopyQuestion);
        }
        break;
    case MODE_DELETE:
        muiDeleteDialog = AskQuestion(kDeleteQuestion);
        break;
    case MODE_NONE:
        break;
    }
}

void HUDSaveSelect_Mid::BackOperation()
{
    FrontScreenKit::PlaySound(mpMenuSounds, FrontScreenKit::kSoundBack);
    switch (meMode) {
    case MODE_DELETE:
        StartOperation(MODE_NONE, STEP_DELETE_BACK);
        break;
    case MODE_COPY_SOURCE:
        StartOperation(MODE_NONE, STEP_COPY_SOURCE_BACK);
        break;
    case MODE_COPY_DESTINATION:
        // Back from the destination returns one step, to the choice of the source, instead of
        // leaving the copy.
        StartOperation(MODE_COPY_SOURCE, STEP_COPY_DESTINATION_BACK);
        break;
    case MODE_NONE:
        break;
    }
}

// The next slot that way whose mask is not shown.
void HUDSaveSelect_Mid::MoveOperationHighlight(float axis)
{
    const bool positive = axis > 0.0f;
    // Going back is a forward step of kSlotCount - 1, which keeps the unsigned sum from going
    // below zero: from slot 0, (0 + 2) % 3 = 2.
    const uint32_t stride = positive ? 1 : kSlotCount - 1;
    uint32_t slot = smuiCurSelected < kSlotCount ? smuiCurSelected : 0;
    // The third try lands on the starting slot again. From slot 0 with slot 1 masked, a positive
    // axis tries 1, then settles on 2.
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        slot = (slot + stride) % kSlotCount;
        if (!mabMaskShown[slot])
            break;
    }
    // Fails when the loop ran out with every slot masked; the highlight then stays put, though the
    // sound and the repeat delay still follow.
    if (!mabMaskShown[slot])
        SetHighlight(slot);
    FrontScreenKit::PlaySound(mpMenuSounds,
                              positive ? FrontScreenKit::kSoundMovePositive : FrontScreenKit::kSoundMoveNegative);
    mfRepeatTimer = FrontScreenKit::kRepeatDelay;
}

// Copy and delete share the one mDialog, so two questions cannot be open together. The caller
// stores the returned number in the member for its own question.
uint32_t HUDSaveSelect_Mid::AskQuestion(uint32_t question)
{
    mDialog.Initialize(true);
    mDialog.mhQuestion = FrontScreenKit::FindString(question);
    return HUDWindowManager::AddComponent(&mDialog);
}

void HUDSaveSelect_Mid::RestartScreen()
{
    SetButtonsLeaving(true);
    for (AnimatedHUD& banner : maBanners)
        Hide(banner);
    // The masks vanish without a fade, and their flags are cleared with them so that the next
    // operation does not take a slot for masked.
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        Hide(maMasks[i]);
        mabMaskShown[i] = false;
    }
    UpdateButtonHelpers();
    // Without a used slot there is nothing to copy or delete, so the buttons are not shown.
    for (AnimatedHUD& button : maButtons)
        button.SetVisible(mbAnySlotUsed);
    SetAnimParams(false, false);
    AnimReset();
    SetNextState(STATE_INTRO, kMainSlot);
}

void HUDSaveSelect_Mid::CopySave()
{
    StartPhotoDeletion(true);
}

void HUDSaveSelect_Mid::DeleteSave()
{
    StartPhotoDeletion(false);
}

// The photo count comes from the save file: at most the list's 30 are
// deleted. With saving off no file is touched and the slot changes in
// memory at once, so nothing waits for an answer that cannot come.
void HUDSaveSelect_Mid::StartPhotoDeletion(bool copy)
{
    BU_ASSERT(smuiCurSelected < kSlotCount, "operation without a selected slot");
    // Remembered in a member because FinalWrite may run much later, after the last photo has been
    // answered for.
    mbCopying = copy;
    mbReady = false;
    // Set before the photo list and the file table are fetched, since both are meant to be those
    // of the slot being changed. For a copy that is the destination.
    SaveGameManager::smuiCurrentSaveSlot = smuiCurSelected;
    const PhotoManagerSaveData* photos = SaveDataManager::GetPhotoManagerSaveData();
    muiPhotoCounter = 0;
    // The count is clamped because it indexes the photo array: a stored 40 would be taken as 30,
    // and a missing list counts as 0.
    muiPhotoCount =
        photos != nullptr ? std::min<uint32_t>(photos->muiCount, PhotoManagerSaveData::kPhotoCount) : 0;
    mbPhotosPending = muiPhotoCount != 0;
    AllowSleepAndPower(!mbPhotosPending);
    FrontScreenKit::SendToNamed(kFileTableOwnerName, SaveDataManager::kMsgSetLoadedData,
                                SaveDataManager::GetFileManagerSaveData());
    FileManager_LoadModule::AskRetryOperationAgainIfAnswerNo(false);
    // Starts the first deletion only; OnPhotoDeleted starts each following one and, at the end,
    // the final write.
    if (mbPhotosPending && SaveGameManager::IsAutoSave()) {
        DeletePhoto();
        return;
    }
    if (mbPhotosPending) {
        FileManager_LoadModule::AskRetryOperationAgainIfAnswerNo(true);
        mbPhotosPending = false;
    }
    FinalWrite();
}

void HUDSaveSelect_Mid::DeletePhoto()
{
    BU_ASSERT(muiPhotoCounter < PhotoManagerSaveData::kPhotoCount, "photo past the list");
    const PhotoManagerSaveData* photos = SaveDataManager::GetPhotoManagerSaveData();
    if (photos == nullptr)
        return;
    FileManager::FileMgrMsgParameters params{FrontScreenKit::Self(), FileManager::FILETYPE_DYNAMICTEXTURE,
                                             photos->mPhotos[muiPhotoCounter].muiPicture, kPhotoFilesPerDelete,
                                             kKeepDevice};
    FrontScreenKit::Send(FileManager::smhFileManager, FileManager::kMsgDelete, &params);
}

// Only a deletion this screen is waiting for counts.
void HUDSaveSelect_Mid::OnPhotoDeleted()
{
    if (!mbPhotosPending)
        return;
    // With three photos, photo 0 is started by StartPhotoDeletion, the first two answers start
    // photos 1 and 2, and the third answer leads to the final write.
    ++muiPhotoCounter;
    if (muiPhotoCounter < muiPhotoCount) {
        DeletePhoto();
        return;
    }
    // Undoes the setting made in StartPhotoDeletion before the slot itself is written.
    FileManager_LoadModule::AskRetryOperationAgainIfAnswerNo(true);
    mbPhotosPending = false;
    FinalWrite();
}

void HUDSaveSelect_Mid::FinalWrite()
{
    if (mbCopying)
        CallSavegameManagerSave();
    else
        CallSavegameManagerDelete();
}

// The destination takes the source's records without its photos, whose
// files belong to the source.
void HUDSaveSelect_Mid::CallSavegameManagerSave()
{
    // GetCurSlotData works on the current slot, so that is pointed at the source for the read and
    // set back to the destination before SetCurSlotData.
    SaveGameManager::smuiCurrentSaveSlot = muiCopySource;
    const AllGameSaveData* source = SaveGameManager::GetCurSlotData();
    SaveGameManager::smuiCurrentSaveSlot = smuiCurSelected;
    if (source != nullptr) {
        // A full copy by value, so emptying the lists below leaves the source slot's records
        // untouched.
        AllGameSaveData copy = *source;
        copy.mFileManagerSaveData.muiCount = 0;
        for (char* name : copy.mFileManagerSaveData.maNames)
            name[0] = 0;
        // With the count kept, deleting or overwriting the new slot later would send delete
        // requests for pictures the source still uses.
        copy.mPhotoManagerSaveData.muiCount = 0;
        SaveGameManager::SetCurSlotData(copy);
    }
    SaveSlot();
}

void HUDSaveSelect_Mid::CallSavegameManagerDelete()
{
    // Deleting is a write as well: the slot is marked empty in memory and then goes through the
    // same SaveSlot as a copy.
    SaveGameManager::smSaveGameData.mSlots[smuiCurSelected].muiState = SaveGameSlot::kStateEmpty;
    FrontScreenKit::Send(SaveGameManager::smhSaveManager, SaveGameManager::kMsgNewGame, nullptr);
    SaveSlot();
}

// Sleep and the power button wait for the save; without one the screen goes
// on at once.
void HUDSaveSelect_Mid::SaveSlot()
{
    // On this path mbReady stays false, as StartPhotoDeletion left it, so a running transition
    // keeps waiting after the request is sent.
    if (SaveGameManager::IsAutoSave()) {
        FrontScreenKit::RequestSaveGame(SaveGameManager::kMsgSave);
        AllowSleepAndPower(false);
        return;
    }
    AllowSleepAndPower(true);
    mbReady = true;
}
