/*
 * Takes an enemy from its parameter blocks through activation, reset, deactivation and
 * destruction. Init resolves the parameters first; when that fails, the enemy enters
 * STATE_INVALID_PARAMS, whose enter and exit handlers post its removal, and the rest of the setup
 * is skipped. Otherwise Init creates the physics modules, animation tree and behaviour nodes,
 * registers the modules with their owner and ends in Reset, and PostInit later adds the random
 * stun values, model variation, sound, vision and the persistent record. Activation and
 * deactivation each have a second half for squads and avoidance, which can run later through a
 * posted message. The interlude functions work on one list sorted by health threshold and one step
 * counter, which Reset sets back to the first step.
 */
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPISoftBody.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/Shadow3dObjParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSModuleTypes.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/DetectionManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// The bone slot the visions hang on.
constexpr uint32_t kBoneVision = 1;

// The owners of the modules are registered in this order.
constexpr BaseEnemy::Reaction_e kOwnerOrderBeforePatrol[] = {
    BaseEnemy::REACTION_SCAN,
    BaseEnemy::REACTION_WEB_STUN,
    BaseEnemy::REACTION_COMBAT_SYNC,
    BaseEnemy::REACTION_DEATH,
    BaseEnemy::REACTION_FORCE_ANIM,
    BaseEnemy::REACTION_TAUNT,
    BaseEnemy::REACTION_GROUND_VULNERABLE,
    BaseEnemy::REACTION_HURT,
    BaseEnemy::REACTION_KNOCKBACK,
    BaseEnemy::REACTION_WAKE_UP,
    BaseEnemy::REACTION_SPAWN,
    BaseEnemy::REACTION_FALL,
    BaseEnemy::REACTION_LAUNCH,
    BaseEnemy::REACTION_ALERT,
};

// Archetypes contextual combat moves leave alone.
constexpr uint32_t kIgnoreTerrainArchetypes[] = {8, 10, 12, 13, 14, 15, 18, 20, 21, 22, 23, 24, 25};

constexpr bool ArchetypeIgnoresTerrain(uint32_t archetype)
{
    for (uint32_t entry : kIgnoreTerrainArchetypes)
        if (entry == archetype)
            return true;
    return false;
}

// Parameter fields.
constexpr uint32_t kArchetypeOffset = 0x0C;
// Each offset counts from the start of the record itself and belongs to one kind of block, so
// equal values such as the several 0x0C and 0x10 below do not clash.
constexpr uint32_t kRingOffset = 0x14;
constexpr uint32_t kKeyPrimitiveOffset = 0x24;
// Indexed by bone slot, not sorted by offset: slots 8 and 9 read 0x34 and then 0x30. 0x24 is left
// out because the same block keeps the key primitive's name there.
constexpr uint32_t kBoneOffsets[BaseEnemy::kBoneCount] = {0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20,
                                                          0x28, 0x2C, 0x34, 0x30, 0x40, 0x44};
constexpr uint32_t kHealthOffset = 0x10;
constexpr uint32_t kFlagBlockNotForTokens = 0x30;
constexpr uint32_t kFlagBlockC = 0x1C;
constexpr uint32_t kFlagBlockB = 0x18;
constexpr uint32_t kStunRatioLowOffset = 0x10;
constexpr uint32_t kStunRatioHighOffset = 0x14;
constexpr uint32_t kStunDurationOffset = 0x18;
constexpr uint32_t kStunHitsResourceOffset = 0x1C;
constexpr uint32_t kStunHitsOffset = 0x0C;
constexpr uint32_t kAnimationListOffset = 0x0C;
constexpr uint32_t kAnimationNameOffset = 0x0C;
constexpr uint32_t kAnimationTypeOffset = 0x10;
constexpr uint32_t kAnimationTypeNone = 0;
constexpr uint32_t kAnimationTypeMain = 51;
constexpr uint32_t kAnimationTypeAdditiveHurt = 184;

// Pairs an animation type of the list with an array index. In the patrol table muiSlot indexes
// mauiAnims, in the hurt table mahFakeSyncHurts, so a new row must stay inside that array. The
// patrol table has no row for slots 1 and 3; those keep what HumanPatrolParams starts with.
struct AnimationSlot {
    uint32_t muiType;
    uint32_t muiSlot;
};
// Animation types of the list that fill the patrol's slots.
constexpr AnimationSlot kPatrolAnimationSlots[] = {
    {71, 0},   {111, 2}, {84, 4},  {85, 5},  {86, 6},  {83, 7},  {106, 8}, {107, 9},
    {108, 10}, {74, 11}, {75, 12}, {76, 13}, {77, 14}, {78, 15}, {79, 16},
};
// Animation types of the fake-sync hurts.
constexpr AnimationSlot kFakeSyncHurtSlots[] = {{178, 0}, {179, 1}, {180, 2}, {183, 3}, {181, 4}, {182, 5}};
constexpr uint32_t kInterludeStepsOffset = 0x0C;
constexpr uint32_t kInterludeThresholdOffset = 0x10;
constexpr uint32_t kZoneOffset = 0x0C;
constexpr uint32_t kZoneAnchorOffset = 0x10;
constexpr uint32_t kAnimTreeName = 0x044A78F5;
constexpr uint32_t kSoundResourcesOffset = 0x0C;
constexpr uint8_t kSpawnStatusAutoDeactivation = 2;
constexpr float kfUnlimitedDeactivation = 100000.0f;
constexpr uint32_t kInterludeAnimsOffset = 0x0C;
// Indexed by the interlude action type in GetInterludeEvent, so the order of the three entries has
// to follow the enum.
constexpr uint32_t kInterludeActionOffsets[] = {0x18, 0x1C, 0x20};

constexpr uint32_t kGroupMaskHittable = 0x20;
// The key primitive's collisions with other objects, taken away when the
// enemy is dead.
constexpr uint32_t kObjectCollisionFlags = 0x182;
// A live enemy's body and key primitive, as ResetPhysic sets them.
constexpr uint32_t kBodyFlagsOn = 0x100;
constexpr uint32_t kBodyFlagsOff = 0x2;
constexpr uint32_t kEnvironmentCollisionFlags = 0x1104001;
// A subset of kEnvironmentCollisionFlags: of 0x1104001, the bits 0x1100000 are also set as
// no-response flags, which leaves 0x4001 without one.
constexpr uint32_t kEnvironmentNoResponseFlags = 0x1100000;
// Contains kPrimitiveFlagEnabled (0x51 is 0x40 + 0x10 + 0x1). That bit is how the key primitive
// gets enabled again after ResetPhysic has taken the flag from all primitives.
constexpr uint32_t kKeyPrimitiveFlags = 0x51;
// Only the key primitive takes part in the mass and in ray tests.
constexpr uint32_t kPrimitiveFlagEnabled = 0x1;
// Physics block: gravity, friction, mass.
constexpr uint32_t kPhysicsGravityOffset = 0x0C;
constexpr uint32_t kPhysicsFrictionOffset = 0x10;
constexpr uint32_t kPhysicsMassOffset = 0x18;
// Cameras that draw a live enemy.
constexpr uint32_t kRenderCameraMask = 0xF;

