/*
 * Builds a HUD element from its object's arguments and parameter blocks, and shows, hides and
 * updates the parts together. PostInit finds the window, adds an entry to the HUD manager and
 * creates one element per block, followed by one for the composite's own window. Messages go to
 * the elements first and then to the composite. Elements report by index when they become active
 * or inactive; the resulting bit mask decides whether the update state runs and when the disappear
 * timer is stopped or restarted.
 */
#include "Gamelogic/Common/HUD/CompositeHUD.h"

#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/CompositeHUDDialog.h"
#include "Gamelogic/Common/HUD/CompositeHUDElem.h"
#include "Gamelogic/Common/HUD/CompositeHUDProgressBar.h"
#include "Gamelogic/Common/HUD/CompositeHUDVideo.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

// Allocation and release of elements must use the same tag.
constexpr unsigned short kElementTag = 1;

// Arguments of the composite.
constexpr size_t kArgWindow = 12;
constexpr size_t kArgShowActions = 16;
constexpr size_t kArgHideActions = 20;
constexpr size_t kArgInKind = 24;
constexpr size_t kArgOutKind = 28;
constexpr size_t kArgAutoHide = 32;
constexpr size_t kArgFadeTime = 60;

// Which bool argument lets the composite be seen in which HUD state.
struct StateBool {
    size_t mOffset;
    uint32_t muiState;
};
// Each bool adds its own bit to the mask given to the HUD manager. Offset 60 is absent from the
// run because it holds the fade time.
constexpr StateBool kStateBools[] = {
    {36, 0x1}, {40, 0x4}, {44, 0x10}, {48, 0x40}, {52, 0x100}, {56, 0x2}, {64, 0x80},
};

// Element blocks: type id, window, show and hide lists.
constexpr size_t kBlockType = 4;
constexpr size_t kBlockWindow = 12;
constexpr size_t kBlockShowActions = 16;
constexpr size_t kBlockHideActions = 20;
// Progress bar blocks add these.
constexpr size_t kBarVertical = 24;
constexpr size_t kBarAnchored = 28;
constexpr size_t kBarMaximum = 32;
constexpr size_t kBarAtMaximum = 36;
constexpr size_t kBarAtZero = 40;
constexpr size_t kBarLeftMaximum = 44;
constexpr size_t kBarLeftZero = 48;

// Show-or-hide payload and action arguments.
constexpr size_t kOffShow = 12;
// ShowOrHide reads the same two offsets whether the request comes as a message payload or as an
// action record.
constexpr size_t kOffElementsToo = 16;

using ActionList = CompositeHUDElem::ActionList;

// The list field at offset inside record, or null when the record ends before it.
const ActionList* ListAt(const BaseArgs* record, size_t offset)
{
    // Records may be shorter than the full layout, so the list's whole extent is checked before a
    // pointer into the record is formed. The pointer is valid only as long as the record.
    if (record == nullptr || !record->Covers(offset, sizeof(ActionList)))
        return nullptr;
    return reinterpret_cast<const ActionList*>(reinterpret_cast<const uint8_t*>(record) + offset);
}

// Constructs the element in memory from AllocUtil, so it must be destroyed by an explicit
// destructor call and MemFree, not by delete. Gives null when the allocation fails.
template <class Elem, class... Extra>
CompositeHUDElem* NewElement(Extra... extra)
{
    void* memory = AllocUtil::MemAlloc(static_cast<unsigned int>(sizeof(Elem)), kElementTag, MEMALLOCTYPE_OBJECT);
    return memory != nullptr ? new (memory) Elem(extra...) : nullptr;
}

uint32_t ReadU32(const void* payload, size_t offset)
{
    uint32_t value = 0;
    // Copied bytewise, so the payload needs no particular alignment or type.
    std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof(value));
    return value;
}

} // namespace

BaseObject* GLInstanciateCompositeHUD(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<CompositeHUD>(args, first, second);
}

CompositeHUD::CompositeHUD(const BaseArgs* args)
    : BaseHUDElement(args, false, kStateCount, kElementSlot), muiEntry(HUDManager::kNoEntry)
{
    SetStateFn(kStateUpdateElements, static_cast<StepFn>(&BaseHUDElement::Update), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // No update runs until an element signals that it is active.
    SetNextState(kNoState, kUpdateSlot);
}

CompositeHUD::~CompositeHUD()
{
    for (CompositeHUDElem*& element : mpElements) {
        if (element == nullptr)
            continue;
        // Counterpart of NewElement: the placement-constructed object is destroyed first, then its
        // memory is returned.
        element->~CompositeHUDElem();
        AllocUtil::MemFree(element, kElementTag);
        element = nullptr;
    }
    HUDManager::RemoveHUD(muiEntry);
}

float CompositeHUD::GetFadeTime()
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgFadeTime, kDefaultFadeTime) : kDefaultFadeTime;
}

