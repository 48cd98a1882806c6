/*
 * Measures a street connection's curve, finds its owner and zone, picks the connection before or
 * after it, and keeps the list of NPCs on it. Waypoints are held as indices, so curves and choices
 * first resolve them through WaypointManager. Exiting choices pivot on the to waypoint, entering
 * ones on the from waypoint, and both read that waypoint's split connection list. The owner kind
 * decides how the untyped owner pointer is read, and the branching filter works through owners and
 * their zones, so it needs both in place.
 */
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"

#include <cmath>
#include <initializer_list>

#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/Waypoint/ConnectionRegisteredNPC.h"
#include "Gamelogic/BaseNPC/Waypoint/IntersectionData.h"
#include "Gamelogic/BaseNPC/Waypoint/Waypoint.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetManualNode.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsLink.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// A continuation counts as branching when the zone it leads into has at
// least this many neighbours.
constexpr unsigned int kBranchingNeighbours = 2;
// Squared ground length up to which a direction is left unnormalised: 1e-12 is a length of 1e-6,
// and dividing by zero or nearly zero would spoil the score.
constexpr float kMinAxisSquaredLength = 1e-12f;
// A score must be strictly above this, so a candidate pointing exactly against a unit axis is
// passed over.
constexpr float kWorstAxisScore = -1.0f;

// The candidates of a continuation: the pivot's exiting (or entering)
// connections.
struct Candidates {
    WaypointConnection** mpList = nullptr;
    unsigned int muiCount = 0;
};

Candidates ExitingOf(const Waypoint* waypoint)
{
    if (waypoint == nullptr)
        return {};
    return {waypoint->mppConnections, waypoint->mucExitingCount};
}

Candidates EnteringOf(const Waypoint* waypoint)
{
    if (waypoint == nullptr)
        return {};
    // Entering connections are the tail of the list: with 5 connections and the first entering at
    // 2, the pointer moves by 2 and the count is 3.
    return {waypoint->mppConnections + waypoint->mucFirstEntering,
            static_cast<unsigned int>(waypoint->muiConnectionCount - waypoint->mucFirstEntering)};
}

// The far waypoint of a candidate: its to end when exiting, its from end
// when entering.
Waypoint* FarWaypoint(const WaypointConnection& candidate, bool exiting)
{
    return exiting ? candidate.GetToWaypoint() : candidate.GetFromWaypoint();
}

// A candidate qualifies when the zone after it has at least two neighbours;
// one whose far waypoint has no connection onward does not.
bool IsBranching(const WaypointConnection& candidate, bool exiting)
{
    const Waypoint* far = FarWaypoint(candidate, exiting);
    const Candidates onward = exiting ? ExitingOf(far) : EnteringOf(far);
    if (onward.muiCount == 0)
        return false;
    // Only the first onward connection is asked for its zone, and it stands for the whole
    // continuation.
    const WorldStreetsZone* zone = onward.mpList[0]->GetOwnerZone();
    return zone != nullptr && zone->mucNeighbourCount >= kBranchingNeighbours;
}

} // namespace

Waypoint* WaypointConnection::GetFromWaypoint() const
{
    return WaypointManager::GetWaypoint(mucLayer, muiFrom);
}

Waypoint* WaypointConnection::GetToWaypoint() const
{
    return WaypointManager::GetWaypoint(mucLayer, muiTo);
}

CubicBezierHelper WaypointConnection::GetCubicBezierConnection() const
{
    const Waypoint* from = GetFromWaypoint();
    const Waypoint* to = GetToWaypoint();
    const BXVector3 start = from != nullptr ? from->mPosition : BXVector3();
    const BXVector3 end = to != nullptr ? to->mPosition : BXVector3();
    return CubicBezierHelper(start, mControlPoint1, mControlPoint2, end);
}

