/*
 * Answers kActionTest by checking a list of task numbers against GameManager's set of completed
 * tasks and firing one of two lists. HandleAction leaves the decision to AreTasksComplete, which
 * asks IsTaskComplete about one number at a time. The set is read anew for each action, so the
 * same trigger can give a different answer later.
 */
#include "Gamelogic/BaseGameplay/Trigger/IfTaskCompleteTrigger.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kStateCount = 0;

// Task n is bit n & 7 of byte n >> 3 of the set, which on a little-endian
// word is bit n.
bool IsTaskComplete(uint32_t task)
{
    // The range check must come before the shift, because shifting by the width of the value or
    // more is undefined.
    if (task >= IfTaskCompleteTrigger::kTaskCount)
        return false;
    return ((GameManager::smTaskComplete >> task) & 1u) != 0;
}

} // namespace

BaseObject* GLInstanciateIfTaskCompleteTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<IfTaskCompleteTrigger>(args, first, second);
}

IfTaskCompleteTrigger::IfTaskCompleteTrigger(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(TriggerHelper::kSelf, nullptr, TriggerHelper::kDeactivate);
}

uint32_t IfTaskCompleteTrigger::HandleAction(const ActionContext* context)
{
    if (TriggerHelper::ActionId(context) != kActionTest)
        return BaseLogic::HandleAction(context);
    ActionContext fired(context->mhSender, 0);
    TriggerHelper::Fire(GetArgs(), AreTasksComplete() ? kCompleteListOffset : kIncompleteListOffset, &fired);
    return 1;
}

bool IfTaskCompleteTrigger::AreTasksComplete() const
{
    const BaseArgs* args = GetArgs();
    // A record too short to hold the array counts as having no tasks, which is complete.
    if (args == nullptr || !args->Covers(kTasksOffset, sizeof(GLArgArray<uint32_t>)))
        return true;
    const auto* tasks =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + kTasksOffset);
    const unsigned count = tasks->GetCount(*args);
    bool complete = true;
    // Stops at the first incomplete task. With only bits 1 and 3 set, tasks 1 and 3 give true,
    // while 1, 2 and 3 stop at 2 and give false.
    for (unsigned i = 0; i < count && complete; ++i)
        complete = IsTaskComplete(tasks->Get(i));
    return complete;
}
