// The emitter light: fade in (also with no fade-in time), the lit and dark
// flicker phases drawn from their ranges (also empty or reversed ones), the
// fade out, and its end when its light object goes.
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/EffectCopies.h"
#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/LightInfo.h"
#include "FXEmitterFixture.h"
#include "Gamelogic/Common/FX/Legacy/FXEmitterLight.h"
#include "Gamelogic/Common/FX/Legacy/FXLightAnimated.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace FXLegacyLightsTest_cpp {

namespace {

// Runs two kinds of light object against a replaced light API that keeps every light's values in a
// map, so a test can read back what the object wrote. The first fixture sets up an emitter light
// on a plain light and an owner; the second builds on it, and its object works on a copy of a
// lamp. Both step the object by a quarter second and turn each frame into a short text, so a whole
// sequence is compared as one list. The API functions find the fixture through a static pointer,
// so just one fixture can be live at a time.
constexpr float kStep = 0.25f;

class FXLegacyLightsTest : public UtilityObjFixture {
protected:
    // The API entries are plain function pointers, so their lambdas cannot capture the fixture and
    // go through this pointer instead. It returns a reference so that SetUp and TearDown can
    // assign it.
    static FXLegacyLightsTest*& Self()
    {
        static FXLegacyLightsTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Self() = this;
        // A fixed seed makes the random draws repeat from run to run.
        MathUtil::smRandGen.SetSeed(5);
        TestLogicClasses::Add("FXEmitterLight", &GLInstanciateFXEmitterLight);
        TestLogicClasses::Add("FXLightAnimated", &GLInstanciateFXLightAnimated);
        mSavedLight = gpAPILight;
        mLightApi = APILight{};
        mLightApi.FillNotInit();
        // Indexing the map creates a default entry for an unknown handle, so reading a light that
        // was never written gives LightInfo's defaults.
        mLightApi.LightInfoGet = [](GameObjHandle h, GetObjParams*, LightInfo& info) { info = Self()->mInfos[h]; };
        mLightApi.LightInfoSet = [](GameObjHandle h, GetObjParams*, const LightInfo& info) {
            Self()->mInfos[h] = info;
        };
        mLightApi.IntensitySet = [](GameObjHandle h, GetObjParams*, float v) { Self()->mInfos[h].intensity = v; };
        mLightApi.IntensityGet = [](GameObjHandle h, GetObjParams*) { return Self()->mInfos[h].intensity; };
        gpAPILight = &mLightApi;
        mLight = Built("Light");
        mOwner = Built("Owner");
    }

    // The base class goes first, while the replaced API and Self() are still in place for any
    // light call made during its clean-up. The saved API must be restored before the fixture dies,
    // because gpAPILight points at one of its members.
    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        gpAPILight = mSavedLight;
        Self() = nullptr;
    }

    // The handles are filled into the by-value copy, so callers leave them unset. Set-up has to
    // precede start. Every object made here drives the same mLight, so with two of them the
    // intensity read is that of whichever wrote last.
    GOGameObj* MakeLight(FXEmitterLightSetUp_MsgData setUp)
    {
        GOGameObj* object = Object("FXEmitterLight");
        Instance(object)->Constructor();
        Instance(object)->Init();
        setUp.mhLight = mLight->GetHandle();
        setUp.mhEmitter = mOwner->GetHandle();
        Send(object, FXEmitterLight::kMsgSetUp, &setUp);
        Send(object, FXEmitterLight::kMsgStart, nullptr);
        return object;
    }

    float Intensity() { return mInfos[mLight->GetHandle()].intensity; }

