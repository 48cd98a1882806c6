// The turret's layer states: the detection cone with its lasers, patrol,
// tracking and search turning the two gun bones, and the firing.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/NPC/Turret/TurretGatlingGun.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/Common/Util/AnimUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr float kfTurretPi = std::numbers::pi_v<float>;
constexpr float kfTurretTwoPi = 2.0f * kfTurretPi;
// Degrees to radians: 180 * 0.017453292 is just under pi.
constexpr float kfTurretDegToRad = 0.017453292f;
// Turns a full cone angle in degrees straight into half that angle in radians: a 60 degree cone
// gives 60 * 0.0087266462 = 0.5236, which is 30 degrees.
constexpr float kfTurretDegToHalfRad = 0.0087266462f;
// A sixth of the view-cone angle, in radians, per degree of the cone.
constexpr float kfTurretDeadZonePerDegree = 0.0029088822f;
// Seconds both bones must have been on target before RotateBoneTowardAngle starts to ignore small
// differences.
constexpr float kfTurretOnTargetHold = 1.0f;
constexpr float kfTurretFullTurnEpsilon = 0.000001f;
constexpr float kfTurretReachedEpsilon = 0.000001f;
constexpr float kfTurretMinAimSquared = 1e-12f;
constexpr float kfTurretRayInterval = 0.5f;
constexpr uint32_t kTurretRayObjectFilter = PSRayIntersectionIn::kFlagFirstContact;
constexpr uint32_t kTurretRayObjectMask = 2;
constexpr uint32_t kTurretRayEnvironmentMask = 1;
constexpr float kfTurretSearchPauseBase = 0.5f;
constexpr float kfTurretSearchPauseRange = 0.5f;
constexpr float kfTurretSearchHalfSpread = kfTurretPi / 12.0f;
constexpr float kfTurretSearchSpread = kfTurretPi / 6.0f;
constexpr float kfTurretSearchPush = kfTurretPi / 24.0f;
// The square of kfTurretSearchPush (0.1309 * 0.1309), so it can be compared with a squared
// distance between two search points. Keep the two in step when either changes.
constexpr float kfTurretSearchMinSquared = 0.017134731f;
constexpr float kfTurretSpreadRestTime = 2.5f;
// A permutation takes 1.5 s.
constexpr float kfTurretPermutationRate = 0.6666667f;
constexpr float kfTurretLaserAxisEpsilon = 0.000001f;
// A node can take two passes, one to arrive and one to spend its wait. With four nodes
// UpdatePosOnSpline may run 4 * 2 + 2 = 10 passes in a frame.
constexpr uint32_t kTurretSplineStepsPerNode = 2;

BXMatrix3 TurretRows(const BXVector3& right, const BXVector3& up, const BXVector3& at)
{
    BXMatrix3 rows;
    rows.SetRow(BXMatrix3::kRightRow, right);
    rows.SetRow(BXMatrix3::kUpRow, up);
    rows.SetRow(BXMatrix3::kAtRow, at);
    return rows;
}

// Corrects by one turn at most, so the input has to lie within three pi of zero for the result to
// fall between -pi and pi. 3.5 becomes 3.5 - 6.283 = -2.783; exactly pi stays as it is.
float TurretWrapAngle(float angle)
{
    if (angle > kfTurretPi)
        angle -= kfTurretTwoPi;
    else if (angle < -kfTurretPi)
        angle += kfTurretTwoPi;
    return angle;
}

} // namespace

// --- Bones -------------------------------------------------------------------

BXMatrix3 TurretGatlingGun::BoneWorldRows(GameObjHandle object, uint32_t bone, BXVector3* position)
{
    // These axes are the answer when there is no 3D object interface, so callers still get a
    // usable frame.
    BXVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, &right, &up, &at, &pos);
    if (position != nullptr)
        *position = pos;
    return TurretRows(right, up, at);
}

BXMatrix3 TurretGatlingGun::BoneWorldRows(uint8_t bone, BXVector3* position)
{
    return BoneWorldRows(kSelf, bone, position);
}

void TurretGatlingGun::SetBoneWorld(uint8_t bone, const BXVector3& up, const BXVector3& at)
{
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneSetWorldPos(kSelf, nullptr, bone, &up, &at, nullptr);
}

// ShootBullet is the caller here that passes alongAt as true: its up comes from the muzzle and
// need not be perpendicular to the flight direction. The lasers pass up and at from one rotated
// frame.
void TurretGatlingGun::PlaceObject(GameObjHandle object, const BXVector3& up, const BXVector3& at,
                                   const BXVector3* position, bool alongAt)
{
    if (gpAPIGameObj == nullptr)
        return;
    if (alongAt)
        gpAPIGameObj->SetPosAt(object, nullptr, &up, &at, position);
    else
        gpAPIGameObj->SetPos(object, nullptr, &up, &at, position);
}

BXMatrix3 TurretGatlingGun::ParentRows(uint8_t bone) const
{
    const uint32_t parent = gpAPI3dObj != nullptr ? gpAPI3dObj->BoneGetParent(kSelf, nullptr, bone) : kNoBone;
    // A bone without a parent is carried by the object itself, so the object's axes stand in. The
    // test also keeps these values out of the narrowing cast to uint8_t below.
    if (parent >= kNoBone) {
        BXVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
        if (gpAPIGameObj != nullptr)
            gpAPIGameObj->GetPos(kSelf, nullptr, &right, &up, &at, nullptr);
        return TurretRows(right, up, at);
    }
    return BoneWorldRows(static_cast<uint8_t>(parent), nullptr);
}

