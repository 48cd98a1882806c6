// Broad phase: the pairs it keeps against an all-pairs test on the same
// quantised boxes, edge bookkeeping, the pair filter, the pair cache's growth
// and slot moves, handle capacity and box queries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSPair.h"

namespace PSBroadPhaseMgrTest_cpp {

namespace {

using Pair = std::pair<uint32_t, uint32_t>;

class FakeCollidable : public PSCollidable {
public:
    explicit FakeCollidable(Kind kind = kKindRigidBodyGO) : PSCollidable(kind) {}
};

// Turns a small id into a distinct non-null address to serve as an owner, so two collidables share
// an owner exactly when their ids match. Id 1 gives 0x10, id 2 gives 0x20. No test dereferences
// the result.
GOGameObj* Owner(uintptr_t id)
{
    return reinterpret_cast<GOGameObj*>(id * 16);
}

struct Box {
    BUVector3 min;
    BUVector3 max;
};

// Keeps its own copy of each box by handle id next to the broad phase, so the brute-force check
// can recompute overlaps. A test that compares against it must add and move boxes through Add and
// Move, or the two drift apart.
class PSBroadPhaseMgrTest : public ::testing::Test {
protected:
    PSBroadPhaseHandle* Add(const Box& box, PSCollidable* client)
    {
        PSBroadPhaseHandle* handle = mBroadPhase.CreateHandle(box.min, box.max, client);
        // A refused handle leaves no record. The entry of a destroyed handle stays until its id is
        // reused, when this assignment overwrites it; BruteForcePairs looks up live handles alone,
        // so a stale entry has no effect.
        if (handle != nullptr)
            mBoxes[handle->uniqueId] = box;
        return handle;
    }

    void Move(PSBroadPhaseHandle* handle, const Box& box)
    {
        mBroadPhase.UpdateAabb(handle, box.min, box.max);
        mBoxes[handle->uniqueId] = box;
    }

    PSCollidable* NewCollidable(PSCollidable::Kind kind = PSCollidable::kKindRigidBodyGO)
    {
        // Held by pointer, so the addresses given to the broad phase stay valid while the vector
        // grows.
        mCollidables.push_back(std::make_unique<FakeCollidable>(kind));
        return mCollidables.back().get();
    }

    std::set<Pair> CachedPairs() const
    {
        std::set<Pair> pairs;
        const PSOverlappingPairCache* cache = mBroadPhase.GetPairCache();
        for (uint32_t i = 0; i < cache->GetCount(); ++i) {
            const PSPair* pair = cache->GetPair(i);
            // A pair is stored with the lower id first, which lets the set compare directly with
            // the brute-force one.
            EXPECT_LT(pair->mpHandle0->uniqueId, pair->mpHandle1->uniqueId);
            pairs.insert({pair->mpHandle0->uniqueId, pair->mpHandle1->uniqueId});
        }
        EXPECT_EQ(pairs.size(), cache->GetCount()) << "a pair held twice";
        return pairs;
    }

    std::set<Pair> BruteForcePairs(const std::vector<PSBroadPhaseHandle*>& live) const
    {
        // Tests n(n-1)/2 combinations, 19900 for 200 boxes. It calls the same Quantize and
        // PassesFilter as the code under test, so it proves the sweep and the bookkeeping but not
        // the filter rules; FilterRefusesPairs covers those with a fixed table.
        std::set<Pair> pairs;
        for (size_t i = 0; i < live.size(); ++i) {
            for (size_t j = i + 1; j < live.size(); ++j) {
                PSBroadPhaseHandle* a = live[i];
                PSBroadPhaseHandle* b = live[j];
                if (!QuantizedOverlap(mBoxes.at(a->uniqueId), mBoxes.at(b->uniqueId)))
                    continue;
                if (!PSOverlappingPairCache::PassesFilter(a, b))
                    continue;
                // Ordered low id first to match what CachedPairs returns, whatever order the
                // handles have in the live list.
                pairs.insert({std::min(a->uniqueId, b->uniqueId), std::max(a->uniqueId, b->uniqueId)});
            }
        }
        return pairs;
    }

