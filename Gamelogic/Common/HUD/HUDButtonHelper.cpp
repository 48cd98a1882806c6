/*
 * Keeps a set of button flags and two titles for each of three layers, and turns the
 * lowest-numbered layer that holds anything into a line of text with icons and touch buttons. The
 * static AddButton and ClearButtons send a message to the object whose handle the constructor
 * stored in smhMyHandle; HandleMessage changes the layer's data and calls UpdateVisibleLayer. That
 * picks the layer, and SetVisibleLayer rebuilds the display from nothing: it drops the old icons,
 * formats the entries, then places the icons and titles. PostInit has to run first, since it binds
 * the windows that this rebuild writes to.
 */
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIString.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr StringHandle kNoTitle = 0xFFFFFFFFu;
constexpr float kCentre = 0.5f;
// Between two entries of the line.
constexpr char16_t kGap[] = u"  ";
// Length of kGap without its terminator; the overflow check and both copies of the gap rely on the
// two matching.
constexpr uint32_t kGapUnits = 2;
// Fills the rest of a line that would overflow.
constexpr char16_t kOverflowMark = u'X';

struct TemplateRange {
    uint32_t muiFirst;
    uint32_t muiLast;
    uint32_t muiTemplate;
};

// Both ends of a range are inclusive and no two ranges overlap, so their order does not matter.
// Flag 22 lies in 21 to 24 and gets 0x40836ABF; flag 25 lies in none and gets 0.
constexpr TemplateRange kTemplates[] = {
    {6, 15, 0x2B989EF7u},  {39, 39, 0x2B989EF7u}, {21, 24, 0x40836ABFu}, {28, 28, 0x6FF0127Au}, {31, 31, 0x6FF0127Au},
    {32, 38, 0xE17F1599u}, {41, 41, 0xE17F1599u}, {40, 40, 0x6FF2C952u}, {43, 43, 0xBB31C75Fu}, {44, 44, 0x0E4F8EF2u},
};

StringHandle FindString(uint32_t crc)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(crc) : kNoTitle;
}

// Stops at capacity, so a buffer filled without a terminator counts as capacity units and is not
// read past its end.
uint32_t Length(const char16_t* text, uint32_t capacity)
{
    uint32_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    return length;
}

uint32_t Send(GameObjHandle to, uint32_t id, void* data)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, data) : 0;
}

} // namespace

// Indexed by flag, so the order must follow the flag numbers. Flags 31 and 32 share a name hash
// and so show the same text, though their touch templates differ.
const uint32_t HUDButtonHelper::kuiBtnHelpstringsCRCs[kFlagCount] = {
    0xE9A474FAu, 0xAC1EAC49u, 0x5633A8D5u, 0xB81A9C2Bu, 0xB4A3BE40u, 0x08D40A22u, 0x687DAB37u, 0x023B99B7u, 0x991598A3u,
    0xC7891EAAu, 0x74340D2Du, 0x1A7FE637u, 0x29032455u, 0x2915A7E6u, 0xA26F4438u, 0xC39212C5u, 0xCAD77C32u, 0xB11665CDu,
    0xB25249BAu, 0x90F46F2Au, 0x589CA3BEu, 0x3405621Du, 0x310D47D0u, 0x5D9EFA04u, 0x09E6BB64u, 0x2F40A1F7u, 0x5C7895D7u,
    0x0304D23Du, 0x1170699Eu, 0x53B65AA4u, 0x1E94EE9Cu, 0xA72A000Cu, 0xA72A000Cu, 0x1CE3C6D3u, 0xEDD49D3Eu, 0xE6B426DBu,
    0xE8BCB1DCu, 0x12CAAB52u, 0xB60F1533u, 0x6A3B2A5Eu, 0x8AA9BC23u, 0xE160E9AAu, 0xA45EC90Du, 0x22FC6767u, 0xEBF18B5Bu,
    0xF983B6FCu, 0x62A6CFFBu, 0xBB0C85BEu, 0xE758159Fu, 0x754D2B83u, 0x15C502BEu, 0x844E1180u, 0xB75C3BEEu, 0xA4A33493u,
};

uint32_t HUDButtonHelper::TouchTemplate(uint32_t flag)
{
    for (const TemplateRange& range : kTemplates) {
        if (flag >= range.muiFirst && flag <= range.muiLast)
            return range.muiTemplate;
    }
    return 0;
}

BaseObject* GLInstanciateHUDButtonHelper(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDButtonHelper>(args, first, second);
}

HUDButtonHelper::HUDButtonHelper(const BaseArgs* args) : BaseHUDElement(args)
{
    // AddButton and ClearButtons are static and reach the element through this handle; a later
    // instance replaces it.
    smhMyHandle = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    for (uint32_t layer = 0; layer < HUDBUTTONHELPERLAYER_COUNT; ++layer) {
        // The members start as zero, which is not kNoTitle; without this, LayerHasContent would
        // count an untouched layer as filled.
        mahTitle1[layer] = kNoTitle;
        mahTitle2[layer] = kNoTitle;
    }
}

