// Lights: the type record's normalisation, bounding volumes against the
// shapes they bound, registration with the clipping service and the light
// lists, frame updates and copies.
#include <cfloat>
#include <cmath>
#include <memory>

#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "GOGameObjTestFixture.h"
#include "support/writer/GameObjTypeWriter.h"

namespace GOLightTest_cpp {

using namespace romwriter;

namespace {

constexpr float kEps = 1e-4f;

// Copies the writer's bytes unchanged, so the offsets given to the writer in the tests are offsets
// into the record that Load reads.
CMChunkGOLight Record(const LightRecordWriter& writer)
{
    CMChunkGOLight record;
    std::copy(writer.Build().begin(), writer.Build().end(), record.bytes);
    return record;
}

// Offset 0 takes the flags, 28 and 32 the range and 20 the intensity. The intensity is 1 because a
// light loaded with 0 there loses kFlagLit. Tests write further fields, or replace these, on the
// writer returned.
LightRecordWriter Kind(uint32_t flags, float rangeStart, float range)
{
    LightRecordWriter writer;
    writer.U32(0, flags).F32(28, rangeStart).F32(32, range).F32(20, 1.0f);
    return writer;
}

class GOLightTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mClipping = std::make_unique<GRClippingMgrBC>();
        gpClippingMgrPtr = mClipping.get();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
    }

    void TearDown() override
    {
        // The lights go first, while the clipping and HUD managers they may be registered with
        // still exist, and before the base fixture destroys the game-object manager.
        for (GOLight* light : mLights)
            delete light;
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GOGameObjTestFixture::TearDown();
    }

    // The light is loaded but not registered, and the fixture deletes it.
    GOLight* Loaded(const LightRecordWriter& writer)
    {
        GOLight* light = new GOLight(0);
        light->Load(Record(writer), nullptr);
        mLights.push_back(light);
        return light;
    }

    // Calls Register on the light itself and not through the manager, so the test that uses it
    // also calls Unregister.
    GOLight* Registered(const LightRecordWriter& writer)
    {
        GOLight* light = Loaded(writer);
        light->GetHandle();
        light->Register();
        return light;
    }

    // Asks the HUD list only; the shadow lists are checked by their light counts.
    static bool InAnyList(const GOLight* light) { return gpHUDMgrPtr->HasHudLight(light); }

    std::unique_ptr<GRClippingMgrBC> mClipping;
    std::unique_ptr<HUDMgrImp> mHud;
    std::vector<GOLight*> mLights;
};

TEST_F(GOLightTest, LoadNormalisesRangesIntensityAndDistancePairs)
{
    struct Range {
        float start;
        float end;
        float loadedStart;
        float loadedEnd;
    };
    // A start of 0 moves both ends up by 0.001. A start equal to the end is pulled back by 1, so 5
    // and 5 become 4 and 5. A proper range such as 2 to 8 is kept.
    for (const Range& r : {Range{0, 10, 0.001f, 10.001f}, Range{5, 5, 4, 5}, Range{2, 8, 2, 8}}) {
        const GOLight* light = Loaded(Kind(0x10, r.start, r.end));
        EXPECT_NEAR(light->rangeStart, r.loadedStart, kEps) << r.start << " " << r.end;
        EXPECT_NEAR(light->range, r.loadedEnd, kEps) << r.start << " " << r.end;
        EXPECT_TRUE(light->lightFlags & GOLightBC::kFlagLit);
    }
    // With zero intensity the light must lose kFlagLit, and kFlagAlternativeRange too although the
    // record sets it.
    LightRecordWriter dark = Kind(0x10 | GOLightBC::kFlagAlternativeRange, 1, 2);
    dark.F32(20, 0.0f);
    EXPECT_FALSE(Loaded(dark)->lightFlags & (GOLightBC::kFlagLit | GOLightBC::kFlagAlternativeRange));

    struct Pair {
        float start;
        float end;
        float loadedStart;
        float loadedEnd;
    };
    // An end of 0 means no limit and loads as FLT_MAX, and a start of 0 does the same when the end
    // is 0 too. With a real end, a start of 0 moves the pair up by 0.001, so 0 and 4 become 0.001
    // and 4.001.
    for (const Pair& p : {Pair{0, 0, FLT_MAX, FLT_MAX}, Pair{0, 4, 0.001f, 4.001f}, Pair{3, 0, 3, FLT_MAX}}) {
        LightRecordWriter writer = Kind(0x10, 1, 2);
        // The same numbers go into both pairs, the camera fade at 72 and the second pair at 156,
        // as both follow one rule.
        writer.F32(72, p.start).F32(76, p.end).F32(156, p.start).F32(160, p.end);
        const GOLight* light = Loaded(writer);
        EXPECT_FLOAT_EQ(light->cameraFadeDistances[0], p.loadedStart);
        EXPECT_FLOAT_EQ(light->cameraFadeDistances[1], p.loadedEnd);
        EXPECT_FLOAT_EQ(light->distancePair2[1], p.loadedEnd);
    }
}

