/*
 * Drives a variable sound and compares the audio calls it makes with an expected trace.
 * SetSFXData() supplies events, bone, parameter and owner; UpdateVariable() then turns values into
 * parameter calls, while Start() and Stop() post events or stop the sound. Whole traces are
 * compared, so a superfluous call fails a test just as a missing one does.
 */
#include "Gamelogic/Common/Audio/VariableSFX.h"

#include <gtest/gtest.h>

#include "GameAudioFixture.h"

namespace VariableSFXTest_cpp {

namespace {

constexpr uint32_t kStart = 0xE0000001;
constexpr uint32_t kStop = 0xE0000002;
constexpr uint32_t kParameter = 0x9A9;

class VariableSFXTest : public GameAudioFixture {
protected:
    void SetUp() override
    {
        GameAudioFixture::SetUp();
        AddEvent(kStart);
        AddEvent(kStop);
        mOwner = Named(0x0A1);
    }

    std::string Rtpc(float value) const
    {
        // The value here is the scaled one: an input of 0.5 is expected as 50.
        return "rtpc " + Hex(mOwner->GetHandle()) + " id 9a9 = " + Float(value) + " over 0 curve 9";
    }

    GOGameObj* mOwner = nullptr;
};

} // namespace

TEST_F(VariableSFXTest, TheValueIsClampedScaledAndSentOnlyWhenItChanges)
{
    VariableSFX sound;
    // Without data set there is no parameter or owner to send to, so the value is dropped.
    sound.UpdateVariable(0.5f);
    EXPECT_TRUE(Trace().empty());
    sound.SetSFXData(kStart, kStop, kBoneName, kParameter, mOwner->GetHandle());
    EXPECT_EQ(sound.GetKey(), kBoneIndex);
    // 0.5 sends 50 and its repeat nothing; -0.5 clamps to 0, which 0.0 repeats; 1.5 clamps to 100,
    // which 1.0 repeats. Six updates give three calls, because the comparison with the last value
    // comes after clamping.
    for (float value : {0.5f, 0.5f, -0.5f, 0.0f, 1.5f, 1.0f})
        sound.UpdateVariable(value);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Rtpc(50.0f), Rtpc(0.0f), Rtpc(100.0f)}));

    // A new parameter id forgets the last value; -1 keeps every field.
    sound.SetSFXData(VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, kParameter, kNoGameObjHandle);
    // 100 was also the last value sent, so only the forgotten state lets it through again.
    sound.UpdateVariable(1.0f);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{Rtpc(100.0f)}));
    EXPECT_EQ(sound.GetOwner(), mOwner->GetHandle());
    EXPECT_EQ(sound.GetStartEvent(), kStart);
}

TEST_F(VariableSFXTest, StartPlaysOnceWhileActiveAndStopUsesTheStopEventOrStopsTheSound)
{
    const std::string on = " on " + Hex(mOwner->GetHandle());
    VariableSFX sound;
    sound.SetSFXData(kStart, kStop, VariableSFX::kNone, VariableSFX::kNone, mOwner->GetHandle());
    sound.Start();
    // The first sound is still active, so this adds no post to the trace.
    sound.Start();
    EXPECT_EQ(sound.GetSound(), SoundNumber(0));
    sound.Stop();
    EXPECT_EQ(sound.GetSound(), kInvalidAudioHandle);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"post 10001" + on + " event e0000001 flags 0",
                                                     "post 10002" + on + " event e0000002 flags 0"}));

    VariableSFX plain;
    plain.SetSFXData(kStart, VariableSFX::kNone, VariableSFX::kNone, VariableSFX::kNone, mOwner->GetHandle());
    plain.Start();
    // Emptying the fixture's active sounds makes the first one count as ended.
    mActive.clear();
    // The sound has ended: a new start plays it again.
    plain.Start();
    // With no stop event the current sound, 10004, is stopped directly; 10003 is no longer held.
    plain.Stop();
    EXPECT_EQ(TakeTrace(),
              (std::vector<std::string>{"post 10003" + on + " event e0000001 flags 0",
                                        "post 10004" + on + " event e0000001 flags 0", "stop 10004 over 0 curve 9"}));
    // A killed owner plays nothing.
    mOwner->flags |= GOGameObj::kFlagKilled;
    plain.Start();
    EXPECT_EQ(plain.GetSound(), kInvalidAudioHandle);
    EXPECT_TRUE(Trace().empty());
}

} // namespace VariableSFXTest_cpp
