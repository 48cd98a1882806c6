// The Resource family of the engine API (30 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIResource_SLOTS(S)
GLAPI_DECLARE_TABLE(APIResource, APIResource_SLOTS)

inline constexpr char APIResourceName[] = "Resource";

class GLAPIResource : public GLBaseAPI_t<APIResource, APIResourceName> {
public:
    static constexpr unsigned kPlatformSlotCount = 30;

    void InitAPI() override;
};

extern APIResource* gpAPIResource;
