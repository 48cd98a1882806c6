/*
 * Picks one weighted choice record and fires its action list when the choose action arrives. The
 * object deactivates itself on construction and from then on works only through HandleAction,
 * which passes unknown actions to BaseLogic. The one piece of state is miLastChoice, which lets a
 * trigger set to keep its first choice repeat it until the forget action clears it.
 */
#include "Gamelogic/BaseGameplay/Trigger/RandomTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr int32_t kNoWeight = 0;

} // namespace

BaseObject* GLInstanciateRandomTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<RandomTrigger>(args, first, second);
}

RandomTrigger::RandomTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
}

uint32_t RandomTrigger::HandleAction(const ActionContext* context)
{
    switch (TriggerHelper::ActionId(context)) {
    case kActionChoose:
        Choose();
        return 1;
    case kActionForget:
        miLastChoice = kNoChoice;
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void RandomTrigger::Choose()
{
    const BaseArgs* args = GetArgs();
    const unsigned count = TriggerHelper::SubRecordCount(args, kChoicesOffset);
    // With no choices, leave before Draw, whose fallback of count - 1 would wrap round at zero.
    if (count == 0)
        return;
    const bool keepFirst = args->ReadField<uint32_t>(kKeepFirstOffset, 0) != 0;
    // A kept choice is drawn once and then reused. Without the keep flag every call draws afresh,
    // so the same index may come up twice in a row.
    if (!keepFirst || miLastChoice == kNoChoice)
        miLastChoice = static_cast<int32_t>(Draw(count));
    const BaseArgs* choice = TriggerHelper::SubRecord(args, kChoicesOffset, static_cast<unsigned>(miLastChoice));
    if (choice != nullptr)
        TriggerHelper::Fire(args, choice, kChoiceListOffset);
}

unsigned RandomTrigger::Draw(unsigned count) const
{
    if (count == 1)
        return 0;
    const BaseArgs* args = GetArgs();
    float total = 0.0f;
    for (unsigned i = 0; i < count; ++i)
        total += static_cast<float>(
            TriggerHelper::SubRecord(args, kChoicesOffset, i)->ReadField<int32_t>(kChoiceWeightOffset, kNoWeight));
    // Weights are relative and need no fixed sum. With weights 1 and 3 the total is 4: a draw of
    // 0.6 stops at index 0, a draw of 2.5 passes the running sum 1 and stops at index 1, where the
    // sum is 4.
    const float draw = TriggerHelper::RandRange(0.0f, total);
    float running = 0.0f;
    for (unsigned i = 0; i < count; ++i) {
        running += static_cast<float>(
            TriggerHelper::SubRecord(args, kChoicesOffset, i)->ReadField<int32_t>(kChoiceWeightOffset, kNoWeight));
        if (running >= draw)
            return i;
    }
    return count - 1;
}
