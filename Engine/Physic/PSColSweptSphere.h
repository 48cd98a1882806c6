// Swept sphere (capsule): a segment along the local Y axis from -halfHeight
// to +halfHeight grown by radius. The local values are as built; radius,
// halfHeight and halfAxis are the world-scale ones of the last PrecalcData.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSConvexPrim.h"

class PSColBox;

class PSColSweptSphere : public PSConvexPrim {
    BU_DECLARE_POOL(PSColSweptSphere, 16)

public:
    static constexpr float kDefaultHalfHeight = 0.1f;

    PSColSweptSphere();

    void CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const override;
    void PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise) override;
    bool CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info) override;
    unsigned CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts) override;
    bool TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction) override;
    bool TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out) override;
    PSShape* Copy(PSShape* target, void* storage) const override;
    float GetMargin() const override { return kCollisionMargin; }
    BUVector3 GetSupportVertexWithoutMargin(const BUVector3& dir) const override;

    void CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const;

    // Pair tests with the shapes of the other kinds.
    bool CheckCollisionRB(PSColSweptSphere* other, PSCheckColPrimVsPrim& info);
    bool CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info);

    float radius = 0.0f;
    float halfHeight = kDefaultHalfHeight;
    // World vector from the centre to the upper end of the segment.
    BUVector3 halfAxis{0.0f, 0.0f, 0.0f};
    float localRadius = 0.0f;
    float localHalfHeight = kDefaultHalfHeight;
};
