/*
 * Runs a hazard that hurts whatever touches its physics body or stands in its zone, cycling
 * through anticipation, enabled and disabled phases, with a stuck phase reached through hits.
 * Contacts or zone tests fill the victim table maCollidables, ApplyEffect announces a new victim
 * to DoTManager, and the removal methods withdraw it. While the object is on, UpdateOn marks the
 * entries unconfirmed, contacts clear the mark and PostUpdateOn drops the rest. Init must bind the
 * emitter lists and the damage block before the first phase is entered, because the phases use
 * both.
 */
#include "Gamelogic/BaseGameplay/Objects/DamageObject.h"

#include <cfloat>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/MsgTimeDelayTypes.h"
#include "Engine/GameObj/GOTimer.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Physic/PSContactPoint_Info.h"
#include "Engine/Physic/PSModuleTypes.h"
#include "Engine/Physic/PSPhysicParams.h"
#include "Engine/Physic/PSRedirector_Update_MsgData.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/DoTManager.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/FX/FXEmitter.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Common/Util/VFXUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Hero bones tested against a zone after the hero's position.
constexpr uint32_t kDamageObjHeroBones[] = {1, 2};
// The redirector's parameter record.
struct DamageObjRedirectorParams {
    uint32_t tag;
    uint32_t size;
    uint32_t value;
};
// Payload of the emitter kill: let the particles finish.
struct DamageObjEmitterKill {
    uint32_t mode = 0;
    uint32_t target = 0xFFFFFFFFu;
    uint32_t spare0 = 0;
    uint32_t spare1 = 0;
};
constexpr uint32_t kDamageObjSpawnBone = 0;
constexpr float kfDamageObjHelperOffsetY = 0.5f;
constexpr float kfDamageObjQuarter = 0.25f;
constexpr float kfDamageObjHalf = 0.5f;
constexpr float kfDamageObjThreeQuarters = 0.75f;

BUVector3 DamageObjPos(GameObjHandle object)
{
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

// Without the zone interface every point counts as outside, so a zone then finds no new victims
// and confirms none.
bool DamageObjInZone(const BUVector3& point)
{
    return gpAPIZone != nullptr && gpAPIZone->IsPointInZone(kSelf, nullptr, point);
}

} // namespace

BaseObject* GLInstanciateDamageObject(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DamageObject>(args, first, second);
}

DamageObject::DamageObject(const BaseArgs* args) : BaseLogic(STATE_COUNT, args, SLOT_COUNT)
{
    // StartEmitters treats a slot equal to kNoGameObjHandle as free and StopEmitters skips it, so
    // the storage has to start out that way.
    for (auto& list : maEffectHandles)
        for (GameObjHandle& handle : list)
            handle = kNoGameObjHandle;
    // A 3D object counts only if it has physics. Whatever matches neither case gets no kind here,
    // and PostInit kills an object whose kind is KIND_UNSUPPORTED.
    const GameObjectTypes_e type = GLAPIGameObj::GetType(kSelf, nullptr);
    if (type == GAMEOBJ_3DOBJ && GLAPIGameObj::HasPhysic(kSelf, nullptr))
        mucKind = KIND_PHYSIC;
    else if (type == GAMEOBJ_ZONE)
        mucKind = KIND_ZONE;
    GLAPIGameObj::SetGroupId(kSelf, nullptr, kGroupId);
    using Self = DamageObject;
    constexpr uint32_t kNoParent = BaseObjectStateEntry::kNoParent;
    // ON and OFF are parents of the phases below. Anticipation and both enabled phases sit under
    // ON and share UpdateOn, while disabled and stuck sit under OFF, where no victims are checked.
    SetStateFn(STATE_ON, nullptr, nullptr, nullptr, nullptr, static_cast<StepFn>(&Self::UpdateOn), nullptr, kNoParent);
    SetStateFn(STATE_OFF, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNoParent);
    SetStateFn(STATE_DISABLED, static_cast<StepFn>(&Self::UpdateDisabled),
               static_cast<TransitionFn>(&Self::EnterDisabled), static_cast<TransitionFn>(&Self::ExitDisabled), nullptr,
               nullptr, nullptr, STATE_OFF);
    SetStateFn(STATE_ANTICIPATION, static_cast<StepFn>(&Self::UpdateAnticipation),
               static_cast<TransitionFn>(&Self::EnterAnticipation), static_cast<TransitionFn>(&Self::ExitAnticipation),
               nullptr, nullptr, nullptr, STATE_ON);
    SetStateFn(STATE_ENABLED_ZONE, static_cast<StepFn>(&Self::UpdateEnabledZone),
               static_cast<TransitionFn>(&Self::EnterEnabledZone), static_cast<TransitionFn>(&Self::ExitEnabledZone),
               nullptr, nullptr, nullptr, STATE_ON);
    SetStateFn(STATE_ENABLED_PHYSIC, static_cast<StepFn>(&Self::UpdateEnabledPhysic),
               static_cast<TransitionFn>(&Self::EnterEnabledPhysic),
               static_cast<TransitionFn>(&Self::ExitEnabledPhysic), nullptr, nullptr, nullptr, STATE_ON);
    SetStateFn(STATE_STUCK, static_cast<StepFn>(&Self::UpdateStuck), static_cast<TransitionFn>(&Self::EnterStuck),
               static_cast<TransitionFn>(&Self::ExitStuck), nullptr, nullptr, nullptr, STATE_OFF);
}

// Withdraws what other systems hold for this object: the footprint, the timer and the effects on
// victims. ClearAllEffect is needed here because effects are requested with FLT_MAX as their
// remaining time, so this class ends them by message and not by a time limit.
DamageObject::~DamageObject()
{
    if (mbFootprintRegistered)
        PathfindingConflictManager::UnregisterObject(mFootprint);
    if (muiHitWindowTimer != kNoTimer)
        GLAPIGameObj::TimerKill(muiHitWindowTimer);
    ClearAllEffect();
}

// The fallback also serves an object that has no argument block at all, so callers need no null
// test of their own.
uint32_t DamageObject::ArgU32(size_t offset, uint32_t fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

float DamageObject::ArgF32(size_t offset, float fallback) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, fallback) : fallback;
}

// A negative time stands for a phase without end. FLT_MAX minus a frame's dt rounds back to
// FLT_MAX, so the countdown never reaches zero. A setting of 2 stays 2 seconds, and a setting of 0
// ends the phase at its first update.
float DamageObject::PhaseTime(size_t offset) const
{
    const float time = ArgF32(offset, 0.0f);
    return time < 0.0f ? FLT_MAX : time;
}

