/*
 * Runs a flying hunter NPC from set-up to death: its states, modules, hits, shared hero and camera
 * data, and the messages that drive it. HandleMessage is the way in: Setup resolves objects and
 * loads modules, and Activate needs that set-up before it registers the hunter, plugs in the
 * modules and starts a fight state and a movement state side by side. Each frame PreUpdateEnabled
 * refreshes pose, shared data and view, PostUpdateEnabled posts a message to the hunter itself,
 * and UpdateAfterPhysic finishes trails, body parts and camera. Static members hold what the
 * hunters share, refreshed once per frame number by the first hunter to ask. Counted web-rush hits
 * end in the street crash, while the explosion state leads on to the dead state, which reports to
 * the control object.
 */
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectWShotTarget.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_MissileModule.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Modules/Hunter_ProjectileModule.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/DDT.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/SpawnObjectParams.h"

namespace {

using ParamDescBlocks::StagedEventArgs;
using StagedEvents = GLArgBlockArray<StagedEventArgs>;
using Records = GLArgBlockArray<BaseArgs>;

// Passed to both MemAlloc and MemFree for modules, so the two calls stay matched.
constexpr uint16_t kModuleAllocTag = 1;

// Radians in one degree, so angles can be written in degrees: 25.0f * kDegree is about 0.436.
constexpr float kDegree = 0.017453292f;
// The largest finite float, so no real altitude exceeds it.
constexpr float kfNoAltitudeLimit = 3.4028235e38f;
constexpr uint32_t kMaxTrailHits = 3;
// All bits set, an index that no trail in UpdateAfterPhysic's loop has, so comparing against it
// switches each trail off.
constexpr uint32_t kNoTrail = 0xFFFFFFFFu;
constexpr uint32_t kRenderScreen = 0;
constexpr uint32_t kHiddenFromCameras = 0;
constexpr unsigned int kActivateOff = 0;
// Animations: at once on activation, blended by the relay action.
constexpr uint32_t kPlayFlagsAtOnce = 1;
constexpr uint32_t kPlayFlagsRelay = 16;
constexpr uint8_t kTransitionAtOnce = 0;
constexpr uint8_t kTransitionBlend = 2;
constexpr float kBlendNone = 0.0f;
constexpr float kBlendTime = 0.5f;
constexpr float kPlayStart = 0.0f;
constexpr float kPlaySpeed = 1.0f;
constexpr float kPlayWeight = 1.0f;
constexpr uint32_t kPlayLastWord = 0;
// Relay parameters start after the action record's header.
constexpr size_t kRelayFirst = BaseArgs::kHeaderSize;
// The parameters follow one another as 32-bit words, so each offset is the one before plus four
// bytes.
constexpr size_t kRelaySecond = kRelayFirst + sizeof(uint32_t);
constexpr size_t kRelayThird = kRelaySecond + sizeof(uint32_t);
// The aim point of a redirected query is the sender's object itself.
constexpr Enums::PositionOffsetType_e kAimOffsetType = Enums::POSITIONOFFSET_BONE;
constexpr uint32_t kAnswerPriority = 4;
// One entry of a name list is a record header followed by a single 32-bit name hash.
constexpr uint32_t kNameRecordSize = BaseArgs::kHeaderSize + sizeof(uint32_t);
constexpr uint32_t kAnswerRedirectedSight = 0;

// The impact record crosses a posted message as bytes.
static_assert(sizeof(SpawnObjectParams) == 64, "the impact spawn record is posted as 64 bytes");

bool IsIn(uint32_t id, const uint32_t* ids, size_t count)
{
    return std::find(ids, ids + count, id) != ids + count;
}

// Writes a reply into the sender's buffer. T decides how many bytes are written, so it must match
// what the sender of that message reserved; this is why the byte queries spell out uint8_t. A null
// buffer is skipped.
template <class T>
void Answer(void* data, T value)
{
    if (data != nullptr)
        std::memcpy(data, &value, sizeof(value));
}

// halves away from zero.
int32_t RoundHalfAway(float value)
{
    // The cast cuts toward zero, so half is first added in the direction of the sign: 2.5 becomes
    // 3 and -2.5 becomes -3.
    return static_cast<int32_t>(value < 0.0f ? value - 0.5f : value + 0.5f);
}

// Frames here keep right, up and at in rows 0 to 2 and the position in row 3.
BXVector3 Row(const BXMatrix4& frame, int row)
{
    return frame.GetRow(row);
}

} // namespace

// Entry i here belongs with entry i of the Y table, both in radians. Pair 0 starts with a Y angle
// of 0, which ClaimFreeCameraPair takes as a free slot.
const float Hunter::skfStartCameraRotationX[kCameraPairCount] = {-10.0f * kDegree, -20.0f * kDegree, 20.0f * kDegree,
                                                                 30.0f * kDegree, -30.0f * kDegree};
const float Hunter::skfStartCameraRotationY[kCameraPairCount] = {0.0f, -20.0f * kDegree, 20.0f * kDegree,
                                                                 -30.0f * kDegree, 30.0f * kDegree};
// About 0.906. It is compared with the dot product of two unit vectors, where a larger value means
// a smaller angle, so no arc cosine is needed per frame.
const float Hunter::skfInCameraCosCone = std::cos(25.0f * kDegree);

BaseObject* GLInstanciateHunter(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Hunter>(args, first, second);
}

// The point handles are filled with the no-object value because Setup later overwrites just as
// many as the level supplies. mhSelf is resolved to a real handle since it is sent to other
// objects and compared with handles from them, which kSelf could not serve for.
Hunter::Hunter(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, SLOT_COUNT)
{
    SetUpStates();
    std::fill(std::begin(mahWebRushPoints), std::end(mahWebRushPoints), kNoGameObjHandle);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
}

// The camera focus is static and outlives this hunter, so it must be dropped here if it still
// names this one. A focus held by another hunter is left alone.
Hunter::~Hunter()
{
    DestroyModules();
    KillEmitter();
    if (smhCameraFocusOnHunter == mhSelf)
        smhCameraFocusOnHunter = kNoGameObjHandle;
}

