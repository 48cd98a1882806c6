/*
 * Drives an upgrade shop: a grid of cells, two tabs that each show their own list, and a detail
 * panel whose picture is loaded on demand. Activation rereads the lists with their unlock states
 * and draws everything, then the intro slides the screen in and the active state handles input.
 * Touch actions and polled input both end in SetHighlight or SetTypeHighlight, which keep the
 * selection, the frames and the details in step. Leaving may start a save, and the outro waits for
 * both the slide and the save's answer before the opener is activated again. List entries are
 * found through IndexOf, whereas cell windows are stored column by column, so the two indices must
 * not be mixed.
 */
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeBase.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Checkpoint/CheckpointUtil.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/ForceInputData.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveDataManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Kit = FrontScreenKit;

constexpr uint32_t kMainSlot = 0;
constexpr EngineStates_e kHandBackPhase = static_cast<EngineStates_e>(0);
constexpr uint8_t kDialogPriority = 3;
// A tap on the selected cell stands in for one press of the select input.
constexpr uint16_t kForceFlags = 2;
constexpr uint8_t kForceSet = 1;
constexpr uint8_t kForceFrames = 1;
constexpr float kForceValue = 1.0f;
// Colour of the selected cell's frame. The other frames get mFrameColour, which PostInit reads
// from the first cell.
const BXVector4 kHighlightColour(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

BaseObject* GLInstanciateHUD_Mid_UpgradeBase(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_UpgradeBase>(args, first, second);
}

HUD_Mid_UpgradeBase::HUD_Mid_UpgradeBase(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    using Self_t = HUD_Mid_UpgradeBase;
    constexpr uint32_t top = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&Self_t::UpdateIntro), static_cast<TransitionFn>(&Self_t::EnterIntro),
               nullptr, nullptr, nullptr, nullptr, top);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Self_t::UpdateActive),
               static_cast<TransitionFn>(&Self_t::EnterActive), nullptr, nullptr, nullptr, nullptr, top);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&Self_t::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&Self_t::ExitOutro), nullptr, nullptr, nullptr, top);
}

HUD_Mid_UpgradeBase::~HUD_Mid_UpgradeBase()
{
    // The outro doesn't release the detail picture, so data still requested has to be given back
    // here.
    ReleasePicture();
}

// Needs no instance, so the menu in front of the shops uses the same sound block.
const BaseArgs* HUD_Mid_UpgradeBase::FindInGameSounds()
{
    return Kit::FindSoundBlock(kSoundsName, kSoundsType);
}

// Resolves the string whose name is stored in this object's arguments at the offset. Without
// arguments the result is kNoName, which is also the fallback name for the lookup.
StringHandle HUD_Mid_UpgradeBase::ArgString(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? Kit::FindString(args->ReadField<uint32_t>(offset, kNoName)) : kNoName;
}

// The texture counterpart of ArgString. It gives kNoResourceHandle when the arguments or the
// resource API are absent.
ResourceHandle HUD_Mid_UpgradeBase::ArgTexture(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || gpAPIResource == nullptr)
        return kNoResourceHandle;
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, args->ReadField<uint32_t>(offset, kNoName));
}

