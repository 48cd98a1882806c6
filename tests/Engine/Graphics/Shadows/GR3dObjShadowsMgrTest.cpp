// Object shadows: which objects a camera's visible shadows make candidates,
// how nearby ones share a shadow, the LOD fade, the light that orients a
// shadow, its matrices, the texture pools, and a caster's shadow drawn on
// the ground under it through the recording GPU.
#include <algorithm>
#include <bit>
#include <random>

#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Graphics/Shadows/GRRenderedShadowInfos.h"
#include "Engine/Graphics/Shadows/GRShadowSourceValues.h"
#include "ShadowWorldFixture.h"

namespace GR3dObjShadowsMgrTest_cpp {

namespace {

namespace S = GRShadowSource;
using Mgr3d = GR3dObjShadowsMgrBC;

// Drives the object-shadow manager step by step, from choosing and grouping candidates through
// light, fade and matrices to the texture and the receiver draw. Caster sets up an object with the
// source values, clip entry and caster infos that the manager reads, and Light adds a light that
// can orient shadows; the tests then change one value and call the manager directly. Object
// geometry is not loaded here, so tests that go past the exclusions hand over their own candidates
// or replace the global draw function. That function and the managers outlive a test, so TearDown
// undoes each registration before the base fixture goes.
class GR3dObjShadowsMgrTest : public ShadowWorldTest {
protected:
    void TearDown() override
    {
        // Only objects made by Caster have a clip entry and advanced data; those made by AddObject
        // alone are passed over by the two checks.
        for (auto& held : mObjects) {
            if (held->object.clipSphere.mpEntry)
                gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjSphere*>(&held->object.clipSphere));
            if (held->object.advanced)
                held->object.advanced->shadow.RegisterToClippingMgr(false);
        }
        // A light leaves the manager before it is deleted, as the manager would otherwise keep a
        // pointer to freed memory.
        for (GOLight* light : mLights) {
            Mgr().RemoveLight(light);
            delete light;
        }
        mLights.clear();
        // The draw function is a static that tests replace, so it is put back here or the next
        // test would draw through a stale one.
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        ShadowWorldTest::TearDown();
    }

    // An object whose shadow passes every exclusion but the geometry's,
    // with a clip entry at the given camera distance.
    Held& Caster(const BUVector3& position, float groupRadius = 0.0f, float distance = 10.0f)
    {
        Held& held = AddObject(position);
        GOShadowSourceParams& p = held.source.shadowParams;
        // Both flags are set so that a test can clear one of them to leave a path out. The
        // distances of 5 and 100 lie on either side of nothing but the default camera distance of
        // 10.
        p.flags = S::kCasts | S::kRendered;
        p.values[GOShadowSourceParams::kValueShadowDistance] = 5.0f;
        p.values[GOShadowSourceParams::kValueFarDistance] = 100.0f;
        p.values[1] = groupRadius;
        p.values[2] = 0.8f; // intensity
        // Registering comes first because it supplies mpEntry, which is written two steps below.
        // No camera clips in these tests, so the nearest distance is put into the entry by hand.
        gpClippingMgrPtr->RegisterClippableObjSphere(&held.object.clipSphere, GRCLIPOBJ_3DOBJ);
        held.object.clipSphere.SetBoundingVolume(BUSphere(position, 1.0f));
        static_cast<GRClipEntrySphereObj*>(held.object.clipSphere.mpEntry)->mfNearestDistance = distance;
        // The visible list holds only the shadow's clippable, so the owner pointer is the way back
        // from it to the object.
        held.object.GetOrCreateAdvanced()->shadow.owner = &held.object;
        // Called for its side effect: afterwards advanced->casterInfos exists, and the tests
        // dereference it without a check.
        Mgr3d::CasterInfosOf(&held.object);
        return held;
    }

    // The visible list of the objects' shadow entries, as a camera's clip gives it.
    std::vector<GRObjClipResult> Visible(std::initializer_list<Held*> objects)
    {
        // Entries point at the shadow member inside each object's advanced data, so the objects
        // have to come from Caster and outlive the list.
        std::vector<GRObjClipResult> visible;
        for (Held* held : objects)
            visible.push_back({static_cast<GRClippableBox*>(&held->object.advanced->shadow), 10.0f});
        return visible;
    }