// The bone's rest axes in the world: its rest rows carried by its parent's
// world axes.
BXMatrix3 TurretGatlingGun::RestFrame(uint8_t bone) const
{
    // Any bone but the yaw bone gets the pitch rest rows; the callers reject other bones before
    // they come here.
    const BXMatrix3& rest = bone == mucYawBone ? mYawRestRows : mPitchRestRows;
    const BXMatrix3 parent = ParentRows(bone);
    BXMatrix3 frame;
    for (int row = BXMatrix3::kRightRow; row <= BXMatrix3::kAtRow; ++row) {
        // The rest row is read as weights on the parent's axes: a rest row of (0, 0, 1) yields the
        // parent's at axis. Normalizing keeps unit length even if the parent's axes carry a scale.
        BXVector3 v =
            parent.GetRight() * rest.m[row][0] + parent.GetUp() * rest.m[row][1] + parent.GetAt() * rest.m[row][2];
        v.Normalize();
        frame.SetRow(row, v);
    }
    return frame;
}

// Measures the angle from where the bone points now, about the rest up axis for yaw and the rest
// right axis for pitch. The states call it on entry because AimLockedAt turns the bones without
// updating the stored angles, and RotateBoneTowardAngle steps on from those angles.
void TurretGatlingGun::CalculateBoneCurrentAngle(uint8_t bone)
{
    // The yaw or pitch bone may itself be kNoBone, and then the comparison with it would match.
    // The first test is what turns a missing bone away.
    if (bone == kNoBone || (bone != mucYawBone && bone != mucPitchBone))
        return;
    const BXMatrix3 rest = RestFrame(bone);
    const BXVector3 forward = BoneWorldRows(bone, nullptr).GetAt();
    if (bone == mucYawBone)
        mfYawAngle = MathUtil::Get2DVectorAngle(forward, rest.GetAt(), rest.GetUp());
    else
        mfPitchAngle = MathUtil::Get2DVectorAngle(forward, rest.GetAt(), rest.GetRight());
}

// Converts a world point into an angle from the bone's rest pose and leaves the turning to
// RotateBoneTowardAngle. It returns true once that angle counts as reached, and false for a
// missing bone, so callers that need both bones never count the target as reached without them.
bool TurretGatlingGun::RotateBoneTowardTarget(float dt, uint8_t bone, const BXVector3& point, bool limit)
{
    if (bone == kNoBone || (bone != mucYawBone && bone != mucPitchBone))
        return false;
    BXVector3 position;
    BoneWorldRows(bone, &position);
    const BXVector3 d = point - position;
    const BXMatrix3 rest = RestFrame(bone);
    // Yaw is the bearing about the rest up axis. Pitch is the elevation above the plane
    // perpendicular to rest up, whatever the bearing: a point 60 degrees away from up gives 90 -
    // 60 = 30 degrees. Pitch can therefore turn while yaw is still on its way.
    const float angle = bone == mucYawBone ? MathUtil::Get2DVectorAngle(d, rest.GetAt(), rest.GetUp())
                                           : kfTurretPi * 0.5f - MathUtil::Get3DVectorAngle(d, rest.GetUp());
    return RotateBoneTowardAngle(dt, bone, angle, limit);
}

// A bone whose range covers a full turn takes the shorter way round; any
// other bone never wraps, and is held inside its range when the caller asks
// for limits (a bone already outside is not pushed further out, nor snapped
// back). A target beyond the range counts as reached at the range's edge.
bool TurretGatlingGun::RotateBoneTowardAngle(float dt, uint8_t bone, float angle, bool limit)
{
    if (bone == kNoBone || (bone != mucYawBone && bone != mucPitchBone) || mpParams == nullptr)
        return false;
    const bool yaw = bone == mucYawBone;
    // A reference, so storing the new angle at the end updates the member itself.
    float& current = yaw ? mfYawAngle : mfPitchAngle;
    // The pitch-down limit is given as a positive number of degrees and negated here; yaw uses one
    // limit for both sides.
    const float lower = -(yaw ? ParamFloat(kParamYawLimit) : ParamFloat(kParamPitchDownLimit)) * kfTurretDegToRad;
    const float upper = (yaw ? ParamFloat(kParamYawLimit) : ParamFloat(kParamPitchUpLimit)) * kfTurretDegToRad;
    float difference = angle - current;
    // After more than a second on target the bone rests until the goal has moved by a sixth of the
    // view cone, 10 degrees for a 60 degree cone. This stops it from following every small
    // movement. Returning true lets the caller's on-target time keep growing.
    if (mfOnTargetTime > kfTurretOnTargetHold && std::fabs(difference) < mfViewConeDegrees * kfTurretDeadZonePerDegree)
        return true;
    // A yaw limit of 180 degrees makes a range of two pi; the epsilon absorbs the rounding of the
    // degree conversion.
    const bool fullTurn = std::fabs(lower) + upper >= kfTurretTwoPi - kfTurretFullTurnEpsilon;
    if (fullTurn) {
        // From 3.0 to -3.0 the plain difference is -6.0; wrapped it is 0.283, the short way across
        // the seam at pi.
        difference = TurretWrapAngle(difference);
    } else if (limit) {
        // The bounds are widened to include the current angle, which also keeps the low bound of
        // std::clamp below the high one. With an upper limit of 0.5 and the bone at 0.7, a goal of
        // 1.0 gives no movement, while a goal of 0.2 lets it come back.
        const float target = std::clamp(current + difference, std::min(lower, current), std::max(upper, current));
        difference = target - current;
    }
    // The turn speed is in degrees per second: 90 at a frame of 1/30 s allows 3 degrees. Neither
    // factor may be negative, since std::clamp needs its bounds in order.
    const float maxStep = ParamFloat(kParamTurnSpeed) * dt * kfTurretDegToRad;
    const float step = std::clamp(difference, -maxStep, maxStep);
    float next = current + step;
    if (fullTurn)
        next = TurretWrapAngle(next);
    const BXMatrix3 rest = RestFrame(bone);
    BXMatrix3 frame;
    // The pose is rebuilt from the rest frame by the whole angle instead of being turned a little
    // further each frame. Rounding does not pile up, and the bone agrees with the stored angle.
    frame.Rotate(rest, yaw ? rest.GetUp() : rest.GetRight(), next);
    const BXVector3 up = frame.GetUp();
    const BXVector3 at = frame.GetAt();
    SetBoneWorld(bone, up, at);
    current = next;
    // When the step was not cut short, the difference equals the step and the bone has arrived in
    // this very call.
    return std::fabs(difference - step) < kfTurretReachedEpsilon;
}

