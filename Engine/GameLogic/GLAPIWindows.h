// The Windows family of the engine API: absent on this platform. Its 32 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIWindows_SLOTS(S)                                                                                            \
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
    S(unsigned, Slot13, ())                                                                                            \
    S(unsigned, Slot14, ())                                                                                            \
    S(unsigned, Slot15, ())                                                                                            \
    S(unsigned, Slot16, ())                                                                                            \
    S(unsigned, Slot17, ())                                                                                            \
    S(unsigned, Slot18, ())                                                                                            \
    S(unsigned, Slot19, ())                                                                                            \
    S(unsigned, Slot20, ())                                                                                            \
    S(unsigned, Slot21, ())                                                                                            \
    S(unsigned, Slot22, ())                                                                                            \
    S(unsigned, Slot23, ())                                                                                            \
    S(unsigned, Slot24, ())                                                                                            \
    S(unsigned, Slot25, ())                                                                                            \
    S(unsigned, Slot26, ())                                                                                            \
    S(unsigned, Slot27, ())                                                                                            \
    S(unsigned, Slot28, ())                                                                                            \
    S(unsigned, Slot29, ())                                                                                            \
    S(unsigned, Slot30, ())                                                                                            \
    S(unsigned, Slot31, ())
GLAPI_DECLARE_TABLE(APIWindows, APIWindows_SLOTS)

inline constexpr char APIWindowsName[] = "Windows";

class GLAPIWindows : public GLBaseAPI_t<APIWindows, APIWindowsName> {
public:
    static constexpr unsigned kPlatformSlotCount = 32;

    void InitAPI() override;
};

extern APIWindows* gpAPIWindows;