    // The light's intensity after each frame (and "gone" once the object is).
    std::vector<std::string> Run(GOGameObj* object, int frames)
    {
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            // A removed object gets no more frames but still a line, so the list always has the
            // requested length. Killed is asked again after the frame, so an object that ends
            // during it reads "gone" at once.
            if (!Killed(object))
                Frame(object, kStep);
            char text[48];
            std::snprintf(text, sizeof(text), "%s%.3f s%u", Killed(object) ? "gone " : "", Intensity(),
                          Killed(object) ? 0u : CurrentState(object));
            out.push_back(text);
        }
        return out;
    }

    // The least and greatest values are equal for intensity and attenuation, so those draws have
    // one possible result and a test varies just the frame ranges. The fade-in reaches 2.0 in two
    // frames of 1.0, and the fade-out takes four frames of 0.5.
    static FXEmitterLightSetUp_MsgData Flicker(int32_t litMin, int32_t litMax, int32_t darkMin, int32_t darkMax)
    {
        FXEmitterLightSetUp_MsgData s;
        s.mfFadeIn = 0.5f;
        s.mfFadeOut = 1.0f;
        s.mfIntensityMin = 2.0f;
        s.mfIntensityMax = 2.0f;
        s.miLitMin = litMin;
        s.miLitMax = litMax;
        s.miDarkMin = darkMin;
        s.miDarkMax = darkMax;
        s.mfAttStartMin = 1.0f;
        s.mfAttStartMax = 1.0f;
        s.mfAttEndMin = 5.0f;
        s.mfAttEndMax = 5.0f;
        return s;
    }

    APILight* mSavedLight = nullptr;
    APILight mLightApi{};
    // Backs the replaced API, keyed by light handle, and is also what the tests read.
    std::map<GameObjHandle, LightInfo> mInfos;
    GOGameObj* mLight = nullptr;
    GOGameObj* mOwner = nullptr;
};

TEST_F(FXLegacyLightsTest, FadesInFlickersLitAndDarkAndFadesOut)
{
    GOGameObj* light = MakeLight(Flicker(2, 2, 1, 1));
    // Seven frames are two of fade-in, two lit, one dark and two lit, so the stop finds the light
    // at its full 2.0 and the fade-out starts from there.
    std::vector<std::string> trace = Run(light, 7);
    Send(light, FXEmitterLight::kMsgStop, nullptr);
    const std::vector<std::string> more = Run(light, 6);
    trace.insert(trace.end(), more.begin(), more.end());
    const std::vector<std::string> expected = {
        // Fade in over 0.5 s.
        "1.000 s1",
        "2.000 s1",
        // Lit two frames, dark one, lit again.
        "2.000 s2",
        "2.000 s2",
        "0.000 s2",
        "2.000 s2",
        "2.000 s2",
        // Stopped: down by 2 x 0.25 / 1.0 a frame, 0 at the fade-out time.
        "1.500 s3",
        "1.000 s3",
        "0.500 s3",
        "0.000 s3",
        "0.000 s0",
        "0.000 s0",
    };
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(mInfos[mLight->GetHandle()].startDistance, 1.0f);
    EXPECT_EQ(mInfos[mLight->GetHandle()].secondRange, 5.0f);
}

// Twenty frames are two of fade-in and eighteen of flicker, with a lit phase of a single frame, so
// a phase change comes up again and again. The first five characters of a line are the intensity,
// such as "2.000".
TEST_F(FXLegacyLightsTest, ADarkRangeOfNothingNeverGoesDark)
{
    GOGameObj* light = MakeLight(Flicker(1, 1, 0, 0));
    for (const std::string& line : Run(light, 20))
        EXPECT_NE(line.substr(0, 5), "0.000") << "dark";
}

TEST_F(FXLegacyLightsTest, RampsOfNoTimeJumpToTheirEnds)
{
    FXEmitterLightSetUp_MsgData s = Flicker(1, 1, 0, 0);
    s.mfFadeIn = 0.0f;
    GOGameObj* light = MakeLight(s);
    // The full value is there on the first frame, although the state is still the fade-in.
    EXPECT_EQ(Run(light, 1), (std::vector<std::string>{"2.000 s1"})) << "no 0 / 0 on the first frame";
    // Stopped before the active state ever began: no fade-out time yet.
    GOGameObj* early = MakeLight(Flicker(1, 1, 0, 0));
    // Stopped before its first frame. Both objects share mLight, but the first gets no more
    // frames, so the intensity read below is this one's work.
    Send(early, FXEmitterLight::kMsgStop, nullptr);
    Frame(early, kStep);
    Frame(early, kStep);
    EXPECT_TRUE(std::isfinite(Intensity()));
    EXPECT_EQ(Intensity(), 0.0f);
    EXPECT_EQ(CurrentState(early), uint32_t(FXEmitterLight::STATE_IDLE));
}

