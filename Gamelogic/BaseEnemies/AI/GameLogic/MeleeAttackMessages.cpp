// The melee attack's messages and animation events: questions of the token
// manager, the hero's combat and the combat synchronisation, the counter
// strike, the halo, contacts of the attack primitives, and the events of
// the attack animations.
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include <cfloat>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace {

// The input the hero's counter is forced with during a tutorial strike.
constexpr uint32_t kForcedLogicInput = 0x50;
constexpr uint16_t kForcedInputFlags = 2;
constexpr float kfForcedInputValue = 1.0f;

// The event's parameter record; null without one.
const BaseArgs* EventRecord(const AnimEvent_MsgData& event)
{
    return event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
}

} // namespace

// Answers here don't depend on the module's state, so a counter strike or halo request works in
// whatever state the attack is in. Messages handled here return 1 even when nothing could be done,
// and the rest go on to AttackModule.
uint32_t MeleeAttack::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCounterStrike:
        // ChooseAttack sets mpChosenMove, so the move may be used only after it succeeds. If no
        // attack fits, neither the pending state nor the halo changes.
        if (ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT)) {
            // The launched state is recorded as pending before the build-up is tried, so the
            // strike doesn't pass through a state change made here.
            muiPendingState = kStateLaunchedAttack;
            HaloOn();
            auto& move = *const_cast<ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(
                static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove));
            MeleeCombatHelper::TryEnterAttackBuildUp(Enemy().mEnemyBank, move, Target());
        }
        return 1;
    case kMsgHeroReactions:
        // The data test comes first, so no attack is picked at random or stored when there is no
        // record to write the answer into.
        if (data != nullptr && ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT)) {
            HaloOn();
            auto* answer = static_cast<HeroReactions_MsgData*>(data);
            answer->mhEnemy = Enemy().mhSelf;
            // The reactions come from the move chosen just above, so the asker gets answers that
            // belong to this attack and not to an earlier one.
            answer->mpReactions =
                static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove)->GetAttacks();
        }
        return 1;
    case kMsgHaloOff:
        HaloOff();
        return 1;
    case kMsgActivateHalo:
        HaloOn();
        return 1;
    case kMsgCollisionOff:
        if (data != nullptr)
            ApplyCollisionOff(*static_cast<const ActiveCollision*>(data));
        return 1;
    case kMsgDisableCollisions:
        DisableAttackCollision();
        return 1;
    case kMsgCallOff:
        // The target hears two messages in this order: the warning has ended, then the attack was
        // called off. kMsgEndWarning sends just the first.
        HaloOff();
        SendWarningOver(kMsgWarningOver);
        SendWarningOver(kMsgCalledOff);
        return 1;
    default:
        return AttackModule::HandleMessage(id, data);
    }
}

