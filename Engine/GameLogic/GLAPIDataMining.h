// The DataMining family of the engine API: absent on this platform. Its 5 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

#define APIDataMining_SLOTS(S)                                                                                         \
    S(unsigned, Slot0, ())                                                                                             \
    S(unsigned, Slot1, ())                                                                                             \
    S(unsigned, Slot2, ())                                                                                             \
    S(unsigned, Slot3, ())                                                                                             \
    S(unsigned, Slot4, ())
GLAPI_DECLARE_TABLE(APIDataMining, APIDataMining_SLOTS)

inline constexpr char APIDataMiningName[] = "DataMining";

class GLAPIDataMining : public GLBaseAPI_t<APIDataMining, APIDataMiningName> {
public:
    static constexpr unsigned kPlatformSlotCount = 5;

    void InitAPI() override;
};

extern APIDataMining* gpAPIDataMining;
