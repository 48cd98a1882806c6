// The hero's search of the pinned Saurian: the mash set up from the
// phase-1 block (a button index past the table uses the first button), the
// place by the focus object, the progress carried over to the next search
// and replayed as hits, success held at the maximum, the time-out reported
// while the mashing goes on, the animation speed following the press rate,
// and the leap onto the Saurian's back handing over the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "LeapGrabScript.h"
#include "SaurianPhase1Rig.h"

namespace Vantor_SaurianMashTest_cpp {

namespace {

using namespace saurianphase1;
using M = Vantor_SaurianMash;
using I = SaurianImmobilized;

// Mash presses on every such frame, so holding the button through 15 frames counts as 15 presses
// in one second, the rate the speed test relies on.
constexpr float kMashFrame = 1.0f / 15.0f;

class SaurianMashTest : public Phase1Rig {
protected:
    void SetUp() override
    {
        Phase1Rig::SetUp();
        // The scripted rays exist only inside the rig's life: created after its set-up and dropped
        // before its tear-down.
        mpRays = std::make_unique<leapgrabscript::ScriptedRays>();
    }
    void TearDown() override
    {
        mpRays.reset();
        Phase1Rig::TearDown();
    }
    // Activates the mash embedded in the boss, as the hero. A second call on the same object
    // returns the same instance, so whatever the first search left in it is still there.
    M& Start(GOGameObj* object)
    {
        RecordingSaurian& boss = Boss(object);
        M& mash = boss.mImmobilized.GetMash();
        mash.SetOwner(&boss, object->GetHandle());
        As(mpHero, [&] {
            LogicModuleEnabled_MsgData enabled{nullptr};
            mash.Activate(enabled);
        });
        return mash;
    }
    // Into place, then the move's end starts the search.
    void Search(M& mash)
    {
        // This step enters the move. The end message then has to name the move's animation, and it
        // only requests the search: the next step enters it.
        Step(mpHero, mash);
        sPlaying[Cue(Hero(), S::kHeroLayer)] = AnimName(M::kAnimMoveToSearch);
        AnimCueEnd_MsgData end;
        end.muiCue = AnimName(M::kAnimMoveToSearch);
        As(mpHero, [&] { EXPECT_EQ(mash.HandleAnimEnd(&end), 1u); });
        EXPECT_EQ(mash.GetNextState(0), static_cast<uint32_t>(M::STATE_SEARCH));
    }
    // Frames of the search with the mash button held down at each.
    void Mash(M& mash, int frames, bool press = true)
    {
        // Index 2 is fixed here and not read from the phase-1 block, so a test that sets another
        // button index cannot use this helper to mash.
        if (press)
            sDown = {S::MashInput(2)};
        for (int i = 0; i < frames; ++i)
            Step(mpHero, mash, kMashFrame);
        // Released again, so a plain Step after this helper counts no press.
        sDown.clear();
    }

