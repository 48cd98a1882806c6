// The owner's side of avoidance: its nav-mesh border segments and its
// velocity query (optimal reciprocal collision avoidance).
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

using VOA = VelocityObstacleAvoidance;

// Slack for determinants: it decides when an edge faces the agent, when an edge is already covered
// and when two lines count as parallel.
constexpr float kEpsilon = 1e-5f;
// This is a squared length, so edges and agent distances below 0.001 are skipped. LinearProgram1D
// also uses it as the smallest discriminant it accepts.
constexpr float kMinLengthSq = 1e-6f;
// A preferred direction counts as along a line above this cosine.
constexpr float kDirectionDot = 0.001f;
constexpr float kHalf = 0.5f;
constexpr float kFar = 3.4028235e38f;
// Points of a triangle on its open sides: one means all three sides are open.
constexpr uint32_t kAllSidesOpen = 1;
constexpr uint32_t kNoSideOpen = 3;

// Positive when b lies counter-clockwise of a: (1,0) and (0,1) give 1. The half-planes below rest
// on this sign: a velocity x satisfies a line when Det(direction, point - x) <= 0, which is the
// left side of the direction.
float Det(const BXVector2& a, const BXVector2& b) { return a.x * b.y - a.y * b.x; }

BXVector2 Normalised(const BXVector2& v)
{
    BXVector2 unit = v;
    unit.Normalize();
    return unit;
}

VOA::ORCALine Line(const BXVector2& point, const BXVector2& direction, uint8_t obstacle)
{
    VOA::ORCALine line;
    line.mPoint = point;
    line.mDirection = direction;
    line.mucObstacle = obstacle;
    return line;
}

// The two tangents from the origin to the circle of radius r around q.
BXVector2 LeftLeg(const BXVector2& q, float r)
{
    // For q = (5,0) and r = 3, d is 25 and g is 4, so this leg is (0.8, 0.6) and RightLeg gives
    // (0.8, -0.6). Both have unit length while the origin lies outside the circle.
    const float d = q.SquaredLength();
    const float g = std::sqrt(std::max(0.0f, d - r * r));
    return BXVector2(q.x * g - q.y * r, q.x * r + q.y * g) * (1.0f / d);
}

BXVector2 RightLeg(const BXVector2& q, float r)
{
    const float d = q.SquaredLength();
    const float g = std::sqrt(std::max(0.0f, d - r * r));
    return BXVector2(q.x * g + q.y * r, -q.x * r + q.y * g) * (1.0f / d);
}

} // namespace

void VelocityObstacleAvoidance::SetOwner(GameObjHandle owner)
{
    // The current-logic alias is turned into a concrete handle before the agent takes it, because
    // GetOptimalVelocity later searches the registered agents by mAgent.mhHandle.
    if (owner == GOGameObjMgrBC::kHandleCurrentLogic)
        owner = gpAPIGameObj->GetGameObj(owner, nullptr);
    mAgent.Init(owner, -1.0f);
}

void VelocityObstacleAvoidance::CalculateNavMeshLimitObstacle(NavMeshHandle mesh, uint32_t triangle)
{
    // Cleared before the checks, so a position without a triangle or a failed mesh lookup leaves
    // no border from an earlier call.
    maBoundary.Clear();
    if (triangle == NavMeshInformation::kNoTriangle)
        return;
    NavMeshInformation info;
    if (!PathfindingManager::GetNavMeshInfo(mesh, info))
        return;
    StaticArray<uint32_t, kMaxVisitedTriangles> visited;
    ExpandNavLimitSearch(info, triangle, visited, 0);
}

