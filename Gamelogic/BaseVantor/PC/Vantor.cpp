/*
 * Sets up and runs the hero object: it wires his modules into logic slots and prepares his body,
 * cameras and physics. It also places him at respawns and teleports, and pauses him. Set-up leaves
 * him inactive with his bone, primitive and camera tables filled. Activation reads those tables,
 * so PostInit has to run before Activate. Control passes between modules through slot requests:
 * one main slot chosen by ForceModule, with helper slots beside it. PlayerData holds what is
 * shared outside the object, such as his handle, position matrix, bone indices and respawn point.
 * Input masks are kept by key, so each can be released once.
 */
#include "Gamelogic/BaseVantor/PC/Vantor.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/Shadow3dObjParams.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kTrailDisableTimer = 1;
constexpr uint32_t kTrailPauseTimer = 2;
constexpr uint32_t kGroupMaskBits = 0x10A020;
// The fourth and fifth words of the hero's BaseArgs: the resource sent to
// the object named kInitResourceReceiver, and the hero's parameter block.
constexpr uint32_t kInitResourceOffset = 12;
// Byte offsets into the args record: with 12 for the resource name and 16 for this one, they are
// the fourth and fifth 32-bit words.
constexpr uint32_t kParamBlockNameOffset = 16;
constexpr uint32_t kInitResourceReceiver = 0x9D345E11;
constexpr uint32_t kMsgInitResource = 0xC29F0FA6;
constexpr uint32_t kMsgCombatTableHero = 0xF09BA544;
constexpr uint32_t kMsgActivate = 0x705598E1;
constexpr uint32_t kMainColPrimName = 0x7E678633;
constexpr uint32_t kShadowTextureName = 0x4650F9A1;
constexpr float kfShadowTextureFloat = 1.25f;
constexpr float kafShadowFloats[] = {0.8f, 0.0f, 18.0f, 25.0f, 3.0f, 5.0f};
// Index of the float InitShadow leaves as the engine returned it, so the 0.0 at index 1 of
// kafShadowFloats is only a placeholder and is not written.
constexpr uint32_t kShadowKeptFloat = 1;
constexpr float kfCenterOfMassY = 0.92f;
constexpr uint32_t kHeroGroupId = 14;
constexpr uint32_t kInactiveGroupId = 1;
constexpr float kfHeroMass = 75.0f;
constexpr uint32_t kEnvColFlags = 0x1500221;
constexpr uint32_t kObjColFlags = 0x10000052;
constexpr uint32_t kDisableColFlags = 3;
constexpr uint32_t kPrimFlags = 0x51;
constexpr uint32_t kNoCREnvFlags = 0x1100000;
constexpr uint32_t kBodyFlags = 0x100;
constexpr uint32_t kActivationMaskBits = 161;
constexpr uint32_t kActivationMaskKind = 1;
constexpr uint32_t kControlsMaskKind = 3;
constexpr uint32_t kHUDContextualAction = 1;
constexpr uint32_t kAirControlSourceName = 0xABFD4894;
// The word of the source block that names the hero's air-control block.
constexpr uint32_t kAirControlNameOffset = 16;
constexpr float kfGravityY = -30.0f;
constexpr uint32_t kLogicInputMoveX = 51;
constexpr uint32_t kLogicInputMoveY = 52;
constexpr uint32_t kLogicInputMask = 128;
constexpr float kfStatsPeriod = 0.5f;
constexpr float kfStatsBoneDistance = 1.0f;
// While the main module reports one of these state flags, StartSmoothPause neither freezes the
// hero nor sends him to the ground; only his controls and attackability change.
constexpr uint32_t kPauseStateFlags = 0x141880;
constexpr float kfPauseRayLength = 10.0f;
constexpr float kfPauseRayRadius = 0.25f;
constexpr uint32_t kPauseEnvMask = 0x400221;
// Context 0 adds the bits 0x1100000 to the ray mask. Both bits are also in kPauseHitFlags, so the
// surfaces added for this context are ones the pause does not accept as ground.
constexpr uint32_t kPauseEnvMaskContext0 = 0x1500221;
constexpr uint32_t kPauseObjMask = 16;
constexpr uint32_t kPauseHitFlags = 0x1500000;
constexpr float kfTeleportRise = 1.5f;
constexpr float kfTeleportDrop = -5.0f;
constexpr uint32_t kTeleportObjMask = 16;
constexpr uint32_t kTeleportEnvMask = 0x221;
constexpr uint32_t kTrailBone = 1;
// PlayerData bone entries: 1 from InitBoneIndex, 2 to 5 on activation.
constexpr uint32_t kPlayerBoneInit = 1;
// An index into kBoneNames, not a bone index of the skeleton; entry 20 is 0x5284488D, the second
// reference bone of EncounterHelper.
constexpr uint32_t kBoneForPlayerInit = 20;
constexpr uint32_t kBonesForPlayer[] = {1, 2, 8, 9};
constexpr uint32_t kFirstPlayerActivationBone = 2;

// The position in this table is the index into mauiBones, and other constants here pick bones by
// that position (1, 2, 8, 9 and 20). Inserting or reordering names therefore shifts those picks
// without a compile error.
constexpr uint32_t kBoneNames[Vantor::kBoneCount] = {
    0xE1B66EA4, 0x0FEA0ACF, 0xA710E6BB, 0x20F2C674, 0x007F0345, 0x997652FF, 0xEE716269, 0x7E00B908, 0xC18B6463,
    0x3B845900, 0xE02B7F67, 0x1A244204, 0x55B52F6D, 0xAFBA120E, 0xB7CE16E8, 0x4DC12B8B, 0xA4FD69CA, 0x5EF254A9,
    0x58084C4A, 0xFDC39681, 0x5284488D, 0x1AF21C0E, 0x213C1D59, 0xDB33203A, 0x23619341, 0xD96EAE22};

