/*
 * Keeps a table of squads, indexed by squad id, that records which enemies belong to each squad
 * and what the squad knows. Enemies are entered and taken out through a list of squad ids stored
 * in a data record; the queries and broadcasts walk the same kind of list over the same table.
 * Membership changes are refused while objects are being constructed or initialised and outside
 * the single-threaded state, whereas queries have no such gate. Losing members can notify death
 * listeners, and a squad action is passed on to the members as a posted message.
 */
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

// What a member that does not answer the archetype question counts as.
constexpr uint32_t kNoArchetype = 0xFFFFFFFFu;

// The listed squad ids inside record, in list order; a list that does not
// fit the record is empty.
struct SquadList {
    // Both are references, so a SquadList must not outlive the id list and the record it was built
    // from.
    const GLArgArray<uint32_t>& mSquads;
    const BaseArgs& mRecord;

    unsigned Count() const { return mSquads.GetCount(mRecord); }
    uint32_t Id(unsigned i) const { return mSquads.Get(i); }
};

// Ids come from data and index mSquadArray directly, so each one has to pass this test before it
// is used as an index.
bool IsSquadId(uint32_t id)
{
    return id < SquadManager::kSquadCount;
}

// Returns a signed index because 0 is a valid position; -1 means the enemy is not in the squad.
int FindMember(const SquadManager::EnemySquad& squad, GameObjHandle enemy)
{
    for (unsigned i = 0; i < squad.mMembers.GetCount(); ++i)
        if (squad.mMembers[i].mhEnemy == enemy)
            return static_cast<int>(i);
    return -1;
}

// Fills the gap with the last member instead of shifting the rest, so member order is not kept.
// Removing index 1 from A, B, C, D leaves A, D, C. An index held from before the call may then
// name another enemy.
void RemoveMemberAt(SquadManager::EnemySquad& squad, unsigned index)
{
    BU_ASSERT(index < squad.mMembers.GetCount(), "squad member index past the squad");
    const unsigned last = squad.mMembers.GetCount() - 1;
    if (index != last)
        squad.mMembers[index] = squad.mMembers[last];
    squad.mMembers.Erase(last);
}

// Uses SendMessage rather than PostMessage, which lets a receiver write its answer into data
// before the caller reads it. Without the logic API nothing is sent and data keeps its initial
// value.
void Send(GameObjHandle target, uint32_t id, void* data = nullptr)
{
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, data);
}

} // namespace

SquadManager::EnemySquad SquadManager::mSquadArray[SquadManager::kSquadCount];

// The shared handle is published only after the object has been created; the destructor resets it.
BaseObject* GLInstanciateSquadManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<SquadManager>(args, first, second);
    SquadManager::smhSquadManager = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    return object;
}

SquadManager::SquadManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // Set here as well as in Init, so the destructor can name this listener even when Init has not
    // run.
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
}

SquadManager::~SquadManager()
{
    smhSquadManager = kNoGameObjHandle;
    if (CombatTableManager::smhCombatTableManager == kNoGameObjHandle)
        return;
    const CombatTableManager::Listener_MsgData listener{mhMyHandle, CombatTableManager::LISTENER_SQUAD};
    ManagerMessaging::SendOrPost(CombatTableManager::smhCombatTableManager, CombatTableManager::kMsgRemoveListener,
                                 &listener, sizeof(listener), false);
}

void SquadManager::Init()
{
    mhMyHandle = GLAPIGameObj::GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    GLAPIGameObj::AddGroupMask(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kGroupLevelRespawn);
    if (gpAPILogic == nullptr)
        return;
    const CombatTableManager::Listener_MsgData listener{mhMyHandle, CombatTableManager::LISTENER_SQUAD};
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgAddListener,
                            &listener, sizeof(listener), ENGINE_STATE_CURRENT_PHASE);
}

uint32_t SquadManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // A respawn wipes what the squads know and their decreasing marks, but leaves the members
    // registered.
    case kMsgLevelRespawn:
        for (EnemySquad& squad : mSquadArray) {
            squad.muiKnowledgeFlags = 0;
            squad.mbCountDecreasing = 0;
        }
        return 1;
    case kMsgClearAware:
        for (EnemySquad& squad : mSquadArray)
            squad.muiKnowledgeFlags &= static_cast<uint8_t>(~FlagBit(SQUADFLAG_AWARE));
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

