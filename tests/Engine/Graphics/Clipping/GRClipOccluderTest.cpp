// Occluders: the list's slots, holes and handles, a camera's tests and
// choices, and an object hidden behind an occluder left out of a clip.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Engine/Graphics/Clipping/GRClipOccluderList.h"
#include "GRClipTestWorld.h"

namespace GRClipOccluderTest_cpp {

namespace {

using namespace GRClipTestWorld;

// Tests occluders at three levels: the list that stores them, a camera choosing from that list,
// and whole clips run by a world's manager. Square and MakeOrtho give shapes and a 20 by 20 screen
// on which coverage and hiding can be worked out by hand. A primitive and its occluder point at
// each other, so a registered primitive must stay at its address; tests that add several reserve
// mPrims first. When a camera selects again, EndClip comes between the two selections.
constexpr float kEps = 1e-5f;
constexpr float kHalfView = 10.0f;

// A square of half size s at depth z facing the camera (normal -z), wound
// anticlockwise as seen from the camera.
GROcclusionPrim Square(float s, float z, uint16_t flags = GRClipOccluder::kFlagMainView, float x = 0.0f)
{
    GROcclusionPrim prim;
    const BUVector3 corners[] = {{x - s, -s, z}, {x - s, s, z}, {x + s, s, z}, {x + s, -s, z}};
    std::copy(std::begin(corners), std::end(corners), prim.maVertices);
    // The plane's value at a point is z minus the point's depth: 0 on the square and positive on
    // the camera's side, for example 10 at the origin for a square at depth 10.
    prim.mPlane = BUPlane(BUVector3(0, 0, -1), z);
    prim.muiVertexCount = 4;
    prim.muiFlags = flags;
    return prim;
}

// An orthographic camera at the origin looking along +z at the box
// [-10, 10]² x [0, 100], whose screen is that square.
void MakeOrtho(GRClipCam& cam, uint32_t flags = GRClipCam::kFlagMainView)
{
    // The planes face outwards, so a point is inside where the value is not positive. They stand
    // in the order far, near, left, right, bottom, top.
    const BUPlane planes[] = {{{0, 0, 1}, -100},       {{0, 0, -1}, 0},         {{-1, 0, 0}, -kHalfView},
                              {{1, 0, 0}, -kHalfView}, {{0, -1, 0}, -kHalfView}, {{0, 1, 0}, -kHalfView}};
    std::copy(std::begin(planes), std::end(planes), cam.maPlanes);
    cam.muiPlaneCount = std::size(planes);
    cam.mViewProj.SetIdentity();
    // Scales x and y so that the box edge at 10 lands on 1. Depth and w stay as the identity
    // leaves them, so size on screen does not shrink with distance.
    cam.mViewProj.m[0][0] = cam.mViewProj.m[1][1] = 1.0f / kHalfView;
    cam.mEyePosition = BUVector3(0, 0, 0);
    cam.mViewDirection = BUVector3(0, 0, 1);
    cam.muiFlags = flags;
    cam.muiCamMask = 0x1;
    cam.mfDistanceScale = 1.0f;
}

std::set<const GROcclusionPrim*> Chosen(const GRPrecalcClipCam& precalc)
{
    // A set ignores the order of choice but also swallows duplicates, which is why some tests
    // check muiOccluderCount as well.
    std::set<const GROcclusionPrim*> chosen;
    for (uint32_t i = 0; i < precalc.muiOccluderCount; ++i)
        chosen.insert(precalc.maOccluders[i].mpSource->mpPrimitive);
    return chosen;
}

class GRClipOccluderTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Cuts the links while both sides still exist, since mPrims is destroyed before mList.
        // Some primitives were already removed by their test, so removing one again has to do
        // nothing.
        for (GROcclusionPrim& prim : mPrims)
            mList.RemoveOccluder(&prim);
    }

    // One selection of a camera on its own.
    void Select(GRClipCam& cam)
    {
        // BeginClip comes first because it hands the camera the data that the selection fills and
        // Chosen reads.
        cam.BeginClip(&mPrecalc, nullptr);
        cam.SelectOccluders(mList, nullptr);
    }

    GRClipOccluderList mList;
    std::vector<GROcclusionPrim> mPrims;
    GRPrecalcClipCam mPrecalc;
};

