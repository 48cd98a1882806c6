// Reference arrays over small resource graphs built in the test: reading
// 5020 chunks, resolution, recursive loads and unloads, cycle counting and
// circular release, the loaded-state query, the walk stack's depth limit,
// and deferred requests through the request thread.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"
#include "support/writer/ChunkWriter.h"

namespace RZRefResourceArrayTest_cpp {

namespace {

using romwriter::ChunkWriter;

// Must stay a type that is not discardable; SetUp asserts this before any test runs.
constexpr unsigned int kType = 2;
constexpr RZResDiscardablePriority_e kPriority = RZ_DISCARDABLE_PRIORITY_HIGH;

// A resource without data: Load and Unload do nothing, so what the tests observe is the
// bookkeeping of the base class and its reference array. The two counters record how often the
// array calls the hooks for specific sub-resources.
class Node : public RZResource {
public:
    explicit Node(unsigned int crc) : RZResource(kType, crc, true) {}
    void Load(LDChunk&, BUStream&) override {}
    void Unload() override {}
    void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e) override { ++miSpecificLoads; }
    void RequestSpecificSubResourcesUnload() override { ++miSpecificUnloads; }
    // Looks at this node's own flag only. IsResLoaded(true) also follows the references, so the
    // two can differ.
    bool Resident() const { return (GetFlags() & kFlagLoaded) != 0; }
    int32_t Loads() { return GetRefArray().GetLoadCount(); }
    int32_t Cycles() { return GetRefArray().GetCycleCount(); }

    int miSpecificLoads = 0;
    int miSpecificUnloads = 0;
};

// Reads one 5020 chunk of (type, crc) pairs (and payload padding) into array.
bool ReadRefs(RZRefResourceArray& array, const std::vector<std::pair<uint32_t, uint32_t>>& refs, unsigned int ownerType,
              unsigned int ownerCRC, unsigned int padding = 0, unsigned long long* end = nullptr,
              unsigned long long* cursor = nullptr)
{
    // Returns false both when the header cannot be read and when the array refuses the chunk. In
    // the first case end and cursor are left unset.
    ChunkWriter writer(RZRefResourceArray::kChunkType);
    for (const auto& [type, crc] : refs)
        writer.U32(type).U32(crc);
    // Fewer than 8 padding bytes never make up another record of two 32-bit values.
    for (unsigned int i = 0; i < padding; ++i)
        writer.U8(0xAB);
    romwriter::Bytes bytes = writer.Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    if (!chunk.Read(stream))
        return false;
    const bool read = array.Load(chunk, stream, ownerType, ownerCRC);
    // Both positions are taken after the load, so a caller can check that the stream was left
    // exactly at the chunk's end.
    if (end != nullptr)
        *end = chunk.GetEnd();
    if (cursor != nullptr)
        *cursor = stream.GetPos();
    return read;
}

// Gives each test its own resource manager. The nodes are owned here, not by the manager, which is
// why TearDown has to detach them by hand before either is destroyed.
class RZRefResourceArrayTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The table outlives a single test, so it is built only when no earlier test has done so.
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        ASSERT_FALSE(RZResourceDiscardable::IsDiscardableType(kType));
        mpMgr = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpMgr.get();
    }

    void TearDown() override
    {
        // Every walk must have popped what it pushed. The depth is static, so a leftover entry
        // would carry over into the next test.
        EXPECT_EQ(RZRefResourceArray::GetStackDepth(), 0);
        // All nodes drop their references before the first one is freed. In a single loop, a node
        // could release a hold on a target that is already gone.
        for (auto& node : mNodes)
            node->UnresolveCRC();
        // Taken out of the hash while still alive, so the manager keeps no pointer to a freed
        // node.
        for (auto& node : mNodes)
            mpMgr->RemoveFromHash(node.get());
        mNodes.clear();
        gpResourceMgrPtr = nullptr;
        mpMgr.reset();
        HostTest::TearDown();
    }

    Node* Make(unsigned int crc)
    {
        mNodes.push_back(std::make_unique<Node>(crc));
        // The pointer stays valid when mNodes grows, because the vector moves the unique_ptrs and
        // not the nodes.
        return mNodes.back().get();
    }

    // Builds nodes 1..count and the given edges, then resolves them all.
    std::vector<Node*> Graph(unsigned int count, const std::vector<std::pair<unsigned, unsigned>>& edges)
    {
        // The numbers in the edges are CRCs and start at 1, while the returned vector starts at 0:
        // nodes[i] has CRC i + 1.
        std::vector<Node*> nodes;
        for (unsigned int i = 1; i <= count; ++i)
            nodes.push_back(Make(i));
        // Each node reads a chunk, even one without outgoing edges, which then gets an empty
        // array. The order of the edges is kept within a node.
        for (unsigned int from = 1; from <= count; ++from) {
            std::vector<std::pair<uint32_t, uint32_t>> refs;
            for (const auto& [a, b] : edges) {
                if (a == from)
                    refs.emplace_back(kType, b);
            }
            EXPECT_TRUE(ReadRefs(nodes[from - 1]->GetRefArray(), refs, kType, from));
        }
        // Resolved only once all nodes exist. An edge to a node not yet made would end up resolved
        // with a null target, as CRC 99 does in the self-reference test.
        for (Node* node : nodes)
            node->ResolveCRC(0);
        return nodes;
    }

    // The reference must already have a target, since the call goes through the target's array.
    // The result is 1 when the call brought the target in and 0 when it only added to the count of
    // one already loaded.
    static int Load(RZRefResource& ref) { return ref.GetTargetArray()->RequestLoadImmediate(ref, kPriority); }
    static void Unload(RZRefResource& ref) { ref.GetTargetArray()->RequestUnloadImmediate(ref); }

    std::unique_ptr<RZResourceMgr> mpMgr;
    std::vector<std::unique_ptr<Node>> mNodes;
};

