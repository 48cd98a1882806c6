// Light shadows: a lit spot light's casters drawn into its shadow texture and
// the ground under them drawn with it through the recording GPU; the lights
// and casters that give no shadow; membership.
#include <cmath>

#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "ShadowWorldFixture.h"

namespace GRLightShadowsMgrTest_cpp {

namespace {

// Takes spot lights and casters through the light-shadow manager: SetupLightShadows draws the
// casters into a light's texture and fills its cache, and RenderShadowReceivers then draws the
// ground with both. Spot and Caster create the two sides and join them to the manager, so tests
// begin with a shadow that works and change one condition. The replaced draw function records the
// objects in mDrawn, which it reaches through the static spTest. TearDown takes both sides out of
// the manager and gives back their memory before the base fixture ends.
class GRLightShadowsMgrTest : public ShadowWorldTest {
protected:
    void SetUp() override
    {
        ShadowWorldTest::SetUp();
        spTest = this;
        // The draw function is a plain pointer and its lambda can't capture, so spTest has to be
        // set before anything is drawn.
        GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera*, float, unsigned, unsigned) {
            spTest->mDrawn.push_back(object);
        };
    }

    void TearDown() override
    {
        for (auto& held : mObjects) {
            // Some tests have already removed their caster, so removal has to accept an object
            // that is no longer a member.
            LightMgr().RemoveCaster(&held->object);
            if (held->object.clipSphere.mpEntry)
                gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjSphere*>(&held->object.clipSphere));
        }
        for (GOLight* light : mLights) {
            // The light leaves the manager before the delete, so that no shadow keeps a pointer to
            // it.
            LightMgr().RemoveLight(light);
            delete light;
        }
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        spTest = nullptr;
        // Both hold memory of the test's heap, which goes with the test.
        std::vector<GOLight*>().swap(mLights);
        // Swapping with an empty temporary frees the storage at once; clear() would keep the
        // capacity until the fixture is destroyed, after the heap has gone.
        std::vector<GO3dObj*>().swap(mDrawn);
        ShadowWorldTest::TearDown();
    }

    static GRLightShadowsMgr& LightMgr() { return gpGraphicsMgrPtr->GetLightShadowsMgr(); }

    // A lit spot light casting light shadows, aimed straight down with a
    // cone of 30 degrees.
    GOLight* Spot(const BUVector3& position, float range = 10.0f)
    {
        auto* light = new GOLight(0);
        mLights.push_back(light);
        // Kind and casting flag have to be set before AddLight, which accepts only spot lights
        // that cast shadows.
        light->lightFlags = GOLight::kKindSpot | GOLight::kFlagCastsShadows | GOLight::kFlagLit;
        light->flags |= GOGameObj::kFlagsFullyActive;
        light->worldMatrix.SetIdentity();
        // Row 2 is the aim, straight down. Row 1 becomes +z so that the three rows stay at right
        // angles: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
        light->worldMatrix.SetRow(1, BUVector3(0, 0, 1));
        light->worldMatrix.SetRow(2, BUVector3(0, -1, 0));
        light->worldMatrix.SetRow(3, position);
        light->range = range;
        // The cone is kept as a cosine, here about 0.866, so a larger value means a narrower cone.
        light->outerCos = std::cos(30.0f * 3.14159265f / 180.0f);
        LightMgr().AddLight(light);
        return light;
    }

    // A light-shadow caster with a bounding sphere of radius 0.5.
    Held& Caster(const BUVector3& position)
    {
        Held& held = AddObject(position);
        gpClippingMgrPtr->RegisterClippableObjSphere(&held.object.clipSphere, GRCLIPOBJ_3DOBJ);
        // The sphere is what the light's cone and range are tested against; a test can move a
        // caster out of reach by changing only this volume.
        held.object.clipSphere.SetBoundingVolume(BUSphere(position, 0.5f));
        LightMgr().AddCaster(&held.object);
        return held;
    }

    static inline GRLightShadowsMgrTest* spTest = nullptr;
    // The objects drawn into shadow textures, in order.
    std::vector<GO3dObj*> mDrawn;
    std::vector<GOLight*> mLights;
};

