// libFuzzer target for the street waypoint reader and the street model
// built from it: each input is a street data file, read, loaded into the
// waypoint manager, asked a few questions (a zone path, an exploration, the
// nearest zone and connection, continuations) and unloaded. A broken
// invariant traps, so the fuzzer reports it.
#include <cstddef>
#include <cstdint>

#include "Engine/Multithread/MTThreadMgr.h"
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointDataView.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsGraph.h"

namespace {

constexpr unsigned int kScratchSize = 1u << 20;
constexpr unsigned int kPathCapacity = 16;
constexpr unsigned int kExploreDepth = 8;

void AskQuestions()
{
    WorldStreetsGraph* graph = WaypointManager::smpWorldStreetGraph;
    if (graph == nullptr || graph->GetZoneCount() == 0)
        return;
    WorldStreetsZone* first = &graph->GetZone(0);
    WorldStreetsZone* last = &graph->GetZone(graph->GetZoneCount() - 1);
    WorldStreetsZone* path[kPathCapacity];
    WaypointManager::GetZonePath(first, last, kPathCapacity, path);
    WaypointManager::ExploreWSZone(
        last, kExploreDepth, [](WorldStreetsZone*, void*) { return false; }, nullptr);
    BXVector3 nearest;
    WorldStreetsZone* zone = WaypointManager::GetNearestZoneFromPoint(BXVector3(1.0f, 0.0f, 1.0f), first, &nearest);
    float t = 0.0f;
    if (zone != nullptr)
        zone->GetNearestWaypointConnection(nearest, t, nearest);
    for (unsigned int i = 0; i < WaypointManager::smuiConnectionCount[1]; ++i) {
        const WaypointConnection* connection = WaypointManager::GetConnection(1, i);
        connection->GetRandomExitingConnection(true);
        connection->GetBestInAxisEnteringConnection(BXVector3(1.0f, 0.0f, 0.0f), true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sScratch = [] {
        MTThreadMgr::GetThreadData()->mWorkBuffer.Init(kScratchSize);
        return true;
    }();
    (void)sScratch;
    WaypointDataView view(kNoResourceHandle);
    view.Read(data, size);
    if (WaypointManager::LoadBinaryData(view))
        AskQuestions();
    WaypointManager::UnloadBinaryData();
    return 0;
}