// Blob shadow settings.
constexpr uint32_t kShadowTextureName = 0x4650F9A1;
constexpr float kfShadowTextureScale = 1.25f;
constexpr float kfShadowFirst = 0.8f;
constexpr float kfShadowThird = 18.0f;
constexpr float kfShadowFourth = 25.0f;
constexpr float kfShadowFifth = 3.0f;
constexpr float kfShadowSixth = 5.0f;

// Returns a typed pointer into the record, or null when the record is too short to hold a whole T
// at that offset. The pointer aliases the record, so it is valid as long as the record is. The
// type of the data is not checked; the caller must pair the offset with the right T.
template <class T>
const T* FieldAt(const BaseArgs& record, uint32_t offset)
{
    if (!record.Covers(offset, sizeof(T)))
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// Folds every way a lookup can fail into one null: no name, no resource API, no such resource, no
// block at index 0, or a block without data. Callers therefore need a single test.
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

// The difficulty curve of a three-entry float field; fallback outside the record.
float Curve(const BaseArgs& block, uint32_t offset, float fallback)
{
    const auto* values = FieldAt<GLArgMultiValue<float, 1>>(block, offset);
    return values != nullptr ? DDT::GetVar(*values, block, fallback) : fallback;
}

} // namespace

// Bones start as kNoBone and the patrol borrows the enemy's own path module and avoidance agent by
// pointer, so both have to live as long as the patrol does. The state functions are registered
// here too, before Init can ask for either state.
BaseEnemy::BaseEnemy(unsigned int stateCount, const BaseArgs* args, BaseEnemyNavigationModule& navigation,
                     unsigned int layerCount)
    : BaseLogic(stateCount, args, layerCount), mCombat(navigation), mNavigation(navigation),
      mAnimHelper(AnimTreeHelper::kOwnTree, kSelf)
{
    // The three message nodes are addressed to the enemy itself. The patrol graph node still lacks
    // its payload at this point; InitParams fills it in from the level data.
    mPatrolGraphNode.muiMessageId = HumanPatrol::kMsgSetPatrolGraph;
    mPatrolGraphNode.mhTarget = kSelf;
    mSearchResetNode.muiMessageId = kMsgResetSearch;
    mSearchResetNode.mhTarget = kSelf;
    mPatrolRestartNode.muiMessageId = kMsgRestartPatrol;
    mPatrolRestartNode.mhTarget = kSelf;
    std::fill(std::begin(mauiBones), std::end(mauiBones), kNoBone);
    mPathfinding.SetAvoidance(&mAvoidance);
    // The patrol walks over the meshes by the enemy's own path module and
    // avoidance agent.
    mPatrol.mNavigation.mpPathfinding = &mPathfinding;
    mPatrol.mNavigation.mpAvoidance = &mAvoidance;

    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    ReadWorldTransform();
    SetStateFn(STATE_INVALID_PARAMS, nullptr, static_cast<TransitionFn>(&BaseEnemy::EnterInvalidParams),
               static_cast<TransitionFn>(&BaseEnemy::ExitInvalidParams), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, static_cast<StepFn>(&BaseEnemy::PostThinkUpdate), nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // Remembered for PostInit. An enemy that is already active gets Activate from Init, at a time
    // when the activation actions are still held back, and PostInit uses this flag to fire them
    // afterwards.
    mHealth.mbActiveAtConstruction = GLAPIGameObj::IsActive(kSelf, nullptr) ? 1 : 0;
}

// Undoes the registrations made while the enemy lived and frees what it owns: the target sensor,
// the web rope and the loaded geometry variants. Each handle is tested first, because an enemy
// that failed its parameters gets here without most of them.
BaseEnemy::~BaseEnemy()
{
    mWebStun.TryKillWallWebbedEffect();
    DetectionManager::UnregisterDetectableObj(mhSelf);
    CombatTableManager::UnregisterEnemy(mhSelf);
    // The squads count a death when the health is at zero or when the death event is running, so
    // an enemy destroyed in the middle of its death is counted as well. Other removals leave the
    // squad without counting one.
    LeaveSquads(mHealth.muiCurrent == 0 || muiCurrentEvent == EVENT_DEATH);
    ManagerMessaging::SendOrPost(ContextualGhostManager::smhContextualGhostManager,
                                 ContextualGhostManager::kMsgRemoveTarget, &mhSelf, sizeof(mhSelf));
    VelocityObstacleAvoidance::UnregisterAgent(mhSelf);
    FreeCombatMemory();
    // The spawner may be gone before its copy, so its handle must still resolve to an object
    // before the notice is sent.
    if (mhSpawner != kNoGameObjHandle && gpAPILogic != nullptr &&
        GLAPIGameObj::GetGameObj(mhSpawner, nullptr) != kNoGameObjHandle)
        gpAPILogic->SendMessage(mhSpawner, nullptr, kMsgSpawnedCopyGone, &mhSelf);
    delete mpTargetSensor;
    mpTargetSensor = nullptr;
    if (mhWebRope != kNoSoftBodyHandle && gpAPISoftBody != nullptr)
        gpAPISoftBody->SpringSysDestroy(mhWebRope);
    if (gpAPIResource != nullptr) {
        if (mhGeometryVariant != kNoResourceHandle)
            gpAPIResource->UnloadDiscardableData(mhGeometryVariant);
        if (mhAuxGeometryVariant != kNoResourceHandle)
            gpAPIResource->UnloadDiscardableData(mhAuxGeometryVariant);
    }
}

// Maps a reaction to the module member that carries it, which lets Init register the owners from a
// plain list. The patrol, combat and scripted-move modules have no case here and are registered by
// name. As a reference has to be returned, a value without a case asserts and then falls back to
// the combat-sync module.
BaseEnemyModule& BaseEnemy::ReactionModule(Reaction_e reaction)
{
    BU_ASSERT(reaction < kReactionModuleCount, "a reaction names one of the enemy's modules");
    switch (reaction) {
    case REACTION_COMBAT_SYNC:
        return mCombatSync;
    case REACTION_DETECTION:
        return mDetection;
    case REACTION_WAKE_UP:
        return mWakeUp;
    case REACTION_SCAN:
        return mScan;
    case REACTION_WEB_STUN:
        return mWebStun;
    case REACTION_HURT:
        return mHurt;
    case REACTION_KNOCKBACK:
        return mKnockback;
    case REACTION_ALERT:
        return mAlert;
    case REACTION_LAUNCH:
        return mLaunch;
    case REACTION_FALL:
        return mFall;
    case REACTION_GROUND_VULNERABLE:
        return mGroundVulnerable;
    case REACTION_DEATH:
        return mDeath;
    case REACTION_FORCE_ANIM:
        return mForceAnim;
    case REACTION_TAUNT:
        return mTaunt;
    case REACTION_REACTION:
        return mReaction;
    case REACTION_SPAWN:
        return mSpawn;
    default:
        break;
    }
    BU_ASSERT(false, "every reaction has its module");
    return mCombatSync;
}

// Decides between a direct call and a posted message. Activate, Deactivate and
// PostUnregisterFromAll ask it before doing work that may have to wait.
bool BaseEnemy::CanCallDirectly() const
{
    return !ManagerMessaging::ShouldPost(false);
}

// Entry 0 receives the position, the last output of GetPos, and entries 1 to 3 the three vectors
// before it. SetCombatZone relies on this layout when it takes entry 0 as its default anchor.
void BaseEnemy::ReadWorldTransform()
{
    GLAPIGameObj::GetPos(kSelf, nullptr, &mavWorldTransform[1], &mavWorldTransform[2], &mavWorldTransform[3],
                         &mavWorldTransform[0]);
}

void BaseEnemy::Init()
{
    mbStunUsed = 0;
    const unsigned int timer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kStunTimerId);
    // A returned id of 0 means that no timer was created, and it is stored as kNoTimer so that
    // later code has one value to test.
    muiStunTimer = timer != 0 ? timer : kNoTimer;
    mAIBank.mhOwner = mhSelf;
    mEnemyBank.mhOwner = mhSelf;
    mCombatBank.mhOwner = mhSelf;
    // The parameters come before everything else because the physics, the combat module and the
    // modules' Init build on them. On failure the behaviour layer goes to the invalid state, the
    // other two layers are emptied, and the return leaves the modules without an owner.
    if (!InitParams()) {
        SetNextState(STATE_INVALID_PARAMS, kLayerBehavior);
        SetNextState(kNoState, kLayerMain);
        SetNextState(kNoState, kLayerDetection);
        return;
    }
    InitPhysic();
    InitAnim();
    InitBehavior();
    // Takes a copy of the body's own physics parameters. It has to happen before Reset at the end
    // of Init: ApplyPhysicsBlock changes just the fields the level data holds, and ResetPhysic
    // then writes the whole set back to the body.
    if (gpAPIPhysic != nullptr)
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, mPhysicParams);
    // The nodes learn their tree before its first run.
    BehaviorTreeModuleUpdateInfo tree = MakeTreeInfo(true);
    mMainTree.InitNodes(tree);
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->SetGroupId(kSelf, nullptr, kObjectGroup);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kEnemyGroupMask);

    for (Reaction_e reaction : kOwnerOrderBeforePatrol)
        ReactionModule(reaction).RegisterOwner(this, nullptr, kSelf);
    mPatrol.RegisterOwner(this, nullptr, kSelf);
    mCombat.RegisterOwner(this, nullptr, kSelf);
    mScriptedMove.RegisterOwner(this, nullptr, kSelf);
    mScriptedMove.Init();
    mReaction.RegisterOwner(this, nullptr, kSelf);
    mCombat.Init();
    mAvoidance.SetOwner(mhSelf);
    mDetection.RegisterOwner(this, nullptr, kSelf);
    mWakeUp.Init();
    mScan.Init();
    mAlert.Init();

    ReadWorldTransform();
    mMainTree.SetUpdateInterval(kfTreeInterval);
    // An enemy placed active is activated here, but with mbPostInitialised still 0, so its
    // activation actions wait for PostInit.
    if (GLAPIGameObj::IsActive(kSelf, nullptr))
        Activate();
    mWebshotTarget.RegisterOwner(this, nullptr, kSelf);
    Reset();
    SetUpBlobShadow();
}

