/*
 * Runs a gatling-gun turret as states on separate layers: main, detection, aim and shoot. Init
 * reads the level arguments and the model's parameter block; PostInit posts a message to the
 * turret itself, whose handler restores the saved state and enables or disables it. Enabling plays
 * the deploy cue, and its end report starts detection and patrol. Web-shot hits make the turret
 * track and shoot, and enough of them stun it until the count has decayed. Stun, takedown and
 * disabling clear the other layers. Destruction is a flag that locks the turret out of further
 * enabling.
 */
#include "Gamelogic/BaseEnemies/NPC/Turret/TurretGatlingGun.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Resources/SubModelInfo.h"
#include "Gamelogic/BaseGameplay/Debris/ChunkHelper.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateTurretGatlingGun(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<TurretGatlingGun>(args, first, second);
}

namespace {

// Collision set up of the turret's own primitives.
constexpr unsigned int kTurretEnvCollisionFlags = 0x1003;
constexpr unsigned int kTurretObjCollisionFlags = 0x28316;
constexpr unsigned int kTurretPrimFlags = 0x11;
// Deploy and stow play with the end report and a start given as a ratio.
constexpr uint32_t kTurretDeployPlayFlags = AnimCueParams::kStartRatio | AnimCueParams::kNotifyEnd;
constexpr float kTurretCueFromStart = 0.0f;
constexpr float kTurretCueFromEnd = 1.0f;
constexpr float kTurretDegreesToHalfRadians = 0.0087266462f;
// An up axis this close to straight down makes a ceiling turret.
constexpr float kfUpCosAngleCeilingLimit = 0.5f;
constexpr uint32_t kTurretTakedownCapacity = 5;
constexpr unsigned int kTurretPrimCacheKind = 4;
constexpr unsigned int kTurretPrimCacheAllFaces = 0xFFFFFFFFu;
constexpr float kfTurretDebrisStrength = 5.0f;
// A sub-model flagged so names the geometry of the destroyed turret.
constexpr uint32_t kTurretDestroyedSubModelFlag = 0x1;
constexpr uint32_t kTurretHitDecayTimerValue = 0;
constexpr uint32_t kTurretSavedActive = 1;
constexpr uint32_t kTurretSavedDestroyed = 1;
constexpr uint32_t kTurretUpgradeWebRush = 2;
constexpr uint32_t kTurretUpgradeTakedown = 7;
constexpr uint32_t kTurretNoState = BaseObject::kNoState;

} // namespace

TurretGatlingGun::TurretGatlingGun(const BaseArgs* args)
    : BaseLogic(STATE_COUNT, args, LAYER_COUNT), mAnimTree(0, kSelf)
{
    // Filled before Init, so the destructor can walk both arrays even for a turret that was never
    // set up.
    for (GameObjHandle& bullet : mahAimedBullets)
        bullet = kNoGameObjHandle;
    for (GameObjHandle& bullet : mahSprayBullets)
        bullet = kNoGameObjHandle;
    RegisterStates();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupTurret);
}

// Active, stunned and takedown name STATE_ENABLED as their parent, so the turret stays enabled,
// with its deployed flag, while it moves among them; EnableTurret relies on this after a stun. The
// lambdas cast the handlers to the base's function types.
void TurretGatlingGun::RegisterStates()
{
    using Self = TurretGatlingGun;
    const uint32_t none = BaseObjectStateEntry::kNoParent;
    auto enter = [](void (Self::*fn)(uint32_t)) { return static_cast<TransitionFn>(fn); };
    auto update = [](void (Self::*fn)(float)) { return static_cast<StepFn>(fn); };
    SetStateFn(STATE_ENABLED, nullptr, enter(&Self::EnterEnabled), enter(&Self::ExitEnabled), nullptr, nullptr, nullptr,
               none);
    SetStateFn(STATE_ACTIVE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, STATE_ENABLED);
    SetStateFn(STATE_STUNNED, nullptr, enter(&Self::EnterStunned), enter(&Self::ExitStunned), nullptr, nullptr, nullptr,
               STATE_ENABLED);
    SetStateFn(STATE_WEBRUSH_TAKEDOWN, nullptr, enter(&Self::EnterWebRushTakedown), nullptr, nullptr, nullptr, nullptr,
               STATE_ENABLED);
    SetStateFn(STATE_DISABLED, nullptr, enter(&Self::EnterDisabled), nullptr, nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_DETECTION_VIEW_CONE, update(&Self::UpdateDetectionViewCone), enter(&Self::EnterDetectionViewCone),
               enter(&Self::ExitDetectionViewCone), nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_PATROL_SPLINE, update(&Self::UpdatePatrolSpline), enter(&Self::EnterPatrolSpline),
               enter(&Self::ExitPatrolSpline), nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_TRACK_TARGET, update(&Self::UpdateTrackTarget), enter(&Self::EnterTrackTarget), nullptr, nullptr,
               nullptr, nullptr, none);
    SetStateFn(STATE_SEARCH_TARGET, update(&Self::UpdateSearchTarget), enter(&Self::EnterSearchTarget),
               enter(&Self::ExitSearchTarget), nullptr, nullptr, nullptr, none);
    SetStateFn(STATE_SHOOT_GATLING_GUN, update(&Self::UpdateShootGatlingGun), enter(&Self::EnterShootGatlingGun),
               enter(&Self::ExitShootGatlingGun), nullptr, nullptr, nullptr, none);
}

