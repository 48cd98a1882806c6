/*
 * Keeps a static table of registered enemies, with a state byte and a targeting mask per entry,
 * and answers targeting, range and combat queries from it. Requests arrive in HandleMessage, which
 * changes the table or passes the query on. The first enemy to enter combat starts it for the
 * listeners and the hero, and EndCombat closes it once no entry has the combat bit. Separately,
 * UpdateMusic turns the closest enemy's distance, the alert answer and the player record into a
 * music state. Init must run before listeners can be added, since it creates their slots.
 */
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"

#include <cfloat>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

GameObjHandle Hero()
{
    return PlayerData::smPlayerInfo.mhHero;
}

BXVector3 HeroPos()
{
    return PlayerData::smHeroPos.GetTranslation();
}

BXVector3 EnemyPos(const CombatTableManager::CombatTableInfo& entry)
{
    if (entry.mpBank != nullptr)
        return entry.mpBank->mvPosition;
    BUVector3 pos(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(entry.mhEnemy, nullptr, nullptr, nullptr, nullptr, &pos);
    return pos;
}

bool InCombat(const CombatTableManager::CombatTableInfo& entry)
{
    return (entry.muiState & CombatTableManager::kStateInCombat) != 0;
}

bool Targetable(const CombatTableManager::CombatTableInfo& entry)
{
    return (entry.muiState & CombatTableManager::kStateTargetable) != 0;
}

bool AnyInCombat()
{
    for (const CombatTableManager::CombatTableInfo& entry : CombatTableManager::smEnemiesArray)
        if (InCombat(entry))
            return true;
    return false;
}

void SendBool(GameObjHandle target, uint32_t id, bool value)
{
    gpAPILogic->SendMessage(target, nullptr, id, &value);
}

uint8_t BitOf(uint8_t bit)
{
    return static_cast<uint8_t>(1u << bit);
}

void Switch(uint8_t& bits, uint8_t mask, bool on)
{
    bits = on ? static_cast<uint8_t>(bits | mask) : static_cast<uint8_t>(bits & ~mask);
}

} // namespace

BaseObject* GLInstanciateCombatTableManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CombatTableManager>(args, first, second);
}

CombatTableManager::CombatTableManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    smhCombatTableManager = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupLevelRespawn);
}

CombatTableManager::~CombatTableManager()
{
    smhCombatTableManager = kNoGameObjHandle;
    mListeners.Clear();
}

void CombatTableManager::Init()
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&CombatTableManager::UpdateMusic), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    mListeners.Clear();
    // Gives each listener slot an entry to index; before this the count is zero, and a request to
    // add a listener is dropped.
    for (uint32_t i = 0; i < kListenerCount; ++i)
        mListeners.PushBack(kNoGameObjHandle);
    SetNextState(STATE_ACTIVE, 0);
    smEnemiesArray.Clear();
}

CombatTableManager::CombatTableInfo* CombatTableManager::Find(GameObjHandle enemy)
{
    if (enemy == kNoGameObjHandle)
        return nullptr;
    for (CombatTableInfo& entry : smEnemiesArray)
        if (entry.mhEnemy == enemy)
            return &entry;
    return nullptr;
}

void CombatTableManager::UnregisterEnemy(GameObjHandle enemy)
{
    WebshotTargetModule::UnregisterTarget(enemy);
    if (gpAPILogic == nullptr)
        return;
    // The enemy is told to deactivate before its removal is requested. In a destructor this
    // message is left out, but the removal below still goes ahead.
    if (!gpAPILogic->IsInDestructor() && GLAPIGameObj::IsActive(enemy, nullptr))
        gpAPILogic->SendMessage(enemy, nullptr, kMsgDeactivateEnemy, nullptr);
    ManagerMessaging::SendOrPost(smhCombatTableManager, kMsgUnregister, &enemy, sizeof(enemy), false);
}