    bool QuantizedOverlap(const Box& a, const Box& b) const
    {
        uint32_t amin[3], amax[3], bmin[3], bmax[3];
        mBroadPhase.Quantize(amin, a.min, PSBroadPhaseMgr::kMinFlag);
        mBroadPhase.Quantize(amax, a.max, PSBroadPhaseMgr::kMaxFlag);
        mBroadPhase.Quantize(bmin, b.min, PSBroadPhaseMgr::kMinFlag);
        mBroadPhase.Quantize(bmax, b.max, PSBroadPhaseMgr::kMaxFlag);
        for (int axis = 0; axis < 3; ++axis) {
            // Strict comparison still counts touching boxes as overlapping: a minimum quantises to
            // an even value and a maximum to an odd one, so equal coordinates such as 0.0 give
            // 0x40000000 < 0x40000001.
            if (!(amin[axis] < bmax[axis] && bmin[axis] < amax[axis]))
                return false;
        }
        return true;
    }

    // Every edge sits where its owner says, the axes are sorted, and every
    // collidable lists exactly the cached pairs it is in.
    void ExpectConsistent(const std::vector<PSBroadPhaseHandle*>& live) const
    {
        // Two edges per live handle sit between a lower sentinel at index 0 and an upper one here.
        // With three handles the real edges are 1 to 6 and the upper sentinel is 7.
        const uint32_t top = 2 * mBroadPhase.GetHandleCount() + 1;
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const PSBroadPhaseMgr::Edge* edges = mBroadPhase.GetEdges(axis);
            EXPECT_EQ(edges[top].position, PSBroadPhaseMgr::kSentinelMaxPosition);
            EXPECT_EQ(edges[top].handle, 0u);
            for (uint32_t i = 1; i < top; ++i) {
                ASSERT_LE(edges[i - 1].position, edges[i].position) << "axis " << axis << " edge " << i;
                const PSBroadPhaseHandle* owner = mBroadPhase.GetHandle(edges[i].handle);
                // The lowest bit of a position tells the end: odd for a maximum, even for a
                // minimum. It selects which of the owner's back indices must lead to this edge; a
                // swap that moved an edge without updating its owner fails here.
                const uint32_t stored = edges[i].position & 1 ? owner->maxEdges[axis] : owner->minEdges[axis];
                ASSERT_EQ(stored, i) << "axis " << axis;
            }
        }
        // A multiset, so that a pair listed twice by one collidable is counted twice. Each pair
        // should appear once in the list of either side, hence twice overall. The count relies on
        // one handle per collidable, since a shared client's list would be read once per handle.
        std::multiset<const PSPair*> listed;
        for (PSBroadPhaseHandle* handle : live) {
            BUArray<PSPair*>& pairs = handle->client->GetPairs();
            for (uint32_t i = 0; i < pairs.GetCount(); ++i) {
                EXPECT_TRUE(pairs[i]->mpHandle0 == handle || pairs[i]->mpHandle1 == handle);
                listed.insert(pairs[i]);
            }
        }
        const PSOverlappingPairCache* cache = mBroadPhase.GetPairCache();
        EXPECT_EQ(listed.size(), 2u * cache->GetCount());
        for (uint32_t i = 0; i < cache->GetCount(); ++i)
            EXPECT_EQ(listed.count(cache->GetPair(i)), 2u);
    }

