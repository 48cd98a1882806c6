/*
 * Checks what the nn::hid readers return when a host input source stands behind them. Each case
 * sets values on a shared stub source, calls ReadLatest on a reader and compares the status struct
 * it fills. The hid layer has to be initialised before a read can succeed, so the fixture does
 * that around every case. The last case replaces the stub with a parsed script that moves on as
 * frames are presented.
 */
#include <memory>

#include <gtest/gtest.h>

#include "host/applet.h"
#include "host/input_script.h"
#include "nn/hid.h"
#include "support/HostTest.h"

namespace HidTest_cpp {

namespace {

class HidTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        mInput = std::make_shared<host::StubInput>();
        // The host shares ownership of the stub, and mInput points at the same object, so a case
        // can change the input after this call and see it in the next read.
        host::SetInputSource(mInput);
        nn::hid::Initialize();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base fixture last because it was set up first.
        nn::hid::Finalize();
        host::SetInputSource(nullptr);
        host::Applet().Reset();
        HostTest::TearDown();
    }

    std::shared_ptr<host::StubInput> mInput;
};

TEST_F(HidTest, ReadersGiveNoSampleOutsideInitializeAndFinalize)
{
    // SetUp has already initialised hid, so it is closed here to reach the state under test.
    nn::hid::Finalize();
    EXPECT_FALSE(nn::hid::detail::IsInitialized());
    nn::hid::PadReader pad;
    nn::hid::PadStatus padStatus;
    nn::hid::AccelerometerReader accelerometer;
    nn::hid::AccelerometerStatus accelerometerStatus;
    nn::hid::TouchPanelReader touch;
    nn::hid::TouchPanelStatus touchStatus;
    EXPECT_FALSE(pad.ReadLatest(&padStatus));
    EXPECT_FALSE(accelerometer.ReadLatest(&accelerometerStatus));
    EXPECT_FALSE(touch.ReadLatest(&touchStatus));

    // The readers built while hid was down are used again, so readiness has to be judged at each
    // read and not at construction. This call also pairs with the Finalize in TearDown.
    nn::hid::Initialize();
    EXPECT_TRUE(nn::hid::detail::IsInitialized());
    EXPECT_TRUE(pad.ReadLatest(&padStatus));
    EXPECT_TRUE(accelerometer.ReadLatest(&accelerometerStatus));
    EXPECT_TRUE(touch.ReadLatest(&touchStatus));
}

TEST_F(HidTest, PadReadsTheHoldBitsAndNormalisesTheStickToTheUnitRange)
{
    nn::hid::PadReader reader;
    mInput->SetKeys(host::PAD_A | host::PAD_DOWN | host::PAD_Y);
    mInput->State().stickX = 0.25f;
    mInput->State().stickY = -3.0f; // a source that does not clamp

    nn::hid::PadStatus status;
    ASSERT_TRUE(reader.ReadLatest(&status));
    EXPECT_EQ(status.hold, host::PAD_A | host::PAD_DOWN | host::PAD_Y);
    float x = 0.0f;
    float y = 0.0f;
    // The status carries the stick in its own form, and this call turns it into floats: 0.25 comes
    // back as it was, while -3.0 ends at the limit of -1.0.
    reader.NormalizeStick(&x, &y, status.stick);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -1.0f);
}

TEST_F(HidTest, PadReaderKeepsItsClampAndNormalisationSettings)
{
    nn::hid::PadReader reader;
    reader.SetStickClamp(40, 145);
    reader.SetStickClampMode(nn::hid::STICK_CLAMP_MODE_CROSS);
    reader.SetNormalizeStickParam(1.5f, 141.0f);
    int16_t minimum = 0;
    int16_t maximum = 0;
    float scale = 0.0f;
    float threshold = 0.0f;
    reader.GetStickClamp(&minimum, &maximum);
    reader.GetNormalizeStickParam(&scale, &threshold);
    EXPECT_EQ(minimum, 40);
    EXPECT_EQ(maximum, 145);
    EXPECT_EQ(reader.GetStickClampMode(), nn::hid::STICK_CLAMP_MODE_CROSS);
    EXPECT_FLOAT_EQ(scale, 1.5f);
    EXPECT_FLOAT_EQ(threshold, 141.0f);
}

