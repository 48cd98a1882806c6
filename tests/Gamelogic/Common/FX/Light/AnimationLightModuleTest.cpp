// The light animation module on a light object, driven frame by frame: the
// linear blink with zero times, flicker frozen by a slow time scale, the
// lights-info write rule, fade-outs of no time and the kill action.
#include "Gamelogic/Common/FX/Light/AnimationLightModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/Common/FX/Light/Light.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "LightFixture.h"

namespace AnimationLightModuleTest_cpp {

namespace {

// Drives the module through a real light object and checks the numbers it holds and the records it
// writes. A test fills a Block, Animated starts a lamp and sends it the block in an attach
// message, and Run or Frame then advances it in steps of 0.1 s. SetUp replaces the record-writing
// entry with one that also counts values that are not finite, and Run adds the module's own bad
// values to the same counter. The Block, the engine table and the time scale belong to the test,
// so they can be changed between frames but must outlive the lamp's use of them.
constexpr float kDt = 0.1f;
// Serves both as the size of the byte array and as the size the block declares in its first word,
// so the two agree unless a test overwrites that word.
constexpr uint32_t kBlockSize = 188;

// A parameter block of the module, every field 0 but the ones set.
class Block {
public:
    // The defaults make the two ends of the blink easy to tell apart: on is intensity 2 with
    // distances 1 to 10, off is 0.5 with distances 0.5 to 5. All linear times and the stopping
    // fade-out stay 0, so a test sets just the times it is about.
    Block()
    {
        std::memset(mBytes, 0, sizeof(mBytes));
        Put<uint32_t>(0, kBlockSize);
        Put<uint32_t>(4, AnimationLightModule::kBlockType);
        Put<uint32_t>(8, 1);
        Put<uint32_t>(AnimationLightModuleArgs::kRiseSound, 0xFFFFFFFFu);
        Put<float>(AnimationLightModuleArgs::kOnIntensity, 2.0f);
        Put<float>(AnimationLightModuleArgs::kOffIntensity, 0.5f);
        Put<float>(AnimationLightModuleArgs::kEndOn, 10.0f);
        Put<float>(AnimationLightModuleArgs::kStartOn, 1.0f);
        Put<float>(AnimationLightModuleArgs::kEndOff, 5.0f);
        Put<float>(AnimationLightModuleArgs::kStartOff, 0.5f);
    }

    // Copies raw bytes, so T must be exactly the type stored at the offset: a plain 1 put in a
    // float field would store an integer's bits. The offset is not checked; offset plus sizeof(T)
    // must stay within 188. Returning the block lets calls be chained.
    template <class T>
    Block& Put(uint32_t offset, T value)
    {
        std::memcpy(mBytes + offset, &value, sizeof(T));
        return *this;
    }

    // The pointer leads into this Block, so the Block has to stay in scope for as long as the lamp
    // runs.
    BaseArgs* Get() { return reinterpret_cast<BaseArgs*>(mBytes); }

private:
    // The bytes are read as 32-bit words through BaseArgs, which a plain byte array would not be
    // aligned for.
    alignas(4) uint8_t mBytes[kBlockSize];
};

class AnimationLightModuleTest : public LightFixture {
protected:
    // Lets the captureless lambdas set in SetUp reach the members of the running test.
    static AnimationLightModuleTest*& Self()
    {
        static AnimationLightModuleTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        // Must come before the LightInfoSet entry is replaced, since the light table belongs to
        // the base fixture.
        LightFixture::SetUp();
        Self() = this;
        TestLogicClasses::Add("Light", &GLInstanciateLight);
        // A fixed seed makes random draws repeat from run to run.
        MathUtil::smRandGen.SetSeed(7);
        mSavedEngine = gpAPIEngine;
        mEngine.FillNotInit();
        // Reads the member at each call, so a test can slow time in the middle of a run by
        // assigning mfTimeScale.
        mEngine.GetTimeScale = []() { return Self()->mfTimeScale; };
        gpAPIEngine = &mEngine;
        // Every record written must be a number: a ramp of no time must not
        // divide by it.
        mLight.LightInfoSet = [](GameObjHandle h, GetObjParams* p, const LightInfo& in) {
            Records& r = Current()->At(h, p);
            r.info = in;
            ++r.writes;
            if (!std::isfinite(in.intensity) || !std::isfinite(in.startDistance) || !std::isfinite(in.secondRange))
                ++Self()->muiBadWrites;
        };
    }