TEST_F(GOLightTest, AmbientLightsTakeColourAndIntensityA)
{
    LightRecordWriter writer = Kind(GOLightBC::kKindAmbient, 1, 2);
    // The record carries two intensities, 0.5 at offset 16 and 3.0 at offset 20. The ambient light
    // takes the first, and the same record turned into a point light takes the second. Colour
    // bytes are divided by 255, so 51 gives 0.2.
    writer.U8(4, 255).U8(5, 0).U8(6, 51).U8(8, 1).F32(16, 0.5f).F32(20, 3.0f);
    const GOLight* ambient = Loaded(writer);
    EXPECT_NEAR(ambient->color.x, 1.0f, kEps);
    EXPECT_NEAR(ambient->color.z, 0.2f, kEps);
    EXPECT_EQ(ambient->intensity, 0.5f);
    writer.U32(0, GOLightBC::kKindPoint);
    EXPECT_EQ(Loaded(writer)->intensity, 3.0f);
}

TEST_F(GOLightTest, SpotAndProjectorSpheresHoldTheirShapesSnugly)
{
    const float range = 10.0f;
    const float angle = 0.5f;
    LightRecordWriter spotRecord = Kind(GOLightBC::kKindSpot, 1, range);
    spotRecord.F32(40, angle);
    GOLight* spot = Loaded(spotRecord);
    Place(spot, 1.0f, 2.0f, 3.0f);
    spot->ComputeBoundingVolume();
    const BUSphere& sphere = spot->boundingSphere;
    const BUVector3 apex(1, 2, 3);
    // The cone opens along z from the apex, so its rim has the radius range * tan(angle), about
    // 5.46 here.
    const float rim = (spot->range) * std::tan(angle);
    float farthest = 0.0f;
    for (int i = 0; i < 16; ++i) {
        // Sixteen steps of 0.3927 radians go once round the rim.
        const float a = static_cast<float>(i) * 0.3927f;
        const BUVector3 onRim = apex + BUVector3(rim * std::cos(a), rim * std::sin(a), spot->range);
        EXPECT_LE((onRim - sphere.mCenter).Length(), sphere.mRadius + kEps);
        farthest = std::fmax(farthest, (onRim - apex).Length());
    }
    EXPECT_LE((apex - sphere.mCenter).Length(), sphere.mRadius + kEps);
    // A sphere centred on the apex would need the apex-to-rim distance, about 11.4, as its radius.
    // The light's sphere may not be larger than that.
    EXPECT_LE(sphere.mRadius, farthest);

    LightRecordWriter projectorRecord = Kind(GOLightBC::kKindProjector, 1, range);
    // The projector starts from a rectangle with half sizes 0.5 and 0.25, not from a point, and
    // widens by tan(angle) * range on the way to its far end.
    projectorRecord.F32(40, angle).F32(168, 0.5f).F32(172, 0.25f);
    GOLight* projector = Loaded(projectorRecord);
    projector->ComputeBoundingVolume();
    const BUSphere& box = projector->boundingSphere;
    const float t = std::tan(angle);
    const float r = projector->range;
    // Tests the near and far corners on the positive x side, for both signs of y.
    for (float sx : {-1.0f, 1.0f}) {
        const BUVector3 nearPoint(0.5f, sx * 0.25f, 0.0f);
        const BUVector3 farPoint = nearPoint + BUVector3(t * r, sx * t * r, r);
        EXPECT_LE((farPoint - box.mCenter).Length(), box.mRadius + kEps);
        EXPECT_LE((nearPoint - box.mCenter).Length(), box.mRadius + kEps);
    }
    // Keeps the sphere from passing merely by being huge: with a range of 10 the radius may be 15
    // at most.
    EXPECT_LE(box.mRadius, r * 1.5f);

    // No angle is written, so the cone encloses nothing and its sphere must have radius 0.
    LightRecordWriter narrow = Kind(GOLightBC::kKindSpot, 1, range);
    GOLight* closed = Loaded(narrow);
    closed->ComputeBoundingVolume();
    EXPECT_EQ(closed->boundingSphere.mRadius, 0.0f);
}

