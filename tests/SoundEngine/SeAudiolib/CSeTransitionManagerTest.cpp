/*
 * Runs timed value transitions inside a live engine and checks what their users are told. Fade()
 * hands the global manager a transition with a recording user, Frame() from the fixture advances
 * the audio clock, and each value reaches TransUpdateValue, where it is stored for the assertions.
 * One audio frame covers 4 ms here, so frame counts stand in for durations throughout. Users have
 * to outlive the transitions they are attached to, because stopping the engine gives unfinished
 * ones a last call; the fixture therefore owns the recorders and frees them only after the stop.
 */
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "SeEngineFixture.h"

namespace CSeTransitionManagerTest_cpp {

namespace {

// One call to the user. A tick of 0 marks a value given once g_pAudioMgr is null, since a live
// manager's tick is stored plus one.
struct Update {
    int32_t target;
    float value;
    bool done;
    uint32_t tick;
};

// Records every value a transition gives it, with the frame being rendered.
class RecordingUser : public ITransitionable {
public:
    void TransUpdateValue(int32_t target, float value, bool done) override
    {
        // Termination finishes transitions after the audio manager is gone.
        const uint32_t tick = g_pAudioMgr ? g_pAudioMgr->GetBufferTick() + 1 : 0;
        updates.push_back(Update{target, value, done, tick});
    }
    std::vector<Update> updates;
};

class CSeTransitionManagerTest : public SeEngineTest {
protected:
    // The users hear the last values at termination; their memory is in the
    // engine heap, so they go before the leak check.
    void TearDown() override
    {
        StopEngine();
        // Swapping with an empty vector also frees the vector's own buffer; clear() would keep
        // that capacity allocated into the leak check.
        std::vector<std::unique_ptr<RecordingUser>>().swap(mUsers);
        SeEngineTest::TearDown();
    }

    // A user that outlives the engine's termination.
    RecordingUser* NewUser() { return mUsers.emplace_back(std::make_unique<RecordingUser>()).get(); }

    // Adds a fade that is started at once. Without a user it makes a new one, which UserOf can
    // fetch from the transition. The result is null when the manager can neither add nor reuse an
    // entry; a user made for such a call simply stays in mUsers.
    CSeTransition* Fade(float from, float to, int32_t ms, SeCurveInterpolation curve = SeCurveInterpolation_Linear,
                        bool dB = false, bool reciprocal = false, TransitionTargets target = TransTarget_Volume,
                        RecordingUser* user = nullptr)
    {
        const TransitionParameters params{user ? user : NewUser(), target, from, to, ms, curve, dB, reciprocal};
        return g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
    }

    // Valid only while the transition lives and has a user, and only for users made as
    // RecordingUser. Tests that run a fade to its end fetch the user first, because the transition
    // leaves the list in the frame that reports done.
    static RecordingUser* UserOf(CSeTransition* transition)
    {
        return static_cast<RecordingUser*>(transition->m_UsersList[0]);
    }

    // Audio frames until the user is told done; 0 if it never is.
    uint32_t FramesUntilDone(RecordingUser* user, uint32_t limit)
    {
        // Only the latest update is examined, so a user already told done before the call would
        // give 1 at once. Callers start with a user whose fade is still open.
        for (uint32_t frame = 1; frame <= limit; ++frame) {
            Frame();
            if (!user->updates.empty() && user->updates.back().done)
                return frame;
        }
        return 0;
    }

