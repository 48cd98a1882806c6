// The Light family through its table: the lit flag, LightInfo's range rule
// and texture hand-over, shadow casting and the managers' light lists.
#include <cmath>
#include <memory>

#include "../GameObj/GOGameObjTestFixture.h"
#include "Engine/GameLogic/GLAPILight.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Resources/RZHierarchy.h"

namespace GLAPILightTest_cpp {

namespace {

// Resolves to no object: getters that return a value answer zero, and those that fill a structure
// leave it untouched.
constexpr GameObjHandle kNone = 0xFFFFFFFFu;

class GLAPILightTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mClipping = std::make_unique<GRClippingMgrBC>();
        gpClippingMgrPtr = mClipping.get();
        gp3dObjShadowsMgr = &mObjectShadows;
        gpLightShadowsMgr = &mLightShadows;
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    void TearDown() override
    {
        // Lights are unregistered and deleted while the shadow and clipping managers are still
        // published; the globals are cleared only afterwards. The flag is tested because some
        // tests never register their light.
        for (GOLight* light : mLights) {
            if (light->flags & GOGameObj::kFlagRegistered)
                light->Unregister(false);
            delete light;
        }
        gp3dObjShadowsMgr = nullptr;
        gpLightShadowsMgr = nullptr;
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
        GOGameObjTestFixture::TearDown();
    }

    // Creates a light that the fixture owns and deletes in TearDown; tests must not delete it
    // themselves.
    GOLight* Light(uint32_t kind, bool registered)
    {
        auto* light = new GOLight(0);
        mLights.push_back(light);
        // Assigns the whole flag word, so the light starts unlit and casting nothing, and the kind
        // is in place before Register() runs.
        light->lightFlags = kind;
        light->GetHandle();
        if (registered)
            light->Register();
        return light;
    }

