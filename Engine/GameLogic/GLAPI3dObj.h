// The 3dObj family of the engine API (158 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"

struct GetObjParams;

#define API3dObj_SLOTS(S)
GLAPI_DECLARE_TABLE(API3dObj, API3dObj_SLOTS)

inline constexpr char API3dObjName[] = "3dObj";

class GLAPI3dObj : public GLBaseAPI_t<API3dObj, API3dObjName> {
public:
    static constexpr unsigned kPlatformSlotCount = 158;

    void InitAPI() override;

    // Hangs every object the child handle names from a bone of the 3D
    // object the parent handle names; nothing when there is no such 3D object.
    static void AddChild(GameObjHandle parent, GetObjParams* parentParams, GameObjHandle child,
                         GetObjParams* childParams, unsigned int bone);
};

extern API3dObj* gpAPI3dObj;
