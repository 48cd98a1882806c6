// Object spheres of a node the frustum cuts: the walk that takes four
// consecutive entries at a time gives the same fields and results, bit for
// bit, as the one-at-a-time walk, whatever the layout of the list.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <vector>

#include "Engine/Graphics/Clipping/GRClipCutNodeObjects.h"

namespace GRClipCutNodeObjectsTest_cpp {

namespace {

using Result = GRClipCutNodeObjects::Result;

constexpr uint32_t kCamMask = 0x1;
constexpr uint16_t kOtherCam = 0x2;
constexpr unsigned kShapedSlots = 12;
constexpr unsigned kSlots = 256;
// Moves the spheres off whole numbers in depth, so distances round.
constexpr float kDepthStep = 0.1372f;

BUSphere RandomSphere(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> place(-30.0f, 30.0f);
    std::uniform_real_distribution<float> radius(0.1f, 4.0f);
    const BUVector3 center(place(rng), place(rng), place(rng));
    return BUSphere(center, radius(rng));
}

// Entries in an array, linked into one list in the given slot order.
struct SphereList {
    std::vector<GRClipEntrySphereObj> slots = std::vector<GRClipEntrySphereObj>(kSlots);
    GRClipEntryLink list;

    SphereList(const std::vector<unsigned>& order, const std::vector<unsigned>& otherCam)
    {
        list.InitSentinel();
        for (unsigned i = 0; i < kSlots; ++i)
            Fill(i, slots[i]);
        for (unsigned slot : otherCam)
            slots[slot].muiRenderCamMask = kOtherCam;
        for (unsigned slot : order)
            slots[slot].PushBack(list);
    }

    // The first spheres lie around the planes of the camera below: some cut
    // them, some touch them exactly, the one at the origin holds the
    // distance origin; the rest are scattered at random. Every third one
    // already has a nearer distance from another camera.
    static void Fill(unsigned i, GRClipEntrySphereObj& entry)
    {
        static const BUSphere kSpheres[] = {
            {BUVector3(12, 0, 0), 2},   {BUVector3(13, 1, -4), 2.5f}, {BUVector3(8, 0, 0), 2},
            {BUVector3(0, 0, 0), 1},    {BUVector3(-3, 7, 0), 3},     {BUVector3(10.5f, -2, 3), 0.5f},
            {BUVector3(20, 0, 0), 1},   {BUVector3(6, 7, 1), 1},      {BUVector3(5, 4, 2), 0.75f},
            {BUVector3(-9, 0, 5), 0.25f}, {BUVector3(1, 9, 8), 2},    {BUVector3(9, -9, 9), 1.5f},
        };
        entry.mucKind = 0;
        entry.muiRenderCamMask = kCamMask;
        entry.mSphere = i < kShapedSlots ? kSpheres[i] : RandomSphere(i);
        entry.mSphere.mCenter.z += kDepthStep * static_cast<float>(i);
        entry.ResetFrame();
        if (i % 3 == 0) {
            entry.mfNearestDistance = 0.5f;
            entry.mfNearestVisibleDistance = 1.5f;
            entry.muiVisibleCamMask = kOtherCam;
        }
    }
};

// x <= 10 (touched exactly by a sphere at x = 12, radius 2) and y <= 7.
void MakeCam(GRPrecalcClipCam& cam)
{
    cam.maPlanes[0] = BUPlane(BUVector3(1, 0, 0), -10);
    cam.maPlanes[1] = BUPlane(BUVector3(0, 1, 0), -7);
    cam.maPlanes[2] = BUPlane(BUVector3(0, 0, 1), -100);
    cam.muiPlaneCount = 3;
    cam.mDistanceOrigin = BUVector3(0.1f, -0.3f, 0.7f);
    cam.muiCamMask = kCamMask;
}

struct Case {
    const char* name;
    std::vector<unsigned> order;
    std::vector<unsigned> otherCam;
    uint32_t planeMask;
};

std::vector<unsigned> Slots(unsigned count)
{
    std::vector<unsigned> order(count);
    for (unsigned i = 0; i < count; ++i)
        order[i] = i;
    return order;
}

// Slots in order, but every step-th one moved to the end.
std::vector<unsigned> Scattered(unsigned count, unsigned step)
{
    std::vector<unsigned> order, moved;
    for (unsigned i = 0; i < count; ++i)
        (i % step == step - 1 ? moved : order).push_back(i);
    order.insert(order.end(), moved.begin(), moved.end());
    return order;
}

void ExpectSameBits(float a, float b, const char* what, unsigned slot)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(a), std::bit_cast<uint32_t>(b)) << what << " of slot " << slot;
}