void DamageObject::Fire(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

// Prepares everything the phases read later. The order matters little within it, but PostInit
// requests the first phase and so has to come afterwards.
void DamageObject::Init()
{
    BaseLogic::Init();
    InitPhysic();
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    constexpr size_t kListOffsets[EMITTER_LIST_COUNT] = {kAnticipationEmittersOffset, kEnabledEmittersOffset,
                                                         kDisabledEmittersOffset, kHeroContactEmittersOffset};
    // Pairs each list's handle storage with the place of its names in the arguments. The order of
    // kListOffsets must match the EMITTERS_ constants, which index both arrays.
    for (uint32_t list = 0; list < EMITTER_LIST_COUNT; ++list)
        maEmitterLists[list] = {maEffectHandles[list], kListOffsets[list]};
    muiTargetPriority =
        ArgU32(kTargetPrioritySettingOffset, 0) == kHighPrioritySetting ? kHighTargetPriority : kLowTargetPriority;
    const uint32_t spline = ArgU32(kSplineOffset, GameplayObjHelper::kNoName);
    if (spline != GameplayObjHelper::kNoName) {
        mhSpline = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_SPLINE, spline);
        float travelTime = ArgF32(kTravelTimeOffset, 0.0f);
        // The division below needs a positive time: zero would divide by zero and a negative one
        // would turn the direction of travel around.
        if (travelTime <= 0.0f)
            travelTime = kfDefaultTravelTime;
        // A spline that cannot be found has length 0, which gives speed 0. With a length of 12 and
        // a travel time of 4 the speed is 3 units per second.
        const float length =
            mhSpline != kNoGameObjHandle && gpAPIBSpline != nullptr ? gpAPIBSpline->GetLength(mhSpline, nullptr) : 0.0f;
        mfTravelSpeed = length / travelTime;
        // The pause timer starts full because UpdateMovement refills it only when a pause has run
        // out.
        mfEndPauseTimer = ArgF32(kEndPauseTimeOffset, 0.0f);
    }
    // The damage block has two sources. A named resource takes precedence, and if it cannot be
    // found the block stays null; the link inside the arguments is tried only when no resource is
    // named.
    const uint32_t resource = ArgU32(kDamageResourceOffset, GameplayObjHelper::kNoName);
    if (resource != GameplayObjHelper::kNoName) {
        const ResourceHandle found = GameplayObjHelper::FindResource(CM_RESOURCE_PARAM_BLOCK, resource);
        const GLParamBlock* block =
            found != kNoResourceHandle && gpAPIResource != nullptr ? gpAPIResource->GetParamBlock(found, 0) : nullptr;
        mpDamageBlock = block != nullptr ? block->GetData() : nullptr;
    } else if (GetArgs() != nullptr && GetArgs()->Covers(kDamageOffset, sizeof(GLArgPtr<BaseArgs>))) {
        // The link lies inside the argument block at a byte offset. Covers has just confirmed that
        // the block is long enough to hold it, and Get resolves it relative to that same block.
        const auto* link =
            reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(GetArgs()) + kDamageOffset);
        mpDamageBlock = link->Get(*GetArgs());
    }
    // The engine answers 0 when it has no timer left.
    const unsigned int timer = GLAPIGameObj::TimerCreate(kSelf, nullptr, kHitWindowTimerId);
    // The interval is the time in which hits add up. HandleHit starts the timer on the first hit,
    // and its expiry sets the count back to zero.
    if (timer != 0) {
        muiHitWindowTimer = timer;
        GLAPIGameObj::TimerSetInterval(muiHitWindowTimer, ArgF32(kHitWindowOffset, 0.0f));
    }
    mReminderPrompt.RegisterOwner(this, nullptr, kSelf);
    mReminderPrompt.Init({kReminderText, kReminderSecondText, kfReminderDistanceSq});
}

// Sets up the collision primitives and the redirector whose updates arrive as kMsgPhysicUpdate.
// Zones skip all of this because they find their victims by testing points.
void DamageObject::InitPhysic()
{
    if (mucKind != KIND_PHYSIC || gpAPIPhysic == nullptr)
        return;
    const unsigned int prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
    const uint32_t webTarget = ArgU32(kWebTargetPrimOffset, GameplayObjHelper::kNoName);
    if (webTarget != GameplayObjHelper::kNoName) {
        const unsigned int prim = gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, webTarget);
        // An index at or past the primitive count means the name was not found. The object then
        // simply works without this primitive.
        if (prim < prims) {
            muiWebTargetPrim = prim;
            // The web target collides from the start. ExitEnabledPhysic takes the collide flag
            // from the damage primitive alone, so a separate web target keeps it through the
            // disabled and stuck phases.
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kPrimFlagCollide);
            gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, prim, kObjColWebTarget);
        }
    }
    const unsigned int damage =
        gpAPIPhysic->ColPrimFindIndexFromCRC(kSelf, nullptr, ArgU32(kDamagePrimNameOffset, GameplayObjHelper::kNoName));
    // A body without its damage primitive has nothing to hurt with, so it is killed. The return
    // leaves muiDamagePrim unassigned, and later uses compare it with kNoPrim before touching a
    // primitive.
    if (damage >= prims) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    muiDamagePrim = damage;
    // The damage flag is always set and the settings add to it. An option of 0 together with a
    // nonzero solid setting gives kObjColDamage, kObjColNoOption and kObjColSolid combined.
    uint32_t flags = kObjColDamage;
    if (ArgU32(kDamagePrimOptionOffset, 0) == 0)
        flags |= kObjColNoOption;
    if (ArgU32(kSolidOffset, 0) != 0)
        flags |= kObjColSolid;
    gpAPIPhysic->ColPrimCollisionFlagsObjAdd(kSelf, nullptr, damage, flags);
    gpAPIPhysic->ColPrimDisableCollisionFlagsAdd(kSelf, nullptr, damage, kDisableColFlags);
    const unsigned int module = gpAPIPhysic->ModuleCreate(kSelf, nullptr, PSMODULE_REDIRECTOR);
    // EnterEnabledPhysic gives the object this same context value and ExitEnabledPhysic replaces
    // it with kRedirectorStopped, so the two places have to agree on the constant.
    gpAPIPhysic->ModuleSetContext(module, kRedirectorContext);
    const DamageObjRedirectorParams params{kRedirectorParamTag, sizeof(DamageObjRedirectorParams),
                                           kRedirectorParamValue};
    gpAPIPhysic->ModuleSetParams(module, &params);
    PSPhysicParams physic;
    // Gravity is zeroed so that the body stays where it is placed; UpdateMovement sets its
    // position directly.
    physic.gravity = BUVector3(0.0f, 0.0f, 0.0f);
    gpAPIPhysic->SetPhysicParams(kSelf, nullptr, physic);
    gpAPIPhysic->SetMass(kSelf, nullptr, kfMass);
}

