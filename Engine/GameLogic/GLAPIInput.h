// The Input family of the engine API (81 slots on this platform).
// Stand-in: its slots arrive with the family's operations; until then the
// table is empty.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIInput_SLOTS(S)
GLAPI_DECLARE_TABLE(APIInput, APIInput_SLOTS)

inline constexpr char APIInputName[] = "Input";

class GLAPIInput : public GLBaseAPI_t<APIInput, APIInputName> {
public:
    static constexpr unsigned kPlatformSlotCount = 81;

    void InitAPI() override;
};

extern APIInput* gpAPIInput;
