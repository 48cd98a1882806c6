// The game lights against a record store per light object: simple and sky
// fades, range tracking, the managed light and the managed-light module
// switched by a light manager, and fades of no time or without a shadow map.
#include <gtest/gtest.h>

#include <cstddef>

#include "Gamelogic/Common/FX/Light/Light.h"
#include "Gamelogic/Common/FX/Light/LightManager.h"
#include "Gamelogic/Common/FX/Light/ManagedLight.h"
#include "Gamelogic/Common/FX/Light/ManagedLightModule.h"
#include "Gamelogic/Common/FX/Light/SimpleLight.h"
#include "Gamelogic/Common/FX/Light/SkyLight.h"
#include "LightFixture.h"

namespace GameLightsTest_cpp {

namespace {

// Checks each kind of light by seeding its stored record, sending it actions or messages, stepping
// frames and reading the record back. Lamp does the seeding before it initialises the object,
// because the light takes its full intensity from that record. A light manager does not change
// lights directly: it posts messages, which a test can inspect with Posted and must deliver with
// Flush before the lights react. The step of 0.25 s is exact in binary, so a fade of 1 s ends on
// its fourth frame without rounding.
constexpr float kDt = 0.25f;
constexpr uint32_t kLampA = 0xA1;
constexpr uint32_t kLampB = 0xB2;
constexpr uint32_t kLampOther = 0xC3;

class GameLightsTest : public LightFixture {
protected:
    void SetUp() override
    {
        // The classes are registered by name so that LightObject can create them from the strings
        // the tests pass.
        LightFixture::SetUp();
        TestLogicClasses::Add("Light", &GLInstanciateLight);
        TestLogicClasses::Add("SimpleLight", &GLInstanciateSimpleLight);
        TestLogicClasses::Add("SkyLight", &GLInstanciateSkyLight);
        TestLogicClasses::Add("LightManager", &GLInstanciateLightManager);
        TestLogicClasses::Add("ManagedLight", &GLInstanciateManagedLight);
    }

    // A light whose records start at the intensity, with or without a
    // shadow map.
    GOGameObj* Lamp(const char* className, uint32_t name, float intensity, bool shadowMap = false,
                    const BaseArgs* args = nullptr)
    {
        // The record is filled between creation and Init, as the light reads its starting values
        // during initialisation. Setting the intensity afterwards would change the record but not
        // the value the light returns to.
        GOGameObj* object = LightObject(className, name, args);
        At(object).info.intensity = intensity;
        At(object).shadow.casts = shadowMap ? 1 : 0;
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    static float Strength(const Records& r)
    {
        return LightRecords::GetShadowValue(r.shadow, LightRecords::kShadowStrength);
    }
};

// --- SimpleLight ---------------------------------------------------------------------

TEST_F(GameLightsTest, SimpleLightFadeOfNoTimeSwitchesAtOnce)
{
    struct Case {
        float target;
        float intensity;
        bool active;
    };
    // A fade of no time does not stop at the target: 0.4 ends at the full 2.0, and 1e-7 is treated
    // as 0 and switches the light off. Each case takes a new lamp, because the last one may be
    // inactive.
    for (const Case c : {Case{0.0f, 0.0f, false}, Case{0.4f, 2.0f, true}, Case{1e-7f, 0.0f, false}}) {
        GOGameObj* lamp = Lamp("SimpleLight", 0, 2.0f);
        Fire(lamp, SimpleLight::kActionFadeTo, c.target, 0.0f);
        EXPECT_FLOAT_EQ(At(lamp).info.intensity, c.intensity) << c.target;
        EXPECT_EQ(Active(lamp), c.active) << c.target;
    }
}

// From 2.0 to 0 in 1 s is 0.5 per frame, so the first frame leaves 1.5 and the fourth 0. The light
// goes inactive with that fourth frame, and its state is checked to be 0 after one more.
TEST_F(GameLightsTest, SimpleLightFadesAtItsRateAndSwitchesOffAtZero)
{
    GOGameObj* lamp = Lamp("SimpleLight", 0, 2.0f);
    Fire(lamp, SimpleLight::kActionFadeTo, 0.0f, 1.0f);
    Frame(lamp, kDt);
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 1.5f);
    for (int i = 0; i < 3; ++i)
        Frame(lamp, kDt);
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 0.0f);
    EXPECT_FALSE(Active(lamp));
    Frame(lamp, kDt);
    EXPECT_EQ(CurrentState(lamp), 0u);
}

TEST_F(GameLightsTest, SimpleLightStartsDarkWhenItsObjectIsInactive)
{
    GOGameObj* lamp = LightObject("SimpleLight", 0);
    At(lamp).info.intensity = 3.0f;
    // The flags must be cleared before Init, which is where the light goes dark. Lamp would
    // initialise it while still active, so the object is built by hand here.
    lamp->flags &= ~GOGameObj::kFlagsFullyActive;
    Instance(lamp)->Constructor();
    Instance(lamp)->Init();
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 0.0f);
    Fire(lamp, SimpleLight::kActionOn);
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 3.0f) << "on is the authored intensity";
}

