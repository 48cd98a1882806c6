/*
 * Browses saved photos grouped into a grid of folders, and shows or deletes them. The photo
 * manager's list is copied into maPhotos, and a photo is addressed by muiFolder and
 * muiPhotoNumber, which FindPhoto turns into the list index miPhoto. Loading and deleting are
 * requests to the file manager: the load and delete states have no step function and are left when
 * an answer reaches HandleMessage. A deletion first passes through a question dialog and ends in a
 * save, and mbMayEnd holds the outro until that save is over. The active state is the hub the
 * other paths return to.
 */
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_PhotoGallery.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager.h"
#include "Gamelogic/Common/Manager/FileManager/FileManager_LoadModule.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr int32_t kNoPhoto = -1;
constexpr uint32_t kNoTexture = static_cast<uint32_t>(kNoDynamicTexture);
constexpr unsigned int kActivateOff = 0;
// One past the last folder index, so a plain comparison with kFolderCount also rejects it.
constexpr uint32_t kFolderMissing = HUD_Mid_PhotoGallery::kFolderCount;
// Byte positions of the file manager's answers.
constexpr size_t kLoadFailedByte = 1;
constexpr size_t kErrorCodeByte = 0;
constexpr size_t kDeletedByte = 0;
constexpr uint32_t kOneFile = 1;
constexpr uint32_t kKeepDevice = 0;

// A message without data reads as 0. For kMsgLoaded that means no failure, while for kMsgDeleted
// it means the file was not deleted.
uint8_t ByteOf(const void* data, size_t at)
{
    return data != nullptr ? static_cast<const uint8_t*>(data)[at] : 0;
}

} // namespace

BaseObject* GLInstanciateHUD_Mid_PhotoGallery(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_PhotoGallery>(args, first, second);
}

HUD_Mid_PhotoGallery::HUD_Mid_PhotoGallery(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    using Self = HUD_Mid_PhotoGallery;
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&Self::UpdateIntro), static_cast<TransitionFn>(&Self::EnterIntro),
               nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Self::UpdateActive), static_cast<TransitionFn>(&Self::EnterActive),
               static_cast<TransitionFn>(&Self::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_BEFORELOADPHOTO, static_cast<StepFn>(&Self::UpdateBeforeLoadPhoto), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    // This state and the two delete states work on entry alone. After that they sit still until a
    // message or an action requests another state.
    SetStateFn(STATE_LOADPHOTO, nullptr, static_cast<TransitionFn>(&Self::EnterLoadPhoto), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LOOKINGPHOTO, static_cast<StepFn>(&Self::UpdateLookingPhoto),
               static_cast<TransitionFn>(&Self::EnterLookingPhoto), static_cast<TransitionFn>(&Self::ExitLookingPhoto),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DELETEPHOTO, nullptr, static_cast<TransitionFn>(&Self::EnterDeletePhoto), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_DELETEALLPHOTO, nullptr, static_cast<TransitionFn>(&Self::EnterDeleteAllPhoto), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&Self::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&Self::ExitOutro), nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(kNoState, kMainSlot);
}

// ---- data --------------------------------------------------------------------

const BaseArgs* HUD_Mid_PhotoGallery::Folder(uint32_t folder) const
{
    // Yields null for an index past the grid, which is why callers can pass the result on or test
    // it instead of checking the index themselves.
    return folder < kFolderCount ? FrontScreenKit::ListEntry(GetArgs(), kArgFolders, folder, kFolderSize) : nullptr;
}

uint32_t HUD_Mid_PhotoGallery::FolderField(uint32_t folder, uint32_t offset) const
{
    return FrontScreenKit::ArgWord(Folder(folder), offset);
}

uint32_t HUD_Mid_PhotoGallery::ArgField(uint32_t offset) const
{
    return FrontScreenKit::ArgWord(GetArgs(), offset);
}

bool HUD_Mid_PhotoGallery::HasLevels(uint32_t folder) const
{
    const BaseArgs* record = Folder(folder);
    // The level array sits in the folder's record, but its count is resolved against the screen's
    // whole argument block, hence the two different objects.
    return record != nullptr && GLArgArray<uint32_t>::At(*record, kFolderLevels).GetCount(*GetArgs()) != 0;
}