void CombatTableManager::Register(GameObjHandle enemy)
{
    // An enemy without a handle could never be removed again.
    if (enemy == kNoGameObjHandle || Find(enemy) != nullptr || smEnemiesArray.IsFull())
        return;
    AIBaseKnowledgeBank* bank = nullptr;
    // The enemy answers by writing its bank through the pointer. Without an answer the entry keeps
    // a null bank, and GetSqrDistOfClosestEnemy, FillBanks and SendToEnemies pass over it.
    gpAPILogic->SendMessage(enemy, nullptr, kMsgAskBank, &bank);
    smEnemiesArray.PushBack({bank, enemy, kStateTargetable, kFullMask});
}

void CombatTableManager::Unregister(GameObjHandle enemy)
{
    CombatTableInfo* entry = Find(enemy);
    if (entry == nullptr)
        return;
    smEnemiesArray.Erase(static_cast<unsigned>(entry - smEnemiesArray.GetData()));
    if (AnyInCombat())
        return;
    // Tells listeners whether the table is now empty or just free of combat. The choice rests on
    // the table alone, not on kCombatRunning, so removing an enemy outside combat sends a notice
    // too.
    EndCombat(smEnemiesArray.IsEmpty() ? kMsgTableEmptied : kMsgCombatOver, true);
}

void CombatTableManager::EnterCombat(GameObjHandle enemy)
{
    CombatTableInfo* entry = Find(enemy);
    if (entry == nullptr)
        return;
    entry->muiState |= kStateInCombat;
    // The combat bit is set above even while combat runs, so that counts stay right; only the
    // first enemy gets past this check to send the start notices.
    if (IsCombatRunning())
        return;
    // Set before the notices, so that an enemy entering combat from within a listener's handler
    // stops at the check above and combat is not announced twice.
    muiCombatFlags |= kCombatRunning;
    NotifyListeners(kMsgNotifyCombatStarted, false);
    SetHeroInCombat(true);
}

void CombatTableManager::LeaveCombat(GameObjHandle enemy)
{
    CombatTableInfo* entry = Find(enemy);
    if (entry == nullptr)
        return;
    entry->muiState &= static_cast<uint8_t>(~kStateInCombat);
    if (AnyInCombat())
        return;
    EndCombat(kMsgCombatOver, false);
}

void CombatTableManager::EndCombat(uint32_t notice, bool skipKilled)
{
    // Listeners hear first, while the running flag and the player record are still unchanged.
    NotifyListeners(notice, skipKilled);
    muiCombatFlags &= static_cast<uint8_t>(~kCombatRunning);
    SetHeroInCombat(false);
}

// The player record follows the table; the hero hears only of a change.
void CombatTableManager::SetHeroInCombat(bool on) const
{
    uint8_t& flag = PlayerData::smPlayerInfo.mbInCombat;
    if ((flag != 0) == on)
        return;
    flag = on ? 1 : 0;
    SendBool(Hero(), kMsgHeroInCombat, on);
}

GameObjHandle CombatTableManager::Listener(uint32_t slot) const
{
    return slot < mListeners.GetCount() ? mListeners[slot] : kNoGameObjHandle;
}

void CombatTableManager::NotifyListeners(uint32_t id, bool skipKilled) const
{
    for (GameObjHandle listener : mListeners) {
        if (skipKilled && (listener == kNoGameObjHandle || GLAPIGameObj::IsKilled(listener, nullptr)))
            continue;
        gpAPILogic->SendMessage(listener, nullptr, id, nullptr);
    }
}

bool CombatTableManager::ProcessCanEnemyAttack()
{
    for (const CombatTableInfo& entry : smEnemiesArray)
        if (InCombat(entry) && (entry.muiState & kStateMayNotAttack) == 0)
            return true;
    return false;
}

uint32_t CombatTableManager::ProcessGetInCombatCount()
{
    uint32_t count = 0;
    for (const CombatTableInfo& entry : smEnemiesArray)
        count += InCombat(entry) ? 1 : 0;
    return count;
}