TEST(GRClipCutNodeObjectsTest, RunsOfFourGiveTheFieldsAndResultsOfOneAtATime)
{
    const Case cases[] = {
        {"empty", {}, {}, 0x3},
        {"one", Slots(1), {}, 0x3},
        {"three", Slots(3), {}, 0x3},
        {"four", Slots(4), {}, 0x3},
        {"five", Slots(5), {}, 0x3},
        {"seven", Slots(7), {}, 0x3},
        {"eight", Slots(8), {}, 0x3},
        {"all shaped", Slots(kShapedSlots), {}, 0x7},
        {"no plane left", Slots(9), {}, 0x0},
        {"one plane", Slots(kShapedSlots), {}, 0x1},
        {"reversed", {7, 6, 5, 4, 3, 2, 1, 0}, {}, 0x3},
        {"run broken by a slot from elsewhere", {0, 1, 2, 9, 3, 4, 5, 6, 7, 8}, {}, 0x3},
        {"runs of four apart", {4, 5, 6, 7, 0, 1, 2, 3, 8, 9, 10, 11}, {}, 0x3},
        {"gap in the slots", {0, 1, 2, 4, 5, 6, 7, 8}, {}, 0x3},
        {"other camera inside a run", Slots(kShapedSlots), {2, 9}, 0x3},
        {"other camera everywhere", Slots(8), Slots(8), 0x3},
        {"other camera at a run's start", Slots(9), {0, 4}, 0x7},
        {"many", Slots(kSlots), {}, 0x7},
        {"many, every seventh link elsewhere", Scattered(kSlots, 7), {5, 6, 100}, 0x3},
    };
    GRPrecalcClipCam cam{};
    MakeCam(cam);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SphereList runs(c.order, c.otherCam);
        SphereList single(c.order, c.otherCam);
        std::vector<Result> runResults(kSlots + 1), singleResults(kSlots + 1);
        const Result* runEnd = GRClipCutNodeObjects::SeeSphereList(runs.list, cam, c.planeMask, runResults.data());
        const Result* singleEnd = GRClipCutNodeObjects::SeeList<GRClipEntrySphereObj>(single.list, cam, c.planeMask,
                                                                                      singleResults.data());
        const size_t count = static_cast<size_t>(singleEnd - singleResults.data());
        ASSERT_EQ(static_cast<size_t>(runEnd - runResults.data()), count);
        for (size_t i = 0; i < count; ++i) {
            const auto* runEntry = static_cast<GRClipEntrySphereObj*>(runResults[i].mpEntry);
            const auto* singleEntry = static_cast<GRClipEntrySphereObj*>(singleResults[i].mpEntry);
            EXPECT_EQ(runEntry - runs.slots.data(), singleEntry - single.slots.data()) << "result " << i;
            ExpectSameBits(runResults[i].mfDistance, singleResults[i].mfDistance, "result distance", i);
        }
        for (unsigned slot = 0; slot < kSlots; ++slot) {
            const GRClipEntrySphereObj& a = runs.slots[slot];
            const GRClipEntrySphereObj& b = single.slots[slot];
            EXPECT_EQ(a.muiVisibleCamMask, b.muiVisibleCamMask) << "slot " << slot;
            EXPECT_EQ(a.muiOccludedCamMask, b.muiOccludedCamMask) << "slot " << slot;
            ExpectSameBits(a.mfNearestDistance, b.mfNearestDistance, "nearest distance", slot);
            ExpectSameBits(a.mfNearestVisibleDistance, b.mfNearestVisibleDistance, "nearest visible distance", slot);
        }
    }
}

// The scalar walk itself on the spheres that touch or cut a plane: touching
// from outside is still seen, and the origin inside a sphere measures 0.
TEST(GRClipCutNodeObjectsTest, TouchingSpheresAreSeenAndTheOriginInsideMeasuresZero)
{
    GRPrecalcClipCam cam{};
    MakeCam(cam);
    SphereList spheres(Slots(kShapedSlots), {});
    std::vector<Result> results(kShapedSlots + 1);
    const Result* end = GRClipCutNodeObjects::SeeSphereList(spheres.list, cam, 0x3, results.data());
    std::vector<unsigned> seen;
    for (const Result* at = results.data(); at != end; ++at)
        seen.push_back(static_cast<unsigned>(static_cast<GRClipEntrySphereObj*>(at->mpEntry) - spheres.slots.data()));
    // Culled: 1 and 6; 0, 5 and 10 touch a plane from outside.
    const std::vector<unsigned> expected = {0, 2, 3, 4, 5, 7, 8, 9, 10, 11};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(results[2].mfDistance, 0.0f);
    EXPECT_EQ(spheres.slots[3].mfNearestDistance, 0.0f);
    EXPECT_EQ(spheres.slots[1].muiVisibleCamMask, 0);
    EXPECT_EQ(spheres.slots[1].mfNearestVisibleDistance, kGRClipFarDistance);
    EXPECT_EQ(spheres.slots[0].muiVisibleCamMask, kOtherCam | kCamMask);
    EXPECT_EQ(spheres.slots[0].mfNearestVisibleDistance, 1.5f);
}

} // namespace

} // namespace GRClipCutNodeObjectsTest_cpp
