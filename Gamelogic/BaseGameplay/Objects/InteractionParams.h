// What an interactive object answers when the hero asks it to describe its
// interaction: the hero's animations, where and how he stands, the object
// he looks at (a camera), the repetitions of the loop, the object web ropes
// attach to, the interaction type and flags, and the object's first
// parameter block. It holds a pointer: it is only ever sent, never posted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

struct InteractionParams {
    // Placement kinds (the object's hero-state bit index).
    static constexpr uint32_t kPlacementObjectSpot = 0;
    static constexpr uint32_t kPlacementSurface = 7;
    // Interaction types.
    static constexpr uint8_t kTypeAnimDriven = 1;
    static constexpr uint8_t kTypeFarSide = 3;
    static constexpr uint8_t kTypeObjectOnly = 4;
    static constexpr uint8_t kTypeWebSensor = 5;
    // Flags.
    static constexpr uint32_t kFlagWaitForGo = 0x1;
    static constexpr uint32_t kFlagWeb = 0x2;
    static constexpr uint32_t kEndlessLoop = 0xFFFFFFFFu;

    GameObjHandle mhObject = kNoGameObjHandle;
    ResourceHandle mhIntroAnim = kNoResourceHandle;
    ResourceHandle mhLoopAnim = kNoResourceHandle;
    ResourceHandle mhOutroAnim = kNoResourceHandle;
    uint32_t muiPlacementKind = kPlacementObjectSpot;
    // Offset of the hero's spot from the object's reference point.
    float mfDistance = 0.0f;
    GameObjHandle mhCamera = kNoGameObjHandle;
    uint32_t muiLoopCount = 0;
    GameObjHandle mhRopeTarget = kNoGameObjHandle;
    uint8_t mucType = 0;
    uint32_t muiFlags = 0;
    // The object's first parameter block (a GLParamBlock), read by the web
    // sensor; null when it has none.
    const void* mpParamBlock = nullptr;
};

static_assert(offsetof(InteractionParams, mhObject) == 0);
static_assert(offsetof(InteractionParams, mfDistance) == 20);
