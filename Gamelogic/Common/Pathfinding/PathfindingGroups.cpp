/*
 * Turns a triangle index into its group's parameter record and reads single fields from that
 * record, where no group, no navigation-mesh API and a null record all end as null or 0.
 */
#include "Gamelogic/Common/Pathfinding/PathfindingGroups.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"

namespace PathfindingGroups {

// The index is not range checked, so tri has to be below the mesh's triangle count.
uint32_t Group(const NavMeshInformation& info, uint32_t tri)
{
    return info.mpTriangles[tri].muiGroup;
}

const BaseArgs* Record(const NavMeshInformation& info, uint32_t tri)
{
    const uint32_t group = Group(info, tri);
    if (group == NMNavMeshTriInfos::kNoGroup || gpAPINavMesh == nullptr)
        return nullptr;
    return gpAPINavMesh->GetGroupData(info.mhNavMesh.mhEnvironment, group);
}

bool IsWellFormed(const BaseArgs* record)
{
    // The match is exact: the two four-byte fields at offsets 12 and 16 end at byte 20.
    return record != nullptr && record->muiSize == PathfindingManager::kGroupRecordSize;
}

uint32_t MovementType(const BaseArgs* record)
{
    return record != nullptr ? record->ReadField<uint32_t>(PathfindingManager::kGroupMovementTypeOffset, 0) : 0;
}

uint32_t Class(const BaseArgs* record)
{
    return record != nullptr ? record->ReadField<uint32_t>(PathfindingManager::kGroupClassOffset, 0) : 0;
}

uint32_t MovementType(const NavMeshInformation& info, uint32_t tri)
{
    return MovementType(Record(info, tri));
}

} // namespace PathfindingGroups