// Fills the state table. STATE_ENABLED holds no step of its own besides the shared pre and post
// updates, and the movement, crash and death states name it as parent to get them. The fight and
// SFX states have no parent and bring just their own functions, so a new movement state must name
// STATE_ENABLED to keep the per-frame work running.
void Hunter::SetUpStates()
{
    constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_ENABLED, nullptr, nullptr, nullptr, nullptr, static_cast<StepFn>(&Hunter::PreUpdateEnabled),
               static_cast<StepFn>(&Hunter::PostUpdateEnabled), kNoParent);
    SetStateFn(STATE_FLY_IN_FRONT_VN, static_cast<StepFn>(&Hunter::UpdateFlyInFrontVN),
               static_cast<TransitionFn>(&Hunter::EnterFlyInFrontVN),
               static_cast<TransitionFn>(&Hunter::ExitFlyInFrontVN), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_FLY_TO_HIDE_POS, static_cast<StepFn>(&Hunter::UpdateFlyToHidePos),
               static_cast<TransitionFn>(&Hunter::EnterFlyToHidePos),
               static_cast<TransitionFn>(&Hunter::ExitFlyToHidePos), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_FLY_TO_WALL, static_cast<StepFn>(&Hunter::UpdateFlyToWall),
               static_cast<TransitionFn>(&Hunter::EnterFlyToWall), static_cast<TransitionFn>(&Hunter::ExitFlyToWall),
               nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_FLY_TO_SHOCK_WAVE, static_cast<StepFn>(&Hunter::UpdateFlyToShockWave),
               static_cast<TransitionFn>(&Hunter::EnterFlyToShockWave),
               static_cast<TransitionFn>(&Hunter::ExitFlyToShockWave), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_FLY_TO_FLEE_POS, static_cast<StepFn>(&Hunter::UpdateFlyToFleePos),
               static_cast<TransitionFn>(&Hunter::EnterFlyToFleePos),
               static_cast<TransitionFn>(&Hunter::ExitFlyToFleePos), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_FLY_FOLLOW_ROADS, static_cast<StepFn>(&Hunter::UpdateFlyFollowRoads),
               static_cast<TransitionFn>(&Hunter::EnterFlyFollowRoads),
               static_cast<TransitionFn>(&Hunter::ExitFlyFollowRoads), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_WALK_ON_WALL, static_cast<StepFn>(&Hunter::UpdateWalkOnWall),
               static_cast<TransitionFn>(&Hunter::EnterWalkOnWall), static_cast<TransitionFn>(&Hunter::ExitWalkOnWall),
               nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_SHOCK_WAVE, static_cast<StepFn>(&Hunter::UpdateShockWave),
               static_cast<TransitionFn>(&Hunter::EnterShockWave), static_cast<TransitionFn>(&Hunter::ExitShockWave),
               nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_FIGHT_CAT_AND_MOUSE, static_cast<StepFn>(&Hunter::UpdateFightCatAndMouse),
               static_cast<TransitionFn>(&Hunter::EnterFightCatAndMouse),
               static_cast<TransitionFn>(&Hunter::ExitFightCatAndMouse), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_FIGHT_VN_ON_ME, static_cast<StepFn>(&Hunter::UpdateFightVNOnMe),
               static_cast<TransitionFn>(&Hunter::EnterFightVNOnMe),
               static_cast<TransitionFn>(&Hunter::ExitFightVNOnMe), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_SFX_FLY, static_cast<StepFn>(&Hunter::UpdateSFXFly),
               static_cast<TransitionFn>(&Hunter::EnterSFXFly), static_cast<TransitionFn>(&Hunter::ExitSFXFly), nullptr,
               nullptr, nullptr, kNoParent);
    // The ground sound state has no update step; its work lies in entering and leaving.
    SetStateFn(STATE_SFX_GROUND, nullptr, static_cast<TransitionFn>(&Hunter::EnterSFXGround),
               static_cast<TransitionFn>(&Hunter::ExitSFXGround), nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_STREET_CRASH, static_cast<StepFn>(&Hunter::UpdateStreetCrash),
               static_cast<TransitionFn>(&Hunter::EnterStreetCrash),
               static_cast<TransitionFn>(&Hunter::ExitStreetCrash), nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_EXPLOSION, static_cast<StepFn>(&Hunter::UpdateExplosion),
               static_cast<TransitionFn>(&Hunter::EnterExplosion), static_cast<TransitionFn>(&Hunter::ExitExplosion),
               nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_DEAD, static_cast<StepFn>(&Hunter::UpdateDead), static_cast<TransitionFn>(&Hunter::EnterDead),
               static_cast<TransitionFn>(&Hunter::ExitDead), nullptr, nullptr, nullptr, STATE_ENABLED);
}

void Hunter::PostInit()
{
    // Until a difficulty message arrives, the first variant is used.
    miDifficultyIndex = 0;
    gpAPI3dObj->SetCamVelocityMaskObj(kSelf, nullptr, true);
}

// --- Set-up, activation, deactivation ----------------------------------------

void Hunter::Setup(const HunterInfo* info)
{
    // Without data kFlagSetUp stays as it was, so a hunter that was never set up still refuses to
    // activate.
    if (info == nullptr)
        return;
    // An unnamed effect leaves the handle empty, and HandleProjNotifyObjImpact then spawns
    // nothing.
    const uint32_t impact = Arg(kArgImpactEffect);
    mhImpactEffect = impact != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, impact) : kNoGameObjHandle;
    // The count is capped before the copy so the copy cannot run past the arrays. The capped value
    // is also the number of web-rush hits that brings the hunter down.
    muiWebRushPointCount = std::min(info->muiWebRushPointCount, HunterInfo::kMaxWebRushPoints);
    std::copy_n(info->mahWebRushPoints, muiWebRushPointCount, mahWebRushPoints);
    const BaseArgs* settings = info->mpSettings;
    muiTrailIndex = settings != nullptr ? settings->ReadField<uint32_t>(HunterInfo::kSettingsTrailIndex, 0) : 0;
    InitializeBodyParts(info);
    InitializeMotionTrail();
    InitializeSFX();
    // The control is looked up before LoadModules runs, because the gun is given mhControl as it
    // is created.
    const uint32_t control = Arg(kArgControl);
    mhControl = control != kNoName ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, control) : kNoGameObjHandle;
    // This index addresses the shared camera tables, so a value past the last pair falls back to
    // pair 0.
    muiHunterIndex = info->muiIndex < kCameraPairCount ? info->muiIndex : 0;
    smpHeightMapHelper = PlayerData::smpHeightMapHelper;

    // Setup can run more than once on the same hunter; the check keeps the module from being
    // registered with its owner twice.
    if (!mGrindBounce.IsRegisteredWithOwner())
        mGrindBounce.RegisterOwner(this, nullptr, kSelf);
    const uint32_t grindParams = Arg(kArgGrindBounceParams);
    if (grindParams != kNoName) {
        const GLParamBlock* block =
            gpAPIResource->GetParamBlock(GLAPIResource::FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, grindParams), 0);
        mGrindBounce.SetParams(block != nullptr ? block->GetData() : nullptr);
    }

    InitializePhysic();
    // The gun gets the index as supplied, not the one limited to the camera pairs.
    LoadModules(info->muiIndex);
    if (!mStagedEvent.IsRegisteredWithOwner())
        mStagedEvent.RegisterOwner(this, nullptr, kSelf);

    // Set only after the modules are loaded and registered, since Activate takes this flag as
    // proof that they are.
    muiHunterFlags |= kFlagSetUp;
    const uint32_t selector =
        settings != nullptr ? settings->ReadField<uint32_t>(HunterInfo::kSettingsRewardSelector, 0) : 0;
    muiHunterFlags = selector != 0 ? (muiHunterFlags | kFlagRewardSelector) : (muiHunterFlags & ~kFlagRewardSelector);
}