void HUD_Mid_UpgradeBase::PostInit()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, Kit::kPackagePauseMask);
    Kit::Bind(mRoot, kRootName, HUD::kNoWindow);
    Kit::Bind(mLower, kLowerName, Kit::kLowerRoot);
    for (uint32_t k = 0; k < kCellCount; ++k)
        for (uint32_t w = 0; w < CELL_WINDOW_COUNT; ++w)
            maCells[k].windows[w].Init(kCellWindowNames[k][w]);
    for (uint32_t t = 0; t < kTypeCount; ++t)
        maTabs[t].Init(kTabNames[t]);
    mName.Init(kNameTextName);
    mDescription.Init(kDescriptionName);
    mPicture.Init(kPictureName);
    mDetailFrame.Init(kDetailFrameName);
    mTypeHeader.Init(kTypeHeaderName);
    mTypeTitle.Init(kTypeTitleName);
    mSecondDetailFrame.Init(kSecondDetailFrameName);
    mFunds.Init(kFundsName);
    mpSounds = FindInGameSounds();
    mhLoading = Kit::FindString(kLoadingString);
    mhPipEmpty = ArgTexture(kArgPipEmpty);
    mhPipFilled = ArgTexture(kArgPipFilled);
    mhBlockedFrame = ArgTexture(kArgBlockedFrame);
    mhFrame = ArgTexture(kArgFrame);
    mhDetailFrame = ArgTexture(kArgDetailFrame);
    mhTabSelected = ArgTexture(kArgTabSelected);
    mhTabUnselected = ArgTexture(kArgTabUnselected);
    // Has to be read before any cell is highlighted, because this colour is what later removes a
    // highlight.
    mFrameColour = maCells[0].windows[CELL_FRAME].GetColor();
    // As the base of every slide, the home positions must be stored before SetSlide is called.
    mvRootStart = mRoot.GetPos();
    mvLowerStart = mLower.GetPos();
    SetSlide(true, false);
    // Fills the lists once already, so they exist before the first opening. Activate clears and
    // reads them again.
    LoadUpgrades();
}

void HUD_Mid_UpgradeBase::SetSlide(bool fromRight, bool exit)
{
    Kit::SetSlide(mRoot, mvRootStart, fromRight, exit);
    Kit::SetSlide(mLower, mvLowerStart, fromRight, exit);
    mRoot.AnimReset();
    mLower.AnimReset();
}

// Fills the list of one tab from nested argument arrays: upgrades at argOffset, each with its own
// array of levels. The kind selects which unlock records are asked, and the two offsets say where
// a level keeps its id and its cost. Without arguments the list is left as it was.
void HUD_Mid_UpgradeBase::ReadList(uint32_t type, uint32_t argOffset, uint32_t kind, uint32_t idOffset,
                                   uint32_t costOffset)
{
    BU_ASSERT(type < kTypeCount, "upgrade type out of range");
    MidUpgradeList& list = maLists[type];
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    const auto& upgrades = GLArgBlockArray<BaseArgs>::At(*args, argOffset);
    const uint32_t count = upgrades.GetCount(*args, kElementLevels + sizeof(GLArgBlockArray<BaseArgs>));
    // Upgrades beyond the number of cells are dropped, as there is no window to show them and
    // Selected asserts this limit.
    list.count = count < kCellCount ? count : kCellCount;
    for (uint32_t i = 0; i < list.count; ++i) {
        const BaseArgs* element = upgrades.Get(i);
        MidUpgrade& upgrade = list.upgrades[i];
        const uint32_t icon = element->ReadField<uint32_t>(kElementIcon, kNoName);
        upgrade.icon = gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, icon)
                                                : kNoResourceHandle;
        const auto& levels = GLArgBlockArray<BaseArgs>::At(*element, kElementLevels);
        // The end of whichever of the two fields lies further back. With an id at 12 and a cost at
        // 16 it is 20, and swapping the two gives the same.
        const uint32_t levelEnd = (idOffset > costOffset ? idOffset : costOffset) + sizeof(uint32_t);
        const uint32_t levelCount = levels.GetCount(*element, levelEnd);
        upgrade.levelCount = levelCount < kMaxLevels ? levelCount : kMaxLevels;
        // Starts as if everything were bought, and the loop below lowers it to the first locked
        // level. With three levels of which only the first is unlocked, it goes from 3 to 1 at j =
        // 1 and stays there, since 2 is not below 1. The result is both the number of levels owned
        // in a row and the index of the next one to buy.
        upgrade.level = upgrade.levelCount;
        for (uint32_t j = 0; j < upgrade.levelCount; ++j) {
            const BaseArgs* record = levels.Get(j);
            MidUpgradeLevel& level = upgrade.levels[j];
            level.upgradeId = record->ReadField<uint32_t>(idOffset, 0);
            level.name = Kit::FindString(record->ReadField<uint32_t>(kLevelName, kNoName));
            level.description = Kit::FindString(record->ReadField<uint32_t>(kLevelDescription, kNoName));
            const uint32_t picture = record->ReadField<uint32_t>(kLevelPicture, kNoName);
            level.picture = gpAPIResource != nullptr
                                ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, picture)
                                : kNoResourceHandle;
            // Passing the same offset for both fields means that the levels have no cost field, so
            // the cost is 0 and the id isn't mistaken for a price.
            level.cost = costOffset != idOffset ? record->ReadField<uint32_t>(costOffset, 0) : 0;
            if (!UpgradeManager::IsUnlocked(kind, level.upgradeId) && j < upgrade.level)
                upgrade.level = j;
            level.blocked = !UpgradeManager::IsUnblocked(kind, level.upgradeId);
        }
    }
}

