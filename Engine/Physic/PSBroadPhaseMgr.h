// Sweep and prune over quantised integer boxes. Each axis keeps the end
// points of every box sorted in one edge array; a pair is made or dropped
// when an end point crosses another box's end point while the two boxes
// overlap on the other axes. Overlap on an axis is decided from edge
// indices. Handle 0 is a sentinel whose edges bound every axis.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSBroadPhaseHandle.h"
#include "Engine/Physic/PSRayIntersectResults.h"

class BUSphere;
class PSCollidable;
class PSObjColPrim;
class PSOverlappingPairCache;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct PSSphereCastIn;
struct TestArcCircleCollisionIn;

class PSBroadPhaseMgr {
public:
    static constexpr uint32_t kMaxHandles = 4001;
    static constexpr uint32_t kNoHandle = 0xFFFFFFFF;
    static constexpr float kWorldHalfSize = 5000.0f;
    // Position of the sentinel's maximum edge, above every quantised value.
    static constexpr uint32_t kSentinelMaxPosition = 0x7FFFFFFF;
    // Largest quantised coordinate before the end flag is added.
    static constexpr uint32_t kQuantizedMax = 0x7FFFFFFE;
    static constexpr uint32_t kMinFlag = 0;
    static constexpr uint32_t kMaxFlag = 1;

    struct Edge {
        // Even for a minimum, odd for a maximum.
        uint32_t position;
        uint32_t handle;
    };

    PSBroadPhaseMgr();
    ~PSBroadPhaseMgr();
    PSBroadPhaseMgr(const PSBroadPhaseMgr&) = delete;
    PSBroadPhaseMgr& operator=(const PSBroadPhaseMgr&) = delete;

    // Null when every handle is in use.
    PSBroadPhaseHandle* CreateHandle(const BUVector3& min, const BUVector3& max, PSCollidable* client);
    // The new handle's index, or kNoHandle.
    uint32_t AddHandle(const BUVector3& min, const BUVector3& max, PSCollidable* client);
    void DestroyHandle(PSBroadPhaseHandle* handle);
    void UpdateAabb(PSBroadPhaseHandle* handle, const BUVector3& min, const BUVector3& max);
    void UpdateAabbUint32(PSBroadPhaseHandle* handle, const uint32_t* min, const uint32_t* max);
    // Writes the three quantised coordinates of a world point; endFlag is
    // kMinFlag or kMaxFlag. Points outside the world box clamp to its faces.
    void Quantize(uint32_t* out, const BUVector3& point, uint32_t endFlag) const;

    void SortMinDownAndUpdate(uint32_t axis, uint32_t edge) { SortMinDown(axis, edge, true); }
    void SortMaxDownAndUpdate(uint32_t axis, uint32_t edge) { SortMaxDown(axis, edge, true); }
    void SortMinUpAndUpdate(uint32_t axis, uint32_t edge);
    void SortMaxUpAndUpdate(uint32_t axis, uint32_t edge);

    // Marks with 1 in visited every handle whose box overlaps the quantised
    // query box. first/last are per axis the first edge at or above the query
    // minimum and the last edge at or below its maximum; lowest and highest
    // come back as the range of marked indices.
    void CheckForVisitedHandles(uint8_t* visited, const uint32_t* first, const uint32_t* last, const uint32_t* qmin,
                                const uint32_t* qmax, uint32_t& lowest, uint32_t& highest) const;
    // The first and last edge indices of a quantised query box on one axis.
    void FindQueryEdges(uint32_t axis, uint32_t qmin, uint32_t qmax, uint32_t& first, uint32_t& last) const;

    // Engine message to a ray's requester for each object hit, with flag
    // kFlagNotifyObjects: a PSRayIntersectionOut.
    static constexpr unsigned kMsgRayObjectHit = 119;
    // Queries grow their boxes by these.
    static constexpr float kRayBoxMargin = 1.0f;
    static constexpr float kSphereCastBoxMargin = 1.0f;
    static constexpr float kArcBoxMargin = 0.0001f;

    // The ray against the bodies whose boxes the segment, grown by its
    // radius + kRayBoxMargin, overlaps: a hit nearer than fraction lowers
    // it, names the owner in out and sets result to RAY_HIT_OBJECT. With
    // the first-contact flag a body's hit ends the search; with the notify
    // flag every hit is told to the requester and the next body is tested
    // against the whole ray again.
    void ExecuteAABBRayCast(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                            const BUSphere& raySphere, RayIntersectResults_e& result) const;
    // The arc against the bodies near its circle: a touch nearer the centre
    // than best replaces it and point. True when any did.
    bool ExecuteAABBArcCollision(const TestArcCircleCollisionIn& arc, float& best, BUVector3& point) const;
    // The number of objects the sphere touches (a group's bodies count
    // once); the requester is told of each.
    unsigned ExecuteAABBSphereCast(const PSSphereCastIn& request) const;

    // After a primitive's flags or masks changed: the contacts of the pairs
    // of handle that the primitive at index (of the body using it) may no
    // longer make are dropped, and every environment contact of that index
    // of the handle's bodies. Nothing for a null primitive.
    void RefreshPhysicManifolds(PSBroadPhaseHandle* handle, unsigned index, PSObjColPrim* prim);
    PSOverlappingPairCache* GetPairCache() const { return mpPairCache; }
    PSBroadPhaseHandle* GetHandle(uint32_t index) const { return &mpHandles[index]; }
    const Edge* GetEdges(uint32_t axis) const { return mpEdges[axis]; }
    uint32_t GetHandleCount() const { return muiHandleCount; }
    uint32_t GetHighestHandleIndex() const { return muiHighestHandle; }

private:
    void SortMinDown(uint32_t axis, uint32_t edge, bool updatePairs);
    void SortMaxDown(uint32_t axis, uint32_t edge, bool updatePairs);
    // Moves an owner's edge index on an axis by delta.
    void ShiftEdgeIndex(const Edge& edge, uint32_t axis, int delta);
    bool OverlapsOnOtherAxes(uint32_t axis, const PSBroadPhaseHandle& a, const PSBroadPhaseHandle& b) const;
    void AddPairIfOverlapping(uint32_t axis, uint32_t a, uint32_t b);
    void RemovePairIfOverlapping(uint32_t axis, uint32_t a, uint32_t b);
    // Whether a handle's box overlaps the query edges on the two axes other than
    // axis.
    bool PassesQueryAxes(uint32_t axis, uint32_t handle, const uint32_t* first, const uint32_t* last) const;

    PSBroadPhaseHandle* mpHandles = nullptr;
    PSOverlappingPairCache* mpPairCache = nullptr;
    Edge* mpEdges[3] = {nullptr, nullptr, nullptr};
    uint32_t muiMaxHandles = kMaxHandles;
    uint32_t muiHandleCount = 0;
    uint32_t muiFirstFreeHandle = 1;
    uint32_t muiHighestHandle = 0;
    BUVector3 mWorldMin{-kWorldHalfSize, -kWorldHalfSize, -kWorldHalfSize};
    BUVector3 mWorldMax{kWorldHalfSize, kWorldHalfSize, kWorldHalfSize};
    float mafScale[3] = {0.0f, 0.0f, 0.0f};
};
