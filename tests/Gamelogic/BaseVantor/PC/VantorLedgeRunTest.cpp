// The ledge run: its entries and their refusal while the hero dies, the
// hand-over to the perch, the run's speeds, the skid, the stops at walls and
// ends, the sideways detach, and the switch to a crossing ledge, on a level
// of two crossing ledges with a wall at one end of the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorLedgeRun.h"
#include "FakeLedges.h"
#include "VantorTraversalFixture.h"

namespace VantorLedgeRunTest_cpp {

namespace {

using Ledge = VantorLedgeRun;

// Ledge A runs 10 m along +x at height 2 on a narrow sill, a wall just past
// its +x end, open at its -x end; ledge B crosses it at x = 0 along +z. The
// floor lies 2 m below.
class VantorLedgeRunTest : public VantorTraversalFixture {
protected:
    static constexpr float kfStep = 1.0f / 60.0f;
    static constexpr float kfHeight = 2.0f;
    static constexpr float kfHalf = 5.0f;
    static constexpr float kfSill = 0.15f;
    static constexpr float kfTolerance = 1e-3f;

    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        // Dropping off needs the obstacle avoidance's drop animations.
        mHero->GetObstacleAvoidance().InitAnimHandle();
        LedgeRunManager::smhSplines.Clear();
        mBoxes.clear();
        mWorld.mFollows.clear();
        mWorld.mPlaying.clear();
        Run().InitAnimHandle();
        // Procedural plays (play-and-move) play their cue too.
        gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                             const AnimCuePlayParams* play, unsigned int) -> unsigned int {
            FakeHeroWorld::Current()->mPlays.push_back({cue.muiNameCRC, play->muiCue, play->muiFlags, cue.muiTree});
            FakeHeroWorld::Current()->mPlaying[cue.muiNameCRC] = play->muiCue;
            return 1;
        };
        // The walk/run curve is 0 up to a walking stick, then rises
        // linearly to 1 at full stick; the start blend rises linearly over
        // kfBlendEnd seconds.
        mCurve = {};
        mCurve.FillNotInit();
        mCurve.GetYFromXPercent = [](ResourceHandle, float t) {
            return std::max(0.0f, (t - kfWalkStick) / (1.0f - kfWalkStick));
        };
        mCurve.GetRange = [](ResourceHandle, float& minX, float& maxX) {
            minX = 0.0f;
            maxX = kfBlendEnd;
        };
        mCurve.GetYFromXAbs = [](ResourceHandle, float x) { return x / kfBlendEnd; };
        mpPreviousCurve = gpAPICurve;
        gpAPICurve = &mCurve;
        mHero->GetGroundMove().InitAnimHandle();
        // A fresh module: no ledge, nothing carried over from a former case.
        LogicModuleDisabled_MsgData disabled{nullptr};
        Run().Deactivate(disabled);
        mHero.Run(nullptr);
        Activate(nullptr);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        // Only the ledge run's own rules move the hero: the other modules'
        // checks of its lists are left out.
        mHero->SetAllowedModuleTransitionGroup(Vantor::VNALLOWED_GROUP0);
        mhA = AddObject(BXVector3(0.0f, kfHeight, 0.0f), 0)->GetHandle();
        mhB = AddObject(BXVector3(0.0f, kfHeight, 0.0f), 0)->GetHandle();
        mLedges.Add(mhA, {BXVector3(-kfHalf, kfHeight, 0.0f), BXVector3(kfHalf, kfHeight, 0.0f)});
        mLedges.Add(mhB, {BXVector3(0.0f, kfHeight, -kfHalf), BXVector3(0.0f, kfHeight, kfHalf)});
        AddBox({BXVector3(-kfHalf, kfHeight - 1.0f, -kfSill), BXVector3(kfHalf, kfHeight, kfSill)});
        AddBox({BXVector3(-kfSill, kfHeight - 1.0f, -kfHalf), BXVector3(kfSill, kfHeight, kfHalf)});
        AddBox({BXVector3(kfHalf + 0.3f, 0.0f, -2.0f), BXVector3(kfHalf + 1.0f, 6.0f, 2.0f)});
        AddBox({BXVector3(-kFar, -1.0f, -kFar), BXVector3(kFar, 0.0f, kFar)});
    }

