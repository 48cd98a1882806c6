// The game's save image and the helpers that read and fill its current
// slot. The image is written to and read from the save file as a whole;
// the owners of saved state reach their records through the current slot.
// The logic object moves the image between memory and the save file on
// request: a load or a save runs as steps over the engine's save service,
// whose results come back as messages; failures show pop-ups, and the
// saving indicator stays up at least one second.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"

struct BaseArgs;

class SaveGameManager : public BaseLogic {
public:
    enum Operation_e : uint8_t { OPERATION_NONE = 0, OPERATION_LOAD = 1, OPERATION_SAVE = 2 };
    // Steps of an operation.
    enum Step_e : uint8_t {
        STEP_CHECKEXISTING = 1,
        STEP_TRANSFER = 2,
        STEP_DELETE = 3,
        STEP_ASKING = 4,
        STEP_WAIT = 5,
    };

    // Requests: SaveGameMgrMsgParameters.
    static constexpr uint32_t kMsgLoad = 0x139309A9;
    static constexpr uint32_t kMsgSave = 0x63F3D76A;
    static constexpr uint32_t kMsgNewGameKeepOptions = 0x4110EA6F;
    static constexpr uint32_t kMsgNewGame = 0xBC0C941A;
    static constexpr uint32_t kMsgRestorePlayTime = 0xAAA914EC;
    static constexpr uint32_t kMsgDeviceUnselected = 29;
    static constexpr uint32_t kMsgDeviceUnselected2 = 0x4BD0B51D;
    static constexpr uint32_t kMsgCancel = 0xD60B0CC9;
    // Pop-up answers: {u32 answer (0 yes), u32 kind}.
    static constexpr uint32_t kMsgPopupAnswer = 0xB760215C;
    // Notices to the requester; also accepted and ignored by the manager.
    static constexpr uint32_t kMsgDone = 0x14990F7A;
    static constexpr uint32_t kMsgLoadDoneAutoSave = 0x240E7175;
    static constexpr uint32_t kMsgSaveDoneAutoSave = 0xC0A260D3;
    // Engine notices of the save service: {u8 result, u8 device state}.
    static constexpr uint32_t kMsgServiceSaved = 9;
    static constexpr uint32_t kMsgServiceLoaded = 10;
    static constexpr uint32_t kMsgServiceDeleted = 23;
    static constexpr uint32_t kMsgServiceListed = 26;
    // Device selection finished: {u8 0 selected, else failed}.
    static constexpr uint32_t kMsgDeviceSelectionDone = 24;
    static constexpr uint32_t kIndicatorTimerId = 0x5A7E;
    static constexpr float kIndicatorSeconds = 1.0f;

    // Answers of the service's requests.
    static constexpr uint32_t kRequestDone = 0;
    static constexpr uint32_t kRequestQueued = 1;
    // Results the steps tell apart.
    static constexpr uint8_t kResultFailed = 2;
    static constexpr uint8_t kResultCorrupt = 3;
    static constexpr uint8_t kResultNeedsFormat = 4;
    static constexpr uint8_t kResultDeviceError = 5;
    static constexpr uint8_t kResultNoDevice = 6;
    static constexpr uint8_t kResultNotFound = 7;
    static constexpr uint8_t kResultSucceededWithWarning = 8;
    static constexpr uint8_t kDeviceStateNotAccessible = 1;

    // Pop-up kinds.
    static constexpr uint32_t kPopupDeviceSelection = 0;
    static constexpr uint32_t kPopupFailure = 2;
    static constexpr uint32_t kPopupAccessFailure = 3;
    static constexpr uint32_t kPopupNoDevice = 7;
    static constexpr uint32_t kPopupConfirmOverwrite = 11;
    static constexpr uint32_t kPopupLoadWarning = 12;
    static constexpr uint32_t kPopupCorrupt = 13;
    static constexpr uint32_t kPopupWrongImage = 15;
    static constexpr uint32_t kPopupNeedsFormat = 16;
    static constexpr uint32_t kPopupNoSpace = 17;
    static constexpr uint32_t kPopupConfirmDelete = 22;
    static constexpr uint32_t kNoPopup = 0;