void CombatTableManager::ProcessGetTargetingData(StaticArray<CombatTargettingData, kMaxEnemies>& list, uint8_t flag)
{
    list.Clear();
    const BXVector3 hero = HeroPos();
    for (const CombatTableInfo& entry : smEnemiesArray) {
        if (list.IsFull())
            return;
        if (!Targetable(entry))
            continue;
        // TARGETINGFLAG_ALL is 3, so bit 3 of the mask is not tested by itself. A mask of 0xFD has
        // bit 1 clear: flag 1 skips the entry, while 0, 2 and 3 take it. Flags from 8 up match
        // nothing, as they lie outside the byte.
        if (flag != TARGETINGFLAG_ALL && (flag >= 8 || (entry.muiMask & BitOf(flag)) == 0))
            continue;
        // Enemies in combat are listed at whatever distance; others must be within 100 units,
        // whose square is 10000.
        if (!InCombat(entry) && (EnemyPos(entry) - hero).SquaredLength() > kfTargetingSqDist)
            continue;
        list.PushBack({entry.mhEnemy, -FLT_MAX});
    }
}

void CombatTableManager::ProcessGetTargetInRange(CombatTableSpecialiseTargetting& query, bool acceptInCombat)
{
    if (query.mpCentre == nullptr)
        return;
    if (query.mpResult != nullptr)
        query.mpResult->Clear();
    const float maxSq = query.mfMaxRange * query.mfMaxRange;
    const float minSq = query.mfMinRange * query.mfMinRange;
    uint32_t found = 0;
    for (const CombatTableInfo& entry : smEnemiesArray) {
        if (!Targetable(entry))
            continue;
        const float d2 = (EnemyPos(entry) - *query.mpCentre).SquaredLength();
        // Combat lifts the maximum range but not the minimum. With a range of 2 to 10, a squared
        // distance of 3 is under 4 and is skipped even in combat, while 150 is over 100 and passes
        // only for an enemy in combat with acceptInCombat set.
        if (d2 < minSq)
            continue;
        if (!(acceptInCombat && InCombat(entry)) && d2 > maxSq)
            continue;
        ++found;
        // A full list ends the query; the count still reports what was found.
        if (query.mpResult != nullptr) {
            if (query.mpResult->IsFull())
                break;
            query.mpResult->PushBack({entry.mhEnemy, -FLT_MAX});
        }
        // Stops one past the limit, so the caller can tell exactly the limit from more than it:
        // with a limit of 3, a count of 4 means there were more than three.
        if (query.miLimit > 0 && found > static_cast<uint32_t>(query.miLimit))
            break;
    }
    query.muiFound = found;
}

float CombatTableManager::GetSqrDistOfClosestEnemy()
{
    const BXVector3 hero = HeroPos();
    // With no banked enemy the result stays FLT_MAX, which UpdateMusic treats as far away.
    float closest = FLT_MAX;
    for (const CombatTableInfo& entry : smEnemiesArray) {
        if (entry.mpBank == nullptr)
            continue;
        const float d2 = (entry.mpBank->mvPosition - hero).SquaredLength();
        if (d2 < closest)
            closest = d2;
    }
    return closest;
}

void CombatTableManager::FillBanks(BankList& list, bool inCombatOnly) const
{
    // Asks for room for the whole table even if fewer banks would be written: with capacity 10,
    // count 4 and 7 enemies, the 6 free places are too few and nothing is added. Count and
    // capacity are compared first because the unsigned subtraction would wrap if the count were
    // larger.
    if (list.mpItems == nullptr || list.muiCount > list.muiCapacity ||
        list.muiCapacity - list.muiCount < smEnemiesArray.GetCount())
        return;
    for (const CombatTableInfo& entry : smEnemiesArray) {
        if (entry.mpBank == nullptr || (inCombatOnly && !InCombat(entry)))
            continue;
        list.mpItems[list.muiCount++] = entry.mpBank;
    }
}

void CombatTableManager::SendToEnemies(uint32_t id, bool inCombatOnly) const
{
    for (const CombatTableInfo& entry : smEnemiesArray) {
        if (entry.mpBank == nullptr || (inCombatOnly && !InCombat(entry)))
            continue;
        gpAPILogic->SendMessage(entry.mhEnemy, nullptr, id, nullptr);
    }
}