TEST_F(GameLightsTest, SimpleLightCrossFadeBringsTheNamedLightIn)
{
    GOGameObj* from = Lamp("SimpleLight", kLampA, 1.0f);
    GOGameObj* to = Lamp("SimpleLight", kLampB, 2.0f);
    // Switched off first, so that the second light rises from 0 and not from its full 2.0.
    Fire(to, SimpleLight::kActionOff);
    Fire(from, SimpleLight::kActionCrossFade, kLampB, 1.0f);
    // Each light runs its own half of the cross-fade and needs its own frame. Halfway through 1 s
    // the first is at half of 1.0 and the second at half of 2.0.
    Frame(from, 0.5f);
    Frame(to, 0.5f);
    EXPECT_FLOAT_EQ(At(from).info.intensity, 0.5f);
    EXPECT_FLOAT_EQ(At(to).info.intensity, 1.0f);
    EXPECT_TRUE(Active(to));
}

// --- SkyLight ------------------------------------------------------------------------

TEST_F(GameLightsTest, SkyLightFadesUpOnly)
{
    GOGameObj* sky = Lamp("SkyLight", 0, 1.0f);
    Frame(sky, 0.0f);
    Fire(sky, SkyLight::kActionFadeTo, 0.5f, 1.0f);
    Frame(sky, kDt);
    EXPECT_FLOAT_EQ(At(sky).info.intensity, 1.0f) << "a lower target starts nothing";
    // Counting writes shows that the refused fade did not even rewrite the same value.
    EXPECT_EQ(At(sky).writes, 0u);
    // From 1.0 to 3.0 in 1 s is 0.5 per frame: 1.5 after the first and 3.0 after the fourth.
    Fire(sky, SkyLight::kActionFadeTo, 3.0f, 1.0f);
    Frame(sky, kDt);
    EXPECT_FLOAT_EQ(At(sky).info.intensity, 1.5f);
    for (int i = 0; i < 3; ++i)
        Frame(sky, kDt);
    EXPECT_FLOAT_EQ(At(sky).info.intensity, 3.0f);
}

// --- Light range tracking ------------------------------------------------------------

TEST_F(GameLightsTest, RangeReachesPastTheSurfaceAndKeepsTheGap)
{
    LightArgs args{};
    args.muiSize = sizeof(LightArgs);
    args.muiTypeId = 1;
    args.muiThirdWord = 1;
    args.muiTrackRange = 1;
    args.muiHaloSource = LightHalo::kNoSource;
    GOGameObj* lamp = LightObject("Light", 0, &args);
    // The gap to keep is 10 - 4 = 6. A hit at distance 20 puts the end 2 past the surface, at 22,
    // and the start at 22 - 6 = 16.
    At(lamp).info.startDistance = 4.0f;
    At(lamp).info.secondRange = 10.0f;
    Instance(lamp)->Constructor();
    Instance(lamp)->Init();
    Frame(lamp, kDt);
    // One frame casts one ray, and the test cannot go on without it, as the next line reads
    // mRays[0].
    ASSERT_EQ(mRays.size(), 1u);
    EXPECT_FLOAT_EQ(mRays[0].rayVector.z, Light::kRangeRayLength);
    EXPECT_EQ(At(lamp).writes, 0u) << "a miss leaves the record";
    mbRayHits = true;
    mRayPoint = BUVector3(0.0f, 0.0f, 20.0f);
    Frame(lamp, kDt);
    EXPECT_FLOAT_EQ(At(lamp).info.secondRange, 22.0f);
    EXPECT_FLOAT_EQ(At(lamp).info.startDistance, 16.0f);
}

// --- ManagedLight --------------------------------------------------------------------

TEST_F(GameLightsTest, ManagedLightFadeOfNoTimeEndsInItsFirstUpdate)
{
    GOGameObj* lamp = Lamp("ManagedLight", 0, 2.0f, true);
    EXPECT_FALSE(Active(lamp)) << "a managed light starts switched off";
    // The message carries the fade time by pointer to a float.
    float time = 0.0f;
    Send(lamp, ManagedLight::kMsgActivate, &time);
    EXPECT_TRUE(Active(lamp));
    // Activation alone switches the light on at intensity 0; the jump to full takes a frame even
    // when the fade lasts no time.
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 0.0f);
    Frame(lamp, kDt);
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 2.0f);
    EXPECT_EQ(At(lamp).shadow.casts, 1);
    // The fade state returns to 0 one update after the values have arrived, so a second frame is
    // needed.
    Frame(lamp, kDt);
    EXPECT_EQ(As<ManagedLight>(lamp)->GetFadeState(), 0u);
}

