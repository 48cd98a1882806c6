// Geometric questions about the registered meshes: vertical projections,
// moving a request's ends off special triangles, straight-line walks and
// searches over every mesh.
#include <cmath>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingGroups.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// Row e names the two corners of the side shared with mauiNeighbours[e], so the walks below can
// use one index for both the neighbour and the edge to cross: e = 1 is the side from corner 1 to
// corner 2.
constexpr uint32_t kEdgeVertices[3][2] = {{0, 2}, {1, 2}, {0, 1}};
constexpr uint32_t kEndMarker = 0xFFFFFFFFu;

// Scans the shared table linearly and skips slots that are not registered, so a stale handle in a
// released slot is not matched. The result points into smNavMeshes itself and not to a copy; null
// means the mesh is not registered.
const NavMeshInformation* Slot(NavMeshHandle navMesh)
{
    for (const NavMeshInformation& slot : PathfindingManager::smNavMeshes) {
        if (slot.mucRegistered != 0 && slot.mhNavMesh == navMesh)
            return &slot;
    }
    return nullptr;
}

// Indexes mpTriangles without a check, so callers must have compared tri with muiTriCount first.
BXVector3 Centre(const NavMeshInformation& info, uint32_t tri)
{
    const BUVector3& c = info.mpTriangles[tri].mCentre;
    return BXVector3(c.x, c.y, c.z);
}

// Drops the height and puts z in the second component, so crossings and containment are judged as
// seen from above.
BXVector2 Flat(const BUVector3& v)
{
    return BXVector2(v.x, v.z);
}

// Reads the lock record unchecked, like Centre, and needs an index below muiTriCount.
bool ZoneLocked(const NavMeshInformation& info, uint32_t tri)
{
    return info.mpRecords[tri].mucLockType == NAVMESH_TRI_LOCK_ZONE;
}

// Whether edge e of the triangle crosses the horizontal segment a-b.
bool EdgeCrosses(const NMNavMeshTriInfos& triangle, uint32_t e, const BXVector2& a, const BXVector2& b)
{
    const BXVector2 e0 = Flat(triangle.maVertices[kEdgeVertices[e][0]]);
    const BXVector2 e1 = Flat(triangle.maVertices[kEdgeVertices[e][1]]);
    return MathUtil::SegmentSegmentIntersect(a, b, e0, e1, nullptr, nullptr, nullptr);
}

BXVector3 AsBX(const BUVector3& v)
{
    return BXVector3(v.x, v.y, v.z);
}

} // namespace

// Casts a vertical ray through p and returns the triangle it hits on this one mesh. With p.y = 10,
// up = 2 and down = 5 the ray runs from height 12 to height 5. The outputs centre and slot may be
// null and are written only on a hit.
uint32_t PathfindingManager::FindNavMeshTriIdxFromPoint(NavMeshHandle navMesh, const BXVector3& p, uint32_t hint,
                                                        float down, float up, BXVector3* centre,
                                                        const NavMeshInformation** slot)
{
    const NavMeshInformation* found = navMesh.IsValid() ? Slot(navMesh) : nullptr;
    if (found == nullptr || gpAPINavMesh == nullptr)
        return kNoTriangle;
    const BUVector3 top(p.x, p.y + up, p.z);
    const BUVector3 bottom(p.x, p.y - down, p.z);
    const uint32_t tri = gpAPINavMesh->FindTriIdxFromRay(navMesh.mhEnvironment, navMesh.muiNavMesh, top, bottom, hint);
    // An index outside the registered triangle count is treated as a miss, so a returned triangle
    // can be used directly on the slot's tables.
    if (tri >= found->muiTriCount)
        return kNoTriangle;
    if (centre != nullptr)
        *centre = Centre(*found, tri);
    if (slot != nullptr)
        *slot = found;
    return tri;
}

