/*
 * Runs two HUD elements that show button prompts to the player. HUDButtonPrompts holds one record
 * per priority: its static calls become messages to the live object, and messages and actions both
 * end in Set or Reset, which change the table and call Refresh. Refresh takes the highest priority
 * with a text, writes it to the window and requests the state for its kind, or starts hiding if
 * none is left. HUDContextualAction passes its requests on through HUDButtonPrompts::AddAction and
 * draws its own window from a separate table. HUDButtonPrompts::Init has to come before the static
 * calls, as it stores the handle they send to.
 */
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr StringHandle kNoText = HUDButtonPromptData::kNoText;
constexpr uint32_t kNoSound = 0xFFFFFFFFu;
// Action arguments follow the record head, one word each.
constexpr size_t kFirstArgOffset = BaseArgs::kHeaderSize;
constexpr size_t kArgWord = sizeof(uint32_t);
constexpr uint32_t kFirstParamBlock = 0;
constexpr uint32_t kContextualStateCount = 3;

// Index 2 reads the word 8 bytes past the head. Callers give the priority a fallback of 10, which
// Set, Reset and RemoveAction refuse, so an action that ends up with it changes no entry.
uint32_t Arg(const ActionContext* context, uint32_t index, uint32_t fallback)
{
    return context->mpAction->ReadField<uint32_t>(kFirstArgOffset + index * kArgWord, fallback);
}

bool HasText(const HUDButtonPromptData& prompt)
{
    return prompt.text != kNoText || prompt.secondText != kNoText;
}

GameObjHandle Self()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

} // namespace

BaseObject* GLInstanciateHUDButtonPrompts(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDButtonPrompts>(args, first, second);
}

// Mash and push share one entry function, which plays the sound; the hint state has no functions,
// so hints are silent. The hide state has both an entry function and a step, and the step is what
// takes the element off the screen.
HUDButtonPrompts::HUDButtonPrompts(const BaseArgs* args) : BaseHUDElement(args, false, PROMPT_STATE_COUNT, kElementSlot)
{
    const auto show = static_cast<TransitionFn>(&HUDButtonPrompts::EnterShowWithSound);
    SetStateFn(STATE_SHOW_BUTTON_MASH, nullptr, show, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SHOW_BUTTON_PUSH, nullptr, show, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_SHOW_BUTTON_HINT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_HIDE, static_cast<StepFn>(&HUDButtonPrompts::UpdateHide),
               static_cast<TransitionFn>(&HUDButtonPrompts::EnterHide), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    ClearPromptState();
}

HUDButtonPrompts::~HUDButtonPrompts()
{
    // Undoes the AddHUD of PostInit, so the manager is not left with an entry for a destroyed
    // object.
    HUDManager::RemoveHUD(kHUDEntry);
}

void HUDButtonPrompts::Init()
{
    SetBaseWindow(gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(kBaseWindowName) : HUD::kNoWindow);
    BaseHUDElement::Init();
    smhMyHandle = Self();
}

void HUDButtonPrompts::PostInit()
{
    // A default record has no text, which is what marks a priority as free.
    for (HUDButtonPromptData& prompt : maPrompts)
        prompt = HUDButtonPromptData();
    HUDManager::AddHUD(kHUDEntry, kSelf, 1, 0.0f);
    ClearPromptState();
    gpAPIGameObj->SetScaleWithEngine(kSelf, nullptr, false);
}

const HUDButtonPromptData& HUDButtonPrompts::GetEntry(uint32_t priority) const
{
    // Callers must pass 0 to 9; unlike Set and Reset, this has no early return for a larger value.
    BU_ASSERT(priority < kPriorityCount, "prompt priority past the table");
    return maPrompts[priority];
}

StringHandle HUDButtonPrompts::FindStringFromCRC(uint32_t nameHash)
{
    // A missing HUD API gives the same value as a missing string, so callers need one test for
    // both.
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(nameHash) : kNoText;
}

void HUDButtonPrompts::Deliver(uint32_t id, void* data, uint32_t size)
{
    AudioUtil::SendOrPost(smhMyHandle, id, data, size);
}

void HUDButtonPrompts::AddAction(HUDButtonPromptData prompt)
{
    if (HasText(prompt)) {
        Deliver(kMsgSetPrompt, &prompt, sizeof(prompt));
        return;
    }
    RemoveAction(prompt.priority);
}

void HUDButtonPrompts::RemoveAction(uint32_t priority)
{
    if (priority >= kPriorityCount)
        return;
    Deliver(kMsgRemovePrompt, &priority, sizeof(priority));
}

// The three prompt messages return 1 even when the payload is null, so the base class does not see
// them.
uint32_t HUDButtonPrompts::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSetPrompt:
        if (data != nullptr)
            Set(*static_cast<const HUDButtonPromptData*>(data));
        return 1;
    case kMsgRemovePrompt:
    case kMsgRemoveNow:
        // Both removals empty the entry; they differ in what Refresh does when no prompt is left.
        // If another priority still has a text, that one is shown in either case.
        if (data != nullptr)
            Reset(*static_cast<const uint32_t*>(data), id == kMsgRemoveNow ? HIDE_NOW : HIDE_LATER);
        return 1;
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
}

