// The effect emitter's life cycle, traced frame by frame against golden
// files (life-time state, emission opacity, emitter flag 1, group mask,
// sound handle and the recorder's notes), and its other duties: kills and
// respawn, orientation per period, one-time emission scaling, the looping
// sound by listener distance, and the module block.
#include "Gamelogic/Common/FX/FXEmitter.h"

#include "FXGolden.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "FXEmitterFixture.h"
#include "Gamelogic/Common/FX/FXEmitterModuleCopyKiller.h"
#include "Gamelogic/Common/FX/FXEmitterModuleEvents.h"
#include "Gamelogic/Common/FX/FXEmitterModuleLight.h"
#include "Gamelogic/Common/FX/FXEmitterModulePhysics.h"

namespace FXEmitterTest_cpp {

namespace {

// Builds an emitter from an argument record, advances it in quarter-second steps and checks the
// flags, opacities, scales and notes that the fixture records. The life-cycle cases are rows of a
// table: one test body sends a row's events, steps the object, writes a line per frame and
// compares the whole text with a golden file. The other tests step the object themselves and read
// the recorded state directly. Notes pile up in mNotes until they are cleared, so a test must
// clear what it has already compared. The times used are multiples of the step, so 0.5 s is two
// frames.
constexpr float kStep = 0.25f;
using LifeTime = FXEmitterModuleLifeTime;

// The prefix separates these traces from others in the same golden folder: scenario FadeIn is
// compared with FXEmitter_FadeIn.txt. While FX_UPDATE_GOLDEN is set, the file is written and
// nothing is compared.
void ExpectGolden(const std::string& name, const std::string& trace)
{
    fxgolden::Expect("FXEmitter_" + name, trace);
}

enum class Event { kDeActivate, kKillNow, kKillFaded };

// The name serves as both the test's suffix and the golden file's name, so it must be unique and
// hold only characters that gtest accepts in a test name. Renaming a row means renaming its golden
// file.
struct Scenario {
    const char* name;
    FXRecord args;
    int frames;
    std::map<int, Event> events;
};

// Takes the record by value, so the additions go into a copy of the caller's arguments.
FXRecord WithSound(FXRecord r)
{
    return r.U(120, FXEmitterFixture::kSound).U(124, FXEmitterFixture::kStopSound).U(92, 1).U(108, 1);
}

class FXEmitterLifeCycleTest : public FXEmitterFixture, public ::testing::WithParamInterface<int> {
protected:
    // Writes one frame's line and empties mNotes, so a line carries just the notes made since the
    // previous one. Call it once per frame: a second call would print the same state without the
    // notes.
    std::string Line(int frame, GOGameObj* object)
    {
        char text[128];
        // A removed object is not asked for its state or sound, but its line still gets the notes,
        // so whatever was recorded during the removal shows up in the trace.
        if (Killed(object)) {
            std::snprintf(text, sizeof(text), "%2d removed", frame);
        } else {
            const uint32_t state = Emitter(object)->GetLifeTime().GetCurrentState(0);
            const AudioHandle sound = Emitter(object)->GetSoundHandle();
            // The state prints as one digit, or '-' for a value outside the known states. Opacity
            // is a rounded percentage: 0.666 gives 66.6 + 0.5, cut to 67. The sound is written
            // relative to kFirstHandle, which keeps the handles' base value out of the golden
            // files. The temporary string behind c_str() lives until snprintf returns.
            std::snprintf(text, sizeof(text), "%2d state %c opacity %3d flag1 %u mask %08X sound %s active %d", frame,
                          state < LifeTime::STATE_COUNT ? char('0' + state) : '-', int(mafOpacity[0] * 100.0f + 0.5f),
                          muiEmitterFlags & FXEmitter::kEmitterFlagStopped,
                          GLAPIGameObj::GetGroupMask(object->GetHandle(), nullptr),
                          sound == kInvalidAudioHandle ? "-" : std::to_string(sound - kFirstHandle).c_str(),
                          int(GLAPIGameObj::IsActive(object->GetHandle(), nullptr)));
        }
        std::string line = text;
        for (const std::string& note : mNotes)
            line += " | " + note;
        mNotes.clear();
        return line + "\n";
    }

