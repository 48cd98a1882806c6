#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "WebRushWorldFixture.h"

namespace VantorWebRushRunTest_cpp {

namespace {

using namespace webrushfixture;

constexpr uint32_t kNoModuleType = 49;

// A main module the rush may start from: its situation bits.
class FromModule : public VantorModule {
public:
    explicit FromModule(uint32_t flags) : VantorModule(1, 1), muiFlags(flags) {}
    uint32_t GetStateFlag() override { return muiFlags; }
    uint32_t GetModuleType() const override { return kNoModuleType; }

private:
    uint32_t muiFlags;
};

constexpr uint32_t kFlagWall = 0x80;
constexpr uint32_t kFlagWallIdle = 0x8000;
constexpr uint32_t kFlagCrawl = 0x2000;

// The crawl-detach cues, one name per field of the record.
constexpr uint32_t kDetachCues[] = {0xD01, 0xD02, 0xD03, 0xD04, 0xD05, 0xD06, 0xD07, 0xD08};
constexpr uint32_t kDetach = 0xD01;
constexpr uint32_t kDetachAbove = 0xD02;
constexpr uint32_t kDetachRight = 0xD03;
constexpr uint32_t kDetachLeft = 0xD04;
constexpr uint32_t kDetachCeiling = 0xD05;
constexpr uint32_t kDetachInverted = 0xD06;
constexpr uint32_t kDetachRightInverted = 0xD07;
constexpr uint32_t kDetachLeftInverted = 0xD08;

// The effect block: the selection emitter templates and the splat's.
constexpr uint32_t kEffectBlock = 0x8F0C90F3;
constexpr uint32_t kFirstSelectFX = 0xE001;
constexpr uint32_t kSecondSelectFX = 0xE002;
constexpr uint32_t kSplatTemplate = 0xE005;
constexpr uint32_t kSplatOffset = 92;
constexpr uint32_t kMsgEmitterStop = 0x5CC2F746;
constexpr uint32_t kMsgSplatRelease = 0x5AC44634;
constexpr uint32_t kMsgSpawnSplat = 0xB90E887B;

class VantorWebRushRunTest : public RushWorldTest {
protected:
    // The move block with a crawl-detach record appended.
    void AddDetachRecord()
    {
        std::vector<uint8_t>& block = mWorld.mBlocks[kOutdoorMoves];
        const uint32_t at = static_cast<uint32_t>(block.size());
        constexpr uint32_t kRecordBytes = 12 + sizeof(kDetachCues);
        block.resize(at + kRecordBytes, 0);
        Put(block, 0, at + kRecordBytes);
        Put(block, at, kRecordBytes);
        for (size_t i = 0; i < std::size(kDetachCues); ++i)
            Put(block, at + 12 + 4 * i, kDetachCues[i]);
        Put(block, WebRushMoveParams::kCrawlDetachOffset,
            static_cast<uint16_t>(at - WebRushMoveParams::kCrawlDetachOffset));
        Put(block, WebRushMoveParams::kCrawlDetachOffset + 2, static_cast<uint16_t>(1));
    }
};

// A rush off a wall idle toward a target on the same wall runs along the
// wall; a hero off that wall, or a target on its other side, does not.
TEST_F(VantorWebRushRunTest, WallToWallTable)
{
    struct Case {
        const char* name;
        float heroX;
        uint8_t land;
        bool run;
    } const cases[] = {
        {"same wall", 0.5f, WEBRUSHLAND_WALL_B, true},
        {"hero 3 m off the wall", -3.0f, WEBRUSHLAND_WALL_B, false},
        {"other side of the wall", 0.5f, WEBRUSHLAND_WALL_A, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The wall at x = 1, facing -x; the hero idles on it on its right.
        mWalls = {Wall{BXVector3(1.0f, 0.0f, 0.0f), 1.0f}};
        PlayerData::smHeroPos.SetRow(3, BXVector3(c.heroX, 0.0f, 0.0f));
        WebRushGhost target = Target(BXVector3(1.0f, 0.0f, 10.0f), c.land);
        target.LandOri.FromUpAndWantedAt(BXVector3(-1.0f, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f));
        Rush().SetNextGhost(target, false, nullptr, true);
        FromModule wallIdle(kFlagWall | kFlagWallIdle);
        Start(&wallIdle);
        EXPECT_EQ(std::count(mTrace.begin(), mTrace.end(), R::STATE_WALLRUN) != 0, c.run);
        if (!c.run)
            continue;
        EXPECT_EQ(Rush().GetCurrentState(0), R::STATE_WALLRUN);
        EXPECT_EQ(Rush().GetStartType(), R::kSurfaceWallToWallRight);
        EXPECT_EQ(Rush().GetEndType(), R::kSurfaceWallToWallRight);
    }
}

// The wall run goes on while the wall does; where it ends, the rush starts
// again toward its target as a plain rush off the wall.
TEST_F(VantorWebRushRunTest, WallRunRestartsWhereTheWallEnds)
{
    Row wallRun{WebRushMoveParams::TABLE_IN, kInCue, kInChannels};
    wallRun.surfaceOrYaw = R::kSurfaceWallToWallRight;
    mWorld.mBlocks[kOutdoorMoves] = MoveBlock({wallRun, Row{WebRushMoveParams::TABLE_OUT, kOutCue}});
    mWalls = {Wall{BXVector3(1.0f, 0.0f, 0.0f), 1.0f}};
    PlayerData::smHeroPos.SetRow(3, BXVector3(0.5f, 0.0f, 0.0f));
    WebRushGhost target = Target(BXVector3(1.0f, 0.0f, 10.0f), WEBRUSHLAND_WALL_B);
    target.LandOri.FromUpAndWantedAt(BXVector3(-1.0f, 0.0f, 0.0f), BXVector3(0.0f, 1.0f, 0.0f));
    Rush().SetNextGhost(target, false, nullptr, true);
    FromModule wallIdle(kFlagWall | kFlagWallIdle);
    Start(&wallIdle);
    ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_WALLRUN);
    Update();
    Update();
    EXPECT_EQ(Rush().GetCurrentState(0), R::STATE_WALLRUN);
    mWalls.clear();
    mTrace.clear();
    Update();
    ASSERT_FALSE(mTrace.empty());
    EXPECT_EQ(mTrace.front(), R::STATE_MOVEIN);
    // Back from a wall run the wall is not run again.
    EXPECT_EQ(std::count(mTrace.begin(), mTrace.end(), R::STATE_WALLRUN), 0);
}

// Off a crawl the hero first detaches: the cue follows where the next
// target lies from the hero's pose; its end starts the rush. Without
// detach cues the rush starts at once.
TEST_F(VantorWebRushRunTest, CrawlDetachCueTable)
{
    // The next target in the hero's axes (side, up, forward); head down he
    // crawls down a wall facing -z, his front pointing at the street.
    struct Case {
        const char* name;
        uint32_t flags;
        BXVector3 next;
        uint32_t cue;
        bool headDown = false;
    } const cases[] = {
        {"target to the right", kFlagWall, BXVector3(10.0f, 0.0f, 1.0f), kDetachRight},
        {"target to the left", kFlagWall, BXVector3(-10.0f, 0.0f, 1.0f), kDetachLeft},
        {"target above", kFlagWall, BXVector3(0.0f, 10.0f, 1.0f), kDetachAbove},
        {"target ahead", kFlagWall, BXVector3(0.0f, 0.0f, 10.0f), kDetach},
        {"off a ceiling", kFlagCrawl, BXVector3(10.0f, -5.0f, 0.0f), kDetachCeiling},
        {"head down, target to the right", kFlagWall, BXVector3(10.0f, 0.0f, 1.0f), kDetachRightInverted, true},
        {"head down, target to the left", kFlagWall, BXVector3(-10.0f, 0.0f, 1.0f), kDetachLeftInverted, true},
        {"head down, target below him", kFlagWall, BXVector3(0.0f, 0.0f, 10.0f), kDetach, true},
        {"head down, target up the wall", kFlagWall, BXVector3(0.0f, 0.0f, -10.0f), kDetachInverted, true},
        {"head down, target off the wall", kFlagWall, BXVector3(0.0f, 10.0f, 0.0f), kDetach, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AddDetachRecord();
        BXMatrix3 axes = BXMatrix3::sIdentity;
        if (c.headDown)
            axes.FromUpAndWantedAt(BXVector3(0.0f, 0.0f, -1.0f), BXVector3(0.0f, -1.0f, 0.0f));
        for (int row = 0; row < 3; ++row)
            PlayerData::smHeroPos.SetRow(row, axes.GetRow(row));
        const BXVector3 next = axes.GetRight() * c.next.x + axes.GetUp() * c.next.y + axes.GetAt() * c.next.z;
        Rush().SetNextGhost(Target(next), false, nullptr, true);
        FromModule crawl(c.flags);
        Start(&crawl);
        ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_CRAWLDETACH);
        ASSERT_FALSE(mWorld.mPlays.empty());
        EXPECT_EQ(mWorld.mPlays.back().resource, c.cue);
        EXPECT_EQ(mWorld.mPlays.back().flags, 0x18u);
        EXPECT_EQ(Rush().GetStartType(), R::kSurfaceAir);
        AnimCueEnd_MsgData other;
        other.muiCue = kInCue;
        EXPECT_EQ(Rush().HandleAnimEnd(&other), 0u);
        AnimCueEnd_MsgData end;
        end.muiCue = c.cue;
        EXPECT_EQ(Rush().HandleAnimEnd(&end), 1u);
        mTrace.clear();
        SwitchStates();
        ASSERT_FALSE(mTrace.empty());
        EXPECT_EQ(mTrace.front(), R::STATE_MOVEIN);
        EXPECT_EQ(Rush().GetTargetGhost().AimPos.GetPos().x, next.x);
    }
    TearDown();
    SetUp();
    Rush().SetNextGhost(Target(BXVector3(10.0f, 0.0f, 1.0f)), false, nullptr, true);
    FromModule crawl(kFlagWall);
    Start(&crawl);
    ASSERT_GE(mTrace.size(), 2u);
    EXPECT_EQ(mTrace[0], R::STATE_CRAWLDETACH);
    EXPECT_EQ(mTrace[1], R::STATE_MOVEIN);
    for (const FakeHeroWorld::Play& play : mWorld.mPlays)
        EXPECT_EQ(std::count(std::begin(kDetachCues), std::end(kDetachCues), play.resource), 0);
}

class VantorWebRushEffectsTest : public RushWorldTest {
protected:
    void SetUp() override
    {
        std::vector<uint8_t>& block = mWorld.AddBlock(kEffectBlock, 96);
        FakeHeroWorld::Set(block, 32, kFirstSelectFX);
        FakeHeroWorld::Set(block, 48, kSecondSelectFX);
        FakeHeroWorld::Set(block, kSplatOffset, kSplatTemplate);
        RushWorldTest::SetUp();
        mhFirst = Named(kFirstSelectFX, GAMEOBJ_EMITTER);
        mhSecond = Named(kSecondSelectFX, GAMEOBJ_EMITTER);
        EffectCopies::InPackage(mhFirst);
        EffectCopies::InPackage(mhSecond);
        // The templates are found when the hero is built.
        TearDownHero();
    }