// Same order as mauiColPrims, which InitFullBodyCollisions fills entry by entry.
constexpr uint32_t kColPrimNames[Vantor::kColPrimCount] = {0xECE10349, 0xF404C908, 0x0E0BF46B, 0x16EE3E2A, 0x7799578C,
                                                           0x8D966AEF, 0xD5A4D20C, 0x2FABEF6F, 0x17D000DA, 0x90322015,
                                                           0x932AA0E9, 0x69259D8A, 0xDA2A3438, 0x43236582, 0x34245514,
                                                           0xFB692A24, 0x01661747, 0x60E1E87E, 0x9AEED51D};
constexpr uint32_t kFullBodyPrimFlags = 17;
constexpr uint32_t kFullBodyObjFlags = 0x801000;
constexpr uint32_t kFullBodyNoCRObjFlags = 0x800000;
constexpr uint32_t kFullBodyDisableFlags = 2;

struct CameraEntry {
    uint32_t muiName;
    uint32_t muiPriority;
};
// Indexed by camera type, so the order has to follow VNCameraType_e. Two types may share one
// camera: entries 5 and 7 carry the same name and priority.
constexpr CameraEntry kCameraTable[Vantor::kCameraTypeCount] = {
    {0xFF6836C8, 2},  {0xA6E2B391, 2},  {0x5A0DD21F, 5}, {0x3CA1FD19, 5}, {0x80D317D8, 5}, {0x28462F95, 5},
    {0x3B010EFB, 5},  {0x28462F95, 5},  {0x6416873D, 5}, {0x551D5663, 5}, {0x52A29C15, 5}, {0x6D3C2EAD, 5},
    {0x450481FB, 5},  {0x908BF443, 5},  {0xA925C8E4, 5}, {0xD6348034, 5}, {0x5AD4E0C7, 5}, {0x96F7A127, 5},
    {0x55687F04, 5},  {0x8F73633E, 5},  {0xFCD57672, 5}, {0x0768196D, 5}, {0xF9E85F4B, 9}, {0x180D618C, 2},
    {0xF8DA479F, 5},  {0x53CB80B3, 5},  {0x2E98DEFE, 5}, {0x446A359D, 7}, {0xEEA5CE89, 7}, {0xA69B336F, 10},
    {0x3344B8B7, 10}, {0x80025AD9, 10}, {0x791DF311, 10}};
constexpr GameObjectTypes_e kCameraObjectType = GAMEOBJ_BASE;
constexpr uint32_t kCameraLayer = 0;
constexpr uint32_t kMaterialResourceType = 4;

// Finds a parameter block's data by name. Null comes back both when the resource API is not there
// and when no block is found, so callers need one check only.
const BaseArgs* FindParamBlock(uint32_t name)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

BXMatrix3 OrientationOf(GameObjHandle object)
{
    BUVector3 right, up, at;
    GLAPIGameObj::GetPos(object, nullptr, &right, &up, &at, nullptr);
    BXMatrix3 ori;
    ori.SetRow(BXMatrix3::kRightRow, right);
    ori.SetRow(BXMatrix3::kUpRow, up);
    ori.SetRow(BXMatrix3::kAtRow, at);
    return ori;
}

BXVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

// Pushes a mask on the game's input-mask stack; its key, or Vantor::kNoIndex
// when the stack is full, so that a later call tries again.
uint32_t PushInputMask(uint32_t bits, uint32_t priority)
{
    const uint32_t key = GameStateManager::smInputMask.AddMask(bits, priority);
    return key != GameStateManager::InputMask::kuiNoKey ? key : Vantor::kNoIndex;
}

} // namespace

BaseObject* GLInstanciateVantor(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Vantor>(args, first, second);
}