TEST_F(FXLegacyLightsTest, AReversedFrameRangeCountsAsItsLowEnd)
{
    // Lit 3 to 2 and dark 2 to 1: each a range of no values, never a
    // division by 0.
    GOGameObj* light = MakeLight(Flicker(3, 2, 2, 1));
    // Two frames of fade-in, then three lit, two dark and three lit: the first number of each
    // range is the one that counts.
    const std::vector<std::string> expected = {"1.000 s1", "2.000 s1", "2.000 s2", "2.000 s2", "2.000 s2",
                                               "0.000 s2", "0.000 s2", "2.000 s2", "2.000 s2", "2.000 s2"};
    EXPECT_EQ(Run(light, 10), expected);
}

// One frame is half of the 0.5 s fade-in, so the object is still fading when its light is killed.
// It must notice on the next frame and end itself.
TEST_F(FXLegacyLightsTest, AKilledLightEndsTheObjectOnItsNextFadeFrame)
{
    GOGameObj* light = MakeLight(Flicker(1, 1, 0, 0));
    Run(light, 1);
    GLAPIGameObj::Kill(mLight->GetHandle(), nullptr);
    Frame(light, kStep);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(light->GetHandle(), nullptr));
}

// The message carries the handle of the object that went. A handle other than the owner's is
// ignored; the owner's ends the light within the message itself, with no frame in between.
TEST_F(FXLegacyLightsTest, TheOwnersEndEndsTheLight)
{
    GOGameObj* light = MakeLight(Flicker(1, 1, 0, 0));
    GameObjHandle other = mLight->GetHandle();
    Send(light, FXEmitterLight::kMsgOwnerGone, &other);
    EXPECT_FALSE(GLAPIGameObj::IsKilled(light->GetHandle(), nullptr));
    GameObjHandle owner = mOwner->GetHandle();
    Send(light, FXEmitterLight::kMsgOwnerGone, &owner);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(light->GetHandle(), nullptr));
}

constexpr uint32_t kLampName = 0x1A3;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

class FXLightAnimatedTest : public FXLegacyLightsTest {
protected:
    // The base class must have set up the world and the light API before the lamp to be copied is
    // made.
    void SetUp() override
    {
        FXLegacyLightsTest::SetUp();
        mCopies.Install();
        mLamp = EffectCopies::Template(kLampName, GAMEOBJ_LIGHT);
    }

    // Uninstall comes last, so the copying is still installed while the base class clears up.
    void TearDown() override
    {
        FXLegacyLightsTest::TearDown();
        mCopies.Uninstall();
    }

    // A linear light 0 to 4 (attenuation 0-1 to 2-10) with the times given
    // and the lamp to copy.
    static FXRecord Linear(float rise, float holdOn, float fall, float holdOff)
    {
        // The parameters follow the order of the cycle: rise, hold on, fall, hold off. Halfway up
        // a rise the values are halfway too: intensity 2 of 0 to 4, and end distance 6 of 2 to 10.
        FXRecord r(0x1A, 104);
        r.U(FXLightAnimated::kArgZone, kNoName).F(FXLightAnimated::kArgRise, rise).F(FXLightAnimated::kArgFall, fall);
        r.F(FXLightAnimated::kArgHoldOn, holdOn).F(FXLightAnimated::kArgHoldOff, holdOff);
        r.F(FXLightAnimated::kArgIntensityOn, 4.0f).F(FXLightAnimated::kArgIntensityOff, 0.0f);
        r.F(FXLightAnimated::kArgEndOn, 10.0f).F(FXLightAnimated::kArgEndOff, 2.0f);
        r.F(FXLightAnimated::kArgStartOn, 1.0f).F(FXLightAnimated::kArgStartOff, 0.0f);
        // The lamp list goes in behind the fixed arguments, and the offset that Append returns is
        // what the array entry needs, so this must come first.
        const uint32_t lamps = r.Append({kLampName});
        return r.Array(FXLightAnimated::kArgLights, lamps, 1);
    }

