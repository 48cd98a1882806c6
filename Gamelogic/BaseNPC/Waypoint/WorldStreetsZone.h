// A convex zone of the ground plane (x, z): one per intersection and one per
// link, with the zones that share an edge with it, the fields of the zone
// searches and the hero's distance to its centre.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class IntersectionData;
class WaypointConnection;
class WorldStreetManualNode;
class WorldStreetsLink;

enum WorldStreetsZoneKind_e : uint8_t {
    WSZONE_INTERSECTION = 0,
    WSZONE_LINK = 1,
    WSZONE_MANUAL_NODE = 2,
    WSZONE_NONE = 3
};

class WorldStreetsZone {
public:
    static constexpr unsigned int kuiMaxPoints = 12;
    static constexpr unsigned int kuiMaxNeighbours = 64;
    // A zone needs this many points to hold anything.
    static constexpr unsigned int kuiMinPointsInside = 4;
    static constexpr float kfFar = 3.4028235e38f;

    WorldStreetsZone() = default;

    // Copies the points (at most 12), and sets the centre and the diameter.
    void AddPoints(const BXVector2* points, unsigned int count);
    void SetIntersectionData(const IntersectionData* intersection);
    void SetWorldStreetLink(WorldStreetsLink& link);
    // Neighbours: exactly two points of this zone equal (x and z) to points
    // of the other.
    bool IsConnected(const WorldStreetsZone& other) const;
    // False when the list is full.
    bool AddConnectedZone(WorldStreetsZone& other);

    // On an edge counts as inside; the corners run so that inside is on the
    // negative side of every edge.
    bool IsPointInZone(const BXVector2& point) const;
    bool IsPointInZone(const BXVector3& point) const;
    // Squared distance to the nearest boundary point (written to nearest),
    // even for a point inside; kfFar when no edge has a length.
    float GetNearestPos(const BXVector2& point, BXVector2& nearest) const;
    // The owner's nearest car connection; t -1 and nearest zero without one.
    WaypointConnection* GetNearestWaypointConnection(const BXVector3& point, float& t, BXVector3& nearest) const;

    BXVector2 maPoints[kuiMaxPoints];
    WorldStreetsZone* mapNeighbours[kuiMaxNeighbours] = {};
    uint8_t mucPointCount = 0;
    uint8_t mucNeighbourCount = 0;
    // Search fields, valid while the stamp is the current search's.
    float mfPathCost = 0.0f;
    float mfHeuristic = 0.0f;
    float mfTotal = 0.0f;
    WorldStreetsZone* mpParent = nullptr;
    uint16_t muiSearchStamp = 0;
    uint16_t muiDepth = 0;
    uint8_t mucInOpenList = 0;
    uint8_t mucKind = WSZONE_NONE;
    const IntersectionData* mpIntersection = nullptr;
    WorldStreetsLink* mpLink = nullptr;
    WorldStreetManualNode* mpManualNode = nullptr;
    BXVector2 mCentre;
    float mfHeroDistance = kfFar;
    float mfDiameter = 0.0f;
    GameObjHandle mhZoneObject = kNoGameObjHandle;
};
