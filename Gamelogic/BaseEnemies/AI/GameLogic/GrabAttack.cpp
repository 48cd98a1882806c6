// The grab's approach: initialisation, the move choice, waiting for the
// token, the wind-up and the leap at the hero, and the animation ends that
// chain build-up, leap, recovery and the jump onto the hero.
#include "Gamelogic/BaseEnemies/AI/GameLogic/GrabAttack.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// How the grab's animations take over a cue.
constexpr uint32_t kGrabPlayFlags = AnimCueParams::kNotifyEnd;
constexpr uint8_t kGrabTransition = 2;
constexpr float kfGrabIdleBlend = 0.3f;
constexpr float kfGrabBuildUpBlend = 0.3f;
constexpr float kfGrabLaunchBlend = 0.1f;
constexpr uint32_t kGrabTransitionFlags = 3;
// The play-and-move of the jump onto the hero.
constexpr uint32_t kGrabMovePlayFlags = 0x200010;
// Also the blend from the align animation into the grab loop.
constexpr float kfGrabMoveBlend = 0.25f;
// How the enemy turns towards its target (radians, radians per second).
constexpr float kfGrabLookZoneLow = 1.7453293f;
constexpr float kfGrabLookZoneHigh = 6.2831855f;
constexpr float kfGrabLookSpeedLow = 6.2831855f;
// 4π, two full turns a second, against one at the low end.
constexpr float kfGrabLookSpeedHigh = 12.566371f;
// The bone the clearance test leaves from, and its thickness.
constexpr uint32_t kGrabClearanceBone = 2;
constexpr float kfGrabClearanceRadius = 0.25f;
// The hero's halo post-effect while a grab threatens him.
constexpr float kfGrabHeroHaloFirst = 0.5f;
constexpr float kfGrabHeroHaloSecond = 1.0f;
constexpr uint8_t kGrabHeroHaloMode = 2;
constexpr uint32_t kGrabHeroHaloPriority = 7;
constexpr float kfGrabHeroHaloLast = 0.0f;
// The enemy's physics module that turns root motion into velocity.
constexpr uint32_t kGrabMoveByAnimModule = 0;
// The combat move layout shared with the melee attack.
constexpr uint32_t kGrabMoveListMoves = MeleeAttack::kListMoves;

const BXVector3 kGrabUp(0.0f, 1.0f, 0.0f);

// kNoName or a missing resource API gives kNoResourceHandle, which the playing test and
// HandleAnimEnd both refuse to match.
ResourceHandle GrabCue(uint32_t name)
{
    if (name == GrabAttack::kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, name);
}

float GrabMultiValue(const BaseArgs& record, uint32_t field)
{
    // The field is reached by a raw cast, so its whole extent must lie inside the record first; a
    // shorter record yields 0.
    if (!record.Covers(field, sizeof(GLArgMultiValue<float, 1>)))
        return 0.0f;
    const auto* values =
        reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(&record) + field);
    return DDT::GetVar(*values, record, 0.0f);
}

// Takes a null record as one full of zeros, so callers can pass an optional sub-record straight
// in.
float GrabField(const BaseArgs* record, uint32_t field)
{
    return record != nullptr ? record->ReadField<float>(field, 0.0f) : 0.0f;
}

// The move's choose distances hold the squared distance.
bool GrabIsCandidate(const BaseArgs& move, float distanceSq)
{
    const BaseArgs* distances =
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs&>(move).GetSubRecord(MeleeAttack::kMoveDistances);
    // A move without a distance record can't be chosen at any distance.
    if (distances == nullptr)
        return false;
    const float low = GrabField(distances, MeleeAttack::kDistMinChoose);
    const float high = GrabField(distances, MeleeAttack::kDistMaxChoose);
    // Squares the limits instead of taking the root of the distance, with both ends included. For
    // limits 2 and 6 a target at distance 5 gives 4 <= 25 <= 36 and qualifies.
    return low * low <= distanceSq && distanceSq <= high * high;
}

} // namespace