// The web-shot target block becomes a composite target module, the weapon
// blocks the missile launcher and the gun. At most four modules load.
void Hunter::LoadModules(uint32_t identifier)
{
    // A repeated Setup must first free the earlier modules; this also brings muiModuleCount back
    // to 0 for the loop below.
    DestroyModules();
    const uint32_t count = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);
    // Empty blocks and blocks of other types are passed over without using up one of the
    // kMaxModules places.
    for (uint32_t i = 0; i < count && muiModuleCount < kMaxModules; ++i) {
        const auto* paramBlock = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        const BaseArgs* block = paramBlock != nullptr ? paramBlock->GetData() : nullptr;
        if (block == nullptr)
            continue;
        // The type id is what makes each cast below valid, so a new case must pair its id with the
        // matching argument struct.
        switch (block->muiTypeId) {
        case kBlockWebShotTarget:
            AddModule<CompositeObjectWShotTarget>(
                MODULE_WEBSHOT_TARGET, SLOT_WEBSHOT_TARGET,
                static_cast<const ParamDescBlocks::CompositeObjectWShotTargetArgs*>(block));
            break;
        case kBlockMissileModule:
            AddModule<Hunter_MissileModule>(
                MODULE_MISSILE, SLOT_MISSILE,
                static_cast<const ParamDescBlocks::HunterMissileModuleLogicSettingsArgs*>(block));
            break;
        case kBlockProjectileModule:
            // The gun needs the control handle and the identifier besides its settings. AddModule
            // can return null, hence the test around the call.
            if (auto* gun = AddModule<Hunter_ProjectileModule>(
                    MODULE_PROJECTILE, SLOT_PROJECTILE,
                    static_cast<const ParamDescBlocks::HunterProjectileModuleLogicSettingsArgs*>(block)))
                gun->SetControl(mhControl, identifier);
            break;
        default:
            break;
        }
    }
}

// Builds a module in memory from AllocUtil, registers this hunter as its owner and appends it to
// maModules, which owns it until DestroyModules. There is no bounds check here: the caller must
// make sure muiModuleCount is below kMaxModules. The module does not enter its slot until
// Activate.
template <class Module, class Args>
Module* Hunter::AddModule(uint8_t kind, uint8_t slot, const Args* args)
{
    void* memory = AllocUtil::MemAlloc(sizeof(Module), kModuleAllocTag, MEMALLOCTYPE_OBJECT);
    // Returning before the append keeps null pointers out of the table, which DestroyModules
    // asserts.
    if (memory == nullptr)
        return nullptr;
    auto* module = new (memory) Module(args);
    module->RegisterOwner(this, nullptr, kSelf);
    maModules[muiModuleCount++] = {kind, slot, module};
    return module;
}

void Hunter::DestroyModules()
{
    for (uint32_t i = 0; i < muiModuleCount; ++i) {
        BaseModule* module = maModules[i].mpModule;
        BU_ASSERT(module != nullptr, "a loaded hunter module is missing");
        // The module was built in place in AllocUtil memory, so it is destroyed by hand and its
        // memory handed back to AllocUtil; delete would use the wrong allocator. The call goes
        // through BaseModule, so that destructor has to be virtual and the base has to sit at the
        // start of each module class.
        module->~BaseModule();
        AllocUtil::MemFree(module, kModuleAllocTag);
        maModules[i] = LoadedModule{};
    }
    muiModuleCount = 0;
}

// These members are static, so one hunter's activation resets them for all hunters, including the
// camera pairs that earlier hits have moved.
void Hunter::ResetSharedData()
{
    std::copy(std::begin(skfStartCameraRotationX), std::end(skfStartCameraRotationX), smfCameraRotationX);
    std::copy(std::begin(skfStartCameraRotationY), std::end(skfStartCameraRotationY), smfCameraRotationY);
    smVNFrame = BXMatrix4();
    smvVNLinearVelocity = BXVector3();
    smfVNLinearSpeed = 0.0f;
    smpHeroZone = nullptr;
    smvLastValidHeroPos = BXVector3();
    smuiWorldStreetsZoneCount = 0;
    smhCurrentVNWebRushTarget = kNoGameObjHandle;
    smhCamera = kNoGameObjHandle;
    smCameraFrame = BXMatrix4();
    smhCameraFocusOnHunter = kNoGameObjHandle;
    // With the stamp at 0, the next RefreshSharedData in a frame with another number does its work
    // instead of returning early.
    smuiDataUpdateFrame = 0;
    smfDelayBeforeNextFGFAttack = kfShockWaveDelay;
    smhFGFOwner = kNoGameObjHandle;
    smhPhysicCache = kNoGameObjHandle;
}

// Only a set-up hunter activates, and only over a street height map: without
// one it stays set up and inert.
void Hunter::Activate()
{
    // Activate clears this flag further down, so each successful activation uses up one Setup.
    if ((muiHunterFlags & kFlagSetUp) == 0)
        return;
    // Read again because the helper may have appeared since Setup. The return below comes before
    // the flags are cleared, so a later activate message can still succeed.
    smpHeightMapHelper = PlayerData::smpHeightMapHelper;
    if (smpHeightMapHelper == nullptr)
        return;
    ResetSharedData();
    InitializeCacheProbe();
    // Gives back the render mask if an earlier death hid this hunter.
    ShowToCameras();
    // Wipes everything left from an earlier run, kFlagSetUp included. The starting flags must
    // therefore be set after this line.
    muiHunterFlags = 0;

    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgRegister,
                            &mhSelf, sizeof(mhSelf), ENGINE_STATE_CURRENT_PHASE);
    WebshotTargetModule::RegisterTarget(mhSelf);
    // Setup only created the modules; from here on they occupy their slots. Deactivate empties the
    // same slots without destroying anything.
    for (uint32_t i = 0; i < muiModuleCount; ++i)
        SetNextModule(maModules[i].mpModule, maModules[i].mucSlot);
    SetNextModule(&mStagedEvent, SLOT_STAGED_EVENT);

    // The step of one second only keeps the division valid: the velocity it gives is measured from
    // an old low point, so mLowPointVelocity is zeroed further down.
    GetPos(1.0f);
    // ResetSharedData has just blanked the hero's frame, so it is filled before UpdateHeroZone,
    // the same order as in RefreshSharedData.
    UpdateVNData();
    smhCamera = gpAPICamera->GetRenderCam(kRenderScreen);
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(smhCamera, nullptr, &right, &up, &at, &position);
    smCameraFrame.SetRow(0, right);
    smCameraFrame.SetRow(1, up);
    smCameraFrame.SetRow(2, at);
    smCameraFrame.SetRow(3, position);
    // Both times at 0 count as being in view, so the first UpdateCameraView tests the frustum
    // alone and not the cone.
    mfOutOfViewTime = 0.0f;
    mfInViewTime = 0.0f;
    mViewDirection = BXVector3(at);
    UpdateHeroZone();
    // A hunter placed at the origin starts out of sight near the hero.
    if (Row(mFrame, 3) - Row(mFrame, 1) * kfCentreHeight == BXVector3())
        FindSpawnPos();

    muiHunterFlags |= kFlagPointsOwnFrame | kFlagPointsFacingAway | kFlag40;
    SetNextState(STATE_FIGHT_CAT_AND_MOUSE, SLOT_FIGHT);
    SetNextState(STATE_FLY_IN_FRONT_VN, SLOT_MOVE);
    FireList(kArgActivateActions);

    SetBodyPartsActive(true);
    // The low point lies kfLowPointDepth below the centre along the hunter's own up axis, not
    // straight down in the world.
    mLowPoint = Row(mFrame, 3) - Row(mFrame, 1) * kfLowPointDepth;
    mLowPointVelocity = BXVector3();
    mfTurnRate = kfStartTurnRate;
    mfSpeedLimit = kfStartSpeedLimit;
    mFlightVelocity = BXVector3();
    mfEngagementDistance = kfDefaultEngagementDistance;
    mfAltitudeLimit = kfNoAltitudeLimit;
    mLastContactNormal = BXVector3();
    mfWebRushBlend = 0.0f;
    mpCurrentZone = WaypointManager::GetNearestZoneFromPoint(Row(mFrame, 3), nullptr, &mLastValidStreetPos);
    muiZonePathCount = 0;
    // Every trace entry starts at the present position, so none still holds a place from before
    // this activation.
    std::fill(std::begin(maTrace), std::end(maTrace), Row(mFrame, 3));
    muiTraceIndex = 0;

    // PreUpdateEnabled counts this up from its starting value until HandleHit sets it to 0.
    mfTimeSinceHit = kfNoHitYet;
    muiDamage = 0;
    muiWebRushHits = 0;
    mfTotalTime = 0.0f;
    muiFrameCount = 0;
    PlayBaseAnimation();
    mfFightPacing = 0.0f;
    mfAttackTimer = 0.0f;
    miAttackSequence = kNoAttackSequence;
    mfCameraRoll = 0.0f;
    mfStagingWeight = 0.0f;
    UpdateWeb();
}