bool HUD_Mid_PhotoGallery::FolderHolds(uint32_t folder, uint32_t level) const
{
    const BaseArgs* record = Folder(folder);
    if (record == nullptr)
        return false;
    const GLArgArray<uint32_t>& levels = GLArgArray<uint32_t>::At(*record, kFolderLevels);
    const unsigned count = levels.GetCount(*GetArgs());
    for (unsigned i = 0; i < count; ++i)
        if (levels.Get(i) == level)
            return true;
    return false;
}

// The first match wins, so a level listed in two folders belongs to the one with the lower index,
// for counting as well as for browsing.
uint32_t HUD_Mid_PhotoGallery::FolderOfLevel(uint32_t level) const
{
    for (uint32_t folder = 0; folder < kFolderCount; ++folder)
        if (FolderHolds(folder, level))
            return folder;
    return kFolderMissing;
}

// Turns a photo's number within its folder into its index in maPhotos. If the photos belong to
// folders 2, 0, 2, 2, then folder 2 number 1 gives index 2, and number 3 gives kNoPhoto. Callers
// also use it with the number plus one to learn whether a next photo exists.
int32_t HUD_Mid_PhotoGallery::FindPhoto(uint32_t folder, uint32_t number) const
{
    uint32_t seen = 0;
    for (uint32_t i = 0; i < muiPhotoCount; ++i) {
        if (FolderOfLevel(maPhotos[i].muiLevel) != folder)
            continue;
        if (seen == number)
            return static_cast<int32_t>(i);
        ++seen;
    }
    return kNoPhoto;
}

uint32_t HUD_Mid_PhotoGallery::FolderOfSender(GameObjHandle sender) const
{
    for (uint32_t folder = 0; folder < kFolderCount; ++folder) {
        const uint32_t name = FolderField(folder, kFolderObject);
        // Both guards are needed: without them a folder with no object, or a name that resolves to
        // nothing, could match an action that has no sender.
        if (name != FrontScreenKit::kNoSelection && sender != kNoGameObjHandle && sender == FrontScreenKit::Find(name))
            return folder;
    }
    return kFolderMissing;
}

void HUD_Mid_PhotoGallery::ReadPhotos()
{
    // The list starts out empty, so if nothing fills it in during the call the gallery has zero
    // photos.
    PhotoManager::PhotoList_MsgData list{nullptr, 0};
    FrontScreenKit::Send(mhPhotoManager, PhotoManager::kMsgGetPhotos, &list);
    // A count past the manager's capacity is refused rather than read.
    muiPhotoCount = list.mpEntries != nullptr && list.muiCount <= PhotoManager::kMaxPhotos ? list.muiCount : 0;
    // The entries are copied because DeleteFinished later closes gaps in this array itself.
    for (uint32_t i = 0; i < muiPhotoCount; ++i)
        maPhotos[i] = list.mpEntries[i];
    for (FolderInfo& folder : maFolders)
        folder.muiCount = 0;
    for (uint32_t i = 0; i < muiPhotoCount; ++i) {
        const uint32_t folder = FolderOfLevel(maPhotos[i].muiLevel);
        // A photo whose level is in no folder stays in the list but is not counted, and browsing
        // by folder never reaches it.
        if (folder != kFolderMissing)
            ++maFolders[folder].muiCount;
    }
}

// ---- set-up and messages -----------------------------------------------------------

