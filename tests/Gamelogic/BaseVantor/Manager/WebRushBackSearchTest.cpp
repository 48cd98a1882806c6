#include <bit>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "WebRushRig.h"

namespace WebRushBackSearchTest_cpp {

namespace {

constexpr uint32_t kLimitWords = 9;
constexpr float kBackDistance = 30.0f;
// An authored land type the rush performs without asking the scene.
constexpr uint32_t kLandType = 2;
constexpr uint8_t kRealLand = 5;

// The camera at the origin looking along +z, the hero's look-back bone at
// the origin: the rush back looks along -z.
class WebRushBackSearchTest : public WebRushRig {
protected:
    void SetUp() override
    {
        WebRushRig::SetUp();
        CameraAt(BXVector3(0.0f, 0.0f, 0.0f));
        HeroAt(BXVector3(0.0f, 0.0f, 0.0f));
        BackLimits(kOutdoorResource);
        BackLimits(kIndoorResource);
        mpManager = Manager();
    }

    // A limit block with the rush-back distance.
    void BackLimits(ResourceHandle resource)
    {
        mResourceBlocks[resource].clear();
        mResourceBlocks[resource].push_back(
            Block({kLimitWords * 4, WGM::kLimitBlockTypeId, 1, std::bit_cast<uint32_t>(210.0f),
                   std::bit_cast<uint32_t>(20.0f), 0, 0, 0, std::bit_cast<uint32_t>(kBackDistance)}));
    }

    GameObjHandle Add(const BXVector3& pos, bool backTarget, Ghost ghost = Ghost{})
    {
        ghost.Set(P::kStatic, 0);
        ghost.Set(P::kBackTarget, backTarget ? 1 : 0);
        if (ghost.words.count(P::kLandType) == 0)
            ghost.Set(P::kLandType, kLandType);
        const GameObjHandle object = Target(PackageInteractiveObject::kOwnPackage, {Words(ghost)}, pos);
        GameObjHandle handle = object;
        Send(mpManager, WGM::kMsgRegisterDynamic, &handle);
        mAdded.push_back(object);
        return object;
    }

    // The targets of a case leave the manager's table.
    void RemoveAll()
    {
        for (GameObjHandle object : mAdded)
            Send(mpManager, WGM::kMsgUnregisterDynamic, &object);
        mAdded.clear();
    }

    GameObjHandle Ask(uint32_t message)
    {
        WebRushGhost ghost;
        Send(mpManager, message, &ghost);
        return ghost.IsValid() ? ghost.Register.Object : kNoGameObjHandle;
    }

