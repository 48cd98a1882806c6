// The combat module's messages (always, and while it runs) and actions.
#include <algorithm>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseVantor/Helper/CombatNodeSets.h"
#include "Gamelogic/BaseVantor/Helper/CombatRecordView.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// These results go back to the sender and are separate from the handled flag of the helpers below:
// a helper can claim a message and still return kNotHandled.
constexpr uint32_t kNotHandled = 0;
constexpr uint32_t kHandled = 1;
constexpr uint32_t kHandledAnswered = 2;
// Nodes of the close-up moves.
constexpr uint32_t kCloseUpNodes[] = {446, 447, 485};
// The node whose attacked enemy is the web shot's target.
constexpr uint32_t kWebShotNode = 430;
// The attack type of stand-alone attacks.
constexpr uint32_t kAttackTypeStandAlone = 19;
// Signature hits: their prompt asks the hero's gauge.
constexpr uint32_t kAttackTypeSignatureHit = 22;
constexpr uint32_t kAttackTypeSignatureToCeiling = 23;
// The play of the stored dodge-mini-boss animation.
constexpr uint32_t kDodgeMiniBossPlayFlags = 0x18;
constexpr uint8_t kDodgeMiniBossTransition = 2;
constexpr float kfDodgeMiniBossBlend = 0.1f;
// The fourth word of a projectile impact is the object hit.
struct ProjImpact_MsgData {
    uint32_t mauiWords[3];
    GameObjHandle mhObject;
};

// The value is stored straight through the sender's pointer. Callers must rule out null first, and
// T must be exactly the type the sender reserved, or the store writes the wrong number of bytes.
template <class T>
void Answer(void* data, T value)
{
    *static_cast<T*>(data) = value;
}

} // namespace

uint32_t VantorCombat::HandleMessage(uint32_t id, void* data)
{
    // Each group of messages is tried in turn and clears the flag when the message is not its own,
    // so the flag has to be set again before the next one. The base class sees only what no group
    // claimed, apart from the cases that call it themselves.
    bool handled = true;
    uint32_t result = HandleFightMessage(id, data, handled);
    if (handled)
        return result;
    handled = true;
    result = HandleStreakMessage(id, data, handled);
    if (handled)
        return result;
    handled = true;
    result = HandleQueryMessage(id, data, handled);
    if (handled)
        return result;
    return VantorModule::HandleMessage(id, data);
}

