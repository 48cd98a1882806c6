// The street model in a test: street data written by the fixture writer,
// read and loaded into the waypoint manager's statics (unloaded again when
// the rig goes), the thread's scratch buffer the loaders take from, and a
// text dump of the whole model and graph for golden comparisons.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Multithread/MTThreadMgr.h"
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/Waypoint/IntersectionData.h"
#include "Gamelogic/BaseNPC/Waypoint/Waypoint.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointDataView.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsGraph.h"
#include "support/writer/StreetWaypointWriter.h"

// Gives a test the street model that lives in the waypoint manager's statics, from loading to
// clean-up. An instance lends the thread a scratch buffer and unloads the model when it goes, so
// one has to be alive on the thread around a Load. The remaining helpers are static because the
// model itself is global: Load takes bytes through the reader into the manager, IsEmpty tells
// whether anything is left, and the index helpers turn model pointers into numbers. Dump walks the
// model with them and writes numbers instead of addresses, so its text can be compared between
// runs.
class StreetRig {
public:
    static constexpr unsigned kScratchSize = 1u << 20;

    StreetRig()
    {
        MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
        // The buffer belongs to the thread and may already have been set up elsewhere. Size zero
        // means it has not, and then this rig both creates it and has to release it.
        mbOwnScratch = scratch.GetSize() == 0;
        if (mbOwnScratch)
            scratch.Init(kScratchSize);
    }

    ~StreetRig()
    {
        // The model and the path request counter are statics that outlast the test, so the next
        // test would start with them if they stayed. This unloads whatever model is current, even
        // one loaded while another rig was alive.
        WaypointManager::UnloadBinaryData();
        WaypointManager::smuiPathRequest = 0;
        if (mbOwnScratch)
            MTThreadMgr::GetThreadData()->mWorkBuffer.Release();
    }

    // A copy would take mbOwnScratch along, and both destructors would then release the same
    // buffer.
    StreetRig(const StreetRig&) = delete;
    StreetRig& operator=(const StreetRig&) = delete;

    static bool Load(const std::vector<uint8_t>& bytes)
    {
        WaypointDataView view(kNoResourceHandle);
        // The result of Read is dropped on purpose of the flow: a refused file leaves the view
        // empty, and the manager must still get that empty view, since a failed load also has to
        // clear the model loaded before it.
        view.Read(bytes.data(), bytes.size());
        return WaypointManager::LoadBinaryData(view);
    }

    static bool Load(const romwriter::StreetData& data) { return Load(romwriter::WriteStreetData(data)); }

    static bool IsEmpty()
    {
        // Looks at both layers' counts as well as the pointers, so a load that gave up halfway and
        // left a stale count behind is noticed too.
        return WaypointManager::smpuiMem == nullptr && WaypointManager::smpWorldStreetGraph == nullptr &&
               WaypointManager::smuiIntersectionCount == 0 && WaypointManager::smppIntersection == nullptr &&
               WaypointManager::smpLinks == nullptr && WaypointManager::smuiWaypointCount[0] == 0 &&
               WaypointManager::smuiWaypointCount[1] == 0 && WaypointManager::smuiConnectionCount[0] == 0 &&
               WaypointManager::smuiConnectionCount[1] == 0;
    }

    // Dereferences the graph unchecked, so call this, and Zone with it, after a Load that returned
    // true.
    static WorldStreetsGraph& Graph() { return *WaypointManager::smpWorldStreetGraph; }
    static WorldStreetsZone& Zone(unsigned int i) { return Graph().GetZone(i); }

    static unsigned int ZoneIndex(const WorldStreetsZone* zone)
    {
        // Null is answered before Graph() is touched. Otherwise the index is the distance from
        // zone 0, which holds for zones of the current graph alone.
        if (zone == nullptr)
            return 0xFFFFFFFFu;
        return static_cast<unsigned int>(zone - &Graph().GetZone(0));
    }

    static unsigned int LinkIndex(const WorldStreetsLink* link)
    {
        // No null check here: the link must be an element of the manager's link array, as the
        // subtraction has no meaning for others.
        return static_cast<unsigned int>(link - WaypointManager::smpLinks->GetData());
    }

    static unsigned int IntersectionIndex(const IntersectionData* intersection)
    {
        // The manager keeps a table of intersection pointers, so the index is found by search
        // instead of by subtraction. A pointer that is not in the table gives 0xFFFFFFFF.
        for (unsigned int i = 0; i < WaypointManager::smuiIntersectionCount; ++i)
            if (WaypointManager::smppIntersection[i] == intersection)
                return i;
        return 0xFFFFFFFFu;
    }

    static std::string Owner(const WaypointConnection& connection)
    {
        std::ostringstream out;
        // The owner kind decides which getter applies, so it is tested first. Results read "i2"
        // for intersection 2, "l0" for link 0 and "-" for a connection without an owner.
        switch (connection.mucOwnerKind) {
        case WAYPOINT_OWNER_INTERSECTION:
            out << "i" << IntersectionIndex(connection.GetOwnerIntersection());
            break;
        case WAYPOINT_OWNER_LINK:
            out << "l" << LinkIndex(connection.GetOwnerLink());
            break;
        default:
            out << "-";
        }
        return out.str();
    }