// The handle is looked up once from kSelf, because PlayerData, messages and the obstacle list need
// one that means this hero outside his own logic. The base class gets one state function and
// kSlotCount slots.
Vantor::Vantor(const BaseArgs* args)
    : BaseLogic(1, args, kSlotCount), mStatsPos(BXVector3::sInvalid), mHandle(GLAPIGameObj::GetGameObj(kSelf, nullptr)),
      mInputRefOri(BXMatrix3::sZero), mAnimTree(AnimTreeHelper::kOwnTree, kSelf),
      mMotionTrail(kTrailDisableTimer, kTrailPauseTimer)
{
    for (uint32_t& handle : mauiCameraOverrides)
        handle = kNoGameObjHandle;
    // Only registers the function as state 0; it starts to run when FillConcurrentSlots requests
    // that state.
    SetStateFn(0, static_cast<StepFn>(&Vantor::UpdateStatsTracking), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    mpArgsRef = args;
    mpParamBlock = FindParamBlock(VantorModule::ReadParamWord(args, kParamBlockNameOffset, kNoIndex));
    GLAPIGameObj::AddGroupMask(mHandle, nullptr, kGroupMaskBits);
}

// Every running module is switched off while all members are still alive;
// the members then leave their owner without running anything more.
Vantor::~Vantor()
{
    // Comes first because the modules' disable handlers may still use the hero and the data
    // cleared below.
    ClearModuleSlotsNow();
    PlayerData::ResetCharacterData();
    PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
    VelocityObstacleAvoidance::UnregisterDynamicObstacle(mHandle);
    mMagnetism.ClearTargets();
}

void Vantor::Init()
{
    // A new hero detects his ground afresh: the frame counter starts again
    // with each run, and the last hero's cached ground (another run's level)
    // would otherwise be taken for his at the frame it was cached.
    VantorModule::smuiCachedGroundDetectFrame = VantorModule::kNoCachedFrame;
    RegisterModules();
    // The hero stays switched off after set-up; ActivateBody turns him on.
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    PlayerData::smPlayerInfo.mhHero = mHandle;
    InitShadow();
}

// Gives each listed module this hero as its owner. No slot is filled here: PlaceAtRespawn requests
// the main module and FillConcurrentSlots the helpers, both during activation.
void Vantor::RegisterModules()
{
    BaseModule* const modules[] = {&mEnemyGrab,
                                   &mWebRushSelector,
                                   &mEnergy,
                                   &mHeadTracking,
                                   &mFX,
                                   &mCombatWebRush,
                                   &mCombatGauge,
                                   &mWebShot,
                                   &mEnvColListener,
                                   &mGroundMove,
                                   &mJump,
                                   &mFall,
                                   &mAerialFall,
                                   &mWebSwing,
                                   &mWallRun,
                                   &mWebSwingIndoors,
                                   &mWebRush,
                                   &mWebRushBack,
                                   &mWebRushDodge,
                                   &mPhoto,
                                   &mCombat,
                                   &mHurt,
                                   &mHurtCustom,
                                   &mShockwaveHurt,
                                   &mPerch,
                                   &mVerticalPerch,
                                   &mLedgeRun,
                                   &mObstacleAvoidance,
                                   &mStumble,
                                   &mInteraction,
                                   &mWallIdle,
                                   &mDeath,
                                   &mGuidedJump,
                                   &mBackpackDrop,
                                   &mWebSensor,
                                   &mPettyCrimeIntro,
                                   &mTutorial,
                                   &mFallInWater,
                                   &mCrawl};
    for (BaseModule* module : modules)
        module->RegisterOwner(this, nullptr, kSelf);
}

// Reads the current shadow settings, changes some and writes the whole record back, so fields not
// named here keep their values. Without the resource API the texture stays as it was read.
void Vantor::InitShadow()
{
    if (gpAPI3dObj == nullptr)
        return;
    Shadow3dObjParams params;
    gpAPI3dObj->Shadow3dObjParamsGet(kSelf, nullptr, params);
    params.on = 1;
    params.rendering = 1;
    params.blend = 0;
    if (gpAPIResource != nullptr)
        params.texture = gpAPIResource->FindResourceFromCRC(static_cast<CMResourceTypes_e>(kMaterialResourceType),
                                                            kShadowTextureName);
    params.textureFloat = kfShadowTextureFloat;
    // Float 0 becomes 0.8, float 1 keeps the value just read, float 2 becomes 18, and so on.
    for (uint32_t i = 0; i < Shadow3dObjParams::kFloats; ++i)
        if (i != kShadowKeptFloat)
            params.floats[i] = kafShadowFloats[i];
    gpAPI3dObj->Shadow3dObjParamsSet(kSelf, nullptr, params);
}

// The order matters: InitPhysicModule and the three messages come after the bone indices and the
// main primitive are known, so a handler that reads those finds them set. The camera table and
// mauiColPrims are filled only afterwards, so handlers of these messages can't rely on them.
void Vantor::PostInit()
{
    InitCheckStatesInfo();
    InitAllowedTransitionStates();
    InitBoneIndex();
    if (gpAPIPhysic != nullptr)
        muiMainColPrim = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, kMainColPrimName);
    InitPhysicModule();
    if (gpAPILogic != nullptr) {
        gpAPILogic->SendMessage(kSelf, nullptr, VantorModule::kMsgInitColPrim, nullptr);
        gpAPILogic->SendMessage(kSelf, nullptr, VantorModule::kMsgInitAudio, nullptr);
        gpAPILogic->SendMessage(kSelf, nullptr, VantorModule::kMsgInitVFX, nullptr);
        SendInitResource();
    }
    InitCamera();
    InitFullBodyCollisions();
    mPhoto.PostInit();
    // Copied from mauiBones, so it has to follow InitBoneIndex; UpdateStatsTracking samples this
    // bone.
    muiTrailBone = mauiBones[kTrailBone];
    const GameObjHandle combatTable = CombatTableManager::smhCombatTableManager;
    if (gpAPILogic != nullptr && combatTable != kNoGameObjHandle) {
        const uint32_t payload[] = {mHandle, 0};
        gpAPILogic->PostMessage(combatTable, nullptr, kMsgCombatTableHero, payload, sizeof(payload),
                                ENGINE_STATE_CURRENT_PHASE);
    }
}

// Uses gpAPILogic without a check of its own, so it may be called only where that pointer has been
// tested, as PostInit does. When no object has the receiver's name, nothing is sent.
void Vantor::SendInitResource()
{
    const GameObjHandle receiver = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kInitResourceReceiver);
    if (receiver == kNoGameObjHandle)
        return;
    // The payload keeps kNoIndex when there is no resource API; the message still goes out and the
    // receiver gets that value.
    uint32_t payload[1] = {kNoIndex};
    const uint32_t name = VantorModule::ReadParamWord(mpArgsRef, kInitResourceOffset, kNoIndex);
    if (gpAPIResource != nullptr)
        payload[0] = gpAPIResource->FindResourceFromCRC(static_cast<CMResourceTypes_e>(kMaterialResourceType), name);
    gpAPILogic->SendMessage(receiver, nullptr, kMsgInitResource, payload);
}

