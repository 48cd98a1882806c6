// Convex hull shape over a definition in the loaded collision data (shared,
// not owned). Scale in the local matrix stays in the world transform.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Physic/PSConvexPrim.h"

struct CMConvexHullDef;

class PSColConvexHull : public PSConvexPrim {
    BU_DECLARE_POOL(PSColConvexHull, 16)

public:
    // The inner radius a hull gets with its definition.
    static constexpr float kHullInnerRadius = 0.05f;

    PSColConvexHull();

    void CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const override;
    void GetOabb(BUBox& out) const override;
    void PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise) override;
    bool CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info) override;
    unsigned CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts) override;
    bool TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction) override;
    bool TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out) override;
    bool TestArcIntersection(const TestArcCircleCollisionIn& arc, float& distance, BUVector3& point) override;
    PSShape* Copy(PSShape* target, void* storage) const override;
    float GetMargin() const override { return kCollisionMargin; }
    BUVector3 GetSupportVertexWithoutMargin(const BUVector3& dir) const override;

    BUVector3 GetSupportVertexWithMargin(const BUVector3& dir, float margin) const;
    // Takes the definition's stored radius as bounding radius.
    void SetHullDef(CMConvexHullDef* def);
    // Bounding radius from the definition's box half extents.
    void InitVerticesData();
    // The box formula on the definition's box, without the bar rule.
    void CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const;

    // Every pair with a hull: this hull against a convex shape placed by
    // otherTransform.
    bool CheckCollisionRB(PSConvexPrim* other, const BUMatrix& otherTransform, PSCheckColPrimVsPrim& info);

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

private:
    BUVector3 WorldSupport(const BUVector3& dir, float margin) const;

    mutable BUMatrix mInvWorldTransform;
    mutable bool mbInverseStale = false;

public:
    CMConvexHullDef* hullDef = nullptr;
    float hullSpare = 0.0f;
    // Byte size of the definition's variable arrays, set by the loader.
    uint32_t hullDataSize = 0;
};
