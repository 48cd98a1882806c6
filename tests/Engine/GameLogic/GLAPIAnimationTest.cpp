// The Animation family through its table, on a placed 3D object whose
// handler plays a tree of two cues under one blender: playing, querying,
// steering and stopping a cue, the blender's masks, mode and fade, the
// update throttling, first-frame bone positions and events; then every
// slot's default for handles that designate no animated 3D object and for
// resources of another type; and game code reading and writing bones
// through the slots of a user procedural playing on the object.
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "../Animation/ANSlotTreeFixture.h"
#include "../Animation/ANTargetRecorder.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/Animation/AnimType/Procedural/ANProcRecords.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralUser.h"
#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLogicStandIn.h"

namespace GLAPIAnimationTest_cpp {

namespace {

// The name of the one animation in these tests. Its cue is loaded under this value XOR kCueSalt,
// so the two resources never share a name, and the value the CRC queries return is that of the
// animation, not of the cue.
constexpr uint32_t kWalk = 0xE0;
constexpr uint32_t kBlenderName = 0xB1;
constexpr uint32_t kEventId = 0x77;
// Tolerance for values that come out of playback or interpolation. Values that are merely stored
// and read back are compared exactly instead.
constexpr float kEps = 1e-4f;
constexpr unsigned int kNo = GLAPIAnimation::kNoValue;

// Holds one complete object for the tests to work on: a skeleton and blend tree in the handler,
// the handler and hierarchy in a source info, the info on a 3D object, and the object's handle for
// the slots. Tests call the slots with that handle plus mCue or mBlender, then check the result
// through other slots or directly in the handler, cue and info. The objects are linked by raw
// pointers, so SetUp and TearDown must be changed together.
class GLAPIAnimationTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        // The comma expression runs both pool initialisations as part of initialising a
        // function-local static, so they happen once per process, in the first SetUp, and not
        // again for later tests.
        static const bool pools = (GLLogicInstance::StaticInit(), GO3dObj::StaticInit(), true);
        (void)pools;
        // The manager is published through the global pointer before the object is constructed,
        // and TearDown withdraws it only after the object is gone.
        mpObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mpObjects.get();
        // The root's x runs from 3 to 5 over two seconds, so at 0.5 s it is 3 + 2 * 0.5 / 2 = 3.5.
        // The single event sits at 0.5 s. The expected positions, durations and event data in the
        // tests all derive from this line.
        LoadAnim(kWalk, Keys({{0, 3.0f, 5.0f}}, 2.0f), 2.0f, {{0.5f, kEventId, 0}});
        mpWalk = LoadCue(kWalk ^ kCueSalt, kWalk);
        romwriter::AnimTree shape = Shape(2, 0, 1.0f);
        // Maps the name to blender index 0, which is what lets mBlender find by name the same
        // blender that GetRootBlender() returns.
        shape.blenderNames = {{kBlenderName, 0}};
        RZAnimTree* tree = LoadTree(shape, kOwnTree);
        // A fatal failure here ends SetUp early, and GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(mHandler.InitializeFromResource(mHandler, tree));
        mInfo.animHandler = &mHandler;
        mInfo.hierarchy = mpSkeleton;
        mpObject.reset(new GO3dObj(0));
        // Both pointers refer to a fixture member that the object must not outlive or release, so
        // TearDown clears them before destroying the object.
        mpObject->sourceInfo = mpObject->ownSourceInfo = &mInfo;
        // Closes the loop: the object reaches the handler through its source info, and the handler
        // reaches the object through this back pointer.
        mHandler.SetObject(mpObject.get());
        mObject = mpObject->GetHandle();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        // Only the names are filled in, the other fields keep their defaults. With kCueName the
        // slots reach the fixture's Cue(0).
        mCue.muiNameCRC = kCueName;
        mBlender.muiNameCRC = kBlenderName;
    }

    void TearDown() override
    {
        // The handler is terminated while its object is still attached, and only then is the back
        // pointer cut.
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        // A test may have set kFlags3dOwnsHandler, but the handler is a member of the fixture.
        // Clearing the flags first means the object is not destroyed while marked as the handler's
        // owner.
        mpObject->flags3d = 0;
        mpObject->sourceInfo = mpObject->ownSourceInfo = nullptr;
        mpObject.reset();
        gpGameObjMgrPtr = nullptr;
        mpObjects.reset();
        // This is a static field that AnimCuePlay writes, so a value left here would carry over
        // into the next test.
        ANAnimCue::msuiAnimCueMsgEndVersion = AnimCuePlayParams::kDefaultWord;
        ANSlotTreeFixture::TearDown();
    }

