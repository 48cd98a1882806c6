/*
 * Tests a zone object that checks at intervals whether a subject is inside a shape and posts
 * entered and left messages to its listeners. The fixture points the engine's global API tables at
 * its own copies, whose replaced functions read positions from the running test and record posts
 * in it. A test sets a position, advances time with Frame and reads mPosts. Other tests cover the
 * listener slots, the end of a zone whose shape package is gone, and registration by copying a
 * template.
 */
#include "Gamelogic/Common/Manager/ZoneManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace ZoneManagerTest_cpp {

namespace {

using ZM = ZoneManager;

constexpr GameObjHandle kShape = 0x00510001;
// Must differ from 0, which the GetPackage stub returns for objects other than the shape.
constexpr uint32_t kShapePackage = 7;
// Equals the shortest listener interval used below, so with such a listener a single Frame is
// enough for a check to fall due.
constexpr float kStep = 0.1f;

// The zone holds every point with x above 0.
class ZoneManagerTest : public UtilityObjFixture {
protected:
    // One posted message. The report is copied out because the sender's data need not outlive the
    // call; it stays zeroed when the message length is not that of a report.
    struct PostRecord {
        GameObjHandle target;
        uint32_t id;
        ZM::ZoneReport_MsgData report;
    };

    // The stub lambdas capture nothing, so they reach the running test through this pointer. SetUp
    // sets it and TearDown clears it, and a stub called outside that span would have no test to
    // use.
    static ZoneManagerTest*& Current()
    {
        static ZoneManagerTest* current = nullptr;
        return current;
    }

    // The base SetUp runs first, then the globals are saved before they are redirected. Saving
    // later would store the fixture's own tables and TearDown could not restore the earlier ones.
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // The values follow the member order of Saved.
        mSaved = {gpAPIGameObj,         gpAPILogic, gpAPIPackage, gpAPIZone, PlayerData::smPlayerInfo.mhHero,
                  PlayerData::smHeroPos};
        ZM::smhZoneManager = kNoGameObjHandle;

        // Starts from a copy of the current table, so functions not replaced below keep working as
        // before.
        mGameObj = *gpAPIGameObj;
        mGameObj.GetPackage = [](GameObjHandle obj, GetObjParams*) { return obj == kShape ? kShapePackage : 0u; };
        // An object without an entry in mPositions gets x = 0, which counts as outside because the
        // zone needs x above 0.
        mGameObj.GetPos = [](GameObjHandle obj, GetObjParams*, BUVector3*, BUVector3*, BUVector3*, BUVector3* pos) {
            *pos = BUVector3(Current()->mPositions[obj], 0.0f, 0.0f);
        };
        mGameObj.Copy = [](GameObjHandle, GetObjParams*, const BaseArgs*, unsigned int) { return Current()->mhCopy; };
        gpAPIGameObj = &mGameObj;

        mLogic = *gpAPILogic;
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            PostRecord record{target, id, {}};
            if (length == sizeof(record.report))
                std::memcpy(&record.report, data, length);
            Current()->mPosts.push_back(record);
        };
        mLogic.SetUpdateFrequency = [](GameObjHandle, GetObjParams*, const UpdateFrequencyParams& params) {
            Current()->mFrequencies.push_back(params);
        };
        mLogic.SetLogicMultithreadable = [](GameObjHandle, GetObjParams*, bool on) { Current()->mbMultithread = on; };
        gpAPILogic = &mLogic;

        mPackage.FillNotInit();
        // Reads mbShapeLoaded on each call, so a test can unload the package between two frames.
        mPackage.IsLoaded = [](uint32_t id) { return id == kShapePackage && Current()->mbShapeLoaded; };
        gpAPIPackage = &mPackage;

