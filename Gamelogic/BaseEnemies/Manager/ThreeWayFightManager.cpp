/*
 * Pairs enemies of two hostile sides as opponents and tells them whether only the hero may harm
 * them. Registrations, removals and target requests arrive as messages and work on the two side
 * lists. A request that finds the wanted side empty leaves a bit in muiPending, which a later
 * registration on that side answers. Separately, the update step looks at one zone of the static
 * zone list at a time and keeps in each enemy's entry the zone it was found in, so both halves
 * share the same entries.
 */
#include "Gamelogic/BaseEnemies/Manager/ThreeWayFightManager.h"

#include <cfloat>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr unsigned int kActivateOff = 0;
// The zone query walks every logic object type.
constexpr uint32_t kZoneQueryTypes = 127;
// The zone cached by the last query.
constexpr GameObjHandle kCachedZone = 0x80000006u;
constexpr uint8_t kHarmedByAll = 1;
constexpr uint8_t kHarmedByHeroOnly = 0;
constexpr uint32_t kExecutingSlot = 0;

void Send(GameObjHandle target, uint32_t id, void* data)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, data);
}

BUVector3 PositionOf(GameObjHandle object)
{
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
    return position;
}

bool IsInZone(GameObjHandle zone, GetObjParams* query, GameObjHandle object)
{
    return gpAPIZone != nullptr && gpAPIZone->IsObjInZone(zone, query, object, nullptr);
}

} // namespace

BaseObject* GLInstanciateThreeWayFightManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ThreeWayFightManager>(args, first, second);
}

ThreeWayFightManager::ThreeWayFightManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    smhThreeWayFight = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

void ThreeWayFightManager::Init()
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&ThreeWayFightManager::UpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    muiZoneCursor = 0;
    muiPending = 0;
}

uint32_t ThreeWayFightManager::HandleMessage(uint32_t id, void* data)
{
    if ((id != kMsgRegister && id != kMsgUnregister && id != kMsgTargetRequest) || data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    // Copied out first, so the handlers do not depend on the sender's buffer while they send
    // messages of their own.
    const Fighter_MsgData request = *static_cast<const Fighter_MsgData*>(data);
    // The side indexes maSides and is shifted into a pending bit, so anything but 0 or 1 is
    // dropped here, yet still counts as handled.
    if (request.muiSide >= kSideCount)
        return 1;
    if (id == kMsgRegister)
        ProcessRegister(request.mhEnemy, request.muiSide);
    else if (id == kMsgUnregister)
        ProcessUnregister(request.mhEnemy, request.muiSide);
    else
        ProcessTargetRequest(request.mhEnemy, request.muiSide);
    return 1;
}

void ThreeWayFightManager::PruneKilled(uint32_t side)
{
    auto& list = maSides[side];
    // Runs from the end because an erase moves the later entries down. With entries 1 and 2 of
    // four killed, i = 3 removes entry 2 and i = 2 removes entry 1, and no entry is skipped.
    for (unsigned i = list.GetCount(); i > 0; --i)
        if (GLAPIGameObj::IsKilled(list[i - 1].mhEnemy, nullptr))
            list.Erase(i - 1);
}

void ThreeWayFightManager::ProcessRegister(GameObjHandle enemy, uint32_t side)
{
    // Pruning before the capacity test lets a newcomer take the place of a killed enemy in a list
    // of 30.
    PruneKilled(side);
    auto& list = maSides[side];
    for (const EnemyInfo& entry : list)
        if (entry.mhEnemy == enemy)
            return;
    if (list.IsFull())
        return;
    list.PushBack({enemy, kNoGameObjHandle});
    const uint32_t other = OtherSide(side);
    PruneKilled(other);
    const uint8_t otherBit = static_cast<uint8_t>(1u << other);
    // If nobody is listed on the other side the bit stays set, so the request is kept for a later
    // registration.
    if ((muiPending & otherBit) == 0 || maSides[other].IsEmpty())
        return;
    // The bit records which side asked, not which enemy, so the whole side is answered. All get
    // the oldest entry of this list, without the distance test of a direct request.
    for (const EnemyInfo& waiting : maSides[other]) {
        // A fresh copy for each message, since the receiver gets a writable pointer and must not
        // reach the list through it.
        EnemyInfo opponent = list[0];
        Send(waiting.mhEnemy, kMsgAssignTarget, &opponent);
    }
    muiPending = static_cast<uint8_t>(muiPending & ~otherBit);
}

void ThreeWayFightManager::ProcessUnregister(GameObjHandle enemy, uint32_t side)
{
    auto& list = maSides[side];
    bool found = false;
    for (unsigned i = 0; i < list.GetCount() && !found; ++i) {
        if (list[i].mhEnemy != enemy)
            continue;
        list.Erase(i);
        found = true;
    }
    // An enemy that was not listed causes no notice, so a repeated removal stays silent.
    if (!found)
        return;
    const uint32_t other = OtherSide(side);
    PruneKilled(other);
    for (const EnemyInfo& entry : maSides[other]) {
        Fighter_MsgData gone{enemy, side};
        Send(entry.mhEnemy, kMsgOpponentGone, &gone);
    }
}

void ThreeWayFightManager::ProcessTargetRequest(GameObjHandle requester, uint32_t side)
{
    PruneKilled(side);
    const auto& list = maSides[side];
    if (list.IsEmpty()) {
        // The bit belongs to the asking side. A request to pick from an empty side 1 sets bit 0,
        // and the next registration on side 1 tests bit 0.
        muiPending = static_cast<uint8_t>(muiPending | (1u << OtherSide(side)));
        return;
    }
    const BUVector3 from = PositionOf(requester);
    float best = FLT_MAX;
    unsigned chosen = 0;
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        // Squared distances give the same order without a square root. On a tie the earlier entry
        // stays chosen.
        const float d = (PositionOf(list[i].mhEnemy) - from).LengthSq();
        if (d < best) {
            best = d;
            chosen = i;
        }
    }
    EnemyInfo opponent = list[chosen];
    Send(requester, kMsgAssignTarget, &opponent);
}

