// Animation graphs: records entered in a hash sized from the prime list and
// found by their key.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Resources/RZAnimGraph.h"
#include "RZModelTestFixture.h"
#include "support/writer/AnimWriter.h"

namespace RZAnimGraphTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kGraph = 0x6A9;

class RZAnimGraphTest : public RZModelTest {
protected:
    // A failed load is recorded without stopping, so the result may be null and callers assert on
    // it before use.
    RZAnimGraph* Load(const ResourceRecord& record)
    {
        EXPECT_TRUE(LoadLibrary(kChunkAnimGraphLibrary, {record}));
        return Find<RZAnimGraph>(CM_RESOURCE_ANIM_GRAPH, kGraph);
    }
};

TEST(RZAnimGraphBuckets, TheBucketCountIsTheFirstPrimeNotBelowTheRecordCount)
{
    // An empty graph still gets 7 buckets, and 509 is the ceiling: 600 records share 509 buckets,
    // so chains have to be expected.
    const std::array<std::array<uint32_t, 2>, 6> cases = {{{0, 7}, {7, 7}, {8, 11}, {20, 23}, {509, 509}, {600, 509}}};
    for (const auto& [count, buckets] : cases)
        EXPECT_EQ(RZAnimGraph::BucketCountFor(count), buckets) << count;
}

TEST_F(RZAnimGraphTest, RecordsAreFoundByKeyAcrossSharedBuckets)
{
    // Each key leaves remainder 5 when divided by 23, the bucket count for 20 records, so taking
    // keys by remainder puts them in one chain. Key 6 leaves another remainder and is absent.
    std::vector<std::array<uint32_t, 4>> records;
    for (uint32_t i = 0; i < 20; ++i)
        records.push_back({i * 23 + 5, i, i * 2, i * 3});
    RZAnimGraph* graph = Load(AnimGraphRecord(kGraph, records));
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetCount(), 20u);
    EXPECT_EQ(graph->GetBucketCount(), 23u);
    for (uint32_t i = 0; i < 20; ++i) {
        const RZAnimGraph::Record* record = graph->Find(i * 23 + 5);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(record->mauiWords[3], i * 3);
    }
    EXPECT_EQ(graph->Find(6), nullptr);
}

TEST_F(RZAnimGraphTest, ACountThePayloadDoesNotHoldLeavesTheGraphEmpty)
{
    ResourceRecord record = AnimGraphRecord(kGraph, {{1, 2, 3, 4}});
    ChunkWriter data(CM_SUBCHUNK_ANIM_GRAPH_DATA);
    // The count claims 0x10000000 records while one follows. At 16 bytes a record the claimed size
    // is 2^32, which wraps to 0 in 32 bits, so a size check done in 32 bits would miss it.
    data.U32(0x10000000).U32(1).U32(2).U32(3).U32(4);
    record.classData = data;
    RZAnimGraph* graph = Load(record);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetCount(), 0u);
    EXPECT_EQ(graph->Find(1), nullptr);
}

} // namespace

} // namespace RZAnimGraphTest_cpp