// --- Patrol ------------------------------------------------------------------

void TurretGatlingGun::EnterPatrolSpline(uint32_t)
{
    CalculateBoneCurrentAngle(mucYawBone);
    CalculateBoneCurrentAngle(mucPitchBone);
    FireParams(kParamOnPatrolStart);
}

void TurretGatlingGun::ExitPatrolSpline(uint32_t)
{
    // Clearing the lock makes the next patrol turn to the moving point at turn speed before it
    // follows it rigidly again.
    SetTurretFlag(kFlagPatrolAimLocked, false);
    FireParams(kParamOnPatrolEnd);
}

// Spends the frame's time along the spline: waits at nodes and travel between them both draw on
// it, so one frame may end a wait, pass several nodes and begin another wait. mfPatrolParameter is
// the place on the spline and muiPatrolNode the last node reached.
void TurretGatlingGun::UpdatePosOnSpline(float dt)
{
    if (mhPatrolSpline == kNoGameObjHandle || gpAPIBSpline == nullptr || dt <= 0.0f)
        return;
    // Fewer than two nodes leave nowhere to go, and the choice of the next node below relies on
    // there being at least two.
    const uint32_t count = gpAPIBSpline->GetNodeCount(mhPatrolSpline, nullptr);
    if (count < 2)
        return;
    const bool circular = HasTurretFlag(kFlagSplineCircular);
    // Nodes at one parameter cost no time: the passes per frame are bounded
    // so that such a spline cannot hold the frame.
    const uint32_t maxSteps = count * kTurretSplineStepsPerNode + kTurretSplineStepsPerNode;
    float remaining = dt;
    for (uint32_t steps = 0; remaining > 0.0f && steps < maxSteps; ++steps) {
        if (mfNodeWait > 0.0f) {
            // A wait longer than the time left uses up the frame. Otherwise the rest is carried
            // on: a wait of 0.02 s in a frame of 0.05 s leaves 0.03 s for travel.
            if (mfNodeWait > remaining) {
                mfNodeWait -= remaining;
                return;
            }
            remaining -= mfNodeWait;
            mfNodeWait = 0.0f;
            FireParams(kParamOnNodeWaitEnd);
            continue;
        }
        // Another object may have shortened the spline.
        if (muiPatrolNode >= count)
            muiPatrolNode = count - 1;
        uint32_t next;
        if (circular) {
            next = (muiPatrolNode + 1) % count;
        } else {
            // On an open spline the direction flips at the ends, so three nodes are visited as 0,
            // 1, 2, 1, 0. Flipping before the subtraction keeps the unsigned index from going
            // below 0.
            if (HasTurretFlag(kFlagPatrolForward) && muiPatrolNode + 1 >= count)
                SetTurretFlag(kFlagPatrolForward, false);
            else if (!HasTurretFlag(kFlagPatrolForward) && muiPatrolNode == 0)
                SetTurretFlag(kFlagPatrolForward, true);
            next = HasTurretFlag(kFlagPatrolForward) ? muiPatrolNode + 1 : muiPatrolNode - 1;
        }
        BU_ASSERT(next < count, "patrol node past the spline's nodes");
        const float direction = HasTurretFlag(kFlagPatrolForward) || circular ? 1.0f : -1.0f;
        const float step = mfPatrolRate * remaining * direction;
        const float nextParameter = gpAPIBSpline->GetNodePosInSpline(mhPatrolSpline, nullptr, next);
        // On a closed spline the way back to node 0 runs up to parameter 1. From 0.9 to a node 0
        // at 0.0 the gap is 0.0 - 0.9 + 1.0 = 0.1 and not -0.9.
        const float gap = nextParameter - mfPatrolParameter + (circular && next == 0 ? 1.0f : 0.0f);
        // Going on past this test requires a step larger than the gap, hence a rate other than 0,
        // which the division below depends on. A step that lands exactly on the node stops here,
        // and the arrival is handled in the next update.
        if (std::fabs(step) <= std::fabs(gap)) {
            mfPatrolParameter += step;
            return;
        }
        muiPatrolNode = next;
        // Taking the node's own parameter drops any rounding, and on a closed spline brings the
        // value from near 1 back to that of node 0.
        mfPatrolParameter = nextParameter;
        // Only the time the gap took is charged: at a rate of 0.1 per second a gap of 0.002 costs
        // 0.02 s.
        remaining -= std::fabs(gap) / mfPatrolRate;
        const BaseArgs* data = gpAPIBSpline->GetNodeData(mhPatrolSpline, nullptr, next);
        if (data != nullptr) {
            // The first value after the node data's header is its wait in seconds. A node without
            // data has no wait, because mfNodeWait is already 0 or less by this point.
            mfNodeWait = data->ReadField<float>(BaseArgs::kHeaderSize, 0.0f);
            if (mfNodeWait > 0.0f)
                FireParams(kParamOnNodeWaitStart);
        }
    }
}

void TurretGatlingGun::UpdatePatrolSpline(float dt)
{
    UpdatePosOnSpline(dt);
    BUVector3 point(0.0f, 0.0f, 0.0f);
    BUVector3 direction(0.0f, 0.0f, 0.0f);
    if (gpAPIBSpline != nullptr)
        gpAPIBSpline->GetPos(mhPatrolSpline, nullptr, mfPatrolParameter, &point, &direction, nullptr);
    // Until the lock is set the bones turn toward the point at turn speed; from then on they
    // follow it directly, with no speed limit.
    if (HasTurretFlag(kFlagPatrolAimLocked)) {
        AimLockedAt(point);
        return;
    }
    // Yaw goes first: if the pitch bone hangs below the yaw bone, its rest frame is then read from
    // the turned parent. Patrol passes false for the limits, so the spline may lead the bones
    // beyond their ranges.
    const bool yawDone = RotateBoneTowardTarget(dt, mucYawBone, point, false);
    const bool pitchDone = RotateBoneTowardTarget(dt, mucPitchBone, point, false);
    if (yawDone && pitchDone) {
        mfOnTargetTime += dt;
        SetTurretFlag(kFlagPatrolAimLocked, true);
    } else {
        mfOnTargetTime = 0.0f;
        SetTurretFlag(kFlagPatrolAimLocked, false);
    }
}