    struct SaveGameMgrMsgParameters {
        GameObjHandle mhRequester;
        uint32_t muiUnused;
        // 0 keep the device; 1 forget it; 2 forget it and show the menu.
        uint32_t muiDeviceBehaviour;
    };

    struct PopupAnswer {
        uint32_t muiAnswer;
        uint32_t muiKind;
    };

    explicit SaveGameManager(const BaseArgs* args);
    ~SaveGameManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    Operation_e GetOperation() const { return meOperation; }
    uint8_t GetStep() const { return muiStep; }

    static constexpr char kSaveFileName[] = "KVR300_Save.wsv";

    static SaveGameData* GetSaveGameData() { return &smSaveGameData; }
    // The records of the current slot; null when the current slot is not
    // one of the three.
    static AllGameSaveData* GetCurSlotData();
    // Copies data into the current slot and marks it as holding a game;
    // nothing when the current slot is not one of the three.
    static void SetCurSlotData(const AllGameSaveData& data);
    static uint8_t* GetStreetPassActivation() { return &smSaveGameData.mbStreetPassActivation; }
    // Before a save: the header, and the date and play time of the
    // current slot.
    static void UpdateSaveDataForCurrentSlot();
    // Marks the three slots empty; nothing else changes.
    static void ClearSaveGame();
    // Copies the three slots of a loaded image; the header and the pass-by
    // flag keep their values.
    static void SetSaveData(const SaveGameData* data);

    // Makes the running object the receiver of the save service's notices,
    // unless a job of the service is still on its way to the other one.
    // Called before each request: the file manager shares the service.
    static void TakeSaveService();

    // Saving is wanted and not switched off by a cheat.
    static bool IsAutoSave() { return smbAutoSave && !smbSaveDisabledByCheat; }
    // Copies the current slot's play time into the play-time clock, brought
    // into range first.
    static void RestorePlayTime();

    static SaveGameData smSaveGameData;
    static inline uint32_t smuiCurrentSaveSlot = 0;
    // Turned on by the start screen, off by every failure and cancel.
    static inline bool smbAutoSave = false;
    static inline bool smbSaveDisabledByCheat = false;
    static inline bool smbDeviceSelected = false;
    static inline bool smbMustConfirmOverwrite = false;
    static inline bool smbForceDisplaySelectDeviceMenu = false;
    static inline GameObjHandle smhSaveManager = kNoGameObjHandle;
    // The image in memory is the file's (loaded, found absent, or the file
    // was deleted): only then may a save write over an existing file.
    static inline bool smbImageMatchesFile = false;

private:
    struct Pending {
        bool mbWaiting = false;
        SaveGameMgrMsgParameters mParams{};
    };

    void Request(Operation_e operation, const SaveGameMgrMsgParameters& params);
    void Start(Operation_e operation, const SaveGameMgrMsgParameters& params);
    void StartSelection();
    void ReselectDevice();
    void CheckExisting();
    void CheckDevice();
    void Load();
    void Save();
    void Delete();
    void OnLoaded(uint8_t result);
    void OnServiceNotice(uint32_t id, const uint8_t* info);
    void OnDeviceSelectionDone(uint8_t result);
    void LoadError(uint8_t result, uint8_t deviceState);
    void SaveError(uint8_t result, uint8_t deviceState);
    void OnAnswer(const PopupAnswer& answer);
    void ShowAnswered(uint32_t kind);
    void StartIndicator();
    void StopIndicator();
    // Ends the operation, through the wait step while the indicator timer runs.
    void Finish();
    void FinishFailed();
    void Done();
    void ReleaseBuffer();

    Operation_e meOperation = OPERATION_NONE;
    uint8_t muiStep = 0;
    // The step a pop-up waiting for its answer was shown in.
    uint8_t muiAskedStep = 0;
    uint32_t muiPendingError = kNoPopup;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiTimer = 0;
    bool mbTimerRunning = false;
    uint32_t muiBusyKey = 0;
    void* mpBuffer = nullptr;
    // Requests that came while another operation ran, one per kind.
    Pending mPendingLoad;
    Pending mPendingSave;
};

BaseObject* GLInstanciateSaveGameManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
