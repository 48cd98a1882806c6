/*
 * Compares a difficulty value with a list of conditions when kActionTest arrives, and fires one
 * list per condition. HandleAction walks the sub-records, picks the difficulty each one asks for,
 * and lets Compare choose between its true and false list. The conditions are independent, so one
 * action can fire several lists, in record order. Nothing is kept between actions.
 */
#include "Gamelogic/BaseGameplay/Trigger/DifficultyTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;
// Matches no Comparison_e value, so a condition that falls back to it ends in Compare's default
// case and fires its false list.
constexpr uint32_t kUnknownComparison = 0xFFFFFFFFu;

} // namespace

BaseObject* GLInstanciateDifficultyTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DifficultyTrigger>(args, first, second);
}

DifficultyTrigger::DifficultyTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
}

uint32_t DifficultyTrigger::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) != kActionTest)
        return BaseLogic::HandleAction(context);
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kConditionsOffset);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* condition = TriggerHelper::SubRecord(args, kConditionsOffset, i);
        // Any source other than kSourceCurrent selects the lowest difficulty used.
        const uint32_t difficulty = condition->ReadField<uint32_t>(kSourceOffset, kSourceCurrent) == kSourceCurrent
                                        ? GameManager::smuiGameplayDifficulty
                                        : GameManager::smuiLowestGameplayDifficultyUsed;
        const bool holds = Compare(condition->ReadField<uint32_t>(kComparisonOffset, kUnknownComparison), difficulty,
                                   condition->ReadField<uint32_t>(kValueOffset, 0));
        // Each condition gets a fresh context that carries the original sender on to the list it
        // fires.
        ActionContext fired(context->mhSender, 0);
        TriggerHelper::Fire(args, condition, holds ? kTrueListOffset : kFalseListOffset, &fired);
    }
    return 1;
}

bool DifficultyTrigger::Compare(uint32_t comparison, uint32_t difficulty, uint32_t value)
{
    // The difficulty is the left operand. With difficulty 2 and value 2, COMPARE_AT_MOST holds and
    // COMPARE_BELOW does not.
    switch (comparison) {
    case COMPARE_EQUAL:
        return difficulty == value;
    case COMPARE_AT_LEAST:
        return difficulty >= value;
    case COMPARE_AT_MOST:
        return difficulty <= value;
    case COMPARE_BELOW:
        return difficulty < value;
    case COMPARE_ABOVE:
        return difficulty > value;
    default:
        return false;
    }
}