    std::unique_ptr<GRClippingMgrBC> mClipping;
    GR3dObjShadowsMgr mObjectShadows;
    GRLightShadowsMgr mLightShadows;
    std::vector<GOLight*> mLights;
    GLAPILight mFamily;
    APILight* mpAPI = nullptr;
};

TEST_F(GLAPILightTest, IntensityDecidesTheLitFlag)
{
    GOLight* light = Light(GOLightBC::kKindPoint, false);
    const GameObjHandle h = light->GetHandle();
    struct Case {
        float intensity;
        bool lit;
    };
    // Only an intensity above zero lights the flag, yet a negative value is still stored and read
    // back unchanged. The last case follows two unlit ones, so it also shows the flag being set
    // again.
    for (const Case c : {Case{0.5f, true}, Case{0.0f, false}, Case{-1.0f, false}, Case{2.0f, true}}) {
        mpAPI->IntensitySet(h, nullptr, c.intensity);
        EXPECT_EQ((light->lightFlags & GOLightBC::kFlagLit) != 0, c.lit) << c.intensity;
        EXPECT_EQ(mpAPI->IntensityGet(h, nullptr), c.intensity);
    }
    EXPECT_EQ(mpAPI->IntensityGet(kNone, nullptr), 0.0f);
    EXPECT_EQ(mpAPI->GetCoffee(), 12648430u);
    EXPECT_EQ(mpAPI->RenderCamMaskGet(kNone, nullptr), 0u);
}

TEST_F(GLAPILightTest, LightInfoTakesTheSecondRangeOnlyWhenTheStartDiffers)
{
    GOLight* light = Light(GOLightBC::kKindSpot, false);
    const GameObjHandle h = light->GetHandle();
    struct Case {
        float start, second, range, rangeStart;
    };
    light->rangeStart = 1.0f;
    // With start and second range both 4, the range is info.range, 10, and rangeStart keeps the 1
    // set above. With 2 and 6 they differ, so the second range 6 becomes the range and 2 the
    // start.
    const Case cases[] = {{4.0f, 4.0f, 10.0f, 1.0f}, {2.0f, 6.0f, 6.0f, 2.0f}};
    for (const Case& c : cases) {
        LightInfo info;
        info.range = 10.0f;
        info.startDistance = c.start;
        info.secondRange = c.second;
        info.coneAngles[0] = 0.5f;
        info.intensity = 0.0f;
        mpAPI->LightInfoSet(h, nullptr, info);
        EXPECT_EQ(light->range, c.range) << c.start;
        EXPECT_EQ(light->rangeStart, c.rangeStart) << c.start;
        // The cone angle is given in radians, and the light keeps its cosine.
        EXPECT_FLOAT_EQ(light->innerCos, std::cos(0.5f));
        EXPECT_EQ(light->lightFlags & GOLightBC::kFlagLit, 0u);
    }
    LightInfo out;
    out.tag = 7;
    mpAPI->LightInfoGet(h, nullptr, out);
    EXPECT_EQ(out.tag, 7u) << "the first eight bytes are the caller's";
    EXPECT_EQ(out.type, 2u) << "a spot light is of the other type";
    // With no light behind the handle the structure is not written at all, not even with defaults.
    LightInfo untouched;
    untouched.range = 99.0f;
    mpAPI->LightInfoGet(kNone, nullptr, untouched);
    EXPECT_EQ(untouched.range, 99.0f);
}

TEST_F(GLAPILightTest, AnUnchangedTextureHandleIsNeitherReleasedNorTakenAgain)
{
    UseResources();
    BUMatrix identity;
    identity.SetIdentity();
    // The model is built only to obtain a loaded resource with a valid handle; its hierarchy
    // stands in as the texture.
    GO3dObj* model = Boned({identity});
    RZResource* texture = model->sourceInfo->hierarchy;
    // Counts are compared with this baseline because the model already holds references. The light
    // adds one on the first set, none on the second, and gives it back when the handle becomes
    // kNoResourceHandle.
    const int32_t before = texture->GetRefCount();
    GOLight* light = Light(GOLightBC::kKindPoint, false);
    LightInfo info;
    info.texture = texture->GetHandle();
    mpAPI->LightInfoSet(light->GetHandle(), nullptr, info);
    EXPECT_EQ(light->texture, texture);
    EXPECT_EQ(texture->GetRefCount(), before + 1) << "held";
    mpAPI->LightInfoSet(light->GetHandle(), nullptr, info);
    EXPECT_EQ(texture->GetRefCount(), before + 1) << "the same handle changes nothing";
    info.texture = kNoResourceHandle;
    mpAPI->LightInfoSet(light->GetHandle(), nullptr, info);
    EXPECT_EQ(light->texture, nullptr);
    EXPECT_EQ(texture->GetRefCount(), before);
}

TEST_F(GLAPILightTest, CastingFollowsTheManagersForRegisteredLightsOnly)
{
    GOLight* spot = Light(GOLightBC::kKindSpot, true);
    ASSERT_EQ(mLightShadows.GetLightCount(), 0u) << "registered without casting";
    LightShadowCast cast;
    cast.casts = 1;
    cast.value = 3;
    // Only the low three bits survive: 13 is binary 1101, which leaves 101, or 5.
    cast.smallValue = 13;
    mpAPI->LightShadowCastSet(spot->GetHandle(), nullptr, cast);
    // The repeated call must not enter the light in the list a second time.
    mpAPI->LightShadowCastSet(spot->GetHandle(), nullptr, cast);
    EXPECT_EQ(mLightShadows.GetLightCount(), 1u) << "added once";
    LightShadowCast out;
    mpAPI->LightShadowCastGet(spot->GetHandle(), nullptr, out);
    EXPECT_EQ(out.casts, 1);
    EXPECT_EQ(out.value, 3u);
    EXPECT_EQ(out.smallValue, 5u) << "three bits";
    cast.casts = 0;
    // Turning casting off takes a registered light out of the manager's list at once.
    mpAPI->LightShadowCastSet(spot->GetHandle(), nullptr, cast);
    EXPECT_EQ(mLightShadows.GetLightCount(), 0u);

    // For an unregistered light the setting is still stored in its flags, but neither manager may
    // list it.
    GOLight* loose = Light(GOLightBC::kKindSpot, false);
    cast.casts = 1;
    mpAPI->LightShadowCastSet(loose->GetHandle(), nullptr, cast);
    Shadow3dObjCast orient;
    orient.casts = 1;
    mpAPI->Shadow3dObjCastSet(loose->GetHandle(), nullptr, orient);
    EXPECT_EQ(mLightShadows.GetLightCount(), 0u) << "not registered";
    EXPECT_EQ(mObjectShadows.GetLightCount(), 0u) << "not registered";
    EXPECT_NE(loose->lightFlags & GOLightBC::kFlagOrientsShadows, 0u);

    const uint32_t orienting = mObjectShadows.GetLightCount();
    // Orienting object shadows uses a separate list from light shadows, so this adds to
    // mObjectShadows although the spot no longer casts.
    mpAPI->Shadow3dObjCastSet(spot->GetHandle(), nullptr, orient);
    EXPECT_EQ(mObjectShadows.GetLightCount(), orienting + 1);

    // Shadow map settings are checked as a plain round trip through the light.
    ShadowMapCast map;
    map.casts = 1;
    map.second = 1;
    map.values[3] = 8;
    mpAPI->ShadowMapCastSet(spot->GetHandle(), nullptr, map);
    ShadowMapCast mapOut;
    mpAPI->ShadowMapCastGet(spot->GetHandle(), nullptr, mapOut);
    EXPECT_EQ(mapOut.casts, 1);
    EXPECT_EQ(mapOut.second, 1);
    EXPECT_EQ(mapOut.values[3], 8u);
}

} // namespace

} // namespace GLAPILightTest_cpp
