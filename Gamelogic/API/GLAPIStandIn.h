// Stand-in: the slots of other engine-API families that the object
// framework, the class registry and the action lists call
// (GLAPIGameObj::Kill, KillWithChildren, Activate, IsActive, GetGameObj
// and FindGameObjFromCRC, GLAPIEngine::GetDeltaTime and
// IsInSingleThreadedState, GLAPIString::GenerateCRC), until those families fill their tables. Each
// does what its slot will do.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

class GLAPIStandIn {
public:
    // Kills every designated object.
    static void GameObjKill(GameObjHandle object, GetObjParams* query);
    // Kills every designated object with all its descendants.
    static void GameObjKillWithChildren(GameObjHandle object, GetObjParams* query);
    // Asks for every designated object to be activated (1) or deactivated (0).
    static void GameObjActivate(GameObjHandle object, GetObjParams* query, uint32_t on);
    // True when the first designated object is fully active.
    static bool GameObjIsActive(GameObjHandle object, GetObjParams* query);
    // The handle of the designated object (special handles resolved), -1
    // when none.
    static GameObjHandle GameObjGetGameObj(GameObjHandle object, GetObjParams* query);
    // The object of that type (265: any) with the name id, -1 when none.
    static GameObjHandle GameObjFindGameObjFromCRC(uint32_t type, uint32_t nameId);
    // The frame's simulation step (type 0).
    static float EngineGetDeltaTime(uint32_t type);
    // Logic always runs on one thread on this platform.
    static bool EngineIsInSingleThreadedState();
    // CRC-32 of at most maxLength characters of the text, as written.
    static uint32_t StringGenerateCRC(const char* text, uint32_t maxLength);
};