TEST_F(RZRefResourceArrayTest, ReadsWholeRecordsKeepsLowTypeBitsAndClosesTheChunk)
{
    struct Case {
        unsigned int records;
        unsigned int padding;
        unsigned int expected;
    };
    // Two records and 4 bytes make 20 bytes, and 20 / 8 gives 2 whole records. Seven bytes alone
    // give none, yet the read still succeeds.
    for (const Case& c : {Case{2, 0, 2}, Case{3, 0, 3}, Case{2, 4, 2}, Case{0, 7, 0}}) {
        RZRefResourceArray array;
        std::vector<std::pair<uint32_t, uint32_t>> refs;
        for (unsigned int i = 0; i < c.records; ++i)
            refs.emplace_back(0x00070000u + i, 100 + i);
        unsigned long long end = 0;
        unsigned long long cursor = 0;
        ASSERT_TRUE(ReadRefs(array, refs, 5, 1, c.padding, &end, &cursor));
        EXPECT_EQ(array.GetCount(), c.expected) << c.records << " records, " << c.padding << " padding";
        // The padding is skipped as well, so the next chunk can be read from here.
        EXPECT_EQ(cursor, end);
        for (unsigned int i = 0; i < c.expected; ++i) {
            EXPECT_EQ(array.GetRecord(i).muiType, i);
            EXPECT_EQ(array.GetRecord(i).muiCRC, 100 + i);
            EXPECT_EQ(array.GetRecord(i).muiFlags, 0);
            EXPECT_EQ(array.GetRecord(i).mpTarget, nullptr);
        }
    }
}

TEST_F(RZRefResourceArrayTest, OtherChunksAreLeftAlone)
{
    RZRefResourceArray array;
    romwriter::Bytes bytes = ChunkWriter(3201).U32(1).U32(2).Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    // Taken after the header was read. A refused chunk must leave the stream here, so that another
    // reader can still take the contents.
    const auto cursor = stream.GetPos();
    EXPECT_FALSE(array.Load(chunk, stream, kType, 1));
    EXPECT_EQ(stream.GetPos(), cursor);
    EXPECT_EQ(array.GetCount(), 0u);
}

