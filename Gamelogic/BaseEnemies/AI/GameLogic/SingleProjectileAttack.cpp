/*
 * Runs an enemy's throw attack as a machine of two states: it waits until the enemy's bank shows a
 * range token or leave to attack, then throws until the throw cues run out or the target can no
 * longer be attacked. The ends of the animation cues carry the throw from start to loop to end,
 * while animation events, or a repeat timer during the loop, put a copy of the projectile in the
 * hand and launch it. The handle of that copy is kept only until launch, so the cleanup paths kill
 * just what never left the hand. The token is marked by a flag in the enemy's bank and goes back
 * to the manager when a throw is refused, left or deactivated.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/SingleProjectileAttack.h"

#include <cfloat>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/SimpleProjectileData.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"

namespace {

// How the throw takes over the combat cue.
constexpr uint32_t kThrowPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kThrowTransition = 2;
constexpr float kfThrowBlend = 0.25f;
constexpr uint32_t kThrowTransitionFlags = 3;
// The stand cue that a refused throw falls back to.
constexpr uint32_t kThrowStandFlags = AnimCueParams::kLoop;
constexpr float kfThrowStandBlend = 0.2f;
// The projectile's own cue at launch.
constexpr uint32_t kThrowProjectileCueFlags = AnimCueParams::kLoop;
// Flag of a cue-end record's follow-up: hold the last pose.
constexpr uint32_t kThrowFollowUpHold = AnimCueParams::kHold;
// How the enemy turns towards its target (radians, radians per second).
constexpr float kfThrowLookZoneLow = 2.5307274f;
// A full turn; together with the lower bound the zone spans about 145 to 360 degrees.
constexpr float kfThrowLookZoneHigh = 6.2831855f;
// Two full turns per second, so half a turn takes at least a quarter of a second.
constexpr float kfThrowLookSpeed = 12.566371f;
// The range token's list at the token manager.
constexpr uint32_t kThrowTokenList = 1;
// The line-of-fire check: no radius, the environment filter.
constexpr unsigned int kThrowClearanceFilter = 1;

const BXVector3 kThrowUp(0.0f, 1.0f, 0.0f);
// Front of the object held in the hand, and the launch direction when no usable one can be
// computed.
const BXVector3 kThrowFront(0.0f, 0.0f, 1.0f);

// Resolves the cue name stored in a block field to a resource handle. A missing name or resource
// API gives kNoResourceHandle, which the callers treat as "no such cue" rather than as an error.
ResourceHandle ThrowCue(const BaseArgs& block, uint32_t field)
{
    const uint32_t name = block.ReadField<uint32_t>(field, SingleProjectileAttack::kNoName);
    if (name == SingleProjectileAttack::kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

// Normalises v, but returns the fallback for a vector of almost no length, which has no direction
// to keep. So (3, 0, 4) becomes (0.6, 0, 0.8), while (0, 0, 0) yields the fallback. Comparing
// squares spares the root.
BXVector3 ThrowUnitOr(BXVector3 v, const BXVector3& fallback)
{
    if (v.SquaredLength() <= SingleProjectileAttack::kfMinLength * SingleProjectileAttack::kfMinLength)
        return fallback;
    v.Normalize();
    return v;
}

} // namespace

// Waiting needs only a step function. Throwing also has enter and exit functions, because it takes
// things (bank flag, held object, tingle) that must be undone on leaving. The projectile's
// animation helper is bound to no object until CreateProjectile makes a copy.
SingleProjectileAttack::SingleProjectileAttack(Enums::EnemyCombatModule_e kind)
    : AttackModule(kStateCount, kind, kLayerCount), mProjectileAnims(AnimTreeHelper::kNoId, kNoGameObjHandle)
{
    SetStateFn(kStateWait, static_cast<StepFn>(&SingleProjectileAttack::UpdateWait), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateThrow, static_cast<StepFn>(&SingleProjectileAttack::UpdateThrow),
               static_cast<TransitionFn>(&SingleProjectileAttack::EnterThrow),
               static_cast<TransitionFn>(&SingleProjectileAttack::ExitThrow), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

SingleProjectileAttack::~SingleProjectileAttack() = default;

AnimTreeHelper& SingleProjectileAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

// Registration on activation, the attackable check, the range limit and the tingle apply only when
// this holds; other targets skip them.
bool SingleProjectileAttack::IsTargetHero() const
{
    return Enemy().mAIBank.mhTarget == PlayerData::smPlayerInfo.mhHero;
}

// A missing projectile block reads as a cleared flag, so callers need no null check of their own.
bool SingleProjectileAttack::ReadFlag(uint32_t field) const
{
    return mpProjectileBlock != nullptr && mpProjectileBlock->ReadField<uint32_t>(field, 0) != 0;
}

// Reads 0 without a projectile block, the same value as for an absent field.
float SingleProjectileAttack::ReadFloat(uint32_t field) const
{
    return mpProjectileBlock != nullptr ? mpProjectileBlock->ReadField<float>(field, 0.0f) : 0.0f;
}

// --- Initialisation ----------------------------------------------------------------------

void SingleProjectileAttack::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    const BaseArgs* anims = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgAnimBlock, kNoName));
    // Each missing block ends the setup where it stands: without the animation block nothing is
    // set, and without the projectile block the cues are known but there is no template to copy.
    if (anims == nullptr)
        return;
    mpAnimBlock = anims;
    mhThrowStartCue = ThrowCue(*anims, kAnimThrowStart);
    mhThrowLoopCue = ThrowCue(*anims, kAnimThrowLoop);
    mhThrowEndCue = ThrowCue(*anims, kAnimThrowEnd);
    mhHeldTemplate =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, anims->ReadField<uint32_t>(kAnimHandObject, kNoName));
    const BaseArgs* projectile = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgProjectileBlock, kNoName));
    if (projectile == nullptr)
        return;
    mpProjectileBlock = projectile;
    mhProjectileTemplate =
        GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, projectile->ReadField<uint32_t>(kProjObject, kNoName));
    const BaseArgs* logicArgs =
        gpAPILogic != nullptr ? gpAPILogic->GetLogicInitArgs(mhProjectileTemplate, nullptr) : nullptr;
    // The type of the template's logic arguments decides this, not a parameter of the attack. It
    // switches the combat module to the token manager and makes ExitThrow clear the melee flag.
    if (logicArgs != nullptr && logicArgs->muiTypeId == kStunTemplateType) {
        Enemy().mCombat.mbUsesTokenManager = true;
        mbStunTemplate = true;
    }
    if (mhProjectileTemplate != kNoGameObjHandle) {
        muiHandBone = GLAPI3dObj::FindBoneIndexFromCRC(Enemy().mhSelf, nullptr,
                                                       projectile->ReadField<uint32_t>(kProjHandBone, kNoName));
        mhProjectileCue = ThrowCue(*projectile, kProjCue);
        mfLeadFactor = projectile->ReadField<float>(kProjLeadFactor, 0.0f);
        mbSkipValidation = projectile->ReadField<uint32_t>(kProjSkipValidation, 0) != 0;
    }
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kThrowUp);
    mLook.SetLookZone(kfThrowLookZoneLow, kfThrowLookZoneHigh);
    mLook.SetLookMaxSpeed(kfThrowLookSpeed, kfThrowLookSpeed);
}

// Play speed of the start cue. The block is read as raw bytes at the field's offset, so Covers
// must first confirm that the whole multi-value lies inside it; otherwise the speed is 1.
float SingleProjectileAttack::ThrowSpeed() const
{
    if (mpAnimBlock == nullptr || !mpAnimBlock->Covers(kAnimThrowSpeed, sizeof(GLArgMultiValue<float, 1>)))
        return 1.0f;
    const auto* values = reinterpret_cast<const GLArgMultiValue<float, 1>*>(
        reinterpret_cast<const uint8_t*>(mpAnimBlock) + kAnimThrowSpeed);
    return DDT::GetVar(*values, *mpAnimBlock, 1.0f);
}

// --- Activation ------------------------------------------------------------------------------

void SingleProjectileAttack::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    if (IsTargetHero()) {
        TokenManager::RegisterInfo info{&enemy.mEnemyBank, kThrowTokenList};
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRegister, &info, sizeof(info),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    mbRepeatActive = false;
    mbRestart = false;
    SetNextState(kStateWait, 0);
}

// Unregisters whatever the target is now, since it may have changed since Activate registered for
// the hero. The token goes back before the enemy leaves the list.
void SingleProjectileAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    GiveBackToken();
    KillProjectile();
    TokenManager::RegisterInfo info{&enemy.mEnemyBank, kThrowTokenList};
    ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgUnregister, &info, sizeof(info));
}

// Can be called repeatedly: the flag is cleared along with the first message, so the manager gets
// the token back once even when CompleteThrow, ExitThrow and Deactivate follow each other.
void SingleProjectileAttack::GiveBackToken()
{
    BaseEnemy& enemy = Enemy();
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) == 0)
        return;
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRangeTokenBack, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
}

// Only reaches a copy still in the hand, because LaunchProjectile clears the handle.
void SingleProjectileAttack::KillProjectile()
{
    if (mhProjectile == kNoGameObjHandle)
        return;
    GLAPIGameObj::Kill(mhProjectile, nullptr);
    mhProjectile = kNoGameObjHandle;
}

void SingleProjectileAttack::KillHeldObject()
{
    if (mhHeldObject == kNoGameObjHandle)
        return;
    // The object may have been killed elsewhere in the meantime; the handle is dropped either way.
    if (!GLAPIGameObj::IsKilled(mhHeldObject, nullptr))
        GLAPIGameObj::Kill(mhHeldObject, nullptr);
    mhHeldObject = kNoGameObjHandle;
}

// Looks at the next state, so movement is barred as soon as a throw is requested and not only once
// it has begun.
bool SingleProjectileAttack::CanNavigate()
{
    return GetNextState(0) == kStateWait;
}

// --- Waiting ---------------------------------------------------------------------------------

void SingleProjectileAttack::UpdateWait(float)
{
    // An unconfigured module has nothing to throw: it keeps waiting.
    if (!IsConfigured())
        return;
    const uint32_t flags = Enemy().mEnemyBank.muiStateFlags;
    // Either bit is enough: a token from the manager, or the bank's own permission, which needs no
    // token.
    if ((flags & (EnemyKnowledgeBank::kFlagHasToken | kBankMayAttack)) == 0)
        return;
    // A refusal hands the token back at once, so an enemy that cannot use it does not keep it.
    if (ValidateHeroAttackable())
        SetNextState(kStateThrow, 0);
    else
        CompleteThrow();
}

// Not a pure check. When the target is not attackable or the line of fire is blocked, it also
// requests the wait state and, during a throw, replaces the throw cue with the stand animation. A
// hero out of range only yields false, so the callers must react to the result themselves.
bool SingleProjectileAttack::ValidateHeroAttackable()
{
    BaseEnemy& enemy = Enemy();
    const bool hero = IsTargetHero();
    const bool allowed = (!hero || (PlayerData::smHeroCombatStateFlags & kHeroAttackable) != 0) &&
                         (enemy.mEnemyBank.muiStateFlags & kBankAttackForbidden) == 0;
    if (allowed && CombatUtil::CheckClearanceToTarget(enemy.mhSelf, enemy.mAIBank.mhTarget, enemy.mauiBones[0],
                                                      enemy.mAIBank.GetTargetCentralBone(), 0.0f, nullptr, 0,
                                                      kThrowClearanceFilter, true, false)) {
        if (!hero)
            return true;
        // The stored distance is the one to the hero, so the range limit is applied to the hero
        // alone.
        const BaseArgs* params = enemy.mCombat.GetParams();
        const float range = params != nullptr ? params->ReadField<float>(kCombatRangeLimit, FLT_MAX) : FLT_MAX;
        // Compares squares: a limit of 10 accepts squared distances up to 100. Without a limit,
        // FLT_MAX squared overflows to infinity and any finite distance passes.
        return enemy.mEnemyBank.mfDistanceToHeroSq <= range * range;
    }
    // While waiting there is no throw cue to replace, so the combat animation is left alone.
    if (GetCurrentState(0) == kStateThrow)
        CombatAnims().Play(EnemyCombatModule::kCombatCue, enemy.mCombat.GetCombatAnimation(), kThrowStandFlags,
                           kThrowTransition, kfThrowStandBlend, 0.0f, 1.0f, 1.0f, kThrowTransitionFlags);
    SetNextState(kStateWait, 0);
    return false;
}

void SingleProjectileAttack::CompleteThrow()
{
    GiveBackToken();
    KillProjectile();
}

// --- Throwing --------------------------------------------------------------------------------

void SingleProjectileAttack::EnterThrow(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    StopThinking();
    mbRestart = false;
    enemy.mEnemyBank.muiStateFlags |= kBankThrowing;
    if ((enemy.mEnemyBank.muiStateFlags & kBankAttackForbidden) != 0) {
        SetNextState(kStateWait, 0);
        return;
    }
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhThrowStartCue, kThrowPlayFlags, kThrowTransition, kfThrowBlend,
                       0.0f, ThrowSpeed(), 1.0f, kThrowTransitionFlags);
    if (mhHeldTemplate != kNoGameObjHandle) {
        const BXVector3 zero(0.0f, 0.0f, 0.0f);
        mhHeldObject = VFXUtil::SpawnObject(mhHeldTemplate, 0, &zero, &kThrowUp, &kThrowFront, enemy.mhSelf,
                                            muiHandBone, false, enemy.mhSelf);
    }
    StartTingle();
    // Loaded here, but it counts down only after the start cue has ended and repeats are active.
    mfRepeatTimer = ReadFloat(kProjRepeatDelay);
}

void SingleProjectileAttack::UpdateThrow(float dt)
{
    BaseEnemy& enemy = Enemy();
    if (ReadFlag(kProjAimAtTarget)) {
        mLook.SetLookPos(enemy.mAIBank.mvTargetPosition, kThrowUp);
        mLook.UpdateLook(dt, enemy.mhSelf, false, false);
    }
    // With a delay of 0.5 and steps of 0.2 the timer goes 0.3, 0.1, -0.1, fires on the third step
    // and starts again from 0.5; the overshoot is dropped. A delay of 0 fires on every update, and
    // a negative delay never fires.
    if (mbRepeatActive && mfRepeatTimer >= 0.0f) {
        mfRepeatTimer -= dt;
        if (mfRepeatTimer <= 0.0f) {
            float angle = 0.0f;
            // Goes through the message queue like a posted animation event, so MayAct is asked
            // again before anything is created.
            gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgCreateAndLaunch, &angle, sizeof(angle),
                                    ENGINE_STATE_CURRENT_PHASE);
            mfRepeatTimer = ReadFloat(kProjRepeatDelay);
        }
    }
    // Unless the projectile opts out, the target is checked on every update, so a throw breaks off
    // as soon as the target is covered or out of range.
    if (!mbSkipValidation && !ValidateHeroAttackable())
        SetNextState(kStateWait, 0);
}

// Runs for completed and broken-off throws alike, which is why the cleanup sits here and not in
// Finish. The helpers it calls do nothing when their object, token or effect is already gone.
void SingleProjectileAttack::ExitThrow(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    enemy.mEnemyBank.muiStateFlags &= ~kBankThrowing;
    StopTingle();
    GiveBackToken();
    KillProjectile();
    if (mbStunTemplate)
        enemy.mCombatBank.mbDoingMeleeAttack = 0;
    KillHeldObject();
}

// Ends the behaviour, then either marks a restart if the bank still allows attacking, or requests
// the wait state. In the first case no state change is requested here.
void SingleProjectileAttack::Finish()
{
    StartThinking();
    CompleteBehavior();
    if ((Enemy().mEnemyBank.muiStateFlags & kBankMayAttack) != 0)
        mbRestart = true;
    else
        SetNextState(kStateWait, 0);
}

// Advances the throw by writing the follow-up cue into the end record; true means the cue belonged
// to this attack. Cues left out of the data shorten the chain: without a loop the throw finishes
// after the start cue, without an end cue after the loop.
bool SingleProjectileAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // An empty cue must be turned away here, since it would equal any of the throw cues that is
    // not set.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    if (ended == mhThrowStartCue) {
        if (mhThrowLoopCue == kNoResourceHandle) {
            Finish();
            return true;
        }
        end->muiNextCue = mhThrowLoopCue;
        end->mfSpeed = 1.0f;
        if (mfLeadFactor > kfMinLength) {
            BUVector3 velocity(0.0f, 0.0f, 0.0f);
            if (gpAPIPhysic != nullptr)
                gpAPIPhysic->GetLinearVelocity(Enemy().mAIBank.mhTarget, nullptr, velocity);
            // The target's velocity is sampled once, at the end of the start cue, and AimPoint
            // adds the result later. A target moving at 6 along x with a factor of 0.5 is led by 3
            // along x.
            mvLeadOffset = BXVector3(velocity) * mfLeadFactor;
        }
        // Repeated launches belong to the loop cue: they are allowed from here until that cue ends
        // or an event stops them.
        mbRepeatActive = true;
        return true;
    }
    if (ended == mhThrowLoopCue) {
        mbRepeatActive = false;
        end->mfSpeed = 1.0f;
        if (mhThrowEndCue != kNoResourceHandle) {
            end->muiNextCue = mhThrowEndCue;
            end->muiFlags |= kThrowFollowUpHold;
            return true;
        }
        Finish();
        return true;
    }
    if (ended == mhThrowEndCue) {
        Enemy().NotifyTauntOpportunity(kTauntOpportunityThrow);
        Finish();
        return true;
    }
    return false;
}

// --- The projectile --------------------------------------------------------------------------

void SingleProjectileAttack::CreateProjectile()
{
    if (mhProjectileTemplate == kNoGameObjHandle)
        return;
    // A copy made earlier and never launched would stay in the hand.
    KillProjectile();
    BaseEnemy& enemy = Enemy();
    const GameObjHandle copy = GLAPIGameObj::Copy(mhProjectileTemplate, nullptr, nullptr, 0);
    if (copy == kNoGameObjHandle)
        return;
    mhProjectile = copy;
    // The copy is attached to the hand bone before it is activated, so it starts its life
    // following the hand.
    GLAPI3dObj::AddChild(enemy.mhSelf, nullptr, copy, nullptr, muiHandBone);
    GLAPIGameObj::Activate(copy, nullptr, GLAPIGameObj::kActivateOn);
    if (mhProjectileCue == kNoResourceHandle || gpAPIAnimation == nullptr || gpAPIResource == nullptr)
        return;
    gpAPIAnimation->TreeInitializeFromResourceID(
        copy, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kProjectileTree));
    // The helper is tied to one object, so it is made anew for each copy that has a cue to play.
    mProjectileAnims = AnimTreeHelper(kProjectileTree, copy);
}

// Picks the point to throw at: the stored target position if the projectile asks for it, else the
// target's central bone, else the centre of its bounding sphere. The lead is added to whichever
// was chosen.
BXVector3 SingleProjectileAttack::AimPoint() const
{
    const BaseEnemy& enemy = Enemy();
    const GameObjHandle target = enemy.mAIBank.mhTarget;
    BXVector3 point;
    if (ReadFlag(kProjAimAtPosition)) {
        point = enemy.mAIBank.mvTargetPosition;
    } else {
        const uint8_t bone = enemy.mAIBank.GetTargetCentralBone();
        if (bone != EnemyCombatModule::kNoBone) {
            GLAPI3dObj::BoneGetWorldPos(target, nullptr, bone, nullptr, nullptr, nullptr, &point);
        } else {
            BUVector3 centre(0.0f, 0.0f, 0.0f);
            float radius = 0.0f;
            if (gpAPI3dObj != nullptr)
                gpAPI3dObj->GetBSphere(target, nullptr, &centre, &radius);
            point = BXVector3(centre);
        }
    }
    if (mfLeadFactor > kfMinLength)
        point = point + mvLeadOffset;
    return point;
}

void SingleProjectileAttack::LaunchProjectile(float angle)
{
    // Does nothing once the throw is being left or when no copy is in the hand, so a late launch
    // event or message has no effect.
    if (GetNextState(0) != kStateThrow || mhProjectile == kNoGameObjHandle)
        return;
    BaseEnemy& enemy = Enemy();
    // Detached first, because the placement below is given in world space and the copy must no
    // longer follow the hand.
    GLAPIGameObj::LeaveParent(mhProjectile, nullptr);
    BXVector3 handX;
    BXVector3 hand;
    GLAPI3dObj::BoneGetWorldPos(enemy.mhSelf, nullptr, muiHandBone, &handX, nullptr, nullptr, &hand);
    BXVector3 direction;
    // An aimed throw goes from the hand to AimPoint and ignores the angle. Otherwise the hand
    // bone's x axis is flattened to the ground plane, which makes the throw level, and is then
    // turned about the vertical by the angle.
    if (ReadFlag(kProjAimAtTarget)) {
        direction = ThrowUnitOr(AimPoint() - hand, kThrowFront);
    } else {
        direction = ThrowUnitOr(BXVector3(handX.x, 0.0f, handX.z), kThrowFront);
        if (angle != 0.0f)
            direction.RotateY(angle);
    }
    const BUVector3 up = enemy.mAIBank.mvAxisY;
    const BUVector3 at = direction;
    const BUVector3 start = hand;
    GLAPIGameObj::SetPosAt(mhProjectile, nullptr, &up, &at, &start);
    if (mhProjectileCue != kNoResourceHandle)
        mProjectileAnims.Play(kProjectileSlot, mhProjectileCue, kThrowProjectileCueFlags, 0, 0.0f, 0.0f, 1.0f, 1.0f,
                              kThrowTransitionFlags);
    SimpleProjectileData launch;
    launch.mhShooter = enemy.mhSelf;
    launch.mAimPoint.Init(enemy.mAIBank.mhTarget, VFXUtil::kNoBone, nullptr, Enums::POSITIONOFFSET_BONE, nullptr);
    gpAPILogic->SendMessage(mhProjectile, nullptr, SimpleProjectileData::kMsgLaunchProjectile, &launch);
    if (ReadFlag(kProjNotifyOwner)) {
        GameObjHandle owner = enemy.mhSelf;
        gpAPILogic->SendMessage(mhProjectile, nullptr, kMsgProjectileOwner, &owner);
    }
    // Launched, the projectile lives on its own.
    mhProjectile = kNoGameObjHandle;
    // The object shown in the hand goes as the projectile leaves it, and the warning ends with the
    // launch rather than with the throw.
    KillHeldObject();
    StopTingle();
}

void SingleProjectileAttack::StartTingle()
{
    // One effect at a time: a running one is kept, so its handle is never overwritten and
    // StopTingle can still end it.
    if (muiTingle != kNoTingle || !IsTargetHero())
        return;
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
}

void SingleProjectileAttack::StopTingle()
{
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    muiTingle = kNoTingle;
}

// --- Messages and events ---------------------------------------------------------------------

uint32_t SingleProjectileAttack::HandleMessage(uint32_t id, void* data)
{
    return AttackModule::HandleMessage(id, data);
}

// Guards the creating messages, which can arrive after the situation has changed. Another module
// queued on the attack layer, or a throw on its way out, means no new projectile.
bool SingleProjectileAttack::MayAct() const
{
    const BaseObject* requested = Enemy().mCombat.GetNextModule(EnemyCombatModule::kLayerAttack);
    return (requested == nullptr || requested == this) && GetNextState(0) == kStateThrow;
}

uint8_t SingleProjectileAttack::AnswerTokenOffer() const
{
    return RunsUnderCombat() ? 1 : 0;
}

uint32_t SingleProjectileAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    // Needs no MayAct, since LaunchProjectile checks the state and the copy itself.
    case SimpleProjectileData::kMsgLaunchProjectile:
        LaunchProjectile(0.0f);
        return 1;
    // Reports the message as handled even when MayAct refuses, so a refused creation does not go
    // on to the base class.
    case kMsgCreate:
        if (MayAct())
            CreateProjectile();
        return 1;
    case kMsgCreateAndLaunch:
        if (MayAct()) {
            CreateProjectile();
            LaunchProjectile(data != nullptr ? *static_cast<const float*>(data) : 0.0f);
        }
        return 1;
    case TokenManager::kMsgOfferRangeToken:
        // The reply travels back through the message data as a single byte, 1 to accept the token
        // and 0 to decline.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = AnswerTokenOffer();
        return 1;
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}

// Turns the cues' events into projectile actions, directly when that is allowed at this moment and
// otherwise as messages to the enemy itself, which come back through HandleMessageWhenActive.
bool SingleProjectileAttack::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return false;
    const bool now = !ManagerMessaging::ShouldPost(false);
    const GameObjHandle self = Enemy().mhSelf;
    switch (event->muiId) {
    case kEventCreate:
        if (now)
            CreateProjectile();
        else
            gpAPILogic->PostMessage(self, nullptr, kMsgCreate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        return true;
    case kEventCreateAndLaunch:
        if (now) {
            // Creation has to come first, as LaunchProjectile returns without a copy in the hand.
            CreateProjectile();
            LaunchProjectile(0.0f);
        } else {
            float angle = skfLaunchOffset;
            gpAPILogic->PostMessage(self, nullptr, kMsgCreateAndLaunch, &angle, sizeof(angle),
                                    ENGINE_STATE_CURRENT_PHASE);
        }
        return true;
    case kEventLaunch:
        if (now)
            LaunchProjectile(0.0f);
        else
            gpAPILogic->PostMessage(self, nullptr, SimpleProjectileData::kMsgLaunchProjectile, nullptr, 0,
                                    ENGINE_STATE_CURRENT_PHASE);
        return true;
    case kEventStopRepeats:
        // Stops only the timed launches; the loop cue plays on and the throw still ends through
        // HandleAnimEnd.
        mbRepeatActive = false;
        return true;
    default:
        return false;
    }
}