TurretGatlingGun::~TurretGatlingGun()
{
    RegisterCrawl(false);
    // A turret that goes while enabled leaves no stale web-shot target.
    if (mhSelf != kNoGameObjHandle)
        WebshotTargetModule::UnregisterTarget(mhSelf);
    // The arrays hold plain handles, so the copies made at init have to be killed here or they
    // would stay behind.
    for (GameObjHandle bullet : mahAimedBullets)
        if (bullet != kNoGameObjHandle)
            GLAPIGameObj::Kill(bullet, nullptr);
    for (GameObjHandle bullet : mahSprayBullets)
        if (bullet != kNoGameObjHandle)
            GLAPIGameObj::Kill(bullet, nullptr);
}

void TurretGatlingGun::Init()
{
    BaseLogic::Init();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    InitParams();
    if (gpAPIPhysic == nullptr)
        return;
    const unsigned int count = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        gpAPIPhysic->ColPrimCollisionFlagsEnvAdd(kSelf, nullptr, i, kTurretEnvCollisionFlags);
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, i, kTurretObjCollisionFlags);
        gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, i, kTurretPrimFlags);
    }
}

// Without an argument record every value reads as 0, so the turret starts disabled, without range
// or patrol speed.
void TurretGatlingGun::InitParams()
{
    const BaseArgs* args = GetArgs();
    const auto argWord = [args](size_t offset) { return args != nullptr ? args->ReadField<uint32_t>(offset, 0) : 0u; };
    const auto argFloat = [args](size_t offset) {
        return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
    };
    SetTurretFlag(kFlagStartEnabled, argWord(kArgStartEnabled) != 0);
    mhPatrolSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, args != nullptr ? argWord(kArgPatrolSpline)
                                                                                      : TriggerHelper::kNoName);
    const bool circular = mhPatrolSpline != kNoGameObjHandle && gpAPIBSpline != nullptr &&
                          gpAPIBSpline->GetCircular(mhPatrolSpline, nullptr);
    SetTurretFlag(kFlagSplineCircular, circular);
    // A patrol without a duration stands still rather than dividing by zero.
    const float duration = argFloat(kArgPatrolDuration);
    mfPatrolRate = duration > 0.0f ? 1.0f / duration : 0.0f;
    SetTurretFlag(kFlagPatrolForward, true);
    mfPatrolParameter = 0.0f;
    mfNodeWait = 0.0f;
    muiPatrolNode = 0;
    mfRange = argFloat(kArgRange);
    mfViewConeDegrees = argFloat(kArgViewCone);
    // The constant is pi / 360, so it halves the angle as it converts: a full cone of 90 degrees
    // is stored as cos 45, about 0.707.
    mfViewConeCos = std::cos(mfViewConeDegrees * kTurretDegreesToHalfRadians);
    InitModelParams();
}