    void Process(std::initializer_list<Held*> objects)
    {
        // The vector is kept in a local so that the pointer passed on stays valid for the whole
        // call.
        const std::vector<GRObjClipResult> visible = Visible(objects);
        Mgr().ProcessVisible3dObjShadow(visible.data(), unsigned(visible.size()));
    }

    GOLight* Light(uint32_t kind, const BUVector3& position, float range, uint32_t mask = 0x1)
    {
        auto* light = new GOLight(0);
        mLights.push_back(light);
        // The kind and the orienting flag are set before AddLight, which turns away a light
        // without that flag.
        light->lightFlags = kind | GOLight::kFlagOrientsShadows;
        light->flags |= GOGameObj::kFlagsFullyActive;
        light->worldMatrix.SetIdentity();
        light->worldMatrix.SetRow(3, position);
        light->range = range;
        // The fade starts at half the range unless a test sets rangeStart itself.
        light->rangeStart = range * 0.5f;
        // The mask is matched against the caster's shadowParams.param; the default 0x1 reaches the
        // casters whose param the tests set to 0x1.
        light->effectMask = mask;
        Mgr().AddLight(light);
        return light;
    }

    std::vector<GOLight*> mLights;
};

// One call handles three cases. The object with the no-shadow flag and the one without geometry
// are marked as having no own shadow. The skipped one ends with neither mark, so a mark left from
// the frame before is cleared even though the object is not judged again.
TEST_F(GR3dObjShadowsMgrTest, ExcludedObjectsGetNoOwnShadowAndSkippedOnesAreLeftAlone)
{
    Held& noShadow = Caster({0, 0, 0});
    noShadow.object.flags |= Mgr3d::kGameFlagNoShadow;
    Held& skipped = Caster({0, 0, 0});
    skipped.object.flags |= Mgr3d::kGameFlagSkipped;
    skipped.object.flags3d |= Mgr3d::kFlags3dNoOwnShadow; // a mark of the frame before
    Held& noGeometry = Caster({0, 0, 0});
    Process({&noShadow, &skipped, &noGeometry});
    EXPECT_NE(noShadow.object.flags3d & Mgr3d::kFlags3dNoOwnShadow, 0u);
    EXPECT_EQ(skipped.object.flags3d & (Mgr3d::kFlags3dNoOwnShadow | Mgr3d::kFlags3dGrouped), 0u);
    EXPECT_NE(noGeometry.object.flags3d & Mgr3d::kFlags3dNoOwnShadow, 0u) << "geometry not loaded";
}

// Adding and removing may be repeated without harm: two adds count one receiver, and a second
// remove leaves the count at zero.
TEST_F(GR3dObjShadowsMgrTest, MembershipIsMarkedOnceAndOnlyOrientingLightsJoin)
{
    Held& object = AddObject({0, 0, 0});
    Mgr().AddReceiver(&object.object);
    Mgr().AddReceiver(&object.object);
    EXPECT_EQ(Mgr().GetReceiverCount(), 1u);
    EXPECT_NE(object.object.flags3d & Mgr3d::kFlags3dReceiver, 0u);
    Mgr().RemoveReceiver(&object.object);
    Mgr().RemoveReceiver(&object.object);
    EXPECT_EQ(Mgr().GetReceiverCount(), 0u);
    GOLight* orienting = Light(GOLight::kKindPoint, {0, 0, 0}, 5.0f);
    // Light() has already added this light, so this is the second add and the count stays at 1.
    Mgr().AddLight(orienting);
    EXPECT_EQ(Mgr().GetLightCount(), 1u);
    GOLight* plain = Light(GOLight::kKindPoint, {0, 0, 0}, 5.0f);
    // The light is taken out while its flag is still set, then added again without it, so the
    // unchanged count shows that AddLight refused it.
    Mgr().RemoveLight(plain);
    plain->lightFlags &= ~GOLight::kFlagOrientsShadows;
    Mgr().AddLight(plain);
    EXPECT_EQ(Mgr().GetLightCount(), 1u);
}

// The object sits at the origin, so a light's height is its distance. The light at 6 is chosen
// first although two others are nearer: the one at 3 reaches only 2, and the one at 1 has mask
// 0x2, which shares no bit with the object's 0x1.
TEST_F(GR3dObjShadowsMgrTest, TheNearestReachingLightOrientsAShadow)
{
    Held& object = Caster({0, 0, 0});
    object.source.shadowParams.param = 0x1;
    EXPECT_EQ(Mgr().FindOrientingLight(&object.object), nullptr);
    GOLight* far = Light(GOLight::kKindPoint, {0, 6, 0}, 10.0f);
    GOLight* outOfRange = Light(GOLight::kKindPoint, {0, 3, 0}, 2.0f);
    GOLight* otherMask = Light(GOLight::kKindPoint, {0, 1, 0}, 10.0f, 0x2);
    EXPECT_EQ(Mgr().FindOrientingLight(&object.object), far);
    GOLight* near = Light(GOLight::kKindPoint, {0, 4, 0}, 10.0f);
    EXPECT_EQ(Mgr().FindOrientingLight(&object.object), near);
    // A spot above, aimed away: its cone misses the object's sphere.
    GOLight* spot = Light(GOLight::kKindSpot, {0, 2, 0}, 10.0f);
    spot->outerCos = 0.9f;
    // Row 2 of the world matrix is the direction a spot aims in. Along +x the object below lies 90
    // degrees off the axis; a cosine of 0.9 opens about 26 degrees and the sphere of radius 1 at
    // distance 2 covers 30 more, so the cone misses it.
    spot->worldMatrix.SetRow(2, BUVector3(1, 0, 0));
    EXPECT_EQ(Mgr().FindOrientingLight(&object.object), near);
    // Aimed down, the spot contains the object and wins with distance 2 against 4.
    spot->worldMatrix.SetRow(2, BUVector3(0, -1, 0));
    EXPECT_EQ(Mgr().FindOrientingLight(&object.object), spot);
    // The sun's range of 0 does not rule it out; it loses because its position is 1000 away. A
    // directional light therefore competes by where it is placed.
    GOLight* sun = Light(GOLight::kKindDirectional, {0, 1000, 0}, 0.0f);
    EXPECT_EQ(Mgr().FindOrientingLight(&object.object), spot) << "directional lights have no range, only distance";
    (void)outOfRange;
    (void)otherMask;
    (void)sun;
}

// The light at (0, 4, 3) is 5 away, which gives the direction (0, -0.8, -0.6). The factor is
// (range - distance) / (range - start), held at 1 inside the start: range 10 with start 6 gives 1,
// range 5 gives 0, and range 8 with start 2 gives 3 / 6 = 0.5, so the intensity is 0.8 * 0.5 =
// 0.4.
TEST_F(GR3dObjShadowsMgrTest, APointLightOrientsTheShadowAndFadesItOverItsRange)
{
    Held& object = Caster({0, 0, 0});
    object.source.shadowParams.param = 0x1;
    object.source.shadowParams.flags |= S::kOrientedByLight;
    object.source.shadowParams.flags &= ~S::kRendered;
    object.source.shadowParams.values[GOShadowSourceParams::kValueBoxRadius] = 1.0f;
    GOLight* light = Light(GOLight::kKindPoint, {0, 4, 3}, 10.0f);
    struct Case {
        float range, start, factor;
    } cases[] = {{10.0f, 6.0f, 1.0f}, {5.0f, 2.0f, 0.0f}, {8.0f, 2.0f, 0.5f}};
    for (const Case& c : cases) {
        light->range = c.range;
        light->rangeStart = c.start;
        // Fresh infos for each case, so no value of the case before can satisfy a check.
        GR3dObjShadowCasterInfos infos;
        ShadowMatrixInfo shadow;
        Mgr().SetupShadowMatrices(&object.object, &infos, &shadow);
        // At factor 0 only the intensity is checked; direction, radius and eye are not looked at
        // for a shadow that cannot be seen.
        if (c.factor == 0.0f) {
            EXPECT_EQ(infos.mafIntensity[0], 0.0f) << "a point light at its range end gives nothing";
            continue;
        }
        EXPECT_FLOAT_EQ(infos.mafIntensity[0], 0.8f * c.factor);
        EXPECT_FLOAT_EQ(infos.mShadowDirection.z, -0.6f);
        EXPECT_FLOAT_EQ(infos.mShadowDirection.y, -0.8f);
        EXPECT_NEAR(shadow.mUp.Dot(infos.mShadowDirection), 0.0f, 1e-6f);
        // A box radius of 1 gives a shadow radius of 1.15, and the eye stands that radius plus
        // kEyeMargin from the sphere's centre, hence outside the sphere.
        EXPECT_FLOAT_EQ(shadow.mfRadius, 1.15f);
        const BUVector3 back = shadow.mSphere.mCenter - shadow.mEye;
        EXPECT_NEAR(back.Length(), 1.15f + Mgr3d::kEyeMargin, 1e-5f);
    }
}

// Candidates are grouped when closer than both their group radii; a group
// holds at most 24 objects.
TEST_F(GR3dObjShadowsMgrTest, NearbyCandidatesShareOneShadowUpTo24)
{
    // Geometry is not loaded in this world: the candidates are given.
    struct Case {
        // The smaller radius decides. At a spacing of 3, radii 5 and 2 fail because 3 > 2, radii 5
        // and 4 pass, and a radius of 0 never groups with a neighbour at a distance.
        float spacing, radiusA, radiusB;
        bool grouped;
    } pairs[] = {{3.0f, 5.0f, 2.0f, false}, {3.0f, 5.0f, 4.0f, true}, {3.0f, 0.0f, 4.0f, false}};
    for (const Case& c : pairs) {
        // The fixture holds its objects through pointers, so this reference stays valid when the
        // next Caster call adds another object.
        Held& a = Caster({0, 0, 0}, c.radiusA);
        Held& b = Caster({c.spacing, 0, 0}, c.radiusB);
        std::vector<GO3dObj*> candidates = {&a.object, &b.object};
        Mgr().GroupCandidates(candidates.data(), unsigned(candidates.size()));
        // The first candidate leads: it keeps its own shadow and links to the other through
        // shadowGroupNext, while the member is marked as having none of its own.
        EXPECT_EQ(a.object.advanced->shadowGroupNext == &b.object, c.grouped) << c.radiusA << " " << c.radiusB;
        EXPECT_EQ((b.object.flags3d & Mgr3d::kFlags3dNoOwnShadow) != 0, c.grouped);
        EXPECT_EQ(a.object.flags3d & Mgr3d::kFlags3dNoOwnShadow, 0u);
    }
    // A chain of 30 one metre apart, each reaching its neighbours.
    std::vector<GO3dObj*> chain;
    // With a radius of 1.5 an object reaches its neighbour at 1 but not the next at 2, so the
    // group can only grow from member to member along the chain.
    for (int i = 0; i < 30; ++i)
        chain.push_back(&Caster({float(i), 0, 0}, 1.5f).object);
    Mgr().GroupCandidates(chain.data(), unsigned(chain.size()));
    unsigned members = 0;
    // The leader is counted too, so the limit of 24 covers the whole linked list and not just the
    // followers.
    for (const GO3dObj* o = chain[0]; o; o = o->advanced->shadowGroupNext)
        ++members;
    EXPECT_EQ(members, Mgr3d::kMaxGroupMembers);
    EXPECT_EQ(chain[0]->flags3d & (Mgr3d::kFlags3dGrouped | Mgr3d::kFlags3dNoOwnShadow), Mgr3d::kFlags3dGrouped);
    // An object without the no-own-shadow mark leads a group. Thirty objects split into 24 and 6,
    // which leaves two leaders.
    const unsigned leaders = unsigned(std::count_if(chain.begin(), chain.end(), [](const GO3dObj* o) {
        return !(o->flags3d & Mgr3d::kFlags3dNoOwnShadow);
    }));
    EXPECT_EQ(leaders, 2u) << "the six left over form a second group";
}

// A fade is started only when the object was processed the frame before; after a gap in frame
// numbers the value jumps to 1 inside the LOD distance of 20 or to 0 beyond it. With the step of
// 0.05 passed in, the frame that starts a fade moves it by 0.05 and the following one by 0.1, as
// in 1, 0.95, 0.85. At frame 22 the object is near again, yet the running fade goes on.
TEST_F(GR3dObjShadowsMgrTest, TheLodFadeFadesInOrAppearsByWhetherTheShadowWasSeenTheFrameBefore)
{
    Held& held = Caster({0, 0, 0}, 0.0f, 10.0f);
    held.source.shadowParams.flags |= S::kLodFade;
    held.source.shadowParams.value = 20.0f; // LOD distance
    auto* entry = static_cast<GRClipEntrySphereObj*>(held.object.clipSphere.mpEntry);
    // A reference into the object's own infos, so each step below reads what the call has just
    // written.
    const GR3dObjShadowCasterInfos& infos = *held.object.advanced->casterInfos;
    struct Step {
        uint32_t frame;
        float distance;
        float fade;
    } steps[] = {
        {10, 10.0f, 1.0f},   // first seen near: at once
        {11, 30.0f, 0.95f},  // leaves the LOD distance while seen: fades out
        {12, 30.0f, 0.85f},  // fading
        {20, 10.0f, 1.0f},   // back after a gap: at once
        {21, 30.0f, 0.95f},
        {22, 10.0f, 0.85f},  // still fading out
        {40, 30.0f, 0.0f},   // far after a gap: gone
        {41, 10.0f, 0.05f},  // enters while seen the frame before: fades in
        {42, 10.0f, 0.15f},
    };
    for (const Step& s : steps) {
        // The fade reads the camera distance from the clip entry, so changing the entry moves the
        // object without a clip pass.
        entry->mfNearestDistance = s.distance;
        Mgr().ProcessShadowLOD(&held.object, 0, s.frame, 0.05f);
        EXPECT_NEAR(infos.mfLodFade, s.fade, 1e-5f) << "frame " << s.frame;
    }
    Mgr().ProcessShadowLOD(&held.object, 5, 43, 0.05f);
    EXPECT_NEAR(infos.mfLodFade, 0.15f, 1e-5f) << "render index 5 has no LOD state: nothing changes";
}

TEST_F(GR3dObjShadowsMgrTest, SizeClassesFollowTheFourThresholdsInclusively)
{
    GOShadowSourceParams params;
    const float thresholds[4] = {10, 20, 40, 80};
    // The parameters are stored as 32-bit words, so each threshold goes in by its float bits; a
    // plain conversion would store the integer 10 instead.
    for (unsigned i = 0; i < 4; ++i)
        params.params[i] = std::bit_cast<uint32_t>(thresholds[i]);
    const std::pair<float, uint32_t> cases[] = {{0, 0}, {10, 0}, {10.5f, 1}, {20, 1}, {40, 2}, {80, 3}, {81, 4}};
    for (const auto& [distance, sizeClass] : cases)
        EXPECT_EQ(GR3dObjShadowsMgrImp::SizeClassOf(params, distance), sizeClass) << distance;
}

// The shadow's matrices against their planes: a point inside all six planes
// lies in the clip box, one outside any plane does not; the sphere lands in
// the unit square of the texture projection.
TEST_F(GR3dObjShadowsMgrTest, MatricesAndPlanesDescribeTheSameShadowVolume)
{
    // The fixed seed gives the same sequence of numbers in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int round = 0; round < 8; ++round) {
        const BUVector3 centre(unit(rng) * 10, unit(rng) * 10, unit(rng) * 10);
        // The y part lies between -2.5 and -0.5, so the vector always points downward and can't be
        // zero when it is scaled to length 1.
        BUVector3 direction(unit(rng), unit(rng) - 1.5f, unit(rng));
        direction.SetLength(1.0f);
        const float r = 1.0f + unit(rng) * 0.5f, depth = 4.0f;
        GR3dObjShadowCasterInfos infos;
        // The eye is placed behind the centre, against the direction, at the radius plus 0.3,
        // which leaves the whole sphere in front of it.
        GR3dObjCachedShadowsMgrBC::ComputeViewAndProjMatrices(BUSphere(centre, r), centre - direction * (r + 0.3f),
                                                              BUVector3(0, 1, 0), depth, &infos);
        for (int i = 0; i < 200; ++i) {
            // The spread of 3r + depth is wider than the volume, so the points fall both inside
            // and outside it.
            const BUVector3 p = centre + BUVector3(unit(rng), unit(rng), unit(rng)) * (3.0f * r + depth);
            BUVector3 clip;
            infos.mViewProj.TransformPoint(clip, p);
            // The box reaches from a radius before the eye to the depth beyond the sphere.
            const float nearZ = -r / (depth + r);
            // The margin is the smallest distance to a face of the clip box, negative once a point
            // is past any face. For r = 1 and depth 4 the near face is at z = -1 / 5 = -0.2.
            const float margin =
                std::min({1 - std::fabs(clip.x), 1 - std::fabs(clip.y), clip.z - nearZ, 1 - clip.z});
            bool inPlanes = true;
            // Plane normals point out of the volume, so a point is inside when its signed distance
            // is zero or negative for all six.
            for (const BUPlane& plane : infos.maViewProjPlanes)
                inPlanes &= plane.mNormal.Dot(p) + plane.mD <= 0.0f;
            // Points within 0.001 of a face are left out, since rounding may put the two
            // calculations on different sides.
            if (std::fabs(margin) > 1e-3f) {
                EXPECT_EQ(margin > 0.0f, inPlanes);
            }
        }
        for (int i = 0; i < 50; ++i) {
            BUVector3 onSphere(unit(rng), unit(rng), unit(rng));
            // A vector close to zero has no usable direction to stretch to the sphere's radius.
            if (onSphere.LengthSq() < 1e-4f)
                continue;
            onSphere.SetLength(r);
            BUVector3 t;
            infos.mTextureProj.TransformPoint(t, centre + onSphere);
            // Clip x from -1 to 1 becomes u from 0 to 1, and y is turned over: y = 1 gives v = 0.
            const float u = 0.5f * t.x + 0.5f, v = -0.5f * t.y + 0.5f;
            EXPECT_TRUE(u >= -1e-5f && u <= 1 + 1e-5f && v >= -1e-5f && v <= 1 + 1e-5f) << u << " " << v;
            EXPECT_TRUE(t.z >= 0.0f && t.z <= 1.0f);
        }
    }
}

