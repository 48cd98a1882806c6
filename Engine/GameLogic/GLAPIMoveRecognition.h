// The MoveRecognition family of the engine API: absent on this platform. Its 42 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIMoveRecognition_SLOTS(S)                                                                                    \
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
    S(unsigned, Slot31, ())                                                                                            \
    S(unsigned, Slot32, ())                                                                                            \
    S(unsigned, Slot33, ())                                                                                            \
    S(unsigned, Slot34, ())                                                                                            \
    S(unsigned, Slot35, ())                                                                                            \
    S(unsigned, Slot36, ())                                                                                            \
    S(unsigned, Slot37, ())                                                                                            \
    S(unsigned, Slot38, ())                                                                                            \
    S(unsigned, Slot39, ())                                                                                            \
    S(unsigned, Slot40, ())                                                                                            \
    S(unsigned, Slot41, ())
GLAPI_DECLARE_TABLE(APIMoveRecognition, APIMoveRecognition_SLOTS)

inline constexpr char APIMoveRecognitionName[] = "MoveRecognition";

class GLAPIMoveRecognition : public GLBaseAPI_t<APIMoveRecognition, APIMoveRecognitionName> {
public:
    static constexpr unsigned kPlatformSlotCount = 42;

    void InitAPI() override;
};

extern APIMoveRecognition* gpAPIMoveRecognition;
