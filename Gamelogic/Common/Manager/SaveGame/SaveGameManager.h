// The game's save image and the helpers that read and fill its current
// slot. The image is written to and read from the save file as a whole;
// the owners of saved state reach their records through the current slot.
// The logic object moves the image between memory and the save file on
// request: a load or a save runs in its module over the engine's save
// service, whose results come back as messages; failures show pop-ups, and
// the saving indicator stays up at least one second.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerLoadModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManagerSaveModule.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager_SelectDeviceModule.h"

struct BaseArgs;

class SaveGameManager : public BaseLogic {
public:
    enum Operation_e : uint8_t { OPERATION_NONE = 0, OPERATION_LOAD = 1, OPERATION_SAVE = 2 };

    using SaveGameMgrMsgParameters = SaveGameManager_Module::SaveGameMgrMsgParameters;

    // Requests: SaveGameMgrMsgParameters.
    static constexpr uint32_t kMsgLoad = 0x139309A9;
    static constexpr uint32_t kMsgSave = 0x63F3D76A;
    static constexpr uint32_t kMsgNewGameKeepOptions = 0x4110EA6F;
    static constexpr uint32_t kMsgNewGame = 0xBC0C941A;
    static constexpr uint32_t kMsgRestorePlayTime = 0xAAA914EC;
    static constexpr uint32_t kMsgDeviceUnselected = 29;
    static constexpr uint32_t kMsgDeviceUnselected2 = 0x4BD0B51D;
    // Wide characters of a save's display name, the terminator included.
    static constexpr uint32_t kDisplayNameUnits = 256;

    explicit SaveGameManager(const BaseArgs* args);
    ~SaveGameManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The operation whose module runs or is about to run.
    Operation_e GetOperation() const;
    // The running module's state, or its no-state value.
    uint32_t GetStep() const;

    // Called by a module that has ended its operation: the manager goes
    // idle, and a request that came meanwhile starts.
    void OnOperationDone();
    SaveGameManager_SelectDeviceModule& GetSelectDeviceModule() { return mSelectDeviceModule; }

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
    // The game's name, the display name of saves and picture files, into
    // out (units with the terminator); empty when it cannot be formatted.
    static void FormatDisplayName(char16_t* out, uint32_t units);

    // Makes the running object the receiver of the save service's notices,
    // unless a job of the service is still on its way to the other one.
    // Called before each request: the file manager shares the service.
    static void TakeSaveService();
    // The same for another object: code that asks the save manager for a
    // save hands the service to it this way.
    static void TakeSaveService(GameObjHandle receiver);

    // Saving is wanted and not switched off by a cheat.
    static bool IsAutoSave() { return smbAutoSave && !smbSaveDisabledByCheat; }
    static void SetAutoSave(bool on) { smbAutoSave = on; }
    static bool IsDeviceSelected() { return smbDeviceSelected; }
    static void SetDeviceSelected(bool selected) { smbDeviceSelected = selected; }
    static bool IsMustConfirmOverwrite() { return smbMustConfirmOverwrite; }
    static void SetMustConfirmOverwrite(bool confirm) { smbMustConfirmOverwrite = confirm; }
    static void SetForceDisplaySelectDeviceMenu(bool force) { smbForceDisplaySelectDeviceMenu = force; }
    // The saving indicator, one for loads and saves.
    static void ShowSavingMsg();
    static void EndSavingMsg();
    static void ShowLoadingMsg() { ShowSavingMsg(); }
    static void EndLoadingMsg() { EndSavingMsg(); }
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

    // A module runs or is about to be switched on.
    bool IsBusy() const;
    void Request(Operation_e operation, const SaveGameMgrMsgParameters& params);
    void Start(Operation_e operation, const SaveGameMgrMsgParameters& params);
    void EnterIdle(uint32_t previous);

    // Declared in this order so that the select-device module, registered
    // under the others, goes first.
    SaveGameManagerLoadModule mLoadModule;
    SaveGameManagerSaveModule mSaveModule;
    SaveGameManager_SelectDeviceModule mSelectDeviceModule;
    // Requests that came while another operation ran, one per kind.
    Pending mPendingLoad;
    Pending mPendingSave;
};

BaseObject* GLInstanciateSaveGameManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
