/*
 * Runs an enemy's charge as a state machine: build-up, run, strike or stop, and the stuns that can
 * follow. Activate starts the build-up, or the run at once when the bank asks for it. Animation
 * ends carry the attack forward: the end of the build-up calls DoAttack, and HandleAnimEnd chains
 * the later cues. Collision messages turn the run into a hit, a wall stop or the trapped state.
 * The flags mbStopping, mbStrikeDone, mbTargetHit and mbWallHit tell these handlers how far the
 * charge has got, and the build-up clears them. InitData has to supply animations and parameters
 * first.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/ChargeAttack.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemySecondActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Math/DDT.h"

namespace {

// How the charge's animations take over the combat cue.
constexpr uint32_t kChargeNotify = AnimCueParams::kNotifyEnd;
constexpr uint32_t kChargeLoop = AnimCueParams::kLoop;
constexpr uint8_t kChargeTransition = 2;
constexpr uint32_t kChargeLastWord = 3;
constexpr uint32_t kChargeStrikeLastWord = 1;
constexpr float kfChargeBlend = 0.3f;
constexpr float kfChargeRunBlend = 0.1f;
// How the enemy turns towards its target (radians, radians per second).
constexpr float kfChargeLookZoneLow = 2.5307274f;
// The look zone runs from about 145 degrees to a full turn.
constexpr float kfChargeLookZoneHigh = 6.2831855f;
// Two full turns a second. The run replaces it with mfTurnSpeed from the data, and
// ExitLaunchedAttack puts it back.
constexpr float kfChargeLookSpeed = 12.566371f;
// Pi / 180: a turn speed of 90 degrees a second in the data becomes about 1.571 radians.
constexpr float kfChargeDegToRad = 0.017453292f;
// Speed of a charge at the hero called for at once, by squared distance.
constexpr float kfChargeNowBase = 0.5f;
constexpr float kfChargeNowScale = 0.35f;
// Seven units squared: at that distance kfChargeNowScale is added to the base exactly once.
constexpr float kfChargeNowDistanceSq = 49.0f;
// Primitive and object flags of a primitive that hits the hero or another.
constexpr uint32_t kChargePrimFlagsHitting = 0x11;
constexpr uint32_t kChargeObjFlagsHero = 0x40;
// SwitchCollisionOn takes one of these two flags, depending on whether the target is the hero.
constexpr uint32_t kChargeObjFlagsOther = 0x80;

// The halo the hero's lens shows a charger with.
constexpr float kfChargeHaloFirst = 0.5f;
constexpr float kfChargeHaloSecond = 1.0f;
constexpr uint8_t kChargeHaloMode = 2;
constexpr uint32_t kChargeHaloPriority = 7;
constexpr float kfChargeHaloBlend = 0.0f;

// Serves as the axis the enemy turns about, as its up vector at the start of the build-up, and as
// the measure of how far a contact surface faces upwards.
const BXVector3 kChargeUp(0.0f, 1.0f, 0.0f);

// An absent name gives kNoResourceHandle, which Play skips, so the data may leave an animation
// out.
ResourceHandle ChargeCue(uint32_t name)
{
    if (name == ChargeAttack::kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Measures the first animation of the cue; a missing cue, a missing animation API or an empty cue
// gives 0.
float ChargeCueDuration(ResourceHandle cue)
{
    ResourceHandle first = kNoResourceHandle;
    if (cue == kNoResourceHandle || gpAPIAnimation == nullptr ||
        gpAPIAnimation->AnimCueResourceGetAnims(cue, 1, &first) == 0 || first == kNoResourceHandle)
        return 0.0f;
    return gpAPIAnimation->AnimationGetDuration(first);
}

// The vector scaled to the length; (0, 0, length) when it has none.
BXVector3 ChargeWithLength(const BXVector3& v, float length)
{
    // The product of two vectors is their dot product, so this is the length: (3, 0, 4) has length
    // 5 and becomes (0.6, 0, 0.8) for a wanted length of 1.
    const float own = std::sqrt(v * v);
    // Guards the division below against a vector of almost no length.
    if (own < ChargeAttack::kfMinLength)
        return BXVector3(0.0f, 0.0f, length);
    return v * (length / own);
}

BXVector3 ChargeObjectPosition(GameObjHandle object)
{
    BXVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

} // namespace

ChargeAttack::ChargeAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    for (ResourceHandle& anim : mahAnims)
        anim = kNoResourceHandle;
    // Turning is bound to the vertical axis, so the enemy does not tilt towards a higher or lower
    // target.
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kChargeUp);
    mLook.SetLookZone(kfChargeLookZoneLow, kfChargeLookZoneHigh);
    mLook.SetLookMaxSpeed(kfChargeLookSpeed, kfChargeLookSpeed);
    const uint32_t parent = BaseObjectStateEntry::kNoParent;
    // The functions are given in the order step, enter, exit. This state has a step alone, which
    // passes on to the build-up unless a launch is pending or running.
    SetStateFn(kStateCombat, static_cast<StepFn>(&ChargeAttack::UpdateCombat), nullptr, nullptr, nullptr, nullptr,
               nullptr, parent);
    SetStateFn(kStateAttackBuildUp, static_cast<StepFn>(&ChargeAttack::UpdateAttackBuildUp),
               static_cast<TransitionFn>(&ChargeAttack::EnterAttackBuildUp),
               static_cast<TransitionFn>(&ChargeAttack::ExitAttackBuildUp), nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateLaunchedAttack, static_cast<StepFn>(&ChargeAttack::UpdateLaunchedAttack),
               static_cast<TransitionFn>(&ChargeAttack::EnterLaunchedAttack),
               static_cast<TransitionFn>(&ChargeAttack::ExitLaunchedAttack), nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateTrapped, static_cast<StepFn>(&ChargeAttack::UpdateTrapped),
               static_cast<TransitionFn>(&ChargeAttack::EnterTrapped),
               static_cast<TransitionFn>(&ChargeAttack::ExitTrapped), nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateDizzy, static_cast<StepFn>(&ChargeAttack::UpdateDizzy),
               static_cast<TransitionFn>(&ChargeAttack::EnterDizzy),
               static_cast<TransitionFn>(&ChargeAttack::ExitDizzy), nullptr, nullptr, nullptr, parent);
    // There is no step function here: animation ends and collision messages move the blinded
    // charge on.
    SetStateFn(kStateBlinded, nullptr, static_cast<TransitionFn>(&ChargeAttack::EnterBlinded),
               static_cast<TransitionFn>(&ChargeAttack::ExitBlinded), nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateWebRushScripted, static_cast<StepFn>(&ChargeAttack::UpdateWebRushScripted),
               static_cast<TransitionFn>(&ChargeAttack::EnterWebRushScripted),
               static_cast<TransitionFn>(&ChargeAttack::ExitWebRushScripted), nullptr, nullptr, nullptr, parent);
    SetStateFn(kStateBreathless, static_cast<StepFn>(&ChargeAttack::UpdateBreathless),
               static_cast<TransitionFn>(&ChargeAttack::EnterBreathless), nullptr, nullptr, nullptr, nullptr, parent);
}

ChargeAttack::~ChargeAttack()
{
    // Undoes the registration InitAttackData made. Points that were not found were not registered,
    // and the logic API may already be gone when the module is destroyed.
    for (GameObjHandle point : {mhWebRushPointA, mhWebRushPointB})
        if (point != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(PlayerData::smhWebRushManager, nullptr, WebRushGhostManager::kMsgUnregisterDynamic,
                                    &point, sizeof(point), ENGINE_STATE_CURRENT_PHASE);
    muiTrapObjectCount = 0;
    muiTrapBoneCount = 0;
}

AnimTreeHelper& ChargeAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

GameObjHandle ChargeAttack::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

bool ChargeAttack::IsHeroTarget() const
{
    // The first test matters when there is neither a target nor a hero: two empty handles would
    // otherwise compare equal.
    return Target() != kNoGameObjHandle && Target() == PlayerData::smPlayerInfo.mhHero;
}

bool ChargeAttack::IsPlayingOnCombatCue(ResourceHandle animation) const
{
    // A missing animation must not match a cue that is playing nothing.
    return animation != kNoResourceHandle && CombatAnims().GetPlaying(EnemyCombatModule::kCombatCue) == animation;
}

bool ChargeAttack::IsPending(uint32_t state) const
{
    // The next state equals the current one when no change is waiting, so this is true both for a
    // requested state and for one already settled in.
    return GetNextState(0) == state;
}

void ChargeAttack::Play(Anim_e anim, uint32_t flags, float blend, float speed, uint32_t last)
{
    BU_ASSERT(anim < AnimCount, "charge animations are indexed below their count");
    // With no such animation, the cue keeps playing what it has.
    if (mahAnims[anim] == kNoResourceHandle)
        return;
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mahAnims[anim], flags, kChargeTransition, blend, 0.0f, speed,
                       1.0f, last);
}

int32_t ChargeAttack::AskOwner(uint32_t id) const
{
    // The receiver writes its answer into value; the zero stands when nobody answers, which
    // callers read as no charges made yet.
    int32_t value = 0;
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, id, &value);
    return value;
}

void ChargeAttack::TellOwner(uint32_t id, int32_t value) const
{
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, id, &value);
}

int32_t ChargeAttack::DifficultyInt(uint32_t offset) const
{
    // The offset counts bytes from the start of the block. A block too short to hold the whole
    // value gives 0 instead of a read past its end.
    if (mpParams == nullptr || !mpParams->Covers(offset, sizeof(GLArgMultiValue<int, 1>)))
        return 0;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<int, 1>*>(reinterpret_cast<const uint8_t*>(mpParams) + offset);
    return DDT::GetVar(values, *mpParams, 0);
}

float ChargeAttack::DifficultyFloat(uint32_t offset) const
{
    // Same bounds check as DifficultyInt, with 0.0 as the fallback.
    if (mpParams == nullptr || !mpParams->Covers(offset, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto& values =
        *reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(mpParams) + offset);
    return DDT::GetVar(values, *mpParams, 0.0f);
}

void ChargeAttack::SetCollisionsWith(GameObjHandle other, bool on) const
{
    if (other == kNoGameObjHandle)
        return;
    // Switching collisions on means removing the no-collision flag, and switching them off means
    // adding it.
    SetAllObjColPrimData data{};
    (on ? data.disableCollisionFlagsRemove : data.disableCollisionFlagsAdd) = kNoCollisionFlag;
    // The same change goes to both objects, so that neither side keeps the old setting.
    PhysicUtil::SetAllObjColPrim(Enemy().mhSelf, nullptr, &data);
    PhysicUtil::SetAllObjColPrim(other, nullptr, &data);
}

void ChargeAttack::SetGravity(const BXVector3& gravity) const
{
    PSPhysicParams params;
    // Reads the current parameters first, so that writing them back changes gravity alone.
    gpAPIPhysic->GetPhysicParams(Enemy().mhSelf, nullptr, params);
    params.gravity = gravity;
    gpAPIPhysic->SetPhysicParams(Enemy().mhSelf, nullptr, params);
}

void ChargeAttack::FireSecondList(uint32_t list) const
{
    EnemySecondActionLists::Fire(Enemy(), list);
}

// --- Initialisation ----------------------------------------------------------------------

void ChargeAttack::InitData(const BaseArgs* args)
{
    // Cleared before the early returns below, so a second call with missing data does not leave
    // the old animations in use.
    for (ResourceHandle& anim : mahAnims)
        anim = kNoResourceHandle;
    if (args == nullptr)
        return;
    const BaseArgs* anims = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgAnimsId, kNoName));
    if (anims == nullptr)
        return;
    // The names lie one after another as 32-bit words in the order of Anim_e: index 2 is read at
    // kAnimsFirst + 8. Reordering the enum without the data would mix up the animations.
    for (uint32_t i = 0; i < AnimCount; ++i)
        mahAnims[i] = ChargeCue(anims->ReadField<uint32_t>(kAnimsFirst + i * sizeof(uint32_t), kNoName));
    const BaseArgs* params = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgParamsId, kNoName));
    if (params == nullptr)
        return;
    InitAttackData(static_cast<const ParamDescBlocks::EnemyChargeAttackParamsArgs*>(params));
    BaseEnemy& enemy = Enemy();
    const unsigned int blocks = GLAPIGameObj::GetParamBlockCount(enemy.mhSelf, nullptr);
    // Stops at the first marker block. Its presence decides whether the tingle also shows the halo
    // and notifies the hero.
    for (unsigned int i = 0; i < blocks && mpMarkerBlock == nullptr; ++i) {
        const auto* block = static_cast<const BaseArgs*>(GLAPIGameObj::GetParamBlock(enemy.mhSelf, nullptr, i));
        if (block != nullptr && block->muiTypeId == kMarkerBlockType)
            mpMarkerBlock = block;
    }
    // Reached only when both the animation block and the parameter block were found.
    GLAPIGameObj::AddGroupMask(enemy.mhSelf, nullptr, kChargerGroupMask);
}

void ChargeAttack::InitAttackData(const ParamDescBlocks::EnemyChargeAttackParamsArgs* params)
{
    if (params == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    // The pointer is kept, as the difficulty values are read from the block during play; the block
    // must stay loaded as long as the module uses it.
    mpParams = params;
    mfTurnSpeed = params->ReadField<float>(kParamsTurnSpeed, 0.0f) * kfChargeDegToRad;
    mfOvershootTime = params->ReadField<float>(kParamsOvershootTime, 0.0f);
    mfBuildUpTime = params->ReadField<float>(kParamsBuildUpTime, 0.0f);
    mfRunAnimSpeed = params->ReadField<float>(kParamsRunAnimSpeed, 1.0f);
    mfDizzyBonusTime = params->ReadField<float>(kParamsDizzyBonusTime, 0.0f);
    const float strike = params->ReadField<float>(kParamsStrikeRange, 0.0f);
    // Stored squared so that the run can compare it with a squared distance and skip the root: a
    // range of 3 is kept as 9.
    mfStrikeRangeSq = strike * strike;
    mfDizzyTime = params->ReadField<float>(kParamsDizzyTime, 0.0f);
    const float tingle = params->ReadField<float>(kParamsTingleRange, 0.0f);
    mfTingleRangeSq = tingle * tingle;
    mfBlastRadius = params->ReadField<float>(kParamsBlastRadius, 0.0f);
    mpHitBlock = LevelUtil::FindBlock(params->ReadField<uint32_t>(kParamsHitParams, kNoName));

    const uint32_t carry = params->ReadField<uint32_t>(kParamsCarryBone, kNoName);
    muiCarryBone = static_cast<uint8_t>(GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr, carry));
    const uint32_t hold = params->ReadField<uint32_t>(kParamsHoldBone, kNoName);
    muiHoldBone = static_cast<uint8_t>(GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr, hold));
    muiHoldPrimitive = gpAPIPhysic->ColPrimFindIndexFromCRC(enemy.mhSelf, nullptr,
                                                            params->ReadField<uint32_t>(kParamsHoldPrimitive, 0));
    mhWebRushPointA =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, params->ReadField<uint32_t>(kParamsWebRushPointA, kNoName));
    mhWebRushPointB =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, params->ReadField<uint32_t>(kParamsWebRushPointB, kNoName));
    mhReference =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, params->ReadField<uint32_t>(kParamsWebRushReference, kNoName));
    mfWebRushDistance = params->ReadField<float>(kParamsWebRushDistance, 0.0f);

    const uint32_t traps = enemy.GetTrapParamsCRC();
    // Without a trap block TrapRecord returns null, and so no object counts as a trap.
    mpTrapBlock = traps != kNoName ? LevelUtil::FindBlock(traps) : nullptr;

    // Lists from data keep to their capacity: entries beyond it are not traps.
    muiTrapObjectCount = 0;
    const auto& objects = GLArgArray<uint32_t>::At(*params, kParamsTrapObjects);
    const unsigned objectCount = objects.GetCount(*params);
    for (unsigned i = 0; i < objectCount && muiTrapObjectCount < kMaxTrapObjects; ++i)
        maTrapObjects[muiTrapObjectCount++] = {GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, objects.Get(i)), 0};
    muiTrapBoneCount = 0;
    // The bone pairs below are resolved against the object of the first trap record; the other
    // records play no part in them.
    const BaseArgs* firstTrap = TrapRecord(0);
    const GameObjHandle firstTrapObject =
        firstTrap != nullptr
            ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, firstTrap->ReadField<uint32_t>(kTrapObject, kNoName))
            : kNoGameObjHandle;
    const auto& bones = GLArgBlockArray<BaseArgs>::At(*params, kParamsTrapBones);
    const unsigned boneCount = bones.GetCount(*params, kTrapBoneSize);
    for (unsigned i = 0; i < boneCount && muiTrapBoneCount < kMaxTrapBones; ++i) {
        const BaseArgs* pair = bones.Get(i);
        // Pairs a bone of the enemy with a bone of the trap object; the flag is reduced to 0 or 1.
        maTrapBones[muiTrapBoneCount++] = {
            static_cast<int32_t>(GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr,
                                                                  pair->ReadField<uint32_t>(kTrapBoneEnemy, kNoName))),
            static_cast<int32_t>(GLAPI3dObj::FindBoneIndexFromCRC(firstTrapObject, nullptr,
                                                                  pair->ReadField<uint32_t>(kTrapBoneObject, kNoName))),
            static_cast<uint8_t>(pair->ReadField<uint32_t>(kTrapBoneFlag, 0) != 0)};
    }

    // Points that were found are registered here, and the destructor takes them out again by the
    // same handles.
    for (GameObjHandle point : {mhWebRushPointA, mhWebRushPointB})
        if (point != kNoGameObjHandle)
            gpAPILogic->PostMessage(PlayerData::smhWebRushManager, nullptr, WebRushGhostManager::kMsgRegisterDynamic,
                                    &point, sizeof(point), ENGINE_STATE_CURRENT_PHASE);
    InitHalo();
}

void ChargeAttack::InitHalo()
{
    BaseEnemy& enemy = Enemy();
    const BaseArgs* setup = enemy.mCombat.GetSetup();
    float colour[4] = {};
    // Four floats in a row, read at steps of four bytes; without a combat set-up they are all
    // zero.
    for (uint32_t i = 0; i < 4; ++i)
        colour[i] = setup != nullptr
                        ? setup->ReadField<float>(EnemyCombatModule::kSetupHaloColour + i * sizeof(float), 0.0f)
                        : 0.0f;
    mHalo.mhObject = enemy.mhSelf;
    mHalo.Init(BXVector4(colour[0], colour[1], colour[2], colour[3]), true);
    // The lens set-up is the hero's, so it is left out when the target at this moment is someone
    // else.
    if (IsHeroTarget())
        PostFXManager::SetupHalo(PlayerData::GetCameraLenseID(PLAYERDATA_CAMLENSE_SECOND, 0),
                                 PostFx_Halo{{kfChargeHaloFirst, kfChargeHaloSecond}, kChargeHaloMode},
                                 kChargeHaloPriority, kfChargeHaloBlend);
}

const BaseArgs* ChargeAttack::TrapRecord(uint32_t index) const
{
    // A record past the trap-object list has no object to hide: it is no trap.
    if (mpTrapBlock == nullptr || index >= kMaxTrapObjects)
        return nullptr;
    // TrapIndexOf walks these records from 0 and takes the first null as the end of the list.
    const auto& records = GLArgBlockArray<BaseArgs>::At(*mpTrapBlock, kTrapsRecords);
    return records.Get(*mpTrapBlock, index, kTrapRecordSize);
}

uint32_t ChargeAttack::TrapIndexOf(GameObjHandle object) const
{
    for (uint32_t i = 0; i < kMaxTrapObjects; ++i) {
        const BaseArgs* trap = TrapRecord(i);
        if (trap == nullptr)
            return kNoTrap;
        // The name is resolved on each call, so a trap object that appears after initialisation
        // can still be found.
        const GameObjHandle handle =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, trap->ReadField<uint32_t>(kTrapObject, kNoName));
        // A record whose object cannot be found must not match an empty handle passed in by the
        // caller.
        if (handle != kNoGameObjHandle && handle == object)
            return i;
    }
    return kNoTrap;
}

// --- Launch and activation -----------------------------------------------------------------

void ChargeAttack::DoAttack(bool)
{
    // A charge already looping, stopping or striking on the combat cue is left to go on; a second
    // launch would restart it.
    if (IsPlayingOnCombatCue(mahAnims[ChargeLoopAnim]) || IsPlayingOnCombatCue(mahAnims[ChargeStopAnim]) ||
        IsPlayingOnCombatCue(mahAnims[StrikeAnim]))
        return;
    // With no hit parameters the run is not started, and the module goes to the combat state
    // instead.
    if (mpHitBlock == nullptr) {
        SetNextState(kStateCombat, 0);
        return;
    }
    // The start animation ends with a notice, on which HandleAnimEnd puts in the run loop.
    Play(ChargeStartAnim, kChargeNotify, kfChargeRunBlend, mfRunAnimSpeed);
    SetNextState(kStateLaunchedAttack, 0);
}

bool ChargeAttack::CanNavigate()
{
    // The next state equals the current one when no change is pending.
    const uint32_t next = GetNextState(0);
    // Movement is allowed when the module rests in the combat state with no change waiting, or
    // when it is on its way out. A pending build-up already forbids it.
    return (GetCurrentState(0) == kStateCombat && next == kStateCombat) || next == kNoState;
}

void ChargeAttack::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    if ((enemy.mEnemyBank.muiStateFlags & kBankLaunchAtOnce) != 0) {
        // The request holds for one activation, so it is cleared before the launch.
        enemy.mEnemyBank.muiStateFlags &= ~kBankLaunchAtOnce;
        DoAttack(false);
        return;
    }
    SetNextState(kStateAttackBuildUp, 0);
    mfWarningTimer = 0.0f;
    mbEndOnAnyAnimEnd = 0;
    mbHoldActive = 0;
}

void ChargeAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    // ChargeHeroNow may have switched these collisions off and the build-up forbade synchronising.
    // Both are undone here, so that an interrupted charge does not leave them behind.
    SetCollisionsWith(PlayerData::smPlayerInfo.mhHero, true);
    Enemy().SetForceDontSync(false);
}

void ChargeAttack::EndAttack(bool fromAnimEnd)
{
    BaseEnemy& enemy = Enemy();
    // A taunt is offered when an animation ran out, and not while taunts are blocked. Callers that
    // break the charge off pass false.
    if (fromAnimEnd && enemy.muiTauntBlock == 0)
        enemy.NotifyTauntOpportunity(kTauntOpportunityCharge);
    // Pairs with StopThinking in EnterAttackBuildUp; every end of the charge that goes through
    // here gives the enemy its thinking back.
    StartThinking();
    CompleteBehavior();
    SetNextState(kNoState, 0);
}

void ChargeAttack::SendWarningOver()
{
    // The receiver writes its answer into the payload.
    uint8_t answer = 0;
    gpAPILogic->SendMessage(Target(), nullptr, MeleeAttack::kMsgWarningOver, &answer);
}

void ChargeAttack::LookAt(float dt, const BXVector3& target)
{
    BaseEnemy& enemy = Enemy();
    // The target's height is replaced by the enemy's own: with the enemy at height 1, a target at
    // (4, 3, 2) is looked at as (4, 1, 2), so the turn stays level.
    const BXVector3 level(target.x, enemy.mAIBank.mvPosition.y, target.z);
    mLook.SetLookPos(level, kChargeUp);
    mLook.UpdateLook(dt, enemy.mhSelf, false, true);
}

// --- Combat and build-up -------------------------------------------------------------------

void ChargeAttack::UpdateCombat(float)
{
    const bool launching = IsPending(kStateLaunchedAttack);
    // An enemy left in this state starts another build-up unless the run is under way or
    // requested.
    if (GetCurrentState(0) != kStateLaunchedAttack && !launching)
        SetNextState(kStateAttackBuildUp, 0);
    if (!launching || !IsHeroTarget())
        return;
    BaseEnemy& enemy = Enemy();
    // Without a set-up the range is FLT_MAX, whose square overflows to infinity. Every finite
    // distance is then below it, and the charge is not given up.
    const float range =
        enemy.mCombat.GetSetup() != nullptr
            ? enemy.mCombat.GetSetup()->ReadField<float>(EnemyCombatModule::kSetupDisengageDistance, FLT_MAX)
            : FLT_MAX;
    const BaseArgs* args = enemy.GetArgs();
    if (enemy.mEnemyBank.mfDistanceToHeroSq < range * range || args == nullptr ||
        !args->Covers(BaseEnemy::kArgSquads, sizeof(GLArgArray<uint32_t>)))
        return;
    const auto& squads = GLArgArray<uint32_t>::At(*args, BaseEnemy::kArgSquads);
    // Being beyond the disengage distance is not enough: the squads must be out of range as well.
    if (!SquadManager::IsSquadsOutOfRange(squads, *args, enemy.mEnemyBank.mfDistanceToHeroSq))
        return;
    EndAttack(false);
    // The flag is cleared before the broadcast, so a later test of the same squads does not send
    // the message again until they become aware anew.
    if (SquadManager::TestFlagOr(squads, *args, SquadManager::SQUADFLAG_AWARE)) {
        SquadManager::SetFlagMultipleSquad(squads, *args, SquadManager::SQUADFLAG_AWARE, false);
        SquadManager::BroadcastMessageMultipleSquad(MeleeAttack::kMsgSquadDisengage, squads, *args, kNoGameObjHandle,
                                                    nullptr);
    }
    enemy.mEnemyBank.muiStateFlags &= ~kBankEngaged;
}

void ChargeAttack::EnterAttackBuildUp(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    gpAPIPhysic->SetContext(enemy.mhSelf, nullptr, kChargeContext);
    StopThinking();
    // These four flags describe a single charge and would otherwise carry over from the last one:
    // a leftover mbStopping would stop the steering, and a leftover mbWallHit would suppress hits.
    mbWallHit = 0;
    mbStopping = 0;
    mbStrikeDone = 0;
    mbTargetHit = 0;
    // Holds until Deactivate lifts it, so it covers the stuns after the run too.
    enemy.SetForceDontSync(true);
    enemy.mCombatBank.mbDoingMeleeAttack = 1;
    const BXVector3 forward = enemy.mAIBank.mvAxisZ;
    // Sets the enemy upright along its own forward axis; the null in the last place leaves its
    // position out.
    GLAPIGameObj::SetPos(enemy.mhSelf, nullptr, &kChargeUp, &forward, nullptr);
    const float duration = ChargeCueDuration(mahAnims[BuildUpAnim]);
    // Later charges build up faster.
    const float scale = AskOwner(kMsgGetChargeCount) != 0 ? kfLaterChargeScale : 1.0f;
    // Fits the animation to the wanted time, since its end launches the run: a 2 second cue with a
    // build-up time of 1.6 plays at 1.25 on the first charge. A build-up time near zero would blow
    // up the division, so the plain scale is used instead.
    const float speed = mfBuildUpTime > kfMinLength ? duration * scale / mfBuildUpTime : scale;
    Play(BuildUpAnim, kChargeNotify, kfChargeBlend, speed);
}

void ChargeAttack::UpdateAttackBuildUp(float dt)
{
    LookAt(dt, Enemy().mAIBank.mvTargetPosition);
}

void ChargeAttack::ExitAttackBuildUp(uint32_t next)
{
    // On the way into the run the warning and the tingle must live on, as the run ends them
    // itself. Any other way out closes them here.
    if (next == kStateLaunchedAttack)
        return;
    SendWarningOver();
    StopTingle();
}

// --- The run -------------------------------------------------------------------------------

void ChargeAttack::EnterLaunchedAttack(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackLaunchActions);
    gpAPIPhysic->AddFlags(enemy.mhSelf, nullptr, kChargePhysicFlag);
    mfWarningTimer = 0.0f;
    mfHitListTimer = 0.0f;
    // The run steers at the speed from the data, which limits how sharply it can follow a target
    // stepping aside.
    mLook.SetLookMaxSpeed(mfTurnSpeed, mfTurnSpeed);
    mfOvershootTimer = 0.0f;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(enemy.mhSelf, nullptr, params);
    // Saved because the strike sets gravity to zero; ExitLaunchedAttack restores it from here.
    mvSavedGravity = BXVector3(params.gravity);
    mhHitList = kNoGameObjHandle;
    // Charges are counted only for an enemy that can get breathless. HandleWallAnimEnd compares
    // the count with the permitted number.
    if (mahAnims[BreathlessAnim] != kNoResourceHandle)
        TellOwner(kMsgSetChargeCount, AskOwner(kMsgGetChargeCount) + 1);
}

void ChargeAttack::UpdateLaunchedAttack(float dt)
{
    mfHitListTimer += dt;
    // The hit list holds one object, which is ignored while it stands there. Clearing it at this
    // interval lets a lasting contact hit again.
    if (mfHitListTimer >= kfHitListTime) {
        mfHitListTimer = 0.0f;
        mhHitList = kNoGameObjHandle;
    }
    if (mfWarningTimer < kfWarningTime) {
        mfWarningTimer += dt;
        if (mfWarningTimer >= kfWarningTime) {
            // Puts the timer out of reach of the limit, so that the message goes out once in a
            // run.
            mfWarningTimer = FLT_MAX;
            SendWarningOver();
        }
    }
    // The timers above still advance while the enemy stops, but it no longer steers, strikes or
    // looks for traps.
    if (mbStopping != 0)
        return;
    if (mbTargetHit == 0)
        CheckTingle();
    // CheckTrap stands first and so runs during the strike too, while the steering below ends as
    // soon as the strike has begun.
    if (CheckTrap() || mbStrikeDone != 0)
        return;
    BaseEnemy& enemy = Enemy();
    const BXVector3 delta = enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition;
    // A negative dot product means the target is behind: facing (0, 0, 1) with the target at (2,
    // 0, -3) from the enemy gives -3. The enemy then runs straight on.
    if (delta * enemy.mAIBank.mvAxisZ < 0.0f) {
        // The time behind adds up over the whole run. It is not reset when the target comes in
        // front again, which also rules out a later strike.
        mfOvershootTimer += dt;
        if (mfOvershootTimer > mfOvershootTime) {
            mbStopping = 1;
            Play(ChargeStopAnim, kChargeNotify, kfChargeBlend, 1.0f);
            StopTingle();
        }
        return;
    }
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->GetLinearVelocity(Target(), nullptr, velocity);
    BXVector3 lead(velocity.x, 0.0f, velocity.z);
    // Aims a little ahead of a moving target, by at most one unit: a velocity of (3, 0, 4) gives a
    // lead of (0.6, 0, 0.8), while (0.5, 0, 0) is used as it is.
    if (lead * lead > 1.0f)
        lead = ChargeWithLength(lead, 1.0f);
    LookAt(dt, enemy.mAIBank.mvTargetPosition + lead);
    // Once the target has been behind, the charge no longer strikes.
    if (mfOvershootTimer == 0.0f && delta * delta < mfStrikeRangeSq && delta.y < kfStrikeMaxRise) {
        // From the next update on this flag ends the steering, so the strike goes out in the
        // direction it started.
        mbStrikeDone = 1;
        Play(StrikeAnim, kChargeNotify, kfChargeBlend, 1.0f, kChargeStrikeLastWord);
        // The strike moves without gravity until the run state is left.
        SetGravity(BXVector3(0.0f, 0.0f, 0.0f));
    }
}

void ChargeAttack::ExitLaunchedAttack(uint32_t)
{
    // Done on every way out of the run, whether or not a strike had switched gravity off.
    SetGravity(mvSavedGravity);
    mLook.SetLookMaxSpeed(kfChargeLookSpeed, kfChargeLookSpeed);
    MeleeAttack::WithdrawCamera();
    StopTingle();
}

// --- Contacts ------------------------------------------------------------------------------

BXVector3 ChargeAttack::DeflectedDirection(const BXVector3& toTarget, const BXVector3& axisX)
{
    BXVector3 direction = ChargeWithLength(toTarget, 1.0f);
    // The share of the direction along the enemy's side axis: 0 is straight ahead, and the sign
    // tells the side.
    const float side = direction * axisX;
    // A target hit almost head-on would be pushed along the charger's own path, so its direction
    // is turned further to the side it is already on. A side value of exactly 0 counts as
    // positive; at kfDeflectDot or beyond the direction stays as it is.
    if (side >= 0.0f && side < kfDeflectDot)
        direction.RotateY(kfDeflectAngle);
    else if (side < 0.0f && side > -kfDeflectDot)
        direction.RotateY(-kfDeflectAngle);
    return direction;
}

void ChargeAttack::SendChargeHit(GameObjHandle target, const BXVector3& point)
{
    BaseEnemy& enemy = Enemy();
    // Entered before the group test, so an object that cannot be hit is also skipped until the
    // list is cleared.
    mhHitList = target;
    if ((GLAPIGameObj::GetGroupMask(target, nullptr) & HitData::kGroupCanBeHit) == 0)
        return;
    HitDamageData damage;
    // Without a hit block the damage keeps the values it was constructed with.
    if (mpHitBlock != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitBlock));
    HitData hit;
    damage.CopyTo(hit);
    // These fields are set after CopyTo because they replace what it may have written. The
    // damage's setting3 is not lost: it becomes kHitFlagMove in the flags below.
    hit.setting3 = false;
    hit.code = 0;
    hit.flags = kHitFlags | (damage.setting3 ? kHitFlagMove : 0u);
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    hit.origin = point;
    hit.direction = DeflectedDirection(ChargeObjectPosition(target) - enemy.mAIBank.mvPosition, enemy.mAIBank.mvAxisX);
    HitData::PostHit(target, hit);
}

bool ChargeAttack::HandleCombatCollision(const PhysicPrimCollision_MsgData& collision, GameObjHandle object)
{
    // True means the contact has been dealt with; the object just hit is swallowed without a
    // second hit.
    if (object == mhHitList)
        return true;
    // Once trapped, contacts count only while the hold is active.
    if (GetCurrentState(0) == kStateTrapped && mbHoldActive == 0)
        return true;
    const uint32_t trap = TrapIndexOf(object);
    const bool contactTraps = mpTrapBlock != nullptr && mpTrapBlock->ReadField<uint32_t>(kTrapsContactOnly, 0) != 0;
    // The trap test is left out when the trapped state is already requested or running, so a
    // second contact cannot replace the carried object.
    if (!IsPending(kStateTrapped)) {
        int32_t kind = 0;
        gpAPILogic->SendMessage(object, nullptr, kMsgGetObjectKind, &kind);
        // Two kinds of heavy object trap the charger wherever they stand; a listed trap does so on
        // contact only when its block says so. In these cases the charge turns into the trapped
        // state and no hit is sent.
        if (kind == kHeavyKindA || kind == kHeavyKindB || (trap != kNoTrap && contactTraps)) {
            mvContactNormal = BXVector3(collision.normal);
            mhCarried = object;
            gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgPickUp, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
            gpAPIPhysic->AddFlags(object, nullptr, kCarriedPhysicFlag);
            // Stays kNoTrap when a heavy object outside the trap list was run into.
            muiTrapIndex = trap;
            SetNextState(kStateTrapped, 0);
            return true;
        }
    }
    if ((GLAPIGameObj::GetGroupMask(object, nullptr) & HitData::kGroupCanBeHit) == 0)
        return false;
    // After the wall has stopped the charge, contacts are still accepted but do no damage.
    if (mbWallHit != 0)
        return true;
    if (object == Target()) {
        // A strike that reached its target does not end in dizziness; HandleAnimEnd reads this
        // flag. It also keeps the run from starting the tingle again.
        mbTargetHit = 1;
        StopTingle();
    }
    // A listed trap that does not work by contact takes no hit here.
    if (trap == kNoTrap || contactTraps)
        SendChargeHit(object, BXVector3(collision.pointOnOther));
    return true;
}

bool ChargeAttack::HandlePhysicPrimColWithEnv(const PhysicPrimCollision_MsgData& collision)
{
    const BXVector3 normal(collision.normal);
    BaseEnemy& enemy = Enemy();
    // Floors and slopes face upwards, and surfaces alongside or behind do not face the charger, so
    // both are ignored. For a wall straight ahead with normal (0, 0, -1) and the enemy facing (0,
    // 0, 1), the second product is -1 and the first is 0.
    if (normal * kChargeUp >= kfWallMaxUp || normal * enemy.mAIBank.mvAxisZ >= kfWallMaxForward)
        return true;
    // Ends the steering and also makes the message handler refuse further wall contacts, so the
    // animation below is not restarted.
    mbStopping = 1;
    mbWallHit = 1;
    // A blinded charger has its own wall animation. One without a wall animation falls back to the
    // stop, whose end finishes the attack without looking at the charge count.
    if (IsPending(kStateBlinded) || GetCurrentState(0) == kStateBlinded)
        Play(BlindedWallHitAnim, kChargeNotify, kfChargeBlend, 1.0f);
    else if (mahAnims[WallHitAnim] != kNoResourceHandle)
        Play(WallHitAnim, kChargeNotify, kfChargeBlend, 1.0f);
    else
        Play(ChargeStopAnim, kChargeNotify, kfChargeBlend, 1.0f);
    return true;
}

bool ChargeAttack::HandleWallAnimEnd()
{
    // The count went up when the run began. With 2 permitted charges, the third run has a count of
    // 3, and hitting a wall then leaves the enemy breathless.
    if (mahAnims[BreathlessAnim] != kNoResourceHandle &&
        AskOwner(kMsgGetChargeCount) > DifficultyInt(kParamsMaxCharges)) {
        // Reset so that the next series starts with a build-up at normal speed again.
        TellOwner(kMsgSetChargeCount, 0);
        SetNextState(kStateBreathless, 0);
        return true;
    }
    EndAttack(true);
    return true;
}

// --- Tingle --------------------------------------------------------------------------------

void ChargeAttack::CheckTingle()
{
    BaseEnemy& enemy = Enemy();
    const BXVector3 delta = enemy.mAIBank.mvTargetPosition - enemy.mAIBank.mvPosition;
    if (delta * delta > mfTingleRangeSq) {
        StopTingle();
        return;
    }
    // The handle shows that the effect is running, which keeps this check from starting a new one
    // on each update. The effect belongs to the hero, so other targets get none.
    if (muiTingle != kNoTingle || !IsHeroTarget())
        return;
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
    FireSecondList(EnemySecondActionLists::kTingleStartActions);
    if (mpMarkerBlock == nullptr)
        return;
    gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroHaloOn, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    mHalo.Enable();
}

void ChargeAttack::StopTingle()
{
    BaseEnemy& enemy = Enemy();
    // The effect and the hero's halo are taken back only if this module started them, while the
    // message and the list below go out either way.
    if (muiTingle != kNoTingle) {
        if (mpMarkerBlock != nullptr) {
            const uint32_t none = 0;
            gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroHaloOff, &none, sizeof(none),
                                    ENGINE_STATE_CURRENT_PHASE);
        }
        ArkelSenseTingle::DeactivateFX(muiTingle);
        // Cleared so that CheckTingle can start the effect again.
        muiTingle = kNoTingle;
    }
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgHaloOff, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    FireSecondList(EnemySecondActionLists::kTingleStopActions);
}

// --- Animation ends and events --------------------------------------------------------------

bool ChargeAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // The null cue has to be refused first: animations missing from the data hold the same empty
    // handle and would match it in the comparisons below.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    if (ended == mahAnims[BuildUpAnim]) {
        DoAttack(false);
        return true;
    }
    if (ended == mahAnims[ChargeStartAnim]) {
        // The follow-up cue is written into the message instead of being played from here, so the
        // sender goes on with it.
        end->muiNextCue = mahAnims[ChargeLoopAnim];
        end->muiFlags = kChargeLoop;
        end->mfSpeed = mfRunAnimSpeed;
        return true;
    }
    if (ended == mahAnims[ChargeLoopAnim]) {
        // The run is over once the loop ends; the flag stops the steering while the stop animation
        // plays.
        mbStopping = 1;
        end->muiNextCue = mahAnims[ChargeStopAnim];
        end->muiFlags = kChargeNotify;
        return true;
    }
    if (ended == mahAnims[ChargeStopAnim] || ended == mahAnims[StrikeRecoverAnim] ||
        ended == mahAnims[TrappedExitAnim]) {
        EndAttack(true);
        return true;
    }
    if (ended == mahAnims[StrikeAnim]) {
        // A strike that missed makes the enemy dizzy if it has an animation for that. Otherwise it
        // recovers, and without a recovery animation the attack ends at once.
        if (mbTargetHit == 0 && mahAnims[DizzyAnim] != kNoResourceHandle) {
            SetNextState(kStateDizzy, 0);
        } else if (mahAnims[StrikeRecoverAnim] != kNoResourceHandle) {
            end->muiNextCue = mahAnims[StrikeRecoverAnim];
            end->muiFlags = kChargeNotify;
        } else {
            EndAttack(true);
        }
        return true;
    }
    if (ended == mahAnims[WallHitAnim] || ended == mahAnims[BlindedWallHitAnim])
        return HandleWallAnimEnd();
    if (ended == mahAnims[TrappedAnim]) {
        // The hold ends with this animation; from now on HandleCombatCollision swallows contacts
        // in the trapped state.
        mbHoldActive = 0;
        end->muiNextCue = mahAnims[TrappedLoopAnim];
        end->muiFlags = kChargeLoop;
        FireSecondList(EnemySecondActionLists::kTrappedLoopActions);
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgTurnToCarried, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return true;
    }
    if (ended == mahAnims[BlindedAnim]) {
        end->muiNextCue = mahAnims[BlindedLoopAnim];
        end->muiFlags = kChargeLoop;
        FireSecondList(EnemySecondActionLists::kBlindedLoopActions);
        return true;
    }
    // Set by kMsgSpecial, whose animation is not among those known here. Tested last, so that the
    // charge's own cues keep their meaning.
    if (mbEndOnAnyAnimEnd != 0) {
        EndAttack(true);
        return true;
    }
    return false;
}

bool ChargeAttack::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return false;
    const GameObjHandle self = Enemy().mhSelf;
    switch (event->muiId) {
    case kEventTrapHit:
        gpAPILogic->PostMessage(self, nullptr, kMsgTrapHit, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return true;
    case kEventScriptedMove:
        mbScriptedRunning = 1;
        return true;
    case kEventBlast:
        // The drop is requested only when something is carried; the blast follows in either case.
        if (mhCarried != kNoGameObjHandle)
            gpAPILogic->PostMessage(self, nullptr, kMsgDropCarried, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        DoAoeBlast();
        return true;
    default:
        return false;
    }
}

// --- Messages ------------------------------------------------------------------------------

uint32_t ChargeAttack::HandleMessage(uint32_t id, void* data)
{
    if (id != MeleeAttack::kMsgCallOff)
        return AttackModule::HandleMessage(id, data);
    // The receivers write their answers into the payloads.
    uint8_t warning = 0;
    // Calling the attack off first ends the target's warning and then tells it that the attack is
    // cancelled.
    gpAPILogic->SendMessage(Target(), nullptr, MeleeAttack::kMsgWarningOver, &warning);
    uint8_t calledOff = 0;
    gpAPILogic->SendMessage(Target(), nullptr, MeleeAttack::kMsgCalledOff, &calledOff);
    return 1;
}

uint32_t ChargeAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    const uint32_t current = GetCurrentState(0);
    const uint32_t next = GetNextState(0);
    switch (id) {
    case PhysicPrimCollision_MsgData::kMsgId:
        // Contacts matter during the run, during the blinded run and while a hold is active; in
        // other states the message is reported as not handled.
        if (data == nullptr || (current != kStateLaunchedAttack && current != kStateBlinded && mbHoldActive == 0))
            return 0;
        return HandleCombatCollision(*static_cast<const PhysicPrimCollision_MsgData*>(data),
                                     static_cast<const PhysicPrimCollision_MsgData*>(data)->otherObject)
                   ? 1
                   : 0;
    case kMsgEnvCollision:
        // Once the enemy is stopping, a wall changes nothing more.
        if (data == nullptr || mbStopping != 0 || (current != kStateLaunchedAttack && current != kStateBlinded))
            return 0;
        return HandlePhysicPrimColWithEnv(*static_cast<const PhysicPrimCollision_MsgData*>(data)) ? 1 : 0;
    case GOGameObj::kMsgRedirected:
        return HandleRedirected(data);
    case MeleeAttack::kMsgHoming:
    case MeleeAttack::kMsgIgnoredA:
    case MeleeAttack::kMsgIgnoredB:
    case MeleeAttack::kMsgIgnoredC:
        return 1;
    case TokenManager::kMsgOfferMeleeToken:
        return data != nullptr ? AnswerTokenOffer(static_cast<uint8_t*>(data)) : 0;
    case MeleeAttack::kMsgIsAttacking:
        // Answers from the state now running, whereas the attack phase below goes by the next
        // state and so changes as soon as a switch is requested.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) =
                current == kStateAttackBuildUp || current == kStateLaunchedAttack || current == kStateBlinded;
        return 1;
    case MeleeAttack::kMsgIsCritical:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    case MeleeAttack::kMsgAttackPhase:
        if (data != nullptr)
            *static_cast<int32_t*>(data) = next == kStateAttackBuildUp                             ? 1
                                           : next == kStateLaunchedAttack || next == kStateBlinded ? 2
                                                                                                   : 0;
        return 1;
    case MeleeAttack::kMsgCollisionOn:
        if (data != nullptr) {
            const auto& entry = *static_cast<const MeleeAttack::ActiveCollision*>(data);
            SwitchCollisionOn(entry.mhObject, entry.muiPrimitive);
        }
        return 1;
    case MeleeAttack::kMsgEndWarning:
        // Keeps UpdateLaunchedAttack from sending the same message a second time.
        mfWarningTimer = FLT_MAX;
        SendWarningOver();
        return 1;
    case kMsgEndAttack:
        EndAttack(false);
        return 1;
    case kMsgStop:
        mbStopping = 1;
        Play(ChargeStopAnim, kChargeNotify, kfChargeBlend, 1.0f);
        StopTingle();
        return kResultPass;
    case kMsgResume:
        // A charge that has left the run in the meantime is not resumed. After a wall hit the wall
        // animation is kept, since its end has to finish the attack.
        if (next == kStateLaunchedAttack) {
            mbStopping = 0;
            if (mbWallHit == 0)
                Play(ChargeLoopAnim, kChargeLoop, kfChargeRunBlend, 1.0f);
        }
        // Collisions with the hero come back even when the run itself is not resumed.
        SetCollisionsWith(PlayerData::smPlayerInfo.mhHero, true);
        return 1;
    case kMsgChargeHeroNow:
        ChargeHeroNow();
        return 1;
    case kMsgDizzyBonus:
        if (next == kStateLaunchedAttack || next == kStateBlinded)
            mfStunTimer += mfDizzyBonusTime;
        return kResultPass;
    case kMsgSpecial:
        FireSecondList(EnemySecondActionLists::kSpecialActions);
        mbEndOnAnyAnimEnd = 1;
        return 1;
    case kMsgWebRushHit:
        WebRushHit();
        return 1;
    case kMsgHideTraps:
        HideTrapObjects();
        return 1;
    case kMsgShowTraps:
        ShowTrapObjects();
        return 1;
    case kMsgHaloOff:
        if (mpMarkerBlock != nullptr)
            mHalo.Disable();
        return 1;
    case kMsgFollowTrapBones:
        PostUpdateChargeTrapBones();
        return 1;
    case kMsgTrapHit:
        TrapHit();
        return 1;
    case kMsgDropCarried:
        DropCarried();
        return 1;
    case kMsgPickUp:
        PickUpCarried();
        return 1;
    case kMsgTurnToCarried:
        TurnToCarried();
        return 1;
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t ChargeAttack::HandleRedirected(void* data)
{
    const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
    // Only a wrapped primitive collision with a payload is unpacked; other redirected messages
    // count as not handled.
    if (redirected == nullptr || redirected->id != PhysicPrimCollision_MsgData::kMsgId ||
        redirected->payload == nullptr)
        return 0;
    // The object is taken from the wrapper's handle here, and not from the collision's otherObject
    // as in the direct message.
    return HandleCombatCollision(*static_cast<const PhysicPrimCollision_MsgData*>(redirected->payload),
                                 redirected->handle)
               ? 1
               : 0;
}

uint32_t ChargeAttack::AnswerTokenOffer(uint8_t* answer)
{
    // A refusal leaves the answer byte untouched and returns 0.
    if (!IsFreeForToken())
        return 0;
    *answer = 1;
    return 1;
}

void ChargeAttack::SwitchCollisionOn(GameObjHandle object, uint32_t primitive)
{
    gpAPIPhysic->ColPrimFlagsAdd(object, nullptr, primitive, kChargePrimFlagsHitting);
    // The same flag goes into both object lists of the primitive below, so the two stay in step.
    const uint32_t flags = IsHeroTarget() ? kChargeObjFlagsHero : kChargeObjFlagsOther;
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(object, nullptr, primitive, flags);
    gpAPIPhysic->ColPrimNoCRFlagsObjAdd(object, nullptr, primitive, flags);
}

void ChargeAttack::ChargeHeroNow()
{
    BaseEnemy& enemy = Enemy();
    const BXVector3 hero = ChargeObjectPosition(PlayerData::smPlayerInfo.mhHero);
    // Height is left out, so a hero on a ledge counts by his distance along the ground.
    const float dx = hero.x - enemy.mAIBank.mvPosition.x;
    const float dz = hero.z - enemy.mAIBank.mvPosition.z;
    // The further away the hero, the faster the run animation: 0.85 at 7 units (0.5 + 0.35), 1.9
    // at 14 units, where the squared distance is four times 49. There is no upper limit.
    const float speed = kfChargeNowBase + kfChargeNowScale * (dx * dx + dz * dz) / kfChargeNowDistanceSq;
    if (IsPending(kStateAttackBuildUp) || GetCurrentState(0) == kStateAttackBuildUp)
        SetNextState(kStateLaunchedAttack, 0);
    Play(ChargeLoopAnim, kChargeLoop, kfChargeRunBlend, speed);
    // Marking the strike as done keeps UpdateLaunchedAttack from steering or starting a strike of
    // its own.
    mbStrikeDone = 1;
    // Stays off until kMsgResume or Deactivate switches it on again.
    SetCollisionsWith(PlayerData::smPlayerInfo.mhHero, false);
}

// --- Stuns ---------------------------------------------------------------------------------

void ChargeAttack::EnterDizzy(uint32_t)
{
    // The timer ends this state, whatever the length of the animation.
    mfStunTimer = mfDizzyTime;
    Play(DizzyAnim, kChargeNotify, kfChargeBlend, 1.0f);
}

void ChargeAttack::UpdateDizzy(float dt)
{
    mfStunTimer -= dt;
    // Passes false because ExitDizzy offers the taunt itself; true could offer it twice.
    if (mfStunTimer <= 0.0f)
        EndAttack(false);
}

void ChargeAttack::ExitDizzy(uint32_t next)
{
    // EndAttack leads to kNoState, so the taunt is offered when the attack is over and not when
    // another state takes over.
    if (next == kNoState)
        Enemy().NotifyTauntOpportunity(kTauntOpportunityCharge);
}

void ChargeAttack::EnterBlinded(uint32_t)
{
    // When this ends, HandleAnimEnd puts in the blinded loop.
    Play(BlindedAnim, kChargeNotify, kfChargeBlend, 1.0f);
}

void ChargeAttack::ExitBlinded(uint32_t)
{
    FireSecondList(EnemySecondActionLists::kTrappedExitActions);
}

void ChargeAttack::EnterBreathless(uint32_t)
{
    // The loop has no end of its own that finishes the attack; the timer below does that.
    Play(BreathlessAnim, kChargeLoop, kfChargeBlend, 1.0f);
    mfBreathlessTimer = 0.0f;
}

void ChargeAttack::UpdateBreathless(float dt)
{
    mfBreathlessTimer += dt;
    // The limit is looked up on each update and not stored. When the field is missing it is 0, so
    // the first update with time elapsed ends the rest.
    if (mfBreathlessTimer > DifficultyFloat(kParamsBreathlessTime))
        EndAttack(false);
}
