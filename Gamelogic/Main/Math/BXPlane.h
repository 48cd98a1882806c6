#pragma once

#include "BaseUtils/Math/BUPlane.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// The game's plane: an engine BUPlane, the points p with normal . p + d = 0.
// It starts with a zero normal and d unset.
class BXPlane : public BUPlane {
public:
    BXPlane() { mNormal = BXVector3::sZero; }

    BXVector3 GetNormal() const { return mNormal; }

    // The plane through point with the normal as given (not normalised).
    void FromPointNormal(const BXVector3& point, const BXVector3& normal);
    // True when the segment from a to b meets the plane (ends included);
    // out, when given, receives the crossing. A segment within 1e-4 of
    // parallel (for a unit normal) never meets it.
    bool IntersectSegment(const BXVector3& a, const BXVector3& b, BXVector3* out) const;
};
