/*
 * Checks the text scripts that drive input by frame number. Parse reads lines of the form "frame:
 * words"; StateAt then gives the held state at any frame, built up from the lines so far, while
 * Events lists the one-time happenings such as sleep or a card removal. The ScriptedInputTest
 * cases go through the host instead: a script file or a stub becomes the input source, and
 * CurrentInput reads it at the frame reached by OnFramePresented.
 */
#include <filesystem>

#include "Platform/ServicesTest.h"

namespace InputScriptTest_cpp {

namespace {

// Parses text that must be valid. A failure is recorded with the parser's message but does not
// stop the test, which goes on with whatever the script holds.
host::InputScript Parsed(const std::string& text)
{
    host::InputScript script;
    std::string error;
    EXPECT_TRUE(script.Parse(text, error)) << error;
    return script;
}

// Each line changes just the inputs it names and the rest carry over, so the stick set at 120 is
// still held at 121, where the keys are let go.
TEST(InputScript, StatePersistsAndLaterLinesOverride)
{
    const host::InputScript script = Parsed("# frame: state and events\n"
                                            "0:   keys -   stick 0,0   touch -   accel 0,0,0\n"
                                            "120: keys A+B stick 0.5,-1\n"
                                            "121: keys -\n"
                                            "300: touch 160,120   # finger down\n"
                                            "302: touch -\n"
                                            "400: accel 10,-20,512\n"
                                            "400: accel 1,2,3 stick 2,-3\n");

    struct Row {
        int64_t frame;
        uint32_t keys;
        float stickX, stickY;
        bool touched;
        int16_t accelZ;
    };
    // Frames just before and at a change pin down that a line takes effect on its own frame: 119
    // has no keys, 120 has A and B. At 400 two lines meet and the later one wins, so accel Z is 3
    // and not 512. Its stick 2,-3 is clamped to 1,-1. The last state then holds without end, as
    // frame 100000 shows.
    const Row rows[] = {
        {0, 0, 0.0f, 0.0f, false, 0},
        {119, 0, 0.0f, 0.0f, false, 0},
        {120, host::PAD_A | host::PAD_B, 0.5f, -1.0f, false, 0},
        {121, 0, 0.5f, -1.0f, false, 0},
        {301, 0, 0.5f, -1.0f, true, 0},
        {302, 0, 0.5f, -1.0f, false, 0},
        {400, 0, 1.0f, -1.0f, false, 3},
        {100000, 0, 1.0f, -1.0f, false, 3},
    };
    for (const Row& row : rows) {
        const host::InputState state = script.StateAt(row.frame);
        EXPECT_EQ(state.keys, row.keys) << row.frame;
        EXPECT_FLOAT_EQ(state.stickX, row.stickX) << row.frame;
        EXPECT_FLOAT_EQ(state.stickY, row.stickY) << row.frame;
        EXPECT_EQ(state.touched, row.touched) << row.frame;
        EXPECT_EQ(state.accel[2], row.accelZ) << row.frame;
    }
    // Frame 300 is the very frame the finger goes down; the comment after # on that line must not
    // disturb the position.
    const host::InputState touched = script.StateAt(300);
    EXPECT_EQ(touched.touchX, 160);
    EXPECT_EQ(touched.touchY, 120);
}

TEST(InputScript, LinesOutOfOrderApplyInFrameOrder)
{
    // Lines are applied by frame and not by place in the text. Taken in text order, the line for 5
    // would come last and A would still be held at 10.
    const host::InputScript script = Parsed("10: keys B\n5: keys A\n");
    EXPECT_EQ(script.StateAt(7).keys, host::PAD_A);
    EXPECT_EQ(script.StateAt(10).keys, host::PAD_B);
}

TEST(InputScript, GyroAndDebugPad)
{
    // Key names may be joined with + and written in either case, as HOME+zl shows. The words after
    // debugpad set its own keys and sticks, not those of the main pad.
    const host::InputScript script = Parsed("0: keys X\n"
                                            "650: debugpad keys HOME+zl stick 0.25,1 rstick -1,0\n"
                                            "700: gyro speed 0,0.1,0 angle 1,2,3 direction 0,1,0,1,0,0,0,0,1\n");
    // The debug pad counts as absent until the first line that names it, at frame 650.
    EXPECT_FALSE(script.StateAt(649).debugPadPresent);
    // Frame 700 has only a gyro line, so the X from frame 0 and the debug pad from 650 must have
    // carried over.
    const host::InputState state = script.StateAt(700);
    EXPECT_EQ(state.keys, host::PAD_X);
    EXPECT_TRUE(state.debugPadPresent);
    EXPECT_EQ(state.debugPadKeys, host::DEBUG_PAD_HOME | host::DEBUG_PAD_ZL);
    EXPECT_FLOAT_EQ(state.debugStickL[0], 0.25f);
    EXPECT_FLOAT_EQ(state.debugStickR[0], -1.0f);
    EXPECT_FLOAT_EQ(state.gyroSpeed[1], 0.1f);
    EXPECT_FLOAT_EQ(state.gyroAngle[2], 3.0f);
    EXPECT_FLOAT_EQ(state.gyroDirection[1], 1.0f);
    // With no gyro line yet, the direction does not start as all zeros: its last entry is already
    // 1.
    EXPECT_FLOAT_EQ(script.StateAt(0).gyroDirection[8], 1.0f);
}

TEST(InputScript, EventsWithTheirArguments)
{
    // The arguments are optional: a bare sleep gives 0 ms, and a bare power gives the same as
    // power resume, with close false. A line may also carry an event and a state change together,
    // as at 860.
    const host::InputScript script = Parsed("400: home\n"
                                            "401: home close\n"
                                            "500: sleep 2000\n"
                                            "501: sleep\n"
                                            "600: power resume\n"
                                            "601: power close\n"
                                            "602: power\n"
                                            "700: wake-cancel\n"
                                            "800: cec incoming/FF000/hello.msg\n"
                                            "850: sd remove\n"
                                            "860: sd insert keys START\n"
                                            "900: close\n");
    using T = host::AppletEventType;
    struct Row {
        int64_t frame;
        T type;
        bool close;
        int64_t sleepMs;
        const char* file;
    };
    const Row rows[] = {
        {400, T::Home, false, 0, ""},
        {401, T::Home, true, 0, ""},
        {500, T::Sleep, false, 2000, ""},
        {501, T::Sleep, false, 0, ""},
        {600, T::Power, false, 0, ""},
        {601, T::Power, true, 0, ""},
        {602, T::Power, false, 0, ""},
        {700, T::WakeCancel, false, 0, ""},
        {800, T::Cec, false, 0, "incoming/FF000/hello.msg"},
        {850, T::SdRemove, false, 0, ""},
        {860, T::SdInsert, false, 0, ""},
        {900, T::Close, false, 0, ""},
    };
    const auto& events = script.Events();
    // This must stop the test on a mismatch, since the loop below uses the index of an event to
    // read rows.
    ASSERT_EQ(events.size(), std::size(rows));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].frame, rows[i].frame);
        EXPECT_EQ(events[i].event.type, rows[i].type) << rows[i].frame;
        EXPECT_EQ(events[i].event.close, rows[i].close) << rows[i].frame;
        EXPECT_EQ(events[i].event.sleepMs, rows[i].sleepMs) << rows[i].frame;
        EXPECT_EQ(events[i].event.file, rows[i].file) << rows[i].frame;
    }
    // The keys that follow the event on the same line still reach the state.
    EXPECT_EQ(script.StateAt(860).keys, host::PAD_START);
}