// Takes back what Activate set up: focus, registrations, states, slots and body parts. The modules
// stay allocated in maModules and are freed by DestroyModules.
void Hunter::Deactivate()
{
    ReleaseCameraFocus();
    WebshotTargetModule::UnregisterTarget(mhSelf);
    // The hunter tells itself that it is going only while its object is still active and the
    // engine is not in a destructor.
    if (!gpAPILogic->IsInDestructor() && GLAPIGameObj::IsActive(mhSelf, nullptr))
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgDeactivated, nullptr);
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgUnregister, &mhSelf,
                                 sizeof(mhSelf), false);
    SetNextState(kNoState, SLOT_MOVE);
    SetNextState(kNoState, SLOT_FIGHT);
    SetNextState(kNoState, SLOT_SOUND);
    for (uint32_t i = 0; i < muiModuleCount; ++i)
        SetNextModule(nullptr, maModules[i].mucSlot);
    SetNextModule(nullptr, SLOT_STAGED_EVENT);
    // Clearing the flag also ends the in-view reports that PreUpdateEnabled sends while a point is
    // offered.
    muiHunterFlags &= ~kFlagPointOffered;
    SetWebRushPointsActive(false);
    SetBodyPartsActive(false);
    FireList(kArgDeactivateActions);
}

// --- Hits ---------------------------------------------------------------------

void Hunter::HandleHit(const HitData& hit)
{
    // Hits of other kinds leave damage, timers and camera pairs untouched.
    if (hit.type != kWebShotHitKind)
        return;
    FireList(kArgHitActions);
    mbWasHit = 1;
    // Damage counts upward and both numbers come from the current variant. With 10 per hit and a
    // limit of 30, the third hit fires the limit actions, and so does each later one, because the
    // total goes back to 0 only in Activate.
    muiDamage += VariantField(kVariantDamagePerHit, 0);
    if (muiDamage >= VariantField(kVariantDamageLimit, 0))
        FireList(kArgDamageLimitActions);
    mfTimeSinceHit = 0.0f;
    // If the Y angle in this hunter's slot is already 0, there is no pair to move.
    if (smfCameraRotationY[muiHunterIndex] != 0.0f)
        ClaimFreeCameraPair();
    UpdateWeb();
}

// The pair moves to the first slot whose Y angle is 0; its own slot is
// zeroed.
void Hunter::ClaimFreeCameraPair()
{
    // Exact comparison with 0 works because free slots are stored as exactly 0. With the starting
    // tables, a hit on hunter 2 finds slot 0 free: slot 0 takes 20 and 20 degrees and slot 2
    // becomes 0 and 0, free for the next hunter. If no slot is free, nothing changes.
    BU_ASSERT(muiHunterIndex < kCameraPairCount, "hunter index past the camera pairs");
    for (uint32_t i = 0; i < kCameraPairCount; ++i) {
        if (smfCameraRotationY[i] != 0.0f)
            continue;
        smfCameraRotationX[i] = smfCameraRotationX[muiHunterIndex];
        smfCameraRotationY[i] = smfCameraRotationY[muiHunterIndex];
        smfCameraRotationX[muiHunterIndex] = 0.0f;
        smfCameraRotationY[muiHunterIndex] = 0.0f;
        return;
    }
}

void Hunter::CountWebRushHit()
{
    ++muiWebRushHits;
    FireList(kArgWebRushHitActions);
    // Each web-rush hit knocks the hunter downward by taking a fixed amount off its vertical
    // speed.
    mFlightVelocity.y -= kfWebRushHitDrop;
    // With three points, hits one and two fall through to the timer below, while the third empties
    // the fight slot and starts the crash.
    if (muiWebRushHits == muiWebRushPointCount) {
        SetNextState(kNoState, SLOT_FIGHT);
        SetNextState(STATE_STREET_CRASH, SLOT_MOVE);
        return;
    }
    // The flag holds until kTimerUnavailable fires and HandleMessage clears it.
    muiHunterFlags |= kFlagUnavailable;
    GLAPIGameObj::TimerSingleShot(kSelf, nullptr, kTimerUnavailable, kfUnavailableTime, false);
}

// Missing arguments count as no events, so a result above 0 also proves that GetArgs is not null.
uint32_t Hunter::StagedEventCount() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? StagedEvents::At(*args, kArgStagedEvents).GetCount(*args) : 0;
}

// An index past the end takes the last event; without any event nothing
// starts.
void Hunter::StartStagedEvent(uint32_t index)
{
    const uint32_t count = StagedEventCount();
    if (count == 0)
        return;
    // The dereference relies on the count test above, which also keeps count - 1 from wrapping
    // round.
    const BaseArgs& args = *GetArgs();
    mStagedEvent.Bind(mhSelf, StagedEvents::At(args, kArgStagedEvents).Get(args, std::min(index, count - 1)));
    mStagedEvent.Start(StagedEventModule<Hunter>::kStartStaged, 0);
    // kFlagExactStreets is dropped here, so a message asking for it has to arrive after the event
    // starts in order to last.
    muiHunterFlags = (muiHunterFlags & ~kFlagExactStreets) | kFlagStagedEventRuns;
}

// --- Crash, explosion and death ---------------------------------------------------

// The fall onto the street and its physics come with the flight; the crash
// lasts its full time here.
void Hunter::EnterExplosion(uint32_t)
{
    FireStateActions(STATE_EXPLOSION, kStateBlockEnter);
    NotifyBusy(1);
    mFlightVelocity = BXVector3();
    muiHunterFlags |= kFlagUnavailable;
    // mfStateTime serves both the explosion and the dead state, so each of them has to restart it
    // on entry.
    mfStateTime = 0.0f;
}

void Hunter::UpdateExplosion(float dt)
{
    mfStateTime += dt;
    // The dead state takes over the same movement slot, which ends this state.
    if (mfStateTime > kfExplosionTime)
        SetNextState(STATE_DEAD, SLOT_MOVE);
}