        mZone.FillNotInit();
        // Also checks that the zone asks about the shape it was activated with.
        mZone.IsPointInZone = [](GameObjHandle shape, GetObjParams*, const BUVector3& p) {
            EXPECT_EQ(shape, kShape);
            return p.x > 0.0f;
        };
        // The radius of 10 is the base for the distances expected in the registration test.
        mZone.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = BUVector3(1.0f, 2.0f, 3.0f);
            *radius = 10.0f;
        };
        gpAPIZone = &mZone;
    }

    // The tables are members of this fixture, so the globals must point away from them before it
    // is destroyed. The base TearDown comes last, mirroring SetUp.
    void TearDown() override
    {
        gpAPIGameObj = mSaved.gameObj;
        gpAPILogic = mSaved.logic;
        gpAPIPackage = mSaved.package;
        gpAPIZone = mSaved.zone;
        PlayerData::smPlayerInfo.mhHero = mSaved.hero;
        PlayerData::smHeroPos = mSaved.heroPos;
        ZM::smhZoneManager = kNoGameObjHandle;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // A zone watching the subject for the listeners (handle, interval).
    GOGameObj* Zone(GameObjHandle subject, const std::vector<std::pair<GameObjHandle, float>>& listeners,
                    uint8_t flags = 0)
    {
        GOGameObj* zone = Game("ZoneManager");
        ZM::ZoneSetup_MsgData setup;
        setup.mhShape = kShape;
        setup.mhSubject = subject;
        setup.mucFlags = flags;
        // The list must not be longer than maListeners, which takes five; slots past its end keep
        // the defaults of the message.
        for (size_t i = 0; i < listeners.size(); ++i) {
            setup.maListeners[i].mhListener = listeners[i].first;
            setup.maListeners[i].mfInterval = listeners[i].second;
        }
        Send(zone, ZM::kMsgActivate, &setup);
        return zone;
    }

    // Targets of the posts with this id, in posting order. The posts pile up over the whole test,
    // so a second entry is listed after the first.
    std::vector<GameObjHandle> ReportedTo(uint32_t id) const
    {
        std::vector<GameObjHandle> targets;
        for (const PostRecord& post : mPosts)
            if (post.id == id)
                targets.push_back(post.target);
        return targets;
    }

    // The manager writes its answer back into the query. The answer starts at 0, so a message that
    // is not handled reads as no.
    static bool IsListener(GOGameObj* zone, GameObjHandle listener)
    {
        ZM::IsListener_MsgData query{listener, 0};
        Send(zone, ZM::kMsgIsListener, &query);
        return query.mucAnswer != 0;
    }

    struct Saved {
        APIGameObj* gameObj;
        APILogic* logic;
        APIPackage* package;
        APIZone* zone;
        GameObjHandle hero;
        BXMatrix4 heroPos;
    } mSaved{};
    // The replacement tables live as long as the test, since the globals point straight at them.
    APIGameObj mGameObj{};
    APILogic mLogic{};
    APIPackage mPackage{};
    APIZone mZone{};

    // The x coordinate by handle; y and z are 0 in the GetPos stub.
    std::map<GameObjHandle, float> mPositions;
    std::vector<PostRecord> mPosts;
    std::vector<UpdateFrequencyParams> mFrequencies;
    bool mbMultithread = false;
    bool mbShapeLoaded = true;
    // What the Copy stub returns, set by a test that needs a copy.
    GameObjHandle mhCopy = kNoGameObjHandle;
};

TEST_F(ZoneManagerTest, CheckRunsAtTheShortestIntervalAndTellsEveryListener)
{
    const GameObjHandle subject = Built("subject")->GetHandle();
    const GameObjHandle fast = Built("fast")->GetHandle();
    const GameObjHandle slow = Built("slow")->GetHandle();
    mPositions[subject] = -1.0f;
    // The intervals are 0.1 and 1.0, and the check follows the shorter. After one step of 0.1
    // inside, both listeners are told, so the slow one does not wait for its own second.
    GOGameObj* zone = Zone(subject, {{fast, 0.1f}, {slow, 1.0f}});
    EXPECT_TRUE(mbMultithread);
    Frame(zone, kStep);
    EXPECT_TRUE(mPosts.empty());
    mPositions[subject] = 1.0f;
    Frame(zone, kStep);
    EXPECT_EQ(ReportedTo(ZM::kMsgZoneEntered), (std::vector<GameObjHandle>{fast, slow}));
    // Stops the test here if nothing was posted, as the next lines read the first post.
    ASSERT_FALSE(mPosts.empty());
    EXPECT_EQ(mPosts[0].report.muiShape, kShape);
    EXPECT_EQ(mPosts[0].report.mhZone, zone->GetHandle());
    // Staying inside reports nothing more; leaving tells both.
    Frame(zone, kStep);
    mPositions[subject] = -1.0f;
    Frame(zone, kStep);
    EXPECT_EQ(ReportedTo(ZM::kMsgZoneLeft), (std::vector<GameObjHandle>{fast, slow}));
    // Two entered and two left reports; one more would mean a report was repeated while the
    // subject stayed inside.
    EXPECT_EQ(mPosts.size(), 4u);
}

TEST_F(ZoneManagerTest, ListenerAddedWhileInsideGetsNoExitReport)
{
    const GameObjHandle hero = Built("hero")->GetHandle();
    PlayerData::smPlayerInfo.mhHero = hero;
    PlayerData::smHeroPos.m[3][0] = 1.0f; // the hero's stored position, not GetPos
    // GetPos would put the hero outside, so the entered report below can only come from the stored
    // position.
    mPositions[hero] = -1.0f;
    const GameObjHandle first = Built("first")->GetHandle();
    const GameObjHandle late = Built("late")->GetHandle();
    GOGameObj* zone = Zone(hero, {{first, kStep}});
    Frame(zone, kStep);
    EXPECT_EQ(ReportedTo(ZM::kMsgZoneEntered), (std::vector<GameObjHandle>{first}));
    // Joins after the entered report went out. Leaving is told to those who were told of entering,
    // so this listener is skipped once and joins in at the next entry.
    ZM::SetListener_MsgData add{late, nullptr, kStep};
    Send(zone, ZM::kMsgSetListener, &add);
    PlayerData::smHeroPos.m[3][0] = -1.0f;
    Frame(zone, kStep);
    EXPECT_EQ(ReportedTo(ZM::kMsgZoneLeft), (std::vector<GameObjHandle>{first}));
    PlayerData::smHeroPos.m[3][0] = 1.0f;
    Frame(zone, kStep);
    // The first handle is from the first entry, the other two from the second.
    EXPECT_EQ(ReportedTo(ZM::kMsgZoneEntered), (std::vector<GameObjHandle>{first, first, late}));
}

