/*
 * Passes the contacts found by a pair test on to the manifold in the query; without a manifold,
 * nothing is reported.
 */
#include "Engine/Physic/PSCheckColPrimVsPrim.h"

#include "Engine/Physic/PSManifold.h"

float PSCheckColPrimVsPrim::Threshold() const
{
    return manifold != nullptr ? manifold->GetContactBreakingThreshold() : 0.0f;
}

bool PSCheckColPrimVsPrim::Report(const BUVector3& normal, const BUVector3& pointOnOther, float distance) const
{
    if (manifold == nullptr)
        return false;
    if (contactResponse)
        return manifold->AddContactPoint(normal, pointOnOther, distance, swapped, primIndexA, primIndexB, nullptr,
                                         true);
    // A touch counts as taken whatever the notification does; the branch above returns the
    // manifold's own answer.
    manifold->SendNoContactResponseNotification(normal, pointOnOther, distance, swapped, primIndexA, primIndexB,
                                                nullptr);
    return true;
}