// The reminder is tied to one particular damage resource and to objects with a web target. Callers
// pass true when they want to show it, which also asks the object's own setting, and false when
// they take it away, so that removal does not depend on that setting.
bool DamageObject::ReminderAllowed(bool showSetting) const
{
    return HasWebTarget() && ArgU32(kDamageResourceOffset, GameplayObjHelper::kNoName) == kReminderDamageResource &&
           (!showSetting || ArgU32(kShowReminderOffset, 0) != 0);
}

void DamageObject::PostInit()
{
    // An unsupported object leaves before any state, message or reminder is set up for it.
    if (mucKind == KIND_UNSUPPORTED) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    const uint8_t* saved = TriggerHelper::GetCommitted(kSaveRecordSize);
    if (GLAPIGameObj::GetType(kSelf, nullptr) == GAMEOBJ_3DOBJ)
        GameplayObjHelper::ApplyAutoDeactivationFix();
    // A committed save record wins over the start setting. Its first word tells whether the object
    // was on, its second whether it was held disabled. Phases are not restored exactly: an object
    // saved while enabled or stuck begins again at anticipation.
    if (saved != nullptr) {
        if (TriggerHelper::ReadU32(saved) != 0) {
            SetNextState(STATE_ANTICIPATION, SLOT_STATES);
        } else {
            SetNextState(STATE_DISABLED, SLOT_STATES);
            // EnterDisabled reads this flag to choose between a timed and an endless phase, so it
            // has to be set before the requested transition runs.
            mbHeldDisabled = TriggerHelper::ReadU32(saved + sizeof(uint32_t)) != 0;
        }
    } else if (ArgU32(kStartEnabledOffset, 0) != 0) {
        SetNextState(STATE_ANTICIPATION, SLOT_STATES);
    } else {
        SetNextState(STATE_DISABLED, SLOT_STATES);
        // An object that does not start enabled waits for the switch-on action and not for its
        // disabled time.
        mbHeldDisabled = true;
    }
    // The footprint is registered from a message the object posts to itself, not directly from
    // here.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostDelayedMessage(kSelf, nullptr, kMsgPathfindingFootprint, nullptr, 0, 0,
                                       MSG_TIME_DELAY_FRAMES_ONLY, 0.0f, 0);
    if (ReminderAllowed(true))
        SetNextModule(&mReminderPrompt, SLOT_REMINDER);
}