    PSBroadPhaseMgr mBroadPhase;
    std::vector<std::unique_ptr<FakeCollidable>> mCollidables;
    std::map<uint32_t, Box> mBoxes;
};

Box RandomBox(std::mt19937& random)
{
    // Centre and half extent together reach at most 72, far inside the 5000 at which Quantize
    // clamps, and a half extent of at least 0.5 keeps the minimum below the maximum on every axis.
    // The argument evaluation order is unspecified, so a seed need not give the same boxes
    // everywhere; the tests compare with a recomputed result instead of fixed values.
    std::uniform_real_distribution<float> centre(-60.0f, 60.0f);
    std::uniform_real_distribution<float> half(0.5f, 12.0f);
    const BUVector3 c(centre(random), centre(random), centre(random));
    const BUVector3 h(half(random), half(random), half(random));
    return {c - h, c + h};
}

TEST_F(PSBroadPhaseMgrTest, PairsEqualAllPairsTestAfterEveryRandomOperation)
{
    std::mt19937 random(1234);
    std::vector<PSBroadPhaseHandle*> live;
    for (int i = 0; i < 200; ++i) {
        // Neighbours in creation order share an owner, since 1 + i / 2 is 1 for both 0 and 1.
        // Every seventh is a primitive group, so some owners hold a body and a group, which the
        // filter must keep apart. Kind, owner and flags are set before Add because creating the
        // handle already forms pairs.
        PSCollidable* client =
            NewCollidable(i % 7 == 0 ? PSCollidable::kKindPrimGroup : PSCollidable::kKindRigidBodyGO);
        client->SetOwner(Owner(1 + i / 2));
        if (i % 23 == 0)
            client->AddEntityFlags(PSCollidable::kEntityPairGroup);
        if (i % 41 == 0)
            client->AddEntityFlags(PSCollidable::kEntityNoPairs);
        live.push_back(Add(RandomBox(random), client));
    }
    ASSERT_EQ(CachedPairs(), BruteForcePairs(live));

    std::uniform_int_distribution<int> operation(0, 9);
    for (int step = 0; step < 500; ++step) {
        // Rebuilt at every step because the range follows the live count. Destroying is allowed
        // only above two handles, so the list is never empty and size() - 1 cannot wrap.
        std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
        const int op = operation(random);
        // About one step in ten destroys, one in ten adds and the rest move. With two handles or
        // fewer a drawn 0 falls through to a move.
        if (op == 0 && live.size() > 2) {
            const size_t index = pick(random);
            mBroadPhase.DestroyHandle(live[index]);
            live.erase(live.begin() + static_cast<long>(index));
        } else if (op == 1) {
            live.push_back(Add(RandomBox(random), NewCollidable()));
        } else {
            Move(live[pick(random)], RandomBox(random));
        }
        ASSERT_EQ(CachedPairs(), BruteForcePairs(live)) << "after operation " << step;
        ExpectConsistent(live);
        // A failed ASSERT inside ExpectConsistent leaves that function alone, so the loop has to
        // stop itself.
        if (HasFatalFailure())
            return;
    }
}

// Nudges of at most 3 per axis shift edges past nearby neighbours, where the random test throws
// boxes across the whole field. Each of the 100 boxes moves three times and the pairs are compared
// once at the end, so an error made on the way must not survive.
TEST_F(PSBroadPhaseMgrTest, SmallMovesAcrossNeighboursKeepPairsExact)
{
    std::mt19937 random(99);
    std::vector<PSBroadPhaseHandle*> live;
    for (int i = 0; i < 100; ++i)
        live.push_back(Add(RandomBox(random), NewCollidable()));
    std::uniform_real_distribution<float> nudge(-3.0f, 3.0f);
    for (int step = 0; step < 300; ++step) {
        PSBroadPhaseHandle* handle = live[static_cast<size_t>(step) % live.size()];
        Box box = mBoxes[handle->uniqueId];
        const BUVector3 delta(nudge(random), nudge(random), nudge(random));
        box.min += delta;
        box.max += delta;
        Move(handle, box);
    }
    EXPECT_EQ(CachedPairs(), BruteForcePairs(live));
    ExpectConsistent(live);
}

TEST_F(PSBroadPhaseMgrTest, TouchingBoxesPairAndSeparationOnAnotherAxisKeepsThemApart)
{
    // The boxes share the plane x = 1. The maximum of a and the minimum of b quantise to the same
    // cell, and the odd end bit of the maximum makes them overlap.
    PSBroadPhaseHandle* a = Add({{0, 0, 0}, {1, 1, 1}}, NewCollidable());
    PSBroadPhaseHandle* b = Add({{1, 0, 0}, {2, 1, 1}}, NewCollidable());
    EXPECT_NE(mBroadPhase.GetPairCache()->FindPair(a, b), nullptr);

    // c slides along x right through a, one unit above it on y.
    PSBroadPhaseHandle* c = Add({{-10, 3, 0}, {-9, 4, 1}}, NewCollidable());
    // The bottom of c stays at y = 3 while a ends at y = 1, and z overlaps throughout. Its x edges
    // pass both edges of a during the slide, so a pair made from an x crossing alone would show
    // up. The step 0.5 is exact in binary, so x = 10 is reached.
    for (float x = -10.0f; x <= 10.0f; x += 0.5f) {
        Move(c, {{x, 3, 0}, {x + 1, 4, 1}});
        EXPECT_EQ(mBroadPhase.GetPairCache()->FindPair(a, c), nullptr) << x;
    }
    // Lowering the bottom to 0.5 closes the last gap and makes the pair; raising it to 1.5 opens y
    // again with x and z still overlapping, so one separating axis must be enough to remove it.
    Move(c, {{0.25f, 0.5f, 0}, {0.75f, 4, 1}});
    EXPECT_NE(mBroadPhase.GetPairCache()->FindPair(a, c), nullptr);
    Move(c, {{0.25f, 1.5f, 0}, {0.75f, 4, 1}});
    EXPECT_EQ(mBroadPhase.GetPairCache()->FindPair(a, c), nullptr);
}

TEST_F(PSBroadPhaseMgrTest, FilterRefusesPairs)
{
    using K = PSCollidable::Kind;
    struct Case {
        const char* name;
        K kindA;
        K kindB;
        uintptr_t ownerA;
        uintptr_t ownerB;
        uint32_t flagsA;
        uint32_t flagsB;
        bool pairs;
    };
    // A body and a primitive group of one owner are refused in either order, but two bodies of one
    // owner pair. The no-pairs flag on one side is enough to refuse, while the pair-group flag
    // refuses when just one side has it and lets two carriers meet.
    const Case cases[] = {
        {"plain", K::kKindRigidBodyGO, K::kKindRigidBodyGO, 1, 2, 0, 0, true},
        {"body and its own ragdoll", K::kKindRigidBodyGO, K::kKindPrimGroup, 1, 1, 0, 0, false},
        {"ragdoll and its own body", K::kKindPrimGroup, K::kKindRigidBodyGO, 1, 1, 0, 0, false},
        {"body and another's ragdoll", K::kKindRigidBodyGO, K::kKindPrimGroup, 1, 2, 0, 0, true},
        {"two bodies of one owner", K::kKindRigidBodyGO, K::kKindRigidBodyGO, 1, 1, 0, 0, true},
        {"no pairs on one", K::kKindRigidBodyGO, K::kKindRigidBodyGO, 1, 2, PSCollidable::kEntityNoPairs, 0, false},
        {"pair group on one", K::kKindRigidBodyGO, K::kKindRigidBodyGO, 1, 2, PSCollidable::kEntityPairGroup, 0, false},
        {"pair group on both", K::kKindRigidBodyGO, K::kKindRigidBodyGO, 1, 2, PSCollidable::kEntityPairGroup,
         PSCollidable::kEntityPairGroup, true},
    };
    for (const Case& c : cases) {
        // A new broad phase per case, so the counts belong to that case. The two boxes overlap
        // from 1 to 2 on every axis, which leaves the filter as the only thing that decides.
        PSBroadPhaseMgr broadPhase;
        FakeCollidable a(c.kindA);
        FakeCollidable b(c.kindB);
        a.SetOwner(Owner(c.ownerA));
        b.SetOwner(Owner(c.ownerB));
        a.AddEntityFlags(c.flagsA);
        b.AddEntityFlags(c.flagsB);
        PSBroadPhaseHandle* ha = broadPhase.CreateHandle({0, 0, 0}, {2, 2, 2}, &a);
        PSBroadPhaseHandle* hb = broadPhase.CreateHandle({1, 1, 1}, {3, 3, 3}, &b);
        EXPECT_EQ(broadPhase.GetPairCache()->GetCount(), c.pairs ? 1u : 0u) << c.name;
        EXPECT_EQ(a.GetPairs().GetCount(), c.pairs ? 1u : 0u) << c.name;
        // Both handles are destroyed while their collidables still exist; the collidables are
        // declared later and so die before the broad phase.
        broadPhase.DestroyHandle(ha);
        broadPhase.DestroyHandle(hb);
    }
}

TEST_F(PSBroadPhaseMgrTest, HandleTableHoldsFourThousandAndReusesFreedIndex)
{
    FakeCollidable client;
    // Many of the boxes below coincide, so without this flag the test would flood the pair cache
    // instead of filling the handle table.
    client.AddEntityFlags(PSCollidable::kEntityNoPairs);
    std::vector<PSBroadPhaseHandle*> handles;
    // Starts at 1 because one entry less than kMaxHandles can be handed out; index 0 is the owner
    // named by the sentinel edge. The x positions repeat after 100 boxes, which also gives the
    // axes long runs of equal edges.
    for (uint32_t i = 1; i < PSBroadPhaseMgr::kMaxHandles; ++i) {
        const float x = static_cast<float>(i % 100) * 3.0f;
        handles.push_back(mBroadPhase.CreateHandle({x, 0, 0}, {x + 1, 1, 1}, &client));
        ASSERT_NE(handles.back(), nullptr) << i;
    }
    // A full table is reported in two ways: null from CreateHandle, kNoHandle from AddHandle.
    EXPECT_EQ(mBroadPhase.CreateHandle({0, 0, 0}, {1, 1, 1}, &client), nullptr);
    EXPECT_EQ(mBroadPhase.AddHandle({0, 0, 0}, {1, 1, 1}, &client), PSBroadPhaseMgr::kNoHandle);

    // The id is read before the handle is destroyed. The table was full, so the freed index is the
    // one place the next box can take.
    const uint32_t freed = handles[1234]->uniqueId;
    mBroadPhase.DestroyHandle(handles[1234]);
    PSBroadPhaseHandle* again = mBroadPhase.CreateHandle({5, 5, 5}, {6, 6, 6}, &client);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->uniqueId, freed);
    EXPECT_EQ(mBroadPhase.GetHandleCount(), PSBroadPhaseMgr::kMaxHandles - 1);
}