TEST_F(HidTest, TouchPanelGivesPixelsOnlyWhileTouched)
{
    nn::hid::TouchPanelReader reader;
    nn::hid::TouchPanelStatus status;
    mInput->SetTouch(true, 319, 239);
    ASSERT_TRUE(reader.ReadLatest(&status));
    EXPECT_EQ(status.touch, 1);
    EXPECT_EQ(status.x, 319);
    EXPECT_EQ(status.y, 239);

    // The coordinates are not zero on purpose: the zeros expected below must come from the reader
    // dropping them. An untouched panel is still a valid sample, so ReadLatest returns true.
    mInput->SetTouch(false, 100, 100);
    ASSERT_TRUE(reader.ReadLatest(&status));
    EXPECT_EQ(status.touch, 0);
    EXPECT_EQ(status.x, 0);
    EXPECT_EQ(status.y, 0);
}

TEST_F(HidTest, AccelerometerAndGyroscopeGiveTheSourceValues)
{
    nn::hid::AccelerometerReader accelerometer;
    nn::hid::GyroscopeReader gyroscope(&accelerometer);
    EXPECT_EQ(gyroscope.GetAccelerometerReader(), &accelerometer);
    mInput->SetAccel(-512, 3, 1024);
    mInput->State().gyroSpeed[1] = 0.1f;
    mInput->State().gyroAngle[2] = 0.5f;
    mInput->State().gyroDirection[1] = 2.0f;

    nn::hid::AccelerometerStatus accel;
    ASSERT_TRUE(accelerometer.ReadLatest(&accel));
    EXPECT_EQ(accel.x, -512);
    EXPECT_EQ(accel.y, 3);
    EXPECT_EQ(accel.z, 1024);

    // The source values were set before this call and are still expected afterwards, so Reset must
    // not wipe what the source reports.
    gyroscope.Reset();
    nn::hid::GyroscopeStatus gyro;
    ASSERT_TRUE(gyroscope.ReadLatest(&gyro));
    EXPECT_FLOAT_EQ(gyro.speed[1], 0.1f);
    EXPECT_FLOAT_EQ(gyro.angle[2], 0.5f);
    // Element 1 of the source's flat direction array lands in row 0, column 1. Element [2][2] is
    // not set in this case and is expected to be 1, as on the diagonal of an identity matrix.
    EXPECT_FLOAT_EQ(gyro.direction[0][1], 2.0f);
    EXPECT_FLOAT_EQ(gyro.direction[2][2], 1.0f);
}

TEST_F(HidTest, DebugPadGivesSamplesOnlyOnceTheSourceMentionedIt)
{
    nn::hid::DebugPadReader reader;
    nn::hid::DebugPadStatus status;
    EXPECT_FALSE(reader.ReadLatest(&status));

    mInput->SetDebugPad(host::DEBUG_PAD_HOME | host::DEBUG_PAD_ZL);
    mInput->State().debugStickL[1] = 0.5f;
    ASSERT_TRUE(reader.ReadLatest(&status));
    EXPECT_EQ(status.hold, host::DEBUG_PAD_HOME | host::DEBUG_PAD_ZL);
    EXPECT_FLOAT_EQ(status.leftStickY, 0.5f);

    // No buttons held is different from never mentioned: the read succeeds with an empty hold,
    // unlike the first read above.
    mInput->SetDebugPad(0);
    ASSERT_TRUE(reader.ReadLatest(&status));
    EXPECT_EQ(status.hold, 0u);
}

TEST_F(HidTest, ScriptedInputIsReadAtTheNumberOfPresentedFrames)
{
    host::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("0: keys -\n2: keys B\n", error)) << error;
    host::SetInputSource(std::make_shared<host::ScriptedInput>(std::move(script)));
    nn::hid::PadReader reader;
    nn::hid::PadStatus status;

    // An entry holds until the next one takes over: frames 0 and 1 have no keys, and B is down
    // from frame 2 on.
    const uint32_t expected[] = {0, 0, host::PAD_B, host::PAD_B};
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_TRUE(reader.ReadLatest(&status));
        EXPECT_EQ(status.hold, expected[frame]) << frame;
        // Presenting comes after the read, so the first read happens at frame 0. Presenting first
        // would make B show up one pass early.
        host::OnFramePresented();
    }
}

} // namespace

} // namespace HidTest_cpp
