/*
 * Runs a mini boss whose phase slot alternates between melee and hiding on one shared timer, while
 * messages, actions and animation events change its flags, physics and life from outside. Both
 * states first run a threshold check on the current life, which raises attack flags in the combat
 * bank that animation events later lower. The leap messages read and write counters held here, and
 * the end of a web rush clears three of them, deals the rush damage and restores the physics. Init
 * reads the parameter block that the timers, thresholds and damage depend on, and the destructor
 * puts back the shared tap zone that Init widened.
 */
#include "Gamelogic/BossesEnemy/Stingtail/Stingtail.h"

#include <cmath>

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/StingtailLeapSequence.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BossesEnemy/Skink/CreatureBossUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraManagerPOI.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateStingtail(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Stingtail>(args, first, second);
}

namespace {
// Compared with a length, not a squared length. Anything shorter counts as having no direction,
// which avoids dividing by nearly zero.
constexpr float kfMinAxisLength = 0.000001f;
constexpr float kfCentre = 0.5f;

// The data of a message must point to a writable int32_t. On null nothing is written, yet the
// callers still report the message as handled.
void Answer(void* data, int32_t value)
{
    if (data != nullptr)
        *static_cast<int32_t*>(data) = value;
}

// The reverse of Answer: a null pointer leaves the old value in place.
void Store(const void* data, int32_t& value)
{
    if (data != nullptr)
        value = *static_cast<const int32_t*>(data);
}

// An axis of (0, 0, 2) has length 2 and is scaled by 0.5 to (0, 0, 1). A zero axis yields the same
// +Z, so the result has unit length either way.
BXVector3 Normalised(const BXVector3& axis)
{
    const float length = std::sqrt(axis.SquaredLength());
    return length < kfMinAxisLength ? BXVector3(0.0f, 0.0f, 1.0f) : axis * (1.0f / length);
}

BXVector3 PosOf(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return BXVector3(pos);
}
} // namespace

// Bases are built before members, so BaseMiniBoss receives a reference to a navigation module that
// does not exist yet and must not use it during its own construction. The module in turn can take
// mPathfinding and mAvoidance because the base is complete by then.
Stingtail::Stingtail(const BaseArgs* args)
    : BaseMiniBoss(args, mStingNavigation, STATE_COUNT, kSlotCount), mStingNavigation(mPathfinding, mAvoidance),
      mTree(*this)
{
    // Each state has only a step and an enter function, so what one state sets up is undone on
    // entering the other: EnterHiding drops the web-shot target that EnterMelee registered.
    SetStateFn(STATE_MELEE, static_cast<StepFn>(&Stingtail::UpdateMelee),
               static_cast<TransitionFn>(&Stingtail::EnterMelee), nullptr, nullptr, nullptr, nullptr, kNoState);
    SetStateFn(STATE_HIDING, static_cast<StepFn>(&Stingtail::UpdateHiding),
               static_cast<TransitionFn>(&Stingtail::EnterHiding), nullptr, nullptr, nullptr, nullptr, kNoState);
    // Melee is requested before Init has read the parameters. If EnterMelee ran that early, Param
    // would give 0 and the phase timer would start expired.
    SetNextState(STATE_MELEE, kSlotPhase);
    mbWebShotHitsEnabled = 0;
}

Stingtail::~Stingtail()
{
    ManagerMessaging::SendOrPost(CameraManager::smhMyHandle, CameraManagerPOI::kMsgUnregister, &mhSelf, sizeof(mhSelf),
                                 false);
    // The zone values are static and outlive this object, so they must be put back here or the
    // full-screen zone would remain after it is gone.
    WebRushGhostManager::smuiMinTapGhostPriority = 0;
    // The width is the height divided by the aspect ratio. With a ratio of 2 it is 0.1 / 2 = 0.05,
    // and x runs from 0.475 to 0.525 around the centre.
    const float width = kfDefaultZoneSize / WebRushGhostManager::smfCamAspectRatio;
    const float minX = kfCentre - width * 0.5f;
    const float maxX = kfCentre + width * 0.5f;
    WebRushGhostManager::smfCenterTapZoneWidth = width;
    WebRushGhostManager::smfCenterTapZoneHeight = kfDefaultZoneSize;
    WebRushGhostManager::smfCenterTapZoneMinX = minX;
    WebRushGhostManager::smfCenterTapZoneMaxX = maxX;
    WebRushGhostManager::smfCenterTapZoneMinY = kfDefaultZoneMinY;
    WebRushGhostManager::smfCenterTapZoneMaxY = kfDefaultZoneMaxY;
    // Init changes only the tap zone; the centre zone is set here too, so both end with the same
    // bounds.
    WebRushGhostManager::smfCenterZoneWidth = width;
    WebRushGhostManager::smfCenterZoneHeight = kfDefaultZoneSize;
    WebRushGhostManager::smfCenterZoneMinX = minX;
    WebRushGhostManager::smfCenterZoneMaxX = maxX;
    WebRushGhostManager::smfCenterZoneMinY = kfDefaultZoneMinY;
    WebRushGhostManager::smfCenterZoneMaxY = kfDefaultZoneMaxY;
}