    std::vector<std::unique_ptr<RecordingUser>> mUsers;
};

TEST_F(CSeTransitionManagerTest, DurationsCountQuarterFramesPerMillisecond)
{
    const struct {
        int32_t ms;
        // Durations round up to whole frames with a minimum of one: 5 ms is 1.25 frames and takes
        // 2, while 0 ms still takes 1 so that the user gets its final value.
        uint32_t frames;
    } cases[] = {{1000, 250}, {1, 1}, {4, 1}, {5, 2}, {0, 1}, {400, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        CSeTransition* fade = Fade(0.0f, 1.0f, c.ms);
        ASSERT_NE(fade, nullptr);
        RecordingUser* user = UserOf(fade);
        EXPECT_EQ(FramesUntilDone(user, 300), c.frames);
        EXPECT_EQ(user->updates.size(), c.frames);
        EXPECT_EQ(user->updates.back().value, 1.0f);
        EXPECT_EQ(user->updates.back().target, TransTarget_Volume);
        // The entry is gone in the same frame that reports done, so each case starts with an empty
        // list.
        EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 0u);
    }
}

TEST_F(CSeTransitionManagerTest, LinearFadeValuesPerFrame)
{
    RecordingUser* user = UserOf(Fade(2.0f, 12.0f, 40));
    ASSERT_EQ(FramesUntilDone(user, 20), 10u);
    const uint32_t first = user->updates[0].tick;
    // 40 ms are 10 frames and the range is 10, so each frame adds 1. The first update is already
    // one step in: k = 0 gives 3, k = 9 gives 12 with done set.
    for (uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(user->updates[k].tick, first + k);
        EXPECT_FLOAT_EQ(user->updates[k].value, 2.0f + static_cast<float>(k + 1));
        EXPECT_EQ(user->updates[k].done, k == 9);
    }
}

TEST_F(CSeTransitionManagerTest, ReciprocalCurveOfAFallingFade)
{
    // The curve is exchanged for its reciprocal only when the flag is set and the value does not
    // rise. Equal ends, as in the -3 to -3 row, count as falling. Linear and the two S-curves stay
    // as they are even then, and a rising Log1 is left alone.
    const struct {
        SeCurveInterpolation curve;
        float from;
        float to;
        bool reciprocal;
        SeCurveInterpolation used;
    } cases[] = {
        {SeCurveInterpolation_Linear, 0.0f, -20.0f, true, SeCurveInterpolation_Linear},
        {SeCurveInterpolation_Log1, 0.0f, -20.0f, true, SeCurveInterpolation_Exp1},
        {SeCurveInterpolation_SCurve, 0.0f, -20.0f, true, SeCurveInterpolation_SCurve},
        {SeCurveInterpolation_InvSCurve, 0.0f, -20.0f, true, SeCurveInterpolation_InvSCurve},
        {SeCurveInterpolation_Log3, 0.0f, -20.0f, true, SeCurveInterpolation_Exp3},
        {SeCurveInterpolation_Sine, -3.0f, -3.0f, true, SeCurveInterpolation_SineRecip},
        {SeCurveInterpolation_Log1, -20.0f, 0.0f, true, SeCurveInterpolation_Log1},
        {SeCurveInterpolation_Log1, 0.0f, -20.0f, false, SeCurveInterpolation_Log1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.curve});
        CSeTransition* fade = Fade(c.from, c.to, 100, c.curve, true, c.reciprocal);
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->m_eFadeCurve, c.used);
    }
}

TEST_F(CSeTransitionManagerTest, DecibelFadeInterpolatesGainsAndGivesDecibels)
{
    RecordingUser* user = UserOf(Fade(-96.3f, 0.0f, 16, SeCurveInterpolation_Linear, true));
    ASSERT_EQ(FramesUntilDone(user, 10), 4u);
    const float from = g_Interpol.m_tableDBtoReal.Get(-96.3f);
    const float to = g_Interpol.m_tableDBtoReal.Get(0.0f);
    // The ends are converted to gains, interpolated there, and each result is converted back. At k
    // = 0, t is 0.25 and the gain about 0.25, which is close to -12 dB; interpolating the decibels
    // themselves would give about -72.
    for (uint32_t k = 0; k < 4; ++k) {
        const float t = static_cast<float>(k + 1) / 4.0f;
        // The last frame uses the target gain itself instead of an interpolated one, which lets
        // the final value be compared exactly with 0 dB below.
        const float expected =
            k == 3 ? g_Interpol.RealTodB(to) : g_Interpol.RealTodB(g_Interpol.InterpolateNoCheck(t, from, to, 4));
        EXPECT_EQ(user->updates[k].value, expected) << k;
        // The same curve computed without the engine's tables, so an error shared by the tables
        // and the expected value above would still show. The tolerance covers the tables'
        // approximation.
        const double reference = 20.0 * std::log10(std::pow(10.0, -96.3 / 20.0) * (1.0 - t) + t);
        EXPECT_NEAR(user->updates[k].value, reference, 0.01) << k;
    }
    EXPECT_EQ(user->updates.back().value, 0.0f);
}

