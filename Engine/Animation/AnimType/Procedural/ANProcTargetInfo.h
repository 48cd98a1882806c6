// The work record of one bone for one evaluation: the bone, an optional aim
// bone, the pose its matrices come from (each computed once), and the
// target in world space. It resolves targets, limits how fast an aim turns
// and turns the bone toward the target, plainly or under a constraint.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"

class ANAnimationHandler;
class ANConstraint;
class GO3dObjBC;
struct ANAnimBuffer;
struct ANProcTargetSaved;
struct CMTransforms;
struct ProceduralTarget;

class ANProcTargetInfo {
public:
    // Cache flags.
    static constexpr uint32_t kCacheBone = 0x1;
    static constexpr uint32_t kCacheBind = 0x2;
    static constexpr uint32_t kCacheParent = 0x4;
    static constexpr uint32_t kCacheAim = 0x8;
    static constexpr unsigned int kNoBone = 255;

    // buffer must hold the skeleton's bones (bones it leaves out come from the frames).
    ANProcTargetInfo(unsigned int bone, ANAnimBuffer* buffer, unsigned int aimBone = kNoBone);

    // True when the target can be resolved.
    static bool ValidateTarget(const ProceduralTarget& target);
    // The target's world position; false when it does not resolve. matrix
    // serves mode 3 without an object.
    static bool ComputeTargetWorld(ANAnimationHandler& handler, const ProceduralTarget& target, BUVector3& out,
                                   const BUMatrix* matrix);
    // Into the target and look points.
    bool ComputeTargetWorld(ANAnimationHandler& handler, const ProceduralTarget& target);
    // Turns the saved aim toward the target point no faster than the
    // target's reaction speed; the points follow the limited aim.
    void AdjustTargetToReactionSpeed(const ProceduralTarget& target, float step, ANProcTargetSaved& saved);
    // The animated object's placement in the world (identity without one).
    static void GetObjectMatWS(ANAnimationHandler& handler, BUMatrix& out);

    const BUMatrix& GetBoneMatWS(ANAnimationHandler& handler);
    // The bone's bind pose under its parent's present pose.
    const BUMatrix& GetBoneModelMatWS(ANAnimationHandler& handler);
    const BUMatrix& GetParentMatWS(ANAnimationHandler& handler);

    // The bone's rotation turned so the aimed axis (row axis, or toward the
    // aim bone) points at the look point; false when the point is on the bone.
    bool RotateToTarget(ANAnimationHandler& handler, CMTransforms& transforms, unsigned int axis);
    bool Rotate(ANAnimationHandler& handler, ANConstraint& constraint, CMTransforms& transforms, bool look);
    bool RotateAt(ANAnimationHandler& handler, ANConstraint& constraint, CMTransforms& transforms)
    {
        return Rotate(handler, constraint, transforms, true);
    }
    bool RotateChild(ANAnimationHandler& handler, ANConstraint& constraint, CMTransforms& transforms)
    {
        return Rotate(handler, constraint, transforms, false);
    }

    void SetTarget(const BUVector3& point)
    {
        mTarget = point;
        mLook = point;
    }

    uint32_t muiCache = 0;
    uint32_t muiBone;
    uint32_t muiAimBone;
    ANAnimBuffer* mpBuffer;
    BUVector3 mTarget{0.0f, 0.0f, 0.0f};
    BUVector3 mLook{0.0f, 0.0f, 0.0f};
    BUMatrix mBone;
    BUMatrix mBind;
    BUMatrix mParent;
    BUMatrix mAim;

private:
    // The target's object; null when none or refused.
    static GO3dObjBC* ResolveObject(uint32_t handle);
};