// Questions about a running attack. The current and next states of layer 0 are read once at the
// top, and some answers use one and some the other. Questions that need an answer slot return 0
// when data is null, so the asker can tell that nothing was written.
uint32_t MeleeAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    const uint32_t current = GetCurrentState(0);
    const uint32_t next = GetNextState(0);
    switch (id) {
    case kMsgIgnoredA:
    case kMsgIgnoredB:
    case kMsgIgnoredC:
        return 1;
    case kMsgHoming:
        HomingMeleeAttackAdjustment(kfHomingStopDistance);
        return 1;
    case PhysicPrimCollision_MsgData::kMsgId:
        // A contact counts while the attack is launched. During build-up or recovery it is
        // swallowed: the result is still 1 and AttackModule doesn't see it.
        if (current == kStateLaunchedAttack && data != nullptr) {
            const auto& collision = *static_cast<const PhysicPrimCollision_MsgData*>(data);
            // The pair names the striking object and its primitive. Here that is the enemy itself,
            // while HandleRedirected puts in the object that passed the contact on.
            HandleCombatCollision(collision, {Enemy().mhSelf, collision.receiverPrimitive});
        }
        return 1;
    case GOGameObj::kMsgRedirected:
        return HandleRedirected(data);
    case TokenManager::kMsgOfferMeleeToken:
        return data != nullptr ? AnswerTokenOffer(static_cast<uint8_t*>(data)) : 0;
    case kMsgIsAttacking:
        // A question without an answer slot is refused.
        if (data == nullptr)
            return 0;
        *static_cast<uint8_t*>(data) = current == kStateAttackBuildUp || current == kStateLaunchedAttack;
        return 1;
    case kMsgIsCritical:
        if (data == nullptr)
            return 0;
        *static_cast<uint8_t*>(data) = mbCritical;
        return 1;
    // The phase goes by the next state, unlike kMsgIsAttacking, which goes by the current one.
    // With the launch pending during build-up, this already answers kPhaseLaunch, and a next state
    // that is neither of the two gives kPhaseNone.
    case kMsgAttackPhase:
        if (data == nullptr)
            return 0;
        *static_cast<uint32_t*>(data) = next == kStateAttackBuildUp    ? kPhaseBuildUp
                                        : next == kStateLaunchedAttack ? kPhaseLaunch
                                                                       : kPhaseNone;
        return 1;
    case kMsgCollisionOn:
        if (data != nullptr)
            ApplyCollisionOn(*static_cast<const ActiveCollision*>(data));
        return 1;
    case kMsgEndWarning:
        // FLT_MAX is the largest finite float, so comparing the launched time with a smaller limit
        // finds that limit passed.
        mfLaunchedTime = FLT_MAX;
        SendWarningOver(kMsgWarningOver);
        return 1;
    case TokenManager::kMsgMeleeTokenTaken:
        SetAttackComplete();
        return 1;
    default:
        return AttackModule::HandleMessageWhenActive(id, data);
    }
}

// Takes contacts that another object received and forwarded. The wrapped message must be a
// primitive collision with a payload. One carrying the enemy's own handle is refused, because its
// own contacts arrive directly through the collision case of HandleMessageWhenActive.
uint32_t MeleeAttack::HandleRedirected(void* data)
{
    const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
    if (redirected == nullptr || redirected->id != PhysicPrimCollision_MsgData::kMsgId ||
        redirected->payload == nullptr || redirected->handle == Enemy().mhSelf)
        return 0;
    const auto& collision = *static_cast<const PhysicPrimCollision_MsgData*>(redirected->payload);
    HandleCombatCollision(collision, {redirected->handle, collision.receiverPrimitive});
    return 1;
}

// There are three outcomes. A target outside the combat zone gives answer 0 and result 1, a clear
// no. An enemy that isn't free gives result 0 and leaves the answer byte alone. Otherwise both are
// 1. With no zone set, or no zone interface, the zone test is skipped.
uint32_t MeleeAttack::AnswerTokenOffer(uint8_t* answer)
{
    BaseEnemy& enemy = Enemy();
    const GameObjHandle zone = enemy.mCombat.GetNavigation().mhCombatZone;
    if (zone != kNoGameObjHandle && gpAPIZone != nullptr && !gpAPIZone->IsObjInZone(zone, nullptr, Target(), nullptr)) {
        *answer = 0;
        return 1;
    }
    if (!IsFreeForToken())
        return 0;
    *answer = 1;
    return 1;
}

void MeleeAttack::SendWarningOver(uint32_t id)
{
    // The receiver writes its answer into the payload.
    uint8_t answer = 0;
    // The answer isn't read afterwards. It is a local byte, so the message has to be sent at once
    // and must not be posted for later.
    gpAPILogic->SendMessage(Target(), nullptr, id, &answer);
}