// Without the model's block the turret kills itself and mpParams stays null; the parameter readers
// and PostInit test for that.
void TurretGatlingGun::InitModelParams()
{
    mpParams = GameplayObjHelper::FindModelBlock(kParamsTypeId);
    if (mpParams == nullptr) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    const BaseArgs& block = *mpParams;
    // The bones come first, since the rest poses read below use them.
    mucYawBone = FindBone(block.ReadField<uint32_t>(kParamYawBone, TriggerHelper::kNoName));
    mucPitchBone = FindBone(block.ReadField<uint32_t>(kParamPitchBone, TriggerHelper::kNoName));
    if (gpAPI3dObj != nullptr) {
        BXVector3 right, up, at;
        // The rest orientation of both joints is kept as right, up and at rows, read before any
        // aiming turns them.
        gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, mucYawBone, &right, &up, &at, nullptr);
        mYawRestRows.SetRow(BXMatrix3::kRightRow, right);
        mYawRestRows.SetRow(BXMatrix3::kUpRow, up);
        mYawRestRows.SetRow(BXMatrix3::kAtRow, at);
        gpAPI3dObj->BoneGetLocalPos(kSelf, nullptr, mucPitchBone, &right, &up, &at, nullptr);
        mPitchRestRows.SetRow(BXMatrix3::kRightRow, right);
        mPitchRestRows.SetRow(BXMatrix3::kUpRow, up);
        mPitchRestRows.SetRow(BXMatrix3::kAtRow, at);
    }
    const auto& muzzles = GameplayObjHelper::ValuesAt(block, kParamMuzzles);
    const unsigned muzzleCount = muzzles.GetCount(block);
    for (uint32_t i = 0; i < kMuzzleCount; ++i) {
        // Data with fewer muzzles than kMuzzleCount leaves the rest as kNoBone, so no entry is
        // read past the list.
        maucMuzzleBones[i] = i < muzzleCount ? FindBone(muzzles.Get(i)) : kNoBone;
    }
    muiNextAimedBullet = 0;
    muiNextSprayBullet = 0;
    MakeBulletCopies(block.ReadField<uint32_t>(kParamAimedBullet, TriggerHelper::kNoName), mahAimedBullets,
                     kAimedBulletCount, mfAimedMuzzleOffset);
    MakeBulletCopies(block.ReadField<uint32_t>(kParamSprayBullet, TriggerHelper::kNoName), mahSprayBullets,
                     kSprayBulletCount, mfSprayMuzzleOffset);
    InitEye();
    muiDeployCue = ParamCue(kParamDeployCue);
    muiStowCue = ParamCue(kParamStowCue);
    muiSpinUpCue = ParamCue(kParamSpinUpCue);
    muiLoopCue = ParamCue(kParamLoopCue);
    muiSpinDownCue = ParamCue(kParamSpinDownCue);
    muiHitDecayTimer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kTurretHitDecayTimerValue);
    const int32_t hits = block.ReadField<int32_t>(kParamHitsToStun, 0);
    // Each expiry takes one hit off in OnHitDecay, so a full count decays in the stun recovery
    // time: 6 over 3 hits gives an interval of 2. The test also keeps the division away from zero.
    if (hits > 0)
        GLAPIGameObj::TimerSetInterval(muiHitDecayTimer, ParamFloat(kParamStunRecovery) / static_cast<float>(hits));
}

// Fills the whole array even if the template is missing: CopyOf then returns no handle and the
// offset comes out as 0.
void TurretGatlingGun::MakeBulletCopies(uint32_t templateName, GameObjHandle* copies, uint32_t count,
                                        float& muzzleOffset)
{
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, templateName);
    for (uint32_t i = 0; i < count; ++i) {
        copies[i] = CopyOf(source);
        if (copies[i] != kNoGameObjHandle && gpAPILogic != nullptr)
            gpAPILogic->SendMessage(copies[i], nullptr, kMsgBulletReady, nullptr);
    }
    BUVector3 dimensions(0.0f, 0.0f, 0.0f);
    if (source != kNoGameObjHandle && gpAPIPhysic != nullptr)
        gpAPIPhysic->ColPrimGetDim(source, nullptr, 0, dimensions);
    // Measured from the template's first primitive: x 0.1 and y 0.4 give 0.6.
    muzzleOffset = dimensions.y + 2.0f * dimensions.x;
}

void TurretGatlingGun::InitEye()
{
    const BaseArgs* eye = TriggerHelper::SubRecord(mpParams, kParamEye, 0);
    // Without an eye record the turret looks from itself, with no bone and no offset.
    if (eye == nullptr) {
        mEye.Init(kSelf, PositionHelper::kuiNoBone, nullptr, Enums::POSITIONOFFSET_WORLD, nullptr);
        return;
    }
    const BXVector3 offset(eye->ReadField<float>(kEyeOffset, 0.0f), eye->ReadField<float>(kEyeOffset + 4, 0.0f),
                           eye->ReadField<float>(kEyeOffset + 8, 0.0f));
    const uint32_t boneName = eye->ReadField<uint32_t>(kEyeBone, TriggerHelper::kNoName);
    const unsigned int bone = boneName == TriggerHelper::kNoName ? PositionHelper::kuiNoBone : FindBone(boneName);
    const auto type = static_cast<Enums::PositionOffsetType_e>(eye->ReadField<uint32_t>(kEyeOffsetType, 0));
    mEye.Init(GLAPIGameObj::GetGameObj(kSelf, nullptr), bone, &offset, type, nullptr);
}

