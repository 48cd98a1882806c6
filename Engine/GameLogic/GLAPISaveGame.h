// The SaveGame family of the engine API (25 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APISaveGame_SLOTS(S)
GLAPI_DECLARE_TABLE(APISaveGame, APISaveGame_SLOTS)

inline constexpr char APISaveGameName[] = "SaveGame";

class GLAPISaveGame : public GLBaseAPI_t<APISaveGame, APISaveGameName> {
public:
    static constexpr unsigned kPlatformSlotCount = 25;

    void InitAPI() override;
};

extern APISaveGame* gpAPISaveGame;
