/*
 * Forwards game code's save, load, delete and list requests to the save-game manager and supplies
 * a fixed answer when there is no manager. Requests return the manager's value or kRefused, while
 * queries fall back to a neutral state, a zero or a null. Game data blocks are allocated, read and
 * released through their own slots. SaveGameOld widens its narrow display name into the shared
 * buffer msDisplayName before it joins the path of SaveGame, so that buffer must stay unchanged
 * while a save is running.
 */
#include "Engine/GameLogic/GLAPISaveGame.h"

#include "Engine/GameLogic/GLFirstObjectHandle.h"
#include "Engine/SaveGame/SGSaveGameMgrImp.h"

APISaveGame* gpAPISaveGame = nullptr;
char16_t GLAPISaveGame::msDisplayName[GLAPISaveGame::kDisplayNameUnits];

namespace {

// Every slot works on the save-game manager; without one, requests are
// refused and queries answer nothing.
SGSaveGameMgrImp* Saves()
{
    return gpSaveGameMgrPtr;
}

// The manager's own refusal value, so game code handles a missing manager and a refused request in
// the same way.
constexpr uint32_t kRefused = SGSaveGameMgrBC::kRequestRefused;

void SetLogicSaveGameMgr(GameObjHandle handle, GetObjParams* params)
{
    if (!Saves())
        return;
    Saves()->SetLogicSaveGameMgr(GLFirstObjectHandle(handle, params));
}

uint8_t GetCurrentState()
{
    // The braces make the compiler reject a constant that does not fit in a byte.
    return Saves() ? Saves()->GetState() : uint8_t{SGSaveGameMgrBC::STATE_NONE};
}

uint8_t GetLastResult()
{
    // Without a manager this reads as success, so the result byte alone does not prove that a
    // request ran; the request's return value has to be checked too.
    return Saves() ? Saves()->GetLatestResult() : uint8_t{SAVEGAME_RESULT_SUCCESS};
}

uint8_t GetActiveDeviceState()
{
    return Saves() ? Saves()->GetDeviceState() : uint8_t{DEVICE_STATE_NORMAL};
}

uint32_t GetGameCount()
{
    return Saves() ? Saves()->GetGameInfoCount() : 0;
}

// Shared by the two name getters. Null covers both a missing manager and a null answer from it,
// and both callers test for it.
const SGSaveGameInfo* GameInfo(uint32_t index)
{
    return Saves() ? Saves()->GetGameInfo(index) : nullptr;
}

const char* GetGameFilename(uint32_t index)
{
    const SGSaveGameInfo* info = GameInfo(index);
    return info ? info->mszFileName : nullptr;
}

const char* GetGameDisplayName(uint32_t index)
{
    const SGSaveGameInfo* info = GameInfo(index);
    return info ? info->mszDisplayName : nullptr;
}

void* AllocSaveGameData(uint32_t size)
{
    // A static call that needs no manager. The block goes back through ReleaseGameData.
    return SGSaveGameMgrBC::AllocSaveGameData(size);
}

// The loaded block is the game's to read and to hand back.
void* GetLoadedGameData(uint32_t* size)
{
    if (!Saves()) {
        // Clears the length so that a caller who reads it without testing the pointer sees 0
        // bytes.
        if (size)
            *size = 0;
        return nullptr;
    }
    return const_cast<uint8_t*>(Saves()->GetLoadedGameData(size));
}

// Without a manager the block is freed here as a uint8_t array, so it must have been allocated as
// one. A null is harmless on that branch.
void ReleaseGameData(void* data)
{
    if (Saves())
        Saves()->ReleaseGameData(data);
    else
        delete[] static_cast<uint8_t*>(data);
}

uint32_t LoadGame(const char* name)
{
    return Saves() ? Saves()->LoadGame(name) : kRefused;
}

uint32_t DeleteGame(const char* name)
{
    return Saves() ? Saves()->DeleteGame(name) : kRefused;
}

uint32_t SaveGameExists(const char* name)
{
    return Saves() ? Saves()->SaveGameExists(name) : kRefused;
}

uint32_t RefreshGameList()
{
    return Saves() ? Saves()->RefreshGameList(false) : kRefused;
}

bool HasEnoughRoomFor(uint32_t bytes)
{
    // Reduces the manager's result code to yes or no; a missing manager counts as no room.
    return Saves() && Saves()->HasEnoughRoomFor(bytes) == SAVEGAME_RESULT_SUCCESS;
}

uint32_t SaveGame(const char* name, const char16_t* displayName, uint32_t word, const void* data, uint32_t size,
                  SaveGameFlags_e flags)
{
    return Saves() ? Saves()->SaveGame(name, displayName, word, data, size, flags) : kRefused;
}

uint32_t SaveGameOld(const char* name, const char* displayName, uint32_t word, const void* data, uint32_t size,
                     SaveGameFlags_e flags)
{
    // A running save still holds the previous display name.
    if (!Saves() || Saves()->IsJobInProgress())
        return SaveGame(name, nullptr, word, data, size, flags);
    unsigned count = 0;
    // Stops at 255 units to leave room for the terminator, so a name of 300 characters is cut to
    // 255. The unsigned char cast keeps byte 0xE9 as 0x00E9, where a signed char would widen to
    // 0xFFE9. Each byte becomes one unit, with no multi-byte decoding.
    for (; displayName && displayName[count] && count < GLAPISaveGame::kDisplayNameUnits - 1; ++count)
        GLAPISaveGame::msDisplayName[count] = static_cast<unsigned char>(displayName[count]);
    // count is at most 255 here, the last valid index. A null display name ends up as an empty
    // string.
    GLAPISaveGame::msDisplayName[count] = u'\0';
    return SaveGame(name, GLAPISaveGame::msDisplayName, word, data, size, flags);
}

uint32_t GetSaveGameSize(uint32_t size)
{
    // Static as well, so the size can be asked for without a manager.
    return SGSaveGameMgrBC::GetSaveGameTotalSize(size);
}

} // namespace

// The slots of other platforms' devices that answer 0, false or nothing
// keep the stubs of the frame, which write no out-argument.
void GLAPISaveGame::InitAPI()
{
    mAPI.SetLogicSaveGameMgr = &SetLogicSaveGameMgr;
    mAPI.GetCurrentState = &GetCurrentState;
    mAPI.GetLastResult = &GetLastResult;
    mAPI.GetGameCount = &GetGameCount;
    mAPI.GetGameFilename = &GetGameFilename;
    mAPI.GetGameDisplayName = &GetGameDisplayName;
    mAPI.AllocSaveGameData = &AllocSaveGameData;
    mAPI.GetLoadedGameData = &GetLoadedGameData;
    mAPI.ReleaseGameData = &ReleaseGameData;
    mAPI.LoadGame = &LoadGame;
    mAPI.DeleteGame = &DeleteGame;
    mAPI.GetActiveDeviceState = &GetActiveDeviceState;
    mAPI.HasEnoughRoomFor = &HasEnoughRoomFor;
    mAPI.RefreshGameList = &RefreshGameList;
    mAPI.SaveGameOld = &SaveGameOld;
    mAPI.GetSaveGameSize = &GetSaveGameSize;
    mAPI.SaveGameExists = &SaveGameExists;
    mAPI.SaveGame = &SaveGame;
}