    // Declared before mpObject, so that even by member destruction order, which is the reverse,
    // the object goes before its manager.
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
    // The word of the play record is expected to arrive in the static end message version, which
    // is checked right after the call.
    play.muiWord = 7;
    mpAPI->AnimCuePlay(mObject, nullptr, mCue, &play);
    EXPECT_EQ(ANAnimCue::msuiAnimCueMsgEndVersion, 7u);
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    // Two different handles are in play: the first query answers with the cue resource that was
    // requested, the second with the animation that this cue chose.
    EXPECT_EQ(mpAPI->AnimCueGetPlaying(mObject, nullptr, mCue), mpWalk->GetHandle());
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnim(mObject, nullptr, mCue), walk);
    // The last argument filters by resource type. No type or the animation type gives the
    // animation's CRC, while any mismatch gives kNo. The duration query below filters in the same
    // way but answers 0 on a mismatch.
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
    // The count covers both cues of the tree, although only one of them is playing.
    EXPECT_EQ(mpAPI->AnimationGetCount(mObject, nullptr), 2u);

    // Half a second into the two second animation the root has covered a quarter of the way from 3
    // to 5, hence 3.5.
    UpdateFrame(0.5f);
    EXPECT_NEAR(mpAPI->AnimCueGetTime(mObject, nullptr, mCue), 0.5f, kEps);
    EXPECT_NEAR(X(0), 3.5f, kEps);
    // Setting the time takes effect as the starting point of the next update: 1.5 + 0.1 = 1.6,
    // still short of the end at 2.
    mpAPI->AnimCueSetTime(mObject, nullptr, mCue, 1.5f);
    UpdateFrame(0.1f);
    EXPECT_NEAR(mpAPI->AnimCueGetTime(mObject, nullptr, mCue), 1.6f, kEps) << "the new time is played from";
    // Pausing is visible in the status at once, without an update in between, and releasing the
    // pause brings back the playing state.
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
    // NaN and infinity become the normal speed 1, a negative speed becomes 0, and an ordinary
    // value is kept. The 0.5 row has to stay last, because the check after the loop relies on the
    // cue being left at that speed.
    const Speed speeds[] = {{std::numeric_limits<float>::quiet_NaN(), 1.0f},
                            {-2.0f, 0.0f},
                            {std::numeric_limits<float>::infinity(), 1.0f},
                            {0.5f, 0.5f}};
    for (const Speed& s : speeds) {
        mpAPI->AnimCueSetSpeed(mObject, nullptr, mCue, s.given);
        EXPECT_EQ(mpAPI->AnimCueGetSpeed(mObject, nullptr, mCue), s.stored) << s.given;
    }
    // If this slot cleaned its argument as AnimCueSetSpeed does, NaN would turn into 1.0 and the
    // cue would read 1.0. It still reads 0.5, so the NaN went through unchanged and did not
    // replace the cue's speed.
    mpAPI->AnimCueAllSetSpeed(mObject, nullptr, mCue, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(mpAPI->AnimCueGetSpeed(mObject, nullptr, mCue), 0.5f) << "not made 1.0 on the way";

    // This scale is kept on the handler as a whole, apart from the speed of the single cue set
    // above.
    mpAPI->SetAllAnimSpeedScale(mObject, nullptr, 2.0f);
    EXPECT_EQ(mHandler.mfSpeed, 2.0f);
    mpAPI->AnimCueStop(mObject, nullptr, mCue);
    // The same status 1 is also the answer for a handle without an animated object, so the status
    // alone does not tell the two situations apart.
    EXPECT_EQ(mpAPI->AnimCueGetStatus(mObject, nullptr, mCue), 1u) << "a cue with nothing playing";
    EXPECT_EQ(mpAPI->AnimCueGetPlayingAnim(mObject, nullptr, mCue), kNoResourceHandle);
}

TEST_F(GLAPIAnimationTest, ANullPlayRecordPlaysNothingAndKeepsTheEndMessageVersion)
{
    // A recognisable value: if either call took a version from the missing record, the 9 would be
    // gone.
    ANAnimCue::msuiAnimCueMsgEndVersion = 9;
    EXPECT_EQ(mpAPI->AnimCuePlay(mObject, nullptr, mCue, nullptr), kNo);
    EXPECT_EQ(mpAPI->AnimCuePlayProc(mObject, nullptr, mCue, nullptr, 1), kNo);
    EXPECT_EQ(ANAnimCue::msuiAnimCueMsgEndVersion, 9u);
    // The cue's slot is still empty, so the refused calls did not leave a half-started animation
    // behind.
    EXPECT_EQ(Cue(0)->mpSlot, nullptr);
}