GrabAttack::GrabAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    for (ResourceHandle& anim : mahGrabAnims)
        anim = kNoResourceHandle;
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(kGrabUp);
    mLook.SetLookZone(kfGrabLookZoneLow, kfGrabLookZoneHigh);
    mLook.SetLookMaxSpeed(kfGrabLookSpeedLow, kfGrabLookSpeedHigh);
    mGrabHit.flags = HitData::kFlagOriginValid;
    SetStateFn(kStateWait, static_cast<StepFn>(&GrabAttack::UpdateWait), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAttackBuildUp, static_cast<StepFn>(&GrabAttack::UpdateAttackBuildUp),
               static_cast<TransitionFn>(&GrabAttack::EnterAttackBuildUp),
               static_cast<TransitionFn>(&GrabAttack::ExitAttackBuildUp), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAttackLaunch, static_cast<StepFn>(&GrabAttack::UpdateAttackLaunch),
               static_cast<TransitionFn>(&GrabAttack::EnterAttackLaunch),
               static_cast<TransitionFn>(&GrabAttack::ExitAttackLaunch), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // The one state without an update; the end of the align animation asks for kStateGrabbing.
    SetStateFn(kStateGrabTransition, nullptr, static_cast<TransitionFn>(&GrabAttack::EnterGrabTransition),
               static_cast<TransitionFn>(&GrabAttack::ExitGrabTransition), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateGrabbing, static_cast<StepFn>(&GrabAttack::UpdateGrabbing),
               static_cast<TransitionFn>(&GrabAttack::EnterGrabbing),
               static_cast<TransitionFn>(&GrabAttack::ExitGrabbing), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

AnimTreeHelper& GrabAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

GameObjHandle GrabAttack::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

bool GrabAttack::IsTargetHero() const
{
    return Target() == PlayerData::smPlayerInfo.mhHero;
}

float GrabAttack::DistanceSq() const
{
    // Measured in all three dimensions, so height counts here, unlike in the leap's own distance
    // in EnterAttackLaunch.
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    const BXVector3 offset = bank.mvTargetPosition - bank.mvPosition;
    return offset * offset;
}

const BaseArgs* GrabAttack::MoveRecord(uint32_t field) const
{
    // mpChosenMove is null until ChooseAttack has picked a move, so readers must cope with a null
    // record.
    if (mpChosenMove == nullptr)
        return nullptr;
    return static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove)->GetSubRecord(field);
}

ResourceHandle GrabAttack::MoveAnimation(uint32_t field) const
{
    const BaseArgs* anims = MoveRecord(MeleeAttack::kMoveAnims);
    return GrabCue(anims != nullptr ? anims->ReadField<uint32_t>(field, kNoName) : kNoName);
}

bool GrabAttack::IsPlayingOnCombatCue(ResourceHandle animation) const
{
    // An unresolved animation never counts as playing, whatever the cue reports.
    return animation != kNoResourceHandle && CombatAnims().GetPlaying(EnemyCombatModule::kCombatCue) == animation;
}

void GrabAttack::PlayIdle()
{
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhIdleAnim, kGrabPlayFlags, kGrabTransition, kfGrabIdleBlend,
                       0.0f, 1.0f, 1.0f, kGrabTransitionFlags);
}

void GrabAttack::FireGrabActions(uint32_t field) const
{
    ManagerMessaging::FireActionList(mpGrabParams, field);
}

// --- Initialisation ----------------------------------------------------------------------