// The bones face the aim point directly.
void TurretGatlingGun::AimLockedAt(const BXVector3& point)
{
    BXVector3 yawPos;
    const BXMatrix3 yawRows = BoneWorldRows(mucYawBone, &yawPos);
    const BXVector3 yawUp = yawRows.GetUp();
    BXVector3 v = point - yawPos;
    // Removing the part along the yaw axis leaves a direction the yaw bone can face by turning
    // about that axis alone.
    v = v - yawUp * (v * yawUp);
    // A point on the axis itself gives no direction, so the yaw bone keeps its pose.
    if (v.SquaredLength() > kfTurretMinAimSquared) {
        const BXVector3 forward = v / std::sqrt(v.SquaredLength());
        SetBoneWorld(mucYawBone, yawUp, forward);
    }
    // Read again after the yaw bone was turned, since the pitch bone has to swing about the new
    // right axis.
    const BXMatrix3 turned = BoneWorldRows(mucYawBone, nullptr);
    const BXVector3 right = turned.GetRight();
    BXVector3 pitchPos;
    BoneWorldRows(mucPitchBone, &pitchPos);
    BXVector3 w = point - pitchPos;
    w = w - right * (w * right);
    if (w.SquaredLength() > kfTurretMinAimSquared) {
        const BXVector3 forward = w / std::sqrt(w.SquaredLength());
        // The order of the cross product matters: an at of (0, 0, 1) with a right of (1, 0, 0)
        // gives an up of (0, 1, 0). Swapped, the bone would be upside down.
        const BXVector3 up = forward ^ right;
        SetBoneWorld(mucPitchBone, up, forward);
        return;
    }
    // With the point on the right axis no pitch can be derived, so the pitch bone lines up with
    // the yaw bone.
    const BXVector3 up = turned.GetUp();
    const BXVector3 at = turned.GetAt();
    SetBoneWorld(mucPitchBone, up, at);
}

// --- Tracking and search -----------------------------------------------------

bool TurretGatlingGun::IsHeroHidden()
{
    return (PlayerData::smuiHeroStateFlags & kHeroHiddenFlags) != 0;
}

BXVector3 TurretGatlingGun::HeroBonePos(uint32_t entry)
{
    BU_ASSERT(entry < kPlayerBoneIndexCount, "hero bone entry past the player record");
    BXVector3 position;
    BoneWorldRows(PlayerData::smPlayerInfo.mhHero, PlayerData::smPlayerInfo.mauiBoneIndices[entry], &position);
    return position;
}

void TurretGatlingGun::EnterTrackTarget(uint32_t)
{
    CalculateBoneCurrentAngle(mucYawBone);
    CalculateBoneCurrentAngle(mucPitchBone);
}

void TurretGatlingGun::UpdateTrackTarget(float dt)
{
    if (IsHeroHidden()) {
        // Tracking is dropped only while it is still the state to come, so a change already
        // requested on this layer is not overwritten.
        if (NextState(LAYER_AIM) == STATE_TRACK_TARGET)
            SetNextState(kNoState, LAYER_AIM);
        return;
    }
    const BXVector3 point = HeroBonePos(kHeroFirstTargetBone);
    const bool yawDone = RotateBoneTowardTarget(dt, mucYawBone, point, true);
    const bool pitchDone = RotateBoneTowardTarget(dt, mucPitchBone, point, true);
    // A frame with either bone off target resets the time. That ends the dead zone in
    // RotateBoneTowardAngle, and the bones turn exactly until they have been on target for over a
    // second again.
    mfOnTargetTime = yawDone && pitchDone ? mfOnTargetTime + dt : 0.0f;
}

// Callers scale the result as a share from 0 to 1: a pause of 0.5 + 0.5 * Draw() is meant to last
// between half a second and one second.
float TurretGatlingGun::Draw()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
}

void TurretGatlingGun::SetSearchPoint(float yaw, float pitch)
{
    mfSearchPointYaw = yaw;
    mfSearchPointPitch = pitch;
}

void TurretGatlingGun::EnterSearchTarget(uint32_t)
{
    CalculateBoneCurrentAngle(mucYawBone);
    CalculateBoneCurrentAngle(mucPitchBone);
    // The pose at the start becomes the centre for every point of this search, so the search does
    // not drift away from it. It is also the previous point against which the first new one is
    // compared.
    mfSearchCentreYaw = mfSearchPointYaw = mfYawAngle;
    mfSearchCentrePitch = mfSearchPointPitch = mfPitchAngle;
    mfSearchTimeLeft = ParamFloat(kParamSearchTime);
    mfSearchPause = kfTurretSearchPauseBase + kfTurretSearchPauseRange * Draw();
    // Marked as reached so that the first update after the pause chooses a new point instead of
    // turning to the old one.
    SetTurretFlag(kFlagSearchYawReached, true);
    SetTurretFlag(kFlagSearchPitchReached, true);
    FireParams(kParamOnSearchStart);
    FireParams(kParamOnSearchPointReached);
}

