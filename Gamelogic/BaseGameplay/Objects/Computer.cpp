/*
 * Drives a cursor menu from argument data: PostInit binds windows, button copies, target objects
 * and texts, and an activate message then enters the single state, which polls input each update.
 * Touches take a second path, arriving as actions from the button copies and resolved back to an
 * entry index. Both paths meet in muiCurrentIndex, ShowCurrent and Choose. PostInit has to run
 * before the first activation, since the state works on the entries it bound. Choosing an entry or
 * a deactivate message only leaves the state, while CloseComputer also tells the requester, hides
 * the main windows and restores stereo.
 */
#include "Gamelogic/BaseGameplay/Objects/Computer.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCurrentSlot = BaseObject::kExecutingSlot;
constexpr uint32_t kLeaveState = BaseObject::kFirstSpecialState;
constexpr uint32_t kFirstBlock = 0;
constexpr unsigned int kActivateOff = 0;
constexpr unsigned int kPlainCopy = 0;
// Without the field, a vertical step moves by one entry.
constexpr int32_t kSingleRow = 1;

using EntryList = GLArgBlockArray<BaseArgs>;
using NameList = GLArgArray<uint32_t>;

template <class T>
const T* ArgAt(const BaseArgs* args, uint32_t offset)
{
    // Null means either no arguments or a record too short to hold the field, so callers treat
    // both as an absent field. A 4-byte field at offset 32, for example, needs bytes 32 to 35
    // covered.
    if (args == nullptr || !args->Covers(offset, sizeof(T)))
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(args) + offset);
}

StringHandle FindString(uint32_t name)
{
    // Without the HUD interface the result is kNoString, which the text code skips, so a missing
    // interface leaves the description alone.
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : Computer::kNoString;
}

bool IsStereoActive()
{
    return gpAPI3DS != nullptr && gpAPI3DS->IsStereoActive();
}

void SetStereoActive(bool on)
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(on);
}

} // namespace

BaseObject* GLInstanciateComputer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Computer>(args, first, second);
}

Computer::Computer(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Computer::UpdateActive),
               static_cast<TransitionFn>(&Computer::EnterActive), static_cast<TransitionFn>(&Computer::ExitActive),
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

Computer::~Computer()
{
    // The buttons are copies made in BindEntry and belong to this menu, so they are killed here.
    // Targets are only looked up by name and are left alone.
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        GLAPIGameObj::Kill(maEntries[i].mhButton, nullptr);
    muiEntryCount = 0;
    muiExtraWindowCount = 0;
}

const ComputerEntry& Computer::GetEntry(uint32_t index) const
{
    BU_ASSERT(index < muiEntryCount, "menu entry past the list");
    return maEntries[index];
}

GameObjHandle Computer::Self() const
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