// The setup is skipped for a turret that killed itself for lack of parameters. The first enable or
// disable is left to the posted message, so it comes after the takedown object and the lasers are
// set up.
void TurretGatlingGun::PostInit()
{
    if (mpParams != nullptr) {
        RegisterCrawl(true);
        InitWebRushObject();
        InitDetectionLasers();
        GameplayObjHelper::PostToSelf(kMsgPostInit);
    }
    ApplyRespawnDeactivation();
}

void TurretGatlingGun::ApplyRespawnDeactivation()
{
    // Applies only after a respawn, and only to a turret whose logic distance is above the limit
    // constant; that distance then becomes the clip distance.
    if (GameManager::smuiSpawnStatus != GameManager::SPAWNSTATUS_RESPAWNED || gpAPIGameObj == nullptr)
        return;
    GODeactivableDistances distances{0.0f, 0.0f};
    gpAPIGameObj->GetAutoDeactivationDistances(kSelf, nullptr, distances);
    if (distances.logic <= GameplayObjHelper::kfUnlimitedDeactivation || gpAPI3dObj == nullptr)
        return;
    distances.logic = gpAPI3dObj->GetClipDistance(kSelf, nullptr);
    gpAPIGameObj->AutoDeactivationAddDeactivableObjects(kSelf, nullptr, distances);
}

// Needs a takedown record for the turret's mounting and kills the turret without one; a missing
// template just leaves it without a takedown object.
void TurretGatlingGun::InitWebRushObject()
{
    BXVector3 up(0.0f, 1.0f, 0.0f);
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->GetPos(kSelf, nullptr, nullptr, &up, nullptr, nullptr);
    // The y of the up axis tells how the turret is mounted: -1 gives 1 > 0.5 and the ceiling
    // record; 1 on a floor or 0 on a wall gives the floor record.
    const bool ceiling = -up.y > kfUpCosAngleCeilingLimit;
    const BaseArgs* record =
        TriggerHelper::SubRecord(mpParams, ceiling ? kParamTakedownCeiling : kParamTakedownFloor, 0);
    if (record == nullptr) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_BASE, record->ReadField<uint32_t>(kTakedownTemplate, TriggerHelper::kNoName));
    mhTakedownObject = CopyOf(source);
    if (mhTakedownObject == kNoGameObjHandle)
        return;
    GLAPIGameObj::AddChild(kSelf, nullptr, mhTakedownObject, nullptr);
    // The record's last word travels as it stands in the data.
    WebRushObjectAndAnim entry;
    entry.mhObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    entry.mhAnim = GameplayObjHelper::FindResource(CM_RESOURCE_ANIMATION_CUE,
                                                   record->ReadField<uint32_t>(kTakedownCue, TriggerHelper::kNoName));
    entry.muiCue = record->ReadField<uint32_t>(kTakedownValue, 0);
    // Points at the local entry, so the message has to be sent, not posted: the entry is gone when
    // this method returns.
    WebRushScripted::AddObjectAnims_MsgData add{kTurretTakedownCapacity, 1, &entry};
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhTakedownObject, nullptr, WebRushScripted::kMsgAddObjectAnims, &add);
}

void TurretGatlingGun::RegisterCrawl(bool on)
{
    // The handle kept at Init: the destructor runs outside the object's
    // own logic call.
    const GameObjHandle self = mhSelf;
    // The flag makes repeated calls do nothing: the cache is told only when the state changes, so
    // registrations and removals stay paired.
    if (on && !HasTurretFlag(kFlagInCrawlCache)) {
        BU_ASSERT(self != kNoGameObjHandle, "crawl registration before Init kept the handle");
        SphereMoveOnCol::smObjPrimCache.Register(self, kTurretPrimCacheKind, kTurretPrimCacheAllFaces);
    } else if (!on && HasTurretFlag(kFlagInCrawlCache)) {
        SphereMoveOnCol::smObjPrimCache.Unregister(self);
    }
    SetTurretFlag(kFlagInCrawlCache, on);
}

// Checked by enabling and disabling alike, so neither can interrupt a takedown or bring back a
// destroyed turret.
bool TurretGatlingGun::IsLockedOut() const
{
    return HasTurretFlag(kFlagDestroyed) || NextState(LAYER_MAIN) == STATE_WEBRUSH_TAKEDOWN;
}

