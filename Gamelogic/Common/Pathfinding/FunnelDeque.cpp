/*
 * Pulls the shortest path tight through a corridor as its portal vertices arrive one by one. The
 * constructor takes the nodes from the work buffer and makes the start the apex; Add then
 * lengthens, shortens or crosses the two chains, and writes corners to the caller's arrays when
 * the apex moves on. Adding the goal makes Flush write what remains, so it comes after the portal
 * vertices. The nodes form one doubly linked list with the apex between the chains. Turns are
 * judged on x and z; y is just carried along.
 */
#include "Gamelogic/Common/Pathfinding/FunnelDeque.h"

#include <cmath>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// Below this a circle's tangent has no offset angle.
constexpr float kMinRadicand = 1e-6f;
constexpr uint32_t kPlainType = 0;
constexpr uint32_t kPlainLinkType = 7;
constexpr float kQuarter = 0.25f;

// Brings an angle above -pi and up to pi, so that the sign of a difference tells which way a turn
// goes. Headings 3.0 and -3.0 differ by 6.0, which wraps to about -0.28: a small turn across the
// seam.
float Wrap(float angle)
{
    while (angle > skfPi)
        angle -= skfTwoPi;
    while (angle <= -skfPi)
        angle += skfTwoPi;
    return angle;
}

float Heading(const BXVector3& from, const BXVector3& to) { return std::atan2(to.z - from.z, to.x - from.x); }

float FlatDistanceSq(const BXVector3& a, const BXVector3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}

uint32_t Other(uint32_t chain) { return chain == FUNNELDEQUE_SIDE_1 ? FUNNELDEQUE_SIDE_2 : FUNNELDEQUE_SIDE_1; }

bool Outputs(const PathfindingNodeData& data)
{
    return data.muiMovementType == kPlainType || data.muiMovementType == kPlainLinkType;
}

} // namespace

FunnelDeque::FunnelDeque(const BXVector3& start, const PathfindingNodeData& data, float radius, uint32_t capacity,
                         BXVector3* points, PathfindingNodeData* nodeData)
{
    // On either early return the capacity stays 0 and the apex null, so Add, AddPoint and Clear
    // all do nothing. Both caller arrays must hold capacity entries, because the one number bounds
    // nodes and output points alike.
    if (capacity == 0 || points == nullptr || nodeData == nullptr)
        return;
    mpNodes = static_cast<Node*>(gpAPIUtil->GetWorkBuffer(capacity * sizeof(Node)));
    if (mpNodes == nullptr)
        return;
    mpPoints = points;
    mpData = nodeData;
    mfRadius = radius;
    muiCapacity = capacity;
    mpApex = NewNode(start, data, FUNNELDEQUE_POINT);
    mapEnd[FUNNELDEQUE_SIDE_1] = mapEnd[FUNNELDEQUE_SIDE_2] = mpApex;
}

FunnelDeque::~FunnelDeque() { FreeMemory(); }

void FunnelDeque::FreeMemory()
{
    // Nulling the pointer lets the destructor run after an explicit call without freeing twice,
    // and turns a later Add into a no-op. The points already output live in the caller's arrays
    // and stay.
    if (mpNodes == nullptr)
        return;
    gpAPIUtil->FreeWorkBuffer(muiCapacity * sizeof(Node), mpNodes);
    mpNodes = nullptr;
}

FunnelDeque::Node* FunnelDeque::NewNode(const BXVector3& v, const PathfindingNodeData& data,
                                        FunnelDequeCornerType_e type)
{
    BU_ASSERT(muiNodesUsed < muiCapacity, "funnel nodes sized for the corridor");
    // The parentheses value-initialise the node, so its links start null; a null link is what ends
    // a chain. Nodes taken out of a chain are not reused, so capacity must cover the start and
    // every Add.
    Node* node = new (&mpNodes[muiNodesUsed++]) Node();
    node->mPoint = v;
    node->mData = data;
    node->meType = type;
    return node;
}

void FunnelDeque::Clear(const BXVector3& p)
{
    if (mpApex == nullptr)
        return;
    // Reuses the apex node with its old node data. The output points and the count of used nodes
    // stay as they are.
    mpApex->mPoint = p;
    mpApex->meType = FUNNELDEQUE_POINT;
    mpApex->mapLink[FUNNELDEQUE_SIDE_1] = mpApex->mapLink[FUNNELDEQUE_SIDE_2] = nullptr;
    mapEnd[FUNNELDEQUE_SIDE_1] = mapEnd[FUNNELDEQUE_SIDE_2] = mpApex;
}

float FunnelDeque::PointToTangent(const BXVector3& a, const BXVector3& b, bool side) const
{
    // The tangent length is sqrt(d*d - r*r), so t is the angle between the centre line and the
    // tangent. With d = 5 and r = 3 the radicand is 16 and t = atan(3 / 4), about 0.64. From
    // inside the circle there is no tangent, and the plain heading is used.
    const float radicand = FlatDistanceSq(a, b) - mfRadius * mfRadius;
    const float t = radicand > kMinRadicand ? std::atan(mfRadius / std::sqrt(radicand)) : 0.0f;
    return Wrap(Heading(a, b) + (side ? -t : t));
}

float FunnelDeque::ToTangentAlt(const BXVector3& a, const BXVector3& b, bool side) const
{
    const float radicand = FlatDistanceSq(a, b) * kQuarter - mfRadius * mfRadius * kQuarter;
    const float t = radicand > kMinRadicand ? std::atan(mfRadius / std::sqrt(radicand)) : 0.0f;
    return Wrap(Heading(a, b) + (side ? -t : t));
}

