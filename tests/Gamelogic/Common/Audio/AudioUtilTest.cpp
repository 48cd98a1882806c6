/*
 * Drives the audio utilities and compares the calls that reach the audio layer, recorded as text,
 * with exact expected lists. Posts, positions, variables, stops and states are read from Trace,
 * audio-object keys and reverb flags from mCalls, and voice-over lines from TakeVOLines. Calls go
 * in directly or through action records laid out as plain words, whose first word Record fills
 * with the size. Some cases first set shared static state, such as the player's hero or the random
 * seed, because the utilities read it instead of taking it as an argument.
 */
#include "Gamelogic/Common/Audio/AudioUtil.h"

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "GameAudioFixture.h"
#include "Gamelogic/Common/Audio/AudioActionArgs.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace AudioUtilTest_cpp {

namespace {

constexpr uint32_t kEvent = 0xE0000001;
constexpr uint32_t kFirstGrunt = 0x6101;
constexpr uint32_t kSecondGrunt = 0x6102;

class AudioUtilTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        // The handle is for calls that take the resource itself; calls by name and action records
        // use kEvent instead.
        mhEvent = AddEvent(kEvent);
        mObject = Named(0xAC7);
    }

    template <class Args>
    static const Args& Record(std::vector<uint32_t>& words)
    {
        // The size covers the whole record including this word: seven words give 28. The returned
        // reference points into the vector, so later writes to the words show through it, and
        // growing the vector would leave it dangling.
        words[0] = static_cast<uint32_t>(words.size() * sizeof(uint32_t));
        return *reinterpret_cast<const Args*>(words.data());
    }

    ResourceHandle mhEvent = kNoResourceHandle;
    GOGameObj* mObject = nullptr;
};

} // namespace

// Each refused call lacks one thing: the event, the object, a known name, the position, and last a
// living object, whose handle is still the same one. The empty trace shows that a refusal happens
// before anything reaches the audio layer.
TEST_F(AudioUtilTest, TriggersRefuseMissingObjectsEventsAndPositions)
{
    const GameObjHandle object = mObject->GetHandle();
    EXPECT_EQ(AudioUtil::TriggerAudioEvent(kNoResourceHandle, object, 255, kNoGameObjHandle, 0), kInvalidAudioHandle);
    EXPECT_EQ(AudioUtil::TriggerAudioEvent(mhEvent, kNoGameObjHandle, 255, kNoGameObjHandle, 0), kInvalidAudioHandle);
    EXPECT_EQ(AudioUtil::TriggerAudioEventByName(0x1234, object, 255), kInvalidAudioHandle);
    EXPECT_EQ(AudioUtil::TriggerAudioEvent(mhEvent, nullptr, nullptr, kNoGameObjHandle, 0), kInvalidAudioHandle);
    mObject->flags |= GOGameObj::kFlagKilled;
    EXPECT_EQ(AudioUtil::TriggerAudioEvent(mhEvent, object, 255, kNoGameObjHandle, 0), kInvalidAudioHandle);
    EXPECT_TRUE(Trace().empty());

    // At a position without an orientation: facing up.
    const BXVector3 position(1.0f, 2.0f, 3.0f);
    // Refused calls use up no sound number, so this is still the first. The position is set before
    // the post, and both go to ffffffff because no object is involved.
    EXPECT_EQ(AudioUtil::TriggerAudioEvent(mhEvent, &position, nullptr, kNoGameObjHandle, 4), SoundNumber(0));
    EXPECT_EQ(Trace(), (std::vector<std::string>{"pos ffffffff at 1,2,3 facing 0,1,0",
                                                 "post 10001 on ffffffff event e0000001 flags 4"}));
}

// Attached to the hero without a bone, a sound comes from the voice bone;
// any other object without a bone plays on the whole object.
TEST_F(AudioUtilTest, TheHeroWithoutABoneSpeaksFromItsVoiceBone)
{
    GOGameObj* hero = Named(0x4E20);
    PlayerData::smPlayerInfo.mhHero = hero->GetHandle();
    std::vector<uint32_t> words = {0, 0x112B6547, 1, kEvent, kNone, kNone, 1};
    const auto& args = Record<TriggerAudioEventActionArgs>(words);
    AudioUtil::TriggerAudioEvent(args, mObject->GetHandle());
    AudioUtil::TriggerAudioEvent(args, hero->GetHandle());
    // A named bone wins on the hero too.
    words[5] = kBoneName;
    // The record needs no rebuilding, since args refers to the same words and sees the new bone.
    // The three keys are therefore ff for the whole object, 7 for the voice bone and 3 for the
    // named bone.
    AudioUtil::TriggerAudioEvent(args, hero->GetHandle());
    EXPECT_EQ(mCalls, (std::vector<std::string>{"key ff", "key 7", "key 3"}));
}