uint32_t DamageObject::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case GOTimer::kMsgTimerFired: {
        auto* timer = static_cast<GOTimer::Message*>(data);
        // Other timers belong to the base class; only the hit window is handled here.
        if (timer == nullptr || timer->handle != muiHitWindowTimer)
            return BaseLogic::HandleMessage(id, data);
        // The window has run out, so hits gathered in it no longer count towards sticking. The
        // stop reply keeps the timer from repeating, and the reset lets HandleHit see a time of 0
        // and open a new window on the next hit.
        muiHitCount = 0;
        timer->reply = GOTimer::kReplyStop;
        GLAPIGameObj::TimerReset(muiHitWindowTimer);
        return 1;
    }
    case kMsgPhysicUpdate:
        if (data != nullptr)
            HandlePSRedirectorUpdate(*static_cast<PSRedirector_Update_MsgData*>(data));
        return 1;
    case kMsgPathfindingFootprint:
        RegisterFootprint();
        return 1;
    case kMsgGetPositionHelper: {
        // There is no helper to fill in, so the answer is 0, unlike the other cases, which answer
        // 1 even without data.
        if (data == nullptr)
            return 0;
        auto* helper = static_cast<PositionHelper*>(data);
        const BXVector3 offset(0.0f, kfDamageObjHelperOffsetY, 0.0f);
        helper->Init(GLAPIGameObj::GetGameObj(kSelf, nullptr), 0, &offset, Enums::POSITIONOFFSET_BONE, nullptr);
        return 1;
    }
    case kMsgFollowHero:
        FollowHero();
        return 1;
    case TriggerHelper::kMsgCheckpointReached:
        Save();
        return 1;
    case kMsgWebshotPriority:
        // The sender's value is overwritten in place with the priority, which Init and the
        // set-priority action choose between two levels.
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = muiTargetPriority;
        return 1;
    case GameplayObjHelper::kMsgPostRespawn:
        if (GLAPIGameObj::GetType(kSelf, nullptr) == GAMEOBJ_3DOBJ)
            GameplayObjHelper::ApplyAutoDeactivationFix();
        return 1;
    case HitData::kMsgHit:
        // Only web hits count. Any other hit is still answered with 1 and does not reach the base
        // class.
        if (data != nullptr && static_cast<const HitData*>(data)->type == kWebHitType)
            HandleHit(*static_cast<const HitData*>(data));
        return 1;
    case kMsgPostUpdateOn:
        PostUpdateOn();
        return 1;
    case kMsgStartHeroContactFx:
        // The copies get no parent here because FollowHero moves them itself, to the hero's place
        // at the height of the contact.
        if (mucKind == KIND_PHYSIC)
            StartEmitters(EMITTERS_HERO_CONTACT, kNoGameObjHandle);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t DamageObject::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionSwitchOn:
        // Both switches look at the next state and not the current one, so a transition that is
        // already requested counts. Switching on an object that is already in its cycle changes
        // nothing.
        if (GetNextState(SLOT_STATES) == STATE_DISABLED)
            SetNextState(STATE_ANTICIPATION, SLOT_STATES);
        return 1;
    case kActionSwitchOff:
        if (GetNextState(SLOT_STATES) != STATE_DISABLED) {
            // The flag is set along with the request so that EnterDisabled starts an endless phase
            // that only a later request can leave.
            mbHeldDisabled = true;
            SetNextState(STATE_DISABLED, SLOT_STATES);
        }
        return 1;
    case kActionSetTargetPriority:
        // Anything but the high setting gives low priority, including a missing field, which reads
        // as 0.
        muiTargetPriority = TriggerHelper::ActionField(context, kActionPriorityOffset, 0) == kHighPrioritySetting
                                ? kHighTargetPriority
                                : kLowTargetPriority;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void DamageObject::SendToDoTManager(uint32_t id, const void* data, uint32_t size) const
{
    if (gpAPILogic == nullptr)
        return;
    // On the main thread the manager handles the message at once. Elsewhere it is posted for the
    // current phase, and only then is the size used, so callers must pass the full size of their
    // record.
    if (gpAPILogic->IsRunningOnMainThread())
        gpAPILogic->SendMessage(DoTManager::smhMyHandle, nullptr, id, const_cast<void*>(data));
    else
        gpAPILogic->PostMessage(DoTManager::smhMyHandle, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

void DamageObject::BecomeTarget(bool on)
{
    // The target list and the group mask change together so that both ways of finding targets
    // agree. Calls are not paired: several phases in a row may each ask for true, and EnterStuck
    // asks for false without checking for a web target.
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (on) {
        WebshotTargetModule::RegisterTarget(self);
        GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupWebTarget);
    } else {
        WebshotTargetModule::UnregisterTarget(self);
        GLAPIGameObj::RemoveGroupMask(kSelf, nullptr, kGroupWebTarget);
    }
}

// Phases.

void DamageObject::EnterAnticipation(uint32_t)
{
    const float time = ArgF32(kAnticipationTimeOffset, 0.0f);
    // An anticipation time of exactly 0 skips the phase: no start event, no emitters, no change of
    // target. A negative time lasts until something else requests a state.
    if (time == 0.0f) {
        SetNextState(EnabledState(), SLOT_STATES);
        return;
    }
    Fire(kOnAnticipationStartOffset);
    mfStateTimer = time < 0.0f ? FLT_MAX : time;
    StartEmitters(EMITTERS_ANTICIPATION, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    if (HasWebTarget())
        BecomeTarget(true);
}

void DamageObject::UpdateAnticipation(float dt)
{
    // The body travels along its spline here, while enabled and while disabled, but on the frame
    // that ends this phase it does not move.
    mfStateTimer -= dt;
    if (mfStateTimer <= 0.0f) {
        SetNextState(EnabledState(), SLOT_STATES);
        return;
    }
    UpdateMovement(dt);
}

void DamageObject::ExitAnticipation(uint32_t)
{
    Fire(kOnAnticipationEndOffset);
    // ApplyEffect refuses to act before the enabled phase, so a victim recorded during
    // anticipation has an entry without an effect. Emptying the table lets the next contact
    // register it as new and apply the effect; otherwise it would be found as known and stay
    // unharmed.
    ClearAllEffect();
    StopEmitters(EMITTERS_ANTICIPATION);
}

void DamageObject::EnterEnabledZone(uint32_t)
{
    mfStateTimer = PhaseTime(kEnabledTimeOffset);
    StartEmitters(EMITTERS_ENABLED, GLAPIGameObj::GetGameObj(kSelf, nullptr));
}

void DamageObject::UpdateEnabledZone(float dt)
{
    // On the frame in which the time runs out no further victims are looked for, since leaving the
    // phase clears them all anyway.
    mfStateTimer -= dt;
    if (mfStateTimer <= 0.0f) {
        SetNextState(STATE_DISABLED, SLOT_STATES);
        return;
    }
    UpdateObjectsInDamageObject();
}

void DamageObject::ExitEnabledZone(uint32_t)
{
    // Without this the victims would keep their effect after the zone has gone quiet, because
    // PostUpdateOn is posted only while the object is on.
    ClearAllEffect();
    StopEmitters(EMITTERS_ENABLED);
}

void DamageObject::EnterEnabledPhysic(uint32_t)
{
    if (gpAPIPhysic != nullptr) {
        const unsigned int prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
        // ExitEnabledPhysic and RegisterFootprint take the collide flag from the damage primitive,
        // so each enabled phase has to put it back.
        for (unsigned int prim = 0; prim < prims; ++prim)
            gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kPrimFlagCollide);
        gpAPIPhysic->SetContext(kSelf, nullptr, kRedirectorContext);
    }
    mfStateTimer = PhaseTime(kEnabledTimeOffset);
    StartEmitters(EMITTERS_ENABLED, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    // Hits from an earlier phase do not count towards sticking in this one.
    muiHitCount = 0;
    if (HasWebTarget())
        BecomeTarget(true);
}

void DamageObject::UpdateEnabledPhysic(float dt)
{
    mfStateTimer -= dt;
    if (mfStateTimer <= 0.0f) {
        SetNextState(STATE_DISABLED, SLOT_STATES);
        return;
    }
    // Posted for a later phase of the frame, so the contact effects are placed in FollowHero with
    // the position the hero has by then.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgFollowHero, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
    UpdateMovement(dt);
}

void DamageObject::ExitEnabledPhysic(uint32_t)
{
    ClearAllEffect();
    if (gpAPIPhysic != nullptr) {
        // Only the damage primitive stops colliding. The others keep their flag, so the rest of
        // the body can still be touched while disabled or stuck.
        if (muiDamagePrim != kNoPrim)
            gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, muiDamagePrim, kPrimFlagCollide);
        gpAPIPhysic->SetContext(kSelf, nullptr, kRedirectorStopped);
    }
    StopEmitters(EMITTERS_ENABLED);
}

void DamageObject::EnterDisabled(uint32_t)
{
    mfStateTimer = ArgF32(kDisabledTimeOffset, 0.0f);
    // A negative time or a hold makes the phase endless, and the reminder goes because the object
    // will not come back by itself. With a time of 3 and no hold, anticipation follows after 3
    // seconds.
    if (mfStateTimer < 0.0f || mbHeldDisabled) {
        mfStateTimer = FLT_MAX;
        if (ReminderAllowed(false))
            SetNextModule(nullptr, SLOT_REMINDER);
    }
    StartEmitters(EMITTERS_DISABLED, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    if (mucKind == KIND_PHYSIC && ArgU32(kHideWhenDisabledOffset, 0) != 0 && gpAPI3dObj != nullptr) {
        // The mask is saved before it is cleared, and mbHidden records that there is something to
        // restore. ExitDisabled relies on this pair, so the mask must not be saved a second time
        // while hidden.
        muiSavedRenderCamMask = gpAPI3dObj->GetRenderCamMask(kSelf, nullptr);
        gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, 0);
        mbHidden = true;
    }
    // A held object is no target. One that is only pausing stays a target if it has a web target
    // primitive.
    if (mbHeldDisabled)
        BecomeTarget(false);
    else if (HasWebTarget())
        BecomeTarget(true);
}

void DamageObject::UpdateDisabled(float dt)
{
    mfStateTimer -= dt;
    // The body moves on even on the frame that requests anticipation, so its travel shows no gap
    // between the phases.
    if (mfStateTimer <= 0.0f)
        SetNextState(STATE_ANTICIPATION, SLOT_STATES);
    UpdateMovement(dt);
}

void DamageObject::ExitDisabled(uint32_t next)
{
    StopEmitters(EMITTERS_DISABLED);
    // The hold ends with the phase. If it stayed set, the next ordinary disabled phase would
    // become endless as well.
    mbHeldDisabled = false;
    if (mbHidden && gpAPI3dObj != nullptr) {
        gpAPI3dObj->SetRenderCamMask(kSelf, nullptr, muiSavedRenderCamMask);
        mbHidden = false;
    }
    // Only a return to the cycle brings the reminder back, and here the object's own setting is
    // asked.
    if (next == STATE_ANTICIPATION && ReminderAllowed(true))
        SetNextModule(&mReminderPrompt, SLOT_REMINDER);
}

void DamageObject::EnterStuck(uint32_t)
{
    mfStateTimer = 0.0f;
    // A negative stuck time means stuck for good, which also removes the reminder. Leaving the
    // enabled phase has already stopped the damage, and UpdateStuck never calls UpdateMovement, so
    // the body stays where it was caught.
    const float time = ArgF32(kStuckTimeOffset, 0.0f);
    mfStuckTimer = time < 0.0f ? FLT_MAX : time;
    if (time < 0.0f && ReminderAllowed(false))
        SetNextModule(nullptr, SLOT_REMINDER);
    Fire(kOnStuckOffset);
    BecomeTarget(false);
}

void DamageObject::UpdateStuck(float dt)
{
    // HandleHit sets this timer again on every web hit, so further hits prolong the phase. With a
    // stuck time of 5 and a hit after 3 seconds, the object comes free after 8.
    mfStuckTimer -= dt;
    if (mfStuckTimer <= 0.0f)
        SetNextState(STATE_ANTICIPATION, SLOT_STATES);
}

void DamageObject::ExitStuck(uint32_t next)
{
    // A stuck object that is switched off goes to disabled instead, and then the reminder stays
    // away.
    if (next == STATE_ANTICIPATION && ReminderAllowed(true))
        SetNextModule(&mReminderPrompt, SLOT_REMINDER);
}

// Victim tracking: every used entry starts the frame unconfirmed; what is
// still unconfirmed after physics loses its effect.

void DamageObject::UpdateOn(float)
{
    // The whole table is walked, the hero's entry included, and empty entries are passed over so
    // that they do not gather flags.
    for (Collidable& entry : maCollidables)
        if (entry.Handle != kNoGameObjHandle)
            entry.Flags |= Collidable::kFlagUnconfirmed;
    // The check is posted for a late phase so that contacts and zone tests of this frame can clear
    // the mark first.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgPostUpdateOn, nullptr, 0, ENGINE_STATE_FLUSH_PHASE_2);
}

void DamageObject::PostUpdateOn()
{
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    BU_ASSERT(muiCollidableCount <= kMaxOthers, "damage object victims past the table");
    // Other victims occupy entries 1 to muiCollidableCount without gaps. With A, B and C where A
    // and C are unconfirmed, A is removed, C moves to entry 1 and the count drops to 2; B is kept,
    // and C goes next frame unless it is confirmed by then.
    for (uint32_t i = 1; i <= muiCollidableCount;) {
        Collidable& entry = maCollidables[i];
        if ((entry.Flags & Collidable::kFlagUnconfirmed) == 0) {
            ++i;
            continue;
        }
        DoTManager::RemoveTarget_MsgData remove{entry.Handle, self};
        SendToDoTManager(DoTManager::kMsgRemoveTargetSource, &remove, sizeof(remove));
        // The last entry moves here; it is examined next frame.
        maCollidables[i] = maCollidables[muiCollidableCount];
        maCollidables[muiCollidableCount] = Collidable();
        --muiCollidableCount;
        ++i;
    }
    const Collidable& hero = maCollidables[kHeroEntry];
    // The hero has a fixed entry outside the counted range and goes through RemoveEffect, which
    // also stops the contact emitters.
    if (hero.Handle != kNoGameObjHandle && (hero.Flags & Collidable::kFlagUnconfirmed) != 0)
        RemoveEffect(kHeroEntry);
}

uint32_t DamageObject::GetRegisteredIndex(GameObjHandle handle) const
{
    // An empty hero entry holds this same value, so without the test a missing handle would be
    // reported as the hero. kCollidableCount stands for not found, being one past the last valid
    // index.
    if (handle == kNoGameObjHandle)
        return kCollidableCount;
    if (maCollidables[kHeroEntry].Handle == handle)
        return kHeroEntry;
    BU_ASSERT(muiCollidableCount <= kMaxOthers, "damage object victims past the table");
    for (uint32_t i = 1; i <= muiCollidableCount; ++i)
        if (maCollidables[i].Handle == handle)
            return i;
    return kCollidableCount;
}

bool DamageObject::Track(GameObjHandle handle)
{
    // A full table turns the victim away; it can be taken in on a later frame when an entry is
    // free. Duplicates are not checked here, so callers ask GetRegisteredIndex first.
    if (muiCollidableCount >= kMaxOthers)
        return false;
    ++muiCollidableCount;
    // The new entry starts with no flags, so it counts as confirmed and survives this frame's
    // PostUpdateOn.
    maCollidables[muiCollidableCount] = {handle, 0};
    ApplyEffect(muiCollidableCount);
    return true;
}

void DamageObject::HandlePSRedirectorUpdate(PSRedirector_Update_MsgData& update)
{
    if (gpAPIPhysic == nullptr || update.manifold == nullptr)
        return;
    const unsigned int count = gpAPIPhysic->ManifoldGetNbContactPoints(update.manifold);
    // The buffer below holds kPointCount contacts, so a larger manifold is dropped as a whole and
    // not cut short.
    if (count == 0 || count > PSRedirector_Update_MsgData::kPointCount)
        return;
    PSContactPoint_Info contacts[PSRedirector_Update_MsgData::kPointCount];
    gpAPIPhysic->ManifoldGetContactPointInfo(update.manifold, contacts);
    // The result is set before the owners are looked at, so for an object that is not solid it
    // also applies to contacts without a second owner.
    if (ArgU32(kSolidOffset, 0) == 0)
        update.result = 1;
    if (update.ownerB == kNoGameObjHandle)
        return;
    // The message's side tells which of the pair this object is.
    const GameObjHandle other = update.side == PSRedirector_Update_MsgData::kSideA ? update.ownerB : update.ownerA;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // The first contact alone gives the height at which FollowHero places the hero's contact
    // effects.
    const float height = contacts[0].worldPointA.y;
    const uint32_t index = GetRegisteredIndex(other);
    if (index < kCollidableCount) {
        // A known victim only needs its mark cleared. Its effect is already with the manager and
        // must not be requested again on every contact.
        maCollidables[index].Flags &= ~Collidable::kFlagUnconfirmed;
        if (other == hero)
            mfHeroContactHeight = height;
        return;
    }
    if (other == hero) {
        mfHeroContactHeight = height;
        // The hero goes straight to the reserved entry, so a table full of other victims cannot
        // keep the hero from being hurt.
        maCollidables[kHeroEntry] = {hero, 0};
        ApplyEffect(kHeroEntry);
        return;
    }
    Track(other);
}

void DamageObject::UpdateObjectsInDamageObject()
{
    if (mucKind != KIND_ZONE)
        return;
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    const uint8_t* bones = PlayerData::smPlayerInfo.mauiBoneIndices;
    // The hero is tested only when both bones are known, even though the position alone might
    // already settle it.
    if (hero != kNoGameObjHandle && bones[kDamageObjHeroBones[0]] != kPlayerNoBone &&
        bones[kDamageObjHeroBones[1]] != kPlayerNoBone) {
        // One point inside is enough. The position is tried first and the bones after it, and the
        // loop stops at the first hit to save further zone tests.
        bool inside = DamageObjInZone(DamageObjPos(hero));
        for (uint32_t bone : kDamageObjHeroBones) {
            if (inside || gpAPI3dObj == nullptr)
                break;
            BUVector3 pos(0.0f, 0.0f, 0.0f);
            gpAPI3dObj->BoneGetWorldPos(hero, nullptr, bones[bone], nullptr, nullptr, nullptr, &pos);
            inside = DamageObjInZone(pos);
        }
        if (inside) {
            if (maCollidables[kHeroEntry].Handle == hero) {
                maCollidables[kHeroEntry].Flags &= ~Collidable::kFlagUnconfirmed;
            } else {
                // A zone has no contact point to take a height from.
                mfHeroContactHeight = 0.0f;
                maCollidables[kHeroEntry] = {hero, 0};
                ApplyEffect(kHeroEntry);
            }
        }
    }
    // Known victims are confirmed before new ones are sought, because the search below returns
    // early when the table is full. A killed victim is skipped, stays unconfirmed and so loses its
    // entry in PostUpdateOn.
    for (uint32_t i = 1; i <= muiCollidableCount; ++i) {
        Collidable& entry = maCollidables[i];
        if (GLAPIGameObj::IsKilled(entry.Handle, nullptr))
            continue;
        BUVector3 pos = DamageObjPos(entry.Handle);
        // Raised by the same amount as in the search below. If the two differed, a victim near the
        // zone's edge could be taken in and dropped again by turns.
        pos.y += kfVictimRaise;
        if (DamageObjInZone(pos))
            entry.Flags &= ~Collidable::kFlagUnconfirmed;
    }
    for (uint32_t row = 0; row < CombatTableManager::smEnemiesArray.GetCount(); ++row) {
        if (muiCollidableCount >= kMaxOthers)
            return;
        const GameObjHandle enemy = CombatTableManager::smEnemiesArray[row].mhEnemy;
        // Skips empty rows and enemies that already have an entry, which Track itself would add a
        // second time.
        if (enemy == kNoGameObjHandle || GetRegisteredIndex(enemy) < kCollidableCount)
            continue;
        BUVector3 pos = DamageObjPos(enemy);
        pos.y += kfVictimRaise;
        if (DamageObjInZone(pos))
            Track(enemy);
    }
}

// A damage object without a damage block (its resource missing) marks the
// victim as affected and hands nothing to the manager, as for no damage.
void DamageObject::ApplyEffect(uint32_t index)
{
    if (index >= kCollidableCount)
        return;
    Collidable& entry = maCollidables[index];
    const uint32_t state = GetCurrentState(SLOT_STATES);
    // The applied flag makes the request a one-time matter per entry. Outside the enabled phases
    // nothing happens and the flag stays clear.
    if (entry.Handle == kNoGameObjHandle || (state != STATE_ENABLED_ZONE && state != STATE_ENABLED_PHYSIC) ||
        (entry.Flags & Collidable::kFlagApplied) != 0)
        return;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (mpDamageBlock != nullptr) {
        DoTDataIn request;
        const ParamDescBlocks::HitDamageArgs* damageArgs = nullptr;
        // The hit values are optional. When the block is too short or the link resolves to null,
        // the request keeps the values DoTDataIn starts with.
        if (mpDamageBlock->Covers(kBlockHitDamageOffset, sizeof(GLArgPtr<ParamDescBlocks::HitDamageArgs>)))
            damageArgs = reinterpret_cast<const GLArgPtr<ParamDescBlocks::HitDamageArgs>*>(
                             reinterpret_cast<const uint8_t*>(mpDamageBlock) + kBlockHitDamageOffset)
                             ->Get(*mpDamageBlock);
        if (damageArgs != nullptr) {
            HitDamageData damage;
            damage.FillFrom(*damageArgs);
            damage.CopyTo(request.mHit);
        }
        // These fields are set after CopyTo so that the values copied from the block cannot
        // replace them.
        request.mHit.type = 0;
        request.mHit.flags = kDotHitFlags;
        request.mHit.attacker = self;
        request.mHit.source = kNoGameObjHandle;
        const BUVector3 pos = DamageObjPos(kSelf);
        request.mHit.origin = BXVector3(pos.x, pos.y, pos.z);
        request.mfInterval = mpDamageBlock->ReadField<float>(kBlockTickIntervalOffset, 0.0f);
        // The effect has no time limit of its own; it lasts until RemoveEffect, PostUpdateOn or
        // ClearAllEffect withdraws it.
        request.mfRemaining = FLT_MAX;
        request.mhTarget = entry.Handle;
        request.mhSource = self;
        // Without damage, or with an interval not above kfMinTickInterval, nothing is sent. The
        // entry is still marked as applied below, and the hero's enter event still fires.
        if (request.mHit.damage != 0 && request.mfInterval > kfMinTickInterval)
            SendToDoTManager(DoTManager::kMsgAdd, &request, sizeof(request));
    }
    entry.Flags |= Collidable::kFlagApplied;
    if (index == kHeroEntry) {
        // Starting the emitters is left to the message handler, which spawns them for a physical
        // body only.
        GameplayObjHelper::PostToSelf(kMsgStartHeroContactFx);
        Fire(kOnHeroEnterOffset);
    }
}

void DamageObject::RemoveEffect(uint32_t index)
{
    // Rejects an index out of range and an empty entry, so the manager is never asked to remove a
    // missing target.
    if (index >= kCollidableCount || maCollidables[index].Handle == kNoGameObjHandle)
        return;
    DoTManager::RemoveTarget_MsgData remove{maCollidables[index].Handle, GLAPIGameObj::GetGameObj(kSelf, nullptr)};
    SendToDoTManager(DoTManager::kMsgRemoveTargetSource, &remove, sizeof(remove));
    if (index == kHeroEntry) {
        StopEmitters(EMITTERS_HERO_CONTACT);
        mfHeroContactHeight = 0.0f;
        maCollidables[kHeroEntry] = Collidable();
        return;
    }
    BU_ASSERT(index <= muiCollidableCount, "damage object victim index past the used entries");
    // The last entry fills the gap to keep the used range dense, so indices of other victims may
    // change with this call. When the removed entry is itself the last, it is copied onto itself
    // and then cleared.
    maCollidables[index] = maCollidables[muiCollidableCount];
    maCollidables[muiCollidableCount] = Collidable();
    --muiCollidableCount;
}

void DamageObject::ClearAllEffect()
{
    GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // One message naming this object as the source covers every victim, so the table can be wiped
    // without a removal for each entry.
    SendToDoTManager(DoTManager::kMsgRemoveSource, &self, sizeof(self));
    for (Collidable& entry : maCollidables)
        entry = Collidable();
    muiCollidableCount = 0;
    StopEmitters(EMITTERS_HERO_CONTACT);
    mfHeroContactHeight = 0.0f;
}

void DamageObject::FollowHero()
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    if (hero == kNoGameObjHandle)
        return;
    BUVector3 pos = DamageObjPos(hero);
    // The effects take the hero's horizontal position but the contact's height, so they stay at
    // the touched surface when the hero's own origin lies higher or lower.
    pos.y = mfHeroContactHeight;
    for (GameObjHandle effect : maEffectHandles[EMITTERS_HERO_CONTACT])
        if (effect != kNoGameObjHandle)
            GLAPIGameObj::SetPos(effect, nullptr, nullptr, nullptr, &pos);
}

