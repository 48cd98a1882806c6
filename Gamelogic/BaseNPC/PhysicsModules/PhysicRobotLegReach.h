#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXMatrix4.h"

// Where a robot leg's foot may go from its hip: a shell between the chain's
// shortest and longest reach, inside a cone in front of the hip (half-angle
// A about the hip's y axis, B about its x axis).
struct PhysicRobotLegReach {
    // GetPosStatus's answers; 1 to 3 are out of reach.
    enum PosStatus_e : uint8_t {
        POS_OK = 0,
        POS_TOO_FAR = 1,
        POS_TOO_CLOSE = 2,
        POS_OUTSIDE_CONE = 3,
        POS_NEAR_REACH_LIMIT = 4,
        POS_NEAR_CONE_BORDER = 5,
        // The foot is off the ground: lifted or limp.
        POS_LIFTED = 6
    };

    float mfMinReach = 0.0f;
    float mfMaxReach = 0.0f;
    float mfRange = 0.0f;
    float mfConeA = 0.0f;
    float mfSinA = 0.0f;
    float mfSinNearA = 0.0f;
    float mfConeB = 0.0f;
    float mfSinB = 0.0f;
    float mfSinNearB = 0.0f;

    // Cone half-angles in degrees.
    void SetCone(float angleADeg, float angleBDeg);
    void SetReach(float minReach, float maxReach);

    PosStatus_e GetPosStatus(const BXMatrix4& hip, const BXVector3& position) const;
    // Moves the position into the reach shell and the cone, in front of the hip.
    void KeepPosInAnchorConstraint(const BXMatrix4& hip, BXVector3& position) const;

    static bool IsReachable(PosStatus_e status)
    {
        return status == POS_OK || status == POS_NEAR_REACH_LIMIT || status == POS_NEAR_CONE_BORDER;
    }
};