// After 0.25 s of a 1 s fade the intensity is a quarter of 2.0 and the strength 0.25. The shadow
// map comes on in the second frame, at exactly 0.5, so the midpoint already belongs to the second
// half.
TEST_F(GameLightsTest, ManagedLightFadesIntensityAndShadowTogether)
{
    GOGameObj* lamp = Lamp("ManagedLight", 0, 2.0f, true);
    float time = 1.0f;
    Send(lamp, ManagedLight::kMsgActivate, &time);
    Frame(lamp, kDt);
    EXPECT_FLOAT_EQ(At(lamp).info.intensity, 0.5f);
    EXPECT_FLOAT_EQ(Strength(At(lamp)), 0.25f);
    EXPECT_EQ(At(lamp).shadow.casts, 0) << "no shadow map in the first half of a fade in";
    Frame(lamp, kDt);
    EXPECT_EQ(At(lamp).shadow.casts, 1);
}

// Without a shadow map the strength never moves: the fade out ends with the
// time and the intensity, and the light resets and switches off.
TEST_F(GameLightsTest, ManagedLightWithoutShadowMapFinishesItsFadeOut)
{
    for (bool shadowMap : {false, true}) {
        GOGameObj* lamp = Lamp("ManagedLight", 0, 2.0f, shadowMap);
        float time = 0.0f;
        Send(lamp, ManagedLight::kMsgActivate, &time);
        Frame(lamp, kDt);
        // 0.5 s is two frames: intensity 1.0 after the first and 0 after the second.
        time = 0.5f;
        Send(lamp, ManagedLight::kMsgDeActivate, &time);
        Frame(lamp, kDt);
        EXPECT_FLOAT_EQ(At(lamp).info.intensity, 1.0f) << shadowMap;
        Frame(lamp, kDt);
        EXPECT_FLOAT_EQ(At(lamp).info.intensity, 0.0f) << shadowMap;
        // The switch-off and the reset are checked only after the posted messages are delivered.
        // The 0 has to be read before this call, because the reset puts 2.0 back into the record
        // of the light that is now off.
        Flush();
        EXPECT_FALSE(Active(lamp)) << shadowMap;
        EXPECT_FLOAT_EQ(At(lamp).info.intensity, 2.0f) << "reset restores the full record";
        EXPECT_EQ(At(lamp).shadow.casts, shadowMap ? 1 : 0);
    }
}

// --- LightManager --------------------------------------------------------------------

struct ManagerArgs {
    // The names follow the arguments in one piece of memory, because the manager finds them by an
    // offset from its own arguments.
    LightManagerArgs args;
    LightManagerNameArgs names[2];
};

