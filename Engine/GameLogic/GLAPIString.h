// The String family of the engine API (28 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIString_SLOTS(S)
GLAPI_DECLARE_TABLE(APIString, APIString_SLOTS)

inline constexpr char APIStringName[] = "String";

class GLAPIString : public GLBaseAPI_t<APIString, APIStringName> {
public:
    static constexpr unsigned kPlatformSlotCount = 28;

    void InitAPI() override;
};

extern APIString* gpAPIString;
