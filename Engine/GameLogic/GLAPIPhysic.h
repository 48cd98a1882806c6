// The Physic family of the engine API (145 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIPhysic_SLOTS(S)
GLAPI_DECLARE_TABLE(APIPhysic, APIPhysic_SLOTS)

inline constexpr char APIPhysicName[] = "Physic";

class GLAPIPhysic : public GLBaseAPI_t<APIPhysic, APIPhysicName> {
public:
    static constexpr unsigned kPlatformSlotCount = 145;

    void InitAPI() override;
};

extern APIPhysic* gpAPIPhysic;