    void TearDown() override
    {
        gpAPICurve = mpPreviousCurve;
        VantorTraversalFixture::TearDown();
    }

    static constexpr float kFar = 50.0f;
    static constexpr float kfBlendEnd = 0.3f;
    static constexpr float kfWalkStick = 0.2f;

    Ledge& Run() { return mHero->GetLedgeRun(); }

    // The stick pushed along the world direction (horizontal), at the
    // magnitude.
    void Push(const BXVector3& direction, float magnitude = 1.0f)
    {
        SetStick(1.0f, 0.0f);
        const BXVector3 x = StickDirection(Run());
        SetStick(0.0f, 1.0f);
        const BXVector3 y = StickDirection(Run());
        SetStick((direction * x) * magnitude, (direction * y) * magnitude);
    }
    void Release() { SetStick(0.0f, 0.0f); }

    // On ledge A at x facing the direction, running in the state as after
    // an activation.
    void StandOnA(float x, const BXVector3& facing, uint32_t state)
    {
        PlaceHero(BXVector3(x, kfHeight, 0.0f), facing);
        mHero.Run(&Run());
        Run().SetCrawlEntry(kNoResourceHandle, mhA);
        Activate(&mHero->GetPerch());
        Enter(state, BaseObject::kNoState);
    }

    void Enter(uint32_t state, uint32_t previous)
    {
        FakeHero::SetState(Run(), state);
        Run().GetStateInfo(0)->muiNextState = BaseObject::kNoState;
        if (const BaseObjectStateEntry* entry = Run().GetStateEntry(state); entry != nullptr && entry->mEnter)
            (Run().*(entry->mEnter))(previous);
    }
    uint32_t State() const { return const_cast<VantorLedgeRunTest*>(this)->Run().GetCurrentState(0); }

    // One frame: the state's update, a requested state change, then the
    // follow-position stand-in carries the hero to his target and turns him
    // to its direction.
    void Frame(float dt = kfStep)
    {
        mWorld.mFollows.clear();
        const uint32_t state = State();
        FakeHero::Update(Run(), state, dt);
        const uint32_t next = Run().GetNextState(0);
        if (next != BaseObject::kNoState)
            Enter(next, state);
        // The skid animation's placement turns the hero round.
        if (next == Ledge::STATE_SKID)
            PlaceHero(mHeroPos, -PlayerData::smHeroPos.GetRow(2));
        if (mWorld.mFollows.empty())
            return;
        const PSFollowPositionParams& follow = mWorld.mFollows.back();
        BXVector3 facing(follow.direction.x, 0.0f, follow.direction.z);
        if (facing.TryNormalize() == 0.0f)
            facing = PlayerData::smHeroPos.GetRow(2);
        PlaceHero(follow.target, facing);
    }
    // Frames until the state changes or the count runs out; the frames run.
    int FramesWhile(uint32_t state, int limit)
    {
        int frames = 0;
        while (State() == state && frames < limit && mHero.NextMain() == nullptr) {
            Frame();
            ++frames;
        }
        return frames;
    }

    // One line of a golden trace: the state, the spline, and where the hero
    // stands.
    struct Sample {
        uint32_t state;
        GameObjHandle spline;
        float x;
        float z;
    };
    Sample Sampled() { return {State(), Run().GetSpline(), mHeroPos.x, mHeroPos.z}; }
    // Frames run with a sample every `every` frames (and the last), until a
    // module is requested or the count runs out.
    std::vector<Sample> Trace(int frames, int every)
    {
        std::vector<Sample> trace;
        for (int i = 1; i <= frames && mHero.NextMain() == nullptr; ++i) {
            Frame();
            if (i % every == 0 || i == frames || mHero.NextMain() != nullptr)
                trace.push_back(Sampled());
        }
        return trace;
    }
    void ExpectTrace(const std::vector<Sample>& trace, const std::vector<Sample>& golden, const char* name)
    {
        ASSERT_EQ(trace.size(), golden.size()) << name;
        for (size_t i = 0; i < golden.size(); ++i) {
            EXPECT_EQ(trace[i].state, golden[i].state) << name << " sample " << i;
            EXPECT_EQ(trace[i].spline, golden[i].spline) << name << " sample " << i;
            EXPECT_NEAR(trace[i].x, golden[i].x, kfTolerance) << name << " sample " << i;
            EXPECT_NEAR(trace[i].z, golden[i].z, kfTolerance) << name << " sample " << i;
        }
    }

