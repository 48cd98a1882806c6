/*
 * Runs the laser as one layer of states: idle waits for an outside SetState, charging counts down,
 * firing sweeps and falls back to idle. Until firing starts, the pre-update keeps refreshing the
 * aim point and aim direction; from then on the direction stays fixed and only the point moves.
 * Each firing update registers a post-physics pass that moves the aim point, derives the beam end,
 * cuts it with a ray, asks for a sphere cast there and places the beam's bones. Sphere results
 * come back through HandleMessage. Timings, damage and curves come from the current level record
 * in the owner's arguments, action lists from the settings block, so SetParams has to run before
 * the module is activated.
 */
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_LaserModule.h"

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
constexpr uint32_t kCopyPlain = 0;
constexpr uint32_t kBeamShownMask = 15;
constexpr uint32_t kBeamHiddenMask = 0;
// Compared with SquaredLength, so it stands for a length of 1e-6; kfMinBeamLength is a plain
// length and is squared where it is used.
constexpr float kfMinSquared = 1e-12f;
constexpr float kfMinBeamLength = 1e-6f;
constexpr float kfRayLength = 500.0f;
constexpr uint32_t kRayObjectMask = 0x4002;
constexpr uint32_t kRayMapMask = 1;
constexpr uint32_t kSphereObjectMask = 0x100;
// A surface steeper than 45 degrees, or flagged so, is a wall.
constexpr float kfWallNormalY = 0.70710677f;
constexpr uint32_t kCollisionFlagWall = 0x4;
// Long enough to end any shot at the next update.
constexpr float kfShotOver = 1000000.0f;
constexpr uint32_t kHitFlags = HitData::kFlagDirectionValid;

// Without the curve API the answer is 0, which leaves the aim point where it is and the beam end
// exactly on it.
float SampleCurve(ResourceHandle curve, float x)
{
    return gpAPICurve != nullptr ? gpAPICurve->GetYFromXAbs(curve, x) : 0.0f;
}

} // namespace

ProtoBoss_LaserModule::ProtoBoss_LaserModule() : BossModule(STATE_COUNT, 1)
{
    // The other three states name this one as parent, so its pre-update serves them all. Id 3 lies
    // below STATE_COUNT but gets no functions here.
    SetStateFn(STATE_ENABLED, nullptr, nullptr, nullptr, nullptr,
               static_cast<StepFn>(&ProtoBoss_LaserModule::PreUpdateEnabled), nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&ProtoBoss_LaserModule::UpdateIdle),
               static_cast<TransitionFn>(&ProtoBoss_LaserModule::EnterIdle), nullptr, nullptr, nullptr, nullptr,
               STATE_ENABLED);
    SetStateFn(STATE_CHARGING, static_cast<StepFn>(&ProtoBoss_LaserModule::UpdateCharging),
               static_cast<TransitionFn>(&ProtoBoss_LaserModule::EnterCharging), nullptr, nullptr, nullptr, nullptr,
               STATE_ENABLED);
    SetStateFn(STATE_FIRING, static_cast<StepFn>(&ProtoBoss_LaserModule::UpdateFiring),
               static_cast<TransitionFn>(&ProtoBoss_LaserModule::EnterFiring),
               static_cast<TransitionFn>(&ProtoBoss_LaserModule::ExitFiring), nullptr, nullptr, nullptr, STATE_ENABLED);
}

ProtoBoss_LaserModule::~ProtoBoss_LaserModule()
{
    // The beam is the module's own copy, made in SetParams, so it is removed with the module. The
    // API pointer is tested because the destructor may run when the API is gone.
    if (mhBeam != kNoGameObjHandle && gpAPIGameObj != nullptr)
        gpAPIGameObj->Kill(mhBeam, nullptr);
}