// Walks the mesh depth first and adds border segments where a side has no neighbour. The walk is
// bounded by depth, by the capacity of visited, which all levels share, and by the range check on
// the triangle index.
void VelocityObstacleAvoidance::ExpandNavLimitSearch(const NavMeshInformation& mesh, uint32_t triangle,
                                                     BaseArray<uint32_t>& visited, uint32_t depth)
{
    if (depth >= kMaxSearchDepth || visited.IsFull() || triangle >= mesh.muiTriCount)
        return;
    if (std::find(visited.begin(), visited.end(), triangle) != visited.end())
        return;
    // Marked before recursing: adjacent triangles name each other as neighbours and would
    // otherwise recurse to and fro until the depth limit.
    visited.PushBack(triangle);
    const NMNavMeshTriInfos& tri = mesh.mpTriangles[triangle];
    for (uint32_t neighbour : tri.mauiNeighbours) {
        if (neighbour != NMNavMeshTriInfos::kNoNeighbour) {
            ExpandNavLimitSearch(mesh, neighbour, visited, depth + 1);
            continue;
        }
        BXVector3 a;
        BXVector3 b;
        BXVector3 c;
        const uint32_t count = PathfindingManager::FindPointsOnNotConnectedNeighbor(mesh, tri, a, b, c);
        if (count >= kNoSideOpen)
            continue;
        // A count below three adds a-b; a count of one completes the outline with b-c and c-a.
        AddBoundarySegment(a, b);
        if (count == kAllSidesOpen) {
            AddBoundarySegment(b, c);
            AddBoundarySegment(c, a);
        }
    }
}

// Stores the segment as a closed loop of two vertices, a to b and back to a.
// PopulateObstacleInRange offers both as edges, and the side test in CheckObstacleValidity picks
// the one that faces the agent, so that test works from either side of the border.
void VelocityObstacleAvoidance::AddBoundarySegment(const BXVector3& a, const BXVector3& b)
{
    // Half a segment would point at a vertex never stored.
    if (maBoundary.GetCount() + 2 > maBoundary.GetCapacity())
        return;
    Obstacle* first = maBoundary.PushBack(Obstacle());
    Obstacle* second = maBoundary.PushBack(Obstacle());
    // Avoidance works in the ground plane: world x and z become the 2D x and y, and height is
    // dropped.
    first->mPoint = BXVector2(a.x, a.z);
    second->mPoint = BXVector2(b.x, b.z);
    first->mpNext = first->mpPrevious = second;
    second->mpNext = second->mpPrevious = first;
}

// Returns false and leaves newVelocity untouched when the owner is not registered or nothing
// nearby constrains it. Both time horizons are used as divisors and must not be zero; the same
// holds for collisionTime once agents overlap.
bool VelocityObstacleAvoidance::GetOptimalVelocity(const BXVector3& preferred, BXVector2& newVelocity,
                                                   float timeHorizon, float timeHorizonObst, float maxSpeed,
                                                   float collisionTime, bool optimizeDirection,
                                                   GameObjHandle ignored, float heightTolerance)
{
    AgentMap::Iterator found = smRegisteredAgentList.Find(mAgent.mhHandle);
    if (found == smRegisteredAgentList.end())
        return false;
    const RegisteredAgentInfo& agent = found->mValue;

    Edges edges;
    Lines lines;
    // The farthest the owner's rim can get within the horizon at full speed. Radius 0.5, horizon 2
    // and speed 3 give 6.5, passed on squared as 42.25.
    const float obstacleRange = agent.mfRadius + timeHorizonObst * maxSpeed;
    PopulateObstacleInRange(timeHorizonObst, agent, obstacleRange * obstacleRange, edges, ignored);
    ComputeObstacleORCALines(agent, lines, edges, timeHorizonObst, collisionTime);
    // Obstacle lines have to be added before agent lines: LinearProgram3D copies the lines below
    // this count unchanged and relaxes those from it onwards.
    const uint32_t numObstLines = lines.GetCount();

    Agents agents;
    // Doubled to allow for another agent of the same radius and speed coming the other way: the
    // numbers above give 13.
    const float agentRange = 2.0f * (agent.mfRadius + timeHorizon * maxSpeed);
    GetAgentsInRange(agent, agents, ignored, agentRange * agentRange, heightTolerance);
    ComputeAgentORCALines(agent, lines, agents, timeHorizon, collisionTime);
    if (lines.IsEmpty())
        return false;

    BXVector2 result;
    const uint32_t lineFail =
        LinearProgram2D(lines, maxSpeed, BXVector2(preferred.x, preferred.z), optimizeDirection, result);
    // An index below the count is the line that could not be met. LinearProgram3D carries on from
    // that line and from the partial result.
    if (lineFail < lines.GetCount())
        LinearProgram3D(lines, numObstLines, lineFail, maxSpeed, result);
    newVelocity = result;
    return true;
}