// Works in two stages: the caller's mesh is tried first with tri as the hint, then a search that
// may choose another mesh. Either success puts p at the height of the triangle's centre and keeps
// its x and z. The two unnamed parameters have no effect.
void PathfindingManager::ValidateNavMeshTriIdx(BXVector3& p, NavMeshHandle& navMesh, uint32_t& tri, float down,
                                               float up, float, float heightTolerance, bool)
{
    if (navMesh.IsValid()) {
        BXVector3 centre;
        const uint32_t found = FindNavMeshTriIdxFromPoint(navMesh, p, tri, down, up, &centre, nullptr);
        // The height is compared with the triangle's centre and not with the point hit. With a
        // tolerance of 0.5 and p.y = 10, a centre at 10.4 is accepted and one at 10.6 goes on to
        // the second search, which applies no tolerance.
        if (found != kNoTriangle && std::fabs(p.y - centre.y) < heightTolerance) {
            tri = found;
            p.y = centre.y;
            return;
        }
    }
    // The old values are dropped before the second search, so every failing return below leaves
    // tri at kNoTriangle instead of an index that belonged to the former mesh.
    navMesh = NavMeshHandle();
    tri = kNoTriangle;
    if (gpAPINavMesh == nullptr)
        return;
    const BUVector3 top(p.x, p.y + up, p.z);
    const BUVector3 bottom(p.x, p.y - down, p.z);
    const uint32_t found =
        gpAPINavMesh->FindNavMeshNearestTriIdxFromRay(top, bottom, navMesh.mhEnvironment, navMesh.muiNavMesh);
    const NavMeshInformation* slot = Slot(navMesh);
    // A hit counts only if its mesh is also registered here, because the new height is read from
    // the slot's own triangles.
    if (found == kNoTriangle || slot == nullptr || found >= slot->muiTriCount)
        return;
    tri = found;
    p.y = slot->mpTriangles[found].mCentre.y;
}

// Moves each end that lies on an unsuitable triangle to a nearby one of type 0, through
// FindNavMeshClosestOfMoveType. An unknown mesh or an end out of range leaves everything as it
// was.
void PathfindingManager::ValidateNavMeshGroup(NavMeshHandle navMesh, uint32_t& startTri, uint32_t& goalTri,
                                              BXVector3& startPos, BXVector3& goalPos, bool acceptLockedGoal)
{
    NavMeshInformation info;
    if (!GetNavMeshInfo(navMesh, info) || startTri >= info.muiTriCount || goalTri >= info.muiTriCount)
        return;
    uint32_t types[2] = {};
    const uint32_t tris[2] = {startTri, goalTri};
    // Both types are read before either end is moved, so a malformed group record at the goal also
    // leaves the start untouched.
    for (int i = 0; i < 2; ++i) {
        if (PathfindingGroups::Group(info, tris[i]) == NMNavMeshTriInfos::kNoGroup)
            continue;
        const BaseArgs* record = PathfindingGroups::Record(info, tris[i]);
        if (!PathfindingGroups::IsWellFormed(record))
            return;
        types[i] = PathfindingGroups::MovementType(record);
    }
    // A start may stay on types 0, 7 and 8, while the goal below may stay only on type 0. If the
    // search finds nothing, startTri becomes kNoTriangle and startPos keeps its value.
    if (types[0] != Enums::PATHFINDINGMOVEMENTTYPE_0 && types[0] != Enums::PATHFINDINGMOVEMENTTYPE_7 &&
        types[0] != Enums::PATHFINDINGMOVEMENTTYPE_8)
        startTri = FindNavMeshClosestOfMoveType(info, startTri, Enums::PATHFINDINGMOVEMENTTYPE_0,
                                                kClosestSearchTriangles, &startPos, true);
    // A goal of type 0 is still moved when a zone lock covers it and the caller does not accept
    // that. The same flag goes into the search, so the replacement is not zone locked either.
    if (types[1] != Enums::PATHFINDINGMOVEMENTTYPE_0 || (!acceptLockedGoal && ZoneLocked(info, goalTri)))
        goalTri = FindNavMeshClosestOfMoveType(info, goalTri, Enums::PATHFINDINGMOVEMENTTYPE_0,
                                               kClosestSearchTriangles, &goalPos, acceptLockedGoal);
}

