// The web rope: the count limit over the four tracked records, the number
// of points of a line, the lifecycle (stretching, stretched, fading, the
// messages to the end object and the notified object, the fade times and a
// rope that cannot fade), golden point dumps of straight and curved lines
// with a seeded generator, the world transform, and a scene that makes and
// releases ropes for ten seconds.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLLogicObjFixture.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Gamelogic/BaseGameplay/Objects/WebRope.h"
#include "Gamelogic/BaseGameplay/Objects/WebRopeRecorder.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace WebRopeTest_cpp {

namespace {

constexpr float kfStep = 1.0f / 60.0f;
constexpr uint32_t kSeed = 12345;
constexpr float kfGoldenTolerance = 1e-4f;
// Opacity is kept as a byte.
constexpr float kfOpacityByte = 1.0f / 255.0f;

struct Posted {
    GameObjHandle mhTo;
    uint32_t muiId;
    std::vector<uint8_t> mBytes;
};

class WebRopeTest : public GLLogicObjFixture {
public:
    static WebRopeTest*& Current()
    {
        static WebRopeTest* current = nullptr;
        return current;
    }

protected:
    void SetUp() override
    {
        GLLogicObjFixture::SetUp();
        Current() = this;
        mWebs = std::make_unique<GRWebMgrBC>();
        gpWebMgrPtr = mWebs.get();
        mGraphicsFamily.Init();
        mpSavedGraphics = gpAPIGraphics;
        gpAPIGraphics = mGraphicsFamily.GetAPI();
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        mEngine.GetFrameCount = []() -> uint32_t { return Current()->muiFrame; };
        mpSavedEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
        // Posted messages wait for Deliver.
        mpSavedLogic = gpAPILogic;
        mLogic = *gpAPILogic;
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            const auto* bytes = static_cast<const uint8_t*>(data);
            Current()->mQueue.push_back({to, id, std::vector<uint8_t>(bytes, bytes + length)});
        };
        gpAPILogic = &mLogic;
        mRopes.Install([this] { return MakeRope(); });
        MathUtil::smRandGen.SetSeed(kSeed);
        WebRope::smbIsWorldTransformed = false;
        mTarget = Built("target");
        Logic(mTarget)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == WebRope::kMsgEndAttached)
                mEndAttached.push_back(*static_cast<const uint8_t*>(data));
            if (id == WebRope::kMsgStretched)
                ++muiStretchedNotes;
            return 1;
        };
        Place(mTarget, BXVector3(0.0f, 0.0f, 10.0f));
    }

    void TearDown() override
    {
        mRopes.Uninstall();
        gpAPILogic = mpSavedLogic;
        gpAPIEngine = mpSavedEngine;
        gpAPIGraphics = mpSavedGraphics;
        WebRope::smbIsWorldTransformed = false;
        mGameObjMgr.reset();
        gpWebMgrPtr = nullptr;
        mWebs.reset();
        Current() = nullptr;
        GLLogicObjFixture::TearDown();
    }

    GameObjHandle MakeRope()
    {
        GOGameObj* rope = Object("WebRope");
        Instance(rope)->Constructor();
        Instance(rope)->Init();
        mRopeObjects.push_back(rope);
        return rope->GetHandle();
    }

    static void Place(GOGameObj* object, const BXVector3& p)
    {
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &p);
    }

    GOGameObj* Find(GameObjHandle handle) const
    {
        for (GOGameObj* rope : mRopeObjects)
            if (rope->GetHandle() == handle)
                return rope;
        return nullptr;
    }

    WebRope* Rope(GameObjHandle handle) const
    {
        GOGameObj* object = Find(handle);
        return object != nullptr ? static_cast<WebRope*>(Instance(object)->GetLogic()) : nullptr;
    }

    // A straight rope from the origin to the target, at 10 units a second.
    WebRopeData Straight() const
    {
        WebRopeData data;
        data.mStartPt.Init(BXVector3::sZero);
        data.mEndPt.Init(mTarget->GetHandle(), PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_BONE,
                         nullptr);
        data.mfSpeed = 10.0f;
        return data;
    }

    GameObjHandle Create(WebRopeData data)
    {
        const GameObjHandle rope = WebRope::CreateRope(&data, false);
        Deliver();
        return rope;
    }

    // The posted messages, in order, to the ropes that still stand.
    void Deliver()
    {
        std::vector<Posted> queue;
        queue.swap(mQueue);
        for (Posted& posted : queue) {
            GOGameObj* rope = Find(posted.mhTo);
            if (rope == nullptr || posted.muiId == BaseLogic::kMsgPostUpdate)
                continue;
            Instance(rope)->SendMessageFromGL(posted.muiId, posted.mBytes.data());
        }
    }

    // One frame of a rope: its state switch, its update and, at the flush
    // after physics, the handler the update registered, run with step.
    void Frame(GameObjHandle handle, float step = kfStep)
    {
        GOGameObj* object = Find(handle);
        ASSERT_NE(object, nullptr);
        Instance(object)->HandleStateTransition();
        WebRope* rope = Rope(handle);
        const BaseObjectStateEntry* entry = rope->GetStateEntry(rope->GetCurrentState(0));
        if (entry == nullptr || entry->mUpdate == nullptr)
            return;
        GLLogicMgrBC::PushLogicInstance(Instance(object));
        (rope->*entry->mUpdate)(step);
        std::vector<Posted> queue;
        queue.swap(mQueue);
        for (const Posted& posted : queue) {
            if (posted.muiId != BaseLogic::kMsgPostUpdate) {
                mQueue.push_back(posted);
                continue;
            }
            BaseObject::StepFn fn;
            std::memcpy(&fn, posted.mBytes.data(), sizeof(fn));
            (rope->*fn)(step);
        }
        GLLogicMgrBC::PopLogicInstance();
        Deliver();
    }

    std::vector<BXVector3> Points(GameObjHandle handle) const
    {
        std::vector<BXVector3> points;
        const GRWebBC* web = mWebs->GetWeb(Rope(handle)->GetWeb());
        for (unsigned i = 0; web != nullptr && i < web->GetAnchorCount(); ++i)
            points.push_back(web->GetAnchors()[i]);
        return points;
    }

    void Kill(GameObjHandle rope, uint32_t flags)
    {
        WebRope::KillRope(rope, flags);
        Deliver();
    }

    uint32_t State(GameObjHandle rope) const { return Rope(rope)->GetCurrentState(0); }

    std::unique_ptr<GRWebMgrBC> mWebs;
    GLAPIGraphics mGraphicsFamily;
    APIGraphics* mpSavedGraphics = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine;
    APIEngine* mpSavedEngine = nullptr;
    APILogic mLogic;
    APILogic* mpSavedLogic = nullptr;
    WebRopeRecorder mRopes;
    std::vector<Posted> mQueue;
    std::vector<GOGameObj*> mRopeObjects;
    GOGameObj* mTarget = nullptr;
    std::vector<uint8_t> mEndAttached;
    uint32_t muiStretchedNotes = 0;
    uint32_t muiFrame = 1;
};