// --- Life -------------------------------------------------------------------------------------

void Stingtail::Init()
{
    BaseMiniBoss::Init();
    const auto* held = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, 0));
    // The pointer refers to data inside the parameter block and is not owned. It stays null when
    // there is no block, which is why later readers test it.
    if (held != nullptr && held->GetData() != nullptr)
        mpStingParams = held->GetData();
    FindHidingZone();
    SetForceDontSync(true);
    if (mpStingParams != nullptr)
        mhWebRushObject = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_BASE, mpStingParams->ReadField<uint32_t>(kParamsWebRushObject, kNoName));
    // Only an object that was really found is registered; otherwise the handle keeps its empty
    // value.
    if (mhWebRushObject != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(PlayerData::smhWebRushManager, nullptr, WebRushGhostManager::kMsgRegisterDynamic,
                                &mhWebRushObject, sizeof(mhWebRushObject), ENGINE_STATE_CURRENT_PHASE);
    WebRushGhostManager::smuiMinTapGhostPriority = kTapPriority;
    // Size and bounds are stored separately and have to agree: a width of 1.0 goes with x from 0.0
    // to 1.0, and the same holds for y.
    WebRushGhostManager::smfCenterTapZoneWidth = 1.0f;
    WebRushGhostManager::smfCenterTapZoneHeight = 1.0f;
    WebRushGhostManager::smfCenterTapZoneMinX = 0.0f;
    WebRushGhostManager::smfCenterTapZoneMaxX = 1.0f;
    WebRushGhostManager::smfCenterTapZoneMinY = 0.0f;
    WebRushGhostManager::smfCenterTapZoneMaxY = 1.0f;
    // Starts as complete; EnterHiding clears it and the hide animation event sets it again.
    mCombatBank.mbSpecialEvadeComplete = 1;
}

// Goes from the combat zone named in the arguments to its parameter block, and from there to the
// name of the hiding zone object. If a step fails the handle stays empty, and hiding then ends on
// its timer alone.
void Stingtail::FindHidingZone()
{
    const uint32_t name = GetArgs()->ReadField<uint32_t>(kArgCombatZone, kNoName);
    if (name == kNoName || gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, 0) : nullptr;
    if (block == nullptr || block->GetData() == nullptr)
        return;
    const uint32_t zone = block->GetData()->ReadField<uint32_t>(kZoneBlockName, kNoName);
    if (zone != kNoName)
        mhHidingZone = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, zone);
}

void Stingtail::PostInit()
{
    BaseMiniBoss::PostInit();
    if (gpAPI3dObj == nullptr)
        return;
    // Stops the material's animation at the start, so that it stands still until PlayPhaseEffect
    // plays it.
    const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, kPhaseMaterial);
    if (material != GLAPI3dObj::kNoIndex)
        gpAPI3dObj->MaterialAnimStop(kSelf, nullptr, material);
}

// Falls back to 0 without a parameter block. A phase time of 0 never counts down, so the boss then
// stays in melee.
float Stingtail::Param(uint32_t offset) const
{
    return mpStingParams != nullptr ? mpStingParams->ReadField<float>(offset, 0.0f) : 0.0f;
}

// The parameter is an opt-out: a nonzero value means no target, and a missing block counts as a
// target.
bool Stingtail::IsWebShotTarget() const
{
    return mpStingParams == nullptr || mpStingParams->ReadField<uint32_t>(kParamsNoWebShotTarget, 0) == 0;
}

