/*
 * Turns a blow from the hero into one of the enemy's counter moves through three messages that
 * come in order. Start arms the module if the combat tree picks it, Choose draws a random entry
 * from the counter list, and Complete hands out the finishing record and disarms. mbArmed gates
 * the last two steps, and muiChosenCounter carries the drawn entry from Choose to Complete.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/CounterAttack.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Main/Math/MathUtil.h"

CounterAttack::CounterAttack(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount) {}

void CounterAttack::InitData(const BaseArgs* args)
{
    mpLeaf = args;
    if (args == nullptr)
        return;
    const uint32_t list = args->ReadField<uint32_t>(kLeafCounterListId, kNoName);
    if (list != kNoName)
        mpCounterList = LevelUtil::FindBlock(list);
}

uint32_t CounterAttack::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        return Start();
    case kMsgChoose:
        return Choose(static_cast<const void**>(data));
    case kMsgComplete:
        return Complete(static_cast<const void**>(data));
    default:
        return AttackModule::HandleMessage(id, data);
    }
}

uint32_t CounterAttack::Start()
{
    BaseEnemy& enemy = Enemy();
    // ForceTreeUpdate makes the combat tree decide at this moment. If it picks another module,
    // Start leaves with 0 before the target is told, the hit counters move or the counter is
    // armed.
    if (enemy.mCombat.ForceTreeUpdate() != this)
        return 0;
    GameObjHandle self = enemy.mhSelf;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(enemy.mAIBank.mhTarget, nullptr, kMsgForceBlockedAttack, &self);
    enemy.mCombatBank.miConsecutiveHitReceive = 0;
    ++enemy.mCombatBank.miConsecutiveBlock;
    enemy.mbBlocking = 0;
    const bool strikeBack = mpLeaf == nullptr || mpLeaf->ReadField<uint32_t>(kLeafNoCounterStrike, 0) == 0;
    if (strikeBack && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(enemy.mhSelf, nullptr, kMsgCounterStrike, nullptr);
    mbArmed = true;
    return 1;
}

const BaseArgs* CounterAttack::Entry(uint32_t index) const
{
    if (mpCounterList == nullptr)
        return nullptr;
    return GLArgBlockArray<BaseArgs>::At(*mpCounterList, kListEntries).Get(*mpCounterList, index, kEntryMinSize);
}

const void* CounterAttack::EntryRecord(uint32_t index, uint32_t field, uint32_t size) const
{
    const BaseArgs* entry = Entry(index);
    if (entry == nullptr)
        return nullptr;
    const auto* link = reinterpret_cast<const GLArgPtr<uint8_t>*>(reinterpret_cast<const uint8_t*>(entry) + field);
    const uint8_t* record = link->Get();
    // A reference that leads outside the counter list gives null, so callers do not receive a
    // pointer to bytes the list does not hold.
    return mpCounterList->Contains(record, size) ? record : nullptr;
}

uint32_t CounterAttack::Choose(const void** out)
{
    if (!mbArmed)
        return 0;
    const uint32_t count =
        mpCounterList != nullptr
            ? GLArgBlockArray<BaseArgs>::At(*mpCounterList, kListEntries).GetCount(*mpCounterList, kEntryMinSize)
            : 0;
    // An empty list answers nothing.
    if (count == 0)
        return 1;
    // The remainder keeps the index inside the list: a draw of 17 with 5 entries picks entry 2.
    muiChosenCounter = MathUtil::smRandGen.Rand() % count;
    BU_ASSERT(muiChosenCounter < count, "the chosen counter lies in the list");
    if (out != nullptr)
        *out = EntryRecord(muiChosenCounter, kEntryStartRecord, BaseArgs::kHeaderSize);
    return 1;
}

uint32_t CounterAttack::Complete(const void** out)
{
    if (!mbArmed)
        return 0;
    if (muiChosenCounter == kNoCounter)
        return 1;
    if (out != nullptr)
        *out = EntryRecord(muiChosenCounter, kEntryCompletionRecord, kCompletionRecordSize);
    // The choice is cleared and the module disarmed before CompleteBehavior, so a second
    // completion message finds mbArmed false and gets 0.
    muiChosenCounter = kNoCounter;
    mbArmed = false;
    CompleteBehavior();
    Enemy().mCombatBank.mbCounterComplete = 1;
    return 1;
}