uint32_t HUDButtonPrompts::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseHUDElement::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionSetPrompt: {
        HUDButtonPromptData prompt;
        prompt.priority = Arg(context, 0, kPriorityCount);
        prompt.kind = Arg(context, 1, KIND_HINT);
        prompt.text = HUDButtonPrompts::FindStringFromCRC(Arg(context, 2, kNoText));
        prompt.secondText = HUDButtonPrompts::FindStringFromCRC(Arg(context, 3, kNoText));
        // Goes straight to Set and not through AddAction, so an action whose first text is not
        // found is dropped and does not empty the entry.
        Set(prompt);
        return 1;
    }
    case kActionRemovePrompt:
        Reset(Arg(context, 0, kPriorityCount), HIDE_LATER);
        return 1;
    default:
        return BaseHUDElement::HandleAction(context);
    }
}

// A request without its first text, or outside the table, is dropped; one
// identical to the entry held changes nothing, so no state or sound replays.
void HUDButtonPrompts::Set(const HUDButtonPromptData& prompt)
{
    if (prompt.text == kNoText || prompt.priority >= kPriorityCount)
        return;
    HUDButtonPromptData& entry = maPrompts[prompt.priority];
    // An empty entry cannot match here, since its text is kNoText and the request's is not.
    if (entry.secondText == prompt.secondText && entry.text == prompt.text && entry.kind == prompt.kind)
        return;
    entry.priority = prompt.priority;
    entry.secondText = prompt.secondText;
    entry.text = prompt.text;
    entry.kind = prompt.kind;
    // The entry now has a text, so Refresh finds a prompt and the hide argument has no effect.
    Refresh(HIDE_LATER);
}

void HUDButtonPrompts::Reset(uint32_t priority, Hide_e hide)
{
    if (priority >= kPriorityCount)
        return;
    // Emptying a lower priority leaves the winner as it is; emptying the shown one lets the next
    // filled one below take over.
    maPrompts[priority] = HUDButtonPromptData();
    Refresh(hide);
}

void HUDButtonPrompts::Refresh(Hide_e hide)
{
    // The test sees 10 while the body sees 9, and the loop ends after 0 without using the wrapped
    // unsigned counter. With texts at 2 and 7, 7 is shown; after 7 is removed, 2 comes back, since
    // its record was kept.
    for (uint32_t priority = kPriorityCount; priority-- > 0;) {
        const HUDButtonPromptData& prompt = maPrompts[priority];
        if (!HasText(prompt))
            continue;
        miCurrentPriority = static_cast<int32_t>(priority);
        // The manager is told on the change from hidden to shown, not for each new text.
        if (!mbShown) {
            mbShown = true;
            HUDManager::ShowHUDElement(kHUDEntry, true, true);
        }
        ShowText(prompt);
        const uint32_t state = prompt.kind == KIND_HINT   ? STATE_SHOW_BUTTON_HINT
                               : prompt.kind == KIND_MASH ? STATE_SHOW_BUTTON_MASH
                                                          : STATE_SHOW_BUTTON_PUSH;
        SetNextState(state, kPromptSlot);
        return;
    }
    // mbShown stays true until UpdateHide, so a prompt that arrives before then is swapped in
    // without another call to ShowHUDElement.
    if (hide == HIDE_LATER) {
        SetNextState(STATE_HIDE, kPromptSlot);
        return;
    }
    // Does at once what EnterHide and UpdateHide do by way of the hide state.
    miCurrentPriority = -1;
    HUDManager::ShowHUDElement(kHUDEntry, false, true);
    ClearPromptState();
    mbShown = false;
}