TEST_F(PSBroadPhaseMgrTest, NullHandleIsIgnored)
{
    mBroadPhase.UpdateAabb(nullptr, {0, 0, 0}, {1, 1, 1});
    mBroadPhase.DestroyHandle(nullptr);
    EXPECT_EQ(mBroadPhase.GetHandleCount(), 0u);
}

// Coordinates from -5000 to 5000 map onto 0 to 0x7FFFFFFF, with the lowest bit kept for the end
// flag. Values outside clamp to the nearer end and NaN goes to the low end, so the sorted axes
// receive ordinary integers. A box of zero width still has its minimum one below its maximum.
TEST_F(PSBroadPhaseMgrTest, QuantizeClampsToTheWorldBoxAndKeepsEndParity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        uint32_t min;
        uint32_t max;
    };
    const Case cases[] = {
        {-5000.0f, 0, 1},
        {-6000.0f, 0, 1},
        {nan, 0, 1},
        {5000.0f, 0x7FFFFFFE, 0x7FFFFFFF},
        {1e30f, 0x7FFFFFFE, 0x7FFFFFFF},
        {0.0f, 0x40000000, 0x40000001},
    };
    for (const Case& c : cases) {
        uint32_t qmin[3];
        uint32_t qmax[3];
        mBroadPhase.Quantize(qmin, {c.value, c.value, c.value}, PSBroadPhaseMgr::kMinFlag);
        mBroadPhase.Quantize(qmax, {c.value, c.value, c.value}, PSBroadPhaseMgr::kMaxFlag);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(qmin[axis], c.min) << c.value;
            EXPECT_EQ(qmax[axis], c.max) << c.value;
        }
    }
}