    void TearDownHero()
    {
        mpHero.reset();
        mpHero = std::make_unique<FakeHero>();
        mpHero->Run(&Hero().GetGroundMove());
        Rush().AddFlags(BaseObject::kFlagActive);
    }

    GameObjHandle mhFirst = kNoGameObjHandle;
    GameObjHandle mhSecond = kNoGameObjHandle;
};

// A selection spawns the first two emitter templates at the target; the
// first is stopped when the rush goes out. A rush under 5 m shows none.
TEST_F(VantorWebRushEffectsTest, SelectionEffectsStartAndStop)
{
    for (const float length : {20.0f, 4.0f}) {
        SCOPED_TRACE(length);
        mWorld.mSpawned.clear();
        mWorld.mSpawnedCopies.clear();
        mWorld.mMessages.clear();
        Rush().SetNextGhost(Target(BXVector3(0.0f, 0.0f, length)), false, nullptr, true);
        Start(&Hero().GetGroundMove());
        if (length < 5.0f) {
            EXPECT_TRUE(mWorld.mSpawned.empty());
            continue;
        }
        EXPECT_EQ(mWorld.mSpawned, (std::vector<GameObjHandle>{mhFirst, mhSecond}));
        ASSERT_EQ(mWorld.mSpawnedCopies.size(), 2u);
        const GameObjHandle spawned = mWorld.mSpawnedCopies[0];
        // At the target, spawned for the hero.
        EXPECT_FLOAT_EQ(EffectCopies::PlacementOf(spawned).mPosition.z, length);
        const auto told = mWorld.Of(VFXUtil::kMsgSpawnedBy);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(FakeHeroWorld::PayloadAs<VFXUtil::SpawnedBy_MsgData>(told[0]).mhSpawner,
                  PlayerData::smPlayerInfo.mhHero);
        for (int i = 0; i < 40 && Rush().GetCurrentState(0) != R::STATE_MOVEOUT; ++i)
            Update();
        ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEOUT);
        const auto stops = mWorld.Of(kMsgEmitterStop);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].to, spawned);
        LogicModuleDisabled_MsgData disabled{nullptr};
        Rush().Deactivate(disabled);
        TearDownHero();
    }
}

