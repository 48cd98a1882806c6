// Stand-in: the slots of other engine-API families that the object
// framework, the class registry and the action lists call
// (GLAPIGameObj::Activate, GLAPIEngine::GetDeltaTime and IsInSingleThreadedState,
// GLAPIString::GenerateCRC), until those families fill their tables. Each
// does what its slot will do.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

class GLAPIStandIn {
public:
    // Asks for every designated object to be activated (1) or deactivated (0).
    static void GameObjActivate(GameObjHandle object, GetObjParams* query, uint32_t on);
    // The frame's simulation step (type 0).
    static float EngineGetDeltaTime(uint32_t type);
    // Logic always runs on one thread on this platform.
    static bool EngineIsInSingleThreadedState();
    // CRC-32 of at most maxLength characters of the text, as written.
    static uint32_t StringGenerateCRC(const char* text, uint32_t maxLength);
};