void HUD_Mid_PhotoGallery::PostInit()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, FrontScreenKit::kPackagePauseMask);
    FrontScreenKit::Bind(mMain, kMainName, HUD::kNoWindow);
    FrontScreenKit::Bind(mPhoto, kPhotoName, HUD::kNoWindow);
    FrontScreenKit::Bind(mFolderPanel, kFolderPanelName, HUD::kNoWindow);
    FrontScreenKit::Bind(mTitle, kTitleName, HUD::kNoWindow);
    FrontScreenKit::Bind(mCount, kCountName, HUD::kNoWindow);
    FrontScreenKit::Bind(mError, kErrorName, HUD::kNoWindow);
    FrontScreenKit::Bind(mSecond, kSecondName, FrontScreenKit::kLowerRoot);
    FrontScreenKit::Bind(mFrame, kFrameName, FrontScreenKit::kLowerRoot);
    FrontScreenKit::Bind(mPreview, kPreviewName, HUD::kNoWindow);
    mpSounds = FrontScreenKit::FindSoundBlock(kSoundsName, kSoundsType);
    mvMainHome = mMain.GetPos();
    mvSecondHome = mSecond.GetPos();
    mhPrevious = FrontScreenKit::Find(kPreviousObjectName);
    mhNext = FrontScreenKit::Find(kNextObjectName);
    for (uint32_t i = 0; i < 2; ++i)
        mahActions[i] = FrontScreenKit::Find(kActionObjectNames[i]);
    // The manager's handle has to be known before ReadPhotos, which sends its request there.
    mhPhotoManager = FrontScreenKit::Find(PhotoManager::kName);
    ReadPhotos();
    SetFolderObjects(FrontScreenKit::kMsgDeActivate);
    for (uint32_t folder = 0; folder < kFolderCount; ++folder) {
        FolderInfo& info = maFolders[folder];
        // The folder's object writes its window handle into this variable in answer to the
        // message. A folder without a record keeps kNoWindow.
        HUDWndHandle window = HUD::kNoWindow;
        if (Folder(folder) != nullptr)
            FrontScreenKit::Send(FrontScreenKit::Find(FolderField(folder, kFolderObject)), kMsgGetWindow, &window);
        info.mWindow.InitFromHandle(window);
        info.mWindow.SetVisible(false);
        info.muiCount = 0;
        info.mhNormal = FrontScreenKit::FindTexture(FolderField(folder, kFolderNormal));
        info.mhHighlighted = FrontScreenKit::FindTexture(FolderField(folder, kFolderHighlighted));
        info.mhName = FrontScreenKit::FindString(FolderField(folder, kFolderName));
    }
    SetAnimParams(true, false);
}

void HUD_Mid_PhotoGallery::SetAnimParams(bool fromRight, bool exit)
{
    FrontScreenKit::SetSlide(mMain, mvMainHome, fromRight, exit);
    FrontScreenKit::SetSlide(mSecond, mvSecondHome, fromRight, exit);
}

