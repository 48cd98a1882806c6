// The level's street model and the questions the hunters ask of it: which
// zone holds a point or is nearest, zone paths (A* over zone centres) and
// bounded explorations, plus the NPC registrations on connections and
// targets. A level object whose model lives in class statics, loaded and
// unloaded by the hunter control; once loaded, its one state refreshes the
// zones' hero distances a fifth at a time. Main thread only.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Main/Util/Array.h"

class CarWaypointConnection;
class ConnectionRegisteredNPC;
class IntersectionData;
class Waypoint;
class WaypointBlockCarver;
class WaypointConnection;
class WaypointDataView;
class WorldStreetsGraph;
class WorldStreetsLink;
class WorldStreetsZone;
class BXVector3;

// What messages 0x11233508 and 0xFA7446A1 count NPCs on.
struct WaypointNPCTarget {
    uint8_t mucRegisteredCount = 0;
};

// Payload of the four NPC messages: a connection (0x5E5FEB14) or a
// WaypointNPCTarget (0x11233508), and the NPC. Sent, never posted.
struct WaypointNPC_MsgData {
    void* mpTarget = nullptr;
    ConnectionRegisteredNPC* mpNPC = nullptr;
};

class WaypointManager : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kGroupMask = 0x2000;
    static constexpr uint32_t kMsgDataLoaded = 0xB0892AA5;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgRegisterOnConnection = 0x5E5FEB14;
    static constexpr uint32_t kMsgUnregisterFromConnection = 0xE1C65DCB;
    static constexpr uint32_t kMsgRegisterOnTarget = 0x11233508;
    static constexpr uint32_t kMsgUnregisterFromTarget = 0xFA7446A1;
    static constexpr uint32_t kMsgNPCNotice = 0x9907C616;
    static constexpr unsigned int kuiRegistrationCapacity = 675;
    static constexpr unsigned int kuiLayerCount = 2;
    // Zones a search queues at most.
    static constexpr unsigned int kuiSearchQueueCapacity = 200;
    // Plain objects of this category die with the street data.
    static constexpr uint32_t kuiStreetObjectCategory = 38;

    using ExploreFn = bool (*)(WorldStreetsZone* zone, void* userData);

    struct Registration {
        WaypointNPCTarget* mpTarget = nullptr;
        ConnectionRegisteredNPC* mpNPC = nullptr;
    };

    explicit WaypointManager(const BaseArgs* args);
    ~WaypointManager() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void UpdateActive(float dt);

    // Loads the street resource (an earlier model is released first); false
    // when it holds no usable street data, the model then staying empty.
    static bool LoadBinaryData(ResourceHandle resource);
    static bool LoadBinaryData(const WaypointDataView& view);
    static void UnloadBinaryData();

    static IntersectionData* GetIntersection(unsigned int index);
    static WorldStreetsLink* GetLink(unsigned int index);
    static void SetWorldStreetsLink(Array<WorldStreetsLink>* links) { smpLinks = links; }
    static Waypoint* GetWaypoint(unsigned int layer, unsigned int index);
    static WaypointConnection* GetConnection(unsigned int layer, unsigned int index);

    static WorldStreetsZone* GetNearestZoneFromPoint(const BXVector3& point, WorldStreetsZone* hint,
                                                     BXVector3* nearest);
    // Zones from goal (first) back to start written to path; their number,
    // 0 when no path of at most maxZones zones was found.
    static unsigned int GetZonePath(WorldStreetsZone* start, WorldStreetsZone* goal, unsigned int maxZones,
                                    WorldStreetsZone** path);
    // Hands zones to fn in order of growing path distance, at most maxDepth
    // zones deep, until fn returns true. fn must not start a zone search.
    static void ExploreWSZone(WorldStreetsZone* start, unsigned int maxDepth, ExploreFn fn, void* userData);

    unsigned int GetRegistrationCount() const { return muiRegistrationCount; }
    const Registration& GetRegistration(unsigned int i) const { return maRegistrations[i]; }

    static inline uint16_t smuiIntersectionCount = 0;
    static inline uint16_t smuiPathRequest = 0;
    static inline GameObjHandle smhWaypointManager = kNoGameObjHandle;
    static inline uint16_t smuiWaypointCount[kuiLayerCount] = {};
    static inline uint16_t smuiConnectionCount[kuiLayerCount] = {};
    static inline IntersectionData** smppIntersection = nullptr;
    static inline Array<WorldStreetsLink>* smpLinks = nullptr;
    static inline unsigned char* smpuiMem = nullptr;
    static inline WorldStreetsGraph* smpWorldStreetGraph = nullptr;
    static inline Waypoint** smppWaypoints[kuiLayerCount] = {};
    static inline WaypointConnection** smppConnections[kuiLayerCount] = {};

private:
    static void LoadConnectionsAndWaypoints(const WaypointDataView& view, WaypointBlockCarver& cursor);
    static void LoadCarConnectionsAndWaypoints(const WaypointDataView& view, WaypointBlockCarver& cursor);
    static void LoadLayer(const WaypointDataView& view, unsigned int layer, WaypointBlockCarver& cursor);
    static void LoadIntersections(const WaypointDataView& view, WaypointBlockCarver& cursor);
    static void OrderCarWaypointLists();
    static void SetCurves(const WaypointDataView& view);
    // The next search stamp; on wrapping every zone's stamp is cleared.
    static uint16_t NextSearchStamp();

    void RegisterOnConnection(WaypointConnection* connection, ConnectionRegisteredNPC* npc);
    void RegisterOnTarget(WaypointNPCTarget* target, ConnectionRegisteredNPC* npc);
    void UnregisterFromTarget(ConnectionRegisteredNPC* npc);
    Registration* FindRegistration(const ConnectionRegisteredNPC* npc);

    unsigned int muiRegistrationCount = 0;
    Registration maRegistrations[kuiRegistrationCapacity];
};

BaseObject* GLInstanciateWaypointManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