void BaseEnemy::SetUpBlobShadow()
{
    if (gpAPI3dObj == nullptr)
        return;
    // The current settings are read first and then partly overwritten. floats[1] is not assigned,
    // so it keeps the value the object already had.
    Shadow3dObjParams shadow;
    gpAPI3dObj->Shadow3dObjParamsGet(kSelf, nullptr, shadow);
    shadow.on = 1;
    shadow.rendering = 1;
    shadow.texture = gpAPIResource != nullptr
                         ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kShadowTextureName)
                         : kNoResourceHandle;
    shadow.textureFloat = kfShadowTextureScale;
    shadow.blend = 0;
    shadow.floats[0] = kfShadowFirst;
    shadow.floats[2] = kfShadowThird;
    shadow.floats[3] = kfShadowFourth;
    shadow.floats[4] = kfShadowFifth;
    shadow.floats[5] = kfShadowSixth;
    gpAPI3dObj->Shadow3dObjParamsSet(kSelf, nullptr, shadow);
}

// Resolves the root block and copies out what the other setup steps need. It returns false only
// when the helper refuses the root. Past that test the args and the navigation, bones and health
// slots are dereferenced without a check, so the helper has to refuse kNoName, which is what null
// args turn into, and any root lacking those slots.
bool BaseEnemy::InitParams()
{
    const uint32_t root = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgRootParams, kNoName) : kNoName;
    if (!mParams.InitParams(root))
        return false;
    const BaseArgs& args = *GetArgs();
    mEnemyBank.muiWantedRing = mParams.Get(EnemyParamsHelper::SLOT_NAVIGATION)->ReadField<uint32_t>(kRingOffset, 0);
    mPatrolGraphNode.mPayload = args.ReadField<uint32_t>(kArgSecondPatrolGraph, kNoName);
    mPatrolGraphNode.mbHasPayload = true;

    const BaseArgs& bones = *mParams.Get(EnemyParamsHelper::SLOT_BONES);
    // Without the 3D object API the bones keep the kNoBone of the constructor. Found indices are
    // narrowed to eight bits, so kNoBone has to fit in a byte for later comparisons to work.
    if (gpAPI3dObj != nullptr) {
        muiKeyPrimitive = gpAPIPhysic != nullptr
                              ? gpAPIPhysic->ColPrimFindIndexFromCRC(
                                    kSelf, nullptr, bones.ReadField<uint32_t>(kKeyPrimitiveOffset, kNoName))
                              : kNoPrimitive;
        for (uint32_t i = 0; i < kBoneCount; ++i)
            mauiBones[i] = static_cast<uint8_t>(
                gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, bones.ReadField<uint32_t>(kBoneOffsets[i], kNoName)));
    }

    // The combat module builds its tree and reads its delays from these two.
    mCombat.SetParams(mParams.Get(EnemyParamsHelper::SLOT_COMBAT_SETUP),
                      mParams.Get(EnemyParamsHelper::SLOT_COMBAT_PARAMS));

    // Both threshold pointers refer to the parameter records directly, not to copies, so the
    // records must outlive the health data.
    mHealth.mpThresholdsA = mParams.Get(EnemyParamsHelper::SLOT_ACTIONS);
    mHealth.mpThresholdsB = &args;
    const BaseArgs& healthBlock = *mParams.Get(EnemyParamsHelper::SLOT_HEALTH);
    const auto* health = FieldAt<GLArgMultiValue<int, 1>>(healthBlock, kHealthOffset);
    const int points = health != nullptr ? DDT::GetVar(*health, healthBlock, 0) : 0;
    // The clamp comes before the conversion to unsigned: a curve that yields -5 gives 0 points,
    // where the bare conversion would give 4294967291. A missing field gives 0 as well.
    mHealth.muiMaximum = static_cast<uint32_t>(std::max(points, 0));
    mHealth.muiCurrent = mHealth.muiMaximum;

    InitInterludeData();
    InitCombatZoneData();
    return true;
}

