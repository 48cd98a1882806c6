// The Engine family of the engine API (25 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIEngine_SLOTS(S)
GLAPI_DECLARE_TABLE(APIEngine, APIEngine_SLOTS)

inline constexpr char APIEngineName[] = "Engine";

class GLAPIEngine : public GLBaseAPI_t<APIEngine, APIEngineName> {
public:
    static constexpr unsigned kPlatformSlotCount = 25;

    void InitAPI() override;
};

extern APIEngine* gpAPIEngine;