float FunnelDeque::Angle(const BXVector3& a, FunnelDequeCornerType_e ta, const BXVector3& b,
                         FunnelDequeCornerType_e tb) const
{
    if (ta == FUNNELDEQUE_POINT)
        return PointToTangent(a, b, tb == FUNNELDEQUE_SIDE_2);
    // Solved backwards from the point b and then turned by pi. Seen from b the circle's sides
    // swap, which is why side 1 is passed here where the case above passes side 2.
    if (tb == FUNNELDEQUE_POINT)
        return Wrap(PointToTangent(b, a, ta == FUNNELDEQUE_SIDE_1) + skfPi);
    if (ta == tb)
        return Heading(a, b);
    return ToTangentAlt(a, b, ta == FUNNELDEQUE_SIDE_1);
}

void FunnelDeque::AddPoint(const BXVector3& p, const PathfindingNodeData& data, FunnelDequeCornerType_e type,
                           float angle)
{
    BXVector3 point = p;
    if (type == FUNNELDEQUE_SIDE_1) {
        point.x += mfRadius * std::cos(angle + skfHalfPi);
        point.z += mfRadius * std::sin(angle + skfHalfPi);
    } else if (type == FUNNELDEQUE_SIDE_2) {
        point.x += mfRadius * std::cos(angle - skfHalfPi);
        point.z += mfRadius * std::sin(angle - skfHalfPi);
    }
    // A repeat is an exact match in x and z with either of the last two points. A corner met again
    // under a different angle gives a different point, so one corner may yield two.
    for (uint32_t back = 1; back <= 2 && back <= muiPointsOutput; ++back) {
        const BXVector3& earlier = mpPoints[muiPointsOutput - back];
        if (earlier.x == point.x && earlier.z == point.z)
            return;
    }
    if (muiPointsOutput >= muiCapacity)
        return;
    mpPoints[muiPointsOutput] = point;
    mpData[muiPointsOutput] = data;
    ++muiPointsOutput;
}

void FunnelDeque::Output(const Node& node, float angle) { AddPoint(node.mPoint, node.mData, node.meType, angle); }

void FunnelDeque::Add(const BXVector3& v, const PathfindingNodeData& data, FunnelDequeCornerType_e type)
{
    if (mpNodes == nullptr || muiNodesUsed >= muiCapacity)
        return;
    // The goal, being a point, joins chain 1, and that is why Flush walks that chain.
    const uint32_t own = type == FUNNELDEQUE_SIDE_2 ? FUNNELDEQUE_SIDE_2 : FUNNELDEQUE_SIDE_1;
    const uint32_t other = Other(own);
    Node* node = NewNode(v, data, type);
    auto append = [&](Node* end) {
        end->mapLink[own] = node;
        node->mapLink[other] = end;
        mapEnd[own] = node;
    };
    for (;;) {
        Node* end = mapEnd[own];
        if (end == mpApex && mapEnd[other] == mpApex) {
            append(end);
            break;
        }
        float alpha;
        // The reference direction is the last segment of v's own chain or, when that chain is
        // empty, the way from the apex to the other chain's first corner.
        if (end != mpApex) {
            const Node* before = end->mapLink[other];
            alpha = Angle(before->mPoint, before->meType, end->mPoint, end->meType);
        } else {
            const Node* first = mpApex->mapLink[other];
            alpha = Angle(mpApex->mPoint, mpApex->meType, first->mPoint, first->meType);
        }
        const float delta = Wrap(alpha - Angle(end->mPoint, end->meType, v, type));
        // Side 1 accepts a heading at or below alpha, side 2 one above it. With alpha 0.5 and a
        // heading of 0.3, delta is 0.2: side 1 appends v, while side 2 drops its end and tries
        // again. Each retry removes a corner or advances the apex, so the loop ends.
        const bool narrows = own == FUNNELDEQUE_SIDE_2 ? delta < 0.0f : delta >= 0.0f;
        if (narrows) {
            append(end);
            break;
        }
        if (end != mpApex) {
            Node* before = end->mapLink[other];
            before->mapLink[own] = nullptr;
            mapEnd[own] = before;
            continue;
        }
        // v passes over the other chain's first corner.
        Node* first = mpApex->mapLink[other];
        // If v is nearer than that corner, v becomes the apex and the other chain hangs on behind
        // it. A goal taken this way is already output, and Flush then finds no link to follow.
        if (FlatDistanceSq(v, mpApex->mPoint) < FlatDistanceSq(first->mPoint, mpApex->mPoint)) {
            const float angle = Angle(mpApex->mPoint, mpApex->meType, v, type);
            Output(*mpApex, angle);
            Output(*node, angle);
            node->mapLink[other] = first;
            first->mapLink[own] = node;
            mpApex = node;
            mapEnd[own] = node;
            break;
        }
        const float angle = Angle(mpApex->mPoint, mpApex->meType, first->mPoint, first->meType);
        Output(*mpApex, angle);
        Output(*first, angle);
        // Cuts the way back to the old apex, since the apex's own-side link must mean the start of
        // that chain. The loop then tests v again from the new apex.
        first->mapLink[own] = nullptr;
        mpApex = first;
        mapEnd[own] = first;
    }
    if (type == FUNNELDEQUE_POINT)
        Flush();
}

// The goal closed the funnel: the apex and the side-1 chain up to the goal.
void FunnelDeque::Flush()
{
    for (const Node* a = mpApex; a->mapLink[FUNNELDEQUE_SIDE_1] != nullptr; a = a->mapLink[FUNNELDEQUE_SIDE_1]) {
        const Node* b = a->mapLink[FUNNELDEQUE_SIDE_1];
        const float angle = Angle(a->mPoint, a->meType, b->mPoint, b->meType);
        if (Outputs(a->mData))
            Output(*a, angle);
        if (Outputs(b->mData))
            Output(*b, angle);
    }
}