uint32_t HUD_Mid_UpgradeBase::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case Kit::kMsgActivate:
        Activate();
        mhOpener = Kit::Sender();
        SetSlide(true, false);
        return 1;
    // Both ids get the same answer. A null pointer is accepted and the message still counts as
    // handled.
    case kMsgIsUpgradeAvailable:
    case kMsgHasUpgrade:
        if (data != nullptr)
            *static_cast<bool*>(data) = IsUpgradeAvailable();
        return 1;
    // Rebuilds the icons from the current selection, which also replaces the single icon that
    // Refuse puts up.
    case kMsgRefreshButtons:
        UpdateButtonHelpers();
        return 1;
    // A failed save turns auto-save off and answers with the other id.
    case Kit::kMsgSaveDone:
    case Kit::kMsgDoneNoAutoSave:
        // Success and failure both count as finished, because UpdateOutro waits for this flag and
        // a failed save must not hold the screen open.
        mbSaveDone = true;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUD_Mid_UpgradeBase::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    const uint32_t id = action->muiTypeId;
    if (id != kActionTab && id != kActionCell && id != kActionCellNoBuy)
        return BaseLogic::HandleAction(context);
    // Taps during the intro or outro are consumed without effect, so the selection can't change
    // while the screen slides.
    if (GetCurrentState(kMainSlot) != STATE_ACTIVE)
        return 1;
    // An absent argument reads as kNoSelection, which fails the range checks below.
    const uint32_t first = action->ReadField<uint32_t>(kActionArg0, kNoSelection);
    if (id == kActionTab) {
        // Only the two tabs exist.
        if (first >= kTypeCount)
            return 1;
        if (first != muiCurrentType)
            SetTypeHighlight(first);
        mfRepeatTimer = Kit::kRepeatDelay;
        return 1;
    }
    const uint32_t row = action->ReadField<uint32_t>(kActionArg1, kNoSelection);
    // Cells off the 3 x 3 grid are ignored.
    if (first >= kColumns || row >= kRows)
        return 1;
    // Compared before SetHighlight overwrites the selection. A tap on the selected cell must not
    // start the repeat delay: it forces the select input for one frame, and UpdateActive returns
    // before reading it while the delay runs.
    const bool changed = first != smuiCurSelectedX || row != smuiCurSelectedY;
    SetHighlight(first, row, id == kActionCellNoBuy);
    if (changed)
        mfRepeatTimer = Kit::kRepeatDelay;
    return 1;
}

// Switches the touch areas of all cells and tabs on or off. Activation passes each area the window
// it belongs to, a cell's frame or a tab, and other messages pass null.
void HUD_Mid_UpgradeBase::SetAreas(uint32_t message)
{
    for (uint32_t k = 0; k < kCellCount; ++k) {
        HUD& frame = maCells[k].windows[CELL_FRAME];
        Kit::SendToNamed(kCellAreaNames[k], message, message == Kit::kMsgActivate ? &frame : nullptr);
    }
    for (uint32_t t = 0; t < kTypeCount; ++t)
        Kit::SendToNamed(kTabAreaNames[t], message, message == Kit::kMsgActivate ? &maTabs[t] : nullptr);
}

