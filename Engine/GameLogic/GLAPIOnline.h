// The Online family of the engine API (13 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIOnline_SLOTS(S)
GLAPI_DECLARE_TABLE(APIOnline, APIOnline_SLOTS)

inline constexpr char APIOnlineName[] = "Online";

class GLAPIOnline : public GLBaseAPI_t<APIOnline, APIOnlineName> {
public:
    static constexpr unsigned kPlatformSlotCount = 13;

    void InitAPI() override;
};

extern APIOnline* gpAPIOnline;
