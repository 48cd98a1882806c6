/*
 * Locks the nav mesh triangles under registered objects and moves the locks along with them. Calls
 * made off the main thread are posted to the manager's own object, and HandleMessage takes them to
 * the code the main thread uses. Registering measures the object, finds a mesh and triangle for it
 * and spreads locks from there, by distance for a circle and by polygon for a box or zone. A timed
 * refresh drops killed or inactive objects and rebuilds the footprint of those that moved far
 * enough. The locks themselves sit in the triangle records of PathfindingManager's mesh slots.
 */
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"

#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

GameObjHandle PathfindingConflictManager::smhMyHandle = kNoGameObjHandle;

namespace {

using Record = PathfindingConflictRegisteredObject;

constexpr unsigned short kAllocTag = 1;
// Bit of a triangle record's spare byte: queued by a polygon walk.
constexpr uint8_t kQueuedFlag = 0x1;
// Vertices joined by each edge, and the two edges meeting at each vertex.
constexpr uint32_t kEdgeVertices[NMNavMeshTriInfos::kEdgeCount][2] = {{0, 2}, {1, 2}, {0, 1}};
// The inverse of the edge table: vertex 0 occurs in edges 0 and 2, so its row is {0, 2}. Change
// the two together.
constexpr uint32_t kVertexEdges[3][2] = {{0, 2}, {1, 2}, {0, 1}};

bool OnMainThread()
{
    // Without a logic API there is nobody to post to, so the caller counts as the main thread and
    // works directly.
    return gpAPILogic == nullptr || gpAPILogic->IsRunningOnMainThread();
}

void Post(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PathfindingConflictManager::smhMyHandle, nullptr, id, data, size,
                                ENGINE_STATE_CURRENT_PHASE);
}

// The registered nav mesh's slot when the triangle is within it.
NavMeshInformation* SlotWith(NavMeshHandle navMesh, uint32_t triangle)
{
    // Null means the mesh is not registered, the triangle is out of range or the slot has no
    // records, so callers may index mpRecords with the triangle without further tests.
    for (NavMeshInformation& slot : PathfindingManager::smNavMeshes) {
        if (slot.mucRegistered != 0 && slot.mhNavMesh == navMesh)
            return triangle < slot.muiTriCount && slot.mpRecords != nullptr ? &slot : nullptr;
    }
    return nullptr;
}

NavMeshInformation* SlotOf(NavMeshHandle navMesh)
{
    for (NavMeshInformation& slot : PathfindingManager::smNavMeshes) {
        if (slot.mucRegistered != 0 && slot.mhNavMesh == navMesh && slot.mpRecords != nullptr)
            return &slot;
    }
    return nullptr;
}

bool IsNeighbour(const NavMeshInformation& slot, uint32_t tri)
{
    // Any index at or past the count means no triangle across that edge; 0xFFFFFFFF fails the test
    // like the rest.
    return tri < slot.muiTriCount;
}

float HorizontalRadius(const BUBox& box)
{
    // Half the diagonal of the box seen from above, so the circle reaches the corners: half
    // extents 3 and 4 give 5.
    return std::sqrt(box.mHalfExtents.x * box.mHalfExtents.x + box.mHalfExtents.z * box.mHalfExtents.z);
}

BXVector2 Ground(const BUVector3& p) { return BXVector2(p.x, p.z); }

} // namespace

BaseObject* GLInstanciatePathfindingConflictManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PathfindingConflictManager>(args, first, second);
}