uint32_t HUD_Mid_PhotoGallery::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case FrontScreenKit::kMsgActivate:
        // Remembered so that ExitOutro can wake whichever object opened the gallery.
        mhOpener = FrontScreenKit::Sender();
        FrontScreenKit::ActivateSelf();
        ReadPhotos();
        SetNextState(STATE_INTRO, kMainSlot);
        mbDeleting = false;
        // No save is pending on a fresh opening, so the outro may finish as soon as its slide
        // does.
        mbMayEnd = true;
        SetAnimParams(true, false);
        mMain.AnimReset();
        mSecond.AnimReset();
        return 1;
    case FileManager_LoadModule::kMsgLoaded:
        if (ByteOf(data, kLoadFailedByte) != 0) {
            SetNextState(STATE_ACTIVE, kMainSlot);
            return 1;
        }
        muiTexture = FileManager::smFileData.muiTexture;
        // The window's own texture must be noted before it is replaced, because ReleasePhoto needs
        // it to undo the replacement.
        mhPhotoTexture = mPhoto.GetTexture();
        gpAPIGraphics->DynamicTextureReplaceTexture(static_cast<DynamicTextureHandle>(muiTexture), mhPhotoTexture);
        SetNextState(STATE_LOOKINGPHOTO, kMainSlot);
        return 1;
    case FileManager_LoadModule::kMsgLoadDone:
        // With this error code the viewer still opens, with the error element in place of a newly
        // loaded picture, so the user can page on or delete the entry. Other codes lead back to
        // the folders.
        if (ByteOf(data, kErrorCodeByte) == kErrorShown) {
            mError.SetVisible(true);
            SetNextState(STATE_LOOKINGPHOTO, kMainSlot);
        } else {
            SetNextState(STATE_ACTIVE, kMainSlot);
        }
        return 1;
    case FileManager_LoadModule::kMsgDeleted:
        DeleteFinished(ByteOf(data, kDeletedByte) != 0);
        return 1;
    case FrontScreenKit::kMsgSaveDone:
    case FrontScreenKit::kMsgDoneNoAutoSave:
        mbMayEnd = true;
        SetNextState(STATE_ACTIVE, kMainSlot);
        return 1;
    case BaseWindowComponent::kMsgResult:
        // The answer is just stored here. The gallery acts on it when the component reports that
        // it has been freed, so the dialog is gone before a deletion or a state change begins.
        if (data != nullptr)
            mbConfirmed = static_cast<const BaseWindowComponentResult*>(data)->mucAnswer == YesNoWindowComponent::kYes;
        return 1;
    case BaseWindowComponentObj::kMsgComponentFreed:
        // Ask clears the flag beforehand, so a dialog that closes without a result counts as no.
        if (!mbConfirmed) {
            SetNextState(STATE_LOOKINGPHOTO, kMainSlot);
            return 1;
        }
        mbDeleting = true;
        // Deleting the whole folder starts from its first photo, whichever one was on screen. A
        // single deletion keeps the miPhoto set when the photo was loaded.
        if (GetCurrentState(kMainSlot) == STATE_DELETEALLPHOTO) {
            muiPhotoNumber = 0;
            miPhoto = FindPhoto(muiFolder, muiPhotoNumber);
        }
        DeleteCurrent();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUD_Mid_PhotoGallery::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionDelete:
        SetNextState(STATE_DELETEPHOTO, kMainSlot);
        return 1;
    case kActionDeleteAll:
        SetNextState(STATE_DELETEALLPHOTO, kMainSlot);
        return 1;
    case kActionFolderTapped:
    case kActionFolderHovered: {
        const uint32_t folder = FolderOfSender(context->mhSender);
        if (folder == kFolderMissing)
            return 1;
        // Hovering stops at the selection, while a tap also opens the folder. The selection must
        // come first because EnterLoadPhoto looks the photo up in muiFolder.
        SelectFolder(folder);
        if (context->mpAction->muiTypeId == kActionFolderTapped)
            SetNextState(STATE_LOADPHOTO, kMainSlot);
        return 1;
    }
    case kActionPreviousPhoto:
        if (muiPhotoNumber > 0) {
            --muiPhotoNumber;
            SetNextState(STATE_LOADPHOTO, kMainSlot);
        }
        return 1;
    case kActionNextPhoto:
        // The number moves only if a photo exists there, so muiPhotoNumber does not run past the
        // folder's end.
        if (FindPhoto(muiFolder, muiPhotoNumber + 1) != kNoPhoto) {
            ++muiPhotoNumber;
            SetNextState(STATE_LOADPHOTO, kMainSlot);
        }
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

// ---- folders -------------------------------------------------------------------

void HUD_Mid_PhotoGallery::SetFolderObjects(uint32_t message)
{
    for (uint32_t folder = 0; folder < kFolderCount; ++folder)
        if (Folder(folder) != nullptr)
            FrontScreenKit::Send(FrontScreenKit::Find(FolderField(folder, kFolderObject)), message, nullptr);
}

void HUD_Mid_PhotoGallery::ActivateFolders()
{
    const ResourceHandle locked = FrontScreenKit::FindTexture(ArgField(kArgLockedTexture));
    for (uint32_t folder = 0; folder < kFolderCount; ++folder) {
        // Folders without levels are left out: their objects are not activated and their windows
        // stay hidden.
        if (!HasLevels(folder))
            continue;
        FolderInfo& info = maFolders[folder];
        FrontScreenKit::Send(FrontScreenKit::Find(FolderField(folder, kFolderObject)), FrontScreenKit::kMsgActivate,
                             nullptr);
        info.mWindow.SetVisible(true);
        const uint32_t task = FolderField(folder, kFolderTask);
        // The range test guards the shift, since shifting by the operand's width or more is
        // undefined. For task 5 the mask is 32, which tests bit 5 of the completed tasks.
        const bool done = task < kTaskBits && (GameManager::smTaskComplete & (uint64_t{1} << task)) != 0;
        // A folder opens once its task is done, or while the current level is one of its own.
        info.mbLocked = !done && !FolderHolds(folder, GameManager::smuiCurrentLevel);
        info.mWindow.SetTexture(info.mbLocked ? locked : info.mhNormal);
    }
}

