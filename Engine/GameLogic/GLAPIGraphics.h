// The Graphics family of the engine API (106 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIGraphics_SLOTS(S)
GLAPI_DECLARE_TABLE(APIGraphics, APIGraphics_SLOTS)

inline constexpr char APIGraphicsName[] = "Graphics";

class GLAPIGraphics : public GLBaseAPI_t<APIGraphics, APIGraphicsName> {
public:
    static constexpr unsigned kPlatformSlotCount = 106;

    void InitAPI() override;
};

extern APIGraphics* gpAPIGraphics;