TEST(PSOverlappingPairCacheTest, HashMatchesSignedWrappingArithmetic)
{
    // Results are pinned bit for bit, as a changed hash would move pairs between buckets. The last
    // key is -1 when read as signed, where signed and unsigned steps can part.
    const std::pair<uint32_t, uint32_t> table[] = {
        {0x0, 0x0},
        {0x1, 0x23744b91},
        {0x10002, 0x5ce49b13},
        {0x7fff0001, 0x6a3d2c93},
        {0xf9f0fa0, 0x371e7321},
        {0x3039, 0x525b58ec},
        {0xffffffff, 0x2374039a},
    };
    for (const auto& [key, hash] : table)
        EXPECT_EQ(PSOverlappingPairCache::Hash(key), hash) << std::hex << key;
}

TEST_F(PSBroadPhaseMgrTest, CacheGrowsPastItsCapacityAndKeepsPairsWithTheirManifolds)
{
    // One long box crossed by 257 small ones: 257 pairs.
    PSCollidable* spine = NewCollidable();
    PSBroadPhaseHandle* hub = Add({{-1000, 0, 0}, {1000, 1, 1}}, spine);
    std::vector<PSBroadPhaseHandle*> spokes;
    // The addresses of these ints stand for manifolds and are compared, not followed. Three per
    // spoke keeps them distinct: spoke 4, manifold 2 is element 14. The vector is not resized, so
    // they stay put.
    std::vector<int> manifoldTokens(257 * 3);
    auto token = [&](size_t i, uint32_t m) { return reinterpret_cast<PSManifold*>(&manifoldTokens[i * 3 + m]); };
    for (int i = 0; i < 257; ++i) {
        // Spokes are 1 wide and start 4 apart, from -500 to 524, so they miss each other and
        // overlap only the hub.
        const float x = static_cast<float>(i) * 4.0f - 500.0f;
        spokes.push_back(Add({{x, 0, 0}, {x + 1, 1, 1}}, NewCollidable()));
        // Looked up anew for each spoke and used at once, since a later Add may grow the cache and
        // move its pairs.
        PSPair* pair = mBroadPhase.GetPairCache()->FindPair(hub, spokes.back());
        ASSERT_NE(pair, nullptr);
        // Every fourth pair spills its manifold list onto the heap.
        const int manifolds = i % 4 == 0 ? 3 : 1;
        for (int m = 0; m < manifolds; ++m)
            pair->AddManifold(token(static_cast<size_t>(i), static_cast<uint32_t>(m)));
    }
    PSOverlappingPairCache* cache = mBroadPhase.GetPairCache();
    EXPECT_EQ(cache->GetCount(), 257u);
    EXPECT_EQ(cache->GetCapacity(), 384u);
    // Finds the pair through the cache, then checks that its manifolds kept their order and that
    // the spoke's own list names the same address. It is run after the growth and again after the
    // removal.
    auto expectManifolds = [&](size_t i) {
        PSPair* pair = cache->FindPair(hub, spokes[i]);
        ASSERT_NE(pair, nullptr) << i;
        const uint32_t expected = i % 4 == 0 ? 3 : 1;
        ASSERT_EQ(pair->GetManifoldCount(), expected) << i;
        for (uint32_t m = 0; m < expected; ++m)
            EXPECT_EQ(pair->GetManifold(m), token(i, m)) << i;
        BUArray<PSPair*>& listed = spokes[i]->client->GetPairs();
        ASSERT_EQ(listed.GetCount(), 1u);
        EXPECT_EQ(listed[0], pair);
    };
    for (size_t i = 0; i < spokes.size(); ++i)
        expectManifolds(i);
    // The long box's own list names each of the pairs once, in the grown
    // array: the growth moved every pair and the lists that name them.
    BUArray<PSPair*>& hubPairs = spine->GetPairs();
    ASSERT_EQ(hubPairs.GetCount(), 257u);
    std::vector<bool> named(257, false);
    for (uint32_t i = 0; i < hubPairs.GetCount(); ++i) {
        // The distance from the first pair gives the array index. A list entry left pointing into
        // the array before growth would fall outside 0 to 256, and the flags catch a pair named
        // twice.
        const ptrdiff_t index = hubPairs[i] - cache->GetPair(0);
        ASSERT_TRUE(index >= 0 && index < 257) << i;
        EXPECT_FALSE(named[static_cast<size_t>(index)]) << i;
        named[static_cast<size_t>(index)] = true;
    }

    // Removing a middle pair moves the last one into its slot.
    PSPair* middle = cache->FindPair(hub, spokes[100]);
    // Taken before the removal, because afterwards the slot holds another pair. The last spoke's
    // pair was added last and so sits at the end of the array; both access by slot and lookup by
    // handles must then find it here.
    const uint32_t slot = static_cast<uint32_t>(middle - cache->GetPair(0));
    EXPECT_EQ(cache->RemovePair(hub, spokes[100]), 1u);
    EXPECT_EQ(cache->RemovePair(hub, spokes[100]), 0u);
    EXPECT_EQ(cache->GetPair(slot), cache->FindPair(hub, spokes[256]));
    for (size_t i = 0; i < spokes.size(); ++i) {
        if (i != 100)
            expectManifolds(i);
    }
    EXPECT_EQ(spine->GetPairs().GetCount(), 256u);
}

