// Local avoidance between moving characters. A static registry holds every
// avoidance agent (enemies, composite objects that move by path) and every
// dynamic obstacle (rectangles of solid movers: the hero); one tenth of
// each is refreshed from its game object per frame, and a coarse hash of
// 5 m cells is rebuilt over three frames into the buffer that is not being
// read. Each owner embeds one object: it names the owner in the registry,
// keeps the nav-mesh border segments around the owner's triangle, and
// answers the owner's velocity query (optimal reciprocal collision
// avoidance over the neighbours of its cell). Main thread only.
//
// A query keeps about 25 KB of working arrays on the stack.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Pathfinding/NavMeshHandle.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

struct NavMeshInformation;
template <class T> class BaseArray;

class VelocityObstacleAvoidance {
public:
    static constexpr uint32_t kMaxEntries = 60;
    static constexpr uint32_t kHashBuckets = 67;
    static constexpr uint32_t kUpdateListCount = 10;
    static constexpr uint32_t kUpdateListSize = 7;
    static constexpr uint32_t kBufferCount = 2;
    static constexpr uint32_t kMaxCells = 256;
    static constexpr uint32_t kCellBuckets = 257;
    static constexpr uint32_t kNeighbourSlots = 9;
    static constexpr uint32_t kCentreSlot = 4;
    static constexpr uint32_t kPartitionPhases = 3;
    static constexpr uint8_t kNoValidBuffer = 255;
    static constexpr uint16_t kNoListPosition = 0xFFFF;
    static constexpr float kCellScale = 0.2f; // one cell is 5 m
    static constexpr uint32_t kMaxBoundaryObstacles = 64;
    static constexpr uint32_t kMaxVisitedTriangles = 32;
    static constexpr uint32_t kMaxSearchDepth = 4;
    static constexpr uint32_t kMaxLines = 256;
    static constexpr uint32_t kMaxNeighbourAgents = 128;
    static constexpr uint32_t kRectangleVertices = 4;
    // Added to each bounding-box half extent of an agent sized by its box.
    static constexpr float kBoundingBoxMargin = 0.1f;
    static constexpr float skfDynamicObstacleUpdateThreshold = 0.05f;
    static constexpr float kSpeedFromBody = 3.4028235e38f;
    static constexpr uint32_t kWholeObject = 0xFFFFFFFFu;
    static const BXVector2 kvOffset;

    struct Cell;

    struct RegisteredAgentInfo {
        void Init(GameObjHandle handle, float radius);
        // Position, height and (when sampled) velocity from the object.
        void Refresh();

        GameObjHandle mhHandle = kNoGameObjHandle;
        float mfRadius = 1.0f;
        BXVector2 mPosition;
        BXVector2 mVelocity;
        float mfHeight = 0.0f;
        uint8_t mucActive = 0;
        uint8_t mucUseVelocity = 1;
        float mfSpeedOverride = kSpeedFromBody;
        uint16_t muiListIndex = kNoListPosition;
        uint16_t muiListPosition = kNoListPosition;
        Cell* mapCell[kBufferCount] = {};
        RegisteredAgentInfo* mapNext[kBufferCount] = {};
    };

    // One vertex of an obstacle polygon and the edge that leaves it.
    struct Obstacle {
        BXVector2 mPoint;
        BXVector2 mDirection;
        Obstacle* mpNext = nullptr;
        Obstacle* mpPrevious = nullptr;
    };

    struct DynamicObstacle {
        // Rebuilds the rectangle once the object moved far enough.
        void Update(float);
        // Closes the four vertices into a ring 0-1-2-3.
        void LinkRing();

        uint8_t mucActive = 0;
        GameObjHandle mhHandle = kNoGameObjHandle;
        float mfHalfDepth = 0.0f;
        float mfHalfWidth = 0.0f;
        BXVector3 mOffset;
        BXVector3 mLastPosition;
        Obstacle maVertices[kRectangleVertices];
        DynamicObstacle* mapNext[kBufferCount] = {};
        uint16_t muiListIndex = kNoListPosition;
        uint16_t muiListPosition = kNoListPosition;
    };

    struct Cell {
        int32_t miX;
        int32_t miZ;
        Cell* mapNeighbours[kNeighbourSlots];
        DynamicObstacle* mpFirstObstacle;
        RegisteredAgentInfo* mpFirstAgent;
        uint32_t muiKey;
        Cell* mpNextInBucket;
    };

    // A half-plane in velocity space: permitted velocities lie left of the
    // direction through the point.
    struct ORCALine {
        BXVector2 mPoint;
        BXVector2 mDirection;
        uint8_t mucObstacle = 0;
    };