void TurretGatlingGun::UpdateSearchTarget(float dt)
{
    // The pause falls below 0 and stays there while the bones turn; it is set again once both have
    // arrived.
    mfSearchPause -= dt;
    if (mfSearchPause < 0.0f) {
        if (HasTurretFlag(kFlagSearchYawReached) && HasTurretFlag(kFlagSearchPitchReached)) {
            // The offset runs from -15 to +15 degrees around the centre, for yaw and pitch alike.
            const float yaw = mfSearchCentreYaw + (-kfTurretSearchHalfSpread + Draw() * kfTurretSearchSpread);
            float pitch = mfSearchCentrePitch + (-kfTurretSearchHalfSpread + Draw() * kfTurretSearchSpread);
            float newYaw = yaw;
            const float dy = yaw - mfSearchPointYaw;
            const float dp = pitch - mfSearchPointPitch;
            // A point less than 7.5 degrees from the last one would hardly show as movement, so
            // both angles are pushed by 7.5 degrees, against the sign of the last point. With a
            // last yaw of 0.10, a new one of 0.12 and equal pitches, 0.0004 is below the limit and
            // the yaw becomes 0.12 - 0.131 = -0.011.
            if (dy * dy + dp * dp < kfTurretSearchMinSquared) {
                newYaw += mfSearchPointYaw > 0.0f ? -kfTurretSearchPush : kfTurretSearchPush;
                pitch += mfSearchPointPitch > 0.0f ? -kfTurretSearchPush : kfTurretSearchPush;
            }
            SetSearchPoint(newYaw, pitch);
            FireParams(kParamOnSearchPointChosen);
        }
        // With limits on, a point outside the range counts as reached at its edge, so the search
        // goes on to another point instead of waiting there.
        const bool yawDone = RotateBoneTowardAngle(dt, mucYawBone, mfSearchPointYaw, true);
        const bool pitchDone = RotateBoneTowardAngle(dt, mucPitchBone, mfSearchPointPitch, true);
        SetTurretFlag(kFlagSearchYawReached, yawDone);
        SetTurretFlag(kFlagSearchPitchReached, pitchDone);
        if (yawDone && pitchDone) {
            mfSearchPause = kfTurretSearchPauseBase + kfTurretSearchPauseRange * Draw();
            FireParams(kParamOnSearchPointReached);
        }
    }
    mfSearchTimeLeft -= dt;
    // While the hero is hidden the time runs on below 0 and the search continues; the first update
    // that finds the hero not hidden makes the call.
    if (mfSearchTimeLeft <= 0.0f && !IsHeroHidden())
        EnableTurret(true);
}

void TurretGatlingGun::ExitSearchTarget(uint32_t)
{
    FireParams(kParamOnSearchEnd);
}

// --- Detection ---------------------------------------------------------------

void TurretGatlingGun::EnterDetectionViewCone(uint32_t)
{
    if (gpAPILogic != nullptr)
        for (uint32_t i = 0; i < muiLaserCount; ++i)
            gpAPILogic->SendMessage(maLasers[i].mhLaser, nullptr, kMsgLaserOn, nullptr);
    muiNextLaser = 0;
}

void TurretGatlingGun::ExitDetectionViewCone(uint32_t)
{
    if (gpAPILogic != nullptr)
        for (uint32_t i = 0; i < muiLaserCount; ++i)
            gpAPILogic->SendMessage(maLasers[i].mhLaser, nullptr, kMsgLaserOff, nullptr);
}

void TurretGatlingGun::UpdateDetectionViewCone(float dt)
{
    if (muiLaserCount > 0) {
        BU_ASSERT(muiNextLaser < muiLaserCount, "laser turn past the lasers made");
        // One laser is refreshed per update, in turn: with four lasers each gets the message every
        // fourth update.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(maLasers[muiNextLaser].mhLaser, nullptr, kMsgLaserRefresh, nullptr);
        muiNextLaser = (muiNextLaser + 1) % muiLaserCount;
    }
    // The flag is stored because UpdateShootGatlingGun also needs it, to decide on aimed bullets.
    SetTurretFlag(kFlagHeroVisible, IsTargetVisible(dt));
    if (HasTurretFlag(kFlagHeroVisible) && !IsHeroHidden()) {
        ReactToHero();
    } else if (mfLoseSightTimer > 0.0f) {
        // A timer that lands exactly on 0 runs out too.
        mfLoseSightTimer -= dt;
        if (mfLoseSightTimer <= 0.0f && NextState(LAYER_MAIN) == STATE_ACTIVE) {
            const uint32_t aim = NextState(LAYER_AIM);
            // Search replaces tracking or an empty aim layer; another aim state is left alone. The
            // firing layer is cleared in either case.
            if (aim == kNoState || aim == STATE_TRACK_TARGET)
                SetNextState(STATE_SEARCH_TARGET, LAYER_AIM);
            SetNextState(kNoState, LAYER_SHOOT);
        }
    }
    UpdateLasers(dt);
}

// Tests one point of the hero per call, with the range first, then the cone, and a ray only for
// points that pass both. The ray's answer arrives later through OnRayResult, so the result rests
// on the latest answer, which may belong to a point tested earlier.
bool TurretGatlingGun::IsTargetVisible(float dt)
{
    BXVector3 point;
    switch (mucVisibilityTarget) {
    case 0:
        point = HeroBonePos(kHeroFirstTargetBone);
        break;
    case 1:
        point = HeroBonePos(kHeroSecondTargetBone);
        break;
    default:
        point = PlayerData::smHeroPos.GetTranslation();
        break;
    }
    // Moved on before the early returns, so that a point out of range or outside the cone does not
    // hold up the others.
    mucVisibilityTarget = static_cast<uint8_t>((mucVisibilityTarget + 1) % kVisibilityPointCount);
    BXVector3 eye;
    const BXMatrix3 pitchRows = BoneWorldRows(mucPitchBone, &eye);
    const BXVector3 d = point - eye;
    const float distanceSquared = d.SquaredLength();
    if (distanceSquared > mfRange * mfRange)
        return false;
    // A point exactly at the eye has no direction and counts as straight ahead. The clamp removes
    // rounding beyond 1.
    const float cosine =
        distanceSquared > 0.0f ? std::clamp((d / std::sqrt(distanceSquared)) * pitchRows.GetAt(), -1.0f, 1.0f) : 1.0f;
    if (cosine < mfViewConeCos)
        return false;
    // The timer runs only while a point is in range and in the cone, and lets one ray out per half
    // second at most.
    mfRayTimer -= dt;
    if (mfRayTimer < 0.0f) {
        mfRayTimer = kfTurretRayInterval;
        RequestSightRay(eye, d);
    }
    return HasTurretFlag(kFlagLineOfSight);
}

