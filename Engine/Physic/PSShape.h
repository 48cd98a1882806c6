// Base of every collision shape: its kind, world transform and two radii,
// the virtual tests the narrow phase runs on it, and the static segment and
// triangle routines the shape tests share.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Physic/CMColPrimTypes.h"

class BUBox;
class BUFrame;
class PSEnvColTriangle;
struct PSCheckColPrimVsPrim;
struct PSColTestContactInfo;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct PSSphereCastIn;
struct PSSphereCastOut;
struct PSSphereSphereColIn;
struct PSSphereVectorColIn;
struct PSSphereVectorColOut;
struct TestArcCircleCollisionIn;

class PSShape {
public:
    explicit PSShape(CMColPrimTypes_e kind);
    virtual ~PSShape() = default;
    PSShape(const PSShape&) = delete;
    PSShape& operator=(const PSShape&) = delete;

    // The shape's box placed by m (callers pass worldTransform).
    virtual void CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const = 0;
    // The oriented box in local space; only the hull has one and the others leave
    // out unchanged.
    virtual void GetOabb(BUBox& out) const;
    // Refreshes the world data from the frame, the body matrix (optional)
    // and the local matrix: world = local x frame x body.
    virtual void PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise) = 0;
    virtual bool CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info) = 0;
    // The number of contacts written into the caller's array (room for
    // kMaxEnvContacts).
    virtual unsigned CheckEnvColRB(PSEnvColTriangle* triangle, float threshold, PSColTestContactInfo* contacts) = 0;
    // fraction is in and out: a hit nearer than it lowers it and fills out.
    virtual bool TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction) = 0;
    virtual bool TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out) = 0;
    virtual bool TestArcIntersection(const TestArcCircleCollisionIn& arc, float& angle, BUVector3& point);
    // A copy with the defaults of its kind, its kind's data and then the base
    // fields; made in storage, or in a pool slot when storage is null. Null
    // when no slot can be had. The first argument is not used.
    virtual PSShape* Copy(PSShape* target, void* storage) const = 0;

    CMColPrimTypes_e GetKind() const { return static_cast<CMColPrimTypes_e>(kind & kKindMask); }

    // Squared distance from p to the segment a b; t, when given, receives the
    // parameter of the nearest point a + t (b - a).
    static float PointSegmentDistanceSq(float* t, const BUVector3& p, const BUVector3& a, const BUVector3& b);
    // Squared distance between the segments p0 p1 and q0 q1, with the
    // parameters of the nearest points when s and t are given.
    static float SegmentSegmentDistanceSq(float* s, float* t, const BUVector3& p0, const BUVector3& p1,
                                          const BUVector3& q0, const BUVector3& q1);
    // True when the line through p along d passes through the triangle a b c
    // seen with its winding (one-sided); edges count as inside.
    static bool IntersectLineTriangle(const BUVector3& p, const BUVector3& d, const BUVector3& a, const BUVector3& b,
                                      const BUVector3& c);
    // True when p + d t' meets the triangle at 0 <= t' <= t; t then becomes t'.
    static bool IntersectLineSegmentTriangle(const BUVector3& p, const BUVector3& d, const BUVector3& a,
                                             const BUVector3& b, const BUVector3& c, float& t);

    // Moving sphere against a point, a line and a segment: PSSphereSweepResult
    // bits. The segment test takes the line test's result and time when
    // knownResult is not 0.
    static unsigned CheckSphereSphereCol(const PSSphereSphereColIn& in, float& time);
    static unsigned CheckSphereVectorCol(const PSSphereVectorColIn& in, float& time);
    static unsigned CheckSphereSegmentCol(const PSSphereVectorColIn& in, PSSphereVectorColOut& out,
                                          unsigned knownResult, float knownTime);

    static constexpr unsigned kMaxEnvContacts = 8;

    uint32_t kind;
    BUMatrix worldTransform;
    float boundingRadius = 0.0f;
    float innerRadius = 0.0f;

protected:
    static constexpr uint32_t kKindMask = 0xFF;

    // frame x body, or the frame alone; a missing frame counts as the identity.
    static void CombineFrameAndBody(BUMatrix& out, const BUFrame* frame, const BUMatrix* body);
    // Orthonormalises unless an axis the process divides by has no length.
    static void NormalizeAxes(BUMatrix& m);
    // The inverse of m: by transposing its rotation when m moves rigidly (its
    // axes orthonormal to within rounding, its last column 0, 0, 0, 1), else
    // by a full inversion.
    static void InvertTransform(const BUMatrix& m, BUMatrix& out);
    void CopyBaseFrom(const PSShape& source);
};