TEST_F(GLAPIAnimationTest, NewTargetsReachTheCuesProceduralWithTheirCount)
{
    // The recorder is put straight into the cue's slot, so target updates sent to the cue arrive
    // there without a procedural having been played first.
    auto* recorder = new ANTargetRecorder;
    Cue(0)->mpSlot = recorder;
    // Three records because the second row passes a count of 3. Only the first one gets an object,
    // and that is the 5 the recorder must report for both rows.
    AnimCueProcBoneTrack targets[3];
    targets[0].mTarget.muiObject = 5;
    // Wraps two slots of different signatures in one callable, so that the same checks run on
    // both.
    struct Row {
        const char* slot;
        std::function<void(const AnimCuePlayParams*)> call;
        unsigned int count;
    };
    // The plain slot takes no count and must deliver 1, while the Proc slot must pass on the 3 it
    // was given.
    const Row rows[] = {
        {"AnimCueUpdateTarget", [&](const AnimCuePlayParams* p) { mpAPI->AnimCueUpdateTarget(mObject, nullptr, mCue, p); },
         1},
        {"AnimCueUpdateTargetProc",
         [&](const AnimCuePlayParams* p) { mpAPI->AnimCueUpdateTargetProc(mObject, nullptr, mCue, p, 3); }, 3},
    };
    for (const Row& row : rows) {
        // Clearing the record makes the size check count this row's call alone.
        recorder->mCalls.clear();
        row.call(nullptr);
        EXPECT_TRUE(recorder->mCalls.empty()) << row.slot << ": no record, no call";
        row.call(targets);
        ASSERT_EQ(recorder->mCalls.size(), 1u) << row.slot;
        EXPECT_EQ(recorder->mCalls[0].muiCount, row.count) << row.slot;
        EXPECT_EQ(recorder->mCalls[0].muiObject, 5u) << row.slot;
    }
}

