#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegReach.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

// The walking robot's support geometry in the horizontal (x-z) plane: the
// convex hull its feet span, whether a point lies over it, whether moving
// the body keeps it supported, and which leg to relieve when it does not.
// Feet are looked up by leg index; hull index lists hold at most
// kuiMaxLegs entries.
class PhysicRobotSupport {
public:
    static constexpr uint32_t kuiMaxLegs = 32;
    // How far inside (or outside) the border the nearest point is placed.
    static constexpr float kfBorderInset = 0.1f;
    // All active legs must have stood this long before one is relieved.
    static constexpr float kfUnloadDelay = 0.2f;

    // What the support tests read of one leg.
    struct Leg {
        // The foot's contact position, and whether it stands on ground.
        BXVector3 mFoot;
        bool mbGrounded = false;
        bool mbActive = false;
        bool mbLifting = false;
        // Where the foot would rest under the hip at the target pose.
        BXVector3 mReferenceFoot;
        // The hip frame relative to the body bone frame.
        BXMatrix4 mHipOffset;
        PhysicRobotLegReach mReach;
    };

    // The robot's legs and body frames a move is tested against.
    struct Body {
        const Leg* mpLegs = nullptr;
        uint32_t muiLegCount = 0;
        BXMatrix4 mPhysicsToBone;
        BXVector3 mPhysicsPos;
    };

    // The choice of a leg to relieve, kept from frame to frame.
    struct Unload {
        int32_t miLeg = -1;
        float mfTimer = 0.0f;
        // Where the body goes while the chosen leg steps.
        BXMatrix4 mFrame;
    };

    // What the choice of a leg to relieve reads in a frame.
    struct UnloadInput {
        uint32_t muiActiveMask = 0;
        uint32_t muiGroundedMask = 0;
        bool mbLastMoveUnsafe = false;
        int32_t miLastLanded = -1;
        int32_t miPreviousLanded = -1;
        float mfDt = 0.0f;
        BXMatrix4 mTargetFrame;
        BXMatrix4 mSafeFrame;
    };

    // Reorders indices so that their first count are the hull in order;
    // count becomes the hull's size, 0 for fewer than three points.
    static void ComputeConvexHull(const BXVector3* feet, uint32_t& count, uint32_t* indices);
    // True when the position lies over the hull (a point on an edge counts);
    // nearest, when given, becomes the nearest border point moved
    // kfBorderInset into the hull.
    static bool ConvexHullContainsPos(const BXVector3* feet, uint32_t count, const uint32_t* hull,
                                      const BXVector3& position, BXVector3* nearest);
    // Mean of the hull's feet; the largest float in each component for none.
    static BXVector3 ComputeConvexHullBarycenter(const BXVector3* feet, uint32_t count, const uint32_t* hull);
    // Whether the position lies over the hull of the grounded feet.
    static bool IsOverGroundedFeet(const Leg* legs, uint32_t legCount, const BXVector3& position);

    // Whether moving the physics body to frame keeps it supported by the
    // legs of the mask that can still reach their feet.
    static bool IsThisMoveSafe(const Body& body, const BXMatrix4& frame, float margin, uint32_t legMask);

    // Chooses the leg to relieve; its index, or -1.
    static int32_t FindUnloadableLeg(const Leg* legs, uint32_t legCount, const UnloadInput& in, Unload& unload);

private:
    static uint32_t GatherFeet(const Leg* legs, uint32_t legCount, BXVector3* feet);
    static void FillUnloadFrame(const Leg* legs, uint32_t legCount, uint32_t chosen, const UnloadInput& in,
                                Unload& unload);
};
