// The DataMining family of the engine API: absent on this platform. Its 5 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIDataMining : GLAbsentAPITable<5> {};

inline constexpr char APIDataMiningName[] = "DataMining";

class GLAPIDataMining : public GLBaseAPI_t<APIDataMining, APIDataMiningName> {
public:
    static constexpr unsigned kPlatformSlotCount = 5;

    void InitAPI() override;
};

extern APIDataMining* gpAPIDataMining;
