// The WII family of the engine API: absent on this platform. Its 13 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIWII_SLOTS(S)                                                                                                \
    S(unsigned, Slot0, ())                                                                                             \
    S(unsigned, Slot1, ())                                                                                             \
    S(unsigned, Slot2, ())                                                                                             \
    S(unsigned, Slot3, ())                                                                                             \
    S(unsigned, Slot4, ())                                                                                             \
    S(unsigned, Slot5, ())                                                                                             \
    S(unsigned, Slot6, ())                                                                                             \
    S(unsigned, Slot7, ())                                                                                             \
    S(unsigned, Slot8, ())                                                                                             \
    S(unsigned, Slot9, ())                                                                                             \
    S(unsigned, Slot10, ())                                                                                            \
    S(unsigned, Slot11, ())                                                                                            \
    S(unsigned, Slot12, ())
GLAPI_DECLARE_TABLE(APIWII, APIWII_SLOTS)

inline constexpr char APIWIIName[] = "WII";

class GLAPIWII : public GLBaseAPI_t<APIWII, APIWIIName> {
public:
    static constexpr unsigned kPlatformSlotCount = 13;

    void InitAPI() override;
};

extern APIWII* gpAPIWII;
