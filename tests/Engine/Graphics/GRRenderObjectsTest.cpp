// The 3D objects pass and the sky domes: which visible objects are drawn
// or queued and with what, instances drawn by their masters, the metric
// kept for the next frame, and the far-plane mapping and fog of the domes.
#include <gtest/gtest.h>

#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/Graphics/3ds/GRMaterialImp.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "ObjectPassFixture.h"

namespace GRRenderObjectsTest_cpp {

namespace {

using namespace romwriter;

constexpr unsigned kOpaque = GO3dObjImp::kPassOpaque;
// The opaque pass with one more bit, which tells a master's draw on behalf of its instances from a
// draw of its own.
constexpr unsigned kInstances = 0x40000 | GO3dObjImp::kPassOpaque;
constexpr unsigned kTransparent = GO3dObjImp::kPassTransparent;
constexpr unsigned kDome = 0x2A;

// See decides which objects the camera sees and at what distance, Pass runs the objects pass over
// them, and the results are read from three places: mDrawn for draws made at once, mA and mB for
// entries queued as transparent.
class GRRenderObjectsTest : public ObjectPassTest {
protected:
    void SetUp() override
    {
        ObjectPassTest::SetUp();
        RecordDraws();
        // Both lists are opened once for the whole test. A test that runs several passes resets
        // the counts itself, or entries would add up.
        mA.Begin(kListRoom);
        mB.Begin(kListRoom);
    }

    void TearDown() override
    {
        mB.End();
        mA.End();
        ObjectPassTest::TearDown();
    }

    void Pass() { gpGraphicsMgrPtr->RenderObjects(mCamera, &mA, &mB); }

    static std::vector<GO3dObj*> Queued(const GRTransparencyList& list)
    {
        std::vector<GO3dObj*> out;
        for (uint32_t i = 0; i < list.muiCount; ++i)
            out.push_back(static_cast<GO3dObj*>(list.mpEntries[i].mpObject));
        return out;
    }