// --- Messages ---------------------------------------------------------------------------------

uint32_t Stingtail::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPromptRefused:
        // This answer is a single byte, unlike the leap answers below, which write a whole
        // int32_t.
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    case BaseEnemyCombatSync::kMsgSyncRequest:
        // Only the accepted sync type reaches the base class. Other types are reported as handled,
        // so the request ends here without a sync.
        if (CreatureBossUtil::SyncType(data) != CreatureBossUtil::kSyncTypeAccepted)
            return 1;
        return BaseMiniBoss::HandleMessage(id, data);
    case StingtailLeapSequence::kMsgPhysicsOn:
        ActivatePhysics();
        return 1;
    case StingtailLeapSequence::kMsgPhysicsOff:
        DeactivatePhysics();
        return 1;
    case StingtailLeapSequence::kMsgPerchAt:
        PlacePerch(data);
        return 1;
    case StingtailLeapSequence::kMsgPerchOff:
        GLAPIGameObj::Activate(mhWebRushObject, nullptr, 0);
        return 1;
    case StingtailLeapSequence::kMsgGetLeapCount:
        Answer(data, miLeapCount);
        return 1;
    case StingtailLeapSequence::kMsgSetLeapCount:
        Store(data, miLeapCount);
        return 1;
    case StingtailLeapSequence::kMsgAddLeap:
        // The count is not compared with miLeapLimit here; both numbers are merely kept and handed
        // out on request.
        ++miLeapCount;
        return 1;
    case StingtailLeapSequence::kMsgGetLeapLimit:
        Answer(data, miLeapLimit);
        return 1;
    case StingtailLeapSequence::kMsgSetLeapLimit:
        Store(data, miLeapLimit);
        return 1;
    case StingtailLeapSequence::kMsgGetStartState:
        Answer(data, miLeapResult);
        return 1;
    case StingtailLeapSequence::kMsgSegmentOver:
        // The value stored when a segment ends is the one kMsgGetStartState returns, so one
        // segment's result becomes the next one's start state.
        Store(data, miLeapResult);
        return 1;
    case StingtailLeapSequence::kMsgGetNode:
        Answer(data, miLastLeapNode);
        return 1;
    case StingtailLeapSequence::kMsgSetNode:
        Store(data, miLastLeapNode);
        return 1;
    default:
        return BaseMiniBoss::HandleMessage(id, data);
    }
}

// The leap sequence sends the perch node's up and front axes and position.
void Stingtail::PlacePerch(const void* frame)
{
    if (frame == nullptr)
        return;
    const auto& perch = *static_cast<const StingtailLeapSequence::PerchFrame*>(frame);
    // The perch's own up axis is ignored: the object stands upright and takes only its front and
    // position from the perch.
    const BUVector3 up(0.0f, 1.0f, 0.0f);
    const BUVector3 at = perch.mvAxisZ;
    const BUVector3 pos = perch.mvPosition;
    // Placed before it is activated, so that it does not become active at its previous position.
    GLAPIGameObj::SetPos(mhWebRushObject, nullptr, &up, &at, &pos);
    GLAPIGameObj::Activate(mhWebRushObject, nullptr, GLAPIGameObj::kActivateOn);
}

uint32_t Stingtail::HandleAction(const ActionContext* context)
{
    // A null context or action is mapped to kActionNothing and so ends up in the base class.
    const uint32_t action =
        context != nullptr && context->mpAction != nullptr ? context->mpAction->muiTypeId : kActionNothing;
    switch (action) {
    case kActionSwallowed:
        return 1;
    case kActionWebRushStart:
        // Held for the whole web rush and released by the matching CatchEventEnd when the rush
        // ends.
        CatchEvent(EVENT_TREE_OFF);
        return 1;
    case kActionWebRushEnd:
        // The leap progress starts over, but miLeapLimit keeps its value. Counters, damage and
        // physics are settled before the tree-off event ends.
        miLeapCount = 0;
        miLeapResult = 0;
        miLastLeapNode = 0;
        ApplyWebrushDamage();
        ActivatePhysics();
        CatchEventEnd(EVENT_TREE_OFF);
        return 1;
    default:
        return BaseMiniBoss::HandleAction(context);
    }
}