TEST_F(CSeTransitionManagerTest, PausingDelaysTheEndByThePausedFrames)
{
    CSeTransition* fade = Fade(0.0f, 1.0f, 160);
    RecordingUser* user = UserOf(fade);
    for (int i = 0; i < 10; ++i)
        Frame();
    g_pTransitionManager->Pause(fade);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(user->updates.size(), 10u);
    EXPECT_EQ(fade->m_eState, CSeTransition::Paused);
    g_pTransitionManager->Resume(fade);
    // 30 more frames of the fade's 40 remain, plus the 30 paused ones.
    EXPECT_EQ(FramesUntilDone(user, 100), 30u);
    EXPECT_EQ(user->updates.size(), 40u);
    // The first value after the pause is step 11 of 40, directly after step 10: the paused frames
    // cause no jump in the value.
    EXPECT_FLOAT_EQ(user->updates[10].value, 11.0f / 40.0f);
}

TEST_F(CSeTransitionManagerTest, PauseAndResumeBeforeAPassCancelEachOther)
{
    CSeTransition* fade = Fade(0.0f, 1.0f, 40);
    g_pTransitionManager->Pause(fade);
    // A pause is only requested here and takes effect in a later pass. Resuming before that pass
    // withdraws the request, a second resume changes nothing, and the fade still takes its full 10
    // frames.
    EXPECT_EQ(fade->m_eState, CSeTransition::ToPause);
    g_pTransitionManager->Resume(fade);
    EXPECT_EQ(fade->m_eState, CSeTransition::Running);
    g_pTransitionManager->Resume(fade);
    EXPECT_EQ(fade->m_eState, CSeTransition::Running);
    EXPECT_EQ(FramesUntilDone(UserOf(fade), 20), 10u);
}

TEST_F(CSeTransitionManagerTest, RetargetingKeepsTheShorterTimeOnlyForPlaybackTargets)
{
    // Each fade lasts 100 frames and is changed after 40, leaving 60. With Stop kept as target the
    // shorter of the remaining and the new time wins: 60 against 250 gives 60, 60 against 10 gives
    // 10. Volume, or a switch from Play to Stop, takes the whole new time.
    const struct {
        TransitionTargets first;
        TransitionTargets second;
        int32_t newMs;
        uint32_t framesAfterChange;
    } cases[] = {
        {TransTarget_Stop, TransTarget_Stop, 1000, 60}, // remaining 60 frames kept
        {TransTarget_Stop, TransTarget_Stop, 40, 10},   // the shorter new time
        {TransTarget_Volume, TransTarget_Volume, 1000, 250},
        {TransTarget_Play, TransTarget_Stop, 1000, 250}, // another target: the full new time
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newMs);
        CSeTransition* fade = Fade(0.0f, 1.0f, 400, SeCurveInterpolation_Linear, false, false, c.first);
        RecordingUser* user = UserOf(fade);
        for (int i = 0; i < 40; ++i)
            Frame();
        const float current = user->updates.back().value;
        g_pTransitionManager->ChangeParameter(fade, c.second, 5.0f, c.newMs, SeCurveInterpolation_Linear,
                                              SeValueMeaning_Default);
        // The new ramp begins at the value last given to the user, 0.4 here, so a change of target
        // makes no step.
        EXPECT_EQ(fade->m_fStartValue, current);
        EXPECT_EQ(FramesUntilDone(user, 300), c.framesAfterChange);
        EXPECT_EQ(user->updates.back().value, 5.0f);
        EXPECT_EQ(user->updates.back().target, c.second);
    }
}

TEST_F(CSeTransitionManagerTest, RetargetingAPausedFadePastItsEndEndsItAtOnce)
{
    CSeTransition* fade = Fade(0.0f, 1.0f, 40, SeCurveInterpolation_Linear, false, false, TransTarget_Stop);
    RecordingUser* user = UserOf(fade);
    Frame();
    g_pTransitionManager->Pause(fade);
    for (int i = 0; i < 20; ++i)
        Frame();
    // The pause is not yet credited to the fade at this point: 21 frames have passed since its
    // start and it lasts 10, so no time remains. As the target is still Stop, the 1000 ms asked
    // for shrink to nothing and the next frame after the resume ends it.
    g_pTransitionManager->ChangeParameter(fade, TransTarget_Stop, 0.0f, 1000, SeCurveInterpolation_Linear,
                                          SeValueMeaning_Default);
    g_pTransitionManager->Resume(fade);
    EXPECT_EQ(FramesUntilDone(user, 300), 1u);
}

