// The save select: the three save slots, each with the name of the level
// it has reached or the empty-slot text, and the copy and delete buttons.
// A used slot is loaded and the main menu opens; an empty one starts a new
// game through the difficulty selection, after the pass-by question when
// no game was ever saved.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;
struct SaveGameSlot;

class HUDSaveSelect_Mid : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_OPERATIONTRANSITION = 3,
        STATE_OPERATION = 4,
        STATE_COUNT = 5,
    };
    enum Mode_e : uint8_t {
        MODE_NONE = 0,
        MODE_DELETE = 1,
        MODE_COPY_SOURCE = 2,
        MODE_COPY_DESTINATION = 3,
    };
    // The steps of an operation, each with its banner, mask and button moves.
    enum Step_e : uint8_t {
        STEP_DELETE_CHOSEN = 0,
        STEP_DELETE_BACK = 1,
        STEP_COPY_CHOSEN = 2,
        STEP_COPY_SOURCE_BACK = 3,
        STEP_COPY_SOURCE_CONFIRMED = 4,
        STEP_COPY_DESTINATION_BACK = 5,
        STEP_COPY_DONE = 6,
    };
    enum Focus_e : uint8_t {
        FOCUS_SLOTS = 0,
        FOCUS_COPY = 1,
        FOCUS_DELETE = 2,
    };
    enum Button_e : uint32_t {
        BUTTON_COPY = 0,
        BUTTON_DELETE = 1,
        BUTTON_COUNT = 2,
    };
    enum Banner_e : uint32_t {
        BANNER_FIRST_STEP = 0,
        BANNER_DESTINATION = 1,
        BANNER_COUNT = 2,
    };

    static constexpr uint32_t kSlotCount = 3;

    static constexpr uint32_t kUpperPanelName = 0xB3E532DFu;
    static constexpr uint32_t kLowerPanelName = 0x1FC4ECDDu;
    static constexpr uint32_t kHighlightName = 0x78C38DC5u;
    static constexpr uint32_t kSlotNames[kSlotCount] = {0xDBAD1E4Au, 0xAC33CCBAu, 0x379680D5u};
    static constexpr uint32_t kSlotAreaNames[kSlotCount] = {0xF77EEC5Bu, 0x052901A3u, 0xE234A734u};
    static constexpr uint32_t kMaskNames[kSlotCount] = {0x74E02DBDu, 0x037EFF4Du, 0x98DBB322u};
    static constexpr uint32_t kBannerNames[BANNER_COUNT] = {0x09E01414u, 0x7E7EC6E4u};
    static constexpr uint32_t kButtonNames[BUTTON_COUNT] = {0x9C4ADFB0u, 0x323AD1C7u};
    static constexpr uint32_t kButtonAreaNames[BUTTON_COUNT] = {0xCB19051Eu, 0x41A3182Fu};

    // Slot texts: the level-name table (u32 string names by level, -1 for
    // none, as an array at 12), the unnamed level and the empty slot.
    static constexpr uint32_t kLevelNamesBlock = 0x5E17EBE6u;
    static constexpr uint32_t kLevelNamesField = 12;
    static constexpr uint32_t kUnnamedLevelString = 0x896BC8A0u;
    static constexpr uint32_t kEmptySlotString = 0x6411A027u;
    // A dungeon value of 1 means the level is the checkpoint level.
    static constexpr uint32_t kDungeonUseCheckpoint = 1;

    // Operations: the banner texts, the confirmations, and the messages of
    // the validation screen and of the file manager.
    static constexpr uint32_t kDeleteBannerString = 0x2DEDE858u;
    static constexpr uint32_t kCopyBannerString = 0xD258AFD4u;
    static constexpr uint32_t kCopyQuestion = 0x5BD73EE1u;
    static constexpr uint32_t kDeleteQuestion = 0x3AC664C1u;
    static constexpr uint32_t kMsgOperationConfirmed = 0x7AC3B642u;
    static constexpr uint32_t kMsgOperationCancelled = 0x478CA311u;
    // The object that takes the file-name table of the slot being changed.
    static constexpr uint32_t kFileTableOwnerName = 0x498392B5u;
    // Banners slide on their position and alpha tracks; masks fade alone.
    static constexpr uint32_t kBannerFlags = AnimatedHUD::kFlagTranslation | AnimatedHUD::kFlagColor |
                                             AnimatedHUD::kFlagAlphaOnly;
    static constexpr uint32_t kMaskFlags = AnimatedHUD::kFlagColor | AnimatedHUD::kFlagAlphaOnly;

    // The pass-by question asked before the very first game.
    static constexpr uint32_t kPassByQuestion = 0x0AFC12D3u;
    static constexpr uint32_t kPassByText = 0x03E86434u;
    static constexpr uint32_t kNoDialog = HUDWindowManager::kNoDialog;

    // Touch values of the two buttons.
    static constexpr uint32_t kTouchCopy = 4;
    static constexpr uint32_t kTouchDelete = 5;
    // The buttons come in from one and a quarter screens to the left.
    static constexpr float kButtonSlideDistance = 1.25f;
    // Set to play backwards: the buttons leave.
    static constexpr uint32_t kButtonFlags = FrontScreenKit::kSlideFlags | AnimatedHUD::kFlagReverse;

    explicit HUDSaveSelect_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetAnimParams(bool fromRight, bool exit);
    void TriggerNextMenu(GameObjHandle target);
    // The string name a slot shows.
    static uint32_t SlotString(const SaveGameSlot& slot);

    Focus_e GetFocus() const { return meFocus; }
    Mode_e GetMode() const { return meMode; }
    bool IsReady() const { return mbReady; }
    bool ArePhotosPending() const { return mbPhotosPending; }
    bool IsMaskShown(uint32_t slot) const { return mabMaskShown[slot]; }
    bool IsAnySlotUsed() const { return mbAnySlotUsed; }

    // The highlighted slot, kept while another screen is open.
    static inline uint32_t smuiCurSelected = 0xFFFFFFFFu;

