// The in-game photo gallery: the player's photos sorted into up to twelve
// folders on a four-by-three grid, one folder per set of levels, locked
// until its task is done (or while the player is in one of its levels).
// A folder's photos are viewed one at a time, each loaded from its file
// into a dynamic texture; the photo shown or all photos of the folder can be
// deleted, and every deletion ends with a save.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoManager.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUD_Mid_PhotoGallery : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_BEFORELOADPHOTO = 2,
        STATE_LOADPHOTO = 3,
        STATE_LOOKINGPHOTO = 4,
        STATE_DELETEPHOTO = 5,
        STATE_DELETEALLPHOTO = 6,
        STATE_OUTRO = 7,
        STATE_COUNT = 8,
    };

    static constexpr uint32_t kFolderCount = 12;
    static constexpr uint32_t kColumns = 4;
    static constexpr uint32_t kTaskBits = 64;

    // Arguments: the folder records, the locked folder's texture, title and
    // preview.
    static constexpr uint32_t kArgFolders = 12;
    static constexpr uint32_t kArgLockedTexture = 16;
    static constexpr uint32_t kArgLockedTitle = 20;
    static constexpr uint32_t kArgLockedPreview = 24;
    // Folder record: object name, level list, task bit, name string, normal,
    // highlighted, empty-preview and photos-preview texture names.
    static constexpr uint32_t kFolderObject = 12;
    static constexpr uint32_t kFolderLevels = 16;
    static constexpr uint32_t kFolderTask = 20;
    static constexpr uint32_t kFolderName = 24;
    static constexpr uint32_t kFolderNormal = 28;
    static constexpr uint32_t kFolderHighlighted = 32;
    static constexpr uint32_t kFolderEmptyPreview = 36;
    static constexpr uint32_t kFolderPhotosPreview = 40;
    static constexpr uint32_t kFolderSize = 44;

    static constexpr uint32_t kMainName = 0x32A3D195u;
    static constexpr uint32_t kPhotoName = 0x3F1B9EE1u;
    static constexpr uint32_t kFolderPanelName = 0xE5A2B5E1u;
    static constexpr uint32_t kTitleName = 0x1F05BB2Au;
    static constexpr uint32_t kCountName = 0x28EE12B4u;
    static constexpr uint32_t kCountFormat = 0x3DC7F963u;
    static constexpr uint32_t kErrorName = 0xF0F0A0CBu;
    static constexpr uint32_t kSecondName = 0x8D4A02A1u;
    static constexpr uint32_t kFrameName = 0x4BECC76Bu;
    static constexpr uint32_t kPreviewName = 0x7EDD34AEu;
    static constexpr uint32_t kPreviousObjectName = 0x3E128393u;
    static constexpr uint32_t kNextObjectName = 0x983235BBu;
    static constexpr uint32_t kActionObjectNames[2] = {0x5189410Au, 0xAE33D5F5u};

    // In-game menu sounds.
    static constexpr uint32_t kSoundsName = 0xDF6560A4u;
    static constexpr uint32_t kSoundsType = 0xC02324E1u;
    static constexpr uint32_t kSoundMove = 12;
    static constexpr uint32_t kSoundBack = 20;
    static constexpr uint32_t kSoundSelect = 24;

    // The questions of a deletion: text and title.
    static constexpr uint32_t kDeleteText = 0x3B8041E9u;
    static constexpr uint32_t kDeleteTitle = 0xB5CB6C7Au;
    static constexpr uint32_t kDeleteAllText = 0x9D7F44CCu;
    static constexpr uint32_t kDeleteAllTitle = 0x2B73FBCDu;

    // Actions of the touch objects.
    static constexpr uint32_t kActionDelete = 0x09400AD5u;
    static constexpr uint32_t kActionDeleteAll = 0xB203F04Cu;
    static constexpr uint32_t kActionFolderTapped = 0x0E10AE9Cu;
    static constexpr uint32_t kActionFolderHovered = 0x7A474C9Au;
    static constexpr uint32_t kActionPreviousPhoto = 0x425D1678u;
    static constexpr uint32_t kActionNextPhoto = 0xC89438A1u;
    // A folder object answers with its window (u32 out).
    static constexpr uint32_t kMsgGetWindow = 0x30BC40A4u;
    // A file error of this code shows the error window over the viewer.
    static constexpr uint8_t kErrorShown = 11;
    // Files of photos are dynamic textures, one at a time.
    static constexpr uint32_t kPhotoFileType = 1;

    // Button-helper icons of the viewer.
    static constexpr uint32_t kButtonNextPhoto = 44;
    static constexpr uint32_t kButtonPreviousPhoto = 43;

    struct FolderInfo {
        uint32_t muiCount = 0;
        HUD mWindow;
        ResourceHandle mhNormal = kNoResourceHandle;
        ResourceHandle mhHighlighted = kNoResourceHandle;
        StringHandle mhName = BaseWindowComponent::kNoString;
        bool mbLocked = true;
    };

    explicit HUD_Mid_PhotoGallery(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

private:
    const BaseArgs* Folder(uint32_t folder) const;
    uint32_t FolderField(uint32_t folder, uint32_t offset) const;
    uint32_t ArgField(uint32_t offset) const;
    bool FolderHolds(uint32_t folder, uint32_t level) const;
    bool HasLevels(uint32_t folder) const;
    // The first folder listing the level, or the folder count.
    uint32_t FolderOfLevel(uint32_t level) const;
    // The list index of the folder's photo with that number, or -1.
    int32_t FindPhoto(uint32_t folder, uint32_t number) const;
    uint32_t FolderOfSender(GameObjHandle sender) const;
    void ReadPhotos();
    void SetAnimParams(bool fromRight, bool exit);
    void SelectFolder(uint32_t folder);
    void ActivateFolders();
    void SetFolderObjects(uint32_t message);
    void ReleasePhoto();
    void RequestFile(uint32_t message);
    void DeleteCurrent();
    void DeleteFinished(bool success);
    void Save();
    void ShowPhotoButtons();
    void Ask(StringHandle text, StringHandle title);
    static void SetObject(GameObjHandle object, bool on);
    static void AllowSleep(bool allow);
    void Play(uint32_t offset) const;

    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    void UpdateBeforeLoadPhoto(float dt);
    void EnterLoadPhoto(uint32_t previous);
    void EnterLookingPhoto(uint32_t previous);
    void UpdateLookingPhoto(float dt);
    void ExitLookingPhoto(uint32_t next);
    void EnterDeletePhoto(uint32_t previous);
    void EnterDeleteAllPhoto(uint32_t previous);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    AnimatedHUD mMain;
    HUD mPhoto;
    HUD mFolderPanel;
    HUD mTitle;
    HUD mCount;
    HUD mError;
    AnimatedHUD mSecond;
    BXVector2 mvMainHome{0.0f, 0.0f};
    BXVector2 mvSecondHome{0.0f, 0.0f};
    HUD mFrame;
    GameObjHandle mhOpener = kNoGameObjHandle;
    GameObjHandle mhPrevious = kNoGameObjHandle;
    GameObjHandle mhNext = kNoGameObjHandle;
    GameObjHandle mahActions[2] = {kNoGameObjHandle, kNoGameObjHandle};
    const BaseArgs* mpSounds = nullptr;
    HUD mPreview;
    YesNoWindowComponent mQuestion;
    GameObjHandle mhPhotoManager = kNoGameObjHandle;
    // A copy of the photo manager's list, read at each opening and kept in
    // step with the deletions: the manager shifts its own list on a delete.
    PhotoManager::PhotoInfo maPhotos[PhotoManager::kMaxPhotos] = {};
    uint32_t muiPhotoCount = 0;
    FolderInfo maFolders[kFolderCount];
    uint32_t muiFolder = 0;
    uint32_t muiPhotoNumber = 0;
    int32_t miPhoto = -1;
    uint32_t muiTexture = 0xFFFFFFFFu;
    ResourceHandle mhPhotoTexture = kNoResourceHandle;
    bool mbConfirmed = false;
    bool mbDeleting = false;
    bool mbMayEnd = true;
};

BaseObject* GLInstanciateHUD_Mid_PhotoGallery(const BaseArgs* args, uint32_t* first, uint32_t* second);
