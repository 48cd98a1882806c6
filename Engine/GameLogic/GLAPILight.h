// The Light family of the engine API (17 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APILight_SLOTS(S)
GLAPI_DECLARE_TABLE(APILight, APILight_SLOTS)

inline constexpr char APILightName[] = "Light";

class GLAPILight : public GLBaseAPI_t<APILight, APILightName> {
public:
    static constexpr unsigned kPlatformSlotCount = 17;

    void InitAPI() override;
};

extern APILight* gpAPILight;