void TurretGatlingGun::RequestSightRay(const BXVector3& start, const BXVector3& ray)
{
    if (gpAPIPhysic == nullptr)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    PSRayIntersectionIn in;
    in.start = start;
    // The full vector from the eye to the point, not a unit direction, so the ray ends at the
    // hero. OnRayResult relies on this when it reads no hit as a clear view.
    in.rayVector = ray;
    in.radius = 0.0f;
    in.flags = kTurretRayObjectFilter;
    in.objectMask = kTurretRayObjectMask;
    in.environmentMask = kTurretRayEnvironmentMask;
    in.objectDisableMask = 0;
    in.objectExclusionMask = 0;
    in.environmentExclusionMask = 0;
    // The ray starts at the turret's own pitch bone, so the turret must not block it.
    in.ignoredObject = self;
    in.requester = self;
    in.userWord0 = 0;
    in.userWord1 = 0;
    gpAPIPhysic->RayIntersectRequest(in);
}

void TurretGatlingGun::OnRayResult(const void* data)
{
    if (data == nullptr)
        return;
    const auto& out = *static_cast<const PSRayIntersectionOut*>(data);
    bool clear = false;
    // Nothing between the eye and the point means a clear view, and so does the hero as the object
    // hit. Another object or any other kind of result blocks it.
    if (out.result == PSRayIntersectionOut::kResultNone)
        clear = true;
    else if (out.result == PSRayIntersectionOut::kResultObject)
        clear = out.object == PlayerData::smPlayerInfo.mhHero;
    SetTurretFlag(kFlagLineOfSight, clear);
}

// --- Lasers ------------------------------------------------------------------

void TurretGatlingGun::InitDetectionLasers()
{
    BU_ASSERT(mpParams != nullptr, "lasers are made only from the model's parameter block");
    muiLaserCount = std::min(mpParams->ReadField<uint32_t>(kParamLaserCount, 0), kMaxLasers);
    const GameObjHandle source =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, mpParams->ReadField<uint32_t>(kParamLaser, 0xFFFFFFFFu));
    // The lasers share the circle evenly, four of them at 90 degrees each. The test avoids a
    // division by zero.
    const float spacing = muiLaserCount > 0 ? kfTurretTwoPi / static_cast<float>(muiLaserCount) : 0.0f;
    const float halfAngle = mfViewConeDegrees * kfTurretDegToHalfRad;
    const BXVector3 origin(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < muiLaserCount; ++i) {
        TurretGatlingGunLaserData& laser = maLasers[i];
        laser.mhLaser = gpAPIGameObj != nullptr ? gpAPIGameObj->Copy(source, nullptr, nullptr, 0) : kNoGameObjHandle;
        BXMatrix3 rows = BXMatrix3::sIdentity;
        // The order matters: the turn about at gives each laser its own right axis, and the tilt
        // about that axis then leans each one a different way. Tilting first would merely roll the
        // lasers about one shared direction.
        rows.Rotate(rows.GetAt(), static_cast<float>(i) * spacing);
        rows.Rotate(rows.GetRight(), halfAngle);
        PlaceObject(laser.mhLaser, rows.GetUp(), rows.GetAt(), &origin, false);
        laser.mStart = rows;
        laser.mTarget = rows;
        if (gpAPI3dObj != nullptr)
            gpAPI3dObj->AddChild(kSelf, nullptr, laser.mhLaser, nullptr, mucPitchBone);
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(laser.mhLaser, nullptr, kMsgLaserRange, &mfRange, sizeof(mfRange),
                                    ENGINE_STATE_CURRENT_PHASE);
    }
    // Start and target are both the spread pose, so the lasers count as having arrived there.
    mfLaserRatio = 1.0f;
    SetTurretFlag(kFlagLasersAtRest, true);
    mucLaserMode = LASER_SPREAD;
}

// mfLaserRatio is the progress from mStart to mTarget. A change of mode restates the present place
// in terms of the new pair, so the lasers do not jump. Here the pair becomes spread pose to
// identity, which has no tilt and gives all lasers one direction.
void TurretGatlingGun::FocusDetectionLasers()
{
    mfTimeSpread = 0.0f;
    bool swap = false;
    if (mucLaserMode == LASER_SPREAD) {
        // The same path run backwards: a laser at 0.4 of the way outward is at 0.6 of the way
        // inward.
        mfLaserRatio = 1.0f - mfLaserRatio;
        swap = true;
    } else if (mucLaserMode == LASER_PERMUTING) {
        // The middle of a permutation, 0.5, is taken as the centre. At 0.8 a laser is 0.2 away
        // from its target, so the target becomes its start, and doubling gives 0.4 of the way in
        // to the centre.
        if (mfLaserRatio > 0.5f) {
            mfLaserRatio = 1.0f - mfLaserRatio;
            swap = true;
        }
        mfLaserRatio *= 2.0f;
    }
    if (mucLaserMode != LASER_FOCUSED)
        SetTurretFlag(kFlagLasersAtRest, false);
    mucLaserMode = LASER_FOCUSED;
    for (uint32_t i = 0; i < muiLaserCount; ++i) {
        // Has to come before the target is overwritten, as this is where the spread pose is kept.
        if (swap)
            maLasers[i].mStart = maLasers[i].mTarget;
        maLasers[i].mTarget = BXMatrix3::sIdentity;
    }
}