// Turns the bone names into skeleton indices, or kNoIndex throughout when there is no 3D-object
// API. Activate and PostInit read the results.
void Vantor::InitBoneIndex()
{
    for (uint32_t i = 0; i < kBoneCount; ++i)
        mauiBones[i] =
            gpAPI3dObj != nullptr ? gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, kBoneNames[i]) : kNoIndex;
    // PlayerData gets the index narrowed to a byte, so only its low eight bits survive.
    PlayerData::smPlayerInfo.mauiBoneIndices[kPlayerBoneInit] = static_cast<uint8_t>(mauiBones[kBoneForPlayerInit]);
}

// Creates the physics modules in table order, which fixes what each entry of mauiPhysicModules
// refers to. Each gets a context with a bit of its own (1, 2, 4, 8), so contexts can be combined
// or told apart as a mask.
void Vantor::InitPhysicModule()
{
    if (gpAPIPhysic == nullptr)
        return;
    struct ModuleSetup {
        PSModuleTypes_e meType;
        uint32_t muiContext;
    };
    static constexpr ModuleSetup kModules[kPhysicModuleCount] = {{PSMODULE_MOVE_BY_ANIMATION, 1},
                                                                 {PSMODULE_REDIRECTOR, 2},
                                                                 {PSMODULE_COLLISION_DAMPER, 4},
                                                                 {PSMODULE_FOLLOW_POSITION, 8}};
    for (uint32_t i = 0; i < kPhysicModuleCount; ++i) {
        const uint32_t module = gpAPIPhysic->ModuleCreate(kSelf, nullptr, kModules[i].meType);
        mauiPhysicModules[i] = module;
        if (kModules[i].meType == PSMODULE_MOVE_BY_ANIMATION) {
            PSMoveByAnimationParams params;
            gpAPIPhysic->ModuleGetParams(module, &params);
            gpAPIPhysic->ModuleSetParams(module, &params);
        }
        gpAPIPhysic->ModuleSetContext(module, kModules[i].muiContext);
    }
    const BUVector3 centre(0.0f, kfCenterOfMassY, 0.0f);
    gpAPIPhysic->SetCenterOfMassLocal(kSelf, nullptr, &centre);
}

// Looks up each camera by name and clears its override. A camera that is not in the level leaves
// kNoGameObjHandle in the table, which RegisterCamera then treats as nothing to register.
void Vantor::InitCamera()
{
    for (uint32_t type = 0; type < kCameraTypeCount; ++type) {
        mauiCameraOverrides[type] = kNoGameObjHandle;
        maCameras[type].mhCamera = GLAPIGameObj::FindGameObjFromCRC(kCameraObjectType, kCameraTable[type].muiName);
        maCameras[type].muiPriority = kCameraTable[type].muiPriority;
        maCameras[type].muiLayer = kCameraLayer;
    }
}

// Prepares the primitives of the hero's whole body, apart from the main primitive that
// ActivateBody sets up. Flags are added to whatever a primitive already has, so existing ones
// stay.
void Vantor::InitFullBodyCollisions()
{
    if (gpAPIPhysic == nullptr)
        return;
    for (uint32_t i = 0; i < kColPrimCount; ++i) {
        const uint32_t prim = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, kColPrimNames[i]);
        mauiColPrims[i] = prim;
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kFullBodyPrimFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, kFullBodyObjFlags);
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd(kSelf, nullptr, prim, kFullBodyNoCRObjFlags);
        gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, prim, kFullBodyDisableFlags);
    }
}

// Brings the hero to life at his respawn point. The body comes first, then the placing, then the
// helper slots, so the helpers are requested when he is already in position. Input reference and
// statistics start afresh, so nothing sampled before the respawn is used.
void Vantor::Activate(void*)
{
    PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    player.mhHero = mHandle;
    for (uint32_t i = 0; i < sizeof(kBonesForPlayer) / sizeof(kBonesForPlayer[0]); ++i)
        player.mauiBoneIndices[kFirstPlayerActivationBone + i] = static_cast<uint8_t>(mauiBones[kBonesForPlayer[i]]);
    ActivateBody();
    VelocityObstacleAvoidance::RegisterDynamicObstacle(mHandle, muiMainColPrim);
    // One mask per activation: a second Activate without a Deactivate between them keeps the key
    // it holds, which would otherwise be overwritten and could no longer be removed.
    if (muiActiveInputMask == kNoIndex)
        muiActiveInputMask = PushInputMask(kActivationMaskBits, kActivationMaskKind);
    if (gpAPILogic != nullptr && player.mhCameraHolder != kNoGameObjHandle) {
        uint8_t on = 1;
        gpAPILogic->SendMessage(player.mhCameraHolder, nullptr, kMsgActivate, &on);
    }
    PlaceAtRespawn();
    FillConcurrentSlots();
    LoadAirControl();
    ReleaseInputReference();
    SetPowerState(static_cast<VNPowerStates_e>(player.muiPowerState));
    // Infinity marks that no position has been sampled since activation; UpdateStatsTracking
    // replaces it at its first sample.
    mStatsPos = BXVector3(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::infinity());
    muiStatsStateFlags = 0;
}