// Breadth first from the triangle through a list of maxTriangles - 1
// entries and an end marker.
uint32_t PathfindingManager::FindNavMeshClosestOfMoveType(const NavMeshInformation& info, uint32_t tri,
                                                          Enums::PathfindingMovementType_e type,
                                                          uint32_t maxTriangles, BXVector3* centre,
                                                          bool acceptLocked)
{
    // Two entries are the least that can work: one for the starting triangle and one for the end
    // marker.
    if (tri >= info.muiTriCount || maxTriangles < 2 || gpAPIUtil == nullptr)
        return kNoTriangle;
    const uint32_t bytes = maxTriangles * sizeof(uint32_t);
    auto* queue = static_cast<uint32_t*>(gpAPIUtil->GetWorkBuffer(bytes));
    if (queue == nullptr)
        return kNoTriangle;
    // A new stamp tells this search's marks from those of earlier ones, so the records need no
    // clearing. The records belong to the mesh and are shared, so another walk started in the
    // middle of this one would overwrite its marks.
    const uint16_t stamp = IncrementRefCount();
    uint32_t count = 0;
    queue[count++] = tri;
    queue[count] = kEndMarker;
    uint32_t answer = kNoTriangle;
    for (uint32_t at = 0; at < count && answer == kNoTriangle; ++at) {
        const uint32_t current = queue[at];
        // The starting triangle is tested first and is returned if it already fits. Closest
        // therefore means the fewest edges crossed, not the shortest distance.
        if (PathfindingGroups::MovementType(info, current) == type && (acceptLocked || !ZoneLocked(info, current))) {
            answer = current;
            break;
        }
        // Neighbours are marked when they are queued, not when they are tested, which keeps two
        // triangles from queuing the same neighbour. With maxTriangles = 4 the entries fill
        // indices 0 to 2 and the marker takes 3; further neighbours are passed over, but those
        // already queued are still tested.
        for (uint32_t neighbour : info.mpTriangles[current].mauiNeighbours) {
            if (neighbour >= info.muiTriCount || info.mpRecords[neighbour].muiStamp == stamp ||
                count + 1 >= maxTriangles)
                continue;
            info.mpRecords[neighbour].muiStamp = stamp;
            queue[count++] = neighbour;
            queue[count] = kEndMarker;
        }
    }
    // Every path after the allocation arrives here, and the size must be the one the buffer was
    // requested with. A new return inside the loop would skip this release.
    gpAPIUtil->FreeWorkBuffer(bytes, queue);
    if (answer != kNoTriangle && centre != nullptr)
        *centre = Centre(info, answer);
    return answer;
}

// Tests whether a body of the path's radius can go straight from start to goal, by walking two
// parallel lines, one along each flank. Both have to be clear, and the second is not walked when
// the first fails.
bool PathfindingManager::NavMeshRayCast(PathfindingModule& module)
{
    const PathRequestSettings& r = module.mRequest;
    const BXVector3 line = r.mGoalPos - r.mStartPos;
    // Ends that practically coincide count as clear without a look at the mesh; this also keeps a
    // line without direction out of the steps below.
    if (line.LengthSq() < kMinLength)
        return true;
    // The product with the up axis is horizontal and at right angles to the line. For a line of
    // (10, 0, 0) and a radius of 0.5 the two walks run at z offsets of -0.5 and 0.5.
    BXVector3 side = BXVector3(0.0f, 1.0f, 0.0f) ^ line;
    // A vertical line has no sideways direction and would lead to a division by nearly zero, so
    // the z axis is used instead.
    if (side.Length() > kMinLength)
        side = side * (module.mfPathRadius / side.Length());
    else
        side = BXVector3(0.0f, 0.0f, module.mfPathRadius);
    NavMeshInformation info;
    if (!GetNavMeshInfo(r.mStartNavMesh, info))
        return false;
    return IsRayClear(r.mStartPos + side, r.mGoalPos + side, module, info, r.muiStartTri, r.muiGoalTri) &&
           IsRayClear(r.mStartPos - side, r.mGoalPos - side, module, info, r.muiStartTri, r.muiGoalTri);
}

