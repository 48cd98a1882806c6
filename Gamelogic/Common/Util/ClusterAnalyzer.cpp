/*
 * Clusters points greedily: each round lets every unused point propose a group, stores the largest
 * and retires its members, so no point lands in two clusters. Results stay in the object's fixed
 * array until the next accepted Analyze call.
 */
#include "Gamelogic/Common/Util/ClusterAnalyzer.h"

#include "Gamelogic/Common/Util/OrderedClusterPtList.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {

constexpr unsigned short kTagResults = 1;

} // namespace

ClusterAnalyzer::ClusterAnalyzer(unsigned int capacity)
    : muiCapacity(capacity),
      mpClusters(AllocUtil::ConstructArray(AllocUtil::NewTable<Cluster>(capacity, MEMALLOCTYPE_OBJECT), capacity))
{
    // Without memory the analyser holds nothing.
    if (mpClusters == nullptr)
        muiCapacity = 0;
}

ClusterAnalyzer::~ClusterAnalyzer()
{
    muiCount = 0;
    AllocUtil::MemFree(mpClusters, kTagResults);
}

void ClusterAnalyzer::Analyze(const BXVector3* points, unsigned int n, float radius, unsigned int minCount)
{
    // Tested before the count is reset, which is what keeps the earlier results when 64 or more
    // points are passed.
    if (n >= kuiMaxPoints)
        return;
    muiCount = 0;
    // Scratch of this call, given back in stack order.
    WorkBuffer<OrderedClusterPtList> lists(n, MEMALLOCTYPE_WORKBUFFER);
    WorkBuffer<bool> available(n, MEMALLOCTYPE_WORKBUFFER);
    if (n != 0 && (lists.Get() == nullptr || available.Get() == nullptr))
        return;
    // One list per starting point is built once and reused, since only the availability flags
    // change between rounds.
    for (unsigned int i = 0; i < n; ++i) {
        lists[i] = OrderedClusterPtList(points, n, i);
        available[i] = true;
    }
    for (;;) {
        Cluster best;
        best.muiCount = 0;
        for (unsigned int i = 0; i < n; ++i) {
            if (!available[i])
                continue;
            Cluster candidate;
            lists[i].GetBiggestCluster(points, available.Get(), radius, candidate);
            // The strict comparison lets the lowest starting index win a tie.
            if (candidate.muiCount > best.muiCount)
                best = candidate;
        }
        for (unsigned int m = 0; m < best.muiCount; ++m)
            available[best.mauiMembers[m]] = false;
        // A full array is noticed only after another search: with capacity 2, a third group is
        // found and dropped.
        if (best.muiCount < minCount || muiCount >= muiCapacity)
            return;
        mpClusters[muiCount++] = best;
    }
}