    GOGameObj* mpManager = nullptr;
    std::vector<GameObjHandle> mAdded;
};

// Outdoors: a target counts from 2.0 away and from half-aligned with the
// look back; a target too far below or beyond the distance never does.
TEST_F(WebRushBackSearchTest, OutdoorCandidateRules)
{
    struct Case {
        const char* name;
        BXVector3 pos;
        bool backTarget;
        bool found;
    } const cases[] = {
        {"straight back", {0.0f, 0.0f, -10.0f}, true, true},
        {"not a back target", {0.0f, 0.0f, -10.0f}, false, false},
        {"2.0 away", {0.0f, 0.0f, -2.0f}, true, true},
        {"1.99 away", {0.0f, 0.0f, -1.99f}, true, false},
        {"beyond the distance", {0.0f, 0.0f, -30.5f}, true, false},
        {"just over half aligned", {8.6f, 0.0f, -5.0f}, true, true},
        {"just under half aligned", {8.7f, 0.0f, -5.0f}, true, false},
        {"in front", {0.0f, 0.0f, 10.0f}, true, false},
        {"steeply below", {0.0f, -10.0f, -1.0f}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameObjHandle target = Add(c.pos, c.backTarget);
        EXPECT_EQ(Ask(WGM::kMsgWebRushBack), c.found ? target : kNoGameObjHandle);
        RemoveAll();
    }
}

TEST_F(WebRushBackSearchTest, OutdoorBestAlignedFirstInOrderOnTies)
{
    Add(BXVector3(5.0f, 0.0f, -5.0f), true);
    const GameObjHandle first = Add(BXVector3(0.0f, 0.0f, -8.0f), true);
    Add(BXVector3(0.0f, 0.0f, -12.0f), true);
    EXPECT_EQ(Ask(WGM::kMsgWebRushBack), first);
}

// The found ghost sits at the object, its land converted.
TEST_F(WebRushBackSearchTest, FoundGhostIsAFixedPointAtTheObject)
{
    Add(BXVector3(0.0f, 0.0f, -10.0f), true, Ghost{}.Set(P::kGhostType, 3).Set(P::kPriority, 4));
    WebRushGhost ghost;
    Send(mpManager, WGM::kMsgWebRushBack, &ghost);
    ASSERT_TRUE(ghost.IsValid());
    EXPECT_EQ((ghost.AimPos.GetPos() - BXVector3(0.0f, 0.0f, -10.0f)).SquaredLength(), 0.0f);
    EXPECT_EQ(ghost.AimPos.GetObjHandle(), kNoGameObjHandle);
    EXPECT_EQ(ghost.Type, 3u);
    EXPECT_EQ(ghost.Priority, 4u);
    EXPECT_EQ(ghost.Register.LandType, kLandType);
    EXPECT_EQ(ghost.Land, kRealLand);
}

// Indoors the highest target behind wins, even off to the side.
TEST_F(WebRushBackSearchTest, IndoorHighestWins)
{
    PlayerData::smPlayerInfo.muiPlayerContext = WGM::kIndoorContext;
    Add(BXVector3(0.0f, 1.0f, -10.0f), true);
    const GameObjHandle high = Add(BXVector3(20.0f, 6.0f, -1.0f), true);
    Add(BXVector3(0.0f, 9.0f, 10.0f), true); // in front: not behind
    EXPECT_EQ(Ask(WGM::kMsgWebRushBack), high);
    PlayerData::smPlayerInfo.muiPlayerContext = 0;
}

// A candidate whose way is blocked short of it is refused; a hit at the
// candidate on a climbable surface is not.
TEST_F(WebRushBackSearchTest, BlockedWayRefuses)
{
    const GameObjHandle target = Add(BXVector3(0.0f, 0.0f, -10.0f), true);
    mBoxes.push_back({BXVector3(-1.0f, -1.0f, -6.0f), BXVector3(1.0f, 3.0f, -5.0f)});
    EXPECT_EQ(Ask(WGM::kMsgWebRushBack), kNoGameObjHandle);
    mBoxes.clear();
    EXPECT_EQ(Ask(WGM::kMsgWebRushBack), target);
}

// Without the limit block there is no rush-back distance: no target.
TEST_F(WebRushBackSearchTest, MissingLimitBlockAnswersNoTarget)
{
    mResourceBlocks[kOutdoorResource].clear();
    GOGameObj* bare = Manager();
    Add(BXVector3(0.0f, 0.0f, -10.0f), true);
    WebRushGhost ghost;
    Send(bare, WGM::kMsgWebRushBack, &ghost);
    EXPECT_FALSE(ghost.IsValid());
}

// A retreat takes any reachable rush-back target over every other one;
// near the camera or looking away is never taken.
TEST_F(WebRushBackSearchTest, RetreatRules)
{
    struct Case {
        const char* name;
        bool withBack;
        BXVector3 otherPos;
        bool otherFound;
    } const cases[] = {
        {"back target first", true, {0.0f, 20.0f, 20.0f}, false},
        {"other when no back target", false, {0.0f, 20.0f, 20.0f}, true},
        {"other too near", false, {0.0f, 0.0f, 2.9f}, false},
        {"other looking away", false, {10.0f, 20.0f, 1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GameObjHandle back = c.withBack ? Add(BXVector3(0.0f, 1.0f, 10.0f), true) : kNoGameObjHandle;
        const GameObjHandle other = Add(c.otherPos, false);
        const GameObjHandle expected = c.withBack ? back : c.otherFound ? other : kNoGameObjHandle;
        EXPECT_EQ(Ask(WGM::kMsgWebRushRetreat), expected);
        RemoveAll();
    }
}

TEST_F(WebRushBackSearchTest, NoCandidateGivesAnInvalidGhost)
{
    WebRushGhost back;
    Send(mpManager, WGM::kMsgWebRushBack, &back);
    EXPECT_FALSE(back.IsValid());
    WebRushGhost retreat;
    Send(mpManager, WGM::kMsgWebRushRetreat, &retreat);
    EXPECT_FALSE(retreat.IsValid());
}

} // namespace

} // namespace WebRushBackSearchTest_cpp