bool ProtoBoss_LaserModule::SetParams(const SettingsArgs& settings)
{
    mpSettings = &settings;
    muiLevelIndex = 0;
    // Reads the owner's arguments, so the owner must be known by now. Level 0 holds until an
    // action picks another.
    TakeLevel();
    muiHeroAimBone = gpAPI3dObj->FindBoneIndexFromCRC(PlayerData::smPlayerInfo.mhHero, nullptr, kHeroAimBoneName);
    muiOriginBone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kOriginBoneName);
    const uint32_t beamName = settings.ReadField<uint32_t>(SettingsArgs::kBeamTemplate, kNoName);
    const GameObjHandle beamTemplate =
        beamName == kNoName ? kNoGameObjHandle : gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_3DOBJ, beamName);
    // The scene's template is switched off and only its copy is ever shown. With no template name,
    // or none found, mhBeam stays empty and the laser still aims and hurts, just without a visible
    // beam.
    if (beamTemplate != kNoGameObjHandle) {
        gpAPIGameObj->Activate(beamTemplate, nullptr, kActivateOff);
        gpAPI3dObj->SetCamVelocityMaskObj(beamTemplate, nullptr, true);
        mhBeam = gpAPIGameObj->Copy(beamTemplate, nullptr, nullptr, kCopyPlain);
    }
    if (mhBeam != kNoGameObjHandle) {
        gpAPI3dObj->SetCamVelocityMaskObj(mhBeam, nullptr, true);
        muiBeamStartBone = gpAPI3dObj->FindBoneIndexFromCRC(
            mhBeam, nullptr, settings.ReadField<uint32_t>(SettingsArgs::kBeamStartBone, kNoName));
        muiBeamEndBone = gpAPI3dObj->FindBoneIndexFromCRC(
            mhBeam, nullptr, settings.ReadField<uint32_t>(SettingsArgs::kBeamEndBone, kNoName));
    }
    // Without a level record there is nothing to fire.
    return LevelCount() != 0;
}

// --- Switching, messages, actions -------------------------------------------------------------

void ProtoBoss_LaserModule::Activate(LogicModuleEnabled_MsgData&)
{
    muiFlags = 0;
    // Set directly instead of through SetContactType, so no end actions are sent for a contact
    // left from an earlier run.
    mContactType = CONTACT_NONE;
    SetNextState(STATE_IDLE, 0);
}

void ProtoBoss_LaserModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    // The beam is not touched here: hiding it and ending a contact belong to ExitFiring, the exit
    // function of the firing state.
    SetNextState(kNoState, 0);
}

uint32_t ProtoBoss_LaserModule::HandleMessage(uint32_t id, void* data)
{
    if (id == PhysicSphereCast_MsgData::kMsgId && data != nullptr) {
        const auto& hit = *static_cast<const PhysicSphereCast_MsgData*>(data);
        // CastEndSphere puts this tag into its request. A result with another tag belongs to a
        // different cast and goes to the base class.
        if (hit.userWord != kSphereCastTag)
            return BossModule::HandleMessage(id, data);
        HandleSphereHit(hit);
        return 1;
    }
    // EnterFiring posts this to the module's own object; it is answered as handled and changes
    // nothing here.
    if (id == kMsgShotStarted)
        return 1;
    return BossModule::HandleMessage(id, data);
}

uint32_t ProtoBoss_LaserModule::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr || action->muiTypeId != kActionSetLevel)
        return BaseModule::HandleAction(context);
    const int index =
        DDT::GetVar(action->ReadField<int32_t>(kActionLevels, 0), action->ReadField<int32_t>(kActionLevels + 4, 0),
                    action->ReadField<int32_t>(kActionLevels + 8, 0));
    // A negative or too large index falls back to level 0: with three levels, 2 is kept while 3
    // and -1 both give 0. The running shot keeps its record, because TakeLevel reads the index
    // only when charging begins.
    muiLevelIndex = index >= 0 && static_cast<uint32_t>(index) < LevelCount() ? static_cast<uint32_t>(index) : 0;
    return 1;
}

// --- Level ------------------------------------------------------------------------------------

uint32_t ProtoBoss_LaserModule::LevelCount() const
{
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    // The records lie in the owner's arguments, not in the settings block. A missing owner or
    // missing arguments count as zero levels, and callers rely on that before they dereference
    // either.
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, kBossArgLevels).GetCount(*args, kLevelSize) : 0;
}

void ProtoBoss_LaserModule::TakeLevel()
{
    const uint32_t count = LevelCount();
    const BaseArgs* level = nullptr;
    // A count above zero proves that owner and arguments exist. The index is checked again against
    // the present count.
    if (count != 0) {
        const BaseArgs& args = *GetOwner()->GetArgs();
        level = GLArgBlockArray<BaseArgs>::At(args, kBossArgLevels).Get(muiLevelIndex < count ? muiLevelIndex : 0);
    }
    // The curve handles belong to mpLevel, so an unchanged record needs no new lookup. With no
    // record at all both pointers are null and the handles keep their empty start value.
    if (level == mpLevel)
        return;
    mpLevel = level;
    mhAimSpeedCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, LevelWord(kLevelAimSpeedCurve));
    mhLengthCurve = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, LevelWord(kLevelLengthCurve));
}

