// The BSpline family of the engine API (19 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIBSpline_SLOTS(S)
GLAPI_DECLARE_TABLE(APIBSpline, APIBSpline_SLOTS)

inline constexpr char APIBSplineName[] = "BSpline";

class GLAPIBSpline : public GLBaseAPI_t<APIBSpline, APIBSplineName> {
public:
    static constexpr unsigned kPlatformSlotCount = 19;

    void InitAPI() override;
};

extern APIBSpline* gpAPIBSpline;
