/*
 * Takes a dying enemy out of the fight and removes its body later. Activate does the bookkeeping
 * at once: it gives up the token, combat slot and registrations, then requests the one state.
 * EnterDead fires the death actions, tells the spawner and either frees the cocoon or starts the
 * dead timer. UpdateDead then waits for the timer, the weapons and visibility before it kills the
 * object. muiDeadTimer links these steps: kNoTimer means there is nothing to wait for, whether the
 * timer has fired or was never started.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDeath.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/Spawner/EnemiesSpawner.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "Gamelogic/BaseGameplay/EmotionSystem/PlayerManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The reaction layer of the enemy's animation tree.
constexpr uint32_t kDeathReactionCue = 0x4E7D63B4;
// The physics flag of the cocoon's own body.
constexpr unsigned int kDeathCocoonPhysicFlag = 2;

} // namespace

EnemyDeath::EnemyDeath() : BaseEnemyModule(1)
{
    SetStateFn(kStateDead, static_cast<StepFn>(&EnemyDeath::UpdateDead),
               static_cast<TransitionFn>(&EnemyDeath::EnterDead), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

EnemyDeath::~EnemyDeath()
{
    // A timer still pending is cancelled here. Once it has fired, HandleMessageWhenActive has put
    // the id back to kNoTimer.
    if (muiDeadTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiDeadTimer);
}

BaseEnemy& EnemyDeath::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the death runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

// Hands the attack token back at most once: the flag is cleared before the message goes out, so a
// second call returns early.
void EnemyDeath::GiveTokenBack()
{
    BaseEnemy& enemy = Enemy();
    uint32_t& flags = enemy.mEnemyBank.muiStateFlags;
    if ((flags & EnemyKnowledgeBank::kFlagHasToken) == 0)
        return;
    flags &= ~EnemyKnowledgeBank::kFlagHasToken;
    // kFlagRangedToken is a separate bit that survives the clearing above, so it can still tell
    // which kind of token goes back.
    const uint32_t id =
        (flags & kFlagRangedToken) != 0 ? TokenManager::kMsgRangeTokenBack : TokenManager::kMsgMeleeTokenBack;
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, id, &enemy.mhSelf, sizeof(enemy.mhSelf),
                            ENGINE_STATE_CURRENT_PHASE);
}

// The state change is requested last, so that EnterDead finds the enemy already marked dead and
// out of the registries.
void EnemyDeath::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    PlayerManager::LogEvent(PlayerManager::EVENTTYPE_5, nullptr);
    gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgEnemyCountDecreasing, nullptr);
    enemy.mEnemyBank.muiStateFlags |= kFlagDead;
    // With mbKeepReactionAnim set, a reaction that is playing runs on into death.
    if (!mbKeepReactionAnim && gpAPIAnimation != nullptr) {
        AnimCueGetParams cue = enemy.mAnimHelper.GetCueQuery();
        cue.muiNameCRC = kDeathReactionCue;
        gpAPIAnimation->AnimCueStop(enemy.mAnimHelper.GetObject(), nullptr, cue);
    }
    GiveTokenBack();
    enemy.mEnemyBank.muiStateFlags &= ~kFlagInCombat;
    CombatSlotManager::UnregisterEnemy(enemy.mEnemyBank);
    WebshotTargetModule::UnregisterTarget(enemy.mhSelf);
    if (!gpAPILogic->IsInDestructor() && enemy.mhSpawner != kNoGameObjHandle &&
        GLAPIGameObj::IsActive(enemy.mhSpawner, nullptr)) {
        uint32_t health = 0;
        gpAPILogic->SendMessage(enemy.mhSpawner, nullptr, BaseEnemy::kMsgAskHealth, &health);
    }
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgUnregister,
                                 &enemy.mhSelf, sizeof(enemy.mhSelf), false);
    const BaseArgs* args = enemy.GetArgs();
    // Without arguments the side reads as kNoSide, and for anything but the two fighting sides no
    // message is posted.
    const uint32_t side =
        args != nullptr ? args->ReadField<uint32_t>(BaseEnemy::kArgSide, BaseEnemy::kNoSide) : BaseEnemy::kNoSide;
    if (side == BaseEnemy::kSideFirst || side == BaseEnemy::kSideSecond) {
        const ThreeWayFightManager::Fighter_MsgData fighter{enemy.mhSelf, side};
        gpAPILogic->PostMessage(ThreeWayFightManager::smhThreeWayFight, nullptr, ThreeWayFightManager::kMsgUnregister,
                                &fighter, sizeof(fighter), ENGINE_STATE_CURRENT_PHASE);
    }
    // This comes back to HandleMessageWhenActive below, which leaves the avoidance and squad
    // registries.
    gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgLeaveRegistries, nullptr);
    SetNextState(kStateDead, 0);
}

void EnemyDeath::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemyModule::Deactivate(data);
}

uint32_t EnemyDeath::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgLeaveRegistries) {
        BaseEnemy& enemy = Enemy();
        VelocityObstacleAvoidance::UnregisterAgent(enemy.mhSelf);
        const BaseArgs* args = enemy.GetArgs();
        // The squad list is read in place inside the argument record, so the record must be long
        // enough to hold it.
        if (args != nullptr && args->Covers(BaseEnemy::kArgSquads, sizeof(GLArgArray<uint32_t>))) {
            const auto& squads = *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) +
                                                                                BaseEnemy::kArgSquads);
            SquadManager::UnregisterEnemyMultipleSquad(enemy.mhSelf, squads, *args, true);
        }
        return 1;
    }
    if (id == GOTimer::kMsgTimerFired && data != nullptr) {
        auto* timer = static_cast<GOTimer::Message*>(data);
        if (timer->id == kMsgDeadTimer && muiDeadTimer != kNoTimer) {
            // Clearing the id is what lets UpdateDead go on, and it keeps the destructor from
            // killing a timer that has already fired.
            muiDeadTimer = kNoTimer;
            timer->reply = 1;
            return 1;
        }
    }
    return BaseEnemyModule::HandleMessageWhenActive(id, data);
}

// Two lists fire: the enemy's own from its argument record, then one of the two shared lists,
// picked by mbUseAltDeathActions.
void EnemyDeath::FireDeathActions()
{
    const BaseEnemy& enemy = Enemy();
    ManagerMessaging::FireActionList(enemy.GetArgs(), kArgDeathActions);
    ManagerMessaging::FireActionList(enemy.GetParams().Get(EnemyParamsHelper::SLOT_ACTIONS),
                                     mbUseAltDeathActions ? kListAltDeathActions : kListDeathActions);
}

// The spawner handle is cleared afterwards, so the spawner hears of a death once. A spawner that
// no longer exists is skipped, but its handle is cleared all the same.
void EnemyDeath::TellLinkedObject()
{
    BaseEnemy& enemy = Enemy();
    if (enemy.mhSpawner == kNoGameObjHandle)
        return;
    BU_ASSERT(enemy.mhSpawner != enemy.mhSelf, "an enemy is never its own spawner");
    if (GLAPIGameObj::GetGameObj(enemy.mhSpawner, nullptr) != kNoGameObjHandle)
        gpAPILogic->SendMessage(enemy.mhSpawner, nullptr, EnemiesSpawner::kMsgEnemyDied, &enemy.mhSelf);
    enemy.mhSpawner = kNoGameObjHandle;
}

// Runs once on entering the state. An enemy in a cocoon takes the early return and starts no dead
// timer, so UpdateDead does not hold its body for kfDeadTime.
void EnemyDeath::EnterDead(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    FireDeathActions();
    enemy.DeactivateObjCol();
    GLAPIGameObj::RemoveGroupMask(enemy.mhSelf, nullptr, kEnemyGroupBit);
    TellLinkedObject();
    const GameObjHandle cocoon = enemy.GetCocoonHandle();
    if (cocoon != kNoGameObjHandle) {
        EnemyUtil::RegisterAsDetectable(Enums::DETECTABLETYPE_DEADBODY, enemy.mauiBones[kCocoonBoneSlot], cocoon);
        SetPhysicOnCocoon(cocoon);
        gpAPILogic->PostMessage(enemy.mhSelf, nullptr, BaseEnemy::kMsgRemoveInvalid, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
        return;
    }
    const unsigned int timer = GLAPIGameObj::TimerSingleShot(enemy.mhSelf, nullptr, kMsgDeadTimer, kfDeadTime, false);
    // TimerSingleShot gives 0 when no timer was made; storing that as kNoTimer keeps UpdateDead
    // from waiting for a message that would not come.
    muiDeadTimer = timer != 0 ? timer : kNoTimer;
}

void EnemyDeath::SetPhysicOnCocoon(GameObjHandle cocoon)
{
    // The cocoon has to leave its parent first, since UpdateDead kills the enemy together with its
    // children.
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->LeaveParent(cocoon, nullptr);
    // The body set-up is optional and off by default; the detaching above and the cocoon timer
    // below happen either way.
    if (mbCocoonPhysics != 0 && gpAPIPhysic != nullptr) {
        gpAPIPhysic->SetBodyActivationState(cocoon, nullptr, PSBody::kStateNeverSleeps);
        gpAPIPhysic->AddFlags(cocoon, nullptr, kDeathCocoonPhysicFlag);
        gpAPIPhysic->SetMass(cocoon, nullptr, sfMass);
        PSPhysicParams params;
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity.y = -sfGravity;
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
        // sfVel is negative, so the cocoon starts out moving down at 5 units per second instead of
        // from rest.
        gpAPIPhysic->SetLinearVelocity(cocoon, nullptr, BUVector3(0.0f, sfVel, 0.0f));
        const BUVector3 centre(0.0f, sfOffset, 0.0f);
        gpAPIPhysic->SetCenterOfMassLocal(cocoon, nullptr, &centre);
    }
    GLAPIGameObj::TimerSingleShot(cocoon, nullptr, kMsgCocoonTimer, mfCocoonTimerDelay, false);
}

void EnemyDeath::UpdateDead(float)
{
    BaseEnemy& enemy = Enemy();
    // The order matters: the weapons are not touched until the timer is done, and TryKillWeapons
    // is then asked again each frame until it reports success.
    if (muiDeadTimer != kNoTimer || !enemy.mCombat.TryKillWeapons())
        return;
    // A body in view is kept and tested again next frame, so it does not vanish before the
    // player's eyes.
    if (gpAPI3dObj != nullptr && gpAPI3dObj->IsVisible(enemy.mhSelf, nullptr))
        return;
    GLAPIGameObj::KillWithChildren(enemy.mhSelf, nullptr);
}