// Walks from the triangle under one end to the triangle under the other, each time through the
// edge that the segment crosses. It answers true only on reaching the last triangle; a missing,
// locked or costly neighbour on the way means false.
bool PathfindingManager::IsRayClear(const BXVector3& from, const BXVector3& to, PathfindingModule& module,
                                    const NavMeshInformation& info, uint32_t fromTri, uint32_t toTri)
{
    const PathRequestSettings& r = module.mRequest;
    const NavMeshHandle navMesh = r.mStartNavMesh;
    // The triangle passed in is only a hint for the projection. The line is shifted sideways, so
    // its end may lie on another triangle than the request's own.
    const uint32_t first = FindNavMeshTriIdxFromPoint(navMesh, from, fromTri == kNoTriangle ? r.muiStartTri : fromTri,
                                                      kRayProjectionDown, kRayProjectionUp, nullptr, nullptr);
    const uint32_t last = FindNavMeshTriIdxFromPoint(navMesh, to, toTri == kNoTriangle ? r.muiGoalTri : toTri,
                                                     kRayProjectionDown, kRayProjectionUp, nullptr, nullptr);
    if (first == kNoTriangle || last == kNoTriangle || first >= info.muiTriCount || last >= info.muiTriCount)
        return false;
    // A triangle is convex, so a segment with both ends in it crosses no edge.
    if (first == last)
        return true;
    // The stamp keeps the walk from turning back through the edge it came in by.
    const uint16_t stamp = IncrementRefCount();
    uint32_t current = first;
    info.mpRecords[current].muiStamp = stamp;
    const BXVector2 a = Flat(from);
    const BXVector2 b = Flat(to);
    for (;;) {
        const NMNavMeshTriInfos& triangle = info.mpTriangles[current];
        uint32_t next = kNoTriangle;
        for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount && next == kNoTriangle; ++e) {
            const uint32_t n = triangle.mauiNeighbours[e];
            if (n >= info.muiTriCount || info.mpRecords[n].muiStamp == stamp)
                continue;
            const NavMeshTriRecord& record = info.mpRecords[n];
            // With locks in use, a triangle locked by another owner bars the line whatever the
            // kind of lock; the module's own locks do not.
            if (r.mucUseLocks != 0 && record.mucLockType != NAVMESH_TRI_LOCK_NONE &&
                record.mhLockOwner != module.mhOwnHandle)
                continue;
            if (PathfindingGroups::Group(info, n) != NMNavMeshTriInfos::kNoGroup) {
                const BaseArgs* group = PathfindingGroups::Record(info, n);
                if (!PathfindingGroups::IsWellFormed(group))
                    return false;
                const uint32_t type = PathfindingGroups::MovementType(group);
                const uint32_t groupClass = PathfindingGroups::Class(group);
                // A group whose class costs more than normal bars the line, so that the straight
                // walk does not bypass a cost: a factor of 1.5 blocks and 1.0 passes. A class
                // outside the table is judged by its movement type alone, where only types 0 and 8
                // pass.
                if ((groupClass < PathfindingModule::kClassCount && module.mafClassFactors[groupClass] > 1.0f) ||
                    (type != Enums::PATHFINDINGMOVEMENTTYPE_0 && type != Enums::PATHFINDINGMOVEMENTTYPE_8))
                    continue;
            }
            if (EdgeCrosses(triangle, e, a, b))
                next = n;
            else
                info.mpRecords[n].muiStamp = stamp;
        }
        if (next == kNoTriangle)
            return false;
        // Each step enters a triangle not yet stamped and stamps it, so the endless loop takes no
        // more steps than the mesh has triangles.
        info.mpRecords[next].muiStamp = stamp;
        current = next;
        if (current == last)
            return true;
    }
}