    void TearDown() override
    {
        // mEngine is a member and dies with the fixture, so the global must stop pointing at it.
        gpAPIEngine = mSavedEngine;
        Self() = nullptr;
        LightFixture::TearDown();
    }

    // An active light object running the module of the block.
    GOGameObj* Animated(Block& block)
    {
        // The arguments are a member because the light is given a pointer to them. Each call
        // resets them, so lamps of one test share the same storage.
        mArgs = {};
        mArgs.muiSize = sizeof(LightArgs);
        mArgs.muiTypeId = 1;
        mArgs.muiThirdWord = 1;
        mArgs.muiHaloSource = LightHalo::kNoSource;
        GOGameObj* lamp = Started("Light", 0, &mArgs);
        // The module gets its block by message, not through the light's own arguments.
        Send(lamp, Light::kMsgAttachModule, block.Get());
        return lamp;
    }

    AnimationLightModule& Module(GOGameObj* lamp) { return As<Light>(lamp)->GetAnimationModule(); }

    // Frames, counting the ones after which the module holds a value that
    // is not a number.
    void Run(GOGameObj* lamp, int frames)
    {
        // Values held by the module and values written to the record go into one counter, so a
        // single check for 0 covers both. One bad frame can therefore add more than 1.
        for (int i = 0; i < frames; ++i) {
            Frame(lamp, kDt);
            const AnimationLightModule& module = Module(lamp);
            if (!std::isfinite(module.GetIntensity()) || !std::isfinite(module.GetAttenuationStart()) ||
                !std::isfinite(module.GetAttenuationEnd()))
                ++muiBadWrites;
        }
    }