// Set both waypoint indices, the layer and the waypoint positions first, since the curve's ends
// come from them. The stored length does not follow a waypoint that moves later.
void WaypointConnection::SetCubicBezierConnection(const BXVector3& controlPoint1, const BXVector3& controlPoint2)
{
    mControlPoint1 = controlPoint1;
    mControlPoint2 = controlPoint2;
    const CubicBezierHelper curve = GetCubicBezierConnection();
    // 29 inner samples and the end: 30 chords.
    const float step = 1.0f / static_cast<float>(kuiLengthChords);
    BXVector3 previous = curve.mP0;
    float length = 0.0f;
    float t = step;
    for (unsigned int i = 1; i < kuiLengthChords; ++i, t += step) {
        const BXVector3 sample = curve.GetPos(t);
        length += std::sqrt((sample - previous).SquaredLength());
        previous = sample;
    }
    // The last chord runs to the exact end point, not to a sample at t = 1, which repeated adding
    // of 1/30 could miss through rounding.
    mfLength = length + std::sqrt((curve.mP3 - previous).SquaredLength());
}

void WaypointConnection::ComputeWaypointIntersectionSideIndex(const BXVector2* corners)
{
    for (Waypoint* waypoint : {GetFromWaypoint(), GetToWaypoint()})
        if (waypoint != nullptr)
            waypoint->mInfo.ComputeIntersectionSideIndex(corners, waypoint->GetGroundPos());
}

IntersectionData* WaypointConnection::GetOwnerIntersection() const
{
    // The kind must be tested before the cast, because mpOwner is a void pointer that may hold any
    // of three types.
    return mucOwnerKind == WAYPOINT_OWNER_INTERSECTION ? static_cast<IntersectionData*>(mpOwner) : nullptr;
}

WorldStreetsLink* WaypointConnection::GetOwnerLink() const
{
    return mucOwnerKind == WAYPOINT_OWNER_LINK ? static_cast<WorldStreetsLink*>(mpOwner) : nullptr;
}

WorldStreetManualNode* WaypointConnection::GetOwnerManualNode() const
{
    return mucOwnerKind == WAYPOINT_OWNER_MANUAL_NODE ? static_cast<WorldStreetManualNode*>(mpOwner) : nullptr;
}

WorldStreetsZone* WaypointConnection::GetOwnerZone() const
{
    // The typed getters hand back mpOwner itself, so without this test a null owner would be
    // dereferenced in the switch.
    if (mpOwner == nullptr)
        return nullptr;
    switch (mucOwnerKind) {
    case WAYPOINT_OWNER_INTERSECTION:
        return GetOwnerIntersection()->mpZone;
    case WAYPOINT_OWNER_LINK:
        return GetOwnerLink()->mpZone;
    case WAYPOINT_OWNER_MANUAL_NODE:
        return GetOwnerManualNode()->mpZone;
    default:
        return nullptr;
    }
}

WaypointConnection* WaypointConnection::GetRandomExitingConnection(bool branching) const
{
    return GetRandomConnection(true, branching);
}

WaypointConnection* WaypointConnection::GetRandomEnteringConnection(bool branching) const
{
    return GetRandomConnection(false, branching);
}

WaypointConnection* WaypointConnection::GetBestInAxisExitingConnection(const BXVector3& axis, bool branching) const
{
    return GetBestInAxisConnection(true, axis, branching);
}

WaypointConnection* WaypointConnection::GetBestInAxisEnteringConnection(const BXVector3& axis, bool branching) const
{
    return GetBestInAxisConnection(false, axis, branching);
}

// One random number serves either choice. With branching the draw is limited to qualifying
// candidates, but it falls back to the whole list when none qualifies, and a lone candidate is
// taken untested.
WaypointConnection* WaypointConnection::GetRandomConnection(bool exiting, bool branching) const
{
    const Candidates candidates = exiting ? ExitingOf(GetToWaypoint()) : EnteringOf(GetFromWaypoint());
    if (candidates.muiCount == 0)
        return nullptr;
    const unsigned int r = MathUtil::smRandGen.Rand();
    if (branching && candidates.muiCount > 1) {
        // The r-th qualifying candidate, counted in list order.
        unsigned int qualifying = 0;
        for (unsigned int i = 0; i < candidates.muiCount; ++i)
            qualifying += IsBranching(*candidates.mpList[i], exiting) ? 1 : 0;
        if (qualifying != 0) {
            // Take r = 7 and three candidates, of which the first and third qualify: wanted is 7 %
            // 2 = 1, so the first is stepped over and the third returned. Without branching, 7 % 3
            // = 1 picks the second.
            unsigned int wanted = r % qualifying;
            for (unsigned int i = 0; i < candidates.muiCount; ++i) {
                if (!IsBranching(*candidates.mpList[i], exiting))
                    continue;
                if (wanted == 0)
                    return candidates.mpList[i];
                --wanted;
            }
        }
    }
    return candidates.mpList[r % candidates.muiCount];
}

