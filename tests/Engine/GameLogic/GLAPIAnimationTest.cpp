// The Animation family through its table, on a placed 3D object whose
// handler plays a tree of two cues under one blender: playing, querying,
// steering and stopping a cue, the blender's masks, mode and fade, the
// update throttling, first-frame bone positions and events; then every
// slot's default for handles that designate no animated 3D object and for
// resources of another type.
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "../Animation/ANSlotTreeFixture.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"

namespace {

constexpr uint32_t kWalk = 0xE0;
constexpr uint32_t kBlenderName = 0xB1;
constexpr uint32_t kEventId = 0x77;
constexpr float kEps = 1e-4f;
constexpr unsigned int kNo = GLAPIAnimation::kNoValue;

class GLAPIAnimationTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        static const bool pools = (GLLogicInstance::StaticInit(), GO3dObj::StaticInit(), true);
        (void)pools;
        mpObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mpObjects.get();
        LoadAnim(kWalk, Keys({{0, 3.0f, 5.0f}}, 2.0f), 2.0f, {{0.5f, kEventId, 0}});
        mpWalk = LoadCue(kWalk ^ kCueSalt, kWalk);
        romwriter::AnimTree shape = Shape(2, 0, 1.0f);
        shape.blenderNames = {{kBlenderName, 0}};
        RZAnimTree* tree = LoadTree(shape, kOwnTree);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
        mInfo.animHandler = &mHandler;
        mInfo.hierarchy = mpSkeleton;
        mpObject.reset(new GO3dObj(0));
        mpObject->sourceInfo = mpObject->ownSourceInfo = &mInfo;
        mHandler.SetObject(mpObject.get());
        mObject = mpObject->GetHandle();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        mCue.muiNameCRC = kCueName;
        mBlender.muiNameCRC = kBlenderName;
    }

    void TearDown() override
    {
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject->flags3d = 0;
        mpObject->sourceInfo = mpObject->ownSourceInfo = nullptr;
        mpObject.reset();
        gpGameObjMgrPtr = nullptr;
        mpObjects.reset();
        ANAnimCue::msuiAnimCueMsgEndVersion = AnimCuePlayParams::kDefaultWord;
        ANSlotTreeFixture::TearDown();
    }

    std::unique_ptr<GOGameObjMgr> mpObjects;
    std::unique_ptr<GO3dObj> mpObject;
    GO3dObjSourceInfo mInfo;
    GameObjHandle mObject = kNoGameObjHandle;
    RZAnimationCue* mpWalk = nullptr;
    GLAPIAnimation mFamily;
    APIAnimation* mpAPI = nullptr;
    AnimCueGetParams mCue;
    BlenderGetParams mBlender;
};