TEST_F(GLAPIAnimationTest, TheBlendersMasksModeAndFadeAreReadAndSet)
{
    unsigned int value = 0;
    // All these settings share one mode word: the update mask reads back in the low byte, the move
    // mask in the next byte, and the blend mode in bits of its own. None of them is shifted down
    // when read.
    ASSERT_TRUE(mpAPI->BlenderGetUpdateChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0xFFu);
    ASSERT_TRUE(mpAPI->BlenderGetMoveChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0xFF00u);
    ASSERT_TRUE(mpAPI->BlenderGetBlendMode(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, ANBlender::kMode1);

    // 0x600000 has two bits set and so names no single mode, and 0 names none at all. Both must be
    // refused without touching the stored mode.
    EXPECT_FALSE(mpAPI->BlenderSetBlendMode(mObject, nullptr, mBlender, 0x600000)) << "modes 1, 2 and 4 only";
    EXPECT_FALSE(mpAPI->BlenderSetBlendMode(mObject, nullptr, mBlender, 0));
    ASSERT_TRUE(mpAPI->BlenderGetBlendMode(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, ANBlender::kMode1) << "a refused mode changes nothing";
    // The extra 0x1234 lies outside the mode bits and must be dropped. If it were copied along,
    // the update mask would change from 0xFF to 0x34.
    EXPECT_TRUE(mpAPI->BlenderSetBlendMode(mObject, nullptr, mBlender, ANBlender::kMode2 | 0x1234));
    ASSERT_TRUE(mpAPI->BlenderGetBlendMode(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, ANBlender::kMode2);
    EXPECT_EQ(mHandler.GetRootBlender()->muiMode & ANBlender::kUpdateMask, 0xFFu) << "only the mode bits";

    // The masks are passed in at the position they occupy in the mode word, so the move mask takes
    // 0x200 and not 0x2.
    EXPECT_TRUE(mpAPI->BlenderSetUpdateChildren(mObject, nullptr, mBlender, 0x1));
    ASSERT_TRUE(mpAPI->BlenderGetUpdateChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0x1u);
    EXPECT_TRUE(mpAPI->BlenderSetMoveChildren(mObject, nullptr, mBlender, 0x200));
    ASSERT_TRUE(mpAPI->BlenderGetMoveChildren(mObject, nullptr, mBlender, value));
    EXPECT_EQ(value, 0x200u);

    // Fades to weight 0 in two seconds. In the state read back, mfTarget appears as mfEnd and
    // mfTime as mfDuration.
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
    // The weight falls from 1 to 0. At 0.5 s of 2 s, t is 0.25: linear gives 1 - 0.25, while
    // smooth uses 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625. At t = 0.5 the smooth curve gives
    // exactly 0.5. The last row has no duration, so there is no t to compute and the start value
    // stands.
    const Case cases[] = {
        {ANBlender::kFadeLinear, 2.0f, 0.5f, 1.0f - 0.25f},
        {0, 2.0f, 0.5f, 1.0f - 0.15625f},
        {0, 2.0f, 1.0f, 0.5f},
        {ANBlender::kFadeLinear, 0.0f, 0.0f, 1.0f},
    };
    ANBlender* blender = mHandler.GetRootBlender();
    for (const Case& c : cases) {
        // Swaps only the fade flags and keeps the mode and child masks in the same word. The
        // fields are written directly rather than through BlenderSetFade and an update, so each
        // case has exactly the elapsed time it names.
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
        // An exact match: the state carries the fade flags alone, without the mode or mask bits
        // that share the word.
        EXPECT_EQ(state.muiFlags, c.flags);
    }
}

TEST_F(GLAPIAnimationTest, UpdateFrequencySettingsAreCheckedStoredAndReadBack)
{
    UpdateFrequencyParams frequency;
    UpdateFrequencyCurve& visible = frequency.curves[0];
    // Near and middle are both 10 with far at 20, so the middle point is moved to (10 + 20) / 2 =
    // 15.
    visible.nearDistance = 10.0f;
    visible.middleDistance = 10.0f;
    visible.farDistance = 20.0f;
    visible.nearDelay = 0.0f;
    visible.farDelay = 0.0f;
    // A cut-off of 0 stands for no cut-off and is stored as FLT_MAX, while the 50 on the other
    // curve is kept as given.
    visible.cutOffDistance = 0.0f;
    frequency.curves[1].cutOffDistance = 50.0f;
    // Both flags are set beforehand, so that the checks below can see the call clear them.
    mInfo.updateFrequencyFlags = GO3dObjSourceInfo::kFrequencyDelays | GO3dObjSourceInfo::kFrequencyKept;
    mpAPI->UpdateFrequencySetParams(mObject, nullptr, frequency);
    UpdateFrequencyParams stored;
    mpAPI->UpdateFrequencyGetParams(mObject, nullptr, stored);
    EXPECT_EQ(stored.curves[0].middleDistance, 15.0f) << "a middle point not past the near one is put half way";
    EXPECT_EQ(stored.curves[0].cutOffDistance, FLT_MAX);
    EXPECT_EQ(stored.curves[1].cutOffDistance, 50.0f);
    EXPECT_EQ(mInfo.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyDelays, 0u) << "no delays at all";
    EXPECT_EQ(mInfo.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyKept, 0u);

    // One delay on either curve is enough to turn the delays flag back on. Here it is the second
    // curve, while the first still has none.
    frequency.curves[1].farDelay = 0.5f;
    mpAPI->UpdateFrequencySetParams(mObject, nullptr, frequency);
    EXPECT_NE(mInfo.updateFrequencyFlags & GO3dObjSourceInfo::kFrequencyDelays, 0u);

    // The three values land directly in the object's running update state, and bits 0x1 and 0x4 of
    // the flags are both set along with them.
    mpAPI->UpdateFrequencySetInitDelays(mObject, nullptr, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(mInfo.updateFrequency.mfDelayA, 1.0f);
    EXPECT_EQ(mInfo.updateFrequency.mfDelayB, 2.0f);
    EXPECT_EQ(mInfo.updateFrequency.mfLastDistance, 3.0f);
    EXPECT_EQ(mInfo.updateFrequencyFlags & 0x5u, 0x5u);

    // The distance is stored as the limit, and the last argument switches the only-when-visible
    // flag, on with 1 and off with 0.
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
    // Nothing is playing yet: the pose is computed from the resource alone. The root stands at its
    // first key, x = 3, and bone 2 lies two bone lengths further along x. The unit axes show that
    // the chain is not rotated.
    EXPECT_NEAR(position.x, 3.0f + 2.0f * kBoneLength, kEps) << "the root at its first key, the chain after it";
    EXPECT_NEAR(x.x, 1.0f, kEps);
    EXPECT_NEAR(z.z, 1.0f, kEps);
    // Each output pointer may be null, and the call still reports success for a valid bone.
    EXPECT_TRUE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, 0, walk, nullptr, nullptr, nullptr, nullptr));
    // kBones is one past the last valid index.
    EXPECT_FALSE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, kBones, walk, &x, &y, &z, &position));
    EXPECT_FALSE(mpAPI->AnimGetBoneFirstFramePosition(mObject, nullptr, 0, mpWalk->GetHandle(), &x, &y, &z, &position))
        << "a cue resource is no animation";
    // The pose is built in the shared work buffer, which must be empty again after successful and
    // refused calls alike.
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u) << "the temporary pose went back";

    const AnimCuePlayParams play = Request(mpWalk);
    mpAPI->AnimCuePlay(mObject, nullptr, mCue, &play);
    UpdateFrame(0.1f);
    // Having a handler through the source info is not enough for this slot. It answers only once
    // the object carries the kFlags3dOwnsHandler flag, which TearDown removes again.
    EXPECT_FALSE(mpAPI->WasBoneUsedThisFrame(mObject, nullptr, 0)) << "not an animated object";
    mpObject->flags3d |= GO3dObjBC::kFlags3dOwnsHandler;
    EXPECT_TRUE(mpAPI->WasBoneUsedThisFrame(mObject, nullptr, 0));
    EXPECT_FALSE(mpAPI->WasBoneUsedThisFrame(mObject, nullptr, kBones));
}

