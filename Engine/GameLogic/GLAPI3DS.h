// The 3DS family of the engine API (33 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define API3DS_SLOTS(S)
GLAPI_DECLARE_TABLE(API3DS, API3DS_SLOTS)

inline constexpr char API3DSName[] = "3DS";

class GLAPI3DS : public GLBaseAPI_t<API3DS, API3DSName> {
public:
    static constexpr unsigned kPlatformSlotCount = 33;

    void InitAPI() override;
};

extern API3DS* gpAPI3DS;