void HUDButtonHelper::AddButton(HUDButtonHelperFlag_e flag, HUDButtonHelperLayer_e layer)
{
    AddButton_MsgData message{static_cast<uint8_t>(flag), static_cast<uint8_t>(layer)};
    Send(smhMyHandle, kMsgAdd, &message);
}

void HUDButtonHelper::ClearButtons(HUDButtonHelperLayer_e layer)
{
    // The receiver reads one byte, which holds the layer on a little-endian machine: layer 2 is
    // stored as 02 00 00 00.
    uint32_t message = layer;
    Send(smhMyHandle, kMsgClear, &message);
}

void HUDButtonHelper::Init()
{
    SetBaseWindow(HUD(kWindowName).GetHandle());
    BaseHUDElement::Init();
    for (uint32_t layer = 0; layer < HUDBUTTONHELPERLAYER_COUNT; ++layer)
        mauiLayerPriority[layer] = kLayerPriorities[layer];
}

void HUDButtonHelper::PostInit()
{
    SetTransitions(TRANSITION_NONE, TRANSITION_NONE);
    HUDManager::AddHUD(kHUDEntry, smhMyHandle, ~kHiddenInState, kAutoHide);
    mMarker.Init(kMarkerName);
    mTextLine.Init(kTextLineName);
    mTitle1.Init(kTitle1Name);
    mTitle2.Init(kTitle2Name);
    mMarker.SetVisible(false);
    for (uint32_t layer = 0; layer < HUDBUTTONHELPERLAYER_COUNT; ++layer) {
        maFlags[layer].ClearAll();
        mahTitle1[layer] = kNoTitle;
        mahTitle2[layer] = kNoTitle;
    }
}

// Add, clear, titles and init also go on to the base class, while the two refresh messages end
// here with 1. For the first three, a null payload or a layer of 3 or more changes nothing but is
// still passed on.
uint32_t HUDButtonHelper::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAdd: {
        // Flags and layers past the tables are refused.
        const auto* add = static_cast<const AddButton_MsgData*>(data);
        if (add != nullptr && add->mucFlag < kFlagCount && add->mucLayer < HUDBUTTONHELPERLAYER_COUNT) {
            maFlags[add->mucLayer].SetBit(add->mucFlag);
            UpdateVisibleLayer();
        }
        break;
    }
    case kMsgClear: {
        const auto* layer = static_cast<const uint8_t*>(data);
        if (layer != nullptr && *layer < HUDBUTTONHELPERLAYER_COUNT) {
            maFlags[*layer].ClearAll();
            UpdateVisibleLayer();
        }
        break;
    }
    case kMsgTitles: {
        const auto* titles = static_cast<const Titles_MsgData*>(data);
        if (titles != nullptr && titles->mucLayer < HUDBUTTONHELPERLAYER_COUNT) {
            mahTitle1[titles->mucLayer] = titles->mhTitle1;
            mahTitle2[titles->mucLayer] = titles->mhTitle2;
            UpdateVisibleLayer();
        }
        break;
    }
    case kMsgInit:
        PostInit();
        break;
    case kMsgRefreshA:
    case kMsgRefreshB:
        UpdateVisibleLayer();
        return 1;
    default:
        break;
    }
    return BaseHUDElement::HandleMessage(id, data);
}

bool HUDButtonHelper::LayerHasContent(uint32_t layer) const
{
    // A title alone is enough to make a layer win over the ones after it.
    return maFlags[layer].GetEnabledBitsCount() != 0 || mahTitle1[layer] != kNoTitle || mahTitle2[layer] != kNoTitle;
}

// With flags in layers 1 and 2, layer 1 is shown; once its flags and titles are gone, the next
// call shows layer 2. ClearButtons leaves the titles alone, so a layer with a title still counts
// until both its titles are kNoTitle.
void HUDButtonHelper::UpdateVisibleLayer()
{
    for (uint32_t layer = 0; layer < HUDBUTTONHELPERLAYER_COUNT; ++layer) {
        if (!LayerHasContent(layer))
            continue;
        SetVisibleLayer(layer);
        mMarker.SetVisible(!maFlags[layer].TestBit(kFlagDefault));
        mHud.SetVisible(true);
        return;
    }
    mMarker.SetVisible(false);
    mHud.SetVisible(false);
}

void HUDButtonHelper::ClearIcons()
{
    for (uint32_t slot = 0; slot < kIconSlots; ++slot) {
        if (mahTouchButtons[slot] != kNoGameObjHandle) {
            // The message carries a pointer to the icon's HUD, so it goes out before the icon is
            // destroyed and before its receiver is killed.
            Send(mahTouchButtons[slot], kMsgDeActivate, &maIcons[slot]);
            if (gpAPIGameObj != nullptr)
                gpAPIGameObj->Kill(mahTouchButtons[slot], nullptr);
            mahTouchButtons[slot] = kNoGameObjHandle;
        }
        maIcons[slot].Destroy();
    }
}