// Undoes what may remain from before: a parent object, a pause, the inactive group and any
// velocity. The collision flags go to muiMainColPrim, which PostInit must have found by now.
void Vantor::ActivateBody()
{
    GLAPIGameObj::LeaveParent(mHandle, nullptr);
    GLAPIGameObj::Activate(kSelf, nullptr, 1);
    GLAPIGameObj::Pause(mHandle, nullptr, false);
    GLAPIGameObj::SetGroupId(mHandle, nullptr, kHeroGroupId);
    if (gpAPIPhysic == nullptr)
        return;
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
    gpAPIPhysic->SetMass(kSelf, nullptr, kfHeroMass);
    gpAPIPhysic->SetKeyColPrimID(kSelf, nullptr, muiMainColPrim);
    gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, muiMainColPrim, kEnvColFlags);
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, muiMainColPrim, kObjColFlags);
    gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, muiMainColPrim, kDisableColFlags);
    gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, muiMainColPrim, kPrimFlags);
    gpAPIPhysic->ColPrimNoCRFlagsEnvAdd(kSelf, nullptr, muiMainColPrim, kNoCREnvFlags);
    gpAPIPhysic->AddFlags(kSelf, nullptr, kBodyFlags);
}

// Sets the transform straight from the respawn data and publishes it, empties the main slot,
// resets the bone hierarchy and only then asks for the spawn module. For ground and fall,
// ForceModule places him again, upright.
void Vantor::PlaceAtRespawn()
{
    const PlayerData::PlayerInfo& player = PlayerData::smPlayerInfo;
    const BXVector3 pos(player.mafRespawnPos[0], player.mafRespawnPos[1], player.mafRespawnPos[2]);
    BXMatrix3 ori;
    for (uint32_t row = 0; row < 3; ++row)
        ori.SetRow(row, BXVector3(player.mafRespawnAxes[row][0], player.mafRespawnAxes[row][1],
                                  player.mafRespawnAxes[row][2]));
    const BUVector3 up = ori.GetUp();
    const BUVector3 at = ori.GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, &pos);
    WriteHeroPos(pos, ori);
    SetNextModule(nullptr, kMainSlot);
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->HierarchyReset(kSelf, nullptr, false);
    // The stored respawn value is cast unchecked by this method; ForceModule sends unlisted
    // values, HEROSPAWN_NONE among them, to ground movement.
    ForceModule(static_cast<Enums::HeroSpawnState_e>(player.muiRespawnValue), &pos, &ori, kNoGameObjHandle);
}

// Requests the modules that run beside the main one, each in its own slot. The main slot is left
// out because PlaceAtRespawn has just made its request there.
void Vantor::FillConcurrentSlots()
{
    SetNextModule(&mWebRushSelector, kWebRushSelectorSlot);
    SetNextModule(&mEnergy, kEnergySlot);
    SetNextModule(&mHeadTracking, kHeadTrackingSlot);
    SetNextModule(&mFX, kFXSlot);
    SetNextModule(&mCombatWebRush, kCombatWebRushSlot);
    SetNextModule(&mCombatGauge, kCombatGaugeSlot);
    SetNextModule(&mWebShot, kWebShotSlot);
    SetNextModule(&mEnvColListener, kEnvColListenerSlot);
    // This slot takes a state number instead of a module; state 0 is UpdateStatsTracking.
    SetNextState(0, kStateSlot);
}

// Works in two steps: a block with a fixed name holds, in its word at byte 16, the name of the
// block the helper is built from. kNoBlock is the fallback name.
void Vantor::LoadAirControl()
{
    const BaseArgs* source = FindParamBlock(kAirControlSourceName);
    const uint32_t name = VantorModule::ReadParamWord(source, kAirControlNameOffset, AirControlHelper::kNoBlock);
    mAirControl = AirControlHelper(name);
}

// Leaves nothing of the hero's hold on the game behind: cameras, obstacle entry, pause, input
// masks, contextual action. The object itself remains and can be activated again.
void Vantor::Deactivate()
{
    const GameObjHandle cameraManager = PlayerData::smPlayerInfo.mhCameraManager;
    if (gpAPILogic != nullptr && cameraManager != kNoGameObjHandle)
        gpAPILogic->PostMessage(cameraManager, nullptr, CameraMsg::kUnregisterAll, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
    VelocityObstacleAvoidance::UnregisterDynamicObstacle(mHandle);
    GLAPIGameObj::SetGroupId(mHandle, nullptr, kInactiveGroupId);
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
    // Ends a smooth pause whatever its depth. With a count of 3, a single SmoothPause(false) would
    // only bring it to 2 and leave him paused.
    if (muiSmoothPauseCount > 0) {
        GLAPIGameObj::Pause(mHandle, nullptr, false);
        EnableControls(true, 0);
        mCombat.SetHeroAttackable(true);
        muiSmoothPauseCount = 0;
    }
    // Also needed without a smooth pause, since EnableControls(false) can be called by itself.
    // After the block above it finds no mask and does nothing.
    EnableControls(true, 0);
    AllowAllModuleTransitions();
    if (muiActiveInputMask != kNoIndex) {
        GameStateManager::smInputMask.RemoveMask(muiActiveInputMask);
        // Forgetting the key lets the next Activate push a new mask.
        muiActiveInputMask = kNoIndex;
    }
    mBackpackDrop.ClearBackpack();
    ClearModuleSlots();
    mbInCutscene = 0;
    mbScriptFlag = 0;
    HUDManager::RemoveContextualAction(kHUDContextualAction);
}

// Only makes requests, so the running modules are replaced when the slots are next processed.
// ClearModuleSlotsNow is the immediate form, which the destructor needs.
void Vantor::ClearModuleSlots()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (slot == kStateSlot)
            SetNextState(kFirstSpecialState, slot);
        else
            SetNextModule(nullptr, slot);
    }
}

