// The animated object: a four-step sequence driven by triggers against a
// golden log of its plays and lists, a resume at a checkpoint, random
// starts, the collision flags it sets, spline travel, and a record with more
// steps than it can follow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Gamelogic/BaseGameplay/Objects/AnimatedObject.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "PlacedObjFixture.h"

namespace AnimatedObjectTest_cpp {

namespace {

using AO = AnimatedObject;

constexpr uint32_t kAnims[] = {0xA10, 0xA11, 0xA12, 0xA13};
constexpr uint32_t kCheckpointId = 7;
constexpr uint32_t kSoundEvent = 0x5E0;
constexpr uint32_t kSpeedRtpc = 0x5E1;
constexpr uint32_t kSplineName = 0x5A1;
// Each step's OnEnd fires 0x60 + i, its OnFirstStart 0x70 + i.
constexpr uint32_t kOnEnd = 0x60, kOnFirstStart = 0x70;
constexpr uint32_t kRecordBytes = 72;

struct StepSetup {
    uint32_t endMode;
    uint32_t startMode;
    float blend;
    bool randomStart;
    std::vector<uint32_t> checkpoints;
};

class AnimatedObjectTest : public PlacedObjFixture {
protected:
    void SetUp() override
    {
        PlacedObjFixture::SetUp();
        for (uint32_t anim : kAnims) {
            Resource(CM_RESOURCE_ANIMATION_CUE, anim);
            mDurations[anim] = 2.0f;
        }
        Resource(CM_RESOURCE_AUDIO_EVENT, kSoundEvent);
        mSavedCheckpoint = CheckpointUtil::smpCurrentPermanentCheckpoint;
    }
    void TearDown() override
    {
        CheckpointUtil::smpCurrentPermanentCheckpoint = mSavedCheckpoint;
        PlacedObjFixture::TearDown();
    }

    static TriggerArgs Args(const std::vector<StepSetup>& steps)
    {
        TriggerArgs args(kRecordBytes);
        std::vector<SubRecordLayout> records;
        for (size_t i = 0; i < steps.size(); ++i) {
            const StepSetup& s = steps[i];
            const uint32_t anim = kAnims[i % 4];
            records.push_back({AO::kStepSize,
                               {{AO::kStepAnimationOffset, anim},
                                {AO::kStepEndModeOffset, s.endMode},
                                {AO::kStepStartModeOffset, s.startMode},
                                {AO::kStepBlendTimeOffset, FloatBits(s.blend)},
                                {AO::kStepRandomStartOffset, s.randomStart ? 1u : 0u},
                                {AO::kStepSpeedOffset, FloatBits(1.0f + static_cast<float>(i))}},
                               {{AO::kStepOnEndOffset, {{kTarget, kOnEnd + static_cast<uint32_t>(i)}}},
                                {AO::kStepOnFirstStartOffset, {{kTarget, kOnFirstStart + static_cast<uint32_t>(i)}}}}});
        }
        args.U32(AO::kSplineNameOffset, 0xFFFFFFFF)
            .U32(AO::kGroupIdOffset, AO::kKeepGroupId)
            .U32(AO::kSoundEventOffset, kSoundEvent)
            .U32(AO::kSpeedRtpcOffset, kSpeedRtpc)
            .Records(AO::kStepsOffset, records);
        for (size_t i = 0; i < steps.size(); ++i)
            if (!steps[i].checkpoints.empty())
                args.ElementValues(AO::kStepsOffset, static_cast<unsigned>(i), AO::kStepCheckpointsOffset,
                                   steps[i].checkpoints);
        return args;
    }

    static std::vector<StepSetup> FourSteps()
    {
        return {{AO::END_NEXT, AO::START_NOW, 0.0f, false, {}},
                {AO::END_REPLAY, AO::START_BLEND, 0.3f, false, {}},
                {AO::END_HOLD, AO::START_AFTER_END, 0.0f, false, {kCheckpointId}},
                {AO::END_DEACTIVATE, AO::START_NOW, 0.0f, false, {}}};
    }

