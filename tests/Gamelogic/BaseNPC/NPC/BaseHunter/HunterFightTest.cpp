// The hunter's web-rush points: where they ride and when the current one is
// offered to the hero.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace HunterFightTest_cpp {

class HunterFightTest : public HunterRig {
protected:
    static constexpr float kFarAway = 1000.0f;

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        HunterRig::TearDown();
    }

    // A set-up, active hunter with its centre at the origin, 3 up.
    GOGameObj* ActiveHunter(uint32_t points)
    {
        mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
        HunterOptions options;
        options.pointOfferedList = true;
        GOGameObj* hunter = MakeHunter(0, options);
        mInfo.muiIndex = 0;
        mInfo.mhHunter = hunter->GetHandle();
        for (uint32_t p = 0; p < points; ++p)
            mInfo.mahWebRushPoints[p] = Recorder("point", GAMEOBJ_BASE, PointName(0, p))->GetHandle();
        mInfo.muiWebRushPointCount = points;
        Send(hunter, Hunter::kMsgSetUp, &mInfo);
        const BUVector3 up(0, 1, 0);
        const BUVector3 at(0, 0, 1);
        const BUVector3 origin(0, 0, 0);
        GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, &up, &at, &origin);
        Send(hunter, Hunter::kMsgActivate, nullptr);
        HeroAt(hunter, kFarAway);
        Step({hunter});
        // The level keeps the points off until one is offered.
        for (uint32_t p = 0; p < points; ++p)
            GLAPIGameObj::Activate(mInfo.mahWebRushPoints[p], nullptr, 0);
        return hunter;
    }

    // The hero upright at the distance along +z from the hunter's centre.
    static void HeroAt(GOGameObj* hunter, float distance)
    {
        BXMatrix4 frame;
        frame.SetRow(0, BXVector3(1, 0, 0));
        frame.SetRow(1, BXVector3(0, 1, 0));
        frame.SetRow(2, BXVector3(0, 0, 1));
        frame.SetRow(3, H(hunter)->GetFrame().GetRow(3) + BXVector3(0, 0, distance));
        PlayerData::smHeroPos = frame;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    // A level action relayed to the hunter with its u32 fields.
    static void Relay(GOGameObj* hunter, uint32_t id, const std::vector<uint32_t>& values)
    {
        std::vector<uint32_t> record = {static_cast<uint32_t>(12 + 4 * values.size()), 0x12345678u, 1};
        record.insert(record.end(), values.begin(), values.end());
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        Send(hunter, id, &context);
    }

    bool PointActive(uint32_t p) const { return GLAPIGameObj::IsActive(mInfo.mahWebRushPoints[p], nullptr); }

    HunterInfo mInfo;
    GOGameObj* mpControl = nullptr;
};

// The point is offered to a hero strictly nearer than 45 and withdrawn only
// from one strictly farther than 50: in between nothing changes.
TEST_F(HunterFightTest, ThePointIsOfferedWithHysteresis)
{
    GOGameObj* hunter = ActiveHunter(2);
    struct Case {
        float distance;
        bool offered;
        size_t lists;
    };
    const Case cases[] = {
        {60.0f, false, 0}, {45.0f, false, 0}, {44.9f, true, 1},  {48.0f, true, 1},
        {50.0f, true, 1},  {50.1f, false, 1}, {47.0f, false, 1}, {30.0f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        HeroAt(hunter, c.distance);
        Step({hunter});
        EXPECT_EQ((H(hunter)->GetHunterFlags() & Hunter::kFlagPointOffered) != 0, c.offered);
        EXPECT_EQ(PointActive(0), c.offered);
        EXPECT_FALSE(PointActive(1));
        EXPECT_EQ(TraceOf("list " + Hex(kListPointOffered)).size(), c.lists);
    }
}

// While the hero rushes at the offered point nothing changes, however far he
// is; an unavailable hunter withdraws it and every other point.
TEST_F(HunterFightTest, TheRushedPointStaysAndAnUnavailableHunterWithdrawsAll)
{
    GOGameObj* hunter = ActiveHunter(2);
    HeroAt(hunter, 20.0f);
    Step({hunter});
    ASSERT_TRUE(PointActive(0));

    static GameObjHandle sTarget = kNoGameObjHandle;
    sTarget = mInfo.mahWebRushPoints[0];
    Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == Hunter::kMsgGetHeroTarget)
            *static_cast<GameObjHandle*>(data) = sTarget;
        return 1;
    };
    HeroAt(hunter, 80.0f);
    Step({hunter});
    EXPECT_TRUE(PointActive(0));
    EXPECT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagPointOffered, 0u);
    EXPECT_TRUE(H(hunter)->VNWebRushMe());

    H(hunter)->SetNextState(Hunter::STATE_SHOCK_WAVE, Hunter::SLOT_MOVE);
    Step({hunter});
    Step({hunter});
    ASSERT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);
    EXPECT_EQ(H(hunter)->GetHunterFlags() & Hunter::kFlagPointOffered, 0u);
    EXPECT_FALSE(PointActive(0));
    EXPECT_FALSE(PointActive(1));
}

// The points ride 3 below the hunter's centre: on its own frame with flag
// 0x4, upright and facing away from the hero with flag 0x8.
TEST_F(HunterFightTest, ThePointsRideBelowTheHunter)
{
    GOGameObj* hunter = ActiveHunter(2);
    HeroAt(hunter, 20.0f);
    struct Case {
        const char* what;
        std::vector<uint32_t> placement;
        bool ownFrame;
    };
    const Case cases[] = {
        {"own frame", {1, 0}, true},
        {"facing away", {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Relay(hunter, Hunter::kMsgPointPlacement, c.placement);
        Step({hunter});
        const BXMatrix4& frame = H(hunter)->GetFrame();
        const BXVector3 up = c.ownFrame ? BXVector3(frame.GetRow(1)) : BXVector3(0, 1, 0);
        BXVector3 forward = frame.GetRow(2);
        if (!c.ownFrame) {
            forward = BXVector3(frame.GetRow(3)) - BXVector3(PlayerData::smHeroPos.GetRow(3));
            forward.TryNormalize();
        }
        const BXVector3 expected = BXVector3(frame.GetRow(3)) - up * 3.0f;
        for (uint32_t p = 0; p < 2; ++p) {
            BUVector3 pointUp, at, position;
            GLAPIGameObj::GetPos(mInfo.mahWebRushPoints[p], nullptr, nullptr, &pointUp, &at, &position);
            EXPECT_NEAR(position.x, expected.x, 1e-3f);
            EXPECT_NEAR(position.y, expected.y, 1e-3f);
            EXPECT_NEAR(position.z, expected.z, 1e-3f);
            EXPECT_NEAR(at.x, forward.x, 1e-3f);
            EXPECT_NEAR(at.z, forward.z, 1e-3f);
        }
    }
}

} // namespace HunterFightTest_cpp
