// What the pathfinding code reads of a triangle's group: its parameter
// record {movement type, class} through the navigation-mesh API.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Pathfinding/NavMeshInformation.h"

struct BaseArgs;

namespace PathfindingGroups {

// The record of the triangle's group; null when the triangle has no group
// or the group no data.
const BaseArgs* Record(const NavMeshInformation& info, uint32_t tri);
// A record of the expected size.
bool IsWellFormed(const BaseArgs* record);
// 0 without a group or data.
uint32_t MovementType(const NavMeshInformation& info, uint32_t tri);
uint32_t MovementType(const BaseArgs* record);
uint32_t Class(const BaseArgs* record);
uint32_t Group(const NavMeshInformation& info, uint32_t tri);

} // namespace PathfindingGroups