// Returns true for an event it knows, even if the event's record was missing and nothing happened,
// and false for a null or unknown event.
bool MeleeAttack::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return false;
    switch (event->muiId) {
    case kEventCriticalOff:
        mbCritical = false;
        return true;
    case kEventMissCheck:
        // A strike that is going to miss gives its token back now and doesn't wait for the end of
        // the animation.
        if (IsAttackGoingToMiss())
            TryGiveBackToken();
        return true;
    case kEventMiniBossScale:
        ScaleMiniBossAnimScale();
        return true;
    case kEventHitOverride:
        HitOverrideEvent(*event);
        return true;
    case kEventCollisionOff:
        CollisionEvent(*event, false);
        return true;
    case kEventCollisionOn:
        CollisionEvent(*event, true);
        return true;
    case kEventForceInput: {
        // The event's own record isn't read here: each such event forces the same fixed input for
        // one frame.
        ForceInputData force;
        force.muiLogicInput = kForcedLogicInput;
        force.muiFlags = kForcedInputFlags;
        force.mfValue = kfForcedInputValue;
        force.mfTime = 0.0f;
        force.mucSet = 1;
        force.mucFrames = 1;
        InputManager::ForceInput(force);
        return true;
    }
    case kEventHeroReaction:
        HeroReactionEvent(*event);
        return true;
    case kEventHeroReactionEnd:
        HeroReactionEndEvent();
        return true;
    default:
        return false;
    }
}

void MeleeAttack::HitOverrideEvent(const AnimEvent_MsgData& event)
{
    const BaseArgs* record = EventRecord(event);
    // Cleared before filling, so no value of an earlier override survives. Without a record the
    // override is still switched on, with the default damage data.
    mHitOverride = HitDamageData{};
    if (record != nullptr)
        mHitOverride.FillFrom(static_cast<const ParamDescBlocks::HitDamageArgs&>(*record));
    mbHitOverride = true;
}

void MeleeAttack::CollisionEvent(const AnimEvent_MsgData& event, bool on)
{
    const BaseArgs* record = EventRecord(event);
    if (record == nullptr)
        return;
    // The info starts without an object, so a record from which FillColData gets none can be
    // recognised and dropped below.
    ColActivationInfo info{kNoGameObjHandle, 0};
    FillColData(*record, info);
    if (info.mhObject == kNoGameObjHandle)
        return;
    if (on)
        SwitchCollisionOn(info);
    else
        SwitchCollisionOff(info);
}

void MeleeAttack::HeroReactionEvent(const AnimEvent_MsgData& event)
{
    const BaseArgs* record = EventRecord(event);
    if (!IsTargetHero() || record == nullptr)
        return;
    mbHeroReactionStarted = true;
    const uint32_t cue = record->ReadField<uint32_t>(kReactionArgsCue, kNoName);
    BaseEnemy& enemy = Enemy();
    // A record without a cue name, or a missing resource interface, gives kNoResourceHandle. The
    // reaction is still sent, so the hero learns which enemy it concerns.
    HeroReaction_MsgData reaction{cue != kNoName && gpAPIResource != nullptr
                                      ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, cue)
                                      : kNoResourceHandle,
                                  enemy.mhSelf};
    gpAPILogic->SendMessage(Target(), nullptr, kMsgHeroReaction, &reaction);
    if (PlayerData::smPlayerInfo.muiProgression >= kProgressionPrompts)
        mbProgressionPrompt = true;
    // Posted to the enemy itself, so HaloOn runs when HandleMessage gets it. The reaction above
    // was sent directly and reaches the hero first.
    gpAPILogic->PostMessage(enemy.mhSelf, nullptr, kMsgActivateHalo, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// Undoes HeroReactionEvent under the same hero test: the started flag falls, and the posted
// messages announce the end and then turn the halo off through HandleMessage.
void MeleeAttack::HeroReactionEndEvent()
{
    if (!IsTargetHero())
        return;
    mbHeroReactionStarted = false;
    const GameObjHandle self = Enemy().mhSelf;
    gpAPILogic->PostMessage(self, nullptr, kMsgHeroReactionEnded, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    gpAPILogic->PostMessage(self, nullptr, kMsgHaloOff, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}
