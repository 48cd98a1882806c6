/*
 * Waits for a start action, then asks the level streaming manager on every update whether the
 * recorded section is prepared. The start action activates the object and queues its single state;
 * entering that state records the current section, and either the entry check or a later update
 * calls Finish. Finish sends the on-request activation, deactivates the object, fires the action
 * list and leaves the state. Questions to the manager travel as messages whose data pointer
 * doubles as the reply slot. A respawn message leaves the same state early, so the exit handler
 * takes the loading screen down on both routes.
 */
#include "Gamelogic/BaseGameplay/Streaming/StreamingCheckTrigger.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Manager/LevelStreamingManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kDeactivate = 0;
constexpr unsigned int kActivate = GLAPIGameObj::kActivateOn;

// Returns 0 without sending when the logic API or the manager is absent. The caller's data then
// keeps the value it was preset with, which is why callers that expect a reply initialise it
// first.
uint32_t SendToStreaming(uint32_t id, void* data)
{
    const GameObjHandle manager = LevelStreamingManager::smhLevelStreamingManager;
    if (gpAPILogic == nullptr || manager == kNoGameObjHandle)
        return 0;
    return gpAPILogic->SendMessage(manager, nullptr, id, data);
}

} // namespace

BaseObject* GLInstanciateStreamingCheckTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StreamingCheckTrigger>(args, first, second);
}

StreamingCheckTrigger::StreamingCheckTrigger(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&StreamingCheckTrigger::UpdateActive),
               static_cast<TransitionFn>(&StreamingCheckTrigger::EnterActive),
               static_cast<TransitionFn>(&StreamingCheckTrigger::ExitActive), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    if (gpAPILogic != nullptr)
        gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
}

void StreamingCheckTrigger::Init()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kNeverPaused);
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupRespawnPreparation);
}

uint32_t StreamingCheckTrigger::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActionStart)
        return BaseLogic::HandleAction(context);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivate);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    return 1;
}

uint32_t StreamingCheckTrigger::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgRespawnPreparation)
        return BaseLogic::HandleMessage(id, data);
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
    // Leaving the state this way bypasses Finish, so neither the on-request packages nor the
    // action list are triggered.
    SetNextState(kNoState, kExecutingSlot);
    return 1;
}

void StreamingCheckTrigger::EnterActive(uint32_t)
{
    // Preset so that an unanswered request leaves the "not streamed" value here, not the section
    // of an earlier run.
    muiSection = LevelStreamingManager::kSectionNotStreamed;
    SendToStreaming(LevelStreamingManager::kMsgGetCurrentSection, &muiSection);
    // When the section is already prepared the loading screen is never told to show.
    if (IsReady()) {
        Finish();
        return;
    }
    if (ShowsLoadingScreen())
        TellLoadingScreen(kMsgActivate);
}

void StreamingCheckTrigger::UpdateActive(float)
{
    if (IsReady())
        Finish();
}

void StreamingCheckTrigger::ExitActive(uint32_t)
{
    if (ShowsLoadingScreen())
        TellLoadingScreen(kMsgDeActivate);
}

bool StreamingCheckTrigger::IsReady() const
{
    // The answer starts at 0, so a query nobody answers counts as not ready and the wait goes on.
    LevelStreamingManager::SectionAnswer_MsgData query{muiSection, 0};
    SendToStreaming(LevelStreamingManager::kMsgIsSectionPrepared, &query);
    return query.mucAnswer != 0;
}

void StreamingCheckTrigger::Finish()
{
    // A copy is sent because the message takes a writable pointer; muiSection itself cannot be
    // changed through it.
    uint32_t section = muiSection;
    SendToStreaming(LevelStreamingManager::kMsgActivateOnRequest, &section);
    GLAPIGameObj::Activate(kSelf, nullptr, kDeactivate);
    using ActionList = GLArgBlockArray<GLActionArgs>;
    const BaseArgs* args = GetArgs();
    // The list is read in place inside the argument record, so the record must be long enough to
    // hold it. A shorter record skips the list but still ends the wait.
    if (args != nullptr && args->Covers(kReadyListOffset, sizeof(ActionList))) {
        const auto* list =
            reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(args) + kReadyListOffset);
        TriggerUtil::SendActions(*args, *list, nullptr, TriggerDebugInfo{});
    }
    SetNextState(kNoState, kExecutingSlot);
}

bool StreamingCheckTrigger::ShowsLoadingScreen() const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr && args->ReadField<uint32_t>(kLoadingScreenOffset, 0) != 0;
}

void StreamingCheckTrigger::TellLoadingScreen(uint32_t id) const
{
    // The screen is looked up by name on each call and no handle is kept, so a level without one
    // simply gets no message.
    const GameObjHandle screen = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, kLoadingScreenName);
    if (gpAPILogic != nullptr && screen != kNoGameObjHandle)
        gpAPILogic->SendMessage(screen, nullptr, id, nullptr);
}
