// An NPC's place on the streets: the connection it is registered on and its
// links in that connection's NPC list.
#pragma once

#include <cstdint>

class WaypointConnection;

class ConnectionRegisteredNPC {
public:
    // Counts the vehicle's length on its connection once: only with a
    // connection, as a vehicle, and while not yet counted.
    void AddVehicleLength();
    void RemoveVehicleLength();

    uint32_t muiUser = 0;
    WaypointConnection* mpConnection = nullptr;
    uint8_t mucVehicleLengthCounted = 0;
    uint16_t muiVehicle = 0;
    ConnectionRegisteredNPC* mpPrevious = nullptr;
    ConnectionRegisteredNPC* mpNext = nullptr;
};