void HUD_Mid_UpgradeBase::Activate()
{
    Kit::ActivateSelf();
    SetNextState(STATE_INTRO, kMainSlot);
    SetAreas(Kit::kMsgActivate);
    // Emptied first so that nothing from the previous opening survives if LoadUpgrades fills fewer
    // entries. Rereading also brings the unlock states up to date.
    for (MidUpgradeList& list : maLists)
        list = MidUpgradeList();
    LoadUpgrades();
    // One unset coordinate is enough to start again at the first cell. This must precede the frame
    // lookup further down, where kNoSelection as a factor would index far outside the cells.
    if (smuiCurSelectedX == kNoSelection || smuiCurSelectedY == kNoSelection) {
        smuiCurSelectedX = 0;
        smuiCurSelectedY = 0;
        smuiCurrentIndex = 0;
    }
    if (smuiCurTypeSelected == kNoSelection)
        smuiCurTypeSelected = 0;
    muiCurrentType = smuiCurTypeSelected < kTypeCount ? smuiCurTypeSelected : 0;
    mTypeTitle.SetText(Kit::FindString(kTypeTitleFormat), mhTypeTitle, mahTypeNames[muiCurrentType]);
    for (uint32_t t = 0; t < kTypeCount; ++t)
        maTabs[t].SetTexture(t == muiCurrentType ? mhTabSelected : mhTabUnselected);
    mDetailFrame.SetTexture(mhDetailFrame);
    mTypeHeader.SetTexture(mahTypeHeaders[muiCurrentType]);
    mSecondDetailFrame.SetTexture(mhDetailFrame);
    for (MidUpgradeHUD& cell : maCells)
        cell.windows[CELL_COST_TAG].SetVisible(false);
    UpdateUpgradeList();
    // The frame highlighted at the last opening may belong to another cell, so all frames get the
    // normal colour before the selected one is marked.
    for (MidUpgradeHUD& cell : maCells)
        cell.windows[CELL_FRAME].SetColor(mFrameColour, false);
    maCells[smuiCurSelectedX * kRows + smuiCurSelectedY].windows[CELL_FRAME].SetColor(kHighlightColour, false);
    DisplayUpgradeDetails();
}

// Gives the upgrade under the highlight, or null when nothing is selected or the cell lies past
// the end of the list. The pointer leads into maLists, whose entries are replaced at the next
// activation, so it shouldn't be kept.
HUD_Mid_UpgradeBase::MidUpgrade* HUD_Mid_UpgradeBase::Selected()
{
    if (smuiCurSelectedX >= kColumns || smuiCurSelectedY >= kRows)
        return nullptr;
    BU_ASSERT(muiCurrentType < kTypeCount, "upgrade type out of range");
    MidUpgradeList& list = maLists[muiCurrentType];
    BU_ASSERT(list.count <= kCellCount, "more upgrades than cells");
    const uint32_t index = IndexOf(smuiCurSelectedX, smuiCurSelectedY);
    return index < list.count ? &list.upgrades[index] : nullptr;
}

// The caller must already know that the cell has an upgrade, as only the grid position is checked
// here. A blocked upgrade keeps its frame, with another texture, but shows no icon.
void HUD_Mid_UpgradeBase::SetUpgradeIcon(uint32_t column, uint32_t row)
{
    BU_ASSERT(column < kColumns && row < kRows, "cell off the grid");
    BU_ASSERT(muiCurrentType < kTypeCount, "upgrade type out of range");
    const MidUpgrade& upgrade = maLists[muiCurrentType].upgrades[IndexOf(column, row)];
    MidUpgradeHUD& cell = maCells[column * kRows + row];
    if (upgrade.CurrentBlocked()) {
        cell.windows[CELL_ICON].ClearTexture();
        cell.windows[CELL_FRAME].SetTexture(mhBlockedFrame);
    } else {
        cell.windows[CELL_ICON].SetTexture(upgrade.icon);
        cell.windows[CELL_FRAME].SetTexture(mhFrame);
    }
}