void TurretGatlingGun::EnableTurret(bool animate)
{
    if (IsLockedOut())
        return;
    SetTurretFlag(kFlagDeployAnimated, animate);
    // Separates a stunned turret from a disabled one. The disabled one enters the enabled state
    // and waits for the end of the deploy cue; the stunned one is still deployed and no cue end
    // will come, so its detection and patrol start here.
    if (HasTurretFlag(kFlagDeployed)) {
        SetNextState(STATE_DETECTION_VIEW_CONE, LAYER_DETECTION);
        SetNextState(STATE_PATROL_SPLINE, LAYER_AIM);
    }
    SetNextState(STATE_ACTIVE, LAYER_MAIN);
}

// Reads the two words in the order Save writes them: active, then destroyed. With no saved data
// the flag from the level arguments stands.
void TurretGatlingGun::GetSavedInfo()
{
    const uint8_t* saved = TriggerHelper::GetCommitted(kSaveSize);
    if (saved == nullptr)
        return;
    SetTurretFlag(kFlagStartEnabled, TriggerHelper::ReadU32(saved) != 0);
    SetTurretFlag(kFlagDestroyed, TriggerHelper::ReadU32(saved + sizeof(uint32_t)) != 0);
}

void TurretGatlingGun::Save()
{
    uint8_t* memory = TriggerHelper::GetMemory(kSaveSize);
    if (memory == nullptr)
        return;
    // A running detection layer counts as active, and GetSavedInfo reads that word back as the
    // start-enabled flag.
    TriggerHelper::WriteU32(memory, NextState(LAYER_DETECTION) != kTurretNoState ? kTurretSavedActive : 0);
    TriggerHelper::WriteU32(memory + sizeof(uint32_t), HasTurretFlag(kFlagDestroyed) ? kTurretSavedDestroyed : 0);
}