// Types 0 and 9 are the two ends of the range and 10 is the first value past it. Type 4 is linear
// in its own right, while 10 and kNone become linear as the fallback.
TEST_F(AudioUtilTest, CurveTypesOutsideTheApiRangeAreLinear)
{
    const std::pair<uint32_t, ADAPICurveInterpolation> cases[] = {
        {0, AD_CURVE_LOG3},     {4, AD_CURVE_LINEAR},  {8, AD_CURVE_EXP3},
        {9, AD_CURVE_CONSTANT}, {10, AD_CURVE_LINEAR}, {kNone, AD_CURVE_LINEAR},
    };
    for (const auto& [type, curve] : cases)
        EXPECT_EQ(AudioUtil::FindCurveInterpolationType(type), curve) << type;
}

// Over many seeds: the second grunt is never scheduled without the first,
// and both chances are percentages.
TEST_F(AudioUtilTest, TheSecondGruntNeverComesWithoutTheFirst)
{
    struct Case {
        float first;
        float second;
        bool anyFirst;
        bool anySecond;
    };
    // A chance of 0 must never pass and one of 101 must pass on each seed. The first row therefore
    // pairs an impossible first grunt with a certain second and expects no line at all.
    const Case cases[] = {
        {0.0f, 101.0f, false, false},
        {101.0f, 0.0f, true, false},
        {50.0f, 101.0f, true, true},
        {101.0f, 101.0f, true, true},
    };
    // Only the start of a line is compared, since more text may follow the id.
    const std::string first = "vo " + Hex(kFirstGrunt);
    const std::string second = "vo " + Hex(kSecondGrunt);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        std::vector<uint32_t> words = {
            0, 0x7B136D4A, 1, kNone, kFirstGrunt, kSecondGrunt, Word(c.first), Word(c.second), kNone};
        const auto& args = Record<PlayGruntVOsActionArgs>(words);
        bool anyFirst = false;
        bool anySecond = false;
        // The fixed seeds 0 to 63 make the rolls repeatable and are enough for a chance of 50 to
        // pass at least once.
        for (uint32_t seed = 0; seed < 64; ++seed) {
            MathUtil::smRandGen.SetSeed(seed);
            AudioUtil::PlayGruntVOs(args, mObject->GetHandle());
            const std::vector<std::string> lines = TakeVOLines();
            ASSERT_LE(lines.size(), 2u);
            if (!lines.empty()) {
                // This catches a second grunt on its own: it would then be the first line and fail
                // the comparison.
                EXPECT_EQ(lines[0].substr(0, first.size()), first);
                anyFirst = true;
            }
            if (lines.size() == 2) {
                EXPECT_EQ(lines[1].substr(0, second.size()), second);
                anySecond = true;
            }
        }
        EXPECT_EQ(anyFirst, c.anyFirst);
        EXPECT_EQ(anySecond, c.anySecond);
    }
}

TEST_F(AudioUtilTest, ResetAllCuesClearsMusicThenAmbiancesThenEveryVoiceOver)
{
    GOGameObj* music = Make("MusicManager", {0, 0x4A5C, 1, 0x600D, 0, kNone, kNone, kNone, kNone, kNone});
    GOGameObj* speaker = Named(0x5EA);
    // A voice-over has to be waiting before the reset, or the empty list after it would prove
    // nothing.
    VOManager::ScheduleVO(VO(0x1234, speaker->GetHandle()));
    AudioUtil::ResetAllCues();
    EXPECT_TRUE(TakeVOLines().empty());
    // The cleared flag is already up when ResetAllCues returns; the state change is looked for
    // only after the flush.
    EXPECT_NE(MusicManager::smuiMyFlags & MusicManager::kFlagCleared, 0u);
    FlushAll();
    // The group goes to -1 once.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"state 600d ffffffff"}));
    // Trace keeps its earlier lines, so a size still at 1 means that this further update did not
    // set the group again.
    Send(music, MusicManager::kMsgUpdateState, nullptr);
    EXPECT_EQ(Trace().size(), 1u);
}

// The older name forwards to the utilities while no test hooks take the
// calls: the third argument of a named trigger is the audio-object key.
TEST_F(AudioUtilTest, TheOlderNameForwardsToTheUtilities)
{
    const GameObjHandle object = mObject->GetHandle();
    // The returned number is passed on to StopSound below, which is why the stop line names 10001,
    // the sound just posted. The bone index appears as key 3, and the 255 given to the variable as
    // key ff.
    const uint32_t sound = AudioUtilStandIn::TriggerAudioEvent(kEvent, object, kBoneIndex);
    AudioUtilStandIn::SetAudioVariable(0x77, 0.5f, 1.0f, 4, object, 255);
    AudioUtilStandIn::StopSound(sound, 0.2f, 4);
    AudioUtil::SetReverbCollisionFlags(4);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"post 10001 on " + Hex(object) + " event e0000001 flags 0",
                                                 "rtpc " + Hex(object) + " id 77 = 0.5 over 1 curve 4",
                                                 "stop 10001 over 0.2 curve 4"}));
    EXPECT_EQ(mCalls, (std::vector<std::string>{"key 3", "key ff", "reverb flags 4"}));
}

} // namespace AudioUtilTest_cpp