// The light is 6 above the ground with a range of 10, and each caster is 1 to the side and 4 below
// it, about 14 degrees off the axis and inside the cone. Both therefore share one texture, and one
// receiver draw covers the ground.
TEST_F(GRLightShadowsMgrTest, ASpotLightsShadowIsDrawnOnTheGroundUnderItsCasters)
{
    AddGround(5.0f);
    SettleTree();
    Held& left = Caster({-1, 2, 0});
    Held& right = Caster({1, 2, 0});
    GOLight* light = Spot({0, 6, 0});
    // Set after the light has joined, so the value has to be read during the setup. A setting of
    // 0.5 arrives as 0.25 in mafIntensity[1].
    light->lightShadowSetting = 0.5f;

    LightMgr().SetupLightShadows();
    // The casters are drawn in the order in which they were added.
    EXPECT_EQ(mDrawn, (std::vector<GO3dObj*>{&left.object, &right.object})) << "both casters in one texture";
    const GRLightShadowsMgr::LightShadow* shadow = LightMgr().FindShadow(light);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->mbShown);
    EXPECT_EQ(shadow->mCache.muiL1TriCount, 2u);
    EXPECT_FLOAT_EQ(shadow->mInfos.mafIntensity[1], 0.25f);
    EXPECT_FLOAT_EQ(shadow->mInfos.mShadowDirection.y, -1.0f);
    ASSERT_NE(shadow->mInfos.mpRenderedHeader, nullptr);

    GRMainCamera* camera = MovedCamera();
    camera->muiRenderCamMask = 0x1;
    // The call opens and closes its own receiver pass; the setup has to come first, since it
    // supplies the texture and the cached triangles.
    LightMgr().RenderShadowReceivers(camera);
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 2u) << "the caster square's clear, then the receiver";
    const host::DrawRecord& d = draws[1].record;
    EXPECT_EQ(d.count, 6u);
    // The ground is drawn with the very texture the setup rendered, bound to unit 2.
    EXPECT_EQ(d.textures[2].address, shadow->mInfos.muiRenderedAddress);
    // Recorded buffer addresses are offsets from the device memory base; adding the base gives the
    // host pointer to packed x, y, z floats.
    const auto* corners =
        reinterpret_cast<const float*>(uintptr_t(guiDeviceMemoryPhysicalAddress + d.vertexBuffers[0][0]));
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(std::fabs(corners[3 * v]), 5.0f);
        EXPECT_EQ(corners[3 * v + 1], 0.0f);
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRLightShadowsMgrTest, NoShadowWithoutALitLightOrACasterInItsCone)
{
    AddGround(5.0f);
    SettleTree();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; LightMgr() is
        // static and can be called from them.
        void (*change)(GOLight&, GO3dObj&);
    };
    const Case cases[] = {
        {"unlit light", [](GOLight& l, GO3dObj&) { l.lightFlags &= ~GOLight::kFlagLit; }},
        {"inactive light", [](GOLight& l, GO3dObj&) { l.flags &= ~GOGameObj::kFlagsFullyActive; }},
        {"inactive caster", [](GOLight&, GO3dObj& o) { o.flags &= ~GOGameObj::kFlagsFullyActive; }},
        {"caster outside the cone",
         [](GOLight&, GO3dObj& o) { o.clipSphere.SetBoundingVolume(BUSphere(BUVector3(4, 2, 0), 0.5f)); }},
        {"caster beyond the range", [](GOLight& l, GO3dObj&) { l.range = 3.0f; }},
        {"caster no longer casting", [](GOLight&, GO3dObj& o) { LightMgr().RemoveCaster(&o); }},
    };
    // Two of the cases in numbers: the caster at (4, 2, 0) is 45 degrees off the axis of a 30
    // degree cone, and with a range of 3 the nearest point of the sphere is still 4 - 0.5 = 3.5
    // away.
    for (const Case& c : cases) {
        Held& held = Caster({0, 2, 0});
        GOLight* light = Spot({0, 6, 0});
        LightMgr().SetupLightShadows();
        // The shadow must be shown first; otherwise a hidden one after the change would prove
        // nothing.
        ASSERT_TRUE(LightMgr().FindShadow(light)->mbShown) << c.name << ": shown before the change";
        c.change(*light, held.object);
        // The first setup has drawn the caster, so the record is emptied before the second one.
        mDrawn.clear();
        LightMgr().SetupLightShadows();
        EXPECT_TRUE(mDrawn.empty()) << c.name;
        // The light is still a member, so its shadow entry exists and is only marked as not shown.
        EXPECT_FALSE(LightMgr().FindShadow(light)->mbShown) << c.name;
        // Both leave the manager so that the next case starts with one light and one caster; the
        // objects themselves live on until TearDown.
        LightMgr().RemoveLight(light);
        LightMgr().RemoveCaster(&held.object);
    }
}

TEST_F(GRLightShadowsMgrTest, OnlySpotLightsCastingLightShadowsJoinAndLeavingDropsTheShadow)
{
    GOLight* spot = Spot({0, 6, 0});
    LightMgr().AddLight(spot);
    EXPECT_EQ(LightMgr().GetLightCount(), 1u) << "joining twice adds nothing";
    GOLight* point = Spot({0, 6, 0});
    // Spot() has already joined the light, so it is removed, changed and offered again; only then
    // does the count show a refusal.
    LightMgr().RemoveLight(point);
    // The kind is a field of several values within the flags, so its old bits are cleared before
    // the new kind is put in.
    point->lightFlags = (point->lightFlags & ~GOLight::kKindMask) | GOLight::kKindPoint;
    LightMgr().AddLight(point);
    GOLight* plain = Spot({0, 6, 0});
    LightMgr().RemoveLight(plain);
    plain->lightFlags &= ~GOLight::kFlagCastsShadows;
    LightMgr().AddLight(plain);
    EXPECT_EQ(LightMgr().GetLightCount(), 1u);
    EXPECT_EQ(LightMgr().FindShadow(point), nullptr);
    EXPECT_EQ(LightMgr().FindShadow(plain), nullptr);

    Held& held = Caster({0, 2, 0});
    // Caster() has added this object once already, so the count must stay at 1.
    LightMgr().AddCaster(&held.object);
    EXPECT_EQ(LightMgr().GetCasterCount(), 1u);
    // Leaving drops the shadow entry and also clears the mark on the light itself.
    LightMgr().RemoveLight(spot);
    EXPECT_EQ(LightMgr().FindShadow(spot), nullptr);
    EXPECT_EQ(spot->shadowState & GRLightShadowsMgrBC::kLightCastsMark, 0u);
}

} // namespace

} // namespace GRLightShadowsMgrTest_cpp