void VelocityObstacleAvoidance::PopulateObstacleInRange(float timeHorizonObst, const RegisteredAgentInfo& agent,
                                                        float rangeSq, Edges& out, GameObjHandle ignored)
{
    const uint8_t valid = smuiValidCellBufferIndex;
    // Without a valid buffer or a cell nothing is collected, the nav-mesh border included.
    if (valid == kNoValidBuffer || agent.mapCell[valid] == nullptr)
        return;
    const Cell* own = agent.mapCell[valid];
    // The mpNext of a collected edge still leads to a vertex in its obstacle or in maBoundary, so
    // those must stay in place until the lines are computed.
    auto consider = [&](const Obstacle& edge) {
        if (!out.IsFull() && CheckObstacleValidity(timeHorizonObst, agent, &edge, rangeSq))
            out.PushBack(edge);
    };
    auto considerCell = [&](const Cell* cell) {
        for (DynamicObstacle* o = cell->mpFirstObstacle; o != nullptr; o = o->mapNext[valid]) {
            if (o->mhHandle == ignored)
                continue;
            for (const Obstacle& vertex : o->maVertices)
                consider(vertex);
        }
    };
    // The order sets the priority: once out is full further edges are dropped, so the own cell
    // comes first, then its neighbours, and the nav-mesh border last.
    considerCell(own);
    for (const Cell* neighbour : own->mapNeighbours) {
        if (neighbour != nullptr)
            considerCell(neighbour);
    }
    for (const Obstacle& vertex : maBoundary)
        consider(vertex);
}

bool VelocityObstacleAvoidance::CheckObstacleValidity(float time, const RegisteredAgentInfo& agent,
                                                      const Obstacle* edge, float rangeSq)
{
    const BXVector2& p1 = edge->mPoint;
    const BXVector2& p2 = edge->mpNext->mPoint;
    const BXVector2 along = p2 - p1;
    const float lengthSq = along.SquaredLength();
    // A collapsed edge has no side.
    if (lengthSq <= 0.0f)
        return false;
    // Negative when the agent is on the right of the edge, its front. With the agent at the
    // origin, the edge (-1,1) to (1,1) gives -2 and is kept; the reverse edge gives 2 and is
    // rejected.
    const float side = Det(p1 - agent.mPosition, along);
    if (side >= kEpsilon)
        return false;
    // The squared distance from the agent to the infinite line through the edge: 4 / 4 = 1 in the
    // example above.
    if (side * side / lengthSq >= rangeSq)
        return false;
    // The agent's path at its current velocity, not the preferred one. An edge passes when this
    // path comes closer to it than the radius, so a standing agent gets just the edges it already
    // overlaps.
    const BXVector2 reach = agent.mPosition + agent.mVelocity * time;
    return MathUtil::GetShortestSquaredDistanceBetweenSegments(agent.mPosition, reach, p1, p2) <
           agent.mfRadius * agent.mfRadius;
}

void VelocityObstacleAvoidance::GetAgentsInRange(const RegisteredAgentInfo& agent, Agents& out,
                                                 GameObjHandle ignored, float rangeSq, float heightTolerance)
{
    const uint8_t valid = smuiValidCellBufferIndex;
    if (valid == kNoValidBuffer || agent.mapCell[valid] == nullptr)
        return;
    const Cell* own = agent.mapCell[valid];
    // The walk stops when out is full, so which agents are kept depends on cell and list order,
    // not on distance.
    auto walk = [&](const Cell* cell) {
        for (const RegisteredAgentInfo* other = cell->mpFirstAgent; other != nullptr && !out.IsFull();
             other = other->mapNext[valid]) {
            if (other->mhHandle == agent.mhHandle || other->mhHandle == ignored)
                continue;
            // Positions are flat, so this test is what separates agents on different floors above
            // one another.
            if (std::fabs(other->mfHeight - agent.mfHeight) > heightTolerance)
                continue;
            if ((other->mPosition - agent.mPosition).SquaredLength() > rangeSq)
                continue;
            out.PushBack(*other);
        }
    };
    walk(own);
    for (const Cell* neighbour : own->mapNeighbours) {
        if (neighbour != nullptr)
            walk(neighbour);
    }
}