// A missing window or format string leaves the window's text as it was.
void HUDButtonPrompts::ShowText(const HUDButtonPromptData& prompt)
{
    HUD window(kTextWindowName);
    // Set lets no entry in without a first text, so prompt.text is not kNoText on either path.
    if (prompt.secondText == kNoText)
        window.SetText(prompt.text);
    else
        window.SetText(HUDButtonPrompts::FindStringFromCRC(kTwoTextFormat), prompt.text, prompt.secondText);
}

void HUDButtonPrompts::ClearPromptState()
{
    // Touches the prompt slot alone; the element's own states run in the other slot and are not
    // disturbed.
    SetNextState(kNoState, kPromptSlot);
}

// The records outlast a Disappear, so Refresh can bring back the prompt that was up. With an empty
// table it requests the hide state instead.
void HUDButtonPrompts::Appear(bool animate)
{
    miCurrentPriority = -1;
    BaseHUDElement::Appear(animate);
    Refresh(HIDE_LATER);
}

void HUDButtonPrompts::Disappear(bool animate)
{
    // Makes the next Refresh that finds a prompt call ShowHUDElement again; left true, the flag
    // would skip that call.
    mbShown = false;
    BaseHUDElement::Disappear(animate);
}

void HUDButtonPrompts::EnterShowWithSound(uint32_t)
{
    const BaseArgs* args = GetArgs();
    // An element without arguments gets kNoSound and triggers no event.
    const uint32_t sound = args != nullptr ? args->ReadField<uint32_t>(kSoundOffset, kNoSound) : kNoSound;
    if (sound != kNoSound)
        AudioUtilStandIn::TriggerAudioEvent(sound, Self(), AudioUtil::kWholeObjectKey);
}

void HUDButtonPrompts::EnterHide(uint32_t)
{
    // GetCurrentPriority thus reports -1 from the moment the hide state is entered, while
    // IsPromptShown stays true until the step has run.
    miCurrentPriority = -1;
}

void HUDButtonPrompts::UpdateHide(float)
{
    HUDManager::ShowHUDElement(kHUDEntry, false, true);
    // Requests an end to the hide state from within its own step, so the step does not go on
    // hiding the element.
    ClearPromptState();
    mbShown = false;
}

BaseObject* GLInstanciateHUDContextualAction(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    BaseObject* object = GLInstanciate<HUDContextualAction>(args, first, second);
    // ShowCurrentAction and HideCurrentAction reach the element through this handle; it is stored
    // once construction is done, and the destructor resets it.
    HUDContextualAction::shHUDContextualAction = Self();
    return object;
}

HUDContextualAction::HUDContextualAction(const BaseArgs* args) : BaseHUDElement(args, false, kContextualStateCount, 0)
{
    if (gpAPIResource == nullptr)
        return;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kSoundBlockName);
    // Each lookup can come back empty; mpSoundBlock then stays null, which Refresh takes as no
    // sound.
    const GLParamBlock* block =
        resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, kFirstParamBlock) : nullptr;
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // The type is checked because Refresh reads the block at a fixed offset. The pointer refers to
    // the resource's data, and this class does not free it.
    if (data != nullptr && data->muiTypeId == kSoundBlockType)
        mpSoundBlock = data;
}

HUDContextualAction::~HUDContextualAction()
{
    HUDManager::RemoveHUD(kHUDEntry);
    shHUDContextualAction = kNoGameObjHandle;
}

