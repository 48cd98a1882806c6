// The world triangles one projected shadow falls on, in two levels: the
// second holds what lies inside a generous sphere around the shadow (rebuilt
// when the shadow leaves it, when a world octree it used goes away, or after
// 1,000 verifications), the first the part of it inside the shadow's
// current volume, ready to draw. Kept in the object's advanced record.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Graphics/3ds/Render/Shadow/GRRenderProjShadow.h"

class GROctreeObjInstance;
class GROctreePrim;

// A second-level vertex: clip code, where it was stored in each level, its
// world position and shadow-texture coordinates.
struct GRProjShadowCacheL2Vtx {
    static constexpr uint16_t kNotStored = 0xFFFF;

    uint32_t muiClipCode;
    uint16_t musL2Index;
    uint16_t musL1Index;
    float x, y, z;
    float u, v;
};
static_assert(sizeof(GRProjShadowCacheL2Vtx) == 28, "second-level vertices are 28 bytes");

// Clip-code bits: a triangle whose three vertices share one lies wholly
// outside one plane.
namespace GRProjShadowClip {
// Shadow-texture coordinates (u, v, w).
constexpr uint32_t kUAbove = 0x1000000, kUBelow = 0x2000000, kVAbove = 0x4000000, kVBelow = 0x8000000,
                   kWAbove = 0x10000000, kWBelow = 0x20000000;
// Clip coordinates (x, y, z, w).
constexpr uint32_t kXLeft = 0x1000000, kXRight = 0x2000000, kYBottom = 0x4000000, kYTop = 0x8000000,
                   kZFar = 0x10000000, kZNear = 0x20000000;
constexpr uint32_t kAll = 0x3F000000;
} // namespace GRProjShadowClip

struct GRProjShadowCache {
    static constexpr uint16_t kFlagL1Built = 0x1;
    static constexpr uint16_t kFlagL2Built = 0x2;
    static constexpr uint32_t kMaxOctrees = 64;
    static constexpr uint32_t kHandleRound = 4;

    GRProjShadowCache() = default;
    ~GRProjShadowCache();
    GRProjShadowCache(const GRProjShadowCache&) = delete;
    GRProjShadowCache& operator=(const GRProjShadowCache&) = delete;

    // The distinct octrees of the pieces that added triangles (the first 64).
    void InitOctreeHandles(GROctreePrim* const* prims, unsigned int primCount, GROctreeObjInstance* const* instances,
                           unsigned int instanceCount);
    void FreeL2();
    void FreeL1();

    uint16_t musFlags = 0;
    uint16_t musVerifyStamp = 0;
    BUSphere mL1Sphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
    BUSphere mL2Sphere = BUSphere(BUVector3(0.0f, 0.0f, 0.0f), 0.0f);
    uint16_t musAge = 0;
    uint16_t musOctreeHandleCount = 0;
    uint16_t musRegistrationStamp = 0;
    uint32_t* mpOctreeHandles = nullptr;
    uint32_t muiOctreeHandleCapacity = 0;
    // One block: vertices, then 3 indices per triangle.
    GRProjShadowCacheL2Vtx* mpL2Vertices = nullptr;
    uint16_t* mpL2Indices = nullptr;
    uint32_t muiL2TriCount = 0;
    uint32_t muiL2VtxCount = 0;
    // One block of muiL1Capacity bytes: vertices, then indices.
    GRProjShadowCacheL1Vtx* mpL1Vertices = nullptr;
    uint16_t* mpL1Indices = nullptr;
    uint32_t muiL1TriCount = 0;
    uint32_t muiL1VtxCount = 0;
    uint32_t muiL1Capacity = 0;
};
