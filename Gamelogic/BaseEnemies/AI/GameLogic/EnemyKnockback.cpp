/*
 * Throws an enemy back through three chained animations. EnterKnockback starts the first with a
 * random movement scale and marks the enemy airborne; when it ends, HandleAnimEnd starts the
 * flight. During the flight CheckLanding polls the ground flag and starts the landing, whose end
 * makes the enemy targetable again or, at zero health, a ragdoll. A web hit can cut this short
 * when WebToWall receives a collision with a wall. The hit record must be stored before Activate,
 * and Deactivate restores posture and targeting even if the sequence was interrupted.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyKnockback.h"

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
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHurt.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/Helper/WebEnemyHelper.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kBlender = 0xE2678CEA;
constexpr unsigned int kBlenderMoveChildren = 0x200;
constexpr unsigned int kBlenderUpdateChildren = 2;
constexpr uint32_t kKnockbackPlayFlags = 0x200018;
constexpr uint8_t kKnockbackTransition = 2;
constexpr float kfKnockbackBlend = 0.25f;
constexpr uint32_t kFlightPlayFlags = 1;
constexpr uint32_t kLandingPlayFlags = 0x18;
// Physics context bit: the body follows its animation.
constexpr unsigned int kContextMoveByAnim = 0x1;
// The bone the web-on-wall effect is placed from.
constexpr uint32_t kWebbedEffectBone = 0;
constexpr float kfDrawMax = 32767.0f;
constexpr float kfTinyLength = 1e-6f;
constexpr uint32_t kAnimKinds[EnemyKnockback::ANIM_COUNT] = {61, 62, 63};

// Returns the fallback for a vector too short to give a direction, which avoids dividing by zero.
BXVector3 Normalised(const BXVector3& v, const BXVector3& fallback)
{
    const float length = std::sqrt(v * v);
    return length < kfTinyLength ? fallback : v * (1.0f / length);
}

} // namespace

EnemyKnockback::EnemyKnockback() : BaseEnemyModule(1)
{
    std::fill(std::begin(mahKnockbackAnims), std::end(mahKnockbackAnims), kNoResourceHandle);
    SetStateFn(kStateKnockback, static_cast<StepFn>(&EnemyKnockback::UpdateKnockback),
               static_cast<TransitionFn>(&EnemyKnockback::EnterKnockback),
               static_cast<TransitionFn>(&EnemyKnockback::ExitKnockback), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyKnockback::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the knock-back runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyKnockback::InitAnimHandle()
{
    // Slots left at kNoResourceHandle make the later steps skip that animation.
    std::fill(std::begin(mahKnockbackAnims), std::end(mahKnockbackAnims), kNoResourceHandle);
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        for (uint8_t slot = 0; slot < ANIM_COUNT; ++slot)
            if (kAnimKinds[slot] == kind)
                mahKnockbackAnims[slot] = anim;
    });
}

// Dividing a draw by 32767 turns it into a fraction: a = 0 gives a horizontal scale of 0.8, a =
// 32767 gives 1.0, and b = 16384 gives a vertical scale of about 1.5. x and z share one draw, so
// the throw keeps its horizontal direction. Swapping the two draws would change the result for a
// given generator state.
BXVector3 EnemyKnockback::DrawMoveScale()
{
    const float a = static_cast<float>(MathUtil::smRandGen.Rand());
    const float b = static_cast<float>(MathUtil::smRandGen.Rand());
    const float horizontal = kfHorizontalScaleMin + kfHorizontalScaleRange * a / kfDrawMax;
    return BXVector3(horizontal, kfVerticalScaleMin + kfVerticalScaleRange * b / kfDrawMax, horizontal);
}

void EnemyKnockback::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    // The enemy stops being a target for combat and for webs while it is thrown; BecomeTargetable
    // reverses both steps.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                CombatTableManager::kMsgNotTargetable, &enemy.mhSelf, sizeof(enemy.mhSelf),
                                ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    SetHitLook(mMove, mHit);
    SetNextState(kStateKnockback, 0);
    enemy.mWebStun.FreeEnemyFromWebStun();
}

// Runs when a living enemy finishes its landing animation and again from Deactivate, so that an
// interrupted knock-back also gives the enemy back as a target and closes its event.
void EnemyKnockback::BecomeTargetable()
{
    BaseEnemy& enemy = Enemy();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgTargetable,
                                &enemy.mhSelf, sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::RegisterTarget(enemy.mhSelf);
    enemy.CatchEventEnd(BaseEnemy::EVENT_KNOCKBACK);
}

void EnemyKnockback::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // Sets the body upright with just the horizontal part of its facing and stops its rotation. A
    // forward of (0.6, 0.8, 0) becomes (1, 0, 0); one pointing straight up has no horizontal part
    // and falls back to +Z.
    BUVector3 forward(0.0f, 0.0f, 1.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, &forward, nullptr);
    const BXVector3 flat = Normalised(BXVector3(forward.x, 0.0f, forward.z), BXVector3(0.0f, 0.0f, 1.0f));
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at(flat.x, flat.y, flat.z);
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, nullptr);
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetAngularVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    BecomeTargetable();
    BaseEnemyModule::Deactivate(data);
}

uint32_t EnemyKnockback::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetHitData:
        if (data != nullptr)
            SetHitData(*static_cast<const HitData*>(data));
        return 1;
    case EnvironmentCollision_MsgData::kMsgId:
        if (data != nullptr)
            WebToWall(*static_cast<const EnvironmentCollision_MsgData*>(data));
        return 1;
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}

// The two ground flags change together, so one is set and the other clear. The on-ground flag has
// to be cleared at the start because CheckLanding takes its return as the landing signal.
void EnemyKnockback::SetAirborne(bool airborne)
{
    BaseEnemy& enemy = Enemy();
    uint32_t& flags = enemy.mEnemyBank.muiStateFlags;
    if (airborne) {
        flags = (flags | EnemyKnowledgeBank::kFlagGroundDetection) & ~EnemyKnowledgeBank::kFlagOnGround;
        enemy.mEnemyBank.mfHeightAboveGround = kfAirborneGroundDistance;
    } else {
        flags = (flags | EnemyKnowledgeBank::kFlagOnGround) & ~EnemyKnowledgeBank::kFlagGroundDetection;
        enemy.mEnemyBank.mfHeightAboveGround = 0.0f;
    }
}

void EnemyKnockback::EnterKnockback(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    enemy.FlagAwareOfHero();

    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, nullptr, nullptr, &position);
    // The wanted facing is against the hit, so an animation that moves backward carries the enemy
    // along it. A hit along (1, 0, 0) gives (-1, 0, 0); a zero direction ends up as (0, 0, -1).
    BXMatrix3 orientation;
    orientation.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f),
                                  Normalised(mHit.direction, BXVector3(0.0f, 0.0f, 1.0f)) * -1.0f);

    AnimTreeHelper anim = enemy.mAnimHelper;
    if (gpAPIAnimation != nullptr) {
        BlenderGetParams blender;
        blender.muiTree = anim.GetTree();
        blender.muiNameCRC = kBlender;
        gpAPIAnimation->BlenderSetMoveChildren(kSelf, nullptr, blender, kBlenderMoveChildren);
        gpAPIAnimation->BlenderSetUpdateChildren(kSelf, nullptr, blender, kBlenderUpdateChildren);
    }

    if (mahKnockbackAnims[ANIM_KNOCKBACK] != kNoResourceHandle) {
        AnimCuePlayParams params;
        params.muiFlags = kKnockbackPlayFlags;
        params.muiCue = mahKnockbackAnims[ANIM_KNOCKBACK];
        params.mucTransition = kKnockbackTransition;
        params.mfTransitionTime = kfKnockbackBlend;
        anim.PlayAndMove(kReactionCue, params, BXVector3(position), orientation, false, nullptr, 0);
    }

    SetMoveByAnimScale(enemy, DrawMoveScale());
    SetAirborne(true);
}

void EnemyKnockback::CheckLanding()
{
    BaseEnemy& enemy = Enemy();
    AnimTreeHelper anim = enemy.mAnimHelper;
    // The ground flag counts just while the flight animation plays, so contact with the ground
    // during the first animation does not start the landing.
    const bool flying = mahKnockbackAnims[ANIM_FLIGHT] != kNoResourceHandle &&
                        anim.GetPlaying(kReactionCue) == mahKnockbackAnims[ANIM_FLIGHT];
    if (!flying || (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagOnGround) == 0)
        return;
    // Lets the body follow its animation again, which HandleAnimEnd had switched off for the
    // flight.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) | kContextMoveByAnim);
    if (mahKnockbackAnims[ANIM_LANDING] != kNoResourceHandle) {
        AnimCuePlayParams params;
        params.muiFlags = kLandingPlayFlags;
        params.muiCue = mahKnockbackAnims[ANIM_LANDING];
        anim.Play(kReactionCue, params);
    }
    // Leaving the state ends the polling; HandleAnimEnd completes the reaction once the landing
    // animation is over.
    SetNextState(kNoState, 0);
    SetAirborne(false);
}

void EnemyKnockback::UpdateKnockback(float dt)
{
    CheckLanding();
    if ((mHit.flags & (HitData::kFlagOriginValid | HitData::kFlagDirectionValid)) != 0)
        mMove.UpdateLook(dt, kSelf, false, false);
}

// Covers leaving the state by a route other than a landing; after CheckLanding it repeats the same
// writes without further effect.
void EnemyKnockback::ExitKnockback(uint32_t)
{
    SetAirborne(false);
}

bool EnemyKnockback::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    if (data == nullptr)
        return true;
    BaseEnemy& enemy = Enemy();
    // The second test keeps a message without a cue from matching an empty slot. From here the
    // body no longer follows its animation, until CheckLanding sets the context bit again.
    if (data->muiCue == mahKnockbackAnims[ANIM_KNOCKBACK] && data->muiCue != kNoResourceHandle) {
        if (gpAPIPhysic != nullptr)
            gpAPIPhysic->SetContext(kSelf, nullptr, gpAPIPhysic->GetContext(kSelf, nullptr) & ~kContextMoveByAnim);
        if (mahKnockbackAnims[ANIM_FLIGHT] != kNoResourceHandle) {
            AnimCuePlayParams params;
            params.muiFlags = kFlightPlayFlags;
            params.muiCue = mahKnockbackAnims[ANIM_FLIGHT];
            AnimTreeHelper anim = enemy.mAnimHelper;
            anim.Play(kReactionCue, params);
        }
    } else if (data->muiCue == mahKnockbackAnims[ANIM_LANDING] && data->muiCue != kNoResourceHandle) {
        // Death is settled after the landing, so an enemy with no health left still plays the
        // whole throw before it turns into a ragdoll.
        if (enemy.mHealth.muiCurrent == 0) {
            enemy.GiveDeathXP();
            enemy.TriggerGenericRagdoll();
        } else {
            BecomeTargetable();
        }
    }
    return true;
}

bool EnemyKnockback::HandleAnimEvent(AnimEvent_MsgData* data)
{
    return data != nullptr && std::find(std::begin(kAnimEventsIgnored), std::end(kAnimEventsIgnored), data->muiId) !=
                                  std::end(kAnimEventsIgnored);
}

void EnemyKnockback::WebToWall(const EnvironmentCollision_MsgData& collision)
{
    // For a unit normal, y is 1 on a floor and 0 on a vertical wall, so the limit of 0.1 admits
    // walls leaning back by up to about 6 degrees; at 10 degrees y is about 0.17 and the enemy is
    // not glued. Surfaces facing downward have a negative y and pass too.
    if (mHit.element != kWebElement || collision.mvNormal.y > kfWallNormalMaxY)
        return;
    BaseEnemy& enemy = Enemy();
    WebbedWallObjectData record;
    WebEnemyHelper::FillWebbedEffectData(record, enemy.mauiBones[kWebbedEffectBone], &collision.mvPoint,
                                         &collision.mvNormal);
    enemy.GiveDeathXP();
    // Being glued to the wall kills the enemy whatever health it had left.
    enemy.mHealth.muiCurrent = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgWebbedToWall, &record);
    enemy.TriggerGenericRagdoll();
}
