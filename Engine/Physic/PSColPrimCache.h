// The environment near a body, kept between steps: the collision triangles,
// plain primitives and world-space copies of instance primitives inside a
// sphere a little larger than the body. Refilled only when the body's
// sphere leaves the cached one, the mask changes or a collision map left
// the world. A sub-cache filters a parent's triangles for a smaller sphere
// and borrows its primitives.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class PSEnvColPrim;
class PSEnvColPrimInstances;
class PSEnvColTriangle;
struct PSEnvColMaterial;
struct PSRayIntersectIn;
struct PSRayIntersectOut;

class PSColPrimCache {
public:
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;
    // What one fill gathers at most.
    static constexpr uint32_t kMaxTriangles = 5192;
    static constexpr uint32_t kMaxPlainPrims = 512;
    static constexpr uint32_t kMaxInstances = 32;
    // Added to every requested radius, so that small moves keep the cache.
    static constexpr float kMargin = 0.5f;
    // cacheFlags: prims belongs to another cache.
    static constexpr uint32_t kFlagBorrowedPrims = 0x1;
    // Instance copies tracked by preparedMask; later ones are prepared at every use.
    static constexpr uint32_t kPreparedBits = 32;

    PSColPrimCache() = default;
    ~PSColPrimCache();
    PSColPrimCache(const PSColPrimCache&) = delete;
    PSColPrimCache& operator=(const PSColPrimCache&) = delete;

    // Refills around the sphere unless it lies strictly inside the cached
    // sphere with the same mask and no map has left the world since.
    // maskOverride, when given, is the mask of the gathering.
    void Update(const BUVector3& centre, float radius, const uint32_t* maskOverride, uint32_t mask);
    // Update's mask that keeps every cached kind.
    static constexpr uint32_t kAllCacheBits = 0xFFFFFFFFu;
    // The parent's triangles this cache's sphere (set by the caller) touches;
    // the primitives are the parent's.
    void UpdateSubCache(const PSColPrimCache& parent);
    // The next Update refills.
    void Reset();

    // Ray (with or without radius) against the cached triangles then
    // primitives; the nearest triangle hit gives material, triangle and its
    // stored normal. With the notify flag and the environment-only
    // requester only the primitives are tested. True on a hit.
    bool CheckRayIntersection(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                              PSEnvColMaterial*& material, PSEnvColTriangle*& triangle, BUVector3& normal);
    // Thin ray from a fraction of 1; the hit's triangle index is written to out.primitive.
    bool CheckRayIntersectionNoRadius(const PSRayIntersectIn& ray, PSRayIntersectOut& out,
                                      PSEnvColMaterial*& material, PSEnvColTriangle*& triangle, BUVector3& normal);
    // The cached primitives only; instance copies are placed in the world on
    // their first use after a fill.
    bool CheckRayIntersectionWithEnvColPrim(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction);

    // Copy n (counted over every instance copy) is in world space when it returns.
    void PrepareInstanceCopy(uint32_t n);

    // Filled since the last collision map left the world: an older fill may
    // list triangles and primitives of a map that is gone, so it counts as
    // empty until refilled.
    bool IsValid() const;
    void SetExtraRadius(float radius)
    {
        extraRadius = radius;
        Reset();
    }

    PSEnvColPrim** prims = nullptr;
    PSEnvColTriangle** triangles = nullptr;
    uint32_t triangleCount = kInvalid;
    uint32_t instanceCount = kInvalid;
    uint32_t plainCount = kInvalid;
    uint32_t triangleCapacity = 0;
    uint32_t blockBytes = 0;
    uint8_t* block = nullptr;
    uint32_t preparedMask = 0;
    uint32_t filterMask = 0;
    uint32_t cacheFlags = 0;
    BUVector3 sphereCentre{0.0f, 0.0f, 0.0f};
    float sphereRadius = 0.0f;
    uint32_t mapStamp = 0;
    float extraRadius = 0.0f;
    // Counts the fills; a sub-cache keeps its parent's count from its last
    // refresh, so a parent refilled since (its triangles and primitives
    // gone) is seen.
    uint32_t fillCount = 0;
    uint32_t parentFillCount = 0;

private:
    void FillColPrims(PSEnvColPrimInstances* const* instances, PSEnvColPrim* const* plain, uint32_t instanceListCount);
    void FreeBlock();
    // The cached triangles with the test the ray's radius chooses; writeIndex
    // puts the hit triangle's position into out.primitive.
    bool TestTriangles(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                       PSEnvColMaterial*& material, PSEnvColTriangle*& triangle, BUVector3& normal, bool writeIndex);
    // Room for count triangle pointers; false (cache invalid) when it cannot be had.
    bool SizeTriangles(uint32_t count);
    void Invalidate();

    // What FreeBlock destroys: the copies in this cache's own block.
    uint32_t muiBlockPlain = 0;
    uint32_t muiBlockCopies = 0;
};
