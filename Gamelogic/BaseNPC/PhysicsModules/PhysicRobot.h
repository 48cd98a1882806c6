#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseNPC/PhysicsModules/Contact.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKModel.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIKSkeleton.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLeg.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotSampleSet.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotSupport.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Util/DynArray.h"

struct BaseArgs;
struct PSDamper_Update_MsgData;
struct PhysicRobotLegData;

// The prototype boss's walking robot: turns the owner's wish for where the
// object should be (the input frame) into a force and a torque on the
// object's rigid body, keeps the body upright and above the terrain, and
// keeps it over the support of its feet. A plain member of its owner, which
// calls Update once a frame after animation and forwards the physics step's
// callbacks from inside the step.
class PhysicRobot {
public:
    enum PhysicRobotMode_e : uint8_t { MODE_PHYSICS = 0, MODE_ANIMATION = 1, MODE_NOT_STARTED = 3 };

    static constexpr uint16_t kuiFlagSampleSet = 0x04;
    // The body's position lies over the polygon of the grounded feet.
    static constexpr uint16_t kuiFlagOverSupport = 0x10;
    static constexpr uint16_t kuiFlagUnsafeMove = 0x20;
    // Both set: move straight toward the target, no balancing.
    static constexpr uint16_t kuiFlagsMoveStraight = 0x40 | 0x80;
    // Stop the update after the legs and the support polygon.
    static constexpr uint16_t kuiFlagStopAfterLegs = 0x100;

    static constexpr uint32_t kuiSurfaceCount = 5;
    // Slopes from steep to gentle; ground under a foot is the first.
    static const Surface smSurfaces[kuiSurfaceCount];

    // The body's clearance over the terrain: under kfGroundClearance it is
    // lifted to kfRestClearance, or after a hard landing to kfLandClearance.
    static constexpr float kfGroundClearance = 7.0f;
    static constexpr float kfRestClearance = 6.9f;
    static constexpr float kfLandClearance = 7.1f;
    // A fall faster than this is a hard landing; it bounces back at this part.
    static constexpr float kfHardLandingSpeed = -8.0f;
    static constexpr float kfLandingBounce = -0.33f;

    PhysicRobot();
    PhysicRobot(const PhysicRobot&) = delete;
    PhysicRobot& operator=(const PhysicRobot&) = delete;

    // Set-up, once, in this order, after the object and its body exist.
    void InitializeSkeleton(uint32_t count, const uint32_t* boneCrcs);
    void InitializeRigidBody();
    // Frames of the body bone and of the physics body, the mass and the
    // legs (at most kuiMaxLegs); leaves the robot in animation mode.
    void InitializeLegs(uint32_t bodyBoneCrc, uint32_t legCount, const PhysicRobotLegData* legData);
    void InitializeSampleSet(float size, uint32_t count, float cellSize, float unused);
    // The four limits and the legs' settings from a settings record.
    void UpdateRobotSettings(const BaseArgs& settings);

    void SetMode(PhysicRobotMode_e mode);
    void SetInputFrame(const BXMatrix4& frame) { mInputFrame = frame; }
    void SetAngularSpeedLimit(float anglePerSecond) { mfAngularSpeedLimit = anglePerSecond; }
    void ResetLegsPos();
    // Each applies to the legs whose bit is set (bit i = leg i).
    void SetLegsMode(uint32_t legMask, PhysicRobotLeg::PhysicRobotLeg_Mode mode, float blendSpeed);
    void SetLegsIKFactor(uint32_t legMask, float factor);
    void SetLegsIKBlendSpeed(uint32_t legMask, float speed);
    void SetFeetAvoidPos(uint32_t legMask, const BXVector3& position);

    void Update(float dt);

    // The physics step's callbacks, forwarded by the owner.
    void PSRedirector_PreUpdate();
    void PSRedirector_PostUpdate();
    void PSRedirector_FinalUpdate(float dt);
    void HandleDamper(PSDamper_Update_MsgData& message);

    // Set directly by the owner.
    uint16_t muiFlags = 0;
    float mfTargetSpeedLimit;
    float mfMaxLinearSpeed;
    float mfMaxAngularSpeed;
    float mfHeightFactor;
    float mfMaxTilt;

    PhysicRobotMode_e GetMode() const { return muiMode; }
    uint32_t GetActiveCount() const { return muiActiveCount; }
    uint32_t GetGroundedMask() const { return muiGroundedMask; }
    uint32_t GetLegCount() const { return mLegs.GetCount(); }
    const PhysicRobotSampleSet& GetSampleSet() const { return mSampleSet; }
    PhysicRobotLeg& GetLeg(uint32_t index)
    {
        BU_ASSERT(index < mLegs.GetCount(), "robot leg index past the legs");
        return mLegs[index];
    }
    int32_t GetUnloadableLeg() const { return mUnload.miLeg; }
    int32_t GetLastLandedLeg() const { return miLastLandedLeg; }
    NBonesIKSkeleton& GetSkeleton() { return mSkeleton; }
    const BXMatrix4& GetTargetFrame() const { return mTargetFrame; }
    const BXMatrix4& GetNextFrame() const { return mNextFrame; }
    const BXMatrix4& GetSafeFrame() const { return mSafeFrame; }
    const BXMatrix4& GetPhysicsFrame() const { return mPhysicsFrame; }
    const BXMatrix4& GetOutputFrame() const { return mOutputFrame; }
    const BXVector3& GetTargetForce() const { return mTargetForce; }
    const BXVector3& GetTargetTorque() const { return mTargetTorque; }
    const BXVector3& GetAppliedForce() const { return mAppliedForce; }
    float GetBalanceBlend() const { return mfBalanceBlend; }
    float GetSpeed() const { return mfSpeed; }

