/*
 * Keeps one shared static table of HUD elements and decides, from the current state bits, which of
 * them are on screen. AddHUD fills an entry, ShowHUDElement turns show and hide requests into
 * posted messages, and a state change walks the table to hide elements or bring back suppressed
 * ones. Auto-hide timers carry the entry index as their id, so a fired timer comes back through
 * HandleMessage as a hide. Actions raise and lower manager flags or are passed on to the objects
 * registered in particular entries. Init must run before an entry with an auto-hide time is added,
 * because timers are created on the handle it stores.
 */
#include "Gamelogic/Common/HUD/HUDManager.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreen.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
// Action arguments follow the record head.
constexpr size_t kFirstArgOffset = BaseArgs::kHeaderSize;
constexpr StringHandle kNoText = 0xFFFFFFFFu;
constexpr size_t kArgWord = sizeof(uint32_t);

// Arguments are consecutive 32-bit words, so index 2 is read 8 bytes past kFirstArgOffset.
uint32_t Arg(const BaseArgs* action, uint32_t index)
{
    return action->ReadField<uint32_t>(kFirstArgOffset + index * kArgWord, 0);
}

// Queues a transition from the named parameter block on entry 0 and shows it.
void AddTransitionFromBlock(uint32_t priority, uint32_t lastField, uint32_t blockCRC)
{
    HUDTransitionScreenData transition;
    // A block that cannot be read queues nothing and leaves the screen as it was.
    if (!HUDTransitionScreen::ReadParamBlock(blockCRC, transition))
        return;
    // Set after the read, so these three replace anything the block put there.
    transition.mhRequester = kNoGameObjHandle;
    transition.muiPriority = priority;
    transition.muiEventResource = lastField;
    HUDTransitionScreen::Request(transition);
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, true, true);
}

} // namespace

BaseObject* GLInstanciateHUDManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDManager>(args, first, second);
}

HUDManager::HUDManager(const BaseArgs* args) : BaseLogic(1, args)
{
    // kNoFlagHandle marks a flag as not raised; the raise and lower actions both test for it.
    for (unsigned int& handle : smFlagHandles)
        handle = kNoFlagHandle;
    if (gpAPIHUD != nullptr) {
        smhGameName = gpAPIHUD->FindStringFromCRC(kGameNameCRC);
        smhGameNameCaps = gpAPIHUD->FindStringFromCRC(kGameNameCapsCRC);
        smhGameNameData = gpAPIHUD->FindStringFromCRC(kGameNameDataCRC);
    }
}

void HUDManager::ResetStatics()
{
    for (HUDElementData& data : smHudData)
        data = HUDElementData();
    smuiCurrentState = 0;
    smuiForceHideElemFlagMask = 0;
    smbStateChange = false;
    smhMyHandle = kNoGameObjHandle;
    for (unsigned int& handle : smFlagHandles)
        handle = kNoFlagHandle;
    smhGameName = 0;
    smhGameNameCaps = 0;
    smhGameNameData = 0;
}

void HUDManager::Init()
{
    BaseLogic::Init();
    gpAPIGameObj->Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    gpAPIGameObj->SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    smhMyHandle = gpAPIGameObj->GetGameObj(kSelf, nullptr);
}

// Returns the entry really used, which callers must keep for dynamic elements, or kNoEntry when
// the entry is invalid or no dynamic slot is free.
uint32_t HUDManager::AddHUD(uint32_t entry, GameObjHandle object, uint32_t stateMask, float autoHide)
{
    if (!Valid(entry))
        return kNoEntry;
    // Either end of the dynamic range means "any free slot": the first one without an object is
    // taken. An index strictly between the two ends is used as given.
    if (entry == kFirstDynamicEntry || entry == kLastDynamicEntry) {
        entry = kNoEntry;
        for (uint32_t at = kFirstDynamicEntry; at <= kLastDynamicEntry; ++at) {
            if (smHudData[at].object == kNoGameObjHandle) {
                entry = at;
                break;
            }
        }
        if (entry == kNoEntry)
            return kNoEntry;
    }
    HUDElementData& data = smHudData[entry];
    data.object = gpAPIGameObj->GetGameObj(object, nullptr);
    data.suppressed = false;
    data.stateMask = stateMask;
    data.timer = HUDElementData::kNoTimer;
    // Zero or a negative time means the element stays until it is hidden explicitly. The timer is
    // only prepared here; ShowHUDElement starts it.
    if (autoHide > 0.0f) {
        data.timer = gpAPIGameObj->TimerCreate(smhMyHandle, nullptr, entry);
        gpAPIGameObj->TimerSetInterval(data.timer, autoHide);
    }
    return entry;
}