void HUD_Mid_UpgradeBase::UpdateUpgradeList()
{
    const MidUpgradeList& list = maLists[muiCurrentType];
    for (uint32_t k = 0; k < kCellCount; ++k) {
        // Cells are stored column by column: with three rows, cell 7 is column 2, row 1, and 2 * 3
        // + 1 leads back to 7.
        const uint32_t column = k / kRows;
        const uint32_t row = k % kRows;
        const uint32_t index = IndexOf(column, row);
        MidUpgradeHUD& cell = maCells[k];
        if (index >= list.count) {
            for (HUD& window : cell.windows)
                window.SetVisible(false);
            continue;
        }
        cell.windows[CELL_FRAME].SetVisible(true);
        cell.windows[CELL_ICON].SetVisible(true);
        SetUpgradeIcon(column, row);
        const MidUpgrade& upgrade = list.upgrades[index];
        // One pip for each level, filled up to the levels owned. An upgrade with two levels and
        // one bought shows a filled pip and an empty one, and the rest are hidden. A blocked
        // upgrade shows none.
        for (uint32_t i = 0; i < kMaxLevels; ++i) {
            HUD& pip = cell.windows[CELL_PIP_1 + i];
            pip.SetVisible(i < upgrade.levelCount && !upgrade.CurrentBlocked());
            pip.SetTexture(i < upgrade.level ? mhPipFilled : mhPipEmpty);
        }
    }
}

// Moves the selection and redraws the details. When the cell is already selected and noBuy is
// false, it requests a purchase instead of making one: the forced select input takes the same path
// through UpdateActive as a button press.
void HUD_Mid_UpgradeBase::SetHighlight(uint32_t column, uint32_t row, bool noBuy)
{
    BU_ASSERT(column < kColumns && row < kRows, "cell off the grid");
    const bool same = column == smuiCurSelectedX && row == smuiCurSelectedY;
    // The old frame is reset before the new one is marked. In the other order, selecting the same
    // cell again would remove its highlight.
    if (smuiCurSelectedX < kColumns && smuiCurSelectedY < kRows)
        maCells[smuiCurSelectedX * kRows + smuiCurSelectedY].windows[CELL_FRAME].SetColor(mFrameColour, false);
    maCells[column * kRows + row].windows[CELL_FRAME].SetColor(kHighlightColour, false);
    if (same && !noBuy) {
        ForceInputData force;
        force.muiLogicInput = Kit::kInputMenuSelect;
        force.muiFlags = kForceFlags;
        force.mfValue = kForceValue;
        force.mucSet = kForceSet;
        force.mucFrames = kForceFrames;
        InputManager::ForceInput(force);
    }
    smuiCurSelectedX = column;
    smuiCurSelectedY = row;
    smuiCurrentIndex = IndexOf(column, row);
    DisplayUpgradeDetails();
}

void HUD_Mid_UpgradeBase::SetTypeHighlight(uint32_t type)
{
    BU_ASSERT(type < kTypeCount, "upgrade type out of range");
    maTabs[muiCurrentType].SetTexture(mhTabUnselected);
    maTabs[type].SetTexture(mhTabSelected);
    // UpdateUpgradeList and DisplayUpgradeDetails both read the current type, so it has to change
    // before they run. The second variable carries the tab over to the next opening.
    muiCurrentType = type;
    smuiCurTypeSelected = type;
    mDetailFrame.SetTexture(mhDetailFrame);
    mTypeHeader.SetTexture(mahTypeHeaders[type]);
    mTypeTitle.SetText(Kit::FindString(kTypeTitleFormat), mhTypeTitle, mahTypeNames[type]);
    UpdateUpgradeList();
    if (smuiCurSelectedX < kColumns && smuiCurSelectedY < kRows)
        maCells[smuiCurSelectedX * kRows + smuiCurSelectedY].windows[CELL_FRAME].SetColor(mFrameColour, false);
    // The lists can differ in length, so the old position might be empty under the new tab. The
    // selection returns to the first cell.
    smuiCurSelectedX = 0;
    smuiCurSelectedY = 0;
    smuiCurrentIndex = 0;
    maCells[0].windows[CELL_FRAME].SetColor(kHighlightColour, false);
    DisplayUpgradeDetails();
}