float ProtoBoss_LaserModule::LevelFloat(size_t offset) const
{
    // Without a record every time reads as 0, so charging and firing would each end at their first
    // update.
    return mpLevel != nullptr ? mpLevel->ReadField<float>(offset, 0.0f) : 0.0f;
}

uint32_t ProtoBoss_LaserModule::LevelWord(size_t offset) const
{
    return mpLevel != nullptr ? mpLevel->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

// --- States -----------------------------------------------------------------------------------

// The end of a coming shot lies beyond the hero along the camera's front,
// turned toward the camera's down axis as far as the boss stands in front
// of the camera.
void ProtoBoss_LaserModule::PreUpdateEnabled(float)
{
    // From here on the shot owns the aim: the direction stays as last computed, and the aim point
    // starts its chase from where the hero was in the last update before firing.
    if (GetCurrentState(0) == STATE_FIRING)
        return;
    mAimPoint = HeroAimPos();
    BXVector3 camUp = BXVector3::sUnitY;
    BXVector3 camFront = BXVector3::sUnitZ;
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT], nullptr, nullptr, &camUp,
                         &camFront, nullptr);
    // Before a shot the origin is the boss's object position; during a shot the post-physics pass
    // replaces it with the origin bone's position.
    gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &mOrigin);
    const BXVector3 d = mAimPoint - mOrigin;
    // With the hero on top of the boss there is no usable direction, so the previous one is kept,
    // at first +Z.
    if (d.SquaredLength() <= kfMinSquared)
        return;
    // k is the negated cosine between camera front and the line from boss to hero. It is 0 when
    // both point the same way or at right angles, and 1 when the boss fires straight at the
    // camera.
    float k = -(camFront * MathUtil::UnitOrZero(d));
    if (k < 0.0f)
        k = 0.0f;
    // Blends from camera front to camera down. With k = 0.25 the sum is 0.75 front minus 0.25 up;
    // with k = 0 it is pure front, with k = 1 pure down.
    const BXVector3 direction = camFront + (-camUp - camFront) * k;
    if (direction.SquaredLength() > kfMinSquared)
        mAimDirection = MathUtil::UnitOrZero(direction);
}

void ProtoBoss_LaserModule::EnterIdle(uint32_t)
{
    mfTimer = 0.0f;
}

void ProtoBoss_LaserModule::UpdateIdle(float dt)
{
    // Nothing here leaves idle; the timer only tells how long the laser has rested, and the next
    // charge comes from SetState.
    mfTimer += dt;
}

void ProtoBoss_LaserModule::EnterCharging(uint32_t)
{
    mfTimer = 0.0f;
    // A level chosen by an action takes effect here, so charge time, firing time, damage and
    // curves of one shot come from the same record.
    TakeLevel();
    FireActions(SettingsArgs::kChargeActions);
}

void ProtoBoss_LaserModule::UpdateCharging(float dt)
{
    mfTimer += dt;
    if (mfTimer >= LevelFloat(kLevelChargeTime))
        SetNextState(STATE_FIRING, 0);
}

void ProtoBoss_LaserModule::EnterFiring(uint32_t)
{
    mfTimer = 0.0f;
    // Kept apart from mfTimer because a hero hit pushes that one far ahead, while the curves must
    // be read at the true time since the shot began.
    mfFiringTime = 0.0f;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgShotStarted, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // Only the ground bit is cleared, other flags survive. The cast undoes the promotion to int
    // caused by the complement.
    muiFlags = static_cast<uint8_t>(muiFlags & ~kFlagGroundTouched);
    FireActions(SettingsArgs::kFireActions);
    if (mhBeam != kNoGameObjHandle) {
        gpAPIGameObj->Activate(mhBeam, nullptr, GLAPIGameObj::kActivateOn);
        gpAPI3dObj->SetRenderCamMask(mhBeam, nullptr, kBeamShownMask);
    }
    // Every shot starts with an empty set, so objects hurt by the last one can be hurt again.
    mHitSet.Clear();
}