void HUD_Mid_PhotoGallery::SelectFolder(uint32_t folder)
{
    BU_ASSERT(folder < kFolderCount, "photo folder past the grid");
    // The old folder gets its normal texture back before the new one is highlighted. With this
    // order, selecting the same folder again, as EnterActive does, still ends with the highlight
    // on.
    FolderInfo& previous = maFolders[muiFolder];
    if (!previous.mbLocked)
        previous.mWindow.SetTexture(previous.mhNormal);
    muiFolder = folder;
    FolderInfo& info = maFolders[folder];
    mPreview.SetParent(info.mWindow);
    if (info.mbLocked) {
        mTitle.SetText(FrontScreenKit::FindString(ArgField(kArgLockedTitle)));
        mPreview.SetTexture(FrontScreenKit::FindTexture(ArgField(kArgLockedPreview)));
    } else {
        mTitle.SetText(info.mhName);
        // The highlighted texture is reserved for folders that hold photos; an empty one keeps its
        // normal look and gets the empty preview.
        if (info.muiCount != 0)
            info.mWindow.SetTexture(info.mhHighlighted);
        const uint32_t preview = info.muiCount != 0 ? kFolderPhotosPreview : kFolderEmptyPreview;
        mPreview.SetTexture(FrontScreenKit::FindTexture(FolderField(folder, preview)));
    }
    mCount.SetText(FrontScreenKit::FindString(kCountFormat), info.muiCount);
}

// ---- photos --------------------------------------------------------------------

void HUD_Mid_PhotoGallery::SetObject(GameObjHandle object, bool on)
{
    FrontScreenKit::Send(object, on ? FrontScreenKit::kMsgActivate : FrontScreenKit::kMsgDeActivate, nullptr);
}

void HUD_Mid_PhotoGallery::AllowSleep(bool allow)
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->AllowSleepAndPower(allow);
}

void HUD_Mid_PhotoGallery::Play(uint32_t offset) const
{
    FrontScreenKit::PlaySound(mpSounds, offset);
}

// May be called at any time: kNoTexture marks that nothing is loaded, so a second call does
// nothing. The window's own texture is restored before the dynamic one is destroyed, so the window
// is not left pointing at a destroyed texture.
void HUD_Mid_PhotoGallery::ReleasePhoto()
{
    if (muiTexture == kNoTexture)
        return;
    gpAPIGraphics->DynamicTextureRestoreTexture(static_cast<DynamicTextureHandle>(muiTexture), mhPhotoTexture);
    gpAPIGraphics->DynamicTextureDestroy(static_cast<DynamicTextureHandle>(muiTexture));
    muiTexture = kNoTexture;
}

// miPhoto must be a valid index, so callers rule out kNoPhoto first. The request names this object
// as the one to answer, and the reply comes in through HandleMessage. The request is a local, so
// its address holds just for the duration of the Send.
void HUD_Mid_PhotoGallery::RequestFile(uint32_t message)
{
    BU_ASSERT(miPhoto >= 0 && static_cast<uint32_t>(miPhoto) < muiPhotoCount, "photo index past the list");
    FileManager_Module::FileMgrMsgParameters request{FrontScreenKit::Self(), kPhotoFileType,
                                                     maPhotos[miPhoto].muiPicture, kOneFile, kKeepDevice};
    FrontScreenKit::Send(FileManager::smhFileManager, message, &request);
}

