// The PS3 family of the engine API: absent on this platform. Its 3 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIPS3 : GLAbsentAPITable<3> {};

inline constexpr char APIPS3Name[] = "PS3";

class GLAPIPS3 : public GLBaseAPI_t<APIPS3, APIPS3Name> {
public:
    static constexpr unsigned kPlatformSlotCount = 3;

    void InitAPI() override;
};

extern APIPS3* gpAPIPS3;