// The squad action: the nested action is posted to every member of the
// listed squads, naming this manager as the sender.
uint32_t SquadManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionSquadDoAction)
        return BaseLogic::HandleAction(context);
    const BaseArgs& action = *context->mpAction;
    // A squad action too short for its own fields is still reported as handled, but nothing is
    // forwarded.
    if (!action.Covers(kActionSquadsOffset, sizeof(GLArgArray<uint32_t>)) ||
        !action.Covers(kActionNestedOffset, sizeof(uint32_t)))
        return 1;
    // The stored offset counts from the field that holds it, not from the start of the action: a
    // field at 16 holding 32 puts the nested action at 48. The result is checked against the
    // action's extent before the cast.
    const size_t nestedAt = kActionNestedOffset + action.ReadField<uint32_t>(kActionNestedOffset, 0);
    if (!action.Covers(nestedAt, sizeof(BaseArgs)))
        return 1;
    const auto* nested = reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(&action) + nestedAt);
    const auto& squads =
        *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(&action) + kActionSquadsOffset);
    ActionContext forwarded(mhMyHandle, 0);
    // This points into the incoming action, so that action's memory must stay valid until the
    // members have read the message.
    forwarded.mpAction = nested;
    const SquadList list{squads, action};
    for (unsigned i = 0; i < list.Count() && gpAPILogic != nullptr; ++i) {
        if (!IsSquadId(list.Id(i)))
            continue;
        for (const Member& member : mSquadArray[list.Id(i)].mMembers)
            gpAPILogic->PostMessage(member.mhEnemy, nullptr, TriggerUtil::kMsgDoAction, &forwarded, sizeof(forwarded),
                                    ENGINE_STATE_CURRENT_PHASE);
    }
    return 1;
}

// Gate for membership changes. A refused call is dropped without a report or a retry, so
// registering from a constructor or during initialisation has no effect.
bool SquadManager::CanChangeTables()
{
    if (gpAPILogic == nullptr || gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing())
        return false;
    return gpAPIEngine->IsInSingleThreadedState();
}

// Flag 2 gives 1 << 2 = 4. A flag at or past kFlagBitCount gives 0, which makes setting or
// clearing it a no-op and makes both flag tests fail for it.
uint8_t SquadManager::FlagBit(SquadKnowledgeFlag_e flag)
{
    return flag < kFlagBitCount ? static_cast<uint8_t>(1u << flag) : 0;
}

// Adds the enemy squad by squad. An invalid id or a full squad ends the call, and squads handled
// earlier in the list keep the enemy. The bank pointer is stored and read later by
// IsSquadsOutOfRange, so it must stay valid for as long as the enemy is registered; it may be
// null.
void SquadManager::RegisterEnemyMultipleSquad(GameObjHandle enemy, const GLArgArray<uint32_t>& squads,
                                              const BaseArgs& record, EnemyKnowledgeBank* bank)
{
    const SquadList list{squads, record};
    if (!CanChangeTables() || enemy == kNoGameObjHandle || list.Count() == 0 || list.Count() > kSquadCount)
        return;
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (!IsSquadId(list.Id(i)))
            return;
        EnemySquad& squad = mSquadArray[list.Id(i)];
        // Registering twice changes nothing: the first entry keeps its bank and the joined message
        // is not repeated.
        if (FindMember(squad, enemy) >= 0)
            continue;
        if (squad.mMembers.IsFull())
            return;
        squad.mMembers.PushBack({enemy, bank});
        // A newcomer missed the moment the squad became aware, so it is told on joining.
        if ((squad.muiKnowledgeFlags & FlagBit(SQUADFLAG_AWARE)) != 0)
            Send(enemy, kMsgJoinedAwareSquad);
    }
}

// With countDeath false the enemy leaves silently; with true, the squad's listener hears of the
// loss, and the wipe listeners too if it was the last member.
void SquadManager::UnregisterEnemyMultipleSquad(GameObjHandle enemy, const GLArgArray<uint32_t>& squads,
                                                const BaseArgs& record, bool countDeath)
{
    const SquadList list{squads, record};
    if (!CanChangeTables() || enemy == kNoGameObjHandle || list.Count() == 0 || list.Count() > kSquadCount)
        return;
    for (unsigned i = 0; i < list.Count(); ++i) {
        const uint32_t id = list.Id(i);
        if (!IsSquadId(id))
            return;
        EnemySquad& squad = mSquadArray[id];
        const int index = FindMember(squad, enemy);
        if (index < 0)
            continue;
        // Removed before any message goes out, so a listener that asks for the squad's size gets
        // the reduced number.
        RemoveMemberAt(squad, static_cast<unsigned>(index));
        if (countDeath && mEnemyDeathListeners[id] != kNoGameObjHandle)
            Send(mEnemyDeathListeners[id], kMsgMemberLost);
        if (!squad.mMembers.IsEmpty())
            continue;
        // An emptied squad forgets its knowledge, so the next enemy to join is not told that the
        // squad is aware. The decreasing mark is left as it is.
        squad.muiKnowledgeFlags = 0;
        if (!countDeath)
            continue;
        for (const SquadDeathListener& listener : mSquadDeathListeners)
            if (listener.muiSquad == id)
                Send(listener.mhListener, kMsgSquadWiped);
    }
}