void HUD_Mid_PhotoGallery::DeleteCurrent()
{
    // Without a photo, or without automatic saving, no request goes out and no reply would end the
    // state, so it is left from here.
    if (miPhoto == kNoPhoto || !SaveGameManager::IsAutoSave()) {
        AllowSleep(true);
        mbDeleting = false;
        SetNextState(STATE_ACTIVE, kMainSlot);
        return;
    }
    RequestFile(FileManager::kMsgDelete);
    // Sleep and power-off stay blocked while the file is being deleted; Save allows them again.
    AllowSleep(false);
}

// After a success the later photos move up, so the same number already means the next photo. After
// a failure the number is raised instead, which keeps a delete-all run from trying the same photo
// forever. With A, B, C where B fails: A goes, B fails at number 0, C goes at number 1, then
// number 1 finds nothing and Save runs.
void HUD_Mid_PhotoGallery::DeleteFinished(bool success)
{
    if (miPhoto != kNoPhoto && success) {
        // The manager is handed a copy, so nothing it does to the record can touch maPhotos.
        PhotoManager::PhotoInfo deleted = maPhotos[miPhoto];
        FrontScreenKit::Send(mhPhotoManager, PhotoManager::kMsgDeletePhoto, &deleted);
        // Closes the gap and keeps the order. With four photos and miPhoto 1, entries 2 and 3 move
        // to 1 and 2, and the count becomes 3.
        for (uint32_t i = static_cast<uint32_t>(miPhoto); i + 1 < muiPhotoCount; ++i)
            maPhotos[i] = maPhotos[i + 1];
        --muiPhotoCount;
        --maFolders[muiFolder].muiCount;
    } else {
        ++muiPhotoNumber;
    }
    if (GetCurrentState(kMainSlot) == STATE_DELETEALLPHOTO) {
        miPhoto = FindPhoto(muiFolder, muiPhotoNumber);
        if (miPhoto != kNoPhoto) {
            // Starts the next deletion from within the answer to the last one, so the state stays
            // the same for the whole run and the save happens once at the end.
            DeleteCurrent();
            return;
        }
    }
    Save();
}

void HUD_Mid_PhotoGallery::Save()
{
    mbDeleting = false;
    AllowSleep(true);
    if (!SaveGameManager::IsAutoSave()) {
        SetNextState(STATE_ACTIVE, kMainSlot);
        return;
    }
    // The shortened photo list has to be committed before the save is requested, so that the save
    // can include it.
    SaveDataManager::CommitPersitentData();
    FrontScreenKit::RequestSaveGame(SaveGameManager::kMsgSave);
    // UpdateOutro will not end the screen until a save-finished message sets this again. The same
    // message requests STATE_ACTIVE, which takes the gallery out of the delete state.
    mbMayEnd = false;
}

void HUD_Mid_PhotoGallery::ShowPhotoButtons()
{
    // The buttons are rebuilt from nothing, so a next or previous button from another photo cannot
    // linger.
    FrontScreenKit::ClearButtons();
    HUDButtonHelper::AddButton(FrontScreenKit::kButtonBack, HUDBUTTONHELPERLAYER_2);
    if (FindPhoto(muiFolder, muiPhotoNumber + 1) != kNoPhoto)
        HUDButtonHelper::AddButton(kButtonNextPhoto, HUDBUTTONHELPERLAYER_2);
    if (muiPhotoNumber > 0)
        HUDButtonHelper::AddButton(kButtonPreviousPhoto, HUDBUTTONHELPERLAYER_2);
}

// Opens the question and leaves the current delete state waiting for the dialog's messages. The
// stored answer is cleared first, so a yes from an earlier question cannot confirm this one.
void HUD_Mid_PhotoGallery::Ask(StringHandle text, StringHandle title)
{
    mbConfirmed = false;
    FileManager_LoadModule::AskConfirmationAfterErrorOnDelete(true);
    mQuestion.Initialize(true);
    mQuestion.mhQuestion = text;
    mQuestion.mahCaptions[0] = title;
    // If the dialog could not be added, no freed message would follow, so the gallery returns to
    // the photo by itself.
    if (HUDWindowManager::AddComponent(&mQuestion) == HUDWindowManager::kNoDialog)
        SetNextState(STATE_LOOKINGPHOTO, kMainSlot);
}