// Shadow data exist for render indices 0 and 1: a texture camera in slot 5
// or a camera without a render index gets no shadow list.
TEST_F(GR3dObjShadowsMgrTest, CamerasWithoutShadowDataGetNoShadowList)
{
    GRMainCamera* camera = MovedCamera();
    // The list is preset to a non-null pointer and a count of 3, so the checks prove that a
    // refused camera is cleared and not merely left alone. The pointer is only compared, not
    // followed.
    camera->mppShadowObjs = reinterpret_cast<GO3dObj**>(this);
    camera->muiShadowObjCount = 3;
    for (int index : {5, -1, 2}) {
        EXPECT_FALSE(Mgr().SetupCamera(camera, index, nullptr)) << index;
        EXPECT_EQ(camera->mppShadowObjs, nullptr);
        EXPECT_EQ(camera->muiShadowObjCount, 0u);
    }
}

// A texture drawn in one frame is not drawn over in the next (the GPU may
// still read it) but is reused the frame after; textures beyond a frame's
// need are freed.
TEST_F(GR3dObjShadowsMgrTest, ShadowTexturesAreReusedEveryOtherFrameAndTrimmed)
{
    // Drawing is replaced by nothing, as only the choice of texture matters here.
    GRObjectDraw::smpfnDraw = [](GO3dObj*, unsigned, GRCamera*, float, unsigned, unsigned) {};
    Held& held = Caster({0, 0, 0});
    GR3dObjShadowCasterInfos& infos = *held.object.advanced->casterInfos;
    LookDown(infos, BUVector3(0, 2, 0), 1.0f, 5.0f);
    infos.muiSizeClass = 2;
    GO3dObj* objects[1] = {&held.object};
    // Wanted textures by size class; the 1 stands at index 2 to match muiSizeClass, so one texture
    // of that class survives the trim.
    const uint32_t one[5] = {0, 0, 1, 0, 0}, none[5] = {};
    std::vector<const GRRenderedShadowInfos*> drawn;
    for (uint32_t frame = 0; frame < 4; ++frame) {
        // The frame number is set first because its parity picks the pool that the trim and the
        // render work on: frames 0 and 2 share one texture, 1 and 3 the other.
        Mgr().SetFrame(frame);
        Mgr().FreeRenderedShadowsTextures(one);
        drawn.push_back(Mgr().RenderObjsToTexture(&infos, objects, 1, true, 1));
        ASSERT_NE(drawn.back(), nullptr);
        EXPECT_EQ(infos.mpRenderedHeader, &drawn.back()->mHeader);
        EXPECT_EQ(drawn.back()->mHeader.muiWidth, 32u) << "64 pixels shifted down once";
        EXPECT_EQ(drawn.back()->muiFullSide, 64u);
    }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_EQ(drawn[0], drawn[2]);
    EXPECT_EQ(drawn[1], drawn[3]);
    EXPECT_EQ(Mgr().GetTextureCount(0, 2), 1u);
    // Frame 4 is even, so needing none empties pool 0 only; the texture of pool 1 remains.
    Mgr().SetFrame(4);
    Mgr().FreeRenderedShadowsTextures(none);
    EXPECT_EQ(Mgr().GetTextureCount(0, 2), 0u);
    EXPECT_EQ(Mgr().GetTextureCount(1, 2), 1u);
}