// Drops the requested picture and forgets which one is shown. Calling it again does nothing, as no
// handle is left to unload.
void HUD_Mid_UpgradeBase::ReleasePicture()
{
    if (mhRequestedPicture != kNoResourceHandle && gpAPIResource != nullptr)
        gpAPIResource->UnloadDiscardableData(mhRequestedPicture);
    mhRequestedPicture = kNoResourceHandle;
    mhShownPicture = kNoResourceHandle;
}

void HUD_Mid_UpgradeBase::DisplayUpgradeDetails()
{
    const MidUpgrade* upgrade = Selected();
    // An empty, level-less or blocked selection clears the whole panel and lets the picture go.
    if (upgrade == nullptr || upgrade->levelCount == 0 || upgrade->CurrentBlocked()) {
        mName.ClearText();
        mDescription.ClearText();
        mPicture.ClearTexture();
        mPicture.ClearText();
        ReleasePicture();
        return;
    }
    // Shows the next level to buy, or the last one when all are owned. With three levels, one
    // bought gives index 1, while three bought gives index 2, because index 3 would lie past the
    // last level.
    const MidUpgradeLevel& level = upgrade->levels[upgrade->AllBought() ? upgrade->levelCount - 1 : upgrade->level];
    mName.SetText(level.name);
    mDescription.SetText(level.description);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextStyleSetLineHeightScale(gpAPIHUD->TextWndGetStyle(mDescription.GetHandle()),
                                              kDescriptionLineHeight);
    // Moving between levels with the same picture keeps it on screen instead of unloading it and
    // showing the loading text again.
    if (level.picture == mhRequestedPicture)
        return;
    ReleasePicture();
    mhRequestedPicture = level.picture;
    if (mhRequestedPicture != kNoResourceHandle && gpAPIResource != nullptr)
        gpAPIResource->LoadDiscardableData(mhRequestedPicture);
    mPicture.ClearTexture();
    // Stands in for the picture until ShowPicture finds the data loaded.
    mPicture.SetText(mhLoading);
}

// Called every active frame, but sets the texture once per request: as soon as the data has
// arrived, the shown handle equals the requested one and later calls return at once.
void HUD_Mid_UpgradeBase::ShowPicture()
{
    if (mhRequestedPicture == kNoResourceHandle || mhShownPicture == mhRequestedPicture || gpAPIResource == nullptr ||
        !gpAPIResource->IsDiscardableDataLoaded(mhRequestedPicture))
        return;
    mhShownPicture = mhRequestedPicture;
    mPicture.SetTexture(mhShownPicture);
    mPicture.ClearText();
}