// Lifts the busy report and the unavailable flag that EnterExplosion set; EnterDead sets both
// again for its own duration.
void Hunter::ExitExplosion(uint32_t)
{
    FireStateActions(STATE_EXPLOSION, kStateBlockExit);
    NotifyBusy(0);
    ReleaseCameraFocus();
    muiHunterFlags &= ~kFlagUnavailable;
}

void Hunter::EnterDead(uint32_t)
{
    FireStateActions(STATE_DEAD, kStateBlockEnter);
    NotifyBusy(1);
    // The hunter is hidden by its camera mask rather than by deactivating its object, so
    // UpdateDead can still count down and report to the control.
    HideFromCameras();
    SetBodyPartsActive(false);
    mfStateTime = 0.0f;
    muiHunterFlags |= kFlagUnavailable;
}

// Death hides the hunter from every camera; the mask it had comes back on
// its next activation.
void Hunter::HideFromCameras()
{
    // A second call would save the already emptied mask over the real one, and ShowToCameras would
    // then have nothing to bring back.
    if (mbHiddenFromCameras != 0)
        return;
    muiSavedRenderCamMask = gpAPI3dObj->GetRenderCamMask(kSelf, nullptr);
    mbHiddenFromCameras = 1;
    gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, kHiddenFromCameras);
}

void Hunter::ShowToCameras()
{
    // If nothing was hidden, muiSavedRenderCamMask holds no mask worth restoring.
    if (mbHiddenFromCameras == 0)
        return;
    mbHiddenFromCameras = 0;
    gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, muiSavedRenderCamMask);
}

void Hunter::UpdateDead(float dt)
{
    mfStateTime += dt;
    // The control hears of the death once the dead time is over, not when it starts. Emptying the
    // movement slot in the same step stops this update, so the message is posted once.
    if (mfStateTime <= kfDeadTime)
        return;
    NotifyControl(kMsgDead);
    SetNextState(kNoState, SLOT_MOVE);
}

void Hunter::ExitDead(uint32_t)
{
    FireStateActions(STATE_DEAD, kStateBlockExit);
    NotifyBusy(0);
    muiHunterFlags &= ~kFlagUnavailable;
}

// --- Per frame ------------------------------------------------------------------------

void Hunter::PreUpdateEnabled(float dt)
{
    // Kept because UpdateAfterPhysic is reached through a message that carries no time step.
    mfLastDt = dt;
    mfTotalTime += dt;
    ++muiFrameCount;
    smpHeightMapHelper = PlayerData::smpHeightMapHelper;
    // The limit is lifted at the start of each frame, so a lower one set during a frame has to be
    // set again in the next.
    mfAltitudeLimit = kfNoAltitudeLimit;
    // The pose comes first, then the shared data: UpdateCameraView needs this frame's mFrame as
    // well as the camera read in RefreshSharedData.
    GetPos(dt);
    RefreshSharedData(dt);
    UpdateCameraView(dt);
    // UpdateCameraView stores exactly 0 for a hunter in view, so the comparison is sound. The
    // control gets this message every frame for as long as both conditions hold.
    if ((muiHunterFlags & kFlagPointOffered) != 0 && mfOutOfViewTime == 0.0f)
        NotifyControl(kMsgInView);
    SelectVariant();
    UpdateTurnRate(dt);
    SmoothHeroDirection(dt);
    mfTimeSinceHit += dt;
    UpdateEngagementDistance(dt);
    // The criteria are filled first and then extended with the wall nodes; both calls work on the
    // same mCriteria.
    SetupPositionCriteria(mCriteria);
    ExpandWallNodes(mCriteria);
}

void Hunter::PostUpdateEnabled(float dt)
{
    UpdateTrace();
    UpdateWebRushHotSpots(dt);
    // While the flag is set, the control object is put on the hunter's own position and facing
    // every frame.
    if ((muiHunterFlags & kFlagControlOnHunter) != 0 && mhControl != kNoGameObjHandle) {
        BUVector3 up, at, position;
        GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, &up, &at, &position);
        GLAPIGameObj::SetPos(mhControl, nullptr, &up, &at, &position);
    }
    // The rest of the frame's work is posted for a later engine phase instead of being called
    // here, so that it sees the results of the physics.
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgUpdateAfterPhysic, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

// Trail h - 1 shows after h counted web-rush hits (at most 3); trails pause
// on the ground and once the hunter is hit.
void Hunter::UpdateAfterPhysic()
{
    // No hits give kNoTrail and all trails stay off; two hits show trail 1; five hits are capped
    // at three and show trail 2.
    const uint32_t hits = std::min(muiWebRushHits, kMaxTrailHits);
    const uint32_t shown = hits == 0 ? kNoTrail : hits - 1;
    const bool paused = GetCurrentState(SLOT_SOUND) == STATE_SFX_GROUND || hits > 0;
    const uint32_t count = gpAPI3dObj->MotionTrailGetCount(kSelf, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        gpAPI3dObj->MotionTrailSetEnable(kSelf, nullptr, i == shown, i);
        gpAPI3dObj->MotionTrailSetPause(kSelf, nullptr, paused, i);
    }
    UpdateBodyParts(mfLastDt);
    DriveCamera(mfLastDt);
}

// The hunter does not turn while the hero aims at its next web-rush point.
void Hunter::UpdateTurnRate(float dt)
{
    // The points are taken in array order, so the number of hits is the index of the next one.
    // Once all are hit there is no next point, and the index must not be used.
    const GameObjHandle next =
        muiWebRushHits < muiWebRushPointCount ? mahWebRushPoints[muiWebRushHits] : kNoGameObjHandle;
    // The test for no object is needed because a hero without a target also holds kNoGameObjHandle
    // and would otherwise match.
    if (next != kNoGameObjHandle && smhCurrentVNWebRushTarget == next) {
        mfTurnRate = 0.0f;
        return;
    }
    // After a stop the rate climbs again from 0 step by step, so the hunter eases back into
    // turning up to the maximum.
    mfTurnRate = std::min(mfTurnRate + kfTurnRateGrowth * dt, kfMaxTurnRate);
}

// The horizontal direction from the hero to the hunter, smoothed.
void Hunter::SmoothHeroDirection(float dt)
{
    // Height is removed before normalising, so a hunter far above the hero still yields a
    // full-length horizontal direction.
    BXVector3 direction = Row(mFrame, 3) - Row(smVNFrame, 3);
    direction.y = 0.0f;
    direction.TryNormalize();
    // The blend is capped at 1 so that a long frame lands on the target direction instead of
    // overshooting it. At 0.1, a tenth of the gap is closed. The result is not normalised again,
    // so it can be shorter than 1 while it turns.
    const float blend = std::min(kfHeroDirectionBlend * dt, 1.0f);
    mHeroDirection = mHeroDirection + (direction - mHeroDirection) * blend;
}

