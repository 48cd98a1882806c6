// Threads changing the bounds of their entries and registering new ones
// while nothing clips (the tsan preset runs this too): afterwards the tree
// holds every entry with sound links, counts and bounds, and clips like
// brute force.
#include <latch>
#include <thread>

#include "GRClipTestWorld.h"

namespace {

using namespace GRClipTestWorld;

constexpr unsigned kThreads = 4;
constexpr unsigned kOwnPerThread = 50;
constexpr unsigned kNewPerThread = 20;
constexpr unsigned kMoves = 2000;
// Every so many moves an entry jumps across the world, out of its node,
// and one leaves the tree (mask 0) and joins it again at the root.
constexpr unsigned kJumpEvery = 8;
constexpr unsigned kRemaskEvery = 25;
constexpr float kWorld = 300.0f;

BUSphere RandomSphere(std::mt19937& rng, float extent)
{
    std::uniform_real_distribution<float> d(-extent, extent);
    return BUSphere(BUVector3(d(rng), d(rng) * 0.25f, d(rng)), std::uniform_real_distribution<float>(0.5f, 4.0f)(rng));
}

// One thread's work: jitter and jumps of its own entries, mask changes,
// and its new entries registered and placed among them.
void MoveAndRegister(GRClippingMgrBC& manager, std::latch& start, unsigned seed,
                     std::vector<GRClippableObjSphere*>& own, std::vector<std::unique_ptr<GRClippableObjSphere>>& fresh)
{
    // Every thread starts once all are running, so that their work overlaps.
    start.arrive_and_wait();
    std::mt19937 rng(seed);
    const unsigned registerEvery = kMoves / kNewPerThread;
    unsigned registered = 0;
    for (unsigned move = 0; move < kMoves; ++move) {
        if (move % registerEvery == 0 && registered < fresh.size()) {
            GRClippableObjSphere* added = fresh[registered++].get();
            manager.RegisterClippableObjSphere(added, kKindObjSphere);
            added->SetBoundingVolume(RandomSphere(rng, kWorld));
            own.push_back(added);
        }
        GRClippableObjSphere* entry = own[rng() % own.size()];
        if (move % kRemaskEvery == 0) {
            manager.SetRenderCamMask(entry, 0);
            manager.SetRenderCamMask(entry, 0xF);
        }
        if (move % kJumpEvery == 0) {
            entry->SetBoundingVolume(RandomSphere(rng, kWorld));
            continue;
        }
        BUSphere moved = entry->GetBoundingVolume();
        moved.mCenter += RandomSphere(rng, 2.0f).mCenter;
        entry->SetBoundingVolume(moved);
    }
}

TEST(GRClipTreeConcurrencyTest, FourThreadsMovingAndRegisteringLeaveASoundTree)
{
    World world;
    // The world's extent, from which the tree takes its base box.
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(kWorld, kWorld * 0.25f, kWorld)), GRCLIPENV_MESH);
    std::mt19937 rng(11);
    std::vector<GRClippableObjSphere*> own[kThreads];
    for (auto& entries : own)
        for (unsigned i = 0; i < kOwnPerThread; ++i)
            entries.push_back(world.AddObjSphere(RandomSphere(rng, kWorld)));
    world.Frames(40);
    ASSERT_GT(world.Tree().GetNodeCount(), 1u) << "entries spread over several nodes";
    // Registrations stay within the array's room: growing it would move the
    // entries that the other threads are updating.
    std::vector<std::unique_ptr<GRClippableObjSphere>> fresh[kThreads];
    for (auto& added : fresh)
        for (unsigned i = 0; i < kNewPerThread; ++i) {
            added.push_back(std::make_unique<GRClippableObjSphere>());
            added.back()->muiRenderCamMask = 0xF;
        }
    ASSERT_LE(kThreads * (kOwnPerThread + kNewPerThread),
              world.mMgr.GetEntryArray<GRClipEntrySphereObj>().GetCapacity());

    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back(MoveAndRegister, std::ref(world.mMgr), std::ref(start), t + 1, std::ref(own[t]),
                             std::ref(fresh[t]));
    for (std::thread& thread : threads)
        thread.join();

    for (auto& added : fresh)
        for (auto& clippable : added)
            world.mObjSpheres.push_back(std::move(clippable));
    world.Frames(2);
    EXPECT_EQ(world.CheckTree(), kThreads * (kOwnPerThread + kNewPerThread) + 1);
    const std::vector<BUPlane> planes = BoxPlanes(BUVector3(-100, -100, -100), BUVector3(100, 100, 100));
    GRClipCam cam = World::Camera(planes, GRClipCam::kFlagMainView, 0xF);
    world.Clip(cam);
    EXPECT_EQ(World::Owners(cam.mResult, kKindObjSphere), World::BruteForce(world.mObjSpheres, planes, 0xF));
}

} // namespace
