#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyDodgeAttackMoveArgs.h"
#include "Gamelogic/BaseEnemies/Helper/MeleeCombatHelper.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Combat/CombatUtil.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

// The bone the clearance ray leaves from, and its thickness.
constexpr uint32_t kClearanceBone = 2;
constexpr float kfClearanceRadius = 0.25f;

const BaseArgs* FirstBlockNamed(uint32_t name)
{
    if (name == BaseEnemy::kNoName || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

// The sub-record a move field refers to; it must lie inside the move list.
const BaseArgs* Resolve(const BaseArgs& list, const BaseArgs& move, uint32_t field)
{
    if (!move.Covers(field, sizeof(GLArgPtr<BaseArgs>)))
        return nullptr;
    const auto* ref = reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&move) + field);
    return ref->Get(list);
}

float Field(const BaseArgs* record, uint32_t field)
{
    return record != nullptr ? record->ReadField<float>(field, 0.0f) : 0.0f;
}

} // namespace

MeleeAttack::MeleeAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    SetStateFn(kStatePrepare, nullptr, static_cast<TransitionFn>(&MeleeAttack::EnterPrepare), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateCombat, static_cast<StepFn>(&MeleeAttack::UpdateCombat),
               static_cast<TransitionFn>(&MeleeAttack::EnterCombat), nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(kStateGetCloser, static_cast<StepFn>(&MeleeAttack::UpdateGetCloser),
               static_cast<TransitionFn>(&MeleeAttack::EnterGetCloser), nullptr, nullptr, nullptr, nullptr,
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

BaseEnemy& MeleeAttack::Enemy() const
{
    BU_ASSERT(GetMessageOwner() != nullptr, "attack modules run registered with their enemy");
    return *static_cast<BaseEnemy*>(GetMessageOwner());
}

GameObjHandle MeleeAttack::Target() const
{
    return Enemy().mAIBank.mhTarget;
}

bool MeleeAttack::IsTargetHero() const
{
    return Target() == PlayerData::smPlayerInfo.mhHero;
}

float MeleeAttack::DistanceSq() const
{
    const AIBaseKnowledgeBank& bank = Enemy().mAIBank;
    const BXVector3 offset = bank.mvTargetPosition - bank.mvPosition;
    return offset * offset;
}

float MeleeAttack::MoveDistance(uint32_t field) const
{
    if (mpChosenMove == nullptr)
        return 0.0f;
    return Field(Resolve(*mpMoveList, *mpChosenMove, kMoveDistances), field);
}

bool MeleeAttack::ForceDontSync() const
{
    return mpMoveList != nullptr && mpMoveList->ReadField<uint32_t>(kListForceDontSync, 0) != 0;
}

void MeleeAttack::InitData(const BaseArgs* args)
{
    if (args == nullptr)
        return;
    const BaseArgs* list = FirstBlockNamed(args->ReadField<uint32_t>(kLeafAttackListId, BaseEnemy::kNoName));
    if (list == nullptr)
        return;
    InitAttackData(list);
    mbCritical = false;
}

void MeleeAttack::InitAttackData(const BaseArgs* list)
{
    mpMoveList = list;
}

bool MeleeAttack::IsCandidate(const BaseArgs& list, const BaseArgs& move, Enums::EnemyFightingStyle_e style,
                              float distanceSq)
{
    if (move.ReadField<uint32_t>(kMoveFightingStyle, BaseEnemy::kNoName) != style)
        return false;
    const BaseArgs* distances = Resolve(list, move, kMoveDistances);
    if (distances == nullptr)
        return false;
    const float minDistance = Field(distances, kDistMinChoose);
    const float maxDistance = Field(distances, kDistMaxChoose);
    return minDistance * minDistance <= distanceSq && distanceSq <= maxDistance * maxDistance;
}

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
        found += IsCandidate(*mpMoveList, *moves->Get(i), style, distanceSq) ? 1 : 0;
    if (found == 0) {
        SetAttackComplete();
        return false;
    }
    uint32_t pick = MathUtil::smRandGen.Rand() % found;
    for (unsigned i = 0; i < count; ++i) {
        if (!IsCandidate(*mpMoveList, *moves->Get(i), style, distanceSq))
            continue;
        if (pick-- == 0) {
            mpChosenMove = moves->Get(i);
            break;
        }
    }
    return true;
}

bool MeleeAttack::CanNavigate()
{
    const uint32_t current = GetCurrentState(0);
    const uint32_t next = GetNextState(0);
    if (current == kStateGetCloser || next == kStateGetCloser)
        return true;
    return !(current == kStateAttackBuildUp || next == kStateAttackBuildUp || current == kStateLaunchedAttack ||
             next == kStateLaunchedAttack);
}

void MeleeAttack::Activate(LogicModuleEnabled_MsgData&)
{
    if (IsTargetHero()) {
        TokenManager::RegisterInfo info{&Enemy().mEnemyBank, 0};
        gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgRegister, &info,
                                sizeof(info), ENGINE_STATE_CURRENT_PHASE);
    }
    maActiveCollisions.Clear();
    if (muiPendingState == kNoState) {
        gpAPILogic->ForceStateTransition();
        SetNextState(kStatePrepare, 0);
    } else {
        SetNextState(muiPendingState, 0);
    }
    muiPendingState = kNoState;
    mfLaunchedTime = 0.0f;
}