    GOGameObj* Make(const TriggerArgs& args, bool physic = false)
    {
        GOGameObj* object = MakeObject("AnimatedObject", args, physic);
        Settle(object);
        return object;
    }

    void Settle(GOGameObj* object)
    {
        for (int i = 0; i < 3; ++i)
            Step(object);
    }

    // Log lines: "play <anim> <flags> <transition> <start>" and "fire <id>".
    void Record()
    {
        for (const Play& play : mPlays) {
            char line[64];
            std::snprintf(line, sizeof(line), "play %X %X %u", play.anim, play.flags, play.transition);
            mLog.push_back(line);
        }
        mPlays.clear();
        for (uint32_t id : Fired())
            mLog.push_back("fire " + Hex(id));
    }
    void Trigger(GOGameObj* object)
    {
        Act(object, AO::kActionNextStep);
        Settle(object);
        Record();
    }
    void End(GOGameObj* object)
    {
        EndAnim(object, mPlaying);
        Settle(object);
        Record();
    }
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(mLog);
        return log;
    }

    std::vector<std::string> mLog;
    const CheckpointRef* mSavedCheckpoint = nullptr;
};

TEST_F(AnimatedObjectTest, TriggeredSequenceFollowsItsStartAndEndModes)
{
    GOGameObj* object = Make(Args(FourSteps()));
    EXPECT_EQ(CurrentState(object), AO::STATE_ACTIVE);
    EXPECT_EQ(mSounds, std::vector<ResourceHandle>{kSoundEvent});
    Record();
    EXPECT_TRUE(TakeLog().empty());

    Trigger(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A10 10 0", "fire 00000070"}));
    EXPECT_FLOAT_EQ(mfCueSpeed, 1.0f);
    // Step 0 goes on: step 1 blends from it.
    End(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A11 10 2", "fire 00000060", "fire 00000071"}));
    // Step 1 replays at every end; its first start fires once.
    End(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A11 10 0", "fire 00000061"}));
    // Step 2 starts only after step 1 ends.
    Trigger(object);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_NE(As<AO>(object)->GetFlags() & AO::kFlagWaiting, 0);
    End(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A12 10 0", "fire 00000061", "fire 00000072"}));
    // Step 2 holds.
    End(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"fire 00000062"}));
    EXPECT_EQ(CurrentState(object), AO::STATE_ACTIVE);
    // Step 3 starts at once and deactivates the object at its end.
    Trigger(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A13 10 0", "fire 00000073"}));
    End(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"fire 00000063"}));
    EXPECT_EQ(CurrentState(object), AO::STATE_IDLE);
    EXPECT_FALSE(IsOn(object));
    EXPECT_EQ(mStopped.size(), 1u);
    // Past the last step triggers do nothing until a rewind.
    EXPECT_EQ(As<AO>(object)->GetAnimCursor(), 4u);
    Act(object, AO::kActionRewind);
    EXPECT_EQ(As<AO>(object)->GetAnimCursor(), 0u);
    EXPECT_EQ(As<AO>(object)->GetPlayedMask(), 0xFu);
}

// Resumed at a checkpoint listed on step 2: step 1 is shown at its end, its
// end fires, then step 2 plays, although it waits for an end to start: the
// resumed step's end is one.
TEST_F(AnimatedObjectTest, ResumesAtTheStepOfTheCurrentCheckpoint)
{
    CheckpointRef checkpoint;
    checkpoint.muiCheckpointId = kCheckpointId;
    CheckpointUtil::smpCurrentPermanentCheckpoint = &checkpoint;
    GOGameObj* object = Make(Args(FourSteps()));
    Record();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A11 10 0", "fire 00000071"}));
    EXPECT_FLOAT_EQ(mfCueTime, 2.0f - AO::kfResumeBeforeEnd);
    End(object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"play A12 10 0", "fire 00000061", "fire 00000072"}));
    EXPECT_FLOAT_EQ(mfCueTime, 0.0f);
}