void GrabAttack::InitData(const BaseArgs* args)
{
    // The set-up stops at a missing move list: the halo and the grab parameters are then left
    // alone, and ChooseAttack finds no candidates.
    if (args == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    // Kept for ApplyAnimScaling, which stretches the leap through this module.
    muiMoveByAnimModule = enemy.mauiPhysicModules[kGrabMoveByAnimModule];
    InitAnimHandle(args);
    mpMoveList = LevelUtil::FindBlock(args->ReadField<uint32_t>(kLeafAttackListId, kNoName));
    if (mpMoveList == nullptr)
        return;
    const BaseArgs* setup = enemy.mCombat.GetSetup();
    const uint32_t colour = EnemyCombatModule::kSetupHaloColour;
    mHalo.mhObject = enemy.mhSelf;
    // The colour is four consecutive floats in the combat set-up; without a set-up all four are 0.
    mHalo.Init(BXVector4(GrabField(setup, colour), GrabField(setup, colour + 4), GrabField(setup, colour + 8),
                         GrabField(setup, colour + 12)),
               true);
    // Decided once, by who the target is during initialisation.
    if (IsTargetHero())
        PostFXManager::SetupHalo(Target(), PostFx_Halo{{kfGrabHeroHaloFirst, kfGrabHeroHaloSecond}, kGrabHeroHaloMode},
                                 kGrabHeroHaloPriority, kfGrabHeroHaloLast);
    const uint32_t params = args->ReadField<uint32_t>(kLeafGrabParamsId, kNoName);
    if (params != kNoName)
        InitGrabData(LevelUtil::FindBlock(params));
}

void GrabAttack::InitAnimHandle(const BaseArgs* args)
{
    // Everything is cleared first, so that a second initialisation with an incomplete leaf does
    // not keep handles of the previous one.
    mhIdleAnim = kNoResourceHandle;
    for (ResourceHandle& anim : mahGrabAnims)
        anim = kNoResourceHandle;
    if (args == nullptr)
        return;
    // Idle and grab animations sit in separate blocks, so a missing idle block does not stop the
    // grab animations from loading.
    if (const BaseArgs* idle = LevelUtil::FindBlock(args->ReadField<uint32_t>(kLeafIdleAnimId, kNoName)))
        mhIdleAnim = GrabCue(idle->ReadField<uint32_t>(kIdleAnimCue, kNoName));
    const BaseArgs* anims = LevelUtil::FindBlock(args->ReadField<uint32_t>(kLeafGrabAnimsId, kNoName));
    if (anims == nullptr)
        return;
    // The block holds one 4-byte name per GRABANIM value, in enum order: index 2 is read 8 bytes
    // after the first. Reordering the enum would pair names with the wrong animations.
    for (uint32_t i = 0; i < GRABANIM_COUNT; ++i)
        mahGrabAnims[i] = GrabCue(anims->ReadField<uint32_t>(kGrabAnimsFirst + i * sizeof(uint32_t), kNoName));
}

void GrabAttack::InitGrabData(const BaseArgs* params)
{
    if (params == nullptr)
        return;
    mpGrabParams = params;
    // Starts from a fresh hit so that nothing of an earlier record survives. This also wipes the
    // flags set by the constructor, which is why they are set again below.
    mGrabHit = HitData{};
    const auto* hitLink = reinterpret_cast<const GLArgPtr<ParamDescBlocks::HitDamageArgs>*>(
        reinterpret_cast<const uint8_t*>(params) + kParamsHit);
    // The link is followed only if the block is long enough to hold it. Without a hit record the
    // default hit stays, but still gets its flags and attacker.
    const ParamDescBlocks::HitDamageArgs* hit =
        params->Covers(kParamsHit, sizeof(*hitLink)) ? hitLink->Get(*params) : nullptr;
    if (hit != nullptr) {
        HitDamageData damage;
        damage.FillFrom(*hit);
        mGrabHit.type = damage.type;
        mGrabHit.element = damage.element;
        mGrabHit.setting1 = damage.setting1;
        mGrabHit.setting2 = damage.setting2;
        mGrabHit.damage = damage.damage;
    }
    mGrabHit.flags = HitData::kFlagOriginValid;
    mGrabHit.attacker = Enemy().mhSelf;
    // These three values are resolved once here, so later changes to what they depend on do not
    // reach a grab already initialised.
    mfTickInterval = GrabMultiValue(*params, kParamsTickInterval);
    mfHeroValueB = GrabMultiValue(*params, kParamsHeroValueB);
    mfHeroValueA = GrabMultiValue(*params, kParamsHeroValueA);
}

// --- Move choice and tokens ------------------------------------------------------------------

bool GrabAttack::ChooseAttack()
{
    // Picks evenly among the moves that suit the distance, in two passes: count the candidates,
    // then walk to the chosen one. No list of candidates has to be stored.
    const GLArgBlockArray<BaseArgs>* moves =
        mpMoveList != nullptr ? &GLArgBlockArray<BaseArgs>::At(*mpMoveList, kGrabMoveListMoves) : nullptr;
    const unsigned count = moves != nullptr ? moves->GetCount(*mpMoveList) : 0;
    // Read once, so that both passes judge the moves by the same distance and find the same
    // candidates.
    const float distanceSq = DistanceSq();
    uint32_t found = 0;
    for (unsigned i = 0; i < count; ++i)
        found += GrabIsCandidate(*moves->Get(i), distanceSq) ? 1 : 0;
    // With nothing in reach the token goes back at once, and the modulo below is not reached with
    // a zero count.
    if (found == 0) {
        SetAttackComplete();
        return false;
    }
    uint32_t pick = MathUtil::smRandGen.Rand() % found;
    for (unsigned i = 0; i < count; ++i) {
        if (!GrabIsCandidate(*moves->Get(i), distanceSq))
            continue;
        // Counts down over candidates only. With candidates at 1, 3 and 4 and a random 7, pick is
        // 7 % 3 = 1: index 1 lowers it to 0 and index 3 is taken.
        if (pick-- == 0) {
            mpChosenMove = moves->Get(i);
            break;
        }
    }
    // HandleAnimEnd recognises the phases by these handles, so they must change together with the
    // chosen move.
    mhBuildUpAnim = MoveAnimation(MeleeAttack::kAnimBuildUp);
    mhLaunchAnim = MoveAnimation(MeleeAttack::kAnimLaunch);
    mhRecoveryAnim = MoveAnimation(MeleeAttack::kAnimRecovery);
    return true;
}

void GrabAttack::TryGiveBackToken()
{
    MeleeAttack::GiveBackMeleeToken(Enemy());
}

// The common way out of an attack that can't go on: token back, thinking on, back to waiting.
// Unlike the end of the recovery it does not call CompleteBehavior, so the module just tries again
// from the wait state.
void GrabAttack::SetAttackComplete()
{
    TryGiveBackToken();
    // Idle replaces only this move's own animations; whatever else plays on the combat cue is left
    // to finish.
    if (IsPlayingOnCombatCue(mhLaunchAnim) || IsPlayingOnCombatCue(mhRecoveryAnim) ||
        IsPlayingOnCombatCue(mhBuildUpAnim))
        PlayIdle();
    StartThinking();
    SetNextState(kStateWait, 0);
}

bool GrabAttack::CanNavigate()
{
    // Both the current and the requested state must be waiting. Navigation thus stops as soon as a
    // build-up is requested, and stays off while a return to waiting is still pending.
    return GetCurrentState(0) == kStateWait && GetNextState(0) == kStateWait;
}

void GrabAttack::ApplyAnimScaling(float scale)
{
    PSMoveByAnimationParams params;
    // Reads the parameters first and writes them all back, so only the scales change. The vertical
    // scale stays 1, so a longer leap does not become a higher one.
    gpAPIPhysic->ModuleGetParams(muiMoveByAnimModule, &params);
    params.linearScales = BUVector3(scale, 1.0f, scale);
    gpAPIPhysic->ModuleSetParams(muiMoveByAnimModule, &params);
}

// --- Activation ------------------------------------------------------------------------------

void GrabAttack::Activate(LogicModuleEnabled_MsgData&)
{
    // Forgets the acceptance of an earlier grab before the state machine starts again.
    mbGrabAccepted = false;
    BaseEnemy& enemy = Enemy();
    // Only an enemy that targets the hero registers for tokens.
    if (IsTargetHero()) {
        TokenManager::RegisterInfo info{&enemy.mEnemyBank, 0};
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRegister, &info, sizeof(info),
                                ENGINE_STATE_CURRENT_PHASE);
    }
    SetNextState(kStateWait, 0);
}

void GrabAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    // Clears the event only if it is the grab's own, so that an event set by something else is not
    // lost.
    if (enemy.muiCurrentEvent == kGrabEvent)
        enemy.muiCurrentEvent = BaseEnemy::EVENT_NONE;
    // Detaches the enemy from its parent, so that ending the module early does not leave it
    // attached.
    GLAPIGameObj::LeaveParent(enemy.mhSelf, nullptr);
    // Sent without looking at the target, which may no longer be the one seen on activation.
    TokenManager::RegisterInfo info{&enemy.mEnemyBank, 0};
    ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgUnregister, &info, sizeof(info));
    TryGiveBackToken();
}

// --- Wait ------------------------------------------------------------------------------------

bool GrabAttack::CanAttackTarget() const
{
    const BaseEnemy& enemy = Enemy();
    // Tests from a bone of the enemy to the central bone of the target with a radius of 0.25.
    // UpdateWait and EnterAttackBuildUp both ask this, because the answer can change between
    // request and entry.
    return MeleeCombatHelper::CanPerformAttackOnTarget(enemy.mhSelf, Target(), enemy.mauiBones[kGrabClearanceBone],
                                                       enemy.mAIBank.GetTargetCentralBone(), kfGrabClearanceRadius);
}

void GrabAttack::UpdateWait(float)
{
    const uint32_t flags = Enemy().mEnemyBank.muiStateFlags;
    // Either a token or a forced attack opens the way; with neither, the enemy only checks whether
    // to disengage.
    if ((flags & (EnemyKnowledgeBank::kFlagHasToken | MeleeAttack::kBankForcedAttack)) == 0) {
        Disengage();
        return;
    }
    // Runs on each waiting step that holds a token, so the move can change from step to step until
    // the build-up begins. It comes before the range test because the range belongs to the chosen
    // move.
    if (!ChooseAttack())
        return;
    const float range = GrabField(MoveRecord(MeleeAttack::kMoveDistances), MeleeAttack::kDistBuildUpRange);
    // The clearance test comes last, so it is only made once the hero is near enough. A move
    // without a build-up range reads as 0.
    if (Enemy().mCombatBank.mfDistanceFromHero <= range && CanAttackTarget())
        SetNextState(kStateAttackBuildUp, 0);
}

