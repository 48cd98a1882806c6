// Stand-in: the web rope of the gameplay objects, until that work lands.
// Ropes are numbered handles; creating and killing them only keeps count,
// so the hero's rope bookkeeping can be followed.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

namespace ParamDescBlocks {
struct StartWebRopeArgs;
}

// What a rope is created from.
struct WebRopeData {
    float mfTension = 1.0f;
    float mfMaxLength = 80.0f;
    float mfSag = 0.0f;
    float mfWidth = 1.0f;
    float mfShootTime = 1.5f;
    float mfLifeTime = 3.0f;
    float mfDelay = 0.0f;
    uint32_t muiBone = 0xFFFFFFFFu;
    uint32_t muiSegments = 15;
    uint8_t muiFlags = 1;
    uint8_t muiSecondFlags = 8;
    GameObjHandle mhTarget = kNoGameObjHandle;
    // The start point follows this object's bone with this offset kind.
    GameObjHandle mhStartObj = kNoGameObjHandle;
    uint32_t muiStartBone = 0xFFFFFFFFu;
    uint32_t muiStartOffsetKind = 0;
    float mfEndValue = 0.0f;
    // Where the rope ends when it ends at a fixed point.
    BUVector3 mEndPoint{0.0f, 0.0f, 0.0f};
};

// A move of one end of a rope onto an object's bone.
struct WebRopePtChange {
    uint32_t muiRope = 0xFFFFFFFFu;
    uint32_t muiPoint = 0;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiBone = 0xFFFFFFFFu;
    uint32_t muiOffsetKind = 0;
};

class WebRopeStandIn {
public:
    static constexpr uint32_t kNoRope = 0xFFFFFFFFu;
    static constexpr uint8_t kFlagStarted = 0x2;

    static void PrepareData(GameObjHandle, uint32_t, const ParamDescBlocks::StartWebRopeArgs*, WebRopeData&) {}
    static uint32_t CreateRope(const WebRopeData&, bool)
    {
        ++smuiCreated;
        return smuiNextRope++;
    }
    static void KillRope(uint32_t rope, uint32_t)
    {
        if (rope != kNoRope)
            ++smuiKilled;
    }

    // Moves one end of a rope onto an object's bone; the last move is kept.
    static void ChangeRopePt(uint32_t rope, uint32_t point, GameObjHandle object, uint32_t bone, uint32_t offsetKind)
    {
        smLastChange = {rope, point, object, bone, offsetKind};
    }
    static inline WebRopePtChange smLastChange;
    static inline uint32_t smuiNextRope = 1;
    static inline uint32_t smuiCreated = 0;
    static inline uint32_t smuiKilled = 0;
};
