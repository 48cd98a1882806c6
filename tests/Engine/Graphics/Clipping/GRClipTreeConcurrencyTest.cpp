// Threads changing the bounds of their entries and registering new ones
// while nothing clips (the tsan preset runs this too): afterwards the tree
// holds every entry with sound links, counts and bounds, and clips like
// brute force.
#include <latch>
#include <map>
#include <thread>

#include "GRClipTestWorld.h"

namespace GRClipTreeConcurrencyTest_cpp {

namespace {

using namespace GRClipTestWorld;

constexpr unsigned kThreads = 4;
constexpr unsigned kOwnPerThread = 50;
// Enough that the later registrations find the array full.
constexpr unsigned kNewPerThread = 40;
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
    std::vector<std::unique_ptr<GRClippableObjSphere>> fresh[kThreads];
    for (auto& added : fresh)
        for (unsigned i = 0; i < kNewPerThread; ++i) {
            added.push_back(std::make_unique<GRClippableObjSphere>());
            added.back()->muiRenderCamMask = 0xF;
        }
    const auto& array = world.mMgr.GetEntryArray<GRClipEntrySphereObj>();
    ASSERT_GT(kThreads * (kOwnPerThread + kNewPerThread), array.GetCapacity());

    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < kThreads; ++t)
        threads.emplace_back(MoveAndRegister, std::ref(world.mMgr), std::ref(start), t + 1, std::ref(own[t]),
                             std::ref(fresh[t]));
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_GT(array.GetSideCount(), 0u);
    for (auto& added : fresh)
        for (auto& clippable : added)
            world.mObjSpheres.push_back(std::move(clippable));
    world.Frames(2);
    EXPECT_EQ(array.GetSideCount(), 0u);
    EXPECT_EQ(world.CheckTree(), kThreads * (kOwnPerThread + kNewPerThread) + 1);
    const std::vector<BUPlane> planes = BoxPlanes(BUVector3(-100, -100, -100), BUVector3(100, 100, 100));
    GRClipCam cam = World::Camera(planes, GRClipCam::kFlagMainView, 0xF);
    world.Clip(cam);
    EXPECT_EQ(World::Owners(cam.mResult, kKindObjSphere), World::BruteForce(world.mObjSpheres, planes, 0xF));
}

// Threads working on entries of one node below the root: leaving the tree
// (mask 0) and joining it at the root, jumping out of the node, growing
// its bounds, moving its environment pieces, and registering entries into
// a full array, all at once. Each round starts from a cluster settled in
// one node.
namespace onenode {

constexpr unsigned kPerThread = 30;
constexpr unsigned kFreshPerThread = 8;
constexpr unsigned kRounds = 4;
constexpr unsigned kSettleFrames = 40;
constexpr float kCluster = 3.0f;
const BUVector3 kClusterCenter(100.0f, 0.0f, 100.0f);
const BUBox kEnvPiece(kClusterCenter, BUVector3(1.0f, 1.0f, 1.0f));

struct ThreadWork {
    std::vector<GRClippableObjSphere*> mEntries;
    GRClippableEnv* mpEnv = nullptr;
    std::vector<std::unique_ptr<GRClippableObjSphere>> mFresh;
};

BUSphere ClusterSphere(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-kCluster, kCluster);
    return BUSphere(kClusterCenter + BUVector3(d(rng), d(rng), d(rng)), 0.5f);
}

void WorkOnOneNode(GRClippingMgrBC& manager, std::latch& start, unsigned seed, ThreadWork& work)
{
    start.arrive_and_wait();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> grow(0.0f, 1.5f);
    for (unsigned i = 0; i < work.mEntries.size(); ++i) {
        GRClippableObjSphere* entry = work.mEntries[i];
        BUSphere sphere = entry->GetBoundingVolume();
        sphere.mRadius += grow(rng);
        entry->SetBoundingVolume(sphere);
        BUBox piece = kEnvPiece;
        piece.mHalfExtents.y += grow(rng);
        work.mpEnv->SetBoundingVolume(piece);
        if (i % 2 == 0) {
            manager.SetRenderCamMask(entry, 0);
            manager.SetRenderCamMask(entry, 0xF);
        } else {
            entry->SetBoundingVolume(BUSphere(-kClusterCenter, 1.0f));
        }
        if (i < work.mFresh.size()) {
            GRClippableObjSphere* added = work.mFresh[i].get();
            manager.RegisterClippableObjSphere(added, kKindObjSphere);
            added->SetBoundingVolume(ClusterSphere(rng));
        }
    }
}

