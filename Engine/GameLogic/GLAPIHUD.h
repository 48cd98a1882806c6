// The HUD family of the engine API (114 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIHUD_SLOTS(S)
GLAPI_DECLARE_TABLE(APIHUD, APIHUD_SLOTS)

inline constexpr char APIHUDName[] = "HUD";

class GLAPIHUD : public GLBaseAPI_t<APIHUD, APIHUDName> {
public:
    static constexpr unsigned kPlatformSlotCount = 114;

    void InitAPI() override;
};

extern APIHUD* gpAPIHUD;
