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
    bool TestArcIntersection(const TestArcCircleCollisionIn& arc, float& distance, BUVector3& point) override;
    PSShape* Copy(PSShape* target, void* storage) const override;
    float GetMargin() const override { return kCollisionMargin; }
    BUVector3 GetSupportVertexWithoutMargin(const BUVector3& dir) const override;

    // A bar more than five times longer than both its other sides gets the
    // inertia of a cube of its length.
    void CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const;

    // One side of a slab of the ray test: keeps the part of [tEnter, tLeave]
    // where denom t >= numer; false when nothing is left. A later entry makes
    // axis the entering one.
    bool Clip(float denom, float numer, float& tEnter, float& tLeave, int axis, int& enterAxis) const;

    // Pair test with another box: a separating-axis test with up to four contacts.
    bool CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info);

    BUVector3 GetCentre() const { return worldTransform.GetRow(3); }
    BUVector3 GetAxis(int i) const { return worldTransform.GetRow(i); }
    // A world point in box coordinates (along the box axes from its centre).
    BUVector3 PointToBox(const BUVector3& p) const;
    // A world direction in box coordinates.
    BUVector3 DirToBox(const BUVector3& d) const;
    // A point in box coordinates back in the world.
    BUVector3 PointFromBox(const BUVector3& b) const;
    // The point of the box nearest to p (p itself inside).
    BUVector3 ClosestPtPointOBB(const BUVector3& p) const;

    // The inverse of worldTransform, worked out on first use after the
    // transform changed: the pair tests never need it, only the environment,
    // ray and soft-body tests do.
    const BUMatrix& GetInvWorldTransform() const
    {
        if (mbInverseStale) {
            InvertTransform(worldTransform, mInvWorldTransform);
            mbInverseStale = false;
        }
        return mInvWorldTransform;
    }
    // After worldTransform was written.
    void InvalidateInverse() { mbInverseStale = true; }

    BUVector3 halfExtents{0.0f, 0.0f, 0.0f};
    BUVector3 localHalfExtents{0.0f, 0.0f, 0.0f};

private:
    mutable BUMatrix mInvWorldTransform;
    mutable bool mbInverseStale = false;
    // The axis the point (box coordinates) is least inside along (x, then y,
    // then z on ties) and how far inside it is.
    int LeastPenetratedAxis(const BUVector3& local, float& inside) const;
    // A point (box coordinates) clamped to the box, or moved out to the face
    // it is least inside of.
    BUVector3 ClampToSurface(const BUVector3& local) const;
    // One contact midway between the closest points of the two edges the axis names.
    bool ReportEdgeContact(const PSColBox& other, const BUVector3& normal, float depth, int edgePair,
                           PSCheckColPrimVsPrim& info) const;
    // Up to four contacts of the incident face clipped by the reference face.
    bool ReportFaceContacts(const PSColBox& other, const BUVector3& normal, int code, PSCheckColPrimVsPrim& info) const;
};
