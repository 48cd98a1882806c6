// The work a query does for each collision map the world's map tree
// reaches: the map's own query with the callback's request. The ray
// callbacks keep the running fraction across maps; the first-contact ones
// stop the walk at the first map that reports a hit.
#pragma once

#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Math/BUDynCollideCallback.h"
#include "Engine/Physic/PSCollisionMap.h"

struct PSGetPrimInVolume;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct TestArcCircleCollisionIn;
struct TestArcCircleCollisionOutputData;

class PSGetPrimitivesInSphereCallback : public BUDynCollideCallback<PSCollisionMap> {
public:
    explicit PSGetPrimitivesInSphereCallback(PSGetPrimInVolume& request) : mRequest(request) {}
    bool Process(const BUDbvtNode<PSCollisionMap>* leaf) override
    {
        leaf->mpObject->GetPrimitivesInSphere(mRequest);
        return true;
    }

private:
    PSGetPrimInVolume& mRequest;
};

// Ray callbacks: Radius chooses the map query, FirstContact whether the
// walk stops after a map with a hit.
template <bool Radius, bool FirstContact>
class PSRaycastCallback : public BUDynCollideCallback<PSCollisionMap> {
public:
    PSRaycastCallback(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction)
        : mIn(in), mOut(out), mFraction(fraction)
    {
    }
    bool Process(const BUDbvtNode<PSCollisionMap>* leaf) override
    {
        PSCollisionMap* map = leaf->mpObject;
        const bool hit = Radius ? map->CheckRayIntersectionWithRadius(mIn, mOut, mFraction)
                                : map->CheckRayIntersectionNoRadius(mIn, mOut, mFraction);
        mbHit = mbHit || hit;
        return !(FirstContact && hit);
    }
    bool Hit() const { return mbHit; }

private:
    const PSRayIntersectIn& mIn;
    PSRayIntersectOut& mOut;
    float& mFraction;
    bool mbHit = false;
};

using PSRaycastNoRadiusCallback = PSRaycastCallback<false, false>;
using PSRaycastWithRadiusCallback = PSRaycastCallback<true, false>;
using PSRaycastReturnFirstContactNoRadiusCallback = PSRaycastCallback<false, true>;
using PSRaycastReturnFirstContactWithRadiusCallback = PSRaycastCallback<true, true>;

// The arc query of each map reached; the output keeps the nearest touch.
class PSArcIntersectionCallback : public BUDynCollideCallback<PSCollisionMap> {
public:
    PSArcIntersectionCallback(const TestArcCircleCollisionIn& arc, TestArcCircleCollisionOutputData& output)
        : mArc(arc), mOutput(output)
    {}
    bool Process(const BUDbvtNode<PSCollisionMap>* leaf) override
    {
        mbHit = leaf->mpObject->TestArcCircleCollision(mArc, mOutput) || mbHit;
        return true;
    }
    bool Hit() const { return mbHit; }

private:
    const TestArcCircleCollisionIn& mArc;
    TestArcCircleCollisionOutputData& mOutput;
    bool mbHit = false;
};