TEST_F(CSeTransitionManagerTest, OffsetRetargetAddsOrMultipliesGains)
{
    CSeTransition* linear = Fade(0.0f, 2.0f, 40);
    g_pTransitionManager->ChangeParameter(linear, TransTarget_Volume, 3.0f, 40, SeCurveInterpolation_Linear,
                                          SeValueMeaning_Offset);
    // The offset is added to the old target, not to the current value: 2 + 3 = 5, although the
    // fade still stands at 0.
    EXPECT_EQ(linear->m_fTargetValue, 5.0f);
    CSeTransition* dB = Fade(0.0f, -6.0f, 40, SeCurveInterpolation_Linear, true);
    RecordingUser* user = UserOf(dB);
    g_pTransitionManager->ChangeParameter(dB, TransTarget_Volume, -6.0f, 40, SeCurveInterpolation_Linear,
                                          SeValueMeaning_Offset);
    ASSERT_EQ(FramesUntilDone(user, 20), 10u);
    // For a decibel fade the gains are multiplied, about 0.5 * 0.5 = 0.25, which the user hears as
    // -6 - 6 = -12 dB.
    EXPECT_NEAR(user->updates.back().value, -12.0f, 0.01);
}

TEST_F(CSeTransitionManagerTest, AFullListEndsItsMostAdvancedFadeAndReusesIt)
{
    std::vector<CSeTransition*> fades;
    // The list holds 255 fades. Durations run from 800 down to 788 ms, so every seventh fade,
    // starting at index 6, is the shortest with 197 frames.
    for (int i = 0; i < 255; ++i)
        fades.push_back(Fade(0.0f, 1.0f, 800 - 2 * (i % 7)));
    // Nothing has started: nothing can be taken.
    EXPECT_EQ(Fade(0.0f, 1.0f, 40), nullptr);
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 255u);
    for (int i = 0; i < 10; ++i)
        Frame();
    // The shortest fades (first of them: index 6) have the greatest ratio.
    RecordingUser* taken = UserOf(fades[6]);
    RecordingUser* newcomer = NewUser();
    CSeTransition* reused =
        Fade(0.0f, 7.0f, 40, SeCurveInterpolation_Linear, false, false, TransTarget_Pitch, newcomer);
    EXPECT_EQ(reused, fades[6]);
    EXPECT_TRUE(taken->updates.back().done);
    EXPECT_EQ(taken->updates.back().value, 1.0f);
    // Ten regular updates plus one final call with the target value: the displaced user is told
    // its fade is over, not just dropped.
    EXPECT_EQ(taken->updates.size(), 11u);
    ASSERT_EQ(reused->m_UsersList.Length(), 1u);
    EXPECT_EQ(UserOf(reused), newcomer);
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 255u);
    // The other lists are not touched; the state list is free.
    EXPECT_NE(fades[13]->m_UsersList.Length(), 0u);
    EXPECT_EQ(FramesUntilDone(newcomer, 20), 10u);
    EXPECT_EQ(newcomer->updates.back().target, TransTarget_Pitch);
}

TEST_F(CSeTransitionManagerTest, StateListIsSeparateAndRunsAfterFades)
{
    std::vector<int> order;
    struct OrderUser : ITransitionable {
        OrderUser(std::vector<int>& list, int tag) : order(list), id(tag) {}
        void TransUpdateValue(int32_t, float, bool) override { order.push_back(id); }
        std::vector<int>& order;
        int id;
    } state(order, 1), fade(order, 0);
    g_pTransitionManager->AddTransitionToList(
        TransitionParameters{&state, TransTarget_Volume, 0.0f, 1.0f, 4, SeCurveInterpolation_Linear, false, false},
        true, TC_State);
    g_pTransitionManager->AddTransitionToList(
        TransitionParameters{&fade, TransTarget_Volume, 0.0f, 1.0f, 4, SeCurveInterpolation_Linear, false, false}, true,
        TC_Fade);
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_State), 1u);
    // The state transition was added first, yet the fade is updated first. This frame also has to
    // end both, because their users live on the stack and a leftover transition would call them
    // during termination.
    Frame();
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_State), 0u);
}