bool Stingtail::HandleAnimEvent(AnimEvent_MsgData* event)
{
    // The event is read without a test, so callers must pass a valid pointer.
    switch (event->muiId) {
    case kAnimEventNoStunGrenade:
        // UpdatePhaseChange grants this flag on crossing the second threshold; the animation takes
        // it away again.
        mCombatBank.mbCanUseStunGrenade = 0;
        return true;
    case kAnimEventBlast:
        DoAoeBlast();
        return true;
    case kAnimEventNoSpecial:
        mCombatBank.mbCanUseSpecial = 0;
        return true;
    case kAnimEventHide:
        // Hiding has begun: the evade counts as complete, while mbTryingToHide stays set until the
        // hidden event arrives.
        mCombatBank.mbSpecialEvadeComplete = 1;
        mCombatBank.mbTryingToHide = 1;
        return true;
    case kAnimEventHidden:
        mCombatBank.mbTryingToHide = 0;
        return true;
    case kAnimEventVulnerable:
        SetInvulnerable(false, false);
        return true;
    case kAnimEventInvulnerable:
        SetInvulnerable(true, false);
        return true;
    case kAnimEventPauseAndMove:
        PauseAndMoveAnim();
        return true;
    default:
        return BaseMiniBoss::HandleAnimEvent(event);
    }
}

void Stingtail::PlayAdditiveHurt(const void*)
{
    FlagAwareOfHero();
    // A running combat sync is ended before a hurt reaction is chosen.
    if (GetCurrentModule(kLayerBehavior) == &mCombatSync)
        CatchEventEnd(EVENT_COMBAT_SYNC);
    // During an attack the hurt is layered on top, so the attack goes on; otherwise the fake sync
    // hurt plays.
    if (mCombat.GetCurrentAttack() != nullptr)
        mHurt.PlayAdditiveHurt();
    else
        PlayFakeSyncHurt();
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhSelf, nullptr, kMsgReleaseMovement, nullptr);
}

void Stingtail::FillRequestedCombatData(CombatHelperData& data, bool withReset)
{
    // The base fills the data first, since the exclusions cleared below would otherwise be
    // overwritten. They are kept only in the melee phase.
    BaseMiniBoss::FillRequestedCombatData(data, withReset);
    if (GetCurrentState(kSlotPhase) == STATE_MELEE)
        return;
    data.mSyncExclusions.meKind = CombatSyncExclusions::kNone;
    data.mSyncExclusions.mpList = nullptr;
}

void Stingtail::InitBehavior()
{
    mTree.Build(*this);
}

// --- Melee and hiding -------------------------------------------------------------------------

void Stingtail::UpdatePhaseChange()
{
    // A threshold counts as crossed when the previous life was above it and the current one is at
    // or below it. With a threshold of 50, a fall from 55 to 45 triggers once; the next call
    // compares 45 with 50 and does nothing.
    const float life = mCombatBank.mfLifePercentageLeft;
    const float first = Param(kParamsFirstThreshold);
    const float second = Param(kParamsSecondThreshold);
    bool changed = false;
    if (life <= first && first < mfPreviousLife) {
        CreatureBossUtil::PostEventToSelf(EVENT_MINIBOSS_TAUNT);
        mCombatBank.mbCanUseSpecial = 1;
        CreatureBossUtil::RemoveButtonPrompt();
        changed = true;
    } else if (life <= second && second < mfPreviousLife) {
        CreatureBossUtil::PostEventToSelf(EVENT_MINIBOSS_TAUNT);
        mCombatBank.mbCanUseStunGrenade = 1;
        CreatureBossUtil::RemoveButtonPrompt();
        changed = true;
    }
    // Life that rises above a threshold and falls again repeats the taunt and the flag, but the
    // effect plays only once.
    if (changed && mbPhaseEffectPlayed == 0)
        PlayPhaseEffect();
    // Must be updated on each call, or the same crossing would trigger again every frame.
    mfPreviousLife = life;
}