TEST_F(GLAPIAnimationTest, ACueIsPlayedQueriedSteeredAndStoppedThroughTheTable)
{
    AnimCuePlayParams play = Request(mpWalk);
    play.muiWord = 7;
    mpAPI->AnimCuePlay(mObject, nullptr, mCue, &play);
    EXPECT_EQ(ANAnimCue::msuiAnimCueMsgEndVersion, 7u);
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    EXPECT_EQ(mpAPI->AnimCueGetPlaying(mObject, nullptr, mCue), mpWalk->GetHandle());
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnim(mObject, nullptr, mCue), walk);
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnimCRC(mObject, nullptr, mCue, CM_RESOURCE_NONE), kWalk);
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnimCRC(mObject, nullptr, mCue, CM_RESOURCE_HANIM), kWalk);
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnimCRC(mObject, nullptr, mCue, CM_RESOURCE_ANIMATION_CUE), kNo);
    EXPECT_EQ(mpAPI->AnimCueGetDuration(mObject, nullptr, mCue, CM_RESOURCE_HANIM), 2.0f);
    EXPECT_EQ(mpAPI->AnimCueGetDuration(mObject, nullptr, mCue, CM_RESOURCE_ANIMATION_CUE), 0.0f);
    EXPECT_EQ(mpAPI->AnimCueGetStatus(mObject, nullptr, mCue), ANAnimSlot::kStatePlaying);
    AnimCueParams params;
    ASSERT_TRUE(mpAPI->AnimCueGetPlayParams(mObject, nullptr, mCue, params));
    EXPECT_EQ(params.muiCue, mpWalk->GetHandle());
    EXPECT_EQ(mpAPI->BlendTreeGetCRC(mObject, nullptr), kOwnTree);
    EXPECT_EQ(mpAPI->AnimationGetCount(mObject, nullptr), 2u);

    UpdateFrame(0.5f);
    EXPECT_NEAR(mpAPI->AnimCueGetTime(mObject, nullptr, mCue), 0.5f, kEps);
    EXPECT_NEAR(X(0), 3.5f, kEps);
    mpAPI->AnimCueSetTime(mObject, nullptr, mCue, 1.5f);
    UpdateFrame(0.1f);
    EXPECT_NEAR(mpAPI->AnimCueGetTime(mObject, nullptr, mCue), 1.6f, kEps) << "the new time is played from";
    mpAPI->AnimCuePause(mObject, nullptr, mCue, true);
    EXPECT_EQ(mpAPI->AnimCueGetStatus(mObject, nullptr, mCue), ANAnimSlot::kStateHeld);
    mpAPI->AnimCuePause(mObject, nullptr, mCue, false);
    EXPECT_EQ(mpAPI->AnimCueGetStatus(mObject, nullptr, mCue), ANAnimSlot::kStatePlaying);
    mpAPI->AnimCueSetAddFactor(mObject, nullptr, mCue, 0.25f);
    EXPECT_EQ(mpAPI->AnimCueGetAddFactor(mObject, nullptr, mCue), 0.25f);

    // Game code's speed is made playable; the all-cues call passes it on as given.
    struct Speed {
        float given;
        float stored;
    };
    const Speed speeds[] = {{std::numeric_limits<float>::quiet_NaN(), 1.0f},
                            {-2.0f, 0.0f},
                            {std::numeric_limits<float>::infinity(), 1.0f},
                            {0.5f, 0.5f}};
    for (const Speed& s : speeds) {
        mpAPI->AnimCueSetSpeed(mObject, nullptr, mCue, s.given);
        EXPECT_EQ(mpAPI->AnimCueGetSpeed(mObject, nullptr, mCue), s.stored) << s.given;
    }
    mpAPI->AnimCueAllSetSpeed(mObject, nullptr, mCue, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mpAPI->AnimCueGetSpeed(mObject, nullptr, mCue), 0.5f) << "not made 1.0 on the way";

    mpAPI->SetAllAnimSpeedScale(mObject, nullptr, 2.0f);
    EXPECT_EQ(mHandler.mfSpeed, 2.0f);
    mpAPI->AnimCueStop(mObject, nullptr, mCue);
    EXPECT_EQ(mpAPI->AnimCueGetStatus(mObject, nullptr, mCue), 1u) << "a cue with nothing playing";
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnim(mObject, nullptr, mCue), kNoResourceHandle);
}

TEST_F(GLAPIAnimationTest, ANullPlayRecordPlaysNothingAndKeepsTheEndMessageVersion)
{
    ANAnimCue::msuiAnimCueMsgEndVersion = 9;
    EXPECT_EQ(mpAPI->AnimCuePlay(mObject, nullptr, mCue, nullptr), kNo);
    EXPECT_EQ(mpAPI->AnimCuePlayProc(mObject, nullptr, mCue, nullptr, 1), kNo);
    EXPECT_EQ(ANAnimCue::msuiAnimCueMsgEndVersion, 9u);
    EXPECT_EQ(Cue(0)->mpSlot, nullptr);
}