TEST_F(GLAPIAnimationTest, AnAnimationTellsItsDurationEventsAndCueAnimations)
{
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    EXPECT_EQ(mpAPI->AnimationGetDuration(walk), 2.0f);
    // One event was loaded, so index 0 is valid and index 1 is already out of range.
    ASSERT_EQ(mpAPI->GetAnimEventCount(walk), 1u);
    AnimEvent_MsgData event{};
    ASSERT_TRUE(mpAPI->GetAnimEvent(walk, 0, event));
    EXPECT_EQ(event.muiAnim, walk);
    EXPECT_EQ(event.muiId, kEventId);
    EXPECT_EQ(event.mfTime, 0.5f);
    EXPECT_FALSE(mpAPI->GetAnimEvent(walk, 1, event)) << "index = count";
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnimsCount(mpWalk->GetHandle()), 1u);
    ResourceHandle anims[2] = {kNoResourceHandle, kNoResourceHandle};
    // The capacity is 2 but the return value is the number written, 1.
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnims(mpWalk->GetHandle(), 2, anims), 1u);
    EXPECT_EQ(anims[0], walk);
}

// Handles that designate no animated 3D object, and resources of another
// type or none, answer every slot's default and change nothing.
TEST_F(GLAPIAnimationTest, WithoutAnAnimated3dObjectEverySlotAnswersItsDefault)
{
    // Three ways to miss: no object at all, a game object that is not 3D, and a 3D object without
    // a source info and so without an animation handler.
    GOGameObj plain(0, GAMEOBJ_BASE);
    GO3dObj bare(0);
    const GameObjHandle handles[] = {kNoGameObjHandle, plain.GetHandle(), bare.GetHandle()};
    const ResourceHandle walk = Find<RZResource>(CM_RESOURCE_HANIM, kWalk)->GetHandle();
    AnimCuePlayParams play = Request(mpWalk);
    play.muiWord = 6;
    for (GameObjHandle h : handles) {
        unsigned int value = 0xABCD;
        // Set again for each handle, because the bare 3D object replaces it with 6 even though its
        // play request fails.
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
        // The nines are a marker. After a refused query they must still be there, since this slot
        // writes its output only on success.
        BUVector3 position(9, 9, 9);
        EXPECT_FALSE(mpAPI->AnimCueGetMoveBoneFinalPosition(h, nullptr, mCue, &position, nullptr));
        EXPECT_EQ(position.x, 9.0f) << "left untouched";
        EXPECT_FALSE(mpAPI->BlenderGetUpdateChildren(h, nullptr, mBlender, value));
        EXPECT_FALSE(mpAPI->BlenderGetMoveChildren(h, nullptr, mBlender, value));
        EXPECT_FALSE(mpAPI->BlenderGetBlendMode(h, nullptr, mBlender, value));
        // The three failed blender reads above share this variable, and none of them may have
        // written to it.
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
        // These slots return nothing, so what is checked is that they come back without effect.
        // The look at Cue(0) after the loop confirms that the fixture's own object was not reached
        // instead.
        mpAPI->AnimCueStop(h, nullptr, mCue);
        mpAPI->AnimCueSetSpeed(h, nullptr, mCue, 2.0f);
        mpAPI->MorphsReset(h, nullptr);
        mpAPI->RagdollExitWithAnim(h, nullptr, mCue, &play);
        mpAPI->AnimCueUpdateTarget(h, nullptr, mCue, &play);
        mpAPI->AnimCueUpdateTargetProc(h, nullptr, mCue, &play, 2);
        UpdateFrequencyParams frequency;
        frequency.curves[0].nearDelay = 7.0f;
        mpAPI->UpdateFrequencyGetParams(h, nullptr, frequency);
        EXPECT_EQ(frequency.curves[0].nearDelay, 7.0f) << "untouched";
    }
    EXPECT_EQ(Cue(0)->mpSlot, nullptr);

    // Resources: none, or of another type.
    const ResourceHandle resources[] = {kNoResourceHandle, mpWalk->GetHandle()};
    // The cue handle is a valid resource, only of the wrong type for slots that expect an
    // animation.
    for (ResourceHandle r : resources) {
        EXPECT_EQ(mpAPI->AnimationGetDuration(r), 0.0f);
        EXPECT_EQ(mpAPI->GetAnimEventCount(r), 0u);
        AnimEvent_MsgData event{};
        EXPECT_FALSE(mpAPI->GetAnimEvent(r, 0, event));
        BUVector3 position(9, 9, 9);
        BUVector4 rotation(9, 9, 9, 9);
        // Unlike the per-object query above, this one writes zeros to its outputs before it fails,
        // so a caller cannot count on old values surviving.
        EXPECT_FALSE(mpAPI->AnimationGetMoveBoneFinalPosition(r, &position, &rotation));
        EXPECT_EQ(position.x, 0.0f) << "the outputs are cleared first";
        EXPECT_EQ(rotation.w, 0.0f);
    }
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnimsCount(walk), 0u) << "an animation is no cue";
    ResourceHandle anims[1] = {kNoResourceHandle};
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnims(walk, 1, anims), 0u);
    // With a valid cue but no array to fill, the count is 0, even though the cue does have an
    // animation.
    EXPECT_EQ(mpAPI->AnimCueResourceGetAnims(mpWalk->GetHandle(), 1, nullptr), 0u);
}