TEST_F(GRClipOccluderTest, SlotsHolesAndHandlesSurviveGrowthAndDefragmentation)
{
    // Room for all 34 primitives added below. A reallocation would move them away from the
    // addresses the list holds.
    mPrims.reserve(40);
    GROcclusionPrim five = Square(1, 10);
    five.muiVertexCount = 5;
    // A primitive with five corners is refused with null and takes no slot, so the count below is
    // 33.
    EXPECT_EQ(mList.AddOccluder(&five, 0x1), nullptr);
    for (int i = 0; i < 33; ++i)
        ASSERT_NE(mList.AddOccluder(&mPrims.emplace_back(Square(1, float(i + 1))), 0x1), nullptr);
    EXPECT_EQ(mList.GetCapacity(), 40u);
    EXPECT_EQ(mList.GetCount(), 33u);

    // Removal leaves holes: 30 occluders remain, but the high-water mark stays at 33.
    for (int i : {3, 10, 20})
        mList.RemoveOccluder(&mPrims[i]);
    EXPECT_EQ(mList.GetHighWater(), 33u);
    GROcclusionPrim& refill = mPrims.emplace_back(Square(2, 50));
    EXPECT_EQ(mList.AddOccluder(&refill, 0x1), &mList.GetStorage()[3]); // the first hole
    mList.Defrag();
    // With the refill there are 31 occluders, and closing the holes at 10 and 20 brings the mark
    // down to the same number.
    EXPECT_EQ(mList.GetHighWater(), 31u);
    for (size_t i = 0; i < mPrims.size(); ++i) {
        const GROcclusionPrim& prim = mPrims[i];
        // The refill took over slot 3 but is primitive 33, so primitive 3 itself stays without an
        // occluder.
        if (i == 3 || i == 10 || i == 20) {
            EXPECT_EQ(prim.mpOccluder, nullptr);
            continue;
        }
        ASSERT_NE(prim.mpOccluder, nullptr) << i;
        EXPECT_LT(prim.mpOccluder, mList.GetStorage() + 31) << i;
        EXPECT_EQ(prim.mpOccluder->mpPrimitive, &prim) << i;
        // An occluder moved by Defrag must still be reached by its handle, and its primitive must
        // point to the new slot.
        EXPECT_EQ(GRClipOccluderList::sOccluderHandles.Get(prim.mpOccluder->muiHandle), prim.mpOccluder) << i;
        EXPECT_EQ(prim.mpOccluder->maVertices[0].z, prim.maVertices[0].z) << i;
    }
}

TEST_F(GRClipOccluderTest, CoverageIsTheShareOfTheScreenATriangleCountingLess)
{
    GRClipCam cam;
    MakeOrtho(cam);
    struct Case {
        float half;
        unsigned vertices;
        float coverage;
    };
    // Half size 5 covers 100 of 400, or 0.25, and half size 30 is cut off at the screen's edge to
    // 1. The three corners of the triangle case span half the screen yet count as 0.7, so the
    // value is not an exact area.
    for (const Case& c : {Case{10, 4, 1.0f}, Case{30, 4, 1.0f}, Case{10, 3, 0.7f}, Case{5, 4, 0.25f}}) {
        const GROcclusionPrim prim = Square(c.half, 10);
        EXPECT_NEAR(cam.ComputeScreenCoverage(prim.maVertices, c.vertices), c.coverage, kEps) << c.half;
    }
    // Under 2 % of the screen: never chosen by coverage.
    GROcclusionPrim& small = mPrims.emplace_back(Square(1.4f, 10));
    // The square measures 2.8 by 2.8, so it covers 7.84 of 400, or 1.96 %, just below the limit.
    mList.AddOccluder(&small, 0x1);
    Select(cam);
    EXPECT_EQ(mPrecalc.muiOccluderCount, 0u);
}