// Modules handed by other objects leave the hero here too, so they never
// keep a pointer to it.
void Vantor::ClearModuleSlotsNow()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        BaseObjectStateInfo* info = GetStateInfo(slot);
        auto* running = static_cast<BaseModule*>(info->mpCurrentModule);
        auto* next = static_cast<BaseModule*>(info->mpNextModule);
        // Both pointers are cleared before the disable handler runs, so a handler that looks at
        // the slot finds it empty and not the module being shut down.
        info->mpCurrentModule = nullptr;
        info->mpNextModule = nullptr;
        // Only a module that is active hears that it is disabled. One still waiting in the next
        // position never started here, so it is just unregistered below.
        if (running != nullptr && running->HasFlags(kFlagActive)) {
            LogicModuleDisabled_MsgData disabled{nullptr};
            running->HandleMessage(LogicModuleDisabled_MsgData::kMsgId, &disabled);
            running->RemoveFlags(kFlagActive);
        }
        for (BaseModule* module : {running, next}) {
            if (module == nullptr)
                continue;
            if (gpAPILogic != nullptr)
                gpAPILogic->UnregisterModule(module);
            module->UnregisterOwner(mHandle);
        }
    }
}

// Turns a spawn state into a request for the main module. The anchor is used only for a perch.
// HEROSPAWN_GROUND, HEROSPAWN_NONE and any unlisted value take the default branch; a caller that
// wants NONE to keep the current module has to handle that first, as Teleport does for crawling.
void Vantor::ForceModule(Enums::HeroSpawnState_e state, const BXVector3* pos, const BXMatrix3* ori,
                         GameObjHandle anchor)
{
    switch (state) {
    case Enums::HEROSPAWN_WALLIDLE:
        // Ground movement is the fallback when the wall idle is refused. Neither pos nor ori is
        // read in this case.
        if (!mWallIdle.ForceWallIdle(nullptr, true))
            SafeSetNextMainModule(&mGroundMove);
        return;
    case Enums::HEROSPAWN_CRAWL:
        // The position is passed on only together with an orientation; without ori the crawl is
        // forced with no position.
        if (ori != nullptr)
            mCrawl.SetForceCrawlWithOri(ori, pos, true);
        else
            mCrawl.SetForceCrawl(true, kNoIndex);
        return;
    case Enums::HEROSPAWN_PERCH:
        ForcePerch(pos, ori, anchor);
        return;
    case Enums::HEROSPAWN_FALL:
        PlaceFacing(pos, ori);
        SafeSetNextMainModule(&mFall);
        return;
    default:
        PlaceFacing(pos, ori);
        SafeSetNextMainModule(&mGroundMove);
        return;
    }
}

// With an anchor, the perch takes the anchor's own position and axes, and pos and ori are ignored.
// Without one, whichever of the two is null is filled from the hero's current transform. The
// target is set before the module is requested, so it is in place when the perch starts.
void Vantor::ForcePerch(const BXVector3* pos, const BXMatrix3* ori, GameObjHandle anchor)
{
    if (anchor == kNoGameObjHandle)
        mPerch.SetForcedPerch(pos != nullptr ? *pos : PositionOf(kSelf), ori != nullptr ? *ori : OrientationOf(kSelf),
                              kNoGameObjHandle);
    else
        mPerch.SetForcedPerch(PositionOf(anchor), OrientationOf(anchor), anchor);
    mPerch.SetSkipIntro(true);
    SafeSetNextMainModule(&mPerch);
}

// The hero faces ori's forward axis with the world up.
void Vantor::PlaceFacing(const BXVector3* pos, const BXMatrix3* ori)
{
    if (pos == nullptr && ori == nullptr)
        return;
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    // Without an orientation he keeps his current facing.
    const BUVector3 at = ori != nullptr ? ori->GetAt() : OrientationOf(kSelf).GetAt();
    GLAPIGameObj::SetPos(kSelf, nullptr, &up, &at, pos);
}