void TurretGatlingGun::SpreadDetectionLasers()
{
    mfTimeSpread = 0.0f;
    bool swap = false;
    if (mucLaserMode == LASER_FOCUSED) {
        mfLaserRatio = 1.0f - mfLaserRatio;
        swap = true;
    } else if (mucLaserMode == LASER_PERMUTING) {
        // Before the middle a laser returns to its own start: 0.3 gives (0.5 - 0.3) * 2 = 0.4 of
        // the way out. From the middle on it goes to its target: 0.8 gives (0.8 - 0.5) * 2 = 0.6.
        if (mfLaserRatio < 0.5f) {
            mfLaserRatio = 0.5f - mfLaserRatio;
            swap = true;
        } else {
            mfLaserRatio -= 0.5f;
        }
        mfLaserRatio *= 2.0f;
    }
    if (mucLaserMode != LASER_SPREAD)
        SetTurretFlag(kFlagLasersAtRest, false);
    mucLaserMode = LASER_SPREAD;
    for (uint32_t i = 0; i < muiLaserCount; ++i) {
        if (swap)
            maLasers[i].mTarget = maLasers[i].mStart;
        maLasers[i].mStart = BXMatrix3::sIdentity;
    }
}

void TurretGatlingGun::PermuteLasers()
{
    mfPermutationTime = 0.0f;
    mfTimeSpread = 0.0f;
    SetTurretFlag(kFlagLasersAtRest, false);
    bool swap = false;
    if (mucLaserMode == LASER_FOCUSED) {
        // Focusing covers the first half of a permutation's path, so a fully focused laser, at
        // 1.0, starts at 0.5.
        mfLaserRatio *= 0.5f;
    } else if (mucLaserMode == LASER_SPREAD) {
        // Fully spread, at 1.0, becomes 0, the start of the path; half spread becomes 0.25.
        mfLaserRatio = (1.0f - mfLaserRatio) * 0.5f;
        swap = true;
    } else if (mfLaserRatio > 0.5f) {
        mfLaserRatio = 1.0f - mfLaserRatio;
        swap = true;
    }
    mucLaserMode = LASER_PERMUTING;
    if (muiLaserCount == 0)
        return;
    if (swap)
        for (uint32_t i = 0; i < muiLaserCount; ++i)
            maLasers[i].mStart = maLasers[i].mTarget;
    // Half the count sends each laser to the opposite side: of four, laser 0 takes the place of
    // laser 2. A single laser gets a shift of 1, which wraps to its own place. All starts must be
    // settled before this loop, since each target is another laser's start.
    const uint32_t shift = std::max(1u, muiLaserCount / 2);
    for (uint32_t i = 0; i < muiLaserCount; ++i)
        maLasers[i].mTarget = maLasers[(i + shift) % muiLaserCount].mStart;
}

// Permuting runs on its own clock, while focusing and spreading follow the spin-up and spin-down
// cues. When the cue is not playing it gives 0, and UpdateLasers then keeps the ratio it has; a
// cue without length finishes the move at once.
float TurretGatlingGun::CalculateDetectionLasersRotateRatio()
{
    if (mucLaserMode == LASER_PERMUTING)
        return mfPermutationTime * kfTurretPermutationRate;
    const ResourceHandle cue = mucLaserMode == LASER_FOCUSED ? muiSpinUpCue : muiSpinDownCue;
    if (gpAPIAnimation == nullptr || cue == kNoResourceHandle || mAnimTree.GetPlaying(kCue) != cue)
        return 0.0f;
    const float duration = mAnimTree.GetDuration(kCue);
    if (duration <= 0.0f)
        return 1.0f;
    return mAnimTree.GetTime(kCue) / duration;
}

void TurretGatlingGun::PlaceLaser(const TurretGatlingGunLaserData& laser, const BXMatrix3& rows) const
{
    PlaceObject(laser.mhLaser, rows.GetUp(), rows.GetAt(), nullptr, false);
}

void TurretGatlingGun::UpdateLasers(float dt)
{
    if (HasTurretFlag(kFlagLasersAtRest)) {
        if (mucLaserMode == LASER_SPREAD) {
            mfTimeSpread += dt;
            if (mfTimeSpread > kfTurretSpreadRestTime)
                PermuteLasers();
        } else if (mucLaserMode == LASER_PERMUTING) {
            // A finished permutation leaves each laser at a spread pose in mTarget, just as
            // spreading does, so the rest time can begin again from the 0 set by PermuteLasers.
            mucLaserMode = LASER_SPREAD;
        }
        return;
    }
    if (mucLaserMode == LASER_PERMUTING)
        mfPermutationTime += dt;
    // The ratio never runs backwards within a move. A permutation begun at 0.5 holds still until
    // its clock reaches 0.75 s, where 0.75 * 0.6667 catches up.
    const float ratio = std::max(CalculateDetectionLasersRotateRatio(), mfLaserRatio);
    if (ratio == mfLaserRatio)
        return;
    mfLaserRatio = ratio;
    if (mfLaserRatio >= 1.0f) {
        mfLaserRatio = 1.0f;
        SetTurretFlag(kFlagLasersAtRest, true);
        for (uint32_t i = 0; i < muiLaserCount; ++i)
            PlaceLaser(maLasers[i], maLasers[i].mTarget);
        return;
    }
    for (uint32_t i = 0; i < muiLaserCount; ++i) {
        const TurretGatlingGunLaserData& laser = maLasers[i];
        BXVector3 axis = laser.mStart.GetAt() ^ laser.mTarget.GetAt();
        // For two unit directions the length of the cross product is the sine of the angle between
        // them.
        const float s = std::sqrt(axis.SquaredLength());
        float angle = 0.0f;
        if (s > kfTurretLaserAxisEpsilon) {
            axis = axis / s;
            // The sign belongs to the order start ^ target above; changing one means changing the
            // other. The arcsine covers 90 degrees at most, so start and target must lie no
            // further apart. At 60 degrees and a ratio of 0.25 the laser has turned 15. The
            // minimum guards the arcsine against rounding above 1.
            angle = -std::asin(std::min(s, 1.0f)) * mfLaserRatio;
        } else {
            // Parallel directions have no axis to normalize; with an angle of 0 any axis will do.
            axis = BXVector3(0.0f, 0.0f, 1.0f);
        }
        BXMatrix3 rows;
        rows.Rotate(laser.mStart, axis, angle);
        PlaceLaser(laser, rows);
    }
}

