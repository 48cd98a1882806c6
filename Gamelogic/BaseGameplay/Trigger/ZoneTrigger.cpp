/*
 * Polls one watched object against the trigger's own zone and fires an action list on each change.
 * UpdateActive compares the zone query with mbInside and posts kMsgEntered or kMsgLeft to the
 * trigger itself; HandleMessage then runs OnEntered or OnLeft, which fire the lists. The start
 * state is settled later than PostInit, when the message posted there reaches ChooseStartState.
 * Update and handlers share mbInside: the update flips it as it posts, and a handler flips it back
 * when a respawn blocks the event, so that the same change is detected again.
 */
#include "Gamelogic/BaseGameplay/Trigger/ZoneTrigger.h"

#include <bit>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// Checkpoints and the hero's respawn.
constexpr uint32_t kGroups = TriggerHelper::kGroupCheckpoint | TriggerHelper::kGroupPostRespawn;

// The update throttle: distances beyond the zone's radius and the delays
// between updates there.
constexpr float kNearDelay = 0.01f;
constexpr float kMiddleDistance = 50.0f;
constexpr float kMiddleDelay = 0.5f;
constexpr float kFarDistance = 100.0f;
constexpr float kFarDelay = 1.0f;
constexpr float kCutOffDistance = 110.0f;

// Without the zone API the radius stays 0, and the distances built on it shrink to the bare
// constants.
float ZoneRadius()
{
    BUVector3 centre(0.0f, 0.0f, 0.0f);
    float radius = 0.0f;
    if (gpAPIZone != nullptr)
        gpAPIZone->GetBSphere(TriggerHelper::kSelf, nullptr, &centre, &radius);
    return radius;
}

bool HasList(const BaseArgs* args, size_t offset)
{
    const TriggerHelper::ActionList* list = TriggerHelper::ListAt(args, offset);
    return list != nullptr && list->GetCount(*args) != 0;
}

} // namespace

BaseObject* GLInstanciateZoneTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ZoneTrigger>(args, first, second);
}

ZoneTrigger::ZoneTrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ZoneTrigger::UpdateActive),
               static_cast<TransitionFn>(&ZoneTrigger::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // These groups bring in the checkpoint and post-respawn messages handled in HandleMessage.
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, kGroups);
    // Holds only while UpdateActive changes nothing but its own members and posts instead of
    // firing.
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(TriggerHelper::kSelf, nullptr, true);
}

// A zone with nothing to fire removes itself.
void ZoneTrigger::Init()
{
    mbInside = false;
    const BaseArgs* args = GetArgs();
    if (!HasList(args, kEnterListOffset) && !HasList(args, kLeaveListOffset)) {
        GLAPIGameObj::Kill(TriggerHelper::kSelf, nullptr);
        return;
    }
    if (Arg(kThrottleOffset) != 0)
        SetUpdateFrequency();
    // For a hero trigger this handle is only provisional: EnterActive replaces it.
    const uint32_t name = args->ReadField<uint32_t>(kWatchedOffset, TriggerHelper::kNoName);
    mhWatched = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, name);
}

void ZoneTrigger::PostInit()
{
    PostToSelf(TriggerHelper::kMsgAfterPostInit);
    if (GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_RESPAWNED && WatchesHero())
        SetAutoDeactivation();
}

uint32_t ZoneTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionDeactivate:
        // Only an active trigger is switched off. A finished one keeps STATE_FINISHED, so a
        // checkpoint still records it as finished.
        if (GetNextState(kExecutingSlot) == STATE_ACTIVE)
            SetNextState(kNoState, kExecutingSlot);
        break;
    case kActionActivate:
        PostToSelf(TriggerHelper::kMsgActivate);
        break;
    default:
        break;
    }
    return BaseLogic::HandleAction(context);
}

uint32_t ZoneTrigger::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case TriggerHelper::kMsgActivate:
        // Forgetting the inside state makes an object already standing in the zone count as a new
        // entry. This also restarts a finished trigger.
        mbInside = false;
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        return 1;
    case kMsgEntered:
        OnEntered();
        return 1;
    case kMsgLeft:
        OnLeft();
        return 1;
    case TriggerHelper::kMsgAfterPostInit:
        ChooseStartState();
        return 1;
    case TriggerHelper::kMsgCheckpointReached:
        // The next state is stored, not the current one, so a change requested but not yet carried
        // out is saved too.
        if (uint8_t* memory = TriggerHelper::GetMemory(TriggerHelper::kStateRecordSize))
            TriggerHelper::WriteU32(memory, GetNextState(kExecutingSlot));
        return 1;
    case TriggerHelper::kMsgPostRespawn:
        if (GameManager::smuiSpawnStatus == GameManager::SPAWNSTATUS_RESPAWNED && WatchesHero())
            SetAutoDeactivation();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void ZoneTrigger::EnterActive(uint32_t)
{
    // The hero's handle is read on each entry into the state, so an activation picks up the hero
    // of that moment.
    if (WatchesHero())
        mhWatched = PlayerData::smPlayerInfo.mhHero;
}