TEST_F(GRClipOccluderTest, OnlyOccludersThatHidSixteenEntriesAreKept)
{
    mPrims.reserve(2);
    GROcclusionPrim& a = mPrims.emplace_back(Square(5, 10));
    GROcclusionPrim& b = mPrims.emplace_back(Square(4, 20));
    mList.AddOccluder(&a, 0x1);
    mList.AddOccluder(&b, 0x1);
    GRClipCam cam;
    MakeOrtho(cam);
    Select(cam);
    // With no earlier clip to go by, both are chosen by coverage, 25 % and 16 %. That b lies
    // entirely behind a in this view does not rule it out.
    EXPECT_EQ(Chosen(mPrecalc), (std::set<const GROcclusionPrim*>{&a, &b}));
    cam.EndClip();

    struct Case {
        uint32_t hiddenA;
        uint32_t hiddenB;
        std::set<const GROcclusionPrim*> kept;
    };
    // 15 and 16 stand on either side of the limit: 15 hidden entries drop an occluder, 16 keep it.
    const Case cases[] = {{15, 16, {&b}}, {16, 40, {&a, &b}}, {0, 0, {}}};
    for (const Case& c : cases) {
        // Writes by hand what an earlier clip would have left in the camera: how many entries each
        // occluder hid, and its handle.
        cam.muiSelectedOccluderCount = 2;
        cam.maSelectedOccluders[0] = {c.hiddenA, a.mpOccluder->muiHandle};
        cam.maSelectedOccluders[1] = {c.hiddenB, b.mpOccluder->muiHandle};
        cam.BeginClip(&mPrecalc, nullptr);
        cam.SelectOccludersEfficiency(mList, GRClipCam::kEfficiencyOccluders);
        EXPECT_EQ(Chosen(mPrecalc), c.kept) << c.hiddenA << " " << c.hiddenB;
        // The set would not show an occluder prepared twice, but the count does.
        EXPECT_EQ(mPrecalc.muiOccluderCount, c.kept.size());
        // Those not kept are tested for coverage again, those kept are not
        // prepared twice.
        cam.SelectOccludersCoverage(mList, GRClipCam::kCoverageOccluders, nullptr);
        EXPECT_EQ(Chosen(mPrecalc), (std::set<const GROcclusionPrim*>{&a, &b}));
        EXPECT_EQ(mPrecalc.muiOccluderCount, 2u);
        cam.EndClip();
    }
    // A handle gone stale drops its occluder.
    cam.muiSelectedOccluderCount = 1;
    // 100 hidden entries are far above 16, so only the stale handle can stop a from being kept.
    // Removing and adding it again below is what makes the handle stale.
    cam.maSelectedOccluders[0] = {100, a.mpOccluder->muiHandle};
    mList.RemoveOccluder(&a);
    mList.AddOccluder(&a, 0x1);
    cam.maSelectedOccluders[1] = {};
    Select(cam);
    EXPECT_EQ(Chosen(mPrecalc).count(&a), 1u); // chosen again, by coverage
    EXPECT_NE(mPrecalc.maOccluders[0].mpSource->muiHandle, 0u);
}

TEST_F(GRClipOccluderTest, MoreThan128OccludersAreTestedInTurn)
{
    mPrims.reserve(300);
    for (int i = 0; i < 300; ++i)
        mList.AddOccluder(&mPrims.emplace_back(Square(2.0f + 0.01f * float(i), 10)), 0x1);
    GRClipCam cam;
    MakeOrtho(cam);
    const auto range = [&](int first, int last) {
        std::set<const GROcclusionPrim*> prims;
        for (int i = first; i <= last; ++i)
            prims.insert(&mPrims[size_t(i)]);
        return prims;
    };
    // The largest eight of each batch: 0-127, 128-255, 256-299 with 0-83.
    for (const auto& [start, chosen] : {std::pair{128u, range(120, 127)}, std::pair{256u, range(248, 255)},
                                        std::pair{84u, range(292, 299)}}) {
        // No objects are clipped between selections, so earlier choices have hidden nothing and
        // are not kept. Each round shows the choice by coverage alone.
        Select(cam);
        // Each selection tests 128 occluders. The third takes the last 44 and then 84 from the
        // front, so the next would begin at 84.
        EXPECT_EQ(cam.muiOccluderTestStart, start);
        EXPECT_EQ(Chosen(mPrecalc), chosen) << start;
        cam.EndClip();
    }
}

TEST_F(GRClipOccluderTest, EdgeOnAndForeignOccludersAreNotPrepared)
{
    GRClipCam cam;
    MakeOrtho(cam);
    GROcclusionPrim wall = Square(5, 10);
    // The corners still form a square facing the camera, so the refusal has to come from the
    // plane: it runs through the eye, with its normal at right angles to the view direction.
    wall.mPlane = BUPlane(BUVector3(1, 0, 0), 0);
    GRClipOccluder occluder{};
    std::copy(std::begin(wall.maVertices), std::end(wall.maVertices), occluder.maVertices);
    occluder.mPlane = wall.mPlane;
    occluder.muiVertexCount = 4;
    GRPrecalcOccluder result{};
    EXPECT_FALSE(cam.PrecalcOccluder(result, occluder, occluder.maVertices, 4));

    GRClipCam other;
    // Flags of 0 make this a camera other than the main view, so it must pass over the occluder
    // marked for the main view.
    MakeOrtho(other, 0);
    mPrims.reserve(2);
    GROcclusionPrim& mainOnly = mPrims.emplace_back(Square(5, 10, GRClipOccluder::kFlagMainView));
    GROcclusionPrim& objects = mPrims.emplace_back(Square(5, 20, GRClipOccluder::kFlagObjects));
    mList.AddOccluder(&mainOnly, 0x1);
    mList.AddOccluder(&objects, 0x1);
    Select(other);
    EXPECT_EQ(Chosen(mPrecalc), (std::set<const GROcclusionPrim*>{&objects}));
    // Bit 0 stands for the one prepared occluder. It is set for objects and not for meshes, as its
    // flags name objects alone.
    EXPECT_EQ(mPrecalc.muiObjOccluderMask, 0x1u);
    EXPECT_EQ(mPrecalc.muiMeshOccluderMask, 0u);
    other.EndClip();
    Select(cam);
    EXPECT_EQ(Chosen(mPrecalc), (std::set<const GROcclusionPrim*>{&mainOnly}));
    // The main view gets a mask with every bit set, although just one occluder was prepared.
    EXPECT_EQ(mPrecalc.muiObjOccluderMask, 0xFFFFFFFFu);
}