// Nothing else ever leaves the state, and its exit is what removes the
// enemy: the first entry leaves it at once (the exit comes back to it).
void BaseEnemy::EnterInvalidParams(uint32_t)
{
    // The second entry is the one ExitInvalidParams asks for. The flag ends the round there, so
    // the enemy rests in the state and its removal is posted once rather than on each pass.
    if (mbInvalidParamsLeft != 0)
        return;
    mbInvalidParamsLeft = 1;
    SetNextState(kNoState, kLayerBehavior);
}

// Asking for the same state again keeps STATE_INVALID_PARAMS as the next state of the behaviour
// layer, which PostInit tests before it touches any parameters. The removal is posted, so it is
// not carried out inside the state change itself.
void BaseEnemy::ExitInvalidParams(uint32_t)
{
    SetNextState(STATE_INVALID_PARAMS, kLayerBehavior);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgRemoveInvalid, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void BaseEnemy::InitPhysic()
{
    if (gpAPIPhysic == nullptr)
        return;
    struct Module {
        PSModuleTypes_e meType;
        uint32_t muiContext;
    };
    constexpr uint32_t kRedirectorPriority = 0;
    // The position in this list is the index in mauiPhysicModules, and ResetMoveByAnimationScales
    // finds its module by such an index. Reordering the list therefore means changing the index
    // constants too.
    const Module modules[] = {{PSMODULE_MOVE_BY_ANIMATION, 1},
                              {PSMODULE_COLLISION_DAMPER, 2},
                              {PSMODULE_FOLLOW_POSITION, 8},
                              {PSMODULE_REDIRECTOR, 4}};
    for (uint32_t i = 0; i < std::size(modules); ++i) {
        mauiPhysicModules[i] = gpAPIPhysic->ModuleCreate(kSelf, nullptr, modules[i].meType);
        gpAPIPhysic->ModuleSetContext(mauiPhysicModules[i], modules[i].muiContext);
    }
    // Addresses the redirector as the last entry of the list; a module appended after it would
    // receive this priority instead.
    gpAPIPhysic->ModuleSetPriority(mauiPhysicModules[std::size(modules) - 1], kRedirectorPriority);
}

void BaseEnemy::InitAnim()
{
    if (gpAPIAnimation == nullptr || gpAPIResource == nullptr)
        return;
    gpAPIAnimation->TreeInitializeFromResourceID(
        kSelf, nullptr, gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIM_TREE, kAnimTreeName));
}

// Does its work at most once. The flag is set before the list is read, so a list without a main
// animation is not read again, even though muiMainAnimation stays kNoResourceHandle, the value
// that makes Activate and PostInit send kMsgInitAnimHandle.
void BaseEnemy::InitAnimHandle()
{
    if (mbAnimationsInitialised != 0 || muiMainAnimation != kNoResourceHandle)
        return;
    mbAnimationsInitialised = 1;
    HumanPatrol::HumanPatrolParams patrol;
    patrol.muiOwnerWord = mauiBones[0];
    patrol.muiAnimTree = kPatrolAnimSlot;
    patrol.mOwnerTree = mAnimHelper;

    const BaseArgs* list = mParams.Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    const auto* entries = list != nullptr ? FieldAt<GLArgBlockArray<BaseArgs>>(*list, kAnimationListOffset) : nullptr;
    const unsigned count = entries != nullptr ? entries->GetCount(*list) : 0;
    for (unsigned i = 0; i < count && gpAPIResource != nullptr; ++i) {
        const BaseArgs& entry = *entries->Get(i);
        const uint32_t type = entry.ReadField<uint32_t>(kAnimationTypeOffset, kAnimationTypeNone);
        if (type == kAnimationTypeNone)
            continue;
        const ResourceHandle animation = gpAPIResource->FindResourceFromCRC(
            CM_RESOURCE_ANIMATION_CUE, entry.ReadField<uint32_t>(kAnimationNameOffset, kNoName));
        // When two entries have the same type, the later one overwrites the earlier. The patrol
        // parameters are collected in a local record and handed over once, after the whole list
        // has been walked.
        SetAnimationSlot(patrol, type, animation);
    }
    mPatrol.Init(patrol, nullptr, nullptr);
}

// Sends one animation to its place: the two single types first, then the patrol table, then the
// fake-sync hurts. Type 84, for example, lands in patrol slot 4, and type 181 in entry 4 of
// mahFakeSyncHurts. A type found in none of them is dropped without notice.
void BaseEnemy::SetAnimationSlot(HumanPatrol::HumanPatrolParams& patrol, uint32_t type, ResourceHandle animation)
{
    if (type == kAnimationTypeMain) {
        muiMainAnimation = animation;
        return;
    }
    if (type == kAnimationTypeAdditiveHurt) {
        mhAdditiveHurt = animation;
        return;
    }
    for (const AnimationSlot& slot : kPatrolAnimationSlots) {
        if (slot.muiType == type) {
            patrol.mauiAnims[slot.muiSlot] = animation;
            return;
        }
    }
    for (const AnimationSlot& slot : kFakeSyncHurtSlots) {
        if (slot.muiType != type)
            continue;
        // The array is cleared when the first hurt of the list turns up, so hurts missing from the
        // list read as kNoResourceHandle. Clearing it on later hurts would wipe the ones already
        // stored, hence the flag. With no such hurt in the list, the flag stays false.
        if (!mbFakeSyncHurtsCreated) {
            std::fill(std::begin(mahFakeSyncHurts), std::end(mahFakeSyncHurts), kNoResourceHandle);
            mbFakeSyncHurtsCreated = true;
        }
        mahFakeSyncHurts[slot.muiSlot] = animation;
        return;
    }
}

