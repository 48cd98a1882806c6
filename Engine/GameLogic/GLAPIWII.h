// The WII family of the engine API: absent on this platform. Its 13 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIWII : GLAbsentAPITable<13> {};

inline constexpr char APIWIIName[] = "WII";

class GLAPIWII : public GLBaseAPI_t<APIWII, APIWIIName> {
public:
    static constexpr unsigned kPlatformSlotCount = 13;

    void InitAPI() override;
};

extern APIWII* gpAPIWII;