    void Activate(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        Run().Activate(enabled);
    }

    FakeLedges mLedges;
    APICurve mCurve;
    APICurve* mpPreviousCurve = nullptr;
    GameObjHandle mhA = kNoGameObjHandle;
    GameObjHandle mhB = kNoGameObjHandle;
    static constexpr uint32_t M = Ledge::STATE_MOVE;
    static inline PSContactPoint_Info smContact{};
    const BXVector3 mvX{1.0f, 0.0f, 0.0f};
    const BXVector3 mvZ{0.0f, 0.0f, 1.0f};
};

// Landing never starts the run: the activation hands the hero to the perch
// at once, with the cue of where he came from.
TEST_F(VantorLedgeRunTest, LandingHandsTheHeroToThePerch)
{
    struct Case {
        const char* name;
        BaseObject* (*previous)(Vantor&);
        ResourceHandle cue;
    };
    constexpr ResourceHandle kCrawlCue = 0x0C4A;
    const Case cases[] = {
        {"from the ground move", [](Vantor& h) -> BaseObject* { return &h.GetGroundMove(); },
         Ledge::kauiAnimNames[Ledge::ANIM_PERCH_ENTRY]},
        {"from the crawl", [](Vantor& h) -> BaseObject* { return &h.GetCrawl(); }, kCrawlCue},
        {"from the fall", [](Vantor& h) -> BaseObject* { return &h.GetFall(); }, kNoResourceHandle},
        {"from nothing", [](Vantor&) -> BaseObject* { return nullptr; }, kNoResourceHandle},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PlaceHero(BXVector3(1.0f, kfHeight + 0.3f, 0.2f), mvZ);
        mHero.Run(&mHero->GetFall());
        ASSERT_TRUE(Run().CheckLandOnLedge(kfStep)) << c.name;
        EXPECT_EQ(mHero.NextMain(), &Run()) << c.name;
        EXPECT_EQ(Run().GetSpline(), mhA) << c.name;
        if (c.cue == kCrawlCue)
            Run().SetCrawlEntry(kCrawlCue, mhA);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        mHero.Run(&Run());
        Activate(c.previous(*mHero));
        EXPECT_EQ(mHero.NextMain(), &mHero->GetPerch()) << c.name;
        EXPECT_EQ(mHero->GetPerch().GetEntryAnim(), c.cue) << c.name;
        EXPECT_FLOAT_EQ(mHero->GetPerch().GetEntryBlend(), Ledge::kfPerchEntryBlend) << c.name;
        const BXVector3 point = mHero->GetPerch().GetForcedPos();
        EXPECT_NEAR(point.x, 1.0f, kfTolerance) << c.name;
        EXPECT_NEAR(point.y, kfHeight, kfTolerance) << c.name;
        EXPECT_NEAR(point.z, 0.0f, kfTolerance) << c.name;
        EXPECT_NEAR(Run().GetDistance(), kfHalf + 1.0f, kfTolerance) << c.name;
    }
}

