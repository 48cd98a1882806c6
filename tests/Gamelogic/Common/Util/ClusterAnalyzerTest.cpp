// Point clustering on small point sets: the greedy choice of the biggest
// cluster, the ties, the stopping rules and the 32-member bound.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Multithread/MTThreadMgr.h"
#include "Gamelogic/Common/Util/ClusterAnalyzer.h"
#include "Gamelogic/Common/Util/OrderedClusterPtList.h"

namespace ClusterAnalyzerTest_cpp {

namespace {

// Runs ClusterAnalyzer on hand-made points and compares the clusters, their order and their count
// with results worked out by hand. The analysis borrows memory from the thread's work buffer, so
// the fixture sets one up when the thread has none, notes its fill level before the test and
// checks after it that the level is the same. Member lists are compared sorted, except where a
// test looks at the seed, which stands first.
class ClusterAnalyzerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        mbOwnScratch = scratch.GetSize() == 0;
        if (mbOwnScratch)
            scratch.Init(1u << 18);
        muiUsedBefore = scratch.GetUsed();
    }

    void TearDown() override
    {
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        // Compared before the Release below, while the buffer still holds the level the test left.
        EXPECT_EQ(scratch.GetUsed(), muiUsedBefore) << "Analyze gives its scratch back";
        if (mbOwnScratch)
            scratch.Release();
    }

    // Only the first muiCount entries are read. Sorting a copy makes the comparison independent of
    // the order in which members joined and leaves the seed in place in the cluster.
    static std::vector<uint32_t> Members(const Cluster& cluster)
    {
        std::vector<uint32_t> members(cluster.mauiMembers, cluster.mauiMembers + cluster.muiCount);
        std::sort(members.begin(), members.end());
        return members;
    }

    bool mbOwnScratch = false;
    unsigned int muiUsedBefore = 0;
};

TEST_F(ClusterAnalyzerTest, ThreePointsInARowGroupAroundTheMiddleOne)
{
    const BXVector3 points[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Point 0's own list stops at point 2 (4 > 2.25).
    const OrderedClusterPtList first(points, 3, 0);
    const bool available[] = {true, true, true};
    Cluster fromFirst;
    first.GetBiggestCluster(points, available, 1.5f, fromFirst);
    EXPECT_EQ(Members(fromFirst), (std::vector<uint32_t>{0, 1}));

    ClusterAnalyzer analyzer(4);
    // Point 1 has both neighbours at squared distance 1, within 1.5 * 1.5 = 2.25, so its cluster
    // of three beats the pairs of points 0 and 2. Nothing is left for a second cluster, and an
    // empty one is below the minimum of 1.
    analyzer.Analyze(points, 3, 1.5f, 1);
    ASSERT_EQ(analyzer.GetCount(), 1u);
    const Cluster& cluster = analyzer.GetClusters()[0];
    EXPECT_EQ(cluster.mauiMembers[0], 1u) << "seeded by point 1";
    EXPECT_EQ(Members(cluster), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(cluster.mCentre.x, 1.0f);
    EXPECT_FLOAT_EQ(cluster.mCentre.y, 0.0f);
}

TEST_F(ClusterAnalyzerTest, TiesGoToTheLowerSeedAndSmallClustersEndTheAnalysis)
{
    // Two pairs far apart, then two isolated points.
    const BXVector3 points[] = {{10, 0, 0}, {10.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {50, 0, 0}, {-50, 0, 0}};
    ClusterAnalyzer analyzer(8);
    // Both pairs have two members, so seed 0 goes first and seed 2 second. The isolated points
    // give clusters of one, below the minimum of 2, which ends the analysis.
    analyzer.Analyze(points, 6, 1.0f, 2);
    ASSERT_EQ(analyzer.GetCount(), 2u);
    EXPECT_EQ(Members(analyzer.GetClusters()[0]), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Members(analyzer.GetClusters()[1]), (std::vector<uint32_t>{2, 3}));

    // With no minimum the isolated points follow, then empty clusters until
    // the array is full.
    analyzer.Analyze(points, 6, 1.0f, 0);
    // Two pairs, two single points and four empty clusters make 8. The second run starts over: had
    // it appended, entry 2 would be a pair.
    ASSERT_EQ(analyzer.GetCount(), 8u);
    EXPECT_EQ(analyzer.GetClusters()[2].muiCount, 1u);
    EXPECT_EQ(analyzer.GetClusters()[3].muiCount, 1u);
    for (unsigned int i = 4; i < 8; ++i) {
        EXPECT_EQ(analyzer.GetClusters()[i].muiCount, 0u);
        EXPECT_EQ(analyzer.GetClusters()[i].mCentre.x, Cluster::kfUnset);
    }
}

TEST_F(ClusterAnalyzerTest, AClusterHoldsAtMostThirtyTwoPoints)
{
    std::vector<BXVector3> points;
    for (int i = 0; i < 40; ++i)
        points.emplace_back(0.01f * static_cast<float>(i), 0.0f, 0.0f);
    ClusterAnalyzer analyzer(4);
    // The points span 0.39, so each is within the radius of all others and only the bound splits
    // them: 32, then the remaining 8.
    analyzer.Analyze(points.data(), 40, 1.0f, 1);
    ASSERT_EQ(analyzer.GetCount(), 2u);
    EXPECT_EQ(analyzer.GetClusters()[0].muiCount, 32u);
    EXPECT_EQ(analyzer.GetClusters()[1].muiCount, 8u);
    std::vector<uint32_t> all = Members(analyzer.GetClusters()[0]);
    const std::vector<uint32_t> second = Members(analyzer.GetClusters()[1]);
    all.insert(all.end(), second.begin(), second.end());
    std::sort(all.begin(), all.end());
    // On a sorted range, std::unique returns the end only if no value repeats.
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "no point in two clusters";
}

TEST_F(ClusterAnalyzerTest, TooManyPointsLeaveThePreviousResultsAndNoRoomIsSafe)
{
    std::vector<BXVector3> points(64, BXVector3(1, 2, 3));
    ClusterAnalyzer analyzer(2);
    analyzer.Analyze(points.data(), 3, 1.0f, 1);
    ASSERT_EQ(analyzer.GetCount(), 1u);
    // Had the 64 equal points been analysed, they would have filled two clusters of 32; the count
    // of 1 and the size of 3 are still those of the run before.
    analyzer.Analyze(points.data(), 64, 1.0f, 1);
    EXPECT_EQ(analyzer.GetCount(), 1u);
    EXPECT_EQ(analyzer.GetClusters()[0].muiCount, 3u);

    ClusterAnalyzer none(0);
    none.Analyze(points.data(), 10, 1.0f, 0);
    EXPECT_EQ(none.GetCount(), 0u);
    // Unlike too many points, an empty set does replace the old result, with no clusters.
    analyzer.Analyze(points.data(), 0, 1.0f, 1);
    EXPECT_EQ(analyzer.GetCount(), 0u);
}

} // namespace

} // namespace ClusterAnalyzerTest_cpp
