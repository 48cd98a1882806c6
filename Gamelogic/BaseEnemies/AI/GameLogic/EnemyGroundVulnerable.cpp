/*
 * Keeps a downed enemy open to attack until a timer fires, then has it stand up. Activation enters
 * the vulnerable state, which lifts invulnerability, shows the prompt and the effect and starts
 * the timer; leaving that state takes the prompt, the effect and the timer back. The timer message
 * requests the stand-up, and the end of the stand-up animation ends the ground-vulnerable event on
 * the enemy. The flag mbAltPose picks one of two pairs of lying and stand-up animations for the
 * whole phase.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyGroundVulnerable.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyKnockback.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionUtil.h"
#include "Gamelogic/BaseEnemies/Helper/WebEnemyHelper.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/NPC/EffectOff_MsgData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

// Listed in the order of Anim_e, since InitAnimHandle uses the index as the slot: kind 175 fills
// ANIM_STAND_UP and kind 176 fills ANIM_LYING_ALT. Change both lists together.
constexpr uint32_t kAnimKinds[EnemyGroundVulnerable::ANIM_COUNT] = {174, 175, 176, 177};

constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kLyingFlags = 0x4001;
constexpr uint32_t kStandUpFlags = 0x10;
constexpr float kfGroundBlend = 0.5f;
constexpr uint32_t kNoFrozenBone = 255;
// The enemy's bone slot the vulnerable effect hangs on.
constexpr uint32_t kEffectBoneSlot = 0;

} // namespace

EnemyGroundVulnerable::EnemyGroundVulnerable() : BaseEnemyModule(STATE_COUNT)
{
    std::fill(std::begin(mahGroundAnims), std::end(mahGroundAnims), kNoResourceHandle);
    SetStateFn(STATE_VULNERABLE, static_cast<StepFn>(&EnemyGroundVulnerable::UpdateVulnerable),
               static_cast<TransitionFn>(&EnemyGroundVulnerable::EnterVulnerable),
               static_cast<TransitionFn>(&EnemyGroundVulnerable::ExitVulnerable), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_STAND_UP, static_cast<StepFn>(&EnemyGroundVulnerable::UpdateStandUp),
               static_cast<TransitionFn>(&EnemyGroundVulnerable::EnterStandUp),
               static_cast<TransitionFn>(&EnemyGroundVulnerable::ExitStandUp), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // One timer is created here and reused for each lying phase. A zero handle means there is
    // none: it gets no interval, and HandleTimer then refuses every message.
    muiVulnerableTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);
    if (muiVulnerableTimer != 0)
        GLAPIGameObj::TimerSetInterval(muiVulnerableTimer, kfVulnerableTime);
}

BaseEnemy& EnemyGroundVulnerable::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the ground-vulnerable module runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyGroundVulnerable::InitAnimHandle()
{
    // Clearing first leaves kNoResourceHandle in the slots of kinds the enemy does not supply, and
    // PlayGroundAnim skips those. If a kind comes up twice, the later animation wins.
    std::fill(std::begin(mahGroundAnims), std::end(mahGroundAnims), kNoResourceHandle);
    EnemyReactionUtil::ForEachAnim(Enemy(), [this](uint32_t kind, ResourceHandle anim) {
        for (uint32_t slot = 0; slot < ANIM_COUNT; ++slot)
            if (kAnimKinds[slot] == kind)
                mahGroundAnims[slot] = anim;
    });
}

void EnemyGroundVulnerable::SpawnVulnerableFX()
{
    // The stored handle doubles as a guard, so entering the phase again does not stack a second
    // effect.
    if (mhVulnerableFX != kNoGameObjHandle)
        return;
    BaseEnemy& enemy = Enemy();
    SpawnObjectParams params;
    params.mhTemplate = enemy.mhStunEffectTemplate;
    params.mhParent = enemy.mhSelf;
    params.muiBone = enemy.mauiBones[kEffectBoneSlot];
    mhVulnerableFX = VFXUtil::SpawnObject(params, enemy.mhSelf);
}

void EnemyGroundVulnerable::KillVulnerableFX()
{
    if (mhVulnerableFX == kNoGameObjHandle)
        return;
    EffectOff_MsgData off = kEffectOff;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhVulnerableFX, nullptr, BaseEnemy::kMsgEffectOff, &off);
    // The handle is dropped even when no message could be sent, so that SpawnVulnerableFX can
    // create a new effect next time.
    mhVulnerableFX = kNoGameObjHandle;
}

void EnemyGroundVulnerable::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    SetNextState(STATE_VULNERABLE, 0);
}

void EnemyGroundVulnerable::Deactivate(LogicModuleDisabled_MsgData& data)
{
    // An effect already gone is only forgotten, so that the next lying
    // phase spawns a new one.
    if (mhVulnerableFX != kNoGameObjHandle && GLAPIGameObj::GetGameObj(mhVulnerableFX, nullptr) != kNoGameObjHandle)
        KillVulnerableFX();
    mhVulnerableFX = kNoGameObjHandle;
    // The alternative pose lasts for one phase only and has to be chosen again before the next
    // activation.
    mbAltPose = false;
    BaseEnemyModule::Deactivate(data);
}

void EnemyGroundVulnerable::PlayGroundAnim(ResourceHandle anim, uint32_t flags)
{
    if (anim == kNoResourceHandle)
        return;
    AnimTreeHelper tree = Enemy().mAnimHelper;
    tree.PlayProcTransition(kReactionCue, anim, flags, kfGroundBlend, kNoFrozenBone);
}

void EnemyGroundVulnerable::EnterVulnerable(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    enemy.SetInvulnerable(false, true);
    enemy.DisplaySignatureMovePrompt(true, false);
    SpawnVulnerableFX();
    // The reset before the start gives a phase that is entered again the full interval and not the
    // rest of the last one.
    GLAPIGameObj::TimerReset(muiVulnerableTimer);
    GLAPIGameObj::TimerStart(muiVulnerableTimer);
    // The flag holds back only the lying animation; EnterStandUp does not look at it.
    if (!mbNoGroundAnim)
        PlayGroundAnim(mahGroundAnims[mbAltPose ? ANIM_LYING_ALT : ANIM_LYING], kLyingFlags);
}

// Nothing is counted here: the phase ends when the timer message reaches HandleTimer.
void EnemyGroundVulnerable::UpdateVulnerable(float) {}

void EnemyGroundVulnerable::ExitVulnerable(uint32_t next)
{
    BaseEnemy& enemy = Enemy();
    // The enemy is protected only while it gets up. If it leaves the lying state for another one,
    // it stays open to damage.
    if (next == STATE_STAND_UP)
        enemy.SetInvulnerable(true, true);
    GLAPIGameObj::TimerReset(muiVulnerableTimer);
    GLAPIGameObj::TimerStop(muiVulnerableTimer);
    enemy.DisplaySignatureMovePrompt(false, false);
    KillVulnerableFX();
}

void EnemyGroundVulnerable::EnterStandUp(uint32_t)
{
    PlayGroundAnim(mahGroundAnims[mbAltPose ? ANIM_STAND_UP_ALT : ANIM_STAND_UP], kStandUpFlags);
}

// This state has no time limit of its own; it waits for HandleAnimEnd to end the event.
void EnemyGroundVulnerable::UpdateStandUp(float) {}

void EnemyGroundVulnerable::ExitStandUp(uint32_t)
{
    Enemy().SetInvulnerable(false, true);
}

uint32_t EnemyGroundVulnerable::HandleTimer(void* data)
{
    auto* timer = static_cast<GOTimer::Message*>(data);
    // Messages of other timers are left unhandled. The test for 0 keeps a message with an empty
    // handle from matching a timer that was not created.
    if (timer == nullptr || muiVulnerableTimer == 0 || timer->handle != muiVulnerableTimer)
        return 0;
    timer->reply = GOTimer::kReplyStop;
    // The timer is told to stop in either case, but the stand-up is requested only if the lying
    // event is still the current one.
    if (Enemy().muiCurrentEvent == BaseEnemy::EVENT_GROUND_VULNERABLE)
        SetNextState(STATE_STAND_UP, 0);
    return 1;
}

// Finishes the enemy on the spot: it credits the XP, empties the health, sends its own object a
// webbed-to-wall message with a default record and then turns the body over to the ragdoll.
void EnemyGroundVulnerable::WebToWall()
{
    BaseEnemy& enemy = Enemy();
    enemy.GiveDeathXP();
    enemy.mHealth.muiCurrent = 0;
    WebbedWallObjectData record;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, EnemyKnockback::kMsgWebbedToWall, &record);
    enemy.TriggerGenericRagdoll();
}

uint32_t EnemyGroundVulnerable::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSyncRequest:
        // The stand-up gives way at once so that the synchronisation can start.
        if (GetNextState(0) == STATE_STAND_UP)
            Enemy().CatchEventEnd(BaseEnemy::EVENT_GROUND_VULNERABLE);
        return 0;
    case GOTimer::kMsgTimerFired:
        return HandleTimer(data);
    case kMsgWebToWall:
        WebToWall();
        return 1;
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}

bool EnemyGroundVulnerable::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // An empty cue must be refused first, because it would match a stand-up slot that was left at
    // kNoResourceHandle.
    if (data == nullptr || data->muiCue == kNoResourceHandle)
        return false;
    // The end of either stand-up animation will do, whatever the pose; the end of a lying
    // animation does not end the event.
    if (data->muiCue != mahGroundAnims[ANIM_STAND_UP] && data->muiCue != mahGroundAnims[ANIM_STAND_UP_ALT])
        return false;
    Enemy().CatchEventEnd(BaseEnemy::EVENT_GROUND_VULNERABLE);
    return true;
}

bool EnemyGroundVulnerable::HandleAnimEvent(AnimEvent_MsgData* data)
{
    if (data == nullptr || data->muiId != kAnimEventVulnerable)
        return false;
    // Lets a marker inside an animation open the enemy to damage before the stand-up is over;
    // otherwise ExitStandUp does so at its end.
    Enemy().SetInvulnerable(false, true);
    return true;
}
