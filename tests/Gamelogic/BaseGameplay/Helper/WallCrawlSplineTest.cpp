/*
 * Checks a spline trigger that hands a hero over to a crawl along a spline and takes him back when
 * he leaves. The fixture puts recorder objects behind the global hero, manager and camera handles;
 * their callbacks copy what the trigger sends into fixture fields, or answer by writing through
 * the data pointer. A test builds a spline, sends it messages, runs frames, and then compares the
 * captured records, the fired actions and the logged posts. The handles have to be in place before
 * a spline is built, because it registers with the manager while it is being set up.
 */
#include <functional>

#include <gtest/gtest.h>

#include "../Trigger/TriggerFixture.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Helper/CrawlSplineInfo.h"
#include "Gamelogic/BaseGameplay/Helper/WallCrawlSpline.h"
#include "Gamelogic/BaseGameplay/Manager/CrawlSplineManager.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/Managers.h"

namespace WallCrawlSplineTest_cpp {

namespace {

// Every list gets an id of its own, so the ids returned by Fired() tell which list ran and in
// which order.
constexpr uint32_t kEndedYes = 0xB1;
constexpr uint32_t kStartedYes = 0xB2;
constexpr uint32_t kStartedNo = 0xB3;
constexpr uint32_t kEndedNo = 0xB4;
constexpr uint32_t kIdleYes = 0xB5;
constexpr uint32_t kIdleNo = 0xB6;
constexpr uint32_t kHeroName = 0x7B01;
constexpr uint32_t kManagerName = 0x7B02;
constexpr uint32_t kCamManagerName = 0x7B03;
// A quarter second is exact in binary, so frame times add up without error: four frames make one
// second.
constexpr float kFrame = 0.25f;

// A spline object of the level with a hero crawl that keeps the record it
// is handed (and reads it as the crawl does), the crawl camera, the
// crawl-spline manager and the camera manager as recorders.
class WallCrawlSplineTest : public TriggerFixture {
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        mpHero = Recorder("hero", kHeroName);
        // The start record is copied by value, so a test can look at it after the send has
        // returned.
        Logic(mpHero)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == WallCrawlSpline::kMsgStartCrawl)
                mCrawl = *static_cast<const CrawlSplineInfo*>(data);
            // The answer goes back through the caller's byte, not the return value, and is read at
            // the moment of asking. A test can therefore change muiTowardsEnd between two
            // messages.
            if (id == WallCrawlSpline::kMsgHeroTowardsEnd)
                *static_cast<uint8_t*>(data) = muiTowardsEnd;
            // One entry is added per message, so the size of mSpeeds also tells how often a speed
            // was sent.
            if (id == WallCrawlSpline::kMsgSpeedFactor)
                mSpeeds.push_back(*static_cast<const float*>(data));
            return 1;
        };
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mpCamera = Recorder("crawlcam", WallCrawlSpline::kCameraName);
        Logic(mpCamera)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The yes to the registering question is written into the caller's byte; the returned
            // 1 is the same for every message.
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            if (id == WallCrawlSpline::kMsgCameraSettings)
                mSettings.push_back(*static_cast<const WallCrawlSpline::CameraSettings_MsgData*>(data));
            return 1;
        };
        // The manager table is static and outlives the test, so the old handle has to be read
        // before the recorder takes its slot.
        mhPreviousManager = Managers::smManagers[Managers::MANAGER_CRAWLSPLINE];
        Managers::smManagers[Managers::MANAGER_CRAWLSPLINE] = Recorder("crawlmgr", kManagerName)->GetHandle();
        CameraManager::smhMyHandle = Recorder("cammgr", kCamManagerName)->GetHandle();
    }

    void TearDown() override
    {
        TriggerFixture::TearDown();
        // The statics are put back so that the next test does not find handles of objects made for
        // this one. The manager slot gets its saved value, the camera manager simply no handle.
        Managers::smManagers[Managers::MANAGER_CRAWLSPLINE] = mhPreviousManager;
        CameraManager::smhMyHandle = kNoGameObjHandle;
    }

    static TriggerArgs Args()
    {
        TriggerArgs args(60);
        // The two vent bytes differ, so swapping them would show. In the 36-byte camera record the
        // word at offset 12 is the flag, and the floats start at offset 16: offset 16 is
        // mafValues[0], and offset 32, four floats later, is mafValues[4]. The tests look for 7,
        // 1.0 and 5.0 there.
        args.F32(WallCrawlSpline::kArgSpeedFactor, 1.0f)
            .U32(WallCrawlSpline::kArgFlags, 0x6)
            .U32(WallCrawlSpline::kArgStartIsVent, 1)
            .U32(WallCrawlSpline::kArgEndIsVent, 0)
            .U32(WallCrawlSpline::kArgOneWay, 1)
            .List(WallCrawlSpline::kArgEndedYes, {{kTarget, kEndedYes}})
            .List(WallCrawlSpline::kArgStartedYes, {{kTarget, kStartedYes}})
            .List(WallCrawlSpline::kArgStartedNo, {{kTarget, kStartedNo}})
            .List(WallCrawlSpline::kArgEndedNo, {{kTarget, kEndedNo}})
            .List(WallCrawlSpline::kArgWallIdleYes, {{kTarget, kIdleYes}})
            .List(WallCrawlSpline::kArgWallIdleNo, {{kTarget, kIdleNo}})
            .Records(WallCrawlSpline::kArgCameraSettings,
                     {{36, {{12, 7}, {16, FloatBits(1.0f)}, {32, FloatBits(5.0f)}}, {}}});
        return args;
    }

    // A constructed, initialised spline object (type 263) with the record.
    GOGameObj* Spline(const TriggerArgs& args, const std::function<void()>& beforeInit = {})
    {
        // Callers pass a temporary such as Args(), which is gone after the call, so the fixture
        // keeps a copy and the parameter block is created from that copy.
        mRecords.push_back(args);
        auto* object = new GOGameObj(0, GAMEOBJ_SPLINE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("WallCrawlSpline")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        Name(object, 0x7B10, "spline");
        // The record goes into the parameter block before Constructor runs. The hook sits between
        // Constructor and Init, which lets a test change the global state at exactly that point.
        gpParamBlockMgrPtr->Create(mRecords.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        if (beforeInit)
            beforeInit();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    static void Leave(GOGameObj* spline, uint8_t ask, uint8_t release)
    {
        WallCrawlSpline::LeaveMsgData leave{ask, release};
        Send(spline, WallCrawlSpline::kMsgLeave, &leave);
    }

    static void Blend(GOGameObj* spline, float target, float duration)
    {
        // The record opens with its own size in bytes, 5 words of 4 bytes = 20, and carries both
        // floats as raw bits because the array holds integers.
        uint32_t record[5] = {20, WallCrawlSpline::kActionBlendSpeed, 1, FloatBits(target), FloatBits(duration)};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        Send(spline, TriggerUtil::kMsgDoAction, &context);
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpCamera = nullptr;
    GameObjHandle mhPreviousManager = kNoGameObjHandle;
    CrawlSplineInfo mCrawl;
    // With the default of 1, leaving fires the yes list; a test sets 0 to get the no list.
    uint8_t muiTowardsEnd = 1;
    std::vector<float> mSpeeds;
    std::vector<WallCrawlSpline::CameraSettings_MsgData> mSettings;
};

TEST_F(WallCrawlSplineTest, RegistersOnlyASplineObject)
{
    GOGameObj* spline = Spline(Args());
    EXPECT_EQ(Count("Post crawlmgr " + Hex(CrawlSplineManager::kMsgAddSpline)), 1u);
    EXPECT_TRUE(As<WallCrawlSpline>(spline)->IsRegistered());
    uint8_t off = 0;
    Send(spline, WallCrawlSpline::kMsgRegister, &off);
    // The second request finds the spline already unregistered and must not post another removal,
    // so the count below stays at 1.
    Send(spline, WallCrawlSpline::kMsgRegister, &off);
    EXPECT_EQ(Count("Post crawlmgr " + Hex(CrawlSplineManager::kMsgRemoveSpline)), 1u);

    // The same logic and record on an object that is not a spline: asking it to register changes
    // nothing, and the one logged post is still that of the first object.
    GOGameObj* plain = MakeTrigger("WallCrawlSpline", Args(), 0x7B11);
    uint8_t on = 1;
    Send(plain, WallCrawlSpline::kMsgRegister, &on);
    EXPECT_FALSE(As<WallCrawlSpline>(plain)->IsRegistered());
    EXPECT_EQ(Count("Post crawlmgr " + Hex(CrawlSplineManager::kMsgAddSpline)), 1u);
}

// A level's splines may be built before its manager: such a spline
// registers at its Init, once; without a manager it stays unregistered.
TEST_F(WallCrawlSplineTest, BuiltBeforeTheManagerRegistersAtInit)
{
    const GameObjHandle manager = Managers::smManagers[Managers::MANAGER_CRAWLSPLINE];
    Managers::smManagers[Managers::MANAGER_CRAWLSPLINE] = kNoGameObjHandle;
    // The slot is empty while Constructor runs and is filled just before Init, so the registration
    // seen below can only come from Init or PostInit.
    GOGameObj* early = Spline(Args(), [manager] { Managers::smManagers[Managers::MANAGER_CRAWLSPLINE] = manager; });
    EXPECT_TRUE(As<WallCrawlSpline>(early)->IsRegistered());
    EXPECT_EQ(Count("Post crawlmgr " + Hex(CrawlSplineManager::kMsgAddSpline)), 1u);

    Managers::smManagers[Managers::MANAGER_CRAWLSPLINE] = kNoGameObjHandle;
    GOGameObj* orphan = Spline(Args());
    EXPECT_FALSE(As<WallCrawlSpline>(orphan)->IsRegistered());
    // The count covers both splines: still the one post of the first, none for the one without a
    // manager.
    EXPECT_EQ(Count("Post crawlmgr " + Hex(CrawlSplineManager::kMsgAddSpline)), 1u);
}

// The crawl reads the vent bytes and the flags from the record it gets.
TEST_F(WallCrawlSplineTest, HeroCrawlGetsTheSharedRecord)
{
    GOGameObj* spline = Spline(Args());
    Send(spline, WallCrawlSpline::kMsgStartCrawl, nullptr);
    Frame(spline, kFrame);
    EXPECT_EQ(CurrentState(spline), WallCrawlSpline::STATE_ACTIVE);
    EXPECT_EQ(mCrawl.mhSpline, spline->GetHandle());
    EXPECT_EQ(mCrawl.mhCamera, mpCamera->GetHandle());
    EXPECT_FLOAT_EQ(mCrawl.mfSpeedFactor, 1.0f);
    EXPECT_EQ(mCrawl.muiFlags, CrawlSplineInfo::kFlagOneWay | CrawlSplineInfo::kFlagAutoMove);
    EXPECT_EQ(mCrawl.mbStartIsVent, 1);
    EXPECT_EQ(mCrawl.mbEndIsVent, 0);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{kStartedYes});
    ASSERT_EQ(mSettings.size(), 1u);
    // These are the values Args() puts at offsets 12, 16 and 32 of the camera record.
    EXPECT_EQ(mSettings[0].muiFlag, 7u);
    EXPECT_FLOAT_EQ(mSettings[0].mafValues[0], 1.0f);
    EXPECT_FLOAT_EQ(mSettings[0].mafValues[4], 5.0f);
    EXPECT_EQ(Count("Post cammgr " + Hex(CameraMsg::kRegister)), 1u);
    EXPECT_TRUE(As<WallCrawlSpline>(spline)->IsCameraOn());
}

// Leaving: the hero's answer picks the list; the camera goes with the
// release, or on exit.
TEST_F(WallCrawlSplineTest, LeavingFiresByTheHerosAnswerAndReleasesTheCamera)
{
    struct Case {
        uint8_t towardsEnd;
        uint8_t release;
        uint32_t ended;
        size_t unregisters;
    };
    // The first case releases the camera with the leave message and expects one unregister post.
    // The second does not release it and expects no post, yet the camera must count as off
    // afterwards.
    const Case cases[] = {{1, 1, kEndedYes, 1}, {0, 0, kEndedNo, 0}};
    for (const Case& c : cases) {
        // The log would otherwise still hold the posts of the previous case and spoil the count of
        // unregisters.
        mLog.clear();
        GOGameObj* spline = Spline(Args());
        Send(spline, WallCrawlSpline::kMsgStartCrawl, nullptr);
        Frame(spline, kFrame);
        // Called for its effect: it empties the list of fired actions, so the started action does
        // not turn up in the check after leaving.
        Fired();
        muiTowardsEnd = c.towardsEnd;
        Leave(spline, 1, c.release);
        Frame(spline, kFrame);
        EXPECT_EQ(CurrentState(spline), WallCrawlSpline::kNoState);
        EXPECT_EQ(Fired(), std::vector<uint32_t>{c.ended});
        EXPECT_EQ(Count("Post cammgr " + Hex(CameraMsg::kUnregister)), c.unregisters);
        EXPECT_FALSE(As<WallCrawlSpline>(spline)->IsCameraOn());
        muiTowardsEnd = 1;
    }
}

TEST_F(WallCrawlSplineTest, SpeedBlendReachesHalfwayInHalfTheTime)
{
    GOGameObj* spline = Spline(Args());
    Send(spline, WallCrawlSpline::kMsgStartCrawl, nullptr);
    Frame(spline, kFrame);
    // A blend of zero duration sends no speed and leaves the factor at 1.0; the halfway value
    // further down depends on that start.
    Blend(spline, 0.5f, 0.0f);
    Frame(spline, kFrame);
    EXPECT_TRUE(mSpeeds.empty());
    // From 1.0 to 0.5 over 2 seconds: four frames are 1 second, half the time, so the factor is
    // 1.0 - 0.5 * 0.5 = 0.75.
    Blend(spline, 0.5f, 2.0f);
    for (int i = 0; i < 4; ++i)
        Frame(spline, kFrame);
    ASSERT_EQ(mSpeeds.size(), 4u);
    EXPECT_FLOAT_EQ(mSpeeds.back(), 0.75f);
    for (int i = 0; i < 6; ++i)
        Frame(spline, kFrame);
    EXPECT_FLOAT_EQ(mSpeeds.back(), 0.5f);
    // The blend is over after 2 / 0.25 = 8 frames. Ten were run, so the last two must have sent
    // nothing.
    EXPECT_EQ(mSpeeds.size(), 8u);
    EXPECT_FLOAT_EQ(As<WallCrawlSpline>(spline)->GetInfo().mfSpeedFactor, 0.5f);
}

TEST_F(WallCrawlSplineTest, StartActionAndWallIdleLists)
{
    GOGameObj* spline = Spline(Args());
    // 13 words make 52 bytes. The camera record nested in it starts at the fifth word and is 9
    // words, 36 bytes, long; its flag 3 and first value 2.0 sit at offsets 12 and 16, as in
    // Args().
    uint32_t record[13] = {52, WallCrawlSpline::kActionStart, 1, 1, 36, 0x5B, 1, 3, FloatBits(2.0f), 0, 0, 0, 0};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(record);
    Send(spline, TriggerUtil::kMsgDoAction, &context);
    Frame(spline, kFrame);
    EXPECT_EQ(CurrentState(spline), WallCrawlSpline::STATE_ACTIVE);
    ASSERT_EQ(mSettings.size(), 1u);
    // The settings come from the action, not from the object's own record, which would give 7 and
    // 1.0.
    EXPECT_EQ(mSettings[0].muiFlag, 3u);
    EXPECT_FLOAT_EQ(mSettings[0].mafValues[0], 2.0f);
    // Ignored once in a state.
    Send(spline, TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(mSettings.size(), 1u);
    Fired();
    // The byte picks the list: 1 fires the yes list, 0 the no list.
    uint8_t which = 1;
    Send(spline, WallCrawlSpline::kMsgWallIdleDone, &which);
    which = 0;
    Send(spline, WallCrawlSpline::kMsgWallIdleDone, &which);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{kIdleYes, kIdleNo}));
}

} // namespace

} // namespace WallCrawlSplineTest_cpp
