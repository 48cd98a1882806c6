/*
 * Keeps one list of zones in order of registration, each zone at most once. Unregistering an
 * unlisted zone changes nothing. GetZones returns the live list, so registering or unregistering
 * while iterating over it invalidates the iterators.
 */
#include "Engine/GameObj/GOCubeMapZonesStandIn.h"

#include <algorithm>

namespace {

// Zones are registered and unregistered on the main thread only.
std::vector<GOZone*>& Zones()
{
    static std::vector<GOZone*> zones;
    return zones;
}

} // namespace

void GOCubeMapZonesStandIn::RegisterCubeMapZones(GOZone* zone)
{
    if (std::find(Zones().begin(), Zones().end(), zone) == Zones().end())
        Zones().push_back(zone);
}

void GOCubeMapZonesStandIn::UnregisterCubeMapZones(GOZone* zone)
{
    Zones().erase(std::remove(Zones().begin(), Zones().end(), zone), Zones().end());
}

const std::vector<GOZone*>& GOCubeMapZonesStandIn::GetZones()
{
    return Zones();
}