uint32_t Computer::Send(GameObjHandle to, uint32_t id, void* data) const
{
    // A missing receiver yields 0 and sends nothing, so callers can pass an entry's unset target
    // or button, or an unset requester, without checking first.
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

void Computer::FireList(uint32_t offset) const
{
    // GetArgs() may be dereferenced below because ArgAt returns null when there are no arguments.
    const auto* list = ArgAt<GLArgBlockArray<GLActionArgs>>(GetArgs(), offset);
    if (list != nullptr)
        TriggerUtil::SendActions(*GetArgs(), *list, nullptr, TriggerDebugInfo{});
}

const BaseArgs* Computer::EntryElement(uint32_t index) const
{
    const EntryList* list = ArgAt<EntryList>(GetArgs(), kArgEntries);
    return list != nullptr ? list->Get(*GetArgs(), index) : nullptr;
}

void Computer::PostInit()
{
    const BaseArgs* args = GetArgs();
    // kNoName stands in for the hash when the arguments or the field are missing.
    mRoot.Init(args != nullptr ? args->ReadField<uint32_t>(kArgRootWindow, kNoName) : kNoName);
    mUpperWindow.Init(kUpperWindowName);
    mDescription.Init(kDescriptionName);
    mFrame.Init(kFrameName);
    HUD upperRoot;
    upperRoot.InitFromHandle(HUD::kUpperRoot);
    // The upper window is attached to the upper root rather than to mRoot, so EnterActive and
    // CloseComputer have to show and hide it separately.
    mUpperWindow.SetParent(upperRoot);

    if (const NameList* extras = ArgAt<NameList>(args, kArgExtraWindows)) {
        const uint32_t count = extras->GetCount(*args);
        // Clamped to the fixed array: five listed windows would bind the first three and ignore
        // the rest.
        muiExtraWindowCount = count < kMaxExtraWindows ? count : kMaxExtraWindows;
        for (uint32_t i = 0; i < muiExtraWindowCount; ++i)
            maExtraWindows[i].Init(extras->Get(i));
    }

    // Looked up once, then copied for each entry. If it isn't found, the entries get no button and
    // can be reached only through the menu inputs.
    const GameObjHandle buttonTemplate = GLAPIGameObj::FindGameObjFromCRC(
        GAMEOBJ_BASE, args != nullptr ? args->ReadField<uint32_t>(kArgButtonTemplate, kNoName) : kNoName);
    if (const EntryList* entries = ArgAt<EntryList>(args, kArgEntries)) {
        const uint32_t count = entries->GetCount(*args);
        // Clamped to maEntries: 15 listed elements give 12 entries. The loops and range checks
        // elsewhere use this clamped count, not the one in the arguments.
        muiEntryCount = count < kMaxEntries ? count : kMaxEntries;
        for (uint32_t i = 0; i < muiEntryCount; ++i)
            BindEntry(maEntries[i], *entries->Get(i), buttonTemplate);
    }

    mCursor.Init(args != nullptr ? args->ReadField<uint32_t>(kArgCursorWindow, kNoName) : kNoName);
    muiCurrentIndex = 0;
    if (muiEntryCount != 0) {
        // The cursor is drawn by making it a child of the current entry's window, so moving it
        // later is just a change of parent.
        mCursor.SetParent(maEntries[0].mWindow);
        if (maEntries[0].mhText != kNoString)
            mDescription.SetTextUppercase(maEntries[0].mhText);
    }

    if (gpAPIResource != nullptr) {
        const ResourceHandle block = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSoundBlockName);
        const GLParamBlock* params =
            block != kNoResourceHandle ? gpAPIResource->GetParamBlock(block, kFirstBlock) : nullptr;
        const BaseArgs* data = params != nullptr ? params->mpData : nullptr;
        // The type is checked because PlaySound reads fields at fixed offsets. With a block of
        // another type the pointer stays null and the menu is silent.
        mpSoundParams = data != nullptr && data->muiTypeId == kSoundBlockType ? data : nullptr;
    }
}

void Computer::BindEntry(ComputerEntry& entry, const BaseArgs& element, GameObjHandle buttonTemplate)
{
    entry.mhTarget = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, element.ReadField<uint32_t>(kEntryTarget, kNoName));
    entry.mWindow.Init(element.ReadField<uint32_t>(kEntryWindow, kNoName));
    entry.mhButton = buttonTemplate != kNoGameObjHandle && gpAPIGameObj != nullptr
                         ? gpAPIGameObj->Copy(buttonTemplate, nullptr, nullptr, kPlainCopy)
                         : kNoGameObjHandle;
    const uint32_t badge = element.ReadField<uint32_t>(kEntryBadge, kNoName);
    // Without a badge name the HUD is never initialised, and EnterActive detects this with
    // IsValid.
    if (badge != kNoName)
        entry.mBadge.Init(badge);
    entry.mhText = FindString(element.ReadField<uint32_t>(kEntryText, kNoName));
    entry.mbFlag = false;
}

