/*
 * Drives hunters through set-up, activation, fights and death by sending them messages, stepping
 * frames and firing timers, then reads the outcome from the flag word, the state slots and the
 * trace. The fixture builds the hunter, its control and its web-rush points, and the points must
 * exist before the set-up message because that message carries their handles. Activation is sent
 * next, and a stepped frame lets the hunter react before a test looks at it. Tests clear the trace
 * just before the part they measure, since starting a hunter leaves lines of its own. The camera
 * table and the difficulty factor are global, so the tests that replace them put the old value
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace HunterTest_cpp {

// The control recorder and the set-up records live as long as the test, so hunters made in one
// test share the control and can be set up again from the same record.
class HunterTest : public HunterRig {
protected:
    // A hunter set up by hand with the points, its control the recorder
    // named as the control.
    GOGameObj* SetUpHunter(uint32_t index, uint32_t points) { return SetUpHunter(index, points, HunterOptions{}); }

    GOGameObj* SetUpHunter(uint32_t index, uint32_t points, const HunterOptions& options)
    {
        // Made on the first call only: a second hunter in the same test gets the same control
        // object, not another one under the same name.
        if (mpControl == nullptr)
            mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
        GOGameObj* hunter = MakeHunter(index, options);
        // The hunter receives a pointer into this vector, so the record has to stay where it is.
        // The reserve in SetUp sees to that for the first eight records.
        mInfos.emplace_back();
        HunterInfo& info = mInfos.back();
        info.muiIndex = index;
        info.mhHunter = hunter->GetHandle();
        // Each point gets a recorder named after the hunter index and the point number, so two
        // hunters with different indices do not share points. The count sent with the record must
        // match the handles filled in here.
        for (uint32_t p = 0; p < points; ++p)
            info.mahWebRushPoints[p] = Recorder("point", GAMEOBJ_BASE, PointName(index, p))->GetHandle();
        info.muiWebRushPointCount = points;
        Send(hunter, Hunter::kMsgSetUp, &info);
        return hunter;
    }

    // A hunter under the control recorder with a module block read from each
    // record; its module count after each of the set-ups.
    std::vector<uint32_t> ModuleCountsAfterSetUps(const std::vector<Bytes>& records, uint32_t setUps)
    {
        // Each block points at the words of its record. Growing the outer vector moves the inner
        // ones without moving their heap storage, so the pointers taken from data() stay good
        // while later records are added.
        std::vector<std::vector<uint32_t>> words;
        // Sized in full before the loop, because the addresses of the elements go into the pointer
        // list and a growing vector would leave those addresses stale.
        std::vector<GLParamBlock> blocks(records.size());
        std::vector<GLParamBlock*> pointers(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            words.push_back(Words(records[i]));
            blocks[i].SetParamBlock(reinterpret_cast<const BaseArgs*>(words.back().data()));
            pointers[i] = &blocks[i];
        }
        GLParamBlockArray array;
        array.muiCount = static_cast<uint32_t>(records.size());
        array.mppBlocks = pointers.data();
        mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
        GOGameObj* hunter = MakeHunter(0);
        // Attached before the first set-up message, as it is from these blocks that the modules
        // are loaded.
        hunter->paramBlocks = &array;
        HunterInfo info;
        std::vector<uint32_t> counts;
        // The same message is repeated with no deactivation between, so the second count shows
        // whether modules pile up when a hunter is set up again.
        for (uint32_t i = 0; i < setUps; ++i) {
            Send(hunter, Hunter::kMsgSetUp, &info);
            counts.push_back(H(hunter)->GetModuleCount());
        }
        // The hunter outlives this call while the array, the pointers, the blocks and the words
        // are all locals. Its pointer is therefore cleared here, and the array is emptied before
        // its storage goes.
        hunter->paramBlocks = nullptr;
        array.mppBlocks = nullptr;
        array.muiCount = 0;
        return counts;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    // Only the kind of the hit is filled in and the rest of the record keeps its defaults, so
    // whatever differs between two calls comes from the kind alone.
    static void Hit(GOGameObj* hunter, uint32_t type)
    {
        HitData hit;
        hit.type = type;
        Send(hunter, HitData::kMsgHit, &hit);
    }

    std::vector<HunterInfo> mInfos = std::vector<HunterInfo>();
    GOGameObj* mpControl = nullptr;

    void SetUp() override
    {
        HunterRig::SetUp();
        // Room for eight hunters per test. Up to that number emplace_back does not reallocate, and
        // a pointer sent in a set-up message keeps pointing at its record; a test with more
        // hunters has to raise the number.
        mInfos.reserve(8);
    }
};

TEST_F(HunterTest, ActivationNeedsASetUpAndClearsIt)
{
    // This hunter is made but gets no set-up message, so the activation has to leave both its
    // flags and the combat trace untouched.
    GOGameObj* hunter = MakeHunter(0);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    FlushAll();
    EXPECT_EQ(H(hunter)->GetHunterFlags(), 0u);
    EXPECT_TRUE(TraceOf("combat").empty());

    mTrace.clear();
    hunter = SetUpHunter(1, 2);
    // The flag word is compared whole here and again after the step. That the set-up flag is
    // missing from the second value is what shows that the activation used it up.
    EXPECT_EQ(H(hunter)->GetHunterFlags(), Hunter::kFlagSetUp);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    // The hero stands by, so the first web-rush point is offered at once;
    // the camera sees the hunter clear and spots it.
    EXPECT_EQ(H(hunter)->GetHunterFlags(), Hunter::kFlagPointsOwnFrame | Hunter::kFlagPointsFacingAway |
                                               Hunter::kFlag40 | Hunter::kFlagPointOffered | Hunter::kFlagSpotted);
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_FLY_IN_FRONT_VN);
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_FIGHT), Hunter::STATE_FIGHT_CAT_AND_MOUSE);
    EXPECT_EQ(TraceOf("combat"), std::vector<std::string>{"combat 4144C0BC"});
    EXPECT_EQ(TraceOf("list"), std::vector<std::string>{"list A0000012"});
    // The target list is static and shared by all hunters, so a count of one here and of zero
    // after the deactivation shows that the hunter enters and leaves it exactly once.
    EXPECT_EQ(WebshotTargetModule::smTargetList.GetCount(), 1u);

    mTrace.clear();
    Send(hunter, Hunter::kMsgDeactivate, nullptr);
    Step({hunter});
    EXPECT_EQ(TraceOf("combat"), std::vector<std::string>{"combat C45EFA1E"});
    EXPECT_EQ(TraceOf("list"), std::vector<std::string>{"list A0000016"});
    EXPECT_EQ(WebshotTargetModule::smTargetList.GetCount(), 0u);
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), BaseObject::kNoState);

    // A second activation without a new set-up leaves the hunter inert.
    mTrace.clear();
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    EXPECT_TRUE(TraceOf("combat").empty());
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), BaseObject::kNoState);
}

// Without a street height map a hunter stays set up and does not start;
// it starts once the map is published.
TEST_F(HunterTest, WithoutAHeightMapActivationWaitsForIt)
{
    // Taken away before the set-up, so the hunter has no map at any time up to its first
    // activation. The flag word must then still hold the set-up flag alone, which is why the
    // second activation works without another set-up message.
    PlayerData::smpHeightMapHelper = nullptr;
    GOGameObj* hunter = SetUpHunter(0, 1);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    EXPECT_EQ(H(hunter)->GetHunterFlags(), Hunter::kFlagSetUp);
    EXPECT_TRUE(TraceOf("combat").empty());

    PlayerData::smpHeightMapHelper = &mHeightMap;
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    EXPECT_EQ(TraceOf("combat"), std::vector<std::string>{"combat 4144C0BC"});
    EXPECT_EQ(Hunter::smpHeightMapHelper, &mHeightMap);
}

TEST_F(HunterTest, OnlyWebShotHitsDamageAndTheLimitFiresFromThenOn)
{
    struct Case {
        uint32_t type;
        uint32_t hits;
        uint32_t damage;
        size_t limitLists;
    };
    // With a limit of 3, the list is sent on the third hit and on each one after it: 2 hits give
    // none, 3 give one, and 5 give three, for hits 3, 4 and 5.
    const Case cases[] = {
        {Hunter::kWebShotHitKind, 2, 2, 0}, // below the limit of 3
        {Hunter::kWebShotHitKind, 3, 3, 1}, // exactly the limit
        {Hunter::kWebShotHitKind, 5, 5, 3}, // every later hit again
        {1, 4, 0, 0},                       // other kinds are ignored
    };
    uint32_t index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        mTrace.clear();
        // Every row starts with a fresh hunter whose damage is zero. The modulo keeps the index
        // within the camera pairs however many rows are added.
        GOGameObj* hunter = SetUpHunter(index++ % Hunter::kCameraPairCount, 1);
        Send(hunter, Hunter::kMsgActivate, nullptr);
        Step({hunter});
        // Cleared a second time, after the start of the hunter, so that the list counts below
        // cover the hits alone.
        mTrace.clear();
        for (uint32_t i = 0; i < c.hits; ++i)
            Hit(hunter, c.type);
        EXPECT_EQ(H(hunter)->GetDamage(), c.damage);
        EXPECT_EQ(TraceOf("list A0000220").size(), c.limitLists);
        // This list goes out once for each hit that did damage, whether or not the limit is
        // reached, so its count equals the damage: 5 for five web-shot hits, 0 for four hits of
        // another kind.
        EXPECT_EQ(TraceOf("list A0000040").size(), c.damage);
    }
}

// A hit moves the hunter's camera angle pair to the first pair with a zero
// Y angle, unless its own Y angle is already zero.
TEST_F(HunterTest, AHitMovesTheCameraPairToAFreeSlot)
{
    GOGameObj* first = SetUpHunter(0, 1);
    GOGameObj* second = SetUpHunter(1, 1);
    Send(first, Hunter::kMsgActivate, nullptr);
    Send(second, Hunter::kMsgActivate, nullptr);
    Step({first, second});

    // The first hunter owns pair 0, whose Y angle is already zero, so the hit must leave the whole
    // table at its start values. This also fixes the starting point for the second hit.
    Hit(first, Hunter::kWebShotHitKind);
    for (uint32_t i = 0; i < Hunter::kCameraPairCount; ++i) {
        EXPECT_FLOAT_EQ(Hunter::smfCameraRotationX[i], Hunter::skfStartCameraRotationX[i]);
        EXPECT_FLOAT_EQ(Hunter::smfCameraRotationY[i], Hunter::skfStartCameraRotationY[i]);
    }

    // The second hunter owns pair 1. The first pair with a zero Y angle is pair 0, so the start
    // angles of pair 1 turn up there and slot 1 reads zero in both angles.
    Hit(second, Hunter::kWebShotHitKind);
    EXPECT_FLOAT_EQ(Hunter::smfCameraRotationX[0], Hunter::skfStartCameraRotationX[1]);
    EXPECT_FLOAT_EQ(Hunter::smfCameraRotationY[0], Hunter::skfStartCameraRotationY[1]);
    EXPECT_FLOAT_EQ(Hunter::smfCameraRotationX[1], 0.0f);
    EXPECT_FLOAT_EQ(Hunter::smfCameraRotationY[1], 0.0f);
}

TEST_F(HunterTest, CountedWebRushHitsEndInTheStreetCrash)
{
    GOGameObj* hunter = SetUpHunter(0, 2);
    // Static because the handler below captures nothing and can reach only objects with static
    // storage. It is assigned anew on the next line, since a static is initialised just once per
    // process even if the test is run repeatedly.
    static CurrencyManager::EnemyDeathData reward;
    reward = {kNoGameObjHandle, 0};
    GOGameObj* currency = Recorder("currency", GAMEOBJ_BASE, 0);
    Logic(currency)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CurrencyManager::kMsgEnemyDeath)
            reward = *static_cast<const CurrencyManager::EnemyDeathData*>(data);
        return 1;
    };
    // The death message is sent to whichever object this static handle names, so the recorder has
    // to be in place before the hunter crashes.
    CurrencyManager::smhMyHandle = currency->GetHandle();
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});

    // The hunter has two points. The first hit is only counted and makes it unavailable for a
    // while; the second brings the count to two and leads to the crash.
    Relay(hunter, Hunter::kMsgWebRushHit, {});
    EXPECT_EQ(H(hunter)->GetWebRushHits(), 1u);
    EXPECT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);
    EXPECT_EQ(TraceOf("list A0000240").size(), 1u);
    // The 4 s timer's message ends the unavailability.
    EXPECT_EQ(FireTimer(hunter, Hunter::kTimerUnavailable), 0);
    EXPECT_EQ(H(hunter)->GetHunterFlags() & Hunter::kFlagUnavailable, 0u);

    Relay(hunter, Hunter::kMsgWebRushHit, {});
    Step({hunter});
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_STREET_CRASH);
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_FIGHT), BaseObject::kNoState);
    // Before the crash: the pacing's busy question and the spotting.
    EXPECT_EQ(TraceOf("control"), (std::vector<std::string>{"control 50F23C99", "control F803A24E", "control 376B76F8",
                                                            "control 2CD28710"}));
    EXPECT_EQ(reward.mhEnemy, hunter->GetHandle());
    EXPECT_EQ(reward.muiType, Hunter::kRewardDefault);
}

// A dead hunter activated again is seen by the cameras it was seen by
// before it died.
TEST_F(HunterTest, ADeadHunterActivatedAgainIsSeenAgain)
{
    GOGameObj* hunter = SetUpHunter(0, 1);
    constexpr uint32_t kMask = 0x5;
    // Set before the activation, so that the mask the hunter has to bring back is a value chosen
    // here and not one it could have by default.
    gpAPI3dObj->SetRenderCamMask(hunter->GetHandle(), nullptr, kMask);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    EXPECT_EQ(gpAPI3dObj->GetRenderCamMask(hunter->GetHandle(), nullptr), kMask);
    Relay(hunter, Hunter::kMsgWebRushHit, {});
    // Runs one second past the crash and the explosion in quarter-second frames. The total must
    // stay short of the end of the dead time as well, because after that the move slot is empty
    // and the state check below would stop the test.
    for (float t = 0.0f; t < Hunter::kfCrashTime + Hunter::kfExplosionTime + 1.0f; t += 0.25f)
        Step({hunter}, 0.25f);
    ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_DEAD);
    EXPECT_EQ(gpAPI3dObj->GetRenderCamMask(hunter->GetHandle(), nullptr), 0u);
    // The order counts: activation needs a fresh set-up, and the same record is sent again so that
    // the hunter comes back with its old index and point.
    Send(hunter, Hunter::kMsgDeactivate, nullptr);
    Send(hunter, Hunter::kMsgSetUp, &mInfos.back());
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    EXPECT_EQ(gpAPI3dObj->GetRenderCamMask(hunter->GetHandle(), nullptr), kMask);
}

TEST_F(HunterTest, ACrashedHunterExplodesDiesAndTellsItsControl)
{
    GOGameObj* hunter = SetUpHunter(0, 1);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    Relay(hunter, Hunter::kMsgWebRushHit, {});
    Step({hunter});
    ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_STREET_CRASH);
    // Checked before the long run so that the zero mask afterwards is known to come from the death
    // and not from a hunter that was never drawn.
    EXPECT_NE(gpAPI3dObj->GetRenderCamMask(hunter->GetHandle(), nullptr), 0u);
    mTrace.clear();
    // Covers the crash, the explosion and the dead time with a second to spare. No deactivation is
    // sent, so the empty move slot afterwards shows that the hunter ends its own life cycle.
    for (float t = 0.0f; t < Hunter::kfCrashTime + Hunter::kfExplosionTime + Hunter::kfDeadTime + 1.0f; t += 0.25f)
        Step({hunter}, 0.25f);
    EXPECT_EQ(Slot(hunter, Hunter::SLOT_MOVE), BaseObject::kNoState);
    EXPECT_EQ(gpAPI3dObj->GetRenderCamMask(hunter->GetHandle(), nullptr), 0u);
    // Lists are sent at once; the busy notices are posted.
    const std::vector<std::string> expected = {"list F0000008",    "list E000000A",    "control 2CD28710",
                                               "control 2CD28710", "list F000000A",    "list E000000B",
                                               "control 2CD28710", "control 2CD28710", "control 6AB6D622",
                                               "list F000000B",    "control 2CD28710"};
    // Lists and control messages are gathered into one sequence because their order relative to
    // each other is checked, not just their number. The call rfind(text, 0) == 0 matches only
    // lines that begin with the text.
    std::vector<std::string> seen;
    for (const std::string& line : mTrace) {
        if (line.rfind("list", 0) == 0 || line.rfind("control", 0) == 0)
            seen.push_back(line);
    }
    EXPECT_EQ(seen, expected);
}

// The reward id is 29: activation clears the reward selector with the
// rest of the flag word.
TEST_F(HunterTest, TheRewardIsTheDefaultOneAfterActivation)
{
    GOGameObj* hunter = SetUpHunter(0, 1);
    // Zero differs from the default reward, so the first check passes only if the hunter writes an
    // answer into the variable.
    uint32_t reward = 0;
    Send(hunter, Hunter::kMsgGetReward, &reward);
    EXPECT_EQ(reward, Hunter::kRewardDefault);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    Send(hunter, Hunter::kMsgGetReward, &reward);
    EXPECT_EQ(reward, Hunter::kRewardDefault);
}

// The shared hero and camera data are refreshed once an engine frame, by
// the first hunter that updates.
TEST_F(HunterTest, TwoHuntersRefreshTheSharedDataOnceAFrame)
{
    GOGameObj* first = SetUpHunter(0, 1);
    // An index of 7 is read back as 0, so both hunters run under index 0 here. The refresh must
    // still happen once a frame, not once for each hunter.
    GOGameObj* second = SetUpHunter(7, 1);
    EXPECT_EQ(H(second)->GetHunterIndex(), 0u);
    Send(first, Hunter::kMsgActivate, nullptr);
    Send(second, Hunter::kMsgActivate, nullptr);
    Step({first, second});
    // The first frame is left out of the count. The two frames after it make four hunter updates,
    // and the hero is asked twice, once per frame.
    mTrace.clear();
    Step({first, second});
    Step({first, second});
    EXPECT_EQ(TraceOf("hero 8D22CB7A").size(), 2u);
}

TEST_F(HunterTest, StagedEventsClampTheIndexAndNeedAList)
{
    struct Case {
        uint32_t events;
        uint32_t index;
        bool starts;
        uint32_t chosen;
    };
    // With two events, index 5 is brought down to the last one, 1. With none there is nothing to
    // clamp to, so no event is chosen, no flag is set and the hero is not told.
    const Case cases[] = {{2, 0, true, 0}, {2, 5, true, 1}, {0, 0, false, 0}};
    uint32_t hunterIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(hunterIndex);
        mTrace.clear();
        HunterOptions options;
        options.stagedEvents = c.events;
        GOGameObj* hunter = SetUpHunter(hunterIndex++, 1, options);
        Send(hunter, Hunter::kMsgActivate, nullptr);
        Step({hunter});
        uint32_t index = c.index;
        Send(hunter, Hunter::kMsgStartStagedEvent, &index);
        const auto* chosen = H(hunter)->GetStagedEventModule().GetEventData();
        EXPECT_EQ(chosen != nullptr, c.starts);
        EXPECT_EQ((H(hunter)->GetHunterFlags() & Hunter::kFlagStagedEventRuns) != 0, c.starts);
        EXPECT_EQ(TraceOf("hero 2F65B15C").size(), c.starts ? 1u : 0u);
        if (chosen != nullptr) {
            // The field at offset 12 is compared with the chosen index, so it tells the events
            // apart. The second argument, 0xFF, equals neither expected index and could not be
            // mistaken for one.
            EXPECT_EQ(chosen->ReadField<uint32_t>(12, 0xFF), c.chosen);
        }
    }
}

TEST_F(HunterTest, AFifthModuleBlockIsSkipped)
{
    // Five equal blocks of a kind that does load, so the limit alone can keep the last one out.
    // The second set-up has to end at the same count, neither adding to it nor losing modules.
    const std::vector<Bytes> records(5, ArgsBuilder(Hunter::kBlockWebShotTarget, 44).Build());
    const std::vector<uint32_t> counts = ModuleCountsAfterSetUps(records, 2);
    EXPECT_EQ(counts[0], Hunter::kMaxModules);
    EXPECT_EQ(counts[1], Hunter::kMaxModules);
}

// The weapon blocks load the gun and the missile launcher beside the web-shot
// target; an unknown block loads nothing.
TEST_F(HunterTest, TheWeaponBlocksLoadTheWeapons)
{
    // The unknown type stands third, ahead of the missile block. A result of 3 from four blocks
    // therefore also shows that loading goes on after a block it does not know.
    std::vector<Bytes> records;
    for (uint32_t type :
         {Hunter::kBlockProjectileModule, Hunter::kBlockWebShotTarget, 0x12345678u, Hunter::kBlockMissileModule})
        records.push_back(ArgsBuilder(type, 96).U32(12, kNone).Build());
    EXPECT_EQ(ModuleCountsAfterSetUps(records, 1)[0], 3u);
}

TEST_F(HunterTest, RelayedActionsSetTheirFlags)
{
    struct Case {
        uint32_t id;
        std::vector<uint32_t> values;
        uint32_t set;
        uint32_t clear;
    };
    // The rows run in order on one hunter, and the flags carry over from row to row. A row that
    // clears a flag relies on an earlier one having set it; the first point placement clears the
    // facing-away flag that activation set. Keep the order when adding rows.
    const Case cases[] = {
        {Hunter::kMsgWebRushPhase, {1}, Hunter::kFlagWebRushPhase, 0},
        {Hunter::kMsgWebRushPhase, {0}, 0, Hunter::kFlagWebRushPhase},
        {Hunter::kMsgControlOnHunter, {1}, Hunter::kFlagControlOnHunter | Hunter::kFlagVNWebRushMe, 0},
        {Hunter::kMsgControlOnHunter, {0}, 0, Hunter::kFlagControlOnHunter | Hunter::kFlagVNWebRushMe},
        {Hunter::kMsgPointPlacement,
         {1, 0},
         Hunter::kFlagPointsOwnFrame | Hunter::kFlagVNWebRushMe,
         Hunter::kFlagPointsFacingAway},
        {Hunter::kMsgPointPlacement,
         {1, 1},
         Hunter::kFlagPointsOwnFrame | Hunter::kFlagPointsFacingAway,
         Hunter::kFlagVNWebRushMe},
        {Hunter::kMsgPointPlacement,
         {0, 0},
         0,
         Hunter::kFlagPointsOwnFrame | Hunter::kFlagPointsFacingAway | Hunter::kFlagVNWebRushMe},
        {Hunter::kMsgExactStreets, {}, Hunter::kFlagExactStreets, 0},
    };
    GOGameObj* hunter = SetUpHunter(0, 1);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    uint32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        Relay(hunter, c.id, c.values);
        // Compared with the whole mask, so that every flag of the row must be set and not just one
        // of them. A row with nothing to set passes this line and is decided by the next one.
        EXPECT_EQ(H(hunter)->GetHunterFlags() & c.set, c.set);
        EXPECT_EQ(H(hunter)->GetHunterFlags() & c.clear, 0u);
    }
}

TEST_F(HunterTest, TheDifficultyActionRoundsTheBlendedIndex)
{
    struct Case {
        float factor;
        std::vector<uint32_t> values;
        int32_t index;
    };
    // Factors 0, 0.5 and 1 land exactly on the three values and the rest is blended between
    // neighbours. At 0.25 the result is halfway from the first value to the second: 0.5 becomes 1,
    // and with -1 as the second value -0.5 becomes -1. The values travel as unsigned words but are
    // read as signed.
    const Case cases[] = {
        {0.0f, {0, 1, 2}, 0},
        {0.5f, {0, 1, 2}, 1},
        {1.0f, {0, 1, 2}, 2},
        {0.25f, {0, 1, 2}, 1},                          // 0.5 rounds away from zero
        {0.25f, {0, static_cast<uint32_t>(-1), 0}, -1}, // -0.5 too
    };
    GOGameObj* hunter = SetUpHunter(0, 1);
    // The factor is a static that other tests read too. The checks in the loop are of the
    // non-fatal kind, so the line that restores it is reached even when a row fails.
    const float saved = DDT::smfDDTValue;
    for (const Case& c : cases) {
        DDT::smfDDTValue = c.factor;
        Relay(hunter, Hunter::kMsgDifficulty, c.values);
        EXPECT_EQ(H(hunter)->GetDifficultyIndex(), c.index);
    }
    DDT::smfDDTValue = saved;
}

TEST_F(HunterTest, ControlActionsAreSwallowed)
{
    GOGameObj* hunter = SetUpHunter(0, 1);
    // The handler is called directly, without a relayed message, so that its return value can be
    // checked. The context only points at the record, which therefore has to live until the call
    // is over.
    for (uint32_t id : Hunter::kControlActions) {
        std::vector<uint32_t> record = {12, id, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record.data());
        EXPECT_EQ(H(hunter)->HandleAction(&context), 1u);
    }
}

// A projectile striking the hunter asks for the impact effect where it
// struck, facing along the contact normal; strikes elsewhere are ignored.
TEST_F(HunterTest, AProjectileImpactPlacesTheImpactEffect)
{
    struct Case {
        BXVector3 normal;
        BXVector3 up;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}}, // along the world up: the side comes from the world X axis
    };
    constexpr uint32_t kImpactName = 0x1A9AC7;
    // Registered under the name given in the options and made before the hunter, so that the name
    // can be resolved to this object, which is the template expected below.
    const GameObjHandle impact = Recorder("impact", GAMEOBJ_BASE, kImpactName)->GetHandle();
    HunterOptions options;
    options.impact = kImpactName;
    GOGameObj* hunter = SetUpHunter(0, 1, options);
    for (const Case& c : cases) {
        PhysicPrimCollision_MsgData contact{};
        contact.normal = c.normal;
        contact.otherObject = hunter->GetHandle();
        contact.pointOnOther = BXVector3(1, 2, 3);
        // Two contacts are sent, one on the hunter and one on the listener. The single spawn
        // required below thus checks both that the first is answered and that the second is not.
        Send(hunter, Hunter::kMsgProjImpact, &contact);
        contact.otherObject = mpListener->GetHandle();
        Send(hunter, Hunter::kMsgProjImpact, &contact);
        std::vector<SpawnObjectParams> spawns;
        for (GLPostedMessage* message : Posted()) {
            if (message->muiId != Hunter::kMsgSpawnImpact)
                continue;
            SpawnObjectParams spawn;
            // The payload is copied out before the message is cancelled, so the checks do not
            // depend on the message any more.
            std::memcpy(static_cast<void*>(&spawn), message->mpPayload, sizeof spawn);
            spawns.push_back(spawn);
            // Cancelled so that the flush at the end of the row does not deliver it and the next
            // row finds only its own spawn among the posted messages.
            message->Cancel();
        }
        ASSERT_EQ(spawns.size(), 1u);
        EXPECT_EQ(spawns[0].mhTemplate, impact);
        EXPECT_EQ(spawns[0].mhParent, hunter->GetHandle());
        EXPECT_FLOAT_EQ(spawns[0].mPosition.z, 3.0f);
        // The dot product of two unit vectors is 1 only when they point the same way, so one
        // number checks the whole direction.
        EXPECT_FLOAT_EQ(spawns[0].mAt * c.normal, 1.0f);
        EXPECT_FLOAT_EQ(spawns[0].mUp * c.up, 1.0f);
        FlushAll();
    }
}

TEST_F(HunterTest, RedirectedQueriesGetTheirOwnAnswers)
{
    GOGameObj* hunter = SetUpHunter(0, 1);
    const GameObjHandle sender = mpListener->GetHandle();
    // Wraps a query as one passed on by another object. The hunter sees the redirect message and
    // has to unpack the sender, the id and the payload from it.
    const auto redirect = [&](uint32_t id, void* payload) {
        GOGameObj::RedirectedMessage message{sender, id, payload};
        return Send(hunter, GOGameObj::kMsgRedirected, &message);
    };
    PositionHelper aim;
    EXPECT_EQ(redirect(Hunter::kMsgAimPoint, &aim), 1u);
    // The aim point is tied to the object that redirected the query, not to the hunter that
    // answers it.
    EXPECT_EQ(aim.GetObjHandle(), sender);
    EXPECT_EQ(redirect(Hunter::kMsgAimPoint, nullptr), 0u);
    // Starts at a value other than the expected zero, as does the sight height below, so an answer
    // that was never written would show.
    uint8_t byte = 7;
    redirect(Hunter::kMsgByteQuery, &byte);
    EXPECT_EQ(byte, 0);
    uint32_t priority = 0;
    redirect(Hunter::kMsgPriority, &priority);
    EXPECT_EQ(priority, 4u);
    uint32_t sight = 9;
    redirect(Hunter::kMsgSightHeight, &sight);
    EXPECT_EQ(sight, 0u);
    float direct = 0.0f;
    // The same message id has two answers: zero in an integer when it is redirected, and 1.5 in a
    // float when it is sent to the hunter directly.
    Send(hunter, Hunter::kMsgSightHeight, &direct);
    EXPECT_FLOAT_EQ(direct, 1.5f);
    // Anything else is taken as if sent directly.
    redirect(Hunter::kMsgShockWaveEnded, nullptr);
    EXPECT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagShockWaveEnded, 0u);
}

// A hunter in view stays in view while its sphere is in the frustum; one
// out of view comes back only inside the cone around the camera's forward
// axis.
TEST_F(HunterTest, TheCameraViewTimersFollowTheFrustumAndTheCone)
{
    struct Case {
        BXVector3 position;
        bool inFrustum;
        bool inView;
    };
    // The rows build on each other. The second and the fourth have the same position and frustum
    // answer but opposite results, because the hunter was in view before the one and out of view
    // before the other.
    const Case cases[] = {
        {{0, 0, 20}, true, true},   // in view from the start
        {{20, 0, 0}, true, true},   // aside, still in the frustum: stays in view
        {{20, 0, 0}, false, false}, // leaves the frustum
        {{20, 0, 0}, true, false},  // back in the frustum but outside the cone
        {{0, 0, 20}, true, true},   // inside the cone: back in view
    };
    // Static, like the camera handle, because the replacement functions capture nothing and can
    // read only static storage. The rows switch the frustum answer through it.
    static bool sInFrustum = true;
    APICamera camera = *gpAPICamera;
    APICamera* previous = gpAPICamera;
    static GameObjHandle sCamera = kNoGameObjHandle;
    sCamera = Recorder("camera", GAMEOBJ_BASE, 0)->GetHandle();
    camera.GetRenderCam = [](uint32_t) { return sCamera; };
    camera.IsSphereInFrustum = [](GameObjHandle, GetObjParams*, const BUVector3&, float) { return sInFrustum; };
    gpAPICamera = &camera;
    const BXVector3 up(0, 1, 0);
    const BXVector3 at(0, 0, 1);
    const BXVector3 origin(0, 0, 0);
    // The camera sits at the origin looking along +z. A hunter at (0, 0, 20) is straight ahead on
    // the axis, while one at (20, 0, 0) is 90 degrees to the side and so outside the cone.
    GLAPIGameObj::SetPos(sCamera, nullptr, &up, &at, &origin);

    GOGameObj* hunter = SetUpHunter(0, 1);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    uint32_t row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        sInFrustum = c.inFrustum;
        GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, &up, &at, &c.position);
        Step({hunter});
        // Exactly one of the two times may be running: entering one state has to reset the time of
        // the other.
        EXPECT_EQ(H(hunter)->GetInViewTime() > 0.0f, c.inView);
        EXPECT_EQ(H(hunter)->GetOutOfViewTime() > 0.0f, !c.inView);
    }
    // The replacement table is a local of this test, so the global pointer must leave it before
    // the function returns.
    gpAPICamera = previous;
}

// With the control placed on the hunter, the control object follows the
// hunter's object every frame.
TEST_F(HunterTest, TheControlObjectFollowsTheHunterWhenAsked)
{
    GOGameObj* hunter = SetUpHunter(0, 1);
    Send(hunter, Hunter::kMsgActivate, nullptr);
    Step({hunter});
    const BXVector3 up(0, 1, 0);
    const BXVector3 at(1, 0, 0);
    const BXVector3 position(4, 5, 6);
    // The hunter is moved and turned before the control is asked to follow, so matching values
    // cannot come from where the control already stood. The forward axis is checked as well, since
    // the control takes on the facing too.
    GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, &up, &at, &position);
    Relay(hunter, Hunter::kMsgControlOnHunter, {1});
    Step({hunter});
    BUVector3 front, placed;
    GLAPIGameObj::GetPos(mpControl->GetHandle(), nullptr, nullptr, nullptr, &front, &placed);
    EXPECT_FLOAT_EQ(placed.x, 4.0f);
    EXPECT_FLOAT_EQ(placed.z, 6.0f);
    EXPECT_FLOAT_EQ(front.x, 1.0f);
}

// The hunter stops turning while the hero aims at its next web-rush point
// and turns faster again, up to its limit, once he does not.
TEST_F(HunterTest, TheTurnRateStopsWhileTheHeroAimsAtTheNextPoint)
{
    GOGameObj* hunter = SetUpHunter(0, 2);
    static GameObjHandle sTarget = kNoGameObjHandle;
    sTarget = kNoGameObjHandle;
    Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == Hunter::kMsgGetHeroTarget)
            *static_cast<GameObjHandle*>(data) = sTarget;
        return 1;
    };
    Send(hunter, Hunter::kMsgActivate, nullptr);
    // The rate grows by 8 a second, so a step of 0.125 s adds exactly 1. The second step reaches
    // the limit and is held there.
    Step({hunter}, 0.125f);
    EXPECT_FLOAT_EQ(H(hunter)->GetTurnRate(), Hunter::kfStartTurnRate + 1.0f);
    Step({hunter}, 0.125f);
    EXPECT_FLOAT_EQ(H(hunter)->GetTurnRate(), Hunter::kfMaxTurnRate);

    // The first point is the next one; once it is hit, the second is.
    sTarget = mInfos.back().mahWebRushPoints[0];
    Step({hunter}, 0.125f);
    EXPECT_FLOAT_EQ(H(hunter)->GetTurnRate(), 0.0f);
    // The hero still aims at the first point, but that one is used up and the second is next.
    // Turning therefore resumes from zero, and one step brings it to 1.
    Relay(hunter, Hunter::kMsgWebRushHit, {});
    Step({hunter}, 0.125f);
    EXPECT_FLOAT_EQ(H(hunter)->GetTurnRate(), 1.0f);
    sTarget = mInfos.back().mahWebRushPoints[1];
    Step({hunter}, 0.125f);
    EXPECT_FLOAT_EQ(H(hunter)->GetTurnRate(), 0.0f);
}

// The physics update marks the contact only when it is with another object.
TEST_F(HunterTest, ThePhysicsUpdateMarksContactsWithObjects)
{
    struct Case {
        uint32_t side;
        GameObjHandle ownerA;
        GameObjHandle ownerB;
        uint8_t result;
    };
    // The side says which owner is the object itself, and the opposite owner decides the result.
    // On side A that is ownerB: 9 marks the contact, no handle leaves it at 0. On side B it is
    // ownerA, with the same two outcomes.
    const Case cases[] = {
        {PSRedirector_Update_MsgData::kSideA, 5, 9, 1},
        {PSRedirector_Update_MsgData::kSideA, 5, kNoGameObjHandle, 0},
        {PSRedirector_Update_MsgData::kSideB, kNoGameObjHandle, 5, 0},
        {PSRedirector_Update_MsgData::kSideB, 9, 5, 1},
    };
    GOGameObj* hunter = SetUpHunter(0, 1);
    for (const Case& c : cases) {
        PSRedirector_Update_MsgData update;
        update.side = c.side;
        update.ownerA = c.ownerA;
        update.ownerB = c.ownerB;
        Send(hunter, Hunter::kMsgPhysicContact, &update);
        EXPECT_EQ(update.result, c.result);
    }
}

} // namespace HunterTest_cpp
