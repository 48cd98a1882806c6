// Stand-in: the web rope of the gameplay objects, until that work lands.
// Ropes are numbered handles; creating, killing and moving them only keeps
// count and a log of the calls, so the hero's rope bookkeeping can be
// followed.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Util/StaticArray.h"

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
    // Where the rope ends: a point, or an object's bone with an offset.
    PositionHelper mEnd;
};

// A move of one end of a rope onto an object's bone.
struct WebRopePtChange {
    uint32_t muiRope = 0xFFFFFFFFu;
    uint32_t muiPoint = 0;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiBone = 0xFFFFFFFFu;
    uint32_t muiOffsetKind = 0;
};

// One call made to the rope class: a rope created (value: second hand),
// killed (value: the flag word) or one of its ends moved (value: the end).
struct WebRopeCall {
    enum Kind_e : uint8_t { kCreate = 0, kKill = 1, kChangePoint = 2 };
    Kind_e meKind = kCreate;
    uint32_t muiRope = 0xFFFFFFFFu;
    uint32_t muiValue = 0;
    WebRopeData mData;
    PositionHelper mPoint;
};

class WebRopeStandIn {
public:
    static constexpr uint32_t kNoRope = 0xFFFFFFFFu;
    static constexpr uint8_t kFlagStarted = 0x2;
    static constexpr uint32_t kCallCapacity = 32;

    static void PrepareData(GameObjHandle, uint32_t, const ParamDescBlocks::StartWebRopeArgs*, WebRopeData&) {}
    static uint32_t CreateRope(const WebRopeData& data, bool secondHand)
    {
        ++smuiCreated;
        const uint32_t rope = smuiNextRope++;
        Log({WebRopeCall::kCreate, rope, secondHand ? 1u : 0u, data, PositionHelper()});
        return rope;
    }
    static void KillRope(uint32_t rope, uint32_t flags)
    {
        if (rope != kNoRope)
            ++smuiKilled;
        Log({WebRopeCall::kKill, rope, flags, WebRopeData(), PositionHelper()});
    }
    // Moves one end of a rope (0 the start) onto a position helper.
    static void ChangeRopePt(uint32_t rope, uint32_t point, const PositionHelper& helper)
    {
        Log({WebRopeCall::kChangePoint, rope, point, WebRopeData(), helper});
    }
    static void ClearCalls() { smCalls.Clear(); }
    static inline StaticArray<WebRopeCall, kCallCapacity> smCalls;

    // Moves one end of a rope onto an object's bone; the last move is kept.
    static void ChangeRopePt(uint32_t rope, uint32_t point, GameObjHandle object, uint32_t bone, uint32_t offsetKind)
    {
        smLastChange = {rope, point, object, bone, offsetKind};
    }
    static inline WebRopePtChange smLastChange;
    static inline uint32_t smuiNextRope = 1;
    static inline uint32_t smuiCreated = 0;
    static inline uint32_t smuiKilled = 0;

private:
    // A full log drops further calls.
    static void Log(const WebRopeCall& call)
    {
        if (!smCalls.IsFull())
            smCalls.PushBack(call);
    }
};