TEST_F(GOLightTest, LightsJoinTheHudAndShadowListsTheirFlagsAndKindsAllow)
{
    GR3dObjShadowsMgr objectShadows;
    GRLightShadowsMgr lightShadows;
    gp3dObjShadowsMgr = &objectShadows;
    gpLightShadowsMgr = &lightShadows;
    // All three list flags are set for each case, so differences in the results come from the
    // light's kind alone.
    const uint32_t lists = GOLightBC::kFlagLightsHud | GOLightBC::kFlagCastsShadows | GOLightBC::kFlagOrientsShadows;
    // Light shadows are cast by spot lights only; global lights never clip.
    struct Case {
        uint32_t kind;
        bool clipped;
        uint32_t lightShadows;
    } cases[] = {{GOLightBC::kKindAmbient, false, 0}, {GOLightBC::kKindDirectional, false, 0},
                 {GOLightBC::kKindSpot, true, 1}};
    for (const Case& c : cases) {
        GOLight* light = Registered(Kind(c.kind | lists, 1, 2));
        EXPECT_EQ(light->clipSphere.mpEntry != nullptr, c.clipped) << c.kind;
        EXPECT_TRUE(gpHUDMgrPtr->HasHudLight(light));
        EXPECT_EQ(objectShadows.GetLightCount(), 1u) << c.kind;
        EXPECT_EQ(lightShadows.GetLightCount(), c.lightShadows) << c.kind;
        // Also brings the counts back to 0, which the next round's expected count of 1 relies on.
        light->Unregister(false);
        EXPECT_FALSE(InAnyList(light));
        EXPECT_EQ(objectShadows.GetLightCount(), 0u);
        EXPECT_EQ(lightShadows.GetLightCount(), 0u);
    }
    // Both managers are local to this test and are gone before TearDown deletes the lights, so the
    // globals must not keep pointing at them.
    gp3dObjShadowsMgr = nullptr;
    gpLightShadowsMgr = nullptr;
}

TEST_F(GOLightTest, RegistrationIsUndoneByStateWhateverTheFlagsSay)
{
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t flagsBeforeUnregister;
        bool clipped;
    };
    // The flags change between Register and Unregister, so leaving must go by what was actually
    // joined. The projector turned ambient still has a clip entry to give up, and the directional
    // light has lost its HUD flag but must still leave the HUD list. Two kind bits at once give no
    // clip entry at all.
    const Case cases[] = {
        {"point", GOLightBC::kKindPoint, GOLightBC::kKindPoint, true},
        {"two kinds", GOLightBC::kKindPoint | GOLightBC::kKindSpot, GOLightBC::kKindPoint, false},
        {"turned ambient", GOLightBC::kKindProjector, GOLightBC::kKindAmbient, true},
        {"turned spot", GOLightBC::kKindDirectional | GOLightBC::kFlagLightsHud, GOLightBC::kKindSpot, false},
    };
    for (const Case& c : cases) {
        GOLight* light = Registered(Kind(c.flags, 1, 3));
        EXPECT_EQ(light->clipSphere.mpEntry != nullptr, c.clipped) << c.what;
        // Only a light with a clip sphere has something to move, so the frame notification goes
        // with the clip entry.
        EXPECT_EQ((light->flags & GOGameObj::kFlagNotifyUpdateFrame) != 0, c.clipped) << c.what;
        light->lightFlags = c.flagsBeforeUnregister;
        light->Unregister(false);
        EXPECT_EQ(light->clipSphere.mpEntry, nullptr) << c.what;
        EXPECT_FALSE(InAnyList(light)) << c.what;
        EXPECT_FALSE(light->flags & GOGameObj::kFlagNotifyUpdateFrame) << c.what;
    }
}

TEST_F(GOLightTest, APointLightMovedByItsParentMovesItsClipSphere)
{
    GOGameObj* parent = Loose();
    GOLight* light = Registered(Kind(GOLightBC::kKindPoint, 1, 3));
    parent->AddChild(light);
    ASSERT_NE(light->clipSphere.mpEntry, nullptr);
    // Only the parent is moved. The new position has to reach the light through the parent's frame
    // update, and from there its clip sphere, whose radius stays the range of 3.
    Place(parent, 4.0f, 0.0f, 0.0f);
    const BUSphere& sphere = light->clipSphere.GetBoundingVolume();
    EXPECT_NEAR(sphere.mCenter.x, 4.0f, kEps);
    EXPECT_NEAR(sphere.mRadius, 3.0f, kEps);
    light->Unregister(false);
}

TEST_F(GOLightTest, CopyTakesTheSettingsAndTheDefaultMaskWithoutItsPackage)
{
    LightRecordWriter writer = Kind(GOLightBC::kKindSpot, 1, 6);
    // Offset 40 is the outer angle, 44 the effect mask and 144 the first shadow distance.
    writer.F32(40, 0.3f).U32(44, 0x5).F32(144, 77.0f);
    GOLight* light = Loaded(writer);
    // Differs from the default on purpose: the camera mask is the one setting the copy must not
    // take over here.
    light->clipSphere.muiRenderCamMask = 0x2;
    // The copy belongs to this pointer and is not in mLights, so it is deleted once, at the end of
    // the test.
    std::unique_ptr<GOGameObj> made(light->Copy(nullptr, true, 4095, nullptr));
    ASSERT_NE(made, nullptr);
    GOLight& copy = static_cast<GOLight&>(*made);
    EXPECT_EQ(copy.lightFlags, light->lightFlags);
    EXPECT_EQ(copy.range, 6.0f);
    EXPECT_EQ(copy.outerAngle, 0.3f);
    EXPECT_EQ(copy.effectMask, 0x5u);
    EXPECT_EQ(copy.shadowDistances[0], 77.0f);
    EXPECT_EQ(copy.clipSphere.muiRenderCamMask, GRClippable::kDefaultRenderCamMask);
}

} // namespace

} // namespace GOLightTest_cpp