// Every receiver gets the same data pointer, so later ones see what earlier ones wrote. An enemy
// in two listed squads receives the message twice.
void SquadManager::BroadcastMessageMultipleSquad(uint32_t message, const GLArgArray<uint32_t>& squads,
                                                 const BaseArgs& record, GameObjHandle except, void* data)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (!IsSquadId(list.Id(i)))
            continue;
        for (const Member& member : mSquadArray[list.Id(i)].mMembers)
            if (member.mhEnemy != except)
                Send(member.mhEnemy, message, data);
    }
}

bool SquadManager::TestFlagOr(const GLArgArray<uint32_t>& squads, const BaseArgs& record, SquadKnowledgeFlag_e flag)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i)
        if (IsSquadId(list.Id(i)) && (mSquadArray[list.Id(i)].muiKnowledgeFlags & FlagBit(flag)) != 0)
            return true;
    return false;
}

// Stricter than TestFlagOr: an empty list or a single invalid id makes the answer false, where
// TestFlagOr just skips invalid ids.
bool SquadManager::TestFlagAnd(const GLArgArray<uint32_t>& squads, const BaseArgs& record, SquadKnowledgeFlag_e flag)
{
    const SquadList list{squads, record};
    if (list.Count() == 0)
        return false;
    for (unsigned i = 0; i < list.Count(); ++i)
        if (!IsSquadId(list.Id(i)) || (mSquadArray[list.Id(i)].muiKnowledgeFlags & FlagBit(flag)) == 0)
            return false;
    return true;
}

void SquadManager::SetFlagMultipleSquad(const GLArgArray<uint32_t>& squads, const BaseArgs& record,
                                        SquadKnowledgeFlag_e flag, bool on)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (!IsSquadId(list.Id(i)))
            continue;
        uint8_t& flags = mSquadArray[list.Id(i)].muiKnowledgeFlags;
        flags = on ? static_cast<uint8_t>(flags | FlagBit(flag)) : static_cast<uint8_t>(flags & ~FlagBit(flag));
    }
}

// True when nobody other than except is left, which lets an enemy ask whether it is the last one.
// Invalid ids are skipped, and an empty list counts as empty squads.
bool SquadManager::IsSquadsEmpty(const GLArgArray<uint32_t>& squads, const BaseArgs& record, GameObjHandle except)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (!IsSquadId(list.Id(i)))
            continue;
        for (const Member& member : mSquadArray[list.Id(i)].mMembers)
            if (member.mhEnemy != except)
                return false;
    }
    return true;
}

// Takes the squared distance: for a range of 10, pass 100. A member exactly at the limit is in
// range. Members without a bank are ignored, so a squad made up only of those counts as out of
// range.
bool SquadManager::IsSquadsOutOfRange(const GLArgArray<uint32_t>& squads, const BaseArgs& record, float sqDistance)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (!IsSquadId(list.Id(i)))
            continue;
        for (const Member& member : mSquadArray[list.Id(i)].mMembers)
            if (member.mpBank != nullptr && member.mpBank->mfDistanceToHeroSq <= sqDistance)
                return false;
    }
    return true;
}

bool SquadManager::IsEnemyCountDecreasing(const GLArgArray<uint32_t>& squads, const BaseArgs& record)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i)
        if (IsSquadId(list.Id(i)) && mSquadArray[list.Id(i)].mbCountDecreasing != 0)
            return true;
    return false;
}

// The mark is only ever raised here; the level respawn message lowers it again.
void SquadManager::SetEnemyCountDecreasing(const GLArgArray<uint32_t>& squads, const BaseArgs& record)
{
    const SquadList list{squads, record};
    for (unsigned i = 0; i < list.Count(); ++i)
        if (IsSquadId(list.Id(i)))
            mSquadArray[list.Id(i)].mbCountDecreasing = 1;
}

// Adds up squad sizes, not distinct enemies: squads of 3 and 4 that share one member give 7.
uint32_t SquadManager::GetNumberOfEnemiesInSquads(const GLArgArray<uint32_t>& squads, const BaseArgs& record)
{
    const SquadList list{squads, record};
    uint32_t count = 0;
    for (unsigned i = 0; i < list.Count(); ++i)
        if (IsSquadId(list.Id(i)))
            count += mSquadArray[list.Id(i)].mMembers.GetCount();
    return count;
}

uint32_t SquadManager::GetNumberOfEnemiesOfTypeInSquads(const GLArgArray<uint32_t>& squads, const BaseArgs& record,
                                                        uint32_t archetype, GameObjHandle except)
{
    const SquadList list{squads, record};
    uint32_t count = 0;
    for (unsigned i = 0; i < list.Count(); ++i) {
        if (!IsSquadId(list.Id(i)))
            continue;
        for (const Member& member : mSquadArray[list.Id(i)].mMembers) {
            if (except != kNoGameObjHandle && member.mhEnemy == except)
                continue;
            // Reset for each member, so one that does not answer cannot inherit the previous
            // member's archetype.
            uint32_t answer = kNoArchetype;
            Send(member.mhEnemy, kMsgAskArchetype, &answer);
            if (answer == archetype)
                ++count;
        }
    }
    return count;
}
