/*
 * Keeps the world triangles under a shadow across frames in two levels, so that they are not
 * gathered anew while the shadow stays within the spheres they were built for. VerifyCache
 * discards what no longer fits, and GenerateCache has to follow it to refill the levels.
 * IsTriangleValid decides whether a single triangle can receive the shadow.
 */
#include "Engine/Graphics/Shadows/GRProjCachedShadowsMgrBC.h"

#include <cmath>

#include "Engine/Graphics/GRGraphicsMgr.h"

namespace {

constexpr uint32_t kLow16 = 0xFFFF;

// Whether the sphere inner lies inside outer.
bool Contains(const BUSphere& outer, const BUSphere& inner)
{
    // Strict, so a sphere does not contain another of equal radius, even at the same centre.
    // Radius 5 holds radius 3 only while the centres are less than 2 apart.
    const float room = outer.mRadius - inner.mRadius;
    return room >= 0.0f && (outer.mCenter - inner.mCenter).Length() < room;
}

// Whether any octree the cache was built from has gone.
bool HasStaleOctree(const GRProjShadowCache& cache, const GRGraphicsMgr& graphics)
{
    for (uint32_t i = 0; i < cache.musOctreeHandleCount; ++i) {
        if (graphics.GetOctree(cache.mpOctreeHandles[i]) == nullptr)
            return true;
    }
    return false;
}

} // namespace

void GRProjCachedShadowsMgrBC::ProcessCache(GRProjShadowCache* cache, const BUSphere& sphere,
                                            const GR3dObjShadowCasterInfos* infos, float factor)
{
    VerifyCache(cache, sphere, factor);
    GenerateCache(cache, infos);
}

void GRProjCachedShadowsMgrBC::VerifyCache(GRProjShadowCache* cache, const BUSphere& sphere, float factor)
{
    const GRGraphicsMgr* graphics = gpGraphicsMgrPtr;
    const uint16_t frame = static_cast<uint16_t>((graphics ? graphics->GetFrameCounter() : 0) & kLow16);
    const bool built = (cache->musFlags & (GRProjShadowCache::kFlagL1Built | GRProjShadowCache::kFlagL2Built)) != 0;
    // A built cache is checked once a frame; one with neither level built is checked on each call.
    if (built && cache->musVerifyStamp == frame)
        return;
    cache->musVerifyStamp = frame;
    // A shadow that left the second level's sphere has left the first's.
    bool l2Invalid = !Contains(cache->mL2Sphere, sphere);
    bool l1Invalid = l2Invalid || cache->mL1Sphere.mRadius < sphere.mRadius ||
                     (cache->mL1Sphere.mCenter - sphere.mCenter).Length() >= cache->mL1Sphere.mRadius - sphere.mRadius;
    if (graphics) {
        const uint16_t registrations = static_cast<uint16_t>(graphics->GetOctreeRegistrationCounter() & kLow16);
        // The handles are walked only when the registration counter has moved, which spares the
        // lookup in most frames.
        if (registrations != cache->musRegistrationStamp && HasStaleOctree(*cache, *graphics))
            l2Invalid = l1Invalid = true;
        cache->musRegistrationStamp = registrations;
    }
    if (cache->musAge < kMaxAge)
        ++cache->musAge;
    // Age drops only the second level: l1Invalid is already settled, so the first level stays in
    // use.
    if (cache->musAge >= kMaxAge)
        l2Invalid = true;
    if (l2Invalid) {
        cache->FreeL2();
        cache->mL2Sphere = BUSphere(sphere.mCenter, sphere.mRadius * factor);
    }
    if (l1Invalid) {
        cache->musAge = 0;
        cache->musFlags &= ~GRProjShadowCache::kFlagL1Built;
        // Zero counts also keep the receiver pass from drawing the old triangles.
        cache->muiL1TriCount = cache->muiL1VtxCount = 0;
        cache->mL1Sphere = BUSphere(sphere.mCenter, sphere.mRadius * kL1Margin);
    }
}

bool GRProjCachedShadowsMgrBC::IsTriangleValid(const GRProjShadowCacheL2Vtx* a, const GRProjShadowCacheL2Vtx* b,
                                               const GRProjShadowCacheL2Vtx* c, bool twoSided,
                                               const BUVector3& direction, bool* facing)
{
    // A clip bit shared by all three corners means the triangle lies wholly outside that side.
    // This return leaves facing unwritten.
    if (a->muiClipCode & b->muiClipCode & c->muiClipCode & GRProjShadowClip::kAll)
        return false;
    const float area = (b->u - a->u) * (c->v - b->v) - (c->u - b->u) * (b->v - a->v);
    *facing = area <= kFacingArea;
    if (!twoSided && !*facing)
        return false;
    const BUVector3 pa(a->x, a->y, a->z);
    const BUVector3 n = (pa - BUVector3(b->x, b->y, b->z)) ^ (pa - BUVector3(c->x, c->y, c->z));
    const float lengthSq = n.LengthSq();
    // Corners that coincide or lie in a line give almost no normal, so no angle could be judged.
    if (lengthSq <= kMinNormalLengthSq)
        return false;
    // Scaling the limit by the normal's length avoids normalising it. Triangles nearly edge-on to
    // the direction fail; direction must be a unit vector for the limit to be a cosine.
    return std::fabs(n.Dot(direction)) >= kMinFacingCos * std::sqrt(lengthSq);
}
