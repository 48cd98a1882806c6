/*
 * Gives the hub's objects their shared state handling, with a Layout from each kind naming its
 * state numbers and optional argument fields. Incoming messages only request state changes; the
 * enter and exit functions then fire the action lists. The controller's handle is learned from the
 * kSelected message and is needed later, when LeaveSelect reports back. Attention and alternate
 * mode are flags that messages and entering Select change, and they decide how the object answers
 * and which lists it fires.
 */
#include "Gamelogic/BaseGameplay/Objects/ApartmentObject.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/ApartmentMessages.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/HUD/WidescreenStandIn.h"
#include "Gamelogic/Main/SelfHandle.h"

ApartmentObject::ApartmentObject(const BaseArgs* args, const Layout& layout)
    : BaseLogic(kStateCount, args), mLayout(layout)
{
    // With three states and 0 taken by idle, the two numbers must be 1 and 2, in either order.
    // Equal numbers would make the second SetStateFn call below address the same state as the
    // first.
    BU_ASSERT(layout.muiTargetState != kStateIdle && layout.muiSelectState != kStateIdle &&
                  layout.muiTargetState != layout.muiSelectState && layout.muiTargetState < kStateCount &&
                  layout.muiSelectState < kStateCount,
              "hub object's Target and Select are two distinct non-idle states");
    SetStateFn(layout.muiTargetState, nullptr, static_cast<TransitionFn>(&ApartmentObject::EnterTarget),
               static_cast<TransitionFn>(&ApartmentObject::ExitTarget), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(layout.muiSelectState, static_cast<StepFn>(&ApartmentObject::UpdateSelect),
               static_cast<TransitionFn>(&ApartmentObject::EnterSelect),
               static_cast<TransitionFn>(&ApartmentObject::ExitSelect), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

// Kinds with a narrow-screen camera take it when the upper screen is not
// wide.
void ApartmentObject::PostInit()
{
    const BaseArgs* args = GetArgs();
    // Without arguments the camera handle stays empty, which the controller takes to mean that the
    // object has no close-up.
    if (args == nullptr)
        return;
    size_t cameraField = kArgSelectCamera;
    // kNoField is 0 and can mark an absent field because the argument fields declared for this
    // class start at offset 12.
    if (mLayout.mSelectCameraNarrow != kNoField && !WidescreenStandIn::IsWidescreen(WidescreenStandIn::kWideScreen))
        cameraField = mLayout.mSelectCameraNarrow;
    mhSelectCamera = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_BASE, args->ReadField<uint32_t>(cameraField, TriggerHelper::kNoName));
    if (mLayout.mAttention != kNoField)
        mbAttention = args->ReadField<uint32_t>(mLayout.mAttention, 0) != 0;
}

uint32_t ApartmentObject::Send(GameObjHandle to, uint32_t id, void* data)
{
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

uint32_t ApartmentObject::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case ApartmentMsg::kTarget:
        SetNextState(mLayout.muiTargetState, kExecutingSlot);
        return 1;
    case ApartmentMsg::kUntarget:
        SetNextState(kStateIdle, kExecutingSlot);
        return 1;
    case ApartmentMsg::kSelected:
        if (data == nullptr)
            break;
        // A repeated kSelected is accepted but changes nothing until kUnselect clears the flag, so
        // the Select state is not requested twice and the known controller is kept.
        if (!mbSelected) {
            SetNextState(mLayout.muiSelectState, kExecutingSlot);
            mbSelected = true;
            // The payload names the controller when the sender is unknown.
            const GameObjHandle sender = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
            if (sender != kNoGameObjHandle)
                mhController = sender;
            else
                std::memcpy(&mhController, data, sizeof(mhController));
        }
        return 1;
    case ApartmentMsg::kUnselect:
        // Leaving Select for idle runs ExitSelect, which fires the unselect actions. Clearing the
        // flag lets the object be selected again.
        SetNextState(kStateIdle, kExecutingSlot);
        mbSelected = false;
        OnUnselect();
        return 1;
    case ApartmentMsg::kGetSelectCamera:
        // An empty handle is copied too; the controller then skips the camera transition.
        if (data != nullptr)
            std::memcpy(data, &mhSelectCamera, sizeof(mhSelectCamera));
        return 1;
    case ApartmentMsg::kAlternateMode:
        if (!HasAttention())
            break;
        // The switch to alternate mode also drops a pending wish for attention. Kinds without
        // attention pass the message to the base class instead.
        mbAlternateMode = true;
        mbAttention = false;
        return 1;
    case ApartmentMsg::kWantsAttention:
        if (!HasAttention())
            break;
        if (data != nullptr)
            *static_cast<bool*>(data) = mbAttention;
        return 1;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

uint32_t ApartmentObject::HandleAction(const ActionContext*)
{
    return 1;
}

void ApartmentObject::FireList(size_t offset) const
{
    TriggerHelper::Fire(GetArgs(), offset);
}

void ApartmentObject::FireSelectActions(bool select) const
{
    // Only the presence of the field is checked, not whether its list has entries. In alternate
    // mode a kind whose mOnSelectActionsAlt is 0 still fires the plain list at offset 16.
    const size_t alternate = select ? mLayout.mOnSelectActionsAlt : mLayout.mOnUnselectActionsAlt;
    if (mbAlternateMode && alternate != kNoField) {
        FireList(alternate);
        return;
    }
    FireList(select ? kArgOnSelectActions : kArgOnUnselectActions);
}

void ApartmentObject::EnterTarget(uint32_t)
{
    FireList(kArgOnTargetActions);
}

void ApartmentObject::ExitTarget(uint32_t)
{
    FireList(kArgOnUntargetActions);
}

void ApartmentObject::EnterSelect(uint32_t)
{
    // Once selected, the object stops asking for attention, so the controller's search moves on to
    // later objects.
    mbAttention = false;
    FireSelectActions(true);
}

// Nothing here ends the Select state by itself; a kind that wants the cancel input to do so has to
// call LeaveOnCancel from its own step.
void ApartmentObject::UpdateSelect(float) {}

void ApartmentObject::ExitSelect(uint32_t)
{
    FireSelectActions(false);
}

void ApartmentObject::LeaveOnCancel() const
{
    if (gpAPIInput != nullptr && gpAPIInput->IsInputDown(MenuKit::kInputMenuCancel, ApartmentMsg::kHubInputMask))
        LeaveSelect();
}

// The object unselects itself first, so its own state is settled before the controller starts its
// way back. If no kSelected has arrived yet, the controller handle is empty and Send drops the
// second message.
void ApartmentObject::LeaveSelect() const
{
    Send(kSelf, ApartmentMsg::kUnselect, nullptr);
    Send(mhController, ApartmentMsg::kLeft, nullptr);
}

void ApartmentObject::UnregisterSelectCamera() const
{
    if (mhSelectCamera != kNoGameObjHandle)
        CameraManager::UnregisterCamera(mhSelectCamera);
}