    static constexpr unsigned kListRoom = 8;
    GRTransparencyList mA, mB;
};

TEST_F(GRRenderObjectsTest, AnObjectLeftOutIsNeitherDrawnNorQueued)
{
    // The model has an opaque and a transparent part, so an object that passes the checks leaves
    // two traces, a draw and an entry in list A. One that is left out must leave neither.
    RZGeometry* model = LoadedModel(0x30DE, Model({Lod(0, {1, 0, 1})}));
    struct Case {
        const char* name;
        void (*change)(GO3dObj&);
    };
    const Case cases[] = {
        {"drawn", [](GO3dObj&) {}},
        {"beyond its maximum distance", [](GO3dObj& o) { o.clipDistance = 4.0f; }},
        {"not active", [](GO3dObj& o) { o.flags &= ~GOGameObj::kFlagInRange; }},
        {"removed", [](GO3dObj& o) { o.flags |= GOGameObj::kFlagKilled; }},
        {"its model's change not handled", [](GO3dObj& o) { o.sourceInfo->geomInfos[0].pending = 1; }},
        {"no model", [](GO3dObj& o) { o.sourceInfo->geomInfos[0].geometry = nullptr; }},
        {"render masks apart", [](GO3dObj& o) { o.clipSphere.muiRenderCamMask = 0x2; }},
        {"fully transparent", [](GO3dObj& o) { o.opacity = 0.0f; }},
        {"flagged out of the pass", [](GO3dObj& o) { o.flags3d |= 0x100000; }},
    };
    for (const Case& c : cases) {
        GO3dObj* object = Object(model);
        // One case clears the model pointer. It is remembered here and put back right after the
        // pass.
        RZGeometry* kept = object->sourceInfo->geomInfos[0].geometry;
        c.change(*object);
        See({{object, 5.0f}});
        mDrawn.clear();
        mA.muiCount = mB.muiCount = 0;
        Pass();
        object->sourceInfo->geomInfos[0].geometry = kept;
        // Only the first row, whose change does nothing, is expected to be drawn; it is recognised
        // by its function pointer.
        const bool drawn = c.change == cases[0].change;
        EXPECT_EQ(mDrawn.size(), drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(mA.muiCount, drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(mB.muiCount, 0u) << c.name;
        // Takes the finished object out of play before the next case creates its own.
        object->flags &= ~GOGameObj::kFlagsFullyActive;
    }

    // An instance whose source changed since it last looked is left out too.
    GO3dObj* source = Object(model);
    GO3dObj* instance = Instance(source, BUVector3(0, 0, 5));
    ++instance->geomInstanceInfos[0].seenChangeCount;
    See({{instance, 5.0f}});
    mDrawn.clear();
    mA.muiCount = 0;
    Pass();
    EXPECT_TRUE(mDrawn.empty());
    EXPECT_EQ(mA.muiCount, 0u);
}

TEST_F(GRRenderObjectsTest, TheClosestMetricIsKeptForTheNextFrameUnlessNothingIsSeen)
{
    RZGeometry* model = LoadedModel(0x30DE, Model({Lod(0, {1, 0, 0})}));
    GO3dObj* near = Object(model, BUVector3(0, 0, 4));
    GO3dObj* far = Object(model, BUVector3(0, 0, 9));
    // The nearer object is seen second, so the first metric found must be replaced. Its centre is
    // 4 away and its radius is 1, which gives the 3 expected below.
    See({{far, 9.0f}, {near, 4.0f}});
    Pass();
    // tan(fov / 2) is 1: the distance from the camera to the sphere's surface.
    EXPECT_NEAR(gpGraphicsMgrPtr->GetLastFrameClosestObject(), 3.0f, 1e-5f);
    // With nothing in view there is no new metric, and the old 3 has to survive instead of being
    // reset.
    See({});
    Pass();
    EXPECT_NEAR(gpGraphicsMgrPtr->GetLastFrameClosestObject(), 3.0f, 1e-5f);
}

TEST_F(GRRenderObjectsTest, FadesDecideBetweenTheOpaqueDrawAndTheQueue)
{
    RZGeometry* opaque = LoadedModel(0x30DE, Model({Lod(0, {1, 0, 0})}));
    RZGeometry* partly = LoadedModel(0x30DF, Model({Lod(0, {1, 0, 1})}));
    RZGeometry* listB = LoadedModel(0x30E0, Model({Lod(0, {1, 0, 1})}, GRMaterialImp::kFlagListB));
    struct Case {
        const char* name;
        RZGeometry* model;
        float fadeStart, lodNear, lodFar;
        bool lodFade;
        bool drawn;
        const char* list;
        float distFade, lodFadeValue;
    };
    // The object's surface is s = 4 from the camera; its maximum distance 8.
    const Case cases[] = {
        {"opaque and near", opaque, 6.0f, 0, 0, false, true, "", 1.0f, 1.0f},
        {"fading with distance", opaque, 2.0f, 0, 0, false, false, "A", 2.0f / 3.0f, 1.0f},
        {"fading with distance, opaque LOD fade", opaque, 2.0f, 5.0f, 7.0f, true, true, "A", 2.0f / 3.0f, 1.0f},
        {"fading with distance and LOD", opaque, 2.0f, 2.0f, 6.0f, true, false, "A", 2.0f / 3.0f, 0.5f},
        {"fading LOD only: drawn whole and queued", opaque, 6.0f, 2.0f, 6.0f, true, true, "A", 1.0f, 0.5f},
        {"a transparent part", partly, 6.0f, 0, 0, false, true, "A", 1.0f, 1.0f},
        {"a list-B material", listB, 6.0f, 0, 0, false, true, "B", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // The centre is 5 away in a straight line but only 4 along the forward axis, which tells
        // the sort key from the plain distance.
        GO3dObj* object = Object(c.model, BUVector3(0, 3, 4));
        object->fadeDistance = c.fadeStart;
        object->clipDistance = 8.0f;
        // The LOD fade needs both the flag and the two distances, and the distances live in the
        // advanced block created on demand.
        if (c.lodFade) {
            object->flags3d |= GO3dObjBC::kFlags3dLodFade;
            GO3dObjAdvanced* advanced = object->GetOrCreateAdvanced();
            ASSERT_NE(advanced, nullptr);
            advanced->distances[0] = c.lodNear;
            advanced->distances[1] = c.lodFar;
        }
        See({{object, 5.0f}});
        mDrawn.clear();
        mA.muiCount = mB.muiCount = 0;
        Pass();
        // Even where the object is also queued with a fade below 1, the immediate draw is made at
        // full strength.
        EXPECT_EQ(mDrawn, (c.drawn ? std::vector<Drawn>{D(object, 0, 1.0f, kOpaque)} : std::vector<Drawn>{})) << c.name;
        const std::string list = c.list;
        EXPECT_EQ(mA.muiCount, list == "A" ? 1u : 0u) << c.name;
        EXPECT_EQ(mB.muiCount, list == "B" ? 1u : 0u) << c.name;
        const GRTransparencyList& queue = list == "B" ? mB : mA;
        if (queue.muiCount == 1) {
            const TransSortEntry& entry = queue.mpEntries[0];
            EXPECT_EQ(entry.mucKind, TransSortEntry::k3dObject) << c.name;
            EXPECT_EQ(entry.mpObject, object) << c.name;
            EXPECT_FLOAT_EQ(entry.mfKey, 4.0f) << "the centre along the forward axis: " << c.name;
            EXPECT_FLOAT_EQ(entry.mfValue1, c.distFade) << c.name;
            // The second value is the LOD to draw, as
            // ATransparentEntryDrawsAtItsLodWithItsDistanceFade shows from the reading side.
            EXPECT_EQ(entry.mValue2.mui, 0u) << c.name;
            EXPECT_FLOAT_EQ(entry.mValue3.mf, c.lodFadeValue) << c.name;
        }
        object->flags &= ~GOGameObj::kFlagsFullyActive;
    }
}

TEST_F(GRRenderObjectsTest, AFullListDropsTheTransparentPartOnly)
{
    RZGeometry* partly = LoadedModel(0x30DF, Model({Lod(0, {1, 0, 1})}));
    std::vector<std::pair<GO3dObj*, float>> seen;
    // The bound is inclusive on purpose of the test: nine objects for a list with room for eight.
    // The ninth loses its entry but still gets its opaque draw.
    for (unsigned i = 0; i <= kListRoom; ++i)
        seen.push_back({Object(partly), 5.0f});
    See(seen);
    Pass();
    EXPECT_EQ(mA.muiCount, kListRoom);
    EXPECT_EQ(mDrawn.size(), kListRoom + 1);
}

TEST_F(GRRenderObjectsTest, MastersDrawTheirInstancesOncePerLodAndPass)
{
    RZGeometry* model = LoadedModel(0x30DE, Model({Lod(0, {1, 0, 0}), Lod(1, {1, 0, 0}), Lod(2, {1, 0, 0})}));
    GO3dObj* master = Object(model);
    // With these limits a distance of 15 or 16 falls in LOD 1 and 25 in LOD 2.
    const float thresholds[] = {0.0f, 10.0f, 20.0f, 30.0f};
    std::copy(std::begin(thresholds), std::end(thresholds), master->sourceInfo->lodDistanceOverrides);
    GO3dObj* atLod1 = Instance(master, BUVector3(0, 0, 15));
    GO3dObj* alsoAtLod1 = Instance(master, BUVector3(0, 0, 16));
    GO3dObj* atLod2 = Instance(master, BUVector3(0, 0, 25));

    // Not seen itself: every LOD with instances is drawn as instances.
    See({{atLod1, 15.0f}, {atLod2, 25.0f}, {alsoAtLod1, 16.0f}});
    Pass();
    EXPECT_EQ(mDrawn, (std::vector<Drawn>{D(master, 1, 1.0f, kInstances), D(master, 2, 1.0f, kInstances)}));
    // The instance seen last comes first, so new ones are put at the head of the list.
    EXPECT_EQ(mDrawn[0].instances, (std::vector<GO3dObj*>{alsoAtLod1, atLod1}));
    EXPECT_EQ(mDrawn[1].instances, (std::vector<GO3dObj*>{atLod2}));
    for (unsigned lod = 0; lod < GO3dObjBC::kMaxLods; ++lod)
        EXPECT_EQ(master->instancing.lists[lod], nullptr) << "drawn lists are emptied for later passes " << lod;

    // Seen at LOD 1 itself: that LOD draws as the master's own.
    mDrawn.clear();
    // At 12 the master itself falls in LOD 1. That LOD must be drawn once, as the master's own
    // draw, and not a second time for the instance at 15.
    See({{atLod1, 15.0f}, {master, 12.0f}, {atLod2, 25.0f}});
    Pass();
    EXPECT_EQ(mDrawn, (std::vector<Drawn>{D(master, 1, 1.0f, kOpaque), D(master, 2, 1.0f, kInstances)}));

    // The next pass (another camera of the frame) starts from empty lists.
    mDrawn.clear();
    See({{atLod2, 25.0f}});
    Pass();
    EXPECT_EQ(mDrawn, (std::vector<Drawn>{D(master, 2, 1.0f, kInstances)}));
    EXPECT_EQ(master->instancing.lists[1], nullptr);
}

TEST_F(GRRenderObjectsTest, ATransparentEntryDrawsAtItsLodWithItsDistanceFade)
{
    RZGeometry* model = LoadedModel(0x30DE, Model({Lod(0, {1, 0, 0})}));
    GO3dObj* object = Object(model);
    // Built by hand, without a pass before it, to test the reading side alone. The fade of 0.25
    // and LOD 2 must reach the draw unchanged.
    TransSortEntry entry;
    entry.mucKind = TransSortEntry::k3dObject;
    entry.mpObject = object;
    entry.mfValue1 = 0.25f;
    entry.mValue2.mui = 2;
    mA.Add(entry);
    mA.Render(mCamera);
    EXPECT_EQ(mDrawn, (std::vector<Drawn>{D(object, 2, 0.25f, kTransparent)}));
}

// Adds domes to the objects fixture. Domes are registered with the graphics manager by handle, so
// they have to be removed again before the base class takes the objects down.
class GRRenderDomesTest : public GRRenderObjectsTest {
protected:
    void TearDown() override
    {
        for (GO3dObj* dome : mDomes)
            gpGraphicsMgrPtr->RemoveDomeWithHandle(dome->handle);
        GRRenderObjectsTest::TearDown();
    }

    GO3dObj* Dome(unsigned priority)
    {
        // Loaded on first use and shared by the domes of a test.
        if (mpDomeModel == nullptr)
            mpDomeModel = LoadedModel(0xD0E, Model({Lod(0, {1, 0, 0})}));
        GO3dObj* dome = Object(mpDomeModel);
        gpGraphicsMgrPtr->AddDome(dome->handle, priority);
        mDomes.push_back(dome);
        return dome;
    }

    RZGeometry* mpDomeModel = nullptr;
    std::vector<GO3dObj*> mDomes;
};

TEST_F(GRRenderDomesTest, DomesDrawOnTheFarPlaneWithoutFogUnlessTheCameraAsks)
{
    // Registered in the order 5, 1, 3 and expected in the order 1, 5. The one in the middle is
    // hidden from the camera by its render mask.
    GO3dObj* second = Dome(5);
    GO3dObj* first = Dome(1);
    GO3dObj* unseen = Dome(3);
    unseen->clipSphere.muiRenderCamMask = 0x2;
    mCamera->mpOwner->postFxMask |= GOCameraImp::kPostFxFog;
    gpGraphicsMgrPtr->SetFog(mCamera);
    GRCmdCache& c = Cache();
    // Deliberately not the default range. Afterwards 0 and 1 are expected, so a renderer that
    // saved and restored the previous values would fail here.
    c.Set(c.mCommon.depthNear, 0.25f, kDirtyCommon, 0);
    c.Set(c.mCommon.depthFar, 0.75f, kDirtyCommon, 0);
    const uint8_t fogOn = c.mFB.fogMode;
    ASSERT_NE(fogOn, 0);

    gpGraphicsMgrPtr->RenderDomes(mCamera);
    const std::vector<Drawn> expected = {D(first, 0, 1.0f, kDome), D(second, 0, 1.0f, kDome)};
    EXPECT_EQ(mDrawn, expected);
    for (const Drawn& d : mDrawn) {
        // Near and far are both 1, which squeezes all depths of a dome onto the far plane.
        EXPECT_EQ(d.depthNear, 1.0f);
        EXPECT_EQ(d.depthFar, 1.0f);
        EXPECT_EQ(d.fogMode, 0) << "fog is off for the domes";
    }
    EXPECT_EQ(c.mCommon.depthNear, 0.0f) << "the default mapping afterwards, whatever it was before";
    EXPECT_EQ(c.mCommon.depthFar, 1.0f);
    EXPECT_EQ(c.mFB.fogMode, fogOn) << "the camera's fog is back";

    mDrawn.clear();
    // The same domes and the same fog as before; only the camera's setting changes, so the fog
    // mode now has to reach the draws.
    mCamera->mpOwner->domeFog = 1;
    gpGraphicsMgrPtr->RenderDomes(mCamera);
    ASSERT_EQ(mDrawn.size(), 2u);
    EXPECT_EQ(mDrawn[0].fogMode, fogOn) << "a camera may draw its domes in its fog";
    gpGraphicsMgrPtr->SetFog(nullptr);
}

} // namespace

} // namespace GRRenderObjectsTest_cpp