// Runs on any thread: reads the zone and posts to itself.
void ZoneTrigger::UpdateActive(float)
{
    // A missing handle or zone API counts as outside, so a trigger that was inside then posts a
    // leave.
    const bool in = mhWatched != kNoGameObjHandle && gpAPIZone != nullptr &&
                    gpAPIZone->IsObjInZone(TriggerHelper::kSelf, nullptr, mhWatched, nullptr);
    if (!in) {
        if (mbInside)
            PostToSelf(kMsgLeft);
        mbInside = false;
        return;
    }
    // The gate delays entering only. Leaving was handled above, and mbInside stays untouched here,
    // so the entry is posted by a later update once the bit is set.
    if (WatchesHero() && Arg(kHeroStateOffset) != 0 && (PlayerData::smuiHeroStateFlags & kHeroStateBit) == 0)
        return;
    if (!mbInside)
        PostToSelf(kMsgEntered);
    mbInside = true;
}

// Dropped during a respawn: inside is cleared so that the next update
// posts the entry again if the object is still in.
void ZoneTrigger::OnEntered()
{
    if (IsRespawning()) {
        mbInside = false;
        return;
    }
    const BaseArgs* args = GetArgs();
    // With a leave list the cycle ends in OnLeft, so the trigger must stay active to see the
    // object go. The state is set before the list fires, so a state change made by a fired action
    // wins.
    if (Arg(kOneShotOffset) != 0 && !HasList(args, kLeaveListOffset))
        SetNextState(STATE_FINISHED, kExecutingSlot);
    TriggerHelper::Fire(args, kEnterListOffset);
}

void ZoneTrigger::OnLeft()
{
    // Claiming to be inside makes the next update that finds the object outside post the leave
    // again.
    if (IsRespawning()) {
        mbInside = true;
        return;
    }
    if (Arg(kOneShotOffset) != 0)
        SetNextState(STATE_FINISHED, kExecutingSlot);
    TriggerHelper::Fire(GetArgs(), kLeaveListOffset);
}

// A committed record takes precedence over the object's activation state, which decides only when
// nothing was saved.
void ZoneTrigger::ChooseStartState()
{
    // A saved state this class does not have (from the save file) is none.
    if (const uint8_t* saved = TriggerHelper::GetCommitted(TriggerHelper::kStateRecordSize)) {
        const uint32_t state = TriggerHelper::ReadU32(saved);
        SetNextState(state < STATE_COUNT ? state : kNoState, kExecutingSlot);
        return;
    }
    const bool on = (GLAPIGameObj::GetActivationState(TriggerHelper::kSelf, nullptr) & kActiveBit) != 0;
    SetNextState(on ? STATE_ACTIVE : kNoState, kExecutingSlot);
}

void ZoneTrigger::SetUpdateFrequency() const
{
    // For a radius of 20 the curve's distances are 20, 70 and 120, with the cut-off at 130.
    const float radius = ZoneRadius();
    UpdateFrequencyCurve curve;
    curve.nearDistance = radius;
    curve.nearDelay = kNearDelay;
    curve.middleDistance = radius + kMiddleDistance;
    curve.middleDelay = kMiddleDelay;
    curve.farDistance = radius + kFarDistance;
    curve.farDelay = kFarDelay;
    curve.cutOffDistance = radius + kCutOffDistance;
    // A zone is never drawn: both curves are the same.
    UpdateFrequencyParams frequency{{curve, curve}};
    if (gpAPILogic != nullptr)
        gpAPILogic->SetUpdateFrequency(TriggerHelper::kSelf, nullptr, frequency);
}

void ZoneTrigger::SetAutoDeactivation() const
{
    if (gpAPIGameObj == nullptr)
        return;
    GODeactivableDistances distances{0.0f, 0.0f};
    gpAPIGameObj->GetAutoDeactivationDistances(TriggerHelper::kSelf, nullptr, distances);
    // Bits of positive floats order like their values, so this returns for any distance up to
    // 100000.0. The zero set above also returns if the query writes nothing.
    if (std::bit_cast<int32_t>(distances.logic) <= std::bit_cast<int32_t>(kUnsetDistanceBits))
        return;
    // Only the logic distance is replaced: a radius of 20 gives 25. The other distance goes back
    // as it was read.
    distances.logic = ZoneRadius() + kDeactivationMargin;
    gpAPIGameObj->AutoDeactivationAddDeactivableObjects(TriggerHelper::kSelf, nullptr, distances);
}

// Without an argument record each option reads 0, which turns off hero watching, one-shot,
// throttle and the hero state check.
uint32_t ZoneTrigger::Arg(size_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<uint32_t>(offset, 0) : 0;
}

bool ZoneTrigger::IsRespawning() const
{
    return GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_RESPAWN) != 0;
}

// Posting keeps the handlers out of the caller's thread, which the multithreaded update relies on.
void ZoneTrigger::PostToSelf(uint32_t id) const
{
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(TriggerHelper::kSelf, nullptr, id, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}