uint32_t VantorCombat::HandleFightMessage(uint32_t id, void* data, bool& handled)
{
    switch (id) {
    case kMsgTimer:
        // A timer this module does not recognize is passed on to the other groups and the base
        // class. A recognized one is told to stop through the reply field.
        if (data == nullptr || !HandleTimer(static_cast<GOTimer::Message*>(data))) {
            handled = false;
            return kNotHandled;
        }
        static_cast<GOTimer::Message*>(data)->reply = GOTimer::kReplyStop;
        return kHandled;
    case kMsgRayResult:
        // The handled flag stays set even when the result is kNotHandled, so a ray result that was
        // not used does not travel on to the base class.
        return data != nullptr && HandleMultipleRayCastHitEnv(*static_cast<const PSRayIntersectionOut*>(data))
                   ? kHandled
                   : kNotHandled;
    case kMsgSwallowed:
        return kHandled;
    case kMsgClearMainTargetEnemy:
        // Only the handle in the target record is cleared; mhMainTarget is a separate field and
        // keeps its value.
        mMainTargetData.mhTarget = kNoGameObjHandle;
        return kHandled;
    case kMsgResetPlayPosition:
        mPlayPosition.Init(BXVector3(0.0f, 0.0f, 0.0f));
        return kHandled;
    case kMsgSetPlayPosition:
        if (data != nullptr)
            mPlayPosition.Init(*static_cast<const PositionHelper*>(data));
        return kHandled;
    case kMsgSetDodgeMiniBossAnims:
        if (data == nullptr)
            return kNotHandled;
        // The payload must hold two handles in a row. Storing new ones also cancels a pending
        // play, so they cannot be started by a request made for the previous pair.
        std::copy_n(static_cast<const ResourceHandle*>(data), 2, mahDodgeMiniBossAnims);
        mbDodgeMiniBossPending = 0;
        return kHandled;
    case kMsgPlayDodgeMiniBossAnim:
        // The first stored animation plays only in the dodge-mini-boss state, with a play pending
        // and a hero present. Both handles are forgotten afterwards in any case, so one stored
        // pair serves one play message at most.
        if (GetCurrentState(0) == VNCOMBAT_DODGEMINIBOSS && mbDodgeMiniBossPending != 0 && GetVantor() != nullptr)
            SectionTree().Play(kCombatSectionCue, mahDodgeMiniBossAnims[0], kDodgeMiniBossPlayFlags,
                               kDodgeMiniBossTransition, kfDodgeMiniBossBlend, 0.0f, 1.0f, 0.0f,
                               AnimTreeHelper::kDefaultPlayValue);
        mahDodgeMiniBossAnims[0] = mahDodgeMiniBossAnims[1] = kNoResourceHandle;
        return kHandled;
    case kMsgEndDodgeMiniBoss:
        mahDodgeMiniBossAnims[0] = mahDodgeMiniBossAnims[1] = kNoResourceHandle;
        mbDodgeMiniBossPending = 0;
        AskDefaultModule();
        return kHandled;
    case kMsgCollidedWithEnemy:
        // A message without data becomes kNoGameObjHandle, which HandleCollidedWithEnemy takes as
        // the end of the move and the cue to restore collisions.
        HandleCollidedWithEnemy(data != nullptr ? *static_cast<const GameObjHandle*>(data) : kNoGameObjHandle);
        return kHandled;
    case kMsgCollateralDamage:
        HandleCollateralDamage(data);
        return kHandled;
    case kMsgWebRushLand:
        if (data == nullptr)
            return kNotHandled;
        // The reply is written whether or not the engagement check succeeds. When it fails, the
        // sync with the main target is set up before the cocoon state is requested.
        Answer<uint8_t>(data, 2);
        if (!CheckWebRushEngagement()) {
            SetupCombatSync(mMainTargetData, nullptr);
            SetupCombatModule(VNCOMBAT_WRENGAGEMENTCOCOON, false);
        }
        return kHandled;
    case kMsgSetNextMove:
        return data != nullptr ? HandleSetNextMove(data) : kNotHandled;
    case kMsgNotifyCombatStarted:
        // The module does its own work first and then still lets the base class handle the
        // message, unlike the cases that return kHandled directly. The combat-over and respawn
        // cases do the same.
        NotifyCombatStarted();
        FireActionList(ACTIONS_COMBAT_STARTED);
        return VantorModule::HandleMessage(id, data);
    case kMsgCombatOver:
    case kMsgCombatOverKeepStreak:
        // Both messages end the fight in the same way; the argument decides only whether the
        // streak may start to run down.
        HandleCombatOver(id == kMsgCombatOver);
        return VantorModule::HandleMessage(id, data);
    case kMsgRespawn:
        ClearData();
        // The stun is cleared only if there was a streak, so this test has to come before the
        // streak is set to 0.
        if (mCombatHelper.mfCombatStreak > 0.0f)
            ClearStunOnEnemies();
        mCombatHelper.mfCombatStreak = 0.0f;
        StopStreakSound();
        mCombatHelper.ClearForceBlockedAttack(kNoGameObjHandle);
        return VantorModule::HandleMessage(id, data);
    case kMsgToMasterBase:
        CombatUtil::SetObjectToMasterBasePosition(mauiBones[0]);
        AskDefaultModule();
        return kHandled;
    case kMsgPostHandleCivilianInteraction:
        PostHandleCivilianInteraction();
        return kHandled;
    case kMsgWebRushAborted:
        HandleWebRushAborted();
        return kHandled;
    case kMsgSetDodgeTarget:
        if (data == nullptr)
            return kNotHandled;
        // The payload is handed over by reference as a full DodgeAttackData record, so a bare
        // handle is not enough here.
        SetDodgeTarget(*static_cast<const DodgeAttackData*>(data));
        return kHandledAnswered;
    case kMsgClearDodgeTarget:
        // The target is cleared only when the sender names the one now stored. A late message
        // about an earlier attacker therefore cannot drop a newer dodge target.
        if (data != nullptr && *static_cast<const GameObjHandle*>(data) == mDodgeTargetData.mhTarget) {
            ClearDodgeTarget();
        }
        return kHandled;
    default:
        handled = false;
        return kNotHandled;
    }
}