// The visions hang on bone slot 1, whose rest axes the detection restores.
void BaseEnemy::InitVision()
{
    mDetection.muiVisionBone = mauiBones[kBoneVision];
    if (mDetection.muiVisionBone != kNoBone && gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetLocalPos(mhSelf, nullptr, mDetection.muiVisionBone, &mDetection.mavVisionBoneRestAxes[0],
                                    &mDetection.mavVisionBoneRestAxes[1], &mDetection.mavVisionBoneRestAxes[2],
                                    nullptr);
    // Runs even when the enemy has no vision bone; only the rest axes are skipped in that case.
    mDetection.SetVisionParamsFromOwner();
}

void BaseEnemy::PostInit()
{
    mhStunEffectTemplate = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, kStunEffectTemplate);
    // An enemy with invalid parameters stops here, before anything below can read a missing block.
    // mbPostInitialised then stays 0.
    if (GetNextState(kLayerBehavior) == STATE_INVALID_PARAMS || !mParams.HasAllRequiredParams())
        return;
    PostReset();
    // Zeroed before the draw because DrawStunValues writes the allowed hits only when the
    // difficulty block leads to a hits block with a curve. Without one, 0 hits are allowed.
    muiHitsAllowedWhileStunned = 0;
    muiHitsTakenWhileStunned = 0;
    DrawStunValues();
    PickModelVariation();
    if (GLAPIGameObj::IsActive(kSelf, nullptr) && muiMainAnimation == kNoResourceHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgInitAnimHandle, nullptr);
    InitSFX();
    InitVision();
    mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagOnGround;
    ApplyAutoDeactivation();

    // Looks the enemy up in the persistent memory by the CRC of its object name. If the record has
    // data and its first word is not 0, the enemy was dealt with before and is switched off again.
    // A null pointer or a 0 leaves it as it is, and an object without a name is not looked up.
    const uint32_t name = gpAPIGameObj != nullptr ? gpAPIGameObj->GetGameObjCRC(kSelf, nullptr) : kNoName;
    if (name != kNoName && gpAPILogic != nullptr) {
        PersistanceManager::GetCommittedMemory_MsgData record{name, 0, nullptr};
        gpAPILogic->SendMessage(PersistanceManager::smhMyHandle, nullptr, PersistanceManager::kMsgGetCommittedMemory,
                                &record);
        const auto* dealtWith = static_cast<const uint32_t*>(record.mpData);
        if (dealtWith != nullptr && *dealtWith != 0)
            Deactivate();
    }
    // From here on Activate fires the activation actions itself. The ones held back during Init
    // are fired now, and the test looks at the activity at construction, not at the present one.
    mbPostInitialised = 1;
    if (mHealth.mbActiveAtConstruction != 0)
        FireActivationActions();
}

void BaseEnemy::PickModelVariation()
{
    const BaseArgs* block = mParams.Get(EnemyParamsHelper::SLOT_MODEL_VARIATIONS);
    if (block == nullptr || mbNoModelVariation != 0 || gpAPIGameObj == nullptr || gpAPI3dObj == nullptr)
        return;
    const int32_t seed = GetArgs()->ReadField<int32_t>(kArgVariationSeed, 0);
    // One generator, seeded from the level data, serves all draws in a fixed order: model entry,
    // model variation, auxiliary entry, auxiliary variation. The same seed therefore gives the
    // same look, and adding, dropping or reordering a draw changes the look of enemies already
    // placed.
    RandGen rand(ModelVariationHelper::StartSeed(seed));
    using Helper = ModelVariationHelper;
    if (const Helper::Entry* entry = Helper::DrawEntry(*block, Helper::kModelEntries, rand)) {
        mhGeometryVariant = Helper::LoadGeometry(*block, *entry);
        if (mhGeometryVariant != kNoResourceHandle) {
            gpAPI3dObj->SetGeometry(kSelf, nullptr, mhGeometryVariant);
            Helper::InitModelVariation(*block, *entry, rand);
        }
    }
    if (Helper::CountEntries(*block, Helper::kAuxEntries) != 0) {
        // The geometry count is raised before the auxiliary geometry is added, and only when the
        // block has auxiliary entries to draw from.
        gpAPI3dObj->SetGeomCount(kSelf, nullptr, gpAPI3dObj->GetGeomCount(kSelf, nullptr) + 1);
        if (const Helper::Entry* entry = Helper::DrawEntry(*block, Helper::kAuxEntries, rand)) {
            mhAuxGeometryVariant = Helper::LoadGeometry(*block, *entry);
            gpAPI3dObj->AddAuxGeometry(kSelf, nullptr, mhAuxGeometryVariant);
            Helper::InitModelVariation(*block, *entry, rand);
        }
    }
    // Keeps the state of the generator after the last draw, not the seed it started from.
    muiVariationSeed = rand.GetState();
}

void BaseEnemy::InitSFX()
{
    if (gpAPIGameObj == nullptr || gpAPIResource == nullptr)
        return;
    const BaseArgs* sound = nullptr;
    const uint32_t count = gpAPIGameObj->GetParamBlockCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count && sound == nullptr; ++i) {
        // The first block of the sound type wins. The size is tested before the type id, because a
        // block shorter than the header may not have that field.
        const auto* block = static_cast<const BaseArgs*>(gpAPIGameObj->GetParamBlock(kSelf, nullptr, i));
        if (block != nullptr && block->muiSize >= BaseArgs::kHeaderSize && block->muiTypeId == kSoundBlockType)
            sound = block;
    }
    if (sound == nullptr)
        return;
    // The counter is static, shared by all enemies: this one takes the value and sets it back to
    // 0, so the next enemy reads 0 unless something raises it in between. The value picks the
    // resource name, so type 2 reads at 0x0C + 2 * 4 = 0x14. A type past the end of the block
    // falls back to kNoName and the parameter becomes 0.
    muiSoundType = smuiSoundTypeCounter;
    smuiSoundTypeCounter = 0;
    const uint32_t offset = kSoundResourcesOffset + muiSoundType * sizeof(uint32_t);
    const BaseArgs* parameters = FirstBlockNamed(sound->ReadField<uint32_t>(offset, kNoName));
    muiSoundParameter = parameters != nullptr ? parameters->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0) : 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(kSelf, nullptr, kMsgInitSFXHandle, nullptr);
}

// Applies only under spawn status 2. A logic distance above 100000 counts as unlimited and is
// replaced by the clip distance: 250000 with a clip distance of 80 becomes 80. A distance of
// exactly 100000 or less was set on purpose and stays.
void BaseEnemy::ApplyAutoDeactivation()
{
    if (GameManager::smuiSpawnStatus != kSpawnStatusAutoDeactivation || gpAPIGameObj == nullptr ||
        gpAPI3dObj == nullptr)
        return;
    GODeactivableDistances distances{0.0f, 0.0f};
    gpAPIGameObj->GetAutoDeactivationDistances(kSelf, nullptr, distances);
    if (distances.logic <= kfUnlimitedDeactivation)
        return;
    distances.logic = gpAPI3dObj->GetClipDistance(kSelf, nullptr);
    gpAPIGameObj->AutoDeactivationAddDeactivableObjects(kSelf, nullptr, distances);
}

