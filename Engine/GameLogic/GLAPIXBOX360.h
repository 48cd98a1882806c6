// The XBOX360 family of the engine API: absent on this platform. Its 14 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIXBOX360_SLOTS(S)                                                                                            \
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
    S(unsigned, Slot12, ())                                                                                            \
    S(unsigned, Slot13, ())
GLAPI_DECLARE_TABLE(APIXBOX360, APIXBOX360_SLOTS)

inline constexpr char APIXBOX360Name[] = "XBOX360";

class GLAPIXBOX360 : public GLBaseAPI_t<APIXBOX360, APIXBOX360Name> {
public:
    static constexpr unsigned kPlatformSlotCount = 14;

    void InitAPI() override;
};

extern APIXBOX360* gpAPIXBOX360;
