// A hinge: the frames' origins held together and their third axes kept
// aligned, with an optional angle limit and motor about that axis.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSConstraint.h"

class PSConstraintHinge : public PSConstraint {
public:
    static constexpr uint32_t kFlagMotor = 0x10;
    static constexpr uint32_t kFlagLimitReached = 0x100;
    static constexpr unsigned kRowCount = 5;
    static constexpr unsigned kLimitRow = 5;
    // Lower above upper: no limit.
    static constexpr float kNoLowerLimit = 1e30f;
    static constexpr float kNoUpperLimit = -1e30f;
    static constexpr float kDefaultLimitFactor = 0.3f;
    static constexpr float kDefaultBounce = 1.0f;

    // Anchored to the world: B's frame is A's frame with its origin taken
    // into the world by A's transform.
    PSConstraintHinge(PSRigidBody* a, const BUMatrix& frameA, bool useFrameA);
    PSConstraintHinge(PSRigidBody* a, PSRigidBody* b, const BUMatrix& frameA, const BUMatrix& frameB, bool useFrameA);

    // 5 rows, 6 when a limit is reached or the motor is on; measures the
    // angle and the limit error first.
    unsigned GetNbConstraintRows() override;
    void GetConstraintInfo(PSConstraintInfo* info) override;
    BUVector3 GetPivotA() const override { return mFrameA.GetRow(3); }
    BUVector3 GetPivotB() const override { return mFrameB.GetRow(3); }

    // The angle of B's frame about A's hinge axis (a fast arc tangent),
    // times the reference sign.
    float GetHingeAngle() const;

    void SetLimit(float lower, float upper)
    {
        mfLowerLimit = lower;
        mfUpperLimit = upper;
    }
    void EnableMotor(bool on, float targetVelocity, float maxImpulse);

    BUMatrix mFrameA;
    BUMatrix mFrameB;
    float mfLowerLimit = kNoLowerLimit;
    float mfUpperLimit = kNoUpperLimit;
    float mfLimitFactor = kDefaultLimitFactor;
    float mfBounce = kDefaultBounce;
    float mfLimitError = 0.0f;
    float mfReferenceSign;
    uint32_t muiFlags = 0;
    float mfMotorTargetVelocity = 0.0f;
    float mfMaxMotorImpulse = 0.0f;
    float mfHingeAngle = 0.0f;
    bool mbUseFrameA;

private:
    void SetLimitRow(PSSolverConstraint& row, const BUVector3& axis, float k) const;
};