// A ledge above the hero is no landing.
TEST_F(VantorLedgeRunTest, NoLandingUnderALedge)
{
    PlaceHero(BXVector3(1.0f, kfHeight - 0.3f, 0.0f), mvZ);
    EXPECT_FALSE(Run().CheckLandOnLedge(kfStep));
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

// Walking onto a ledge with the stick pushed (0.1 or more) starts Move at
// any angle to it; a weaker stick stands; near an end facing off it, no
// entry.
TEST_F(VantorLedgeRunTest, WalkingOnto)
{
    struct Case {
        const char* name;
        float x;
        BXVector3 facing;
        BXVector3 stick;
        float magnitude;
        bool enters;
        uint32_t start;
    };
    const Case cases[] = {
        {"along", 1.0f, mvX, mvX, 1.0f, true, Ledge::STATE_MOVE},
        {"across", 1.0f, mvZ, mvZ, 1.0f, true, Ledge::STATE_MOVE},
        {"barely pushed", 1.0f, mvZ, mvZ, 0.1f, true, Ledge::STATE_MOVE},
        {"resting stick", 1.0f, mvZ, mvZ, 0.05f, true, Ledge::STATE_IDLE},
        {"facing off the +x end", kfHalf - 0.3f, mvX, mvX, 1.0f, false, 0},
        {"facing back from the +x end", kfHalf - 0.3f, -mvX, -mvX, 1.0f, true, Ledge::STATE_MOVE},
        {"facing off the -x end", -kfHalf + 0.3f, -mvX, -mvX, 1.0f, false, 0},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PlaceHero(BXVector3(c.x, kfHeight, 0.3f), c.facing);
        mHero.Run(&mHero->GetGroundMove());
        Push(c.stick, c.magnitude);
        EXPECT_EQ(Run().CheckWalkToLedge(kfStep), c.enters) << c.name;
        EXPECT_EQ(mHero.NextMain() == &Run(), c.enters) << c.name;
        if (c.enters) {
            EXPECT_EQ(Run().GetStartState(), c.start) << c.name;
        }
    }
}

// No entry takes the hero while the death module is current or next: a
// ledge caught in the frame of a fatal hit does not save him.
TEST_F(VantorLedgeRunTest, NoEntryWhileTheHeroDies)
{
    struct Case {
        const char* name;
        bool (*check)(Ledge&);
    };
    const Case cases[] = {
        {"land", [](Ledge& l) { return l.CheckLandOnLedge(kfStep); }},
        {"walk on", [](Ledge& l) { return l.CheckWalkToLedge(kfStep); }},
        {"vault on", [](Ledge& l) { return l.CheckVaultOverToLedge(kfStep); }},
        {"off the perch", [](Ledge& l) { return l.CheckLedgeMove(kfStep); }},
    };
    for (bool deathCurrent : {true, false}) {
        for (const Case& c : cases) {
            TearDown();
            SetUp();
            PlaceHero(BXVector3(1.0f, kfHeight, 0.0f), mvX);
            Push(mvX);
            Run().SetCrawlEntry(kNoResourceHandle, mhA);
            mHero.Run(deathCurrent ? static_cast<BaseObject*>(&mHero->GetDeath())
                                   : static_cast<BaseObject*>(&mHero->GetPerch()));
            if (!deathCurrent)
                mHero->SetNextModule(&mHero->GetDeath(), Vantor::kMainSlot);
            EXPECT_FALSE(c.check(Run())) << c.name << deathCurrent;
            const BaseObject* next = mHero.NextMain();
            EXPECT_TRUE(next == nullptr || next == &mHero->GetDeath()) << c.name << deathCurrent;
        }
    }
}

// A push along the ledge while perched leaves the perch into PerchToMove;
// one across it, or against the allowed direction, does not.
TEST_F(VantorLedgeRunTest, PushOffThePerch)
{
    struct Case {
        const char* name;
        BXVector3 stick;
        float allowed;
        bool leaves;
    };
    const Case cases[] = {
        {"along", mvX, 0.0f, true},
        {"across", mvZ, 0.0f, false},
        {"against the allowed direction", mvX, -1.0f, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        PlaceHero(BXVector3(1.0f, kfHeight, 0.0f), mvZ);
        mHero.Run(&mHero->GetPerch());
        Run().SetCrawlEntry(kNoResourceHandle, mhA);
        if (c.allowed != 0.0f) {
            // Stopped at a wall, the allowed direction pointing back.
            mHero.Run(&Run());
            StandOnA(kfHalf, mvX, Ledge::STATE_MOVE);
            Push(mvX);
            Frame();
            mHero.Run(&mHero->GetPerch());
        }
        Push(c.stick);
        EXPECT_EQ(Run().CheckLedgeMove(kfStep), c.leaves) << c.name;
        EXPECT_EQ(mHero.NextMain() == &Run(), c.leaves) << c.name;
        if (c.leaves) {
            EXPECT_EQ(Run().GetStartState(), static_cast<uint32_t>(Ledge::STATE_PERCHTOMOVE)) << c.name;
        }
    }
}

// Standing in Idle perches after 0.6 s, or 0.12 s after a slow arrival.
TEST_F(VantorLedgeRunTest, IdlePerchesAfterStandingStill)
{
    struct Case {
        const char* name;
        bool fast;
        int frames;
    };
    const Case cases[] = {{"after running", true, 36}, {"after a slow arrival", false, 8}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        StandOnA(0.5f, mvX, Ledge::STATE_MOVE);
        if (c.fast) {
            Push(mvX);
            Frame();
        }
        Release();
        Frame();
        ASSERT_EQ(State(), static_cast<uint32_t>(Ledge::STATE_IDLE)) << c.name;
        int frames = 0;
        while (mHero.NextMain() == nullptr && frames < 100) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(mHero.NextMain(), &mHero->GetPerch()) << c.name;
        EXPECT_EQ(mHero->GetPerch().GetEntryAnim(), Ledge::kauiAnimNames[Ledge::ANIM_IDLE_TO_PERCH]) << c.name;
    }
}

// Full stick runs at 7.0, the lowest curve value at 1.871; a slower stick
// after running eases down; releasing the stick stops at once.
TEST_F(VantorLedgeRunTest, RunSpeeds)
{
    struct Case {
        const char* name;
        float magnitude;
        float speed;
    };
    const Case cases[] = {{"full stick", 1.0f, 7.0f}, {"lowest curve", kfWalkStick, 1.871f}, {"half", 0.6f, 4.4355f}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        StandOnA(-2.0f, mvX, Ledge::STATE_MOVE);
        Push(mvX, c.magnitude);
        Frame();
        EXPECT_NEAR(Run().GetSpeed(), c.speed, kfTolerance) << c.name;
        EXPECT_NEAR(Run().GetDistance(), kfHalf - 2.0f + c.speed * kfStep, kfTolerance) << c.name;
    }
    StandOnA(-2.0f, mvX, Ledge::STATE_MOVE);
    Push(mvX);
    Frame();
    Push(mvX, kfWalkStick);
    Frame();
    EXPECT_GT(Run().GetSpeed(), 1.871f + 0.1f);
    EXPECT_LT(Run().GetSpeed(), 7.0f);
    Release();
    const float before = Run().GetDistance();
    Frame();
    EXPECT_EQ(State(), static_cast<uint32_t>(Ledge::STATE_IDLE));
    EXPECT_EQ(Run().GetAllowedDirection(), 0.0f);
    EXPECT_NEAR(Run().GetDistance(), before, kfTolerance);
}

// The Skid: braking to a stand in 0.25 s, standing still until 0.35 s, then
// running back up to 7 by the end of its animation. An animation that ends
// before 0.35 s (or none) runs back at full speed, never faster nor the
// wrong way.
TEST_F(VantorLedgeRunTest, SkidSpeedProfile)
{
    struct Case {
        const char* name;
        float duration;
        float time;
        float speed;
    };
    const Case cases[] = {
        {"braking", 1.35f, 0.1f, 4.2f},        {"stopped at 0.25", 1.35f, 0.25f, 0.0f},
        {"standing", 1.35f, 0.3f, 0.0f},       {"half way back", 1.35f, 0.85f, -3.5f},
        {"back at full speed", 1.35f, 1.5f, -7.0f}, {"no animation", 0.0f, 0.5f, -7.0f},
        {"animation shorter than the stand", 0.3f, 0.5f, -7.0f},
        {"animation ending at the stand", 0.35f, 0.5f, -7.0f},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        mWorld.mfAnimDuration = c.duration;
        StandOnA(-2.0f, mvX, Ledge::STATE_MOVE);
        Push(mvX);
        Frame();
        Enter(Ledge::STATE_SKID, Ledge::STATE_MOVE);
        const float step = c.time / 6.0f;
        for (int i = 0; i < 6; ++i)
            FakeHero::Update(Run(), Ledge::STATE_SKID, step);
        EXPECT_TRUE(std::isfinite(Run().GetSkidSpeed())) << c.name;
        EXPECT_NEAR(Run().GetSkidSpeed(), c.speed, kfTolerance) << c.name;
    }
}

// Leaving the Skid for Move restarts the start blend; Move after Idle does
// not.
TEST_F(VantorLedgeRunTest, MoveAfterTheSkidRestartsItsBlend)
{
    StandOnA(-2.0f, mvX, Ledge::STATE_MOVE);
    Push(mvX);
    Frame();
    Frame();
    ASSERT_GT(Run().GetBlendTime(), 0.0f);
    const float blend = Run().GetBlendTime();
    Enter(Ledge::STATE_MOVE, Ledge::STATE_IDLE);
    EXPECT_FLOAT_EQ(Run().GetBlendTime(), blend);
    Enter(Ledge::STATE_MOVE, Ledge::STATE_SKID);
    EXPECT_EQ(Run().GetBlendTime(), 0.0f);
}

// A full-stick run towards the wall: 7 units a second, stopped short of the
// end of the ledge with only the way back allowed; the stick towards the
// wall then counts as no input, the stick back does.
TEST_F(VantorLedgeRunTest, GoldenRunToTheWall)
{
    constexpr uint32_t M = Ledge::STATE_MOVE;
    constexpr uint32_t I = Ledge::STATE_IDLE;
    StandOnA(1.0f, mvX, Ledge::STATE_MOVE);
    Push(mvX);
    ExpectTrace(Trace(60, 6),
                {{M, mhA, 1.7f, 0.0f},
                 {M, mhA, 2.4f, 0.0f},
                 {M, mhA, 3.1f, 0.0f},
                 {M, mhA, 3.8f, 0.0f},
                 {M, mhA, 4.5f, 0.0f},
                 {I, mhA, 4.9667f, 0.0f},
                 {I, mhA, 4.9667f, 0.0f},
                 {I, mhA, 4.9667f, 0.0f},
                 {I, mhA, 4.9667f, 0.0f},
                 {I, mhA, 4.9667f, 0.0f}},
                "run to the wall");
    EXPECT_EQ(Run().GetAllowedDirection(), -1.0f);
    BXVector3 dir;
    EXPECT_FALSE(Run().GetInput(dir, nullptr, nullptr, nullptr, 0.0f));
    EXPECT_FALSE(Run().IsInputValid(mvX));
    Push(-mvX);
    bool strong = false;
    EXPECT_TRUE(Run().GetInput(dir, nullptr, &strong, nullptr, 0.0f));
    EXPECT_TRUE(strong);
    Frame();
    EXPECT_EQ(State(), static_cast<uint32_t>(Ledge::STATE_MOVE));
}

// At the open end the hero runs off into the ground move.
TEST_F(VantorLedgeRunTest, GoldenRunOffTheOpenEnd)
{
    constexpr uint32_t M = Ledge::STATE_MOVE;
    StandOnA(-3.0f, -mvX, Ledge::STATE_MOVE);
    Push(-mvX);
    ExpectTrace(Trace(60, 4),
                {{M, mhA, -3.4667f, 0.0f},
                 {M, mhA, -3.9333f, 0.0f},
                 {M, mhA, -4.4f, 0.0f},
                 {M, mhA, -4.8667f, 0.0f},
                 {M, mhA, -4.9833f, 0.0f}},
                "run off");
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

// Reversing at full run: the skid brakes to a stand in 0.25 s, stands until
// 0.35 s, runs back until its animation ends, and Move goes on backwards.
TEST_F(VantorLedgeRunTest, GoldenReverseWithASkid)
{
    constexpr uint32_t M = Ledge::STATE_MOVE;
    constexpr uint32_t S = Ledge::STATE_SKID;
    constexpr int kSkidFrames = 36;
    mWorld.mfAnimDuration = 0.6f;
    StandOnA(-2.0f, mvX, Ledge::STATE_MOVE);
    Push(mvX);
    std::vector<Sample> trace = Trace(12, 6);
    Push(-mvX);
    for (int i = 0; i < 40; ++i) {
        Frame();
        if (i % 4 == 0)
            trace.push_back(Sampled());
        if (i == kSkidFrames - 1) {
            AnimCueEnd_MsgData end;
            end.muiCue = Run().GetAnim(Ledge::ANIM_SKID_SECOND_FOOT);
            Run().HandleAnimEnd(&end);
        }
    }
    ExpectTrace(trace,
                {{M, mhA, -1.3f, 0.0f},
                 {M, mhA, -0.6f, 0.0f},
                 {S, mhA, -0.6f, 0.0f},
                 {S, mhA, -0.2111f, 0.0f},
                 {S, mhA, 0.0533f, 0.0f},
                 {S, mhA, 0.1933f, 0.0f},
                 {S, mhA, 0.2167f, 0.0f},
                 {S, mhA, 0.2167f, 0.0f},
                 {S, mhA, 0.17f, 0.0f},
                 {S, mhA, -0.0011f, 0.0f},
                 {S, mhA, -0.2967f, 0.0f},
                 {M, mhA, -0.7167f, 0.0f}},
                "reverse");
    EXPECT_NEAR(Run().GetSpeed(), -7.0f, kfTolerance);
}

// A way ahead that lies behind the hero starts the Skid, unless the spline
// changed under him in that step: the stick back and across turns him onto
// the crossing ledge near it, and reverses him elsewhere.
TEST_F(VantorLedgeRunTest, NoSkidOnTheStepThatSwitchesLedges)
{
    struct Case {
        const char* name;
        float x;
        bool switches;
    };
    const Case cases[] = {{"by the crossing", -0.5f, true}, {"away from it", -3.0f, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        StandOnA(c.x, mvX, Ledge::STATE_MOVE);
        Push(mvX);
        Frame();
        // Turned away from the crossing ledge's +z run.
        PlaceHero(mHeroPos, BXVector3(0.6f, 0.0f, -0.8f));
        Push(BXVector3(-0.6f, 0.0f, 0.8f));
        Frame();
        EXPECT_EQ(Run().GetSpline(), c.switches ? mhB : mhA) << c.name;
        EXPECT_EQ(State(), c.switches ? M : static_cast<uint32_t>(Ledge::STATE_SKID)) << c.name;
        EXPECT_EQ(Run().IsSkidRequested(), !c.switches) << c.name;
    }
}

// Near the crossing the stick turned towards the other ledge takes it: the
// hero is carried onto it and runs along it.
TEST_F(VantorLedgeRunTest, GoldenSwitchToTheCrossingLedge)
{
    constexpr uint32_t M = Ledge::STATE_MOVE;
    StandOnA(-2.0f, mvX, Ledge::STATE_MOVE);
    Push(BXVector3(0.6f, 0.0f, 0.8f));
    ExpectTrace(Trace(40, 4),
                {{M, mhA, -1.5333f, 0.0f},
                 {M, mhA, -1.0667f, 0.0f},
                 {M, mhB, 0.0f, 0.1167f},
                 {M, mhB, 0.0f, 0.5833f},
                 {M, mhB, 0.0f, 1.05f},
                 {M, mhB, 0.0f, 1.5167f},
                 {M, mhB, 0.0f, 1.9833f},
                 {M, mhB, 0.0f, 2.45f},
                 {M, mhB, 0.0f, 2.9167f},
                 {M, mhB, 0.0f, 3.3833f}},
                "switch");
}

// A stick held mostly across the ledge after running builds the detach up;
// at 1.0 the hero drops off when there is ground at foot level ahead and 1
// further (walks off when the drop's animation is missing), walks off when
// only the first, and nothing happens without it.
TEST_F(VantorLedgeRunTest, GoldenSidewaysDetach)
{
    enum Outcome { DROP, GROUND_MOVE, NOTHING };
    struct Case {
        const char* name;
        float x;
        bool sill;
        float stopX;
        Outcome outcome;
        bool dropAnim = true;
    };
    const Case cases[] = {
        {"mid ledge", -1.0f, true, -3.1f, DROP},
        {"mid ledge, no drop animation", -1.0f, true, -3.1f, GROUND_MOVE, false},
        {"within 1 of the open end", -2.15f, true, -4.25f, GROUND_MOVE},
        {"no ground at foot level", -1.0f, false, -3.1f, NOTHING},
    };
    const BXVector3 across(-0.27f, 0.0f, 0.9628f);
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        if (!c.sill)
            mBoxes.erase(mBoxes.begin());
        if (!c.dropAnim) {
            gpAPIResource->FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
                constexpr uint32_t kStandingDropIn = 18;
                const bool dropIn = crc == VantorObstacleAvoidance::skauiCueNames[kStandingDropIn];
                return type == CM_RESOURCE_ANIMATION_CUE && dropIn ? kNoResourceHandle : crc;
            };
            mHero->GetObstacleAvoidance().InitAnimHandle();
        }
        StandOnA(c.x, -mvX, Ledge::STATE_MOVE);
        Push(-mvX);
        Trace(18, 6);
        Push(across);
        const std::vector<Sample> trace = Trace(60, 1);
        ASSERT_FALSE(trace.empty()) << c.name;
        // Move reads the weak stick once, then Idle builds up to 1.0.
        EXPECT_EQ(trace.back().state, static_cast<uint32_t>(Ledge::STATE_IDLE)) << c.name;
        EXPECT_NEAR(trace.back().x, c.stopX, kfTolerance) << c.name;
        EXPECT_GE(Run().GetDetachTime(), 1.0f) << c.name;
        switch (c.outcome) {
        case DROP: {
            EXPECT_EQ(trace.size(), 26u) << c.name;
            EXPECT_EQ(mHero.NextMain(), &mHero->GetObstacleAvoidance()) << c.name;
            BXVector3 dir = across;
            dir.Normalize();
            EXPECT_NEAR(mHero->GetObstacleAvoidance().GetResult().mDirection * dir, 1.0f, kfTolerance) << c.name;
            break;
        }
        case GROUND_MOVE:
            EXPECT_EQ(trace.size(), 26u) << c.name;
            EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove()) << c.name;
            break;
        case NOTHING:
            EXPECT_EQ(trace.size(), 60u) << c.name;
            EXPECT_EQ(mHero.NextMain(), nullptr) << c.name;
            break;
        }
    }
}

// A wall across the ledge met at body height in the physics step stops the
// run against it; one below half a metre, or along the ledge, does not.
TEST_F(VantorLedgeRunTest, WallContactBlocksTheRun)
{
    struct Case {
        const char* name;
        BXVector3 normal;
        float height;
        bool blocks;
    };
    const Case cases[] = {
        {"wall ahead at body height", BXVector3(-1.0f, 0.0f, 0.0f), 1.0f, true},
        {"low step", BXVector3(-1.0f, 0.0f, 0.0f), 0.3f, false},
        {"wall along the ledge", BXVector3(0.0f, 0.0f, -1.0f), 1.0f, false},
        {"slope", BXVector3(-0.6f, 0.8f, 0.0f), 1.0f, false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        StandOnA(1.0f, mvX, Ledge::STATE_MOVE);
        Push(mvX);
        Frame();
        smContact = {};
        smContact.normal = c.normal;
        smContact.worldPointB = mHeroPos + BXVector3(0.3f, c.height, 0.0f);
        gpAPIPhysic->ManifoldGetNbContactPoints = [](void*) -> unsigned int { return 1; };
        gpAPIPhysic->ManifoldGetContactPointInfo = [](void*, PSContactPoint_Info* out) { out[0] = smContact; };
        PSRedirector_Base_MsgData pre;
        pre.step = kfStep;
        Run().HandlePhysicPreUpdate(&pre);
        EXPECT_FALSE(Run().GetBlockNormal().IsValid()) << c.name;
        PSRedirector_Update_MsgData update;
        update.step = kfStep;
        update.manifold = reinterpret_cast<PSManifold*>(&smContact);
        Run().HandlePhysicUpdate(&update);
        EXPECT_EQ(Run().GetBlockNormal().IsValid(), c.blocks) << c.name;
        Frame();
        EXPECT_EQ(State(), c.blocks ? static_cast<uint32_t>(Ledge::STATE_IDLE) : static_cast<uint32_t>(M))
            << c.name;
        if (c.blocks) {
            EXPECT_EQ(Run().GetAllowedDirection(), -1.0f) << c.name;
        }
    }
}

} // namespace

} // namespace VantorLedgeRunTest_cpp
