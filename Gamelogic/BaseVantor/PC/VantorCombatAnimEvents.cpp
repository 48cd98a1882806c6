// What drives a combat move once it plays: the animation events and
// post-events of its sections, and the animation ends that chain one
// section to the next or end the move.
#include <cstring>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorCombat.h"
#include "Gamelogic/BaseVantor/PC/VantorHurtHelper.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/ArrayUtil.h"

namespace {

// Animation events.
constexpr uint32_t kEventOpenCombo = 0x4E2790C3;
constexpr uint32_t kEventCloseCombo = 0x0854ED4F;
constexpr uint32_t kEventAllowTransition = 0x06C6B6C3;
constexpr uint32_t kEventTriggerAoe = 0x6102774E;
constexpr uint32_t kEventEndStreak = 0x75FE6669;
constexpr uint32_t kEventFreeWebRush = 0x802B5B97;
constexpr uint32_t kEventGrabOver = 0x8ECDAC77;
constexpr uint32_t kEventToMainTarget = 0x9954043A;
constexpr uint32_t kEventActionLists = 0xA5ED54BC;
constexpr uint32_t kEventOverrideCamera = 0xB449DB8B;
constexpr uint32_t kEventCombatLocation = 0xBC0B49D5;
constexpr uint32_t kEventSwallowed = 0xCFC06060;
constexpr uint32_t kEventAskGround = 0xDEFDA3D4;
// Post-animation events.
constexpr uint32_t kPostHit = 0xF73F4ECC;
constexpr uint32_t kPostWebEnemyToEnv = 0xA6CFC599;
constexpr uint32_t kPostCocoonToLedge = 0xFC6964EC;
constexpr uint32_t kPostCollisionsOn = 0xDE88CFF4;
constexpr uint32_t kPostCollisionsOff = 0xC2BEBE16;
constexpr uint32_t kPostAddChild = 0xDEE11F5F;
constexpr uint32_t kPostRemoveChild = 0x3DBF2E65;
constexpr uint32_t kPostTimeScale = 0x361B9F65;
constexpr uint32_t kPostFallCheck = 0xFF927133;
constexpr uint32_t kPostSwallowed = 0xA79FB2F5;
// An event record: the parameter word, then a float.
constexpr uint32_t kEventParam = 12;
constexpr uint32_t kEventFloat = 16;
// The three action lists of kEventActionLists and the upgrades that fire
// the second and third.
constexpr uint32_t kEventActionListOffsets[] = {12, 16, 20};
constexpr uint32_t kWebRushUpgradeSecondList = 8;
constexpr uint32_t kWebRushUpgradeThirdList = 9;
// Combat locations are objects of this type named by the event.
constexpr auto kCombatLocationType = GAMEOBJ_ALL;
// The hero falls when the ground lies this far below.
constexpr float kfFallHeight = 0.5f;
// The additive hurt of a sync-excluded attack type.
constexpr uint8_t kAdditiveHurtKind = 4;
constexpr float kfAdditiveHurtWeight = 1.0f;
// The vault's out section.
constexpr uint32_t kVaultOutFlags = 24;
constexpr uint8_t kVaultOutTransition = 2;
constexpr float kfVaultOutBlend = 0.05f;
// Follow-ups chained by the stand-alone ends.
constexpr uint32_t kFollowUpFlags = 24;
constexpr uint8_t kFollowUpTransition = 3;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kfDefaultSpeed = 1.0f;
// Signature follow-ups.
constexpr uint32_t kAttackTypeSignatureFollowUp = 18;
constexpr uint32_t kSignatureFollowUp = 4;
constexpr uint32_t kNodeSignatureToCeiling = 539;
constexpr uint32_t kNodeSignatureFirst = 540;
constexpr uint32_t kNodeSignatureLast = 544;
// Attack types of the single-target chain.
constexpr uint32_t kAttackTypeSingle = 1;
constexpr uint32_t kAttackTypeDodgeAttack = 2;
constexpr uint32_t kAttackTypeLeadIn = 26;
// Type 26 (the lead-in) has to stay out of this mask: HandleSingleTargetAttackAnimInEnd rebuilds
// its sync inside the branch that the mask guards. Type 1 is in the mask and skips that branch.
constexpr uint32_t kNoLookAtTypes = CombatBits({1, 22, 23, 30});
// Nodes placed without the perfect sync position, and those with an
// alternative out section against a wall.
constexpr uint32_t kNoPerfectSyncNodes[] = {440, 441, 442, 483};
constexpr uint32_t kAltOutNodes[] = {522, 523};
constexpr uint8_t kEnvironmentWall = 1;

// Null when the event carries no value, so a caller has to test the result before reading through
// it.
const BaseArgs* EventArgs(const AnimEvent_MsgData& event)
{
    return event.mpValue != nullptr ? event.mpValue->GetData() : nullptr;
}

// Reads the four bytes at offset 12 of the record by copy, which needs no alignment. An event with
// no arguments, or a record too short to cover the word, reads as 0, so callers can't tell a
// missing parameter from a real zero.
uint32_t EventParam(const AnimEvent_MsgData& event)
{
    const BaseArgs* args = EventArgs(event);
    uint32_t value = 0;
    if (args != nullptr && args->Covers(kEventParam, sizeof(value)))
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(args) + kEventParam, sizeof(value));
    return value;
}