// --- Firing ------------------------------------------------------------------

void TurretGatlingGun::EnterShootGatlingGun(uint32_t)
{
    FocusDetectionLasers();
    // The spin-up cue is played at the speed that makes it last the
    // spin-up time; without a time it plays at its own speed.
    const ResourceHandle first = gpAPIAnimation != nullptr && muiSpinUpCue != kNoResourceHandle
                                     ? AnimUtil::GetCueFirstAnim(muiSpinUpCue)
                                     : kNoResourceHandle;
    float speed = 0.0f;
    if (first != kNoResourceHandle) {
        const float spinUpTime = ParamFloat(kParamSpinUpTime);
        const float length = gpAPIAnimation->AnimationGetDuration(first);
        // A 3 s animation with a spin-up time of 1.5 s is played at speed 2.
        speed = spinUpTime > 0.0f ? length / spinUpTime : 1.0f;
    }
    PlayCue(muiSpinUpCue, AnimCueParams::kNotifyEnd, 0.0f, speed);
    // UpdateShootGatlingGun fires nothing until this flag is set, and every entry has to earn it
    // anew.
    SetTurretFlag(kFlagSpunUp, false);
    // At 0 both timers drop below zero in the first update after the spin-up, so the first bullets
    // leave without waiting for an interval.
    mfAimedTimer = 0.0f;
    mfSprayTimer = 0.0f;
    FireParams(kParamOnShootStart);
}

void TurretGatlingGun::UpdateShootGatlingGun(float dt)
{
    if (!HasTurretFlag(kFlagSpunUp))
        return;
    mfAimedTimer -= dt;
    // The timer keeps falling while the hero is out of sight, so an aimed bullet is ready the
    // moment the hero is seen. Spray bullets below need no sight.
    if (mfAimedTimer < 0.0f && HasTurretFlag(kFlagHeroVisible)) {
        mfAimedTimer = ParamFloat(kParamAimedInterval);
        ShootBullet(true);
    }
    mfSprayTimer -= dt;
    if (mfSprayTimer < 0.0f) {
        // The interval is set anew rather than added, so each update fires at most one bullet of
        // each kind.
        mfSprayTimer = ParamFloat(kParamSprayInterval);
        ShootBullet(false);
    }
}

void TurretGatlingGun::ExitShootGatlingGun(uint32_t)
{
    // The spreading set up here is paced by the spin-down cue started next.
    SpreadDetectionLasers();
    PlayCue(muiSpinDownCue, AnimCueParams::kNotifyEnd, 0.0f, 1.0f);
    FireParams(kParamOnShootEnd1);
    FireParams(kParamOnShootEnd2);
}

void TurretGatlingGun::ShootBullet(bool aimed)
{
    GameObjHandle bullet;
    BU_ASSERT(muiNextAimedBullet < kAimedBulletCount && muiNextSprayBullet < kSprayBulletCount,
              "bullet turn past its copies");
    if (aimed) {
        // Each kind of bullet has its own fixed set of copies used in turn, so a copy is launched
        // again after a full round.
        bullet = mahAimedBullets[muiNextAimedBullet];
        muiNextAimedBullet = (muiNextAimedBullet + 1) % kAimedBulletCount;
    } else {
        bullet = mahSprayBullets[muiNextSprayBullet];
        muiNextSprayBullet = (muiNextSprayBullet + 1) % kSprayBulletCount;
    }
    // Moved on before the bone is checked, so a muzzle without a bone costs one shot and the next
    // shot uses the following muzzle.
    mucNextMuzzle = static_cast<uint8_t>((mucNextMuzzle + 1) % kMuzzleCount);
    const uint8_t muzzle = maucMuzzleBones[mucNextMuzzle];
    if (muzzle == kNoBone)
        return;
    BXVector3 muzzlePos;
    const BXMatrix3 rows = BoneWorldRows(muzzle, &muzzlePos);
    BXVector3 target = HeroBonePos(kHeroFirstTargetBone);
    // A spray bullet aims beside the hero's bone: the muzzle's right axis, turned by a random
    // angle about the barrel, shifts the target sideways by that axis's length.
    if (!aimed) {
        BXVector3 aside = rows.GetRight();
        aside.Rotate(rows.GetAt(), kfTurretTwoPi * Draw());
        target = target + aside;
    }
    BXVector3 direction = target - muzzlePos;
    direction.Normalize();
    // The bullet starts in front of the muzzle along its flight, by a distance that differs
    // between the two kinds.
    const BXVector3 start = muzzlePos + direction * (aimed ? mfAimedMuzzleOffset : mfSprayMuzzleOffset);
    if (bullet != kNoGameObjHandle) {
        PlaceObject(bullet, rows.GetUp(), direction, &start, true);
        SimpleProjectileData launch;
        launch.mhShooter = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        // Aimed bullets carry the hero's bone as their aim point; spray bullets are launched with
        // the field as constructed.
        if (aimed)
            launch.mAimPoint.Init(PlayerData::smPlayerInfo.mhHero,
                                  PlayerData::smPlayerInfo.mauiBoneIndices[kHeroFirstTargetBone], nullptr,
                                  Enums::POSITIONOFFSET_BONE, nullptr);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(bullet, nullptr, SimpleProjectileData::kMsgLaunchProjectile, &launch);
    }
    // Fired even when the copy's handle is empty, as long as the muzzle has a bone.
    FireParams(kParamOnBullet);
}
