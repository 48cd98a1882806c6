/*
 * Tests a ray, with or without a radius, against environment triangles and primitive shapes, and
 * keeps the best hit so far. The caller carries fraction, material and normal from one test to the
 * next. fraction is the hit's place along rayVector, 0 at the start and 1 at the end, and a
 * triangle farther than it is refused. A triangle writes its results only after it has passed all
 * its tests, so a refused one leaves the earlier hit as it was.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColPrim.h"
#include "Engine/Physic/PSEnvColPrimInstances.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSShapeScratch.h"
#include "Engine/Physic/PSSphereSweepRecords.h"

namespace {

// A ray this nearly parallel to a triangle's plane passes it.
constexpr float kMinFacing = 1e-6f;
// A radius hit replaces an earlier one this much nearer only by facing the ray more.
constexpr float kRadiusHitSlack = 0.0001f;
constexpr unsigned kSweepStartOverlapResult = 2;

// Attribute, mask and facing rules shared by both triangle tests.
bool TriangleFaces(const PSEnvColTriangle& triangle, const PSRayIntersectIn& ray, float& facing)
{
    if (!PSRequestUtils::MaterialPasses(triangle.attrib, ray.environmentMask))
        return false;
    // Negative when the ray meets the front of the triangle, positive when it comes from behind,
    // which only a two-sided ray or triangle lets through. The value grows with the length of
    // rayVector.
    facing = ray.rayVector.Dot(triangle.data.plane.mNormal);
    return (ray.flags & PSRayIntersectionIn::kFlagTwoSided) != 0 ||
           (triangle.data.flags & PSEnvColTriangleData::kFlagTwoSided) != 0 || facing <= 0.0f;
}

} // namespace

void PSRequestUtils::WriteEnvHit(PSRayIntersectOut& out, const PSEnvColMaterial& material)
{
    // The point and normal of the hit are not touched here; they are the caller's to fill.
    out.primitive = 0xFFFFFFFFu;
    out.collisionFlags = material.collisionFlags;
    out.materialIndex = -1;
    out.environment = 0xFFFFFFFFu;
}

void PSRequestUtils::PlaceRaySphere(PSColSphere& sphere, const PSRayIntersectIn& ray)
{
    sphere.worldTransform.SetIdentity();
    sphere.worldTransform.SetRow(3, ray.start);
    sphere.boundingRadius = ray.radius;
    sphere.innerRadius = ray.radius;
}

bool PSRequestUtils::MaterialPasses(const PSEnvColMaterial* material, uint32_t mask)
{
    // One shared bit is enough, and a mask of 0 lets nothing through.
    return material != nullptr && (material->flags & PSEnvColAttrib::kFlagCollisionOff) == 0 &&
           (material->collisionFlags & mask) != 0;
}

bool PSRequestUtils::CheckRayIntersectionNoRadius(PSEnvColTriangle& triangle, const PSRayIntersectIn& ray,
                                                  PSRayIntersectOut& out, float& fraction,
                                                  PSEnvColMaterial*& material, PSEnvColTriangle*& triangleOut,
                                                  BUVector3& normal)
{
    float d = 0.0f;
    if (!TriangleFaces(triangle, ray, d) || std::fabs(d) < kMinFacing)
        return false;
    const PSEnvColTriangleData& data = triangle.data;
    const float s = data.plane.mNormal.Dot(ray.start) + data.plane.mD;
    const float r = ray.radius;
    float t = 0.0f;
    // Solves for the moment the centre is r away from the plane. With s = 5, r = 1 and d = -8, t
    // is -(5 - 1) / -8 = 0.5. If the start is already nearer to the plane than r, t stays 0 and
    // the hit is at the start itself.
    if (r <= std::fabs(s))
        t = s >= 0.0f ? -(s - r) / d : -(s + r) / d;
    // A negative t means that the ray leads away from the plane.
    if (t < 0.0f || t > fraction)
        return false;
    const BUVector3 p = ray.start + ray.rayVector * t;
    for (const BUPlane& edge : data.edgePlanes) {
        // The edge normals point outwards, so a point up to r beyond an edge still counts as a
        // hit.
        if (edge.mNormal.Dot(p) + edge.mD > r)
            return false;
    }
    // TriangleFaces has already refused a null attrib, so it can be read here.
    if ((ray.environmentExclusionMask & triangle.attrib->collisionFlags) != 0)
        return false;
    fraction = t;
    out.point = p;
    out.normal = d > 0.0f ? -data.plane.mNormal : data.plane.mNormal;
    PSRequestUtils::WriteEnvHit(out, *triangle.attrib);
    material = triangle.attrib;
    triangleOut = &triangle;
    // The plane normal goes back unturned, unlike out.normal, because the radius test takes the
    // facing of the earlier hit from it.
    normal = data.plane.mNormal;
    return true;
}

bool PSRequestUtils::CheckRayIntersectionWithRadius(PSEnvColTriangle& triangle, const PSRayIntersectIn& ray,
                                                    PSRayIntersectOut& out, float& fraction,
                                                    PSEnvColMaterial*& material, PSEnvColTriangle*& triangleOut,
                                                    BUVector3& normal)
{
    float facing = 0.0f;
    if (ray.sphereShape == nullptr || !TriangleFaces(triangle, ray, facing))
        return false;
    PSCheckColIn in;
    in.maxTime = fraction;
    in.direction = ray.rayVector;
    in.offset = BUVector3(0.0f, 0.0f, 0.0f);
    in.wantPoint = 0;
    PSCheckColOut hit;
    const unsigned result = ray.sphereShape->CheckEnvCol(&triangle.data, in, hit);
    if (result == 0 || hit.time > fraction || (ray.environmentExclusionMask & triangle.attrib->collisionFlags) != 0)
        return false;
    const bool nearer = hit.time < fraction - kRadiusHitSlack;
    // Within the slack, the earlier hit stays if it faces the ray more. With fraction 0.5 and a
    // new time of 0.49995, a facing of -0.2 loses to an earlier -0.9. A null material means that
    // there is no earlier hit to compare with.
    if (!nearer && material != nullptr && facing > normal.Dot(ray.rayVector))
        return false;
    const float t = hit.time;
    // Distance from the sphere's centre to the surface along the normal. A sweep that starts in
    // overlap has already sunk in by depth, so radius 0.5 and depth 0.1 leave 0.4.
    const float reach = t == 0.0f && result == kSweepStartOverlapResult ? ray.radius - hit.depth : ray.radius;
    BUVector3 p = ray.start + ray.rayVector * t;
    if ((ray.flags & PSRayIntersectionIn::kFlagSurfacePointWithinSegment) != 0) {
        p -= hit.normal * reach;
        const float lengthSq = ray.rayVector.LengthSq();
        // Place of the surface point along the ray. On a ray 10 long that is stopped head-on at
        // its very end, a radius of 0.5 puts the surface at 10.5, so along is 1.05 and the hit is
        // refused. The zero-length case avoids a division by 0.
        const float along = lengthSq > 0.0f ? (p - ray.start).Dot(ray.rayVector) / lengthSq : 0.0f;
        if (along < 0.0f || along > 1.0f)
            return false;
    } else if (t == 0.0f && (ray.flags & PSRayIntersectionIn::kFlagPushOutStart) != 0) {
        p = ray.start + hit.normal * (hit.depth + ray.radius);
    } else if ((ray.flags & PSRayIntersectionIn::kFlagSurfacePoint) != 0) {
        p -= hit.normal * reach;
    }
    fraction = t;
    out.point = p;
    out.normal = facing > 0.0f ? -triangle.data.plane.mNormal : triangle.data.plane.mNormal;
    PSRequestUtils::WriteEnvHit(out, *triangle.attrib);
    material = triangle.attrib;
    triangleOut = &triangle;
    normal = triangle.data.plane.mNormal;
    return true;
}

namespace {

bool RecordPrimHit(PSShape* shape, const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                   PSEnvColMaterial* attrib, PSEnvColMaterial*& material, BUVector3& normal)
{
    if (!shape->TestColPrimRayIntersection(ray, out, fraction))
        return false;
    PSRequestUtils::WriteEnvHit(out, *attrib);
    // An earlier triangle hit may have left its pointer here, and the hit is now a shape.
    out.triangle = nullptr;
    material = attrib;
    normal = out.normal;
    return true;
}

} // namespace

bool PSRequestUtils::CheckRayIntersectionEnvColPrim(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                                    PSEnvColPrim* const* prims, uint32_t primCount,
                                                    PSEnvColPrimInstances* const* instances, uint32_t instanceCount,
                                                    float& fraction, PSEnvColMaterial*& material, BUVector3& normal)
{
    // With this flag the search ends at the first hit found, even if a later shape lies nearer.
    const bool firstContact = (ray.flags & PSRayIntersectionIn::kFlagFirstContact) != 0;
    bool hit = false;
    for (uint32_t i = 0; i < primCount; ++i) {
        PSEnvColPrim& prim = *prims[i];
        if (prim.shape == nullptr || !MaterialPasses(prim.attrib, ray.environmentMask))
            continue;
        if (RecordPrimHit(prim.shape, ray, out, fraction, prim.attrib, material, normal)) {
            hit = true;
            if (firstContact)
                return true;
        }
    }
    alignas(PSShapeScratch::kAlign) uint8_t scratch[PSShapeScratch::kSize];
    for (uint32_t i = 0; i < instanceCount; ++i) {
        const PSEnvColPrimInstances& instance = *instances[i];
        for (uint32_t k = 0; k < instance.primList->count; ++k) {
            PSEnvColPrim& prim = *instance.primList->prims[k];
            if (prim.shape == nullptr || !MaterialPasses(prim.attrib, ray.environmentMask))
                continue;
            // Instances share one shape, so each test places a copy in the stack buffer, and the
            // original keeps its transform for the next instance.
            PSShape* copy = prim.shape->Copy(nullptr, scratch);
            copy->PrecalcData(nullptr, &instance.placement, prim.shape->worldTransform, false);
            const bool found = RecordPrimHit(copy, ray, out, fraction, prim.attrib, material, normal);
            // The copy lives in the stack buffer, so its destructor is called by hand instead of
            // delete. It has to run before the buffer is used again and before the early return
            // below.
            copy->~PSShape();
            if (found) {
                hit = true;
                if (firstContact)
                    return true;
            }
        }
    }
    return hit;
}
