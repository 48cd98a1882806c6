/*
 * Drives a legged robot's body as a rigid body that follows its animation. Update reads the
 * animated frames and the physics state, steps the legs, chooses the next body frame and turns the
 * difference into a force and a torque. The redirector callbacks then apply these, cap the
 * resulting velocities and keep the body upright and above the terrain. The frame left in
 * mOutputFrame is where the next Update places the object. InitializeSkeleton has to run before
 * InitializeLegs, which looks up the body bone's slot. In animation mode the object follows its
 * animation and no force is computed.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSDamper_Update_MsgData.h"
#include "Engine/Physic/PSModuleTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegData.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// How far below the object the ground under a robot without a terrain is
// looked for.
constexpr float kfGroundSearchDepth = 1000.0f;

// Takes the angle in radians and works out cosine and tangent once, for the constant table of
// surfaces.
Surface MakeSurface(float angle)
{
    return Surface{angle, std::cos(angle), std::tan(angle)};
}

// Seconds in which the controller tries to reach its next frame. Speed limits times this give the
// largest step: 5 * 0.1 = 0.5 units.
constexpr float kfHorizon = 0.1f;
constexpr float kfStepEpsilon = 1e-6f;
// These four limits hold until UpdateRobotSettings reads others.
constexpr float kfDefaultTargetSpeedLimit = 5.0f;
constexpr float kfDefaultAngularSpeedLimit = skfPi / 4.0f;
constexpr float kfDefaultMaxLinearSpeed = 10.0f;
constexpr float kfDefaultMaxAngularSpeed = skfHalfPi;
// Filtered velocities follow the body's at this rate per second.
constexpr float kfVelocityFilterRate = 8.0f;
// With no foot down the body sinks to this part of its animated height.
constexpr float kfLowestHeightRatio = 0.75f;
// The body's modules: the redirector in context 1, the damper in 2; both
// run in physics mode, none in animation mode.
constexpr unsigned int kuiRedirectorContext = 1;
constexpr unsigned int kuiDamperContext = 2;
constexpr unsigned int kuiPhysicsContext = 3;
constexpr unsigned int kuiAnimationContext = 0;
constexpr unsigned int kuiPhysicsBodyFlags = 6;
constexpr float kfPhysicsMass = 5000.0f;
const BXVector3 kPhysicsGravity(0.0f, -20.0f, 0.0f);
// The turn the torque aims for is softened below this band of angles.
constexpr float kfMinTorqueBand = 0.017453292f;
// The band runs from 1 to 30 degrees, in radians.
constexpr float kfMaxTorqueBand = 0.5235988f;
// Ground contact: horizontal speed kept, spin kept when resting, and the
// spin a hard landing draws.
constexpr float kfGroundFriction = 0.8f;
constexpr float kfRestSpin = 0.1f;
constexpr float kfLandingSpin = 0.25f;
// A hard landing kicks the legs that are not walking: up, out to the side
// (even legs along the body's x axis, odd ones against it) and back.
constexpr float kfKickLift = 2.0f;
constexpr float kfKickLiftSpread = 3.0f;
constexpr float kfKickSide = 60.0f;
constexpr float kfKickBack = -60.0f;
// Legs in physics mode blend into their IK, in animation mode out of it.
constexpr float kfLegsBlendIn = 10.0f;
constexpr float kfLegsBlendOut = -10.0f;
// A hanging foot dangles this far under the body bone.
constexpr float kfHangDepth = 100.0f;
// May have more bits set than there are legs, since ForLegs stops at the leg count.
constexpr uint32_t kuiAllLegs = 0xFFFFFFFFu;

// The settings record after its header: the robot's limits, then what
// every leg receives.
enum SettingsOffset_e : size_t {
    // Byte offsets of consecutive floats: the robot's limits fill bytes 12 to 27, the legs' values
    // 28 to 47.
    SETTINGS_TARGET_SPEED_LIMIT = 12,
    SETTINGS_MAX_LINEAR_SPEED = 16,
    SETTINGS_ANGULAR_SPEED_LIMIT = 20,
    SETTINGS_MAX_ANGULAR_SPEED = 24,
    SETTINGS_FLEX_DURATION = 28,
    SETTINGS_FLEX_WAVES = 32,
    SETTINGS_FLEX_RATIO = 36,
    SETTINGS_STEP_TIME = 40,
    SETTINGS_FOOT_SPEED_LIMIT = 44
};

bool IsNumber(const BXVector3& v)
{
    return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z);
}

// Expects the length of v from the caller. The direction is kept: a length of 2 with a limit of
// 0.5 scales v by a quarter.
BXVector3 Capped(const BXVector3& v, float length, float limit)
{
    return length > limit ? v * (limit / length) : v;
}

} // namespace

// 87.5, 60, 50, 40 and 30 degrees.
const Surface PhysicRobot::smSurfaces[kuiSurfaceCount] = {MakeSurface(1.527163f), MakeSurface(1.0471976f),
                                                          MakeSurface(0.87266463f), MakeSurface(0.6981317f),
                                                          MakeSurface(0.5235988f)};

// The tilt limit starts at pi, whose cosine is -1. A unit up axis does not fall below that, so
// tilt is free until a smaller limit is set.
PhysicRobot::PhysicRobot()
    : mfTargetSpeedLimit(kfDefaultTargetSpeedLimit), mfMaxLinearSpeed(kfDefaultMaxLinearSpeed),
      mfMaxAngularSpeed(kfDefaultMaxAngularSpeed), mfHeightFactor(1.0f), mfMaxTilt(skfPi), mfHorizon(kfHorizon),
      mfAngularSpeedLimit(kfDefaultAngularSpeedLimit)
{
    mhObject = gpAPIGameObj->GetGameObj(kSelf, nullptr);
}

void PhysicRobot::InitializeSkeleton(uint32_t count, const uint32_t* boneCrcs)
{
    mSkeleton.Initialize(mhObject, count, boneCrcs);
}

// Creates both modules and gives each its context. They take part once SetMode gives the body a
// context that includes theirs.
void PhysicRobot::InitializeRigidBody()
{
    muiRedirectorModule = gpAPIPhysic->ModuleCreate(mhObject, nullptr, PSMODULE_REDIRECTOR);
    gpAPIPhysic->ModuleSetContext(muiRedirectorModule, kuiRedirectorContext);
    muiDamperModule = gpAPIPhysic->ModuleCreate(mhObject, nullptr, PSMODULE_COLLISION_DAMPER);
    gpAPIPhysic->ModuleSetContext(muiDamperModule, kuiDamperContext);
}

// Sets up the body, then the legs, which are initialised from the frames the body setup has just
// read. Null leg data gives a robot without legs, and a larger count than the masks can hold is
// cut to kuiMaxLegs. The robot ends in animation mode, with its legs following.
void PhysicRobot::InitializeLegs(uint32_t bodyBoneCrc, uint32_t legCount, const PhysicRobotLegData* legData)
{
    InitializeBody(bodyBoneCrc);
    // Leg masks hold one bit a leg.
    const uint32_t count = legData != nullptr ? std::min(legCount, PhysicRobotSupport::kuiMaxLegs) : 0;
    mLegs.Initialize(count);
    // One support view for each leg, so both arrays share their indices.
    mSupportLegs.Initialize(mLegs.GetCount());
    for (uint32_t i = 0; i < mLegs.GetCount(); ++i) {
        PhysicRobotLeg& leg = mLegs[i];
        leg.Prepare(this, i);
        SetActive(i, true);
        leg.Initialize(mObjectFrame, mBodyBoneFrame, legData[i]);
    }
    SetMode(MODE_ANIMATION);
}

void PhysicRobot::InitializeBody(uint32_t bodyBoneCrc)
{
    ReadObjectFrame(mObjectFrame);
    muiBodyBone = gpAPI3dObj->FindBoneIndexFromCRC(mhObject, nullptr, bodyBoneCrc);
    miBodyBoneSlot = mSkeleton.GetSkeletonBoneIndex(muiBodyBone);
    ReadBodyBoneFrame(mBodyBoneFrame);
    mObjectToBone.GetTransformFromTo(mObjectFrame, mBodyBoneFrame);
    // Kept apart from mObjectToBone, which is measured anew from the animation in each update.
    mInitialObjectToBone = mObjectToBone;
    // The fixed relations between bone, body and object are measured in physics mode. SetMode
    // derives mPhysicsFrame from mBoneToPhysics, which is not measured yet at the first setup, so
    // the body's real transform has to be read after it.
    SetMode(MODE_PHYSICS);
    ReadPhysicsFrame();
    mBoneToPhysics.GetTransformFromTo(mBodyBoneFrame, mPhysicsFrame);
    mPhysicsToBone.GetTransformFromTo(mPhysicsFrame, mBodyBoneFrame);
    mPhysicsToObject.GetTransformFromTo(mPhysicsFrame, mObjectFrame);
    mfMass = gpAPIPhysic->GetMass(mhObject, nullptr);
}

void PhysicRobot::UpdateRobotSettings(const BaseArgs& settings)
{
    // The current limit is passed as the fallback for its own field.
    mfTargetSpeedLimit = settings.ReadField<float>(SETTINGS_TARGET_SPEED_LIMIT, mfTargetSpeedLimit);
    mfMaxLinearSpeed = settings.ReadField<float>(SETTINGS_MAX_LINEAR_SPEED, mfMaxLinearSpeed);
    mfAngularSpeedLimit = settings.ReadField<float>(SETTINGS_ANGULAR_SPEED_LIMIT, mfAngularSpeedLimit);
    mfMaxAngularSpeed = settings.ReadField<float>(SETTINGS_MAX_ANGULAR_SPEED, mfMaxAngularSpeed);
    // The legs' part is taken whole or not at all (an older, shorter record).
    constexpr size_t kLegSettingsSize = 5 * sizeof(float);
    // Five floats from byte 28 on need a record that reaches byte 48; otherwise the legs keep
    // their settings.
    if (!settings.Covers(SETTINGS_FLEX_DURATION, kLegSettingsSize))
        return;
    const float flexDuration = settings.ReadField<float>(SETTINGS_FLEX_DURATION, 0.0f);
    const float flexWaves = settings.ReadField<float>(SETTINGS_FLEX_WAVES, 0.0f);
    const float flexRatio = settings.ReadField<float>(SETTINGS_FLEX_RATIO, 0.0f);
    const float stepTime = settings.ReadField<float>(SETTINGS_STEP_TIME, PhysicRobotLeg::kfDefaultStepTime);
    const float footSpeedLimit =
        settings.ReadField<float>(SETTINGS_FOOT_SPEED_LIMIT, PhysicRobotLeg::kfDefaultFootSpeedLimit);
    for (PhysicRobotLeg& leg : mLegs)
        leg.SetSettings(flexDuration, flexWaves, flexRatio, stepTime, footSpeedLimit);
}

// Changes the count only when the bit really flips, so it stays equal to the number of set bits.
// Turning leg 1 on in mask 0101 with count 2 gives 0111 and 3; doing it again changes nothing.
void PhysicRobot::SetMaskBit(uint32_t& mask, uint32_t& count, uint32_t leg, bool on)
{
    BU_ASSERT(leg < PhysicRobotSupport::kuiMaxLegs, "leg outside the leg masks");
    const uint32_t bit = 1u << leg;
    if (on == ((mask & bit) != 0))
        return;
    mask ^= bit;
    on ? ++count : --count;
}

void PhysicRobot::SetGrounded(uint32_t leg, bool grounded)
{
    SetMaskBit(muiGroundedMask, muiGroundedCount, leg, grounded);
}

void PhysicRobot::SetActive(uint32_t leg, bool active)
{
    SetMaskBit(muiActiveMask, muiActiveCount, leg, active);
}

void PhysicRobot::ResetLegsPos()
{
    for (PhysicRobotLeg& leg : mLegs)
        leg.ResetPos();
}

// Runs the command on the legs whose bit is set, in index order. The shift stays in range because
// InitializeLegs limits the leg count.
template <class Command>
void PhysicRobot::ForLegs(uint32_t legMask, Command command)
{
    for (uint32_t i = 0; i < mLegs.GetCount(); ++i) {
        if ((legMask & (1u << i)) != 0)
            command(mLegs[i]);
    }
}

void PhysicRobot::SetLegsMode(uint32_t legMask, PhysicRobotLeg::PhysicRobotLeg_Mode mode, float blendSpeed)
{
    ForLegs(legMask, [mode, blendSpeed](PhysicRobotLeg& leg) { leg.SetMode(mode, blendSpeed); });
}

void PhysicRobot::SetLegsIKFactor(uint32_t legMask, float factor)
{
    ForLegs(legMask, [factor](PhysicRobotLeg& leg) { leg.SetIKFactor(factor); });
}

void PhysicRobot::SetLegsIKBlendSpeed(uint32_t legMask, float speed)
{
    ForLegs(legMask, [speed](PhysicRobotLeg& leg) { leg.SetIKBlendSpeed(speed); });
}

void PhysicRobot::SetFeetAvoidPos(uint32_t legMask, const BXVector3& position)
{
    ForLegs(legMask, [&position](PhysicRobotLeg& leg) { leg.SetAvoidPos(position); });
}

// Steps each leg by its own mode, so walking, hanging and limp legs can mix on one body.
void PhysicRobot::UpdateLegs(float dt)
{
    // The body bone's world frame as physics has it; hanging legs use this, while following legs
    // get the bone frame read or derived in UpdateMatrices.
    const BXMatrix4 hangFrame = mPhysicsToBone * mPhysicsFrame;
    const BXVector3 hangPos = mBodyBoneFrame.GetTranslation() - BXVector3(0.0f, kfHangDepth, 0.0f);
    for (PhysicRobotLeg& leg : mLegs) {
        switch (leg.GetMode()) {
        case PhysicRobotLeg::MODE_PROCEDURAL:
            leg.ModeProcedural(dt);
            break;
        case PhysicRobotLeg::MODE_HANGING:
            leg.ModeHanging(hangPos, hangFrame);
            break;
        case PhysicRobotLeg::MODE_NUMB:
            leg.ModeNumb(dt);
            break;
        case PhysicRobotLeg::MODE_RELEASED:
            leg.ModeReleased();
            break;
        case PhysicRobotLeg::MODE_FOLLOWING:
            leg.ModeFollowing(dt, mBodyBoneFrame);
            break;
        }
    }
}

// Copies what the support tests need out of the legs. It has to run after UpdateLegs, or the tests
// would judge the feet of the step before.
void PhysicRobot::RefreshSupportLegs()
{
    for (uint32_t i = 0; i < mLegs.GetCount(); ++i) {
        const PhysicRobotLeg& leg = mLegs[i];
        PhysicRobotSupport::Leg& view = mSupportLegs[i];
        view.mFoot = leg.GetFoot();
        view.mbGrounded = leg.GetContact().HasGround();
        view.mbActive = (muiActiveMask & (1u << i)) != 0;
        view.mbLifting = (leg.GetFlags() & PhysicRobotLeg::kuiFlagLifting) != 0;
        view.mReferenceFoot = leg.GetReferenceFoot();
        view.mHipOffset = leg.GetHipOffset();
        view.mReach = leg.GetReach();
    }
}

// The flag makes Update refresh the samples, which it does in physics mode only.
void PhysicRobot::InitializeSampleSet(float size, uint32_t count, float cellSize, float unused)
{
    muiFlags |= kuiFlagSampleSet;
    mSampleSet.Initialize(size, count, cellSize, unused);
}

// Moves the body between following the animation and being simulated. Asking for the current mode
// does nothing. Entering physics starts at rest from the animated body bone; going back to
// animation leaves the object where physics had it. A mode other than these two changes neither
// the body nor the legs.
void PhysicRobot::SetMode(PhysicRobotMode_e mode)
{
    if (mode == muiMode)
        return;
    const PhysicRobotMode_e previous = muiMode;
    if (previous != MODE_PHYSICS)
        ReadObjectFrame(mOutputFrame);
    muiMode = mode;
    PSPhysicParams params{};
    if (mode == MODE_PHYSICS) {
        ReadObjectFrame(mObjectFrame);
        ReadBodyBoneFrame(mBodyBoneFrame);
        mObjectToBone.GetTransformFromTo(mObjectFrame, mBodyBoneFrame);
        ResetLegsPos();
        // The parameters are read first so that those not changed here keep their values.
        gpAPIPhysic->GetPhysicParams(mhObject, nullptr, params);
        params.gravity = kPhysicsGravity;
        params.linearDamping = 0.0f;
        params.angularDamping = 0.0f;
        gpAPIPhysic->SetPhysicParams(mhObject, nullptr, params);
        gpAPIPhysic->SetMass(mhObject, nullptr, kfPhysicsMass);
        gpAPIPhysic->AddFlags(mhObject, nullptr, kuiPhysicsBodyFlags);
        gpAPIPhysic->SetBodyActivationState(mhObject, nullptr, PSBody::kStateActive);
        gpAPIPhysic->SetContext(mhObject, nullptr, kuiPhysicsContext);
        ClearVelocities();
        // The body starts where the animated bone is, and the output frame below is derived from
        // it so that the next update does not move the object elsewhere.
        mPhysicsFrame = mBoneToPhysics * mBodyBoneFrame;
        mInvPhysicsFrame = mPhysicsFrame;
        mInvPhysicsFrame.InverseOrthogonal();
        mOutputFrame = mPhysicsToObject * mPhysicsFrame;
        SetLegsMode(kuiAllLegs, PhysicRobotLeg::MODE_PROCEDURAL, kfLegsBlendIn);
        return;
    }
    if (mode != MODE_ANIMATION)
        return;
    if (previous == MODE_PHYSICS) {
        // The object stays where physics left it.
        BXMatrix4 boneToObject = mObjectToBone;
        // Valid as an inverse because the matrix holds a rotation and an offset without scale.
        boneToObject.InverseOrthogonal();
        // Read from the right: the body's world frame, the bone's world frame from it, then the
        // object's from that.
        mObjectFrame = boneToObject * mPhysicsToBone * mPhysicsFrame;
        PlaceObject(mObjectFrame);
    }
    SetLegsMode(kuiAllLegs, PhysicRobotLeg::MODE_FOLLOWING, kfLegsBlendOut);
    gpAPIPhysic->GetPhysicParams(mhObject, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(mhObject, nullptr, params);
    gpAPIPhysic->SetMass(mhObject, nullptr, 0.0f);
    gpAPIPhysic->RemoveFlags(mhObject, nullptr, kuiPhysicsBodyFlags);
    gpAPIPhysic->SetBodyActivationState(mhObject, nullptr, PSBody::kStateActive);
    gpAPIPhysic->SetContext(mhObject, nullptr, kuiAnimationContext);
}

// Clears the stored velocities together with the body's own, so that the next force is not
// computed from an old speed.
void PhysicRobot::ClearVelocities()
{
    mLinearVelocity = BXVector3::sZero;
    mAngularVelocity = BXVector3::sZero;
    gpAPIPhysic->SetLinearVelocity(mhObject, nullptr, mLinearVelocity);
    gpAPIPhysic->SetAngularVelocity(mhObject, nullptr, mAngularVelocity);
}

// Runs one control step. Matrices come first because the target and safe frames are built from
// them, then the physics state, then the legs, and last the force and torque that
// PSRedirector_PreUpdate applies.
void PhysicRobot::Update(float dt)
{
    mfDt = dt;
    if (dt < kfStepEpsilon)
        return;
    mfHorizon = kfHorizon;
    // Cleared here so that the early returns further down leave no force or torque from the
    // previous step.
    mAppliedForce = BXVector3::sZero;
    mAppliedTorque = BXVector3::sZero;
    UpdateMatrices();
    GetPhysicState();
    if (muiMode == MODE_PHYSICS) {
        if ((muiFlags & kuiFlagSampleSet) != 0)
            mSampleSet.Update(SampleSetPlace(), dt, PlayerData::smpHeightMapHelper);
        // Where the body would be one second ahead with no force or torque, worked out before the
        // legs are stepped.
        ComputeProjectedFrame(1.0f, BXVector3::sZero, BXVector3::sZero, mProjectedFrame, nullptr, nullptr);
    }
    UpdateLegs(dt);
    if (muiMode != MODE_PHYSICS)
        return;
    RefreshSupportLegs();
    if (PhysicRobotSupport::IsOverGroundedFeet(mSupportLegs.begin(), mSupportLegs.GetCount(),
                                               mPhysicsFrame.GetTranslation()))
        muiFlags |= kuiFlagOverSupport;
    else
        muiFlags &= ~kuiFlagOverSupport;
    if ((muiFlags & kuiFlagStopAfterLegs) != 0)
        return;
    ComputePhysicNextFrame();
    ComputeTargetForce();
    ComputeTargetTorque();
    // Set again at the end of a full step, so the next step balances only if one of these bits has
    // been cleared in between.
    muiFlags |= kuiFlagsMoveStraight;
    mAppliedForce = mTargetForce;
    mAppliedTorque = mTargetTorque;
}

// Reads the animated pose, then in physics mode puts the object back where physics left it and
// builds the target and safe frames there.
void PhysicRobot::UpdateMatrices()
{
    ReadObjectFrame(mObjectFrame);
    ReadBodyBoneFrame(mBodyBoneFrame);
    // Measured before PlaceObject moves the object, so that it describes the animation's own pose.
    mObjectToBone.GetTransformFromTo(mObjectFrame, mBodyBoneFrame);
    if (muiMode != MODE_PHYSICS) {
        mOutputFrame = mObjectFrame;
        return;
    }
    mObjectFrame = mOutputFrame;
    PlaceObject(mObjectFrame);
    // The bone takes its initial place in the object, not the animated one. Touching its slot and
    // the parents makes the skeleton write its stored matrices over the animation, which fits that
    // choice.
    mBodyBoneFrame = mInitialObjectToBone * mObjectFrame;
    if (miBodyBoneSlot != NBonesIKSkeleton::kiNoSlot)
        mSkeleton.TouchFromToRoot(miBodyBoneSlot);
    ComputePhysicTargetFrame();
    ComputePhysicSafeFrame();
}

void PhysicRobot::ComputePhysicTargetFrame()
{
    // No active leg (all of them limp) counts as none grounded.
    const float grounded =
        muiActiveCount != 0 ? std::min(static_cast<float>(muiGroundedCount) / static_cast<float>(muiActiveCount), 1.0f)
                            : 0.0f;
    BXMatrix4 bone = mObjectToBone;
    BXVector3 position = bone.GetTranslation();
    position.y *= (kfLowestHeightRatio + (1.0f - kfLowestHeightRatio) * grounded) * mfHeightFactor;
    bone.SetTranslation(position);
    mTargetFrame = mBoneToPhysics * bone * mInputFrame;
}

// Builds a frame at the body's present position that keeps its heading but removes its lean, with
// the animated bone pose laid on top. BalanceNextFrame falls back on it.
void PhysicRobot::ComputePhysicSafeFrame()
{
    BXVector3 at = mPhysicsFrame.GetRow(2);
    at.y = 0.0f;
    at.Normalize();
    BXMatrix4 upright = mPhysicsFrame;
    upright.SetRow(1, BXVector3::sUnitY);
    upright.SetRow(2, at);
    // With y up and at along +z the cross product gives +x, which keeps the handedness of the
    // axes.
    upright.SetRow(0, BXVector3::sUnitY ^ at);
    mSafeFrame = mBoneToPhysics * mObjectToBone * upright;
    mSafeFrame.SetTranslation(mPhysicsFrame.GetTranslation());
}

// Gives the point the ground samples are centred on. With a height map this is the object's
// position. Without one a ray goes down from the body and the hit supplies the height; if nothing
// is hit, the object's own height stays.
BXVector3 PhysicRobot::SampleSetPlace() const
{
    BXVector3 place = mObjectFrame.GetTranslation();
    if (PlayerData::smpHeightMapHelper != nullptr)
        return place;
    BU_ASSERT(gpAPIPhysic != nullptr, "a robot in physics mode has the physics API");
    PSRayIntersectionIn query;
    query.start = mPhysicsFrame.GetTranslation();
    query.rayVector = BXVector3(0.0f, -kfGroundSearchDepth, 0.0f);
    query.objectMask = PhysicRobotLeg::kuiGroundProbeMask;
    query.environmentMask = PhysicRobotLeg::kuiGroundProbeMapMask;
    // Without this the ray, which starts at the body, could hit the robot itself.
    query.ignoredObject = mhObject;
    PSRayIntersectionOut hit;
    if (gpAPIPhysic->RayIntersect(query, hit) != 0 && hit.result != PSRayIntersectionOut::kResultNone)
        place.y = hit.point.y;
    return place;
}

void PhysicRobot::GetPhysicState()
{
    if (muiMode == MODE_PHYSICS) {
        ReadPhysicsFrame();
        mfMass = gpAPIPhysic->GetMass(mhObject, nullptr);
        // A massless body gets an inverse of 0, so forces give it no acceleration and nothing is
        // divided by zero.
        mfInvMass = mfMass > 0.0f ? 1.0f / mfMass : 0.0f;
        gpAPIPhysic->GetInertiaTensor(mhObject, nullptr, &mLocalInertia, &mInvInertia);
        for (int column = 0; column < 3; ++column) {
            BXVector3 unit;
            (&unit.x)[column] = 1.0f;
            const BXVector3 w = WorldInertia(unit);
            mWorldInertia.m[0][column] = w.x;
            mWorldInertia.m[1][column] = w.y;
            mWorldInertia.m[2][column] = w.z;
        }
    }
    // At 60 steps a second this is 8 / 60, about 0.13 of the way. From 0.125 seconds on it is 1
    // and the filter takes the new velocity outright.
    const float follow = std::min(kfVelocityFilterRate * mfDt, 1.0f);
    mFilteredLinearVelocity = MathUtil::Interpolate(mFilteredLinearVelocity, mLinearVelocity, follow);
    mFilteredAngularVelocity = MathUtil::Interpolate(mFilteredAngularVelocity, mAngularVelocity, follow);
}

BXVector3 PhysicRobot::WorldInertia(const BXVector3& v) const
{
    // Into the body's axes, through the local tensor, and back.
    BXMatrix3 rotation;
    // The rows are the body's axes in the world, so rotation * v gives the components of v along
    // them.
    mPhysicsFrame.GetRotation(rotation);
    const BXVector3 local = static_cast<const BXMatrix3&>(mLocalInertia) * (rotation * v);
    return rotation.GetRow(0) * local.x + rotation.GetRow(1) * local.y + rotation.GetRow(2) * local.z;
}

BXVector3 PhysicRobot::InverseInertia(const BXVector3& v) const
{
    return mInvInertia * v;
}

// Predicts the body after t seconds under a constant force and torque, starting from the filtered
// velocities. A speed of 2 and an acceleration of 4 over 0.5 seconds move it 1 + 0.5 = 1.5. Either
// output may be null.
void PhysicRobot::ComputeProjectedFrame(float t, const BXVector3& force, const BXVector3& torque, BXMatrix4& out,
                                        BXVector3* outVelocity, BXVector3* outAngularVelocity) const
{
    out = mPhysicsFrame;
    const BXVector3 a = force * mfInvMass;
    out.SetTranslation(out.GetTranslation() + mFilteredLinearVelocity * t + a * (t * t * 0.5f));
    if (outVelocity != nullptr)
        *outVelocity = mFilteredLinearVelocity + a * t;
    const BXVector3 alpha = InverseInertia(torque);
    BXVector3 turn = mFilteredAngularVelocity * t + alpha * (t * t * 0.5f);
    const float angle = turn.Length();
    // The length of the turn vector is the angle and its direction the axis, so a turn of almost
    // no length has no axis to divide out.
    if (angle > skfLengthEpsilon)
        out.Rotate(turn * (1.0f / angle), angle);
    if (outAngularVelocity != nullptr)
        *outAngularVelocity = mFilteredAngularVelocity + alpha * t;
}

// Gives the rotation from the present body frame to mNextFrame as axis and signed angle.
void PhysicRobot::GetTurnToNext(BXVector3& axis, float& angle) const
{
    BXQuaternion turn{BXQuaternion(mPhysicsFrame), BXQuaternion(mNextFrame)};
    if (turn.Dot(turn) <= skfSquaredLengthEpsilon)
        turn = BXQuaternion::sIdentity;
    turn.Normalize();
    angle = 2.0f * std::acos(std::clamp(turn.w, -1.0f, 1.0f));
    // Takes the shorter way round: w = -0.5 gives 240 degrees, which becomes -120.
    if (angle > skfPi)
        angle -= skfTwoPi;
    axis = BXVector3(turn.x, turn.y, turn.z);
    axis.Normalize();
}

// A balance blend of 1 gives the angular speed limit and 0 the maximum angular speed. With the
// defaults, 0.5 gives three eighths of pi.
float PhysicRobot::TurnLimit() const
{
    return mfMaxAngularSpeed + (mfAngularSpeedLimit - mfMaxAngularSpeed) * mfBalanceBlend;
}

// Chooses the body frame to aim for within the horizon. It starts from the target, or from the
// frame that frees a leg, and limits the step and the turn so that the target is approached
// gradually. A move that is not straight is also balanced over the feet, provided that no leg is
// inactive.
void PhysicRobot::ComputePhysicNextFrame()
{
    mNextFrame = mTargetFrame;
    BXVector3 safePosition = mSafeFrame.GetTranslation();
    // The safe frame takes the target's height, so the step limit below does not slow a rise or
    // fall toward the target frame.
    safePosition.y = mTargetFrame.GetTranslation().y;
    mSafeFrame.SetTranslation(safePosition);

    // The mask may hold several bits; one missing bit is enough to leave the straight move.
    const bool straight = (muiFlags & kuiFlagsMoveStraight) == kuiFlagsMoveStraight;
    if (straight) {
        mUnload.miLeg = -1;
        mfBalanceBlend = 1.0f;
        muiFlags &= ~kuiFlagUnsafeMove;
    } else {
        // The dot product of the two up axes is the cosine of the angle between them: 1 when
        // aligned, and 0 from a right angle on.
        mfBalanceBlend = std::clamp(mPhysicsFrame.GetRow(1) * mTargetFrame.GetRow(1), 0.0f, 1.0f);
        if (FindUnloadableLeg() >= 0)
            mNextFrame = mUnload.mFrame;
    }

    BXVector3 step = mNextFrame.GetTranslation() - safePosition;
    step = Capped(step, step.Length(), mfTargetSpeedLimit * mfHorizon);
    BXVector3 axis;
    float angle = 0.0f;
    GetTurnToNext(axis, angle);
    const float turnLimit = TurnLimit() * mfHorizon;
    BXMatrix4 next = mPhysicsFrame;
    // The turn starts from the body's actual orientation, so the limit applies to what is left to
    // turn.
    next.Rotate(axis, std::clamp(angle, -turnLimit, turnLimit));
    next.SetTranslation(safePosition + step);
    mNextFrame = next;
    if (straight || muiActiveCount != mSupportLegs.GetCount())
        return;
    BalanceNextFrame();
}

// Gathers the masks, the landing history and both frames for the support search. Zero or more
// names the leg, and mUnload then holds the frame that ComputePhysicNextFrame takes over.
int32_t PhysicRobot::FindUnloadableLeg()
{
    PhysicRobotSupport::UnloadInput in;
    in.muiActiveMask = muiActiveMask;
    in.muiGroundedMask = muiGroundedMask;
    in.mbLastMoveUnsafe = (muiFlags & kuiFlagUnsafeMove) != 0;
    in.miLastLanded = miLastLandedLeg;
    in.miPreviousLanded = miPreviousLandedLeg;
    in.mfDt = mfDt;
    in.mTargetFrame = mTargetFrame;
    in.mSafeFrame = mSafeFrame;
    return PhysicRobotSupport::FindUnloadableLeg(mSupportLegs.begin(), mSupportLegs.GetCount(), in, mUnload);
}

// Pulls the next frame toward the safe one when the move would not be safe, then keeps its
// position over the active feet.
void PhysicRobot::BalanceNextFrame()
{
    PhysicRobotSupport::Body body;
    body.mpLegs = mSupportLegs.begin();
    body.muiLegCount = mSupportLegs.GetCount();
    body.mPhysicsToBone = mPhysicsToBone;
    body.mPhysicsPos = mPhysicsFrame.GetTranslation();
    // A slow body is tested as if it moved at a speed of at least 1.
    if (PhysicRobotSupport::IsThisMoveSafe(body, mNextFrame, std::max(mfSpeed, 1.0f), muiGroundedMask)) {
        muiFlags &= ~kuiFlagUnsafeMove;
    } else {
        muiFlags |= kuiFlagUnsafeMove;
        // A blend of 0 makes the next frame the safe frame. It also reaches the later steps: the
        // force drops its braking share and the turn limit becomes the maximum angular speed.
        mfBalanceBlend = 0.0f;
    }
    BXMatrix4 blended;
    // Squaring favours the safe frame: a blend of 0.5 takes a quarter of the way to the next one.
    blended.Lerp(mSafeFrame, mNextFrame, mfBalanceBlend * mfBalanceBlend);
    mNextFrame = blended;

    // Keep the body over the active feet.
    BXVector3 feet[PhysicRobotSupport::kuiMaxLegs];
    // Holds leg indices, first those of the active legs and then those that form the hull.
    uint32_t hull[PhysicRobotSupport::kuiMaxLegs];
    uint32_t count = 0;
    for (uint32_t i = 0; i < mSupportLegs.GetCount(); ++i) {
        feet[i] = mSupportLegs[i].mFoot;
        if ((muiActiveMask & (1u << i)) != 0)
            hull[count++] = i;
    }
    PhysicRobotSupport::ComputeConvexHull(feet, count, hull);
    BXVector3 inner;
    BXVector3 position = mNextFrame.GetTranslation();
    // Fewer than three points enclose no area, so the position is left alone.
    if (count < 3 || PhysicRobotSupport::ConvexHullContainsPos(feet, count, hull, position, &inner))
        return;
    // Only the horizontal place moves; the height comes from the blend above.
    position.x = inner.x;
    position.z = inner.z;
    mNextFrame.SetTranslation(position);
}

// The limits are speeds, so the force is turned into an acceleration, clamped twice, and turned
// back. The first pass uses the maximum linear speed, the second the target speed limit with the y
// axis.
BXVector3 PhysicRobot::ClampForce(const BXVector3& force) const
{
    BXVector3 acceleration = force * mfInvMass;
    PhysicUtil::ClampAccelerationWithVelocity(acceleration, mLinearVelocity, mfMaxLinearSpeed, mfHorizon, nullptr,
                                              false);
    PhysicUtil::ClampAccelerationWithVelocity(acceleration, mLinearVelocity, mfTargetSpeedLimit, mfHorizon,
                                              &BXVector3::sUnitY, false);
    return acceleration * mfMass;
}

void PhysicRobot::ComputeTargetForce()
{
    const float tau = mfHorizon;
    const BXVector3 toTarget = mNextFrame.GetTranslation() - mPhysicsFrame.GetTranslation();
    // The force that reaches the next position in the horizon, and the one
    // that stops the body in it.
    const BXVector3 reach = (toTarget - mLinearVelocity * tau) * (2.0f * mfMass / (tau * tau));
    const BXVector3 stop = mLinearVelocity * (-mfMass / tau);
    // Braking takes at most half the share, at a blend of 1. In the case above the stopping force
    // is 0, so 50 times the mass is left before the clamp.
    mTargetForce = ClampForce(reach + (stop - reach) * (mfBalanceBlend * 0.5f));
}

// Turns the rotation still missing into a torque, in the way ComputeTargetForce does for the
// position.
void PhysicRobot::ComputeTargetTorque()
{
    const float tau = mfHorizon;
    // A body spinning this fast is only braked, to a stop within one horizon.
    // PSRedirector_PostUpdate caps the spin, so this takes a maximum angular speed above pi.
    if (mfAngularSpeed > skfPi) {
        mTargetTorque = WorldInertia(mAngularVelocity * (-1.0f / tau));
        return;
    }
    // A faster spin widens the band, so the softening begins at a larger remaining angle.
    const float band = std::clamp(mfAngularSpeed, kfMinTorqueBand, kfMaxTorqueBand);
    BXVector3 axis;
    float angle = 0.0f;
    GetTurnToNext(axis, angle);
    const float limit = TurnLimit() * mfDt;
    angle = std::clamp(angle, -limit, limit);
    // Small remaining turns are approached ever more gently.
    const float soften = std::min(std::fabs(angle) / (band * tau), 1.0f);
    // With a band of 30 degrees and a horizon of 0.1, softening starts at 3 degrees. At 1.5
    // degrees the factor is 0.5, and its square leaves a quarter of the turn.
    const BXVector3 wanted = axis * (angle * soften * soften);
    BXVector3 alpha = (wanted - mAngularVelocity * tau) * (2.0f / (tau * tau));
    alpha = InverseInertia(WorldInertia(alpha));
    PhysicUtil::ClampAccelerationWithVelocity(alpha, mAngularVelocity, mfMaxAngularSpeed, tau, nullptr, false);
    mTargetTorque = WorldInertia(alpha);
}

// Places the object, then hands the last computed force and torque to the body. If the force is
// not a number the step is skipped and the object is not moved.
void PhysicRobot::PSRedirector_PreUpdate()
{
    if (!IsNumber(mAppliedForce))
        return;
    PlaceObject(mOutputFrame);
    gpAPIPhysic->ApplyForce(mhObject, nullptr, mAppliedForce);
    gpAPIPhysic->ApplyTorque(mhObject, nullptr, mAppliedTorque);
}

// Takes over the velocities the simulation produced and caps both. Above its limit a velocity is
// scaled, so its direction is kept: a speed of 12 with a limit of 10 is multiplied by 10 / 12. The
// speeds stored here are the ones the next Update works with.
void PhysicRobot::PSRedirector_PostUpdate()
{
    BUVector3 velocity;
    gpAPIPhysic->GetLinearVelocity(mhObject, nullptr, velocity);
    mLinearVelocity = velocity;
    mfSpeed = mLinearVelocity.Length();
    if (mfSpeed > mfMaxLinearSpeed) {
        mLinearVelocity = mLinearVelocity * (mfMaxLinearSpeed / mfSpeed);
        mfSpeed = mfMaxLinearSpeed;
        gpAPIPhysic->SetLinearVelocity(mhObject, nullptr, mLinearVelocity);
    }
    gpAPIPhysic->GetAngularVelocity(mhObject, nullptr, velocity);
    mAngularVelocity = velocity;
    mfAngularSpeed = mAngularVelocity.Length();
    if (mfAngularSpeed > mfMaxAngularSpeed) {
        mAngularVelocity = mAngularVelocity * (mfMaxAngularSpeed / mfAngularSpeed);
        mfAngularSpeed = mfMaxAngularSpeed;
        gpAPIPhysic->SetAngularVelocity(mhObject, nullptr, mAngularVelocity);
    }
    // A body that barely turns has no axis to compute, so the y axis stands in.
    mRotationAxis = mfAngularSpeed > skfLengthEpsilon ? mAngularVelocity * (1.0f / mfAngularSpeed) : BXVector3::sUnitY;
}

// Corrects the simulated frame before the object takes it: first the tilt, then the height over
// the terrain. The result becomes mOutputFrame.
void PhysicRobot::PSRedirector_FinalUpdate(float)
{
    ReadPhysicsFrame();

    // Tilt limit: the up axis leans at most the maximum tilt.
    const float c = std::cos(mfMaxTilt);
    BXVector3 up = mPhysicsFrame.GetRow(1);
    // The y part of a unit up axis is the cosine of its lean, so a smaller value means a lean
    // beyond the limit.
    if (up.y < c) {
        up.y = 0.0f;
        // Scaling the horizontal part to the sine and setting y to the cosine gives a unit axis
        // again: at 60 degrees the parts are 0.866 and 0.5. The test avoids dividing by zero when
        // up has no horizontal part.
        const float lean = up.x * up.x + up.z * up.z;
        if (lean > skfSquaredLengthEpsilon)
            up = up * (std::sin(mfMaxTilt) / std::sqrt(lean));
        up.y += c;
        // The old forward axis is no longer at right angles to the new up, so right is normalised
        // and forward is rebuilt from both.
        BXVector3 right = up ^ mPhysicsFrame.GetRow(2);
        right.Normalize();
        mPhysicsFrame.SetRow(0, right);
        mPhysicsFrame.SetRow(1, up);
        mPhysicsFrame.SetRow(2, right ^ up);
        // Stops the spin that would tip the body further; turning about the vertical axis goes on.
        mAngularVelocity.x = 0.0f;
        mAngularVelocity.z = 0.0f;
        gpAPIPhysic->SetAngularVelocity(mhObject, nullptr, mAngularVelocity);
    }

    // Ground: levels without a height map have no terrain to keep above.
    HeightMapHelper* terrain = PlayerData::smpHeightMapHelper;
    BXVector3 position = mPhysicsFrame.GetTranslation();
    const float h =
        terrain != nullptr ? terrain->GetHeight(terrain->GetX(position.x), terrain->GetY(position.z)) : skfMaxFloat;
    // Without a terrain the height is skfMaxFloat, which fails the first test and skips the ground
    // altogether.
    if (h < skfMaxFloat && position.y < h + kfGroundClearance) {
        mLinearVelocity.x *= kfGroundFriction;
        mLinearVelocity.z *= kfGroundFriction;
        // A fall faster than kfHardLandingSpeed bounces and tumbles, a slower one comes to rest. A
        // body already rising keeps its height and spin and just loses horizontal speed.
        if (mLinearVelocity.y < kfHardLandingSpeed) {
            position.y = h + kfLandClearance;
            mLinearVelocity.y *= kfLandingBounce;
            for (float* spin : {&mAngularVelocity.x, &mAngularVelocity.y, &mAngularVelocity.z})
                *spin = (2.0f * MathUtil::smRandGen.Randf(0.0f, 1.0f) - 1.0f) * kfLandingSpin;
            KickIdleLegs();
        } else if (mLinearVelocity.y <= 0.0f) {
            position.y = h + kfRestClearance;
            mLinearVelocity.y = 0.0f;
            mAngularVelocity = mAngularVelocity * kfRestSpin;
        }
        mPhysicsFrame.SetTranslation(position);
        gpAPIPhysic->SetLinearVelocity(mhObject, nullptr, mLinearVelocity);
        gpAPIPhysic->SetAngularVelocity(mhObject, nullptr, mAngularVelocity);
    }

    // The corrected body frame is turned back into an object frame, which the next step starts
    // from.
    mOutputFrame = mPhysicsToObject * mPhysicsFrame;
    PlaceObject(mOutputFrame);
}

// Throws the inactive legs about on a hard landing. The lift is world up and lies between 2 and 5,
// while side and back follow the body's axes.
void PhysicRobot::KickIdleLegs()
{
    const BXVector3 side = mPhysicsFrame.GetRow(0) * kfKickSide;
    const BXVector3 back = mPhysicsFrame.GetRow(2) * kfKickBack;
    for (uint32_t i = 0; i < mLegs.GetCount(); ++i) {
        if ((muiActiveMask & (1u << i)) != 0)
            continue;
        BXVector3 kick(0.0f, kfKickLift + kfKickLiftSpread * MathUtil::smRandGen.Randf(0.0f, 1.0f), 0.0f);
        kick = kick + ((i % 2) == 0 ? side : -side) + back;
        mLegs[i].Kick(kick);
    }
}

// Answers a collision message for the robot's body. The other party is whichever owner is not this
// object; if there is none, the message is left as it came.
void PhysicRobot::HandleDamper(PSDamper_Update_MsgData& message)
{
    const GameObjHandle other = message.ownerA == mhObject ? message.ownerB : message.ownerA;
    if (other == kNoGameObjHandle)
        return;
    // Contacts with other objects are left to the robot's own legs.
    message.result = 1;
    message.factor = 1.0f;
    message.side = 1;
}

BXMatrix4 PhysicRobot::ObjectFrameOf(GameObjHandle object)
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    gpAPIGameObj->GetPos(object, nullptr, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

BXMatrix4 PhysicRobot::BoneFrameOf(GameObjHandle object, uint32_t bone)
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    gpAPI3dObj->BoneGetWorldPos(object, nullptr, bone, &right, &up, &at, &position);
    return BXMatrix4::FromRows(right, up, at, position);
}

void PhysicRobot::ReadObjectFrame(BXMatrix4& frame) const
{
    frame = ObjectFrameOf(mhObject);
}

// Up and forward are enough to fix the orientation, so the right axis is not passed.
void PhysicRobot::PlaceObject(const BXMatrix4& frame) const
{
    const BXVector3 up = frame.GetRow(1);
    const BXVector3 at = frame.GetRow(2);
    const BXVector3 position = frame.GetTranslation();
    gpAPIGameObj->SetPos(mhObject, nullptr, &up, &at, &position);
}

// Needs muiBodyBone, which InitializeBody looks up before its first call.
void PhysicRobot::ReadBodyBoneFrame(BXMatrix4& frame) const
{
    frame = BoneFrameOf(mhObject, muiBodyBone);
}

// Renews the inverse with the frame so that the two match. The cheap inverse relies on a frame
// without scale.
void PhysicRobot::ReadPhysicsFrame()
{
    gpAPIPhysic->GetPhysicTransform(mhObject, nullptr, mPhysicsFrame);
    mInvPhysicsFrame = mPhysicsFrame;
    mInvPhysicsFrame.InverseOrthogonal();
}
