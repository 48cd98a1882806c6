// The Animation family of the engine API (62 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIAnimation_SLOTS(S)
GLAPI_DECLARE_TABLE(APIAnimation, APIAnimation_SLOTS)

inline constexpr char APIAnimationName[] = "Animation";

class GLAPIAnimation : public GLBaseAPI_t<APIAnimation, APIAnimationName> {
public:
    static constexpr unsigned kPlatformSlotCount = 62;

    void InitAPI() override;
};

extern APIAnimation* gpAPIAnimation;
