// The Cutscene family of the engine API (21 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APICutscene_SLOTS(S)
GLAPI_DECLARE_TABLE(APICutscene, APICutscene_SLOTS)

inline constexpr char APICutsceneName[] = "Cutscene";

class GLAPICutscene : public GLBaseAPI_t<APICutscene, APICutsceneName> {
public:
    static constexpr unsigned kPlatformSlotCount = 21;

    void InitAPI() override;
};

extern APICutscene* gpAPICutscene;
