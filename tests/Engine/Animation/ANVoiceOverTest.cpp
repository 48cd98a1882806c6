// Voice-over on a handler: the audio layer's request lays a facial
// animation over the object's own animation in a wrapper tree, which stays
// until that animation has stopped; a fresh voice-over starts where its
// sound has got to, as the sound engine reports it.
#include <memory>

#include <gtest/gtest.h>

#include "host/host.h"

#include "../Audio2/ADTestAudioEvents.h"
#include "ANSlotTreeFixture.h"
#include "Engine/Animation/AnimType/ANAnimSlot.h"
#include "Engine/Animation/TreeStruct/ANAnimCue.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "support/audio/SoundEngineRecorder.h"

namespace ANVoiceOverTest_cpp {

namespace {

constexpr uint32_t kBase = 0xBA5;
constexpr uint32_t kVoice = 0x70C;
constexpr uint32_t kUnknownVoice = 0x70D;
constexpr uint32_t kEventId = 0x55;
constexpr uint32_t kPlayingId = 7;
constexpr uint32_t kFrame = 10;
constexpr unsigned int kVoiceCue = 1;
constexpr float kEps = 1e-3f;
// Each thread yield takes this long on the test's clock.
constexpr int64_t kYieldNs = 40000;

// Time moves only by sleeps and yields, so the wait for the sound engine is
// counted in yields.
class YieldingClock : public host::Clock {
public:
    int64_t Ticks() override { return mTicks; }
    void SleepFor(int64_t ns) override { mTicks += host::NsToTicks(ns); }
    void Yield() override { mTicks += host::NsToTicks(kYieldNs); }

private:
    int64_t mTicks = 0;
};

// Each test starts with the base animation playing in the handler's own tree and a clock that
// stands still, so results depend only on the UpdateFrame steps and on the position scripted for
// the sound.
class ANVoiceOverTest : public ANSlotTreeFixture {
protected:
    void SetUp() override
    {
        ANSlotTreeFixture::SetUp();
        // The base walks bone 0 along x; the voice-over moves bone 1 alone.
        mpBase = LoadMotion(kBase, {{0, 0.0f, 4.0f}}, 2.0f);
        // Bone 1 goes from 5 to 9 in one second, so x = 5 + 4t: 7 at 0.5 s and 7.8 at 0.7 s. The
        // base gains 2 a second on bone 0, so each bone shows which animation reached it.
        LoadAnim(kVoice, Keys({{1, 5.0f, 9.0f}}, 1.0f), 1.0f);
        BuildOwnTree(1);
        PlayOn(0, Request(mpBase));
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mAudio->SetFrame(kFrame);
        mEvent = mEvents.Add(kEventId);
        mpObject = new ADAudioObject(false);
        host::SetClock(std::make_shared<YieldingClock>());
    }

    void TearDown() override
    {
        host::SetClock(nullptr);
        // The manager is destroyed while the global pointer still holds its address and before the
        // events are cleared, so it never outlives the events its sounds use.
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        mEvents.Clear();
        SoundEngineRecorder::Reset();
        ANSlotTreeFixture::TearDown();
    }

    // Null without a voice-over tree. The slot is looked up on each call because a new play may
    // put another one in the cue.
    ANAnimSlot* VoiceSlot() const
    {
        ANTree* tree = mHandler.GetVoiceOverTree();
        return tree != nullptr ? tree->AnimCueGet(kVoiceCue)->mpSlot : nullptr;
    }

    // Ends a voice-over started by a direct play and lets its tree go.
    void EndVoiceOver()
    {
        // These two fields put the handler where a finished request would leave it: an animation
        // marked as playing that is no longer asked for. With the animation stopped as well, the
        // update that follows can drop the tree.
        mHandler.muiPlayingVOAnim = kVoice;
        mHandler.muiRequestedVOAnim = ANAnimationHandler::kNoVoiceOver;
        if (VoiceSlot() != nullptr)
            mHandler.GetVoiceOverTree()->AnimCueGet(kVoiceCue)->Stop(mHandler, true);
        UpdateFrame(kStep);
    }

