// Static ray probes that classify what lies ahead of the hero along a
// direction: nothing, a wall too high, an obstacle with a top to vault onto,
// an edge or a void to drop into, an obstacle met by one or both of the two
// forward rays, and an obstacle with nothing behind it to drop over.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Math/MathConstants.h"

struct PSRayIntersectionOut;

class ObstacleAvoidanceHelper {
public:
    // What the probes found.
    enum ObstacleKind_e : uint8_t {
        OBSTACLE_NONE = 0,
        OBSTACLE_TOO_HIGH = 1,
        OBSTACLE_VAULT_ONTO = 2,
        OBSTACLE_DROP = 3,
        OBSTACLE_DROP_INTO_VOID = 4,
        OBSTACLE_BOTH_SIDES = 5,
        OBSTACLE_MINUS_SIDE = 6,
        OBSTACLE_PLUS_SIDE = 7,
        OBSTACLE_BOTH_SIDES_OPEN = 8,
        OBSTACLE_MINUS_SIDE_OPEN = 9,
        OBSTACLE_PLUS_SIDE_OPEN = 10,
    };

    // Group of the objects that may be flagged (thin rails and the like).
    static constexpr uint32_t kFlaggableGroupId = 39;
    // Byte answer, preset 0; 0 flags the object.
    static constexpr uint32_t kMsgIsSolidObstacle = 0x833E80B5;

    // The probe settings.
    struct ObstacleDetectionData {
        ObstacleDetectionData();

        uint8_t mbAnalyseDrops;
        uint8_t mbUseThinObstacleRule;
        float mfProbeHeight;
        float mfClearance;
        float mfDetectionDistance;
        float mfLandingReach;
        float mfSideOffset;
        float mfMargin;
        float mfDropDepth;
        uint32_t muiEnvMask;
        uint32_t muiObjMask;
        uint32_t muiDisableMask;
        uint32_t muiEnvExclusionMask;
    };

    struct ObstacleDetectionResult {
        uint8_t mucKind = OBSTACLE_NONE;
        uint8_t mbFlagged = 0;
        float mfDistance = FLT_MAX;
        float mfAngle = skfPi;
        BXVector3 mPosition;
        BXVector3 mDirection;
        GameObjHandle mhHitObject = kNoGameObjHandle;
    };

    static void AnalyseForObstacle(const ObstacleDetectionData& data, const BXVector3& pos, const BXVector3& dir,
                                   const BXVector3& side, ObstacleDetectionResult& result, bool classifyOpen,
                                   bool debugDraw);
    static void AnalyseForDrop(const ObstacleDetectionData& data, const BXVector3& pos, const BXVector3& dir,
                               ObstacleDetectionResult& result, bool debugDraw);
    static void FillAdditionnalContactInfo(const ObstacleDetectionData& data, PSRayIntersectionOut& hit,
                                           ObstacleDetectionResult& result);

    static const float skfMaxFloorAngleForDrop;
    static const float skfMaxFloorAngleForAvoidance;
};
