// The Util family of the engine API (22 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIUtil_SLOTS(S)
GLAPI_DECLARE_TABLE(APIUtil, APIUtil_SLOTS)

inline constexpr char APIUtilName[] = "Util";

class GLAPIUtil : public GLBaseAPI_t<APIUtil, APIUtilName> {
public:
    static constexpr unsigned kPlatformSlotCount = 22;

    void InitAPI() override;
};

extern APIUtil* gpAPIUtil;
