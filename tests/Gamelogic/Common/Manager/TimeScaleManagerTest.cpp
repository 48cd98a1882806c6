/*
 * Runs the manager on fake engine, object, physics, sound and logic tables and checks the scale it
 * applies, frame by frame. Requests go in as messages through Post and Stop. Step then runs one
 * post-logic pass and returns the resulting engine scale, while the fakes record the side effects.
 * Manager has to be called before any of these, as it builds the instance from the hand-made args.
 * The request list and the manager's handle are statics, so SetUp and TearDown clear both.
 */
#include "Gamelogic/Common/Manager/TimeScaleManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/TimeScaleUtil.h"
#include "support/writer/ParamBlockWriter.h"

namespace TimeScaleManagerTest_cpp {

namespace {

using TSM = TimeScaleManager;
using Request = TimeScaleRequestData;

constexpr uint32_t kRTPCId = 0x5CA1E;
// The list offsets must stay clear of these high bits, because the SendMessage fake masks the tag
// off to find out which list ran.
constexpr uint32_t kActionTag = 0xAC000000;
constexpr float kTolerance = 1e-5f;

// The slow-motion start and end lists each hold one action aimed at the
// manager itself whose type is kActionTag | the list's offset; the game
// parameter id follows them.
std::vector<uint32_t> ManagerArgs()
{
    romwriter::ArgsRecordWriter writer(0x75CA);
    // A list is an offset followed by a count of 1. The offsets are written as 0 here and patched
    // later, once the position they lead to is known.
    writer.U16(0).U16(1).U16(0).U16(1).U32(kRTPCId);
    std::vector<uint32_t> links;
    for (uint32_t at : {TSM::kSlowMotionStartListOffset, TSM::kSlowMotionEndListOffset}) {
        // An offset is the distance from its own field to the target, not from the start of the
        // record.
        writer.PatchU16(at, static_cast<uint16_t>(writer.Pos() - at));
        writer.U32(sizeof(GLActionArgs)).U32(0xAC7).U32(1).U32(GLActionArgs::kTargetSelf);
        // Remembers where this action's own inner offset sits. Its target is written in the second
        // pass, after both actions, so it cannot be filled in yet.
        links.push_back(writer.Pos());
        writer.U16(0).U16(0);
    }
    uint32_t list = TSM::kSlowMotionStartListOffset;
    for (uint32_t link : links) {
        writer.PatchU16(link, static_cast<uint16_t>(writer.Pos() - link));
        writer.U32(12).U32(kActionTag | list).U32(1);
        // The links were stored in the order start, end, so after the first round the tag has to
        // name the end list.
        list = TSM::kSlowMotionEndListOffset;
    }
    const romwriter::Bytes bytes = writer.Build();
    // Rounds up to whole words, so that 45 bytes would take 12 words, and keeps the data aligned
    // for the cast to BaseArgs.
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// Builds a record for sending straight to the manager, without the static helpers. The two hero
// bytes repeat what the flags say, so they are derived here to keep both in agreement. Times are
// in seconds.
Request MakeRequest(GameObjHandle key, float scale, uint32_t priority, float in, float hold, float out,
                    uint32_t flags = 0, float heroScale = 1.0f)
{
    Request r;
    r.mhKey = key;
    r.mfScale = scale;
    r.muiPriority = priority;
    r.mfBlendIn = in;
    r.mfHold = hold;
    r.mfBlendOut = out;
    r.muiFlags = flags;
    r.mfHeroScale = heroScale;
    r.mucHeroOwnScale = (flags & Request::kFlagHeroOwnScale) != 0;
    r.mucHeroChildren = (flags & Request::kFlagHeroChildren) != 0;
    return r;
}

class TimeScaleManagerTest : public UtilityObjFixture {
protected:
    // The payload is a copy of the bytes, so it can be examined long after the posting call has
    // returned.
    struct PostRecord {
        GameObjHandle target;
        uint32_t id;
        std::vector<uint8_t> payload;
    };

    static TimeScaleManagerTest*& Current()
    {
        static TimeScaleManagerTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        TSM::smTimeScaleRequestList.Clear();
        TSM::smhTimeScaleManager = kNoGameObjHandle;
        // The values follow the member order of Saved. This must come before InstallTables, which
        // overwrites the global pointers.
        mSaved = {gpAPIEngine, gpAPIGameObj, gpAPILogic, gpAPIPhysic, gpAPIAudio2, PlayerData::smPlayerInfo.mhHero};
        InstallTables();
        mArgs = ManagerArgs();
    }

    void TearDown() override
    {
        // The manager terminates while the fakes are still installed, so its last calls do not
        // reach the real tables. A test that has terminated it already sets the pointer to null.
        if (mpManager != nullptr)
            Instance(mpManager)->Terminate();
        TSM::smTimeScaleRequestList.Clear();
        TSM::smhTimeScaleManager = kNoGameObjHandle;
        gpAPIEngine = mSaved.engine;
        gpAPIGameObj = mSaved.gameObj;
        gpAPILogic = mSaved.logic;
        gpAPIPhysic = mSaved.physic;
        gpAPIAudio2 = mSaved.audio;
        PlayerData::smPlayerInfo.mhHero = mSaved.hero;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // The engine, physics and sound tables are filled from nothing. The object and logic tables
    // begin as copies of the fixture's, because building objects and sending messages must go on
    // working.
    void InstallTables()
    {
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        // Just the real-time delta has a usable value. A manager that blended on another clock
        // would get -1 and miss the expected curves.
        mEngine.GetDeltaTime = [](DeltaTypes_e type) { return type == DELTA_REAL ? Current()->mfDelta : -1.0f; };
        mEngine.GetTimeScale = [] { return Current()->mfEngineScale; };
        mEngine.SetTimeScale = [](float scale) {
            Current()->mfEngineScale = scale;
            Current()->mEngineScales.push_back(scale);
        };
        gpAPIEngine = &mEngine;

        mGameObj = *gpAPIGameObj;
        mGameObj.SetTimeScale = [](GameObjHandle obj, GetObjParams*, float scale) {
            Current()->mObjScales.push_back({obj, scale});
        };
        mGameObj.GetTimeScale = [](GameObjHandle, GetObjParams*) { return 1.0f; };
        mGameObj.SetScaleWithEngine = [](GameObjHandle obj, GetObjParams*, bool scaled) {
            Current()->mScaleWithEngine.push_back({obj, scaled});
        };
        // The hero is the one object with physics, so the manager has a reason to use the physics
        // table for it.
        mGameObj.HasPhysic = [](GameObjHandle obj, GetObjParams*) { return obj == Current()->mhHero; };
        gpAPIGameObj = &mGameObj;

        mPhysic.FillNotInit();
        mPhysic.SetPhysicTimeScale = [](GameObjHandle obj, GetObjParams*, float scale) {
            Current()->mPhysicScales.push_back({obj, scale});
        };
        mPhysic.AddFlags = [](GameObjHandle obj, GetObjParams*, unsigned int flags) {
            Current()->mPhysicFlags.push_back({obj, flags});
        };
        mPhysic.RemoveFlags = [](GameObjHandle obj, GetObjParams*, unsigned int flags) {
            // A removal goes into the same list as an addition but with its bits inverted, which
            // lets a test tell the two apart.
            Current()->mPhysicFlags.push_back({obj, ~flags});
        };
        gpAPIPhysic = &mPhysic;

        mAudio.FillNotInit();
        mAudio.SetRTPCValue = [](GameObjHandle obj, GetObjParams*, uint32_t key, uint32_t id, float value, float fade,
                                 ADAPICurveInterpolation curve) {
            EXPECT_EQ(obj, TSM::kGlobalSoundObject);
            EXPECT_EQ(key, TSM::kRTPCKey);
            EXPECT_EQ(id, kRTPCId);
            EXPECT_EQ(fade, 0.0f);
            EXPECT_EQ(curve, AD_CURVE_LINEAR);
            Current()->mRTPCValues.push_back(value);
        };
        gpAPIAudio2 = &mAudio;

        mLogic = *gpAPILogic;
        // Saved before the entry is replaced, since the fake passes its messages on to this
        // function. It is static because the lambda captures nothing.
        smSend = mLogic.SendMessage;
        // Notes which slow-motion list an action came from and then delivers the message as usual.
        mLogic.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (id == TriggerUtil::kMsgDoAction && data != nullptr)
                Current()->mActions.push_back(static_cast<ActionContext*>(data)->mpAction->muiTypeId & ~kActionTag);
            return smSend(target, params, id, data);
        };
        // Posted messages are recorded and not delivered. What the static helpers post therefore
        // leaves the request list unchanged and is checked as raw bytes.
        mLogic.PostMessage = [](GameObjHandle target, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mPosts.push_back({target, id, std::vector<uint8_t>(bytes, bytes + length)});
        };
        gpAPILogic = &mLogic;
    }

    GOGameObj* Manager()
    {
        mpManager = Object("TimeScaleManager");
        // The parameter block must exist before Constructor and Init run. HandleStateTransition
        // then takes the instance into its first state.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), Instance(mpManager)->mpParamBlock);
        Instance(mpManager)->Constructor();
        Instance(mpManager)->Init();
        Instance(mpManager)->HandleStateTransition();
        return mpManager;
    }

    // Has to be called before a request that treats the hero apart, because the hero's handle is
    // read from PlayerData.
    GameObjHandle Hero()
    {
        mhHero = Built("hero")->GetHandle();
        PlayerData::smPlayerInfo.mhHero = mhHero;
        return mhHero;
    }

    // Uses Send, in spite of the name, so the list is up to date when this returns.
    void Post(Request request) { Send(mpManager, TSM::kMsgSetTimeScale, &request); }

    // The blend time given here replaces the request's own for its way out.
    void Stop(GameObjHandle key, float blendOut)
    {
        TSM::StopTimeScale_MsgData stop{key, blendOut, 0};
        Send(mpManager, TSM::kMsgStopTimeScale, &stop);
    }

    // One frame's post-logic pass; the engine scale it applied.
    float Step()
    {
        // The pass needs the manager as the current instance. If it applies nothing, the value
        // returned is simply the one that was there before.
        GLLogicInstance* instance = Instance(mpManager);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->UpdatePostLogicState(mfDelta);
        GLLogicMgrBC::PopLogicInstance();
        return mfEngineScale;
    }

    std::vector<PostRecord> PostedOf(uint32_t id) const
    {
        std::vector<PostRecord> found;
        for (const PostRecord& posted : mPosts)
            if (posted.id == id)
                found.push_back(posted);
        return found;
    }

    static inline decltype(APILogic::SendMessage) smSend = nullptr;

    struct Saved {
        APIEngine* engine;
        APIGameObj* gameObj;
        APILogic* logic;
        APIPhysic* physic;
        APIAudio2* audio;
        GameObjHandle hero;
    } mSaved{};
    APIEngine mEngine{};
    APIGameObj mGameObj{};
    APILogic mLogic{};
    APIPhysic mPhysic{};
    APIAudio2 mAudio{};

    GOGameObj* mpManager = nullptr;
    GameObjHandle mhHero = kNoGameObjHandle;
    std::vector<uint32_t> mArgs;
    float mfDelta = 0.25f;
    float mfEngineScale = 1.0f;
    std::vector<float> mEngineScales;
    std::vector<float> mRTPCValues;
    std::vector<std::pair<GameObjHandle, float>> mObjScales;
    std::vector<std::pair<GameObjHandle, float>> mPhysicScales;
    std::vector<std::pair<GameObjHandle, bool>> mScaleWithEngine;
    std::vector<std::pair<GameObjHandle, unsigned int>> mPhysicFlags;
    std::vector<uint32_t> mActions;
    std::vector<PostRecord> mPosts;
};

// The message data is the address of a pointer, and the manager writes the scale through that
// pointer. With no request the base scale is 1.
TEST_F(TimeScaleManagerTest, InitTakesTheHandle)
{
    Manager();
    EXPECT_EQ(TSM::smhTimeScaleManager, mpManager->GetHandle());
    float base = 0.0f;
    float* out = &base;
    Send(mpManager, TSM::kMsgGetBaseScale, &out);
    EXPECT_EQ(base, 1.0f);
}

// Applied scales sampled each frame (real time 0.25 s) for request scripts.
TEST_F(TimeScaleManagerTest, SampledCurvesFollowTheRequests)
{
    struct Case {
        const char* name;
        std::vector<Request> requests;
        std::vector<float> expected; // one per frame; the list is empty after the last
    };
    // Frame n samples the curve at n * 0.25 s. In the first row frame 1 is halfway into the blend:
    // 1 + 0.5 * (0.3 - 1) = 0.65. The hold covers 0.5 s to 1.5 s, frames 2 to 6, and frame 8 is
    // back at 1. In the last row the top request blends out towards the lower one's 0.5, not
    // towards 1, so frame 4 gives 0.3, midway between 0.1 and 0.5.
    const std::vector<Case> cases = {
        {"in, hold, out on an idle manager",
         {MakeRequest(1, 0.3f, 0, 0.5f, 1.0f, 0.5f)},
         {1.0f, 0.65f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.65f, 1.0f}},
        {"scale 0 is applied as the minimum",
         {MakeRequest(1, 0.0001f, 0, 0.25f, 0.25f, 0.25f)},
         {1.0f, 0.0001f, 0.0001f, 1.0f}},
        {"the lower request takes over during the top's blend-out",
         {MakeRequest(1, 0.5f, 2, 0.25f, 10.0f, 0.25f), MakeRequest(2, 0.1f, 4, 0.5f, 0.25f, 0.5f)},
         {1.0f, 0.55f, 0.1f, 0.1f, 0.3f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Manager();
        mfEngineScale = 1.0f;
        // Cleared so that back() below cannot return a value from the row before.
        mRTPCValues.clear();
        for (const Request& r : c.requests)
            Post(r);
        for (size_t frame = 0; frame < c.expected.size(); ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_NEAR(Step(), c.expected[frame], kTolerance);
            // The sound parameter gets the scale as a percentage, and the tolerance has to grow by
            // the same factor.
            EXPECT_NEAR(mRTPCValues.back(), c.expected[frame] * TSM::kPercent, kTolerance * TSM::kPercent);
        }
        // One request has run out in each row. The third row keeps its lower request, which still
        // has most of its 10 s hold left.
        EXPECT_EQ(TSM::smTimeScaleRequestList.GetCount(), c.requests.size() - 1);
        Send(mpManager, TSM::kMsgCancelAll, nullptr);
        EXPECT_EQ(mfEngineScale, 1.0f);
        // A new manager is made for the next row. The pointer is cleared so that TearDown does not
        // terminate this one a second time.
        Instance(mpManager)->Terminate();
        mpManager = nullptr;
    }
}

// Stopping a request starts its blend-out at once, however much hold time is left. The blend leads
// to the scale of the request below, not to 1.
TEST_F(TimeScaleManagerTest, StoppedFreezeBlendsBackToTheSlowMotionBelow)
{
    Manager();
    Post(MakeRequest(1, 0.5f, 4, 0.25f, 10.0f, 0.25f));
    Step();
    EXPECT_NEAR(Step(), 0.5f, kTolerance);
    Post(MakeRequest(2, 0.0001f, 5, 0.25f, 10.0f, 0.25f));
    // The freeze starts from the current scale, not from 1.0.
    EXPECT_NEAR(Step(), 0.5f, kTolerance);
    EXPECT_NEAR(Step(), 0.0001f, kTolerance);
    Stop(2, 0.5f);
    // The new blend-out lasts 0.5 s, two frames. The first sample is still the frozen value, the
    // second is halfway at 0.25005, and the third has reached 0.5, where the slow motion goes on
    // holding.
    const float expected[] = {0.0001f, 0.0001f + 0.5f * (0.5f - 0.0001f), 0.5f, 0.5f, 0.5f};
    for (float value : expected)
        EXPECT_NEAR(Step(), value, kTolerance);
    ASSERT_EQ(TSM::smTimeScaleRequestList.GetCount(), 1u);
    EXPECT_EQ(TSM::smTimeScaleRequestList[0].mhKey, 1u);
}

// Checks the order of the list after each message. No frame runs in this test, so a changed list
// is the work of the messages alone.
TEST_F(TimeScaleManagerTest, ListKeepsPriorityOrderAndRefusesConflictsAndOverflow)
{
    Manager();
    Post(MakeRequest(1, 0.5f, 2, 1.0f, 1.0f, 1.0f));
    Post(MakeRequest(2, 0.4f, 2, 1.0f, 1.0f, 1.0f));
    Post(MakeRequest(3, 0.3f, 4, 1.0f, 1.0f, 1.0f));
    auto keys = [] {
        std::vector<GameObjHandle> found;
        for (const Request& r : TSM::smTimeScaleRequestList)
            found.push_back(r.mhKey);
        return found;
    };
    // Higher priority first; among equals the newest first.
    EXPECT_EQ(keys(), (std::vector<GameObjHandle>{3, 2, 1}));
    // Same key and priority: replaced in place.
    Post(MakeRequest(1, 0.9f, 2, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(keys(), (std::vector<GameObjHandle>{3, 2, 1}));
    EXPECT_EQ(TSM::smTimeScaleRequestList[2].mfScale, 0.9f);
    // Same key, other priority: ignored.
    Post(MakeRequest(1, 0.1f, 5, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(keys(), (std::vector<GameObjHandle>{3, 2, 1}));
    EXPECT_EQ(TSM::smTimeScaleRequestList[2].mfScale, 0.9f);
    // Retargeting and removing an unknown key do nothing.
    TSM::Retarget_MsgData retarget{2, 0.7f};
    // Retargeting changes the scale of the request with that key and leaves its place in the list
    // as it was.
    Send(mpManager, TSM::kMsgRetarget, &retarget);
    EXPECT_EQ(TSM::smTimeScaleRequestList[1].mfScale, 0.7f);
    GameObjHandle unknown = 99;
    Send(mpManager, TSM::kMsgRemoveRequest, &unknown);
    EXPECT_EQ(TSM::smTimeScaleRequestList.GetCount(), 3u);
    // The list holds 16; the 17th is dropped.
    for (GameObjHandle key = 10; key < 30; ++key)
        Post(MakeRequest(key, 0.5f, 1, 1.0f, 1.0f, 1.0f));
    // Three requests were there already, so 13 of the 20 new ones find a place.
    EXPECT_EQ(TSM::smTimeScaleRequestList.GetCount(), TSM::kMaxRequests);
    // Keys 10 to 22 fit (newest first below the three); 23 on were dropped.
    EXPECT_EQ(TSM::smTimeScaleRequestList[3].mhKey, 22u);
    EXPECT_EQ(TSM::smTimeScaleRequestList[TSM::kMaxRequests - 1].mhKey, 10u);
    GameObjHandle first = 3;
    Send(mpManager, TSM::kMsgRemoveRequest, &first);
    // Key 3 was on top, so removing it moves the next request to the front.
    EXPECT_EQ(keys().front(), 2u);
}

// The hero is set apart as soon as the request is accepted: it gets a message, no longer scales
// with the engine, and its physics is flagged. Removing the request must undo all three.
TEST_F(TimeScaleManagerTest, HeroKeepsItsOwnScaleWhileTheWorldFreezes)
{
    Manager();
    const GameObjHandle hero = Hero();
    Post(MakeRequest(1, 0.0001f, 4, 0.25f, 10.0f, 0.25f, Request::kFlagHeroOwnScale, 1.0f));
    ASSERT_EQ(PostedOf(TSM::kMsgHeroOwnScaleOn).size(), 1u);
    EXPECT_EQ(PostedOf(TSM::kMsgHeroOwnScaleOn)[0].target, hero);
    EXPECT_EQ(mScaleWithEngine.back(), std::make_pair(hero, false));
    EXPECT_EQ(mPhysicFlags.back(), std::make_pair(hero, TimeScaleUtil::kPhysicFlagUnscaled));
    Step();
    EXPECT_NEAR(Step(), 0.0001f, kTolerance);
    // The engine is almost at a standstill, yet the hero and its physics are given the request's
    // hero scale of 1.
    EXPECT_EQ(mObjScales.back(), std::make_pair(hero, 1.0f));
    EXPECT_EQ(mPhysicScales.back(), std::make_pair(hero, 1.0f));

    GameObjHandle key = 1;
    Send(mpManager, TSM::kMsgRemoveRequest, &key);
    // No Step has run since the removal, so the normal scale comes back with the message and
    // without a blend.
    EXPECT_EQ(mfEngineScale, 1.0f);
    EXPECT_EQ(mScaleWithEngine.back(), std::make_pair(hero, true));
    EXPECT_EQ(mPhysicFlags.back(), std::make_pair(hero, ~TimeScaleUtil::kPhysicFlagUnscaled));
    ASSERT_EQ(PostedOf(TSM::kMsgHeroOwnScaleOff).size(), 1u);
    EXPECT_EQ(PostedOf(TSM::kMsgHeroOwnScaleOff)[0].target, hero);
}

// The lists depend on which request is on top. Four actions are expected: start when the slow
// motion arrives, end when the freeze covers it, start when the freeze is removed, and end when
// the slow motion goes too.
TEST_F(TimeScaleManagerTest, SlowMotionListsAndNotifyFollowTheTop)
{
    Manager();
    GOGameObj* notify = Built("notify");
    Post(MakeRequest(1, 0.5f, 2, 0.25f, 10.0f, 0.25f, Request::kFlagSlowMotion));
    EXPECT_EQ(mActions, (std::vector<uint32_t>{TSM::kSlowMotionStartListOffset}));
    Request freeze = MakeRequest(2, 0.0001f, 4, 0.25f, 10.0f, 0.25f);
    // Only the freeze has an object to notify, so the single message counted below belongs to its
    // removal.
    freeze.mhNotify = notify->GetHandle();
    Post(freeze);
    EXPECT_EQ(mActions.back(), TSM::kSlowMotionEndListOffset);
    GameObjHandle key = 2;
    Send(mpManager, TSM::kMsgRemoveRequest, &key);
    EXPECT_EQ(Received("notify", TSM::kMsgRequestRemoved), 1u);
    EXPECT_EQ(mActions.back(), TSM::kSlowMotionStartListOffset);
    key = 1;
    Send(mpManager, TSM::kMsgRemoveRequest, &key);
    EXPECT_EQ(mActions.size(), 4u);
    EXPECT_EQ(mActions.back(), TSM::kSlowMotionEndListOffset);
}

TEST_F(TimeScaleManagerTest, PauseHoldsTheBlendAndInvalidBaseScalesAreRefused)
{
    Manager();
    Post(MakeRequest(1, 0.5f, 2, 0.5f, 10.0f, 0.5f));
    EXPECT_NEAR(Step(), 1.0f, kTolerance);
    int8_t paused = 1;
    Send(mpManager, TSM::kMsgPause, &paused);
    EXPECT_EQ(mfEngineScale, 1.0f);
    // A value the manager would not choose itself. If it is still there after Step, the paused
    // pass applied nothing.
    mfEngineScale = 0.123f;
    Step();
    EXPECT_EQ(mfEngineScale, 0.123f);
    paused = 0;
    Send(mpManager, TSM::kMsgPause, &paused);
    // The blend goes on from where it stopped.
    EXPECT_NEAR(Step(), 0.75f, kTolerance);
}

// Zero, negative, NaN and infinite base scales leave the old base of 1 in force. A valid one is
// applied on receipt, before any frame.
TEST_F(TimeScaleManagerTest, BaseScaleMultipliesEveryAppliedScale)
{
    Manager();
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        float base = bad;
        Send(mpManager, TSM::kMsgSetBaseScale, &base);
        EXPECT_EQ(mfEngineScale, 1.0f);
    }
    float base = 2.0f;
    Send(mpManager, TSM::kMsgSetBaseScale, &base);
    EXPECT_EQ(mfEngineScale, 2.0f);
    float read = 0.0f;
    float* out = &read;
    Send(mpManager, TSM::kMsgGetBaseScale, &out);
    EXPECT_EQ(read, 2.0f);
    Post(MakeRequest(1, 0.25f, 2, 0.25f, 0.25f, 0.25f));
    // The request's own curve is 1, 0.25, 0.25, 1, and each value is doubled by the base scale of
    // 2.
    const float expected[] = {2.0f, 0.5f, 0.5f, 2.0f};
    for (float value : expected)
        EXPECT_NEAR(Step(), value, kTolerance);
}

// The helpers correct their arguments before posting: a huge hold is cut to the maximum, while a
// zero blend-out, a negative stop blend and a zero hero scale are raised to their minimum.
TEST_F(TimeScaleManagerTest, StaticHelpersClampAndPostTheirRecords)
{
    Manager();
    mfEngineScale = 1.0f;
    TSM::StartTimeScale(0.2f, 7, Enums::TIMESCALEPRIORITY_4, Request::kFlagBlendPerUnit | Request::kFlagHeroOwnScale,
                        0.5f, 1e12f, 0.0f, 9, 0.0f);
    TSM::StartTimeScale(1.5f, 8, Enums::TIMESCALEPRIORITY_0, Request::kFlagSlowMotion, 0.0f, 1.0f, 1.0f, 9, 1.0f);
    TSM::StopTimeScale(7, -1.0f);
    const std::vector<PostRecord> starts = PostedOf(TSM::kMsgSetTimeScale);
    ASSERT_EQ(starts.size(), 2u);
    Request a;
    // The payload is a plain byte vector, so it is copied into a typed record instead of being
    // read through a cast.
    std::memcpy(&a, starts[0].payload.data(), sizeof(a));
    EXPECT_EQ(starts[0].target, mpManager->GetHandle());
    EXPECT_EQ(a.mhManager, mpManager->GetHandle());
    // With the per-unit flag the blend time grows with the distance covered: 0.5 times the 0.8
    // between 1.0 and 0.2 gives 0.4.
    EXPECT_NEAR(a.mfBlendIn, 0.4f, kTolerance);
    EXPECT_EQ(a.mfHold, TSM::kMaxHoldTime);
    EXPECT_EQ(a.mfBlendOut, TSM::kMinBlendTime);
    EXPECT_EQ(a.mfHeroScale, TSM::kMinScale);
    EXPECT_EQ(a.mucHeroOwnScale, 1u);
    EXPECT_EQ(a.mucHeroChildren, 0u);
    EXPECT_EQ(a.mucThird, Request::kThirdByte);
    EXPECT_EQ(a.muiPriority, 4u);
    Request b;
    std::memcpy(&b, starts[1].payload.data(), sizeof(b));
    // This request asked for slow motion at a scale of 1.5, above normal speed, and the flag is
    // gone from the posted record.
    EXPECT_EQ(b.muiFlags, 0u);
    EXPECT_EQ(b.mfBlendIn, TSM::kMinBlendTime);
    const std::vector<PostRecord> stops = PostedOf(TSM::kMsgStopTimeScale);
    ASSERT_EQ(stops.size(), 1u);
    TSM::StopTimeScale_MsgData stop;
    std::memcpy(&stop, stops[0].payload.data(), sizeof(stop));
    EXPECT_EQ(stop.mhKey, 7u);
    EXPECT_EQ(stop.mfBlendOut, TSM::kMinBlendTime);
}

} // namespace

} // namespace TimeScaleManagerTest_cpp
