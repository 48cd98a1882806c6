// Sphere shape: its radius is boundingRadius (innerRadius holds the same);
// the whole sphere is margin around its centre.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSConvexPrim.h"

class PSColBox;
class PSColSweptSphere;
struct PSCheckColIn;
struct PSCheckColOut;
struct PSEnvColTriangleData;

class PSColSphere : public PSConvexPrim {
    BU_DECLARE_POOL(PSColSphere, 16)

public:
    PSColSphere() : PSConvexPrim(COLPRIM_SPHERE) {}

    void CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const override;
    void PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise) override;
    bool CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info) override;
    unsigned CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts) override;
    bool TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction) override;
    bool TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out) override;
    bool TestArcIntersection(const TestArcCircleCollisionIn& arc, float& distance, BUVector3& point) override;
    PSShape* Copy(PSShape* target, void* storage) const override;
    float GetMargin() const override { return boundingRadius; }
    BUVector3 GetSupportVertexWithoutMargin(const BUVector3& dir) const override;
    virtual const BUMatrix& GetWorldTransform() const { return worldTransform; }

    void CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const;
    // Sweeps the sphere along in.direction against a triangle: 0 no contact,
    // 1 touches while moving (time, normal), 2 overlaps at the start (time 0,
    // normal, depth).
    unsigned CheckEnvCol(const PSEnvColTriangleData* triangle, const PSCheckColIn& in, PSCheckColOut& out) const;

    // The ray test of a sphere at centre grown by the ray to reach, whose
    // surface lies at surfaceRadius.
    static bool TestRaySphere(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction,
                              const BUVector3& centre, float reach, float surfaceRadius);
    // The query-sphere test of a sphere at centre of the given radius.
    static bool TestSphereCastSphere(const PSSphereCastIn& in, PSSphereCastOut* out, const BUVector3& centre,
                                     float radius);

    // Pair tests with the shapes of the other kinds.
    bool CheckCollisionRB(PSColSphere* other, PSCheckColPrimVsPrim& info);
    bool CheckCollisionRB(PSColSweptSphere* other, PSCheckColPrimVsPrim& info);
    bool CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info);
};
