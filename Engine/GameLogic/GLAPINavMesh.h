// The NavMesh family of the engine API (14 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APINavMesh_SLOTS(S)
GLAPI_DECLARE_TABLE(APINavMesh, APINavMesh_SLOTS)

inline constexpr char APINavMeshName[] = "NavMesh";

class GLAPINavMesh : public GLBaseAPI_t<APINavMesh, APINavMeshName> {
public:
    static constexpr unsigned kPlatformSlotCount = 14;

    void InitAPI() override;
};

extern APINavMesh* gpAPINavMesh;
