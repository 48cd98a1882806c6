/*
 * Runs one yes/no question at a time for a derived command. An activation stores its sender and
 * calls Open, which is expected to call Ask; the answer message only records mbYes, and the close
 * message acts on it through Closed. mbOpen is the guard that pairs each opened window with one
 * Closed call. SendDone and GiveBackControl both go to the stored sender, so they depend on an
 * earlier activation.
 */
#include "Gamelogic/BaseGameplay/Control/YesNoFlowCommand.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kStateCount = 0;
constexpr uint32_t kNoName = 0xFFFFFFFF;
// The component is a member: the dialog object must never delete it.
constexpr bool kOwnedByCommand = true;

StringHandle FindString(uint32_t name)
{
    // Without a HUD interface the question still works, but with the no-string handle as its text.
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : BaseWindowComponent::kNoString;
}

} // namespace

YesNoFlowCommand::YesNoFlowCommand(const BaseArgs* args) : BaseLogic(kStateCount, args)
{
    mWindow.Init(args != nullptr ? args->ReadField<uint32_t>(kArgWindow, kNoName) : kNoName);
    mWindow.SetVisible(false);
    // The object waits turned off; its work starts from messages, not from an update.
    GLAPIGameObj::Activate(kSelf, nullptr, 0);
}

uint32_t YesNoFlowCommand::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        // A second request while the question is open would queue the
        // component twice.
        if (mbOpen)
            return 1;
        mhRequester = gpAPILogic->GetSender();
        // Resets the answer to no, so a window closed without any answer counts as a no and a yes
        // from an earlier question cannot carry over.
        mbYes = false;
        Open();
        return 1;
    case kMsgWindowAnswer:
        if (data != nullptr)
            mbYes = static_cast<const BaseWindowComponentResult*>(data)->mucAnswer == YesNoWindowComponent::kYes;
        return 1;
    // The window system tells of the close when it lets go of the component.
    case kMsgWindowClosed:
    case BaseWindowComponentObj::kMsgComponentFreed:
        // Either of two messages can report the close. The first one clears mbOpen, and a second
        // one stops here.
        if (!mbOpen)
            return 1;
        // Cleared before Closed runs, so a close message coming back during that call is ignored
        // and a new activation is accepted.
        mbOpen = false;
        Closed(mbYes);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void YesNoFlowCommand::Ask(uint32_t text, uint32_t title)
{
    mYesNo.Initialize(kOwnedByCommand);
    mYesNo.mhQuestion = FindString(text);
    mYesNo.mahCaptions[0] = FindString(title);
    mWindow.SetVisible(true);
    // mbOpen is still false on this path, so a later close message is ignored and Closed is not
    // called a second time.
    if (HUDWindowManager::AddComponent(&mYesNo) == HUDWindowManager::kNoDialog) {
        Closed(false);
        return;
    }
    mbOpen = true;
}

void YesNoFlowCommand::SendDone() const
{
    gpAPILogic->SendMessage(mhRequester, nullptr, kMsgDone, nullptr);
}

void YesNoFlowCommand::GiveBackControl() const
{
    // The same message that opened this command is sent back to the requester, which thereby
    // becomes active again.
    gpAPILogic->SendMessage(mhRequester, nullptr, kMsgActivate, nullptr);
}