// Turns each edge into at most one half-plane of allowed velocities. An edge already touched gets
// a line through zero velocity; for the others the forbidden velocities form a cone, cut off at
// the edge scaled by 1 / timeHorizonObst, and the line is laid on the part of its outline nearest
// the current velocity. The agent takes the full correction, as obstacles do not give way.
void VelocityObstacleAvoidance::ComputeObstacleORCALines(const RegisteredAgentInfo& agent, Lines& lines,
                                                         const Edges& edges, float timeHorizonObst, float)
{
    const float r = agent.mfRadius;
    const float rSq = r * r;
    const BXVector2& p = agent.mPosition;
    const BXVector2& v = agent.mVelocity;
    const float inv = 1.0f / timeHorizonObst;
    constexpr uint8_t kObstacle = 1;

    for (const Obstacle& first : edges) {
        if (lines.IsFull())
            return;
        const Obstacle* v1 = &first;
        const Obstacle* v2 = first.mpNext;
        const BXVector2 rel1 = v1->mPoint - p;
        const BXVector2 rel2 = v2->mPoint - p;
        const BXVector2 e = v2->mPoint - v1->mPoint;
        const float eSq = e.SquaredLength();
        if (eSq < kMinLengthSq)
            continue;

        bool covered = false;
        // Both scaled end points lie at least r * inv deep on the forbidden side of an existing
        // line, so the edge widened by the radius lies there too and would add no constraint.
        for (const ORCALine& line : lines) {
            if (Det(rel1 * inv - line.mPoint, line.mDirection) - inv * r >= -kEpsilon &&
                Det(rel2 * inv - line.mPoint, line.mDirection) - inv * r >= -kEpsilon) {
                covered = true;
                break;
            }
        }
        if (covered)
            continue;

        const float distSq1 = rel1.SquaredLength();
        const float distSq2 = rel2.SquaredLength();
        // Where the agent projects onto the edge: 0 at v1, 1 at v2. For rel1 = (-1,2) and e =
        // (4,0), s is 4 / 16 = 0.25 and distSqLine is 4.
        const float s = (-rel1 * e) / eSq;
        const float distSqLine = (-rel1 - e * s).SquaredLength();

        if (s < 0.0f && distSq1 <= rSq) {
            // The line passes through zero velocity at right angles to the vertex, so standing
            // still stays allowed and moving closer does not. With rel1 = (1,0) the direction is
            // (0,1), whose left side is negative x.
            lines.PushBack(Line(BXVector2(), Normalised(BXVector2(-rel1.y, rel1.x)), kObstacle));
            continue;
        }
        if (s > 1.0f && distSq2 <= rSq) {
            // v2 also begins the next edge. When the agent is in front of that edge, the line for
            // the shared vertex is left to it.
            if (Det(rel2, v2->mDirection) >= 0.0f)
                lines.PushBack(Line(BXVector2(), Normalised(BXVector2(-rel2.y, rel2.x)), kObstacle));
            continue;
        }
        if (s >= 0.0f && s < 1.0f && distSqLine <= rSq) {
            // Reversed because the agent stands on the right of the edge while the allowed side of
            // a line is its left.
            lines.PushBack(Line(BXVector2(), -v1->mDirection, kObstacle));
            continue;
        }

        const Obstacle* leftVertex = v1;
        const Obstacle* rightVertex = v2;
        BXVector2 leftLeg;
        BXVector2 rightLeg;
        // Seen nearly end-on, the edge is hidden behind its nearer vertex, so both tangents are
        // taken from that vertex. Otherwise the left tangent comes from v1 and the right one from
        // v2.
        if (s < 0.0f && distSqLine <= rSq) {
            rightVertex = v1;
            leftLeg = LeftLeg(rel1, r);
            rightLeg = RightLeg(rel1, r);
        } else if (s > 1.0f && distSqLine <= rSq) {
            leftVertex = v2;
            leftLeg = LeftLeg(rel2, r);
            rightLeg = RightLeg(rel2, r);
        } else {
            leftLeg = LeftLeg(rel1, r);
            rightLeg = RightLeg(rel2, r);
        }

        bool leftForeign = false;
        bool rightForeign = false;
        // A leg that would cut into the adjoining edge is replaced by that edge's own direction
        // and marked foreign. A foreign leg still takes part in the distance comparison but yields
        // no line, since the constraint belongs to the adjoining edge.
        const BXVector2 previousBack = -leftVertex->mpPrevious->mDirection;
        if (Det(leftLeg, previousBack) >= 0.0f) {
            leftLeg = previousBack;
            leftForeign = true;
        }
        if (Det(rightLeg, rightVertex->mDirection) <= 0.0f) {
            rightLeg = rightVertex->mDirection;
            rightForeign = true;
        }

        // Velocities that would bring the agent's centre to the edge's end points exactly at the
        // time horizon.
        const BXVector2 leftCut = rel1 * inv;
        const BXVector2 rightCut = rel2 * inv;
        const BXVector2 cutVec = rightCut - leftCut;
        const float t = ((v - leftCut) * cutVec) / cutVec.SquaredLength();
        const float tLeft = (v - leftCut) * leftLeg;
        const float tRight = (v - rightCut) * rightLeg;

        // The velocity lies behind both the cut-off and the left leg, so the rounded corner is
        // nearest. Radius 0.5 and horizon 2 give a corner of radius 0.25; the line touches it on
        // the side facing v and allows the outside.
        if (t < 0.0f && tLeft < 0.0f) {
            const BXVector2 w = Normalised(v - leftCut);
            lines.PushBack(Line(leftCut + w * (r * inv), BXVector2(w.y, -w.x), kObstacle));
            continue;
        }
        if (t > 1.0f && tRight < 0.0f) {
            const BXVector2 w = Normalised(v - rightCut);
            lines.PushBack(Line(rightCut + w * (r * inv), BXVector2(w.y, -w.x), kObstacle));
            continue;
        }

        // A part whose projection falls outside its extent gets the largest finite float, so it
        // loses against a part that v does project onto.
        const float dCut = (t < 0.0f || t > 1.0f) ? kFar : (v - (leftCut + cutVec * t)).SquaredLength();
        const float dLeft = tLeft < 0.0f ? kFar : (v - (leftCut + leftLeg * tLeft)).SquaredLength();
        const float dRight = tRight < 0.0f ? kFar : (v - (rightCut + rightLeg * tRight)).SquaredLength();

        if (dCut <= dLeft && dCut <= dRight) {
            const BXVector2 d = -leftVertex->mDirection;
            // (-d.y, d.x) is the left normal of d, so this moves the line outwards by the scaled
            // radius.
            lines.PushBack(Line(leftCut + BXVector2(-d.y, d.x) * (r * inv), d, kObstacle));
        } else if (dLeft <= dRight) {
            if (leftForeign)
                continue;
            const BXVector2 d = leftLeg;
            lines.PushBack(Line(leftCut + BXVector2(-d.y, d.x) * (r * inv), d, kObstacle));
        } else {
            if (rightForeign)
                continue;
            // Reversed so that the outside of the cone is on the left, as it already is for the
            // left leg.
            const BXVector2 d = -rightLeg;
            lines.PushBack(Line(rightCut + BXVector2(-d.y, d.x) * (r * inv), d, kObstacle));
        }
    }
}