// Without an engine the frame counts as zero seconds long, so callers need no null test of their
// own.
float FrameTime()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_STEP) : 0.0f;
}

} // namespace

// Returns 1 when the event was consumed and 0 when it was not: for a null event, an unknown id, or
// a transition event that comes too early.
uint32_t VantorCombat::HandleAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    switch (event->muiId) {
    case kEventOpenCombo:
        mCombatHelper.mbMoveInputAllowed = 1;
        // This tests the type of the current move, while the dodge test below asks for the current
        // state, so the two can hold independently and both clean-ups may run for one event.
        if (IsInMask(kVNCombatFinisher, mCurrentMove.muiAttackType)) {
            mCombatHelper.ClearMnemonics();
            mCombatHelper.ResetInputDurations();
        }
        if (IsInMask(kVNCombatDodgeStates, GetCurrentState(0)))
            mDodgeTargetData.Reset();
        return 1;
    case kEventCloseCombo:
        mCombatHelper.mbMoveInputAllowed = 0;
        return 1;
    case kEventAllowTransition:
        // An event that arrives on the very frame recorded as the move's start is turned down and
        // mbTransitionCheck keeps its value, so a move can't be left on the frame it began. With
        // no engine there is no frame to compare and the transition is allowed.
        if (gpAPIEngine != nullptr && gpAPIEngine->GetFrameCount() == muiMoveStartFrame)
            return 0;
        mbTransitionCheck = 1;
        return 1;
    case kEventTriggerAoe:
        HandleTriggerAoe();
        return 1;
    case kEventEndStreak:
        // The streak must be tested before it is zeroed below, or the stun would not be cleared.
        // Zeroing the streak and stopping its sound happen whether or not a streak was running.
        if (mCombatHelper.mfCombatStreak > 0.0f)
            ClearStunOnEnemies();
        mCombatHelper.mfCombatStreak = 0.0f;
        StopStreakSound();
        return 1;
    case kEventFreeWebRush:
        // Reduces the parameter to a plain flag: 7 becomes 1, and a missing parameter switches the
        // free web rush off.
        mbFreeWebRush = EventParam(*event) != 0 ? 1 : 0;
        return 1;
    case kEventGrabOver:
        mbGrabActive = 0;
        return 1;
    case kEventToMainTarget:
        PostSimpleMessage(mhMainTarget, kMsgEventToMainTarget, ENGINE_STATE_CURRENT_PHASE);
        return 1;
    case kEventActionLists: {
        const GameObjHandle sender = GLAPIGameObj::GetGameObj(kSelf, nullptr);
        const BaseArgs* args = EventArgs(*event);
        // The first list goes out unconditionally. The other two are tested separately, not as
        // steps of one another: with upgrade 9 but not 8, the lists at offsets 12 and 20 are sent
        // and the one at 16 is skipped.
        VantorHurtHelper::SendActions(args, kEventActionListOffsets[0], sender);
        if (UpgradeManager::IsWebRushUpgradeUnlocked(kWebRushUpgradeSecondList))
            VantorHurtHelper::SendActions(args, kEventActionListOffsets[1], sender);
        if (UpgradeManager::IsWebRushUpgradeUnlocked(kWebRushUpgradeThirdList))
            VantorHurtHelper::SendActions(args, kEventActionListOffsets[2], sender);
        return 1;
    }
    case kEventOverrideCamera:
        if (EventParam(*event) != 0)
            InitOverrideCamera();
        else
            ClearOverrideCamera();
        return 1;
    case kEventCombatLocation:
        StartCombatLocation(*event);
        return 1;
    // Has no effect, but returns 1 so that the event counts as handled rather than unknown.
    case kEventSwallowed:
        return 1;
    case kEventAskGround:
        // The parameter is a bit number, and the new mask replaces the old one instead of adding
        // to it. Keeping the low five bits holds the shift below 32, beyond which it would be
        // undefined: 3 gives 8, 33 wraps to bit 1 and gives 2, and a missing parameter gives 1.
        muiAskGround = 1u << (EventParam(*event) & 31u);
        return 1;
    default:
        return 0;
    }
}