// The node holding most of the entries.
GRClipTreeNode* CrowdedNode(const std::vector<GRClippableObjSphere*>& entries)
{
    std::map<GRClipTreeNode*, unsigned> counts;
    for (GRClippableObjSphere* entry : entries)
        ++counts[entry->GetEntry()->mpNode];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

} // namespace onenode

TEST(GRClipTreeConcurrencyTest, FourThreadsWorkingInOneNodeBelowTheRootLeaveASoundTree)
{
    using namespace onenode;
    World world;
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(kWorld, kWorld * 0.25f, kWorld)), GRCLIPENV_MESH);
    std::mt19937 rng(5);
    std::vector<GRClippableObjSphere*> cluster;
    for (unsigned i = 0; i < kThreads * kPerThread; ++i)
        cluster.push_back(world.AddObjSphere(ClusterSphere(rng)));
    GRClippableEnv* envPieces[kThreads];
    for (GRClippableEnv*& piece : envPieces)
        piece = world.AddEnv(kEnvPiece, GRCLIPENV_MESH);

    for (unsigned round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        for (GRClippableObjSphere* entry : cluster)
            entry->SetBoundingVolume(ClusterSphere(rng));
        world.Frames(kSettleFrames);
        GRClipTreeNode* node = CrowdedNode(cluster);
        ASSERT_NE(node->GetParent(), nullptr);
        ASSERT_EQ(envPieces[0]->GetEntry()->mpNode, envPieces[kThreads - 1]->GetEntry()->mpNode);

        ThreadWork work[kThreads];
        unsigned next = 0;
        for (GRClippableObjSphere* entry : cluster) {
            if (entry->GetEntry()->mpNode == node)
                work[next++ % kThreads].mEntries.push_back(entry);
        }
        ASSERT_GE(work[kThreads - 1].mEntries.size(), kFreshPerThread);
        for (unsigned t = 0; t < kThreads; ++t) {
            work[t].mpEnv = envPieces[t];
            for (unsigned i = 0; i < kFreshPerThread; ++i) {
                work[t].mFresh.push_back(std::make_unique<GRClippableObjSphere>());
                work[t].mFresh.back()->muiRenderCamMask = 0xF;
            }
        }
        std::latch start(kThreads);
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < kThreads; ++t)
            threads.emplace_back(WorkOnOneNode, std::ref(world.mMgr), std::ref(start), round * kThreads + t + 1,
                                 std::ref(work[t]));
        for (std::thread& thread : threads)
            thread.join();

        // The pieces grew only the node's environment bounds: put them back
        // inside the box the cameras test.
        for (GRClippableEnv* piece : envPieces)
            piece->SetBoundingVolume(kEnvPiece);
        for (ThreadWork& w : work)
            for (auto& clippable : w.mFresh) {
                cluster.push_back(clippable.get());
                world.mObjSpheres.push_back(std::move(clippable));
            }
        world.Frames(2);
        EXPECT_EQ(world.CheckTree(), cluster.size() + kThreads + 1);
    }
    const std::vector<BUPlane> planes = BoxPlanes(BUVector3(50, -50, 50), BUVector3(150, 50, 150));
    GRClipCam cam = World::Camera(planes, GRClipCam::kFlagMainView, 0xF);
    world.Clip(cam);
    EXPECT_EQ(World::Owners(cam.mResult, kKindObjSphere), World::BruteForce(world.mObjSpheres, planes, 0xF));
}

} // namespace

} // namespace GRClipTreeConcurrencyTest_cpp
