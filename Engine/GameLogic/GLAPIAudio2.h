// The Audio2 family of the engine API (42 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIAudio2_SLOTS(S)
GLAPI_DECLARE_TABLE(APIAudio2, APIAudio2_SLOTS)

inline constexpr char APIAudio2Name[] = "Audio2";

class GLAPIAudio2 : public GLBaseAPI_t<APIAudio2, APIAudio2Name> {
public:
    static constexpr unsigned kPlatformSlotCount = 42;

    void InitAPI() override;
};

extern APIAudio2* gpAPIAudio2;
