// The corridor of a served request turned into the points of its path.
#include <cmath>
#include <new>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/FunnelDeque.h"
#include "Gamelogic/Common/Pathfinding/PathfindingGroups.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// The start counts as on a centre this close to it (squared).
constexpr float kOnCentreSq = 1e-6f;
// Vertices joined by each edge of a triangle.
constexpr uint32_t kEdgeVertices[NMNavMeshTriInfos::kEdgeCount][2] = {{0, 2}, {1, 2}, {0, 1}};

constexpr unsigned short kAllocTag = 1;
// A path is a polyline: one sample between nodes whose tangents sit on them.
constexpr uint32_t kSplineSamplesPerSegment = 1;

BXVector3 AsBX(const BUVector3& v) { return BXVector3(v.x, v.y, v.z); }

// The spline object through the points, each node carrying its node data.
GameObjHandle MakeSpline(const BXVector3* points, PathfindingNodeData* data, uint32_t count)
{
    if (gpAPIBSpline == nullptr || count == 0)
        return kNoGameObjHandle;
    BSplinePoint* nodes = AllocUtil::NewTable<BSplinePoint>(count, MEMALLOCTYPE_OBJECT);
    if (nodes == nullptr)
        return kNoGameObjHandle;
    for (uint32_t i = 0; i < count; ++i)
        new (nodes + i) BSplinePoint{points[i], points[i], points[i]};
    BSplineDefinition definition;
    definition.points = nodes;
    definition.pointCount = count;
    definition.samplesPerSegment = kSplineSamplesPerSegment;
    definition.flags = BSplineDefinition::kFlagWorldPoints;
    definition.paramBlockSize = sizeof(PathfindingNodeData);
    // Create gets only the points; the data records go on afterwards, because SetNodeData needs
    // the handle returned here. The node table has to outlive this call, since the definition
    // merely points at it, and is freed on success and failure alike.
    const GameObjHandle spline = gpAPIBSpline->Create(definition);
    AllocUtil::MemFree(nodes, kAllocTag);
    if (spline == kNoGameObjHandle)
        return spline;
    for (uint32_t i = 0; i < count; ++i)
        gpAPIBSpline->SetNodeData(spline, nullptr, i, &data[i]);
    return spline;
}

} // namespace

// Finds the two ends of the edge crossed on the way from one triangle to its neighbour and sorts
// them by side, so that CreateSplinePath can feed each side of the funnel separately. Returns
// false with both points untouched when toIndex is not a neighbour of from.
bool PathfindingManager::GetTriSharedPoints(const NMNavMeshTriInfos& from, const NMNavMeshTriInfos& to,
                                            uint32_t toIndex, BXVector3& type2Point, BXVector3& type1Point)
{
    uint32_t edge = NMNavMeshTriInfos::kEdgeCount;
    for (uint32_t e = 0; e < NMNavMeshTriInfos::kEdgeCount; ++e) {
        if (from.mauiNeighbours[e] == toIndex)
            edge = e;
    }
    if (edge == NMNavMeshTriInfos::kEdgeCount)
        return false;
    BXVector3 shared[2];
    uint32_t found = 0;
    // Vertices match only when exactly equal. The break lets each vertex of from count once, even
    // if the other triangle holds the same position twice.
    for (const BUVector3& vertex : from.maVertices) {
        for (const BUVector3& other : to.maVertices) {
            if (found < 2 && vertex == other) {
                shared[found++] = AsBX(vertex);
                break;
            }
        }
    }
    // Neighbours that do not share two vertices exactly: the crossing edge.
    if (found < 2) {
        shared[0] = AsBX(from.maVertices[kEdgeVertices[edge][0]]);
        shared[1] = AsBX(from.maVertices[kEdgeVertices[edge][1]]);
    }
    type2Point = shared[0];
    type1Point = shared[1];
    const BUVector3& c1 = from.mCentre;
    const BUVector3& c2 = to.mCentre;
    // Tells in plan, heights ignored, on which side of the centre-to-centre line the first point
    // lies. With centres at x 0, z 0 and x 0, z 1, a first point at x 0.5 gives 0.5, so the points
    // swap and it becomes the type 1 point.
    const float cross = (c2.z - c1.z) * (type2Point.x - c1.x) - (c2.x - c1.x) * (type2Point.z - c1.z);
    if (cross > 0.0f) {
        type2Point = shared[1];
        type1Point = shared[0];
    }
    return true;
}

// Describes one triangle as node data. The movement type stays 0 when the triangle has no record
// or its record says 7; other types pass through unchanged. The height is left unset here, and
// CreateSplinePath fills it in for landings only.
void PathfindingManager::FillNavMeshNodeData(const NavMeshInformation& info, uint32_t triangle,
                                             PathfindingNodeData& data)
{
    data.mNavMesh = info.mhNavMesh;
    data.muiTriangle = triangle;
    data.muiMovementType = Enums::PATHFINDINGMOVEMENTTYPE_0;
    data.mfHeight = PathfindingNodeData::kNoHeight;
    const BaseArgs* record = PathfindingGroups::Record(info, triangle);
    if (record == nullptr)
        return;
    const uint32_t type = PathfindingGroups::MovementType(record);
    if (type != Enums::PATHFINDINGMOVEMENTTYPE_7)
        data.muiMovementType = type;
}