// Effect lists: copies of emitter templates for a body, the placed emitters
// themselves for a zone. Only the first kMaxEmitters names of a list are
// used: the list comes from level data, the handle storage is fixed.
void DamageObject::StartEmitters(uint32_t list, GameObjHandle parent)
{
    const BaseArgs* args = GetArgs();
    if (list >= EMITTER_LIST_COUNT || args == nullptr)
        return;
    const auto& names = GameplayObjHelper::ValuesAt(*args, maEmitterLists[list].Emitters);
    const unsigned count = names.GetCount(*args);
    const unsigned used = count < kMaxEmitters ? count : kMaxEmitters;
    if (mucKind != KIND_PHYSIC) {
        // Placed emitters need no handle storage, so a zone goes through all the names and not
        // just the first kMaxEmitters.
        for (unsigned i = 0; i < count; ++i) {
            const GameObjHandle emitter = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, names.Get(i));
            if (emitter != kNoGameObjHandle && gpAPILogic != nullptr)
                gpAPILogic->SendMessage(emitter, nullptr, FXEmitter::kMsgActivateResetPhysics, nullptr);
        }
        return;
    }
    BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(kSelf, nullptr, nullptr, &up, &at, &pos);
    const BXVector3 xPos(pos.x, pos.y, pos.z), xUp(up.x, up.y, up.z), xAt(at.x, at.y, at.z);
    GameObjHandle* handles = maEmitterLists[list].Handles;
    // The handle storage is bound in Init, so no phase may start emitters before it has run.
    BU_ASSERT(handles != nullptr, "emitters started before their lists were set");
    for (unsigned i = 0; i < used; ++i) {
        // A taken slot means this copy is already running. Spawning over it would lose the only
        // handle through which StopEmitters can end it.
        if (handles[i] != kNoGameObjHandle)
            continue;
        const GameObjHandle source = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, names.Get(i));
        handles[i] = VFXUtil::SpawnObject(source, 0, &xPos, &xUp, &xAt, parent, kDamageObjSpawnBone, false,
                                          GLAPIGameObj::GetGameObj(kSelf, nullptr));
    }
}

