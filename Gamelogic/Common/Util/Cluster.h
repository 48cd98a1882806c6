#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

// A group of points found by ClusterAnalyzer: indices into the caller's point
// array, in the order they were taken, and the centre of their bounding box.
struct Cluster {
    static constexpr unsigned int kuiMaxMembers = 32;
    // The centre's components while it is unset.
    static constexpr float kfUnset = 3.4028235e38f;

    uint32_t muiCount = 0;
    uint32_t mauiMembers[kuiMaxMembers] = {};
    BXVector3 mCentre = BXVector3(kfUnset, kfUnset, kfUnset);
};
