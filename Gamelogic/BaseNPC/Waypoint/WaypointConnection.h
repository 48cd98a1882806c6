// A directed connection of the street model: a cubic Bezier curve from one
// waypoint of its layer to another, the list of NPCs registered on it, and
// its owner (an intersection, a link or a manual node). Car connections add
// their slot in the owner and their lane record.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/CubicBezierHelper.h"

class ConnectionRegisteredNPC;
class IntersectionData;
class Waypoint;
class WorldStreetManualNode;
class WorldStreetsLink;
class WorldStreetsZone;
struct IntersectionLane;

enum WaypointOwnerKind_e : uint8_t {
    WAYPOINT_OWNER_INTERSECTION = 0,
    WAYPOINT_OWNER_LINK = 1,
    WAYPOINT_OWNER_MANUAL_NODE = 2,
    WAYPOINT_OWNER_NONE = 255
};

class WaypointConnection {
public:
    static constexpr uint16_t kuiNoIndex = 0xFFFF;
    static constexpr uint8_t kucNoLayer = 255;
    // Flag bits: named by an intersection; the two turn flags of a lane.
    static constexpr uint8_t kucFlagInIntersection = 0x1;
    static constexpr uint8_t kucFlagTurnRight = 0x2;
    static constexpr uint8_t kucFlagTurnLeft = 0x4;
    // Chords summed for the curve's length.
    static constexpr unsigned int kuiLengthChords = 30;

    Waypoint* GetFromWaypoint() const;
    Waypoint* GetToWaypoint() const;
    CubicBezierHelper GetCubicBezierConnection() const;
    // Stores the control points and measures the curve's length.
    void SetCubicBezierConnection(const BXVector3& controlPoint1, const BXVector3& controlPoint2);
    // Sets the intersection side index of both waypoints.
    void ComputeWaypointIntersectionSideIndex(const BXVector2* corners);

    // The zone of the owner, by owner kind; null without one.
    WorldStreetsZone* GetOwnerZone() const;
    IntersectionData* GetOwnerIntersection() const;
    WorldStreetsLink* GetOwnerLink() const;
    WorldStreetManualNode* GetOwnerManualNode() const;
    void SetOwner(void* owner, WaypointOwnerKind_e kind)
    {
        mpOwner = owner;
        mucOwnerKind = kind;
    }

    // The next (exiting) or previous (entering) car connection: a random one,
    // or the one best along axis. With branching, only candidates leading
    // into a zone with at least two neighbours take part.
    WaypointConnection* GetRandomExitingConnection(bool branching) const;
    WaypointConnection* GetRandomEnteringConnection(bool branching) const;
    WaypointConnection* GetBestInAxisExitingConnection(const BXVector3& axis, bool branching) const;
    WaypointConnection* GetBestInAxisEnteringConnection(const BXVector3& axis, bool branching) const;

    void RegisterNPC(ConnectionRegisteredNPC* npc);
    void UnregisterNPC(ConnectionRegisteredNPC* npc);
    void CleanRuntimeValue()
    {
        mucRuntime = 0;
        muiRuntime = 0;
    }

    uint16_t muiFrom = kuiNoIndex;
    uint16_t muiTo = kuiNoIndex;
    ConnectionRegisteredNPC* mpFirstNPC = nullptr;
    ConnectionRegisteredNPC* mpLastNPC = nullptr;
    BXVector3 mControlPoint1;
    BXVector3 mControlPoint2;
    uint8_t mucNPCCount = 0;
    uint8_t mucFlags = 0;
    uint8_t mucLayer = kucNoLayer;
    uint8_t mucRuntime = 0;
    uint8_t mucOwnerKind = WAYPOINT_OWNER_NONE;
    uint16_t muiRuntime = 0;
    float mfLength = 0.0f;
    void* mpOwner = nullptr;
    uint16_t muiIndex = kuiNoIndex;
    float mfValueA = 0.5f;

private:
    WaypointConnection* GetRandomConnection(bool exiting, bool branching) const;
    WaypointConnection* GetBestInAxisConnection(bool exiting, const BXVector3& axis, bool branching) const;
};

class CarWaypointConnection : public WaypointConnection {
public:
    static constexpr uint8_t kucNoSlot = 255;

    // For a connection of a link: the lanes beside it and the leftmost lane
    // of the other direction; null for any other owner.
    CarWaypointConnection* GetLeftConnection() const;
    CarWaypointConnection* GetRightConnection() const;
    CarWaypointConnection* GetOppositeLaneConnection() const;

    uint8_t mucReserved = 0;
    // Intersection: side x 8 + lane; link: direction x 4 + lane.
    uint8_t mucSlot = kucNoSlot;
    IntersectionLane* mpLane = nullptr;
    uint32_t muiReserved = 0;
};
