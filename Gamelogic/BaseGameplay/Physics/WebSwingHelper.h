// The pendulum of a body hanging from a fixed anchor on a web line: each
// physics frame it integrates the body's velocity under gravity, the extra
// acceleration, damping and a speed cap, keeps the body on the sphere of the
// line's current length (and above a minimum height) and returns the
// velocity that carries the body to that constrained position. It also
// turns steering input into forward and side forces.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BXMatrix3;

class WebSwingHelper {
public:
    // Below this speed (squared) and this angle from straight down, the
    // swing is near its bottom and falls with the fixed gravity.
    static constexpr float kfNearBottomSqSpeed = 400.0f;
    static constexpr float kfNearBottomAngle = 0.34906584f;
    static constexpr float kfNearBottomGravity = 15.0f;
    // The body still moves with the returned velocity when within this
    // (squared) of it.
    static constexpr float kfSameVelocitySq = 1.0f;
    static constexpr float kfEpsilon = 1e-6f;

    WebSwingHelper() = default;

    void StartPendulum(const BXVector3& anchor);
    // One integration step; the caller applies the velocity written out.
    void UpdatePendulum(float dt, float minimumHeight, BXVector3* velocityOut, float lengthRate);
    // Removes the line's pull: the radial part of the body's velocity.
    void StopPendulum();
    // Steering forces; returns the forward amount k. The two unnamed
    // vectors are not read.
    float CalculateSwingForces(const BXVector3& direction, float amount, float forwardGain, float sideGain,
                               const BXVector3&, const BXMatrix3& frame, const BXVector3&, BXVector3& forwardForce,
                               BXVector3& sideForce, float threshold) const;

    GameObjHandle mhBody = kNoGameObjHandle;
    float mfTargetLength = 0.0f;
    float mfGravity = 0.0f;
    float mfMaxSpeed = 0.0f;
    float mfDamping = 0.0f;
    BXVector3 mvExtraAcceleration;

    const BXVector3& GetAnchor() const { return mvAnchor; }
    bool IsNearBottom() const { return mbNearBottom; }
    const BXVector3& GetLastVelocity() const { return mvLastVelocity; }
    const BXVector3& GetLastCorrection() const { return mvLastCorrection; }
    float GetCurrentLength() const { return mfCurrentLength; }

private:
    BXVector3 BodyPosition() const;
    // The unit direction from the body towards the anchor.
    BXVector3 LineDirection(const BXVector3& body) const;
    BXVector3 ConstrainedPosition(const BXVector3& next, float minimumHeight) const;
    void MoveLengthToTarget(float step);

    BXVector3 mvAnchor;
    bool mbNearBottom = false;
    BXVector3 mvLastVelocity;
    BXVector3 mvLastCorrection;
    float mfCurrentLength = 0.0f;
};