// The whole way of one shadow: the cache finds the ground under the caster,
// the caster is drawn into a shadow texture, and the receiver pass draws the
// ground's triangles with that texture.
TEST_F(GR3dObjShadowsMgrTest, ACastersShadowIsDrawnOnTheGroundUnderIt)
{
    AddGround(5.0f);
    // The tree is settled after the ground is added and before the cache looks for triangles.
    SettleTree();
    // The draw function is a plain pointer, so its lambda can't capture; the list is static for
    // that reason and cleared because it outlives a run.
    static std::vector<GO3dObj*> sDrawn;
    sDrawn.clear();
    GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera*, float, unsigned, unsigned) {
        sDrawn.push_back(object);
    };
    Held& held = Caster({0, 2, 0});
    GR3dObjShadowCasterInfos& infos = *held.object.advanced->casterInfos;
    LookDown(infos, BUVector3(0, 2, 0), 1.0f, 5.0f);
    held.object.advanced->shadowCache = new GRProjShadowCache;
    GRProjShadowCache& cache = *held.object.advanced->shadowCache;
    // Verify comes before GenerateCache: it gives the cache its spheres and drops stale levels,
    // and generation then fills what is absent. The sphere is the one LookDown was given.
    Verify(cache, BUSphere(BUVector3(0, 2, 0), 1.0f));
    Mgr().GenerateCache(&cache, &infos);
    ASSERT_EQ(cache.muiL1TriCount, 2u);
    GO3dObj* objects[1] = {&held.object};
    infos.mafIntensity[0] = 0.5f;
    // The texture has to be rendered before the receiver pass, which binds the address this call
    // leaves in the infos.
    const GRRenderedShadowInfos* texture = Mgr().RenderObjsToTexture(&infos, objects, 1, true, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(sDrawn, std::vector<GO3dObj*>{&held.object});

    GRMainCamera* camera = MovedCamera();
    GRRenderProjShadow pass;
    // Projection happens between the begin and end of the receiver frame; the recorded commands
    // are run only afterwards.
    pass.BeginReceiverFrame(camera);
    Mgr().ProjectInEnv(&held.object, 5, &cache); // no shadow data: nothing drawn
    Mgr().ProjectInEnv(&held.object, 0, &cache);
    pass.EndReceiverFrame();
    const std::vector<DrawUniforms> draws = RunCollecting();
    ASSERT_EQ(draws.size(), 2u) << "the caster square's clear, then the receiver";
    const host::DrawRecord& d = draws[1].record;
    // Two ground triangles with three indices each make 6.
    EXPECT_EQ(d.count, 6u);
    EXPECT_EQ(d.textures[2].address, texture->muiTextureAddress);
    // The recorded buffer address is an offset from the device memory base, so the base is added
    // to read the vertices on the host. They are packed as three floats each.
    const auto* corners = reinterpret_cast<const float*>(uintptr_t(guiDeviceMemoryPhysicalAddress + d.vertexBuffers[0][0]));
    for (int v = 0; v < 4; ++v) {
        // The order of the corners is left open, so only the size of x is compared: 5 on either
        // side, with y at ground level.
        EXPECT_EQ(std::fabs(corners[3 * v]), 5.0f);
        EXPECT_EQ(corners[3 * v + 1], 0.0f);
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

} // namespace

} // namespace GR3dObjShadowsMgrTest_cpp