class LightManagerTest : public GameLightsTest {
protected:
    GOGameObj* Manager(float onFade, float offFade)
    {
        mArgs = {};
        mArgs.args.muiSize = sizeof(ManagerArgs);
        mArgs.args.muiTypeId = 1;
        mArgs.args.muiThirdWord = 1;
        // The offset counts from the array field at kLightsAt, not from the start of the
        // arguments, so the field's position is subtracted.
        mArgs.args.maLights.muiOffset = uint16_t(sizeof(LightManagerArgs) - LightManagerArgs::kLightsAt);
        mArgs.args.maLights.muiCount = 2;
        mArgs.args.mfSwitchOnFade = onFade;
        mArgs.args.mfSwitchOffFade = offFade;
        // No test gives an object the second name, so each manager has one light it can find and
        // one it cannot. The tests create their lamps before the manager, so that the first name
        // can be found.
        const uint32_t names[] = {kLampA, 0xDEAD};
        for (int i = 0; i < 2; ++i) {
            mArgs.names[i].muiSize = sizeof(LightManagerNameArgs);
            mArgs.names[i].muiTypeId = 2;
            mArgs.names[i].muiThirdWord = 1;
            mArgs.names[i].muiName = names[i];
        }
        GOGameObj* object = LightObject("LightManager", 0, &mArgs.args);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    ManagerArgs mArgs{};
};

TEST_F(LightManagerTest, SwitchOnInstantlyTurnsTheOtherManagedLightsOff)
{
    GOGameObj* mine = Lamp("ManagedLight", kLampA, 1.0f);
    GOGameObj* other = Lamp("ManagedLight", kLampOther, 1.0f);
    float time = 0.0f;
    Send(other, ManagedLight::kMsgActivate, &time);
    // Brings the other light fully on, so that the manager has something to switch off.
    Frame(other, kDt);
    GOGameObj* manager = Manager(2.0f, 3.0f);
    EXPECT_EQ(As<LightManager>(manager)->GetLightCount(), 2u);
    EXPECT_EQ(As<LightManager>(manager)->GetLight(1), kNoGameObjHandle) << "an unknown name stays -1";
    EXPECT_TRUE(GLAPIGameObj::GetGroupMask(manager->GetHandle(), nullptr) & LightManager::kGroupMask);
    // With the flag set, the payloads are 0 in place of the manager's fades of 2 and 3 s.
    uint8_t instant = 1;
    Send(manager, LightManager::kMsgSwitchOnOthersOff, &instant);
    // Read before Flush, which delivers the messages. The manager's own light comes first with
    // Activate, then the other with DeActivate; the name that was not found gets no message, so
    // there are two.
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0]->mhTarget, mine->GetHandle());
    EXPECT_EQ(posted[0]->muiId, LightManager::kMsgActivate);
    EXPECT_EQ(posted[1]->mhTarget, other->GetHandle());
    EXPECT_EQ(posted[1]->muiId, LightManager::kMsgDeActivate);
    for (GLPostedMessage* message : posted)
        EXPECT_FLOAT_EQ(*static_cast<const float*>(message->mpPayload), 0.0f);
    // The first Flush delivers the manager's messages, the frames let both fades of no time
    // finish, and the second Flush delivers what the lights posted, such as the switch-off.
    Flush();
    Frame(mine, kDt);
    Frame(other, kDt);
    Flush();
    EXPECT_TRUE(Active(mine));
    EXPECT_FALSE(Active(other));
}

// With a single managed light, each of the three commands posts one message, in the order sent: 2
// s for switching on, 3 s for switching off, and 0 for the action whose parameter is 0.
TEST_F(LightManagerTest, FadesComeFromTheArgumentsUnlessInstant)
{
    Lamp("ManagedLight", kLampA, 1.0f);
    GOGameObj* manager = Manager(2.0f, 3.0f);
    uint8_t instant = 0;
    Send(manager, LightManager::kMsgSwitchOn, &instant);
    Send(manager, LightManager::kMsgSwitchOff, &instant);
    Fire(manager, LightManager::kActionSwitchOff, 0u);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(posted[0]->mpPayload), 2.0f);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(posted[1]->mpPayload), 3.0f);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(posted[2]->mpPayload), 0.0f) << "the action without fade";
}

// --- Light with the managed-light module ---------------------------------------------

// The light passes DeActivate on to its modules, so a light manager's
// switch-off reaches the module, which fades out and switches the light off
// even without a shadow map.
TEST_F(LightManagerTest, ModuleLightFollowsTheManagerBothWays)
{
    LightArgs args{};
    args.muiSize = sizeof(LightArgs);
    args.muiTypeId = 1;
    args.muiThirdWord = 1;
    args.muiHaloSource = LightHalo::kNoSource;
    GOGameObj* lamp = LightObject("Light", kLampA, &args);
    Instance(lamp)->Constructor();
    Instance(lamp)->Init();
    // A bare header is enough for this module: the declared size is the header's own, and the type
    // selects the module.
    BaseArgs block{BaseArgs::kHeaderSize, ManagedLightModule::kBlockType, 1};
    Send(lamp, Light::kMsgAttachModule, &block);
    EXPECT_FALSE(Active(lamp)) << "attaching resets the module, which switches the light off";
    // Both fades last 0.5 s, two frames of 0.25 s. The loops below run three, so that the fade
    // state also has an update in which to return to 0.
    GOGameObj* manager = Manager(0.5f, 0.5f);

    uint8_t instant = 0;
    Send(manager, LightManager::kMsgSwitchOn, &instant);
    Flush();
    EXPECT_TRUE(Active(lamp));
    for (int i = 0; i < 3; ++i)
        Frame(lamp, kDt);
    EXPECT_EQ(As<Light>(lamp)->GetManagedModule().GetFadeState(), 0u);

    Send(manager, LightManager::kMsgSwitchOff, &instant);
    Flush();
    for (int i = 0; i < 3; ++i)
        Frame(lamp, kDt);
    // The light goes inactive once the message posted at the end of the fade is delivered, so the
    // frames alone are not enough.
    Flush();
    EXPECT_FALSE(Active(lamp));
}

} // namespace

} // namespace GameLightsTest_cpp