// Game logic of the fixture object: message 131 runs the test's answer.
class UserLogic : public GOLogicStandIn::Hooks {
public:
    // Only message 131 with an answer installed has an effect; everything else is swallowed with
    // the same return value 0. The payload is viewed as the full record, but it may be the short
    // form, so an answer has to look at the header size before using later fields.
    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        if (id == AnimCueProcUser_MsgData::kMessage && mAnswer)
            mAnswer(*static_cast<AnimCueProcUser_MsgData*>(payload));
        return 0;
    }

    // Empty until a test installs its answer. The tests' lambdas capture locals by reference, so
    // they may run only while the test body is active.
    std::function<void(AnimCueProcUser_MsgData&)> mAnswer;
};

// Adds game logic to the object, so that slots can be called from where game code would call them.
// PlayUser puts a user procedural on the cue, UpdateFrame makes it send its message to the
// object's logic, the hook runs mAnswer, and the answer calls the slots on the message. Within an
// answer, the bone table is built first, bones are read and written next, and
// AnimProcUserTerminate ends the work.
class GLAPIAnimationUserTest : public GLAPIAnimationTest {
protected:
    using Get = decltype(APIAnimation::AnimProcUserGetLocalMat);
    using Engine = BUMatrix (*)(ANProceduralUser&, unsigned int);
    // Pairs a reading slot with the engine method it should agree with, so the expected matrix
    // comes from the procedural itself.
    struct GetCase {
        const char* name;
        Get slot;
        Engine engine;
    };
    // The setting slots share the signature of the getters, hence the same pointer type. What was
    // set is read back in the same space.
    struct SetCase {
        const char* name;
        Get slot;
        Engine readBack;
    };

    static constexpr unsigned int kBone = 2;
    // Fills outputs before a call, to show whether the slot wrote them or left them alone.
    static constexpr float kUnset = 9.0f;

    void SetUp() override
    {
        GLAPIAnimationTest::SetUp();
        // The hooks are installed before the logic instance exists, and after the base SetUp,
        // which creates the object that receives it.
        GOLogicStandIn::SetHooks(&mLogic);
        mpObject->AddLogicInstance(new GLLogicInstance);
    }

    // The object and its logic go while the hooks still take the logic's calls.
    void TearDown() override
    {
        GLAPIAnimationTest::TearDown();
        GOLogicStandIn::SetHooks(nullptr);
    }

    // A user procedural on the fixture's cue, played through the table.
    void PlayUser(uint32_t messageId)
    {
        AnimCueProcUser record;
        record.muiMessageId = messageId;
        mpAPI->AnimCuePlayProc(mObject, nullptr, mCue, &record, 1);
        // A fatal assertion in a helper leaves only the helper, so the calling test would go on
        // after a failure here.
        ASSERT_NE(Cue(0)->mpSlot, nullptr);
        ASSERT_EQ(Cue(0)->mpSlot->GetType(), ANIMTYPE_PROC_USER);
    }

    void InitTable(AnimCueProcUser_MsgData& message)
    {
        // Lists the bones the answer works on. Reads of a bone give its real transform only after
        // this call; before it they answer identity.
        unsigned int bones[] = {0, 1, kBone};
        mpAPI->AnimProcUserInit(message, bones, 3);
    }