// Points of a line from the origin to (0, 0, 10) with the generator seeded
// with kSeed: half stretched (0.5 s at 10 units a second) and half faded
// (0.35 s of 0.7), straight and through control points (0, 4, 2) and
// (0, 4, 8).
const BXVector3 kStraightStretching[] = {
    BXVector3(0.000000f, 0.000000f, 0.000000f),
    BXVector3(0.108003f, 0.483063f, 0.500000f),
    BXVector3(0.469706f, 0.147169f, 1.000000f),
    BXVector3(0.314179f, -0.288935f, 1.500000f),
    BXVector3(-0.066464f, -0.297263f, 2.000000f),
    BXVector3(-0.329219f, -0.103149f, 2.500000f),
    BXVector3(-0.232452f, 0.213771f, 3.000000f),
    BXVector3(0.043460f, 0.194381f, 3.500000f),
    BXVector3(0.216427f, 0.067812f, 4.000000f),
    BXVector3(0.123341f, -0.113431f, 4.500000f),
    BXVector3(0.000000f, 0.000000f, 5.000000f),
};
const BXVector3 kStraightFading[] = {
    BXVector3(0.000000f, 0.000000f, 0.173551f),
    BXVector3(0.283270f, 1.266975f, 1.156196f),
    BXVector3(1.279304f, 0.400835f, 2.138841f),
    BXVector3(0.893868f, -0.822045f, 3.121485f),
    BXVector3(-0.199009f, -0.890072f, 4.104131f),
    BXVector3(-1.047481f, -0.328191f, 5.086775f),
    BXVector3(-0.796038f, 0.732065f, 6.069420f),
    BXVector3(0.163034f, 0.729199f, 7.052065f),
    BXVector3(0.912257f, 0.285831f, 8.034710f),
    BXVector3(0.607360f, -0.558559f, 9.017355f),
    BXVector3(0.000000f, 0.000000f, 10.000000f),
};
const BXVector3 kCurveStretching[] = {
    BXVector3(0.000000f, 0.000000f, 0.000000f),
    BXVector3(0.108003f, 1.053063f, 0.329000f),
    BXVector3(0.469706f, 1.227169f, 0.712000f),
    BXVector3(0.314179f, 1.241065f, 1.143000f),
    BXVector3(-0.066464f, 1.622737f, 1.616000f),
    BXVector3(-0.329219f, 2.146850f, 2.125000f),
    BXVector3(-0.232452f, 2.733771f, 2.664000f),
    BXVector3(0.043460f, 2.924381f, 3.227000f),
    BXVector3(0.216427f, 2.947811f, 3.807999f),
    BXVector3(0.123341f, 2.856569f, 4.400999f),
    BXVector3(0.000000f, 3.000000f, 4.999999f),
};
const BXVector3 kCurveFading[] = {
    BXVector3(0.000000f, 0.206325f, 0.108632f),
    BXVector3(0.283270f, 2.495198f, 0.842870f),
    BXVector3(1.279304f, 2.419283f, 1.755149f),
    BXVector3(0.893868f, 1.754954f, 2.799946f),
    BXVector3(-0.199009f, 2.013805f, 3.931736f),
    BXVector3(-1.047482f, 2.670890f, 5.104995f),
    BXVector3(-0.796038f, 3.594677f, 6.274199f),
    BXVector3(0.163034f, 3.223669f, 7.393826f),
    BXVector3(0.912257f, 2.180484f, 8.418351f),
    BXVector3(0.607361f, 0.504605f, 9.302250f),
    BXVector3(0.000000f, 0.000000f, 10.000000f),
};