void GrabAttack::Disengage()
{
    BaseEnemy& enemy = Enemy();
    const float disengage = GrabField(enemy.mCombat.GetSetup(), EnemyCombatModule::kSetupDisengageDistance);
    const float distanceSq = DistanceSq();
    // Compares squares: with a disengage distance of 10, a hero at 11 gives 121 and goes on, one
    // at 9 gives 81 and returns here. A target other than the hero does not lead to disengaging.
    if (!IsTargetHero() || distanceSq < disengage * disengage)
        return;
    const BaseArgs* args = enemy.GetArgs();
    if (args != nullptr && args->Covers(BaseEnemy::kArgSquads, sizeof(GLArgArray<uint32_t>))) {
        const auto& squads = *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) +
                                                                            BaseEnemy::kArgSquads);
        // Completing the attack does not end the method; the squad's awareness and the engaged
        // flag are still dealt with below.
        if (SquadManager::IsSquadsOutOfRange(squads, *args, distanceSq))
            SetAttackComplete();
        // The flag is cleared before the broadcast, so other members that get here afterwards find
        // it clear and do not repeat the message.
        if (SquadManager::TestFlagOr(squads, *args, SquadManager::SQUADFLAG_AWARE)) {
            SquadManager::SetFlagMultipleSquad(squads, *args, SquadManager::SQUADFLAG_AWARE, false);
            SquadManager::BroadcastMessageMultipleSquad(MeleeAttack::kMsgSquadDisengage, squads, *args,
                                                        kNoGameObjHandle, nullptr);
        }
    }
    // Reached without any squads too, so a lone enemy also drops its engaged flag.
    enemy.mEnemyBank.muiStateFlags &= ~MeleeAttack::kBankEngaged;
}

// --- Build-up --------------------------------------------------------------------------------

void GrabAttack::EnterAttackBuildUp(uint32_t)
{
    // Thinking stops and the build-up actions fire before the checks, so an attempt that is
    // refused has already had both; SetAttackComplete turns thinking back on.
    StopThinking();
    FireGrabActions(kParamsBuildUpActions);
    BaseEnemy& enemy = Enemy();
    enemy.mCombatBank.mbDoingMeleeAttack = 1;
    auto* move = const_cast<ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove));
    // The order matters: the move must exist before it is passed on, and TryEnterAttackBuildUp is
    // asked only when the way to the target is clear.
    if (move == nullptr || !CanAttackTarget() ||
        !MeleeCombatHelper::TryEnterAttackBuildUp(enemy.mEnemyBank, *move, Target())) {
        SetAttackComplete();
        return;
    }
    float speed = 1.0f;
    if (move->Covers(MeleeAttack::kMoveBuildUpAnimSpeed, sizeof(GLArgMultiValue<float, 1>))) {
        const auto* values = reinterpret_cast<const GLArgMultiValue<float, 1>*>(reinterpret_cast<const uint8_t*>(move) +
                                                                                MeleeAttack::kMoveBuildUpAnimSpeed);
        // A move without its own speed field plays the build-up at 1.0.
        speed = DDT::GetVar(*values, *move, 1.0f);
    }
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhBuildUpAnim, kGrabPlayFlags, kGrabTransition,
                       kfGrabBuildUpBlend, 0.0f, speed, 1.0f, kGrabTransitionFlags);
    // What follows is for the hero alone: button prompts, halo, the shared build-up actions and
    // the camera framing.
    if (!IsTargetHero())
        return;
    if (PlayerData::smPlayerInfo.muiProgression >= MeleeAttack::kProgressionPrompts) {
        HUDButtonPrompts::AddAction(
            {.priority = MeleeAttack::kPromptPriority,
             .text = HUDButtonPrompts::FindStringFromCRC(MeleeAttack::kPromptText),
             .secondText = HUDButtonPrompts::FindStringFromCRC(MeleeAttack::kPromptSecondText)});
        // Remembers that the prompt came from here, which ExitAttackBuildUp needs to know before
        // it removes one.
        mbPromptShown = true;
    }
    // The halo lights up only for a move that has at least one entry in its attacks array.
    const GLArgBlockArray<BaseArgs>* reactions = move->GetAttacks();
    if (reactions != nullptr && reactions->GetCount(*move) != 0)
        mHalo.Enable();
    ManagerMessaging::FireActionList(enemy.mCombat.GetParams(), EnemyCombatModule::kParamsAttackBuildUpActions);
    MeleeAttack::SendCombatFraming(MoveRecord(MeleeAttack::kMoveBuildUpCamera));
}

