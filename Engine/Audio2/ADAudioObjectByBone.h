// The link between a game object and one of its audio objects: the key
// (the bone index, kWholeObject for the object itself) and the links of the
// game object's list of audio links.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"

class ADAudioObject;

class ADAudioObjectByBone {
    BU_DECLARE_POOL(ADAudioObjectByBone, 16)

public:
    // The key of an audio object at the game object itself; as a search
    // key it also matches the first link of any key.
    static constexpr uint32_t kWholeObject = 255;

    bool MatchesKey(uint32_t wanted) const { return wanted == kWholeObject || wanted == muiKey; }

    uint32_t muiKey = kWholeObject;
    ADAudioObject* mpObject = nullptr;
    ADAudioObjectByBone* mpPrev = nullptr;
    ADAudioObjectByBone* mpNext = nullptr;
};