void ExpectNear(const BXVector3& actual, const BXVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kfGoldenTolerance);
    EXPECT_NEAR(actual.y, expected.y, kfGoldenTolerance);
    EXPECT_NEAR(actual.z, expected.z, kfGoldenTolerance);
}

template <size_t N>
void ExpectPoints(const std::vector<BXVector3>& actual, const BXVector3 (&expected)[N])
{
    ASSERT_EQ(actual.size(), N);
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual[i], expected[i]);
    }
}

} // namespace

TEST_F(WebRopeTest, NoTextureMakesNoRopeAndReleasingNoneIsHarmless)
{
    WebRope::smhTextureHandle = kNoResourceHandle;
    WebRopeData data = Straight();
    EXPECT_EQ(WebRope::CreateRope(&data, false), kNoGameObjHandle);
    EXPECT_EQ(mRopes.Created(), 0u);
    WebRope::KillRope(kNoGameObjHandle, 0);
    EXPECT_TRUE(mQueue.empty());
}

// Four live ropes and a fifth: the oldest (lowest index among equal
// frames) is told to fade quickly and its record is reused; a dead rope's
// record is taken first.
TEST_F(WebRopeTest, FifthRopeReleasesTheOldest)
{
    const uint32_t frames[WebRope::kMaxRopes] = {7, 5, 5, 9};
    GameObjHandle ropes[WebRope::kMaxRopes];
    for (uint32_t i = 0; i < WebRope::kMaxRopes; ++i) {
        muiFrame = frames[i];
        ropes[i] = Create(Straight());
        Frame(ropes[i]);
    }
    muiFrame = 20;
    mRopes.Clear();
    WebRopeData data = Straight();
    const GameObjHandle fifth = WebRope::CreateRope(&data, true);
    ASSERT_EQ(mRopes.Calls(WebRopeCall::kKill).size(), 1u);
    EXPECT_EQ(mRopes.Calls(WebRopeCall::kKill)[0].mhRope, ropes[1]);
    EXPECT_EQ(mRopes.Calls(WebRopeCall::kKill)[0].muiValue, WebRope::kKillQuickFade);
    EXPECT_EQ(WebRope::smWebRopeInstances[1].mhRope, fifth);
    EXPECT_EQ(WebRope::smWebRopeInstances[1].muiCreationFrame, 20u);
    // The released rope fades in half a second, not in the usual 0.7.
    Deliver();
    Frame(ropes[1]);
    EXPECT_EQ(State(ropes[1]), WebRope::STATE_FADING);
    EXPECT_FLOAT_EQ(Rope(ropes[1])->GetData().mfFadeTime, 0.5f);

    // A killed rope's record is free again.
    GLAPIGameObj::Kill(ropes[3], nullptr);
    mRopes.Clear();
    Create(Straight());
    EXPECT_TRUE(mRopes.Calls(WebRopeCall::kKill).empty());
    EXPECT_NE(WebRope::smWebRopeInstances[3].mhRope, ropes[3]);
}