void GrabAttack::UpdateAttackBuildUp(float dt)
{
    // The conditions are tested again on each step, so a target that becomes unattackable or slips
    // behind an obstacle ends the build-up at once and frees the token.
    BaseEnemy& enemy = Enemy();
    if (!MeleeCombatHelper::IsTargetAttackable(Target()) ||
        !CombatUtil::CheckClearanceToTarget(enemy.mhSelf, Target(), enemy.mauiBones[kGrabClearanceBone], 0,
                                            kfGrabClearanceRadius, nullptr, 0, 0, false, false)) {
        SetAttackComplete();
        return;
    }
    mLook.SetLookPos(enemy.mAIBank.mvTargetPosition, kGrabUp);
    mLook.UpdateLook(dt, enemy.mhSelf, false, true);
}

void GrabAttack::ExitAttackBuildUp(uint32_t)
{
    // Runs whether or not EnterAttackBuildUp got as far as enabling the halo.
    mHalo.Disable();
    // Priority 1 is shared by every combat prompt: only the one shown here goes.
    if (mbPromptShown)
        HUDButtonPrompts::RemoveAction(MeleeAttack::kPromptPriority);
    mbPromptShown = false;
    ManagerMessaging::FireActionList(Enemy().mCombat.GetParams(), EnemyCombatModule::kParamsAttackBuildUpEndActions);
    FireGrabActions(kParamsBuildUpEndActions);
}

// --- Launch ----------------------------------------------------------------------------------

void GrabAttack::EnterAttackLaunch(uint32_t)
{
    // Stretches the leap so that the animation's own travel reaches the target. It compares the
    // root bone's final position with the flat distance and scales the root motion by the ratio.
    FireGrabActions(kParamsLaunchActions);
    ResourceHandle first = kNoResourceHandle;
    BUVector3 root(0.0f, 0.0f, 0.0f);
    // Any failure, be it no animation, an empty cue or no move bone, puts the travel back to zero,
    // which the test below treats as nothing to scale.
    if (mhLaunchAnim == kNoResourceHandle || gpAPIAnimation->AnimCueResourceGetAnims(mhLaunchAnim, 1, &first) == 0 ||
        !gpAPIAnimation->AnimationGetMoveBoneFinalPosition(first, &root, nullptr))
        root = BUVector3(0.0f, 0.0f, 0.0f);
    const float travelSq = root.x * root.x + root.z * root.z;
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    const BXVector3 offset = bank.mvTargetPosition - bank.mvPosition;
    // The reach is added to the squared distance, so the leap is aimed a little past the target,
    // and proportionally less so the further away it is.
    const float wantedSq = offset.x * offset.x + offset.z * offset.z + kfLeapReachSq;
    // A leap already long enough, or one without travel, keeps its own length.
    if (travelSq == 0.0f || travelSq > wantedSq)
        return;
    // The ratio is of squares, hence the root. A travel of 2 and a wanted length of 3 give sqrt(9
    // / 4) = 1.5, and 2 × 1.5 = 3. Because of the test above the factor is never below 1.
    ApplyAnimScaling(std::sqrt(wantedSq / travelSq));
}

void GrabAttack::UpdateAttackLaunch(float dt)
{
    BaseEnemy& enemy = Enemy();
    // Keeps turning the enemy in flight, and through the recovery too, since that plays in the
    // same state.
    mLook.SetLookPos(enemy.mAIBank.mvTargetPosition, kGrabUp);
    mLook.UpdateLook(dt, enemy.mhSelf, false, true);
}