void MeleeAttack::Deactivate(LogicModuleDisabled_MsgData&)
{
    TryGiveBackToken();
    DisableAttackCollision();
    TokenManager::RegisterInfo info{&Enemy().mEnemyBank, 0};
    ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgUnregister, &info, sizeof(info));
    mfAnimSpeedScale = 1.0f;
}

uint32_t MeleeAttack::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgCollisionOff:
        if (data != nullptr)
            SwitchCollisionOff(*static_cast<const ActiveCollision*>(data));
        return 1;
    case kMsgCallOff:
        SendWarningOver(kMsgWarningOver);
        SendWarningOver(kMsgCalledOff);
        return 1;
    default:
        return AttackModule::HandleMessage(id, data);
    }
}

uint32_t MeleeAttack::HandleMessageWhenActive(uint32_t id, void* data)
{
    const uint32_t current = GetCurrentState(0);
    const uint32_t next = GetNextState(0);
    switch (id) {
    case kMsgIsAttacking:
        *static_cast<uint8_t*>(data) = current == kStateAttackBuildUp || current == kStateLaunchedAttack;
        return 1;
    case kMsgIsCritical:
        *static_cast<uint8_t*>(data) = mbCritical;
        return 1;
    case kMsgAttackPhase:
        *static_cast<uint32_t*>(data) = next == kStateAttackBuildUp    ? kPhaseBuildUp
                                        : next == kStateLaunchedAttack ? kPhaseLaunch
                                                                       : kPhaseNone;
        return 1;
    case kMsgCollisionOn:
        if (data != nullptr)
            SwitchCollisionOn(*static_cast<const ActiveCollision*>(data));
        return 1;
    case kMsgEndWarning:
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

void MeleeAttack::SendWarningOver(uint32_t id)
{
    // The receiver writes its answer into the payload.
    uint8_t answer = 0;
    gpAPILogic->SendMessage(Target(), nullptr, id, &answer);
}

void MeleeAttack::SwitchCollisionOn(const ActiveCollision& entry)
{
    for (const ActiveCollision& active : maActiveCollisions)
        if (active.mhObject == entry.mhObject && active.muiPrimitive == entry.muiPrimitive)
            return;
    if (maActiveCollisions.IsFull())
        return;
    maActiveCollisions.PushBack(entry);
}

void MeleeAttack::SwitchCollisionOff(const ActiveCollision& entry)
{
    for (unsigned i = 0; i < maActiveCollisions.GetCount(); ++i) {
        const ActiveCollision& active = maActiveCollisions[i];
        if (active.mhObject != entry.mhObject || active.muiPrimitive != entry.muiPrimitive)
            continue;
        BU_ASSERT(i < maActiveCollisions.GetCount(), "an active collision inside the list");
        maActiveCollisions[i] = maActiveCollisions[maActiveCollisions.GetCount() - 1];
        maActiveCollisions.Erase(maActiveCollisions.GetCount() - 1);
        return;
    }
}

void MeleeAttack::DisableAttackCollision()
{
    maActiveCollisions.Clear();
}

void MeleeAttack::TryGiveBackToken()
{
    BaseEnemy& enemy = Enemy();
    if ((enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasToken) == 0)
        return;
    enemy.mEnemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasToken;
    gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgMeleeTokenBack, &enemy.mhSelf,
                            sizeof(enemy.mhSelf), ENGINE_STATE_CURRENT_PHASE);
    enemy.mCombatBank.mbDoingMeleeAttack = 0;
}

void MeleeAttack::SetAttackComplete()
{
    TryGiveBackToken();
    StartThinking();
    CompleteBehavior();
    if (ForceDontSync())
        Enemy().SetForceDontSync(false);
    SetNextState(kStateCombat, 0);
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
    const bool forced = (flags & kBankForcedAttack) != 0 && GetCurrentState(0) != kStateLaunchedAttack &&
                        GetNextState(0) != kStateLaunchedAttack;
    if ((flags & EnemyKnowledgeBank::kFlagHasToken) == 0 && !forced)
        return;
    if (!ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT))
        return;
    const float range = MoveDistance(kDistBuildUpRange);
    SetNextState(range * range >= DistanceSq() ? kStateAttackBuildUp : kStateGetCloser, 0);
}

