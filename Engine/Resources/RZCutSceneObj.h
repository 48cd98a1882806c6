// One object taking part in a cutscene: who is animated, what it hangs on,
// the skeletal animation of its first frame, and when its part starts and
// ends. Read from six words of the file; handles, the animation and the
// bone index are filled when the cutscene is resolved.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class RZHAnim;

struct RZCutSceneObj {
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoBone = 255;

    uint32_t muiObjectCRC = kNoName;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiTargetCRC = kNoName;
    GameObjHandle mhTarget = kNoGameObjHandle;
    uint32_t muiAnimCRC = kNoName;
    // A counted reference once resolved; null when none.
    RZHAnim* mpAnim = nullptr;
    uint32_t muiBoneCRC = kNoName;
    uint32_t muiBone = kNoBone;
    // File words 4 and 5.
    float mfStartTime = 0.0f;
    float mfEndTime = 0.0f;
};