void HUDContextualAction::Init()
{
    SetTransitions(TRANSITION_FADE, TRANSITION_FADE);
    SetBaseWindow(gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(kBaseWindowName) : HUD::kNoWindow);
    BaseHUDElement::Init();
    mText.Init(kTextWindowName);
    mText.SetAlternateTextColor(kAlternateColorSlot, kAlternateColor);
    for (Entry& entry : maEntries)
        entry = Entry();
    HUDManager::AddHUD(kHUDEntry, kSelf, 1, 0.0f);
    // Starts hidden, because the table was just emptied and there is no text to show.
    HUDManager::ShowHUDElement(kHUDEntry, false, true);
}

// With kNoText both texts of the record are -1, so AddAction turns it into a removal at that
// priority.
void HUDContextualAction::Forward(uint32_t priority, StringHandle text)
{
    HUDButtonPromptData prompt;
    prompt.priority = priority;
    prompt.kind = HUDButtonPrompts::KIND_HINT;
    prompt.secondText = text;
    HUDButtonPrompts::AddAction(prompt);
}

void HUDContextualAction::ShowCurrentAction()
{
    // Set before the message goes out, since Refresh reads the flag to decide.
    sbHideContextualAction = false;
    gpAPILogic->SendMessage(shHUDContextualAction, nullptr, kMsgRefresh, nullptr);
}

void HUDContextualAction::HideCurrentAction()
{
    // Hides the window without touching the table, so ShowCurrentAction can bring a held text
    // back.
    sbHideContextualAction = true;
    gpAPILogic->SendMessage(shHUDContextualAction, nullptr, kMsgRefresh, nullptr);
}

// Each message goes on to the base class, whether or not a case handled it; HUDButtonPrompts
// returns early for its own.
uint32_t HUDContextualAction::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgContextualAction:
        if (data != nullptr) {
            const auto* request = static_cast<const HUDManager::ContextualAction_MsgData*>(data);
            Forward(request->priority, request->text);
        }
        break;
    case kMsgRefresh:
        Refresh();
        break;
    case kMsgGetEntry: {
        // A priority outside the table leaves the payload as it came.
        uint32_t priority = HUDButtonPrompts::kPriorityCount;
        if (data != nullptr)
            priority = *static_cast<const uint32_t*>(data);
        // The payload is both input and output: the priority in its first 4 bytes is copied out
        // before the 8-byte entry overwrites it. The sender must provide room for all 8 bytes.
        if (priority < HUDButtonPrompts::kPriorityCount)
            *static_cast<Entry*>(data) = maEntries[priority];
        break;
    }
    default:
        break;
    }
    return BaseHUDElement::HandleMessage(id, data);
}

uint32_t HUDContextualAction::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseHUDElement::HandleAction(context);
    switch (context->mpAction->muiTypeId) {
    case kActionAdd:
        Forward(Arg(context, 0, HUDButtonPrompts::kPriorityCount),
                HUDButtonPrompts::FindStringFromCRC(Arg(context, 1, kNoText)));
        return 1;
    case kActionRemove:
        Forward(Arg(context, 0, HUDButtonPrompts::kPriorityCount), kNoText);
        return 1;
    default:
        return BaseHUDElement::HandleAction(context);
    }
}

void HUDContextualAction::Refresh()
{
    const Entry* winner = nullptr;
    // Runs from 9 down and stops at the first text, so the highest filled priority wins.
    for (uint32_t priority = HUDButtonPrompts::kPriorityCount; priority-- > 0 && winner == nullptr;) {
        if (maEntries[priority].text != kNoText)
            winner = &maEntries[priority];
    }
    // The hide flag outranks the table: while it is set the window is hidden even if an entry
    // holds a text.
    if (sbHideContextualAction || winner == nullptr) {
        HUDManager::ShowHUDElement(kHUDEntry, false, true);
        return;
    }
    mText.SetText(winner->text);
    HUDManager::ShowHUDElement(kHUDEntry, true, true);
    // Reached after a text has been put up, so hiding makes no sound.
    const uint32_t sound =
        mpSoundBlock != nullptr ? mpSoundBlock->ReadField<uint32_t>(kShowSoundOffset, kNoSound) : kNoSound;
    if (sound != kNoSound)
        AudioUtilStandIn::TriggerAudioEvent(sound, Self(), AudioUtil::kWholeObjectKey);
}
