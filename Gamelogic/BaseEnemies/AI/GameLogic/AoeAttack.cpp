/*
 * Runs one area attack from its animation to its blast. InitData resolves the parameter blocks
 * when the tree is built; Activate halts the combat tree and enters the single state, whose step
 * turns the enemy while the animation plays. The rest is driven by the animation: its events set
 * off the blast or the hero's knock, and its end completes the leaf and restarts the tree.
 * Deactivate cleans up after a normal end and an interruption alike, using mbBlastDone to tell
 * whether the blast came.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/AoeAttack.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"

namespace {

// How the area animation takes over the combat cue.
constexpr uint32_t kAoePlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kAoeTransition = 0;
constexpr uint32_t kAoeTransitionFlags = 3;
// How the enemy turns towards its target (radians, radians per second).
constexpr float kfAoeLookZoneLow = 2.5307274f;
// A full turn; the lower bound above is 145 degrees.
constexpr float kfAoeLookZoneHigh = 6.2831855f;
// Four pi, two full turns per second: at this speed a half turn takes a quarter of a second.
constexpr float kfAoeLookSpeed = 12.566371f;
// The target's velocity is never taken longer than this.
constexpr float kfAoeMaxLead = 1.0f;

const BXVector3 kAoeUp(0.0f, 1.0f, 0.0f);

// Flags are stored as whole 32-bit words; the default of 0 makes an absent one read as off.
bool AoeFlag(const BaseArgs& block, uint32_t field)
{
    return block.ReadField<uint32_t>(field, 0) != 0;
}

} // namespace

AoeAttack::AoeAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    // The base sets this only for the area attack kind; setting it here makes it hold whatever
    // kind is passed in.
    mbRestart = true;
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kAoeUp);
    mLook.SetLookZone(kfAoeLookZoneLow, kfAoeLookZoneHigh);
    mLook.SetLookMaxSpeed(kfAoeLookSpeed, kfAoeLookSpeed);
    // The state has a step and an enter function but no exit function, so what EnterAoe starts is
    // undone in Deactivate.
    SetStateFn(kStateAoe, static_cast<StepFn>(&AoeAttack::UpdateAoe), static_cast<TransitionFn>(&AoeAttack::EnterAoe),
               nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

AoeAttack::~AoeAttack() = default;

AnimTreeHelper& AoeAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

// Each failed lookup ends the reading and leaves the remaining members at their defaults. Without
// the animation block or the parameter block mpHitRecord stays null, and Activate then skips the
// attack.
void AoeAttack::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    const BaseArgs* anim = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgAnimId, kNoName));
    if (anim == nullptr)
        return;
    const uint32_t animName = anim->ReadField<uint32_t>(kAnimName, kNoName);
    if (animName != kNoName && gpAPIResource != nullptr)
        mhAoeAnim = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, animName);
    const BaseArgs* params = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgParamsId, kNoName));
    if (params == nullptr)
        return;
    mfRadius = params->ReadField<float>(kParamsRadius, 0.0f);
    mbBlockedByWalls = AoeFlag(*params, kParamsBlockedByWalls);
    const BaseArgs* hit = LevelUtil::FindBlock(params->ReadField<uint32_t>(kParamsHitId, kNoName));
    // Turning, syncing and the tingle switch are read only along with a hit record, since Activate
    // refuses to run without one.
    if (hit != nullptr) {
        mpHitRecord = hit;
        mbTurnToTarget = AoeFlag(*params, kParamsTurnToTarget);
        mbSyncDuringAoe = AoeFlag(*params, kParamsSyncDuringAoe);
        mbSyncAfterBlast = AoeFlag(*params, kParamsSyncAfterBlast);
        mbNoTingle = AoeFlag(*params, kParamsNoTingle);
    }
    mpActions = LevelUtil::FindBlock(args->ReadField<uint32_t>(kArgActionsId, kNoName));
}

void AoeAttack::Activate(LogicModuleEnabled_MsgData&)
{
    // Without a hit record there is no attack: the leaf succeeds at once
    // instead of leaving the tree stopped for the rest of the fight.
    if (mpHitRecord == nullptr) {
        // The tree has not been stopped on this path, so it can pick the completion up at its next
        // run.
        CompleteBehavior();
        return;
    }
    // Paired with StartThinking in HandleAnimEnd.
    StopThinking();
    mbBlastDone = false;
    SetNextState(kStateAoe, 0);
}

void AoeAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    StopTingle();
    enemy.mCombatBank.mbCanUseSpecial = 0;
    enemy.SetForceSync(false);
    // The build-up end actions normally fire with the blast. An attack interrupted before it fires
    // them here, so whatever the build-up started still gets its end.
    if (!mbBlastDone)
        ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackBuildUpEndActions);
    FireOwnList(kActionsEnd);
}

void AoeAttack::FireOwnList(uint32_t field) const
{
    if (mpActions != nullptr)
        ManagerMessaging::FireActionList(mpActions, field);
}

void AoeAttack::EnterAoe(uint32_t)
{
    if (!mbNoTingle)
        StartTingle();
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhAoeAnim, kAoePlayFlags, kAoeTransition, 0.0f, 0.0f, 1.0f, 1.0f,
                       kAoeTransitionFlags);
    FireOwnList(kActionsStart);
    if (mbSyncDuringAoe)
        Enemy().SetForceSync(true);
}

BXVector3 AoeAttack::LookPoint() const
{
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    BUVector3 velocity(0.0f, 0.0f, 0.0f);
    // Without the physics interface the velocity stays zero and the enemy looks straight at the
    // target.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetLinearVelocity(bank.mhTarget, nullptr, velocity);
    BXVector3 lead(velocity.x, 0.0f, velocity.z);
    // Longer leads are shortened to one unit and keep their direction: a velocity of (3, 2, 4)
    // gives (3, 0, 4), then (0.6, 0, 0.8). A lead of (0.3, 0, 0.4) has length 0.5 and is used as
    // it is.
    if (lead.SquaredLength() > kfAoeMaxLead * kfAoeMaxLead)
        lead.SetLength(kfAoeMaxLead);
    // Taking the enemy's own height keeps the look direction level, so the enemy does not tilt
    // towards a target above or below it.
    return BXVector3(bank.mvTargetPosition.x + lead.x, bank.mvPosition.y, bank.mvTargetPosition.z + lead.z);
}

void AoeAttack::UpdateAoe(float dt)
{
    if (!mbTurnToTarget)
        return;
    mLook.SetLookPos(LookPoint(), kAoeUp);
    mLook.UpdateLook(dt, Enemy().mhSelf, false, false);
}

void AoeAttack::StartTingle()
{
    // A second start would overwrite the handle of the running effect, which could then no longer
    // be stopped. The effect warns the hero, so other targets get none.
    if (muiTingle != kNoTingle || Enemy().mAIBank.mhTarget != PlayerData::smPlayerInfo.mhHero)
        return;
    muiTingle = ArkelSenseTingle::ActivateFX(Enums::ARKELSENSETINGLE_STEADY, false, Enums::ARKELSENSETINGLECOLOR_1);
}

void AoeAttack::StopTingle()
{
    // Makes repeated calls harmless: the blast stops the effect, and Deactivate calls this again.
    if (muiTingle == kNoTingle)
        return;
    ArkelSenseTingle::DeactivateFX(muiTingle);
    muiTingle = kNoTingle;
}

void AoeAttack::DoAoeBlast()
{
    BaseEnemy& enemy = Enemy();
    StopTingle();
    HitDamageData damage;
    if (mpHitRecord != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitRecord));
    BXMatrix4 body;
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetPhysicTransform(enemy.mhSelf, nullptr, body);
    AoeDataIn request{};
    request.mCast.tag = kBlastCastTag;
    request.mCast.size = sizeof(request.mCast);
    request.mCast.requester = enemy.mhSelf;
    request.mCast.centre = body.GetTranslation();
    request.mCast.radius = mfRadius;
    request.mCast.objectMask = kBlastMask;
    request.mCast.ignoredObject = kNoGameObjHandle;
    // The owner is always asked; the wall flag is added only when the parameter block wants walls
    // to block the blast.
    request.muiAreaFlags = AoeDataIn::kFlagAskOwner | (mbBlockedByWalls ? AoeDataIn::kFlagWallsBlock : 0u);
    request.muiSkippedGroupId = AoeDataIn::kNoSkippedGroup;
    request.mHit.muiType = damage.type;
    // Minimum and maximum are the same value, so the damage does not vary.
    request.mHit.miMinDamage = damage.damage;
    request.mHit.miMaxDamage = damage.damage;
    request.mHit.muiHitFlags = damage.setting3 ? kBlastHitKindMoving : kBlastHitKind;
    request.mHit.mhAttacker = enemy.mhSelf;
    request.mHit.mhSource = enemy.mhSelf;
    AoeManager::ExecuteAoe(request);
    // Keeps Deactivate from firing the build-up end actions a second time.
    mbBlastDone = true;
    ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackBuildUpEndActions);
}

void AoeAttack::KnockHero()
{
    // Either of the two bits in 0x180 is enough to let the hit through.
    if ((PlayerData::smuiHeroStateFlags & kHeroStatesKnocked) == 0)
        return;
    BaseEnemy& enemy = Enemy();
    HitDamageData damage;
    if (mpHitRecord != nullptr)
        damage.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*mpHitRecord));
    HitData hit;
    hit.type = damage.type;
    hit.element = damage.element;
    hit.setting1 = damage.setting1;
    hit.setting2 = kfKnockScale;
    hit.damage = 0;
    hit.flags = 0;
    hit.attacker = enemy.mhSelf;
    hit.source = kNoGameObjHandle;
    hit.origin = enemy.mAIBank.mvPosition;
    hit.direction = BXVector3(0.0f, 0.0f, 0.0f);
    HitData::PostHit(PlayerData::smPlayerInfo.mhHero, hit);
}

bool AoeAttack::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return false;
    switch (event->muiId) {
    case kEventBlast:
        DoAoeBlast();
        // Replaces the setting made by EnterAoe: a sync forced during the animation ends at the
        // blast unless mbSyncAfterBlast keeps it.
        Enemy().SetForceSync(mbSyncAfterBlast);
        return true;
    case kEventHeroKnock:
        KnockHero();
        return true;
    default:
        return false;
    }
}

bool AoeAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Ends of other cues are left to other handlers. The test for no handle keeps an attack
    // without an animation from matching an empty cue.
    if (end == nullptr || mhAoeAnim == kNoResourceHandle || end->muiCue != mhAoeAnim)
        return false;
    BaseEnemy& enemy = Enemy();
    enemy.mCombatBank.mbCanUseSpecial = 0;
    // Completion is set before the tree is restarted, so the forced update already finds the leaf
    // finished.
    CompleteBehavior();
    StartThinking();
    enemy.SetForceSync(false);
    return true;
}