void HUD_Mid_UpgradeBase::UpdateButtonHelpers()
{
    Kit::ClearButtons();
    const MidUpgrade* upgrade = Selected();
    // The buy icon depends on the selected upgrade, so this has to run again when the selection
    // changes. The back icon is always added.
    if (upgrade != nullptr && upgrade->CanBuy())
        HUDButtonHelper::AddButton(kButtonBuy, HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(Kit::kButtonBack, HUDBUTTONHELPERLAYER_2);
}

// Tells the player why a purchase isn't possible. The window manager receives the address of
// mDialog, which is a member and so outlives this call. The shop's icons give way to the dialog's
// own until UpdateButtonHelpers runs again.
void HUD_Mid_UpgradeBase::Refuse(uint32_t message)
{
    mDialog.Initialize(true, TEXTWINDOWCOMPONENT_BUTTON);
    mDialog.mucPriority = kDialogPriority;
    mDialog.mhText = Kit::FindString(message);
    mDialog.mahCaptions[mDialog.muiCaptionIndex] = Kit::FindString(kRefusalTitle);
    HUDWindowManager::AddComponent(&mDialog);
    Kit::ClearButtons();
    HUDButtonHelper::AddButton(kButtonRefused, HUDBUTTONHELPERLAYER_2);
}

void HUD_Mid_UpgradeBase::SetFunds(uint32_t amount)
{
    mFunds.SetText(Kit::FindString(kFundsFormat), amount);
}

// Expects the list to hold the new level already, since both redraws read it from there. The flag
// makes Leave save the purchase.
void HUD_Mid_UpgradeBase::Bought()
{
    DisplayUpgradeDetails();
    UpdateUpgradeList();
    mbProgressChanged = true;
}

void HUD_Mid_UpgradeBase::EnterIntro(uint32_t)
{
    mRoot.SetVisible(true);
    mLower.SetVisible(true);
}

void HUD_Mid_UpgradeBase::UpdateIntro(float)
{
    const float dt = Kit::Delta();
    mRoot.AnimUpdate(dt);
    mLower.AnimUpdate(dt);
    // Only the first window is tested, as SetSlide starts both together.
    if (Kit::IsDone(mRoot, Kit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUD_Mid_UpgradeBase::EnterActive(uint32_t)
{
    // Clears a delay left from before, so the first input is taken at once.
    mfRepeatTimer = 0.0f;
    UpdateButtonHelpers();
}

void HUD_Mid_UpgradeBase::UpdateActive(float)
{
    // Runs before the repeat check, so a finished picture appears even while input is held back.
    ShowPicture();
    if (Kit::RepeatWaits(mfRepeatTimer, Kit::Delta()))
        return;
    // Read up front so that Back suppresses moves in the same frame. If select and Back come
    // together, the purchase is attempted first and the screen is left afterwards.
    const bool back = Kit::IsDown(Kit::kInputMenuBack);
    if (Kit::IsDown(Kit::kInputMenuSelect)) {
        Kit::PlaySound(mpSounds, kSoundBuy);
        BuyUpgrade();
    } else if (!back) {
        const float axes[] = {Kit::Axis(Kit::kInputMenuX), Kit::Axis(Kit::kInputMenuY)};
        uint32_t target[] = {smuiCurSelectedX < kColumns ? smuiCurSelectedX : 0,
                             smuiCurSelectedY < kRows ? smuiCurSelectedY : 0};
        bool moved = false;
        // Index 0 is the column and index 1 the row. Each axis moves by at most one cell and stops
        // at the edge, and kColumns bounds both, which depends on the grid being square.
        for (uint32_t a = 0; a < 2; ++a) {
            if (axes[a] > Kit::kAxisThreshold && target[a] + 1 < kColumns)
                ++target[a];
            else if (axes[a] < -Kit::kAxisThreshold && target[a] > 0)
                --target[a];
            // A push against the edge also counts. Moving right from column 2 leaves the target at
            // 2, so nothing is selected and no sound plays, but the repeat delay still starts.
            moved = moved || axes[a] > Kit::kAxisThreshold || axes[a] < -Kit::kAxisThreshold;
        }
        if (moved) {
            if ((target[0] != smuiCurSelectedX || target[1] != smuiCurSelectedY) &&
                maCells[target[0] * kRows + target[1]].windows[CELL_FRAME].IsVisible()) {
                SetHighlight(target[0], target[1], true);
                UpdateButtonHelpers();
                Kit::PlaySound(mpSounds, kSoundMove);
            }
            mfRepeatTimer = Kit::kRepeatDelay;
        }
        const bool previous = Kit::IsDown(Kit::kInputMenuPrevPage);
        const bool next = Kit::IsDown(Kit::kInputMenuNextPage);
        if (previous != next) {
            // With two tabs, the page inputs name a tab directly instead of stepping: previous is
            // the first and next the last. Pressing both together cancels out.
            const uint32_t type = previous ? 0 : kTypeCount - 1;
            if (type != muiCurrentType) {
                SetTypeHighlight(type);
                UpdateButtonHelpers();
                Kit::PlaySound(mpSounds, kSoundMove);
            }
            mfRepeatTimer = Kit::kRepeatDelay;
        }
    }
    if (back)
        Leave();
}

void HUD_Mid_UpgradeBase::Leave()
{
    Kit::PlaySound(mpSounds, kSoundBack);
    SetSlide(true, true);
    TriggerNextMenu(mhOpener);
    mbResetOnExit = true;
    // Nothing is written unless something was bought and auto-save is on. With auto-save off the
    // change stays marked, so a later visit can still save it.
    if (!mbProgressChanged || !SaveGameManager::IsAutoSave())
        return;
    // The progress is committed to the save data before the save is requested, so that the
    // purchase is part of what gets written.
    SaveDataManager::CommitProgressionData(CheckpointUtil::GetCurrentCheckpoint());
    Kit::RequestSaveGame(SaveGameManager::kMsgSave);
    mbProgressChanged = false;
    // Holds the outro until HandleMessage receives one of the two answers to the save.
    mbSaveDone = false;
}

void HUD_Mid_UpgradeBase::TriggerNextMenu(GameObjHandle target)
{
    mhHandBack = target;
    SetAreas(Kit::kMsgDeActivate);
    const MidUpgradeList& list = maLists[muiCurrentType];
    // The frames were handed to the touch areas, so once those are off, the frames of filled cells
    // are set visible again for the slide out. Cells past the end of the list are left alone.
    for (uint32_t k = 0; k < kCellCount; ++k)
        if (IndexOf(k / kRows, k % kRows) < list.count)
            maCells[k].windows[CELL_FRAME].SetVisible(true);
    Kit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

void HUD_Mid_UpgradeBase::UpdateOutro(float)
{
    const float dt = Kit::Delta();
    mRoot.AnimUpdate(dt);
    mLower.AnimUpdate(dt);
    // Both conditions must hold: a slow save keeps the shop in this state after the slide has
    // ended, so the opener isn't activated before the answer.
    if (!Kit::IsDone(mRoot, Kit::kSlideTime) || !mbSaveDone)
        return;
    if (mbResetOnExit) {
        // Puts the first tab and cell back on display, but also stores them as the selection. The
        // unset values therefore have to follow, so that the next opening starts from the
        // defaults.
        SetTypeHighlight(0);
        smuiCurTypeSelected = kNoSelection;
        smuiCurSelectedX = kNoSelection;
        smuiCurSelectedY = kNoSelection;
        smuiCurrentIndex = 0;
        mbResetOnExit = false;
    }
    SetNextState(kNoState, kMainSlot);
}

void HUD_Mid_UpgradeBase::ExitOutro(uint32_t)
{
    mRoot.SetVisible(false);
    mLower.SetVisible(false);
    // Deactivating the object leaves the state a second time: hand back once.
    const GameObjHandle target = mhHandBack;
    mhHandBack = kNoGameObjHandle;
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(target, nullptr, Kit::kMsgActivate, nullptr, 0, kHandBackPhase);
    Kit::DeactivateSelf();
    // Undoes the line spacing that DisplayUpgradeDetails sets on the description's text style. It
    // belongs here and not in UpdateOutro, whose reset can apply that spacing once more.
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextStyleSetLineHeightScale(gpAPIHUD->TextWndGetStyle(mDescription.GetHandle()),
                                              kNormalLineHeight);
}
