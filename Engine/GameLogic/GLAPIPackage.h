// The Package family of the engine API (35 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIPackage_SLOTS(S)
GLAPI_DECLARE_TABLE(APIPackage, APIPackage_SLOTS)

inline constexpr char APIPackageName[] = "Package";

class GLAPIPackage : public GLBaseAPI_t<APIPackage, APIPackageName> {
public:
    static constexpr unsigned kPlatformSlotCount = 35;

    void InitAPI() override;
};

extern APIPackage* gpAPIPackage;