    RZAnimationCue* mpBase = nullptr;
    ADTestAudioEvents mEvents;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    ResourceHandle mEvent = kNoResourceHandle;
    ADAudioObject* mpObject = nullptr;
};

TEST_F(ANVoiceOverTest, TheVoiceOverLaysItsBonesOverTheOwnAnimationUntilItStops)
{
    // The own animation gets a head start of 0.5 s, so the two animations stand at different times
    // and a mix-up between them would show.
    UpdateFrame(0.5f);
    mHandler.muiRequestedVOAnim = kVoice;
    UpdateFrame(0.5f);
    ASSERT_NE(mHandler.GetVoiceOverTree(), nullptr);
    EXPECT_EQ(&mHandler.GetTopTree(), mHandler.GetVoiceOverTree());
    EXPECT_EQ(mHandler.muiPlayingVOAnim, kVoice);
    // The base has run for 1.0 s at 2 units a second, the voice-over for 0.5 s, since the update
    // that starts it also advances it by the whole step.
    EXPECT_NEAR(X(0), 2.0f, kEps) << "the own animation goes on under the voice-over";
    EXPECT_NEAR(X(1), 7.0f, kEps) << "half way through the voice-over";

    // The event ends while its animation still plays: the tree stays.
    mHandler.muiRequestedVOAnim = ANAnimationHandler::kNoVoiceOver;
    UpdateFrame(0.2f);
    ASSERT_NE(mHandler.GetVoiceOverTree(), nullptr);
    EXPECT_NEAR(X(1), 7.8f, kEps);
    EXPECT_NEAR(X(0), 2.4f, kEps);
    // The voice-over is at 0.7 s of 1.0 s, so two more steps carry it past its end. The bound of
    // five makes a tree that stays fail the check below instead of looping for ever.
    for (int i = 0; i < 5 && mHandler.GetVoiceOverTree() != nullptr; ++i)
        UpdateFrame(0.2f);
    EXPECT_EQ(mHandler.GetVoiceOverTree(), nullptr) << "gone once its animation stopped";
    EXPECT_EQ(&mHandler.GetTopTree(), static_cast<ANTree*>(&mHandler));
    EXPECT_EQ(mHandler.muiPlayingVOAnim, ANAnimationHandler::kNoVoiceOver);
    // Measured from wherever the loop left bone 0, as the number of steps it took is not fixed:
    // 0.1 s adds 0.2.
    const float before = X(0);
    UpdateFrame(0.1f);
    EXPECT_NEAR(X(0), before + 0.2f, kEps) << "the own tree reaches the bones again";
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANVoiceOverTest, AnAnimationThatIsNotLoadedStartsNothing)
{
    mHandler.muiRequestedVOAnim = kUnknownVoice;
    UpdateFrame(0.1f);
    EXPECT_EQ(mHandler.GetVoiceOverTree(), nullptr);
    EXPECT_EQ(&mHandler.GetTopTree(), static_cast<ANTree*>(&mHandler));
}

TEST_F(ANVoiceOverTest, ACutsceneEndingUnderTheVoiceOverHandsItBackTheOwnTree)
{
    mHandler.muiRequestedVOAnim = kVoice;
    UpdateFrame(0.1f);
    ASSERT_NE(mHandler.GetVoiceOverTree(), nullptr);
    // Held across the cutscene: the wrapper blender stays the same object and only its child 0,
    // the tree under the voice-over, is exchanged.
    ANBlender* wrapper = mHandler.GetVoiceOverTree()->GetRootBlender();
    EXPECT_EQ(wrapper->mapChildren[0], mHandler.GetRootBlender());
    AnimCuePlayParams params;
    params.muiCue = Find<RZResource>(CM_RESOURCE_HANIM, kVoice)->GetHandle();
    mHandler.CutSceneStart(nullptr, params);
    EXPECT_EQ(&mHandler.GetTopTree(), mHandler.GetVoiceOverTree()) << "the voice-over stays on top";
    EXPECT_NE(wrapper->mapChildren[0], mHandler.GetRootBlender()) << "it wraps the cutscene";
    mHandler.CutSceneStop();
    EXPECT_EQ(wrapper->mapChildren[0], mHandler.GetRootBlender());
    UpdateFrame(0.1f);
    EXPECT_EQ(WorkBufferScope::Work().GetUsed(), 0u);
}

TEST_F(ANVoiceOverTest, AFreshVoiceOverStartsWhereItsSoundHasGot)
{
    struct Case {
        const char* name;
        uint32_t playingId;
        uint32_t postFrame;
        uint32_t flags;
        float storedPosition;
        uint32_t ms;
        uint32_t extrapolatedMs;
        unsigned failures;
        float startOffset;
        // Expected start in seconds: the start offset plus the position read, such as 0.1 + 0.4 in
        // the first case. In the second, 900 ms is cut to 300 + 500 = 800, giving 0.9.
        float time;
        unsigned asks;
    };
    const Case cases[] = {
        {"extrapolation within 500 ms of the plain position", kPlayingId, 3, 0, 0.0f, 300, 400, 0, 0.1f, 0.5f, 1},
        {"extrapolation capped at 500 ms past it", kPlayingId, 3, 0, 0.0f, 300, 900, 0, 0.1f, 0.9f, 1},
        {"the sound engine answers after two tries", kPlayingId, 3, 0, 0.0f, 200, 200, 2, 0.0f, 0.2f, 3},
        // 0.0001 s is two and a half yields: the try after the third yield is the last.
        {"a sound engine that never answers is waited for briefly", kPlayingId, 3, 0, 0.0f, 300, 300, 1000, 0.0f, 0.0f,
         4},
        {"an ended sound gives its duration", kPlayingId, 3, ADAudioHandle::kEndReported, 0.6f, 0, 0, 0, 0.1f, 0.7f, 0},
        {"a sound posted in the previous frame is not read", kPlayingId, kFrame - 1, 0, 0.0f, 300, 300, 0, 0.0f, 0.0f,
         0},
        {"a sound without a playing id is not read", 0, 3, 0, 0.0f, 300, 300, 0, 0.0f, 0.0f, 0},
        {"a sound barely started leaves the animation at its start", kPlayingId, 3, 0, 0.0f, 5, 5, 0, 0.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        // Clears the count of asks too, so each case counts from zero although they share one
        // playing id.
        SoundEngineRecorder::Reset();
        const AudioHandle audio = mAudio->GetNewAudioHandle(mpObject, mEvent, 1.0f, 0, nullptr);
        ASSERT_NE(audio, kInvalidAudioHandle);
        ADAudioHandle* sound = mAudio->ResolveHandle(audio);
        // The earlier plays (the start offset), then this one's duration.
        sound->AddDuration(c.startOffset);
        sound->AddDuration(c.storedPosition);
        sound->SetState(c.flags);
        // The playing id is set between the two SetFrame calls, so the sound counts as posted in
        // the case's frame and the voice-over is played in frame 10.
        mAudio->SetFrame(c.postFrame);
        if (c.playingId != 0)
            sound->SetPlayingId(c.playingId);
        mAudio->SetFrame(kFrame);
        SoundEngineRecorder::SetSourcePlayPosition(kPlayingId, c.extrapolatedMs, c.ms, c.failures);
        mHandler.AnimPlayVOAnimation(kVoice, audio);
        ANAnimSlot* slot = VoiceSlot();
        ASSERT_NE(slot, nullptr) << c.name;
        EXPECT_NEAR(slot->mfTime + slot->mfPendingTime, c.time, kEps) << c.name;
        EXPECT_EQ(SoundEngineRecorder::GetExtrapolatedAsks(kPlayingId), c.asks) << c.name;
        // A voice-over tree that exists already plays from the start.
        mHandler.AnimPlayVOAnimation(kVoice, audio);
        EXPECT_NEAR(VoiceSlot()->mfTime + VoiceSlot()->mfPendingTime, 0.0f, kEps) << c.name;
        // Without this the next case would find a tree already there and start at 0 whatever its
        // sound reports.
        EndVoiceOver();
        ASSERT_EQ(mHandler.GetVoiceOverTree(), nullptr) << c.name;
    }
}

} // namespace

} // namespace ANVoiceOverTest_cpp
