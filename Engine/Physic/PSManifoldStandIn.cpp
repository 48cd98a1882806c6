/*
 * Records offered contacts in a fixed array and only counts the notifications.
 */
#include "Engine/Physic/PSManifoldStandIn.h"

bool PSManifold::AddContactPoint(const BUVector3& normal, const BUVector3& pointOnB, float distance, bool swapped,
                                 uint32_t primIndexA, uint32_t primIndexB, PSEnvColTriangle*, bool flag)
{
    // A distance equal to the threshold is still kept, so the default of 0 admits touching and
    // overlapping contacts.
    if (distance > contactBreakingThreshold)
        return false;
    Keep(Point{normal, pointOnB, distance, swapped, primIndexA, primIndexB, flag});
    return true;
}

void PSManifold::SendNoContactResponseNotification(const BUVector3&, const BUVector3&, float, bool, uint32_t,
                                                   uint32_t, PSEnvColTriangle*)
{
    ++notificationCount;
}

// The newest point replaces the last slot once all are taken.
void PSManifold::Keep(const Point& point)
{
    if (pointCount < kMaxPoints)
        ++pointCount;
    // The fourth contact raises the count to 4 and fills slot 3; a fifth overwrites slot 3.
    points[pointCount - 1] = point;
}
