// Swept sphere (capsule): a segment along the local Y axis from -halfHeight
// to +halfHeight grown by radius. The local values are as built; radius,
// halfHeight and halfAxis are the world-scale ones of the last PrecalcData.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSConvexPrim.h"

class PSColBox;
class BUVector3;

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

    // Squared distance between the line p0 + t (p1 - p0) and the box, with
    // the t of the nearest line point and the nearest box point in box
    // coordinates.
    static float SqrDistance(const BUVector3& p0, const BUVector3& p1, const PSColBox& box, float& lineParam,
                             BUVector3& boxPoint);
    // Squared distance from p to the box, with the nearest box point in box coordinates.
    static float SqrDistancePt(const BUVector3& p, const PSColBox& box, BUVector3& boxPoint);

    float radius = 0.0f;
    float halfHeight = kDefaultHalfHeight;
    // World vector from the centre to the upper end of the segment.
    BUVector3 halfAxis{0.0f, 0.0f, 0.0f};
    float localRadius = 0.0f;
    float localHalfHeight = kDefaultHalfHeight;

private:
    // The cases of the line-box distance, in box coordinates with every
    // direction component made non-negative: pnt enters as the line's origin
    // and leaves as the nearest box point.
    struct LineBoxQuery {
        float pnt[3];
        float dir[3];
        float extent[3];
        float sqrDist;
        float lineParam;
    };
    static void Face(int i0, int i1, int i2, LineBoxQuery& q, const float (&pmE)[3]);
    // The part of Face where the nearest box point lies on the edge of face
    // i0 along axis f, at -extent on axis o (or at the corner beyond it).
    static float FaceEdgeTmp(int i0, int f, int o, const LineBoxQuery& q, const float (&pmE)[3], const float (&ppE)[3]);
    static void FaceEdge(int i0, int f, int o, LineBoxQuery& q, const float (&pmE)[3], const float (&ppE)[3]);
    static void CaseNoZeros(LineBoxQuery& q);
    static void Case0(int i0, int i1, int i2, LineBoxQuery& q);
    static void Case0Side(int a, int b, LineBoxQuery& q);
    static void Case00(int i0, int i1, int i2, LineBoxQuery& q);
    static void Case000(LineBoxQuery& q);
    // Clamps pnt[i] to the box and adds the squared excess.
    static void ClampAxis(int i, LineBoxQuery& q);
};