void CombatTableManager::UpdateMusic(float)
{
    // Music stays off until the respawn message sets MUSIC_CALM; after that, no path leads back to
    // MUSIC_NONE.
    if (muiMusicState == MUSIC_NONE)
        return;
    const float d2 = GetSqrDistOfClosestEnemy();
    const bool engaged = PlayerData::smPlayerInfo.mbCombatStarted != 0;
    bool alert = false;
    gpAPILogic->SendMessage(Managers::smManagers[Managers::MANAGER_ALERT], nullptr, kMsgAskAlertRaised, &alert);
    const bool calm = d2 >= kfCalmSqDist && !alert;
    uint8_t next = muiMusicState;
    // Separate thresholds for entering and leaving a state keep the music from flipping when an
    // enemy hovers around one distance. While engaged, MUSIC_CLOSE begins below 9 (3 units) and
    // ends above 36 (6 units), so at 16 it holds, and so does MUSIC_FIGHT. The engaged test reads
    // mbCombatStarted, not the mbInCombat flag that SetHeroInCombat writes.
    if (engaged) {
        if (muiMusicState == MUSIC_CLOSE)
            next = d2 > kfNearSqDist ? MUSIC_FIGHT : MUSIC_CLOSE;
        else
            next = d2 < kfCloseSqDist ? MUSIC_CLOSE : MUSIC_FIGHT;
    } else if (muiMusicState == MUSIC_CALM) {
        next = calm ? MUSIC_CALM : MUSIC_ALERTED;
    } else if (muiMusicState == MUSIC_ALERTED) {
        // Calm is left below 225 but regained only above 400: at 300 without an alert, calm stays
        // calm and alerted stays alerted.
        next = d2 > kfFarSqDist && !alert ? MUSIC_CALM : MUSIC_ALERTED;
    } else {
        next = calm ? MUSIC_CALM : MUSIC_ALERTED;
    }
    if (next != muiMusicState)
        TriggerVantorMusicState(next);
}

void CombatTableManager::TriggerVantorMusicState(uint8_t state)
{
    // Must look at the old state before it is overwritten below, or the hero would not hear that
    // the alert has ended.
    if (muiMusicState == MUSIC_ALERTED)
        SendBool(Hero(), kMsgHeroAlerted, false);
    muiMusicState = state;
    switch (state) {
    case MUSIC_CALM:
        FireList(PlayerData::smPlayerInfo.muiPlayerContext != 0 ? kCalmContextListOffset : kCalmListOffset);
        break;
    case MUSIC_ALERTED:
        SendBool(Hero(), kMsgHeroAlerted, true);
        FireList(kAlertedListOffset);
        break;
    case MUSIC_FIGHT:
        FireList(kFightListOffset);
        break;
    case MUSIC_CLOSE:
        FireList(kCloseListOffset);
        break;
    default:
        break;
    }
}

void CombatTableManager::FireList(size_t offset) const
{
    ManagerMessaging::FireActionList(GetArgs(), offset);
}