// Follows the segment as far as the mesh allows and returns the triangle it ends on, adjusting the
// end point to match. When the mesh is unknown or the start index is out of range, startTri comes
// back unchanged and so does the end point.
uint32_t PathfindingManager::NavMeshRayCast(NavMeshHandle navMesh, uint32_t startTri, const BXVector3& from,
                                            BXVector3& to, bool stopOnSpecial, bool keepEnd, bool allowSpecial)
{
    if (startTri == kNoTriangle)
        return kNoTriangle;
    const NavMeshInformation* info = Slot(navMesh);
    if (info == nullptr || startTri >= info->muiTriCount)
        return startTri;
    const uint16_t stamp = IncrementRefCount();
    const BXVector2 a = Flat(from);
    const BXVector2 b = Flat(to);
    uint32_t current = startTri;
    info->mpRecords[current].muiStamp = stamp;
    // The loop header moves on to the chosen neighbour and clears next for the following round, so
    // after the break current is still the last triangle reached.
    for (uint32_t next = kNoTriangle;; current = next, next = kNoTriangle) {
        const NMNavMeshTriInfos& triangle = info->mpTriangles[current];
        for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount && next == kNoTriangle; ++e) {
            const uint32_t n = triangle.mauiNeighbours[e];
            if (n >= info->muiTriCount || info->mpRecords[n].muiStamp == stamp)
                continue;
            uint32_t type = Enums::PATHFINDINGMOVEMENTTYPE_0;
            if (PathfindingGroups::Group(*info, n) != NMNavMeshTriInfos::kNoGroup) {
                const BaseArgs* group = PathfindingGroups::Record(*info, n);
                // A malformed group answers no triangle rather than a
                // triangle the walk never reached.
                if (!PathfindingGroups::IsWellFormed(group))
                    return kNoTriangle;
                type = PathfindingGroups::MovementType(group);
            }
            // Neighbours of another type than 0 are open to the walk if either flag is set.
            if (type != Enums::PATHFINDINGMOVEMENTTYPE_0 && !allowSpecial && !stopOnSpecial)
                continue;
            // This flag lasts only until the first neighbour of type 0 is examined, even if its
            // edge is not crossed. A walk that begins among special triangles can thus leave them,
            // but cannot enter special ones afterwards unless allowSpecial is set.
            if (type == Enums::PATHFINDINGMOVEMENTTYPE_0)
                stopOnSpecial = false;
            if (EdgeCrosses(triangle, e, a, b))
                next = n;
            else
                info->mpRecords[n].muiStamp = stamp;
        }
        // There is no goal triangle to compare with: the walk stops here both when the segment
        // ends inside the current triangle and when the way on is barred.
        if (next == kNoTriangle)
            break;
        info->mpRecords[next].muiStamp = stamp;
    }
    // Without allowSpecial the answer must not be a special triangle. If the walk met no neighbour
    // of type 0, or ended on a special or unreadable group, the result falls back to the starting
    // triangle.
    if (!allowSpecial) {
        const bool grouped = PathfindingGroups::Group(*info, current) != NMNavMeshTriInfos::kNoGroup;
        const BaseArgs* group = PathfindingGroups::Record(*info, current);
        if (stopOnSpecial ||
            (grouped && (group == nullptr ||
                         PathfindingGroups::MovementType(group) != Enums::PATHFINDINGMOVEMENTTYPE_0)))
            current = startTri;
    }
    const NMNavMeshTriInfos& answer = info->mpTriangles[current];
    // Without keepEnd the end point is moved to the centre of the answer, so even a blocked walk
    // yields a point on the mesh.
    if (!keepEnd) {
        to = Centre(*info, current);
        return current;
    }
    const BXVector2 corners[3] = {Flat(answer.maVertices[0]), Flat(answer.maVertices[1]),
                                  Flat(answer.maVertices[2])};
    // With keepEnd the caller's x and z must lie in the triangle reached, seen from above. A walk
    // stopped short of the end point therefore gives kNoTriangle and leaves that point alone.
    if (!MathUtil::IsInPoly(Flat(to), corners, 3))
        return kNoTriangle;
    to.y = answer.mCentre.y;
    return current;
}