private:
    void AnimReset();
    void SetHighlight(uint32_t slot);
    void HighlightButton(Button_e button);
    void UpdateButtonHelpers();
    void UpdateSlotText();
    void ConfirmSlot();
    void ConfirmEmptySlot();
    void ConfirmUsedSlot();
    void AskPassBy();
    void AnswerPassBy(bool yes);
    void GoToDifficulty();
    void MoveOnRow(float axis);
    void MoveBetweenButtons(float axis);
    void AnswerDialog(const void* result);
    void StartOperation(Mode_e mode, Step_e step);
    void SetBannerSlide(Banner_e banner, bool fromRight, bool leaving);
    void ShowMask(uint32_t slot);
    void FadeOutMask(uint32_t slot);
    void SetButtonsLeaving(bool leaving);
    void HighlightFirstFreeSlot();
    bool IsMaskDone(uint32_t slot) const;
    void ConfirmOperation();
    void BackOperation();
    void MoveOperationHighlight(float axis);
    uint32_t AskQuestion(uint32_t question);
    // Restarts the screen at Intro after a confirmed operation.
    void RestartScreen();
    void CopySave();
    void DeleteSave();
    // The photos of the slot being changed are deleted one by one, then
    // the slot is written.
    void StartPhotoDeletion(bool copy);
    void DeletePhoto();
    void OnPhotoDeleted();
    void FinalWrite();
    void CallSavegameManagerSave();
    void CallSavegameManagerDelete();
    void SaveSlot();
    static bool IsEmpty(uint32_t slot);
    static bool AllEmpty();
    static void AllowSleepAndPower(bool allowed);

    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);
    void EnterOperationTransition(uint32_t previous);
    void UpdateOperationTransition(float dt);
    void EnterOperation(uint32_t previous);
    void UpdateOperation(float dt);

    AnimatedHUD mUpperPanel;
    BXVector2 mvUpperHome{0.0f, 0.0f};
    HUD mHighlight;
    HUD maSlots[kSlotCount];
    AnimatedHUD maMasks[kSlotCount];
    AnimatedHUD mLowerPanel;
    BXVector2 mvLowerHome{0.0f, 0.0f};
    AnimatedHUD maBanners[BANNER_COUNT];
    BXVector2 mavBannerHomes[BANNER_COUNT];
    AnimatedHUD maButtons[BUTTON_COUNT];
    BXVector2 mavButtonHomes[BUTTON_COUNT];
    GameObjHandle mhNextScreen = kNoGameObjHandle;
    bool mbBackPressed = false;
    bool mbReady = true;
    bool mbAnySlotUsed = false;
    Focus_e meFocus = FOCUS_SLOTS;
    const BaseArgs* mpMenuSounds = nullptr;
    float mfRepeatTimer = 0.0f;
    YesNoWindowComponent mDialog;
    uint32_t muiPassByDialog = kNoDialog;
    uint32_t muiCopyDialog = kNoDialog;
    uint32_t muiDeleteDialog = kNoDialog;
    Step_e meStep = STEP_DELETE_CHOSEN;
    Mode_e meMode = MODE_NONE;
    uint32_t muiCopySource = 0;
    // The alpha every mask fades to: the first mask's own.
    float mfMaskAlpha = 1.0f;
    bool mabMaskShown[kSlotCount] = {};
    // The banners of the running transition, or BANNER_COUNT for none.
    uint32_t muiLeavingBanner = BANNER_COUNT;
    uint32_t muiEnteringBanner = BANNER_COUNT;
    // The operation under way writes a copy (else it deletes).
    bool mbCopying = false;
    uint32_t muiPhotoCounter = 0;
    uint32_t muiPhotoCount = 0;
    bool mbPhotosPending = false;
};

BaseObject* GLInstanciateHUDSaveSelect_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
