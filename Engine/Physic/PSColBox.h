// Oriented box: localHalfExtents as built, halfExtents at world scale after
// PrecalcData, and the inverse world transform the box tests work in.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSConvexPrim.h"

class PSColBox : public PSConvexPrim {
    BU_DECLARE_POOL(PSColBox, 16)

public:
    // Copies never get a half extent below this.
    static constexpr float kMinHalfExtent = 0.05f;

    PSColBox();

    void CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const override;
    void PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise) override;
    bool CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info) override;
    unsigned CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts) override;
    bool TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction) override;
    bool TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out) override;
    bool TestArcIntersection(const TestArcCircleCollisionIn& arc, float& angle, BUVector3& point) override;
    PSShape* Copy(PSShape* target, void* storage) const override;
    float GetMargin() const override { return kCollisionMargin; }
    BUVector3 GetSupportVertexWithoutMargin(const BUVector3& dir) const override;

    // A bar more than five times longer than both its other sides gets the
    // inertia of a cube of its length.
    void CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const;

    // Pair test with another box.
    bool CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info);

    BUMatrix invWorldTransform;
    BUVector3 halfExtents{0.0f, 0.0f, 0.0f};
    BUVector3 localHalfExtents{0.0f, 0.0f, 0.0f};
};