    APIEngine mEngine{};
    APIEngine* mSavedEngine = nullptr;
    float mfTimeScale = 1.0f;
    // Never reset within a test, so once a loop over cases has counted a bad value, the later
    // cases report it too.
    uint32_t muiBadWrites = 0;
    LightArgs mArgs{};
};

// Blocks from a package that lie about their size or point their arrays
// (lights to copy, effects and actions at the turning points) outside
// themselves: the module copies no light, starts no effect, fires no
// action and keeps blinking with numbers.
TEST_F(AnimationLightModuleTest, HostileBlocksCopyNothingAndStillBlink)
{
    // 204, which is 16 bytes beyond the end of the 188-byte block.
    constexpr uint32_t kPast = kBlockSize + 16;
    // Packs an array field as the offset in the low 16 bits and the count in the high 16:
    // array(204, 1) is 204 + 65536 = 65740.
    const auto array = [](uint32_t offset, uint32_t count) { return offset | count << 16; };
    struct Case {
        const char* name;
        uint32_t at;
        uint32_t word;
    };
    // Each case spoils one word of an otherwise good block. The first overwrites the declared size
    // at offset 0, and the others overwrite an array field.
    const Case cases[] = {
        {"a size that ends before the kind", 0, AnimationLightModuleArgs::kKind},
        {"lights to copy past the block", AnimationLightModuleArgs::kCopiedLights, array(kPast, 1)},
        {"more lights to copy than the block holds", AnimationLightModuleArgs::kCopiedLights, array(4, 0xFFFF)},
        {"lights to copy at a misaligned place", AnimationLightModuleArgs::kCopiedLights, array(2, 1)},
        {"turn-on effects past the block", AnimationLightModuleArgs::kOnEffects, array(kPast, 3)},
        {"turn-off effects that overrun it", AnimationLightModuleArgs::kOffEffects, array(4, 0xFFFF)},
        {"turn-on actions past the block", AnimationLightModuleArgs::kOnActions, array(kPast, 5)},
        {"hold-off actions that overrun it", AnimationLightModuleArgs::kHoldOffActions, array(4, 0xFFFF)},
    };
    // Each phase lasts 0.05 s, half a frame, so a full cycle takes 0.2 s. The 30 frames below span
    // 3 s, or 15 nominal cycles, which gives every turning point many chances to use its spoiled
    // array.
    const auto blinking = []() {
        Block block;
        block.Put<float>(AnimationLightModuleArgs::kRiseTime, 0.05f)
            .Put<float>(AnimationLightModuleArgs::kFallTime, 0.05f)
            .Put<float>(AnimationLightModuleArgs::kHoldOnTime, 0.05f)
            .Put<float>(AnimationLightModuleArgs::kHoldOffTime, 0.05f);
        return block;
    };
    // The light count of an unspoiled block is the reference, so the test does not depend on how
    // many lights a lamp normally has.
    Block clean = blinking();
    const uint32_t lights = Module(Animated(clean)).GetLightCount();
    for (const Case& c : cases) {
        Block block = blinking();
        block.Put<uint32_t>(c.at, c.word);
        GOGameObj* lamp = Animated(block);
        EXPECT_EQ(Module(lamp).GetLightCount(), lights) << c.name;
        Run(lamp, 30);
        EXPECT_EQ(muiBadWrites, 0u) << c.name;
    }
}

// Any of the four linear times at 0 leaves the light on after its first
// rise; ramps of no time jump to their end instead of writing inf or NaN.
TEST_F(AnimationLightModuleTest, LinearLightWithAZeroTimeStaysOn)
{
    const uint32_t times[] = {AnimationLightModuleArgs::kRiseTime, AnimationLightModuleArgs::kFallTime,
                              AnimationLightModuleArgs::kHoldOnTime, AnimationLightModuleArgs::kHoldOffTime};
    // One time is 0 in each round and the other three are 0.3 s, three frames each. The failure
    // text prints the byte offset of the zero field.
    for (uint32_t zero : times) {
        Block block;
        for (uint32_t time : times)
            block.Put<float>(time, time == zero ? 0.0f : 0.3f);
        GOGameObj* lamp = Animated(block);
        Run(lamp, 30);
        EXPECT_FLOAT_EQ(Module(lamp).GetIntensity(), 2.0f) << zero;
        EXPECT_FLOAT_EQ(At(lamp).info.intensity, 2.0f) << zero;
        EXPECT_FLOAT_EQ(At(lamp).info.secondRange, 10.0f) << zero;
        // Ten more frames tell a light that stays on from one that merely passed its peak at frame
        // 30.
        Run(lamp, 10);
        EXPECT_FLOAT_EQ(Module(lamp).GetIntensity(), 2.0f) << zero;
    }
    EXPECT_EQ(muiBadWrites, 0u);
}

// Rise and hold-off last 0.3 s, while hold-on and fall keep the Block's 0. Three frames of 0.1 s
// complete the rise, and the empty hold and fall follow at once, so the record reads 0.5. Ten
// frames later the module is back at 2.
TEST_F(AnimationLightModuleTest, FallOfNoTimeAfterAnEmptyHoldWritesNumbers)
{
    Block block;
    block.Put<float>(AnimationLightModuleArgs::kRiseTime, 0.3f)
        .Put<float>(AnimationLightModuleArgs::kHoldOffTime, 0.3f);
    GOGameObj* lamp = Animated(block);
    Run(lamp, 3);
    EXPECT_EQ(muiBadWrites, 0u);
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 0.5f) << "the fall of no time ends at the off intensity";
    Run(lamp, 10);
    EXPECT_FLOAT_EQ(Module(lamp).GetIntensity(), 2.0f);
    EXPECT_EQ(muiBadWrites, 0u);
}

// Four phases of 0.2 s make a cycle of 0.8 s, or 8 frames, so 20 frames cover two and a half
// cycles.
TEST_F(AnimationLightModuleTest, LinearLightBlinksWithAllFourTimes)
{
    Block block;
    block.Put<float>(AnimationLightModuleArgs::kRiseTime, 0.2f)
        .Put<float>(AnimationLightModuleArgs::kFallTime, 0.2f)
        .Put<float>(AnimationLightModuleArgs::kHoldOnTime, 0.2f)
        .Put<float>(AnimationLightModuleArgs::kHoldOffTime, 0.2f);
    GOGameObj* lamp = Animated(block);
    // Both start outside the range 0.5 to 2, so the first frame replaces them. The exact checks at
    // the end also fail if a frame goes below the off intensity or above the on intensity.
    float lowest = 10.0f;
    float highest = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Frame(lamp, kDt);
        lowest = std::fmin(lowest, Module(lamp).GetIntensity());
        highest = std::fmax(highest, Module(lamp).GetIntensity());
    }
    EXPECT_FLOAT_EQ(lowest, 0.5f);
    EXPECT_FLOAT_EQ(highest, 2.0f);
}

