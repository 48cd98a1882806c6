// The City family of the engine API (72 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APICity_SLOTS(S)
GLAPI_DECLARE_TABLE(APICity, APICity_SLOTS)

inline constexpr char APICityName[] = "City";

class GLAPICity : public GLBaseAPI_t<APICity, APICityName> {
public:
    static constexpr unsigned kPlatformSlotCount = 72;

    void InitAPI() override;
};

extern APICity* gpAPICity;
