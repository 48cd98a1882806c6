// The GameObj family of the engine API (79 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

#define APIGameObj_SLOTS(S)
GLAPI_DECLARE_TABLE(APIGameObj, APIGameObj_SLOTS)

inline constexpr char APIGameObjName[] = "GameObj";

class GLAPIGameObj : public GLBaseAPI_t<APIGameObj, APIGameObjName> {
public:
    static constexpr unsigned kPlatformSlotCount = 79;

    void InitAPI() override;

    // Makes every object the child handle names a child of the parent
    // object (leaving a previous parent first) and refreshes its sound
    // position; nothing when the parent is not found.
    static void AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                         GetObjParams* childParams);
};

extern APIGameObj* gpAPIGameObj;