void Hunter::RefreshSharedData(float dt)
{
    // Each hunter calls this in its pre-update, but only the first one in a frame gets past the
    // check. Without it, two hunters would take dt off the shared attack delay twice and measure
    // the hero's speed as zero the second time.
    const uint32_t frame = gpAPIEngine->GetFrameCount();
    if (frame == smuiDataUpdateFrame)
        return;
    smuiDataUpdateFrame = frame;
    smfDelayBeforeNextFGFAttack -= dt;
    // The old position has to be saved before UpdateVNData overwrites the frame it comes from.
    const BXVector3 previous = Row(smVNFrame, 3);
    UpdateVNData();
    // A zero step would divide by zero, so the last velocity is kept instead.
    if (dt > 0.0f)
        smvVNLinearVelocity = (Row(smVNFrame, 3) - previous) / dt;
    smfVNLinearSpeed = std::sqrt(smvVNLinearVelocity.SquaredLength());
    UpdateHeroZone();
    // The render camera itself is read again: a hunter activated before the
    // level's camera existed would otherwise never see one.
    smhCamera = gpAPICamera->GetRenderCam(kRenderScreen);
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(smhCamera, nullptr, &right, &up, &at, &position);
    smCameraFrame.SetRow(0, right);
    smCameraFrame.SetRow(1, up);
    smCameraFrame.SetRow(2, at);
    smCameraFrame.SetRow(3, position);
}

void Hunter::UpdateVNData()
{
    smVNFrame = PlayerData::GetHeroPos();
    // Starts empty, so a message that nobody answers leaves the hero without a target rather than
    // with an old one.
    GameObjHandle target = kNoGameObjHandle;
    gpAPILogic->SendMessage(PlayerData::smPlayerInfo.mhHero, nullptr, kMsgGetHeroTarget, &target);
    smhCurrentVNWebRushTarget = target;
}

// A hunter in view stays in view while its sphere is in the frustum; one out
// of view needs the camera to look at it within the cone as well.
void Hunter::UpdateCameraView(float dt)
{
    const BXVector3 centre = Row(mFrame, 3);
    // Without a camera the hunter counts as out of view.
    bool inView =
        smhCamera != kNoGameObjHandle && gpAPICamera->IsSphereInFrustum(smhCamera, nullptr, centre, kfViewSphereRadius);
    // Coming back into view is stricter than staying in view, which keeps a hunter at the screen's
    // edge from flipping between the two each frame. A nonzero out-of-view time marks the hunter
    // as currently out.
    if (inView && mfOutOfViewTime != 0.0f) {
        BXVector3 toCentre = centre - Row(smCameraFrame, 3);
        toCentre.TryNormalize();
        // The operator is a dot product; at least 0.906 means that the centre lies within 25
        // degrees of the camera's axis.
        inView = toCentre * Row(smCameraFrame, 2) >= skfInCameraCosCone;
    }
    // At most one of the two times is above 0: growing one resets the other.
    mfInViewTime = inView ? mfInViewTime + dt : 0.0f;
    mfOutOfViewTime = inView ? 0.0f : mfOutOfViewTime + dt;
}

void Hunter::GetPos(float dt)
{
    // Rebuilds mFrame from the object's pose. Row 3 is not the object's own position but a centre
    // raised by kfCentreHeight along its up axis, so code that needs the real position has to
    // subtract that again, as Activate does.
    BUVector3 right, up, at, position;
    GLAPIGameObj::GetPos(kSelf, nullptr, &right, &up, &at, &position);
    const BXVector3 upAxis(up);
    mFrame.SetRow(0, right);
    mFrame.SetRow(1, up);
    mFrame.SetRow(2, at);
    mFrame.SetRow(3, BXVector3(position) + upAxis * kfCentreHeight);
    const BXVector3 lowPoint = Row(mFrame, 3) - upAxis * kfLowPointDepth;
    // The velocity is the low point's move since the last call, so mLowPoint may only be replaced
    // after this. A zero step keeps the former velocity.
    if (dt > 0.0f)
        mLowPointVelocity = (lowPoint - mLowPoint) / dt;
    mLowPoint = lowPoint;
}

const BaseArgs* Hunter::VariantOf(int32_t index) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return nullptr;
    const Records& variants = Records::At(*args, kArgVariants);
    const uint32_t count = variants.GetCount(*args);
    if (count == 0)
        return nullptr;
    // The sign is tested before the cast, since -1 turned unsigned would be huge and pick the last
    // variant. With three variants, index 5 gives variant 2 and index -1 gives variant 0.
    const uint32_t clamped = index < 0 ? 0 : std::min(static_cast<uint32_t>(index), count - 1);
    return variants.Get(*args, clamped);
}

// A new variant clamps the fight pacing.
void Hunter::SelectVariant()
{
    // This runs every frame, so it compares record pointers first and looks up resources only when
    // the variant has changed.
    const BaseArgs* variant = VariantOf(miDifficultyIndex);
    if (variant == mpVariant)
        return;
    mpVariant = variant;
    const size_t curves[kVariantCurveCount] = {kVariantSpeedCurve, kVariantOutOfViewSpeedCurve,
                                               kVariantEngagementCurve};
    // Without a variant, or without a name in it, the handle is emptied, so no curve from the
    // former variant lives on.
    for (uint32_t i = 0; i < kVariantCurveCount; ++i) {
        const uint32_t name = variant != nullptr ? variant->ReadField<uint32_t>(curves[i], kNoName) : kNoName;
        mahVariantCurves[i] =
            name != kNoName ? GLAPIResource::FindResourceFromCRC(CM_RESOURCE_CURVE, name) : kNoResourceHandle;
    }
    // Reset first because the new record may be too short to hold an attack curve.
    mAttackCurve = Curve();
    // Covers has to confirm that the record reaches far enough before its bytes are read as a
    // curve.
    if (variant != nullptr && variant->Covers(kVariantAttackCurve, sizeof(GLCurveArgs))) {
        const auto* keys =
            reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(variant) + kVariantAttackCurve);
        mAttackCurve.Initialize(keys, *variant);
    }
    mfFightPacing = std::min(mfFightPacing, kfMaxPacingOnVariantChange);
}

uint32_t Hunter::VariantField(size_t offset, uint32_t fallback) const
{
    // Before SelectVariant has first run there is no stored variant, so the record is looked up
    // directly.
    const BaseArgs* variant = mpVariant != nullptr ? mpVariant : VariantOf(miDifficultyIndex);
    return variant != nullptr ? variant->ReadField<uint32_t>(offset, fallback) : fallback;
}

void Hunter::PlayAnimation(uint32_t resourceName, uint32_t flags, float blend, uint32_t transition)
{
    if (resourceName == kNoName)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, resourceName);
    if (resource == kNoResourceHandle)
        return;
    AnimTreeHelper tree(AnimTreeHelper::kOwnTree, kSelf);
    // A cue that is already playing on the layer is left to run on; otherwise a repeated call
    // would start it again from the beginning.
    if (tree.GetPlaying(kAnimLayer) == resource)
        return;
    tree.Play(kAnimLayer, resource, flags, static_cast<uint8_t>(transition), blend, kPlayStart, kPlaySpeed, kPlayWeight,
              kPlayLastWord);
}

// An argument that is not set reads as kNoName, which PlayAnimation ignores.
void Hunter::PlayArgAnimation(size_t offset)
{
    PlayAnimation(Arg(offset), kPlayFlagsAtOnce, kBlendTime, kTransitionBlend);
}

void Hunter::ReleaseCameraFocus()
{
    if (smhCameraFocusOnHunter == mhSelf)
        smhCameraFocusOnHunter = kNoGameObjHandle;
}

