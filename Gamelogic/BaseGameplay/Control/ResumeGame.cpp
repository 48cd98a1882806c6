/*
 * Answers an activation at once with a done message to whoever sent it; there is no question, no
 * state machine and no wait in between.
 */
#include "Gamelogic/BaseGameplay/Control/ResumeGame.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;

} // namespace

BaseObject* GLInstanciateResumeGame(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ResumeGame>(args, first, second);
}

ResumeGame::ResumeGame(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t ResumeGame::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgActivate)
        return BaseLogic::HandleMessage(id, data);
    // Read while the activation is being handled, since the sender is that of the current message.
    // It is kept afterwards for GetRequester.
    mhRequester = gpAPILogic->GetSender();
    gpAPILogic->SendMessage(mhRequester, nullptr, kMsgDone, nullptr);
    return 1;
}
