// The SoftBody family of the engine API (33 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APISoftBody_SLOTS(S)
GLAPI_DECLARE_TABLE(APISoftBody, APISoftBody_SLOTS)

inline constexpr char APISoftBodyName[] = "SoftBody";

class GLAPISoftBody : public GLBaseAPI_t<APISoftBody, APISoftBodyName> {
public:
    static constexpr unsigned kPlatformSlotCount = 33;

    void InitAPI() override;
};

extern APISoftBody* gpAPISoftBody;
