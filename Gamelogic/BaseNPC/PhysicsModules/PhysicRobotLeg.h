#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/PhysicsModules/Contact.h"
#include "Gamelogic/BaseNPC/PhysicsModules/NBonesIK.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegData.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegReach.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

class PhysicRobot;

// One leg of the walking robot: an IK chain hanging from a hip fixed to the
// body bone. It decides when its foot lifts, where it steps, how the foot
// travels and when it lands, and fires its action lists on the way.
class PhysicRobotLeg {
public:
    enum PhysicRobotLeg_Mode : uint8_t {
        MODE_PROCEDURAL = 0,
        MODE_HANGING = 1,
        MODE_NUMB = 2,
        MODE_RELEASED = 3,
        MODE_FOLLOWING = 4
    };

    // The ground feet stand on: objects of the ground layer and the level's
    // walkable ground (collision-map materials).
    static constexpr uint32_t kuiGroundProbeMask = 0x40000;
    static constexpr uint32_t kuiGroundProbeMapMask = 0x1;

    static constexpr uint16_t kuiFlagLifting = 0x01;
    static constexpr uint16_t kuiFlagPlanted = 0x02;
    static constexpr uint16_t kuiFlagFootholdReachable = 0x20;
    static constexpr uint16_t kuiFlagAvoidGiven = 0x80;
    static constexpr uint16_t kuiFlagAvoiding = 0x100;
    static constexpr uint16_t kuiFlagScraping = 0x200;

    // Within this distance of the hero a landing fires the near-hero actions.
    static constexpr float skfNearVNSQDistance = 25.0f;
    static constexpr float kfDefaultStepTime = 1.0f;
    static constexpr float kfDefaultFootSpeedLimit = 20.0f;
    // A foot stands this long before it lifts for comfort.
    static constexpr float kfComfortLiftDelay = 2.0f;

    // What the robot's set-up gives a leg before Initialize.
    void Prepare(PhysicRobot* owner, uint32_t index);
    void Initialize(const BXMatrix4& objectFrame, const BXMatrix4& bodyBoneFrame, const PhysicRobotLegData& data);

    void ModeProcedural(float dt);
    void ModeNumb(float dt);
    // The modes the robot runs for its legs.
    void ModeHanging(const BXVector3& hangPos, const BXMatrix4& frame);
    void ModeReleased();
    void ModeFollowing(float dt, const BXMatrix4& bodyBoneFrame);

    void ApplyFootMove(float dt, const BXMatrix4& frame);
    void CheckMovingStatus(const BXMatrix4& hipFrame);
    void CheckOnGroundStatus(const BXMatrix4& hipFrame, const BXMatrix4& hipFrameAhead);
    PhysicRobotLegReach::PosStatus_e GetPosStatus(const BXMatrix4& hipFrame, const BXVector3& position) const;
    void KeepPosInAnchorConstraint(BXVector3& position) const;
    // The landing flex of the chain at the current contact time.
    float ComputeFlex() const;

    // Commands from the robot.
    void SetMode(PhysicRobotLeg_Mode mode, float blendSpeed);
    void SetIKFactor(float factor) { mIK.mfIKFactor = factor; }
    void SetIKBlendSpeed(float speed) { mfIKBlendSpeed = speed; }
    void SetAvoidPos(const BXVector3& position);
    // A point the owner wants a foot on; stepped to when reachable.
    void SetDesignatedFoothold(const BXVector3& position);
    void ClearDesignatedFoothold() { mbDesignatedFootholdSet = false; }
    // Planted in place, where the foot bone is now.
    void ResetPos();
    // The hard-landing kick of a leg that is not walking.
    void Kick(const BXVector3& velocity);
    void SetSettings(float flexDuration, float flexWaves, float flexRatio, float stepTime, float footSpeedLimit);

    PhysicRobotLeg_Mode GetMode() const { return muiMode; }
    uint16_t GetFlags() const { return muiFlags; }
    uint8_t GetPosStatusValue() const { return muiPosStatus; }
    float GetStepProgress() const { return mfStepProgress; }
    const Contact& GetContact() const { return mContact; }
    const BXVector3& GetFoot() const { return mContact.mPosition; }
    const BXVector3& GetReferenceFoot() const { return mReferenceFoot; }
    const BXVector3& GetStepTarget() const { return mStepTarget; }
    const BXVector3& GetFootVelocity() const { return mFootVelocity; }
    const BXMatrix4& GetHipOffset() const { return mHipOffset; }
    const PhysicRobotLegReach& GetReach() const { return mReach; }
    const NBonesIK& GetIK() const { return mIK; }
    void SetContactTime(float time) { mContact.mfTime = time; }

private:
    void Lift();
    void Land();
    // Carries the foot toward newFoot along a probe ray that finds the ground.
    void ProbeGround(const BXVector3& newFoot);
    void UpdateFootVelocity(const BXVector3& previous, float dt, float* speedSquared);
    void Fire(const PhysicRobotLegData::ActionList* list) const;
    void SwingFoot(float dt, const BXMatrix4& predictedHip);

    BXMatrix4 mHipOffset;
    BXMatrix4 mHipFrame;
    PhysicRobotLeg_Mode muiMode = MODE_PROCEDURAL;
    uint8_t muiPosStatus = 0;
    uint16_t muiFlags = 0;
    float mfStepProgress = 0.0f;
    float mfStepTime = kfDefaultStepTime;
    uint32_t muiIndex = 0;
    uint32_t muiNeighbourMask = 0;
    PhysicRobotLegReach mReach;
    float mfFootSpeedLimit = 0.0f;
    BXVector3 mReferenceFoot;
    BXVector3 mStepTarget;
    BXVector3 mBodyLocalFoot;
    BXVector3 mFootVelocity;
    BXVector3 mDesignatedFoothold;
    bool mbDesignatedFootholdSet = false;
    BXVector3 mAvoidPos;
    float mfFlexDuration = 0.0f;
    float mfFlexWaves = 0.0f;
    float mfFlexRatio = 0.0f;
    PhysicRobot* mpOwner = nullptr;
    Contact mContact;
    const Contact* mpCurrentContact = nullptr;
    float mfIKBlendSpeed = 0.0f;
    NBonesIK mIK;
    GameObjHandle mhActionObject = kNoGameObjHandle;
    const BaseArgs* mpArgs = nullptr;
    const PhysicRobotLegData::ActionList* mpLandingActions = nullptr;
    const PhysicRobotLegData::ActionList* mpNearHeroLandingActions = nullptr;
    const PhysicRobotLegData::ActionList* mpLiftOffActions = nullptr;
    const PhysicRobotLegData::ActionList* mpScrapeStartActions = nullptr;
    const PhysicRobotLegData::ActionList* mpScrapeStopActions = nullptr;
};
