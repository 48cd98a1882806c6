#include "Gamelogic/Common/Base/TriggerUtil.h"

#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr GameObjHandle kNoObject = kNoGameObjHandle;
constexpr GameObjectTypes_e kAnyObjectType = GAMEOBJ_ALL;

// Other objects are not entered from a constructor, an initialisation or
// another thread: the actions wait for the next flush instead.
bool ShouldPost()
{
    if (gpAPILogic != nullptr && (gpAPILogic->IsInConstructor() || gpAPILogic->IsInitializing()))
        return true;
    return !gpAPIEngine->IsInSingleThreadedState();
}

// The number of actions to walk: 0 for a list that does not lie inside its
// record, or whose element size (the first action's) cannot hold an action
// or would misalign the next one. With no action the size is not read.
unsigned ActionCount(const BaseArgs* record, const GLArgBlockArray<GLActionArgs>& list)
{
    const unsigned count = record != nullptr ? list.GetCount(*record) : list.GetCount();
    if (count == 0)
        return 0;
    const uint32_t stride = list.Get(0)->mHeader.muiSize;
    return (stride >= sizeof(GLActionArgs) && stride % 4u == 0) ? count : 0;
}

const BaseArgs* ActionRecord(const BaseArgs* record, const GLActionArgs& action)
{
    return record != nullptr ? action.mAction.Get(*record) : action.mAction.Get();
}

GameObjHandle ResolveTarget(const GLActionArgs& action, GameObjHandle sender)
{
    if (action.muiTarget == GLActionArgs::kTargetSelf)
        return sender;
    return GLAPIGameObj::FindGameObjFromCRC(kAnyObjectType, action.muiTarget);
}

void Deliver(GameObjHandle target, ActionContext* context, bool posted)
{
    if (gpAPILogic == nullptr)
        return;
    if (!posted) {
        gpAPILogic->SendMessage(target, nullptr, TriggerUtil::kMsgDoAction, context);
        return;
    }
    // The posted copy takes the properties that follow the context along.
    const uint32_t length = static_cast<uint32_t>(sizeof(ActionContext)) + context->muiPropertySize;
    gpAPILogic->PostMessage(target, nullptr, TriggerUtil::kMsgDoAction, context, length, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

void TriggerUtil::SendActions(const BaseArgs& record, const GLArgBlockArray<GLActionArgs>& list, ActionContext* ctx,
                              const TriggerDebugInfo&)
{
    Send(&record, list, ctx);
}

void TriggerUtil::SendActions(const GLArgBlockArray<GLActionArgs>& list, ActionContext* ctx, const TriggerDebugInfo&)
{
    Send(nullptr, list, ctx);
}

void TriggerUtil::Send(const BaseArgs* record, const GLArgBlockArray<GLActionArgs>& list, ActionContext* ctx)
{
    ActionContext own(kSelf, 0);
    ActionContext* context = ctx != nullptr ? ctx : &own;
    context->muiSavedSize = context->muiPropertySize;
    if (context->mhSender == kSelf)
        context->mhSender = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const bool posted = ShouldPost();

    const unsigned count = ActionCount(record, list);
    for (unsigned i = 0; i < count; ++i) {
        const GLActionArgs* action = list.Get(i);
        if (action->muiTarget == GLActionArgs::kNoTarget)
            continue;
        const BaseArgs* actionRecord = ActionRecord(record, *action);
        if (actionRecord == nullptr)
            continue;
        context->mpAction = actionRecord;
        const GameObjHandle target = ResolveTarget(*action, context->mhSender);
        if (target == kNoObject)
            continue;
        Deliver(target, context, posted);
    }
}