TEST_F(CSeTransitionManagerTest, NotStartedTransitionWaitsIdle)
{
    RecordingUser* user = NewUser();
    CSeTransition* idle = g_pTransitionManager->AddTransitionToList(
        TransitionParameters{user, TransTarget_Volume, 0.0f, 1.0f, 4, SeCurveInterpolation_Linear, false, false}, false,
        TC_Fade);
    Frame();
    EXPECT_TRUE(user->updates.empty());
    EXPECT_EQ(idle->m_eState, CSeTransition::Idle);
    // Termination still finishes it.
    StopEngine();
    // A single call with done set, and no intermediate values. TearDown calls StopEngine again
    // after this.
    ASSERT_EQ(user->updates.size(), 1u);
    EXPECT_TRUE(user->updates[0].done);
}

TEST_F(CSeTransitionManagerTest, UsersJoinLeaveAndTheLastLeavingRemovesSilently)
{
    CSeTransition* fade = Fade(0.0f, 1.0f, 400);
    RecordingUser* first = UserOf(fade);
    RecordingUser* second = NewUser();
    EXPECT_EQ(g_pTransitionManager->AddTransitionUser(fade, second), SE_Success);
    EXPECT_EQ(g_pTransitionManager->AddTransitionUser(fade, second), SE_UserAlreadyInList);
    Frame();
    EXPECT_EQ(second->updates.size(), 1u);
    EXPECT_EQ(g_pTransitionManager->RemoveTransitionUser(fade, first), SE_Success);
    EXPECT_EQ(g_pTransitionManager->RemoveTransitionUser(fade, first), SE_UserNotInList);
    EXPECT_EQ(fade->m_eState, CSeTransition::Running);
    EXPECT_EQ(g_pTransitionManager->RemoveTransitionUser(fade, second), SE_Success);
    // Losing its last user only marks the transition. The next pass takes it out of the list
    // without a final update, which is why both users stay at one value.
    EXPECT_EQ(fade->m_eState, CSeTransition::ToRemove);
    Frame();
    EXPECT_EQ(g_pTransitionManager->NumTransitions(TC_Fade), 0u);
    EXPECT_EQ(first->updates.size(), 1u);
    EXPECT_EQ(second->updates.size(), 1u);
}

TEST_F(CSeTransitionManagerTest, AtMost255UsersPerTransition)
{
    CSeTransition* fade = Fade(0.0f, 1.0f, 400);
    // Starts at 1 because Fade has already attached the first user; the loop adds the other 254.
    for (uint32_t i = 1; i < CSeTransition::kMaxUsers; ++i)
        ASSERT_EQ(g_pTransitionManager->AddTransitionUser(fade, NewUser()), SE_Success);
    EXPECT_EQ(g_pTransitionManager->AddTransitionUser(fade, NewUser()), SE_UsersListFull);
    EXPECT_EQ(fade->m_iNumUsers, 255u);
}

TEST_F(CSeTransitionManagerTest, WithoutMemoryTheMostAdvancedIsTakenOrNothing)
{
    CSeTransition* running = Fade(0.0f, 1.0f, 400);
    Frame();
    FillDevice();
    RecordingUser* user = NewUser();
    // With no memory for a new entry, the running fade is ended and its entry reused, so the same
    // pointer comes back even though the list is far from full.
    EXPECT_EQ(Fade(0.0f, 1.0f, 40, SeCurveInterpolation_Linear, false, false, TransTarget_Volume, user), running);
    ReleaseFill();
    // The fill is released first so that Init can allocate. The fresh manager has no started
    // transition to take over, so once memory is full again the request yields null.
    g_pTransitionManager->Term();
    ASSERT_EQ(g_pTransitionManager->Init(4), SE_Success);
    FillDevice();
    EXPECT_EQ(Fade(0.0f, 1.0f, 40), nullptr);
    ReleaseFill();
}

} // namespace

} // namespace CSeTransitionManagerTest_cpp
