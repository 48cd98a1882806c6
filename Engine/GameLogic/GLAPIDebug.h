// The Debug family of the engine API (98 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIDebug_SLOTS(S)
GLAPI_DECLARE_TABLE(APIDebug, APIDebug_SLOTS)

inline constexpr char APIDebugName[] = "Debug";

class GLAPIDebug : public GLBaseAPI_t<APIDebug, APIDebugName> {
public:
    static constexpr unsigned kPlatformSlotCount = 98;

    void InitAPI() override;
};

extern APIDebug* gpAPIDebug;
