#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseGameplay/Helper/ButtonMashingHelper.h"

namespace ButtonMashingHelperTest_cpp {

namespace {

// Inputs down this frame, read through a test input table.
class ButtonMashingHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sDown = &mDown;
        mpPrevious = gpAPIInput;
        mInput.GetInputMask = [] { return 0u; };
        mInput.IsInputDown = [](uint32_t index, uint32_t) { return sDown->count(index) != 0; };
        gpAPIInput = &mInput;
    }

    void TearDown() override
    {
        gpAPIInput = mpPrevious;
        sDown = nullptr;
    }

    // Frames of dt with a press of the watched input every pressEvery frames
    // (0: never); the target after each press, or at the end without one.
    std::vector<float> Mash(ButtonMashingHelper& helper, float dt, int frames, int pressEvery)
    {
        std::vector<float> targets;
        for (int i = 1; i <= frames; ++i) {
            mDown.clear();
            const bool press = pressEvery != 0 && i % pressEvery == 0;
            if (press)
                mDown.insert(ButtonMashingHelper::kDefaultInput);
            helper.UpdateButtonMashing(dt);
            if (press)
                targets.push_back(helper.mfTarget);
        }
        mDown.clear();
        return targets;
    }

    static inline std::set<uint32_t>* sDown = nullptr;
    std::set<uint32_t> mDown;
    APIInput mInput{};
    APIInput* mpPrevious = nullptr;
};

constexpr float kFrame = 0.1f;

TEST_F(ButtonMashingHelperTest, NoPressesKeepTheTarget)
{
    ButtonMashingHelper helper;
    helper.mfTarget = 40.0f;
    Mash(helper, kFrame, 30, 0);
    EXPECT_FLOAT_EQ(helper.mfTarget, 40.0f);
    EXPECT_EQ(helper.muiPhase, ButtonMashingHelper::PHASE_SLOW);
}

// Press rates 2 Hz (slow: the default slow speed adds nothing) and 5 Hz
// (fast: 25 x 0.2 = 5 per press); the progress follows at 25 per second.
TEST_F(ButtonMashingHelperTest, PressRateTrace)
{
    struct Case {
        int pressEvery;
        uint8_t phase;
        float perPress;
    };
    const Case cases[] = {{5, ButtonMashingHelper::PHASE_SLOW, 0.0f}, {2, ButtonMashingHelper::PHASE_FAST, 5.0f}};
    for (const Case& c : cases) {
        ButtonMashingHelper helper;
        Mash(helper, kFrame, c.pressEvery, c.pressEvery); // the first press only starts the rhythm
        const float start = helper.mfTarget;
        const std::vector<float> targets = Mash(helper, kFrame, c.pressEvery * 4, c.pressEvery);
        ASSERT_EQ(targets.size(), 4u);
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_NEAR(targets[i], start + c.perPress * static_cast<float>(i + 1), 1e-4f) << c.pressEvery;
        EXPECT_EQ(helper.muiPhase, c.phase);
        EXPECT_LE(helper.mfProgress, helper.mfTarget);
    }
}

TEST_F(ButtonMashingHelperTest, TargetStaysWithinItsBounds)
{
    ButtonMashingHelper helper;
    Mash(helper, kFrame, 600, 2);
    EXPECT_FLOAT_EQ(helper.mfTarget, ButtonMashingHelper::kDefaultMaximum);
    EXPECT_FLOAT_EQ(helper.mfProgress, ButtonMashingHelper::kDefaultMaximum);
    helper.mfSlowSpeed = -50.0f;
    Mash(helper, kFrame, 100, 0);
    EXPECT_FLOAT_EQ(helper.mfTarget, 0.0f);
    EXPECT_FLOAT_EQ(helper.mfProgress, 0.0f);
}

TEST_F(ButtonMashingHelperTest, FrozenLeavesProgressAlone)
{
    ButtonMashingHelper helper;
    helper.mbFrozen = true;
    Mash(helper, kFrame, 20, 2);
    EXPECT_FLOAT_EQ(helper.mfTarget, 0.0f);
    EXPECT_FLOAT_EQ(helper.mfProgress, 0.0f);
}

TEST_F(ButtonMashingHelperTest, AnyInputCountsEveryId)
{
    ButtonMashingHelper helper;
    helper.mbAnyInput = true;
    mDown.insert(87);
    helper.UpdateButtonMashing(kFrame);
    EXPECT_EQ(helper.GetMashingInputBySec(), 1u);
}

// Nothing pressed yet: no presses in the last second, even at the start.
TEST_F(ButtonMashingHelperTest, PressesPerSecond)
{
    ButtonMashingHelper helper;
    EXPECT_EQ(helper.GetMashingInputBySec(), 0u);
    Mash(helper, kFrame, 5, 0);
    EXPECT_EQ(helper.GetMashingInputBySec(), 0u);
    Mash(helper, 1.0f / 32.0f, 31, 1);
    EXPECT_EQ(helper.GetMashingInputBySec(), ButtonMashingHelper::kPressRingSize);
    Mash(helper, kFrame, 11, 0);
    EXPECT_EQ(helper.GetMashingInputBySec(), 0u);
}

} // namespace

} // namespace ButtonMashingHelperTest_cpp