uint32_t TurretGatlingGun::HandleAction(const ActionContext* context)
{
    const uint32_t animate = TriggerHelper::ActionField(context, kActionAnimateField, 0);
    switch (TriggerHelper::ActionId(context)) {
    case kActionEnable:
        EnableTurret(animate != 0);
        return 1;
    case kActionDisable:
        // A locked-out turret ignores the action but still reports it as handled.
        if (IsLockedOut())
            return 1;
        SetTurretFlag(kFlagStowAnimated, animate != 0);
        SetTurretFlag(kFlagPatrolAimLocked, false);
        SetNextState(STATE_DISABLED, LAYER_MAIN);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t TurretGatlingGun::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd:
        if (data != nullptr)
            HandleAnimEnd(*static_cast<AnimCueEnd_MsgData*>(data));
        return 1;
    case kMsgTimer:
        OnHitDecay(data);
        return 1;
    case kMsgAnimEvent: {
        const auto* event = static_cast<const AnimEvent_MsgData*>(data);
        // Posted for a flush phase instead of exploding here, so the geometry is not swapped
        // inside the animation event.
        if (event != nullptr && event->muiId == kEventExplode && gpAPILogic != nullptr)
            gpAPILogic->PostMessage(kSelf, nullptr, kMsgExplode, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_1);
        return 1;
    }
    case kMsgCrawl:
        if (data != nullptr)
            RegisterCrawl(*static_cast<const int8_t*>(data) != 0);
        return 1;
    case kMsgRayResult:
        OnRayResult(data);
        return 1;
    case kMsgGetAimPoint:
        if (data != nullptr)
            static_cast<PositionHelper*>(data)->Init(mEye);
        return 1;
    case kMsgGetWebshotPriority:
        if (data != nullptr)
            *static_cast<int32_t*>(data) = NextState(LAYER_MAIN) == STATE_STUNNED ? kPriorityStunned : kPriorityDefault;
        return 1;
    case kMsgSetGeometry:
        if (data != nullptr && gpAPI3dObj != nullptr)
            gpAPI3dObj->SetGeometry(kSelf, nullptr, *static_cast<const ResourceHandle*>(data));
        return 1;
    // A web-shot listing made while the logic could not touch the list
    // comes back here at the next flush.
    case WebshotTargetModule::kMsgRegisterTarget:
    case WebshotTargetModule::kMsgUnregisterTarget:
        if (data != nullptr) {
            GameObjHandle target;
            // Copied bytewise, so the message data needs no particular alignment.
            std::memcpy(&target, data, sizeof(target));
            if (id == WebshotTargetModule::kMsgRegisterTarget)
                WebshotTargetModule::RegisterTarget(target);
            else
                WebshotTargetModule::UnregisterTarget(target);
        }
        return 1;
    case kMsgPostInit:
        // The saved state comes first because it overrides the start-enabled flag. A turret saved
        // as destroyed is left as it is: EnableTurret refuses it and the other branch tests the
        // lock.
        GetSavedInfo();
        if (HasTurretFlag(kFlagStartEnabled)) {
            EnableTurret(false);
        } else if (!IsLockedOut()) {
            SetTurretFlag(kFlagStowAnimated, false);
            SetTurretFlag(kFlagPatrolAimLocked, false);
            SetNextState(STATE_DISABLED, LAYER_MAIN);
        }
        return 1;
    case kMsgPostRespawn:
        ApplyRespawnDeactivation();
        return 1;
    case kMsgCheckpointReached:
        Save();
        return 1;
    case kMsgHit:
        OnHit(data);
        return 1;
    case kMsgDestroyed:
        // Set before the actions fire, so an enable they trigger is already refused.
        SetTurretFlag(kFlagDestroyed, true);
        FireArgs(kArgOnDestroyed);
        FireParams(kParamOnDestroyed);
        return 1;
    case kMsgExplode:
        Explode();
        return 1;
    case kMsgTakedown:
        SetNextState(STATE_WEBRUSH_TAKEDOWN, LAYER_MAIN);
        return 1;
    case kMsgCanTakedown:
        if (data != nullptr) {
            const uint32_t main = NextState(LAYER_MAIN);
            bool can = false;
            // With the upgrade an active or stunned turret can be taken down at any time; without
            // it only while the shoot layer is empty, which a stun brings about by clearing the
            // layers.
            if (!HasTurretFlag(kFlagDestroyed) && (main == STATE_ACTIVE || main == STATE_STUNNED))
                can = UpgradeManager::IsUnlocked(kTurretUpgradeWebRush, kTurretUpgradeTakedown) ||
                      NextState(LAYER_SHOOT) == kTurretNoState;
            *static_cast<uint8_t*>(data) = can ? 1 : 0;
        }
        return 1;
    case kMsgGetTakedownObject:
        if (data != nullptr)
            *static_cast<GameObjHandle*>(data) = mhTakedownObject;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void TurretGatlingGun::HandleAnimEnd(AnimCueEnd_MsgData& end)
{
    // A cue missing from the data is stored as kNoResourceHandle, so without this test an empty
    // report could match it and mark the turret deployed.
    if (end.muiCue == kNoResourceHandle)
        return;
    if (end.muiCue == muiDeployCue) {
        // From here on the turret reacts to web-shot hits, and detection and patrol begin.
        SetTurretFlag(kFlagDeployed, true);
        SetNextState(STATE_DETECTION_VIEW_CONE, LAYER_DETECTION);
        SetNextState(STATE_PATROL_SPLINE, LAYER_AIM);
        FireParams(kParamOnDeployEnd);
    } else if (end.muiCue == muiSpinUpCue) {
        // Answered through the message itself: the loop cue follows the spin-up.
        end.muiNextCue = muiLoopCue;
        SetTurretFlag(kFlagSpunUp, true);
        if (mucLaserMode == LASER_FOCUSED)
            mfLaserRatio = 1.0f;
        FireParams(kParamOnSpinUpEnd1);
        FireParams(kParamOnSpinUpEnd2);
    } else if (end.muiCue == muiSpinDownCue) {
        if (mucLaserMode == LASER_SPREAD)
            mfLaserRatio = 1.0f;
        FireParams(kParamOnSpinDownEnd);
    } else if (end.muiCue == muiStowCue) {
        FireParams(kParamOnStowEnd);
    }
}

// Counts web-shot hits on a deployed turret; other kinds of hit and hits during deployment are
// ignored.
void TurretGatlingGun::OnHit(const void* data)
{
    if (data == nullptr || mpParams == nullptr || !HasTurretFlag(kFlagDeployed))
        return;
    if (static_cast<const HitData*>(data)->type != kWebShotHitType)
        return;
    ++muiHitCount;
    // Each counted hit restarts the decay interval, so the count falls only after a pause in hits.
    GLAPIGameObj::TimerReset(muiHitDecayTimer);
    GLAPIGameObj::TimerStart(muiHitDecayTimer);
    const int32_t hitsToStun = mpParams->ReadField<int32_t>(kParamHitsToStun, 0);
    if (hitsToStun > 0 && muiHitCount >= static_cast<uint32_t>(hitsToStun)) {
        // Held at the limit, so further hits on a stunned turret cannot stretch the recovery
        // beyond a full count: with a limit of 3, a fourth hit makes 4 and is cut back to 3.
        muiHitCount = static_cast<uint32_t>(hitsToStun);
        SetNextState(STATE_STUNNED, LAYER_MAIN);
        return;
    }
    ReactToHero();
}

// Works only in the active state, so a stunned turret is not put back to shooting. Each call
// refills the lose-sight timer, but the spotted actions fire only when tracking starts, not when
// it is already under way.
void TurretGatlingGun::ReactToHero()
{
    if (NextState(LAYER_MAIN) != STATE_ACTIVE)
        return;
    mfLoseSightTimer = ParamFloat(kParamLoseSightTime);
    if (NextState(LAYER_AIM) != STATE_TRACK_TARGET) {
        SetNextState(STATE_TRACK_TARGET, LAYER_AIM);
        FireArgs(kArgOnSpotted);
        FireParams(kParamOnSpotted);
    }
    SetNextState(STATE_SHOOT_GATLING_GUN, LAYER_SHOOT);
}

// Takes one hit off per interval and restarts the timer while hits remain: from 3, two expiries
// restart it and the third reaches 0. That last one ends a stun through EnableTurret, which
// restarts detection and patrol at once because the turret is still deployed.
void TurretGatlingGun::OnHitDecay(void* data)
{
    auto* timer = static_cast<GOTimer::Message*>(data);
    if (timer == nullptr || timer->handle != muiHitDecayTimer)
        return;
    if (muiHitCount > 0) {
        --muiHitCount;
        if (muiHitCount > 0) {
            GLAPIGameObj::TimerReset(muiHitDecayTimer);
            GLAPIGameObj::TimerStart(muiHitDecayTimer);
            return;
        }
    }
    if (NextState(LAYER_MAIN) == STATE_STUNNED)
        EnableTurret(false);
    timer->reply = 1;
}

void TurretGatlingGun::Explode()
{
    if (gpAPI3dObj == nullptr)
        return;
    // The debris is made from the intact geometry, so this has to come before the swap below.
    const ResourceHandle geometry = gpAPI3dObj->GeometryGet(kSelf, nullptr);
    ChunkHelper::CreateSubModelChunk(nullptr, kfTurretDebrisStrength,
                                     gpAPI3dObj->GetObjectLightGridEnable(kSelf, nullptr), nullptr, geometry);
    // The first flagged sub-model names the replacement. If none is flagged, the empty handle is
    // what gets set.
    ResourceHandle destroyed = kNoResourceHandle;
    const uint32_t count = gpAPI3dObj->GetNbSubModel(geometry);
    for (uint32_t i = 0; i < count; ++i) {
        SubModelInfo info;
        if (!gpAPI3dObj->GetSubModelInfo(geometry, i, info) || (info.muiWord & kTurretDestroyedSubModelFlag) == 0)
            continue;
        destroyed = GameplayObjHelper::FindResource(CM_RESOURCE_GEOMETRY, info.muiGeometryCRC);
        break;
    }
    gpAPI3dObj->SetGeometry(kSelf, nullptr, destroyed);
}

// Stops detection, aim and shooting but leaves the main layer alone, since the callers are enter
// functions of main-layer states.
void TurretGatlingGun::ClearLayers()
{
    SetNextState(kTurretNoState, LAYER_DETECTION);
    SetNextState(kTurretNoState, LAYER_AIM);
    SetNextState(kTurretNoState, LAYER_SHOOT);
}

void TurretGatlingGun::EnterEnabled(uint32_t)
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupCanBeHit);
    WebshotTargetModule::RegisterTarget(GLAPIGameObj::GetGameObj(kSelf, nullptr));
    // Played from its end when no animation is wanted: the turret takes the deployed pose at once,
    // and the end report is still asked for, which HandleAnimEnd needs to set the deployed flag.
    PlayCue(muiDeployCue, kTurretDeployPlayFlags,
            HasTurretFlag(kFlagDeployAnimated) ? kTurretCueFromStart : kTurretCueFromEnd, 1.0f);
    FireParams(kParamOnEnabled);
}