void DamageObject::StopEmitters(uint32_t list)
{
    const BaseArgs* args = GetArgs();
    if (list >= EMITTER_LIST_COUNT || args == nullptr || gpAPILogic == nullptr)
        return;
    // A zone's emitters belong to the level and are only stopped, so that the next phase can
    // activate them again. A body's emitters are copies and are killed below.
    if (mucKind != KIND_PHYSIC) {
        const auto& names = GameplayObjHelper::ValuesAt(*args, maEmitterLists[list].Emitters);
        const unsigned count = names.GetCount(*args);
        for (unsigned i = 0; i < count; ++i) {
            const GameObjHandle emitter = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_EMITTER, names.Get(i));
            if (emitter != kNoGameObjHandle)
                gpAPILogic->SendMessage(emitter, nullptr, FXEmitter::kMsgStop, nullptr);
        }
        return;
    }
    GameObjHandle* handles = maEmitterLists[list].Handles;
    // Allows the destructor to call this through ClearAllEffect while the list has no storage.
    if (handles == nullptr)
        return;
    for (unsigned i = 0; i < kMaxEmitters; ++i) {
        if (handles[i] == kNoGameObjHandle)
            continue;
        DamageObjEmitterKill kill;
        gpAPILogic->SendMessage(handles[i], nullptr, FXEmitter::kMsgKillWithPayload, &kill);
        // Frees the slot so that the next StartEmitters spawns a new copy here.
        handles[i] = kNoGameObjHandle;
    }
}

