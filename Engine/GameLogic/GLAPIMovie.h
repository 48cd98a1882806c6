// The Movie family of the engine API (17 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIMovie_SLOTS(S)
GLAPI_DECLARE_TABLE(APIMovie, APIMovie_SLOTS)

inline constexpr char APIMovieName[] = "Movie";

class GLAPIMovie : public GLBaseAPI_t<APIMovie, APIMovieName> {
public:
    static constexpr unsigned kPlatformSlotCount = 17;

    void InitAPI() override;
};

extern APIMovie* gpAPIMovie;