// Returns how many neighbours the triangle has, found by counting for each corner the neighbours
// that share it. With neighbours on edges 0 and 1 the counts are 1, 1 and 2: b and a receive
// corners 0 and 1, the ends of the open edge, and the result is 3 - 0 - 1 = 2.
uint32_t PathfindingManager::FindPointsOnNotConnectedNeighbor(const NavMeshInformation& info,
                                                              const NMNavMeshTriInfos& tri, BXVector3& a,
                                                              BXVector3& b, BXVector3& c)
{
    uint32_t unshared = 0;
    bool aSet = false;
    bool bSet = false;
    for (const BUVector3& vertex : tri.maVertices) {
        uint32_t met = 0;
        for (uint32_t n : tri.mauiNeighbours) {
            if (n >= info.muiTriCount)
                continue;
            for (const BUVector3& other : info.mpTriangles[n].maVertices)
                met += other == vertex ? 1 : 0;
        }
        // With a single neighbour the corner opposite the shared edge meets nobody and goes into
        // c, while a and b take the shared edge: 3 - 1 - 1 = 1. Without neighbours all three
        // corners come here, c keeps the last one, and the result is 0.
        if (met == 0) {
            c = AsBX(vertex);
            ++unshared;
        } else if (met == 1 && !bSet) {
            b = AsBX(vertex);
            bSet = true;
        } else if (met == 1) {
            a = AsBX(vertex);
            aSet = true;
        }
    }
    return NMNavMeshTriInfos::kEdgeCount - unshared - (aSet && bSet ? 1 : 0);
}

// True means that there is a triangle below the point, not that it has a group: ground without a
// group reports type 0. The type is set before the first test, so it also holds type 0 when the
// answer is false.
bool PathfindingManager::GetNavMeshMovementTypeUnderPoint(const BXVector3& p, Enums::PathfindingMovementType_e& type,
                                                          float up)
{
    type = Enums::PATHFINDINGMOVEMENTTYPE_0;
    if (gpAPINavMesh == nullptr)
        return false;
    NavMeshHandle navMesh;
    const BUVector3 top(p.x, p.y + up, p.z);
    const BUVector3 bottom(p.x, p.y - kMovementTypeProbeDepth, p.z);
    const uint32_t tri =
        gpAPINavMesh->FindNavMeshNearestTriIdxFromRay(top, bottom, navMesh.mhEnvironment, navMesh.muiNavMesh);
    if (tri == kNoTriangle)
        return false;
    // Triangles and groups come from the engine and not from smNavMeshes, so the mesh that was hit
    // need not be registered with the manager.
    const NMNavMeshTriInfos* triangles = gpAPINavMesh->GetTriangles(navMesh.mhEnvironment, navMesh.muiNavMesh);
    if (triangles != nullptr && tri < gpAPINavMesh->GetTriCount(navMesh.mhEnvironment, navMesh.muiNavMesh) &&
        triangles[tri].muiGroup != NMNavMeshTriInfos::kNoGroup) {
        const BaseArgs* record = gpAPINavMesh->GetGroupData(navMesh.mhEnvironment, triangles[tri].muiGroup);
        type = static_cast<Enums::PathfindingMovementType_e>(PathfindingGroups::MovementType(record));
    }
    return true;
}

// Tries the registered meshes in table order and stops at the first hit, which need not be the
// nearest one if meshes lie above each other. The handle is written only on a hit.
uint32_t PathfindingManager::FindNavMeshTriIdxFromPointOnAllNavMesh(NavMeshHandle& navMesh, const BXVector3& p,
                                                                    uint32_t hint, float down, float up,
                                                                    BXVector3* centre,
                                                                    const NavMeshInformation** slot)
{
    for (const NavMeshInformation& candidate : smNavMeshes) {
        if (candidate.mucRegistered == 0)
            continue;
        const uint32_t tri = FindNavMeshTriIdxFromPoint(candidate.mhNavMesh, p, hint, down, up, centre, slot);
        if (tri != kNoTriangle) {
            navMesh = candidate.mhNavMesh;
            return tri;
        }
    }
    return kNoTriangle;
}

