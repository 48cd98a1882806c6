#include "Gamelogic/Common/Helper/SnapBoneHelper.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// Lengths, sines and cosine gaps below this count as zero.
constexpr float kfTiny = 1e-6f;
// Cosines past these are taken as exactly aligned or opposite.
constexpr float kfAlignedCos = 0.999999f;

bool IsSet(GameObjHandle object, uint32_t bone)
{
    return object != GOGameObj::kNoHandle && bone != PositionHelper::kuiNoBone;
}

// The rotation (as a matrix acting on row vectors) that turns axis onto the
// direction of target, both in the same frame; the identity when they are
// already aligned or when no turning axis can be found.
bool AimRotation(const BXVector3& axis, const BXVector3& target, BXMatrix3& out)
{
    const float lengths = std::sqrt(axis.SquaredLength()) * std::sqrt(target.SquaredLength());
    if (lengths <= kfTiny)
        return false;
    const float k = std::clamp((axis * target) / lengths, -1.0f, 1.0f);
    BXVector3 turn = axis ^ target;
    if (std::fabs(1.0f - k) <= kfTiny || std::sqrt(turn.SquaredLength()) <= kfTiny)
        return false;
    const float angle = k > kfAlignedCos ? 0.0f : (k < -kfAlignedCos ? skfPi : std::acos(k));
    turn.Normalize();
    // FromAxisAngle turns column vectors; for row vectors the angle is negated.
    out.FromAxisAngle(turn, -angle);
    return true;
}

} // namespace

SnapBoneHelper::SnapBoneHelper()
    : mhTarget(GOGameObj::kNoHandle),
      muiTargetBone(PositionHelper::kuiNoBone),
      mhReference(GOGameObj::kNoHandle),
      muiReferenceBone(PositionHelper::kuiNoBone),
      mhAim(GOGameObj::kNoHandle),
      muiAimBone(PositionHelper::kuiNoBone)
{}

void SnapBoneHelper::SnapBone()
{
    if (!IsSet(mhTarget, muiTargetBone) || !IsSet(mhReference, muiReferenceBone))
        return;
    BXVector3 rows[4];
    GLAPI3dObj::BoneGetWorldPos(mhReference, nullptr, muiReferenceBone, &rows[0], &rows[1], &rows[2], &rows[3]);
    BXMatrix4 frame;
    for (int row = 0; row < 4; ++row)
        frame.SetRow(row, rows[row]);
    if (IsSet(mhAim, muiAimBone)) {
        BXVector3 aimPosition;
        GLAPI3dObj::BoneGetWorldPos(mhAim, nullptr, muiAimBone, nullptr, nullptr, nullptr, &aimPosition);
        BXMatrix3 turn;
        if (AimRotation(mAimAxis, frame.GlobalToLocalPoint(aimPosition), turn)) {
            BXMatrix3 axes;
            frame.GetRotation(axes);
            frame.SetRotation(turn * axes);
        }
    }
    const BXVector3 up = frame.GetRow(1);
    const BXVector3 at = frame.GetRow(2);
    const BXVector3 position = frame.GetRow(3);
    const bool ontoItself = mhTarget == mhReference && muiTargetBone == muiReferenceBone;
    GLAPI3dObj::BoneSetWorldPos(mhTarget, nullptr, muiTargetBone, &up, &at, ontoItself ? nullptr : &position);
}
