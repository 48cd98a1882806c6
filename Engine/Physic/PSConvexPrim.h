// Base of the convex shapes: a core shape grown by a margin, described by
// its support mapping, as the convex pair algorithms need it.
#pragma once

#include "Engine/Physic/PSShape.h"

class BUMatrix3;

class PSConvexPrim : public PSShape {
public:
    // The margin that grows the core of every convex shape but the sphere.
    static constexpr float kCollisionMargin = 0.04f;

    using PSShape::PSShape;

    virtual float GetMargin() const = 0;
    // The core's farthest point along dir, in the shape's local frame.
    virtual BUVector3 GetSupportVertexWithoutMargin(const BUVector3& dir) const = 0;

    // The farthest point of the whole shape along dir (core plus margin); a
    // direction of no length is taken as (-1, -1, -1).
    BUVector3 GetSupportVertexNonVirtual(const BUVector3& dir) const;

protected:
    // The pair test of a sphere, swept sphere or box receiver: the shape of
    // the lower kind runs it (swapped when that is the other shape), a hull
    // always runs its own, and planes and shapeless kinds meet nothing.
    static bool CheckConvexPair(PSConvexPrim* receiver, PSShape* other, PSCheckColPrimVsPrim& info);

    // Below this squared length a support direction is replaced.
    static constexpr float kTinyDirectionSq = 1e-4f;

    // dir made unit; a direction of no length is taken as (-1, -1, -1).
    static BUVector3 MarginDirection(const BUVector3& dir);
    // dir made unit, or (1, 0, 0) when it is too short to have a direction.
    static BUVector3 SupportDirection(const BUVector3& dir);
    // out = the diagonal tensor about the shape's centre shifted by the
    // parallel-axis terms to a reference point at -offset from the centre.
    static void ShiftInertia(BUMatrix3& out, const BUVector3& diagonal, float mass, const BUVector3& offset);
    // Inertia diagonal of a solid box of the given full dimensions.
    static BUVector3 BoxInertiaDiagonal(const BUVector3& dimensions, float mass);
    // The box extents of the shape placed by m: e_i = sum_j |R_j,i| h_j.
    static BUVector3 RotatedExtents(const BUMatrix& m, const BUVector3& halfExtents);
};
