// The SaveGame family of the engine API (25 slots on this platform): save,
// load, delete, existence checks and the game list, run one at a time by the
// save-game manager on its save thread, with the state and result bytes game
// logic polls and the completion message of each accepted request. The
// slots of other platforms' devices answer constants.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/SaveGame/SGSaveGameMgrBC.h"

struct GetObjParams;
// Named by slots of another platform; nothing here reads it.
struct SGPS3SaveFileParams;

// clang-format off
#define APISaveGame_SLOTS(S)                                                                                         \
    S(void, SetLogicSaveGameMgr, (GameObjHandle, GetObjParams*))                                                    \
    S(uint8_t, GetCurrentState, ())                                                                                 \
    S(uint8_t, GetLastResult, ())                                                                                   \
    S(uint32_t, GetGameCount, ())                                                                                   \
    S(const char*, GetGameFilename, (uint32_t index))                                                               \
    S(const char*, GetGameDisplayName, (uint32_t index))                                                            \
    S(void*, AllocSaveGameData, (uint32_t size))                                                                    \
    S(void*, GetLoadedGameData, (uint32_t* size))                                                                   \
    S(void, ReleaseGameData, (void* data))                                                                          \
    S(uint32_t, LoadGame, (const char* name))                                                                       \
    S(uint32_t, DeleteGame, (const char* name))                                                                     \
    S(uint8_t, GetActiveDeviceState, ())                                                                            \
    S(bool, HasEnoughRoomFor, (uint32_t bytes))                                                                     \
    S(uint32_t, RefreshGameList, ())                                                                                \
    S(void, SetPrimaryController, (uint32_t))                                                                       \
    S(void, GetGameDisplayNameW, (uint32_t, char16_t* out, uint32_t))                                               \
    S(uint32_t, SaveGameOld, (const char* name, const char* displayName, uint32_t word, const void* data,           \
                              uint32_t size, SaveGameFlags_e))                                                      \
    S(uint32_t, GetGameLevelID, (uint32_t))                                                                         \
    S(void, SetPS3SaveFileParams, (const SGPS3SaveFileParams&))                                                     \
    S(void, GetPS3SaveFileParams, (SGPS3SaveFileParams&))                                                           \
    S(uint32_t, GetSaveGameSize, (uint32_t size))                                                                   \
    S(uint32_t, SaveGameExists, (const char* name))                                                                 \
    S(bool, SelectActiveDevice, (uint32_t, bool, bool))                                                             \
    S(bool, SelectActiveDevice_Deprecated, (uint32_t, bool))                                                        \
    S(uint32_t, SaveGame, (const char* name, const char16_t* displayName, uint32_t word, const void* data,          \
                           uint32_t size, SaveGameFlags_e))
// clang-format on
GLAPI_DECLARE_TABLE(APISaveGame, APISaveGame_SLOTS)

inline constexpr char APISaveGameName[] = "SaveGame";

class GLAPISaveGame : public GLBaseAPI_t<APISaveGame, APISaveGameName> {
public:
    static constexpr unsigned kPlatformSlotCount = 25;
    static_assert(APISaveGame::kSlotCount == kPlatformSlotCount);
    // The wide display name of the older save slot, terminator included.
    static constexpr unsigned kDisplayNameUnits = 256;

    void InitAPI() override;

    // The older save slot's display name, widened; kept until the next such
    // save because the save request holds on to it.
    static char16_t msDisplayName[kDisplayNameUnits];
};

extern APISaveGame* gpAPISaveGame;
