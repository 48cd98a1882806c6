// Stand-in: the pathfinding module, the velocity-obstacle avoidance agent and
// the pathfinding conflict manager as composite objects use them, until
// navigation lands. Each call is recorded in one shared log (tests read and
// clear it); the path-radius calculations only note what they were asked.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/GameObj/GameObjHandle.h"

class VelocityObstacleAvoidanceStandIn;

// The record of an object that takes part in pathfinding conflicts.
struct PathfindingConflictRegisteredObject {
    static constexpr uint32_t kNoId = 0xFFFFFFFF;
    static constexpr uint32_t kVectorFloats = 9;
    static constexpr uint16_t kNoSlot = 0xFFFF;

    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t mauiIds[3] = {kNoId, kNoId, kNoId};
    float mafVectors[kVectorFloats] = {};
    uint32_t muiState = 0;
    float mfRadius = 0.0f;
    float mfWeight = 0.0f;
    float mfTime = 0.0f;
    uint8_t muiFlag = 0;
    uint16_t muiSlot = kNoSlot;
};

struct PathfindingStandInCall {
    enum Kind_e : uint8_t {
        REGISTER_OBJECT,
        UNREGISTER_OBJECT,
        REGISTER_AGENT,
        UNREGISTER_AGENT,
        UNREGISTER_DYNAMIC_OBSTACLE,
        SET_OWNER,
        DESTROY_PATHFINDING,
        DESTROY_AVOIDANCE,
    };
    Kind_e meKind;
    GameObjHandle mhObject;
    float mfValue;
    bool mbFlag;
};

inline std::vector<PathfindingStandInCall>& PathfindingStandInLog()
{
    static std::vector<PathfindingStandInCall> log;
    return log;
}

class PathfindingConflictManagerStandIn {
public:
    static void RegisterObject(PathfindingConflictRegisteredObject& record) { Note(record, true); }
    static void UnregisterObject(PathfindingConflictRegisteredObject& record) { Note(record, false); }

    // The records handed over, in call order.
    static inline std::vector<PathfindingConflictRegisteredObject> smRecords;

private:
    static void Note(const PathfindingConflictRegisteredObject& record, bool registering)
    {
        smRecords.push_back(record);
        PathfindingStandInLog().push_back(
            {registering ? PathfindingStandInCall::REGISTER_OBJECT : PathfindingStandInCall::UNREGISTER_OBJECT,
             record.mhObject, record.mfWeight, false});
    }
};

class VelocityObstacleAvoidanceStandIn {
public:
    virtual ~VelocityObstacleAvoidanceStandIn()
    {
        PathfindingStandInLog().push_back({PathfindingStandInCall::DESTROY_AVOIDANCE, mhOwner, 0.0f, false});
    }

    void RegisterAgent(GameObjHandle object, float radius, bool dynamic)
    {
        PathfindingStandInLog().push_back({PathfindingStandInCall::REGISTER_AGENT, object, radius, dynamic});
    }
    void SetOwner(GameObjHandle object)
    {
        mhOwner = object;
        PathfindingStandInLog().push_back({PathfindingStandInCall::SET_OWNER, object, 0.0f, false});
    }
    static void UnregisterAgent(GameObjHandle object)
    {
        PathfindingStandInLog().push_back({PathfindingStandInCall::UNREGISTER_AGENT, object, 0.0f, false});
    }
    static void UnregisterDynamicObstacle(GameObjHandle object)
    {
        PathfindingStandInLog().push_back({PathfindingStandInCall::UNREGISTER_DYNAMIC_OBSTACLE, object, 0.0f, false});
    }

    GameObjHandle GetOwner() const { return mhOwner; }

private:
    GameObjHandle mhOwner = kNoGameObjHandle;
};

class PathfindingModuleStandIn {
public:
    static constexpr uint32_t kScaleFactorCount = 2;
    static constexpr uint32_t kNoPrimitive = 0xFFFFFFFF;

    virtual ~PathfindingModuleStandIn()
    {
        PathfindingStandInLog().push_back({PathfindingStandInCall::DESTROY_PATHFINDING, kNoGameObjHandle, 0.0f, false});
    }

    void SetAvoidance(VelocityObstacleAvoidanceStandIn* avoidance) { mpAvoidance = avoidance; }
    void SetScaleFactor(uint32_t index, float value)
    {
        if (index < kScaleFactorCount)
            mafScaleFactors[index] = value;
    }
    void CalculatePathRadiusFromColPrim(uint32_t primitive) { muiRadiusPrimitive = primitive; }
    void CalculatePathRadiusFromBoundingBox() { mbRadiusFromBoundingBox = true; }

    VelocityObstacleAvoidanceStandIn* GetAvoidance() const { return mpAvoidance; }
    float GetScaleFactor(uint32_t index) const { return index < kScaleFactorCount ? mafScaleFactors[index] : 0.0f; }
    uint32_t GetRadiusPrimitive() const { return muiRadiusPrimitive; }
    bool IsRadiusFromBoundingBox() const { return mbRadiusFromBoundingBox; }

private:
    VelocityObstacleAvoidanceStandIn* mpAvoidance = nullptr;
    float mafScaleFactors[kScaleFactorCount] = {1.0f, 1.0f};
    uint32_t muiRadiusPrimitive = kNoPrimitive;
    bool mbRadiusFromBoundingBox = false;
};

// Clears what the stand-ins recorded.
inline void ResetPathfindingStandIns()
{
    PathfindingStandInLog().clear();
    PathfindingConflictManagerStandIn::smRecords.clear();
}