TEST_F(PSBroadPhaseMgrTest, QueryMarksExactlyTheOverlappingBoxes)
{
    std::mt19937 random(7);
    std::vector<PSBroadPhaseHandle*> live;
    for (int i = 0; i < 150; ++i)
        live.push_back(Add(RandomBox(random), NewCollidable()));
    for (int q = 0; q < 40; ++q) {
        const Box query = RandomBox(random);
        uint32_t qmin[3], qmax[3], first[3], last[3];
        mBroadPhase.Quantize(qmin, query.min, PSBroadPhaseMgr::kMinFlag);
        mBroadPhase.Quantize(qmax, query.max, PSBroadPhaseMgr::kMaxFlag);
        for (uint32_t axis = 0; axis < 3; ++axis)
            mBroadPhase.FindQueryEdges(axis, qmin[axis], qmax[axis], first[axis], last[axis]);
        // Indexed by handle id, so it needs one byte more than the highest id in use.
        std::vector<uint8_t> visited(mBroadPhase.GetHighestHandleIndex() + 1, 0);
        // Start values are the opposite extremes, so the first marked handle replaces both. A
        // caller can then scan from lowest to highest instead of the whole table.
        uint32_t lowest = 0xFFFFFFFF;
        uint32_t highest = 0;
        mBroadPhase.CheckForVisitedHandles(visited.data(), first, last, qmin, qmax, lowest, highest);
        for (PSBroadPhaseHandle* handle : live) {
            // The result is checked in both directions: a missed overlap and a wrongly marked
            // handle each fail.
            const bool overlaps = QuantizedOverlap(mBoxes[handle->uniqueId], query);
            EXPECT_EQ(visited[handle->uniqueId] == 1, overlaps) << "query " << q << " handle " << handle->uniqueId;
            if (overlaps) {
                EXPECT_LE(lowest, handle->uniqueId);
                EXPECT_GE(highest, handle->uniqueId);
            }
        }
    }
}

} // namespace

} // namespace PSBroadPhaseMgrTest_cpp