// Equal minimum and maximum leave the random draw one result, so each lit or dark phase lasts 2
// frames. At scale 0.3 six frames, enough for three changes, must change nothing; at 0.4 six
// frames must show both phases. The frame step stays 0.1 s throughout, so the scale alone makes
// the difference.
TEST_F(AnimationLightModuleTest, FlickerHoldsStillWhileTimeIsSlow)
{
    Block block;
    block.Put<uint32_t>(AnimationLightModuleArgs::kKind, AnimationLightModule::kKindFlicker)
        .Put<int32_t>(AnimationLightModuleArgs::kLitFramesMin, 2)
        .Put<int32_t>(AnimationLightModuleArgs::kLitFramesMax, 2)
        .Put<int32_t>(AnimationLightModuleArgs::kDarkFramesMin, 2)
        .Put<int32_t>(AnimationLightModuleArgs::kDarkFramesMax, 2)
        .Put<int32_t>(AnimationLightModuleArgs::kFlickerRetarget, 1);
    GOGameObj* lamp = Animated(block);
    Run(lamp, 4);
    mfTimeScale = 0.3f;
    const float intensity = Module(lamp).GetIntensity();
    const uint32_t flags = Module(lamp).GetFlags();
    Run(lamp, 6);
    EXPECT_FLOAT_EQ(Module(lamp).GetIntensity(), intensity);
    EXPECT_EQ(Module(lamp).GetFlags(), flags);
    mfTimeScale = 0.4f;
    bool dark = false;
    bool lit = false;
    for (int i = 0; i < 6; ++i) {
        Frame(lamp, kDt);
        dark |= (Module(lamp).GetFlags() & AnimationLightModule::kFlagLit) == 0;
        lit |= (Module(lamp).GetFlags() & AnimationLightModule::kFlagLit) != 0;
    }
    EXPECT_TRUE(dark && lit) << "at 0.4 the phases alternate again";
}

// Start and end are both 1 in the on state and in the off state, so the distance between them is 0
// all through the blink.
TEST_F(AnimationLightModuleTest, LightsInfoWritesNothingWithoutAnAttenuationRange)
{
    Block block;
    for (uint32_t field : {AnimationLightModuleArgs::kEndOn, AnimationLightModuleArgs::kStartOn,
                           AnimationLightModuleArgs::kEndOff, AnimationLightModuleArgs::kStartOff})
        block.Put<float>(field, 1.0f);
    GOGameObj* lamp = Animated(block);
    // Taken after the module is attached, so writes made while starting the lamp do not count.
    const uint32_t writes = At(lamp).writes;
    Run(lamp, 5);
    EXPECT_EQ(At(lamp).writes, writes);
}

TEST_F(AnimationLightModuleTest, StoppingFadeOutOfNoTimeIsDarkAtOnce)
{
    Block block;
    GOGameObj* lamp = Animated(block);
    Run(lamp, 3);
    // Stops the test here if the light never came on, since the darkness checked below would then
    // prove nothing.
    ASSERT_FLOAT_EQ(Module(lamp).GetIntensity(), 2.0f);
    Send(lamp, AnimationLightModule::kMsgDeActivate, nullptr);
    Run(lamp, 2);
    EXPECT_FLOAT_EQ(Module(lamp).GetIntensity(), 0.0f);
    EXPECT_EQ(muiBadWrites, 0u);
}

// Two frames use 0.2 s of the 0.4 s fade, so half of intensity 2 is left. The check allows a small
// error because the steps of 0.1 s are not exact in binary.
TEST_F(AnimationLightModuleTest, StoppingFadeOutScalesTheIntensityDown)
{
    Block block;
    block.Put<float>(AnimationLightModuleArgs::kStoppingFadeOut, 0.4f);
    GOGameObj* lamp = Animated(block);
    Run(lamp, 3);
    Send(lamp, AnimationLightModule::kMsgDeActivate, nullptr);
    Run(lamp, 2);
    EXPECT_NEAR(Module(lamp).GetIntensity(), 1.0f, 1e-5f);
}

TEST_F(AnimationLightModuleTest, KillActionFadesOutAndKillsInTheSameCall)
{
    Block block;
    GOGameObj* lamp = Animated(block);
    Run(lamp, 3);
    // No frame runs between the action and the check, so the kill flag must be set inside the
    // call. The block's stopping fade-out is 0, which leaves nothing to wait for.
    Fire(lamp, AnimationLightModule::kActionKill);
    EXPECT_TRUE(lamp->flags & GOGameObj::kFlagKilled);
}

} // namespace

} // namespace AnimationLightModuleTest_cpp