uint32_t Computer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        // The payload is optional. Without it the previous requester and the remembered stereo
        // state are kept.
        if (data != nullptr) {
            std::memcpy(&mhRequester, data, sizeof(mhRequester));
            // Stereo has to be read before the state is entered, because EnterActive turns it off.
            mbStereoWasActive = IsStereoActive();
        }
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        SetNextState(STATE_ACTIVE, kCurrentSlot);
        return 1;
    case kMsgDeactivate:
        // Leaves without notifying the requester and without hiding the root, upper and frame
        // windows; only kMsgExitMenu does that.
        LeaveActive();
        GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
        return 1;
    case kMsgExitMenu:
        CloseComputer();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t Computer::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    const uint32_t action = context->mpAction->muiTypeId;
    if (action != kActionHighlight && action != kActionChoose)
        return BaseLogic::HandleAction(context);
    const uint32_t index = EntryOfButton(context->mhSender);
    // EntryOfButton returns the entry count for an unknown sender. The action still counts as
    // handled, but nothing changes.
    if (index >= muiEntryCount)
        return 1;
    if (action == kActionHighlight) {
        // A touch highlight bypasses MoveTo, so it moves the cursor without the move sound.
        muiCurrentIndex = index;
        ShowCurrent();
    } else {
        Choose(index);
    }
    return 1;
}

uint32_t Computer::EntryOfButton(GameObjHandle sender) const
{
    // Entries without a button also hold kNoGameObjHandle, so an empty sender would otherwise
    // match the first of them.
    if (sender == kNoGameObjHandle)
        return muiEntryCount;
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        if (maEntries[i].mhButton == sender)
            return i;
    return muiEntryCount;
}

void Computer::EnterActive(uint32_t)
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_1);
    HUDButtonHelper::AddButton(kButtonIconMove, HUDBUTTONHELPERLAYER_1);
    HUDButtonHelper::AddButton(kButtonIconSelect, HUDBUTTONHELPERLAYER_1);
    mRoot.SetVisible(true);
    mUpperWindow.SetVisible(true);
    mFrame.SetVisible(true);
    for (uint32_t i = 0; i < muiExtraWindowCount; ++i) {
        maExtraWindows[i].SetParent(mRoot);
        maExtraWindows[i].SetVisible(true);
    }
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        ComputerEntry& entry = maEntries[i];
        // The button borrows the entry's window.
        Send(entry.mhButton, kMsgActivate, &entry.mWindow);
        if (!entry.mBadge.IsValid())
            continue;
        // Starts false so that the badge stays hidden when the target is missing or doesn't write
        // an answer.
        bool hasNew = false;
        Send(entry.mhTarget, kMsgHasNewContent, &hasNew);
        entry.mBadge.SetVisible(hasNew);
    }
    // Texts are looked up again on each opening, so they follow the current flow type. This has to
    // come before ShowText, which uses the stored handles.
    RefreshTexts();
    ShowText();
    SetStereoActive(false);
    // Input is ignored until this delay has run out after opening.
    mfRepeatTimer = kRepeatDelay;
}

void Computer::RefreshTexts()
{
    const bool alternative = GameManager::smkFlowType == kAlternativeFlowType;
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        const BaseArgs* element = EntryElement(i);
        if (element == nullptr)
            continue;
        uint32_t name = element->ReadField<uint32_t>(kEntryText, kNoName);
        const uint32_t alternativeName = element->ReadField<uint32_t>(kEntryAlternativeText, kNoName);
        // Entries with no alternative text keep their normal one, even in the alternative flow.
        if (alternative && alternativeName != kNoName)
            name = alternativeName;
        maEntries[i].mhText = FindString(name);
    }
}