void BaseEnemy::DrawStunValues()
{
    const BaseArgs* difficulty = mParams.Get(EnemyParamsHelper::SLOT_DIFFICULTY);
    if (difficulty == nullptr)
        return;
    mfStunDuration = Curve(*difficulty, kStunDurationOffset, kfStartStunDuration);
    const float low = Curve(*difficulty, kStunRatioLowOffset, kfStartStunHealthRatio);
    const float high = Curve(*difficulty, kStunRatioHighOffset, kfStartStunHealthRatio);
    // Picks a point between the two curve values: with low 0.2, high 0.4 and a scaled draw of 0.5
    // the ratio is 0.3. If the block holds neither field, both ends equal kfStartStunHealthRatio
    // and the draw has no effect.
    mfStunHealthRatio = low + static_cast<float>(MathUtil::smRandGen.Rand()) * (high - low) * RandGen::DrawScale();
    const BaseArgs* hits = FirstBlockNamed(difficulty->ReadField<uint32_t>(kStunHitsResourceOffset, kNoName));
    const auto* allowed = hits != nullptr ? FieldAt<GLArgMultiValue<int, 1>>(*hits, kStunHitsOffset) : nullptr;
    if (allowed != nullptr)
        muiHitsAllowedWhileStunned = static_cast<uint32_t>(std::max(DDT::GetVar(*allowed, *hits, 0), 0));
}

void BaseEnemy::FireActivationActions()
{
    ManagerMessaging::FireActionList(GetArgs(), kArgActivationActions);
}

// First half of switching the enemy on: animations, rendering, hit group, combat table, children.
// Joining squads and the avoidance is left to PostActivate, for which a message is posted near the
// end, after the object has been made active.
void BaseEnemy::Activate()
{
    // The animations are loaded on first activation. Where a direct call is not allowed the
    // request is posted, so the code below must not count on muiMainAnimation being set.
    if (muiMainAnimation == kNoResourceHandle && gpAPILogic != nullptr) {
        if (CanCallDirectly())
            gpAPILogic->SendMessage(kSelf, nullptr, kMsgInitAnimHandle, nullptr);
        else
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgInitAnimHandle, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    }
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, kRenderCameraMask);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMaskHittable);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgRegister,
                                &mhSelf, sizeof(mhSelf), ENGINE_STATE_CURRENT_PHASE);
    mWebshotTarget.ActivateTargetting();
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SwitchChildren(GLAPIGameObj::kActivateOn);
    // The children's activation switched every vision object on; only the
    // current state's stay.
    mDetection.ResetVisionObjects();
    // Before PostInit has finished the actions are held back; PostInit fires them itself for an
    // enemy active at construction.
    if (mbPostInitialised != 0)
        FireActivationActions();
    if (gpAPILogic == nullptr)
        return;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostActivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    gpAPILogic->NotifyObjStateChange();
    const uint32_t side = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgSide, kNoSide) : kNoSide;
    if (side != kNoSide) {
        const ThreeWayFightManager::Fighter_MsgData fighter{mhSelf, side};
        gpAPILogic->PostMessage(ThreeWayFightManager::smhThreeWayFight, nullptr, ThreeWayFightManager::kMsgRegister,
                                &fighter, sizeof(fighter), ENGINE_STATE_CURRENT_PHASE);
    }
}

// Joins the squads named in the level data and registers the avoidance agent, the two things
// PostUnregisterFromAll takes back. Without args or a squad list just the squads are skipped.
void BaseEnemy::PostActivate()
{
    const auto* squads = GetArgs() != nullptr ? FieldAt<GLArgArray<uint32_t>>(*GetArgs(), kArgSquads) : nullptr;
    if (squads != nullptr)
        SquadManager::RegisterEnemyMultipleSquad(mhSelf, *squads, *GetArgs(), &mEnemyBank);
    mAvoidance.RegisterAgent(mhSelf, GetAvoidanceRadiusModifier(), true);
    const uint32_t side = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgSide, kNoSide) : kNoSide;
    if (side != kNoSide && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSideActivated, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

// Switches the object off first, then leaves the combat slots and the combat table at once. Squads
// and avoidance follow in PostDeactivate, called directly where that is allowed and otherwise
// through a posted message.
void BaseEnemy::Deactivate()
{
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOffUnregister);
    UnregisterFromAll();
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(ContextualGhostManager::smhContextualGhostManager, nullptr,
                                ContextualGhostManager::kMsgRemoveTarget, &mhSelf, sizeof(mhSelf),
                                ENGINE_STATE_CURRENT_PHASE);
    SwitchChildren(GLAPIGameObj::kActivateOffUnregister);
    if (CanCallDirectly())
        PostDeactivate();
    else if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostDeactivate, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void BaseEnemy::SwitchChildren(unsigned int mode)
{
    // Reaches direct children, not their own children. The next sibling is looked up after the
    // current child has been switched, so the switch has to leave that child linked to its
    // siblings.
    for (GameObjHandle child = GLAPIGameObj::GetChild(kSelf, nullptr); child != kNoGameObjHandle;
         child = GLAPIGameObj::GetSibling(child, nullptr))
        GLAPIGameObj::Activate(child, nullptr, mode);
}

void BaseEnemy::PostDeactivate()
{
    PostUnregisterFromAll();
}

void BaseEnemy::UnregisterFromAll()
{
    CombatSlotManager::UnregisterEnemy(mEnemyBank);
    CombatTableManager::UnregisterEnemy(mhSelf);
}

void BaseEnemy::PostUnregisterFromAll()
{
    // Being switched off is not a death, so the squads are told not to count one. The destructor,
    // in contrast, derives that answer from the health and the current event.
    LeaveSquads(false);
    // Where direct calls are not allowed the agent stays registered here; the destructor
    // unregisters it in any case.
    if (CanCallDirectly())
        VelocityObstacleAvoidance::UnregisterAgent(mhSelf);
}

void BaseEnemy::LeaveSquads(bool countDeath)
{
    const auto* squads = GetArgs() != nullptr ? FieldAt<GLArgArray<uint32_t>>(*GetArgs(), kArgSquads) : nullptr;
    if (squads != nullptr)
        SquadManager::UnregisterEnemyMultipleSquad(mhSelf, *squads, *GetArgs(), countDeath);
}

// Returns the enemy to its starting condition without reading the parameter blocks' setup again:
// body, knowledge banks, full health, patrol graphs, flags and first interlude step. The combat
// module is not part of it; PostReset deals with that separately.
void BaseEnemy::Reset()
{
    ResetPhysic();
    mEnemyBank.Reset();
    mAIBank.Reset();
    mCombatBank.Reset();
    mHealth.muiCurrent = mHealth.muiMaximum;
    mbIgnoringHits = 0;
    muiCurrentEvent = EVENT_NONE;
    mPatrol.mbGraphChanged = true;

    const BaseArgs* args = GetArgs();
    if (args != nullptr) {
        // A graph the level data does not name leaves the graph set before in place; the same goes
        // for the alert graph.
        const uint32_t graph = args->ReadField<uint32_t>(kArgPatrolGraph, kNoName);
        if (graph != kNoName)
            mPatrol.SetPatrolGraph(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_GRAPH, graph));
        const uint32_t alertGraph = args->ReadField<uint32_t>(kArgAlertPatrolGraph, kNoName);
        if (alertGraph != kNoName)
            mAlert.SetAlertGraph(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_GRAPH, alertGraph));
    }
    muiInterludeStep = 0;

    const BaseArgs* flags = mParams.Get(EnemyParamsHelper::SLOT_FLAGS);
    if (flags != nullptr) {
        // The bits are added after the bank's own reset and are not cleared here, so a block value
        // of 0 leaves a bit as that reset left it. Moving these lines above the reset could lose
        // them.
        if (flags->ReadField<uint32_t>(kFlagBlockC, 0) != 0)
            mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagParamBlockC;
        if (flags->ReadField<uint32_t>(kFlagBlockB, 0) != 0)
            mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagParamBlockB;
        if (flags->ReadField<uint32_t>(kFlagBlockNotForTokens, 0) != 0)
            mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagNotForTokens;
    }
    // The main layer becomes active while the behaviour layer is emptied. The tree is then reset
    // and its behaviour marked as completed, so that no earlier behaviour counts as still running.
    SetNextState(STATE_ACTIVE, kLayerMain);
    SetNextState(kNoState, kLayerBehavior);
    mMainTree.Reset(nullptr);
    mMainTree.SetBehaviorCompleted(true);
}

