// Payload of the alert-point message: a point an enemy should react to.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct AlertPointData {
    static constexpr uint32_t kMsgAlertPoint = 0xF1958B54;

    enum PointKind_e : uint8_t {
        POINT_SNEAK_ATTACK = 0,
        POINT_BODY = 1,
        POINT_OBJECT = 2,
        POINT_NONE = 3,
    };

    // All FLT_MAX: no point.
    BXVector3 mvPosition{FLT_MAX, FLT_MAX, FLT_MAX};
    uint8_t mucPointKind = POINT_NONE;
    GameObjHandle mhSource = kNoGameObjHandle;

    bool HasPosition() const { return mvPosition.x != FLT_MAX; }
};

// Crosses messages as bytes: a packed position, the kind byte, the handle.
static_assert(sizeof(BXVector3) == 12, "a message position is three packed floats");
static_assert(sizeof(AlertPointData) == 20, "AlertPointData is a 20-byte message payload");
