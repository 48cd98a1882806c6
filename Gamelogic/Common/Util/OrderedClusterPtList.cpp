/*
 * Sorts a point set by distance from one reference point, then grows a cluster greedily along that
 * order. Sorting happens once in the constructor; GetBiggestCluster only walks the sorted entries,
 * so it can be called again with other availability flags. Entries hold indices rather than
 * positions, so both calls need the same point array.
 */
#include "Gamelogic/Common/Util/OrderedClusterPtList.h"

#include <algorithm>

#include "Gamelogic/Common/Util/Cluster.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

OrderedClusterPtList::OrderedClusterPtList(const BXVector3* points, unsigned int n, unsigned int reference)
{
    // Points past the capacity are dropped by index, before any distance is known, so a near point
    // at index 64 is still left out.
    const unsigned int count = std::min(n, kuiCapacity);
    for (unsigned int i = 0; i < count; ++i)
        mEntries.PushBack({(points[i] - points[reference]).SquaredLength(), i});
    ArrayUtil::Sort(mEntries, [](const Entry& a, const Entry& b) { return a.mfSquaredDistance < b.mfSquaredDistance; });
}

namespace {

bool BoxWiderThan(const BXVector3& low, const BXVector3& high, float squaredRadius)
{
    const BXVector3 extent = high - low;
    return extent.x * extent.x > squaredRadius || extent.y * extent.y > squaredRadius ||
           extent.z * extent.z > squaredRadius;
}

} // namespace

void OrderedClusterPtList::GetBiggestCluster(const BXVector3* points, const bool* available, float radius,
                                             Cluster& out) const
{
    out = Cluster();
    if (mEntries.IsEmpty())
        return;
    const float squaredRadius = radius * radius;
    // The seed joins without a look at available; only the later points are filtered by it.
    const uint32_t seed = mEntries[0].muiPoint;
    out.muiCount = 1;
    out.mauiMembers[0] = seed;
    BXVector3 low = points[seed];
    BXVector3 high = points[seed];
    for (unsigned int i = 1; i < mEntries.GetCount(); ++i) {
        const Entry& entry = mEntries[i];
        // Entries are in rising distance, so the first one beyond the radius ends the search.
        if (entry.mfSquaredDistance > squaredRadius)
            break;
        if (!available[entry.muiPoint])
            continue;
        // The box before this point decides: the last point taken may widen it
        // past the radius.
        if (BoxWiderThan(low, high, squaredRadius) || out.muiCount >= Cluster::kuiMaxMembers)
            break;
        const BXVector3& p = points[entry.muiPoint];
        out.mauiMembers[out.muiCount++] = entry.muiPoint;
        low = BXVector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = BXVector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    // The centre is the middle of the box, not the mean: members at x 0, 0 and 3 give 1.5.
    out.mCentre = low + (high - low) * 0.5f;
}