TEST(InputScript, BadLinesAreReportedWithTheirNumber)
{
    // Besides unknown words and missing numbers, values out of range are refused: touch 320,0 lies
    // off the screen, and 40000 does not fit the 16-bit accel value. A stick beyond 1 is clamped,
    // but nan is an error. START is a key of the main pad and not of the debug pad.
    const char* bad[] = {
        "keys A",
        "x: keys A",
        "-1: keys A",
        "1: keys Q",
        "1: stick 1",
        "1: touch 320,0",
        "1: touch 5",
        "1: accel 1,2",
        "1: accel 40000,0,0",
        "1: gyro speed 1,2",
        "1: debugpad keys START",
        "1: sd",
        "1: sd eject",
        "1: cec",
        "1: jump",
        "1: stick nan,0",
    };
    for (const char* line : bad) {
        host::InputScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(std::string("0: keys -\n") + line + "\n", error)) << line;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the line number.
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << line << " -> " << error;
    }
}

using ScriptedInputTest = ServicesTest;

TEST_F(ScriptedInputTest, ScriptedInputFollowsThePresentedFrames)
{
    WriteFile("input.txt", "0: keys A\n2: keys B\n");
    std::string error;
    ASSERT_TRUE(host::LoadInputScript(Root() + "/input.txt", error)) << error;
    // The script is at frame 0 as soon as it is loaded. One presented frame leads to frame 1,
    // where A is still held, and the second reaches the line for B.
    EXPECT_EQ(host::CurrentInput().keys, host::PAD_A);
    host::OnFramePresented();
    EXPECT_EQ(host::CurrentInput().keys, host::PAD_A);
    host::OnFramePresented();
    EXPECT_EQ(host::CurrentInput().keys, host::PAD_B);
}

// A path that names no script is refused with its name; a folder too,
// which opens as a stream that reads nothing.
TEST_F(ScriptedInputTest, AScriptThatCannotBeReadIsAnError)
{
    std::filesystem::create_directories(Root() + "/scripts.d");
    for (const char* name : {"none.txt", "scripts.d"}) {
        std::string error;
        EXPECT_FALSE(host::LoadInputScript(Root() + "/" + name, error)) << name;
        EXPECT_NE(error.find(name), std::string::npos) << error;
    }
}

TEST_F(ScriptedInputTest, StubInputIsTheSourceTestsSet)
{
    auto stub = std::make_shared<host::StubInput>();
    stub->SetKeys(host::PAD_L);
    stub->SetStick(3.0f, -0.5f);
    host::SetInputSource(stub);
    EXPECT_EQ(host::CurrentInput().keys, host::PAD_L);
    // The stub clamps the stick as a script does, so 3 reads back as 1.
    EXPECT_FLOAT_EQ(host::CurrentInput().stickX, 1.0f);
    // With the source taken away the input falls back to no keys held, rather than keeping the
    // last state.
    host::SetInputSource(nullptr);
    EXPECT_EQ(host::CurrentInput().keys, 0u);
}

} // namespace

} // namespace InputScriptTest_cpp
