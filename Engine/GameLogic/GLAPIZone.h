// The Zone family of the engine API (7 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIZone_SLOTS(S)
GLAPI_DECLARE_TABLE(APIZone, APIZone_SLOTS)

inline constexpr char APIZoneName[] = "Zone";

class GLAPIZone : public GLBaseAPI_t<APIZone, APIZoneName> {
public:
    static constexpr unsigned kPlatformSlotCount = 7;

    void InitAPI() override;
};

extern APIZone* gpAPIZone;
