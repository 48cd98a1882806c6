// The Content family of the engine API: absent on this platform. Its 32 slots
// keep their places and every one answers 0.
#pragma once

#include "Engine/GameLogic/GLBaseAPI.h"

struct APIContent : GLAbsentAPITable<32> {};

inline constexpr char APIContentName[] = "Content";

class GLAPIContent : public GLBaseAPI_t<APIContent, APIContentName> {
public:
    static constexpr unsigned kPlatformSlotCount = 32;

    void InitAPI() override;
};

extern APIContent* gpAPIContent;