    // Every waypoint, connection, intersection, link and zone, one a line.
    static std::string Dump()
    {
        std::ostringstream out;
        // Fixed notation with three decimals keeps the golden text steady: 1.23456 is written as
        // 1.235, and smaller differences do not show. Changing this changes every golden file.
        out.setf(std::ios::fixed);
        out.precision(3);
        for (unsigned int layer = 0; layer < WaypointManager::kuiLayerCount; ++layer) {
            out << "layer " << layer << ": " << WaypointManager::smuiWaypointCount[layer] << " waypoints, "
                << WaypointManager::smuiConnectionCount[layer] << " connections\n";
            for (unsigned int w = 0; w < WaypointManager::smuiWaypointCount[layer]; ++w) {
                const Waypoint& waypoint = *WaypointManager::GetWaypoint(layer, w);
                // Positions are written as x and z, so a change of height alone leaves the dump as
                // it was. The small counters are cast to int because a stream would write a byte
                // as a character.
                out << " w" << waypoint.muiIndex << " (" << waypoint.mPosition.x << ", " << waypoint.mPosition.z
                    << ") side " << int(waypoint.mInfo.mucSideIndex) << " exits " << int(waypoint.mucExitingCount)
                    << " list";
                // The list keeps the order of the waypoint's own array, in which exits come before
                // entering connections, so a changed order shows up as a difference.
                for (unsigned int i = 0; i < waypoint.muiConnectionCount; ++i)
                    out << " c" << waypoint.mppConnections[i]->muiIndex;
                out << "\n";
            }
            for (unsigned int c = 0; c < WaypointManager::smuiConnectionCount[layer]; ++c) {
                const WaypointConnection& connection = *WaypointManager::GetConnection(layer, c);
                out << " c" << connection.muiIndex << " w" << connection.muiFrom << "->w" << connection.muiTo
                    << " length " << connection.mfLength << " flags " << int(connection.mucFlags) << " owner "
                    << Owner(connection);
                // Layer 1 holds the cars, and the cast is unchecked: it relies on the connections
                // of that layer being CarWaypointConnection objects.
                if (layer == 1) {
                    const auto& car = static_cast<const CarWaypointConnection&>(connection);
                    out << " slot " << int(car.mucSlot);
                    // A car connection that no intersection lists as a lane has no lane record. Of
                    // the profile, the first entry and entry 31 are written.
                    if (car.mpLane != nullptr)
                        out << " lane exit " << car.mpLane->muiExitSide << " profile "
                            << int(car.mpLane->maucProfile[0]) << "/" << int(car.mpLane->maucProfile[31]);
                }
                out << "\n";
            }
        }
        for (unsigned int i = 0; i < WaypointManager::smuiIntersectionCount; ++i) {
            const IntersectionData& intersection = *WaypointManager::GetIntersection(i);
            out << "intersection " << i << " zone z" << ZoneIndex(intersection.mpZone) << " links";
            // Links are stored here as indices already, while the lanes and crossings below are
            // pointers whose index has to be read from the connection.
            for (unsigned int l = 0; l < intersection.mucLinkCount; ++l)
                out << " l" << intersection.mauiLinks[l];
            out << "\n";
            for (unsigned int s = 0; s < IntersectionData::kuiSideCount; ++s) {
                out << "  side " << s << " lanes";
                for (unsigned int k = 0; k < intersection.maucLaneCount[s]; ++k)
                    out << " c" << intersection.mapppLanes[s][k]->mpConnection->muiIndex;
                out << " crossings";
                for (unsigned int k = 0; k < intersection.maucCrossingCount[s]; ++k)
                    out << " c" << intersection.mappCrossings[s][k]->muiIndex;
                out << "\n";
            }
        }
        // Without a model there are no links and no graph. These two checks let Dump run even
        // then, leaving just the layer lines with zero counts.
        if (WaypointManager::smpLinks != nullptr) {
            for (unsigned int l = 0; l < WaypointManager::smpLinks->GetCount(); ++l) {
                const WorldStreetsLink& link = *WaypointManager::GetLink(l);
                // A link without lanes has no zone, and ZoneIndex then prints as z4294967295.
                out << "link " << l << " i" << link.mauiIntersections[0] << "-i" << link.mauiIntersections[1]
                    << " zone z" << ZoneIndex(link.mpZone);
                for (unsigned int d = 0; d < WorldStreetsLink::kuiDirectionCount; ++d) {
                    out << " d" << d << ":";
                    for (unsigned int k = 0; k < link.maucLaneCount[d]; ++k)
                        out << " c" << link.mappLanes[d][k]->muiIndex;
                }
                out << " crossings";
                for (unsigned int k = 0; k < link.muiCrossingCount; ++k)
                    out << " c" << link.mapCrossings[k]->muiIndex;
                out << "\n";
            }
        }
        if (WaypointManager::smpWorldStreetGraph != nullptr) {
            for (unsigned int z = 0; z < Graph().GetZoneCount(); ++z) {
                const WorldStreetsZone& zone = Zone(z);
                out << "zone " << z << " kind " << int(zone.mucKind) << " points";
                for (unsigned int p = 0; p < zone.mucPointCount; ++p)
                    out << " (" << zone.maPoints[p].x << ", " << zone.maPoints[p].y << ")";
                out << " centre (" << zone.mCentre.x << ", " << zone.mCentre.y << ") diameter " << zone.mfDiameter
                    << " neighbours";
                for (unsigned int n = 0; n < zone.mucNeighbourCount; ++n)
                    out << " z" << ZoneIndex(zone.mapNeighbours[n]);
                out << "\n";
            }
        }
        return out.str();
    }

private:
    // True when the constructor set up the thread's scratch buffer, which obliges the destructor
    // to release it.
    bool mbOwnScratch = false;
};