// The splat asked for by the hero spawns once per slot; killing it asks a
// 3D splat whether it may go (killed on 0) and stops an emitter splat.
TEST_F(VantorWebRushEffectsTest, WebSplatKilledByItsType)
{
    struct Case {
        const char* name;
        GameObjectTypes_e type;
        uint32_t answer;
        uint32_t message;
        bool killed;
    } const cases[] = {
        {"3D splat that may go", GAMEOBJ_3DOBJ, 0, kMsgSplatRelease, true},
        {"3D splat that stays", GAMEOBJ_3DOBJ, 1, kMsgSplatRelease, false},
        {"emitter splat", GAMEOBJ_EMITTER, 0, kMsgEmitterStop, false},
    };
    // The splat's type is its template's: each case has a template of its
    // own under the splat's name, the case before's killed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mWorld.mSpawned.clear();
        mWorld.mMessages.clear();
        const GameObjHandle splatTemplate = EffectCopies::Template(kSplatTemplate, c.type);
        Rush().SetNextGhost(Target(BXVector3(0.0f, 0.0f, 20.0f)), false, nullptr, true);
        Start(&Hero().GetGroundMove());
        EXPECT_EQ(Rush().HandleMessage(kMsgSpawnSplat, nullptr), 1u);
        EXPECT_EQ(Rush().HandleMessage(kMsgSpawnSplat, nullptr), 1u);
        // One splat for the slot.
        EXPECT_EQ(std::count(mWorld.mSpawned.begin(), mWorld.mSpawned.end(), splatTemplate), 1);
        const std::vector<GameObjHandle> splats = EffectCopies::Of(splatTemplate);
        ASSERT_EQ(splats.size(), 1u);
        const GameObjHandle splat = splats[0];
        const uint32_t answer = c.answer;
        mWorld.mAnswers[splat] = [answer](uint32_t, void*) { return answer; };
        LogicModuleDisabled_MsgData disabled{nullptr};
        Rush().Deactivate(disabled);
        const auto told = mWorld.Of(c.message);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back().to, splat);
        EXPECT_EQ(GLAPIGameObj::IsKilled(splat, nullptr), c.killed);
        GLAPIGameObj::Kill(splatTemplate, nullptr);
        TearDownHero();
    }
}

} // namespace

} // namespace VantorWebRushRunTest_cpp