// Builds one line per neighbour. u is the smallest change of relative velocity that reaches the
// border of the forbidden set, and the owner takes half of it, counting on the other agent for the
// rest.
void VelocityObstacleAvoidance::ComputeAgentORCALines(const RegisteredAgentInfo& agent, Lines& lines,
                                                      const Agents& agents, float timeHorizon, float collisionTime)
{
    const float inv = 1.0f / timeHorizon;
    for (const RegisteredAgentInfo& other : agents) {
        if (lines.IsFull())
            return;
        const BXVector2 rel = other.mPosition - agent.mPosition;
        const BXVector2 relVel = agent.mVelocity - other.mVelocity;
        const float distSq = rel.SquaredLength();
        const float cr = agent.mfRadius + other.mfRadius;
        const float crSq = cr * cr;
        // Coincident agents cannot tell which way to part.
        if (distSq < kMinLengthSq)
            continue;

        BXVector2 direction;
        BXVector2 u;
        if (distSq > crSq) {
            const BXVector2 w = relVel - rel * inv;
            const float wLenSq = w.SquaredLength();
            const float dot1 = w * rel;
            // True when the nearest border is the round cap of the cone. dot1 below zero also
            // means w is not zero, so the division by wLen holds.
            if (dot1 < 0.0f && dot1 * dot1 > crSq * wLenSq) {
                const float wLen = std::sqrt(wLenSq);
                const BXVector2 unitW = w * (1.0f / wLen);
                direction = BXVector2(unitW.y, -unitW.x);
                // For rel = (10,0), cr = 1, horizon 2 and relVel = (4.8,0), w is (-0.2,0) and u is
                // (-0.3,0); the owner's share slows it by 0.15.
                u = unitW * (cr * inv - wLen);
            } else {
                const float leg = std::sqrt(distSq - crSq);
                // The sign tells which side of the centre line the relative velocity lies on and
                // so which leg is nearer. The right leg is negated to keep the allowed side on the
                // left.
                if (Det(rel, w) > 0.0f)
                    direction = BXVector2(rel.x * leg - rel.y * cr, rel.x * cr + rel.y * leg) * (1.0f / distSq);
                else
                    direction = -BXVector2(rel.x * leg + rel.y * cr, -rel.x * cr + rel.y * leg) * (1.0f / distSq);
                u = direction * (relVel * direction) - relVel;
            }
        } else {
            // Overlapping: part along the axis within the collision time.
            const float dist = std::sqrt(distSq);
            const BXVector2 n = rel * (1.0f / dist);
            // Negative along n, so the agents separate. A distance of 0.8, cr of 1 and
            // collisionTime of 0.5 ask for 0.4 apart per unit of time; sideways motion is kept.
            const BXVector2 push = n * ((dist - cr) / collisionTime);
            direction = BXVector2(-n.y, n.x);
            u = push + direction * ((relVel - push) * direction) - relVel;
        }
        lines.PushBack(Line(agent.mVelocity + u * kHalf, direction, 0));
    }
}