// The check: a visible object behind an occluder is not drawn;
// objects beside it or in front of it are.
TEST(GRClipOccluderWorldTest, AnObjectBehindAnOccluderIsLeftOutOfTheClip)
{
    World world;
    GRClippableObjSphere* behind = world.AddObjSphere(BUSphere({0, 0, 50}, 1.0f), 0x1);
    GRClippableObjSphere* beside = world.AddObjSphere(BUSphere({8, 0, 50}, 1.0f), 0x1);
    GRClippableObjSphere* before = world.AddObjSphere(BUSphere({0, 0, 5}, 1.0f), 0x1);
    // The wall spans -5 to 5 in x and y at depth 10. It hides the sphere at depth 50 on the axis,
    // but not the one reaching from x = 7 to 9, nor the one in front at depth 5.
    GROcclusionPrim wall = Square(5, 10);
    world.mMgr.RegisterOccluder(&wall, 0xF);
    world.mMgr.RegisterOccluder(&wall, 0xF); // already registered: nothing
    EXPECT_EQ(world.mMgr.GetOccluderList().GetCount(), 1u);

    const ClipCamHandle handle = world.mMgr.AllocClipCam();
    // The default flags make this a main-view camera, which the wall's flag asks for, and its mask
    // 0x1 matches that of the spheres.
    MakeOrtho(*world.mMgr.GetClipCam(handle));
    world.mMgr.Clip();
    uint32_t count = 0;
    const GRObjClipResult* seen = world.mMgr.GetVisibleClippableObjs(kKindObjSphere, handle, &count);
    std::set<const GRClippable*> visible;
    for (uint32_t i = 0; i < count; ++i)
        visible.insert(seen[i].mpClippable);
    EXPECT_EQ(visible, (std::set<const GRClippable*>{beside, before}));
    EXPECT_EQ(world.mMgr.GetClipCam(handle)->muiSelectedOccluderCount, 1u);
    // The single hidden entry is the sphere behind the wall, counted for the occluder that hid it.
    EXPECT_EQ(world.mMgr.GetClipCam(handle)->maSelectedOccluders[0].muiEntriesHidden, 1u);
    (void)behind;

    world.mMgr.UnregisterOccluder(&wall);
    // The camera still remembers the wall from the last clip. Its handle must no longer lead to an
    // occluder, so all three spheres are seen.
    world.mMgr.Clip();
    world.mMgr.GetVisibleClippableObjs(kKindObjSphere, handle, &count);
    EXPECT_EQ(count, 3u);
    world.mMgr.FreeClipCam(handle);
}

// An occluder that hid too few entries to be kept is chosen again by its
// coverage at every clip, so what it hides stays hidden instead of showing
// every other frame.
TEST(GRClipOccluderWorldTest, WhatAFreshlyChosenOccluderHidesStaysHiddenClipAfterClip)
{
    World world;
    GRClippableObjSphere* behind = world.AddObjSphere(BUSphere({0, 0, 50}, 1.0f), 0x1);
    GRClippableObjSphere* beside = world.AddObjSphere(BUSphere({8, 0, 50}, 1.0f), 0x1);
    GROcclusionPrim wall = Square(5, 10);
    world.mMgr.RegisterOccluder(&wall, 0xF);
    const ClipCamHandle handle = world.mMgr.AllocClipCam();
    MakeOrtho(*world.mMgr.GetClipCam(handle));
    // The first clip chooses the wall by coverage. In each later one its single hidden entry is
    // below 16, so it is not kept and has to be chosen again by coverage within that same clip.
    for (int clip = 0; clip < 4; ++clip) {
        world.mMgr.Clip();
        uint32_t count = 0;
        const GRObjClipResult* seen = world.mMgr.GetVisibleClippableObjs(kKindObjSphere, handle, &count);
        ASSERT_EQ(count, 1u) << "clip " << clip;
        EXPECT_EQ(seen[0].mpClippable, beside) << "clip " << clip;
        EXPECT_EQ(world.mMgr.GetClipCam(handle)->muiSelectedOccluderCount, 1u) << "clip " << clip;
    }
    (void)behind;
    // The manager must let go of the wall before it goes out of scope, which happens before the
    // world is destroyed.
    world.mMgr.UnregisterOccluder(&wall);
    world.mMgr.FreeClipCam(handle);
}

} // namespace

} // namespace GRClipOccluderTest_cpp
