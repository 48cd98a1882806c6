/*
 * Runs one queued dialog by turning the window manager's messages into calls on the component it
 * holds. Attach takes the component and its game-state flags; the shown, active and update
 * messages then reach the component, closed makes it send its answer, and free gives flags and
 * component back. The component's mpHolder and this object's mpComponent point at each other and
 * are set and cleared together, so either side can go first.
 */
#include "Gamelogic/Common/HUD/BaseWindowComponentObj.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/BaseWindowComponent.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kNoStates = 0;
constexpr uint32_t kOneSlot = 1;

} // namespace

BaseObject* GLInstanciateBaseWindowComponentObj(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<BaseWindowComponentObj>(args, first, second);
}

BaseWindowComponentObj::BaseWindowComponentObj(const BaseArgs* args) : BaseObject(kNoStates, args, false, kOneSlot) {}

BaseWindowComponentObj::~BaseWindowComponentObj()
{
    // Flags still held when the object goes (its package unloaded with the
    // dialog queued) would keep the game paused or busy for good.
    ReleaseFlags();
    // A component kept by its creator outlives this object, so its mpHolder has to be cleared here
    // or it would point at a destroyed holder.
    LetGo();
}

// A known message that lacks its payload or a component is skipped, but still goes to BaseObject
// and returns 1. Only an unknown id returns the base class's own answer.
uint32_t BaseWindowComponentObj::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAttach:
        if (data != nullptr)
            Attach(*static_cast<const Attach_MsgData*>(data));
        break;
    case kMsgShown:
        if (data != nullptr && mpComponent != nullptr)
            Show(*static_cast<const Shown_MsgData*>(data));
        break;
    case kMsgActive:
        if (data != nullptr && mpComponent != nullptr)
            mpComponent->NotifyActive(*static_cast<const bool*>(data));
        break;
    case kMsgUpdate:
        if (data != nullptr && mpComponent != nullptr) {
            auto* update = static_cast<Update_MsgData*>(data);
            update->mbDone = mpComponent->Update(update->mfDt);
        } else if (data != nullptr && mbDropped) {
            // With the component gone nobody else could end the dialog, so it reports done itself.
            // Without a drop, an object that holds no component leaves mbDone as the sender set
            // it.
            static_cast<Update_MsgData*>(data)->mbDone = true;
        }
        break;
    case kMsgClosed:
        // Has to arrive before kMsgFree: once the component is let go, there is nothing left to
        // build the answer from.
        if (mpComponent != nullptr)
            mpComponent->SendResult(muiDialogId, mhRequester);
        break;
    case kMsgResult:
        if (data != nullptr && mpComponent != nullptr)
            mpComponent->HandleWindowResult(static_cast<BaseWindowComponentResult*>(data));
        break;
    case kMsgFree:
        Free();
        break;
    default:
        return BaseObject::HandleMessage(id, data);
    }
    BaseObject::HandleMessage(id, data);
    return 1;
}