void BaseEnemy::ResetPhysic()
{
    GLAPIGameObj::LeaveParent(kSelf, nullptr);
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->AddFlags(kSelf, nullptr, kBodyFlagsOn);
    gpAPIPhysic->RemoveFlags(kSelf, nullptr, kBodyFlagsOff);
    // The order matters: all primitives lose the enabled flag, then ResetKeyPrimitive gives it
    // back to the key primitive alone. Swapped, the key primitive would end up disabled too. If
    // the enemy has no key primitive, none is enabled again.
    gpAPIPhysic->ColPrimFlagsRemoveFromAllPrimitives(kSelf, nullptr, kPrimitiveFlagEnabled);
    ResetKeyPrimitive();
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kObjectGroup);
    // Has to run before SetPhysicParams, since it edits gravity and friction in mPhysicParams and
    // the next call is what brings them to the body. The mass is applied directly.
    ApplyPhysicsBlock();
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, mPhysicParams);
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    gpAPIPhysic->SetBodyActivationState(kSelf, nullptr, PSBody::kStateActive);
    ResetMoveByAnimationScales();
}

// Clears two flag sets by passing their current values to the matching remove calls, then adds the
// flags of a live enemy, which also undoes DeactivateObjCol. The physics API is used without a
// test because ResetPhysic has already made one.
void BaseEnemy::ResetKeyPrimitive()
{
    if (muiKeyPrimitive == kNoPrimitive)
        return;
    const uint32_t prim = muiKeyPrimitive;
    gpAPIPhysic->ColPrimNoCRFlagsObjRemove(kSelf, nullptr, prim,
                                           gpAPIPhysic->ColPrimNoCRFlagsObjGet(kSelf, nullptr, prim));
    gpAPIPhysic->ColPrimDisableCollisionFlagsRemove(kSelf, nullptr, prim,
                                                    gpAPIPhysic->ColPrimDisableCollisionFlagsGet(kSelf, nullptr, prim));
    gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, prim, kEnvironmentCollisionFlags);
    gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, prim, kEnvironmentNoResponseFlags);
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, kObjectCollisionFlags);
    gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kKeyPrimitiveFlags);
    gpAPIPhysic->SetKeyColPrimID(kSelf, nullptr, prim);
}

void BaseEnemy::ApplyPhysicsBlock()
{
    const BaseArgs* physics = mParams.Get(EnemyParamsHelper::SLOT_PHYSICS);
    if (physics == nullptr)
        return;
    // A field the block does not hold, or a value no body can have, leaves
    // what the body has.
    const float gravity = physics->ReadField<float>(kPhysicsGravityOffset, NAN);
    if (std::isfinite(gravity))
        mPhysicParams.gravity = BUVector3(0.0f, -gravity, 0.0f);
    const float friction = physics->ReadField<float>(kPhysicsFrictionOffset, NAN);
    if (std::isfinite(friction) && friction >= 0.0f)
        mPhysicParams.friction = friction;
    const float mass = physics->ReadField<float>(kPhysicsMassOffset, NAN);
    if (std::isfinite(mass) && mass > 0.0f)
        gpAPIPhysic->SetMass(kSelf, nullptr, mass);
}

void BaseEnemy::ResetMoveByAnimationScales()
{
    const uint32_t module = mauiPhysicModules[kPhysicModuleMoveByAnim];
    PSMoveByAnimationParams params;
    // The parameters are read, changed and written back, so everything apart from the two scales
    // keeps its value. Setting the scales to 1 removes any scaling left from before the reset.
    gpAPIPhysic->ModuleGetParams(module, &params);
    params.linearScales = BUVector3(1.0f, 1.0f, 1.0f);
    params.angularScales = BUVector3(1.0f, 1.0f, 1.0f);
    gpAPIPhysic->ModuleSetParams(module, &params);
}

void BaseEnemy::PostReset()
{
    // After the combat tree has been switched the whole combat module is reset; otherwise fresh
    // weapon data is enough.
    if (mCombat.mbTreeSwitched) {
        mCombat.Reset();
        return;
    }
    mCombat.ResetWeaponData();
}

void BaseEnemy::DropAllWeapons()
{
    mCombat.DropAllWeapon();
}

void BaseEnemy::DeactivateObjCol()
{
    if (muiKeyPrimitive == kNoPrimitive || gpAPIPhysic == nullptr)
        return;
    // ResetKeyPrimitive adds the same mask back, so both places must go on using
    // kObjectCollisionFlags.
    gpAPIPhysic->ColPrimCollisionFlagsObjRemove(kSelf, nullptr, muiKeyPrimitive, kObjectCollisionFlags);
}

// An enemy without an archetype, or with one out of range, counts as affected, because the
// fallback is kArchetypeCount. Of the known ones, 8 is in the ignore list and gives false, while 9
// is not and gives true.
bool BaseEnemy::IsAffectedByContextualCombatMove()
{
    const BaseArgs* references = mParams.Get(EnemyParamsHelper::SLOT_REFERENCES);
    const uint32_t archetype =
        references != nullptr ? references->ReadField<uint32_t>(kArchetypeOffset, kArchetypeCount) : kArchetypeCount;
    return archetype >= kArchetypeCount || !ArchetypeIgnoresTerrain(archetype);
}

