/*
 * Runs an enemy's fight on several layers at once: navigation on one, the attack chosen by a
 * behaviour tree on another, and a think state that updates that tree. The tree never touches the
 * attack layer directly; its choice comes back as a message, which becomes the layer's next module
 * or state. SetParams has to come before Reset, because Reset reads the tree's id from the setup
 * block, and Activate then starts the animation, navigation and tree. Taunts are timed here but
 * rationed by a token count that TauntManager shares between enemies. Weapon copies hung on the
 * enemy's bones are listed here until the combat data is cleared.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSBody.h"
#include "Gamelogic/BaseEnemies/AI/BTBaseEnemiesFactory.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/TauntManager.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlot.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoState = BaseObject::kNoState;
// A 15-bit draw scaled into [0, 1].
constexpr float kfUnitDraw = 3.0518509e-5f;
// Group mask bit of a weapon copy.
constexpr unsigned int kWeaponGroupMask = 0x40000000;
constexpr uint32_t kNoClass = 0xFFFFFFFFu;
// Bone-table entries searched, in this order, when a weapon is dropped.
constexpr uint32_t kDropBoneFirst = 7;
constexpr uint32_t kDropBoneSecond = 6;
// The combat animation's play record.
constexpr uint32_t kCombatPlayFlags = 1;
constexpr uint8_t kCombatPlayTransition = 2;
constexpr float kfCombatPlayTransitionTime = 0.2f;
constexpr float kfCombatPlayStart = 0.0f;
constexpr float kfCombatPlaySpeed = 1.0f;
constexpr float kfCombatPlayWeight = 1.0f;
constexpr uint32_t kCombatPlayTransitionFlags = 1;
// The taunt event a hero out of reach starts.
constexpr uint8_t kEventTaunt = BaseEnemy::EVENT_TAUNT;

// Tells whether other objects may be changed directly at this moment; when the messaging helper
// asks for posting, the change has to wait for a message.
bool CanChangeOthersNow()
{
    return !ManagerMessaging::ShouldPost(false);
}

void SetBodyState(GameObjHandle handle, PSBody::ActivationState state)
{
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->SetBodyActivationState(handle, nullptr, state);
}

void PostToSelf(uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

static_assert(sizeof(EnemyCombatModule::WeaponEntry) == 36);
// The key is posted as raw bytes with its sizeof, so its layout is also the layout of the message.
static_assert(sizeof(EnemyCombatModule::WeaponKey) == 40);

// Navigation is only borrowed, so it has to outlive this module. The taunt timer is created once
// with interval 0 and gets its real interval each time it is started.
EnemyCombatModule::EnemyCombatModule(BaseEnemyNavigationModule& navigation)
    : BaseEnemyModule(kStateCount, kLayerCount), mAnimHelper(AnimTreeHelper::kNoId, kSelf), mpNavigation(&navigation)
{
    SetStateFn(kStateThink, nullptr, nullptr, nullptr, static_cast<StepFn>(&EnemyCombatModule::PostUpdateThink),
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    muiTauntTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, 0);
}

EnemyCombatModule::~EnemyCombatModule()
{
    FreeTree();
    // A holder that goes away gives its token back itself: nothing else would.
    GiveTauntTokenBack();
}

// The owner exists only after registration, so the constructor and destructor have to do without
// this accessor.
BaseEnemy& EnemyCombatModule::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the combat module runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

// Navigation runs nested inside this module, so it is given this module as its parent along with
// the enemy.
void EnemyCombatModule::Init()
{
    mpNavigation->RegisterOwner(this, &Enemy(), kSelf);
}

// Both blocks are kept as pointers and read again later, so they must stay loaded as long as the
// module uses them.
void EnemyCombatModule::SetParams(const BaseArgs* setup, const BaseArgs* params)
{
    mpSetup = setup;
    mpParams = params;
}

// Without a parameter block every value reads as 0, which also makes a taunt delay 0.
float EnemyCombatModule::CombatParam(uint32_t offset) const
{
    return mpParams != nullptr ? mpParams->ReadField<float>(offset, 0.0f) : 0.0f;
}

BehaviorTreeModuleUpdateInfo EnemyCombatModule::MakeBankTable() const
{
    return Enemy().MakeTreeInfo(true);
}

AttackModule* EnemyCombatModule::GetCurrentAttack() const
{
    // The attack layer runs attack modules only.
    return static_cast<AttackModule*>(GetCurrentModule(kLayerAttack));
}

// --- Tree ---------------------------------------------------------------------------

uint32_t EnemyCombatModule::Reset()
{
    // The old attack has to leave and the old tree be freed before ResetBrain overwrites the
    // storage pointer.
    ClearData();
    const uint32_t treeId = mpSetup != nullptr ? mpSetup->ReadField<uint32_t>(kSetupTreeId, kNoName) : kNoName;
    if (treeId != kNoName)
        ResetBrain(treeId);
    mbTreeSwitched = false;
    return 0;
}

// The created tree is owned through mpTreeStorage and released by FreeTree. Nothing is freed here,
// so a caller that already has a tree must run ClearData first. An id the factory cannot build
// ends the call before the brain is given anything.
void EnemyCombatModule::ResetBrain(uint32_t treeId)
{
    BTBaseEnemiesFactory factory;
    mpTreeStorage = factory.CreateTree(treeId);
    if (mpTreeStorage == nullptr)
        return;
    mBrain.SetBehaviorTree(*mpTreeStorage);
    BehaviorTreeModuleUpdateInfo table = MakeBankTable();
    mBrain.InitNodes(table);
}

// The layer may hold either a module or a plain state, and each is emptied through its own
// request. The request takes effect at the layer's next transition, not inside this call.
void EnemyCombatModule::ClearAttackLayer()
{
    if (GetCurrentModule(kLayerAttack) != nullptr)
        SetNextModule(nullptr, kLayerAttack);
    else
        SetNextState(kNoState, kLayerAttack);
}

void EnemyCombatModule::ResetCombatBrain()
{
    ClearAttackLayer();
    BehaviorTreeModuleUpdateInfo table = MakeBankTable();
    mBrain.Reset(&table);
}

// Evaluates the tree from its start and only returns the choice, null if nothing was selected. The
// attack layer is not changed; ForceAttackModule can put the result there.
AttackModule* EnemyCombatModule::ForceTreeUpdate()
{
    BehaviorTreeModuleUpdateInfo table = MakeBankTable();
    mBrain.Reset(&table);
    BaseModule* selected = nullptr;
    mBrain.EvaluateTree(&table, selected);
    return static_cast<AttackModule*>(selected);
}

void EnemyCombatModule::ForceAttackModule(AttackModule* module)
{
    SetNextModule(module, kLayerAttack);
}

// Clearing the pointer makes a second call do nothing, which matters because both ClearData and
// the destructor come through here.
void EnemyCombatModule::FreeTree()
{
    if (mpTreeStorage == nullptr)
        return;
    BTBaseGameplayFactory::FreeTree(mpTreeStorage);
    mpTreeStorage = nullptr;
}

// Empties the attack layer immediately, unlike ClearAttackLayer, because ClearData goes on to free
// what the attack depends on.
void EnemyCombatModule::ReleaseAttackLayer()
{
    if (GetCurrentModule(kLayerAttack) == nullptr && GetNextModule(kLayerAttack) == nullptr)
        return;
    SetNextModule(nullptr, kLayerAttack);
    // If a module was only queued and none is running, replacing the request with null is enough
    // and no transition has to be forced.
    if (GetCurrentModule(kLayerAttack) == nullptr)
        return;
    // The switch is made at once: the module leaves through its exits and
    // 129 while it still exists.
    GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    if (current == nullptr)
        return;
    // The transition must run on the logic instance that belongs to this module. That is the
    // current instance itself or one nested in it; otherwise the instances of the current object
    // are searched as well. If none is found, the null request simply stays queued.
    GLLogicInstance* own = current->GetLogic() == this ? current : current->GetModuleRecursive(this);
    if (own == nullptr && current->GetOwner() != nullptr && current->GetOwner()->logicInstances != nullptr)
        own = current->GetOwner()->logicInstances->GetModuleRecursive(this);
    if (own != nullptr)
        own->HandleStateTransition();
}

// The order matters: the attack leaves first, then the tree is freed, then the weapon copies are
// killed, and the enemy's combat memory goes last.
void EnemyCombatModule::ClearData()
{
    ReleaseAttackLayer();
    mBrain.SetBehaviorCompleted(false);
    FreeTree();
    // Copies already killed by TryKillWeapons have their handle cleared and are skipped.
    for (WeaponEntry& weapon : maWeapons)
        if (weapon.mhCopy != kNoGameObjHandle)
            GLAPIGameObj::KillWithChildren(weapon.mhCopy, nullptr);
    maWeapons.Clear();
    Enemy().FreeCombatMemory();
}

// Looks up the switch record by the name in the setup block. An unknown name leaves the running
// tree alone.
void EnemyCombatModule::SwitchCombatTree()
{
    const uint32_t name = mpSetup != nullptr ? mpSetup->ReadField<uint32_t>(kSetupSwitchSetupId, kNoName) : kNoName;
    const BaseArgs* block = nullptr;
    ResourceHandle resource = kNoResourceHandle;
    if (!EnemyParamsHelper::FindNamed(name, block, resource))
        return;
    ApplySwitch(*block);
}

// Shared by the switch message, which passes a named block, and by the switch action, which passes
// itself, so both must keep these fields at the same offsets.
void EnemyCombatModule::ApplySwitch(const BaseArgs& record)
{
    const uint32_t treeId = record.ReadField<uint32_t>(kSwitchTreeId, kNoName);
    // Tested before anything is torn down, so a record without a tree keeps the current tree,
    // weapons and ring.
    if (treeId == kNoName)
        return;
    ClearData();
    ResetBrain(treeId);
    BaseEnemy& enemy = Enemy();
    enemy.mEnemyBank.muiWantedRing = record.ReadField<uint32_t>(kSwitchSlotRing, 0);
    // The enemy is taken out and registered again so that the slot manager files it under the new
    // ring; a record without that field means ring 0.
    CombatSlotManager::UnregisterEnemy(enemy.mEnemyBank);
    CombatSlotManager::RegisterEnemy(enemy.mEnemyBank, enemy.mEnemyBank.muiWantedRing);
    const BaseArgs* block = nullptr;
    ResourceHandle resource = kNoResourceHandle;
    // Navigation parameters and animations are optional: a name that is not found keeps what
    // navigation already uses.
    if (EnemyParamsHelper::FindNamed(record.ReadField<uint32_t>(kSwitchNavigationParamsId, kNoName), block, resource))
        mpNavigation->SetParams(*block);
    if (EnemyParamsHelper::FindNamed(record.ReadField<uint32_t>(kSwitchAnimHelperId, kNoName), block, resource))
        mpNavigation->ChangeAnims(*block, ScanAnimList(*block));
    mbTreeSwitched = true;
}

// Stores the combat animation as a side effect and returns the number of all entries, not of
// matches. With three entries of which the second and third are of the combat kind, the third
// one's animation is kept and 3 is returned.
uint32_t EnemyCombatModule::ScanAnimList(const BaseArgs& list)
{
    // A block too short to hold the array header counts as an empty list instead of being read
    // past its end.
    if (!list.Covers(kAnimListOffset, sizeof(GLArgBlockArray<BaseArgs>)))
        return 0;
    const auto* entries =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&list) + kAnimListOffset);
    const unsigned count = entries->GetCount(list);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs& entry = *entries->Get(i);
        const uint32_t kind = entry.ReadField<uint32_t>(kAnimEntryKind, kAnimKindNone);
        if (kind != kAnimKindCombat || gpAPIResource == nullptr)
            continue;
        mhCombatAnimation = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE,
                                                               entry.ReadField<uint32_t>(kAnimEntryName, kNoName));
    }
    return count;
}

void EnemyCombatModule::InitAnimHandle()
{
    // Cleared first, so that a list without a combat entry does not leave the previous animation
    // in place.
    mhCombatAnimation = kNoResourceHandle;
    const BaseArgs* list = Enemy().GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (list == nullptr)
        return;
    mpNavigation->Init(*list, ScanAnimList(*list));
}

// --- Activation -----------------------------------------------------------------------

void EnemyCombatModule::Activate(LogicModuleEnabled_MsgData&)
{
    BaseEnemy& enemy = Enemy();
    if (mbUsesTokenManager) {
        // The payload is the pointer to the bank, not its contents, so the bank must stay where it
        // is while the token manager knows it. Deactivate sends the same pointer to remove it.
        EnemyCombatKnowledgeBank* bank = &enemy.mCombatBank;
        if (gpAPILogic != nullptr)
            gpAPILogic->PostMessage(TokenManager::smhTokenManager, nullptr, TokenManager::kMsgAddCombatMember, &bank,
                                    sizeof(bank), ENGINE_STATE_CURRENT_PHASE);
    }
    mAnimHelper = enemy.mAnimHelper;
    mAnimHelper.Play(kCombatCue, mhCombatAnimation, kCombatPlayFlags, kCombatPlayTransition, kfCombatPlayTransitionTime,
                     kfCombatPlayStart, kfCombatPlaySpeed, kfCombatPlayWeight, kCombatPlayTransitionFlags);
    // Navigation gets the helper and the cue before it is queued for its layer, so it starts with
    // the cue that was just played.
    mpNavigation->SwitchAnimHelper(mAnimHelper);
    mpNavigation->SetAnimCue(kCombatCue);
    SetNextModule(mpNavigation, kLayerNavigation);
    SetNextState(kStateThink, kLayerThink);
    BehaviorTreeModuleUpdateInfo table = MakeBankTable();
    mBrain.Reset(&table);
    // Only the flag is cleared. If a timer from an earlier activation still fires, HandleTimer
    // sees the flag down and just stops it.
    mbTauntTimerRunning = false;
    mbTauntTimerOrdinary = true;
    SetNextModule(nullptr, kLayerAttack);
}

void EnemyCombatModule::Deactivate(LogicModuleDisabled_MsgData&)
{
    if (mbUsesTokenManager) {
        EnemyCombatKnowledgeBank* bank = &Enemy().mCombatBank;
        ManagerMessaging::SendOrPost(TokenManager::smhTokenManager, TokenManager::kMsgRemoveCombatMember, &bank,
                                     sizeof(bank), false);
    }
    // The token is returned by a posted message. HandleMessage takes that one rather than
    // HandleMessageWhenActive, so it still gets through once the module is off.
    if (mbTauntTokenHeld)
        PostToSelf(kMsgTauntTokenBack, nullptr, 0);
}

// --- Think state and taunts -------------------------------------------------------------

void EnemyCombatModule::PostUpdateThink(float dt)
{
    BehaviorTreeModuleUpdateInfo table = MakeBankTable();
    mBrain.Update(dt, &table);
    // Taunts are meant for the hero, so an enemy fighting another target starts no taunt timer.
    if (Enemy().mAIBank.mhTarget == PlayerData::smPlayerInfo.mhHero)
        UpdateTaunts();
}

// One timer serves both kinds of taunt, so whichever starts first blocks the other until it fires.
// The unreachable taunt is tested first and needs an enemy that has stopped moving, has no ranged
// attack and cannot get at the hero.
void EnemyCombatModule::UpdateTaunts()
{
    if (mpNavigation->IsDoneMoving() && Enemy().GetAttackModule(Enums::ENEMYCOMBATMODULE_RANGE_ATTACK) == nullptr &&
        ShouldDoHeroUnreachableTaunt() && !mbTauntTimerRunning) {
        StartTauntTimer(CombatParam(kParamsUnreachableTauntDelayMin), CombatParam(kParamsUnreachableTauntDelayMax),
                        false);
        return;
    }
    if (TauntManager::smuiAvailableTokens != 0 && !mbTauntTimerRunning)
        StartTauntTimer(CombatParam(kParamsTauntDelayMin), CombatParam(kParamsTauntDelayMax), true);
}

void EnemyCombatModule::StartTauntTimer(float minDelay, float maxDelay, bool ordinary)
{
    const float r = static_cast<float>(MathUtil::smRandGen.Rand()) * kfUnitDraw;
    GLAPIGameObj::TimerReset(muiTauntTimer);
    // Picks a delay between the two bounds. With bounds 2 and 6, a draw of 16384 gives r of about
    // 0.5 and so a delay of about 4; a draw of 32767 gives the full 6.
    GLAPIGameObj::TimerSetInterval(muiTauntTimer, minDelay + r * (maxDelay - minDelay));
    GLAPIGameObj::TimerStart(muiTauntTimer);
    mbTauntTimerRunning = true;
    mbTauntTimerOrdinary = ordinary;
}

// Height is measured from the enemy's combat slot, not from the enemy itself; without a slot it is
// measured from height 0. Being high up is not enough: the combat bank must also report the hero
// as unreachable.
bool EnemyCombatModule::ShouldDoHeroUnreachableTaunt() const
{
    if (TauntManager::smuiAvailableTokens == 0)
        return false;
    const BaseEnemy& enemy = Enemy();
    const CombatSlot* slot = enemy.mEnemyBank.mpCombatSlot;
    const float slotHeight = slot != nullptr ? slot->mvPosition.y : 0.0f;
    return PlayerData::smHeroPos.GetTranslation().y - slotHeight > kfUnreachableHeight &&
           enemy.mCombatBank.IsHeroInUnreachableState();
}

uint32_t EnemyCombatModule::HandleTimer(void* data)
{
    if (data == nullptr)
        return 0;
    auto& timer = *static_cast<GOTimer::Message*>(data);
    // Timers other than the taunt timer arrive here too. The single shot started in TakeTauntToken
    // is recognised by its id and passed on as the token message; the rest go to the base class.
    if (timer.handle != muiTauntTimer) {
        if (timer.id != kMsgTauntTokenBack)
            return BaseEnemyModule::HandleMessageWhenActive(GOTimer::kMsgTimerFired, data);
        PostToSelf(kMsgTauntTokenBack, nullptr, 0);
        return 1;
    }
    if (mbTauntTimerRunning) {
        mbTauntTimerRunning = false;
        // Conditions are tested again because time has passed since the start: another enemy may
        // have used up the tokens, or the hero may have come within reach.
        if (mbTauntTimerOrdinary) {
            if (TauntManager::smuiAvailableTokens != 0)
                PostToSelf(kMsgTauntRequest, nullptr, 0);
        } else if (ShouldDoHeroUnreachableTaunt()) {
            Enemy().mTaunt.mbSkipTauntAnim = false;
            PostToSelf(BaseEnemy::kMsgThrowEvent, &kEventTaunt, sizeof(kEventTaunt));
        }
    }
    // The reply stops the timer after this firing; the next taunt sets a new random interval.
    timer.reply = GOTimer::kReplyStop;
    return 1;
}

void EnemyCombatModule::TakeTauntToken()
{
    // The request was posted, so the last token may have gone to another enemy before it arrived.
    if (TauntManager::smuiAvailableTokens == 0)
        return;
    BU_ASSERT(!mbTauntTokenHeld, "an enemy holds at most one taunt token");
    --TauntManager::smuiAvailableTokens;
    mbTauntTokenHeld = true;
    ManagerMessaging::FireActionList(mpParams, kParamsCombatTauntActions);
    // The token is held for the minimum taunt delay, then the single shot brings it back through
    // HandleTimer.
    GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kMsgTauntTokenBack, CombatParam(kParamsTauntDelayMin), true);
}

void EnemyCombatModule::GiveTauntTokenBack()
{
    if (!mbTauntTokenHeld)
        return;
    // The count goes up only when it has reached 0, and then to the full number at once; while
    // tokens remain, a return just clears this enemy's flag.
    if (TauntManager::smuiAvailableTokens == 0)
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
    mbTauntTokenHeld = false;
    BU_ASSERT(TauntManager::smuiAvailableTokens <= TauntManager::kTokenCount, "taunt tokens beyond their count");
}

// --- Messages and actions -------------------------------------------------------------

uint32_t EnemyCombatModule::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSwitchCombatTree:
        SwitchCombatTree();
        return 1;
    case kMsgTauntTokenBack:
        GiveTauntTokenBack();
        return 1;
    case kMsgWeaponActivation:
        if (data != nullptr)
            ActivateWeapon(*static_cast<const WeaponKey*>(data));
        return 1;
    default:
        return BaseEnemyModule::HandleMessage(id, data);
    }
}

// A leaf of the tree names either a state or a module. The state id is tested first, and its
// kNoState value means that the module pointer counts, where null empties the layer.
void EnemyCombatModule::ApplyBehavior(const UpdateBehaviorMsgData& msg)
{
    if (msg.muiStateId != UpdateBehaviorMsgData::kNoState) {
        SetNextState(msg.muiStateId, kLayerAttack);
        return;
    }
    // Only attack modules are bound to the combat tree's leaves.
    auto* module = static_cast<AttackModule*>(msg.mpModule);
    // Setting a module that is already the layer's next one would change nothing, so one that
    // wants a restart first has the layer forced through a transition.
    if (module != nullptr && GetNextModule(kLayerAttack) == module && module->MustRestart() && gpAPILogic != nullptr)
        gpAPILogic->ForceConcurrentStateTransition(kLayerAttack);
    SetNextModule(module, kLayerAttack);
}

uint32_t EnemyCombatModule::HandleMessageWhenActive(uint32_t id, void* data)
{
    switch (id) {
    case kMsgTauntRequest:
        TakeTauntToken();
        return 1;
    case kMsgDropWeapon:
        if (data != nullptr)
            HandleDropRequest(*static_cast<const GameObjHandle*>(data));
        return 1;
    case BehaviorTreeModule::kMsgUpdateBehavior: {
        const auto* msg = static_cast<const UpdateBehaviorMsgData*>(data);
        // The sender's address tells this tree's messages from those of other trees, which belong
        // to the base class.
        if (msg == nullptr || msg->mpTreeModule != &mBrain)
            return BaseEnemyModule::HandleMessageWhenActive(id, data);
        ApplyBehavior(*msg);
        return 1;
    }
    case BehaviorTreeModule::kMsgDropBehavior:
        // Here the data pointer is itself the sending tree and is only compared, unlike the update
        // message, which carries the tree in a field.
        if (data != &mBrain)
            return BaseEnemyModule::HandleMessageWhenActive(id, data);
        ClearAttackLayer();
        return 1;
    case GOTimer::kMsgTimerFired:
        return HandleTimer(data);
    default:
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    }
}

uint32_t EnemyCombatModule::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return 0;
    switch (action->muiTypeId) {
    case kActionSwitchCombatTree:
        ApplySwitch(*action);
        return 1;
    case kActionWeaponActivation: {
        // The names are resolved to a handle and a bone index here, and the change itself happens
        // when the posted key reaches ActivateWeapon.
        WeaponKey key{};
        key.mbActivate = action->ReadField<uint32_t>(kActionWeaponActivate, 0) != 0 ? 1 : 0;
        key.mhSource =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, action->ReadField<uint32_t>(kActionWeaponObject, kNoName));
        key.muiBone =
            GLAPI3dObj::FindBoneIndexFromCRC(kSelf, nullptr, action->ReadField<uint32_t>(kActionWeaponBone, kNoName));
        key.mbFlag = 1;
        for (float& value : key.mafData)
            value = INFINITY;
        PostToSelf(kMsgWeaponActivation, &key, sizeof(key));
        return 1;
    }
    case kActionDropWeapon: {
        const GameObjHandle source =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, action->ReadField<uint32_t>(kActionWeaponObject, kNoName));
        if (source == kNoGameObjHandle)
            return 0;
        HandleDropRequest(source);
        return 1;
    }
    default:
        return 0;
    }
}

// --- Weapons ------------------------------------------------------------------------------

EnemyCombatModule::WeaponEntry* EnemyCombatModule::FindWeapon(uint32_t bone, GameObjHandle source)
{
    for (WeaponEntry& weapon : maWeapons)
        if (weapon.muiBone == bone && GLAPIGameObj::GetSourceGameObj(weapon.mhCopy, nullptr) == source)
            return &weapon;
    return nullptr;
}

// Hangs a copy of the weapon on the bone, or returns the one already there, so repeated calls add
// nothing. The out handle is left untouched when there is no bone or the list is full, so the
// caller must set it beforehand.
void EnemyCombatModule::ValidateAndCopyWeapon(uint32_t objectId, uint32_t bone, GameObjHandle& out)
{
    if (bone == kNoBone)
        return;
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, objectId);
    if (const WeaponEntry* existing = FindWeapon(bone, source)) {
        out = existing->mhCopy;
        return;
    }
    // A full list takes no more copies: one not listed would never be dropped or killed.
    if (maWeapons.IsFull())
        return;
    const GameObjHandle copy = GLAPIGameObj::Copy(source, nullptr, nullptr, 0);
    out = copy;
    // A copy that could not be made is not listed.
    if (copy == kNoGameObjHandle)
        return;
    GLAPIGameObj::AddGroupMask(copy, nullptr, kWeaponGroupMask);
    // The infinite values mark the position as not yet known, which TrackWeaponVelocities tests
    // for.
    WeaponEntry entry{copy, bone, true, {INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY}};
    BU_ASSERT(FindWeapon(bone, source) == nullptr, "a bone holds one copy of a weapon");
    maWeapons.PushBack(entry);
    GLAPI3dObj::AddChild(kSelf, nullptr, copy, nullptr, bone);
    // A copy with no logic class of its own has its messages redirected to the enemy.
    if (gpAPILogic != nullptr && gpAPILogic->GetClassCRC(copy, nullptr) == kNoClass)
        gpAPILogic->RedirectMessageHandler(copy, nullptr, kSelf, nullptr);
    // The copy follows the enemy's own activation, so a weapon made for an inactive enemy does not
    // appear alone.
    const bool active = (GLAPIGameObj::GetActivationState(kSelf, nullptr) & 1u) != 0;
    GLAPIGameObj::Activate(copy, nullptr, active ? GLAPIGameObj::kActivateOn : GLAPIGameObj::kActivateOffUnregister);
    SetBodyState(copy, PSBody::kStateOutside);
}

// Drops at once when other objects may be changed, otherwise posts the source to itself. The
// handler of that message comes back through here and tests again.
void EnemyCombatModule::HandleDropRequest(GameObjHandle source)
{
    if (CanChangeOthersNow()) {
        DropWeapon(source);
        return;
    }
    PostToSelf(kMsgDropWeapon, &source, sizeof(source));
}

void EnemyCombatModule::DropWeapon(const GameObjHandle& source)
{
    const uint8_t* bones = Enemy().mauiBones;
    WeaponEntry* weapon = FindWeapon(bones[kDropBoneFirst], source);
    if (weapon == nullptr)
        weapon = FindWeapon(bones[kDropBoneSecond], source);
    // A weapon already dropped is left alone. Its entry stays in the list, which lets
    // ResetWeaponData mark it as held again and ClearData kill the copy.
    if (weapon == nullptr || !weapon->mbHeld)
        return;
    weapon->mbHeld = false;
    SetBodyState(weapon->mhCopy, PSBody::kStateOutside);
}

void EnemyCombatModule::DropAllWeapon()
{
    for (WeaponEntry& weapon : maWeapons) {
        if (!weapon.mbHeld)
            continue;
        weapon.mbHeld = false;
        SetBodyState(weapon.mhCopy, PSBody::kStateOutside);
    }
}

void EnemyCombatModule::ResetWeaponData()
{
    for (WeaponEntry& weapon : maWeapons) {
        if (weapon.mbHeld)
            continue;
        weapon.mbHeld = true;
        SetBodyState(weapon.mhCopy, PSBody::kStateActive);
    }
}

// Stores how far each held weapon's bone moved since the last call, so the velocity is a distance
// per call and not per second. A bone going from x 1.0 to 1.2 gives 0.2.
void EnemyCombatModule::TrackWeaponVelocities()
{
    if (gpAPI3dObj == nullptr)
        return;
    BU_ASSERT(maWeapons.GetCount() <= kMaxWeapons, "the weapon list within its capacity");
    for (WeaponEntry& weapon : maWeapons) {
        if (!weapon.mbHeld || weapon.mhCopy == kNoGameObjHandle)
            continue;
        BUVector3 bone(0.0f, 0.0f, 0.0f);
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, weapon.muiBone, nullptr, nullptr, nullptr, &bone);
        float* position = &weapon.mafData[kWeaponPosition];
        float* velocity = &weapon.mafData[kWeaponVelocity];
        const float now[3] = {bone.x, bone.y, bone.z};
        // On the first call the stored position is still infinite, and a difference from it would
        // be meaningless, so only the position is recorded.
        const bool known = std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
        for (int axis = 0; axis < 3; ++axis) {
            // The difference has to be taken before the old position is overwritten below.
            if (known)
                velocity[axis] = now[axis] - position[axis];
            position[axis] = now[axis];
        }
    }
}

// Kills the copies that are out of sight and spares those still visible. It returns true once no
// visible copy is left, also for an empty list, so a caller can repeat it until then.
bool EnemyCombatModule::TryKillWeapons()
{
    bool noneVisible = true;
    for (WeaponEntry& weapon : maWeapons) {
        if (weapon.mhCopy == kNoGameObjHandle)
            continue;
        if (gpAPI3dObj != nullptr && gpAPI3dObj->IsVisible(weapon.mhCopy, nullptr)) {
            noneVisible = false;
            continue;
        }
        GLAPIGameObj::Kill(weapon.mhCopy, nullptr);
        // The entry stays listed with an empty handle, which keeps later calls and ClearData from
        // killing the copy twice.
        weapon.mhCopy = kNoGameObjHandle;
    }
    return noneVisible;
}

// A key that matches no listed weapon is ignored. Only the bone, the source and the activate flag
// are read; the key's float values play no part.
void EnemyCombatModule::ActivateWeapon(const WeaponKey& key)
{
    WeaponEntry* weapon = FindWeapon(key.muiBone, key.mhSource);
    if (weapon != nullptr)
        GLAPIGameObj::Activate(weapon->mhCopy, nullptr,
                               key.mbActivate != 0 ? GLAPIGameObj::kActivateOn : GLAPIGameObj::kActivateOffUnregister);
}