void DamageObject::UpdateMovement(float dt)
{
    if (mucKind != KIND_PHYSIC || mhSpline == kNoGameObjHandle || gpAPIBSpline == nullptr)
        return;
    const float length = gpAPIBSpline->GetLength(mhSpline, nullptr);
    // Speed is kept positive and the flag gives the direction. At speed 3 and a dt of 0.1, the
    // distance changes by 0.3 either way.
    mfTravelDistance += mbTravelForward ? mfTravelSpeed * dt : -mfTravelSpeed * dt;
    const float endPause = ArgF32(kEndPauseTimeOffset, 0.0f);
    switch (ArgU32(kMoveModeOffset, MOVE_BACK_AND_FORTH)) {
    case MOVE_BACK_AND_FORTH:
        if (mfTravelDistance > length) {
            // The overshoot is mirrored at the end so that no travel is lost: with length 10, a
            // distance of 10.4 becomes 20 - 10.4 = 9.6, heading back.
            mfTravelDistance = 2.0f * length - mfTravelDistance;
            mbTravelForward = false;
        } else if (mfTravelDistance < 0.0f) {
            mfTravelDistance = -mfTravelDistance;
            mbTravelForward = true;
        }
        break;
    case MOVE_LOOP:
        // The surplus carries over, so with length 10 a distance of 10.5 goes on at 0.5 and the
        // pace stays even across the jump.
        if (mfTravelDistance > length)
            mfTravelDistance -= length;
        break;
    case MOVE_ONCE:
        if (mfTravelDistance > length)
            mfTravelDistance = length;
        break;
    case MOVE_BACK_AND_FORTH_PAUSED:
        // During the pause the distance is set exactly to the end while the direction stays, so
        // the next step passes the end again and brings control back here to count down. When the
        // timer runs out it is refilled and the direction turns inward.
        if (mfTravelDistance > length || mfTravelDistance < 0.0f) {
            const bool beyond = mfTravelDistance > length;
            mfEndPauseTimer -= dt;
            if (mfEndPauseTimer <= 0.0f) {
                mfEndPauseTimer = endPause;
                mbTravelForward = !beyond;
            }
            mfTravelDistance = beyond ? length : 0.0f;
        }
        break;
    case MOVE_LOOP_PAUSED:
        if (mfTravelDistance > length) {
            mfEndPauseTimer -= dt;
            // The body waits at the end in the same manner, then jumps to the start. The surplus
            // is dropped, so each round begins at exactly 0.
            if (mfEndPauseTimer > 0.0f) {
                mfTravelDistance = length;
            } else {
                mfEndPauseTimer = endPause;
                mfTravelDistance = 0.0f;
            }
        }
        break;
    default:
        break;
    }
    BUVector3 pos(0.0f, 0.0f, 0.0f), dir(0.0f, 0.0f, 0.0f);
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, mfTravelDistance, &pos, &dir, &mSplineCursor);
    GLAPIGameObj::SetPos(kSelf, nullptr, nullptr, nullptr, &pos);
}