void ThreeWayFightManager::UpdateActive(float dt)
{
    UpdateZoneOwnership(dt);
}

// One zone is examined per update; an enemy's zone remembers where it was
// last seen so that leaving is noticed when that zone comes round again.
void ThreeWayFightManager::UpdateZoneOwnership(float)
{
    // Without zones the step has nothing to do, so the object switches itself off. The return also
    // keeps the modulo below from dividing by zero.
    if (smZoneArray.IsEmpty()) {
        GLAPIGameObj::Activate(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kActivateOff);
        return;
    }
    // The cursor moves before it is used: from 0 with three zones the order is 1, 2, 0. Taking the
    // current count each time keeps the index in range if the list has changed.
    muiZoneCursor = (muiZoneCursor + 1) % smZoneArray.GetCount();
    const GameObjHandle zone = smZoneArray[muiZoneCursor];
    if (!GLAPIGameObj::IsActive(zone, nullptr))
        return;
    GetObjParams query;
    query.muiFlags = kZoneQueryTypes;
    // This query has to come before the loop: it names the real zone, and the enemy tests then
    // refer to it through kCachedZone.
    const bool heroIn = IsInZone(zone, &query, PlayerData::smPlayerInfo.mhHero);
    for (uint32_t side = 0; side < kSideCount; ++side) {
        PruneKilled(side);
        for (EnemyInfo& entry : maSides[side]) {
            const bool in = IsInZone(kCachedZone, &query, entry.mhEnemy);
            // Sent each time the enemy's zone comes round, not just on a change, so the hero
            // entering or leaving reaches enemies already inside. An enemy that has left becomes
            // harmable by all and its zone is forgotten.
            if (entry.mhZone == zone) {
                uint8_t harmed = in && !heroIn ? kHarmedByHeroOnly : kHarmedByAll;
                Send(entry.mhEnemy, kMsgHarmedByOthers, &harmed);
                if (!in)
                    entry.mhZone = kNoGameObjHandle;
            } else if (in) {
                // Replaces any zone remembered before, so where zones overlap the one examined
                // last wins.
                entry.mhZone = zone;
                uint8_t harmed = heroIn ? kHarmedByAll : kHarmedByHeroOnly;
                Send(entry.mhEnemy, kMsgHarmedByOthers, &harmed);
            }
        }
    }
}
