// The 3dObj family through its table, on fixture 3D objects: defaults for a
// handle that finds nothing, distances, opacity and render-camera masks,
// bones, halo, shadow records and colour keys.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include "../GameObj/GO3dObjRenderFixture.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameLogic/Shadow3dObjParams.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjScreenUVTransform.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRLightShadowsMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

namespace GLAPI3dObjTest_cpp {

namespace {

using namespace romwriter;

constexpr GameObjHandle kNone = 0xFFFFFFFFu;
constexpr uint32_t kModel = 0x3D0B;
constexpr uint32_t kSkeleton = 0x5E1E;

Geometry Quad()
{
    // The smallest model the tests need: a unit sphere, one material and one level of detail.
    // Several tests use index 1 as the first level past the end, so adding a level here changes
    // what they check.
    Geometry geometry;
    geometry.sphere = {0.0f, 0.0f, 0.0f, 1.0f};
    geometry.materials.push_back(MaterialChunk(0xC0));
    geometry.materialNames = {{0xC0, 0}};
    GeomLOD lod;
    geometry.lods.push_back(lod);
    return geometry;
}

class GLAPI3dObjTest : public GO3dObjRenderTestBase {
protected:
    void SetUp() override
    {
        GO3dObjRenderTestBase::SetUp();
        mClipping = std::make_unique<GRClippingMgrImp>();
        gpClippingMgrPtr = mClipping.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // The base fixture goes down first, while the clipping manager and its global still stand, so
    // whatever it destroys can still reach them.
    void TearDown() override
    {
        GO3dObjRenderTestBase::TearDown();
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
    }

    GO3dObj* Model() { return Object(LoadedModel(kModel, Quad())); }

    // Three bones: 0 the root, 1 under 0, 2 under 1.
    GO3dObj* Skinned()
    {
        // Parent 0xFFFF marks the root, and each later bone hangs from the one before it. The
        // names run from 0xB0 to 0xB2, so a lookup of 0xB2 must give index 2.
        std::vector<HierarchyNode> nodes(3);
        for (uint16_t i = 0; i < 3; ++i) {
            nodes[i].nameCRC = 0xB0 + i;
            nodes[i].parent = i == 0 ? 0xFFFF : uint16_t(i - 1);
        }
        return Object(LoadedModel(kModel, Quad()), LoadedSkeleton(kSkeleton, nodes));
    }

    std::unique_ptr<GRClippingMgrImp> mClipping;
    GLAPI3dObj mFamily;
    API3dObj* mpAPI = nullptr;
};

// The defaults are not uniform, so callers cannot test for one common value: distances answer
// FLT_MAX, opacity and soft-body interpolation 1, a colour key -1, a bone's parent 255, and the
// geometry count 1 rather than 0.
TEST_F(GLAPI3dObjTest, AHandleThatFindsNoObjectAnswersTheDefaults)
{
    EXPECT_FALSE(mpAPI->IsVisible(kNone, nullptr));
    EXPECT_EQ(mpAPI->GetClipDistance(kNone, nullptr), FLT_MAX);
    EXPECT_EQ(mpAPI->GetFadeDistance(kNone, nullptr), FLT_MAX);
    EXPECT_EQ(mpAPI->GetCamDistance(kNone, nullptr), FLT_MAX);
    EXPECT_EQ(mpAPI->GetObjectOpacity(kNone, nullptr), 1.0f);
    EXPECT_EQ(mpAPI->GetObjectSoftBodyInterpolation(kNone, nullptr), 1.0f);
    EXPECT_EQ(mpAPI->GetColorKeyIndex(kNone, nullptr, 0), -1.0f);
    EXPECT_EQ(mpAPI->GetInstanceType(kNone, nullptr), 2u);
    EXPECT_EQ(mpAPI->GeometryGet(kNone, nullptr), kNoResourceHandle);
    EXPECT_EQ(mpAPI->BoneGetParent(kNone, nullptr, 0), 255u);
    EXPECT_EQ(mpAPI->AddAuxGeometry(kNone, nullptr, kNoResourceHandle), GLAPI3dObj::kNoIndex);
    EXPECT_EQ(mpAPI->AddChild(kNone, nullptr, kNone, nullptr, 0), 0u);
    EXPECT_EQ(mpAPI->GetGeomCount(kNone, nullptr), 1u);
    EXPECT_EQ(mpAPI->FindMotionTrailIndexFromCRC(kNone, nullptr, 0xFFFFFFFFu), GLAPI3dObj::kNoIndex);
    HaloParams halo;
    // Both fields start away from their defaults to show that the halo getter overwrites the
    // record even without an object. The shadow getter below does the opposite and leaves its
    // record alone.
    halo.red = 0.5f;
    halo.value = 3.0f;
    mpAPI->HaloParamsGet(kNone, nullptr, halo);
    EXPECT_EQ(halo.red, 0.0f);
    EXPECT_EQ(halo.value, 1.0f);
    Shadow3dObjParams shadow;
    shadow.firstWord = 77;
    mpAPI->Shadow3dObjParamsGet(kNone, nullptr, shadow);
    EXPECT_EQ(shadow.firstWord, 77u) << "nothing written without an object";
}

// Three rules meet here. Clip 0 is stored as FLT_MAX, fade 0 takes the clip distance, and a fade
// equal to the clip moves along when the clip changes. The combined setter gives what fade and
// then clip would give: from 20 and 100, fade 0 becomes 100, equal to the clip, and clip 50 then
// pulls both to 50. A fade of 30 differs from the clip, so it stays when the clip is lifted.
TEST_F(GLAPI3dObjTest, ClipAndFadeDistancesFollowEachOther)
{
    struct Case {
        const char* name;
        float fade, clip;
        void (*change)(API3dObj&, GameObjHandle);
        float fadeAfter, clipAfter;
    };
    const Case cases[] = {
        {"clip 0 is no clip", 20, 100, [](API3dObj& a, GameObjHandle h) { a.SetClipDistance(h, nullptr, 0); }, 20,
         FLT_MAX},
        {"fade equal to clip follows it", 100, 100,
         [](API3dObj& a, GameObjHandle h) { a.SetClipDistance(h, nullptr, 60); }, 60, 60},
        {"fade 0 is the clip", 20, 100, [](API3dObj& a, GameObjHandle h) { a.SetFadeDistance(h, nullptr, 0); }, 100,
         100},
        {"fade 0 then clip 50", 20, 100,
         [](API3dObj& a, GameObjHandle h) { a.SetFadeAndClipDistance(h, nullptr, 0, 50); }, 50, 50},
        {"fade 30 then clip 0", 20, 100,
         [](API3dObj& a, GameObjHandle h) { a.SetFadeAndClipDistance(h, nullptr, 30, 0); }, 30, FLT_MAX},
    };
    GO3dObj* object = Model();
    for (const Case& c : cases) {
        // The starting pair is written straight into the object, so a case does not depend on the
        // setters or on the case before it.
        object->fadeDistance = c.fade;
        object->clipDistance = c.clip;
        c.change(*mpAPI, object->GetHandle());
        EXPECT_EQ(mpAPI->GetFadeDistance(object->GetHandle(), nullptr), c.fadeAfter) << c.name;
        EXPECT_EQ(mpAPI->GetClipDistance(object->GetHandle(), nullptr), c.clipAfter) << c.name;
    }
}

TEST_F(GLAPI3dObjTest, OpacityAndSoftBodyInterpolationAreClampedToTheUnitRange)
{
    struct Case {
        float in, stored;
    };
    // NaN is stored as 1, the upper bound, while other values go to the nearer end of 0 to 1.
    const Case cases[] = {{-0.5f, 0.0f}, {2.0f, 1.0f}, {0.25f, 0.25f}, {std::nanf(""), 1.0f}, {1.0f, 1.0f}};
    GO3dObj* object = Model();
    // Has to come before the first setter call. An object without the block reads 0, whereas a
    // missing object reads 1.
    EXPECT_EQ(mpAPI->GetObjectSoftBodyInterpolation(object->GetHandle(), nullptr), 0.0f) << "no advanced block yet";
    for (const Case& c : cases) {
        mpAPI->SetObjectOpacity(object->GetHandle(), nullptr, c.in);
        EXPECT_EQ(mpAPI->GetObjectOpacity(object->GetHandle(), nullptr), c.stored) << c.in;
        mpAPI->SetObjectSoftBodyInterpolation(object->GetHandle(), nullptr, c.in);
        EXPECT_EQ(mpAPI->GetObjectSoftBodyInterpolation(object->GetHandle(), nullptr), c.stored) << c.in;
    }
}

TEST_F(GLAPI3dObjTest, TheRenderCameraMaskTakesTheEntryInAndOutOfTheTree)
{
    GO3dObj* object = Model();
    // The mask is zeroed before registration, so the entry exists but starts outside the tree. The
    // first non-zero mask then has to put it in.
    object->clipSphere.muiRenderCamMask = 0;
    mClipping->RegisterClippableObjSphere(&object->clipSphere, GRCLIPOBJ_3DOBJ);
    GRClipTreeNode& root = *mClipping->GetClipTree().GetRoot();
    GRClipEntrySphereObj* entry = object->clipSphere.GetEntry();
    ASSERT_NE(entry, nullptr);
    const GameObjHandle h = object->GetHandle();
    const uint32_t before = root.GetEntryCount();

    // Going from 0 to non-zero places the entry in the root node and sets its nearest distance to
    // FLT_MAX.
    mpAPI->SetRenderCamMask(h, nullptr, 5);
    EXPECT_EQ(entry->mpNode, &root);
    EXPECT_EQ(entry->mfNearestDistance, FLT_MAX);
    EXPECT_EQ(root.GetEntryCount(), before + 1);
    mpAPI->SetRenderCamMask(h, nullptr, 3);
    EXPECT_EQ(root.GetEntryCount(), before + 1) << "only the masks change";
    EXPECT_EQ(entry->muiRenderCamMask, 3u);
    EXPECT_EQ(mpAPI->GetRenderCamMask(h, nullptr), 3u);
    // Read after the two earlier mask calls, so the difference of 1 belongs to the removal alone.
    const int32_t changes = root.GetChangeCounter();
    mpAPI->SetRenderCamMask(h, nullptr, 0);
    EXPECT_EQ(entry->mpNode, nullptr);
    EXPECT_EQ(root.GetEntryCount(), before);
    EXPECT_EQ(root.GetChangeCounter(), changes + 1);
    // The sphere is a member of the object, so it is unregistered before the fixture destroys
    // either side.
    mClipping->UnregisterClippable(static_cast<GRClippableObjSphere*>(&object->clipSphere));
}

TEST_F(GLAPI3dObjTest, VisibilityNeedsAShownObjectWithAnEntry)
{
    GO3dObj* object = Model();
    mClipping->RegisterClippableObjSphere(&object->clipSphere, GRCLIPOBJ_3DOBJ);
    GRClipEntrySphereObj* entry = object->clipSphere.GetEntry();
    // No clipping pass runs in this test, so the distances such a pass would leave are written by
    // hand.
    entry->mfNearestDistance = 12.0f;
    entry->mfNearestVisibleDistance = 9.0f;
    EXPECT_EQ(mpAPI->GetCamDistance(object->GetHandle(), nullptr), 12.0f);
    EXPECT_EQ(mpAPI->GetVisibleCamDistance(object->GetHandle(), nullptr), 9.0f);
    // Clearing this one flag hides the object from the getters. The entry still holds 12, yet the
    // answer becomes FLT_MAX, because the flag is checked as well as the entry.
    object->flags &= ~GOGameObj::kFlagInRange;
    EXPECT_EQ(mpAPI->GetCamDistance(object->GetHandle(), nullptr), FLT_MAX) << "not shown";
    EXPECT_FALSE(mpAPI->IsVisible(object->GetHandle(), nullptr));
    EXPECT_FALSE(mpAPI->IsVisibleInCam(object->GetHandle(), nullptr, kNone, nullptr));
    mClipping->UnregisterClippable(static_cast<GRClippableObjSphere*>(&object->clipSphere));
}

// 255 stands for both a root and an index past the bones, so a caller has to compare with
// BoneGetNb to tell them apart.
TEST_F(GLAPI3dObjTest, BonesOutOfRangeReadTheirDefaults)
{
    GO3dObj* object = Skinned();
    const GameObjHandle h = object->GetHandle();
    ASSERT_EQ(mpAPI->BoneGetNb(h, nullptr), 3u);
    EXPECT_EQ(mpAPI->FindBoneIndexFromCRC(h, nullptr, 0xB2), 2u);
    EXPECT_EQ(mpAPI->BoneGetParent(h, nullptr, 2), 1u);
    EXPECT_EQ(mpAPI->BoneGetParent(h, nullptr, 0), 255u) << "a root";
    EXPECT_EQ(mpAPI->BoneGetParent(h, nullptr, 3), 255u) << "past the bones";

    BUVector3 rows[4];
    for (BUVector3& row : rows)
        row = BUVector3(9, 9, 9);
    // Past the last bone the world getter writes an identity frame at the origin, while the local
    // getter below writes zero vectors. The 9s put in beforehand prove that the rows are really
    // written.
    mpAPI->BoneGetWorldPos(h, nullptr, 3, &rows[0], &rows[1], &rows[2], &rows[3]);
    const BUVector3 identity[4] = {BUVector3(1, 0, 0), BUVector3(0, 1, 0), BUVector3(0, 0, 1), BUVector3(0, 0, 0)};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i], identity[i]) << i;
    // The second output is null, so rows[1] keeps the identity row from the world call.
    mpAPI->BoneGetLocalPos(h, nullptr, 3, &rows[0], nullptr, &rows[2], &rows[3]);
    EXPECT_EQ(rows[0], BUVector3(0, 0, 0));
    EXPECT_EQ(rows[1], identity[1]) << "a null output is skipped";
    EXPECT_EQ(rows[3], BUVector3(0, 0, 0));
}

TEST_F(GLAPI3dObjTest, ShadowRecordsRoundTripAndKeepTheFlagsTheyDoNotCarry)
{
    GO3dObj* object = Model();
    const GameObjHandle h = object->GetHandle();
    // The starting value sets some of bits 10 to 28, which the record has no fields for. Storing a
    // record must merge its bits into this word and not replace it.
    object->ownSourceInfo->shadowParams.flags = 0x00ABC400u;
    Shadow3dObjParams in;
    in.receiver = 1;
    in.on = 1;
    in.orientation = 2;
    in.firstWord = 11;
    in.secondWord = 4;
    in.boneCentred = 1;
    in.firstFloat = 2.5f;
    in.rendering = 1;
    in.number = 5;
    in.secondByte = 0;
    in.textureFloat = 3.0f;
    in.blend = 1;
    in.nextFloat = 0.75f;
    in.third = 1;
    in.floats[0] = 0.5f;
    in.floats[4] = 10.0f;
    in.floats[5] = 40.0f;
    mpAPI->Shadow3dObjParamsSet(h, nullptr, in);
    Shadow3dObjParams out;
    // Cleared so that the comparison also proves the getter fills in the tag and the size.
    out.tag = out.size = 0;
    mpAPI->Shadow3dObjParamsGet(h, nullptr, out);
    const auto fields = [](const Shadow3dObjParams& p) {
        return std::make_tuple(p.tag, p.size, p.receiver, p.on, p.orientation, p.firstWord, p.secondWord, p.boneCentred,
                               p.firstFloat, p.rendering, p.number, p.secondByte, p.texture, p.textureFloat, p.blend,
                               p.nextFloat, p.third, p.floats[0], p.floats[1], p.floats[2], p.floats[3], p.floats[4],
                               p.floats[5]);
    };
    EXPECT_TRUE(fields(in) == fields(out)) << "every field round-trips";
    const uint32_t flags = object->ownSourceInfo->shadowParams.flags;
    EXPECT_EQ(flags & 0x1FFFFC00u, 0x00ABC400u & 0x1FFFFC00u) << "bits 10 to 28 kept";
    // The record's number sits in the top three bits, so the 5 set above comes back from a shift
    // by 29.
    EXPECT_EQ(flags >> 29, 5u);

    // An enumeration past its table keeps the field's bits.
    Shadow3dObjParams bad = in;
    bad.orientation = 7;
    bad.rendering = 3;
    bad.blend = 9;
    mpAPI->Shadow3dObjParamsSet(h, nullptr, bad);
    EXPECT_EQ(object->ownSourceInfo->shadowParams.flags & 0x378u, flags & 0x378u);

    LightShadowParams light;
    light.casts = 1;
    light.value = 6;
    mpAPI->LightShadowParamsSet(h, nullptr, light);
    LightShadowParams lightOut;
    mpAPI->LightShadowParamsGet(h, nullptr, lightOut);
    EXPECT_EQ(lightOut.casts, 1);
    EXPECT_EQ(lightOut.value, 6u);

    struct MapCase {
        uint32_t size;
        uint8_t stored;
    };
    // The record's size decides whether its value counts. With 16 bytes the 42 is stored; with 12
    // the value is taken as absent and 255 is stored. The short record comes second, so the 255
    // has to replace the 42.
    for (const MapCase c : {MapCase{16, 42}, MapCase{12, 255}}) {
        ShadowMapShadowParams map;
        map.size = c.size;
        map.casts = 1;
        map.value = 42;
        mpAPI->ShadowMapShadowParamsSet(h, nullptr, map);
        EXPECT_EQ(object->ownSourceInfo->shadowParams.paramByte, c.stored) << c.size;
        EXPECT_NE(object->ownSourceInfo->shadowParams.flags & 0x10000u, 0u);
    }
}

TEST_F(GLAPI3dObjTest, HaloColoursSaturateAndReadBack)
{
    GO3dObj* object = Model();
    HaloParams in;
    in.on = 0;
    in.third = 1;
    // The colour is clamped before it becomes a byte: 1.5 times 255 is 382.5, which would wrap to
    // 126 without the clamp. The fraction is cut off, so 0.5 gives 127 and reads back as 127/255,
    // not 0.5.
    in.red = 1.5f;
    in.green = -0.25f;
    in.blue = 0.5f;
    in.value = 2.0f;
    mpAPI->HaloParamsSet(object->GetHandle(), nullptr, in);
    // The flag fields are single bits; with just the third one set the byte is 4.
    EXPECT_EQ(object->haloFlags, 0x4);
    EXPECT_EQ(object->haloColor[0], 255) << "saturated, not wrapped";
    EXPECT_EQ(object->haloColor[1], 0);
    EXPECT_EQ(object->haloColor[2], 127);
    HaloParams out;
    mpAPI->HaloParamsGet(object->GetHandle(), nullptr, out);
    EXPECT_EQ(out.tag, HaloParams::kTag);
    EXPECT_EQ(out.third, 1);
    EXPECT_EQ(out.on, 0);
    EXPECT_EQ(out.red, 1.0f);
    EXPECT_FLOAT_EQ(out.blue, 127.0f / 255.0f);
    EXPECT_EQ(out.value, 2.0f);
}

TEST_F(GLAPI3dObjTest, ColourKeysAreCheckedAgainstTheTable)
{
    GO3dObj* object = Model();
    const GameObjHandle h = object->GetHandle();
    EXPECT_FALSE(mpAPI->HasColorKey(h, nullptr));
    mpAPI->SetColorKeyIndex(h, nullptr, 2, 5.0f);
    EXPECT_EQ(mpAPI->GetColorKeyIndex(h, nullptr, 2), -1.0f) << "no table";
    // One float more than the 16 of the table, so a write to index 16 would land in the array and
    // show up as a changed value.
    float keys[17] = {};
    object->colorKeys = keys;
    mpAPI->SetColorKeyIndex(h, nullptr, 2, 5.0f);
    mpAPI->SetColorKeyIndex(h, nullptr, 16, 7.0f);
    EXPECT_EQ(keys[16], 0.0f) << "index 16 is past the table";
    EXPECT_EQ(mpAPI->GetColorKeyIndex(h, nullptr, 2), 5.0f);
    EXPECT_EQ(mpAPI->GetColorKeyIndex(h, nullptr, 16), -1.0f);
    // The keys live on the test's stack, so the object must let go of them before the fixture
    // tears it down.
    object->colorKeys = nullptr;
}

TEST_F(GLAPI3dObjTest, FlagsDistancesAndGeometryReachTheObject)
{
    GO3dObj* object = Model();
    const GameObjHandle h = object->GetHandle();
    mpAPI->SetObjectLightGridEnable(h, nullptr, true);
    mpAPI->SetRenderHeat(h, nullptr, true);
    mpAPI->SetEnableLodTransition(h, nullptr, false);
    EXPECT_TRUE(mpAPI->GetObjectLightGridEnable(h, nullptr));
    EXPECT_TRUE(mpAPI->GetRenderHeat(h, nullptr));
    EXPECT_EQ(object->flags3d & 0x200u, 0x200u);
    mpAPI->SetRenderHeat(h, nullptr, false);
    EXPECT_FALSE(mpAPI->GetRenderHeat(h, nullptr));

    mpAPI->LODSetDistanceOverride(h, nullptr, 1, 30.0f);
    mpAPI->LODSetDistanceOverride(h, nullptr, 4, 50.0f);
    EXPECT_EQ(object->ownSourceInfo->lodDistanceOverrides[1], 30.0f);
    mpAPI->LODClearDistanceOverrides(h, nullptr);
    // -1 marks a level without an override; 0 could not, since it is a possible distance.
    EXPECT_EQ(object->ownSourceInfo->lodDistanceOverrides[1], -1.0f);

    const ResourceHandle geometry = mpAPI->GeometryGet(h, nullptr);
    ASSERT_NE(geometry, kNoResourceHandle);
    EXPECT_EQ(mpAPI->GetNbLODs(h, nullptr), 1u);
    mpAPI->GeometryLODSetDistance(geometry, 0, 8.0f);
    // The geometry has one level, so index 1 is refused and reads 0 instead of 9.
    mpAPI->GeometryLODSetDistance(geometry, 1, 9.0f);
    EXPECT_EQ(object->sourceInfo->geomInfos[0].geometry->GetLODDistance(0), 8.0f);
    EXPECT_EQ(object->sourceInfo->geomInfos[0].geometry->GetLODDistance(1), 0.0f) << "past the LOD count";
    EXPECT_EQ(mpAPI->GetInstanceType(h, nullptr), 2u);

    // A stale handle ends the call: the geometry stays.
    mpAPI->SetGeometry(h, nullptr, geometry + 1);
    EXPECT_EQ(mpAPI->GeometryGet(h, nullptr), geometry);
}

TEST_F(GLAPI3dObjTest, TheScreenSpaceUVTransformIsKeptInverted)
{
    GO3dObj* a = Model();
    // A second object on the same geometry. Both must get a transform of their own, because it
    // hangs from the object's advanced block and not from the shared geometry.
    GO3dObj* b = Object(a->sourceInfo->geomInfos[0].geometry);
    mpAPI->SetScreenSpaceUVTransform(kNone, nullptr, BUVector3(0, 4, 0), BUVector3(2, 0, 0), BUVector3(1, 3, 0));
    EXPECT_EQ(a->advanced, nullptr) << "no object, nothing made";

    for (GO3dObj* object : {a, b})
        mpAPI->SetScreenSpaceUVTransform(object->GetHandle(), nullptr, BUVector3(0, 4, 0), BUVector3(2, 0, 0),
                                         BUVector3(1, 3, 0));
    // Rows (b, 0), (a, 0), (0, 0, 1, 0), (c, 1): scale (2, 4), then move (1, 3).
    const float expected[4][4] = {{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 1, 0}, {-0.5f, -0.75f, 0, 1}};
    for (GO3dObj* object : {a, b}) {
        ASSERT_NE(object->advanced, nullptr);
        ASSERT_NE(object->advanced->screenUVTransform, nullptr);
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(object->advanced->screenUVTransform->matrix.m[r][c], expected[r][c]) << r << c;
    }
}

TEST(GO3dObjScreenUVTransformTest, TheFactorsScaleXByTheAspectAndTurnAboutTheScreenCentre)
{
    BUMatrix m;
    m.SetIdentity();
    m.m[0][0] = 0.5f;
    m.m[1][0] = 0.5f;
    m.m[0][1] = 0.25f;
    m.m[1][1] = 0.25f;
    m.m[3][0] = -0.5f;
    m.m[3][1] = -0.75f;
    float factors[GO3dObjScreenUVTransform::kFactors];
    GO3dObjScreenUVTransform::ComputeFactors(m, 2.0f, factors);
    // Two triples: x weight, y weight and offset for u, then for v. With aspect 2 the weight from
    // y to u is halved, 0.5 to 0.25, and the one from x to v doubled, 0.25 to 0.5. Turning about
    // 0.5 adds 0.5 - 0.5 * (0.5 + 0.25) = 0.125 to both offsets, so -0.5 becomes -0.375 and -0.75
    // becomes -0.625.
    const float expected[] = {0.5f, 0.25f, -0.375f, 0.5f, 0.25f, -0.625f};
    for (unsigned i = 0; i < GO3dObjScreenUVTransform::kFactors; ++i)
        EXPECT_FLOAT_EQ(factors[i], expected[i]) << i;
}

// Copies go to a loaded package of their own, which deletes them.
class GLAPI3dObjCopyTest : public GLAPI3dObjTest {
protected:
    void SetUp() override
    {
        GLAPI3dObjTest::SetUp();
        mpPackage = std::make_unique<PKPackage>(mPackages);
        mpPackage->Preload(kCopyPackage, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        // No loading runs in this test, so the queued state that Preload would leave is cleared by
        // hand.
        mpPackage->ClearState(PKPackage::kStateQueued);
        mPackages.EnterPackage(kCopyPackage, mpPackage.get());
        gpPackageMgrPtr = &mPackages;
    }

    void TearDown() override
    {
        // The package goes first, while the package manager's global and the object manager are
        // still in place, because it deletes the copies it was given.
        mpPackage.reset();
        gpPackageMgrPtr = nullptr;
        GLAPI3dObjTest::TearDown();
    }

    // The copied children of an object, with the bone each hangs from.
    static std::vector<std::pair<GO3dObj*, unsigned>> Children(GOGameObj* object)
    {
        std::vector<std::pair<GO3dObj*, unsigned>> out;
        // Follows the sibling list, so the result has the order in which the children hang there.
        // The cast relies on the children being 3D objects, as they are in these tests.
        for (GOGameObj* child = object->firstChild; child != nullptr; child = child->nextSibling)
            out.emplace_back(static_cast<GO3dObj*>(child), child->parentBone);
        return out;
    }

    static constexpr uint16_t kCopyPackage = 3;
    PKPackageMgr mPackages;
    std::unique_ptr<PKPackage> mpPackage;
};

TEST_F(GLAPI3dObjCopyTest, ACopyTakesTheNewSkeletonAndItsChildrenHangFromTheSameBones)
{
    GO3dObj* source = Skinned();
    RZGeometry* geometry = source->sourceInfo->geomInfos[0].geometry;
    GO3dObj* onBone = Object(geometry);
    GO3dObj* plain = Object(geometry);
    // The package index ties the source and both children to the package entered in SetUp, the one
    // that receives their copies.
    for (GO3dObj* object : {source, onBone, plain})
        object->packageIndex = kCopyPackage;
    source->AddChild(onBone, 2);
    source->AddChild(plain);
    // The new skeleton has the same shape but other names, 0xC0 to 0xC2. A child on bone 2 must
    // still be on bone 2 of the copy, so the bone is carried over by index and not by name.
    std::vector<HierarchyNode> nodes(3);
    for (uint16_t i = 0; i < 3; ++i) {
        nodes[i].nameCRC = 0xC0 + i;
        nodes[i].parent = i == 0 ? 0xFFFF : uint16_t(i - 1);
    }
    RZHierarchy* other = LoadedSkeleton(0x5E1F, nodes);
    ASSERT_NE(other, nullptr);
    RZHierarchy* own = source->sourceInfo->hierarchy;

    // Without a source object there is nothing to copy, even though the skeleton's handle is good.
    EXPECT_EQ(mpAPI->CopyAndSetHierarchy(kNone, nullptr, nullptr, other->GetHandle(), 1), kNoGameObjHandle);

    // Bit 0 of the last argument asks for the children to be copied too.
    const GameObjHandle copied = mpAPI->CopyAndSetHierarchy(source->GetHandle(), nullptr, nullptr, other->GetHandle(), 1);
    auto* copy = static_cast<GO3dObj*>(gpGameObjMgrPtr->GetObjEx(copied, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->sourceInfo->hierarchy, other);
    EXPECT_EQ(source->sourceInfo->hierarchy, own) << "the source keeps its skeleton";
    EXPECT_NE(copy->flags & GOGameObj::kFlagInitialised, 0u);
    const auto children = Children(copy);
    // The size check is an ASSERT because the next lines index the vector.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].second, 2u);
    EXPECT_EQ(children[1].second, unsigned(GOGameObj::kNoBone));
    for (const auto& [child, bone] : children) {
        EXPECT_NE(child, onBone);
        EXPECT_NE(child, plain);
        EXPECT_EQ(child->parent, copy);
    }
    EXPECT_EQ(Children(source).size(), 2u) << "the source keeps its own children";

    // Without bit 0 no child is copied; a handle that is no skeleton keeps
    // the source's.
    const GameObjHandle alone = mpAPI->CopyAndSetHierarchy(source->GetHandle(), nullptr, nullptr,
                                                           geometry->GetHandle(), 0);
    auto* single = static_cast<GO3dObj*>(gpGameObjMgrPtr->GetObjEx(alone, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false));
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(Children(single).empty());
    EXPECT_EQ(single->sourceInfo->hierarchy, own);
}

// A graphics manager owns the haloed list and both shadow managers; the
// fixture's own clipping manager stays the one objects use.
class GLAPI3dObjGraphicsTest : public GLAPI3dObjTest {
protected:
    void SetUp() override
    {
        GLAPI3dObjTest::SetUp();
        mGraphics = std::make_unique<GRGraphicsMgr>();
        gpGraphicsMgrPtr = mGraphics.get();
        // Set again after the graphics manager is made, so objects register with mClipping, the
        // manager that the base fixture keeps alive through its teardown.
        gpClippingMgrPtr = mClipping.get();
    }

    void TearDown() override
    {
        // The objects go down while the graphics manager still exists, so they can still leave its
        // haloed and shadow lists; the global and the manager follow.
        GLAPI3dObjTest::TearDown();
        gpGraphicsMgrPtr = nullptr;
        mGraphics.reset();
    }

    // A model marked as registered in the world, as its package registers it.
    GO3dObj* RegisteredModel()
    {
        GO3dObj* object = Model();
        // Just the flag is set and no registration runs, so the object is on none of the lists
        // until a slot puts it there.
        object->flags |= GOGameObj::kFlagRegistered;
        return object;
    }

    std::unique_ptr<GRGraphicsMgr> mGraphics;
};

// One list a slot puts a registered object on: the slot's call for on and
// off, the list's count and whether the object is its member.
struct RegistrationCase {
    const char* name;
    void (*set)(API3dObj&, GameObjHandle, bool on);
    uint32_t (*count)();
    bool (*listed)(const GO3dObj&);
};

// The lambdas capture nothing, so they convert to plain function pointers. They read the global
// managers when called, which is after SetUp has made them, and this lets the table stand at
// namespace scope. A further list needs just another row, and both registration tests below then
// cover it.
const RegistrationCase kRegistrations[] = {
    {"haloed",
     [](API3dObj& api, GameObjHandle h, bool on) {
         HaloParams halo;
         halo.on = on;
         api.HaloParamsSet(h, nullptr, halo);
     },
     [] { return gpGraphicsMgrPtr->GetHaloedObjCount(); },
     [](const GO3dObj& object) {
         // Membership is looked up in the list itself here, while the two shadow rows read a flag
         // bit on the object.
         const uint32_t count = gpGraphicsMgrPtr->GetHaloedObjCount();
         for (uint32_t i = 0; i < count; ++i)
             if (gpGraphicsMgrPtr->GetHaloedObj(i) == &object)
                 return true;
         return false;
     }},
    {"shadow receiver",
     [](API3dObj& api, GameObjHandle h, bool on) {
         Shadow3dObjParams shadow;
         shadow.receiver = on;
         api.Shadow3dObjParamsSet(h, nullptr, shadow);
     },
     [] { return gp3dObjShadowsMgr->GetReceiverCount(); },
     [](const GO3dObj& object) { return (object.flags3d & GR3dObjShadowsMgrBC::kFlags3dReceiver) != 0; }},
    {"light-shadow caster",
     [](API3dObj& api, GameObjHandle h, bool on) {
         LightShadowParams light;
         light.casts = on;
         api.LightShadowParamsSet(h, nullptr, light);
     },
     [] { return gpLightShadowsMgr->GetCasterCount(); },
     [](const GO3dObj& object) { return (object.flags3d & GRLightShadowsMgrBC::kFlags3dCaster) != 0; }},
};

TEST_F(GLAPI3dObjGraphicsTest, ARegisteredObjectJoinsTheGraphicsListsOnceAndLeavesThem)
{
    for (const RegistrationCase& c : kRegistrations) {
        SCOPED_TRACE(c.name);
        GO3dObj* object = RegisteredModel();
        const GameObjHandle h = object->GetHandle();
        // Counts are compared with this value and not with 0, so the checks hold whatever the list
        // contained before.
        const uint32_t before = c.count();
        c.set(*mpAPI, h, true);
        EXPECT_EQ(c.count(), before + 1);
        EXPECT_TRUE(c.listed(*object));
        // A second "on" must notice that the object is already a member; otherwise one "off" would
        // leave a stale entry behind.
        c.set(*mpAPI, h, true);
        EXPECT_EQ(c.count(), before + 1) << "asking again adds nothing";
        c.set(*mpAPI, h, false);
        EXPECT_EQ(c.count(), before);
        EXPECT_FALSE(c.listed(*object));
        c.set(*mpAPI, h, false);
        EXPECT_EQ(c.count(), before) << "leaving twice removes nothing else";
    }
}

// The object differs from the previous test's by the registered flag alone. Neither the list nor,
// for the shadow rows, the membership bit may change.
TEST_F(GLAPI3dObjGraphicsTest, AnObjectNotInTheWorldKeepsItsSettingsButJoinsNoList)
{
    for (const RegistrationCase& c : kRegistrations) {
        SCOPED_TRACE(c.name);
        GO3dObj* object = Model();
        c.set(*mpAPI, object->GetHandle(), true);
        EXPECT_EQ(c.count(), 0u);
        EXPECT_FALSE(c.listed(*object));
    }
}

TEST_F(GLAPI3dObjGraphicsTest, OnlyTheFirstTwoHaloFlagsPutAnObjectOnTheHaloedList)
{
    GO3dObj* object = RegisteredModel();
    const GameObjHandle h = object->GetHandle();
    struct Flags {
        uint8_t on, second, third;
        uint32_t listed;
    };
    // The rows run on one object, so they also check the changes between them. The third flag
    // alone does not list it. The next three rows keep the count at 1 while the flags change, so
    // the object is not added again, and the last row takes it off.
    const Flags cases[] = {{0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    for (const Flags& f : cases) {
        HaloParams halo;
        halo.on = f.on;
        halo.second = f.second;
        halo.third = f.third;
        mpAPI->HaloParamsSet(h, nullptr, halo);
        EXPECT_EQ(mGraphics->GetHaloedObjCount(), f.listed) << int(f.on) << int(f.second) << int(f.third);
    }
}

} // namespace

} // namespace GLAPI3dObjTest_cpp