TEST_F(RZRefResourceArrayTest, ASelfReferenceBecomesNoneAndResolvesToNothing)
{
    Node* a = Make(1);
    Node* b = Make(2);
    // Four kinds of reference: to the owner itself, to another node, to the owner's CRC under a
    // different type, and to a CRC nobody has. Only the first is a self-reference, since type and
    // CRC must both match.
    ASSERT_TRUE(ReadRefs(a->GetRefArray(), {{kType, 1}, {kType, 2}, {kType + 1, 1}, {kType, 99}}, kType, 1));
    RZRefResourceArray& refs = a->GetRefArray();
    EXPECT_EQ(refs.GetRecord(0).muiCRC, RZRefResource::kNone);
    EXPECT_EQ(refs.GetRecord(2).muiCRC, 1u);

    a->ResolveCRC(0);
    EXPECT_EQ(refs.GetRecord(0).mpTarget, nullptr);
    EXPECT_EQ(refs.GetRecord(1).mpTarget, b);
    EXPECT_EQ(refs.GetRecord(3).mpTarget, nullptr);
    // Resolving takes one reference on the target, and UnresolveCRC below gives it back.
    EXPECT_EQ(b->GetRefCount(), 1);
    // The flag says that resolution was tried, not that it found something: records 0 and 3 carry
    // it with a null target. Check mpTarget before using it.
    for (unsigned int i = 0; i < 4; ++i)
        EXPECT_NE(refs.GetRecord(i).muiFlags & RZRefResource::kFlagResolved, 0);

    a->UnresolveCRC();
    EXPECT_EQ(b->GetRefCount(), 0);
    EXPECT_EQ(refs.GetRecord(1).mpTarget, nullptr);
    EXPECT_EQ(refs.GetRecord(1).muiFlags & RZRefResource::kFlagResolved, 0);
    // The CRC is kept: the array resolves again.
    a->ResolveCRC(0);
    EXPECT_EQ(refs.GetRecord(1).mpTarget, b);
}