void BaseWindowComponentObj::Attach(const Attach_MsgData& attach)
{
    // Lets go of any earlier component first, so that a holder found below is another dialog
    // object and not this one.
    LetGo();
    mpComponent = attach.mpComponent;
    mhRequester = attach.mhRequester;
    muiDialogId = attach.muiId;
    mbDropped = false;
    if (mpComponent == nullptr)
        return;
    // A kept component queued again before its last dialog was freed moves
    // to the new dialog; the old one has ended and lets go.
    if (mpComponent->mpHolder != nullptr)
        mpComponent->mpHolder->DropComponent();
    // Written after DropComponent, which sets the same mpHolder to null.
    mpComponent->mpHolder = this;
    const uint8_t flags = mpComponent->mucFlags;
    // Decided once: a creator may delete its own component while it is queued.
    mbOwnsComponent = (flags & BaseWindowComponent::kFlagOwned) == 0;
    using GSM = GameStateManager;
    // Each handle is taken only while its slot is kNotHeld. A second attach without a free in
    // between thus keeps the handle it has, instead of overwriting it and leaving the first one
    // impossible to remove.
    if ((flags & BaseWindowComponent::kFlagInputMask) != 0 && muiInputMask == kNotHeld)
        muiInputMask = GSM::smInputMask.AddMask(kDialogInputMask, kDialogInputPriority);
    if ((flags & BaseWindowComponent::kFlagPause) != 0 && muiPauseFlag == kNotHeld)
        muiPauseFlag = GSM::AddPauseFlag(GSM::PAUSEFLAG_HUDCOMPONENT);
    if ((flags & BaseWindowComponent::kFlagBusy) != 0 && muiBusyFlag == kNotHeld)
        muiBusyFlag = GSM::AddBusyFlag(GSM::BUSYFLAG_HUDCOMPONENT);
    if ((flags & BaseWindowComponent::kFlagBusy2) != 0 && muiBusyFlag2 == kNotHeld)
        muiBusyFlag2 = GSM::AddBusyFlag(GSM::BUSYFLAG_HUDCOMPONENT2);
}

void BaseWindowComponentObj::Show(const Shown_MsgData& shown)
{
    HUD& main = mpComponent->mMainWindow;
    if (shown.mbShown) {
        main.SetParent(shown.mContent);
        main.SetVisible(true);
        HUD caption = shown.mCaption;
        const StringHandle text = mpComponent->GetCaption();
        // The caption window comes from the sender and may still carry text, so a dialog without a
        // caption clears it.
        if (text == BaseWindowComponent::kNoString)
            caption.ClearText();
        else
            caption.SetTextUppercase(text);
    } else {
        main.SetVisible(false);
        main.ClearParent();
    }
    // Told last, so when shown the component finds its main window already parented and visible.
    mpComponent->NotifyVisible(shown.mbShown);
}

void BaseWindowComponentObj::Free()
{
    if (mhRequester != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(mhRequester, nullptr, kMsgComponentFreed, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // The game-state flags are held until here, not just until the dialog closes; a queued dialog
    // that was never shown gives them back the same way.
    ReleaseFlags();
    LetGo();
}

void BaseWindowComponentObj::LetGo()
{
    if (mpComponent != nullptr) {
        // Cleared before the delete, so that the component's destructor finds no holder to notify;
        // DropComponent asserts when this object owns the component.
        mpComponent->mpHolder = nullptr;
        if (mbOwnsComponent)
            delete mpComponent;
    }
    // Makes a second call do nothing, as when the destructor runs after Free.
    mpComponent = nullptr;
    mbOwnsComponent = false;
}

// Only detaches the component. The game-state flags stay held until Free or the destructor, and
// mbDropped makes the next update report done.
void BaseWindowComponentObj::DropComponent()
{
    BU_ASSERT(!mbOwnsComponent, "a dialog object's own component deleted by someone else");
    if (mpComponent != nullptr)
        mpComponent->mpHolder = nullptr;
    mpComponent = nullptr;
    mbDropped = true;
}

void BaseWindowComponentObj::ReleaseFlags()
{
    using GSM = GameStateManager;
    if (muiPauseFlag != kNotHeld)
        GSM::RemovePauseFlag(muiPauseFlag);
    if (muiInputMask != kNotHeld)
        GSM::smInputMask.RemoveMask(muiInputMask);
    if (muiBusyFlag != kNotHeld)
        GSM::RemoveBusyFlag(muiBusyFlag);
    if (muiBusyFlag2 != kNotHeld)
        GSM::RemoveBusyFlag(muiBusyFlag2);
    // The reset keeps the destructor from removing the same handles again after Free has run.
    muiPauseFlag = kNotHeld;
    muiInputMask = kNotHeld;
    muiBusyFlag = kNotHeld;
    muiBusyFlag2 = kNotHeld;
}
