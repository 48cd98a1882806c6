// Stand-in: the graphics manager's list of zones that carry an environment
// cube map, until the renderer takes them: zones join while registered.
#pragma once

#include <vector>

class GOZone;

class GOCubeMapZonesStandIn {
public:
    static void RegisterCubeMapZones(GOZone* zone);
    static void UnregisterCubeMapZones(GOZone* zone);
    static const std::vector<GOZone*>& GetZones();
};
