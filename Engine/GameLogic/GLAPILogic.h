// The Logic family of the engine API (48 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APILogic_SLOTS(S)
GLAPI_DECLARE_TABLE(APILogic, APILogic_SLOTS)

inline constexpr char APILogicName[] = "Logic";

class GLAPILogic : public GLBaseAPI_t<APILogic, APILogicName> {
public:
    static constexpr unsigned kPlatformSlotCount = 48;

    void InitAPI() override;
};

extern APILogic* gpAPILogic;