void ProtoBoss_LaserModule::UpdateFiring(float dt)
{
    mfTimer += dt;
    mfFrameStep = dt;
    // A finished shot (or one that touched the hero) does not sweep again.
    if (mfTimer >= LevelFloat(kLevelFiringTime)) {
        SetNextState(STATE_IDLE, 0);
        return;
    }
    // Registered anew by every firing update; when the shot ends above, no further pass is asked
    // for. The step travels in mfFrameStep, since the pass ignores its own argument.
    CallPostUpdate(ENGINE_STATE_FLUSH_PHASE_2, static_cast<StepFn>(&ProtoBoss_LaserModule::PostPhysicUpdateFiring));
}

void ProtoBoss_LaserModule::ExitFiring(uint32_t)
{
    // Comes before the beam is switched off, because the end actions name the beam as their
    // sender.
    SetContactType(CONTACT_NONE);
    if (mhBeam == kNoGameObjHandle)
        return;
    gpAPI3dObj->SetRenderCamMask(mhBeam, nullptr, kBeamHiddenMask);
    gpAPIGameObj->Activate(mhBeam, nullptr, kActivateOff);
}

// The beam advances by the step of the frame's update, which registered
// this pass.
void ProtoBoss_LaserModule::PostPhysicUpdateFiring(float)
{
    const float dt = mfFrameStep;
    mfFiringTime += dt;
    // Both curves are read at seconds since the shot began, so speed and reach can change during
    // the sweep.
    mfAimSpeed = SampleCurve(mhAimSpeedCurve, mfFiringTime);
    mfBeamLength = SampleCurve(mhLengthCurve, mfFiringTime);

    BXVector3 target = HeroAimPos();
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(PlayerData::smPlayerInfo.mhHero, nullptr, velocity);
    // The target is handed over with the hero's velocity and the present aim speed, so that the
    // chase can lead a moving hero.
    PhysicUtil::ComputeAimPos(target, velocity, mAimPoint, mfAimSpeed);
    const BXVector3 toTarget = target - mAimPoint;
    const float distanceSquared = toTarget.SquaredLength();
    if (distanceSquared > kfMinSquared) {
        const float step = mfAimSpeed * dt;
        // Comparing squares avoids a root and prevents overshoot. At speed 20 and a step of 0.05 s
        // the point moves 1 unit: a target 3 away is approached by 1, one 0.5 away is reached
        // exactly.
        mAimPoint = step * step >= distanceSquared ? target : mAimPoint + MathUtil::UnitOrZero(toTarget) * step;
    }

    // The length is measured from the aim point, not from the cannon: a value of 10 puts the end
    // 10 units past the aim point along the fixed direction.
    mEnd = mAimPoint + mAimDirection * mfBeamLength;
    if (mpBoss != nullptr)
        mpBoss->GetConstraintedPos(mEnd);
    gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiOriginBone, nullptr, nullptr, nullptr, &mOrigin);
    // The order matters: the ray may move mEnd, the sphere is centred on the moved end, and the
    // bones are drawn to it.
    RayCast();
    CastEndSphere();
    UpdateLaserBones();
}

// --- Beam -------------------------------------------------------------------------------------

BXVector3 ProtoBoss_LaserModule::HeroAimPos() const
{
    BXVector3 pos(0.0f, 0.0f, 0.0f);
    gpAPI3dObj->BoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, muiHeroAimBone, nullptr, nullptr, nullptr,
                                &pos);
    return pos;
}

void ProtoBoss_LaserModule::RayCast()
{
    BXVector3 direction = mEnd - mOrigin;
    // When the end coincides with the origin there is no direction to normalise, so the boss's own
    // front is used.
    if (direction.SquaredLength() < kfMinBeamLength * kfMinBeamLength)
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, nullptr, &direction, nullptr);
    PSRayIntersectionIn ray;
    ray.start = mOrigin;
    // The ray runs the full 500 units and does not stop at mEnd. A hit therefore sets the end even
    // when it lies farther out than the computed one; without a hit the computed end stays.
    ray.rayVector = MathUtil::UnitOrZero(direction) * kfRayLength;
    ray.radius = 0.0f;
    ray.flags = 0;
    ray.objectMask = kRayObjectMask;
    ray.environmentMask = kRayMapMask;
    ray.ignoredObject = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    PSRayIntersectionOut hit;
    gpAPIPhysic->RayIntersect(ray, hit);
    if (hit.result != PSRayIntersectionOut::kResultNone)
        mEnd = hit.point;
    UpdateContact(hit);
    if (hit.result == PSRayIntersectionOut::kResultObject && hit.object != kNoGameObjHandle)
        SpreadLaserDamage(hit.object);
}