// Records where the hero stands and faces, where the named object stands and faces, and the travel
// time, then asks for the state that makes the move. When no object matches the parameter, the
// fields and the state are left alone, though HandleAnimEvent still reports the event as handled.
void VantorCombat::StartCombatLocation(const AnimEvent_MsgData& event)
{
    const GameObjHandle location = GLAPIGameObj::FindGameObjFromCRC(kCombatLocationType, EventParam(event));
    if (location == kNoGameObjHandle)
        return;
    BXMatrix4 frame;
    GetObjMatrix(location, frame);
    mLocationPos = frame.GetTranslation();
    BXMatrix3 rotation;
    frame.GetRotation(rotation);
    mLocationForward = rotation.GetAt();
    // The start position and facing are a snapshot taken at the event; later movement of the hero
    // does not change them.
    mStartPos = PlayerData::smHeroPos.GetTranslation();
    PlayerData::smHeroPos.GetRotation(rotation);
    mLocationStartForward = rotation.GetAt();
    mfTravelTime = VantorModule::ReadParamFloat(EventArgs(event), kEventFloat, 0.0f);
    // The angle from the hero's facing to the location's is stored with its sign flipped, so a
    // result of 0.5 is kept as -0.5. Code that uses mfHeadingAngle has to count on that sign.
    mfHeadingAngle = -MathUtil::GetHorizontalAngle(mLocationStartForward, mLocationForward);
    // Comes last so that the location fields are complete before the state is requested.
    SetNextState(VNCOMBAT_MOVECOMBATLOCATION, 0);
}

// Unlike HandleAnimEvent, which answers 0 to an unknown id, this passes what it does not know to
// the base module and returns that module's answer.
uint32_t VantorCombat::HandlePostAnimEvent(AnimEvent_MsgData* event)
{
    if (event == nullptr)
        return 0;
    switch (event->muiId) {
    case kPostHit: {
        // Damage and hit effects need an enemy as main target, but the steps after them run either
        // way.
        if (IsEnemy(mhMainTarget)) {
            DamageTarget(mhMainTarget);
            SpawnHitFXOnTarget(*event);
        }
        const uint32_t type = mCurrentMove.muiAttackType;
        const uint32_t node = mCurrentMove.muiCombatNode;
        // For a thread move, or an attack type that is not sync-excluded, the hit ends here. The
        // wanted end position and the pending movement flag then stay as they are for the next
        // animation end.
        if (kVNCombatWRThreadMoves.Has(node) || !mCombatHelper.IsAttackTypeSyncExclude(mMainTargetData, type))
            return 1;
        // The record lives on the stack, so its address is good only until this case ends.
        AdditiveHurt_MsgData hurt{0, {}, type, node, kAdditiveHurtKind, {}, kfAdditiveHurtWeight};
        if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgPlayAdditiveHurt, &hurt);
        // A sync-excluded hit drops the wanted end position and cancels the pending switch, so the
        // next HandleAnimEnd won't call SetStandardMoveByAnimValue on account of this flag. It
        // happens even if the target is dead and got no message.
        mWantedEndPos = BXVector3(0.0f, 0.0f, 0.0f);
        mbStandardMoveByAnimDue = 0;
        return 1;
    }
    case kPostWebEnemyToEnv:
        if (IsAlive(mhMainTarget) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(mhMainTarget, nullptr, kMsgWebEnemyToEnv, nullptr);
        return 1;
    case kPostCocoonToLedge:
        CocoonEnemyToLedge();
        return 1;
    case kPostCollisionsOn:
        ActivateCombatCollisions(*event);
        return 1;
    case kPostCollisionsOff:
        ResetCombatCollisions();
        return 1;
    case kPostAddChild:
        AddCombatChild(EventParam(*event));
        return 1;
    case kPostRemoveChild:
        RemoveCombatChild();
        return 1;
    case kPostTimeScale:
        HandleTimeScaleEvent(*event);
        return 1;
    case kPostFallCheck:
        HandleFallCheck();
        return 1;
    case kPostSwallowed:
        return 1;
    default:
        return VantorModule::HandlePostAnimEvent(event);
    }
}

