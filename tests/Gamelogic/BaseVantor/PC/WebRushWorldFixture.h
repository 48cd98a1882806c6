// A hero whose web rush runs in the recorded world of FakeHeroWorld, with
// a move block of one In, one Out and one bounce In on 10 m channels, a
// world of one-sided walls that rays run into, and a scripted generator.
#pragma once

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIUtil.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "WebRushHeroTest.h"
#include "WebRushMoveFixture.h"

namespace webrushfixture {

using R = VantorWebRush;

constexpr GameObjHandle kManager = 0x3A11;
constexpr uint32_t kOutdoorMoves = 0x0E75F8D1;
constexpr uint32_t kInCue = 0x2A01;
constexpr uint32_t kOutCue = 0x2A02;
constexpr uint32_t kInChannels = 0x2A03;

// A wall of the test world: the points p with p . side = distance, up to
// a height; it blocks rays that run into it along side (it faces the way
// back) at a crossing below its top.
struct Wall {
    BXVector3 side;
    float distance;
    float top = 1000.0f;
};

inline bool HitWalls(const std::vector<Wall>& walls, const PSRayIntersectionIn& in, PSRayIntersectionOut& out)
{
    const BXVector3 start = in.start;
    const BXVector3 ray = in.rayVector;
    float best = 2.0f;
    for (const Wall& wall : walls) {
        const float towards = ray * wall.side;
        if (towards <= 0.0f)
            continue;
        const float t = (wall.distance - start * wall.side) / towards;
        const BXVector3 at = start + ray * t;
        if (t < 0.0f || t > 1.0f || t >= best || at.y > wall.top)
            continue;
        best = t;
        out.point = at;
        out.normal = wall.side * -1.0f;
        out.fraction = t;
    }
    return best <= 1.0f;
}

inline float Length(const BXVector3& v)
{
    return std::sqrt(v.SquaredLength());
}

class RushWorldTest : public WebRushHeroTest {
protected:
    void SetUp() override
    {
        Self() = this;
        mWorld.mMessages.clear();
        mWorld.mRays.clear();
        mWorld.mPlays.clear();
        mWorld.mPlaying.clear();
        mWalls.clear();
        mTrace.clear();
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        PlayerData::smhWebRushManager = kManager;
        using webrushfixture::Row;
        mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock({
            Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels},
            Row{WebRushMoveParams::TABLE_OUT, kOutCue},
            Row{WebRushMoveParams::TABLE_BOUNCEOUT, kInCue, kInChannels},
        });
        mWorld.mBinaries[kInChannels] = webrushfixture::TravelChannels(8, 16, 10.0f, 1.0f);
        mWorld.mfAnimDuration = 0.5f;
        mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            return HitWalls(Self()->mWalls, in, out);
        };
        mUtil = {};
        mUtil.FillNotInit();
        mUtil.Rand = [] { return Self()->muiRand; };
        mpSavedUtil = gpAPIUtil;
        gpAPIUtil = &mUtil;
        MakeHero();
    }

    void TearDown() override
    {
        mpHero.reset();
        gpAPIUtil = mpSavedUtil;
        PlayerData::smhWebRushManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        WebRushGhostManager::smfCheckMaxDistance = mfSavedMaxDistance;
        Self() = nullptr;
    }

    static RushWorldTest*& Self()
    {
        static RushWorldTest* self = nullptr;
        return self;
    }

    static WebRushGhost Target(const BXVector3& at, uint8_t land = WEBRUSHLAND_GROUND, uint32_t kind = 3)
    {
        WebRushGhost ghost;
        ghost.AimPos.Init(at);
        ghost.LandPos.Init(at);
        ghost.Land = land;
        ghost.Type = kind;
        ghost.Option78 = 0;
        // Each target its own object: a target is never taken twice.
        static GameObjHandle sObject = 0x6000;
        ghost.Register.LinkedObject = ++sObject;
        return ghost;
    }

    // A rush on its way from the origin to a ground target 20 m ahead.
    void RushAhead()
    {
        Rush().SetNextGhost(Target(BXVector3(0.0f, 0.0f, 20.0f)), true, nullptr, true);
        Start(&Hero().GetGroundMove());
        ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEIN);
    }

    std::vector<Wall> mWalls;
    APIUtil mUtil{};
    APIUtil* mpSavedUtil = nullptr;
    uint32_t muiRand = 0;
    float mfSavedMaxDistance = WebRushGhostManager::smfCheckMaxDistance;
};

} // namespace webrushfixture
