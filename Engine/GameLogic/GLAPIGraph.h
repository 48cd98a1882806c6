// The Graph family of the engine API (7 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIGraph_SLOTS(S)
GLAPI_DECLARE_TABLE(APIGraph, APIGraph_SLOTS)

inline constexpr char APIGraphName[] = "Graph";

class GLAPIGraph : public GLBaseAPI_t<APIGraph, APIGraphName> {
public:
    static constexpr unsigned kPlatformSlotCount = 7;

    void InitAPI() override;
};

extern APIGraph* gpAPIGraph;
