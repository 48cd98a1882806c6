// The Environment family of the engine API (43 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIEnvironment_SLOTS(S)
GLAPI_DECLARE_TABLE(APIEnvironment, APIEnvironment_SLOTS)

inline constexpr char APIEnvironmentName[] = "Environment";

class GLAPIEnvironment : public GLBaseAPI_t<APIEnvironment, APIEnvironmentName> {
public:
    static constexpr unsigned kPlatformSlotCount = 43;

    void InitAPI() override;
};

extern APIEnvironment* gpAPIEnvironment;
