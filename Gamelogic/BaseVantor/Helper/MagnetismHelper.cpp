/*
 * Steers the running logic's body through the air toward one of the targets gathered for the step.
 * UpdateMagnetism samples the body's position and velocity, tries to keep the current target, and
 * otherwise scores the whole array; the acceleration found is then added to the velocity. The
 * scoring, the solver and the apex ray share one ballistic model with constant gravity, so the
 * path the ray checks is the one the solver proposed. Targets have to be added before the update.
 * The current target is a copy, so it outlives ClearTargets.
 */
#include "Gamelogic/BaseVantor/Helper/MagnetismHelper.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr float kfSmall = 0.000001f;
// An acceleration whose direction lies within 30 degrees of straight against
// the horizontal motion brakes, and may use the braking limit.
const float skfBrakeCos = -std::cos(skfPi / 6.0f);
// Targets farther than this get the apex ray.
constexpr float kfApexRayMinDist = 1.0f;
// The apex ray stops short of the target so that the target itself is not hit.
constexpr float kfApexRayShare = 0.95f;
constexpr uint32_t kuiApexRayFlags = PSRayIntersectionIn::kFlagHonourNoResponse |
                                     PSRayIntersectionIn::kFlagFirstContact |
                                     PSRayIntersectionIn::kFlagFlaggedBodiesOnly;
constexpr uint32_t kuiApexRayObjectMask = 16;
constexpr uint32_t kuiApexRayEnvironmentMask = 33;

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

