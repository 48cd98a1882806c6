/*
 * Checks the hero's jump at three levels: its static formulas with plain numbers, its requests
 * against a hero with death pending, and its states inside a recorded world. The formula tests
 * need no hero. The others replace the global input table, then drive the jump by hand through
 * state entry, updates, messages or physics callbacks and read back the requested state, module or
 * value. Input pointer, power state, emotion action and ceiling height are shared globals or
 * statics, so fixtures restore them or tests set them before use.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorJump.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/EmotionMatrixData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace VantorJumpTest_cpp {

namespace {

TEST(VantorJumpTest, TakeOffFollowsGravityAndHeight)
{
    struct Case {
        float gravity;
        float height;
        float speed;
        float apex;
    };
    const Case cases[] = {
        {VantorJump::skfGravity, VantorJump::kfJumpHeight, 22.08f, 0.340f},
        {VantorJump::skfGravityHuman, VantorJump::kfJumpHeightHuman, 10.0f, 0.400f},
    };
    for (const Case& c : cases) {
        float apex = 0.0f;
        EXPECT_NEAR(VantorJump::GetTakeOffSpeed(c.gravity, c.height, apex), c.speed, 0.01f) << c.gravity;
        EXPECT_NEAR(apex, c.apex, 0.001f) << c.gravity;
    }
}

// Stopping a rise within 0.35 s needs speed / 0.35 of deceleration, and the stronger of that and
// normal gravity wins. At 30 m/s this is 30 / 0.35 = 85.714, above 65, so it replaces normal
// gravity; at 10 m/s it is about 28.6, so -65 stays.
TEST(VantorJumpTest, JumpOutGravityStopsTheRiseInTime)
{
    EXPECT_FLOAT_EQ(VantorJump::GetJumpOutGravity(10.0f, VantorJump::skfGravity), -65.0f);
    EXPECT_NEAR(VantorJump::GetJumpOutGravity(30.0f, VantorJump::skfGravity), -85.714f, 0.001f);
    EXPECT_FLOAT_EQ(VantorJump::GetJumpOutGravity(5.0f, VantorJump::skfGravityHuman), -25.0f);
}

TEST(VantorJumpTest, FallGravityWithoutAHighJumpIsNeverNaN)
{
    // Without a high jump the apex time is the minimum rise time.
    const float gravity = VantorJump::GetJumpFallGravity(0.34f, 0.34f, 0.34f);
    // Three equal times leave a zero-width range, where a plain ratio would be 0 / 0. The explicit
    // NaN check makes that cause visible before the value itself is compared.
    EXPECT_FALSE(std::isnan(gravity));
    EXPECT_FLOAT_EQ(gravity, VantorJump::skfMaxJumpFallGravity);
    EXPECT_FLOAT_EQ(VantorJump::GetJumpFallGravity(1.0f, 0.34f, 2.0f), -55.0f);
}

} // namespace

namespace {

class VantorJumpHeroTest : public VantorFixture {};

TEST_F(VantorJumpHeroTest, JumpPressedWhileDyingPassesWithoutASwitch)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    gpAPIInput->IsInputDown = [](uint32_t index, uint32_t mask) {
        return index == VantorJump::kInputJump && mask == VantorJump::kInputContextMask;
    };
    // Death is queued before the jump is checked, so CheckJump meets a hero whose next module is
    // already taken.
    AsHero([](Vantor& h) { h.SafeSetNextMainModule(&h.GetDeath()); });
    bool passed = false;
    AsHero([&](Vantor& h) { passed = h.GetJump().CheckJump(0.016f); });
    // CheckJump still reports success and prepares JUMPIN as its initial state, yet the queued
    // module must remain death. A caller therefore can't take a true result as proof that the jump
    // will run.
    EXPECT_TRUE(passed);
    EXPECT_EQ(hero->GetJump().GetInitialState(), static_cast<uint32_t>(VantorJump::STATE_JUMPIN));
    EXPECT_EQ(hero->GetNextModule(Vantor::kMainSlot), &hero->GetDeath());
    Switch();
    EXPECT_EQ(hero->GetCurrentMainModuleType(), Vantor::VNMODULE_DEATH);
}

} // namespace

namespace {

TEST(VantorJumpTest, TakeOffTurnFacesTheStickAsTheTakeOffEnds)
{
    // The two directions are a quarter turn apart, so each step covers dt / remaining of pi / 2,
    // capped at the whole turn. With 0.2 s left and a 0.1 s step that is pi / 4.
    const BXVector3 forward(0.0f, 0.0f, 1.0f);
    const BXVector3 right(1.0f, 0.0f, 0.0f);
    struct Case {
        float remaining;
        float dt;
        float angle; // turned toward the stick, radians
    };
    const Case cases[] = {
        {0.2f, 0.1f, skfPi / 4.0f},  // half of what is left
        {0.4f, 0.1f, skfPi / 8.0f},  // a quarter
        {0.1f, 0.1f, skfPi / 2.0f},  // the last step: at once
        {0.0f, 0.1f, skfPi / 2.0f},  // no take-off animation
        {-0.3f, 0.1f, skfPi / 2.0f}, // past its end
    };
    for (const Case& c : cases) {
        const BXVector3 at = VantorJump::TurnTowardInput(forward, right, c.remaining, c.dt);
        // Turning from +z toward +x puts the sine of the angle in x and the cosine in z; y must
        // stay exactly zero to keep the facing level.
        EXPECT_NEAR(at.x, std::sin(c.angle), 1e-5f) << c.remaining;
        EXPECT_NEAR(at.z, std::cos(c.angle), 1e-5f) << c.remaining;
        EXPECT_EQ(at.y, 0.0f) << c.remaining;
    }
}

// The jump in the recorded world, rising in its Jump state under a
// ceiling at smCeilingY (none when it is FLT_MAX).
class VantorJumpCeilingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            const float endY = in.start.y + in.rayVector.y;
            // A hit needs a ray that starts below the ceiling and ends at or above it. This also
            // guarantees a positive rayVector.y for the division that follows.
            if (!(in.start.y < smCeilingY && endY >= smCeilingY))
                return false;
            // Fraction of the ray at which it meets the ceiling: from y = 1 with a vector of 2 and
            // a ceiling at 2, t is 0.5.
            const float t = (smCeilingY - in.start.y) / in.rayVector.y;
            out.point = BUVector3(in.start.x + in.rayVector.x * t, smCeilingY, in.start.z + in.rayVector.z * t);
            out.normal = BUVector3(0.0f, -1.0f, 0.0f);
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        FakeHero::SetState(mHero->GetJump(), VantorJump::STATE_JUMP);
        // The stick rests.
        mInput = {};
        mInput.FillNotInit();
        // The global pointer is saved because mInput dies with the fixture; without the restore in
        // TearDown it would be left dangling.
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
    }
    void TearDown() override { gpAPIInput = mpSavedInput; }

    // Static because the ray callback captures nothing. Its value survives from test to test, so
    // each test sets it before stepping the physics.
    static inline float smCeilingY = 0.0f;
    FakeHeroWorld mWorld;
    FakeHero mHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

TEST_F(VantorJumpCeilingTest, CeilingBelowTheRiseLeftEndsTheRise)
{
    // The look-ahead starts 1 m above the body (at the origin here); rising
    // at 10 m/s, stopping would still climb 0.5 x 10 x 0.35 = 1.75 m.
    EXPECT_FLOAT_EQ(VantorJump::GetRiseLeft(10.0f), 1.75f);
    struct Case {
        float ceiling;
        bool jumpOut;
    };
    const Case cases[] = {
        {2.0f, true},    // 1.0 m above the start
        {3.5f, false},   // 2.5 m above: the rise would stop before it
        {FLT_MAX, false} // none
    };
    for (const Case& c : cases) {
        smCeilingY = c.ceiling;
        mWorld.mVelocity = BUVector3(0.0f, 10.0f, 0.0f);
        // Rays and the requested state are cleared for each case, since the hero is reused and an
        // earlier jump-out request would otherwise count for the next ceiling.
        mWorld.mRays.clear();
        mHero->GetJump().SetNextState(BaseObject::kNoState, 0);
        PSRedirector_Base_MsgData post;
        post.step = 1.0f / 60.0f;
        mHero->GetJump().HandlePhysicPostUpdate(&post);
        // A ray is expected even without a ceiling, which shows that the missing jump-out comes
        // from the ray's result and not from a skipped look-ahead.
        EXPECT_FALSE(mWorld.mRays.empty()) << c.ceiling;
        EXPECT_EQ(mHero->GetJump().GetNextState(0) == VantorJump::STATE_JUMPOUT, c.jumpOut) << c.ceiling;
    }
}

TEST_F(VantorJumpCeilingTest, LookAheadOnlyWhileRisingInJump)
{
    // Same ceiling and speed as the case that ends the rise above, so the state is the one
    // difference that can explain the absence of rays.
    smCeilingY = 2.0f;
    mWorld.mVelocity = BUVector3(0.0f, 10.0f, 0.0f);
    FakeHero::SetState(mHero->GetJump(), VantorJump::STATE_JUMPOUT);
    mHero->GetJump().SetNextState(BaseObject::kNoState, 0);
    PSRedirector_Base_MsgData post;
    post.step = 1.0f / 60.0f;
    mHero->GetJump().HandlePhysicPostUpdate(&post);
    EXPECT_TRUE(mWorld.mRays.empty());
}

} // namespace

namespace {

constexpr uint32_t kSwingAirControl = 0xA1C0;
constexpr uint32_t kSwingBlockSize = 44;
constexpr uint32_t kAirControlBlockSize = 44;
constexpr uint32_t kAirControlMaxSpeedOffset = 12;

// The jump in the recorded world with the jump button held and the stick
// at rest.
class VantorJumpServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mInput = {};
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t) { return index == VantorJump::kInputJump ? 1.0f : 0.0f; };
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
        // Power lives in static player data, so TearDown puts it back to 0 for later tests.
        PlayerData::smPlayerInfo.muiPowerState = Vantor::VNPOWER_2;
    }
    void TearDown() override
    {
        gpAPIInput = mpSavedInput;
        PlayerData::smPlayerInfo.muiPowerState = 0;
    }

    VantorJump& Jump() { return mHero->GetJump(); }
    void Act(uint32_t id)
    {
        // The context holds a pointer into this local array, so the action has to be handled
        // before the function returns.
        const uint32_t words[3] = {12, id, 1};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(words);
        mHero->HandleAction(&context);
    }
    // The swing's block names an air-control block whose maximum speed is
    // the one given.
    void GiveSwingAirControl(float maxSpeed)
    {
        std::vector<uint8_t>& air = mWorld.AddBlock(kSwingAirControl, kAirControlBlockSize);
        FakeHeroWorld::Set<float>(air, kAirControlMaxSpeedOffset, maxSpeed);
        FakeHeroWorld::Set<uint32_t>(mWorld.AddBlock(VantorWebSwing::kArgsName, kSwingBlockSize),
                                     VantorWebSwing::kAirControlNameOffset, kSwingAirControl);
        // The mode is set last, once both blocks are in place and linked by name.
        mHero->GetWebSwing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
    }

    FakeHeroWorld mWorld;
    FakeHero mHero;
    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
};

TEST_F(VantorJumpServicesTest, VariantFollowsLowHealthTheScriptFlagAndThePower)
{
    struct Case {
        uint32_t healthIndex; // 2 and up: health is not low
        uint32_t scriptAction;
        uint32_t power;
        uint8_t variant;
    };
    constexpr uint32_t kScriptOn = 0x460BF546;
    constexpr uint32_t kScriptOff = 0xF23ECD40;
    const Case cases[] = {
        {2, kScriptOff, Vantor::VNPOWER_0, 1}, {2, kScriptOff, Vantor::VNPOWER_1, 1},
        {2, kScriptOff, Vantor::VNPOWER_2, 2}, {1, kScriptOff, Vantor::VNPOWER_2, 0},
        {2, kScriptOn, Vantor::VNPOWER_2, 0},  {2, kScriptOn, Vantor::VNPOWER_0, 0},
    };
    // One hero serves all cases, so each sets health, script flag and power anew before
    // activating. Low health or the script flag gives variant 0 even at VNPOWER_2; otherwise
    // VNPOWER_0 and VNPOWER_1 give 1 and VNPOWER_2 gives 2.
    for (const Case& c : cases) {
        uint32_t index = c.healthIndex;
        Jump().HandleMessage(VantorJump::kMsgLowHealth, &index);
        Act(c.scriptAction);
        PlayerData::smPlayerInfo.muiPowerState = c.power;
        LogicModuleEnabled_MsgData enabled{nullptr};
        Jump().Activate(enabled);
        EXPECT_EQ(Jump().GetVariant(), c.variant) << c.healthIndex << " " << c.scriptAction << " " << c.power;
    }
}

TEST_F(VantorJumpServicesTest, TakeOffTellsTheEmotionSystemItJumps)
{
    // Cleared first because it is static: a 3 left by an earlier jump would let the check pass.
    EmotionMatrixData::sActionCurrent = 0;
    FakeHero::Enter(Jump(), VantorJump::STATE_JUMP);
    EXPECT_EQ(EmotionMatrixData::sActionCurrent, 3);
}

TEST_F(VantorJumpServicesTest, HighJumpSteersMoreAndMoreLikeTheSwing)
{
    struct Case {
        bool swingBlock;
        float maxSpeed; // after 0.1 s of high jump
    };
    // The default 30 moves toward 50 at 0.5 x 50 per second; without the
    // swing's block the air control stays.
    const Case cases[] = {{true, 32.5f}, {false, 30.0f}};
    for (const Case& c : cases) {
        mHero->GetAirControl() = AirControlHelper();
        // Removes the block left by the previous case before the mode is set again, so the second
        // case really runs without one.
        mWorld.mBlocks.erase(VantorWebSwing::kArgsName);
        mHero->GetWebSwing().SetWebswingMode(VantorWebSwing::MODE_DEFAULT);
        if (c.swingBlock)
            GiveSwingAirControl(50.0f);
        FakeHero::Enter(Jump(), VantorJump::STATE_JUMP);
        // This first update gets the high jump going. The air control is then reset, so the 0.1 s
        // measured below starts from the default 30 whatever entry and this step did to it.
        FakeHero::Update(Jump(), VantorJump::STATE_JUMP, 0.06f);
        ASSERT_TRUE(Jump().IsHighJumpStarted()) << c.swingBlock;
        mHero->GetAirControl() = AirControlHelper();
        FakeHero::Update(Jump(), VantorJump::STATE_JUMP, 0.1f);
        EXPECT_NEAR(mHero->GetAirControl().mfMaxSpeed, c.maxSpeed, 1e-4f) << c.swingBlock;
    }
}

TEST_F(VantorJumpServicesTest, LeavingTheJumpDropsTheLandingTarget)
{
    // Asserted, since without a target to begin with the checks after Deactivate would prove
    // nothing. They cover both the hero's landing target and the handle held by the magnetism.
    ASSERT_TRUE(mHero.GiveLandingTarget());
    LogicModuleDisabled_MsgData disabled{nullptr};
    Jump().Deactivate(disabled);
    EXPECT_FALSE(mHero.HasLandingTarget());
    EXPECT_EQ(mHero->GetMagnetism().GetCurrentTarget().mhObject, kNoGameObjHandle);
}

} // namespace

} // namespace VantorJumpTest_cpp