    // The body over t seconds under a constant force and torque.
    void ComputeProjectedFrame(float t, const BXVector3& force, const BXVector3& torque, BXMatrix4& out,
                               BXVector3* outVelocity, BXVector3* outAngularVelocity) const;

private:
    friend class PhysicRobotLeg;

    void InitializeBody(uint32_t bodyBoneCrc);
    template <class Command>
    void ForLegs(uint32_t legMask, Command command);
    // World frames of any object and of one of its bones.
    static BXMatrix4 ObjectFrameOf(GameObjHandle object);
    static BXMatrix4 BoneFrameOf(GameObjHandle object, uint32_t bone);
    void UpdateLegs(float dt);
    void RefreshSupportLegs();
    static void SetMaskBit(uint32_t& mask, uint32_t& count, uint32_t leg, bool on);
    void SetGrounded(uint32_t leg, bool grounded);
    void SetActive(uint32_t leg, bool active);
    void UpdateMatrices();
    void GetPhysicState();
    // Where the sample grid stands: the object's place, at the height of
    // the ground under it when no terrain is published (else the object's).
    BXVector3 SampleSetPlace() const;
    void ComputePhysicTargetFrame();
    void ComputePhysicSafeFrame();
    void ComputePhysicNextFrame();
    int32_t FindUnloadableLeg();
    // The balancing part of the next frame: the safety test against the
    // grounded feet, the blend toward the safe frame, the clamp into the
    // support of the active feet.
    void BalanceNextFrame();
    void ComputeTargetForce();
    void ComputeTargetTorque();
    BXVector3 ClampForce(const BXVector3& force) const;
    // The turn from the physics orientation to the next frame's, as a unit
    // axis and an angle in (-pi, pi].
    void GetTurnToNext(BXVector3& axis, float& angle) const;
    float TurnLimit() const;
    void ReadObjectFrame(BXMatrix4& frame) const;
    void PlaceObject(const BXMatrix4& frame) const;
    void ReadBodyBoneFrame(BXMatrix4& frame) const;
    void ReadPhysicsFrame();
    BXVector3 WorldInertia(const BXVector3& v) const;
    BXVector3 InverseInertia(const BXVector3& v) const;
    void ClearVelocities();
    void KickIdleLegs();

    float mfHorizon;
    float mfDt = 0.0f;
    GameObjHandle mhObject = kNoGameObjHandle;
    uint32_t muiDamperModule = 0;
    uint32_t muiRedirectorModule = 0;
    PhysicRobotMode_e muiMode = MODE_NOT_STARTED;
    NBonesIKSkeleton mSkeleton;
    uint32_t muiBodyBone = 0;
    int32_t miBodyBoneSlot = NBonesIKSkeleton::kiNoSlot;
    NBonesIKModel mIKModel;

    BXMatrix4 mOutputFrame;
    BXMatrix4 mObjectFrame = BXMatrix4::sIdentity;
    BXMatrix4 mBodyBoneFrame = BXMatrix4::sIdentity;
    BXMatrix4 mObjectToBone = BXMatrix4::sIdentity;
    BXMatrix4 mInitialObjectToBone;
    BXMatrix4 mBoneToPhysics = BXMatrix4::sIdentity;
    BXMatrix4 mPhysicsToBone = BXMatrix4::sIdentity;
    BXMatrix4 mPhysicsToObject;
    BXMatrix4 mPhysicsFrame = BXMatrix4::sIdentity;
    BXMatrix4 mInvPhysicsFrame = BXMatrix4::sIdentity;
    BXMatrix4 mTargetFrame = BXMatrix4::sIdentity;
    BXMatrix4 mNextFrame = BXMatrix4::sIdentity;
    BXMatrix4 mSafeFrame = BXMatrix4::sIdentity;
    BXMatrix4 mProjectedFrame;
    BXVector3 mTargetForce;
    BXVector3 mTargetTorque;
    float mfAngularSpeedLimit;
    BXVector3 mAppliedForce;
    BXVector3 mAppliedTorque;
    float mfBalanceBlend = 0.0f;
    PhysicRobotSupport::Unload mUnload;
    int32_t miLastLandedLeg = -1;
    int32_t miPreviousLandedLeg = -1;
    uint32_t muiGroundedMask = 0;
    uint32_t muiGroundedCount = 0;
    uint32_t muiActiveMask = 0;
    uint32_t muiActiveCount = 0;
    BXVector3 mLinearVelocity;
    BXVector3 mFilteredLinearVelocity;
    float mfSpeed = 0.0f;
    float mfMass = 0.0f;
    float mfInvMass = 0.0f;
    BXVector3 mAngularVelocity;
    BXVector3 mFilteredAngularVelocity;
    BXVector3 mRotationAxis = BXVector3::sUnitY;
    float mfAngularSpeed = 0.0f;
    BXMatrix3 mLocalInertia;
    BXMatrix3 mWorldInertia;
    BXMatrix3 mInvInertia;
    BXMatrix4 mInputFrame;
    PhysicRobotSampleSet mSampleSet;
    DynArray<PhysicRobotLeg> mLegs;
    // What the support geometry reads of each leg, refreshed from the legs.
    DynArray<PhysicRobotSupport::Leg> mSupportLegs;
};