void Hunter::SetBodyPartsActive(bool on)
{
    // Parts whose object was not found are skipped.
    for (const HunterBodyPart& part : maBodyParts) {
        if (part.GetObject() != kNoGameObjHandle)
            GLAPIGameObj::Activate(part.GetObject(), nullptr, on ? GLAPIGameObj::kActivateOn : kActivateOff);
    }
}

void Hunter::SetWebRushPointsActive(bool on)
{
    for (uint32_t i = 0; i < muiWebRushPointCount; ++i)
        SetWebRushPointActive(mahWebRushPoints[i], on);
}

void Hunter::SetWebRushPointActive(GameObjHandle point, bool on)
{
    GLAPIGameObj::Activate(point, nullptr, on ? GLAPIGameObj::kActivateOn : kActivateOff);
}

void Hunter::PlayBaseAnimation()
{
    PlayAnimation(Arg(kArgBaseAnim), kPlayFlagsAtOnce, kBlendNone, kTransitionAtOnce);
}

// --- Messages and actions -------------------------------------------------------------

uint32_t Hunter::HandleMessage(uint32_t id, void* data)
{
    // The ignored ids are answered before anything else, so neither the relay nor BaseLogic gets
    // to see them.
    if (IsIn(id, kIgnoredMessages, std::size(kIgnoredMessages)))
        return 1;
    switch (id) {
    case GOGameObj::kMsgRedirected:
        return HandleRedirected(data);
    case GOTimer::kMsgTimerFired:
        // Other timers are accepted as handled but change nothing.
        if (data != nullptr && static_cast<const GOTimer::Message*>(data)->id == kTimerUnavailable)
            muiHunterFlags &= ~kFlagUnavailable;
        return 1;
    case kMsgPhysicContact:
        if (data != nullptr) {
            // The message's side tells which of the pair the hunter is.
            auto& update = *static_cast<PSRedirector_Update_MsgData*>(data);
            const GameObjHandle other =
                update.side == PSRedirector_Update_MsgData::kSideA ? update.ownerB : update.ownerA;
            // The contact gets a result only when there is another object on its far side.
            if (other != kNoGameObjHandle)
                update.result = 1;
        }
        return 1;
    case kMsgPassToModules:
        return 2;
    case kMsgByteQuery:
        Answer<uint8_t>(data, 0);
        return 1;
    case kMsgSightHeight:
        Answer(data, kfSightHeight);
        return 1;
    case kMsgStartStagedEvent: {
        // A message without data starts the first event.
        uint32_t index = 0;
        if (data != nullptr)
            std::memcpy(&index, data, sizeof(index));
        StartStagedEvent(index);
        return 1;
    }
    case kMsgShockWaveEnded:
        muiHunterFlags |= kFlagShockWaveEnded;
        return 1;
    case kMsgSet40:
        muiHunterFlags |= kFlag40;
        return 1;
    case kMsgGetReward:
        Answer(data, RewardId());
        return 1;
    case kMsgFireActions:
        FireList(kArgMessageActions);
        return 1;
    case kMsgSetUp:
        Setup(static_cast<const HunterInfo*>(data));
        return 1;
    case kMsgActivate:
        Activate();
        return 1;
    case kMsgDeactivate:
        Deactivate();
        return 1;
    case kMsgUpdateAfterPhysic:
        UpdateAfterPhysic();
        return 1;
    case kMsgCameraStaging:
        StagedEventCamera();
        return 1;
    case HitData::kMsgHit:
        if (data != nullptr)
            HandleHit(*static_cast<const HitData*>(data));
        return 1;
    case kMsgProjImpact:
        HandleProjNotifyObjImpact(data);
        return 1;
    // The second half of HandleProjNotifyObjImpact, which posts the filled record to the hunter
    // itself; the effect is spawned when that message arrives.
    case kMsgSpawnImpact:
        if (data != nullptr)
            VFXUtil::SpawnObject(*static_cast<const SpawnObjectParams*>(data), mhSelf);
        return 1;
    default:
        break;
    }
    // The data is cast before it is known to be an action context, so HandleRelay must not touch
    // it for ids it does not own. A result of 0 passes the original message on to BaseLogic.
    const uint32_t relayed = HandleRelay(id, static_cast<const ActionContext*>(data));
    return relayed != 0 ? relayed : BaseLogic::HandleMessage(id, data);
}

// Unwraps a message that arrived through another object: the inner id and payload are answered
// here, with replies written to the payload rather than to the outer record. Some answers differ
// from the direct ones, such as the sight height.
uint32_t Hunter::HandleRedirected(void* data)
{
    if (data == nullptr)
        return 1;
    const auto* redirected = static_cast<const GOGameObj::RedirectedMessage*>(data);
    void* payload = redirected->payload;
    switch (redirected->id) {
    case kMsgAimPoint:
        // An aim query without a helper to fill in is reported as unhandled.
        if (payload == nullptr)
            return 0;
        static_cast<PositionHelper*>(payload)->Init(redirected->handle, PositionHelper::kuiNoBone, nullptr,
                                                    kAimOffsetType, nullptr);
        return 1;
    case kMsgByteQuery:
        Answer<uint8_t>(payload, 0);
        return 1;
    case kMsgPriority:
        Answer(payload, kAnswerPriority);
        return 1;
    case kMsgRedirected16:
        return 1;
    case kMsgSightHeight:
        Answer(payload, kAnswerRedirectedSight);
        return 1;
    case kMsgProjImpact:
        HandleProjNotifyObjImpact(payload);
        return 1;
    case HitData::kMsgHit:
        if (payload != nullptr)
            HandleHit(*static_cast<const HitData*>(payload));
        return 1;
    default:
        // The other ids are treated as if they had been sent straight to the hunter; if the inner
        // message is itself redirected, it is unwrapped again.
        return HandleMessage(redirected->id, payload);
    }
}

// The control's level actions, relayed with their context; 0 for any other
// message.
uint32_t Hunter::HandleRelay(uint32_t id, const ActionContext* context)
{
    // A parameter that is not there reads as 0, which the flag messages below take as switching
    // off.
    const auto field = [context](size_t offset) { return TriggerHelper::ActionField(context, offset, 0); };
    switch (id) {
    case kMsgWebRushPhase:
        muiHunterFlags =
            field(kRelayFirst) != 0 ? (muiHunterFlags | kFlagWebRushPhase) : (muiHunterFlags & ~kFlagWebRushPhase);
        return 1;
    case kMsgControlOnHunter: {
        const uint32_t bits = kFlagControlOnHunter | kFlagVNWebRushMe;
        muiHunterFlags = field(kRelayFirst) != 0 ? (muiHunterFlags | bits) : (muiHunterFlags & ~bits);
        return 1;
    }
    case kMsgPointPlacement: {
        const bool a = field(kRelayFirst) != 0;
        const bool b = field(kRelaySecond) != 0;
        // All three flags are cleared first, so the last placement message decides, even over a
        // kFlagVNWebRushMe set by kMsgControlOnHunter. If a and b are both set, the result is own
        // frame and facing away; a alone gives own frame and kFlagVNWebRushMe; b alone gives
        // facing away; neither gives none.
        muiHunterFlags &= ~(kFlagPointsOwnFrame | kFlagPointsFacingAway | kFlagVNWebRushMe);
        muiHunterFlags |=
            (a ? kFlagPointsOwnFrame : 0) | (b ? kFlagPointsFacingAway : 0) | (a && !b ? kFlagVNWebRushMe : 0);
        return 1;
    }
    case kMsgExactStreets:
        muiHunterFlags |= kFlagExactStreets;
        return 1;
    case kMsgHideBodyParts:
        HideBodyParts(context);
        return 1;
    case kMsgPlayAnim:
        PlayRelayAnimation(context);
        return 1;
    case kMsgDifficulty:
        SetDifficulty(context);
        return 1;
    case kMsgWebRushHit:
        CountWebRushHit();
        return 1;
    default:
        return 0;
    }
}