PathfindingConflictManager::PathfindingConflictManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The refresh is installed as the state's update: the logic manager
    // drops from its frame walk an object whose state has no update of its
    // own, and the locks are refreshed every frame.
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&PathfindingConflictManager::PostUpdateActive),
               static_cast<TransitionFn>(&PathfindingConflictManager::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void PathfindingConflictManager::Init()
{
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    GLAPIGameObj::AddGroupMask(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kGroupMask);
    // The handle is what Post and SendMessage address, so it must be set before objects can be
    // registered or locks posted from another thread.
    smhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    muiRegisteredCount = 0;
}

uint32_t PathfindingConflictManager::HandleMessage(uint32_t id, void* data)
{
    // The payload is cast by id alone, so a sender must pass exactly the struct that belongs to
    // the id.
    switch (id) {
    case kMsgRegisterObject:
        RegisterObjectImp(*static_cast<const Record*>(data));
        return 1;
    case kMsgUnregisterObject:
        UnregisterObjectImp(*static_cast<const Record*>(data));
        return 1;
    case kMsgLockNode: {
        const auto& lock = *static_cast<const LockNode_MsgData*>(data);
        ApplyLock(lock.mhOwner, lock.mNavMesh, lock.muiTriangle, static_cast<NavMeshTriLockType>(lock.mucType));
        return 1;
    }
    case kMsgUnlockNode: {
        const auto& unlock = *static_cast<const LockNode_MsgData*>(data);
        ApplyUnlock(unlock.mNavMesh, unlock.muiTriangle);
        return 1;
    }
    case kMsgAddFlags:
    case kMsgClearFlags: {
        const auto& flags = *static_cast<const Flags_MsgData*>(data);
        // Flags for an object that is not registered are dropped, yet the message still counts as
        // handled.
        const uint32_t index = GetObjectRegisteredIndex(flags.mhObject);
        if (index == kNoIndex)
            return 1;
        if (id == kMsgAddFlags)
            maRegistered[index].muiFlags |= flags.muiBits;
        else
            maRegistered[index].muiFlags &= ~flags.muiBits;
        return 1;
    }
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void PathfindingConflictManager::RegisterObject(PathfindingConflictRegisteredObject& record)
{
    if (!OnMainThread()) {
        Post(kMsgRegisterObject, &record, sizeof(record));
        return;
    }
    // Even on the main thread registration goes through a message, because the record table
    // belongs to the manager object that receives it.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgRegisterObject, &record);
}

void PathfindingConflictManager::UnregisterObject(PathfindingConflictRegisteredObject& record)
{
    if (!OnMainThread()) {
        Post(kMsgUnregisterObject, &record, sizeof(record));
        return;
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smhMyHandle, nullptr, kMsgUnregisterObject, &record);
}

// Both paths lock and unlock any triangle in range, grouped or not: a lock
// taken on one path is always released by the other.
void PathfindingConflictManager::LockNode(GameObjHandle owner, NavMeshHandle navMesh, uint32_t triangle,
                                          NavMeshTriLockType type)
{
    // The records are reached through the manager's mesh slots, so the main thread can write at
    // once. The spreading code below depends on this: it reads a lock back right after setting it.
    if (OnMainThread()) {
        ApplyLock(owner, navMesh, triangle, type);
        return;
    }
    const LockNode_MsgData data{navMesh, triangle, owner, type};
    Post(kMsgLockNode, &data, sizeof(data));
}

void PathfindingConflictManager::UnlockNode(NavMeshHandle navMesh, uint32_t triangle)
{
    if (OnMainThread()) {
        ApplyUnlock(navMesh, triangle);
        return;
    }
    const LockNode_MsgData data{navMesh, triangle, kNoGameObjHandle, NAVMESH_TRI_LOCK_NONE};
    Post(kMsgUnlockNode, &data, sizeof(data));
}

NavMeshTriLockType PathfindingConflictManager::GetNodeLockedType(NavMeshHandle navMesh, uint32_t triangle)
{
    // An unknown mesh or triangle reports the strongest lock, so a caller sees it as blocked and
    // not as free.
    const NavMeshInformation* slot = SlotWith(navMesh, triangle);
    return slot != nullptr ? static_cast<NavMeshTriLockType>(slot->mpRecords[triangle].mucLockType)
                           : NAVMESH_TRI_LOCK_ZONE;
}

GameObjHandle PathfindingConflictManager::GetNodeLockOwner(NavMeshHandle navMesh, uint32_t triangle)
{
    const NavMeshInformation* slot = SlotWith(navMesh, triangle);
    return slot != nullptr ? slot->mpRecords[triangle].mhLockOwner : kNoGameObjHandle;
}

void PathfindingConflictManager::ApplyLock(GameObjHandle owner, NavMeshHandle navMesh, uint32_t triangle,
                                           NavMeshTriLockType type)
{
    NavMeshInformation* slot = SlotWith(navMesh, triangle);
    // Locks only rise. A circle (2) replaces a path module lock (1) and its owner, while a second
    // circle is ignored and the first owner stays. The replaced lock is not remembered, so its
    // owner has to lock again once the stronger one is gone. A lock of type none does nothing.
    if (slot == nullptr || type <= slot->mpRecords[triangle].mucLockType)
        return;
    slot->mpRecords[triangle].mucLockType = type;
    slot->mpRecords[triangle].mhLockOwner = owner;
}

void PathfindingConflictManager::ApplyUnlock(NavMeshHandle navMesh, uint32_t triangle)
{
    // Clears the lock whoever holds it; neither owner nor type is compared.
    NavMeshInformation* slot = SlotWith(navMesh, triangle);
    if (slot == nullptr)
        return;
    slot->mpRecords[triangle].mucLockType = NAVMESH_TRI_LOCK_NONE;
    slot->mpRecords[triangle].mhLockOwner = kNoGameObjHandle;
}

void PathfindingConflictManager::EnterActive(uint32_t)
{
    mfRefreshTimer = 0.0f;
}

void PathfindingConflictManager::PostUpdateActive(float step)
{
    mfRefreshTimer += step;
    // The time must exceed the period, not just reach it. The reset to zero drops the excess, so
    // the spacing follows the frame steps.
    if (mfRefreshTimer <= kRefreshPeriod)
        return;
    RefreshLockedNode();
    mfRefreshTimer = 0.0f;
}

uint32_t PathfindingConflictManager::GetObjectRegisteredIndex(GameObjHandle object) const
{
    // Live records fill the front of the table without gaps, so the search can stop at the count.
    for (uint32_t i = 0; i < muiRegisteredCount; ++i) {
        if ((maRegistered[i].muiFlags & Record::kFlagInUse) != 0 && maRegistered[i].mhObject == object)
            return i;
    }
    return kNoIndex;
}

void PathfindingConflictManager::ReadSphere(const PathfindingConflictRegisteredObject& record, BXVector3& centre,
                                            float& radius)
{
    // Works on a local copy because RebuildFootprint passes the record's own centre as the output.
    // If the API is absent, the old centre comes back with radius 0, which the refresh takes as
    // not moved.
    BUVector3 c(record.mCentre);
    radius = 0.0f;
    if (GLAPIGameObj::GetType(record.mhObject, nullptr) == GAMEOBJ_ZONE) {
        if (gpAPIZone != nullptr)
            gpAPIZone->GetBSphere(record.mhObject, nullptr, &c, &radius);
    } else if (gpAPI3dObj != nullptr) {
        gpAPI3dObj->GetBSphere(record.mhObject, nullptr, &c, &radius);
    }
    centre = c;
}

void PathfindingConflictManager::RebuildFootprint(PathfindingConflictRegisteredObject& record)
{
    float sphereRadius = 0.0f;
    ReadSphere(record, record.mCentre, sphereRadius);
    // A zone keeps its sphere radius unscaled and applies the factor to the search height. Other
    // objects scale the radius and take the height from the box. Callers must release the old
    // locks first, because the locking below may change the record's mesh.
    if (GLAPIGameObj::GetType(record.mhObject, nullptr) == GAMEOBJ_ZONE) {
        record.mfRadius = sphereRadius;
        LockNodeByObject(record, record.mfRadius * record.mfRadiusFactor);
        return;
    }
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->CalculateBoundingBox(record.mhObject, nullptr, record.mBox);
    record.mfRadius = record.mfRadiusFactor * HorizontalRadius(record.mBox);
    LockNodeByObject(record, record.mBox.mHalfExtents.y);
}

void PathfindingConflictManager::RegisterObjectImp(const PathfindingConflictRegisteredObject& record)
{
    const uint32_t index = GetObjectRegisteredIndex(record.mhObject);
    // Registering twice refreshes the footprint of the stored record. The shape, factor and flags
    // in the new record are not taken over.
    if (index != kNoIndex) {
        UnlockNodeByObject(maRegistered[index]);
        RebuildFootprint(maRegistered[index]);
        return;
    }
    // A full table drops the request without telling the caller.
    if (muiRegisteredCount >= kMaxObjects)
        return;
    Record& slot = maRegistered[muiRegisteredCount++];
    slot = record;
    slot.muiFlags |= Record::kFlagInUse;
    if (GLAPIGameObj::GetType(slot.mhObject, nullptr) == GAMEOBJ_ZONE) {
        RebuildFootprint(slot);
        return;
    }
    // The box in the object's own frame: measured with the object put at the
    // origin unturned, then put back.
    BUVector3 right, up, at, position;
    // The pose has to be read before the object is moved, as it is the only copy to restore from.
    GLAPIGameObj::GetPos(slot.mhObject, nullptr, &right, &up, &at, &position);
    slot.mCentre = position;
    const BUVector3 originUp(0.0f, 1.0f, 0.0f);
    const BUVector3 originAt(0.0f, 0.0f, 1.0f);
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(slot.mhObject, nullptr, &originUp, &originAt, &origin);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->CalculateBoundingBox(slot.mhObject, nullptr, slot.mBox);
    // The pose must be back before locking, because the box shape reads the object's axes and
    // position again to place its corners.
    GLAPIGameObj::SetPos(slot.mhObject, nullptr, &up, &at, &position);
    slot.mfRadius = slot.mfRadiusFactor * HorizontalRadius(slot.mBox);
    LockNodeByObject(slot, slot.mBox.mHalfExtents.y);
}

void PathfindingConflictManager::UnregisterObjectImp(const PathfindingConflictRegisteredObject& record)
{
    const uint32_t index = GetObjectRegisteredIndex(record.mhObject);
    if (index == kNoIndex)
        return;
    // Must come before the slot is overwritten, as it needs the record's mesh to find the locks.
    UnlockNodeByObject(maRegistered[index]);
    const uint32_t last = --muiRegisteredCount;
    // Fills the hole with the last record. With five registered, removing index 1 copies slot 4
    // into slot 1 and leaves four. Indices therefore do not survive an unregister; look them up
    // again by handle.
    maRegistered[index] = maRegistered[last];
    maRegistered[last].muiFlags &= ~Record::kFlagInUse;
}

void PathfindingConflictManager::LockNodeByObject(PathfindingConflictRegisteredObject& record, float halfHeight)
{
    const float reach = kProjectionHeights * halfHeight;
    // The mesh the object was last on is tried first, with its last triangle passed along, so an
    // object that stays on one mesh skips the scan of all slots.
    if (record.mNavMesh.IsValid()) {
        const uint32_t tri = PathfindingManager::FindNavMeshTriIdxFromPoint(record.mNavMesh, record.mCentre,
                                                                            record.muiTriangle, reach, reach,
                                                                            nullptr, nullptr);
        if (tri != PathfindingManager::kNoTriangle) {
            record.muiTriangle = tri;
            LockNodeByObjectOnNavMesh(record, record.mNavMesh);
            return;
        }
        // Forgetting the mesh matters if the scan below finds none: the record then names no mesh,
        // and a later unlock has nothing to walk.
        record.mNavMesh = NavMeshHandle();
    }
    const bool ownPackage = (record.muiFlags & Record::kFlagOwnPackage) != 0;
    // The first slot in order that yields a triangle wins, even if a later mesh would also fit. A
    // record flagged for its own package passes over the meshes of other packages.
    for (const NavMeshInformation& slot : PathfindingManager::smNavMeshes) {
        if (slot.mucRegistered == 0 || (ownPackage && slot.muiPackage != record.muiPackage))
            continue;
        const uint32_t tri = PathfindingManager::FindNavMeshTriIdxFromPoint(slot.mhNavMesh, record.mCentre,
                                                                            record.muiTriangle, reach, reach,
                                                                            nullptr, nullptr);
        if (tri == PathfindingManager::kNoTriangle)
            continue;
        record.muiTriangle = tri;
        record.mNavMesh = slot.mhNavMesh;
        LockNodeByObjectOnNavMesh(record, slot.mhNavMesh);
        return;
    }
}

void PathfindingConflictManager::LockNodeByObjectOnNavMesh(PathfindingConflictRegisteredObject& record,
                                                           NavMeshHandle navMesh)
{
    switch (record.mucShape) {
    case Record::SHAPE_CIRCLE:
        // The radius goes in squared to match the squared distances it is compared with. No
        // triangle is given as the origin, so every neighbour of the first one is considered.
        LockNeighborNode(record, navMesh, record.muiTriangle, PathfindingManager::kNoTriangle, NAVMESH_TRI_LOCK_CIRCLE,
                         record.mfRadius * record.mfRadius);
        return;
    case Record::SHAPE_BOX: {
        BUVector3 x, z, p;
        GLAPIGameObj::GetPos(record.mhObject, nullptr, &x, nullptr, &z, &p);
        const float hx = record.mBox.mHalfExtents.x;
        const float hz = record.mBox.mHalfExtents.z;
        // Each corner differs from the next in the sign of one axis, so the outline runs round the
        // rectangle without crossing itself. Changing the order would break the inside test.
        const BXVector2 corners[4] = {
            Ground(p + z * hz + x * hx),
            Ground(p - z * hz + x * hx),
            Ground(p - z * hz - x * hx),
            Ground(p + z * hz - x * hx),
        };
        LockNeighborNodeUsing2DPoly(record, navMesh, record.muiTriangle, NAVMESH_TRI_LOCK_ZONE, corners, 4);
        return;
    }
    case Record::SHAPE_ZONE: {
        if (gpAPIZone == nullptr)
            return;
        // The local points are borrowed from the zone API and not freed here.
        unsigned int count = 0;
        const BUVector3* local = nullptr;
        gpAPIZone->GetLocalSpacePoints(record.mhObject, nullptr, count, &local);
        if (count == 0 || local == nullptr)
            return;
        BUVector3 x, y, z, p;
        GLAPIGameObj::GetPos(record.mhObject, nullptr, &x, &y, &z, &p);
        // The array is sized by the zone's own point count and must be freed on every way out
        // after this. If the allocation fails, the zone locks nothing.
        auto* world = static_cast<BXVector2*>(AllocUtil::MemAlloc(count * sizeof(BXVector2), kAllocTag, MEMALLOCTYPE_OBJECT));
        if (world == nullptr)
            return;
        for (unsigned int i = 0; i < count; ++i)
            world[i] = Ground(p + x * local[i].x + y * local[i].y + z * local[i].z);
        LockNeighborNodeUsing2DPoly(record, navMesh, record.muiTriangle, NAVMESH_TRI_LOCK_ZONE, world, count);
        AllocUtil::MemFree(world, kAllocTag);
        return;
    }
    default:
        return;
    }
}

void PathfindingConflictManager::LockNeighborNode(const PathfindingConflictRegisteredObject& record,
                                                  NavMeshHandle navMesh, uint32_t tri, uint32_t from,
                                                  NavMeshTriLockType type, float radiusSq)
{
    const NavMeshInformation* slot = SlotWith(navMesh, tri);
    if (slot == nullptr)
        return;
    // The lock doubles as the visited mark. It has to be in place before the recursion, or two
    // neighbours would call each other without end; for the same reason the type must not be none.
    LockNode(record.mhObject, navMesh, tri, type);
    const NMNavMeshTriInfos& triangle = slot->mpTriangles[tri];
    for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
        const uint32_t neighbour = triangle.mauiNeighbours[e];
        // A neighbour with any lock stops the spread there, even a weaker lock or one held by
        // another object.
        if (!IsNeighbour(*slot, neighbour) || neighbour == from ||
            slot->mpRecords[neighbour].mucLockType != NAVMESH_TRI_LOCK_NONE)
            continue;
        const BUVector3& a = triangle.maVertices[kEdgeVertices[e][0]];
        const BUVector3& b = triangle.maVertices[kEdgeVertices[e][1]];
        // The centre is lifted to the middle height of the edge, so the object's own height does
        // not count: an edge from height 2 to 4 is measured from height 3.
        const BXVector3 centre(record.mCentre.x, (a.y + b.y) * 0.5f, record.mCentre.z);
        const BXVector3 gap = MathUtil::GetDistanceVectorBetweenSegmentAndPoint(a, b, centre, nullptr);
        // The spread crosses an edge strictly nearer than the radius. With radius 2 the limit is
        // 4, so an edge exactly 2 away is not crossed.
        if (gap.x * gap.x + gap.y * gap.y + gap.z * gap.z < radiusSq)
            LockNeighborNode(record, navMesh, neighbour, tri, type, radiusSq);
    }
}

void PathfindingConflictManager::LockNeighborNodeUsing2DPoly(const PathfindingConflictRegisteredObject& record,
                                                             NavMeshHandle navMesh, uint32_t tri,
                                                             NavMeshTriLockType type, const BXVector2* polygon,
                                                             uint32_t count)
{
    const float reach = kPolygonProjectionRadii * record.mfRadius;
    const uint32_t start =
        PathfindingManager::FindNavMeshTriIdxFromPoint(navMesh, record.mCentre, tri, reach, reach, nullptr, nullptr);
    NavMeshInformation* slot = SlotOf(navMesh);
    if (start == PathfindingManager::kNoTriangle || slot == nullptr || start >= slot->muiTriCount ||
        polygon == nullptr)
        return;
    // The stamp marks triangles this walk has dealt with, which saves a pass over the whole mesh
    // to clear old marks.
    const uint16_t stamp = PathfindingManager::IncrementRefCount();
    NavMeshTriRecord* records = slot->mpRecords;

    uint32_t queue[kPolygonQueueSize];
    uint32_t head = 0;
    uint32_t size = 0;
    auto push = [&](uint32_t t) {
        // The queue is a ring on the stack. If it held 8 entries, head 6 and size 3 would write to
        // slot 9 % 8 = 1. The caller must have checked for room, as a push into a full ring would
        // overwrite the head.
        queue[(head + size) % kPolygonQueueSize] = t;
        ++size;
        records[t].mucSpare |= kQueuedFlag;
    };
    // The neighbours of t worth a visit, while the queue has room.
    auto queueNeighbours = [&](uint32_t t) {
        for (uint32_t w : slot->mpTriangles[t].mauiNeighbours) {
            // A neighbour skipped for lack of room gets no flag or stamp, so another triangle can
            // still queue it later.
            if (size >= kPolygonQueueSize)
                return;
            if (!IsNeighbour(*slot, w) || records[w].muiStamp == stamp || (records[w].mucSpare & kQueuedFlag) != 0)
                continue;
            // Grouped triangles are entered for zone locks alone. The box and zone shapes both
            // lock with that type, so for them this test passes.
            if (slot->mpTriangles[w].muiGroup != NMNavMeshTriInfos::kNoGroup && type != NAVMESH_TRI_LOCK_ZONE)
                continue;
            push(w);
        }
    };
    auto inside = [&](const BUVector3& p) { return MathUtil::IsInPoly(Ground(p), polygon, count); };

    // The start is queued without a test, but it is locked below on the same terms as the others.
    push(start);
    while (size != 0) {
        const uint32_t u = queue[head];
        head = (head + 1) % kPolygonQueueSize;
        --size;
        // The flag stays in the mesh's records after the walk, so each queued triangle must be
        // popped. Leaving the loop early would keep flags set and hide those triangles from later
        // walks.
        records[u].mucSpare &= static_cast<uint8_t>(~kQueuedFlag);
        records[u].muiStamp = stamp;
        const NMNavMeshTriInfos& triangle = slot->mpTriangles[u];
        bool anyInside = false;
        for (uint32_t v = 0; v < 3; ++v) {
            if (!inside(triangle.maVertices[v]))
                continue;
            anyInside = true;
            // A vertex inside the polygon means that the triangles across both edges meeting there
            // are touched too, so they are locked without testing their own points.
            for (uint32_t e : kVertexEdges[v]) {
                const uint32_t across = triangle.mauiNeighbours[e];
                if (!IsNeighbour(*slot, across))
                    continue;
                LockNode(record.mhObject, navMesh, across, type);
                // Stamped here so it is not queued from now on; its neighbours are queued in its
                // place, which keeps the walk going past it.
                records[across].muiStamp = stamp;
                queueNeighbours(across);
            }
        }
        // A triangle counts as covered when a vertex or its centre lies inside; an edge that
        // merely crosses the polygon does not count. An uncovered triangle ends the walk in its
        // direction.
        if (!anyInside && !inside(triangle.mCentre))
            continue;
        LockNode(record.mhObject, navMesh, u, type);
        queueNeighbours(u);
    }
}

void PathfindingConflictManager::UnlockNodeByObject(const PathfindingConflictRegisteredObject& record)
{
    // The record's mesh must still be the one the locks were set on, so this runs before a new
    // mesh is looked up. The object keeps no list of its triangles, which is why the whole mesh is
    // scanned, and every lock type it owns there is cleared.
    NavMeshInformation* slot = SlotOf(record.mNavMesh);
    if (slot == nullptr)
        return;
    for (uint32_t t = 0; t < slot->muiTriCount; ++t) {
        if (slot->mpRecords[t].mhLockOwner == record.mhObject)
            slot->mpRecords[t].mucLockType = NAVMESH_TRI_LOCK_NONE;
    }
}

void PathfindingConflictManager::RefreshLockedNode()
{
    // The number of visits is fixed up front because removals shrink the table during the loop.
    // With three records and the first one removed, the record moved into slot 0 comes next, then
    // slot 1, which makes three visits.
    const uint32_t visits = muiRegisteredCount;
    for (uint32_t visit = 0; visit < visits && muiRegisteredCount != 0; ++visit) {
        // The cursor outlives the call, and an unregister in between may have left it past the
        // end.
        if (muiRefreshCursor >= muiRegisteredCount)
            muiRefreshCursor = 0;
        Record& record = maRegistered[muiRefreshCursor];
        // The flag lets an inactive object keep its locks; a killed one is removed regardless.
        const bool keep = (record.muiFlags & Record::kFlagKeepInactive) != 0;
        if (GLAPIGameObj::IsKilled(record.mhObject, nullptr) ||
            (!keep && !GLAPIGameObj::IsActive(record.mhObject, nullptr))) {
            // The last slot moves in here and is visited next.
            const Record gone = record;
            UnregisterObjectImp(gone);
            continue;
        }
        ++muiRefreshCursor;
        BXVector3 centre;
        float radius = 0.0f;
        ReadSphere(record, centre, radius);
        const BXVector3 moved = centre - record.mCentre;
        // The move is measured from the centre of the last rebuild, so small steps add up until
        // they exceed the radius. With radius 2 the limit is 4: a move of (1, 0, 1) gives 2 and is
        // skipped, (2, 0, 1) gives 5 and rebuilds. Turning on the spot does not trigger a rebuild.
        if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z <= record.mfRadius * record.mfRadius)
            continue;
        // Unlocking comes first, while the record still names the old mesh. The other way round,
        // the new locks would be cleared, or the old ones left behind on a mesh the object has
        // left.
        UnlockNodeByObject(record);
        RebuildFootprint(record);
    }
}