void GrabAttack::ExitAttackLaunch(uint32_t)
{
    FireGrabActions(kParamsLaunchEndActions);
    // Covers a leap that is cut short; one that plays to its end is already reset in
    // HandleAnimEnd.
    ApplyAnimScaling(1.0f);
}

// --- Animation ends --------------------------------------------------------------------------

bool GrabAttack::HandleAnimEnd(AnimCueEnd_MsgData* end)
{
    // Moves the grab on by comparing the ended cue with the handles of each phase, and returns
    // false for cues that are not its own. The null check keeps an unresolved phase from matching
    // an end message without a cue.
    if (end == nullptr || end->muiCue == kNoResourceHandle)
        return false;
    const ResourceHandle ended = end->muiCue;
    if (ended == mhBuildUpAnim) {
        // If another state was requested meanwhile, the build-up has been given up: go back to
        // waiting instead of leaping.
        if (GetNextState(0) != kStateAttackBuildUp) {
            SetNextState(kStateWait, 0);
            return true;
        }
        CombatAnims().Play(EnemyCombatModule::kCombatCue, mhLaunchAnim, kGrabPlayFlags, kGrabTransition,
                           kfGrabLaunchBlend, 0.0f, 1.0f, 1.0f, kGrabTransitionFlags);
        SetNextState(kStateAttackLaunch, 0);
        return true;
    }
    if (ended == mhLaunchAnim) {
        end->muiNextCue = mhRecoveryAnim;
        end->mfSpeed = 1.0f;
        // The recovery plays without a state change, so the stretch must be undone here or it
        // would lengthen the recovery's movement too.
        ApplyAnimScaling(1.0f);
        return true;
    }
    if (ended == mhRecoveryAnim) {
        // The regular end of a leap that did not lead to a grab: unlike SetAttackComplete, it also
        // reports the behaviour as complete.
        TryGiveBackToken();
        CompleteBehavior();
        StartThinking();
        SetNextState(kStateWait, 0);
        PlayIdle();
        return true;
    }
    if (ended == mahGrabAnims[GRABANIM_GRAB_ON]) {
        BXVector3 position;
        BXMatrix3 orientation;
        // The place opposite the hero is worked out only now, when the align animation needs it,
        // so it fits where he stands at this moment.
        GetHeroOppositeOri(position, orientation);
        PlayAndMoveTo(mahGrabAnims[GRABANIM_ALIGN], position, orientation);
        return true;
    }
    if (ended == mahGrabAnims[GRABANIM_ALIGN]) {
        end->muiNextCue = mahGrabAnims[GRABANIM_LOOP];
        // The align animation came from PlayAndMoveTo with other flags, so flags and blend are
        // spelled out here rather than only the next cue and its speed.
        end->muiFlags = kGrabPlayFlags;
        end->mfSpeed = 1.0f;
        end->mfTransitionTime = kfGrabMoveBlend;
        end->mucTransition = kGrabTransition;
        end->muiTransitionFlags = kGrabTransitionFlags;
        SetNextState(kStateGrabbing, 0);
        return true;
    }
    if (ended == mahGrabAnims[GRABANIM_RELEASE]) {
        StartThinking();
        CompleteBehavior();
        // The enemy tells itself that the grab is over, after thinking is back on and the
        // behaviour is complete.
        gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, kMsgGrabOver, nullptr);
        return true;
    }
    return false;
}

void GrabAttack::PlayAndMoveTo(ResourceHandle animation, const BXVector3& position, const BXMatrix3& orientation)
{
    // Plays through the enemy's own mAnimHelper rather than through CombatAnims(), though on the
    // same combat cue.
    AnimTreeHelper& anims = Enemy().mAnimHelper;
    AnimCuePlayParams params;
    params.muiFlags = kGrabMovePlayFlags;
    params.muiCue = animation;
    params.mfTransitionTime = kfGrabMoveBlend;
    params.mucTransition = kGrabTransition;
    params.mfStartTime = 0.0f;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.muiTransitionFlags = kGrabTransitionFlags;
    // The bone comes from the helper that plays the animation, so the two must belong together.
    params.muiBone = anims.muiPlayValue;
    anims.PlayAndMove(EnemyCombatModule::kCombatCue, params, position, orientation, false, nullptr, 0);
}