// Combat over: the fight ends for the module; with startAfterClear and no
// enemy left, the area-clear list fires and the after-clear timer starts.
void VantorCombat::HandleCombatOver(bool startAfterClear)
{
    CheckEndCombat(false, true, true);
    // The shared player record is updated before the action list fires, so actions that look at it
    // find combat already ended.
    PlayerData::smPlayerInfo.mbCombatStarted = 0;
    ActivateCombatGauge(false);
    FireActionList(ACTIONS_COMBAT_OVER);
    // This check alone decides whether the area-clear list fires and the single-shot timer starts;
    // startAfterClear has no part in it.
    if (CheckEnemiesAlive(0)) {
        FireActionList(ACTIONS_AREA_CLEAR);
        GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kAfterClearTimerId, kfAfterClearDelay, true);
    }
    // Reached with true for kMsgCombatOver and false for kMsgCombatOverKeepStreak, which leaves
    // the streak's decrement setting untouched.
    if (startAfterClear)
        AllowCombatStreakDecrementOverTime(true, true);
}

uint32_t VantorCombat::HandleStreakMessage(uint32_t id, void* data, bool& handled)
{
    switch (id) {
    case kMsgLowerStreak:
        if (data == nullptr)
            return kNotHandled;
        // The payload is an unsigned amount to subtract, and the result stops at 0: a streak of 10
        // lowered by 4 gives 6, and a streak of 3 lowered by 5 gives 0. The streak sound is
        // stopped in both cases.
        mCombatHelper.mfCombatStreak =
            std::max(0.0f, mCombatHelper.mfCombatStreak - static_cast<float>(*static_cast<const uint32_t*>(data)));
        StopStreakSound();
        return kHandled;
    case kMsgGetStreak:
        if (data != nullptr)
            Answer<float>(data, mCombatHelper.mfCombatStreak);
        return kHandled;
    case kMsgHoldStreak:
        AllowCombatStreakDecrementOverTime(false, true);
        return kHandled;
    case kMsgRestartStreakTimer:
        // The reset before the start is what sets this message apart from kMsgStartStreakTimer,
        // which only starts the timer.
        GLAPIGameObj::TimerReset(mauiTimers[TIMER_STREAK_DECREMENT]);
        GLAPIGameObj::TimerStart(mauiTimers[TIMER_STREAK_DECREMENT]);
        return kHandled;
    case kMsgStartStreakTimer:
        GLAPIGameObj::TimerStart(mauiTimers[TIMER_STREAK_DECREMENT]);
        return kHandled;
    case kMsgForceBlockedAttack:
        // Here missing data gives kNotHandled with the flag still set, so the message ends here
        // and the sender can tell that nothing was done.
        if (data == nullptr)
            return kNotHandled;
        mCombatHelper.ForceBlockedAttack(*static_cast<const GameObjHandle*>(data));
        return kHandled;
    case kMsgClearForceBlockedAttack:
        if (data == nullptr)
            return kNotHandled;
        mCombatHelper.ClearForceBlockedAttack(*static_cast<const GameObjHandle*>(data));
        return kHandled;
    case kMsgEnableWebAttackGrab:
        if (data != nullptr)
            mCombatHelper.EnableWebAttackGrab(*static_cast<const uint8_t*>(data) != 0);
        return kHandled;
    case kMsgSetWebGrab:
        // The byte is stored as sent and not reduced to 0 or 1, so readers of the field should
        // test it against 0.
        if (data != nullptr)
            mbWebGrab = *static_cast<const uint8_t*>(data);
        return kHandled;
    case kMsgForceRoll:
        if (data != nullptr)
            mbForcedRoll = *static_cast<const uint8_t*>(data);
        return kHandled;
    case kMsgSetAttackableFlag:
        if (data != nullptr)
            PlayerData::SetHeroCombatFlagState(VNCOMBATSTATEFLAG_ATTACKABLE, *static_cast<const uint8_t*>(data) != 0);
        return kHandled;
    case kMsgRequestAnimSet:
    case kMsgReleaseAnimSet:
        HandleAnimationSet(id == kMsgRequestAnimSet);
        return kHandled;
    default:
        handled = false;
        return kNotHandled;
    }
}

