/*
 * Runs the time between an enemy's first sight of the hero and its full awareness as a small state
 * machine. Activate starts the waking state, which turns the enemy to the hero until a timer and
 * an animation have both finished, and DoWakeUp then sets the aware flag. What follows travels as
 * messages the enemy posts to itself: either the end event, or the squad signal that
 * RunSquadSignal turns into pointing, signaling or an end. Squad mates share one flag bit per
 * squad, set before a signal state starts and cleared by the exit of that state's parent.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyWakeUp.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseEnemies/Util/EnemyUtil.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"
#include "Gamelogic/Common/Util/GOUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Animation kinds of the enemy's animation list, by slot.
constexpr uint32_t kAnimKinds[EnemyWakeUp::ANIM_COUNT] = {8, 109, 110, 48, 46, 29, 23, 24, 25, 26};

// The alert animation the enemy's main node takes while it wakes up.
constexpr uint32_t kAlertAnimName = 0xD57D7595;
constexpr uint32_t kMainCue = 0x4E7D63B4;
constexpr uint32_t kReactionCue = 0x36255629;
constexpr uint32_t kPointingCue = 0x567ABF0A;

constexpr uint32_t kFlagsNone = 0;
constexpr uint32_t kFlagsOnce = 16;
constexpr uint32_t kFlagsPointing = 1;
constexpr uint8_t kTransition = 2;
constexpr uint32_t kTransitionWord = 3;
constexpr float kfBlend = 0.2f;
constexpr float kfStart = 0.0f;
constexpr float kfNormalSpeed = 1.0f;
constexpr float kfWeight = 1.0f;
constexpr float kfWakeUpSpeedMin = 1.0f;
constexpr float kfWakeUpSpeedMax = 1.25f;

constexpr float kfLookSpeed = 9.424778f;
constexpr float kfNoDelay = 1e-6f;
// Each aim angle closes this fraction of its gap per second.
constexpr float kfAimRate = 3.0f;
// The entry of the hero's bone table the enemy looks at.
constexpr uint32_t kHeroLookBone = 3;

// Views the squad list at its fixed offset inside the enemy's args. Null means the args are absent
// or too short to hold the array, so callers have to test the result before use.
const GLArgArray<uint32_t>* Squads(const BaseEnemy& enemy)
{
    const BaseArgs* args = enemy.GetArgs();
    if (args == nullptr || !args->Covers(BaseEnemy::kArgSquads, sizeof(GLArgArray<uint32_t>)))
        return nullptr;
    return reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) +
                                                         BaseEnemy::kArgSquads);
}

// The event is narrowed to one byte because kMsgEndEvent carries a byte. Posting it lets the
// current handler finish first, unlike EndWakeUp, which calls CatchEventEnd directly.
void PostEndEvent(BaseEnemy::BaseEnemyEvent_e event)
{
    const uint8_t byte = event;
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, EnemyWakeUp::kMsgEndEvent, &byte, sizeof(byte),
                                ENGINE_STATE_CURRENT_PHASE);
}

bool IsAware(const BaseEnemy& enemy)
{
    return (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) != 0;
}

} // namespace

// Pointing and signaling share STATE_ALERT_SIGNAL_ANIM_TAKEN as their parent, which has neither
// update nor entry and is there for its exit handler. The slots start at kNoResourceHandle, so
// before InitAnimHandle runs each animation counts as missing.
EnemyWakeUp::EnemyWakeUp() : BaseEnemyModule(STATE_COUNT), mAnimHelper(AnimTreeHelper::kNoId, kSelf)
{
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    SetStateFn(STATE_WAKING_UP, static_cast<StepFn>(&EnemyWakeUp::UpdateWakingUp),
               static_cast<TransitionFn>(&EnemyWakeUp::EnterWakingUp), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_CONFUSED, static_cast<StepFn>(&EnemyWakeUp::UpdateConfused),
               static_cast<TransitionFn>(&EnemyWakeUp::EnterConfused), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ALERT_SIGNAL_ANIM_TAKEN, nullptr, nullptr,
               static_cast<TransitionFn>(&EnemyWakeUp::ExitAlertSignalAnimTaken), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_POINTING, static_cast<StepFn>(&EnemyWakeUp::UpdatePointing),
               static_cast<TransitionFn>(&EnemyWakeUp::EnterPointing),
               static_cast<TransitionFn>(&EnemyWakeUp::ExitPointing), nullptr, nullptr, nullptr,
               STATE_ALERT_SIGNAL_ANIM_TAKEN);
    SetStateFn(STATE_SIGNALING, static_cast<StepFn>(&EnemyWakeUp::UpdateSignaling),
               static_cast<TransitionFn>(&EnemyWakeUp::EnterSignaling), nullptr, nullptr, nullptr, nullptr,
               STATE_ALERT_SIGNAL_ANIM_TAKEN);
}

BaseEnemy& EnemyWakeUp::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the wake-up runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

// Tests the active flag as well as the state, because HandleMessage does not itself check whether
// the module is active before it acts.
bool EnemyWakeUp::IsActiveIn(uint32_t state) const
{
    return HasFlags(kFlagActive) && GetCurrentState(0) == state;
}

// Gives the aim helper the world-space vector from the enemy's position to its aim bone, measured
// once, here. A bone 1.6 above the position gives (0, 1.6, 0). Without vision parameters or a bone
// name the offset stays zero.
void EnemyWakeUp::Init()
{
    BaseEnemy& enemy = Enemy();
    BXVector3 offset(0.0f, 0.0f, 0.0f);
    const BaseArgs* vision = enemy.GetParams().Get(EnemyParamsHelper::SLOT_VISION);
    const uint32_t aimBone = vision != nullptr
                                 ? vision->ReadField<uint32_t>(EnemyDetection::kParamAimBoneName, BaseEnemy::kNoName)
                                 : BaseEnemy::kNoName;
    if (aimBone != BaseEnemy::kNoName) {
        const unsigned int bone = GLAPI3dObj::FindBoneIndexFromCRC(enemy.mhSelf, nullptr, aimBone);
        BXVector3 bonePosition, position;
        GLAPI3dObj::BoneGetWorldPos(enemy.mhSelf, nullptr, bone, nullptr, nullptr, nullptr, &bonePosition);
        GLAPIGameObj::GetPos(enemy.mhSelf, nullptr, nullptr, nullptr, nullptr, &position);
        offset = bonePosition - position;
    }
    mAim.Init(offset, enemy.mhSelf);
}

// Clears the slots first, so a kind the list lacks reads as missing instead of keeping an older
// handle. Each animation goes to the slot whose kAnimKinds entry equals its kind: kind 109 is
// entry 1 and so fills ANIM_WAKING_UP. If a kind is reported twice, the later one stays.
void EnemyWakeUp::InitAnimHandle()
{
    std::fill(std::begin(mahAnims), std::end(mahAnims), kNoResourceHandle);
    const BaseArgs* list = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (list == nullptr)
        return;
    EnemyNavigationAnims::ForEach(*list, ~0u, [this](uint32_t kind, ResourceHandle anim) {
        for (uint32_t slot = 0; slot < ANIM_COUNT; ++slot)
            if (kAnimKinds[slot] == kind)
                mahAnims[slot] = anim;
    });
}

void EnemyWakeUp::PlayOn(uint32_t cue, ResourceHandle anim, uint32_t flags, float speed)
{
    mAnimHelper.Play(cue, anim, flags, kTransition, kfBlend, kfStart, speed, kfWeight, kTransitionWord);
}

// --- Public operations --------------------------------------------------------

void EnemyWakeUp::DoWakeUp()
{
    BaseEnemy& enemy = Enemy();
    enemy.FlagAwareOfHero();
    const GLArgArray<uint32_t>* squads = Squads(enemy);
    const bool alone = squads == nullptr || SquadManager::IsSquadsEmpty(*squads, *enemy.GetArgs(), enemy.mhSelf);
    // With no mates to warn, or no pointing animation, the wake-up ends here. Otherwise the choice
    // is left to RunSquadSignal through a posted message, which HandleMessageWhenActive takes, so
    // the module has to be active still for it to run.
    if (alone || mahAnims[ANIM_POINTING] == kNoResourceHandle)
        PostEndEvent(BaseEnemy::EVENT_WAKE_UP);
    else if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSquadSignal, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::WokeUpActions);
}

// An enemy that was not aware has nothing to forget and is left alone. For an aware one the flag
// is cleared and a running wake-up is ended before the scan event is thrown, so the scan does not
// start with the old knowledge still set.
void EnemyWakeUp::HandleHeroWebRushAway()
{
    BaseEnemy& enemy = Enemy();
    if (!IsAware(enemy))
        return;
    EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::WebRushAwayActions);
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareOfHero;
    if (HasFlags(kFlagActive))
        enemy.CatchEventEnd(BaseEnemy::EVENT_WAKE_UP);
    enemy.ThrowEvent(BaseEnemy::EVENT_SCAN, true);
}

void EnemyWakeUp::HandleHeroShortWebRushAway()
{
    BaseEnemy& enemy = Enemy();
    if (IsAware(enemy))
        EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::ShortWebRushAwayActions);
}

// Keeps two targets current: the turning follows the hero's position, while aiming follows a bone
// of his. The bone point stays in mvHeroLookPoint for UpdatePointing, so this has to run first in
// each pointing update.
void EnemyWakeUp::LookAtHero()
{
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    mMove.SetLookPos(hero, BXVector3(0.0f, 1.0f, 0.0f));
    const uint8_t bone = PlayerData::smPlayerInfo.mauiBoneIndices[kHeroLookBone];
    GOUtil::SafeBoneGetWorldPos(PlayerData::smPlayerInfo.mhHero, nullptr, bone, nullptr, nullptr, nullptr,
                                &mvHeroLookPoint);
    float point[3] = {mvHeroLookPoint.x, mvHeroLookPoint.y, mvHeroLookPoint.z};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, EnemyDetection::kMsgAimPoint, point);
}

void EnemyWakeUp::WakeUpOnce()
{
    // The state is left so that the next frames wait for the squad signal
    // or for the event's end instead of waking up again.
    DoWakeUp();
    SetNextState(kNoState, 0);
}

void EnemyWakeUp::EndWakeUp()
{
    Enemy().CatchEventEnd(BaseEnemy::EVENT_WAKE_UP);
}

// --- Activation ---------------------------------------------------------------

void EnemyWakeUp::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    BaseEnemy& enemy = Enemy();
    const ResourceHandle alert = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kAlertAnimName)
                                     : kNoResourceHandle;
    enemy.mAnimHelper.Play(kMainCue, alert, kFlagsNone, kTransition, kfBlend, kfStart, kfNormalSpeed, kfWeight,
                           kTransitionWord);
    // Until this copy the helper holds the kNoId from the constructor, so PlayOn and the pointing
    // states depend on Activate having run.
    mAnimHelper = enemy.mAnimHelper;
    mMove.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mMove.SetLookAxis(BXVector3(0.0f, 1.0f, 0.0f));
    mMove.SetLookMaxSpeed(kfLookSpeed, kfLookSpeed);
    SetNextState(STATE_WAKING_UP, 0);
}

// Sends the message LookAtHero uses, with null in place of a point, so the last look point is not
// left standing as the final message once the module stops.
void EnemyWakeUp::Deactivate(LogicModuleDisabled_MsgData& data)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, EnemyDetection::kMsgAimPoint, nullptr);
    BaseEnemyModule::Deactivate(data);
}

// --- States -------------------------------------------------------------------

void EnemyWakeUp::EnterWakingUp(uint32_t)
{
    // Both values may be left over from an earlier wake-up; a stale true would let the state end
    // without waiting for the new animation.
    mbWakeUpAnimDone = false;
    mfWakeUpTimer = 0.0f;
    // Without an animation no end would ever set mbWakeUpAnimDone, and UpdateWakingUp would wait
    // forever, so the enemy wakes up at once. A delay of practically zero takes the same way.
    if (mahAnims[ANIM_WAKING_UP] == kNoResourceHandle || mfWakeUpDelay <= kfNoDelay) {
        WakeUpOnce();
        return;
    }
    // The random speed keeps enemies from moving in step: a clip of 2 s ends after anything from
    // 1.6 s (speed 1.25) to 2 s (speed 1).
    PlayOn(kReactionCue, mahAnims[ANIM_WAKING_UP], kFlagsOnce,
           MathUtil::smRandGen.Randf(kfWakeUpSpeedMin, kfWakeUpSpeedMax));
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::WakeUpStartActions);
}

void EnemyWakeUp::UpdateWakingUp(float dt)
{
    LookAtHero();
    mfWakeUpTimer += dt;
    mMove.UpdateLook(dt, kSelf, false, false);
    // Both conditions must hold. With a delay of 1 s, an animation ending at 0.8 s still waits
    // until the timer passes 1 s, while one ending at 1.4 s holds the state until then.
    if (mfWakeUpTimer <= mfWakeUpDelay || !mbWakeUpAnimDone)
        return;
    if (EnemyUtil::IsHeroDetectable())
        WakeUpOnce();
    else
        SetNextState(STATE_CONFUSED, 0);
}

void EnemyWakeUp::EnterConfused(uint32_t)
{
    PlayOn(kReactionCue, mahAnims[ANIM_CONFUSED], kFlagsOnce, kfNormalSpeed);
    EnemyActionLists::Fire(Enemy().GetArgs(), EnemyActionLists::ConfusedActions);
}

// The hero coming back into view turns confusion into a normal wake-up. If he does not, the end of
// the confused animation finishes the event in HandleAnimEnd without the aware flag being set
// here.
void EnemyWakeUp::UpdateConfused(float dt)
{
    mMove.UpdateLook(dt, kSelf, false, false);
    if (EnemyUtil::IsHeroDetectable())
        WakeUpOnce();
}

// Writes the bit to each valid squad of the enemy, so mates in any of them see the signal as
// taken. Other bits are kept: flags 0x1 become 0x5 when set and 0x1 again when cleared.
void EnemyWakeUp::SetSquadSignal(bool on)
{
    BaseEnemy& enemy = Enemy();
    const GLArgArray<uint32_t>* squads = Squads(enemy);
    if (squads == nullptr)
        return;
    const unsigned count = squads->GetCount(*enemy.GetArgs());
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t squad = squads->Get(i);
        // The entry indexes mSquadArray directly, so a value outside the array is skipped.
        if (squad >= SquadManager::kSquadCount)
            continue;
        uint8_t& flags = SquadManager::mSquadArray[squad].muiKnowledgeFlags;
        flags = on ? static_cast<uint8_t>(flags | kSquadSignalTaken) : static_cast<uint8_t>(flags & ~kSquadSignalTaken);
    }
}

// Picks one outcome, in order: a mate already signals, the hero is out of reach and the lamp can
// point at him, the hero is far, or none of these. The flag is set before the state is requested,
// so a mate deciding next already finds it taken.
void EnemyWakeUp::RunSquadSignal()
{
    BaseEnemy& enemy = Enemy();
    const GLArgArray<uint32_t>* squads = Squads(enemy);
    bool taken = false;
    if (squads != nullptr) {
        const unsigned count = squads->GetCount(*enemy.GetArgs());
        for (unsigned i = 0; i < count && !taken; ++i) {
            const uint32_t squad = squads->Get(i);
            taken = squad < SquadManager::kSquadCount &&
                    (SquadManager::mSquadArray[squad].muiKnowledgeFlags & kSquadSignalTaken) != 0;
        }
    }
    // One taken squad is enough to end this wake-up quietly, even if the enemy belongs to other
    // squads that nobody has warned.
    if (taken) {
        PostEndEvent(BaseEnemy::EVENT_WAKE_UP);
        return;
    }
    if (enemy.mCombatBank.IsHeroInUnreachableState() && enemy.mDetection.CanPointWithLightSource()) {
        SetSquadSignal(true);
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroSpotted, nullptr);
        SetNextState(STATE_POINTING, 0);
        return;
    }
    // Compares squares to avoid a root: 81 is a distance of 9, so a hero 10 away (100) gets the
    // signal and one exactly 9 away does not.
    if (enemy.mEnemyBank.mfDistanceToHeroSq > kfSignalRangeSq) {
        SetSquadSignal(true);
        SetNextState(STATE_SIGNALING, 0);
        return;
    }
    PostEndEvent(BaseEnemy::EVENT_WAKE_UP);
}

// Clearing sits on the shared parent because neither pointing nor signaling clears the bit itself.
// A bit left set would make RunSquadSignal end every later wake-up in that squad without a signal.
void EnemyWakeUp::ExitAlertSignalAnimTaken(uint32_t)
{
    SetSquadSignal(false);
}

// The suppress message has its counterpart in ExitPointing, so a new way out of this state must
// still pass through that exit.
void EnemyWakeUp::EnterPointing(uint32_t)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(AlertManager::smhAlertManager, nullptr, AlertManager::kMsgSuppress, nullptr);
    Enemy().mDetection.SetCurrentVisionState(Enums::VISIONSTATE_POINTING);
    mAnimHelper.Play(kPointingCue, mahAnims[ANIM_POINTING], kFlagsPointing, kTransition, kfBlend, kfStart,
                     kfNormalSpeed, kfWeight, kTransitionWord);
    mfPointingTimer = 0.0f;
}

void EnemyWakeUp::UpdatePointing(float dt)
{
    LookAtHero();
    mMove.UpdateLook(dt, kSelf, false, false);
    mAim.ComputeAimPointAngles(mvHeroLookPoint, mafAimTargetAngles[0], mafAimTargetAngles[1]);
    for (uint32_t i = 0; i < 2; ++i) {
        const float gap = mafAimTargetAngles[i] - mafAimAngles[i];
        // The step shrinks with the gap, giving a soft approach. For a gap of 0.5 and a frame of
        // 0.1 s it is 0.1 * 3 * 0.5 = 0.15, leaving 0.35. From a frame of a third of a second on,
        // the step reaches the gap and the angle snaps to its target instead of overshooting.
        const float step = dt * kfAimRate * std::fabs(gap);
        mafAimAngles[i] =
            std::fabs(step) >= std::fabs(gap) ? mafAimTargetAngles[i] : mafAimAngles[i] + std::copysign(step, gap);
    }
    mfPointingTimer += dt;
    // Pointing ends by time, not by an animation end, and goes on to signaling whatever the hero's
    // distance. The vision state set in EnterPointing is replaced first.
    if (mfPointingTimer > kfPointingTime) {
        Enemy().mDetection.SetCurrentVisionState(Enums::VISIONSTATE_WAKEUP);
        SetNextState(STATE_SIGNALING, 0);
    }
}

void EnemyWakeUp::ExitPointing(uint32_t)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(AlertManager::smhAlertManager, nullptr, AlertManager::kMsgUnsuppress, nullptr);
    mAnimHelper.Play(kReactionCue, kNoResourceHandle, kFlagsNone, kTransition, kfBlend, kfStart, kfNormalSpeed,
                     kfWeight, kTransitionWord);
}

void EnemyWakeUp::EnterSignaling(uint32_t)
{
    PlayOn(kReactionCue, mahAnims[ANIM_SIGNALING], kFlagsOnce, kfNormalSpeed);
}

void EnemyWakeUp::UpdateSignaling(float dt)
{
    LookAtHero();
    mMove.UpdateLook(dt, kSelf, false, false);
}

// --- Messages -----------------------------------------------------------------

bool EnemyWakeUp::HandleAnimEnd(AnimCueEnd_MsgData* data)
{
    // Returning false tells the caller that the end was not used here. Each case checks the state
    // as well as the handle, so a late end from a state already left is ignored.
    if (data == nullptr)
        return false;
    const ResourceHandle ended = data->muiCue;
    const uint32_t state = GetCurrentState(0);
    // The handle test keeps an empty slot from matching an empty cue. The follow-up animation is
    // passed back through the message, and UpdateWakingUp sees the flag on its next run.
    if (state == STATE_WAKING_UP && ended == mahAnims[ANIM_WAKING_UP] && ended != kNoResourceHandle) {
        data->muiNextCue = mahAnims[ANIM_WAKING_UP_NEXT];
        mbWakeUpAnimDone = true;
        return true;
    }
    if (state == STATE_CONFUSED && ended == mahAnims[ANIM_CONFUSED]) {
        EndWakeUp();
        return true;
    }
    // The signal closes the whole wake-up: the end event is posted, vision is switched off and the
    // detection layer is given no next module.
    if (state == STATE_SIGNALING && ended == mahAnims[ANIM_SIGNALING]) {
        BaseEnemy& enemy = Enemy();
        PostEndEvent(BaseEnemy::EVENT_WAKE_UP);
        enemy.mDetection.SetCurrentVisionState(Enums::VISIONSTATE_OFF);
        enemy.SetNextModule(nullptr, BaseEnemy::kLayerDetection);
        return true;
    }
    return false;
}

uint32_t EnemyWakeUp::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // Learning of the hero from the squad works while the module is inactive too. Only a confused
    // enemy is ended at once; one still waking up finishes its state normally.
    case kMsgSquadAware: {
        BaseEnemy& enemy = Enemy();
        enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagsAware;
        enemy.EndSleep();
        if (IsActiveIn(STATE_CONFUSED))
            EndWakeUp();
        return 1;
    }
    // An enemy that is not aware ignores the loss, so a waking state that has not yet reached
    // DoWakeUp carries on.
    case kMsgHeroLost: {
        BaseEnemy& enemy = Enemy();
        if (IsAware(enemy)) {
            enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAwareOfHero;
            if (HasFlags(kFlagActive))
                EndWakeUp();
        }
        return 1;
    }
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

uint32_t EnemyWakeUp::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id == kMsgSquadSignal) {
        RunSquadSignal();
        return 1;
    }
    return BaseEnemyModule::HandleMessageWhenActive(id, data);
}