// Scores each candidate by the dot product of axis with the flat direction from the pivot to the
// candidate's far waypoint. For entering candidates that direction points against travel. Unlike
// the random choice, this returns null when branching leaves no candidate.
WaypointConnection* WaypointConnection::GetBestInAxisConnection(bool exiting, const BXVector3& axis,
                                                                bool branching) const
{
    const Waypoint* pivot = exiting ? GetToWaypoint() : GetFromWaypoint();
    const Candidates candidates = exiting ? ExitingOf(pivot) : EnteringOf(pivot);
    WaypointConnection* best = nullptr;
    float bestScore = kWorstAxisScore;
    for (unsigned int i = 0; i < candidates.muiCount; ++i) {
        WaypointConnection* candidate = candidates.mpList[i];
        if (branching && !IsBranching(*candidate, exiting))
            continue;
        const Waypoint* far = FarWaypoint(*candidate, exiting);
        if (far == nullptr)
            continue;
        BXVector3 direction = far->mPosition - pivot->mPosition;
        // Height is dropped before normalising, so a slope does not lower the score.
        direction.y = 0.0f;
        const float squared = direction.SquaredLength();
        if (squared > kMinAxisSquaredLength)
            direction = direction * (1.0f / std::sqrt(squared));
        const float score = direction * axis;
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// Appends at the tail. Both links of npc are overwritten, so it must have left any other list
// first.
void WaypointConnection::RegisterNPC(ConnectionRegisteredNPC* npc)
{
    if (npc == nullptr)
        return;
    npc->mpPrevious = mpLastNPC;
    npc->mpNext = nullptr;
    if (mpLastNPC != nullptr)
        mpLastNPC->mpNext = npc;
    else
        mpFirstNPC = npc;
    mpLastNPC = npc;
    ++mucNPCCount;
}

// Expects npc to be on this very list, as a null link is taken to mean the first or last place.
// Taking B out of A, B, C joins A to C and leaves both list ends as they are.
void WaypointConnection::UnregisterNPC(ConnectionRegisteredNPC* npc)
{
    if (mpFirstNPC == nullptr || npc == nullptr)
        return;
    if (npc->mpPrevious != nullptr)
        npc->mpPrevious->mpNext = npc->mpNext;
    else
        mpFirstNPC = npc->mpNext;
    if (npc->mpNext != nullptr)
        npc->mpNext->mpPrevious = npc->mpPrevious;
    else
        mpLastNPC = npc->mpPrevious;
    npc->mpPrevious = nullptr;
    npc->mpNext = nullptr;
    --mucNPCCount;
}

CarWaypointConnection* CarWaypointConnection::GetLeftConnection() const
{
    // mucSlot means direction x 4 + lane only under a link; under an intersection it is side x 8 +
    // lane, so the owner is tested before the slot is used.
    const WorldStreetsLink* link = GetOwnerLink();
    return link != nullptr ? link->GetLeftConnection(mucSlot) : nullptr;
}

CarWaypointConnection* CarWaypointConnection::GetRightConnection() const
{
    const WorldStreetsLink* link = GetOwnerLink();
    return link != nullptr ? link->GetRightConnection(mucSlot) : nullptr;
}

CarWaypointConnection* CarWaypointConnection::GetOppositeLaneConnection() const
{
    const WorldStreetsLink* link = GetOwnerLink();
    return link != nullptr ? link->GetOppositeLaneConnection(mucSlot) : nullptr;
}