// Here a missing value reads as archetype 0, unlike in IsAffectedByContextualCombatMove, so the
// caller cannot tell it from a real 0.
uint32_t BaseEnemy::GetArchetype() const
{
    const BaseArgs* references = mParams.Get(EnemyParamsHelper::SLOT_REFERENCES);
    return references != nullptr ? references->ReadField<uint32_t>(kArchetypeOffset, 0) : 0u;
}

bool BaseEnemy::WillBlockWebGrab()
{
    return mParams.Get(EnemyParamsHelper::SLOT_COMBAT_MOVE) != nullptr;
}

bool BaseEnemy::CheckIsLastEnemyInCombat()
{
    // Starts at 0, so the answer is false when the combat table does not fill it in. The test
    // looks at the count alone and does not ask which enemy is the one counted.
    uint32_t inCombat = 0;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(CombatTableManager::smhCombatTableManager, nullptr,
                                CombatTableManager::kMsgGetInCombatCount, &inCombat);
    return inCombat == 1;
}

void BaseEnemy::InitInterludeData()
{
    mInterludes.Clear();
    muiInterludeStep = 0;
    const uint32_t name = GetArgs()->ReadField<uint32_t>(kArgInterludes, kNoName);
    mpInterludeBlock = FirstBlockNamed(name);
    if (mpInterludeBlock == nullptr)
        return;
    const auto* steps = FieldAt<GLArgBlockArray<BaseArgs>>(*mpInterludeBlock, kInterludeStepsOffset);
    const unsigned count = steps != nullptr ? steps->GetCount(*mpInterludeBlock) : 0;
    // Only the first four steps fit; the others are never played.
    for (unsigned i = 0; i < count && !mInterludes.IsFull(); ++i)
        mInterludes.PushBack({steps->Get(i)->ReadField<uint32_t>(kInterludeThresholdOffset, 0), i});
    // Sorted from the highest threshold down, the order in which falling health reaches them. Each
    // entry keeps its original index: thresholds 30, 80, 50 become 80 (step 1), 50 (step 2), 30
    // (step 0), and CurrentInterludeStep uses that index to find the block. The cut to the first
    // four happens before the sort, by position in the block.
    std::sort(mInterludes.begin(), mInterludes.end(), CompareInterludeCondition);
}

bool BaseEnemy::CompareInterludeCondition(const BaseEnemyInterludeCondition& a, const BaseEnemyInterludeCondition& b)
{
    // The comparison is strict, as std::sort requires: for equal thresholds it is false both ways,
    // so their relative order is not fixed.
    return b.muiHealthThreshold < a.muiHealthThreshold;
}

// Tests the current step alone. With a threshold of 50, health 50 triggers and 51 does not; a
// threshold of 0 does not trigger at all. If one hit takes the health from 90 to 40 past
// thresholds 80 and 50, the step for 80 comes first, and the one for 50 becomes due once the
// counter has moved on.
bool BaseEnemy::CheckShouldTriggerInterlude()
{
    if (muiInterludeStep >= mInterludes.GetCount())
        return false;
    if (!CheckIsLastEnemyInCombat() || !CheckEnemyAcceptInterlude())
        return false;
    const uint32_t threshold = mInterludes[muiInterludeStep].muiHealthThreshold;
    return threshold != 0 && mHealth.muiCurrent <= threshold;
}

void BaseEnemy::InitCombatZoneData()
{
    const BaseArgs* zone = FirstBlockNamed(GetArgs()->ReadField<uint32_t>(kArgCombatZone, kNoName));
    if (zone != nullptr)
        SetCombatZone(*zone);
}

void BaseEnemy::SetCombatZone(const BaseArgs& zone)
{
    // The default anchor is the enemy's own position as last read. During InitParams that is the
    // reading made in the constructor, since Init reads the transform again only later.
    BUVector3 anchor(mavWorldTransform[0]);
    // Dropped first, so a block that names no zone, or one that cannot be found, also ends the
    // previous zone. The anchor object replaces the default position only when both the zone and
    // the anchor are found.
    mNavigation.mhCombatZone = kNoGameObjHandle;
    const uint32_t zoneName = zone.ReadField<uint32_t>(kZoneOffset, kNoName);
    if (zoneName != kNoName) {
        mNavigation.mhCombatZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zoneName);
        const uint32_t anchorName = zone.ReadField<uint32_t>(kZoneAnchorOffset, kNoName);
        const GameObjHandle anchorObject =
            anchorName != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, anchorName) : kNoGameObjHandle;
        if (mNavigation.mhCombatZone != kNoGameObjHandle && anchorObject != kNoGameObjHandle)
            GLAPIGameObj::GetPos(anchorObject, nullptr, nullptr, nullptr, nullptr, &anchor);
    }
    mNavigation.mvZoneFallback = anchor;
}

// The result is really a GLArgBlockArray<BaseArgs> inside the current step, so a caller has to
// cast it back to that type. It is null once all steps are used up.
const void* BaseEnemy::GetInterludeAnims() const
{
    const BaseArgs* step = CurrentInterludeStep();
    return step != nullptr ? FieldAt<GLArgBlockArray<BaseArgs>>(*step, kInterludeAnimsOffset) : nullptr;
}

const GLArgBlockArray<GLActionArgs>* BaseEnemy::GetInterludeEvent(BaseEnemyInterludeActionType type, bool advance)
{
    const BaseArgs* step = CurrentInterludeStep();
    if (step == nullptr)
        return nullptr;
    // Any type other than the second and third reads the first list and does not move the counter,
    // even with advance set. The second and third index the offsets by their own value, which must
    // stay below 3.
    const bool later = type == INTERLUDE_ACTION_SECOND || type == INTERLUDE_ACTION_THIRD;
    const auto* list = FieldAt<GLArgBlockArray<GLActionArgs>>(
        *step, kInterludeActionOffsets[later ? static_cast<uint32_t>(type) : 0u]);
    // The list is fetched before the counter moves, so the caller gets the actions of the step
    // just finished, while GetInterludeAnims already answers for the next one. The step advances
    // even when the list is missing and null is returned.
    if (later && advance)
        ++muiInterludeStep;
    return list;
}

const BaseArgs* BaseEnemy::CurrentInterludeStep() const
{
    if (mpInterludeBlock == nullptr || muiInterludeStep >= mInterludes.GetCount())
        return nullptr;
    const auto* steps = FieldAt<GLArgBlockArray<BaseArgs>>(*mpInterludeBlock, kInterludeStepsOffset);
    // The counter runs through the sorted list, and muiStep leads from there to the step's
    // original place in the block. Indexing the block with the counter itself would pick the wrong
    // step wherever the sort has moved one.
    return steps != nullptr ? steps->Get(*mpInterludeBlock, mInterludes[muiInterludeStep].muiStep) : nullptr;
}