    // Sends the message at once, outside any step. Only the immediate kill carries a payload; the
    // other two messages are sent with null.
    void Deliver(GOGameObj* object, Event event)
    {
        uint32_t payload[4] = {16, 0, 1, 1};
        switch (event) {
        case Event::kDeActivate:
            Send(object, FXEmitter::kMsgDeActivate, nullptr);
            break;
        case Event::kKillNow:
            Send(object, FXEmitter::kMsgKillWithPayload, payload);
            break;
        case Event::kKillFaded:
            Send(object, FXEmitter::kMsgKillFaded, nullptr);
            break;
        }
    }
};

// start, duration, repeat, fade-out, periods, remove, fade opacity, fade-in
const Scenario kScenarios[] = {
    {"FadeInZero", WithSound(FXEmitterFixture::EmitterArgs(0.5f, 1.0f, 0.5f, 0.5f, 1, false, true, 0.0f)), 16, {}},
    {"FadeIn", FXEmitterFixture::EmitterArgs(0.25f, 1.5f, 0.5f, 0.5f, 1, false, true, 1.0f), 14, {}},
    {"EmitUntilStopped",
     FXEmitterFixture::EmitterArgs(0.25f, 0.0f, 0.5f, 0.5f, 1, false, true, 0.0f),
     14,
     {{8, Event::kDeActivate}}},
    {"PeriodsUnlimited", FXEmitterFixture::EmitterArgs(0.25f, 0.5f, 0.5f, 0.0f, 0, false, false, 0.0f), 18, {}},
    {"PeriodsTwoRemoved", FXEmitterFixture::EmitterArgs(0.25f, 0.5f, 0.5f, 0.5f, 2, true, true, 0.0f), 22, {}},
    {"RepeatsWithoutFade", FXEmitterFixture::EmitterArgs(0.25f, 0.5f, 0.25f, 1.0f, 3, false, false, 0.0f), 22, {}},
    {"KillImmediate",
     FXEmitterFixture::EmitterArgs(0.25f, 2.0f, 0.5f, 1.0f, 1, false, true, 0.0f),
     10,
     {{4, Event::kKillNow}}},
    {"KillFaded",
     FXEmitterFixture::EmitterArgs(0.25f, 2.0f, 0.5f, 1.0f, 1, false, true, 0.0f),
     14,
     {{4, Event::kKillFaded}}},
};

TEST_P(FXEmitterLifeCycleTest, TraceMatchesGolden)
{
    const Scenario& scenario = kScenarios[GetParam()];
    GOGameObj* object = Make(scenario.args);
    std::string trace = Line(0, object);
    for (int frame = 1; frame <= scenario.frames; ++frame) {
        auto event = scenario.events.find(frame);
        if (event != scenario.events.end())
            Deliver(object, event->second);
        Step(object, kStep);
        trace += Line(frame, object);
    }
    ExpectGolden(scenario.name, trace);
}

// The range comes from the table's size, so a new row becomes a test by itself. Naming tests after
// their rows keeps the names stable when rows are reordered.
INSTANTIATE_TEST_SUITE_P(Scenarios, FXEmitterLifeCycleTest,
                         ::testing::Range(0, int(sizeof(kScenarios) / sizeof(kScenarios[0]))),
                         [](const ::testing::TestParamInfo<int>& info) { return kScenarios[info.param].name; });

class FXEmitterTest : public FXEmitterFixture {
protected:
    void Run(GOGameObj* object, int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step(object, kStep);
    }

