// The launch record a shooter sends with LaunchProjectile: who shot, who
// hears of the end, the target, the point homing steers to, the launch
// flags, the extra effect delay and the hit type. Sent directly (it holds a
// position helper), never posted as bytes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"

struct SimpleProjectileData {
    static constexpr uint32_t kMsgLaunchProjectile = 0x0DBC5C97;

    // muiFlags
    static constexpr uint32_t kFlagNoWallFX = 0x2;
    static constexpr uint32_t kFlagNoDeflectFX = 0x4;
    static constexpr uint32_t kFlagSweepRay = 0x10;
    static constexpr uint32_t kFlagNoCollisionFlag2 = 0x20;
    static constexpr uint32_t kFlagKeepVelocity = 0x40;
    static constexpr uint32_t kFlagAddShooterVector = 0x80;
    static constexpr uint32_t kFlagHitStrong = 0x100;
    static constexpr uint32_t kFlagHitLevelHigh = 0x200;
    static constexpr uint32_t kFlagHitLevelLow = 0x400;
    static constexpr uint32_t kFlagHitReachHigh = 0x800;
    static constexpr uint32_t kFlagHitReachLow = 0x1000;

    GameObjHandle mhShooter = kNoGameObjHandle;
    GameObjHandle mhEndNotify = kNoGameObjHandle;
    GameObjHandle mhTarget = kNoGameObjHandle;
    PositionHelper mAimPoint;
    uint32_t muiFlags = 0;
    float mfExtraEffectDelay = 0.0f;
    // Its low byte becomes the hit's type.
    uint32_t muiHitType = 0;
};