void ProtoBoss_LaserModule::UpdateContact(const PSRayIntersectionOut& hit)
{
    // An object in the way also counts as no contact, so passing across one ends a ground contact
    // and the next ground hit begins it again.
    if (hit.result != PSRayIntersectionOut::kResultEnvironment) {
        SetContactType(CONTACT_NONE);
        return;
    }
    // A normal with y = 0.5 leans 60 degrees and is a wall; y = 0.9 is ground unless flagged.
    // Ceilings, with negative y, are walls too.
    if (hit.normal.y < kfWallNormalY || (hit.collisionFlags & kCollisionFlagWall) != 0) {
        SetContactType(CONTACT_WALL);
        return;
    }
    // Stays set for the rest of the shot, even after the beam moves on to a wall or into the open.
    muiFlags = static_cast<uint8_t>(muiFlags | kFlagGroundTouched);
    SetContactType(CONTACT_GROUND);
}

// The old contact's end list first, then the new one's begin list.
void ProtoBoss_LaserModule::SetContactType(LaserContactType_e type)
{
    // The ray reports its contact every frame; this test makes the action lists run only on a
    // change. CONTACT_NONE has no lists, so ground to none sends just the ground's end list.
    if (type == mContactType)
        return;
    if (mContactType == CONTACT_GROUND)
        FireActions(SettingsArgs::kGroundEndActions, mhBeam);
    else if (mContactType == CONTACT_WALL)
        FireActions(SettingsArgs::kWallEndActions, mhBeam);
    mContactType = type;
    if (type == CONTACT_GROUND)
        FireActions(SettingsArgs::kGroundBeginActions, mhBeam);
    else if (type == CONTACT_WALL)
        FireActions(SettingsArgs::kWallBeginActions, mhBeam);
}

void ProtoBoss_LaserModule::CastEndSphere() const
{
    PSSphereCastIn cast{};
    cast.tag = kSphereCastTag;
    cast.size = sizeof(PSSphereCastIn);
    // The result is delivered to the requester as a message, which HandleMessage recognises by the
    // tag in userWord.
    cast.requester = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    cast.centre = mEnd;
    cast.radius = LevelFloat(kLevelSphereRadius);
    cast.objectMask = kSphereObjectMask;
    cast.ignoredObject = kNoGameObjHandle;
    cast.userWord = kSphereCastTag;
    gpAPIPhysic->SphereCast(cast);
}