TEST_F(RZRefResourceArrayTest, ChainAndDiamondLoadEverythingOnceAndUnloadToZero)
{
    // The expected load counts equal the number of loaded holders. In the diamond, node 4 is
    // reached through 2 and through 3, so it counts 2.
    struct Case {
        const char* name;
        unsigned int count;
        std::vector<std::pair<unsigned, unsigned>> edges;
        std::vector<int32_t> loads;
    };
    const std::vector<Case> cases = {
        {"chain", 3, {{1, 2}, {2, 3}}, {1, 1, 1}},
        {"diamond", 4, {{1, 2}, {1, 3}, {2, 4}, {3, 4}}, {1, 1, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Node*> nodes = Graph(c.count, c.edges);
        // A self reference stands in for a holder outside the graph. It is in no node's array, so
        // the test must unload it itself.
        RZRefResource outside = nodes[0]->GetSelfRef();
        EXPECT_EQ(Load(outside), 1);
        for (unsigned int i = 0; i < c.count; ++i) {
            EXPECT_TRUE(nodes[i]->Resident()) << i;
            EXPECT_EQ(nodes[i]->Loads(), c.loads[i]) << i;
            EXPECT_EQ(nodes[i]->Cycles(), 0) << i;
            // Called once per node, even for node 4 of the diamond with its two loads: the hook
            // follows the first load and not the count.
            EXPECT_EQ(nodes[i]->miSpecificLoads, 1) << i;
            EXPECT_NE(nodes[i]->GetRefArray().GetFlags() & RZRefResourceArray::kFlagLoadSettled, 0) << i;
        }
        EXPECT_TRUE(nodes[0]->IsResLoaded(true));
        // A second load only counts.
        RZRefResource second = nodes[0]->GetSelfRef();
        EXPECT_EQ(Load(second), 0);
        EXPECT_EQ(nodes[0]->Loads(), 2);
        // The count goes from 2 to 1, so nothing is passed down and the far end of the graph stays
        // loaded.
        Unload(second);
        EXPECT_TRUE(nodes[c.count - 1]->Resident());

        Unload(outside);
        for (unsigned int i = 0; i < c.count; ++i) {
            EXPECT_FALSE(nodes[i]->Resident()) << i;
            EXPECT_EQ(nodes[i]->Loads(), 0) << i;
            // Matches the single load call: the hook runs when the last load goes, not at each
            // decrement.
            EXPECT_EQ(nodes[i]->miSpecificUnloads, 1) << i;
            EXPECT_EQ(nodes[i]->GetRefArray().GetFlags() & RZRefResourceArray::kFlagLoadSettled, 0) << i;
        }
        EXPECT_FALSE(nodes[0]->IsResLoaded(true));
        // The next case makes nodes with the same CRCs while these stay in mNodes. TearDown
        // unresolves them a second time, so UnresolveCRC has to bear being repeated.
        for (Node* node : nodes)
            node->UnresolveCRC();
    }
}

TEST_F(RZRefResourceArrayTest, ACycleHeldOnlyByItselfIsReleasedWithTheOutsideReference)
{
    std::vector<Node*> nodes = Graph(2, {{1, 2}, {2, 1}});
    Node* a = nodes[0];
    Node* b = nodes[1];
    RZRefResource outside = a->GetSelfRef();
    EXPECT_EQ(Load(outside), 1);
    // One load comes from outside and one from b's reference back to a. Only the second belongs to
    // the cycle, hence 2 loads but 1 cycle.
    EXPECT_EQ(a->Loads(), 2);
    EXPECT_EQ(a->Cycles(), 1);
    EXPECT_EQ(b->Loads(), 1);
    EXPECT_EQ(b->Cycles(), 1);
    EXPECT_TRUE(a->Resident());
    EXPECT_TRUE(b->Resident());
    // The query ends on the cycle.
    EXPECT_TRUE(a->IsResLoaded(true));
    EXPECT_TRUE(b->IsResLoaded(true));

    // Without the outside hold, a has one load left and a cycle count of 1. Load count and cycle
    // count are equal, so nothing but the cycle holds it and both nodes can go. Plain counting
    // would stop at 1 and keep them forever.
    Unload(outside);
    EXPECT_EQ(a->Loads(), 0);
    EXPECT_EQ(a->Cycles(), 0);
    EXPECT_EQ(b->Loads(), 0);
    EXPECT_EQ(b->Cycles(), 0);
    EXPECT_FALSE(a->Resident());
    EXPECT_FALSE(b->Resident());
    // All flags are back to zero, including the settled one, so that the next load starts from a
    // clean state.
    EXPECT_EQ(a->GetRefArray().GetFlags(), 0);
    EXPECT_EQ(b->GetRefArray().GetFlags(), 0);

    // Loaded again, the cycle is counted again and released again.
    EXPECT_EQ(Load(outside), 1);
    EXPECT_EQ(a->Cycles(), 1);
    Unload(outside);
    EXPECT_FALSE(a->Resident());
    EXPECT_FALSE(b->Resident());
}

TEST_F(RZRefResourceArrayTest, ACycleHeldFromOutsideStaysUntilThatHoldGoes)
{
    std::vector<Node*> nodes = Graph(2, {{1, 2}, {2, 1}});
    Node* a = nodes[0];
    Node* b = nodes[1];
    RZRefResource toA = a->GetSelfRef();
    RZRefResource toB = b->GetSelfRef();
    Load(toA);
    // b is already in through a, so this load only raises its count to 2: one from a and one from
    // outside.
    EXPECT_EQ(Load(toB), 0);
    EXPECT_EQ(b->Loads(), 2);

    // a keeps the one load from b, and b still has its own outside hold. The cycle must not be
    // released here although a has no outside holder of its own any more.
    Unload(toA);
    EXPECT_TRUE(a->Resident());
    EXPECT_TRUE(b->Resident());
    EXPECT_EQ(a->Loads(), 1);
    EXPECT_EQ(b->Loads(), 2);

    // Now the loads that remain all come from the cycle, and both nodes go together.
    Unload(toB);
    EXPECT_FALSE(a->Resident());
    EXPECT_FALSE(b->Resident());
    EXPECT_EQ(a->Loads(), 0);
    EXPECT_EQ(b->Loads(), 0);
}

TEST_F(RZRefResourceArrayTest, WithoutTheRecursiveFlagOnlyTheResourceItselfLoads)
{
    std::vector<Node*> nodes = Graph(2, {{1, 2}});
    Node* a = nodes[0];
    Node* b = nodes[1];
    // Cleared before the load, and left clear for the unload, so that neither direction walks the
    // edges. The reference itself stays resolved.
    a->ClearFlags(RZResource::kFlagRecursiveLoad);
    RZRefResource outside = a->GetSelfRef();
    EXPECT_EQ(Load(outside), 1);
    EXPECT_TRUE(a->Resident());
    EXPECT_FALSE(b->Resident());
    EXPECT_EQ(b->Loads(), 0);
    // The hook for specific sub-resources belongs to the recursive part and is skipped along with
    // it.
    EXPECT_EQ(a->miSpecificLoads, 0);

    Unload(outside);
    EXPECT_FALSE(a->Resident());
    EXPECT_EQ(b->Loads(), 0);
    EXPECT_EQ(a->miSpecificUnloads, 0);
}

TEST_F(RZRefResourceArrayTest, TheQueryAnswersFalseForDataNotYetIn)
{
    std::vector<Node*> nodes = Graph(3, {{1, 2}, {2, 3}, {3, 1}});
    RZRefResource outside = nodes[0]->GetSelfRef();
    EXPECT_FALSE(nodes[0]->GetRefArray().IsSubResourcesLoaded(outside));
    Load(outside);
    EXPECT_TRUE(nodes[0]->GetRefArray().IsSubResourcesLoaded(outside));
    // Acts as if the data of the farthest node had not arrived yet. The query from node 1 has to
    // follow two edges to notice it, and must still end on the cycle.
    nodes[2]->ClearFlags(RZResource::kFlagLoaded);
    EXPECT_FALSE(nodes[0]->GetRefArray().IsSubResourcesLoaded(outside));
    // Put back before the unload, so that the release sees the state the load had left.
    nodes[2]->SetFlags(RZResource::kFlagLoaded);
    Unload(outside);
    EXPECT_FALSE(nodes[0]->Resident());
    EXPECT_FALSE(nodes[2]->Resident());
}

TEST_F(RZRefResourceArrayTest, AChainDeeperThanTheStackIsCutAndStaysBalanced)
{
    // Must be more than kStackSize for the chain to be cut, and at most twice that for the second
    // load from the middle to reach the last node.
    constexpr unsigned int kCount = 100;
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (unsigned int i = 1; i < kCount; ++i)
        edges.emplace_back(i, i + 1);
    std::vector<Node*> nodes = Graph(kCount, edges);
    RZRefResource outside = nodes[0]->GetSelfRef();
    EXPECT_EQ(Load(outside), 1);
    EXPECT_EQ(RZRefResourceArray::GetStackDepth(), 0);
    for (unsigned int i = 0; i < kCount; ++i) {
        // Node i is reached at depth i, so exactly the first kStackSize nodes load. The first node
        // beyond gets no count at all, not a half-finished one.
        const bool reached = i < static_cast<unsigned int>(RZRefResourceArray::kStackSize);
        EXPECT_EQ(nodes[i]->Resident(), reached) << i;
        EXPECT_EQ(nodes[i]->Loads(), reached ? 1 : 0) << i;
        EXPECT_EQ(nodes[i]->Cycles(), 0) << i;
    }
    // Loaded from where it was cut, the rest of the chain is walked.
    RZRefResource middle = nodes[RZRefResourceArray::kStackSize]->GetSelfRef();
    Load(middle);
    EXPECT_TRUE(nodes[kCount - 1]->Resident());

    // This walk is cut at the same depth as the load was, so it does not take away the count that
    // middle holds on the next node. The second unload then brings the rest to zero.
    Unload(outside);
    Unload(middle);
    for (unsigned int i = 0; i < kCount; ++i) {
        EXPECT_FALSE(nodes[i]->Resident()) << i;
        EXPECT_EQ(nodes[i]->Loads(), 0) << i;
    }
}

TEST_F(RZRefResourceArrayTest, AnUnmatchedUnloadChangesNothing)
{
    std::vector<Node*> nodes = Graph(2, {{1, 2}});
    RZRefResource toB = nodes[1]->GetSelfRef();
    Load(toB);
    RZRefResource toA = nodes[0]->GetSelfRef();
    // Node 1 was never loaded. If this unload were passed on along its edge, it would take away
    // the load that toB holds on node 2.
    Unload(toA);
    EXPECT_EQ(nodes[0]->Loads(), 0);
    EXPECT_EQ(nodes[1]->Loads(), 1);
    EXPECT_TRUE(nodes[1]->Resident());
    // One reference comes from node 1's resolved array and one from the side of toB; the unmatched
    // unload may touch neither.
    EXPECT_EQ(nodes[1]->GetRefCount(), 2);
    Unload(toB);
    EXPECT_FALSE(nodes[1]->Resident());
}

// A game object's shared array: resolved references hold it, a load adds a
// user, the last user unresolves it and the last hold frees it.
TEST_F(RZRefResourceArrayTest, AnObjectArrayIsUsedWhileLoadedAndFreedWithItsLastHold)
{
    std::vector<Node*> nodes = Graph(2, {});
    // A new object starts with one user and one hold, both belonging to its creator.
    RZRefResourceArrayRef* object = RZRefResourceArrayRef::Create();
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(ReadRefs(object->GetArray(), {{kType, 2}}, RZRefResource::kTypeGameObj, 77));
    object->GetArray().ResolveCRC();
    // Node 1 references the object, as its resolution would (one hold).
    ASSERT_TRUE(ReadRefs(nodes[0]->GetRefArray(), {{RZRefResource::kTypeGameObj, 77}}, kType, 1));
    RZRefResource& toObject = nodes[0]->GetRefArray().GetRecord(0);
    // The record is filled in by hand, so the hold has to be taken by hand too. UnresolveCRC at
    // the end of the test gives it back.
    toObject.muiFlags |= RZRefResource::kFlagResolved;
    toObject.mpTarget = object;
    object->AddHold();

    RZRefResource outside = nodes[0]->GetSelfRef();
    Load(outside);
    // The load adds one user and one hold. Users are the creator and the load; holds are those two
    // and the record in node 1.
    EXPECT_EQ(object->GetUsers(), 2);
    EXPECT_EQ(object->GetHolds(), 3);
    // The load passes through the object's array to node 2, although node 1 has no direct
    // reference to it.
    EXPECT_TRUE(nodes[1]->Resident());
    EXPECT_TRUE(nodes[0]->IsResLoaded(true));

    Unload(outside);
    EXPECT_EQ(object->GetUsers(), 1);
    EXPECT_EQ(object->GetHolds(), 2);
    EXPECT_FALSE(nodes[1]->Resident());

    // Drops the creator's share. No user is left, so the array lets go of node 2 at once, while
    // node 1's record still keeps the object itself alive.
    object->ReleaseRef();
    EXPECT_EQ(nodes[1]->GetRefCount(), 0);
    // Releases the last hold and with it the object, so the object pointer must not be used after
    // this.
    nodes[0]->UnresolveCRC();
}

TEST_F(RZRefResourceArrayTest, DeferredRequestsHoldTheirTargetUntilCarriedOut)
{
    std::vector<Node*> nodes = Graph(2, {{1, 2}});
    RZRefResourceProcessRequestThread& thread = mpMgr->GetRefResRequestThread();
    RZRefResource outside = nodes[0]->GetSelfRef();
    // Compared relative to this value, because only the change made by the queue matters here.
    const int32_t held = nodes[0]->GetRefCount();
    EXPECT_TRUE(RZRefResourceArray::RequestLoad(outside, kPriority));
    EXPECT_EQ(thread.GetQueueCount(), 1u);
    // A queued request keeps its target alive, since the target could otherwise be freed before
    // its turn comes.
    EXPECT_EQ(nodes[0]->GetRefCount(), held + 1);
    EXPECT_FALSE(nodes[0]->Resident());

    RZRefResourceArray::RequestUnload(outside);
    EXPECT_EQ(thread.GetQueueCount(), 2u);
    // Init was not called in this test, so the requests wait until they are carried out here.
    // After both calls the load and the unload have cancelled out and the queue's references are
    // returned.
    EXPECT_EQ(thread.ProcessResRefRequest(), 1);
    EXPECT_EQ(thread.ProcessResRefRequest(), 0);
    EXPECT_EQ(nodes[0]->GetRefCount(), held);
    EXPECT_FALSE(nodes[0]->Resident());
    EXPECT_FALSE(nodes[1]->Resident());
    EXPECT_EQ(nodes[1]->Loads(), 0);
}

TEST_F(RZRefResourceArrayTest, TheThreadCarriesOutRequestsAndStopDrainsTheRest)
{
    std::vector<Node*> nodes = Graph(2, {{1, 2}});
    RZRefResourceProcessRequestThread& thread = mpMgr->GetRefResRequestThread();
    // Starts the background work, so from here until the stops below the nodes may be changed by
    // another thread.
    ASSERT_TRUE(mpMgr->Init());
    RZRefResource outside = nodes[0]->GetSelfRef();
    RZRefResourceArray::RequestLoad(outside, kPriority);
    // Names node 2, whose own array is empty. It undoes only what node 2 refers to, so node 1's
    // record still points to node 2 afterwards.
    thread.PushUnresolveRequest(nodes[1]->GetSelfRef());
    // Both workers are stopped before the checks. That makes reading the nodes from this thread
    // sound and ensures that no request is still waiting.
    mpMgr->StopRefResRequestThread();
    mpMgr->GetDiscardableLoader().Stop();
    EXPECT_EQ(thread.GetQueueCount(), 0u);
    EXPECT_TRUE(nodes[0]->Resident());
    EXPECT_TRUE(nodes[1]->Resident());
    EXPECT_EQ(nodes[0]->GetRefArray().GetRecord(0).mpTarget, nodes[1]);
    // Balances the load the thread carried out; immediate and deferred requests share the same
    // counts.
    nodes[0]->GetRefArray().RequestUnloadImmediate(outside);
    EXPECT_FALSE(nodes[1]->Resident());
}

} // namespace

} // namespace RZRefResourceArrayTest_cpp