    using Lines = StaticArray<ORCALine, kMaxLines>;
    using Edges = StaticArray<Obstacle, kMaxBoundaryObstacles>;
    using Agents = StaticArray<RegisteredAgentInfo, kMaxNeighbourAgents>;
    using AgentMap = StaticHashMap<RegisteredAgentInfo, kHashBuckets, kMaxEntries>;
    using ObstacleMap = StaticHashMap<DynamicObstacle, kHashBuckets, kMaxEntries>;

    VelocityObstacleAvoidance() = default;
    virtual ~VelocityObstacleAvoidance();
    VelocityObstacleAvoidance(const VelocityObstacleAvoidance&) = delete;
    VelocityObstacleAvoidance& operator=(const VelocityObstacleAvoidance&) = delete;

    // The registry.
    static void RegisterAgent(GameObjHandle handle, float radius, bool useVelocity);
    static void UnregisterAgent(GameObjHandle handle);
    static void RegisterDynamicObstacle(GameObjHandle handle, uint32_t primitive);
    static void UnregisterDynamicObstacle(GameObjHandle handle);
    // Once per frame: one update list refreshed, one partition phase.
    static void Update(float);
    static void ComputeSpacePartitionning();
    static Cell* InsertElementInCell(const BXVector2& position);
    // Empties every table (as at start-up).
    static void Reset();

    // The owner's side.
    void SetOwner(GameObjHandle owner);
    GameObjHandle GetOwner() const { return mAgent.mhHandle; }
    void CalculateNavMeshLimitObstacle(NavMeshHandle mesh, uint32_t triangle);
    void ExpandNavLimitSearch(const NavMeshInformation& mesh, uint32_t triangle, BaseArray<uint32_t>& visited,
                              uint32_t depth);
    const Edges& GetBoundary() const { return maBoundary; }

    // The velocity nearest the preferred one that keeps the owner clear of
    // its neighbours; false (newVelocity untouched) without any constraint
    // or when the owner is not registered.
    bool GetOptimalVelocity(const BXVector3& preferred, BXVector2& newVelocity, float timeHorizon,
                            float timeHorizonObst, float maxSpeed, float collisionTime, bool optimizeDirection,
                            GameObjHandle ignored, float heightTolerance);
    void PopulateObstacleInRange(float timeHorizonObst, const RegisteredAgentInfo& agent, float rangeSq,
                                 Edges& out, GameObjHandle ignored);
    static bool CheckObstacleValidity(float time, const RegisteredAgentInfo& agent, const Obstacle* edge,
                                      float rangeSq);
    static void GetAgentsInRange(const RegisteredAgentInfo& agent, Agents& out, GameObjHandle ignored, float rangeSq,
                                 float heightTolerance);
    static void ComputeObstacleORCALines(const RegisteredAgentInfo& agent, Lines& lines, const Edges& edges,
                                         float timeHorizonObst, float);
    static void ComputeAgentORCALines(const RegisteredAgentInfo& agent, Lines& lines, const Agents& agents,
                                      float timeHorizon, float collisionTime);
    static bool LinearProgram1D(const Lines& lines, uint32_t lineNo, float radius, const BXVector2& optVelocity,
                                bool directionOpt, BXVector2& result);
    static uint32_t LinearProgram2D(const Lines& lines, float radius, const BXVector2& optVelocity,
                                    bool directionOpt, BXVector2& result);
    static void LinearProgram3D(const Lines& lines, uint32_t numObstLines, uint32_t beginLine, float radius,
                                BXVector2& result);

    static AgentMap smRegisteredAgentList;
    static ObstacleMap smRegisteredDynamicObstacle;
    static StaticArray<RegisteredAgentInfo*, kUpdateListSize> smAgentsLists[kUpdateListCount];
    static StaticArray<DynamicObstacle*, kUpdateListSize> smOstaclesLists[kUpdateListCount];
    static Cell smCells[kBufferCount][kMaxCells];
    static uint32_t smuiCellCount[kBufferCount];
    static Cell* mHashFirst[kCellBuckets];
    static uint8_t smuiFrameCount;
    static uint8_t smuiValidCellBufferIndex;
    static uint8_t smuiWorkingCellBufferIndex;
    static uint32_t smuiCurrentUpdateFrameIndex;
    static uint32_t smuiRegisterCurrentUpdateFrameIndex;
    static uint32_t smuiRegisterObstacleCurrentFrameIndex;

private:
    static bool RegistrationAllowed();
    static void PartitionAgents(uint8_t buffer);
    static void PartitionObstacles(uint8_t buffer);
    static void LinkNeighbourCells(uint8_t buffer);
    static void CheckPartition(uint8_t buffer);
    // Appends a two-vertex ring when both vertices fit.
    void AddBoundarySegment(const BXVector3& a, const BXVector3& b);

    RegisteredAgentInfo mAgent;
    Edges maBoundary;
};
