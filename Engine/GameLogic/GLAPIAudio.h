// The Audio family of the engine API (89 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIAudio_SLOTS(S)
GLAPI_DECLARE_TABLE(APIAudio, APIAudio_SLOTS)

inline constexpr char APIAudioName[] = "Audio";

class GLAPIAudio : public GLBaseAPI_t<APIAudio, APIAudioName> {
public:
    static constexpr unsigned kPlatformSlotCount = 89;

    void InitAPI() override;
};

extern APIAudio* gpAPIAudio;