bool IsUsable(const BXVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

MagnetismHelper::MagnetismHelper(uint32_t capacity)
    : muiCapacity(capacity), muiCount(0), mpTargets(nullptr), mCurrent(), mfReselectTimer(0.0f)
{
    mpTargets =
        AllocUtil::ConstructArray(AllocUtil::NewTable<MagnetTargetInfo>(capacity, MEMALLOCTYPE_OBJECT), capacity);
    // With no memory the capacity drops to 0, so AddTarget refuses everything and the destructor's
    // loop does not run.
    if (mpTargets == nullptr)
        muiCapacity = 0;
}

MagnetismHelper::~MagnetismHelper()
{
    // The whole capacity was constructed, not just the targets added, so the whole capacity is
    // destroyed before the memory goes back.
    for (uint32_t i = 0; i < muiCapacity; ++i)
        mpTargets[i].~MagnetTargetInfo();
    AllocUtil::MemFree(mpTargets, 1);
}

void MagnetismHelper::AddTarget(const MagnetTargetInfo& target)
{
    if (muiCount >= muiCapacity)
        return;
    mpTargets[muiCount++] = target;
}

bool MagnetismHelper::UpdateMagnetism(float dt, const BXVector3& inputDir, float inputMagnitude)
{
    CommonData data;
    // The body is steered by its physics position (the feet), the point the
    // perch snap tests: steering its centre of mass onto a perch would bring
    // the feet in below the perch's top, against its side.
    PhysicUtil::GetPhysicPos(kSelf, nullptr, data.mPos);
    gpAPIPhysic->GetLinearVelocity(kSelf, nullptr, data.mVel);
    data.mInputDir = inputDir;
    data.mfInputMagnitude = inputMagnitude;
    data.mfDt = dt;

    BXVector3 accel;
    // Keeping a target only asks that it can still be reached; the input direction, side distance
    // and apex ray are tested on selection alone.
    bool usable = mCurrent.HasPosition() && GetNeededAccel(data, mCurrent.mPosition.GetPos(), BXVector3::sZero, accel);
    if (mCurrent.HasPosition() && !usable)
        DropCurrentTarget();
    // With a positive dt the timer is above 0 at the test below, so a pushed stick reselects on
    // each step. Without input a reachable target is kept.
    mfReselectTimer += dt;
    if (!usable || (mfReselectTimer > 0.0f && inputMagnitude > kfSmall)) {
        mfReselectTimer = 0.0f;
        // A failed selection leaves mCurrent as it was, and the body is not steered this step.
        usable = GetBestTarget(data, mCurrent, accel);
        if (!usable)
            return false;
    }
    if (!IsUsable(accel))
        return false;
    AdjustVelWithNeededAccel(data, accel);
    return true;
}

bool MagnetismHelper::GetBestTarget(const CommonData& data, MagnetTargetInfo& out, BXVector3& accel)
{
    // An unusable target scores exactly this value and the comparison is strict, so it can't win;
    // bestIndex left at muiCount then means no winner.
    float best = skfMaxFloat;
    uint32_t bestIndex = muiCount;
    for (uint32_t i = 0; i < muiCount; ++i) {
        BXVector3 found;
        const float score = GetTargetScore(data, mpTargets[i], found);
        if (score >= best)
            continue;
        best = score;
        bestIndex = i;
        mpTargets[i].mAccel = found;
    }
    if (bestIndex == muiCount)
        return false;
    out = mpTargets[bestIndex];
    accel = out.mAccel;
    return true;
}

float MagnetismHelper::GetTargetScore(const CommonData& data, const MagnetTargetInfo& target, BXVector3& accel) const
{
    if (data.mfInputMagnitude < 0.0f)
        return skfMaxFloat;
    const BXVector3 position = target.mPosition.GetPos();
    const BXVector3 d = position - data.mPos;
    const BXVector3 input = Horizontal(data.mInputDir);
    // A zero input direction makes both this product and the side distance 0, so targets all
    // around pass and height alone ranks them.
    if (Horizontal(d) * input < 0.0f)
        return skfMaxFloat;
    // The horizontal cross product is the distance off the input line when the input has length 1:
    // d (4, 0, 2) with input (1, 0, 0) gives 2, beyond the limit of 1.5.
    const float side = std::fabs(d.x * input.z - d.z * input.x);
    if (side > kfMaxSideDist)
        return skfMaxFloat;
    // Only horizontal velocity is changed, so a falling body can't get back up to a higher target.
    if (d.y > 0.0f && data.mVel.y < 0.0f)
        return skfMaxFloat;
    if (!GetNeededAccel(data, position, BXVector3::sZero, accel))
        return skfMaxFloat;
    if (d.SquaredLength() > kfApexRayMinDist * kfApexRayMinDist && !IsApexPathClear(data, position, accel))
        return skfMaxFloat;
    // Distance along the input does not count: 0.6 of height and 0.8 of side score 1.0, however
    // far ahead the target lies.
    return std::sqrt(d.y * d.y + side * side);
}

bool MagnetismHelper::GetNeededAccel(const CommonData& data, const BXVector3& target, const BXVector3& extra,
                                     BXVector3& accel) const
{
    const BXVector3 velocity = data.mVel + extra;
    const float vy = velocity.y;
    const float height = target.y - data.mPos.y;
    // vy t + g t^2 / 2 = height; with g < 0 the larger root is (vy + sqrt(D)) / -g.
    const float discriminant = vy * vy + 2.0f * kfGravity * height;
    // A negative value means the jump peaks below the target: vy 10 and height 2 give 100 - 120 =
    // -20.
    if (discriminant < kfSmall)
        return false;
    // The larger root is the crossing on the way down: vy 10 and height 0.6 give a discriminant of
    // 64 and a time of 18 / 30 = 0.6.
    const float time = (vy + std::sqrt(discriminant)) / -kfGravity;
    if (time < 0.0f)
        return false;
    if (time == 0.0f) {
        // A zero step gives infinities, which the caller refuses.
        accel = velocity * (-1.0f / data.mfDt);
        return true;
    }
    const BXVector3 horizontalVel = Horizontal(velocity);
    // Solves d = v t + a t^2 / 2 for a. A distance of 5.1 at speed 7 with time 0.6 leaves 0.9 to
    // make up, so a is 5 and the arrival speed below is 7 + 5 * 0.6 = 10.
    const BXVector3 needed = (Horizontal(target - data.mPos) - horizontalVel * time) * (2.0f / (time * time));
    const float size = std::sqrt(needed.SquaredLength());
    const float speed = std::sqrt(horizontalVel.SquaredLength());
    const bool braking = size > kfSmall && speed > kfSmall && (needed * horizontalVel) / (size * speed) < skfBrakeCos;
    if (size > (braking ? kfMaxBrakeAccel : kfMaxSteerAccel))
        return false;
    const BXVector3 arrival = horizontalVel + needed * time;
    if (arrival.SquaredLength() > kfMaxArrivalSpeed * kfMaxArrivalSpeed)
        return false;
    accel = BXVector3(needed.x, kfGravity, needed.z);
    return true;
}

void MagnetismHelper::AdjustVelWithNeededAccel(const CommonData& data, const BXVector3& accel)
{
    // The y of accel is left out, so the vertical speed is written back as it was read.
    const BXVector3 velocity = data.mVel + BXVector3(accel.x, 0.0f, accel.z) * data.mfDt;
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, velocity);
}

void MagnetismHelper::DropCurrentTarget()
{
    // HasPosition looks at the position alone, so this is what makes UpdateMagnetism treat the
    // target as gone.
    mCurrent.mPosition.Init(BXVector3::sInvalid);
    mCurrent.mhObject = kNoGameObjHandle;
}

bool MagnetismHelper::IsApexPathClear(const CommonData& data, const BXVector3& target, const BXVector3& accel) const
{
    const float vy = data.mVel.y;
    // The time to the top of the jump: vy 12 gives 0.4 and a rise of 2.4. A falling body gets a
    // negative time, set to 0 below, and the ray then starts at the body itself.
    float time = -vy / kfGravity;
    if (!(time >= kfSmall))
        time = 0.0f;
    const BXVector3 horizontal = (Horizontal(data.mVel) + Horizontal(accel) * (0.5f * time)) * time;
    const BXVector3 apex = data.mPos + horizontal + BXVector3(0.0f, vy * time + 0.5f * kfGravity * time * time, 0.0f);
    PSRayIntersectionOut out;
    const unsigned int hit = PhysicUtil::Raycast(apex, (target - apex) * kfApexRayShare, 0.0f, kuiApexRayObjectMask,
                                                 kuiApexRayEnvironmentMask, kSelf, out, kuiApexRayFlags);
    return hit == PSRayIntersectionOut::kResultNone;
}
