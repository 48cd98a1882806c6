// Plane shape: the points p with normal . p + distance = 0, the normal being
// the world transform's Y axis. Planes take part in no narrow-phase test.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSShape.h"

class PSColPlane : public PSShape {
    BU_DECLARE_POOL(PSColPlane, 16)

public:
    PSColPlane() : PSShape(COLPRIM_PLANE) {}

    // The single point at the origin.
    void CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const override;
    void PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise) override;
    bool CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info) override;
    unsigned CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts) override;
    bool TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction) override;
    bool TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out) override;
    // Copies the base fields only: normal and distance come with the next PrecalcData.
    PSShape* Copy(PSShape* target, void* storage) const override;

    BUVector3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
};