    std::vector<GetCase> Gets() const
    {
        return {
            {"local", mpAPI->AnimProcUserGetLocalMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetLocalMat(b); }},
            {"local model", mpAPI->AnimProcUserGetLocalModelMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetLocalModelMat(b); }},
            {"object space", mpAPI->AnimProcUserGetObjSpaceMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetObjSpaceMat(b); }},
            {"object space model", mpAPI->AnimProcUserGetObjSpaceModelMat,
             [](ANProceduralUser& u, unsigned int b) {
                 // This engine method returns its matrix through an output parameter, so the
                 // lambda adapts it to the form the other cases use.
                 BUMatrix m;
                 u.UserGetObjSpaceModelMat(b, m);
                 return m;
             }},
            {"world", mpAPI->AnimProcUserGetWorldMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetWorldMat(b); }},
            {"world inverse", mpAPI->AnimProcUserGetWorldInvMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetWorldInvMat(b); }},
        };
    }

    std::vector<SetCase> Sets() const
    {
        return {
            {"local", mpAPI->AnimProcUserSetLocalMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetLocalMat(b); }},
            {"object space", mpAPI->AnimProcUserSetObjSpaceMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetObjSpaceMat(b); }},
            {"world", mpAPI->AnimProcUserSetWorldMat,
             [](ANProceduralUser& u, unsigned int b) { return u.UserGetWorldMat(b); }},
        };
    }

    static BUMatrix3 Filled(float value)
    {
        BUMatrix3 m;
        for (auto& row : m.m)
            for (float& v : row)
                v = value;
        return m;
    }

    // The slot's rotation and position are the matrix's rows.
    static void ExpectRows(const BUMatrix& expected, const BUMatrix3& rotation, const BUVector3& position,
                           const char* name)
    {
        // Rows 0 to 2 hold the rotation and row 3 the position. The comparison is exact because
        // both sides carry the same values, without a second calculation.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rotation.m[r][c], expected.m[r][c]) << name << " " << r << c;
        EXPECT_EQ(position, expected.GetRow(3)) << name;
    }

    UserLogic mLogic;
};

