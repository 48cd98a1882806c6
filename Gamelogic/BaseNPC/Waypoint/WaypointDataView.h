// The reader's copy of a level's street waypoint data: the binary resource
// checked whole and read field by field into host records in one block.
// Data that breaks the format or the street model's limits reads as empty,
// as a file of another version does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class WaypointDataView {
public:
    static constexpr uint32_t kuiVersion = 13;
    static constexpr uint32_t kuiLayerCount = 2;
    static constexpr uint32_t kuiPedestrianLayer = 0;
    static constexpr uint32_t kuiCarLayer = 1;
    static constexpr uint32_t kuiSideCount = 4;
    static constexpr uint32_t kuiProfileCount = 32;

    // File record sizes.
    static constexpr size_t kHeaderBytes = 32;
    static constexpr size_t kWaypointBytes = 16;
    static constexpr size_t kConnectionBytes = 184;
    static constexpr size_t kIntersectionHeadBytes = 52;
    static constexpr size_t kCrossingEntryBytes = 8;
    static constexpr size_t kLaneEntryBytes = 12;

    // Limits of the street model built from the data.
    static constexpr uint32_t kuiMaxCount = 0xFFFF;             // waypoints, connections, intersections
    static constexpr uint32_t kuiMaxCarConnectionsOneWay = 255; // exiting or entering one car waypoint
    static constexpr uint32_t kuiMaxIntersections = 800;        // link building's slot set

    struct WaypointRecord {
        BXVector3 mPosition;
        uint32_t muiConnectionCount = 0;
    };

    struct ConnectionRecord {
        uint32_t muiFrom = 0;
        uint32_t muiTo = 0;
        float mfValueA = 0.0f;
        float mfValueB = 0.0f;
        uint32_t muiFlags = 0;
        BXVector3 mControlPoint1;
        BXVector3 mControlPoint2;
        uint32_t muiLaneValue = 0;
        float mafProfile[kuiProfileCount] = {};
        float mfValueC = 0.0f;
        float mfValueD = 0.0f;
    };

    struct CrossingEntry {
        uint32_t muiConnection = 0;
        uint32_t muiSide = 0;
    };

    struct LaneEntry {
        uint32_t muiConnection = 0;
        uint32_t muiSide = 0;
        uint32_t muiExitSide = 0;
    };

    struct IntersectionRecord {
        BXVector3 mPosition;
        BXVector2 maCorners[kuiSideCount];
        uint32_t muiCrossingCount = 0;
        CrossingEntry* mpCrossings = nullptr;
        uint32_t muiLaneCount = 0;
        LaneEntry* mpLanes = nullptr;
    };

    struct WaypointLayer {
        uint32_t muiWaypointCount = 0;
        WaypointRecord* mpWaypoints = nullptr;
        uint32_t muiConnectionCount = 0;
        ConnectionRecord* mpConnections = nullptr;
    };

    explicit WaypointDataView(ResourceHandle resource);
    ~WaypointDataView();
    WaypointDataView(const WaypointDataView&) = delete;
    WaypointDataView& operator=(const WaypointDataView&) = delete;

    // The resource's binary data; false (and empty) when it is refused.
    bool LoadBinaryData(ResourceHandle resource);
    // The same over bytes in memory.
    bool Read(const unsigned char* data, size_t size);

    bool IsEmpty() const { return mpuiMem == nullptr; }

    uint32_t muiVersion = 0;
    WaypointLayer mLayers[kuiLayerCount];
    uint32_t muiIntersectionCount = 0;
    IntersectionRecord* mpIntersections = nullptr;
    uint32_t muiCrossingTotal = 0;
    uint32_t muiLaneTotal = 0;
    unsigned char* mpuiMem = nullptr;

private:
    void Release();
    bool CheckLayers() const;
};
