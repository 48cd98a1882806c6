// The Curve family of the engine API (8 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APICurve_SLOTS(S)
GLAPI_DECLARE_TABLE(APICurve, APICurve_SLOTS)

inline constexpr char APICurveName[] = "Curve";

class GLAPICurve : public GLBaseAPI_t<APICurve, APICurveName> {
public:
    static constexpr unsigned kPlatformSlotCount = 8;

    void InitAPI() override;
};

extern APICurve* gpAPICurve;