// Finds a velocity on line lineNo that stays within the speed circle and meets the lines before
// it. Directions must have unit length. On false, result is not written.
bool VelocityObstacleAvoidance::LinearProgram1D(const Lines& lines, uint32_t lineNo, float radius,
                                                const BXVector2& optVelocity, bool directionOpt, BXVector2& result)
{
    const ORCALine& line = lines[lineNo];
    const float dot = line.mPoint * line.mDirection;
    // Solves |point + t * direction| = radius for t. Point (0,3), direction (1,0) and radius 5
    // give 16, so t runs from -4 to 4; a line that misses the circle is rejected.
    const float disc = dot * dot + radius * radius - line.mPoint.SquaredLength();
    if (disc < kMinLengthSq)
        return false;
    const float root = std::sqrt(disc);
    float tLeft = -dot - root;
    float tRight = -dot + root;
    for (uint32_t i = 0; i < lineNo; ++i) {
        const float denom = Det(line.mDirection, lines[i].mDirection);
        const float numer = Det(lines[i].mDirection, line.mPoint - lines[i].mPoint);
        // Parallel lines do not cross: this line lies either wholly on the forbidden side of the
        // other or wholly on its allowed side, where it sets no bound.
        if (std::fabs(denom) <= kEpsilon) {
            if (numer < 0.0f)
                return false;
            continue;
        }
        const float t = numer / denom;
        // Continuing the example, a line at (2,0) with direction (0,1) gives denom 1 and t = 2, so
        // tRight drops from 4 to 2.
        if (denom >= 0.0f)
            tRight = std::min(tRight, t);
        else
            tLeft = std::max(tLeft, t);
        if (tLeft > tRight)
            return false;
    }
    // Obstacle lines take the permitted point closest to the wanted velocity. Agent lines, and all
    // lines when optimising a direction, take an end of the permitted interval instead.
    if (!directionOpt && line.mucObstacle != 0) {
        const float t = line.mDirection * (optVelocity - line.mPoint);
        const float c = t < tLeft ? tLeft : (t > tRight ? tRight : t);
        result = line.mPoint + line.mDirection * c;
        return true;
    }
    const BXVector2 o = Normalised(optVelocity);
    result = line.mPoint + line.mDirection * (line.mDirection * o > kDirectionDot ? tRight : tLeft);
    return true;
}