void DamageObject::HandleHit(const HitData&)
{
    // The old count is kept because the events below fire when a hit crosses a threshold, which
    // takes the fraction before and after it.
    const uint32_t before = muiHitCount;
    ++muiHitCount;
    const float stuck = ArgF32(kStuckTimeOffset, 0.0f);
    mfStuckTimer = stuck < 0.0f ? FLT_MAX : stuck;
    const uint32_t hitsToStick = ArgU32(kHitsToStickOffset, 0);
    // A time of 0 means no window is open, so this hit opens one and takes no part in the
    // threshold events.
    if (GLAPIGameObj::TimerGetTime(muiHitWindowTimer) == 0.0f) {
        GLAPIGameObj::TimerStart(muiHitWindowTimer);
    } else if (hitsToStick != 0) {
        // With 8 hits to stick, the second hit goes from 0.125 to 0.25 and fires the quarter
        // event; the third, from 0.25 to 0.375, fires none. The outer test keeps a setting of 0
        // out of the division.
        const float oldFraction = static_cast<float>(before) / static_cast<float>(hitsToStick);
        const float newFraction = static_cast<float>(muiHitCount) / static_cast<float>(hitsToStick);
        const struct {
            float threshold;
            size_t list;
        } thresholds[] = {{kfDamageObjQuarter, kOnQuarterHitsOffset},
                          {kfDamageObjHalf, kOnHalfHitsOffset},
                          {kfDamageObjThreeQuarters, kOnThreeQuarterHitsOffset}};
        for (const auto& t : thresholds)
            if (oldFraction < t.threshold && newFraction >= t.threshold)
                Fire(t.list);
    }
    // The count has to exceed the setting: with 3 the fourth hit within the window sticks, with 0
    // the very first. Testing the next state keeps a hit on an object already stuck from
    // requesting the state again.
    if (muiHitCount > hitsToStick && GetNextState(SLOT_STATES) != STATE_STUCK) {
        SetNextState(STATE_STUCK, SLOT_STATES);
        // Closes the window along with the count, so hits after this start a fresh one from zero.
        GLAPIGameObj::TimerStop(muiHitWindowTimer);
        GLAPIGameObj::TimerReset(muiHitWindowTimer);
        muiHitCount = 0;
    }
    Fire(kOnHitOffset);
}

void DamageObject::Save() const
{
    uint8_t* memory = TriggerHelper::GetMemory(kSaveRecordSize);
    if (memory == nullptr)
        return;
    // Writes the two words that PostInit reads back, in the same order. An object switched off
    // stores 0 and kSavedYes and returns held; one in a timed disabled phase stores 0 and 0 and
    // runs its disabled time afresh.
    TriggerHelper::WriteU32(memory, GetNextState(SLOT_STATES) == STATE_DISABLED ? 0 : kSavedYes);
    TriggerHelper::WriteU32(memory + sizeof(uint32_t), mbHeldDisabled ? kSavedYes : 0);
}

// A physical object whose primitives do not all block objects gets them
// blocking while the footprint is measured, then its damage primitive is
// made passable again.
void DamageObject::RegisterFootprint()
{
    // The flag keeps a repeated message from registering the object twice, and the destructor uses
    // it to know whether there is anything to unregister.
    if (ArgU32(kBlocksPathfindingOffset, 0) == 0 || mbFootprintRegistered)
        return;
    mFootprint = PathfindingConflictRegisteredObject();
    mFootprint.mhObject = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    mFootprint.mfRadiusFactor = kfFootprintWeight;
    mFootprint.mucShape = mucKind == KIND_ZONE ? PathfindingConflictRegisteredObject::SHAPE_ZONE
                                               : PathfindingConflictRegisteredObject::SHAPE_BOX;
    bool raised = false;
    if (mucKind == KIND_PHYSIC && gpAPIPhysic != nullptr) {
        const unsigned int prims = gpAPIPhysic->ColPrimGetNb(kSelf, nullptr);
        // One primitive without the blocking bit is enough to raise them all, so the search stops
        // at the first.
        for (unsigned int prim = 0; prim < prims && !raised; ++prim)
            raised = (gpAPIPhysic->ColPrimCollisionFlagsObjGet(kSelf, nullptr, prim) & kObjColFirstBit) == 0;
        if (raised)
            for (unsigned int prim = 0; prim < prims; ++prim)
                gpAPIPhysic->ColPrimFlagsAdd(kSelf, nullptr, prim, kPrimFlagCollide);
    }
    PathfindingConflictManager::RegisterObject(mFootprint);
    mbFootprintRegistered = true;
    BU_ASSERT(!raised || gpAPIPhysic != nullptr, "primitives raised without the physics interface");
    // Runs only after the registration, which has to see the raised primitives. The others keep
    // the collide flag.
    if (raised && muiDamagePrim != kNoPrim)
        gpAPIPhysic->ColPrimFlagsRemove(kSelf, nullptr, muiDamagePrim, kPrimFlagCollide);
}
