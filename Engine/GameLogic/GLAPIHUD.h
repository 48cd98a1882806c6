// The HUD family of the engine API (114 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIHUD_SLOTS(S)
GLAPI_DECLARE_TABLE(APIHUD, APIHUD_SLOTS)

inline constexpr char APIHUDName[] = "HUD";

class GLAPIHUD : public GLBaseAPI_t<APIHUD, APIHUDName> {
public:
    static constexpr unsigned kPlatformSlotCount = 114;

    void InitAPI() override;

    // The sub-strings of a subtitle string and their times: a global string
    // (below 0x100000) from the sound-bank manager's streamed subtitles, a
    // package string from its package (none while the package loads). The
    // times are 0 when there is no such sub-string.
    static uint32_t SubTitleGetSubStringCount(uint32_t string);
    static void SubTitleGetSubStringTimes(uint32_t string, uint32_t index, float* start, float* end);
};

extern APIHUD* gpAPIHUD;