void Stingtail::PlayPhaseEffect()
{
    // Set before the lookups, so a missing material is not searched for again.
    mbPhaseEffectPlayed = 1;
    if (gpAPI3dObj == nullptr)
        return;
    const uint32_t material = gpAPI3dObj->FindMaterialIndexFromCRC(kSelf, nullptr, kPhaseMaterial);
    if (material == GLAPI3dObj::kNoIndex)
        return;
    const MaterialAnimHandle anim =
        gpAPI3dObj->FindMaterialAnimHandleFromCRC(kSelf, nullptr, material, kPhaseMaterialAnim);
    gpAPI3dObj->MaterialAnimPlay(kSelf, nullptr, material, anim, 0, kNoGameObjHandle, nullptr);
}

void Stingtail::EnterMelee(uint32_t)
{
    mfPhaseTimer = Param(kParamsMeleeTime);
    if (IsWebShotTarget())
        WebshotTargetModule::RegisterTarget(mhSelf);
}

// Once it dies the cycle stops: a dead Stingtail neither hides nor comes
// back as a web-shot target.
bool Stingtail::IsBeaten() const
{
    // Judged by the event in progress, not by the remaining life.
    return muiCurrentEvent == EVENT_DEATH;
}

// Melee lasts until its timer runs out, and only once the life is at or
// below the second threshold.
void Stingtail::UpdateMelee(float dt)
{
    // Runs before the early return, so the stored previous life stays current while the timer
    // stands still.
    UpdatePhaseChange();
    // Above the threshold the timer is frozen, so the full melee time still lies ahead when life
    // first drops that low. The last test prevents repeated requests: 0.01 minus a step of 0.016
    // gives -0.006 and one state change, and later calls return here.
    if (IsBeaten() || mCombatBank.mfLifePercentageLeft > Param(kParamsSecondThreshold) || mfPhaseTimer <= 0.0f)
        return;
    mfPhaseTimer -= dt;
    if (mfPhaseTimer <= 0.0f)
        SetNextState(STATE_HIDING, kSlotPhase);
}

void Stingtail::EnterHiding(uint32_t)
{
    if (IsWebShotTarget())
        WebshotTargetModule::UnregisterTarget(mhSelf);
    mfPhaseTimer = Param(kParamsHidingTime);
    // Stays 0 until the hide animation event reports the evade as complete.
    mCombatBank.mbSpecialEvadeComplete = 0;
}

// Hiding ends when its timer runs out, unless the hero is still outside the
// hiding zone: then the Stingtail stays hidden for the re-check time.
void Stingtail::UpdateHiding(float dt)
{
    UpdatePhaseChange();
    if (IsBeaten() || mfPhaseTimer <= 0.0f)
        return;
    mfPhaseTimer -= dt;
    if (mfPhaseTimer > 0.0f)
        return;
    // Without a zone or the zone interface the hero's position is not tested, and hiding ends at
    // once.
    if (mhHidingZone != kNoGameObjHandle && gpAPIZone != nullptr &&
        !gpAPIZone->IsPointInZone(mhHidingZone, nullptr, PosOf(PlayerData::smPlayerInfo.mhHero))) {
        // Must be above zero, because the guard at the top stops counting at zero and the hero
        // would not be tested again. The wait may repeat any number of times.
        mfPhaseTimer = Param(kParamsHidingRecheckTime);
        return;
    }
    SetNextState(STATE_MELEE, kSlotPhase);
}

// --- Physics and hits -------------------------------------------------------------------------