TEST_F(GLAPIAnimationUserTest, GameCodeReadsAndWritesBonesThroughTheUserSlots)
{
    PlayUser(0);
    int answered = 0;
    bool write = false;
    // A quarter turn about z.
    BUMatrix3 quarter = Filled(0.0f);
    // As rows, the x axis becomes (0, 1, 0), the y axis (-1, 0, 0), and z stays. The matrix is not
    // symmetric, so a slot that swapped rows and columns would be caught.
    quarter.m[0][1] = 1.0f;
    quarter.m[1][0] = -1.0f;
    quarter.m[2][2] = 1.0f;
    mLogic.mAnswer = [&](AnimCueProcUser_MsgData& message) {
        // Counts the answers, because the expectations inside the lambda would silently be skipped
        // if the message never came.
        ++answered;
        ANProceduralUser& user = *message.mpProcedural;
        InitTable(message);
        for (const GetCase& c : Gets()) {
            BUMatrix3 rotation = Filled(kUnset);
            BUVector3 position(kUnset, kUnset, kUnset);
            c.slot(message, kBone, &rotation, &position);
            ExpectRows(c.engine(user, kBone), rotation, position, c.name);
            // Both outputs may be left out.
            c.slot(message, kBone, nullptr, nullptr);
        }
        BUMatrix3 rotation = Filled(kUnset);
        BUVector3 position(kUnset, kUnset, kUnset);
        // Bone 2 is one bone length from its parent but two from the object's origin, which tells
        // the local slot apart from the object space one.
        mpAPI->AnimProcUserGetLocalMat(message, kBone, &rotation, &position);
        EXPECT_EQ(position, BUVector3(kBoneLength, 0, 0)) << "the bone as the pose has it";
        mpAPI->AnimProcUserGetObjSpaceMat(message, kBone, &rotation, &position);
        EXPECT_EQ(position, BUVector3(2 * kBoneLength, 0, 0));

        for (const SetCase& c : Sets()) {
            BUMatrix3 turned = quarter;
            BUVector3 moved(5, 6, 7);
            c.slot(message, kBone, &turned, &moved);
            ExpectRows(c.readBack(user, kBone), quarter, moved, c.name);
        }
        // Runs after the loop, so that it overrides the (5, 6, 7) of the last case. The pose check
        // after the second update then looks for x = 4.
        BUMatrix3 straight;
        straight.SetIdentity();
        BUVector3 local(4, 0, 0);
        mpAPI->AnimProcUserSetLocalMat(message, kBone, &straight, &local);
        // The flag is captured by reference: false in the first update, which drops the edits, and
        // true in the second, which puts them into the pose.
        mpAPI->AnimProcUserTerminate(message, write);
    };
    UpdateFrame(0.1f);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(X(kBone), kBoneLength) << "ended without writing: the pose stays";
    write = true;
    UpdateFrame(0.1f);
    EXPECT_EQ(answered, 2);
    EXPECT_NEAR(X(kBone), 4.0f, kEps) << "the bone game code set replaces the animation's";
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

// Sent without a message id, the message is the short form, which holds the
// procedural earlier: the slots find it there.
TEST_F(GLAPIAnimationUserTest, TheShortMessageReachesItsProceduralToo)
{
    PlayUser(ANProceduralUser::kShortMessage);
    int answered = 0;
    mLogic.mAnswer = [&](AnimCueProcUser_MsgData& message) {
        ++answered;
        // Checked before the cast below. In the short form the procedural lies at another offset,
        // so message.mpProcedural must not be read here.
        ASSERT_EQ(message.mHeader.muiSize, sizeof(AnimCueProcUserShort_MsgData));
        ANProceduralUser& user = *reinterpret_cast<AnimCueProcUserShort_MsgData&>(message).mpProcedural;
        InitTable(message);
        BUMatrix3 rotation = Filled(kUnset);
        BUVector3 position(kUnset, kUnset, kUnset);
        mpAPI->AnimProcUserGetObjSpaceMat(message, kBone, &rotation, &position);
        ExpectRows(user.UserGetObjSpaceMat(kBone), rotation, position, "object space");
        EXPECT_EQ(position, BUVector3(2 * kBoneLength, 0, 0));
        BUVector3 local(4, 0, 0);
        // Without a rotation, the position alone is set.
        mpAPI->AnimProcUserSetLocalMat(message, kBone, nullptr, &local);
        mpAPI->AnimProcUserTerminate(message, true);
    };
    UpdateFrame(0.1f);
    EXPECT_EQ(answered, 1);
    EXPECT_NEAR(X(kBone), 4.0f, kEps);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

// A record that names no procedural, or is no message 131, and a bone list
// that is not given: every user slot does nothing and leaves its outputs.
TEST_F(GLAPIAnimationUserTest, WithoutAProceduralTheUserSlotsDoNothing)
{
    PlayUser(0);
    int answered = 0;
    mLogic.mAnswer = [&](AnimCueProcUser_MsgData& message) {
        ++answered;
        ANProceduralUser& user = *message.mpProcedural;
        // The count says 3 but the list is null, so no table is built. The read that follows still
        // writes its outputs, replacing the marker with the zero position of an identity matrix.
        mpAPI->AnimProcUserInit(message, nullptr, 3);
        BUMatrix3 rotation = Filled(kUnset);
        BUVector3 position(kUnset, kUnset, kUnset);
        mpAPI->AnimProcUserGetObjSpaceMat(message, kBone, &rotation, &position);
        EXPECT_EQ(position, BUVector3(0, 0, 0)) << "no table yet: the engine answers identity";
        InitTable(message);
        const BUMatrix before = user.UserGetObjSpaceMat(kBone);

        // Each copy of the live message is broken in a single way. The second and third still hold
        // the real procedural's pointer, so a slot that skipped the tag or size check would reach
        // it and change the bone.
        AnimCueProcUser_MsgData none = message;
        none.mpProcedural = nullptr;
        AnimCueProcUser_MsgData other = message;
        other.mHeader = AnimRecordHeader{ANRecordTag::kCueGet, sizeof(AnimCueProcUser_MsgData)};
        AnimCueProcUser_MsgData cut = message;
        // The size covers the header alone, so the record claims to end before the procedural
        // field, although the pointer is physically there.
        cut.mHeader.muiSize = sizeof(AnimRecordHeader);
        struct Bad {
            const char* name;
            AnimCueProcUser_MsgData* record;
        };
        const Bad bad[] = {{"no procedural", &none}, {"another record", &other}, {"a cut record", &cut}};
        for (const Bad& b : bad) {
            mpAPI->AnimProcUserInit(*b.record, nullptr, 0);
            for (const GetCase& c : Gets()) {
                rotation = Filled(kUnset);
                position = BUVector3(kUnset, kUnset, kUnset);
                c.slot(*b.record, kBone, &rotation, &position);
                // One element of the rotation stands for the whole matrix, which was filled with
                // the same marker.
                EXPECT_EQ(rotation.m[1][1], kUnset) << b.name << " " << c.name;
                EXPECT_EQ(position, BUVector3(kUnset, kUnset, kUnset)) << b.name << " " << c.name;
            }
            for (const SetCase& c : Sets()) {
                BUVector3 moved(5, 6, 7);
                c.slot(*b.record, kBone, nullptr, &moved);
            }
            // Asks for the edits to be written, but through a broken record this must not end the
            // real procedural, which is still read below.
            mpAPI->AnimProcUserTerminate(*b.record, true);
        }
        // Compares with the position taken before the loop. Any setting slot that got through
        // would have moved the bone towards (5, 6, 7).
        EXPECT_EQ(user.UserGetObjSpaceMat(kBone).GetRow(3), before.GetRow(3)) << "nothing was set";
        // The intact message ends the work properly without writing, so the pose keeps its bone
        // length and the work buffer is empty afterwards.
        mpAPI->AnimProcUserTerminate(message, false);
    };
    UpdateFrame(0.1f);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(X(kBone), kBoneLength);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

} // namespace

} // namespace GLAPIAnimationTest_cpp