// A projectile struck the hunter or one of its body parts: the impact
// effect goes where it struck, facing along the contact normal.
void Hunter::HandleProjNotifyObjImpact(const void* collision)
{
    // Without an effect there is nothing to show, so the contact is not examined at all.
    if (collision == nullptr || mhImpactEffect == kNoGameObjHandle)
        return;
    const auto& contact = *static_cast<const PhysicPrimCollision_MsgData*>(collision);
    const GameObjHandle struck = contact.otherObject;
    // Contacts whose struck object is neither the hunter nor one of its parts are ignored.
    if (struck != mhSelf && !IsBodyPartObject(struck))
        return;
    SpawnObjectParams spawn;
    spawn.mhTemplate = mhImpactEffect;
    spawn.mhParent = struck;
    // The bone comes from the primitive that was struck on that same object, so parent and bone
    // belong together.
    spawn.muiBone = gpAPIPhysic->ColPrimGetParentBoneID(struck, nullptr, contact.otherPrimitive);
    spawn.mPosition = BXVector3(contact.pointOnOther);
    const BXVector3 normal(contact.normal);
    // The cross product of world up and the normal gives a side axis, but it vanishes for a
    // vertical normal, and the X axis then stands in. For normal (0, 1, 0) the side becomes (0, 0,
    // 1) and the up vector (1, 0, 0), still at right angles to the normal.
    BXVector3 side = BXVector3(0.0f, 1.0f, 0.0f) ^ normal;
    if (side.SquaredLength() == 0.0f)
        side = BXVector3(1.0f, 0.0f, 0.0f) ^ normal;
    side.TryNormalize();
    spawn.mAt = normal;
    spawn.mUp = normal ^ side;
    gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawnImpact, &spawn, sizeof(spawn), ENGINE_STATE_CURRENT_PHASE);
}

// The relay names source objects in a block array of {u32 name hash}.
void Hunter::HideBodyParts(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return;
    const BaseArgs& action = *context->mpAction;
    const Records& names = Records::At(action, kRelayFirst);
    const uint32_t count = names.GetCount(action, kNameRecordSize);
    // Each part with an object is checked against every listed name. Names that match no part have
    // no effect, and parts that are not listed keep their state.
    for (const HunterBodyPart& bodyPart : maBodyParts) {
        const GameObjHandle part = bodyPart.GetObject();
        if (part == kNoGameObjHandle)
            continue;
        const uint32_t name = GLAPIGameObj::GetGameObjCRC(part, nullptr);
        for (uint32_t i = 0; i < count; ++i) {
            if (names.Get(i)->ReadField<uint32_t>(BaseArgs::kHeaderSize, kNoName) == name)
                GLAPIGameObj::Activate(part, nullptr, kActivateOff);
        }
    }
}

void Hunter::PlayRelayAnimation(const ActionContext* context)
{
    const uint32_t resourceName = TriggerHelper::ActionField(context, kRelayFirst, kNoName);
    const uint32_t layer = TriggerHelper::ActionField(context, kRelaySecond, kAnimLayer);
    const ResourceHandle resource = GLAPIResource::FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, resourceName);
    // Covers both a missing name and a name without a resource; either way the current animation
    // goes on.
    if (resourceName == kNoName || resource == kNoResourceHandle)
        return;
    AnimTreeHelper tree(AnimTreeHelper::kOwnTree, kSelf);
    // Unlike PlayAnimation, this does not check what is playing, so the same cue sent twice is
    // played again. It also takes its layer from the action, with kAnimLayer as the fallback.
    tree.Play(layer, resource, kPlayFlagsRelay, kTransitionBlend, kBlendTime, kPlayStart, kPlaySpeed, kPlayWeight,
              kPlayLastWord);
}

// The three values interpolated by the difficulty factor, rounded.
void Hunter::SetDifficulty(const ActionContext* context)
{
    const auto value = [context](size_t offset) {
        // The word is read as signed before it becomes a float; otherwise -1 would turn into more
        // than four billion.
        return static_cast<float>(static_cast<int32_t>(TriggerHelper::ActionField(context, offset, 0)));
    };
    const float a = value(kRelayFirst);
    const float b = value(kRelaySecond);
    const float c = value(kRelayThird);
    const float d = DDT::smfDDTValue;
    // Two straight lines that meet at b when the factor is 0.5. With values 0, 2 and 6, a factor
    // of 0.25 gives 1 and a factor of 0.75 gives 4.
    const float blended = d <= 0.5f ? a + (b - a) * 2.0f * d : b + (c - b) * 2.0f * (d - 0.5f);
    miDifficultyIndex = RoundHalfAway(blended);
    // Applied at once rather than on the next frame, so VariantField already reads the new record.
    // An index outside the list is clamped by VariantOf.
    SelectVariant();
}

uint32_t Hunter::HandleAction(const ActionContext* context)
{
    // These actions are reported as handled without doing anything here, and BaseLogic does not
    // get them.
    if (IsIn(TriggerHelper::ActionId(context), kControlActions, std::size(kControlActions)))
        return 1;
    return BaseLogic::HandleAction(context);
}

// --- Small helpers ---------------------------------------------------------------------

uint32_t Hunter::RewardId() const
{
    return (muiHunterFlags & kFlagRewardSelector) != 0 ? kRewardWithSelector : kRewardDefault;
}

void Hunter::FireList(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

void Hunter::FireStateActions(uint32_t state, size_t which) const
{
    // The state number indexes kArgStateBlocks directly, so it must be below STATE_COUNT.
    BU_ASSERT(state < STATE_COUNT, "hunter state past the table");
    const BaseArgs* args = GetArgs();
    // Some states may have no action block; for them the enter and exit calls do nothing.
    if (args == nullptr || kArgStateBlocks[state] == kNoStateBlock)
        return;
    const BaseArgs* block = TriggerHelper::SubRecord(args, kArgStateBlocks[state], 0);
    if (block != nullptr)
        TriggerHelper::Fire(args, block, which);
}

void Hunter::NotifyControl(uint32_t id) const
{
    // A hunter without a control object runs on without reporting.
    if (mhControl != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhControl, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void Hunter::NotifyBusy(uint8_t busy) const
{
    if (mhControl != kNoGameObjHandle)
        gpAPILogic->PostMessage(mhControl, nullptr, kMsgBusy, &busy, sizeof(busy), ENGINE_STATE_CURRENT_PHASE);
}

// Missing arguments and missing fields both read as kNoName, so callers need just one test for
// "not set".
uint32_t Hunter::Arg(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, kNoName) : kNoName;
}