// Zero, also the result when the argument is missing, means that the composite does not hide
// itself.
float CompositeHUD::AutoHideTime() const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<float>(kArgAutoHide, 0.0f) : 0.0f;
}

// The index is the element's slot and also its bit in the active mask. Window and action lists sit
// at the same offsets in each block type; the progress bar reads further fields of its own.
CompositeHUDElem* CompositeHUD::CreateElement(const BaseArgs* block, uint32_t index)
{
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const uint32_t window = block->ReadField<uint32_t>(kBlockWindow, CompositeHUDElem::kNoCRC);
    const ActionList* show = ListAt(block, kBlockShowActions);
    const ActionList* hide = ListAt(block, kBlockHideActions);
    switch (block->ReadField<uint32_t>(kBlockType, 0)) {
    case kTypeElem:
        return NewElement<CompositeHUDElem>(window, index, self, show, hide, block);
    case kTypeVideo:
        return NewElement<CompositeHUDVideo>(window, index, self, show, hide, block);
    case kTypeDialog:
        return NewElement<CompositeHUDDialog>(window, index, self, show, hide, block);
    case kTypeProgressBar:
        return NewElement<CompositeHUDProgressBar>(
            window, index, self, show, hide, ListAt(block, kBarAtMaximum), ListAt(block, kBarAtZero),
            ListAt(block, kBarLeftMaximum), ListAt(block, kBarLeftZero), block->ReadField<float>(kBarMaximum, 0.0f),
            block->ReadField<uint32_t>(kBarVertical, 0) != 0, block->ReadField<uint32_t>(kBarAnchored, 0) != 0, block);
    default:
        // A type this build does not know leaves its slot empty.
        return nullptr;
    }
}

void CompositeHUD::PostInit()
{
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    uint32_t blocks = GLAPIGameObj::GetParamBlockCount(kSelf, nullptr);

    const uint32_t windowCRC = GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgWindow, 0) : 0;
    // The base window is set before the base class initialises. Without the HUD API it is set to
    // no window.
    SetBaseWindow(gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(windowCRC) : HUD::kNoWindow);
    BaseHUDElement::Init();

    uint32_t mask = 0;
    if (GetArgs() != nullptr) {
        SetTransitions(GetArgs()->ReadField<uint32_t>(kArgInKind, TRANSITION_NONE),
                       GetArgs()->ReadField<uint32_t>(kArgOutKind, TRANSITION_NONE));
        // Set bools at offsets 36 and 44, for example, give 0x1 | 0x10 = 0x11.
        for (const StateBool& entry : kStateBools) {
            if (GetArgs()->ReadField<uint32_t>(entry.mOffset, 0) != 0)
                mask |= entry.muiState;
        }
    }
    mbStayActive = true;
    const GameObjHandle self = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    // The returned entry is kept because showing, hiding, the timers and the final removal all go
    // through it.
    muiEntry = HUDManager::AddHUD(HUDManager::kFirstDynamicEntry, self, mask, AutoHideTime());

    // Blocks past the tenth have no slot and are ignored.
    if (blocks > kMaxBlockElements)
        blocks = kMaxBlockElements;
    for (uint32_t i = 0; i < blocks; ++i) {
        const auto* block = static_cast<const GLParamBlock*>(GLAPIGameObj::GetParamBlock(kSelf, nullptr, i));
        mpElements[i] = block != nullptr ? CreateElement(block->GetData(), i) : nullptr;
    }
    // One more than the blocks, for the composite's own window: three blocks give four elements
    // with the own window in slot 3, and ten blocks fill all eleven slots.
    muiElementCount = blocks + 1;
    BU_ASSERT(muiElementCount <= kMaxElements, "element count past the slots");
    // This element uses the composite's own arguments and lists in place of a block.
    mpElements[blocks] = NewElement<CompositeHUDElem>(windowCRC, blocks, self, ListAt(GetArgs(), kArgShowActions),
                                                      ListAt(GetArgs(), kArgHideActions), GetArgs());
    mHud.SetFlag(kWndFlagInheritColor);
}

