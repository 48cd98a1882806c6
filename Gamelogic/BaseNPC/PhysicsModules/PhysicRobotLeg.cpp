/*
 * Moves the foot of one robot leg each tick and solves its bone chain to reach it. In the walking
 * mode a planted foot holds its contact until reach, comfort or a command lifts it; it then swings
 * toward a step target, is probed against the ground and lands. Other modes let the foot dangle,
 * hang, follow the body or return to the animation. They share the contact, the flags, the step
 * progress and the foot's place in the body frame, which lets a swinging foot travel with the
 * body. Prepare must run before Initialize, because it sets the owner that Initialize reads.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLeg.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

constexpr float kfSwingFootSpeedLimit = 80.0f;
// The reference foot rests half way through the chain's reach.
constexpr float kfReferenceReachRatio = 0.5f;
// Avoidance takes a foot this close to the plane through hip and avoid point.
constexpr float kfAvoidDistance = 4.0f;
// The body is projected at least this far ahead for the swing.
constexpr float kfMinPrediction = 0.1f;
// A foot farther than this from its step target is lifted over obstacles.
constexpr float kfStepOverDistance = 3.0f;
constexpr float kfStepOverHeight = 8.0f;
// A foot that is not stepping over feels for the ground at this speed.
constexpr float kfGroundFeelSpeed = 3.0f;
// The two limits differ, so a foot can drop about twice as hard as it can rise.
constexpr float kfMinFootAcceleration = -820.0f;
constexpr float kfMaxFootAcceleration = 400.0f;
// The ground probe reaches a little past the foot, on the ground layer.
constexpr float kfProbeOvershoot = 0.1f;
constexpr uint32_t kuiGroundProbeMask = 0x40000;
// The probe also meets the level's walkable ground (collision-map materials).
constexpr uint32_t kuiGroundProbeMapMask = 0x1;
// A limp leg: its spring toward a comfortable length, its pull back and droop.
constexpr float kfLimpLengthRatio = 0.85f;
constexpr float kfLimpSpring = 100.0f;
constexpr float kfLimpDroop = 200.0f;
constexpr float kfLimpSideDamping = 0.33f;
// Compared with a squared length, so it stands for a speed of 2.
constexpr float kfRestingSpeedSquared = 4.0f;
constexpr float kfScrapeStartSpeed = 2.0f;
constexpr float kfScrapeStopSpeed = 1.0f;
// Longer than kfComfortLiftDelay, so a leg planted by ResetPos may step for comfort at once.
constexpr float kfResetContactTime = 100.0f;
constexpr float kfNumbBendCurl = 0.5f;
constexpr float kfNumbBendScale = -2.0f;

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

// Shortens a vector to the limit and keeps its direction: (6, 0, 8) has length 10, so a limit of 5
// gives (3, 0, 4). With a limit of zero or more, a zero vector comes back unchanged and is never
// divided by its length.
BXVector3 Capped(const BXVector3& v, float limit)
{
    const float length = v.Length();
    return length > limit ? v * (limit / length) : v;
}

} // namespace

void PhysicRobotLeg::Prepare(PhysicRobot* owner, uint32_t index)
{
    mpOwner = owner;
    muiIndex = index;
    // Progress 1 with the lifting flag means a finished swing with the foot still in the air, so
    // the first walking tick may land it without timing a whole step.
    mfStepProgress = 1.0f;
    muiFlags = kuiFlagLifting;
    muiPosStatus = 0;
    mpCurrentContact = nullptr;
    mfIKBlendSpeed = 0.0f;
    mReferenceFoot = BXVector3::sZero;
    mStepTarget = BXVector3::sZero;
    mBodyLocalFoot = BXVector3::sZero;
    mFootVelocity = BXVector3::sZero;
    mDesignatedFoothold = BXVector3::sZero;
    mbDesignatedFootholdSet = false;
    mAvoidPos = BXVector3::sZero;
    mfFlexDuration = 0.0f;
    mfFlexWaves = 0.0f;
    mfFlexRatio = 0.0f;
}

// Works from the pose the bones have at this moment: the hip offset, the foot position and the
// first chain solve are all read from it.
void PhysicRobotLeg::Initialize(const BXMatrix4& objectFrame, const BXMatrix4& bodyBoneFrame,
                                const PhysicRobotLegData& data)
{
    PhysicRobot& robot = *mpOwner;
    const GameObjHandle object = robot.mhObject;
    const uint32_t length = std::min(data.muiChainLength, PhysicRobotLegData::kuiMaxChainBones);
    // The hip's orientation comes from the data's angles in degrees, its position from the first
    // chain bone. The rotations do not commute, so keep the order Z, Y, X.
    BXMatrix4 hip = BXMatrix4::sIdentity;
    hip.Rotate(BXVector3::sUnitZ, data.mafHipAngles[2] * skfDegToRad);
    hip.Rotate(BXVector3::sUnitY, data.mafHipAngles[1] * skfDegToRad);
    hip.Rotate(BXVector3::sUnitX, data.mafHipAngles[0] * skfDegToRad);
    hip = hip * objectFrame;
    const uint32_t firstBone =
        length > 0 ? gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, data.mauiChainBones[0]) : GLAPI3dObj::kNoBone;
    hip.SetTranslation(PhysicRobot::BoneFrameOf(object, firstBone).GetTranslation());
    // Stored relative to the body bone, so that later ticks rebuild the hip frame as mHipOffset
    // times the current body frame.
    mHipOffset.GetTransformFromTo(bodyBoneFrame, hip);
    mHipFrame = hip;

    mfFootSpeedLimit = kfDefaultFootSpeedLimit;
    mfStepTime = kfDefaultStepTime;
    muiNeighbourMask = data.muiNeighbourMask;
    mReach.SetCone(data.mfConeA, data.mfConeB);

    NBonesIKSkeleton& skeleton = robot.mSkeleton;
    const uint32_t hipBone = gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, data.muiHipBone);
    if (hipBone != GLAPI3dObj::kNoBone) {
        const int32_t slot = skeleton.GetSkeletonBoneIndex(hipBone);
        if (slot != NBonesIKSkeleton::kiNoSlot)
            mIK.SetHip(slot, skeleton.GetLocalMatrix(slot));
    }
    mIK.SetBonesList(&skeleton, length, data.mauiChainBones);
    // One model serves the whole robot: the first leg to get here fills it and the later legs
    // reuse it. The bones list has to be set before this, as the model is built from the chain.
    if (robot.mIKModel.IsEmpty())
        robot.mIKModel.Initalize(mIK);
    mIK.SetModel(&robot.mIKModel);
    // The reach limits come from the shared model, so this must follow its set-up.
    mReach.SetReach(robot.mIKModel.GetMinReach(), robot.mIKModel.GetMaxReach());

    const uint32_t footBone = length > 0
                                  ? gpAPI3dObj->FindBoneIndexFromCRC(object, nullptr, data.mauiChainBones[length - 1])
                                  : GLAPI3dObj::kNoBone;
    mContact.mPosition = PhysicRobot::BoneFrameOf(object, footBone).GetTranslation();
    mBodyLocalFoot = bodyBoneFrame.GlobalToLocalPoint(mContact.mPosition);
    mIK.Compute(mContact.mPosition, bodyBoneFrame, nullptr, nullptr, 0.0f, 0.0f);
    // The arguments and action lists are kept as pointers and used later by Fire, so what they
    // point to must outlive the leg.
    mhActionObject = data.mhActionObject;
    mpArgs = data.mpArgs;
    mpLandingActions = data.mpLandingActions;
    mpNearHeroLandingActions = data.mpNearHeroLandingActions;
    mpLiftOffActions = data.mpLiftOffActions;
    mpScrapeStartActions = data.mpScrapeStartActions;
    mpScrapeStopActions = data.mpScrapeStopActions;
}

void PhysicRobotLeg::SetSettings(float flexDuration, float flexWaves, float flexRatio, float stepTime,
                                 float footSpeedLimit)
{
    mfFlexDuration = flexDuration;
    mfFlexWaves = flexWaves;
    mfFlexRatio = flexRatio;
    mfStepTime = stepTime;
    mfFootSpeedLimit = footSpeedLimit;
}

PhysicRobotLegReach::PosStatus_e PhysicRobotLeg::GetPosStatus(const BXMatrix4& hipFrame,
                                                              const BXVector3& position) const
{
    return mReach.GetPosStatus(hipFrame, position);
}

void PhysicRobotLeg::KeepPosInAnchorConstraint(BXVector3& position) const
{
    mReach.KeepPosInAnchorConstraint(mHipFrame, position);
}

// Refreshes the hip frame first, then settles avoidance and foothold flags, then handles the
// planted or swinging foot, and solves the chain last. The status checks and the anchor constraint
// read mHipFrame, so it must be current before them.
void PhysicRobotLeg::ModeProcedural(float dt)
{
    PhysicRobot& robot = *mpOwner;
    robot.SetActive(muiIndex, true);
    // The reference foot is placed from the frame the body is heading for, not the one it has now.
    // With a minimum reach of 4 and a range of 10 it lies 4 + 0.5 * 10 = 9 units along the hip's
    // third axis.
    const BXMatrix4 targetHip = mHipOffset * robot.mPhysicsToBone * robot.mTargetFrame;
    mReferenceFoot =
        targetHip.GetTranslation() + targetHip.GetRow(2) * (mReach.mfMinReach + kfReferenceReachRatio * mReach.mfRange);
    mHipFrame = mHipOffset * robot.mBodyBoneFrame;
    const BXVector3 hipPos = mHipFrame.GetTranslation();
    const BXVector3& foot = mContact.mPosition;

    if ((muiFlags & kuiFlagAvoidGiven) != 0) {
        // The avoid request is used up here and lasts one tick, while the avoiding flag it may set
        // stays until the foot lands. Avoidance also overrules a designated foothold for this
        // tick.
        muiFlags &= ~(kuiFlagAvoidGiven | kuiFlagFootholdReachable);
        // A horizontal vector square to the line from hip to foot; its dot product gives the avoid
        // point's distance from the upright plane through both. With the hip at the origin, the
        // foot at (10, 0, 0) and the point at (20, 0, 3), the distance is 3, below 4, so the leg
        // avoids.
        BXVector3 side(-(foot.z - hipPos.z), 0.0f, foot.x - hipPos.x);
        side.Normalize();
        if (std::fabs(side * (mAvoidPos - foot)) < kfAvoidDistance)
            muiFlags |= kuiFlagAvoiding;
    } else if (mbDesignatedFootholdSet &&
               PhysicRobotLegReach::IsReachable(GetPosStatus(mHipFrame, mDesignatedFoothold))) {
        muiFlags |= kuiFlagFootholdReachable;
    } else {
        muiFlags &= ~kuiFlagFootholdReachable;
    }

    BXMatrix4 projected;
    // Looks ahead by the time left in the step: at progress 0.25 with a step time of 1 that is
    // 0.75. The minimum keeps some prediction when the step is finished.
    robot.ComputeProjectedFrame(std::max((1.0f - mfStepProgress) * mfStepTime, kfMinPrediction), BXVector3::sZero,
                                BXVector3::sZero, projected, nullptr, nullptr);
    const BXMatrix4 predictedHip = mHipOffset * robot.mPhysicsToBone * projected;

    if ((muiFlags & kuiFlagPlanted) != 0) {
        mpCurrentContact = &mContact;
        // A foot on an object is rebuilt from the offset stored at landing, so it rides along when
        // the object moves.
        if (mContact.mhObject != kNoGameObjHandle)
            mContact.mPosition = PhysicRobot::ObjectFrameOf(mContact.mhObject).TransformPoint(mContact.mOffset);
        mStepTarget = mContact.mPosition;
        mFootVelocity = BXVector3::sZero;
        CheckOnGroundStatus(mHipFrame, predictedHip);
    }
    // The flag is tested again rather than in an else branch, because the ground check above may
    // have just lifted the foot; it then starts its swing in the same tick.
    if ((muiFlags & kuiFlagPlanted) == 0)
        SwingFoot(dt, predictedHip);
    ApplyFootMove(dt, robot.mBodyBoneFrame);
}

// Advances the swing by one tick. dt must be above zero, since the vertical acceleration is
// divided by its square.
void PhysicRobotLeg::SwingFoot(float dt, const BXMatrix4& predictedHip)
{
    PhysicRobot& robot = *mpOwner;
    PhysicRobotSampleSet::LegQuery query;
    query.mbAvoiding = (muiFlags & kuiFlagAvoiding) != 0;
    query.mAvoidPos = mAvoidPos;
    query.mReferenceFoot = mReferenceFoot;
    query.mpReach = &mReach;
    // Progress is exactly zero only on the first tick after Lift, so the target is picked once per
    // step and not chased every tick.
    if (mfStepProgress == 0.0f)
        robot.mSampleSet.ChooseBestSample(query, predictedHip, mStepTarget);
    // The foot is first carried along with the body, so the swing below is measured on top of the
    // body's own movement.
    mContact.mPosition = robot.mBodyBoneFrame.TransformPoint(mBodyLocalFoot);
    const BXVector3 previous = mContact.mPosition;
    // The last increment is cut to what remains, so progress stops at 1, which the equality tests
    // here and in CheckMovingStatus rely on.
    mfStepProgress += std::min(dt / mfStepTime, 1.0f - mfStepProgress);
    if ((muiFlags & kuiFlagFootholdReachable) != 0)
        mStepTarget = mDesignatedFoothold;
    else if (mfStepProgress == 1.0f && !PhysicRobotLegReach::IsReachable(GetPosStatus(predictedHip, mStepTarget)))
        robot.mSampleSet.ChooseBestSample(query, predictedHip, mStepTarget);

    const bool overSupport = (robot.muiFlags & PhysicRobot::kuiFlagOverSupport) != 0;
    // The extra height goes only into this copy, so it does not pile up in mStepTarget. Close to
    // the target, or without support, the stored target itself sinks, which shows in the next
    // tick's aim.
    BXVector3 aim = mStepTarget;
    if (Horizontal(mStepTarget - previous).Length() > kfStepOverDistance && overSupport)
        aim.y += kfStepOverHeight;
    else
        mStepTarget.y -= kfGroundFeelSpeed * dt;
    // The acceleration that would reach the aimed height in one tick, then clamped. From rest with
    // dt 0.02, a gap of 0.04 needs 200 and is closed at once; a gap of 1 would need 5000, so 400
    // is used and the foot rises 0.08.
    const float rise = std::clamp(2.0f * ((aim.y - previous.y) - mFootVelocity.y * dt) / (dt * dt),
                                  kfMinFootAcceleration, kfMaxFootAcceleration);
    mfFootSpeedLimit = kfSwingFootSpeedLimit;
    // The allowed sideways travel grows with progress, so the foot starts gently: at progress 0.5
    // and dt 0.02 it may move 0.5 * 80 * 0.02 = 0.8 units.
    const BXVector3 across = Capped(Horizontal(aim - previous), mfStepProgress * kfSwingFootSpeedLimit * dt);
    BXVector3 newFoot = previous + BXVector3(across.x, mFootVelocity.y * dt + 0.5f * dt * dt * rise, across.z);
    // The constraint comes before the probe, so the ray is cast only toward a point the leg can
    // take up.
    KeepPosInAnchorConstraint(newFoot);
    ProbeGround(newFoot);
    UpdateFootVelocity(previous, dt, nullptr);
    if (mfStepProgress == 1.0f || !overSupport)
        CheckMovingStatus(mHipFrame);
}

void PhysicRobotLeg::ProbeGround(const BXVector3& newFoot)
{
    const BXVector3 hipPos = mHipFrame.GetTranslation();
    const BXVector3 half = (newFoot - hipPos) * 0.5f;
    // The ray starts beside the middle of the leg, pushed out by the cross product with the hip's
    // first axis. If that axis is square to the leg, the ray meets the foot at 45 degrees instead
    // of running down the leg.
    const BXVector3 start = hipPos + half + (half ^ mHipFrame.GetRow(0));
    BXVector3 ray = newFoot - start;
    BXVector3 unit = ray;
    unit.Normalize();
    ray = ray + unit * kfProbeOvershoot;
    PSRayIntersectionIn query;
    query.start = start;
    query.rayVector = ray;
    query.objectMask = kuiGroundProbeMask;
    query.environmentMask = kuiGroundProbeMapMask;
    // The robot's own body must not count as ground.
    query.ignoredObject = mpOwner->mhObject;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(query, hit) != 0 && hit.result != PSRayIntersectionOut::kResultNone) {
        mContact.mPosition = hit.point;
        mContact.mhObject = hit.object;
        mContact.mpSurface = &PhysicRobot::smSurfaces[0];
        return;
    }
    // Without a hit the foot takes the wished position, and the old object and surface are cleared
    // so that it cannot land on or follow stale ground.
    mContact.mPosition = newFoot;
    mContact.mhObject = kNoGameObjHandle;
    mContact.mpSurface = nullptr;
}

void PhysicRobotLeg::UpdateFootVelocity(const BXVector3& previous, float dt, float* speedSquared)
{
    // Measured from where the foot really ended up, after constraint and probe, so a foot stopped
    // by the ground does not keep its planned speed.
    const BXVector3 velocity = (mContact.mPosition - previous) * (1.0f / dt);
    const float squared = velocity.SquaredLength();
    const bool capped = squared > mfFootSpeedLimit * mfFootSpeedLimit;
    mFootVelocity = capped ? velocity * (mfFootSpeedLimit / std::sqrt(squared)) : velocity;
    if (speedSquared != nullptr)
        *speedSquared = capped ? mfFootSpeedLimit : squared;
}

// Decides whether a planted foot must leave the ground. Missing ground, an unload request or a
// position out of reach lifts it at once; being near a limit lifts it only when the robot can
// spare the leg.
void PhysicRobotLeg::CheckOnGroundStatus(const BXMatrix4& hipFrame, const BXMatrix4&)
{
    const PhysicRobot& robot = *mpOwner;
    const PhysicRobotLegReach::PosStatus_e status = GetPosStatus(hipFrame, mContact.mPosition);
    muiPosStatus = status;
    const bool standing = mContact.mfTime >= kfComfortLiftDelay;
    // Every neighbour's bit must be set: with mask 0110 and grounded legs 0111 the masked result
    // is 0110, so they are all down. An empty mask passes too.
    const bool neighboursDown = (robot.muiGroundedMask & muiNeighbourMask) == muiNeighbourMask;
    const bool lift =
        !mContact.HasGround() || robot.mUnload.miLeg == static_cast<int32_t>(muiIndex) ||
        (mContact.mfTime > kfComfortLiftDelay && (muiFlags & (kuiFlagAvoiding | kuiFlagFootholdReachable)) != 0) ||
        status == PhysicRobotLegReach::POS_TOO_FAR || status == PhysicRobotLegReach::POS_TOO_CLOSE ||
        status == PhysicRobotLegReach::POS_OUTSIDE_CONE ||
        ((status == PhysicRobotLegReach::POS_NEAR_REACH_LIMIT || status == PhysicRobotLegReach::POS_NEAR_CONE_BORDER) &&
         neighboursDown && (muiFlags & kuiFlagFootholdReachable) == 0 && standing &&
         (robot.muiFlags & PhysicRobot::kuiFlagOverSupport) != 0);
    if (!lift)
        return;
    Lift();
    Fire(mpLiftOffActions);
}

// Fires no actions itself, so a switch to the numb mode through SetMode drops the foot without the
// lift-off actions.
void PhysicRobotLeg::Lift()
{
    muiPosStatus = PhysicRobotLegReach::POS_LIFTED;
    muiFlags &= ~kuiFlagPlanted;
    muiFlags |= kuiFlagLifting;
    mContact.mpSurface = nullptr;
    mpCurrentContact = nullptr;
    // Zero progress makes the next SwingFoot choose a step target.
    mfStepProgress = 0.0f;
    mpOwner->SetGrounded(muiIndex, false);
}

void PhysicRobotLeg::CheckMovingStatus(const BXMatrix4& hipFrame)
{
    // A foot lands only with ground under it, its swing finished and the contact within reach;
    // otherwise it stays in the air and is tried again on a later tick.
    if (!mContact.HasGround() || mfStepProgress != 1.0f ||
        !PhysicRobotLegReach::IsReachable(GetPosStatus(hipFrame, mContact.mPosition)))
        return;
    Land();
}

void PhysicRobotLeg::Land()
{
    PhysicRobot& robot = *mpOwner;
    muiFlags &= ~(kuiFlagAvoiding | kuiFlagLifting);
    muiFlags |= kuiFlagPlanted;
    mpCurrentContact = &mContact;
    robot.miPreviousLandedLeg = robot.miLastLandedLeg;
    robot.miLastLandedLeg = static_cast<int32_t>(muiIndex);
    robot.SetGrounded(muiIndex, true);
    // Kept in the object's own frame; ModeProcedural turns it back into a world position each tick
    // while the foot is planted.
    if (mContact.mhObject != kNoGameObjHandle)
        mContact.mOffset = PhysicRobot::ObjectFrameOf(mContact.mhObject).GlobalToLocalPoint(mContact.mPosition);
    if (muiMode != MODE_NUMB)
        Fire(mpLandingActions);
    const BXVector3 toHero = PlayerData::smHeroPos.GetTranslation() - mContact.mPosition;
    // Squared lengths avoid a root. The limit is strict: a hero offset by (15, 0, 20) gives 625,
    // equal to 25 squared, and does not fire.
    if (toHero.SquaredLength() < skfNearVNSQDistance * skfNearVNSQDistance)
        Fire(mpNearHeroLandingActions);
}

// A sine that fades out over the flex duration. With duration 1, one wave, range 10 and ratio 0.2,
// a contact time of 0.5 gives 1 * 0.5 * 10 * 0.2 = 1. The early return also keeps a zero duration
// from being divided by.
float PhysicRobotLeg::ComputeFlex() const
{
    if (mfFlexDuration <= 0.0f)
        return 0.0f;
    const float p = std::min(mContact.mfTime, mfFlexDuration) / mfFlexDuration;
    return std::sin(p * skfPi * mfFlexWaves) * (1.0f - p) * mReach.mfRange * mfFlexRatio;
}

void PhysicRobotLeg::ApplyFootMove(float dt, const BXMatrix4& frame)
{
    float bend = 0.0f;
    if (muiMode == MODE_NUMB) {
        BXVector3 down = mContact.mPosition - mHipFrame.GetTranslation();
        down.Normalize();
        // Curl up to 0.5 leaves the bend at full strength; a ratio of 0.7 scales it by 0.8. The
        // step progress, reset by Lift, fades the bend in after the leg goes numb.
        const float curl = std::max(mIK.GetCurlRatio() - kfNumbBendCurl, 0.0f);
        // Rounding can push the dot product just past 1, where asin has no result, hence the
        // clamp.
        bend = (1.0f - curl) * mfStepProgress * std::asin(std::clamp(mHipFrame.GetRow(0) * down, -1.0f, 1.0f)) *
               kfNumbBendScale;
    }
    mIK.mfIKFactor = std::clamp(mIK.mfIKFactor + mfIKBlendSpeed * dt, 0.0f, 1.0f);
    mIK.Compute(mContact.mPosition, frame, nullptr, nullptr, ComputeFlex(), bend);
    // Contact time runs only while planted and falls back to zero in the air, so each landing
    // starts its flex and its comfort delay afresh.
    mContact.mfTime = (muiFlags & kuiFlagPlanted) != 0 ? mContact.mfTime + dt : 0.0f;
    // Saved after the solve for the next tick, when SwingFoot or ModeFollowing turns it back into
    // a world position.
    mBodyLocalFoot = frame.GlobalToLocalPoint(mContact.mPosition);
}

void PhysicRobotLeg::ModeNumb(float dt)
{
    PhysicRobot& robot = *mpOwner;
    mfStepProgress = std::min(mfStepProgress + dt, 1.0f);
    robot.SetActive(muiIndex, false);
    mHipFrame = mHipOffset * robot.mBodyBoneFrame;
    const BXVector3 previous = mContact.mPosition;
    const BXVector3 d = previous - mHipFrame.GetTranslation();
    const float r = d.Length();
    // How far the leg falls short of its comfortable length. With minimum reach 2 and range 10
    // that length is 10.5; at distance 12.5 the result is -2, and the spring pulls toward the hip
    // with 200.
    const float e = mReach.mfMinReach + kfLimpLengthRatio * mReach.mfRange - r;
    // The epsilon test avoids dividing by a zero distance when the foot sits on the hip.
    const BXVector3 spring = r > skfLengthEpsilon ? d * (e * kfLimpSpring / r) : d;
    const BXVector3 pull = robot.mPhysicsFrame.GetRow(2) * (std::fabs(e) * kfLimpSpring);
    const BXVector3 droop = mHipFrame.GetRow(1) * kfLimpDroop;
    // An upward share of spring and pull is dropped, so only the droop term can add lift.
    const BXVector3 acceleration(spring.x - pull.x - droop.x, std::min(spring.y - pull.y, 0.0f) - droop.y,
                                 spring.z - pull.z - droop.z);
    mFootVelocity.x *= kfLimpSideDamping;
    mFootVelocity.z *= kfLimpSideDamping;
    BXVector3 newFoot = previous + mFootVelocity * dt + acceleration * (0.5f * dt * dt);
    KeepPosInAnchorConstraint(newFoot);
    ProbeGround(newFoot);
    float s = 0.0f;
    UpdateFootVelocity(previous, dt, &s);
    // A slow foot on the ground is brought to rest so it does not creep. The value for the scrape
    // test was taken before this.
    if (mContact.HasGround() && mFootVelocity.SquaredLength() < kfRestingSpeedSquared)
        mFootVelocity = BXVector3::sZero;
    ApplyFootMove(dt, robot.mBodyBoneFrame);

    // A limp foot dragged over the ground scrapes.
    const bool scraping = (muiFlags & kuiFlagScraping) != 0;
    // Starting needs more than 2 and stopping less than 1, so a value of 1.5 keeps the current
    // state and the actions do not flicker. Losing the ground always ends a scrape.
    if (mContact.HasGround() && !scraping && s > kfScrapeStartSpeed) {
        muiFlags |= kuiFlagScraping;
        Fire(mpScrapeStartActions);
    } else if (scraping && (!mContact.HasGround() || s < kfScrapeStopSpeed)) {
        muiFlags &= ~kuiFlagScraping;
        Fire(mpScrapeStopActions);
    }
}

void PhysicRobotLeg::ModeHanging(const BXVector3& hangPos, const BXMatrix4& frame)
{
    mContact.mpSurface = nullptr;
    mContact.mPosition = hangPos;
    mContact.mfTime = 0.0f;
    BXVector3 end;
    // The end point handed back by the solve is stored instead of hangPos, since the chain may not
    // reach that far.
    mIK.Compute(hangPos, frame, &end, nullptr, 0.0f, 0.0f);
    mBodyLocalFoot = frame.GlobalToLocalPoint(end);
}

void PhysicRobotLeg::ModeReleased()
{
    PhysicRobot& robot = *mpOwner;
    mpCurrentContact = nullptr;
    mContact.mpSurface = nullptr;
    robot.SetGrounded(muiIndex, false);
    robot.SetActive(muiIndex, false);
    // The chain takes the animation's pose again: its copies are refreshed
    // from the animated bones, else the write-back would pin the leg in its
    // last solved pose.
    NBonesIKSkeleton& skeleton = robot.mSkeleton;
    for (uint32_t i = 0; i < mIK.GetChainLength(); ++i) {
        const int32_t slot = mIK.GetChainSlot(i);
        // A chain bone without a copy in the skeleton has nothing to refresh.
        if (slot == NBonesIKSkeleton::kiNoSlot)
            continue;
        BU_ASSERT(slot >= 0 && static_cast<uint32_t>(slot) < skeleton.GetCount(), "a chain slot names a bone copy");
        skeleton.SetLocalMatrix(slot, skeleton.ReadBoneLocalMatrix(skeleton.GetBone(slot)));
        skeleton.TouchFromToRoot(slot);
    }
}

void PhysicRobotLeg::ModeFollowing(float dt, const BXMatrix4& bodyBoneFrame)
{
    mpOwner->SetActive(muiIndex, false);
    mfStepProgress = std::min(mfStepProgress + dt, 1.0f);
    // Counted as planted so that ApplyFootMove lets the contact time run on; the foot moves
    // rigidly with the given frame and no ground is probed.
    muiFlags |= kuiFlagPlanted;
    mContact.mPosition = bodyBoneFrame.TransformPoint(mBodyLocalFoot);
    ApplyFootMove(dt, bodyBoneFrame);
}

void PhysicRobotLeg::SetMode(PhysicRobotLeg_Mode mode, float blendSpeed)
{
    // Only a real change into the numb mode lifts the foot. Asking for it again just updates the
    // blend speed and does not restart the step progress.
    if (mode != muiMode) {
        muiMode = mode;
        if (mode == MODE_NUMB) {
            Lift();
        }
    }
    mfIKBlendSpeed = blendSpeed;
}

void PhysicRobotLeg::SetAvoidPos(const BXVector3& position)
{
    mAvoidPos = position;
    muiFlags |= kuiFlagAvoidGiven;
}

void PhysicRobotLeg::SetDesignatedFoothold(const BXVector3& position)
{
    mDesignatedFoothold = position;
    mbDesignatedFootholdSet = true;
}

void PhysicRobotLeg::ResetPos()
{
    // Limp and released legs are left alone; they must be given another mode first.
    if (muiMode == MODE_NUMB || muiMode == MODE_RELEASED)
        return;
    PhysicRobot& robot = *mpOwner;
    muiPosStatus = PhysicRobotLegReach::POS_OK;
    muiMode = MODE_PROCEDURAL;
    // Plain assignment, so pending avoidance, scraping and foothold flags are dropped as well.
    muiFlags = kuiFlagPlanted;
    robot.SetGrounded(muiIndex, true);
    mfStepProgress = 1.0f;
    // The IK weight starts from zero and grows again at the blend speed in ApplyFootMove.
    mIK.mfIKFactor = 0.0f;
    const uint32_t length = mIK.GetChainLength();
    const int32_t footSlot = length > 0 ? mIK.GetChainSlot(length - 1) : NBonesIKSkeleton::kiNoSlot;
    if (footSlot != NBonesIKSkeleton::kiNoSlot)
        mContact.mPosition =
            PhysicRobot::BoneFrameOf(robot.mhObject, robot.mSkeleton.GetBone(footSlot)).GetTranslation();
    mContact.mfTime = kfResetContactTime;
    mContact.mhObject = kNoGameObjHandle;
    mContact.mpSurface = &PhysicRobot::smSurfaces[0];
    mContact.mNormal = BXVector3::sUnitY;
    mpCurrentContact = &mContact;
    mBodyLocalFoot = robot.mBodyBoneFrame.GlobalToLocalPoint(mContact.mPosition);
    mFootVelocity = BXVector3::sZero;
}

void PhysicRobotLeg::Kick(const BXVector3& velocity)
{
    // A zero contact time restarts the ComputeFlex wave; the velocity adds to what the foot
    // already has.
    mContact.mfTime = 0.0f;
    mFootVelocity = mFootVelocity + velocity;
}

void PhysicRobotLeg::Fire(const PhysicRobotLegData::ActionList* list) const
{
    // An unset list is allowed and simply fires nothing.
    if (list == nullptr)
        return;
    ActionContext context(mhActionObject, 0);
    if (mpArgs != nullptr)
        TriggerUtil::SendActions(*mpArgs, *list, &context, TriggerDebugInfo{});
    else
        TriggerUtil::SendActions(*list, &context, TriggerDebugInfo{});
}