// ---- states --------------------------------------------------------------------

void HUD_Mid_PhotoGallery::EnterIntro(uint32_t)
{
    mMain.SetVisible(true);
    mSecond.SetVisible(true);
}

void HUD_Mid_PhotoGallery::UpdateIntro(float)
{
    const float dt = FrontScreenKit::Delta();
    mMain.AnimUpdate(dt);
    mSecond.AnimUpdate(dt);
    // The main panel stands for both, as they share the slide set-up and the delta.
    if (FrontScreenKit::IsDone(mMain, FrontScreenKit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

// Brings the gallery back to the folder view from wherever it was, so it has to undo what viewing
// and deleting leave behind. ActivateFolders must run before SelectFolder, which reads the lock
// flags it sets.
void HUD_Mid_PhotoGallery::EnterActive(uint32_t)
{
    FileManager_LoadModule::AskConfirmationAfterErrorOnDelete(false);
    // EnterDeleteAllPhoto switches this off for its run; it is set back here.
    FileManager_LoadModule::AskRetryOperationAgainIfAnswerNo(true);
    mFolderPanel.SetVisible(true);
    ActivateFolders();
    muiPhotoNumber = 0;
    miPhoto = 0;
    SelectFolder(muiFolder);
    // The photo window is hidden before ReleasePhoto changes its texture, so the swap is not seen.
    mPhoto.SetVisible(false);
    SetObject(mhPrevious, false);
    SetObject(mhNext, false);
    ReleasePhoto();
    for (GameObjHandle action : mahActions)
        SetObject(action, false);
    mFrame.SetVisible(false);
    FrontScreenKit::ShowButtons();
    AllowSleep(true);
}

void HUD_Mid_PhotoGallery::UpdateActive(float)
{
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        Play(kSoundBack);
        SetAnimParams(true, true);
        mMain.AnimReset();
        mSecond.AnimReset();
        FrontScreenKit::ClearButtons();
        SetNextState(STATE_OUTRO, kMainSlot);
        return;
    }
    // The folders form rows of kColumns, numbered left to right. One direction is taken per step,
    // with horizontal ahead of vertical. A move right simply adds one, so from the end of a row it
    // goes to the start of the next, and moves that would leave the grid are ignored.
    uint32_t folder = muiFolder;
    const float x = FrontScreenKit::Axis(FrontScreenKit::kInputMenuX);
    const float y = FrontScreenKit::Axis(FrontScreenKit::kInputMenuY);
    if (x > FrontScreenKit::kAxisThreshold && folder + 1 < kFolderCount)
        ++folder;
    else if (x < -FrontScreenKit::kAxisThreshold && folder > 0)
        --folder;
    else if (y > FrontScreenKit::kAxisThreshold && folder + kColumns < kFolderCount)
        folder += kColumns;
    else if (y < -FrontScreenKit::kAxisThreshold && folder >= kColumns)
        folder -= kColumns;
    if (folder != muiFolder) {
        SelectFolder(folder);
        Play(kSoundMove);
    }
    // Read after the move, so a press in the same step opens the folder that was just selected.
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuSelect)) {
        Play(kSoundSelect);
        SetNextState(STATE_LOADPHOTO, kMainSlot);
    }
}

void HUD_Mid_PhotoGallery::ExitActive(uint32_t)
{
    mFolderPanel.SetVisible(false);
    SetFolderObjects(FrontScreenKit::kMsgDeActivate);
    for (FolderInfo& info : maFolders)
        info.mWindow.SetVisible(false);
}

void HUD_Mid_PhotoGallery::UpdateBeforeLoadPhoto(float)
{
    SetNextState(STATE_LOADPHOTO, kMainSlot);
}