    // Asks for the at vector alone and passes null in the other places.
    static BUVector3 At(GOGameObj* object)
    {
        BUVector3 at;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &at, nullptr);
        return at;
    }
};

// The stopped flag is checked before the first step, so it must have been set while the object was
// built. One step of 0.25 s then lands inside the 0.5 s start time.
TEST_F(FXEmitterTest, SetUpTurnsEmissionOffAndStartsTheLifeCycle)
{
    GOGameObj* object = Make(EmitterArgs(0.5f, 1.0f, 0.5f, 0.5f, 1, false, true, 0.0f));
    EXPECT_EQ(muiEmitterFlags & FXEmitter::kEmitterFlagStopped, FXEmitter::kEmitterFlagStopped);
    Step(object, kStep);
    EXPECT_EQ(Emitter(object)->GetLifeTime().GetCurrentState(0), uint32_t(LifeTime::STATE_START));
}

// Three steps reach 0.75 s, well before the 2 s emission is over, so the kill hits a running
// emitter. With a name the object survives but is inactive; with kNoName it is gone.
TEST_F(FXEmitterTest, ACopyIsRemovedWhereANamedEmitterIsDeactivatedByKill)
{
    struct Case {
        uint32_t name;
        bool removed;
    };
    for (const Case& c : {Case{kEmitterName, false}, Case{kNoName, true}}) {
        SCOPED_TRACE(c.name);
        FXRecord args = EmitterArgs(0.25f, 2.0f, 0.5f, 0.5f, 1, false, true, 0.0f);
        GOGameObj* object = Make(args, {}, c.name);
        Run(object, 3);
        uint32_t kill = LifeTime::kMsgKill;
        Send(object, kill, nullptr);
        Flush();
        EXPECT_EQ(Killed(object), c.removed);
        if (!c.removed) {
            EXPECT_FALSE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
        }
    }
}

// Uses an unnamed emitter, the kind that the same message removes on the main thread. Here it must
// be neither removed nor deactivated.
TEST_F(FXEmitterTest, KillOffTheMainThreadIsNotHandled)
{
    GOGameObj* object = Make(EmitterArgs(0.25f, 2.0f, 0.5f, 0.5f, 1, false, true, 0.0f), {}, kNoName);
    Run(object, 2);
    mbMainThread = false;
    Send(object, LifeTime::kMsgKill, nullptr);
    EXPECT_FALSE(Killed(object));
    EXPECT_TRUE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
}

TEST_F(FXEmitterTest, RespawnKillsOnlyEmittersInactiveWhenBuilt)
{
    for (uint32_t message : {FXEmitter::kMsgLevelRespawn, FXEmitter::kMsgKillIfBuiltInactive}) {
        for (bool builtActive : {true, false}) {
            SCOPED_TRACE(std::to_string(message) + (builtActive ? " built active" : " built inactive"));
            GOGameObj* object =
                Make(EmitterArgs(0.25f, 2.0f, 0.5f, 0.5f, 1, false, true, 0.0f), {}, kEmitterName, builtActive);
            // Both kinds are switched on here, so they are in the same condition when the respawn
            // message arrives. What tells them apart is the state they were built in, which the
            // emitter has to remember.
            GLAPIGameObj::Activate(object->GetHandle(), nullptr, 1);
            Send(object, FXEmitter::kMsgActivate, nullptr);
            Run(object, 3);
            Send(object, message, nullptr);
            Run(object, 3);
            EXPECT_EQ(Killed(object), !builtActive);
        }
    }
}

TEST_F(FXEmitterTest, EachPeriodIsOrientedAboutTheSavedAxes)
{
    // A quarter turn about the right axis every period: the at axis points
    // down in each period, never back up after a second turn.
    FXRecord args = EmitterArgs(0.25f, 0.5f, 0.25f, 0.0f, 0, false, false, 0.0f);
    args.F(64, 90.0f).F(68, 90.0f);
    GOGameObj* object = Make(args);
    std::vector<float> atY;
    for (int frame = 0; frame < 16; ++frame) {
        Step(object, kStep);
        // Sampled during emission only, as the direction between periods is not what is tested.
        if (Emitter(object)->GetLifeTime().GetCurrentState(0) == LifeTime::STATE_EMIT)
            atY.push_back(At(object).y);
    }
    // Without enough samples the loops below would prove nothing. If turns added up, the second
    // period would give a y near 0 and fail the first loop, and the third would give the opposite
    // sign and fail the second.
    ASSERT_GE(atY.size(), 4u);
    for (float y : atY)
        EXPECT_NEAR(std::abs(y), 1.0f, 1e-4f);
    for (float y : atY)
        EXPECT_NEAR(y, atY[0], 1e-4f);
    EXPECT_GE(muiResets, 2u * kEmissions);
}

// The factor 3 turns scales of 1 and 2 into 3 and 6. A second scaling on re-initialisation would
// make the 6 an 18.
TEST_F(FXEmitterTest, EmissionsAreScaledOnceAndCopiesNever)
{
    FXRecord args = EmitterArgs(0.25f, 1.0f, 0.5f, 0.5f, 1, false, true, 0.0f);
    args.F(116, 3.0f);
    GOGameObj* named = Make(args);
    EXPECT_FLOAT_EQ(mafScale[0], 3.0f);
    EXPECT_FLOAT_EQ(mafScale[1], 6.0f);
    Send(named, FXEmitter::kMsgReInit, nullptr);
    EXPECT_FLOAT_EQ(mafScale[1], 6.0f);

    // The named emitter has changed these shared values, so they are put back by hand before the
    // copy is built with the same factor.
    mafScale[0] = 1.0f;
    mafScale[1] = 2.0f;
    Make(args, {}, kNoName);
    EXPECT_FLOAT_EQ(mafScale[0], 1.0f);
    EXPECT_FLOAT_EQ(mafScale[1], 2.0f);
}

TEST_F(FXEmitterTest, PreSimulationRunsWhenAPeriodStarts)
{
    FXRecord args = EmitterArgs(0.25f, 1.0f, 0.5f, 0.5f, 1, false, true, 0.0f);
    args.U(88, 5);
    GOGameObj* object = Make(args);
    Run(object, 3);
    // Comparing the whole list also proves that the simulation ran once, not on each of the three
    // frames.
    EXPECT_EQ(mNotes, std::vector<std::string>{"simulate 5 33"});
}

// The listener walks out of reach and back; the sound is checked every
// eleventh update only.
TEST_F(FXEmitterTest, LoopingSoundFollowsTheListenerDistance)
{
    // With a duration of 0 the emission goes on until it is stopped, so the sound changes below
    // come from the listener's position alone.
    FXRecord args = EmitterArgs(0.25f, 0.0f, 0.5f, 0.5f, 0, false, true, 0.0f);
    args.U(120, kSound);
    GOGameObj* object = Make(args);
    Run(object, 3);
    ASSERT_EQ(mNotes, std::vector<std::string>{"play 80 -> 0"});
    mNotes.clear();

    Place(mListener, BUVector3(kSoundReach + 1.0f, 0.0f, 0.0f));
    int stoppedAfter = 0;
    // The limit of 30 steps ends the loop if the sound does not stop; the comparison after it then
    // fails on the empty list.
    while (mNotes.empty() && stoppedAfter < 30) {
        Step(object, kStep);
        ++stoppedAfter;
    }
    ASSERT_EQ(mNotes, std::vector<std::string>{"stop 0 type 1 fade 0 curve 4"});
    // An upper bound and not an exact count, because the move can fall anywhere between two
    // distance checks.
    EXPECT_LE(stoppedAfter, 11);
    EXPECT_EQ(Emitter(object)->GetSoundHandle(), kInvalidAudioHandle);
    mNotes.clear();

    Place(mListener, BUVector3(kSoundReach - 1.0f, 0.0f, 0.0f));
    // The check that stopped the sound started a new interval, so the count is exact this time:
    // ten quiet updates, then the sound on the eleventh, under a new handle.
    Run(object, 10);
    EXPECT_TRUE(mNotes.empty());
    Run(object, 1);
    EXPECT_EQ(mNotes, std::vector<std::string>{"play 80 -> 1"});
    EXPECT_EQ(Emitter(object)->GetSoundHandle(), kFirstHandle + 1);
}

TEST_F(FXEmitterTest, AnEventWithoutSamplesIsNotPlayed)
{
    FXRecord args = EmitterArgs(0.25f, 0.0f, 0.5f, 0.5f, 0, false, true, 0.0f);
    args.U(120, kSilentSound);
    GOGameObj* object = Make(args);
    // Fifteen frames are more than one interval of eleven updates, so a distance check is covered
    // as well as the start of the emission.
    Run(object, 15);
    EXPECT_TRUE(mNotes.empty());
    EXPECT_EQ(Emitter(object)->GetSoundHandle(), kInvalidAudioHandle);
}

TEST_F(FXEmitterTest, ModuleBlocksBuildTheirModulesAndACopyKillerJoinsGroup44)
{
    std::vector<FXRecord> blocks;
    blocks.emplace_back(FXEmitter::kBlockEvents, 24);
    blocks.emplace_back(FXEmitter::kBlockLight, 16);
    // A block id that no module answers to, placed in the middle: the physics and copy killer
    // blocks behind it must still be found.
    blocks.emplace_back(0x1234, 16);
    blocks.emplace_back(FXEmitter::kBlockPhysics, 20);
    blocks.emplace_back(FXEmitter::kBlockCopyKiller, 16);
    GOGameObj* object = Make(EmitterArgs(0.25f, 1.0f, 0.5f, 0.5f, 1, false, true, 0.0f), blocks);
    FXEmitter* emitter = Emitter(object);
    ASSERT_NE(emitter->GetEvents(), nullptr);
    ASSERT_NE(emitter->GetLight(), nullptr);
    ASSERT_NE(emitter->GetPhysics(), nullptr);
    ASSERT_NE(emitter->GetCopyKiller(), nullptr);
    EXPECT_EQ(GLAPIGameObj::GetGroupId(object->GetHandle(), nullptr), FXEmitter::kCopyKillerGroupId);
    for (const void* module :
         {static_cast<const void*>(emitter->GetEvents()), static_cast<const void*>(emitter->GetLight()),
          static_cast<const void*>(emitter->GetPhysics()), static_cast<const void*>(emitter->GetCopyKiller())})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(module) % alignof(std::max_align_t), 0u);
    // The light module's own post emptied its list.
    EXPECT_EQ(emitter->GetLight()->GetLightCount(), 0u);
    // Two seconds exceed start, duration and fade-out together (0.25 + 1.0 + 0.5), so the emitter
    // runs past its emission with all four modules attached.
    Run(object, 8);
}

TEST_F(FXEmitterTest, AnEmitterWithoutBlocksHasNoModules)
{
    GOGameObj* object = Make(EmitterArgs(0.25f, 1.0f, 0.5f, 0.5f, 1, false, true, 0.0f));
    EXPECT_EQ(Emitter(object)->GetEvents(), nullptr);
    // Group 0 is the counterpart to the test above: the copy killer's group must not appear on a
    // plain emitter.
    EXPECT_EQ(GLAPIGameObj::GetGroupId(object->GetHandle(), nullptr), 0u);
}

} // namespace

} // namespace FXEmitterTest_cpp
