/*
 * Marks whether a vehicle's length is counted on its connection; repeated calls change nothing.
 */
#include "Gamelogic/BaseNPC/Waypoint/ConnectionRegisteredNPC.h"

void ConnectionRegisteredNPC::AddVehicleLength()
{
    if (mpConnection != nullptr && muiVehicle != 0 && mucVehicleLengthCounted == 0)
        mucVehicleLengthCounted = 1;
}

void ConnectionRegisteredNPC::RemoveVehicleLength()
{
    // Call this before clearing mpConnection or muiVehicle, or the flag stays set.
    if (mpConnection != nullptr && muiVehicle != 0 && mucVehicleLengthCounted != 0)
        mucVehicleLengthCounted = 0;
}