// Reverses EnterEnabled. Clearing the deployed flag makes the next enable wait for the deploy cue
// again.
void TurretGatlingGun::ExitEnabled(uint32_t)
{
    GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kGroupCanBeHit);
    WebshotTargetModule::UnregisterTarget(GLAPIGameObj::GetGameObj(kSelf, nullptr));
    SetTurretFlag(kFlagDeployed, false);
}

// The other layers are cleared before the stow cue plays; without animation the cue starts at its
// end, as the deploy cue does.
void TurretGatlingGun::EnterDisabled(uint32_t)
{
    ClearLayers();
    PlayCue(muiStowCue, kTurretDeployPlayFlags,
            HasTurretFlag(kFlagStowAnimated) ? kTurretCueFromStart : kTurretCueFromEnd, 1.0f);
    FireParams(kParamOnDisabled);
}

// The stun has no timer of its own: it lasts until OnHitDecay has brought the hit count down to
// zero.
void TurretGatlingGun::EnterStunned(uint32_t)
{
    ClearLayers();
    FireParams(kParamOnStunStart);
}

void TurretGatlingGun::ExitStunned(uint32_t)
{
    FireParams(kParamOnStunEnd);
}

void TurretGatlingGun::EnterWebRushTakedown(uint32_t)
{
    ClearLayers();
}

