// Bone constraints read from the skeleton: a cone that limits how far a
// bone's main axis may tilt from its bind pose (an ellipse of two
// half-angles) and a twist limit of the look direction around that axis.
// The computations work in world space and give the bone's new frame.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"

class ANAnimationHandler;
class ANProcTargetInfo;

// The result of a constraint computation.
struct ANConstraintUpdate {
    // Rows 0 to 2 the bone's new world axes, row 3 its world position.
    BUMatrix mFrame;
    BUVector3 mLook;
    BUVector3 mMain;
    float mfConeAngle = 0.0f;
    float mfTwistAngle = 0.0f;
    uint32_t muiMainRow = 1;
    uint32_t muiOtherRow = 0;
};

class ANConstraintCone {
public:
    static constexpr uint32_t kAxisX = 0;
    static constexpr uint32_t kAxisY = 1;
    // From this half-angle on the cone without a look direction lays the
    // main axis flat (81 degrees).
    static constexpr float kFlatHalfAngle = 1.4137167f;

    // Sums the limits; false (nothing changed) when the axes differ, unless
    // this cone is still empty and takes the other's axis.
    bool Add(const ANConstraintCone& other);
    // The frame for the target in the info; false (update untouched) when
    // the target sits on the bone.
    bool ComputeRotation(ANAnimationHandler& handler, ANProcTargetInfo& info, ANConstraintUpdate& update, bool look);
    // Limits the twist of the update's look axis; true when it turned it back.
    bool ComputeTwist(const BUVector3& a, const BUVector3& z, ANConstraintUpdate& update) const;
    void ComputeCone(const BUMatrix& bind, ANConstraintUpdate& update) const;
    void ComputeConeNoAt(const BUMatrix& bind, BUVector3 target, ANConstraintUpdate& update) const;
    // The cone's edge at a polar angle, in the bone's space, at that length
    // along the axis direction.
    void GetPointForAngle(float phi, BUVector3& out, float length) const;

    uint32_t muiAxis = kAxisY;
    float mfTwist = 0.0f;
    float mfHalfA = 0.0f;
    float mfHalfB = 0.0f;
    float mfInner = 0.0f;

private:
    // The polar angle of a bone-space direction around the axis.
    float PolarAngle(const BUVector3& local) const;
    // The edge point at angle x, slid onto the section plane at height h.
    BUVector3 SectionPoint(const BUMatrix& bind, float x, float h) const;
};

class ANConstraint {
public:
    // Kinds.
    static constexpr uint32_t kKindNone = 0;
    static constexpr uint32_t kKindCone = 1;
    static constexpr uint32_t kKindB = 2;
    static constexpr uint32_t kKindA = 4;

    // The bone's entry of a skeleton constraint set; false (nothing
    // changed) when there is none. findAxis turns the cone toward the
    // bone's first child.
    bool Init(ANAnimationHandler& handler, unsigned int bone, int32_t set, bool findAxis);
    bool Init(const ANConstraintCone& cone);
    // The cone computation when the kind has one; false otherwise.
    bool ComputeRotation(ANAnimationHandler& handler, ANProcTargetInfo& info, ANConstraintUpdate& update, bool look);
    bool HasCone() const { return (muiKind & kKindCone) != 0; }

    ANConstraintCone mCone;
    uint32_t muiKind = kKindNone;
};
