// The funnel that turns a triangle corridor into the corners of the
// shortest path for an agent of a given radius: a double-ended queue whose
// apex sits between the chain of the corridor's type-2 side and the chain
// of its type-1 side. Every corner is a circle of the radius around a mesh
// vertex, so the points output keep the radius off the vertices. Its nodes
// come from the work buffer, sized once for the whole corridor.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Pathfinding/PathfindingNodeData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

enum FunnelDequeCornerType_e : uint8_t {
    FUNNELDEQUE_POINT = 0, // no radius: the start and the goal
    FUNNELDEQUE_SIDE_1 = 1,
    FUNNELDEQUE_SIDE_2 = 2,
};

class FunnelDeque {
public:
    FunnelDeque(const BXVector3& start, const PathfindingNodeData& data, float radius, uint32_t capacity,
                BXVector3* points, PathfindingNodeData* nodeData);
    ~FunnelDeque();
    FunnelDeque(const FunnelDeque&) = delete;
    FunnelDeque& operator=(const FunnelDeque&) = delete;

    // A portal vertex (side 1 or 2) or the goal (a point), which flushes
    // the funnel.
    void Add(const BXVector3& v, const PathfindingNodeData& data, FunnelDequeCornerType_e type);
    // Appends an output point, moved by the radius off its corner.
    void AddPoint(const BXVector3& p, const PathfindingNodeData& data, FunnelDequeCornerType_e type, float angle);
    // The apex restarts here with no chains (a special link's landing).
    void Clear(const BXVector3& p);
    void FreeMemory();

    float Angle(const BXVector3& a, FunnelDequeCornerType_e ta, const BXVector3& b,
                FunnelDequeCornerType_e tb) const;
    float PointToTangent(const BXVector3& a, const BXVector3& b, bool side) const;
    float ToTangentAlt(const BXVector3& a, const BXVector3& b, bool side) const;

    uint32_t GetPointCount() const { return muiPointsOutput; }

private:
    static constexpr uint32_t kChains = 3; // indexed by side 1 and 2

    struct Node {
        Node* mapLink[kChains]; // toward the end of chain 1 and chain 2
        BXVector3 mPoint;
        PathfindingNodeData mData;
        FunnelDequeCornerType_e meType;
    };

    Node* NewNode(const BXVector3& v, const PathfindingNodeData& data, FunnelDequeCornerType_e type);
    void Output(const Node& node, float angle);
    void Flush();

    Node* mpNodes = nullptr;
    Node* mpApex = nullptr;
    Node* mapEnd[kChains] = {};
    BXVector3* mpPoints = nullptr;
    PathfindingNodeData* mpData = nullptr;
    float mfRadius = 0.0f;
    uint32_t muiNodesUsed = 0;
    uint32_t muiPointsOutput = 0;
    uint32_t muiCapacity = 0;
};