// Clearing the object is what frees a dynamic slot for AddHUD. No hide message is sent.
void HUDManager::RemoveHUD(uint32_t entry)
{
    if (!Valid(entry))
        return;
    HUDElementData& data = smHudData[entry];
    data.object = kNoGameObjHandle;
    data.suppressed = false;
    data.stateMask = 0;
    if (data.timer != HUDElementData::kNoTimer) {
        gpAPIGameObj->TimerKill(data.timer);
        data.timer = HUDElementData::kNoTimer;
    }
}

// The mask starts at 0, so an empty entry or an object that leaves it untouched gives 0, which
// callers take as "use the registered mask".
uint32_t HUDManager::OwnMask(uint32_t entry)
{
    uint32_t mask = 0;
    if (smHudData[entry].object != kNoGameObjHandle)
        gpAPILogic->SendMessage(smHudData[entry].object, nullptr, kMsgGetStateMask, &mask);
    return mask;
}

// A show request the current state forbids becomes a hide, but is remembered in suppressed so that
// a later state change can honour it.
void HUDManager::ShowHUDElement(uint32_t entry, bool show, bool animate)
{
    if (!Valid(entry))
        return;
    HUDElementData& data = smHudData[entry];
    uint32_t message = BaseHUDElement::kMsgHide;
    // During a refresh the caller has already decided and set suppressed, so neither the masks nor
    // that flag may be touched here.
    if (smbStateChange) {
        message = show ? BaseHUDElement::kMsgShow : BaseHUDElement::kMsgHide;
    } else if (show) {
        const uint32_t own = OwnMask(entry);
        const uint32_t mask = own != 0 ? own : data.stateMask;
        // With mask 6, state 4 gives 4 and the element shows; state 1 gives 0 and it is
        // suppressed.
        data.suppressed = (mask & smuiCurrentState) == 0;
        if (data.suppressed)
            show = false;
        else
            message = BaseHUDElement::kMsgShow;
    } else {
        // An explicit hide also cancels a remembered show, so the next state change does not bring
        // the element back.
        data.suppressed = false;
    }
    const uint8_t payload = animate ? 1 : 0;
    gpAPILogic->PostMessage(data.object, nullptr, message, &payload, sizeof(payload), ENGINE_STATE_CURRENT_PHASE);
    if (data.timer != HUDElementData::kNoTimer) {
        // show was cleared for a suppressed element, so its timer stops instead of running while
        // it is hidden.
        if (show)
            gpAPIGameObj->TimerStart(data.timer);
        else
            gpAPIGameObj->TimerStop(data.timer);
    }
}

void HUDManager::ResetAllHUDs()
{
    // Starts at 1, so entry 0 is left alone.
    for (uint32_t entry = 1; entry < kEntryCount; ++entry) {
        if (smHudData[entry].object == kNoGameObjHandle)
            continue;
        smHudData[entry].suppressed = false;
        ShowHUDElement(entry, false, false);
    }
}

void HUDManager::StateChange(uint32_t state)
{
    if (state != smuiCurrentState)
        RefreshHUDToShowAndHide(state, smuiForceHideElemFlagMask);
}

// Compares each entry's mask bits under the old and new state. The static state is written only
// after the loop, because the old value is still needed to work out what applied before.
void HUDManager::RefreshHUDToShowAndHide(uint32_t state, uint32_t forceHideMask)
{
    smbStateChange = true;
    const uint32_t forced = forceHideMask & state;
    const bool wasForced = (smuiCurrentState & smuiForceHideElemFlagMask) != 0;
    const bool animate = state != kStateNoAnimA && state != kStateNoAnimB;
    for (uint32_t entry = 0; entry < kEntryCount; ++entry) {
        HUDElementData& data = smHudData[entry];
        if (data.object == kNoGameObjHandle)
            continue;
        const uint32_t own = OwnMask(entry);
        uint32_t now = (own != 0 ? own : data.stateMask) & state;
        // After a forced state everything counts as previously not allowed, so entries permitted
        // now are reconsidered.
        const uint32_t before = wasForced ? 0 : data.stateMask & smuiCurrentState;
        if (forced != 0)
            now = 0;
        // Equal bits need no work. Mask 6 going from state 2 to 4 differs (2 against 4), yet
        // nothing is sent unless the element was suppressed.
        if (now == before)
            continue;
        if (now != 0) {
            if (data.suppressed) {
                data.suppressed = false;
                ShowHUDElement(entry, true, animate);
            }
        } else {
            bool shown = false;
            gpAPILogic->SendMessage(data.object, nullptr, BaseHUDElement::kMsgIsShown, &shown);
            // Only elements really on screen are marked for return; one that was already hidden
            // stays hidden when the state allows it again.
            if (shown) {
                data.suppressed = true;
                ShowHUDElement(entry, false, animate);
            }
        }
    }
    smbStateChange = false;
    smuiCurrentState = state;
    smuiForceHideElemFlagMask = forceHideMask;
}

