/*
 * Plays an enemy's reaction to a hit, turns it towards where the hit came from and raises an alarm
 * when the hit lands outside combat. The hit record has to be stored before Activate, which builds
 * the look from it; EnterHurt then reads its flags and attacker to choose the animation.
 * HandleAnimEnd sees that animation finish and either ends the hurt event or throws the ground
 * event. PlayAdditiveHurt uses the same record on a separate cue, so it can run beside another
 * reaction.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHurt.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AlertPointData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kAdditiveCue = 0x36D8AACA;
constexpr uint32_t kHurtPlayFlags = 0x10;
constexpr uint32_t kAdditivePlayFlags = 0;
constexpr uint8_t kAdditiveTransition = 1;
constexpr uint32_t kMoveByAnimModule = 0;
// Owners of these archetypes play the first hurt animation.
constexpr uint32_t kFirstHurtArchetypes[] = {10, 18};
constexpr float kfTinyLength = 1e-6f;
constexpr float kfPi = 3.14159265f;
constexpr float kfLookSpeedMin = 3.0f * kfPi;
constexpr float kfLookSpeedMax = 4.0f * kfPi;

// The table follows the order of Anim_e, so a new slot needs its kind at the same index. The kinds
// do not simply ascend: slot 0 is kind 65 and slot 1 is kind 64. The slot must be below
// ANIM_COUNT.
constexpr uint32_t AnimKind(uint8_t slot)
{
    constexpr uint32_t kKinds[EnemyHurt::ANIM_COUNT] = {65, 64, 67, 66, 68, 69, 185};
    return kKinds[slot];
}

} // namespace

void SetHitLook(MoveHelper& move, const HitData& hit)
{
    const BXVector3 up(0.0f, 1.0f, 0.0f);
    // A valid direction wins over a valid origin. It is negated to face the enemy back along the
    // blow: a hit along (0, 0, 1) gives a look along (0, 0, -1). With neither flag set no target
    // is written here, and Looks() keeps UpdateHurt from turning the enemy.
    if ((hit.flags & HitData::kFlagDirectionValid) != 0)
        move.SetLookAt(hit.direction * -1.0f, up);
    else if ((hit.flags & HitData::kFlagOriginValid) != 0)
        move.SetLookPos(hit.origin, up);
    move.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    move.SetLookAxis(up);
    move.SetLookMaxSpeed(kfLookSpeedMin, kfLookSpeedMax);
}

void SetMoveByAnimScale(const BaseEnemy& enemy, const BXVector3& scale)
{
    if (gpAPIPhysic == nullptr)
        return;
    // The current parameters are read first so that the module's other settings survive the write.
    const uint32_t module = enemy.mauiPhysicModules[kMoveByAnimModule];
    PSMoveByAnimationParams params;
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = BUVector3(scale.x, scale.y, scale.z);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

EnemyHurt::EnemyHurt() : BaseEnemyModule(1)
{
    std::fill(std::begin(mahHurtAnims), std::end(mahHurtAnims), kNoResourceHandle);
    SetStateFn(kStateHurt, static_cast<StepFn>(&EnemyHurt::UpdateHurt),
               static_cast<TransitionFn>(&EnemyHurt::EnterHurt), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyHurt::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the hurt reaction runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyHurt::InitAnimHandle()
{
    // Clearing first leaves a slot at kNoResourceHandle when the enemy has no animation of its
    // kind, which the play code tests for. If a kind is listed twice, the last one wins.
    std::fill(std::begin(mahHurtAnims), std::end(mahHurtAnims), kNoResourceHandle);
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        for (uint8_t slot = 0; slot < ANIM_COUNT; ++slot)
            if (AnimKind(slot) == kind)
                mahHurtAnims[slot] = anim;
    });
}

bool EnemyHurt::Looks() const
{
    return (mHit.flags & (HitData::kFlagOriginValid | HitData::kFlagDirectionValid)) != 0;
}

void EnemyHurt::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    if (mhMoveTarget == kNoGameObjHandle)
        mhMoveTarget = PlayerData::smPlayerInfo.mhHero;
    SetHitLook(mMove, mHit);
    SetNextState(kStateHurt, 0);
}

void EnemyHurt::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemy& enemy = Enemy();
    enemy.CatchEventEnd(BaseEnemy::EVENT_HURT);
    // Undoes the zero scale EnterHurt sets for hits that are not the hero's, which would otherwise
    // outlast the reaction.
    SetMoveByAnimScale(enemy, BXVector3(1.0f, 1.0f, 1.0f));
    BaseEnemyModule::Deactivate(data);
}

uint32_t EnemyHurt::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetHitData:
        if (data != nullptr)
            SetHitData(*static_cast<const HitData*>(data));
        return 1;
    case kMsgRestart:
        EnemyReactionUtil::RestartState(*this, kStateHurt, 0);
        return 1;
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}

void EnemyHurt::EnterHurt(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    if (muiHurtVO != kNoVO)
        VOManager::ScheduleVO(muiHurtVO, enemy.mhSelf, kVOPriority, kNoGameObjHandle, nullptr, nullptr, nullptr);

    // The ground flag outranks the archetype, so archetypes 10 and 18 also play the to-ground
    // animation when it is set. The choice decides how the reaction ends too, because
    // HandleAnimEnd tells the animations apart by handle.
    uint8_t slot = ANIM_HURT_SECOND;
    if ((mHit.flags & kHitEndsOnGround) != 0)
        slot = ANIM_HURT_TO_GROUND;
    else if (std::find(std::begin(kFirstHurtArchetypes), std::end(kFirstHurtArchetypes), enemy.GetArchetype()) !=
             std::end(kFirstHurtArchetypes))
        slot = ANIM_HURT_FIRST;

    // With a zero scale the animation does not displace the enemy; a hit by the hero keeps the
    // current scale.
    if (mHit.attacker != PlayerData::smPlayerInfo.mhHero)
        SetMoveByAnimScale(enemy, BXVector3(0.0f, 0.0f, 0.0f));

    if (mahHurtAnims[slot] != kNoResourceHandle) {
        AnimCuePlayParams params;
        params.muiFlags = kHurtPlayFlags;
        params.muiCue = mahHurtAnims[slot];
        AnimTreeHelper anim = enemy.mAnimHelper;
        anim.Play(kReactionCue, params);
    }

    // An enemy that is still scanning counts as surprised even with the attacking flag set.
    const bool inCombat = (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) != 0;
    if (!inCombat || enemy.muiCurrentEvent == BaseEnemy::EVENT_SCAN)
        HandleSneakAttack();
}

void EnemyHurt::UpdateHurt(float dt)
{
    if (Looks())
        mMove.UpdateLook(dt, kSelf, false, false);
}

void EnemyHurt::HandleSneakAttack()
{
    BaseEnemy& enemy = Enemy();
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAwareAlert;
    AlertPointData point;
    point.mucPointKind = AlertPointData::POINT_SNEAK_ATTACK;
    point.mhSource = kNoGameObjHandle;
    // The alarm points at the target's position, not at the place of the hit. The hero's comes
    // from the cached player transform, another object's from a query.
    if (mhMoveTarget == PlayerData::smPlayerInfo.mhHero || mhMoveTarget == kNoGameObjHandle) {
        point.mvPosition = PlayerData::smHeroPos.GetTranslation();
    } else {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(mhMoveTarget, nullptr, nullptr, nullptr, nullptr, &position);
        point.mvPosition = BXVector3(position);
    }
    EnemyReactionUtil::BroadcastToSquads(enemy, AlertPointData::kMsgAlertPoint, enemy.mhSelf, &point);
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, AlertPointData::kMsgAlertPoint, &point);
    enemy.mWakeUp.mfWakeUpDelay = kfWakeUpDelay;
    // Kept pending behind a running reaction, so that the enemy wakes up
    // once the hurt is over.
    enemy.ThrowEvent(BaseEnemy::EVENT_WAKE_UP, true);
}

bool EnemyHurt::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Empty slots also hold kNoResourceHandle, so without this test an end message with no cue
    // would match one of them and end the reaction.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return true;
    if (data->muiCue == mahHurtAnims[ANIM_HURT_FIRST] || data->muiCue == mahHurtAnims[ANIM_HURT_SECOND]) {
        const uint8_t event = BaseEnemy::EVENT_HURT;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgEventEnd, &event, sizeof(event), ENGINE_STATE_CURRENT_PHASE);
    } else if (data->muiCue == mahHurtAnims[ANIM_HURT_TO_GROUND]) {
        Enemy().ThrowEvent(BaseEnemy::EVENT_GROUND_VULNERABLE, false);
    }
    return true;
}

bool EnemyHurt::HandleAnimEvent(AnimEvent_MsgData* data)
{
    return data != nullptr && data->muiId == kAnimEventIgnored;
}

// Compares the hit's offset along the facing with that along the right axis; the larger picks the
// slot. For an enemy at the origin facing (0, 0, 1) with right (1, 0, 0), a hit at (3, 0, 4) gives
// f = 0.8 and r = 0.6, so the front flinch; (-4, 0, 3) gives f = 0.6 and r = -0.8, so the left
// one. A tie goes to front or back.
uint8_t EnemyHurt::ChooseWantedAdditiveHurtAnim(const BXVector3& position, const BXVector3& forward,
                                                const BXVector3& right, const BXVector3& hitPosition)
{
    BXVector3 d = hitPosition - position;
    const float length = std::sqrt(d * d);
    // A hit at the enemy's own position has no direction; world +Z replaces it and avoids a
    // division by zero.
    d = length < kfTinyLength ? BXVector3(0.0f, 0.0f, 1.0f) : d * (1.0f / length);
    const float f = d * forward;
    const float r = d * right;
    const uint8_t frontBack = f < 0.0f ? ANIM_ADDITIVE_BACK : ANIM_ADDITIVE_FRONT;
    const uint8_t side = r < 0.0f ? ANIM_ADDITIVE_LEFT : ANIM_ADDITIVE_RIGHT;
    return std::fabs(f) < std::fabs(r) ? side : frontBack;
}

void EnemyHurt::PlayAdditiveHurt()
{
    BaseEnemy& enemy = Enemy();
    AnimTreeHelper anim = enemy.mAnimHelper;
    // A flinch that is still playing is left to finish, so rapid hits do not restart it.
    if (anim.GetPlaying(kAdditiveCue) != kNoResourceHandle)
        return;
    BUVector3 right(1.0f, 0.0f, 0.0f);
    BUVector3 forward(0.0f, 0.0f, 1.0f);
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(enemy.mhSelf, nullptr, &right, nullptr, &forward, &position);
    mucLastAdditive =
        ChooseWantedAdditiveHurtAnim(BXVector3(position), BXVector3(forward), BXVector3(right), mHit.origin);
    if (mahHurtAnims[mucLastAdditive] == kNoResourceHandle)
        return;
    AnimCuePlayParams params;
    params.muiFlags = kAdditivePlayFlags;
    params.muiCue = mahHurtAnims[mucLastAdditive];
    params.mucTransition = kAdditiveTransition;
    anim.Play(kAdditiveCue, params);
}