// A random start applies the first time a step plays and never to a blend.
TEST_F(AnimatedObjectTest, RandomStartOnlyTheFirstTimeAndWithoutBlend)
{
    MathUtil::smRandGen.SetSeed(99);
    GOGameObj* object =
        Make(Args({{AO::END_REPLAY, AO::START_NOW, 0.0f, true, {}}, {AO::END_HOLD, AO::START_BLEND, 0.2f, true, {}}}));
    Trigger(object);
    const float first = mfCueTime;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 2.0f);
    End(object);
    EXPECT_FLOAT_EQ(mfCueTime, 0.0f);
    // A random step is never blended.
    TakeLog();
    Trigger(object);
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "play A11 10 0");
}

TEST_F(AnimatedObjectTest, CollisionFlagsFromTheBitList)
{
    struct Case {
        bool custom;
        std::vector<uint32_t> bits;
        uint32_t flags;
    };
    const Case cases[] = {{false, {}, 0x12}, {true, {1, 4}, 0x12}, {true, {3, 40}, 0x8}, {true, {0, 3}, 0}};
    uint32_t name = kTriggerName;
    for (const Case& c : cases) {
        Primitives(2);
        TriggerArgs args = Args(FourSteps());
        args.U32(AO::kCollisionsOnOffset, 1).U32(AO::kCustomCollisionFlagsOffset, c.custom ? 1 : 0);
        if (!c.bits.empty())
            args.Values(AO::kCollisionFlagBitsOffset, c.bits);
        MakeObject("AnimatedObject", args, true, name++);
        EXPECT_EQ(mPrimObjFlags, (std::vector<uint32_t>{c.flags, c.flags})) << c.flags;
        EXPECT_EQ(mPrimFlags, (std::vector<uint32_t>{c.flags != 0 ? 1u : 0u, c.flags != 0 ? 1u : 0u}));
    }
}

TEST_F(AnimatedObjectTest, TravelsTheSplineAndWraps)
{
    auto* spline = new GOGameObj(0, GAMEOBJ_SPLINE);
    spline->GetHandle();
    mGameObjMgr->Register(spline);
    Name(spline, kSplineName, "spline");
    mfSplineLength = 3.0f;
    TriggerArgs args = Args(FourSteps());
    args.U32(AO::kSplineNameOffset, kSplineName).F32(AO::kSplineSpeedOffset, 2.0f);
    GOGameObj* object = Make(args);
    mSplineQueries.clear();
    mRtpcs.clear();
    for (int i = 0; i < 4; ++i)
        Frame(object, 0.5f);
    EXPECT_EQ(mSplineQueries, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
    // The sound's parameter follows the speed: one unit in half a second.
    EXPECT_EQ(mRtpcs[kSpeedRtpc], (std::vector<float>{2.0f, 2.0f, 2.0f, 6.0f}));
}

// More steps than the played mask has bits: the record counts as having
// none and triggers do nothing.
TEST_F(AnimatedObjectTest, TooManyStepsMeansNone)
{
    std::vector<StepSetup> steps(AO::kMaxSteps + 1, StepSetup{AO::END_NEXT, AO::START_NOW, 0.0f, false, {}});
    GOGameObj* object = Make(Args(steps));
    EXPECT_EQ(As<AO>(object)->GetStepCount(), 0u);
    EXPECT_EQ(muiTrees, 0u);
    for (uint32_t id : {AO::kMsgActivate, AO::kMsgNextStep, AO::kMsgReplay})
        Send(object, id, nullptr);
    Act(object, AO::kActionNextStep);
    Settle(object);
    EXPECT_TRUE(mPlays.empty());
    // At the limit the sequence is followed.
    steps.pop_back();
    GOGameObj* full = MakeObject("AnimatedObject", Args(steps), false, kTriggerName + 1);
    Settle(full);
    EXPECT_EQ(As<AO>(full)->GetStepCount(), AO::kMaxSteps);
}

} // namespace

} // namespace AnimatedObjectTest_cpp
