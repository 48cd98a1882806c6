// The Camera family of the engine API (78 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APICamera_SLOTS(S)
GLAPI_DECLARE_TABLE(APICamera, APICamera_SLOTS)

inline constexpr char APICameraName[] = "Camera";

class GLAPICamera : public GLBaseAPI_t<APICamera, APICameraName> {
public:
    static constexpr unsigned kPlatformSlotCount = 78;

    void InitAPI() override;
};

extern APICamera* gpAPICamera;
