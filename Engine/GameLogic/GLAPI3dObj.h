// The 3dObj family of the engine API (158 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define API3dObj_SLOTS(S)
GLAPI_DECLARE_TABLE(API3dObj, API3dObj_SLOTS)

inline constexpr char API3dObjName[] = "3dObj";

class GLAPI3dObj : public GLBaseAPI_t<API3dObj, API3dObjName> {
public:
    static constexpr unsigned kPlatformSlotCount = 158;

    void InitAPI() override;
};

extern API3dObj* gpAPI3dObj;