TEST_F(ZoneManagerTest, ListenerSlotsAddRemoveAndAnswer)
{
    // No subject and no listeners: this test deals with the slots alone and runs no frame.
    GOGameObj* zone = Zone(kNoGameObjHandle, {});
    GetObjParams query;
    query.muiGroupId = 4;
    // Registering again changes nothing; a sixth listener is ignored.
    for (GameObjHandle listener : {1u, 2u, 3u, 4u, 5u, 6u}) {
        // Listeners 1 to 5 fill the slots, so 6 finds none free.
        ZM::SetListener_MsgData add{listener, &query, 0.5f};
        Send(zone, ZM::kMsgSetListener, &add);
    }
    ZM::SetListener_MsgData again{1u, nullptr, 9.0f};
    Send(zone, ZM::kMsgSetListener, &again);
    EXPECT_TRUE(IsListener(zone, 5u));
    EXPECT_FALSE(IsListener(zone, 6u));

    // With a query differing in one filter field the slot stays.
    GetObjParams other = query;
    // The rest of the query is equal, so this one field must be enough to refuse the removal.
    other.muiSourceObject = 9;
    ZM::RemoveListener_MsgData remove{2u, &other};
    Send(zone, ZM::kMsgRemoveListener, &remove);
    EXPECT_TRUE(IsListener(zone, 2u));
    // The same query, or none, frees it.
    remove = {2u, &query};
    Send(zone, ZM::kMsgRemoveListener, &remove);
    EXPECT_FALSE(IsListener(zone, 2u));
    // Listener 3 was registered with a query, so a null query here matches on the handle alone.
    remove = {3u, nullptr};
    Send(zone, ZM::kMsgRemoveListener, &remove);
    EXPECT_FALSE(IsListener(zone, 3u));
    // A freed slot takes the next listener.
    ZM::SetListener_MsgData add{6u, nullptr, 0.5f};
    // Listener 6 was refused while the slots were full; the removals of 2 and 3 made room.
    Send(zone, ZM::kMsgSetListener, &add);
    EXPECT_TRUE(IsListener(zone, 6u));
}

TEST_F(ZoneManagerTest, UnloadedShapePackageKillsTheZoneWithoutReport)
{
    const GameObjHandle subject = Built("subject")->GetHandle();
    const GameObjHandle listener = Built("listener")->GetHandle();
    mPositions[subject] = -1.0f;
    // With an interval of 0.3 and steps of 0.1, the check falls due on the third frame.
    GOGameObj* zone = Zone(subject, {{listener, 0.3f}});
    Frame(zone, kStep);
    mbShapeLoaded = false;
    mPositions[subject] = 1.0f;
    Frame(zone, kStep);
    EXPECT_FALSE(Killed(zone)); // not yet due
    Frame(zone, kStep);
    EXPECT_TRUE(Killed(zone));
    // The subject was inside by the time of the check, so the lack of posts shows that the package
    // is tested before anything is reported.
    EXPECT_TRUE(mPosts.empty());
}

TEST_F(ZoneManagerTest, RegisterZoneCopiesTheTemplateAndSetsUpDistanceUpdates)
{
    EXPECT_EQ(ZM::RegisterZone(kNoGameObjHandle, 1u, nullptr, false), kNoGameObjHandle);
    GOGameObj* copy = Game("ZoneManager");
    // The Copy stub hands out this real object, so the registration has something to set up and
    // the later removal something to kill.
    mhCopy = copy->GetHandle();
    GetObjParams query;
    query.muiGroupMask = 0x20;
    EXPECT_EQ(ZM::RegisterZone(kShape, GOGameObjMgrBC::kHandleQueryNextAfterCurrent, &query, true), mhCopy);
    // One call in all, so the registration without a shape set no frequency. It also guards the
    // read of the first entry below.
    ASSERT_EQ(mFrequencies.size(), 1u);
    // The curves must all agree. The near distance equals the stub's radius of 10, and the others
    // lie 50, 100 and 110 beyond it.
    for (const UpdateFrequencyCurve& curve : mFrequencies[0].curves) {
        EXPECT_EQ(curve.nearDistance, 10.0f);
        EXPECT_EQ(curve.nearDelay, ZM::kNearPeriod);
        EXPECT_EQ(curve.middleDistance, 60.0f);
        EXPECT_EQ(curve.middleDelay, ZM::kMiddlePeriod);
        EXPECT_EQ(curve.farDistance, 110.0f);
        EXPECT_EQ(curve.farDelay, ZM::kFarPeriod);
        EXPECT_EQ(curve.cutOffDistance, 120.0f);
    }
    ZM::RemoveZone(mhCopy);
    EXPECT_TRUE(Killed(copy));
}

} // namespace

} // namespace ZoneManagerTest_cpp
