#pragma once

#include <cstdint>

#include "Gamelogic/Common/Util/Cluster.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Groups a small set of points (at most 63) into compact clusters: the
// biggest group of still unused points around one of them, again and again,
// until the groups get smaller than asked or the result array is full.
class ClusterAnalyzer {
public:
    // Points at which Analyze refuses to work.
    static constexpr unsigned int kuiMaxPoints = 64;

    explicit ClusterAnalyzer(unsigned int capacity);
    virtual ~ClusterAnalyzer();
    ClusterAnalyzer(const ClusterAnalyzer&) = delete;
    ClusterAnalyzer& operator=(const ClusterAnalyzer&) = delete;

    // Replaces the results; with 64 points or more the previous results stay.
    void Analyze(const BXVector3* points, unsigned int n, float radius, unsigned int minCount);

    unsigned int GetCapacity() const { return muiCapacity; }
    unsigned int GetCount() const { return muiCount; }
    const Cluster* GetClusters() const { return mpClusters; }

private:
    unsigned int muiCapacity;
    unsigned int muiCount = 0;
    Cluster* mpClusters;
};