// Computes the portals between the corridor's triangles, then walks them with a funnel that is
// restarted at each special link, and finally thins the points and makes the spline. The count is
// zeroed first, so an early return leaves no old polyline in force.
GameObjHandle PathfindingManager::CreateSplinePath(PathfindingModule& module)
{
    muiPolylineCount = 0;
    const PathRequestSettings& request = module.mRequest;
    NavMeshInformation info;
    if (muiPathLength == 0 || !GetNavMeshInfo(request.mStartNavMesh, info))
        return kNoGameObjHandle;
    const NMNavMeshTriInfos* tris = info.mpTriangles;
    auto centre = [&](uint32_t i) { return AsBX(tris[maPathTris[i]].mCentre); };
    auto data = [&](uint32_t i) {
        PathfindingNodeData d;
        FillNavMeshNodeData(info, maPathTris[i], d);
        return d;
    };

    // A corridor broken between two triangles ends at the last one reached.
    uint32_t n = muiPathLength;
    BXVector3 goal = request.mGoalPos;
    BXVector3 portal2[kMaxPathLength];
    BXVector3 portal1[kMaxPathLength];
    // Portal i lies between triangles i and i + 1, so n triangles have n - 1 portals. Lowering n
    // also ends the loop: with five triangles and a break between 2 and 3, n becomes 3 and the
    // goal moves to the centre of triangle 2.
    for (uint32_t i = 0; i + 1 < n; ++i) {
        if (!GetTriSharedPoints(tris[maPathTris[i]], tris[maPathTris[i + 1]], maPathTris[i + 1], portal2[i],
                                portal1[i])) {
            n = i + 1;
            goal = centre(i);
        }
    }

    // A single triangle has no portal to pass, so start and goal are joined directly. Triangle 0
    // exists because an empty corridor has already returned.
    if (n < 2) {
        const PathfindingNodeData d0 = data(0);
        maPolyline[0] = request.mStartPos;
        maPolyline[1] = goal;
        maPolylineData[0] = maPolylineData[1] = d0;
        muiPolylineCount = 2;
        return MakeSpline(maPolyline, maPolylineData, muiPolylineCount);
    }

    PathfindingNodeData start = data(0);
    start.muiMovementType = Enums::PATHFINDINGMOVEMENTTYPE_0;
    FunnelDeque funnel(request.mStartPos, start, module.mfPathRadius, 2 * n + 2, maPolyline, maPolylineData);
    PathfindingNodeData last = start;
    BXVector3 previous1 = portal1[0];
    auto addPortal = [&](uint32_t i, const PathfindingNodeData& d) {
        funnel.Add(portal2[i], d, FUNNELDEQUE_SIDE_2);
        funnel.Add(portal1[i], d, FUNNELDEQUE_SIDE_1);
        previous1 = portal1[i];
    };
    addPortal(0, start);

    bool inLink = false;
    float highest = PathfindingNodeData::kNoHeight;
    uint32_t i = 1;
    const PathfindingNodeData d1 = data(1);
    // The second triangle is already special, so the start itself becomes the take-off and carries
    // the link's type. PathAdvance reads that type from node 0 before the agent has made any
    // progress.
    if (!PathfindingManager::IsPlainMovementType(d1.muiMovementType)) {
        funnel.AddPoint(request.mStartPos, d1, FUNNELDEQUE_POINT, 0.0f);
        last = d1;
        funnel.Clear(centre(1));
        // With only two triangles there is no portal 1 to add, and the goal follows directly after
        // the loop.
        if (n > 2)
            addPortal(1, d1);
        inLink = true;
        i = 2;
    }
    // Each step decides by the type of triangle i + 1. The take-off and landing branches handle
    // that triangle as well, which is why they advance i once more themselves.
    for (; i + 1 < n; ++i) {
        PathfindingNodeData di = data(i);
        PathfindingNodeData next = data(i + 1);
        const bool special = !PathfindingManager::IsPlainMovementType(next.muiMovementType);
        if (inLink && special) {
            // Remembers the highest centre passed inside the link for the landing's height.
            highest = std::fmax(highest, centre(i + 1).y);
            continue;
        }
        if (inLink) {
            // The landing.
            inLink = false;
            // The point keeps the centre's own height while mfHeight takes the higher value: a
            // landing centre at 1 after a link centre at 5 stores 5. FindSpecialActionDestination
            // later chooses between the two.
            next.mfHeight = std::fmax(centre(i + 1).y, highest);
            funnel.AddPoint(centre(i + 1), next, FUNNELDEQUE_POINT, 0.0f);
            last = next;
            if (i + 2 == n)
                break;
            funnel.Clear(centre(i + 1));
            addPortal(i + 1, next);
            highest = PathfindingNodeData::kNoHeight;
            ++i;
            continue;
        }
        if (!special) {
            // Consecutive portals normally have one end in common, so only the end that moved is
            // added. An unchanged type 1 point means that the type 2 point is the new one.
            if (portal1[i] == previous1)
                funnel.Add(portal2[i], di, FUNNELDEQUE_SIDE_2);
            else
                funnel.Add(portal1[i], di, FUNNELDEQUE_SIDE_1);
            previous1 = portal1[i];
            last = di;
            continue;
        }
        // The take-off.
        inLink = true;
        PathfindingNodeData takeOff = di;
        // The take-off node stands on the plain triangle but carries the type of the link ahead,
        // so the follower learns of the link on reaching this node.
        takeOff.muiMovementType = next.muiMovementType;
        const BXVector3 here = centre(i);
        // Nothing has been put out yet, so the start has to come first. If it lies within 0.001 of
        // the centre, one node serves as both start and take-off; otherwise two nodes would fall
        // almost on the same spot.
        if (funnel.GetPointCount() == 0) {
            const float dx = request.mStartPos.x - here.x;
            const float dy = request.mStartPos.y - here.y;
            const float dz = request.mStartPos.z - here.z;
            if (dx * dx + dy * dy + dz * dz <= kOnCentreSq) {
                funnel.AddPoint(request.mStartPos, takeOff, FUNNELDEQUE_POINT, 0.0f);
            } else {
                funnel.AddPoint(request.mStartPos, di, FUNNELDEQUE_POINT, 0.0f);
                funnel.AddPoint(here, takeOff, FUNNELDEQUE_POINT, 0.0f);
            }
        } else {
            funnel.AddPoint(here, takeOff, FUNNELDEQUE_POINT, 0.0f);
        }
        last = takeOff;
        // The link leads into the last triangle, so portal i + 1 does not exist. Since last is
        // special, the goal is then added as a fixed point.
        if (i + 2 == n)
            break;
        funnel.Clear(centre(i + 1));
        addPortal(i + 1, next);
        last = next;
        ++i;
    }

    const PathfindingNodeData end = data(n - 1);
    // After a plain stretch the goal still has to pass through the funnel, which may add corners
    // before it. Straight after a link there is no open stretch to resolve.
    if (PathfindingManager::IsPlainMovementType(last.muiMovementType))
        funnel.Add(goal, end, FUNNELDEQUE_POINT);
    else
        funnel.AddPoint(goal, end, FUNNELDEQUE_POINT, 0.0f);
    muiPolylineCount = funnel.GetPointCount();
    OptimizeFinalPath(maPolyline, maPolylineData, muiPolylineCount, info, module);
    return MakeSpline(maPolyline, maPolylineData, muiPolylineCount);
}