void VantorCombat::HandleFallCheck()
{
    GroundDetectionResult ground;
    // The distance tested below is measured now, at the event. Exactly 0.5 already counts as a
    // fall, while 0.49 keeps the hero in the combat module.
    UpdateGroundDetection(ground, 0.0f);
    if (ground.mfDistance >= kfFallHeight)
        if (Vantor* hero = GetVantor(); hero != nullptr)
            hero->SafeSetNextMainModule(&hero->GetFall());
}

// Works in three stages: movement left pending, then the ends handled alike in all states, then
// the handler of the current state. The result is 1 if one of the last two consumed the end.
uint32_t VantorCombat::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    if (end == nullptr)
        return 0;
    // The flag is cleared before the call, so the switch is made once, at the first animation end
    // after it was set, whichever cue that was.
    if (mbStandardMoveByAnimDue != 0) {
        mbStandardMoveByAnimDue = 0;
        SetStandardMoveByAnimValue();
    }
    const uint32_t state = GetCurrentState(0);
    // Must come before the switch: it consumes the ends of the out sections, which leaves the
    // state handlers with the earlier sections of a move.
    if (HandleSpecificAnimEnd(end, state))
        return 1;
    switch (state) {
    case VNCOMBAT_STANDALONEATTACK:
    case VNCOMBAT_DODGEATTACKWHIFF:
    case VNCOMBAT_DODGEROLL:
        return HandleStandAloneAttackAnimEnd(end) ? 1 : 0;
    case VNCOMBAT_SINGLETARGETATTACK:
    case VNCOMBAT_DODGEATTACK:
    case VNCOMBAT_WRENGAGEMENTLEAP:
    case VNCOMBAT_WRENGAGEMENTATTACK:
    case VNCOMBAT_WRENGAGEMENTKNOCKDOWN:
    case VNCOMBAT_WRENGAGEMENTAOE:
    case VNCOMBAT_SIGNATUREMOVEHIT:
    case VNCOMBAT_SIGNATUREMOVETOCEILING:
    case VNCOMBAT_WRENGAGEMENTFOLLOWUPBOUNCE:
        return HandleSingleTargetChainEnd(end) ? 1 : 0;
    case VNCOMBAT_VAULTOVER:
        return HandleVaultAnimEnd(end) ? 1 : 0;
    case VNCOMBAT_DODGEATTACKSTILL:
        return HandleDodgeStillAnimEnd(end) ? 1 : 0;
    case VNCOMBAT_JUMP:
        return HandleJumpAnimEnd(end) ? 1 : 0;
    case VNCOMBAT_WEBGRAB:
        return HandleWebGrabAnimEnd(end) ? 1 : 0;
    case VNCOMBAT_INTERACTWITHCIVILIAN:
        // The interaction over, the hero goes back to navigation.
        if (end->muiCue == kNoResourceHandle || end->muiCue != mhCivilianAnim)
            return 0;
        TryCheckNavigationTransition(FrameTime());
        return 1;
    // These two states have no chaining of their own, so an end that was not consumed above is
    // reported as unhandled.
    case VNCOMBAT_DODGEMINIBOSS:
    case VNCOMBAT_MOVECOMBATLOCATION:
        return 0;
    default:
        return HandleOtherStateAnimEnd(end, state) ? 1 : 0;
    }
}

bool VantorCombat::HandleSpecificAnimEnd(AnimCueEnd_MsgData* end, uint32_t state)
{
    if (CheckInterlude(end))
        return true;
    const ResourceHandle ended = end->muiCue;
    // Returns false on purpose after posting the message: the wind-up's end must still reach the
    // state handler, which chains the next section. Returning true would stop the move here.
    if (IsSection(ended, kSectionWindUp)) {
        PostSimpleMessage(kSelf, kMsgCollidedWithEnemy, ENGINE_STATE_CURRENT_PHASE);
        return false;
    }
    // The alternative out section goes straight to the navigation check and does not pass through
    // HandleOutAnimEnd, so neither follow-up is considered.
    if (IsSection(ended, kSectionAltRecover)) {
        TryCheckNavigationTransition(FrameTime());
        return true;
    }
    // The empty handle is ruled out first, since an end without a cue would otherwise match a slot
    // that holds no animation.
    const bool dodgeMiniBoss =
        ended != kNoResourceHandle && (ended == mahDodgeMiniBossAnims[0] || ended == mahDodgeMiniBossAnims[1]);
    if (!IsSection(ended, kSectionRecover) && !dodgeMiniBoss)
        return false;
    return HandleOutAnimEnd(state);
}