    std::unique_ptr<leapgrabscript::ScriptedRays> mpRays;
};

TEST_F(SaurianMashTest, TheMashIsSetUpFromThePhaseOneBlock)
{
    struct Case {
        uint32_t button;
        // Index 4 is the first one past the table and 0xFFFFFFFF is the largest; both fall back to
        // input 79, the same as index 0.
        uint32_t input;
    } const cases[] = {{0, 79}, {1, 80}, {2, 53}, {3, 81}, {4, 79}, {0xFFFFFFFFu, 79}};
    GOGameObj* object = ReadyPhase1();
    for (const Case& c : cases) {
        // The block has to be written before Start, because activation is what sets the mash up
        // from it.
        SetP1(S::kP1MashButton, c.button);
        M& mash = Start(object);
        EXPECT_EQ(mash.GetMash().muiInput, c.input) << c.button;
    }
    const M& mash = Boss(object).mImmobilized.GetMash();
    EXPECT_EQ(mash.GetModuleType(), static_cast<uint32_t>(Vantor::VNMODULE_WEBRUSH));
    EXPECT_EQ(const_cast<M&>(mash).GetStateFlag(), 0x20u);
    EXPECT_EQ(mash.GetMash().mfMaximum, 4.0f);
    EXPECT_EQ(mash.GetMash().mfMinimum, 0.0f);
    EXPECT_EQ(mash.GetMash().mfSlowRate, 2.0f);
    EXPECT_EQ(mash.GetMash().mfFastRate, 6.0f);
    EXPECT_EQ(mash.GetMash().mfSlowSpeed, 0.0f);
    EXPECT_EQ(mash.GetMash().mfMediumSpeed, 0.2f);
    EXPECT_EQ(mash.GetMash().mfFastSpeed, 1.0f);
    EXPECT_FALSE(mash.GetMash().mbAnyInput);
    EXPECT_EQ(mash.GetNextState(0), static_cast<uint32_t>(M::STATE_MOVE_TO_SEARCH));
}

TEST_F(SaurianMashTest, TheHeroSearchesFromTheFocusObjectTurnedAtMostFiftyDegrees)
{
    struct Case {
        BXVector3 saurian;
        // From the closing object to the focus the line runs along +z. From the Saurian at x = 10
        // to the focus it runs along -x, 90 degrees off; cut to 50 that gives (-sin 50, 0, cos 50)
        // = (-0.77, 0, 0.64).
        const char* facing;
    } const cases[] = {
        {{0.0f, 0.0f, -10.0f}, "0.00 0.00 1.00"}, // in line behind the closing object: straight on
        {{10.0f, 0.0f, 0.0f}, "-0.77 0.00 0.64"}, // a right angle: 50 degrees only
    };
    GOGameObj* object = ReadyPhase1();
    Put(mpFocus->GetHandle(), {0.0f, 0.0f, 0.0f});
    Put(mpClosing->GetHandle(), {0.0f, 0.0f, -5.0f});
    M& mash = Start(object);
    for (const Case& c : cases) {
        // The Saurian is moved without a new Start: the facing is worked out from his position at
        // the time of the call.
        Put(object->GetHandle(), c.saurian);
        BXMatrix3 ori;
        BXVector3 pos;
        mash.GetWantedOriAndPos(ori, pos);
        EXPECT_EQ(Where(pos), "0.00 0.00 0.00");
        EXPECT_EQ(Where(ori.GetAt()), c.facing) << Where(c.saurian);
        EXPECT_EQ(Where(ori.GetUp()), "0.00 1.00 0.00");
    }
}

TEST_F(SaurianMashTest, ProgressCarriesOverAndIsReplayedAsHits)
{
    GOGameObj* object = ReadyPhase1();
    M& mash = Start(object);
    Search(mash);
    // About 2.7 seconds of mashing. The bounds below matter: between 2 and 3 there are exactly two
    // whole hits to replay.
    Mash(mash, 40);
    const float reached = mash.GetPreviousProgress();
    ASSERT_GT(reached, 2.0f);
    ASSERT_LT(reached, 3.0f);

    M& again = Start(object);
    EXPECT_EQ(again.GetPreviousProgress(), reached) << "kept until the search starts";
    Search(again);
    sPlays.clear();
    // No button is down, so this frame only enters the search, and the progress can be compared
    // exactly.
    Mash(again, 1, false);
    EXPECT_EQ(again.GetMash().mfProgress, reached) << "the search starts where the last one ended";
    EXPECT_EQ(again.GetPendingHits(), 2);
    EXPECT_EQ(sPlays, std::vector<std::string>({Hex(S::kHeroLayer) + " " + std::to_string(M::kAnimSearchLoop)}));
    sPlays.clear();
    Mash(again, 1, false);
    EXPECT_EQ(again.GetPendingHits(), 1) << "one hit played";
    ASSERT_EQ(sPlays.size(), 2u);
    // Either hero hit may be played, so the test reads which one it was and expects the prop's
    // animation of the same letter.
    const bool first = sPlays[0] == Hex(S::kHeroLayer) + " " + std::to_string(M::kAnimHeroHitA);
    EXPECT_EQ(sPlays[1], Hex(S::kObjectLayer) + " " + std::to_string(first ? M::kAnimPropHitA : M::kAnimPropHitB));
    // The hit ends: the loop again, then the next hit.
    AnimCueEnd_MsgData end;
    end.muiCue = AnimName(first ? M::kAnimHeroHitA : M::kAnimHeroHitB);
    As(mpHero, [&] { EXPECT_EQ(again.HandleAnimEnd(&end), 1u); });
    Mash(again, 2, false);
    EXPECT_EQ(again.GetPendingHits(), 0);
}

TEST_F(SaurianMashTest, SuccessAtTheMaximumIsHeldAndATimeOutKeepsTheMashGoing)
{
    GOGameObj* object = ReadyPhase1();
    // Long enough that no time-out can come first: 200 frames last only about 13 seconds.
    SetP1F(S::kP1PinnedTime, 100.0f);
    I& pinned = Boss(object).mImmobilized;
    M& mash = Start(object);
    Search(mash);
    int frames = 0;
    // The frame limit ends the loop if success never comes; the check after it then fails.
    while ((pinned.GetFlags() & I::kFlagSuccess) == 0 && frames < 200) {
        Mash(mash, 1);
        ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(mash.GetPreviousProgress(), 4.0f);
    Mash(mash, 10);
    EXPECT_EQ(mash.GetPreviousProgress(), 4.0f) << "held at the maximum";
    EXPECT_EQ(pinned.GetFlags() & I::kFlagTimeOut, 0);

    // Pinned for 3 s: past it the time-out is reported, the search goes on.
    SetP1F(S::kP1PinnedTime, 3.0f);
    // The new pinned time takes effect in the running search, and one step of 10 seconds is well
    // past it.
    Step(mpHero, mash, 10.0f);
    EXPECT_NE(pinned.GetFlags() & I::kFlagTimeOut, 0);
    EXPECT_EQ(mash.GetCurrentState(0), static_cast<uint32_t>(M::STATE_SEARCH));
    EXPECT_EQ(mash.GetNextState(0), BaseObject::kNoState);
    // The time-out alone changes no state; this flag is what sends the hero on to the leap.
    mash.SetFlag(M::kFlagLeave);
    Step(mpHero, mash);
    EXPECT_EQ(mash.GetNextState(0), static_cast<uint32_t>(M::STATE_LEAP_ATTACK));
}

TEST_F(SaurianMashTest, TheAnimationSpeedFollowsThePressRate)
{
    GOGameObj* object = ReadyPhase1();
    M& mash = Start(object);
    Search(mash);
    Mash(mash, 15);
    ASSERT_EQ(mash.GetMash().GetMashingInputBySec(), 15u);
    // At 15 presses a second the loop gains 1.5 over normal speed, while another animation gains
    // 0.5: 2.5 against 1.5.
    EXPECT_NEAR(sSpeeds.back(), 2.5f, 1e-5f) << "the search loop";
    // Another animation plays: it speeds up a third as much.
    sPlaying[Cue(Hero(), S::kHeroLayer)] = AnimName(M::kAnimHeroHitA);
    Mash(mash, 1);
    // Read back after the extra frame, so the expected speed uses the count the mash holds then
    // and not an assumed 15.
    const float rate = static_cast<float>(mash.GetMash().GetMashingInputBySec());
    EXPECT_NEAR(sSpeeds.back(), 1.0f + rate / 15.0f * 0.5f, 1e-5f);
}

TEST_F(SaurianMashTest, LeavingEarlySkipsTheSearchAndTheLeapOntoTheBackHandsOverTheWalk)
{
    GOGameObj* object = ReadyPhase1();
    RecordingSaurian& boss = Boss(object);
    M& mash = Start(object);
    // Enters the move first. The leave flag then leads from there to the leap, with no animation
    // end and no search.
    Step(mpHero, mash);
    mash.SetFlag(M::kFlagLeave);
    Step(mpHero, mash);
    EXPECT_EQ(mash.GetNextState(0), static_cast<uint32_t>(M::STATE_LEAP_ATTACK));
    // Set before the leap is entered, the flag is lost, so a request to leap onto the back counts
    // only once that state runs.
    mash.SetFlag(M::kFlagLeapOntoBack);
    Step(mpHero, mash);
    EXPECT_EQ(mash.GetFlags() & M::kFlagLeapOntoBack, 0) << "cleared on entering";
    // Empties the log, so the next check sees the messages of one step only.
    TakeLogicLog();
    Step(mpHero, mash);
    EXPECT_EQ(TakeLogicLog(), std::vector<std::string>()) << "waits for the immobilised move";
    mash.SetFlag(M::kFlagLeapOntoBack);
    Step(mpHero, mash);
    // The same step gives the walk the Saurian's handle and sends the hero the hand-over message;
    // other messages may stand beside it in the log.
    EXPECT_EQ(boss.mWalk.GetBossHandle(), object->GetHandle());
    const std::vector<std::string> log = TakeLogicLog();
    EXPECT_NE(std::find(log.begin(), log.end(), Msg("hero", Vantor::kMsgHandModule)), log.end());
}

} // namespace

} // namespace Vantor_SaurianMashTest_cpp