// Drops points that can be skipped in a straight line, compacting both arrays in place. The anchor
// is the index of the last point kept, and write never passes the index being read, so no point is
// overwritten before its use.
void PathfindingManager::OptimizeFinalPath(BXVector3* points, PathfindingNodeData* data, uint32_t& count,
                                           const NavMeshInformation& info, PathfindingModule& module)
{
    // A spline needs two nodes to be followed, so a lone point is doubled. The resulting length is
    // zero, which PathfindingModule::Init turns into no path.
    if (count == 1) {
        points[1] = points[0];
        data[1] = data[0];
        count = 2;
    }
    if (count <= 2)
        return;
    uint32_t write = 1;
    uint32_t anchor = 0;
    auto keep = [&](uint32_t i) {
        points[write] = points[i];
        data[write] = data[i];
        ++write;
    };
    const float radius = module.mfPathRadius;
    uint32_t j = 2;
    for (; j < count; ++j) {
        if (!PathfindingManager::IsPlainMovementType(data[j].muiMovementType)) {
            if (j - 1 != anchor)
                keep(j - 1);
            keep(j);
            anchor = j;
            ++j; // the point after the anchor is the next that may go
            continue;
        }
        // Two lines, one each side, a radius off the line anchor-j.
        const BXVector3& from = points[anchor];
        const BXVector3& to = points[j];
        // The perpendicular in plan, scaled to the radius: from x 0, z 0 to x 0, z 10 with radius
        // 0.5 it is 0.5 along x. Points that coincide in plan have no direction, so a fixed offset
        // along z avoids dividing by zero.
        BXVector3 side(to.z - from.z, 0.0f, from.x - to.x);
        const float length = std::sqrt(side.x * side.x + side.z * side.z);
        side = length > kMinLength ? BXVector3(side.x * radius / length, 0.0f, side.z * radius / length)
                                   : BXVector3(0.0f, 0.0f, radius);
        const uint32_t fromTri = data[anchor].muiTriangle;
        const uint32_t toTri = data[j].muiTriangle;
        const bool clear = IsRayClear(from + side, to + side, module, info, fromTri, toTri) &&
                           IsRayClear(from - side, to - side, module, info, fromTri, toTri);
        if (clear)
            continue;
        // The anchor cannot see j, so the point before j is needed. If the line from 0 to 2 is
        // blocked, point 1 is kept and the next test runs from 1 to 3.
        keep(j - 1);
        anchor = j - 1;
    }
    // The last point stays, unless a special link already kept it.
    if (anchor != count - 1)
        keep(count - 1);
    count = write;
}