uint32_t CombatTableManager::HandleMessage(uint32_t id, void* data)
{
    // These messages need no data, so they are handled before the null check; a case in the second
    // switch is not reached when data is null.
    switch (id) {
    case kMsgClear:
        smEnemiesArray.Clear();
        return 1;
    case kMsgToTokenListener:
        if (Listener(LISTENER_TOKEN) != kNoGameObjHandle)
            gpAPILogic->SendMessage(Listener(LISTENER_TOKEN), nullptr, kMsgTokenNotice, nullptr);
        return 1;
    case kMsgHeroWebRushAway:
        for (const CombatTableInfo& entry : smEnemiesArray)
            if (entry.mpBank != nullptr)
                gpAPILogic->SendMessage(entry.mpBank->mhOwner, nullptr, kMsgEnemyWebRushAway, nullptr);
        if (Listener(LISTENER_SQUAD) != kNoGameObjHandle)
            gpAPILogic->SendMessage(Listener(LISTENER_SQUAD), nullptr, kMsgSquadWebRushAway, nullptr);
        return 1;
    case kMsgLevelRespawn:
        // Skips UpdateMusic's test for a change, so the calm list is fired even if the state is
        // calm already.
        TriggerVantorMusicState(MUSIC_CALM);
        return 1;
    default:
        break;
    }
    if (data == nullptr)
        return BaseLogic::HandleMessage(id, data);
    // Used by the cases whose data is a single handle; the others cast data again to their own
    // type and ignore this value.
    const GameObjHandle handle = *static_cast<const GameObjHandle*>(data);
    switch (id) {
    case kMsgRegister:
        Register(handle);
        return 1;
    case kMsgUnregister:
        Unregister(handle);
        return 1;
    case kMsgEnterCombat:
        EnterCombat(handle);
        return 1;
    case kMsgLeaveCombat:
        LeaveCombat(handle);
        return 1;
    case kMsgNotTargetable:
    case kMsgTargetable:
        if (CombatTableInfo* entry = Find(handle))
            Switch(entry->muiState, kStateTargetable, id == kMsgTargetable);
        return 1;
    case kMsgSetStateBit: {
        const auto& bit = *static_cast<const SetBit_MsgData*>(data);
        CombatTableInfo* entry = Find(bit.mhEnemy);
        // Bits above 7 do not fit the state byte and are ignored. The bit is written alone:
        // setting bit 0 marks the enemy as in combat without the notices that EnterCombat sends.
        if (entry != nullptr && bit.muiBit < 8)
            Switch(entry->muiState, BitOf(bit.muiBit), bit.mbOn != 0);
        return 1;
    }
    case kMsgSetMaskBit: {
        const auto& bit = *static_cast<const SetBit_MsgData*>(data);
        CombatTableInfo* entry = Find(bit.mhEnemy);
        if (entry == nullptr)
            return 1;
        if (bit.muiBit == TARGETINGFLAG_ALL)
            entry->muiMask = bit.mbOn != 0 ? kFullMask : 0;
        else if (bit.muiBit < 8)
            Switch(entry->muiMask, BitOf(bit.muiBit), bit.mbOn != 0);
        return 1;
    }
    case kMsgGetInCombatCount:
        *static_cast<uint32_t*>(data) = ProcessGetInCombatCount();
        return 1;
    case kMsgGetTargetingData: {
        const auto& request = *static_cast<const TargetingData_MsgData*>(data);
        if (request.mpList != nullptr)
            ProcessGetTargetingData(*request.mpList, request.muiFlag);
        return 1;
    }
    case kMsgGetTargetInRange:
        ProcessGetTargetInRange(*static_cast<CombatTableSpecialiseTargetting*>(data));
        return 1;
    case kMsgGetInCombatBanks:
    case kMsgGetAllBanks:
        FillBanks(*static_cast<BankList*>(data), id == kMsgGetInCombatBanks);
        return 1;
    case kMsgAddListener:
    case kMsgRemoveListener: {
        const auto& listener = *static_cast<const Listener_MsgData*>(data);
        if (listener.muiSlot >= mListeners.GetCount())
            return 1;
        GameObjHandle& slot = mListeners[listener.muiSlot];
        // Adding replaces whoever holds the slot. Removing clears it only while it still holds the
        // given handle, so a late removal by a former listener does not drop its successor.
        if (id == kMsgAddListener)
            slot = listener.mhListener;
        else if (slot == listener.mhListener)
            slot = kNoGameObjHandle;
        return 1;
    }
    case kMsgTargetReleased: {
        const GameObjHandle token = Listener(LISTENER_TOKEN);
        if (gpAPILogic->IsInDestructor())
            gpAPILogic->SendMessage(token, nullptr, kMsgUnregisterTarget, const_cast<GameObjHandle*>(&handle));
        else
            gpAPILogic->PostMessage(token, nullptr, kMsgUnregisterTarget, &handle, sizeof(handle),
                                    ENGINE_STATE_CURRENT_PHASE);
        return 1;
    }
    case kMsgToBankedEnemies:
    case kMsgToInCombatEnemies:
        SendToEnemies(*static_cast<const uint32_t*>(data), id == kMsgToInCombatEnemies);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