// The end of a move's out section: a signature follow-up, the vault's
// follow-up state, or the way out of the module.
bool VantorCombat::HandleOutAnimEnd(uint32_t state)
{
    if (state == VNCOMBAT_SIGNATUREMOVEHIT) {
        CombatData followUp;
        // If no follow-up is found the end still counts as handled, and the current move and state
        // stay as they were.
        if (!mCombatHelper.CheckSignatureMove(followUp, mMainTargetData, kAttackTypeSignatureFollowUp,
                                              kSignatureFollowUp))
            return true;
        mCurrentMove = followUp;
        const uint32_t node = followUp.muiCombatNode;
        uint32_t next = kNoCombatState;
        // The node picks the state: 539 leads to the ceiling move, and 540 to 544, such as 542, to
        // a single-target attack. Any other node leaves kNoCombatState, which is passed on to
        // SetupCombatModule as it is.
        if (node == kNodeSignatureToCeiling)
            next = VNCOMBAT_SIGNATUREMOVETOCEILING;
        else if (node >= kNodeSignatureFirst && node <= kNodeSignatureLast)
            next = VNCOMBAT_SINGLETARGETATTACK;
        SetupCombatSync(mMainTargetData, nullptr);
        SetupCombatModule(next, false);
        return true;
    }
    if (state == VNCOMBAT_VAULTOVER) {
        SetCombatDisableCollisionFlag(true);
        // The main target is kept as the previous one before the sync and the follow-up state are
        // set up.
        mhPreviousTarget = mhMainTarget;
        SetupCombatSync(mMainTargetData, nullptr);
        SetupCombatModule(muiVaultFollowUpState, false);
        return true;
    }
    // The ordinary way out for the remaining states. The target data is reset last, so it is still
    // filled in while the navigation check runs.
    SetAttackableUnlessLocked();
    TryCheckNavigationTransition(FrameTime());
    mMainTargetData.Reset();
    return true;
}

// Each end starts the section after it: lead-in, start, wind-up, then an out section. A move
// without a lead-in simply enters at the start section. An end that matches none of the three
// returns false and changes nothing.
bool VantorCombat::HandleSingleTargetChainEnd(AnimCueEnd_MsgData* end)
{
    const ResourceHandle ended = end->muiCue;
    if (IsSection(ended, kSectionLeadIn)) {
        PlayOnBothSides(kSectionStart);
        return true;
    }
    if (IsSection(ended, kSectionStart)) {
        HandleSingleTargetAttackAnimInEnd();
        return true;
    }
    if (IsSection(ended, kSectionWindUp)) {
        HandleSingleTargetAttackAnimMidEnd();
        return true;
    }
    return false;
}

void VantorCombat::HandleSingleTargetAttackAnimInEnd()
{
    mhPreviousTarget = mhMainTarget;
    const uint32_t type = mCurrentMove.muiAttackType;
    // Type 26 turns towards the target and has its sync set up again before the wind-up plays.
    // Type 1 is in the mask, so it does neither and goes straight to the wind-up.
    if (!IsInMask(kNoLookAtTypes, type)) {
        UpdateLookAt(FrameTime(), true);
        if (type == kAttackTypeLeadIn)
            SetupCombatSync(mMainTargetData, nullptr);
    }
    PlayOnBothSides(kSectionWindUp);
}

