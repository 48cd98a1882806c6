// The Windows family of the engine API: absent on this platform. Its 32 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIWindows : GLAbsentAPITable<32> {};

inline constexpr char APIWindowsName[] = "Windows";

class GLAPIWindows : public GLBaseAPI_t<APIWindows, APIWindowsName> {
public:
    static constexpr unsigned kPlatformSlotCount = 32;

    void InitAPI() override;
};

extern APIWindows* gpAPIWindows;
