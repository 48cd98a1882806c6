#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

struct Cluster;

// The points of a set ordered by their squared distance from one of them,
// from which the biggest cluster around that point is taken greedily.
class OrderedClusterPtList {
public:
    static constexpr unsigned int kuiCapacity = 64;

    struct Entry {
        float mfSquaredDistance;
        uint32_t muiPoint;
    };

    OrderedClusterPtList() = default;
    // Points [0, n) (at most 64) sorted by squared distance from points[reference].
    OrderedClusterPtList(const BXVector3* points, unsigned int n, unsigned int reference);

    // The first entry's point and the available points that follow it in
    // order, while they are within radius and the box so far is no wider
    // than radius on any axis, up to 32 members.
    void GetBiggestCluster(const BXVector3* points, const bool* available, float radius, Cluster& out) const;

    const StaticArray<Entry, kuiCapacity>& GetEntries() const { return mEntries; }

private:
    StaticArray<Entry, kuiCapacity> mEntries;
};