void VantorCombat::HandleSingleTargetAttackAnimMidEnd()
{
    const uint32_t type = mCurrentMove.muiAttackType;
    if (type == kAttackTypeDodgeAttack)
        SetAttackableUnlessLocked();
    // Only type 1 is checked for position here. If the check fails, the attack becomes a dodge
    // roll and the function returns before gravity, placement and the out sections.
    if (type == kAttackTypeSingle && !CheckEnemyValidPositioning(false)) {
        // The roll lets go of the target: it is told through the handle kept
        // from before, as the roll's set-up clears the main target.
        const GameObjHandle target = mhMainTarget;
        SetupCombatModule(VNCOMBAT_DODGEROLL, false);
        if (IsAlive(target) && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(target, nullptr, kMsgCurrentAttackAborted, nullptr);
        return;
    }
    ActivateGravity(true);
    const uint32_t node = mCurrentMove.muiCombatNode;
    // Nodes 440, 441, 442 and 483 keep the position they reached; the others are moved to the sync
    // position before the out section starts.
    if (!ArrayUtil::IsOneOf(node, kNoPerfectSyncNodes))
        SetHeroToPerfectSyncPosition();
    // Both conditions are needed: node 522 against a wall plays the alternative section, but node
    // 522 in the open, or node 500 against a wall, plays the normal one. The enemy gets the normal
    // out section in either case.
    const bool altOut = mMainTargetData.mucEnvironment == kEnvironmentWall && ArrayUtil::IsOneOf(node, kAltOutNodes);
    PlayCombatAnimation(altOut ? kSectionAltRecover : kSectionRecover);
    TryPlayAnimOnEnemy(kSectionRecover);
}

float VantorCombat::StandAloneSpeed() const
{
    return mCombatHelper.mbStandAloneOnly != 0 ? kfStandAloneOnlySpeed : kfDefaultSpeed;
}

// Starts nothing itself. It writes the next cue and how to play it into the end message, so the
// chain depends on the sender reading those fields back.
void VantorCombat::PlayFollowUp(AnimCueEnd_MsgData* end, uint32_t section, uint8_t transition, float speed)
{
    end->muiNextCue = mahSectionAnims[section];
    end->muiFlags = kFollowUpFlags;
    end->mucTransition = transition;
    end->mfSpeed = speed;
}

bool VantorCombat::HandleStandAloneAttackAnimEnd(AnimCueEnd_MsgData* end)
{
    uint32_t next;
    // Start leads to wind-up and wind-up to recover. Any other end returns false before the
    // message is touched.
    if (IsSection(end->muiCue, kSectionStart))
        next = kSectionWindUp;
    else if (IsSection(end->muiCue, kSectionWindUp))
        next = kSectionRecover;
    else
        return false;
    PlayFollowUp(end, next, kFollowUpTransition, StandAloneSpeed());
    // Takes the same section index as the follow-up, so the movement scale matches the animation
    // about to play.
    ModifyMoveByAnimScaleIfNeeded(next, false, true);
    return true;
}

bool VantorCombat::HandleVaultAnimEnd(AnimCueEnd_MsgData* end)
{
    Vantor* hero = GetVantor();
    // The vault has no middle step: the end of its start section leads directly to the out
    // section. When that one ends, HandleOutAnimEnd enters the stored follow-up state.
    if (!IsSection(end->muiCue, kSectionStart) || hero == nullptr)
        return false;
    SectionTree().Play(kCombatSectionCue, mahSectionAnims[kSectionRecover], kVaultOutFlags, kVaultOutTransition,
                       kfVaultOutBlend, 0.0f, kfDefaultSpeed, 0.0f, AnimCueParams::kDefaultTransitionFlags);
    return true;
}

// The out section starts from the hero turned to face back along its
// stored orientation.
bool VantorCombat::HandleJumpAnimEnd(AnimCueEnd_MsgData* end)
{
    if (IsSection(end->muiCue, kSectionStart)) {
        mhPreviousTarget = mhMainTarget;
        PlayOnBothSides(kSectionWindUp);
        return true;
    }
    // Ends of other cues are reported as handled though nothing is done for them.
    if (!IsSection(end->muiCue, kSectionWindUp))
        return true;
    Vantor* hero = GetVantor();
    // Has to come before the hero's matrix is read below, since the out section is placed at the
    // position and facing found there.
    SetHeroToPerfectSyncPosition();
    if (hero != nullptr) {
        BXMatrix3 rotation;
        PlayerData::smHeroPos.GetRotation(rotation);
        BXMatrix3 turned;
        // Negating the facing gives a half turn about the vertical axis: a hero facing (0, 0, 1)
        // starts the out section facing (0, 0, -1).
        turned.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), -rotation.GetAt());
        AnimCuePlayParams params;
        params.muiCue = mahSectionAnims[kSectionRecover];
        params.muiFlags = kFollowUpFlags;
        params.mucTransition = kTransitionBlend;
        SectionTree().PlayAndMove(kCombatSectionCue, params, PlayerData::smHeroPos.GetTranslation(), turned, false,
                                  nullptr, 0);
    }
    // The enemy's out section and the movement switch do not depend on the hero being found, so
    // they stay outside the test above.
    TryPlayAnimOnEnemy(kSectionRecover);
    SetStandardMoveByAnimValue();
    return true;
}