void MeleeAttack::EnterGetCloser(uint32_t)
{
    mfGetCloserTimeLeft = MoveDistance(kDistGetCloserTime);
}

void MeleeAttack::UpdateGetCloser(float dt)
{
    mfGetCloserTimeLeft -= dt;
    const float range = MoveDistance(kDistBuildUpRange);
    if (range * range > DistanceSq()) {
        SetNextState(kStateAttackBuildUp, 0);
        return;
    }
    if (mfGetCloserTimeLeft <= 0.0f)
        SetAttackComplete();
}

bool MeleeAttack::HasClearance() const
{
    const BaseEnemy& enemy = Enemy();
    return CombatUtil::CheckClearanceToTarget(enemy.mhSelf, Target(), enemy.mauiBones[kClearanceBone], 0,
                                              kfClearanceRadius, nullptr, 0, 0, false, false);
}

void MeleeAttack::EnterAttackBuildUp(uint32_t)
{
    StopThinking();
    BaseEnemy& enemy = Enemy();
    enemy.mCombatBank.mbDoingMeleeAttack = 1;
    // A completed attack stops here: nothing of the build-up may start.
    const AIBaseKnowledgeBank& bank = enemy.mAIBank;
    if ((bank.mvTargetPosition - bank.mvPosition) * bank.mvAxisZ < 0.0f) {
        SetAttackComplete();
        return;
    }
    if (!HasClearance()) {
        SetAttackComplete();
        return;
    }
    if (!ChooseAttack(Enums::ENEMYFIGHTINGSTYLE_DEFAULT))
        return;
    auto& move = *const_cast<ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(
        static_cast<const ParamDescBlocks::EnemyDodgeAttackMoveArgs*>(mpChosenMove));
    if (!MeleeCombatHelper::TryEnterAttackBuildUp(enemy.mEnemyBank, move, Target())) {
        SetAttackComplete();
        return;
    }
    if (ForceDontSync())
        enemy.SetForceDontSync(true);
}

void MeleeAttack::UpdateAttackBuildUp(float)
{
    if (!MeleeCombatHelper::IsTargetAttackable(Target()) || !HasClearance())
        SetAttackComplete();
}

void MeleeAttack::ExitAttackBuildUp(uint32_t next)
{
    if (next == kStateLaunchedAttack)
        return;
    Enemy().mEnemyBank.muiStateFlags &= ~kBankHeroReactions;
    SendWarningOver(kMsgWarningOver);
    mbCritical = false;
}

void MeleeAttack::EnterLaunchedAttack(uint32_t)
{
    mfLaunchedTime = 0.0f;
}

void MeleeAttack::UpdateLaunchedAttack(float dt)
{
    if (mfLaunchedTime < kfWarningTime) {
        mfLaunchedTime += dt;
    } else if (mfLaunchedTime < FLT_MAX) {
        mfLaunchedTime = FLT_MAX;
        SendWarningOver(kMsgWarningOver);
    }
    if (!MeleeCombatHelper::IsTargetAttackable(Target()) || !HasClearance())
        SetAttackComplete();
}

void MeleeAttack::ExitLaunchedAttack(uint32_t)
{
    Enemy().mEnemyBank.muiStateFlags &= ~kBankHeroReactions;
    mbCritical = false;
}