uint32_t VantorCombat::HandleQueryMessage(uint32_t id, void* data, bool& handled)
{
    // Read once for all the cases below, so every answer describes the moment the message arrived.
    const uint32_t state = GetCurrentState(0);
    const uint32_t node = mCurrentMove.muiCombatNode;
    switch (id) {
    case kMsgTakeDodgeTarget:
        if (data == nullptr)
            return kNotHandled;
        // This query also changes state. During a dodge the answer is 0 and the dodge target is
        // kept; otherwise the answer is 1 and the target is dropped, so asking a second time is
        // not harmless.
        if (IsInMask(kVNCombatDodgeStates, state)) {
            Answer<uint8_t>(data, 0);
        } else {
            Answer<uint8_t>(data, 1);
            ClearDodgeTarget();
        }
        return kHandledAnswered;
    case kMsgIsWantedNotDodge:
        // This looks at the wanted state, not the current one, so it already reflects a change
        // that has been asked for but not yet made.
        if (data != nullptr)
            Answer<uint8_t>(data, IsInMask(kVNCombatDodgeStates, muiWantedState) ? 0 : 1);
        return kHandled;
    case kMsgIsDodgeRoll:
        if (data != nullptr)
            Answer<uint8_t>(data, state == VNCOMBAT_DODGEROLL ? 1 : 0);
        return kHandled;
    case kMsgIsInWebRushState:
        // The state alone is not enough: the answer is 1 only while this is also the main module.
        if (data != nullptr)
            Answer<uint8_t>(data, IsMainModule() && IsInMask(kVNCombatWR, state) ? 1 : 0);
        return kHandled;
    case kMsgIsSignaturePromptAllowed: {
        const uint32_t type = mCurrentMove.muiAttackType;
        // The range test comes first because the type is used as a position in the mask. A type
        // beyond the known ones is answered with 1, whereas MayChainSignature refuses such a type.
        if (data != nullptr)
            Answer<uint8_t>(
                data, type >= kAttackTypeCount || !IsInMask(kVNCombatSignatureMovePromptNotAllowed, type) ? 1 : 0);
        return kHandled;
    }
    case kMsgIsStealthTakedown:
        if (data != nullptr)
            Answer<uint8_t>(data, kVNCombatStealthTakedown.Has(node) ? 1 : 0);
        return kHandled;
    case kMsgIsCloseUpNode:
        if (data == nullptr)
            return kNotHandled;
        // An exact match against the three listed nodes; neighbouring numbers such as 448 or 484
        // give 0.
        Answer<uint8_t>(
            data,
            std::find(std::begin(kCloseUpNodes), std::end(kCloseUpNodes), node) != std::end(kCloseUpNodes) ? 1 : 0);
        return kHandled;
    case kMsgIsMoveStarting:
        // All three must hold: a state change is requested, the move is not a stand-alone attack,
        // and the animation is between its start and wind-up sections.
        if (data != nullptr)
            Answer<uint8_t>(data, GetNextState(0) != kNoState && mCurrentMove.muiAttackType != kAttackTypeStandAlone &&
                                          IsPlayingSection(kSectionStart, kSectionWindUp)
                                      ? 1
                                      : 0);
        return kHandled;
    case kMsgIsLastEnemy:
        if (data != nullptr)
            Answer<uint8_t>(data, CheckEnemiesAlive(1) ? 1 : 0);
        return kHandled;
    case kMsgIsMainModule: {
        // The answer is given twice, as a byte and as the return value, so a sender can ask
        // without passing any data.
        const bool main = IsMainModule();
        if (data != nullptr)
            Answer<uint8_t>(data, main ? 1 : 0);
        return main ? kHandled : kNotHandled;
    }
    case kMsgProjNotifyObjImpact:
        // Nothing is written back; the return value alone says whether the object hit is an enemy.
        return data != nullptr && IsEnemy(static_cast<const ProjImpact_MsgData*>(data)->mhObject) ? kHandled
                                                                                                  : kNotHandled;
    case kMsgGetHeroStateFlags:
        if (data != nullptr)
            Answer<uint32_t>(data, PlayerData::smuiHeroStateFlags);
        return kHandled;
    case kMsgGetAttackedEnemy:
        if (data != nullptr) {
            // A stored dodge target takes precedence over the main target. For the web shot node
            // both are then replaced by the web shot's own target, provided there is a hero.
            GameObjHandle attacked =
                mDodgeTargetData.mhTarget != kNoGameObjHandle ? mDodgeTargetData.mhTarget : mhMainTarget;
            if (node == kWebShotNode && GetVantor() != nullptr)
                attacked = GetWebShotTarget();
            Answer<GameObjHandle>(data, attacked);
        }
        return kHandled;
    case kMsgGetOrientationInput:
        // The input is refreshed before it is copied, and this happens even if the sender passes
        // no place for the answer.
        GetOrientationInput(false);
        if (data != nullptr)
            Answer<BXVector3>(data, mOrientationInput);
        return kHandled;
    case kMsgGetMainTarget:
        if (data != nullptr)
            Answer<GameObjHandle>(data, mhMainTarget);
        return kHandled;
    default:
        handled = false;
        return kNotHandled;
    }
}

