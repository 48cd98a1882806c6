// A cone-twist joint: the frames' origins held together, A's first frame
// axis kept inside an elliptic cone about B's (two swing spans) and the
// twist about it within a span.
#pragma once

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Physic/PSConstraint.h"

class PSConstraintCone : public PSConstraint {
public:
    static constexpr unsigned kPointRowCount = 3;
    static constexpr float kNoSpan = 1e30f;
    // Swing spans below this apply no swing limit.
    static constexpr float kFixThreshold = 0.05f;
    static constexpr float kDefaultSoftness = 1.0f;
    static constexpr float kDefaultBias = 0.3f;
    static constexpr float kDefaultRelaxation = 1.0f;

    // A null B is the world.
    PSConstraintCone(PSRigidBody* a, PSRigidBody* b, const BUMatrix& frameA, const BUMatrix& frameB);

    // 3 rows, one more for each limit that is active; measures the angles first.
    unsigned GetNbConstraintRows() override;
    void GetConstraintInfo(PSConstraintInfo* info) override;
    BUVector3 GetPivotA() const override { return mFrameA.GetRow(3); }
    BUVector3 GetPivotB() const override { return mFrameB.GetRow(3); }

    void SetLimit(float swingSpan1, float swingSpan2, float twistSpan)
    {
        mfSwingSpan1 = swingSpan1;
        mfSwingSpan2 = swingSpan2;
        mfTwistSpan = twistSpan;
    }
    // Splits the relative rotation of the frames into swing and twist and
    // finds which limits are passed, by how much and about which world axis.
    void CalculateAngleInfo();

    BUMatrix mFrameA;
    BUMatrix mFrameB;
    float mfSwingSpan1 = kNoSpan;
    float mfSwingSpan2 = kNoSpan;
    float mfTwistSpan = kNoSpan;
    float mfFixThreshold = kFixThreshold;
    float mfLimitSoftness = kDefaultSoftness;
    float mfBiasFactor = kDefaultBias;
    float mfRelaxationFactor = kDefaultRelaxation;
    bool mbSolveSwingLimit = false;
    bool mbSolveTwistLimit = false;
    float mfSwingError = 0.0f;
    float mfTwistError = 0.0f;
    // World axes the limit rows turn A about.
    BUVector3 mSwingAxis{0.0f, 0.0f, 0.0f};
    BUVector3 mTwistAxis{0.0f, 0.0f, 0.0f};
    float mfTwistAngle = 0.0f;

private:
    void ComputeConeLimitInfo(const BUQuaternion& swing, const BUQuaternion& frameB);
    void ComputeTwistLimitInfo(const BUQuaternion& twist, const BUQuaternion& frameB);
    // World rotation of a joint frame on a body (the world for null).
    static BUQuaternion FrameRotation(const PSRigidBody* body, const BUMatrix& frame);
    void SetLimitRow(PSSolverConstraint& row, const BUVector3& axis, float rhs) const;
};
