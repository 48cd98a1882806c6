/*
 * Places an information window with two optional text windows under the HUD manager. Init binds
 * the windows named in the arguments and registers an entry with a state mask; showing and hiding
 * then go through that entry and not through the window. Requests arrive as messages or as
 * actions, and both text routes meet in SetTexts, which ends in Show. Show also fires the action
 * list that the arguments hold for being shown or hidden.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDInformation.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/HUDTxtChars.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr size_t kFirstArgOffset = BaseArgs::kHeaderSize;
constexpr size_t kArgWord = sizeof(uint32_t);

uint32_t Field(const BaseArgs* args, uint32_t offset, uint32_t fallback)
{
    return args != nullptr ? args->ReadField<uint32_t>(offset, fallback) : fallback;
}

} // namespace

BaseObject* GLInstanciateHUDInformation(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDInformation>(args, first, second);
}

HUDInformation::~HUDInformation()
{
    // Without an entry there is nothing to take out of the manager.
    if (muiEntry != HUDManager::kNoEntry)
        HUDManager::RemoveHUD(muiEntry);
}

// Each non-zero argument byte sets the bit given by its row in kMaskBits: rows for bits 0 and 3
// together give 1 + 8 = 9. Without arguments the mask is 0.
uint32_t HUDInformation::StateMask(const BaseArgs* args)
{
    uint32_t mask = 0;
    for (const MaskBit& bit : kMaskBits) {
        if (args != nullptr && args->ReadField<uint8_t>(bit.offset, 0) != 0)
            mask |= 1u << bit.bit;
    }
    return mask;
}

const HUD& HUDInformation::GetTextWindow(uint32_t index) const
{
    BU_ASSERT(index < kTextWindowCount, "text window past the two");
    return maTexts[index];
}

void HUDInformation::Init()
{
    const BaseArgs* args = GetArgs();
    SetBaseWindow(HUD(Field(args, kBaseWindowOffset, kNoName)).GetHandle());
    BaseHUDElement::Init();
    SetTransitions(Field(args, kAppearKindOffset, TRANSITION_NONE), Field(args, kDisappearKindOffset, TRANSITION_NONE));
    muiEntry = HUDManager::AddHUD(HUDManager::kFirstDynamicEntry, kSelf, StateMask(args), 0.0f);
    for (uint32_t i = 0; i < kTextWindowCount; ++i) {
        const uint32_t name = Field(args, kTextWindowOffsets[i], kNoName);
        // A window without a name stays unbound, and SetTexts later passes over it.
        if (name != kNoName)
            maTexts[i].Init(name);
    }
}

void HUDInformation::Show(bool show)
{
    // Fired on each call, even if the element is already in the requested state.
    AudioUtil::FireActionList(GetArgs(), show ? kShownActionsOffset : kHiddenActionsOffset);
    HUDManager::ShowHUDElement(muiEntry, show, true);
}

// Showing: each named text window gets its string, or is cleared for -1.
void HUDInformation::SetTexts(const Text_MsgData& texts)
{
    // A hide request leaves the strings as they are and ignores the names it carries.
    if (texts.show != 0) {
        const uint32_t names[kTextWindowCount] = {texts.firstText, texts.secondText};
        for (uint32_t i = 0; i < kTextWindowCount; ++i) {
            if (!maTexts[i].IsValid())
                continue;
            if (names[i] == kNoName)
                maTexts[i].ClearText();
            else
                maTexts[i].SetText(gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(names[i])
                                                       : HUDTxtChars::kNoString);
        }
    }
    Show(texts.show != 0);
}

uint32_t HUDInformation::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    // The same id serves as message and as action. A message brings the structure ready-made,
    // while HandleAction builds it from the action's fields.
    case kActionText:
        if (data != nullptr)
            SetTexts(*static_cast<const Text_MsgData*>(data));
        return 1;
    case kMsgShowEntry:
        // Goes to the manager directly and not through Show, so no action list is fired.
        if (data != nullptr)
            HUDManager::ShowHUDElement(muiEntry, *static_cast<const uint8_t*>(data) != 0, true);
        return 1;
    default:
        return BaseHUDElement::HandleMessage(id, data);
    }
}

uint32_t HUDInformation::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseHUDElement::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    switch (action->muiTypeId) {
    case kActionShow:
        Show(true);
        return 1;
    case kActionHide:
        Show(false);
        return 1;
    case kActionText: {
        // Three 32-bit words follow the action's header: show, first text, second text. The
        // fallbacks are 0 for show, which hides, and -1 for a name, which clears its window when
        // showing.
        const Text_MsgData texts{Field(action, kFirstArgOffset, 0), Field(action, kFirstArgOffset + kArgWord, kNoName),
                                 Field(action, kFirstArgOffset + 2 * kArgWord, kNoName)};
        SetTexts(texts);
        return 1;
    }
    default:
        return BaseHUDElement::HandleAction(context);
    }
}
