/*
 * Leans one bone according to the object's own motion. UpdateProc derives a velocity from the
 * change in world position since the last evaluation, and GetPitchRotation and GetBankRotation
 * pass its forward and side parts to Lean. The result is combined with the bone's rest transform,
 * limited in turn rate and written out. mPitch and mBank carry the eased leans between
 * evaluations, and mPrevRotation the last rotation written.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralBanking.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/Procedural/ANProcTargetInfo.h"
#include "Engine/Animation/Utils/ANUtils.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

const BUQuaternion kIdentity(0.0f, 0.0f, 0.0f, 1.0f);

// The axis must be of unit length and the angle in radians; pi/2 about x gives (0.707, 0, 0,
// 0.707).
BUQuaternion AxisAngle(const BUVector3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return BUQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

BUQuaternion Slerp(const BUQuaternion& from, const BUQuaternion& to, float t)
{
    BUQuaternion out;
    from.Slerp(out, to, t);
    return out;
}

} // namespace

void ANProceduralBanking::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    mRecord = *static_cast<const AnimCueProcBanking*>(params);
    ANProcedural::PlayProc(handler, params, count);
    BUMatrix world;
    ANProcTargetInfo::GetObjectMatWS(handler, world);
    // Starting from the current position keeps the first evaluation from seeing a jump away from
    // the world origin.
    mPrevPosition = world.GetRow(3);
    mLastVelocity = BUVector3(0.0f, 0.0f, 0.0f);
    mPitch = mBank = mPrevRotation = kIdentity;
}

// Speed along the lean's axis, made positive with the sign kept apart.
bool ANProceduralBanking::Lean(float speed, float sign, uint32_t lean, const BUVector3& axis, float max,
                               BUQuaternion& state, BUQuaternion& out) const
{
    if (speed < 0.0f) {
        speed = -speed;
        sign = -sign;
    }
    // A slow or disabled lean drops its eased state, so it later builds up again from upright. The
    // output is left untouched.
    if (!(speed > kMinSpeed) || (mRecord.muiLeans & lean) == 0) {
        state = kIdentity;
        return false;
    }
    speed = std::min(speed, 1.0f);
    // Speeds of 1 and above give the full lean; 0.5 with a maximum of 0.4 aims at 0.2 radians. The
    // ease is a fixed share per evaluation, independent of the step.
    state = Slerp(state, AxisAngle(axis, sign * max * speed), kLeanEase);
    out = state;
    return true;
}

bool ANProceduralBanking::GetPitchRotation(const ANBankingInfo& info, BUQuaternion& out)
{
    return Lean(info.mVelocity.Dot(info.mZ), 1.0f, AnimCueProcBanking::kLeanPitch, BUVector3(1.0f, 0.0f, 0.0f),
                mRecord.mfMaxPitch, mPitch, out);
}

// The sign is opposite to the pitch's: motion toward +x gives a negative turn about z.
bool ANProceduralBanking::GetBankRotation(const ANBankingInfo& info, BUQuaternion& out)
{
    return Lean(info.mVelocity.Dot(info.mX), -1.0f, AnimCueProcBanking::kLeanBank, BUVector3(0.0f, 0.0f, 1.0f),
                mRecord.mfMaxBank, mBank, out);
}

int ANProceduralBanking::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    BUMatrix world;
    ANProcTargetInfo::GetObjectMatWS(handler, world);
    ANBankingInfo info;
    info.mZ = world.GetRow(2);
    info.mX = world.GetRow(0);
    info.mPosition = world.GetRow(3);
    info.mDisplacement = info.mPosition - mPrevPosition;
    info.mfDistance = std::sqrt(info.mDisplacement.LengthSq());
    // A zero step counts as standing still instead of dividing by zero.
    info.mVelocity = update.mfStep > 0.0f ? info.mDisplacement * (1.0f / update.mfStep) : BUVector3(0.0f, 0.0f, 0.0f);
    mPrevPosition = info.mPosition;
    mLastVelocity = info.mVelocity;

    bool leaning = false;
    BUQuaternion lean = kIdentity;
    if (info.mfDistance >= kMinDisplacement) {
        BUQuaternion pitch;
        BUQuaternion bank;
        const bool pitched = GetPitchRotation(info, pitch);
        const bool banked = GetBankRotation(info, bank);
        leaning = pitched || banked;
        lean = pitched && banked ? pitch * bank : pitched ? pitch : bank;
    } else {
        mPitch = mBank = kIdentity;
    }
    // The lean bone must be a valid node index. Its rest transform is read afresh each time, so
    // leans do not pile up.
    const BUMatrix& bind = handler.GetHierarchy()->GetNodes()[mRecord.muiLeanBone].mLocal;
    BUVector3 scale;
    BUVector3 translation;
    BUQuaternion rotation;
    if (leaning) {
        CMTransforms leanOnly{{}, {lean.x, lean.y, lean.z, lean.w}, {1.0f, 1.0f, 1.0f}};
        BUMatrix leanMatrix;
        ANUtils::MatrixFromTransforms(leanOnly, leanMatrix);
        BUMatrix leaned;
        bind.Multiply(leaned, leanMatrix);
        leaned.Decompose(scale, rotation, translation);
        const float angle = GetAngle(rotation, mPrevRotation);
        const float maxTurn = mRecord.mfMaxTurnRate * update.mfStep;
        // With a rate of 2 and a step of 0.02 the limit is 0.04; an angle of 0.1 then moves 0.4 of
        // the way from the last rotation.
        if (angle > maxTurn)
            rotation = Slerp(mPrevRotation, rotation, maxTurn / angle);
    } else {
        bind.Decompose(scale, rotation, translation);
        // Without a lean the bone keeps a share of its last rotation, easing back to rest over
        // several evaluations; the turn limit does not apply.
        rotation = Slerp(rotation, mPrevRotation, kReturnKeep);
    }
    // Saved after limiting, so the next evaluation starts from what was actually written.
    mPrevRotation = rotation;
    const CMTransforms transforms{{translation.x, translation.y, translation.z},
                                  {rotation.x, rotation.y, rotation.z, rotation.w},
                                  {scale.x, scale.y, scale.z}};
    WriteBone(*update.mpOutput, mRecord.muiLeanBone, transforms);
    return 1;
}