// The object on the ray: hurt every frame it stays there.
void ProtoBoss_LaserModule::SpreadLaserDamage(GameObjHandle object)
{
    HitData hit;
    hit.type = LevelWord(kLevelHitType);
    hit.damage = static_cast<int32_t>(LevelWord(kLevelDamage));
    hit.flags = kHitFlags;
    hit.attacker = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    hit.source = kNoGameObjHandle;
    gpAPIGameObj->GetPos(object, nullptr, nullptr, nullptr, nullptr, &hit.origin);
    hit.direction = hit.origin.SquaredLength() <= kfMinSquared ? hit.origin : MathUtil::UnitOrZero(hit.origin);
    if (object == PlayerData::smPlayerInfo.mhHero) {
        // The next UpdateFiring finds the firing time exceeded and returns to idle, so the ray
        // hurts the hero in one frame only. This frame still sends the hit and finishes its pass.
        mfTimer = kfShotOver;
        FireActions(SettingsArgs::kHeroHitActions);
    }
    if (gpAPIGameObj->GetGroupId(object, nullptr) == kVehicleGroupId) {
        FireActions(SettingsArgs::kVehicleHitActions);
        // Vehicles get the explode message in addition to the ordinary hit below, and before it.
        gpAPILogic->PostMessage(object, nullptr, kMsgExplode, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }
    gpAPILogic->PostMessage(object, nullptr, HitData::kMsgHit, &hit, sizeof(hit), ENGINE_STATE_CURRENT_PHASE);
}

// An object the end sphere touched: hurt once per shot. A full set starts
// over, so after 100 others an object can be hurt again.
void ProtoBoss_LaserModule::HandleSphereHit(const PhysicSphereCast_MsgData& report)
{
    if (report.object == kNoGameObjHandle)
        return;
    // Tested before the lookup, so the insertion below has a free node.
    if (mHitSet.IsFull())
        mHitSet.Clear();
    if (mHitSet.Find(report.object) != mHitSet.end())
        return;
    // Stored before the group test, so an object that cannot be hit takes a place too and is not
    // examined again while it stays in the set.
    mHitSet.Insert(report.object);
    if ((gpAPIGameObj->GetGroupMask(report.object, nullptr) & HitData::kGroupCanBeHit) == 0)
        return;
    HitDamageData damage;
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    // The record must be long enough to hold the link, and the link is resolved against the
    // owner's whole arguments. If any part is missing, the hit goes out with HitDamageData's
    // default values.
    if (args != nullptr && mpLevel != nullptr && mpLevel->Covers(kLevelSphereHit, sizeof(GLArgPtr<BaseArgs>))) {
        const auto* link = reinterpret_cast<const GLArgPtr<ParamDescBlocks::HitDamageArgs>*>(
            reinterpret_cast<const uint8_t*>(mpLevel) + kLevelSphereHit);
        if (const ParamDescBlocks::HitDamageArgs* block = link->Get(*args))
            damage.FillFrom(*block);
    }
    HitData hit;
    damage.CopyTo(hit);
    // Written after CopyTo, so these fields hold whatever the damage block supplied.
    hit.flags = kHitFlags;
    hit.attacker = gpAPIGameObj->GetGameObj(kSelf, nullptr);
    hit.source = kNoGameObjHandle;
    BXVector3 position;
    gpAPIGameObj->GetPos(report.object, nullptr, nullptr, nullptr, nullptr, &position);
    // Points from the sphere's centre outward to the object's position.
    hit.direction = position - BXVector3(report.centre);
    gpAPILogic->PostMessage(report.object, nullptr, HitData::kMsgHit, &hit, sizeof(hit), ENGINE_STATE_CURRENT_PHASE);
}

void ProtoBoss_LaserModule::UpdateLaserBones() const
{
    if (mhBeam == kNoGameObjHandle)
        return;
    BXVector3 front = mEnd - mOrigin;
    front = front.SquaredLength() < kfMinBeamLength * kfMinBeamLength ? BXVector3::sUnitZ : MathUtil::UnitOrZero(front);
    // Builds a frame around the beam with world up as helper. A front of +Z gives side -X and up
    // +Y. Both bones share this orientation and differ only in position, which stretches the beam
    // from origin to end.
    const BXVector3 side = MathUtil::UnitOrZero(front ^ BXVector3::sUnitY);
    const BXVector3 up = side ^ front;
    gpAPI3dObj->BoneSetWorldPos(mhBeam, nullptr, muiBeamStartBone, &up, &front, &mOrigin);
    gpAPI3dObj->BoneSetWorldPos(mhBeam, nullptr, muiBeamEndBone, &up, &front, &mEnd);
}

void ProtoBoss_LaserModule::FireActions(size_t field, GameObjHandle sender) const
{
    // The field is an offset into the settings block; a block too short to hold that list sends
    // nothing.
    if (mpSettings == nullptr || !mpSettings->Covers(field, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto& list = GLArgBlockArray<GLActionArgs>::At(*mpSettings, field);
    // The lists lie anywhere in the boss's arguments, which hold the block.
    const BaseArgs* args = GetOwner() != nullptr ? GetOwner()->GetArgs() : nullptr;
    // Offsets in the list are resolved against this record. If the settings lie outside the
    // owner's arguments, the block serves as its own record.
    const BaseArgs& record = args != nullptr && args->Contains(mpSettings, BaseArgs::kHeaderSize) ? *args : *mpSettings;
    ActionContext context(sender, 0);
    // Only the contact lists pass a sender, the beam. Without one, or with no beam, the actions
    // get no context.
    TriggerUtil::SendActions(record, list, sender != kNoGameObjHandle ? &context : nullptr, TriggerDebugInfo{});
}