void Computer::UpdateActive(float dt)
{
    mfRepeatTimer -= dt;
    // Moving and choosing both wait for the timer, so a held direction steps once per
    // kRepeatDelay.
    if (mfRepeatTimer > 0.0f || gpAPIInput == nullptr)
        return;
    int32_t step = 0;
    bool moved = false;
    // Horizontal input is tested first and wins when both axes are down.
    if (gpAPIInput->IsInputDown(kInputMenuX, kMenuInputContext)) {
        step = gpAPIInput->GetInput(kInputMenuX, kMenuInputContext) > 0.0f ? 1 : -1;
        moved = true;
    } else if (gpAPIInput->IsInputDown(kInputMenuY, kMenuInputContext)) {
        const int32_t rows = GetArgs() != nullptr ? GetArgs()->ReadField<int32_t>(kArgRowStep, kSingleRow) : kSingleRow;
        step = gpAPIInput->GetInput(kInputMenuY, kMenuInputContext) > 0.0f ? rows : -rows;
        moved = true;
    }
    if (moved) {
        // Unsigned compare: a step back past entry 0 wraps and is refused too.
        const uint32_t index = muiCurrentIndex + static_cast<uint32_t>(step);
        // With 5 entries and a row step of 2, stepping back from entry 1 gives 0xFFFFFFFF and
        // stepping on from entry 4 gives 6. Both are out of range, so the cursor stays. A refused
        // step still restarts the delay but plays no sound.
        MoveTo(index < muiEntryCount ? index : muiCurrentIndex);
        mfRepeatTimer = kRepeatDelay;
        return;
    }
    if (gpAPIInput->IsInputDown(kInputMenuSelect, kMenuInputContext))
        Choose(muiCurrentIndex);
}

void Computer::MoveTo(uint32_t index)
{
    // Compared before the index is overwritten, since the sound depends on a real change.
    const bool changed = index != muiCurrentIndex;
    muiCurrentIndex = index;
    ShowCurrent();
    if (changed)
        PlaySound(kSoundMove);
}

void Computer::ShowCurrent()
{
    if (muiCurrentIndex >= muiEntryCount)
        return;
    const ComputerEntry& entry = maEntries[muiCurrentIndex];
    mCursor.SetParent(entry.mWindow);
    ShowText();
}

void Computer::ShowText()
{
    // An entry without a string leaves the previous description on screen.
    if (muiCurrentIndex < muiEntryCount && maEntries[muiCurrentIndex].mhText != kNoString)
        mDescription.SetText(maEntries[muiCurrentIndex].mhText);
}

void Computer::Choose(uint32_t index)
{
    // An entry without a target can be highlighted but not chosen: there is no sound and the menu
    // stays open.
    if (index >= muiEntryCount || maEntries[index].mhTarget == kNoGameObjHandle)
        return;
    // Sent without a payload, so a target that is itself a Computer keeps its own requester and
    // remembered stereo state.
    Send(maEntries[index].mhTarget, kMsgActivate, nullptr);
    PlaySound(kSoundChoose);
    LeaveActive();
}

void Computer::PlaySound(uint32_t field) const
{
    if (mpSoundParams == nullptr)
        return;
    // A sound field that is absent or set to kNoName plays nothing.
    const uint32_t event = mpSoundParams->ReadField<uint32_t>(field, kNoName);
    if (event != kNoName)
        AudioUtilStandIn::TriggerAudioEvent(event, Self(), kSoundKey);
}

void Computer::ExitActive(uint32_t)
{
    for (uint32_t i = 0; i < muiExtraWindowCount; ++i)
        maExtraWindows[i].SetVisible(false);
    // Each button gets back the window it was lent in EnterActive.
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        Send(maEntries[i].mhButton, kMsgDeactivate, &maEntries[i].mWindow);
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_1);
}

void Computer::LeaveActive()
{
    SetNextState(kLeaveState, kCurrentSlot);
}

void Computer::CloseComputer()
{
    LeaveActive();
    // The requester is told here only; choosing an entry doesn't notify it.
    Send(mhRequester, kMsgMenuClosed, nullptr);
    mFrame.SetVisible(false);
    mUpperWindow.SetVisible(false);
    mRoot.SetVisible(false);
    // Restores the state saved at activation. If no activation carried a requester, the member's
    // initial value of true switches stereo on.
    SetStereoActive(mbStereoWasActive);
}