uint32_t VantorCombat::HandleMessageWhenActive(uint32_t id, void* data)
{
    // Messages for the time the module runs. What is not listed goes to the base class's version
    // of this method, not through the groups in HandleMessage.
    switch (id) {
    case kMsgPrimCollision:
        return HandlePhysicPrimCol(data);
    case kMsgNotPassedOn:
        // Returning here without calling the base class is the whole effect: the message gets no
        // further, though the sender sees it as not handled.
        return kNotHandled;
    case kMsgDestroyRopesAndLeave:
        // The rope is destroyed while the module still runs, before it asks to hand over to the
        // default module.
        DestroyWebRope(nullptr);
        AskDefaultModule();
        return kHandled;
    case kMsgIsDodgeRollActive:
        if (data != nullptr)
            Answer<uint8_t>(data, GetCurrentState(0) == VNCOMBAT_DODGEROLL ? 1 : 0);
        return kHandled;
    case kMsgRemoveCombatChild:
        RemoveCombatChild();
        return kHandled;
    case kMsgIsInCombatModule:
        // The answer can be a constant, since reaching this method already means that the module
        // is active.
        if (data != nullptr)
            Answer<uint8_t>(data, 1);
        return kHandled;
    case kMsgSpawnHangingWebRope:
        if (data != nullptr)
            SpawnHangingWebRope(*static_cast<const SpawnHangingWebRopeData*>(data));
        return kHandled;
    case kMsgMayChainSignature:
        if (data != nullptr)
            Answer<uint8_t>(data, MayChainSignature() ? 1 : 0);
        return kHandled;
    case kMsgHitFXOnContact:
        // The marker makes the effect depend on the attack type of the current move, so the sender
        // supplies only the position.
        if (data != nullptr)
            SpawnHitFXOnContact(*static_cast<const BXVector3*>(data), kHitFXContact);
        return kHandled;
    case kMsgGetOrientationRecord:
        // The sender receives the address of the member itself, not a copy. It sees later changes,
        // can write to the record, and must not keep the pointer beyond the module's life. Unlike
        // kMsgGetOrientationInput, this does not refresh the input first.
        if (data != nullptr)
            Answer<BXVector3*>(data, &mOrientationInput);
        return kHandled;
    default:
        return VantorModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t VantorCombat::HandleAction(const ActionContext* context)
{
    // Both pointers must be present before the action's type can be read; an incomplete context
    // counts as not handled.
    if (context == nullptr || context->mpAction == nullptr)
        return kNotHandled;
    switch (context->mpAction->muiTypeId) {
    case kActionToMasterBase:
        // The move is posted as a message for a later engine phase and not carried out here.
        // HandleFightMessage places the hero and leaves the module when the message arrives.
        PostSimpleMessage(kSelf, kMsgToMasterBase, ENGINE_STATE_FLUSH_PHASE_2);
        return kHandled;
    case kActionReleaseAnimSet:
        HandleAnimationSet(false);
        return kHandled;
    case kActionRequestAnimSet:
        HandleAnimationSet(true);
        return kHandled;
    default:
        return kNotHandled;
    }
}

// Whether a signature prompt may chain the current move: a signature hit
// when the move's gauge value reaches the parameters' threshold, another
// move of a prompting attack type once its combo window has closed.
bool VantorCombat::MayChainSignature() const
{
    const uint32_t type = mCurrentMove.muiAttackType;
    // Types beyond the known ones must not reach the mask test at the end, which uses the type as
    // a bit position.
    if (type >= kAttackTypeCount)
        return false;
    if (type == kAttackTypeSignatureHit || type == kAttackTypeSignatureToCeiling) {
        // Without combat parameters, or when the field cannot be read, the same default threshold
        // applies.
        const float threshold = mpCombatParams != nullptr
                                    ? mpCombatParams->ReadField<float>(kParamsSignatureGauge, kfDefaultSignatureGauge)
                                    : kfDefaultSignatureGauge;
        // A move record without this value counts as 0. Reaching the threshold exactly is enough:
        // with a threshold of 50, a move value of 50 allows the chain and 49 does not.
        const float gauge = CombatRecordView::OfBlock(mCurrentMove.mpMove).Float(kMoveSignatureGauge, 0.0f);
        return gauge >= threshold;
    }
    return IsInMask(muiSignaturePromptMask, type) && mCombatHelper.mbMoveInputAllowed == 0;
}
