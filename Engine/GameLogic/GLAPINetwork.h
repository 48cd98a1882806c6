// The Network family of the engine API: absent on this platform. Its 62 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APINetwork : GLAbsentAPITable<62> {};

inline constexpr char APINetworkName[] = "Network";

class GLAPINetwork : public GLBaseAPI_t<APINetwork, APINetworkName> {
public:
    static constexpr unsigned kPlatformSlotCount = 62;

    void InitAPI() override;
};

extern APINetwork* gpAPINetwork;