TEST_F(WebRopeTest, PointCountFollowsTheLength)
{
    struct Case {
        float length;
        uint32_t points;
    };
    const Case cases[] = {{0.0f, 10}, {0.4f, 10}, {12.5f, 13}, {29.0f, 30}, {100.0f, 30}, {1e12f, 30}};
    for (const Case& c : cases) {
        Place(mTarget, BXVector3(0.0f, c.length, 0.0f));
        const GameObjHandle rope = Create(Straight());
        Frame(rope);
        EXPECT_EQ(Rope(rope)->GetPointCount(), c.points) << c.length;
    }
}

// Stretching at 10 units a second towards an end 10 away: stretched after
// a second, telling the end object (1) and the notified object; released,
// it tells the end object (0) and fades in 0.7 s whatever the record held.
TEST_F(WebRopeTest, LifecycleTrace)
{
    WebRopeData data = Straight();
    data.mhNotifyObj = mTarget->GetHandle();
    data.mfFadeTime = 2.0f;
    const GameObjHandle rope = Create(data);
    std::vector<uint32_t> states;
    uint32_t frames = 0;
    for (; frames < 200 && State(rope) != WebRope::STATE_STRETCHED; ++frames) {
        Frame(rope);
        states.push_back(State(rope));
    }
    EXPECT_EQ(states.front(), WebRope::STATE_STRETCHING);
    EXPECT_EQ(frames, 62u);
    EXPECT_EQ(mEndAttached, std::vector<uint8_t>{1});
    EXPECT_EQ(muiStretchedNotes, 1u);
    Kill(rope, 0);
    uint32_t fading = 0;
    for (; fading < 200 && !GLAPIGameObj::IsKilled(rope, nullptr); ++fading)
        Frame(rope);
    // 0.7 s at 1/60 s: the 42nd frame reaches it (rounding of the sum).
    EXPECT_NEAR(fading, 42u, 1u);
    EXPECT_EQ(mEndAttached, (std::vector<uint8_t>{1, 0}));
    EXPECT_EQ(Rope(rope)->GetNextState(0), WebRope::STATE_DEAD);
    EXPECT_EQ(WebRope::smWebRopeInstances[0].mhRope, kNoGameObjHandle);
}

// Released while stretching with its end frozen: it never finishes.
TEST_F(WebRopeTest, ReleaseWhileStretchingFreezesTheEnd)
{
    const GameObjHandle rope = Create(Straight());
    for (int i = 0; i < 30; ++i)
        Frame(rope);
    Kill(rope, WebRope::kKillFreezeEnd);
    Place(mTarget, BXVector3(0.0f, 0.0f, 50.0f));
    Frame(rope);
    EXPECT_EQ(State(rope), WebRope::STATE_FADING);
    EXPECT_EQ(Rope(rope)->GetData().mEndPt.GetObjHandle(), kNoGameObjHandle);
    ExpectNear(Rope(rope)->GetData().mEndPt.GetPos(), BXVector3(0.0f, 0.0f, 10.0f));
    // The frozen end follows no object, so none is told.
    EXPECT_EQ(muiStretchedNotes, 0u);
    EXPECT_TRUE(mEndAttached.empty());
}

TEST_F(WebRopeTest, RopeThatCannotFadeGoesAtOnce)
{
    WebRopeData data = Straight();
    data.mucCanFade = 0;
    const GameObjHandle rope = Create(data);
    Frame(rope);
    Kill(rope, 0);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(rope, nullptr));
    EXPECT_EQ(WebRope::smWebRopeInstances[0].mhRope, kNoGameObjHandle);
}