    // The parameter block must exist before Constructor, Init and PostInit run.
    GOGameObj* Make(const FXRecord& args)
    {
        mArgs.push_back(args);
        GOGameObj* object = Object("FXLightAnimated");
        object->nameCrc = 0x1A4;
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    // "state intensity" of the copy's light after each frame.
    std::vector<std::string> Cycle(GOGameObj* object, int frames)
    {
        // Reads the copy and not the lamp, which is switched off. The object must already hold at
        // least one copy.
        const GameObjHandle copy = As<FXLightAnimated>(object)->GetCopy(0);
        std::vector<std::string> out;
        for (int i = 0; i < frames; ++i) {
            Frame(object, kStep);
            char text[48];
            std::snprintf(text, sizeof(text), "s%u %.2f %.2f", CurrentState(object), mInfos[copy].intensity,
                          mInfos[copy].secondRange);
            out.push_back(text);
        }
        return out;
    }

    EffectCopies mCopies;
    GameObjHandle mLamp = kNoGameObjHandle;
    // A deque leaves earlier records at their addresses when another is added, so arguments handed
    // to the parameter block manager stay put for the whole test.
    std::deque<FXRecord> mArgs;
};

TEST_F(FXLightAnimatedTest, WithoutFallTimeHoldOnGoesStraightToHoldOff)
{
    GOGameObj* object = Make(Linear(0.5f, 0.5f, 0.0f, 0.5f));
    ASSERT_EQ(As<FXLightAnimated>(object)->GetCopyCount(), 1u);
    EXPECT_EQ(EffectCopies::Of(mLamp).size(), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mLamp, nullptr)) << "the lamp itself goes dark";
    // After the first frame come two frames of rise and two of hold. State 3, the fall, does not
    // appear: the values drop to 0 and 2 on the first frame of state 4, and the rise begins again
    // after two frames.
    const std::vector<std::string> expected = {
        "s0 0.00 0.00",  "s1 2.00 6.00", "s1 4.00 10.00", "s2 4.00 10.00",
        "s2 4.00 10.00", "s4 0.00 2.00", "s4 0.00 2.00",  "s1 2.00 6.00",
    };
    EXPECT_EQ(Cycle(object, 8), expected);
}

TEST_F(FXLightAnimatedTest, ARiseOfNoTimeJumpsToTheOnValues)
{
    GOGameObj* object = Make(Linear(0.0f, 0.25f, 0.5f, 0.0f));
    // The hold-off time is 0 here, so state 4 is left out and the fall leads straight into the
    // next rise, which is again complete in one frame.
    const std::vector<std::string> expected = {
        "s0 0.00 0.00", "s1 4.00 10.00", "s2 4.00 10.00", "s3 2.00 6.00", "s3 0.00 2.00", "s1 4.00 10.00",
    };
    EXPECT_EQ(Cycle(object, 6), expected);
}

TEST_F(FXLightAnimatedTest, DeActivateDarkensAndStops)
{
    GOGameObj* object = Make(Linear(0.5f, 0.5f, 0.5f, 0.5f));
    // Three frames complete the 0.5 s rise, so the light is at its on value and the 0 below must
    // come from the message.
    Cycle(object, 3);
    EXPECT_EQ(Send(object, FXLightAnimated::kMsgDeActivate, nullptr), 1u);
    const GameObjHandle copy = As<FXLightAnimated>(object)->GetCopy(0);
    EXPECT_EQ(mInfos[copy].intensity, 0.0f);
    EXPECT_FALSE(GLAPIGameObj::IsActive(copy, nullptr));
    // The copy is dark and inactive as soon as the message returns, but the state is checked after
    // one more frame.
    Frame(object, kStep);
    EXPECT_EQ(CurrentState(object), BaseObject::kNoState);
}

} // namespace

} // namespace FXLegacyLightsTest_cpp