void Stingtail::DeactivatePhysics()
{
    // A second call would save kScriptedContext over the real context, so the flag lets only the
    // first one through.
    if (mbPhysicsActive == 0 || gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    // Reads the current parameters first, so that the fields not changed below keep their values.
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    params.linearSleepSpeed = 0.0f;
    params.friction = 0.0f;
    params.linearDamping = 0.0f;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    // Saved before the switch, for ActivatePhysics to restore.
    muiSavedContext = gpAPIPhysic->GetContext(kSelf, nullptr);
    gpAPIPhysic->SetContext(kSelf, nullptr, kScriptedContext);
    mbPhysicsActive = 0;
}

void Stingtail::ActivatePhysics()
{
    // Does nothing while physics is already on, so a web rush that never switched it off can end
    // without harm to the context.
    if (mbPhysicsActive != 0 || gpAPIPhysic == nullptr)
        return;
    PSPhysicParams params;
    gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
    params.friction = kfActiveFriction;
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    gpAPIPhysic->SetContext(kSelf, nullptr, muiSavedContext);
    const BaseArgs* physics = mParams.Get(EnemyParamsHelper::SLOT_PHYSICS);
    if (physics != nullptr && physics->Covers(kPhysicsGravity, sizeof(float))) {
        // Read again after the context switch, so that this write changes only the gravity. The
        // block stores it as a positive number: 9.8 becomes (0, -9.8, 0).
        gpAPIPhysic->GetPhysicParams(kSelf, nullptr, params);
        params.gravity = BUVector3(0.0f, -physics->ReadField<float>(kPhysicsGravity, 0.0f), 0.0f);
        gpAPIPhysic->SetPhysicParams(kSelf, nullptr, params);
    }
    mbPhysicsActive = 1;
}

void Stingtail::ApplyWebrushDamage()
{
    const ParamDescBlocks::HitDamageArgs* block =
        mpStingParams != nullptr ? CreatureBossUtil::EmbeddedHitDamage(*mpStingParams, kParamsWebRushDamage) : nullptr;
    // Without an embedded damage block the rush costs no life.
    if (block == nullptr)
        return;
    HitDamageData damage;
    damage.FillFrom(*block);
    HitData hit;
    // Type, element, first setting and amount come from the block; the remaining fields are fixed
    // here, with the hero credited as attacker.
    hit.type = damage.type;
    hit.element = damage.element;
    hit.setting1 = damage.setting1;
    hit.setting2 = 1.0f;
    hit.setting3 = false;
    hit.damage = damage.damage;
    hit.attacker = PlayerData::smPlayerInfo.mhHero;
    hit.source = kNoGameObjHandle;
    hit.origin = PosOf(mhSelf);
    hit.direction = BXVector3(0.0f, 1.0f, 0.0f);
    mHealth.DecreaseHealth(hit);
    // Follows DecreaseHealth, so the absorption check runs on life already reduced by this hit.
    CheckDamageAbsorption(hit);
}

void Stingtail::DoAoeBlast()
{
    const ParamDescBlocks::HitDamageArgs* block =
        mpStingParams != nullptr ? CreatureBossUtil::EmbeddedHitDamage(*mpStingParams, kParamsBlast) : nullptr;
    // The blast is centred on the creature itself and is skipped when the parameters hold no block
    // for it.
    if (block != nullptr)
        CreatureBossUtil::ExecuteBlast(mhSelf, PosOf(mhSelf), *block, kBlastMask, kBlastRequestKind);
}

// Holds the pose of what plays on the main cue while the body is carried
// to just below its body point, facing back.
void Stingtail::PauseAndMoveAnim()
{
    const ResourceHandle playing = mAnimHelper.GetPlaying(kMainCue);
    // With nothing playing there is no pose to hold.
    if (playing == kNoResourceHandle)
        return;
    BUVector3 body(0.0f, 0.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    GLAPI3dObj::BoneGetWorldPos(kSelf, nullptr, mauiBones[kBoneBody], nullptr, nullptr, nullptr, &body);
    GLAPIGameObj::GetPos(mhSelf, nullptr, nullptr, nullptr, &at, nullptr);
    BXMatrix3 frame;
    frame.FromUpAndWantedAt(BXVector3(0.0f, 1.0f, 0.0f), -BXVector3(at));
    BXMatrix3 orientation;
    for (int row = 0; row < 3; ++row) {
        // Each row is brought to unit length, so the orientation carries no scale into the move.
        const BXVector3 axis = Normalised(frame.GetRow(row));
        orientation.m[row][0] = axis.x;
        orientation.m[row][1] = axis.y;
        orientation.m[row][2] = axis.z;
    }
    // A body point at height 3.0 gives a target at height 1.7.
    const BXVector3 target = BXVector3(body) - BXVector3(0.0f, kfPauseDrop, 0.0f);
    AnimCuePlayParams params;
    params.muiCue = playing;
    params.mucTransition = kPauseTransition;
    // The same resource is played over itself with a transition far longer than any fight, so the
    // pose hardly changes.
    params.mfTransitionTime = kfPauseTime;
    mAnimHelper.PlayAndMove(kMainCue, params, target, orientation, false, nullptr, 0);
}