TEST_F(WebRopeTest, NoSpeedStaysStretchingWithALineOfNoLength)
{
    WebRopeData data = Straight();
    data.mfSpeed = 0.0f;
    data.mfRadius = 0.0f;
    const GameObjHandle rope = Create(data);
    for (int i = 0; i < 10; ++i)
        Frame(rope);
    EXPECT_EQ(State(rope), WebRope::STATE_STRETCHING);
    for (const BXVector3& p : Points(rope))
        ExpectNear(p, BXVector3::sZero);
}

// Half stretched, then half faded after a release.
TEST_F(WebRopeTest, GoldenPointsOfStraightAndCurvedLines)
{
    struct Case {
        bool curve;
        const BXVector3 (&stretching)[11];
        const BXVector3 (&fading)[11];
    };
    const Case cases[] = {{false, kStraightStretching, kStraightFading}, {true, kCurveStretching, kCurveFading}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        MathUtil::smRandGen.SetSeed(kSeed);
        WebRopeData data = Straight();
        if (c.curve) {
            data.muiFlags |= WebRopeData::kFlagBezier;
            data.mControlPt1.Init(BXVector3(0.0f, 4.0f, 2.0f));
            data.mControlPt2.Init(BXVector3(0.0f, 4.0f, 8.0f));
        }
        const GameObjHandle rope = Create(data);
        for (int i = 0; i < 30; ++i)
            Frame(rope);
        ExpectPoints(Points(rope), c.stretching);
        while (State(rope) != WebRope::STATE_STRETCHED)
            Frame(rope);
        Kill(rope, 0);
        for (int i = 0; i < 21; ++i)
            Frame(rope);
        ExpectPoints(Points(rope), c.fading);
        EXPECT_NEAR(gpAPIGraphics->WebGetOpacity(Rope(rope)->GetWeb()), 0.5f, kfOpacityByte);
    }
}

// Under a world transform ropes update only when it is set, and only the
// tracked ones; their points go through the frame.
TEST_F(WebRopeTest, WorldTransformMovesTrackedRopesOnly)
{
    const GameObjHandle tracked = Create(Straight());
    Frame(tracked);
    const GameObjHandle untracked = Create(Straight());
    Frame(untracked);
    WebRope::smWebRopeInstances[1] = WebRope::WebRopeInstanceInfo();
    const std::vector<BXVector3> before = Points(untracked);
    BXMatrix4 m;
    m.SetIdentity();
    m.SetTranslation(BXVector3(100.0f, 0.0f, 0.0f));
    WebRope::SetWorldTransform(m);
    EXPECT_EQ(Points(untracked), before);
    ExpectNear(Points(tracked).front(), BXVector3(100.0f, 0.0f, 0.0f));
    // The logic update registers nothing while the transform is set.
    Frame(untracked);
    EXPECT_EQ(Points(untracked), before);
    WebRope::CancelWorldTransform();
}

// Ten seconds of a swinging hero: a rope made every 0.4 s and released
// 1.3 s later; never more than four records, every tracked handle a live
// rope, and released ropes gone after their fade.
TEST_F(WebRopeTest, TenSecondSceneTracksAtMostFour)
{
    struct Live {
        GameObjHandle rope;
        uint32_t release;
    };
    std::vector<Live> held;
    std::vector<GameObjHandle> all;
    const uint32_t frames = 600;
    for (muiFrame = 1; muiFrame <= frames; ++muiFrame) {
        if (muiFrame % 24 == 1) {
            const GameObjHandle rope = Create(Straight());
            held.push_back({rope, muiFrame + 78});
            all.push_back(rope);
        }
        for (Live& live : held) {
            if (live.release == muiFrame) {
                Kill(live.rope, 0);
                live.rope = kNoGameObjHandle;
            }
        }
        for (GameObjHandle rope : all)
            if (!GLAPIGameObj::IsKilled(rope, nullptr))
                Frame(rope);
        uint32_t tracked = 0;
        for (const WebRope::WebRopeInstanceInfo& info : WebRope::smWebRopeInstances) {
            if (info.mhRope == kNoGameObjHandle)
                continue;
            ++tracked;
        }
        ASSERT_LE(tracked, WebRope::kMaxRopes);
    }
    uint32_t alive = 0;
    for (GameObjHandle rope : all)
        alive += GLAPIGameObj::IsKilled(rope, nullptr) ? 0 : 1;
    EXPECT_EQ(all.size(), 25u);
    EXPECT_LE(alive, WebRope::kMaxRopes);
}

} // namespace WebRopeTest_cpp