// Asks each registered mesh for its nearest triangle and keeps the one whose centre is closest to
// p. The handle is both input and output: it limits the search when onlyGiven is set, and receives
// the mesh of the best triangle.
uint32_t PathfindingManager::FindNearestNavIndexFromPointOnAllNavMesh(BXVector3& p, NavMeshHandle& navMesh,
                                                                      float maxDistance, float maxHeight,
                                                                      bool writeBack, bool onlyGiven, bool flat)
{
    uint32_t answer = kNoTriangle;
    float best = maxDistance;
    // The loop overwrites navMesh, so the comparison for onlyGiven needs this copy.
    const NavMeshHandle given = navMesh;
    if (gpAPINavMesh == nullptr)
        return answer;
    for (const NavMeshInformation& slot : smNavMeshes) {
        if (slot.mucRegistered == 0 || slot.muiTriCount == 0 || (onlyGiven && !(slot.mhNavMesh == given)))
            continue;
        // The best distance so far serves as the search radius, which narrows the query for later
        // meshes.
        const uint32_t tri = gpAPINavMesh->FindNearestTriIdxFromPoint(slot.mhNavMesh.mhEnvironment,
                                                                      slot.mhNavMesh.muiNavMesh, p, best);
        if (tri >= slot.muiTriCount)
            continue;
        const BXVector3 centre = Centre(slot, tri);
        // A maxHeight of 0 switches the height limit off instead of demanding equal height.
        if (maxHeight != 0.0f && std::fabs(centre.y - p.y) > maxHeight)
            continue;
        BXVector3 d = p - centre;
        // In flat mode the height difference does not count: a centre 3 away in x, 4 in z and 4 in
        // y is at distance 5, where the full squared distance would be 41.
        if (flat)
            d.y = 0.0f;
        const float squared = d.LengthSq();
        // Both limits are strict, so a centre exactly at maxDistance is refused and, on a tie, the
        // mesh found earlier stays.
        if (squared >= maxDistance * maxDistance || squared >= best * best)
            continue;
        best = std::sqrt(squared);
        answer = tri;
        navMesh = slot.mhNavMesh;
        if (writeBack)
            p = centre;
    }
    return answer;
}

// Leaves the choice among the meshes to one engine query, which also fills in the handle.
uint32_t PathfindingManager::FindNearestNavIndexFromRayOnAllNavMeshOptimized(const BXVector3& from,
                                                                             const BXVector3& to,
                                                                             NavMeshHandle& navMesh,
                                                                             BXVector3* centre)
{
    if (gpAPINavMesh == nullptr)
        return kNoTriangle;
    const uint32_t tri =
        gpAPINavMesh->FindNavMeshNearestTriIdxFromRay(from, to, navMesh.mhEnvironment, navMesh.muiNavMesh);
    // Without centre the engine's index is returned as it is. Only a caller that asks for the
    // centre needs the mesh to be registered, and gets kNoTriangle otherwise.
    if (tri == kNoTriangle || centre == nullptr)
        return tri;
    const NavMeshInformation* slot = Slot(navMesh);
    if (slot == nullptr || tri >= slot->muiTriCount)
        return kNoTriangle;
    *centre = Centre(*slot, tri);
    return tri;
}

// The counterpart for a point and a radius. The point is replaced by the triangle's centre only if
// writeBack is set, which again requires a registered mesh; on failure it keeps its value.
uint32_t PathfindingManager::FindNearestNavIndexFromPointOnAllNavMeshOptimized(BXVector3& p, NavMeshHandle& navMesh,
                                                                               float radius, bool writeBack)
{
    if (gpAPINavMesh == nullptr)
        return kNoTriangle;
    const uint32_t tri =
        gpAPINavMesh->FindNavMeshNearestTriIdxFromPoint(p, radius, navMesh.mhEnvironment, navMesh.muiNavMesh);
    if (tri == kNoTriangle || !writeBack)
        return tri;
    const NavMeshInformation* slot = Slot(navMesh);
    if (slot == nullptr || tri >= slot->muiTriCount)
        return kNoTriangle;
    p = Centre(*slot, tri);
    return tri;
}