void HUD_Mid_PhotoGallery::EnterLoadPhoto(uint32_t)
{
    // The old picture is freed before the new load is requested, so at most one dynamic texture is
    // held at a time.
    ReleasePhoto();
    mPhoto.SetVisible(false);
    miPhoto = FindPhoto(muiFolder, muiPhotoNumber);
    // Without automatic saving no load is sent and no answer would come:
    // the gallery goes back to the folders as after a failed load.
    if (miPhoto == kNoPhoto || !SaveGameManager::IsAutoSave()) {
        SetNextState(STATE_ACTIVE, kMainSlot);
        return;
    }
    // From here the state waits: kMsgLoaded or kMsgLoadDone decides between the viewer and the
    // folders.
    RequestFile(FileManager::kMsgLoad);
}

void HUD_Mid_PhotoGallery::EnterLookingPhoto(uint32_t)
{
    mPhoto.SetVisible(true);
    // The touch arrows follow the same two tests as the buttons in ShowPhotoButtons, so both offer
    // the same moves.
    SetObject(mhNext, FindPhoto(muiFolder, muiPhotoNumber + 1) != kNoPhoto);
    SetObject(mhPrevious, muiPhotoNumber > 0);
    for (GameObjHandle action : mahActions)
        SetObject(action, true);
    mFrame.SetVisible(true);
    ShowPhotoButtons();
}

// One request is made per step, in a fixed order: back, next, previous, then deletion. If both
// delete inputs are down, deleting the whole folder wins.
void HUD_Mid_PhotoGallery::UpdateLookingPhoto(float)
{
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuBack)) {
        Play(kSoundBack);
        SetNextState(STATE_ACTIVE, kMainSlot);
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuNextPage) &&
        FindPhoto(muiFolder, muiPhotoNumber + 1) != kNoPhoto) {
        // Paging goes through the load state again, where the new number is turned into miPhoto
        // and the old texture is released.
        ++muiPhotoNumber;
        SetNextState(STATE_LOADPHOTO, kMainSlot);
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuPrevPage) && muiPhotoNumber > 0) {
        --muiPhotoNumber;
        SetNextState(STATE_LOADPHOTO, kMainSlot);
        return;
    }
    if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuOpt1))
        SetNextState(STATE_DELETEALLPHOTO, kMainSlot);
    else if (FrontScreenKit::IsDown(FrontScreenKit::kInputMenuOpt2))
        SetNextState(STATE_DELETEPHOTO, kMainSlot);
}

void HUD_Mid_PhotoGallery::ExitLookingPhoto(uint32_t)
{
    SetObject(mhNext, false);
    SetObject(mhPrevious, false);
    for (GameObjHandle action : mahActions)
        SetObject(action, false);
    // The error belongs to the photo just left, so it is hidden here before another one is loaded.
    mError.SetVisible(false);
    FrontScreenKit::ClearButtons();
}

void HUD_Mid_PhotoGallery::EnterDeletePhoto(uint32_t)
{
    Ask(FrontScreenKit::FindString(kDeleteText), FrontScreenKit::FindString(kDeleteTitle));
}

void HUD_Mid_PhotoGallery::EnterDeleteAllPhoto(uint32_t)
{
    // Holds for the whole run over the folder; EnterActive sets it back to true.
    FileManager_LoadModule::AskRetryOperationAgainIfAnswerNo(false);
    Ask(FrontScreenKit::FindString(kDeleteAllText), FrontScreenKit::FindString(kDeleteAllTitle));
}

void HUD_Mid_PhotoGallery::UpdateOutro(float)
{
    const float dt = FrontScreenKit::Delta();
    mMain.AnimUpdate(dt);
    mSecond.AnimUpdate(dt);
    // The slide may be over while a save is still pending; the screen then stays in this state
    // until mbMayEnd is set.
    if (FrontScreenKit::IsDone(mMain, FrontScreenKit::kSlideTime) && mbMayEnd)
        SetNextState(kNoState, kMainSlot);
}

void HUD_Mid_PhotoGallery::ExitOutro(uint32_t)
{
    mMain.SetVisible(false);
    mSecond.SetVisible(false);
    // The opener is woken by a posted message, and this object deactivates itself last, after its
    // panels are hidden.
    if (gpAPILogic != nullptr && mhOpener != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhOpener, nullptr, FrontScreenKit::kMsgActivate, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    FrontScreenKit::DeactivateSelf();
}