// Uses mTextLine as a ruler: it holds this one entry while the width is read, and SetVisibleLayer
// writes the whole line after its last call here. The width is added to totalWidth so that the row
// can be centred later.
void HUDButtonHelper::MakeIcon(uint32_t slot, uint32_t flag, const char16_t* entry, float& totalWidth)
{
    BU_ASSERT(slot < kIconSlots, "button-helper icon past its slots");
    HUD& icon = maIcons[slot];
    icon.CreateCopyInParent(kIconTemplateName, mTextLine);
    char16_t text[kLineUnits] = {};
    if (gpAPIString != nullptr)
        gpAPIString->FormatString(text, kLineUnits, FindString(kLineStringName), entry);
    mTextLine.SetString(text, Length(text, kLineUnits));
    const float width = mTextLine.GetStringWidth(text);
    icon.SetWidth(width);
    totalWidth += width;
    icon.SetVisible(true);
    const uint32_t touchTemplate = TouchTemplate(flag);
    if (touchTemplate == 0 || gpAPIGameObj == nullptr)
        return;
    // Without the template the entry has its icon only.
    const GameObjHandle source = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, touchTemplate);
    if (source == kNoGameObjHandle)
        return;
    // The slot owns this copy until ClearIcons kills it. The icon is an element of maIcons, so the
    // address sent next stays valid after this returns.
    mahTouchButtons[slot] = gpAPIGameObj->Copy(source, nullptr, nullptr, 0);
    Send(mahTouchButtons[slot], kMsgActivate, &icon);
}

void HUDButtonHelper::ShowTitle(HUD& window, StringHandle title)
{
    // The text is cleared as well as hidden, so no old title is left in the window.
    if (title == kNoTitle) {
        window.ClearText();
        window.SetVisible(false);
        return;
    }
    window.SetText(title);
    window.SetVisible(true);
}

void HUDButtonHelper::SetVisibleLayer(uint32_t layer)
{
    BU_ASSERT(layer < HUDBUTTONHELPERLAYER_COUNT, "button-helper layer past its table");
    char16_t line[kLineUnits] = {};
    char16_t scratch[kLineUnits] = {};
    uint32_t lineLength = 0;
    ClearIcons();
    uint32_t icons = 0;
    float totalWidth = 0.0f;
    // Entries come out in flag order, not in the order they were added.
    for (uint32_t flag = 0; flag < kFlagCount; ++flag) {
        if (!maFlags[layer].TestBit(flag))
            continue;
        // Without the string API the entry is then empty instead of repeating the flag before it;
        // it still adds its gap to the line.
        scratch[0] = 0;
        if (gpAPIString != nullptr)
            gpAPIString->FormatWString(scratch, kLineUnits, FindString(kuiBtnHelpstringsCRCs[flag]));
        const uint32_t length = Length(scratch, kLineUnits);
        // Keeps one unit for the terminator. With 1000 units in the line, an entry of 21 plus its
        // gap ends at 1023 and fits; one of 22 does not, so 23 marks are written and the
        // terminator goes to index 1023. The flags after it are left out, even if their texts are
        // shorter.
        if (lineLength + length + kGapUnits > kLineUnits - 1) {
            while (lineLength < kLineUnits - 1)
                line[lineLength++] = kOverflowMark;
            line[lineLength] = 0;
            break;
        }
        for (uint32_t i = 0; i < length; ++i)
            line[lineLength++] = scratch[i];
        for (uint32_t i = 0; i < kGapUnits; ++i)
            line[lineLength++] = kGap[i];
        line[lineLength] = 0;
        // Only the first four icon entries get an icon; the line lists them all.
        if (flag < kFirstTextOnlyFlag && icons < kIconSlots) {
            // The icon's text is the entry with its gap.
            BU_ASSERT(length + kGapUnits < kLineUnits, "button-helper entry past its buffer");
            // The overflow check limits length to 1021, so the terminator lands at index 1023 at
            // most.
            scratch[length] = kGap[0];
            scratch[length + 1] = kGap[1];
            scratch[length + 2] = 0;
            MakeIcon(icons++, flag, scratch, totalWidth);
        }
    }
    char16_t text[kLineUnits] = {};
    if (gpAPIString != nullptr)
        gpAPIString->FormatString(text, kLineUnits, FindString(kLineStringName), line);
    mTextLine.SetString(text, Length(text, kLineUnits));
    // The icons stand side by side with their row centred on 0.5. Widths of 0.2 and 0.1 give a
    // total of 0.3, so the first goes to 0.35 and the second to 0.55.
    float x = kCentre - totalWidth / 2.0f;
    for (uint32_t slot = 0; slot < icons; ++slot) {
        maIcons[slot].SetPosX(x);
        x += maIcons[slot].GetWidth();
    }
    ShowTitle(mTitle1, mahTitle1[layer]);
    ShowTitle(mTitle2, mahTitle2[layer]);
    // The table is filled by Init, which must have run by now: layer 0 gets 2510, layer 1 gets
    // 2500 and layer 2 gets 1990.
    mHud.SetPriority(mauiLayerPriority[layer]);
}