TEST_F(GLAPIAnimationTest, TheBlendersMasksModeAndFadeAreReadAndSet)
{
    unsigned int value = 0;
    ASSERT_TRUE(mpAPI->BlenderGetUpdateChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0xFFu);
    ASSERT_TRUE(mpAPI->BlenderGetMoveChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0xFF00u);
    ASSERT_TRUE(mpAPI->BlenderGetBlendMode(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, ANBlender::kMode1);

    EXPECT_FALSE(mpAPI->BlenderSetBlendMode(mObject, nullptr, mBlender, 0x600000)) << "modes 1, 2 and 4 only";
    EXPECT_FALSE(mpAPI->BlenderSetBlendMode(mObject, nullptr, mBlender, 0));
    ASSERT_TRUE(mpAPI->BlenderGetBlendMode(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, ANBlender::kMode1) << "a refused mode changes nothing";
    EXPECT_TRUE(mpAPI->BlenderSetBlendMode(mObject, nullptr, mBlender, ANBlender::kMode2 | 0x1234));
    ASSERT_TRUE(mpAPI->BlenderGetBlendMode(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, ANBlender::kMode2);
    EXPECT_EQ(mHandler.GetRootBlender()->muiMode & ANBlender::kUpdateMask, 0xFFu) << "only the mode bits";

    EXPECT_TRUE(mpAPI->BlenderSetUpdateChildren(mObject, nullptr, mBlender, 0x1));
    ASSERT_TRUE(mpAPI->BlenderGetUpdateChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0x1u);
    EXPECT_TRUE(mpAPI->BlenderSetMoveChildren(mObject, nullptr, mBlender, 0x200));
    ASSERT_TRUE(mpAPI->BlenderGetMoveChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0x200u);

    BlenderFadeParams fade;
    fade.muiFlags = ANBlender::kFadeLinear;
    fade.mfTarget = 0.0f;
    fade.mfTime = 2.0f;
    EXPECT_TRUE(mpAPI->BlenderSetFade(mObject, nullptr, mBlender, fade));
    BlenderFadeState state;
    ASSERT_TRUE(mpAPI->BlenderGetFadeState(mObject, nullptr, mBlender, state));
    EXPECT_EQ(state.mfDuration, 2.0f);
    EXPECT_EQ(state.mfEnd, 0.0f);
    EXPECT_NE(state.muiFlags & ANBlender::kFadeLinear, 0u);
}

// Linear or smooth between the start and end values; the start value
// while the fade has no duration.
TEST_F(GLAPIAnimationTest, TheFadeStateGivesTheCurrentValueOfTheFade)
{
    struct Case {
        uint32_t flags;
        float duration;
        float elapsed;
        float current;
    };
    const Case cases[] = {
        {ANBlender::kFadeLinear, 2.0f, 0.5f, 1.0f - 0.25f},
        {0, 2.0f, 0.5f, 1.0f - 0.15625f},
        {0, 2.0f, 1.0f, 0.5f},
        {ANBlender::kFadeLinear, 0.0f, 0.0f, 1.0f},
    };
    ANBlender* blender = mHandler.GetRootBlender();
    for (const Case& c : cases) {
        blender->muiMode = (blender->muiMode & ~ANBlender::kFadeFlagsMask) | c.flags;
        blender->mfStartWeight = 1.0f;
        blender->mfTargetWeight = 0.0f;
        blender->mfFadeTime = c.duration;
        blender->mfFadeElapsed = c.elapsed;
        BlenderFadeState state;
        ASSERT_TRUE(mpAPI->BlenderGetFadeState(mObject, nullptr, mBlender, state));
        EXPECT_NEAR(state.mfCurrent, c.current, kEps) << c.flags << " " << c.duration << " " << c.elapsed;
        EXPECT_EQ(state.mfStart, 1.0f);
        EXPECT_EQ(state.mfElapsed, c.elapsed);
        EXPECT_EQ(state.muiFlags, c.flags);
    }
}

TEST_F(GLAPIAnimationTest, UpdateFrequencySettingsAreCheckedStoredAndReadBack)
{
    UpdateFrequencyParams frequency;
    UpdateFrequencyCurve& visible = frequency.curves[0];
    visible.nearDistance = 10.0f;
    visible.middleDistance = 10.0f;
    visible.farDistance = 20.0f;
    visible.nearDelay = 0.0f;
    visible.farDelay = 0.0f;
    visible.cutOffDistance = 0.0f;
    frequency.curves[1].cutOffDistance = 50.0f;
    mInfo.updateFrequencyFlags = GO3dObjSourceInfo::kFrequencyDelays | GO3dObjSourceInfo::kFrequencyKept;
    mpAPI->UpdateFrequencySetParams(mObject, nullptr, frequency);
    UpdateFrequencyParams stored;
    mpAPI->UpdateFrequencyGetParams(mObject, nullptr, stored);
    EXPECT_EQ(stored.curves[0].middleDistance, 15.0f) << "a middle point not past the near one is put half way";
    EXPECT_EQ(stored.curves[0].cutOffDistance, FLT_MAX);
    EXPECT_EQ(stored.curves[1].cutOffDistance, 50.0f);
    EXPECT_EQ(mInfo.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyDelays, 0u) << "no delays at all";
    EXPECT_EQ(mInfo.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyKept, 0u);

    frequency.curves[1].farDelay = 0.5f;
    mpAPI->UpdateFrequencySetParams(mObject, nullptr, frequency);
    EXPECT_NE(mInfo.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyDelays, 0u);

    mpAPI->UpdateFrequencySetInitDelays(mObject, nullptr, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(mInfo.updateFrequency.mfDelayA, 1.0f);
    EXPECT_EQ(mInfo.updateFrequency.mfDelayB, 2.0f);
    EXPECT_EQ(mInfo.updateFrequency.mfLastDistance, 3.0f);
    EXPECT_EQ(mInfo.updateFrequencyFlags & 0x5u, 0x5u);

    mpAPI->AnimSetClippingParams(mObject, nullptr, 30.0f, 1);
    EXPECT_EQ(mInfo.animDistanceLimit, 30.0f);
    EXPECT_NE(mpObject->flags3d & GO3dObjBC::kFlags3dAnimateOnlyVisible, 0u);
    mpAPI->AnimSetClippingParams(mObject, nullptr, 40.0f, 0);
    EXPECT_EQ(mpObject->flags3d & GO3dObjBC::kFlags3dAnimateOnlyVisible, 0u);
}

TEST_F(GLAPIAnimationTest, BonesOfTheFirstFrameAndOfThisFramesPose)
{
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    BUVector3 x, y, z, position;
    ASSERT_TRUE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, 2, walk, &x, &y, &z, &position));
    EXPECT_NEAR(position.x, 3.0f + 2.0f * kBoneLength, kEps) << "the root at its first key, the chain after it";
    EXPECT_NEAR(x.x, 1.0f, kEps);
    EXPECT_NEAR(z.z, 1.0f, kEps);
    EXPECT_TRUE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, 0, walk, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, kBones, walk, &x, &y, &z, &position));
    EXPECT_FALSE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, 0, mpWalk->GetHandle(), &x, &y, &z, &position))
        << "a cue resource is no animation";
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u) << "the temporary pose went back";

    const AnimCuePlayParams play = Request(mpWalk);
    mpAPI->AnimCuePlay(mObject, nullptr, mCue, &play);
    UpdateFrame(0.1f);
    EXPECT_FALSE(mpAPI->WasBoneUsedThisFrame(mObject, nullptr, 0)) << "not an animated object";
    mpObject->flags3d |= GO3dObjBC::kFlags3dOwnsHandler;
    EXPECT_TRUE(mpAPI->WasBoneUsedThisFrame(mObject, nullptr, 0));
    EXPECT_FALSE(mpAPI->WasBoneUsedThisFrame(mObject, nullptr, kBones));
}

