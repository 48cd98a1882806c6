/*
 * Drives an enemy's close-range strike as a state machine, up to the start of the wind-up.
 * InitData resolves the data blocks by name; ChooseAttack then fills mpChosenMove, the shared
 * state from which distances, times and animation handles are read. Activate enters at prepare or
 * at a pending state, UpdateCombat waits for the token and picks a move, and UpdateGetCloser leads
 * on to the build-up. Target, positions and flags are read afresh from the enemy's banks. An
 * attack ends through SetAttackComplete or FinishAttack, and Deactivate releases what is still
 * held.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseGameplay/Manager/MultiTargetManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Camera/PostFXManager.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The bone the clearance ray leaves from, and its thickness.
constexpr uint32_t kClearanceBone = 2;
constexpr float kfClearanceRadius = 0.25f;
// Bones the two weapons hang on.
constexpr uint32_t kWeaponABone = 7;
// Both values are slots in the enemy's mauiBones table, not bone ids; the id passed on is what the
// table holds there.
constexpr uint32_t kWeaponBBone = 6;
// The halo post-effect the hero shows while a melee attack threatens him.
constexpr float kfHeroHaloFirst = 0.5f;
constexpr float kfHeroHaloSecond = 1.0f;
constexpr uint8_t kHeroHaloMode = 2;
constexpr uint32_t kHeroHaloPriority = 7;
constexpr float kfHeroHaloLast = 0.0f;
// How the idle animation takes over when an attack ends.
constexpr uint32_t kIdlePlayFlags = 1;
constexpr uint8_t kAttackTransition = 2;
constexpr float kfIdleBlend = 0.3f;
constexpr uint32_t kAttackLastWord = 3;
// How the enemy turns towards its target during the build-up (radians,
// radians per second).
constexpr float kfLookZoneLow = 2.5307274f;
// A full turn, 2 pi; the lower bound is about 145 degrees.
constexpr float kfLookZoneHigh = 6.2831855f;
// 4 pi, so at most two full turns a second.
constexpr float kfLookSpeed = 12.566371f;
// What a landed hit of hit type 3 tells the enemy.
constexpr unsigned int kTauntOpportunityHit = 0;
// The target must move this far (squared) before the move request follows.
constexpr float kfRenewMoveSq = 1.5f;

// Resolves a name to the data of the block at index 0. An unset name, no resource interface, an
// unknown name and a missing block all give null, so callers need just one test.
const BaseArgs* FirstBlockNamed(uint32_t name)
{
    if (name == MeleeAttack::kNoName || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

// The cast is unchecked: pass only entries of the move list, whose layout the sub-record lookups
// depend on.
const ParamDescBlocks::EnemyDodgeAttackMoveArgs& AsMove(const BaseArgs& move)
{
    return static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs&>(move);
}

// A missing record and a missing field both read as 0, so a distance left out of the data acts as
// a zero range.
float Field(const BaseArgs* record, uint32_t field)
{
    return record != nullptr ? record->ReadField<float>(field, 0.0f) : 0.0f;
}

} // namespace

// For each state the step function comes first, then enter, then exit. Prepare has no step because
// its enter function already requests combat. The member-pointer casts hold because these
// functions are called on this MeleeAttack object. The look helper turns about the vertical axis
// only.
MeleeAttack::MeleeAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    mLook.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    mLook.SetLookAxis(BXVector3(0.0f, 1.0f, 0.0f));
    mLook.SetLookZone(kfLookZoneLow, kfLookZoneHigh);
    mLook.SetLookMaxSpeed(kfLookSpeed, kfLookSpeed);
    SetStateFn(kStatePrepare, nullptr, static_cast<TransitionFn>(&MeleeAttack::EnterPrepare), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateCombat, static_cast<StepFn>(&MeleeAttack::UpdateCombat),
               static_cast<TransitionFn>(&MeleeAttack::EnterCombat), nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateGetCloser, static_cast<StepFn>(&MeleeAttack::UpdateGetCloser),
               static_cast<TransitionFn>(&MeleeAttack::EnterGetCloser),
               static_cast<TransitionFn>(&MeleeAttack::ExitGetCloser), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateAttackBuildUp, static_cast<StepFn>(&MeleeAttack::UpdateAttackBuildUp),
               static_cast<TransitionFn>(&MeleeAttack::EnterAttackBuildUp),
               static_cast<TransitionFn>(&MeleeAttack::ExitAttackBuildUp), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateLaunchedAttack, static_cast<StepFn>(&MeleeAttack::UpdateLaunchedAttack),
               static_cast<TransitionFn>(&MeleeAttack::EnterLaunchedAttack),
               static_cast<TransitionFn>(&MeleeAttack::ExitLaunchedAttack), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// Read from the bank on each call, so a change of target during an attack takes effect at once.
GameObjHandle MeleeAttack::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

bool MeleeAttack::IsTargetHero() const
{
    return Target() == PlayerData::smPlayerInfo.mhHero;
}

// Left squared to save the root; callers square their limit instead. A range of 3 is compared as
// 9.
float MeleeAttack::DistanceSq() const
{
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    const BXVector3 offset = bank.mvTargetPosition - bank.mvPosition;
    return offset * offset;
}

AnimTreeHelper& MeleeAttack::CombatAnims() const
{
    return Enemy().mCombat.GetAnimHelper();
}

// Null until ChooseAttack has picked a move. MoveDistance then gives 0 and MoveAnimation gives no
// handle, so both may be called at any time.
const BaseArgs* MeleeAttack::MoveRecord(uint32_t field) const
{
    return mpChosenMove != nullptr ? AsMove(*mpChosenMove).GetSubRecord(field) : nullptr;
}

float MeleeAttack::MoveDistance(uint32_t field) const
{
    return Field(MoveRecord(kMoveDistances), field);
}

// The value is read in place at a byte offset inside the move, so Covers has to confirm that the
// block reaches that far before the cast. Without a move or the field, the fallback is returned.
float MeleeAttack::MoveMultiValue(uint32_t field, float fallback) const
{
    if (mpChosenMove == nullptr || !mpChosenMove->Covers(field, sizeof(GLArgMultiValue<float, 1>)))
        return fallback;
    const auto* values = reinterpret_cast<const GLArgMultiValue<float, 1>*>(
        reinterpret_cast<const uint8_t*>(mpChosenMove) + field);
    return DDT::GetVar(*values, *mpChosenMove, fallback);
}

ResourceHandle MeleeAttack::MoveAnimation(uint32_t field) const
{
    const BaseArgs* anims = MoveRecord(kMoveAnims);
    const uint32_t cue = anims != nullptr ? anims->ReadField<uint32_t>(field, kNoName) : kNoName;
    if (cue == kNoName || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, cue);
}

bool MeleeAttack::BossFight() const
{
    return PlayerData::smPlayerInfo.mbBossFight != 0;
}

// The first test keeps a move without this animation from matching a cue that plays nothing.
bool MeleeAttack::IsPlayingOnCombatCue(ResourceHandle animation) const
{
    return animation != kNoResourceHandle && CombatAnims().GetPlaying(EnemyCombatModule::kCombatCue) == animation;
}

void MeleeAttack::PlayIdle()
{
    if (mhIdleAnim == kNoResourceHandle)
        return;
    CombatAnims().Play(EnemyCombatModule::kCombatCue, mhIdleAnim, kIdlePlayFlags, kAttackTransition, kfIdleBlend,
                       0.0f, 1.0f, 1.0f, kAttackLastWord);
}

bool MeleeAttack::ForceDontSync() const
{
    return mpMoveList != nullptr && mpMoveList->ReadField<uint32_t>(kListForceDontSync, 0) != 0;
}

// The order matters because of the early returns: without the idle block neither the weapons nor
// the move list is set up, and without a move list ChooseAttack finds no candidate and completes
// the attack straight away.
void MeleeAttack::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    const BaseArgs* idle = FirstBlockNamed(args->ReadField<uint32_t>(kLeafIdleAnimId, kNoName));
    if (idle == nullptr)
        return;
    const uint32_t idleCue = idle->ReadField<uint32_t>(kIdleAnimCue, kNoName);
    mhIdleAnim = idleCue != kNoName && gpAPIResource != nullptr
                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, idleCue)
                     : kNoResourceHandle;
    const uint32_t weapons = args->ReadField<uint32_t>(kLeafWeaponsId, kNoName);
    if (weapons != kNoName) {
        // When messages have to be posted, the weapons are put off by a message to the enemy
        // itself. It carries no payload, so the weapons' name is not passed along with it.
        if (ManagerMessaging::ShouldPost(false))
            gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgWeaponsLater, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
        else
            InitWeapons(weapons);
    }
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, kMsgCollateralHits, &mbCollateralHits);
    const BaseArgs* list = FirstBlockNamed(args->ReadField<uint32_t>(kLeafAttackListId, kNoName));
    if (list == nullptr)
        return;
    InitAttackData(list);
    mbCritical = false;
}

// The two weapons are independent: an unset name skips that weapon and leaves its handle as it
// was.
void MeleeAttack::InitWeapons(uint32_t weaponsId)
{
    const BaseArgs* weapons = FirstBlockNamed(weaponsId);
    if (weapons == nullptr)
        return;
    BaseEnemy& enemy = Enemy();
    const uint32_t objectB = weapons->ReadField<uint32_t>(kWeaponsObjectB, kNoName);
    if (objectB != kNoName)
        enemy.mCombat.ValidateAndCopyWeapon(objectB, enemy.mauiBones[kWeaponBBone], mhWeaponB);
    const uint32_t objectA = weapons->ReadField<uint32_t>(kWeaponsObjectA, kNoName);
    if (objectA != kNoName)
        enemy.mCombat.ValidateAndCopyWeapon(objectA, enemy.mauiBones[kWeaponABone], mhWeaponA);
}

// Also keeps the list pointer that ChooseAttack reads later, so the block has to outlive this
// module's use of it. The halo colour is four consecutive floats in the setup, all 0 without one.
// The hero's own halo is set up only if he is the target at this moment.
void MeleeAttack::InitAttackData(const BaseArgs* list)
{
    mpMoveList = list;
    BaseEnemy& enemy = Enemy();
    const BaseArgs* setup = enemy.mCombat.GetSetup();
    const float colour[4] = {
        Field(setup, EnemyCombatModule::kSetupHaloColour), Field(setup, EnemyCombatModule::kSetupHaloColour + 4),
        Field(setup, EnemyCombatModule::kSetupHaloColour + 8), Field(setup, EnemyCombatModule::kSetupHaloColour + 12)};
    mHalo.mhObject = enemy.mhSelf;
    mHalo.Init(BXVector4(colour[0], colour[1], colour[2], colour[3]), true);
    if (IsTargetHero())
        PostFXManager::SetupHalo(Target(), PostFx_Halo{{kfHeroHaloFirst, kfHeroHaloSecond}, kHeroHaloMode},
                                 kHeroHaloPriority, kfHeroHaloLast);
}

// Both ends of the range count. With choose distances 2 and 5, a target 3 away passes, since 4 <=
// 9 <= 25; one 6 away fails, since 36 > 25. A move without a distances record is never a
// candidate.
bool MeleeAttack::IsCandidate(const BaseArgs& move, Enums::EnemyFightingStyle_e style, float distanceSq)
{
    if (move.ReadField<uint32_t>(kMoveFightingStyle, kNoName) != style)
        return false;
    const BaseArgs* distances = AsMove(move).GetSubRecord(kMoveDistances);
    if (distances == nullptr)
        return false;
    const float minDistance = Field(distances, kDistMinChoose);
    const float maxDistance = Field(distances, kDistMaxChoose);
    return minDistance * minDistance <= distanceSq && distanceSq <= maxDistance * maxDistance;
}

// Two passes give the candidates an even choice without storing them: the first counts, the second
// walks to the one drawn. Both must use the same test and the same distanceSq, or the draw could
// run past the last candidate.
bool MeleeAttack::ChooseAttack(Enums::EnemyFightingStyle_e style)
{
    const GLArgBlockArray<BaseArgs>* moves =
        mpMoveList != nullptr && mpMoveList->Covers(kListMoves, sizeof(GLArgBlockArray<BaseArgs>))
            ? reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(mpMoveList) +
                                                                 kListMoves)
            : nullptr;
    const unsigned count = moves != nullptr ? moves->GetCount(*mpMoveList) : 0;
    const float distanceSq = DistanceSq();
    uint32_t found = 0;
    for (unsigned i = 0; i < count; ++i)
        found += IsCandidate(*moves->Get(i), style, distanceSq) ? 1 : 0;
    if (found == 0) {
        // The attack is already wound up here, so a caller that gets false has only to return.
        // Leaving now also keeps the modulo below from dividing by zero.
        SetAttackComplete();
        return false;
    }
    // With candidates at 1, 3 and 4 and a random 8, pick is 8 % 3 = 2. Entries 1 and 3 count it
    // down to 0, and entry 4 is taken.
    uint32_t pick = MathUtil::smRandGen.Rand() % found;
    for (unsigned i = 0; i < count; ++i) {
        if (!IsCandidate(*moves->Get(i), style, distanceSq))
            continue;
        if (pick-- == 0) {
            mpChosenMove = moves->Get(i);
            break;
        }
    }
    // Resolved together with the choice, because LaunchOrFight and SetAttackComplete compare these
    // handles with the playing animation; they must belong to mpChosenMove.
    mhBuildUpAnim = MoveAnimation(kAnimBuildUp);
    mhLaunchAnim = MoveAnimation(kAnimLaunch);
    mhRecoveryAnim = MoveAnimation(kAnimRecovery);
    return true;
}

// Getting closer wins over the other states, so during the change from it to the build-up the
// enemy may still navigate. Otherwise a build-up or launched attack, current or next, forbids it,
// while prepare and combat allow it.
bool MeleeAttack::CanNavigate()
{
    const uint32_t current = GetCurrentState(0);
    const uint32_t next = GetNextState(0);
    if (current == kStateGetCloser || next == kStateGetCloser)
        return true;
    return !(current == kStateAttackBuildUp || next == kStateAttackBuildUp || current == kStateLaunchedAttack ||
             next == kStateLaunchedAttack);
}

// The launch-at-once flag outranks a pending state, and a pending state outranks the normal start
// in prepare.
void MeleeAttack::Activate(LogicModuleEnabled_MsgData&)
{
    mbPromptShown = false;
    mbHeroReactionStarted = false;
    mbProgressionPrompt = false;
    BaseEnemy& enemy = Enemy();
    if (IsTargetHero()) {
        TokenManager::RegisterInfo info{&enemy.mEnemyBank, 0};
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRegister, &info,
                                sizeof(info), ENGINE_STATE_CURRENT_PHASE);
    }
    maActiveCollisions.Clear();
    if ((enemy.mEnemyBank.muiStateFlags & kBankLaunchAtOnce) != 0) {
        // Cleared before use so that one request starts one attack. If no move fits, ChooseAttack
        // has already requested combat.
        enemy.mEnemyBank.muiStateFlags &= ~kBankLaunchAtOnce;
        if (ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT))
            LaunchOrFight();
    } else if (muiPendingState == kNoState) {
        gpAPILogic->ForceStateTransition();
        SetNextState(kStatePrepare, 0);
    } else if (muiPendingState == kStateLaunchedAttack) {
        LaunchOrFight();
    } else {
        SetNextState(muiPendingState, 0);
    }
    // Used up here, so the next activation starts in prepare unless a state is set again.
    muiPendingState = kNoState;
    mfLaunchedTime = 0.0f;
}

// While the launch or recovery animation still plays, no state is requested, so the running strike
// is not restarted.
void MeleeAttack::LaunchOrFight()
{
    if (IsPlayingOnCombatCue(mhLaunchAnim) || IsPlayingOnCombatCue(mhRecoveryAnim))
        return;
    SetNextState(PlayAttackAnim() ? kStateLaunchedAttack : kStateCombat, 0);
}

// Undoes what an interrupted attack may have left: token, root motion scale, live collisions,
// halo, hero reaction and prompts. The token goes back before the enemy is unregistered from the
// token manager.
void MeleeAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    TryGiveBackToken();
    ApplyAnimScaling(1.0f);
    DisableAttackCollision();
    BaseEnemy& enemy = Enemy();
    TokenManager::RegisterInfo info{&enemy.mEnemyBank, 0};
    ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgUnregister, &info, sizeof(info));
    mfAnimSpeedScale = 1.0f;
    HaloOff();
    if (mbHeroReactionStarted)
        gpAPILogic->PostMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgHeroReactionCancelled, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    // Prompts are removed just when this module put them up, so those of others stay; this needs
    // the flag, which is therefore reset afterwards.
    if (mbProgressionPrompt) {
        HUDButtonPrompts::RemoveAction(kPromptPriority);
        HUDButtonPrompts::RemoveAction(kProgressionPromptPriority);
        gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgPromptsRemoved, nullptr);
    }
    mbPromptShown = false;
    mbProgressionPrompt = false;
}

void MeleeAttack::TryGiveBackToken()
{
    GiveBackMeleeToken(Enemy());
}

// Does nothing without the token, so the several ways out of an attack may each call it. The flag
// is cleared before posting, which keeps one token from being returned twice.
void MeleeAttack::GiveBackMeleeToken(BaseEnemy& enemy)
{
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) == 0)
        return;
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgMeleeTokenBack, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    enemy.mCombatBank.mbDoingMeleeAttack = 0;
}

// Ends an attack at any stage, cutting to idle if one of the move's three animations is still
// playing. FinishAttack differs in leaving the animation alone and in being able to leave the
// states altogether.
void MeleeAttack::SetAttackComplete()
{
    TryGiveBackToken();
    if (IsPlayingOnCombatCue(mhLaunchAnim) || IsPlayingOnCombatCue(mhRecoveryAnim) ||
        IsPlayingOnCombatCue(mhBuildUpAnim))
        PlayIdle();
    StartThinking();
    CompleteBehavior();
    if (ForceDontSync())
        Enemy().SetForceDontSync(false);
    SetNextState(kStateCombat, 0);
    // EnterCombat clears this flag, so the test relies on SetNextState only requesting the change
    // and not running it at once.
    if (mbTauntOpportunity)
        Enemy().NotifyTauntOpportunity(kTauntOpportunityHit);
}

void MeleeAttack::FinishAttack()
{
    TryGiveBackToken();
    CompleteBehavior();
    StartThinking();
    // The move list decides whether the enemy drops to no state after a strike or returns to
    // combat for another; without a list it returns to combat.
    const bool leave = mpMoveList != nullptr && mpMoveList->ReadField<uint32_t>(kListLeaveAfterAttack, 0) != 0;
    SetNextState(leave ? kNoState : kStateCombat, 0);
    if (mbTauntOpportunity)
        Enemy().NotifyTauntOpportunity(kTauntOpportunityHit);
}

void MeleeAttack::EnterPrepare(uint32_t)
{
    SetNextState(kStateCombat, 0);
}

void MeleeAttack::EnterCombat(uint32_t)
{
    mbTauntOpportunity = false;
}

void MeleeAttack::UpdateCombat(float)
{
    const uint32_t flags = Enemy().mEnemyBank.muiStateFlags;
    // A forced attack needs no token, but does not count while a launched attack is current or
    // next.
    const bool forced = (flags & kBankForcedAttack) != 0 && GetCurrentState(0) != kStateLaunchedAttack &&
                        GetNextState(0) != kStateLaunchedAttack;
    if ((flags & EnemyKnowledgeBank::kFlagHasToken) == 0 && !forced) {
        Disengage();
        return;
    }
    if (!ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT))
        return;
    const float range = MoveDistance(kDistBuildUpRange);
    // A target exactly at the range counts as near enough: range 3 and squared distance 9 go
    // straight to the build-up.
    SetNextState(range * range >= DistanceSq() ? kStateAttackBuildUp : kStateGetCloser, 0);
}

// Runs while the enemy has no token and no forced attack. It acts only on a hero at or beyond the
// disengage distance; without a setup that distance is 0, so any distance qualifies.
void MeleeAttack::Disengage()
{
    BaseEnemy& enemy = Enemy();
    const BaseArgs* setup = enemy.mCombat.GetSetup();
    const float disengage = Field(setup, EnemyCombatModule::kSetupDisengageDistance);
    const float distanceSq = DistanceSq();
    if (!IsTargetHero() || distanceSq < disengage * disengage)
        return;
    const BaseArgs* args = enemy.GetArgs();
    if (args != nullptr && args->Covers(BaseEnemy::kArgSquads, sizeof(GLArgArray<uint32_t>))) {
        const auto& squads =
            *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + BaseEnemy::kArgSquads);
        // The whole squad must be beyond the disengage distance; the enemy's
        // own distance is always within its own.
        if (SquadManager::IsSquadsOutOfRange(squads, *args, disengage * disengage))
            SetAttackComplete();
        // The flag gates the broadcast: clearing it first means the following updates do not send
        // the message again until something sets it.
        if (SquadManager::TestFlagOr(squads, *args, SquadManager::SQUADFLAG_AWARE)) {
            SquadManager::SetFlagMultipleSquad(squads, *args, SquadManager::SQUADFLAG_AWARE, false);
            SquadManager::BroadcastMessageMultipleSquad(kMsgSquadDisengage, squads, *args, kNoGameObjHandle, nullptr);
        }
    }
    enemy.mEnemyBank.muiStateFlags &= ~kBankEngaged;
}

void MeleeAttack::EnterGetCloser(uint32_t)
{
    mvLastMoveTo = Enemy().mAIBank.mvTargetPosition;
    Enemy().mCombat.GetNavigation().MoveToPos(mvLastMoveTo);
    // The time comes from the move's distances record. If it is 0, the first update gives up
    // unless the target is already in range.
    mfGetCloserTimeLeft = MoveDistance(kDistGetCloserTime);
}

void MeleeAttack::UpdateGetCloser(float dt)
{
    mfGetCloserTimeLeft -= dt;
    const float range = MoveDistance(kDistBuildUpRange);
    // Tested before the time limit, so an enemy arriving in the very update its time runs out
    // still attacks.
    if (range * range > DistanceSq()) {
        SetNextState(kStateAttackBuildUp, 0);
        return;
    }
    if (mfGetCloserTimeLeft <= 0.0f) {
        SetAttackComplete();
        return;
    }
    const BXVector3 target = Enemy().mAIBank.mvTargetPosition;
    const BXVector3 moved = target - mvLastMoveTo;
    // Measured from the last requested position, not from the previous update, so slow drift adds
    // up and is followed in the end. A move of 1.2 gives 1.44 and is ignored; 1.3 gives 1.69 and
    // renews the request.
    if (moved * moved < kfRenewMoveSq)
        return;
    mvLastMoveTo = target;
    Enemy().mCombat.GetNavigation().MoveToPos(mvLastMoveTo);
}

// Withdraws the standing move request on every way out, so that it does not carry over into the
// build-up or combat.
void MeleeAttack::ExitGetCloser(uint32_t)
{
    Enemy().mCombat.GetNavigation().mbMoveToPosRequested = false;
}

bool MeleeAttack::HasClearance() const
{
    const BaseEnemy& enemy = Enemy();
    // The way is checked to the bone the target's record names (none: its
    // body's centre), not to its root at its feet.
    TargetInfo target;
    MultiTargetManager::GetTargetInfo(Target(), target);
    return CombatUtil::CheckClearanceToTarget(enemy.mhSelf, Target(), enemy.mauiBones[kClearanceBone],
                                              target.muiCentralBone, kfClearanceRadius, nullptr, 0, 0, false, false);
}