// Moves the hero to pos, lowered or raised to the ground found near it. With pos.y at 10 the ray
// runs from 11.5 to 6.5: ground at 9.2 gives a target of 9.2, and no hit leaves 10.
void Vantor::Teleport(const BXVector3& pos, const BXMatrix3* ori, Enums::HeroSpawnState_e state, GameObjHandle anchor)
{
    BXVector3 target = pos;
    PSRayIntersectionOut hit;
    const BXVector3 start = pos + BXVector3(0.0f, kfTeleportRise, 0.0f);
    if (gpAPIPhysic != nullptr &&
        PhysicUtil::Raycast(start, BXVector3(0.0f, kfTeleportDrop, 0.0f), 0.0f, kTeleportObjMask, kTeleportEnvMask,
                            kSelf, hit, 0) != 0 &&
        hit.result != PSRayIntersectionOut::kResultNone)
        target = hit.point;
    // HEROSPAWN_NONE keeps the hero crawling if he crawls now; from any other main module it
    // becomes HEROSPAWN_GROUND, so a falling hero arrives in ground movement.
    if (state == Enums::HEROSPAWN_NONE && GetCurrentMainModuleType() == VNMODULE_CRAWL)
        mCrawl.HandleTeleport(target, ori);
    else
        ForceModule(state == Enums::HEROSPAWN_NONE ? Enums::HEROSPAWN_GROUND : state, &target, ori, anchor);
    // Done after the module request, so that when no orientation is given the one read back
    // includes the placing above.
    WriteHeroPos(target, ori != nullptr ? *ori : OrientationOf(kSelf));
    const GameObjHandle cameraManager = PlayerData::smPlayerInfo.mhCameraManager;
    if (gpAPILogic != nullptr && cameraManager != kNoGameObjHandle)
        gpAPILogic->PostMessage(cameraManager, nullptr, CameraMsg::kRequestRecentre, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
}

// The object serves three times: for position, for facing and as the anchor, so that with
// HEROSPAWN_PERCH the hero perches on the object itself.
void Vantor::TeleportToObj(GameObjHandle object, Enums::HeroSpawnState_e state)
{
    const BXMatrix3 ori = OrientationOf(object);
    Teleport(PositionOf(object), &ori, state, object);
}

// Publishes the transform for readers of PlayerData and does not move the object. The axes fill
// rows 0 to 2 with 0 in the last column, and the position fills row 3 with 1 at its end.
void Vantor::WriteHeroPos(const BXVector3& pos, const BXMatrix3& ori)
{
    BXMatrix4& out = PlayerData::smHeroPos;
    for (uint32_t row = 0; row < 3; ++row) {
        for (uint32_t column = 0; column < 3; ++column)
            out.m[row][column] = ori.m[row][column];
        out.m[row][3] = 0.0f;
    }
    out.m[3][0] = pos.x;
    out.m[3][1] = pos.y;
    out.m[3][2] = pos.z;
    out.m[3][3] = 1.0f;
}

// Pauses are counted, so callers can nest them: on, on, off leaves the hero paused with a count of
// 1, and the next off releases him. Only the first on applies its maskBits; an off without a
// matching on is ignored.
void Vantor::SmoothPause(bool on, uint32_t maskBits)
{
    if (on) {
        if (muiSmoothPauseCount++ == 0)
            StartSmoothPause(maskBits);
        return;
    }
    if (muiSmoothPauseCount == 0)
        return;
    if (--muiSmoothPauseCount > 0)
        return;
    GLAPIGameObj::Pause(mHandle, nullptr, false);
    EnableControls(true, 0);
    mCombat.SetHeroAttackable(true);
}

// Takes the controls and attackability away at once, then picks how to stop the body: frozen where
// he is when there is no main module or no usable ground below, left to his module in the flagged
// states, or brought to rest on the ground.
void Vantor::StartSmoothPause(uint32_t maskBits)
{
    EnableControls(false, maskBits);
    mCombat.SetHeroAttackable(false);
    VantorModule* main = GetMainModule();
    if (main == nullptr) {
        GLAPIGameObj::Pause(mHandle, nullptr, true);
        return;
    }
    if ((main->GetStateFlag() & kPauseStateFlags) != 0)
        return;
    const uint32_t envMask = PlayerData::smPlayerInfo.muiPlayerContext == 0 ? kPauseEnvMaskContext0 : kPauseEnvMask;
    PSRayIntersectionOut hit;
    const bool cast =
        gpAPIPhysic != nullptr && PhysicUtil::Raycast(PositionOf(kSelf), BXVector3(0.0f, -kfPauseRayLength, 0.0f),
                                                      kfPauseRayRadius, kPauseObjMask, envMask, kSelf, hit, 0) != 0;
    // A cast that could not be made counts the same as one that hit nothing.
    const bool none = !cast || hit.result == PSRayIntersectionOut::kResultNone;
    // The surface flags matter only for environment hits; an object under the hero counts as
    // ground whatever its flags are.
    if (none ||
        (hit.result == PSRayIntersectionOut::kResultEnvironment && (hit.collisionFlags & kPauseHitFlags) != 0)) {
        GLAPIGameObj::Pause(mHandle, nullptr, true);
        return;
    }
    // Reaching this line means the ray was cast and hit, which is also why gpAPIPhysic needs no
    // test below. The object is not paused here, so ground movement can go on running and settle
    // him.
    mGroundMove.WaitForVNToBeOnGround();
    gpAPIPhysic->SetLinearVelocity(kSelf, nullptr, BUVector3(0.0f, 0.0f, 0.0f));
}

// Not counted, unlike SmoothPause: one mask at most is held, so a second disable changes nothing,
// even with other bits, and a single enable undoes them all. maskBits is ignored when enabling.
void Vantor::EnableControls(bool on, uint32_t maskBits)
{
    if (!on) {
        // Bit 0 is set in each mask pushed here: maskBits 0 gives 1, and 6 gives 7.
        if (muiControlsMask == kNoIndex)
            muiControlsMask = PushInputMask(maskBits | 1, kControlsMaskKind);
        return;
    }
    if (muiControlsMask == kNoIndex)
        return;
    GameStateManager::smInputMask.RemoveMask(muiControlsMask);
    muiControlsMask = kNoIndex;
}

// Reads the whole parameter record and writes it back, so only the gravity changes. Switching it
// on restores the fixed (0, -30, 0), not the value it had before.
void Vantor::EnableGravity(bool on)
{
    if (gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = on ? BUVector3(0.0f, kfGravityY, 0.0f) : BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
}

// Returns a pointer to the hero's own two-float buffer (x, then y), which the next call
// overwrites; copy the values to keep them. Disabled stick input reads as zero.
const float* Vantor::GetMoveInput()
{
    if (mbDisableStickInput != 0 || gpAPIInput == nullptr) {
        mafMoveInput[0] = 0.0f;
        mafMoveInput[1] = 0.0f;
        return mafMoveInput;
    }
    // Dizziness reverses both axes: a stick at (0.5, -1) is returned as (-0.5, 1).
    const float sign = HealthManager::smbDizzy ? -1.0f : 1.0f;
    mafMoveInput[0] = sign * gpAPIInput->GetInput(kLogicInputMoveX, kLogicInputMask);
    mafMoveInput[1] = sign * gpAPIInput->GetInput(kLogicInputMoveY, kLogicInputMask);
    return mafMoveInput;
}

// Gives the axes that stick input is measured against: the reference object's if one is set, else
// the render camera's. Each unfrozen call stores its result, so freezing holds the axes last used
// even while the camera turns.
void Vantor::GetInputReferenceOri(BXMatrix3& out)
{
    // A frozen reference with nothing stored falls through once, takes the present axes and holds
    // those from then on.
    if (mbInputRefFrozen != 0 && !IsZeroMatrix(mInputRefOri)) {
        out = mInputRefOri;
        return;
    }
    GameObjHandle reference = mInputRefObject;
    if (reference == kNoGameObjHandle)
        reference = gpAPICamera != nullptr ? gpAPICamera->GetRenderCam(0) : kNoGameObjHandle;
    out = OrientationOf(reference);
    mInputRefOri = out;
}

// All zeros stands for no stored orientation. Real axes have length, so they can't be mistaken for
// it, and the exact comparison is enough because the zeros are assigned, not computed.
bool Vantor::IsZeroMatrix(const BXMatrix3& m)
{
    for (const auto& row : m.m)
        for (float value : row)
            if (value != 0.0f)
                return false;
    return true;
}

// Clearing the stored axes matters as much as lifting the freeze: a later freeze would otherwise
// bring back axes from before the release.
void Vantor::ReleaseInputReference()
{
    mbInputRefFrozen = 0;
    mInputRefOri = BXMatrix3::sZero;
}

// An out-of-range type becomes the ground camera rather than the nearest valid one, which keeps
// the lookups in both camera arrays within bounds.
uint32_t Vantor::ClampCameraType(uint32_t type)
{
    return type < kCameraTypeCount ? type : VNCAMERA_GROUND;
}

// Registers the override or the table's camera and returns its handle, or kNoGameObjHandle with
// nothing registered. An override takes on the priority and layer of the type it replaces.
uint32_t Vantor::RegisterCamera(VNCameraType_e type)
{
    const uint32_t index = ClampCameraType(type);
    const uint32_t handle = GetCameraHandle(type);
    if (handle == kNoGameObjHandle)
        return handle;
    CameraManager::RegisterCamera(handle, static_cast<Enums::CameraPriority_e>(maCameras[index].muiPriority),
                                  static_cast<Enums::CameraPriorityLayer_e>(maCameras[index].muiLayer),
                                  CAMERA_TRANSITION_NEGOTIATE);
    return handle;
}

// A killed override is dropped and the table's camera used.
uint32_t Vantor::GetCameraHandle(VNCameraType_e type)
{
    const uint32_t index = ClampCameraType(type);
    const uint32_t override = mauiCameraOverrides[index];
    if (override != kNoGameObjHandle) {
        // Looking the handle up again tells whether the object still exists.
        if (GLAPIGameObj::GetGameObj(override, nullptr) != kNoGameObjHandle)
            return override;
        mauiCameraOverrides[index] = kNoGameObjHandle;
    }
    return maCameras[index].mhCamera;
}

// Samples the main module's state flags and the hero's position about twice a second. Without a
// main module the period is still used up and the earlier sample stays.
void Vantor::UpdateStatsTracking(float dt)
{
    mfStatsTimer += dt;
    if (mfStatsTimer < kfStatsPeriod)
        return;
    // Subtracting the period keeps the remainder, so the rate does not drift: 0.45 plus a step of
    // 0.1 samples and leaves 0.05. A long step gives one sample per call; 1.2 leaves 0.7, so the
    // next call samples again.
    mfStatsTimer -= kfStatsPeriod;
    VantorModule* main = GetMainModule();
    if (main == nullptr)
        return;
    muiStatsStateFlags = main->GetStateFlag();
    BXVector3 physicPos;
    PhysicUtil::GetPhysicPos(kSelf, nullptr, physicPos);
    BUVector3 bonePos;
    if (gpAPI3dObj != nullptr)
        gpAPI3dObj->BoneGetWorldPos(kSelf, nullptr, muiTrailBone, nullptr, nullptr, nullptr, &bonePos);
    const float dx = physicPos.x - bonePos.x;
    const float dz = physicPos.z - bonePos.z;
    // The bone's position is used unless it is more than 1 away from the physics position on the
    // ground plane; height is not compared. With dx 0.6 and dz 0.9 the sum is 1.17, so the physics
    // position is taken.
    mStatsPos = dx * dx + dz * dz > kfStatsBoneDistance * kfStatsBoneDistance ? physicPos : BXVector3(bonePos);
}

// There is room for one hook, so a new call replaces the earlier pair. Module and function are set
// together because the function is meant to be called on that module.
void Vantor::SetPhysicUpdateHook(VantorBaseModule* module, PhysicUpdateFn fn)
{
    mPhysicUpdateHook.mpModule = module;
    mPhysicUpdateHook.mFn = fn;
}