TEST_F(GLAPIAnimationTest, AnAnimationTellsItsDurationEventsAndCueAnimations)
{
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    EXPECT_EQ(mpAPI->AnimationGetDuration(walk), 2.0f);
    ASSERT_EQ(mpAPI->GetAnimEventCount(walk), 1u);
    AnimEvent_MsgData event{};
    ASSERT_TRUE(mpAPI->GetAnimEvent(walk, 0, event));
    EXPECT_EQ(event.muiAnim, walk);
    EXPECT_EQ(event.muiId, kEventId);
    EXPECT_EQ(event.mfTime, 0.5f);
    EXPECT_FALSE(mpAPI->GetAnimEvent(walk, 1, event)) << "index = count";
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnimsCount(mpWalk->GetHandle()), 1u);
    ResourceHandle anims[2] = {kNoResourceHandle, kNoResourceHandle};
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnims(mpWalk->GetHandle(), 2, anims), 1u);
    EXPECT_EQ(anims[0], walk);
}

// Handles that designate no animated 3D object, and resources of another
// type or none, answer every slot's default and change nothing.
TEST_F(GLAPIAnimationTest, WithoutAnAnimated3dObjectEverySlotAnswersItsDefault)
{
    GOGameObj plain(0, GAMEOBJ_BASE);
    GO3dObj bare(0);
    const GameObjHandle handles[] = {kNoGameObjHandle, plain.GetHandle(), bare.GetHandle()};
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    AnimCuePlayParams play = Request(mpWalk);
    play.muiWord = 6;
    for (GameObjHandle h : handles) {
        unsigned int value = 0xABCD;
        ANAnimCue::msuiAnimCueMsgEndVersion = 9;
        EXPECT_EQ(mpAPI->AnimCuePlay(h, nullptr, mCue, &play), kNo) << h;
        EXPECT_EQ(ANAnimCue::msuiAnimCueMsgEndVersion, h == bare.GetHandle() ? 6u : 9u)
            << "only a 3D object takes the version";
        EXPECT_EQ(mpAPI->AnimCuePlayProc(h, nullptr, mCue, &play, 1), kNo) << h;
        EXPECT_EQ(mpAPI->AnimCueGetStatus(h, nullptr, mCue), 1u);
        EXPECT_EQ(mpAPI->AnimCueGetPlaying(h, nullptr, mCue), kNo);
        EXPECT_EQ(mpAPI->AnimCueGetAddFactor(h, nullptr, mCue), 1.0f);
        EXPECT_EQ(mpAPI->AnimCueGetTime(h, nullptr, mCue), 0.0f);
        EXPECT_EQ(mpAPI->AnimCueGetSpeed(h, nullptr, mCue), 1.0f);
        AnimCueParams params;
        EXPECT_FALSE(mpAPI->AnimCueGetPlayParams(h, nullptr, mCue, params));
        EXPECT_EQ(mpAPI->AnimCueGetPlayingAnim(h, nullptr, mCue), kNoResourceHandle);
        EXPECT_EQ(mpAPI->AnimCueInTransitionGetTime(h, nullptr, mCue), 0.0f);
        EXPECT_EQ(mpAPI->AnimCueGetDuration(h, nullptr, mCue, CM_RESOURCE_HANIM), 0.0f);
        EXPECT_EQ(mpAPI->AnimCueGetPlayingAnimCRC(h, nullptr, mCue, CM_RESOURCE_NONE), kNo);
        BUVector3 position(9, 9, 9);
        EXPECT_FALSE(mpAPI->AnimCueGetMoveBoneFinalPosition(h, nullptr, mCue, &position, nullptr));
        EXPECT_EQ(position.x, 9.0f) << "left untouched";
        EXPECT_FALSE(mpAPI->BlenderGetUpdateChildren(h, nullptr, mBlender, value));
        EXPECT_FALSE(mpAPI->BlenderGetMoveChildren(h, nullptr, mBlender, value));
        EXPECT_FALSE(mpAPI->BlenderGetBlendMode(h, nullptr, mBlender, value));
        EXPECT_EQ(value, 0xABCDu);
        BlenderFadeState state;
        EXPECT_FALSE(mpAPI->BlenderGetFadeState(h, nullptr, mBlender, state));
        EXPECT_FALSE(mpAPI->BlenderSetUpdateChildren(h, nullptr, mBlender, 1));
        EXPECT_FALSE(mpAPI->BlenderSetBlendMode(h, nullptr, mBlender, ANBlender::kMode2));
        EXPECT_FALSE(mpAPI->BlenderSetFade(h, nullptr, mBlender, BlenderFadeParams()));
        EXPECT_EQ(mpAPI->BlendTreeGetCRC(h, nullptr), kNo);
        EXPECT_EQ(mpAPI->AnimationGetCount(h, nullptr), 0u);
        EXPECT_FALSE(mpAPI->AnimGetBoneFirstFramePosition(h, nullptr, 0, walk, &position, nullptr, nullptr, nullptr));
        EXPECT_FALSE(mpAPI->WasBoneUsedThisFrame(h, nullptr, 0));
        mpAPI->AnimCueStop(h, nullptr, mCue);
        mpAPI->AnimCueSetSpeed(h, nullptr, mCue, 2.0f);
        mpAPI->MorphsReset(h, nullptr);
        mpAPI->RagdollExitWithAnim(h, nullptr, mCue, &play);
        UpdateFrequencyParams frequency;
        frequency.curves[0].nearDelay = 7.0f;
        mpAPI->UpdateFrequencyGetParams(h, nullptr, frequency);
        EXPECT_EQ(frequency.curves[0].nearDelay, 7.0f) << "untouched";
    }
    EXPECT_EQ(Cue(0)->mpSlot, nullptr);

    // Resources: none, or of another type.
    const ResourceHandle resources[] = {kNoResourceHandle, mpWalk->GetHandle()};
    for (ResourceHandle r : resources) {
        EXPECT_EQ(mpAPI->AnimationGetDuration(r), 0.0f);
        EXPECT_EQ(mpAPI->GetAnimEventCount(r), 0u);
        AnimEvent_MsgData event{};
        EXPECT_FALSE(mpAPI->GetAnimEvent(r, 0, event));
        BUVector3 position(9, 9, 9);
        BUVector4 rotation(9, 9, 9, 9);
        EXPECT_FALSE(mpAPI->AnimationGetMoveBoneFinalPosition(r, &position, &rotation));
        EXPECT_EQ(position.x, 0.0f) << "the outputs are cleared first";
        EXPECT_EQ(rotation.w, 0.0f);
    }
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnimsCount(walk), 0u) << "an animation is no cue";
    ResourceHandle anims[1] = {kNoResourceHandle};
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnims(walk, 1, anims), 0u);
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnims(mpWalk->GetHandle(), 1, nullptr), 0u);
}

} // namespace
