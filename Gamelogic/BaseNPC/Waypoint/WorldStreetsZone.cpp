/*
 * Holds the geometry of one convex street zone and answers containment, adjacency and distance
 * queries on it. AddPoints must run first, because the other polygon queries rely on its points,
 * centre and diameter. A zone that has a game zone object leaves containment to the engine instead
 * of its own polygon. Connection queries go to the owner set on the zone.
 */
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIZone.h"
#include "Gamelogic/BaseNPC/Waypoint/IntersectionData.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetManualNode.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsLink.h"

namespace {

// Points shared by two zones that share an edge.
constexpr unsigned int kSharedEdgePoints = 2;
// Squared, so edges shorter than about 1e-6 units count as having no length.
constexpr float kMinEdgeSquaredLength = 1e-12f;

} // namespace

void WorldStreetsZone::AddPoints(const BXVector2* points, unsigned int count)
{
    if (count > kuiMaxPoints)
        count = kuiMaxPoints;
    // The cap above comes first, so the count fits both the array and the byte.
    mucPointCount = static_cast<uint8_t>(count);
    mCentre = BXVector2();
    mfDiameter = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        maPoints[i] = points[i];
        mCentre = mCentre + points[i] * (1.0f / static_cast<float>(count));
    }
    // The diameter is the largest distance between two corners: a 10 by 10 square gives about
    // 14.14.
    for (unsigned int i = 0; i < count; ++i)
        for (unsigned int j = i + 1; j < count; ++j)
            mfDiameter = std::fmax(mfDiameter, (maPoints[i] - maPoints[j]).Length());
}

void WorldStreetsZone::SetIntersectionData(const IntersectionData* intersection)
{
    mucKind = WSZONE_INTERSECTION;
    mpIntersection = intersection;
}

void WorldStreetsZone::SetWorldStreetLink(WorldStreetsLink& link)
{
    mucKind = WSZONE_LINK;
    mpLink = &link;
}

bool WorldStreetsZone::IsConnected(const WorldStreetsZone& other) const
{
    unsigned int matches = 0;
    for (uint8_t i = 0; i < mucPointCount; ++i) {
        for (uint8_t j = 0; j < other.mucPointCount; ++j) {
            // Exact float equality, so adjacent zones must be built from identical corner values;
            // the break counts each corner of this zone once at most.
            if (maPoints[i].x == other.maPoints[j].x && maPoints[i].y == other.maPoints[j].y) {
                ++matches;
                break;
            }
        }
    }
    return matches == kSharedEdgePoints;
}

// Fills this zone's list only; a mutual link needs a second call on the other zone.
bool WorldStreetsZone::AddConnectedZone(WorldStreetsZone& other)
{
    if (mucNeighbourCount >= kuiMaxNeighbours)
        return false;
    mapNeighbours[mucNeighbourCount++] = &other;
    return true;
}

bool WorldStreetsZone::IsPointInZone(const BXVector2& point) const
{
    if (mhZoneObject != kNoGameObjHandle)
        return gpAPIZone != nullptr &&
               gpAPIZone->IsPointInZone(mhZoneObject, nullptr, BUVector3(point.x, 0.0f, point.y));
    if (mucPointCount < kuiMinPointsInside)
        return false;
    // Cheap rejection: the centre is the corner average, so no point of the convex polygon lies
    // further from it than the diameter.
    if ((point - mCentre).SquaredLength() > mfDiameter * mfDiameter)
        return false;
    // Starting at the last corner makes the first pass test the closing edge.
    const BXVector2* p = &maPoints[mucPointCount - 1];
    for (uint8_t i = 0; i < mucPointCount; ++i) {
        const BXVector2* q = &maPoints[i];
        // Cross product of edge and point offset. For the edge (0,0) to (0,10), point (2,5) gives
        // -20 and stays in, while (-1,5) gives 10 and is out.
        const float side = -(q->y - p->y) * (point.x - p->x) + (q->x - p->x) * (point.y - p->y);
        if (side > 0.0f)
            return false;
        p = q;
    }
    return true;
}

bool WorldStreetsZone::IsPointInZone(const BXVector3& point) const
{
    // The engine test gets the real height here, whereas the 2D overload passes height 0.
    if (mhZoneObject != kNoGameObjHandle)
        return gpAPIZone != nullptr && gpAPIZone->IsPointInZone(mhZoneObject, nullptr, point);
    return IsPointInZone(BXVector2(point.x, point.z));
}

float WorldStreetsZone::GetNearestPos(const BXVector2& point, BXVector2& nearest) const
{
    float best = kfFar;
    if (mucPointCount == 0)
        return best;
    const BXVector2* p = &maPoints[mucPointCount - 1];
    for (uint8_t i = 0; i < mucPointCount; ++i) {
        const BXVector2* q = &maPoints[i];
        const BXVector2 edge = *q - *p;
        const float length = edge.SquaredLength();
        if (length >= kMinEdgeSquaredLength) {
            // Projects the point on the edge and clamps to its ends. For the edge (0,0) to (10,0)
            // and point (12,3), u is 1.2, clamped to 1, so the candidate is (10,0) at squared
            // distance 13.
            const float u = std::fmin(1.0f, std::fmax(0.0f, ((point - *p) * edge) / length));
            const BXVector2 candidate = *p + edge * u;
            const float squared = (point - candidate).SquaredLength();
            if (squared < best) {
                best = squared;
                nearest = candidate;
            }
        }
        p = q;
    }
    return best;
}

WaypointConnection* WorldStreetsZone::GetNearestWaypointConnection(const BXVector3& point, float& t,
                                                                   BXVector3& nearest) const
{
    // The first owner present decides, even if it finds no connection.
    if (mpIntersection != nullptr)
        return mpIntersection->GetNearestWaypointConnection(point, t, nearest);
    if (mpLink != nullptr)
        return mpLink->GetNearestWaypointConnection(point, t, nearest);
    if (mpManualNode != nullptr)
        return mpManualNode->GetNearestWaypointConnection(point, t, nearest);
    t = -1.0f;
    nearest = BXVector3();
    return nullptr;
}