// Adds the lines one at a time. A line the result already meets changes nothing; otherwise the
// result moves onto that line. Returns the line count on success, or the index of the failing line
// with result still fitted to the lines before it.
uint32_t VelocityObstacleAvoidance::LinearProgram2D(const Lines& lines, float radius, const BXVector2& optVelocity,
                                                    bool directionOpt, BXVector2& result)
{
    result = optVelocity;
    if (directionOpt || optVelocity.SquaredLength() > radius * radius)
        result.SetLength(radius);
    for (uint32_t i = 0; i < lines.GetCount(); ++i) {
        if (Det(lines[i].mDirection, lines[i].mPoint - result) <= 0.0f)
            continue;
        const BXVector2 kept = result;
        if (!LinearProgram1D(lines, i, radius, optVelocity, directionOpt, result)) {
            result = kept;
            return i;
        }
    }
    return lines.GetCount();
}

// Used when the lines have no common velocity: lowers the worst violation among the agent lines
// while the obstacle lines go into each sub-problem unrelaxed.
void VelocityObstacleAvoidance::LinearProgram3D(const Lines& lines, uint32_t numObstLines, uint32_t beginLine,
                                                float radius, BXVector2& result)
{
    float distance = 0.0f;
    for (uint32_t i = beginLine; i < lines.GetCount(); ++i) {
        const ORCALine& line = lines[i];
        // With unit directions this determinant is the depth of the violation, so a line no worse
        // than the worst handled so far is passed over.
        if (Det(line.mDirection, line.mPoint - result) <= distance)
            continue;
        Lines projected;
        for (uint32_t j = 0; j < numObstLines; ++j)
            projected.PushBack(lines[j]);
        for (uint32_t j = numObstLines; j < i; ++j) {
            const ORCALine& other = lines[j];
            const float det = Det(line.mDirection, other.mDirection);
            BXVector2 point;
            if (std::fabs(det) <= kEpsilon) {
                if (line.mDirection * other.mDirection > 0.0f)
                    continue;
                // For opposed lines asking for y >= 1 and y <= -1 the midpoint is y = 0, where
                // both are violated by 1.
                point = (line.mPoint + other.mPoint) * kHalf;
            } else {
                point = line.mPoint + line.mDirection * (Det(other.mDirection, line.mPoint - other.mPoint) / det);
            }
            // Along this line both violations are equal; on its left the earlier line is violated
            // no more than line i.
            projected.PushBack(Line(point, Normalised(other.mDirection - line.mDirection), 1));
        }
        const BXVector2 kept = result;
        // Pushes as far as possible towards the allowed side of line i. If the projected lines
        // cannot all be met, the earlier result is kept.
        if (LinearProgram2D(projected, radius, BXVector2(-line.mDirection.y, line.mDirection.x), true, result) <
            projected.GetCount())
            result = kept;
        distance = Det(line.mDirection, line.mPoint - result);
    }
}