// start is a ratio when flags hold kStartRatio, as for deploy and stow: 0 is the beginning, 1 the
// end.
void TurretGatlingGun::PlayCue(ResourceHandle cue, uint32_t flags, float start, float speed)
{
    if (gpAPIAnimation == nullptr)
        return;
    AnimCuePlayParams params;
    params.muiFlags = flags;
    params.muiCue = cue;
    params.mfStartTime = start;
    params.mfSpeed = speed;
    params.mfWeight = 1.0f;
    mAnimTree.Play(kCue, params);
}

void TurretGatlingGun::FireParams(size_t offset) const
{
    if (mpParams != nullptr)
        TriggerHelper::Fire(mpParams, offset);
}

void TurretGatlingGun::FireArgs(size_t offset) const
{
    if (GetArgs() != nullptr)
        TriggerHelper::Fire(GetArgs(), offset);
}

float TurretGatlingGun::ParamFloat(size_t offset) const
{
    return mpParams != nullptr ? mpParams->ReadField<float>(offset, 0.0f) : 0.0f;
}

ResourceHandle TurretGatlingGun::ParamCue(size_t offset) const
{
    if (mpParams == nullptr)
        return kNoResourceHandle;
    return GameplayObjHelper::FindResource(CM_RESOURCE_ANIMATION_CUE,
                                           mpParams->ReadField<uint32_t>(offset, TriggerHelper::kNoName));
}

uint8_t TurretGatlingGun::FindBone(uint32_t name)
{
    if (gpAPI3dObj == nullptr)
        return kNoBone;
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, name);
    // Narrowed only below kNoBone, so a large index cannot wrap into a real bone: 0x105 cut to 8
    // bits would be 5.
    return bone < kNoBone ? static_cast<uint8_t>(bone) : kNoBone;
}

// Passes a missing source on as a missing copy, so callers need to test just the result.
GameObjHandle TurretGatlingGun::CopyOf(GameObjHandle source)
{
    if (source == kNoGameObjHandle || gpAPIGameObj == nullptr)
        return kNoGameObjHandle;
    return gpAPIGameObj->Copy(source, nullptr, nullptr, 0);
}

// The operands widen to int, hence the casts back to 16 bits; the other flags are kept.
void TurretGatlingGun::SetTurretFlag(uint16_t flag, bool on)
{
    if (on)
        muiTurretFlags = static_cast<uint16_t>(muiTurretFlags | flag);
    else
        muiTurretFlags = static_cast<uint16_t>(muiTurretFlags & ~flag);
}

uint8_t TurretGatlingGun::GetMuzzleBone(uint32_t i) const
{
    // The index is checked by an assert alone, so callers must keep it below kMuzzleCount; the
    // entry itself may be kNoBone.
    BU_ASSERT(i < kMuzzleCount, "muzzle index past the two muzzles");
    return maucMuzzleBones[i];
}

GameObjHandle TurretGatlingGun::GetAimedBullet(uint32_t i) const
{
    // The entry holds no handle when the template was missing or could not be copied.
    BU_ASSERT(i < kAimedBulletCount, "aimed bullet index past the copies");
    return mahAimedBullets[i];
}

GameObjHandle TurretGatlingGun::GetSprayBullet(uint32_t i) const
{
    BU_ASSERT(i < kSprayBulletCount, "spray bullet index past the copies");
    return mahSprayBullets[i];
}

const TurretGatlingGun::TurretGatlingGunLaserData& TurretGatlingGun::GetLaser(uint32_t i) const
{
    // Checked against the number of lasers made, not the size of the array, so the limit can
    // differ from turret to turret.
    BU_ASSERT(i < muiLaserCount, "laser index past the lasers made");
    return maLasers[i];
}