void HUDManager::StopDisappearTimer(uint32_t entry)
{
    if (Valid(entry) && smHudData[entry].timer != HUDElementData::kNoTimer)
        gpAPIGameObj->TimerStop(smHudData[entry].timer);
}

// Resets before starting, and does nothing for entries without a timer.
void HUDManager::RestartDisappearTimer(uint32_t entry)
{
    if (!Valid(entry) || smHudData[entry].timer == HUDElementData::kNoTimer)
        return;
    gpAPIGameObj->TimerReset(smHudData[entry].timer);
    gpAPIGameObj->TimerStart(smHudData[entry].timer);
}

void HUDManager::AddContextualAction(StringHandle text, uint32_t priority)
{
    ContextualAction_MsgData message{priority, text};
    gpAPILogic->SendMessage(smHudData[kEntryContextualAction].object, nullptr, kMsgContextualAction, &message);
}

// Removal is the same message with kNoText as the text, matched by priority.
void HUDManager::RemoveContextualAction(uint32_t priority)
{
    AddContextualAction(kNoText, priority);
}

uint32_t HUDManager::HandleMessage(uint32_t id, void* data)
{
    // The timer id is the entry index given in AddHUD. The message still goes on to the base
    // class.
    if (id == GOTimer::kMsgTimerFired && data != nullptr)
        ShowHUDElement(static_cast<const GOTimer::Message*>(data)->id, false, true);
    return BaseLogic::HandleMessage(id, data);
}

uint32_t HUDManager::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionRaiseFlag: {
        // The fallback value equals the slot count, so a missing argument fails the range test
        // below. Raising a flag already held adds no second handle.
        const uint32_t flag = action->ReadField<uint32_t>(kFirstArgOffset, kFlagHandleCount);
        // Flags past the handle slots are refused.
        if (flag < kFlagHandleCount && smFlagHandles[flag] == kNoFlagHandle)
            smFlagHandles[flag] = GameStateManager::AddHUDManagerFlag(flag);
        return 1;
    }
    case kActionLowerFlag: {
        const uint32_t flag = action->ReadField<uint32_t>(kFirstArgOffset, kFlagHandleCount);
        if (flag < kFlagHandleCount && smFlagHandles[flag] != kNoFlagHandle) {
            GameStateManager::RemoveHUDManagerFlag(smFlagHandles[flag]);
            smFlagHandles[flag] = kNoFlagHandle;
        }
        return 1;
    }
    case kActionAddButtonPrompt: {
        HUDButtonPromptData prompt{};
        prompt.priority = Arg(action, 0);
        prompt.kind = Arg(action, 1);
        prompt.text = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(Arg(action, 2)) : kNoText;
        prompt.secondText = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(Arg(action, 3)) : kNoText;
        gpAPILogic->SendMessage(smHudData[kEntryButtonPrompts].object, nullptr, kMsgAddButtonPrompt, &prompt);
        return 1;
    }
    case kActionTransitionScreen:
        AddTransitionFromBlock(Arg(action, 0), Arg(action, 1), Arg(action, 2));
        return 1;
    case kActionRemoveButtonPrompt: {
        const uint8_t* args = reinterpret_cast<const uint8_t*>(action) + kFirstArgOffset;
        // The payload points straight at the argument words inside the action, past its head.
        gpAPILogic->SendMessage(smHudData[kEntryButtonPrompts].object, nullptr, kMsgRemoveButtonPrompt,
                                const_cast<uint8_t*>(args));
        return 1;
    }
    case kActionForward:
        // Here the receiver gets the whole action record, head included.
        gpAPILogic->SendMessage(smHudData[kEntryActionReceiver].object, nullptr, kActionForward,
                                const_cast<BaseArgs*>(action));
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}
