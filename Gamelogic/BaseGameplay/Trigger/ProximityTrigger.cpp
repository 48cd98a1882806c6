/*
 * Measures the distance from a reference point to each watched object on every active update and
 * turns changes into action lists. Init resolves the object names into handles, and PostInit picks
 * the starting state from committed memory or the record. UpdateActive then compares each distance
 * with two radii and keeps one bit per object in muiInsideMask, so a list fires on a crossing and
 * not on each update. Clearing that mask makes objects that are already near count as entering
 * again.
 */
#include "Gamelogic/BaseGameplay/Trigger/ProximityTrigger.h"

#include <algorithm>
#include <iterator>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

BUVector3 PositionOf(GameObjHandle object)
{
    // The origin is the result if GetPos writes no position.
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

float SquaredDistance(const BUVector3& a, const BUVector3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

BaseObject* GLInstanciateProximityTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ProximityTrigger>(args, first, second);
}

ProximityTrigger::ProximityTrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ProximityTrigger::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(TriggerHelper::kSelf, nullptr, TriggerHelper::kGroupCheckpoint);
    // Slots that Init does not fill keep the no-object handle.
    std::fill(std::begin(mahWatched), std::end(mahWatched), kNoGameObjHandle);
}

void ProximityTrigger::Init()
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    if (args->ReadField<uint32_t>(kHeroOffset, 0) == 0)
        mhReference = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_ALL, args->ReadField<uint32_t>(kReferenceOffset, TriggerHelper::kNoName));
    // The limit protects mahWatched and also keeps each index within the 16-bit mask.
    muiWatchedCount = std::min(TriggerHelper::SubRecordCount(args, kWatchedOffset), kMaxWatched);
    for (uint32_t i = 0; i < muiWatchedCount; ++i) {
        const BaseArgs* record = TriggerHelper::SubRecord(args, kWatchedOffset, i);
        mahWatched[i] = GLAPIGameObj::FindGameObjFromCRC(
            GAMEOBJ_ALL, record->ReadField<uint32_t>(kObjectNameOffset, TriggerHelper::kNoName));
    }
}

void ProximityTrigger::PostInit()
{
    // The mask is not part of the saved state, so after a restore an object already within its
    // radius fires its enter list on the first active update.
    muiInsideMask = 0;
    if (const uint8_t* saved = TriggerHelper::GetCommitted(TriggerHelper::kStateRecordSize)) {
        const uint32_t state = TriggerHelper::ReadU32(saved);
        // A saved value outside the states, which includes a saved kNoState, leaves the trigger
        // stopped.
        SetNextState(state < STATE_COUNT ? state : kNoState, kExecutingSlot);
        return;
    }
    const BaseArgs* args = GetArgs();
    const bool starts = args != nullptr && args->ReadField<uint32_t>(kStartOffset, 0) != 0;
    SetNextState(starts ? STATE_ACTIVE : kNoState, kExecutingSlot);
}

uint32_t ProximityTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionStop:
        // Stopping leaves the mask alone; only kActionClear and an activation forget who was
        // inside.
        if (GetNextState(kExecutingSlot) == STATE_ACTIVE)
            SetNextState(kNoState, kExecutingSlot);
        return 1;
    case kActionClear:
        muiInsideMask = 0;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t ProximityTrigger::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case TriggerHelper::kMsgActivate:
        // Starting afresh means that objects already within range fire their enter lists again,
        // even if the trigger was active before.
        muiInsideMask = 0;
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        break;
    case TriggerHelper::kMsgCheckpointReached:
        // Saves the requested state, which PostInit reads back in place of the record's start
        // flag.
        if (uint8_t* memory = TriggerHelper::GetMemory(TriggerHelper::kStateRecordSize))
            TriggerHelper::WriteU32(memory, GetNextState(kExecutingSlot));
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

// Exactly at the entering radius is not within; exactly at the leaving
// radius is not beyond.
void ProximityTrigger::UpdateActive(float)
{
    const BaseArgs* args = GetArgs();
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // A named reference that turns out to be the hero is treated like the hero flag, so both use
    // the position kept in PlayerData.
    const bool fromHero = (args != nullptr && args->ReadField<uint32_t>(kHeroOffset, 0) != 0) ||
                          (mhReference != kNoGameObjHandle && mhReference == hero);
    const BUVector3 reference =
        fromHero ? static_cast<BUVector3>(PlayerData::smHeroPos.GetTranslation()) : PositionOf(mhReference);
    BU_ASSERT(muiWatchedCount <= kMaxWatched, "more watched objects than room");
    uint32_t withinCount = 0;
    uint32_t beyondCount = 0;
    bool entered = false;
    bool left = false;
    for (uint32_t i = 0; i < muiWatchedCount; ++i) {
        const BaseArgs* record = TriggerHelper::SubRecord(args, kWatchedOffset, i);
        const float enterRadius = record->ReadField<float>(kEnterRadiusOffset, 0.0f);
        const float leaveRadius = record->ReadField<float>(kLeaveRadiusOffset, 0.0f);
        const float d2 = SquaredDistance(PositionOf(mahWatched[i]), reference);
        // Squared values are compared, which spares a square root. With an enter radius of 5 and a
        // leave radius of 8, a distance of 6 gives 36: neither 25 > 36 nor 64 < 36 holds, so the
        // object keeps its bit. This gap stops an object at the edge from firing on each update.
        const bool within = enterRadius * enterRadius > d2;
        const bool beyond = leaveRadius * leaveRadius < d2;
        withinCount += within ? 1 : 0;
        // An object can be within and beyond at once if its leave radius is the smaller one; it
        // then counts only as within.
        beyondCount += (!within && beyond) ? 1 : 0;
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        if ((muiInsideMask & bit) != 0 && beyond) {
            muiInsideMask = static_cast<uint16_t>(muiInsideMask & ~bit);
            TriggerHelper::Fire(args, record, kLeaveListOffset);
            left = true;
        } else if ((muiInsideMask & bit) == 0 && within) {
            muiInsideMask = static_cast<uint16_t>(muiInsideMask | bit);
            TriggerHelper::Fire(args, record, kEnterListOffset);
            entered = true;
        }
    }
    // The lists for the whole update come after those of the single objects, and fire once however
    // many objects crossed.
    if (entered)
        TriggerHelper::Fire(args, kAnyEnteredListOffset);
    if (left)
        TriggerHelper::Fire(args, kAnyLeftListOffset);
    // Needs a fresh entry as well as the full count, so the list does not repeat while all objects
    // stay near. It also keeps an empty watch list from firing, where 0 equals 0.
    if (entered && withinCount == muiWatchedCount)
        TriggerHelper::Fire(args, kAllWithinListOffset);
    if (left && beyondCount == muiWatchedCount)
        TriggerHelper::Fire(args, kAllBeyondListOffset);
}