void CompositeHUD::UpdateImp(float dt)
{
    for (uint32_t i = 0; i < muiElementCount; ++i) {
        // Slots can be empty after an unknown type or a failed allocation, so the pointer is
        // tested as well as the bit.
        if ((mu16ActiveMask & (1u << i)) != 0 && mpElements[i] != nullptr)
            mpElements[i]->Update(dt);
    }
}

void CompositeHUD::FireList(uint32_t offset) const
{
    const ActionList* list = ListAt(GetArgs(), offset);
    if (list != nullptr)
        TriggerUtil::SendActions(*GetArgs(), *list, nullptr, TriggerDebugInfo{});
}

// Fires the matching action list, switches the HUD entry and, on request, passes the change on to
// the block elements. The disappear timer restarts in either direction.
void CompositeHUD::ShowOrHide(bool show, bool elementsToo)
{
    FireList(show ? kArgShowActions : kArgHideActions);
    HUDManager::ShowHUDElement(muiEntry, show, true);
    if (elementsToo) {
        // The last element is the composite's own window.
        for (uint32_t i = 0; i + 1 < muiElementCount; ++i) {
            if (mpElements[i] != nullptr)
                mpElements[i]->ShowHUD(show);
        }
    }
    HUDManager::RestartDisappearTimer(muiEntry);
}

void CompositeHUD::SignalActive(uint32_t index)
{
    if (index >= kMaxElements)
        return;
    // Only the first active element has to start the update state; later ones just add their bits.
    if (mu16ActiveMask == 0)
        SetNextState(kStateUpdateElements, kUpdateSlot);
    // Index 3 sets bit 0x8. The bound above keeps the shift within the eleven slots, which fit the
    // 16-bit mask.
    mu16ActiveMask = static_cast<uint16_t>(mu16ActiveMask | (1u << index));
    // A composite that hides itself is brought up and kept up while an element is active.
    if (AutoHideTime() != 0.0f) {
        HUDManager::ShowHUDElement(muiEntry, true, true);
        HUDManager::StopDisappearTimer(muiEntry);
    }
}

void CompositeHUD::SignalInactive(uint32_t index)
{
    if (index >= kMaxElements)
        return;
    mu16ActiveMask = static_cast<uint16_t>(mu16ActiveMask & ~(1u << index));
    // With mask 0xA, index 1 leaves 0x8 and updating goes on; index 3 then leaves 0, which
    // restarts the timer and ends the update state.
    if (mu16ActiveMask == 0) {
        HUDManager::RestartDisappearTimer(muiEntry);
        SetNextState(kNoState, kUpdateSlot);
    }
}

uint32_t CompositeHUD::HandleMessage(uint32_t id, void* data)
{
    // Elements see each message before the composite does, and their return values are not used.
    for (uint32_t i = 0; i < muiElementCount; ++i) {
        if (mpElements[i] != nullptr)
            mpElements[i]->HandleMessage(id, data);
    }
    switch (id) {
    case kMsgShowOrHide:
        if (data != nullptr)
            ShowOrHide(ReadU32(data, kOffShow) != 0, ReadU32(data, kOffElementsToo) != 0);
        return 1;
    case CompositeHUDElem::kMsgSignalActive:
        if (data != nullptr)
            SignalActive(ReadU32(data, 0));
        return 1;
    case CompositeHUDElem::kMsgSignalInactive:
        if (data != nullptr)
            SignalInactive(ReadU32(data, 0));
        return 1;
    case kMsgHold:
        // Keeps a self-hiding composite on screen without marking an element active, so no
        // updating starts.
        if (AutoHideTime() != 0.0f) {
            HUDManager::ShowHUDElement(muiEntry, true, true);
            HUDManager::StopDisappearTimer(muiEntry);
        }
        return 1;
    case kMsgRelease:
        // Drops the bits of all elements at once, so updating ends even if some have not signalled
        // inactive.
        mu16ActiveMask = 0;
        HUDManager::RestartDisappearTimer(muiEntry);
        SetNextState(kNoState, kUpdateSlot);
        return 1;
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
}

uint32_t CompositeHUD::HandleAction(const ActionContext* context)
{
    // Other actions, and a missing context or action, go to the base class.
    if (context != nullptr && context->mpAction != nullptr && context->mpAction->muiTypeId == kActShowOrHide) {
        const BaseArgs* action = context->mpAction;
        ShowOrHide(action->ReadField<uint32_t>(kOffShow, 0) != 0, action->ReadField<uint32_t>(kOffElementsToo, 0) != 0);
        return 1;
    }
    return BaseHUDElement::HandleAction(context);
}
