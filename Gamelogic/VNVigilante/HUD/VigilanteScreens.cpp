/*
 * Draws the vigilante mode's HUD from the state held in mControl. Init binds the windows and
 * remembers original sizes and positions; EnterState uses a table to show one state's windows,
 * prompts, objects and list, and ExitState undoes this before the next state. Within a state, Draw
 * refreshes one screen from the selections, save data and argument records, while
 * UpdateProgression and UpdateResultPanel run the timed mission meter and result panel. Drawing
 * mostly reads mControl, but it can correct a selected mission or style whose index no longer
 * fits. ShowMessage is separate: it fills a message window and hands it to HUDWindowManager.
 */
#include "Gamelogic/VNVigilante/HUD/VigilanteScreens.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Hud/HUDWindowBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/HUD/HUDWindowManager.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/VNVigilante/Control/VigilanteControl.h"

const RGBA VigilanteScreens::kWhite{255, 255, 255, 255};
const RGBA VigilanteScreens::kGreen{0, 255, 0, 255};
const RGBA VigilanteScreens::kDarkGreen{0, 128, 0, 255};
const RGBA VigilanteScreens::kRed{255, 0, 0, 255};
const RGBA VigilanteScreens::kGrey{55, 55, 55, 255};

namespace {

using VC = VigilanteControl;

constexpr uint32_t kNoWindowName = 0;
// Fallback for an icon that the argument record doesn't supply. The drawing code then leaves the
// window's present texture alone.
constexpr uint32_t kNoIcon = 0xFFFFFFFFu;
constexpr uint32_t kMaxPrompts = 3;
constexpr uint32_t kMaxObjects = 3;
constexpr float kRandMax = 32767.0f;
constexpr float kPercent = 100.0f;
constexpr uint32_t kMsgSendActions = 0xEEAE0224u;

// What a state shows on entry.
struct StateScreen {
    // Either window may be kNoWindowName, in which case EnterState doesn't make it visible.
    uint32_t muiTop;
    uint32_t muiBottom;
    bool mbInfoPanel;
    bool mbPlayerInfo;
    bool mbLootBar;
    uint32_t maPrompts[kMaxPrompts];
    // Entries past the count are zero-filled by the initialiser and aren't read, so the count must
    // be raised together with the list.
    uint32_t muiPromptCount;
    uint32_t maObjects[kMaxObjects];
    uint32_t muiObjectCount;
};

// Indexed directly by the control's state value, so the rows must stay in the order of its STATE_
// enumerators. A row left out at the end would still compile, as a zeroed entry with no windows.
constexpr StateScreen kStateScreens[VC::STATE_COUNT] = {
    {0x996565AAu, 0xDF845C3Eu, true, true, true, {24, 37, 15}, 3, {0x71804E28u, 0x68F052A1u}, 2},
    {0x45EA1CCBu, 0xDF845C3Eu, false, false, false, {15}, 1, {}, 0},
    {0xEFDAC42Cu, 0xFBA85556u, true, true, true, {21, 15, 37}, 3, {0x3343135Du, 0x347E1740u, 0xC4C1BE04u}, 3},
    {0xEFDAC42Cu, 0x9F47C1CEu, true, true, true, {21, 6, 37}, 3, {}, 0},
    {0x2F3CB6C2u, 0xD138BF94u, true, false, false, {}, 0, {}, 0},
    {0x2438C1B3u, 0xE31896D0u, true, true, true, {}, 0, {}, 0},
    {kNoWindowName, 0x9B05F1B3u, true, true, true, {21, 13}, 2, {}, 0},
    {0x4D6C6A92u, kNoWindowName, false, false, true, {21, 44, 43}, 3, {}, 0},
};

// Player information.
constexpr uint32_t kLevelWindow = 0x41FC3208u;
constexpr uint32_t kLevelText = 0x4E9F2142u;
constexpr uint32_t kXPWindow = 0x96869516u;
constexpr uint32_t kAPWindow = 0x8EFCD3C7u;
// Shared by the XP and AP windows; it takes the current amount first and the maximum second.
constexpr uint32_t kAmountOfMaxText = 0xA3F58F0Du;
constexpr uint32_t kXPBar = 0xBB828365u;
constexpr uint32_t kAPBar = 0x49F8E5FBu;
constexpr uint32_t kXPBonusWindow = 0x308EFDA7u;
constexpr uint32_t kXPBonusText = 0xF344D4DDu;
constexpr uint32_t kAPBonusWindow = 0xE62EB952u;
constexpr uint32_t kAPBonusText = 0x25E49028u;
// AP this high is a count that went below 0.
constexpr uint32_t kWrappedAP = 60000;

// Loot bar.
constexpr uint32_t kLootCounts[VigilanteScreens::kLootKindCount] = {0xB2A0F8E6u, 0xC53E2A16u, 0x5E9B6679u,
                                                                    0x2A038FF6u, 0xB1A6C399u, 0xC6381169u};
// Entry i belongs to loot kind i + 1, as do kLootCounts and the save's muiLoot, because kinds
// start at 1.
constexpr uint32_t kLootIcons[VigilanteScreens::kLootKindCount] = {0x81B3C733u, 0xF62D15C3u, 0x6D8859ACu,
                                                                   0x1910B023u, 0x82B5FC4Cu, 0xF52B2EBCu};
constexpr uint32_t kCountText = 0x95B8BC17u;
constexpr float kNeededLootScale = 1.2f;
constexpr float kNeededLootY = 0.0f;

// Area information and completion.
constexpr uint32_t kAreaNameWindow = 0x590E8984u;
constexpr uint32_t kGroupProgressWindows[VigilanteScreens::kGroupCount] = {0x10B58E2Eu, 0xA3F13A41u, 0x1D77756Au};
constexpr uint32_t kGroupProgressText = 0x778AC28Cu;
constexpr uint32_t kAreaCompletedWindow = 0x77F3D734u;
constexpr uint32_t kAreaCompletedText = 0xE53EB82Au;

// Mission selection.
constexpr uint32_t kMissionAreaWindow = 0x8C296B54u;
constexpr uint32_t kMissionAreaText = 0x55D70E85u;
constexpr uint32_t kDifficultyText = 0x852F4AEEu;
constexpr uint32_t kCostText = 0xC0CE0D7Bu;
constexpr uint32_t kCompletedIcon = 0xCD07BC67u;
constexpr uint32_t kLockedIcon = 0x9FF302CEu;
constexpr uint32_t kTitleWindow = 0xEC887284u;
constexpr uint32_t kDescriptionWindow = 0xF0CED585u;
constexpr uint32_t kLockedDescription = 0x036A9D7Bu;
// Shown, with kGroupTexts, while no mission is selected.
constexpr uint32_t kGroupTitles[VigilanteScreens::kGroupCount] = {0xD31F0119u, 0x08580021u, 0x5333C63Fu};
constexpr uint32_t kGroupTexts[VigilanteScreens::kGroupCount] = {0x660ED233u, 0xBDD583B2u, 0xECADC58Bu};

// Style selection, per row.
constexpr uint32_t kStyleNames[VigilanteScreens::kRowCount] = {0xDACCD225u, 0xAD5200D5u, 0x36F74CBAu, 0x426FA535u};
constexpr uint32_t kStyleSuccess[VigilanteScreens::kRowCount] = {0x8370E6D3u, 0xF4EE3423u, 0x6F4B784Cu, 0x1BD391C3u};
constexpr uint32_t kStyleXP[VigilanteScreens::kRowCount] = {0x6E9FC4EAu, 0x1901161Au, 0x82A45A75u, 0xF63CB3FAu};
constexpr uint32_t kStyleNeededIcons[VigilanteScreens::kRowCount] = {0xE2A2564Bu, 0x953C84BBu, 0x0E99C8D4u,
                                                                     0x7A01215Bu};
constexpr uint32_t kStyleNeededCounts[VigilanteScreens::kRowCount] = {0x1B833C69u, 0x6C1DEE99u, 0xF7B8A2F6u,
                                                                      0x83204B79u};
constexpr uint32_t kStyleRewardPanels[VigilanteScreens::kRowCount] = {0x222E9ACAu, 0x55B0483Au, 0xCE150455u,
                                                                      0xBA8DEDDAu};
constexpr uint32_t kStyleRewardChances[VigilanteScreens::kRowCount] = {0x112273B6u, 0x66BCA146u, 0xFD19ED29u,
                                                                       0x898104A6u};
constexpr uint32_t kStyleRewardIcons[VigilanteScreens::kRowCount] = {0xE1F7D9EEu, 0x96690B1Eu, 0x0DCC4771u,
                                                                     0x7954AEFEu};
constexpr uint32_t kPercentText = 0x49C1B6CCu;
constexpr uint32_t kXPText = 0x2EB5BAB1u;
constexpr uint32_t kNeededCountText = 0x3C21CE29u;
constexpr int32_t kMaxPercent = 100;

// Mission meter and result.
constexpr uint32_t kMeterLeftWindow = 0x46ABDAB3u;
constexpr uint32_t kMeterLeftTexture = 0xEFCA929Du;
constexpr uint32_t kMeterRightWindow = 0x2723D2E5u;
constexpr uint32_t kMeterRightTexture = 0xA5EA7F57u;
constexpr uint32_t kFailureObject = 0x0B0A3037u;
constexpr uint32_t kSuccessObject = 0x4990E84Du;
constexpr uint32_t kProgressionEndObject = 0x08A932F7u;
constexpr uint32_t kResultTitle = 0xE2654BF2u;
constexpr uint32_t kResultOutcome = 0xC67F918Du;
constexpr uint32_t kResultHeading = 0x1D54B512u;
constexpr uint32_t kResultXP = 0x4BF60501u;
constexpr uint32_t kResultXPParts[] = {0x37D44705u, 0x527A4F15u};
constexpr uint32_t kResultLootIcon = 0x6E8B3C7Bu;
constexpr uint32_t kResultLootCount = 0x3B241A37u;
constexpr uint32_t kSuccessHeading = 0xD0A2DD7Au;
constexpr uint32_t kFailureHeading = 0x86988A73u;
// Matches the single unit that ExecuteMission adds on a loot result.
constexpr uint32_t kLootFromMission = 1;

// Play coins.
constexpr uint32_t kCoinOptionText = 0x85CBCDD6u;
// The index is the control's muiCoinOption, so option 2 stands for 10 coins.
constexpr uint32_t kCoinsOfOption[VigilanteScreens::kCoinOptionCount] = {1, 5, 10};
constexpr uint32_t kCoinCountWindow = 0x722FAB08u;
constexpr uint32_t kCoinCountText = 0xDDDC48DFu;

// Skill point screen.
constexpr uint32_t kAPTierWindows[VigilanteScreens::kTierCount] = {0x872603CAu, 0xF0B8D13Au, 0x6B1D9D55u};
constexpr uint32_t kXPTierWindows[VigilanteScreens::kTierCount] = {0x9F5C451Bu, 0xE8C297EBu, 0x7367DB84u};
constexpr uint32_t kAvailablePointWindow = 0xC416B6FAu;
// The two pip textures serve both skill tracks and the available-point marker.
constexpr uint32_t kPipOn = 0x0E733F9Eu;
constexpr uint32_t kPipOff = 0x72357F16u;
constexpr uint32_t kAPPips[VigilanteScreens::kSkillPips] = {
    0x64822481u, 0x131CF671u, 0x88B9BA1Eu, 0xFC215391u, 0x67841FFEu, 0x101ACD0Eu, 0x8BBF8161u, 0xF92B1E10u,
    0x628E527Fu, 0x22B1B16Bu, 0xB914FD04u, 0xCE8A2FF4u, 0x552F639Bu, 0x21B78A14u, 0xBA12C67Bu};
constexpr uint32_t kXPPips[VigilanteScreens::kSkillPips] = {
    0x7CF86250u, 0x0B66B0A0u, 0x90C3FCCFu, 0xE45B1540u, 0x7FFE592Fu, 0x08608BDFu, 0x93C5C7B0u, 0xE15158C1u,
    0x7AF414AEu, 0x3ACBF7BAu, 0xA16EBBD5u, 0xD6F06925u, 0x4D55254Au, 0x39CDCCC5u, 0xA26880AAu};

// The choice window's question takes two values; the two after them name its choices.
constexpr uint32_t kChoiceStringsAt = 2;

bool IsSuccess(uint32_t result)
{
    // The codes from RESULT_SUCCESS upwards are all forms of success, so testing against the one
    // failure code covers them, including RESULT_GAME_COMPLETE_SHOWN, which is kept after the
    // message was shown.
    return result != VigilanteMission::RESULT_FAILURE;
}

bool GivesLoot(uint32_t result)
{
    // Loot can come with a plain success, a first completion or the end of the game, and each
    // combination has its own code, so all three are listed. A new loot code must be added here to
    // appear on the result panel.
    return result == VigilanteMission::RESULT_LOOT || result == VigilanteMission::RESULT_LOOT_FIRST_COMPLETION ||
           result == VigilanteMission::RESULT_GAME_COMPLETE_LOOT;
}

uint32_t Truncated(float value)
{
    // Converting a negative float to an unsigned integer is undefined in C++, so anything not
    // above 0 becomes 0. NaN fails the comparison and also gives 0. The fraction is dropped: 12.9
    // gives 12.
    return value > 0.0f ? static_cast<uint32_t>(value) : 0;
}

} // namespace

// ---- helpers -------------------------------------------------------------------------------

StringHandle VigilanteScreens::String(uint32_t name)
{
    // Without the HUD API the text resolves to kNoString, so callers needn't test for it
    // themselves.
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : TextWindowComponent::kNoString;
}

ResourceHandle VigilanteScreens::Texture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

void VigilanteScreens::SetWindowText(HUD window, uint32_t text, const uint32_t* values, uint32_t count)
{
    // Zero-filled, so a caller may pass fewer values than the text window takes; values beyond
    // kMaxValues are dropped.
    uint32_t v[kMaxValues] = {};
    if (values != nullptr)
        std::copy(values, values + std::min(count, kMaxValues), v);
    // A text takes the values its string asks for; the others are ignored.
    window.SetText(String(text), v[0], v[1], v[2], v[3]);
}

void VigilanteScreens::SetWindowTexture(HUD window, uint32_t texture)
{
    window.SetTexture(Texture(texture));
}

float VigilanteScreens::Random01()
{
    // Dividing by the largest 15-bit value makes 1 itself reachable, not just values below it.
    return static_cast<float>(MathUtil::smRandGen.Rand()) / kRandMax;
}

void VigilanteScreens::ShowWindow(uint32_t name, bool shown)
{
    Window(name).SetVisible(shown);
}

void VigilanteScreens::SetText(uint32_t window, uint32_t text, std::initializer_list<uint32_t> values)
{
    SetWindowText(Window(window), text, values.begin(), static_cast<uint32_t>(values.size()));
}

void VigilanteScreens::SetBar(uint32_t window, float width)
{
    Window(window).SetWidth(width);
}

void VigilanteScreens::SetScale(uint32_t window, float scale)
{
    HUD hud = Window(window);
    // The level window scales from the size stored by Init, so repeated calls don't add up. Other
    // windows scale from their current size: 1.2 applied twice gives 1.44 times the original.
    const BXVector2 base = window == kLevelWindow ? mLevelSize : hud.GetSize();
    hud.SetSize(BXVector2(base.x * scale, base.y * scale));
}

void VigilanteScreens::SetAlpha(uint32_t window, float alpha)
{
    Window(window).SetAlpha(alpha, true);
}

void VigilanteScreens::SetTexture(uint32_t window, uint32_t texture)
{
    SetWindowTexture(Window(window), texture);
}

void VigilanteScreens::AddPrompt(uint32_t flag)
{
    // ExitState clears this same layer, so a prompt added here lasts until the state is left.
    HUDButtonHelper::AddButton(static_cast<HUDButtonHelperFlag_e>(flag), HUDBUTTONHELPERLAYER_2);
}

void VigilanteScreens::SendToObjects(uint32_t state, uint32_t message) const
{
    BU_ASSERT(state < VC::STATE_COUNT, "objects of a state the control has");
    // EnterState and ExitState both come through this table, so the objects activated on entry are
    // the ones deactivated on exit.
    const StateScreen& screen = kStateScreens[state];
    BU_ASSERT(screen.muiObjectCount <= kMaxObjects, "a state's objects overrun its table");
    for (uint32_t i = 0; i < screen.muiObjectCount; ++i)
        mControl.SendToNamed(screen.maObjects[i], message, nullptr);
}

void VigilanteScreens::UpdateList()
{
    // No list is active after ExitState, nor in a state that fills none, hence the null test.
    if (mpActiveList != nullptr)
        mpActiveList->Update();
}

void VigilanteScreens::FillList(ListHUD& list, HUD* windows, uint32_t count)
{
    // Emptied first, so that filling the list again doesn't append the rows to the old ones.
    // Position i in the list then stands for windows[i].
    list.ClearList();
    for (uint32_t i = 0; i < count; ++i)
        list.AddElement(&windows[i]);
    list.ResetActiveElement();
    // Only one list is active at a time: UpdateList drives the one set here and ExitState clears
    // it.
    mpActiveList = &list;
}

// ---- binding and states --------------------------------------------------------------------

void VigilanteScreens::Init()
{
    // Has to run before EnterState or Draw, since both work on the windows bound here.
    mInfoPanel.Init(kInfoPanel);
    for (uint32_t i = 0; i < kAreaCount; ++i) {
        maAreaPictures[i].Init(kAreaPictures[i]);
        maAreaFrames[i].Init(kAreaFrames[i]);
    }
    for (uint32_t i = 0; i < kCoinOptionCount; ++i)
        maCoinOptions[i].Init(kCoinOptions[i]);
    for (uint32_t i = 0; i < kGroupCount; ++i)
        maGroupButtons[i].Init(kGroupButtons[i]);
    for (uint32_t i = 0; i < kRowCount; ++i) {
        maMissionRows[i].Init(kMissionRows[i]);
        maMissionTitles[i].Init(kMissionTitles[i]);
        maMissionDifficulties[i].Init(kMissionDifficulties[i]);
        maMissionIcons[i].Init(kMissionIcons[i]);
        maMissionCosts[i].Init(kMissionCosts[i]);
        maStyleRows[i].Init(kStyleRows[i]);
    }
    for (uint32_t i = 0; i < kLegendPageCount; ++i)
        maLegendPages[i].Init(kLegendPages[i]);
    mResultPanel.Init(kResultPanel);
    for (uint32_t i = 0; i < kLootKindCount; ++i) {
        const HUD icon = Window(kLootIcons[i]);
        // Taken before ScaleNeededLoot changes any icon. That method computes both the enlarged
        // and the normal layout from these stored values.
        maLootIconSizes[i] = icon.GetSize();
        maLootIconPositions[i] = icon.GetPos();
    }
    // The reference size that SetScale uses for the level window.
    mLevelSize = Window(kLevelWindow).GetSize();
    for (ListHUD* list : {&mAreaList, &mMissionList, &mStyleList, &mCoinList})
        list->SetOwner(mControl.mhSelf);
}

void VigilanteScreens::EnterState(uint32_t state)
{
    BU_ASSERT(state < VC::STATE_COUNT, "screens of a state the control has");
    // Protects the table lookup below even where the assert doesn't stop execution.
    if (state >= VC::STATE_COUNT)
        return;
    // The old state must be left before muiState is overwritten, because ExitState reads it to
    // choose the objects to deactivate and the cleanup to run.
    if (mbInState)
        ExitState();
    muiState = state;
    mbInState = true;
    const StateScreen& screen = kStateScreens[state];
    // Both windows are bound again on each entry, even to kNoWindowName, so that ExitState can't
    // hide a window belonging to an earlier state.
    mTopWindow.Init(screen.muiTop);
    mBottomWindow.Init(screen.muiBottom);
    if (screen.muiTop != kNoWindowName)
        mTopWindow.SetVisible(true);
    if (screen.muiBottom != kNoWindowName)
        mBottomWindow.SetVisible(true);
    if (screen.mbInfoPanel)
        mInfoPanel.SetVisible(true);
    if (screen.mbPlayerInfo)
        ShowPlayerInfo();
    if (screen.mbLootBar)
        ShowLootBar();
    BU_ASSERT(screen.muiPromptCount <= kMaxPrompts, "a state's prompts overrun its table");
    for (uint32_t i = 0; i < screen.muiPromptCount; ++i)
        AddPrompt(screen.maPrompts[i]);
    SendToObjects(state, VC::kMsgActivate);

    // Only states with a selection list or a page of their own need more than the table provides.
    switch (state) {
    case VC::STATE_AREA_SELECTION:
        FillList(mAreaList, maAreaFrames, kAreaCount);
        // Puts the cursor back on the area the control remembers, since FillList has just reset
        // it.
        mAreaList.SetActiveElement(static_cast<int>(mControl.muiArea));
        return;
    case VC::STATE_MISSION_SELECTION: {
        const VigilanteAreaArgs* area = mControl.GetSelectedArea();
        SetText(kMissionAreaWindow, kMissionAreaText, {area != nullptr ? area->GetName() : 0});
        FillList(mMissionList, maMissionRows, kRowCount);
        // The count depends on the group, so a missing area or an empty group gives 0 and skips
        // the cursor restore below.
        const unsigned count = area != nullptr ? area->GetMissionCount(mControl.muiGroup) : 0;
        if (mControl.miMission != VC::kNoMission && count > 0) {
            // The remembered index may come from a longer group. With 2 missions an index of 3
            // becomes 1, and the corrected value is written back to the control so that the later
            // drawing agrees with the list.
            mControl.miMission = std::clamp<int32_t>(mControl.miMission, 0, static_cast<int32_t>(count) - 1);
            mMissionList.SetActiveElement(mControl.miMission);
        }
        return;
    }
    case VC::STATE_STYLE_SELECTION:
        FillList(mStyleList, maStyleRows, kRowCount);
        return;
    case VC::STATE_PLAY_COIN:
        FillList(mCoinList, maCoinOptions, kCoinOptionCount);
        return;
    case VC::STATE_LEGEND:
        ShowLegendPage();
        return;
    default:
        return;
    }
}

void VigilanteScreens::ExitState()
{
    // Makes a second call harmless: without a state there is nothing to hide and no object to
    // message.
    if (!mbInState)
        return;
    mbInState = false;
    // A state without a top or bottom window leaves an invalid handle here.
    if (mTopWindow.IsValid())
        mTopWindow.SetVisible(false);
    if (mBottomWindow.IsValid())
        mBottomWindow.SetVisible(false);
    mInfoPanel.SetVisible(false);
    ShowWindow(kLootBar, false);
    // Cleared while the pointer is still set, then dropped, so UpdateList does nothing until the
    // next FillList.
    if (mpActiveList != nullptr)
        mpActiveList->ClearList();
    mpActiveList = nullptr;
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
    // muiState still names the state being left, because EnterState changes it only after this
    // method returns.
    SendToObjects(muiState, VC::kMsgDeActivate);
    switch (muiState) {
    case VC::STATE_MISSION_PROGRESSION:
        mControl.SendToNamed(kProgressionEndObject, kMsgSendActions, nullptr);
        ShowWindow(kMeterLeftWindow, true);
        ShowWindow(kMeterRightWindow, true);
        // The result animation moves the panel, so it returns to the resting position that
        // StartProgression stored. That method must therefore have run since the state was
        // entered.
        mResultPanel.SetPos(mPanelPosition);
        mResultPanel.SetVisible(false);
        return;
    case VC::STATE_LEGEND:
        // Hides every page rather than just the current one, so it doesn't depend on
        // muiLegendPage.
        for (HUD& page : maLegendPages)
            page.SetVisible(false);
        return;
    default:
        return;
    }
}

void VigilanteScreens::Draw(Screen_e screen)
{
    // Refreshes content only; the state's windows must already have been shown by EnterState.
    // Several methods can also be reached directly, such as ShowPlayerInfo on entry.
    switch (screen) {
    case SCREEN_AREA_MAP:
        ShowAreaSelection();
        return;
    case SCREEN_AREA_INFO:
        ShowAreaInfo();
        return;
    case SCREEN_AREA_COMPLETED:
        ShowAreaCompleted();
        return;
    case SCREEN_MISSION_LIST:
        ShowMissionSelection();
        // Drawn together with the list because both depend on the control's miMission.
        ShowMissionDescription();
        return;
    case SCREEN_GROUP_BUTTONS:
        ShowGroupButtons();
        return;
    case SCREEN_STYLE_LIST:
        ShowStyleSelection();
        return;
    case SCREEN_MISSION_PROGRESSION:
        // Unlike the other cases this restarts something: the needle, the clock and the waypoints
        // go back to their beginning, so it is meant for once per mission and not for a refresh.
        StartProgression();
        return;
    case SCREEN_MISSION_RESULT:
        ShowMissionResult();
        return;
    case SCREEN_PLAYER_INFO:
        ShowPlayerInfo();
        return;
    case SCREEN_LOOT_BAR:
        ShowLootBar();
        return;
    case SCREEN_SKILL_TRACKS:
        ShowSkillPointBottomScreen();
        return;
    case SCREEN_COIN_OPTIONS:
        ShowPlayCoinsOptions();
        return;
    case SCREEN_LEGEND_PAGE:
        ShowLegendPage();
        return;
    }
}

// ---- messages ------------------------------------------------------------------------------

void VigilanteScreens::ShowMessage(Window_e window, uint32_t title, uint32_t text,
                                   std::initializer_list<uint32_t> values)
{
    BU_ASSERT(window < WINDOW_COUNT, "one of the control's message windows");
    if (window >= WINDOW_COUNT)
        return;
    // Extra values are dropped and missing ones read as 0, as in SetWindowText.
    uint32_t v[kMaxValues] = {};
    std::copy(values.begin(), values.begin() + std::min<size_t>(values.size(), kMaxValues), v);
    meLastMessage = window;
    BaseWindowComponent* component = nullptr;
    if (window == WINDOW_YESNO) {
        mYesNoWindow.Initialize(true);
        // kKeepText skips this, leaving the question and its values as they were. The same marker
        // works for the title further down.
        if (text != kKeepText) {
            mYesNoWindow.mhQuestion = String(text);
            mYesNoWindow.SetFormattedText(mYesNoWindow.mhQuestion, v[0], v[1], v[2], v[3]);
        }
        component = &mYesNoWindow;
    } else if (window == WINDOW_CHOICE) {
        mChoiceWindow.Initialize(true);
        if (text != kKeepText) {
            mChoiceWindow.mhQuestion = String(text);
            mChoiceWindow.SetFormattedText(mChoiceWindow.mhQuestion, v[0], v[1], v[2], v[3]);
        }
        // All four values are needed here: the first two fill in the question, while the third and
        // fourth are names of the strings for the two choices. With fewer than four, the choice
        // labels aren't touched.
        if (values.size() > kChoiceStringsAt + 1) {
            mChoiceWindow.SetChoice1String(String(v[kChoiceStringsAt]));
            mChoiceWindow.SetChoice2String(String(v[kChoiceStringsAt + 1]));
        }
        component = &mChoiceWindow;
    } else {
        // The window value doubles as the array index, so the yes/no and choice windows, which are
        // handled above, must keep values that the text windows don't use.
        TextWindowComponent& textWindow = maTextWindows[window];
        textWindow.Initialize(true, TEXTWINDOWCOMPONENT_BUTTON);
        if (text != kKeepText) {
            textWindow.mhText = String(text);
            textWindow.SetFormattedText(textWindow.mhText, v[0], v[1], v[2], v[3]);
        }
        component = &textWindow;
    }
    // Set through the base class, so one line serves all three kinds of window.
    if (title != kKeepText)
        component->mahCaptions[0] = String(title);
    // Done last, once the component has been initialised and given its texts.
    HUDWindowManager::AddComponent(component);
}

// ---- player information and loot -----------------------------------------------------------

void VigilanteScreens::ShowPlayerInfo()
{
    const VigilanteSaveData& save = mControl.mSaveData;
    // While XP is being animated the displayed level can differ from the saved one. Both maximums
    // below are taken from this same level, so the bars fit the number next to them.
    const uint8_t level = mControl.mbXPAnimating ? mControl.mucShownLevel : save.muiLevel;
    const uint32_t apMax = mControl.GetAPMax(level);
    const uint32_t xpMax = mControl.GetXPNeeded(level);
    uint32_t ap = mControl.GetAPToShow();
    // A count of -1 held in 16 bits reads as 65535. Without this step the limit below would turn
    // it into a full bar instead of an empty one.
    if (ap > kWrappedAP)
        ap = 0;
    ap = std::min(ap, apMax);
    // Limited to the maximum so that the bar's width never exceeds 1.
    const uint32_t xp = std::min<uint32_t>(mControl.GetXPToShow(), xpMax);
    SetText(kLevelWindow, kLevelText, {level});
    SetText(kXPWindow, kAmountOfMaxText, {xp, xpMax});
    SetText(kAPWindow, kAmountOfMaxText, {ap, apMax});
    // 30 of 120 gives a width of 0.25. A maximum of 0 shows a full bar and avoids the division.
    SetBar(kXPBar, xpMax != 0 ? static_cast<float>(xp) / static_cast<float>(xpMax) : 1.0f);
    SetBar(kAPBar, apMax != 0 ? static_cast<float>(ap) / static_cast<float>(apMax) : 1.0f);

    const VigilanteControlArgs* args = mControl.Args();
    // Tier 0 means that no bonus has been reached: its window is hidden and no value is looked up.
    const uint32_t xpTier = VC::GetTier(save.muiExperienceTrack);
    const uint32_t apTier = VC::GetTier(save.muiActionPointTrack);
    ShowWindow(kXPBonusWindow, xpTier != 0);
    ShowWindow(kAPBonusWindow, apTier != 0);
    // Tiers count from 1 and the table from 0, so tier 2 reads entry 1. The test for tier 0 keeps
    // the subtraction from wrapping.
    if (xpTier != 0 && args != nullptr)
        SetText(kXPBonusWindow, kXPBonusText,
                {static_cast<uint32_t>(ArgWord<int32_t>(*args, VigilanteControlArgs::kXPBonusOffset, xpTier - 1, 0))});
    // Needs no test of args, since the value comes from the control and not from the record.
    if (apTier != 0)
        SetText(kAPBonusWindow, kAPBonusText, {static_cast<uint32_t>(mControl.GetAPBonus())});
}

void VigilanteScreens::ShowLootBar()
{
    ShowWindow(kLootBar, true);
    const VigilanteControlArgs* args = mControl.Args();
    for (uint32_t i = 0; i < kLootKindCount; ++i) {
        SetText(kLootCounts[i], kCountText, {mControl.mSaveData.muiLoot[i]});
        // A missing record and a missing entry both end as kNoIcon, so the old texture stays
        // instead of being replaced by an invalid one.
        const uint32_t icon =
            args != nullptr ? ArgWord<uint32_t>(*args, VigilanteControlArgs::kLootIconsOffset, i, kNoIcon) : kNoIcon;
        if (icon != kNoIcon)
            SetTexture(kLootIcons[i], icon);
    }
}

void VigilanteScreens::ScaleNeededLoot()
{
    // Stays 0 outside style selection, or without a mission or style. As 0 is not a loot kind, the
    // loop then returns every icon to its normal layout.
    uint32_t needed = 0;
    if (mControl.GetCurrentState(0) == VC::STATE_STYLE_SELECTION) {
        const VNVMissionArgs* mission = mControl.GetSelectedMission();
        // An index beyond the mission's styles gives null, which counts as needing nothing.
        const VNVMissionChoiceArgs* style = mission != nullptr ? mission->GetStyle(mControl.muiStyle) : nullptr;
        needed = style != nullptr ? style->GetNeededKind() : 0;
    }
    for (uint32_t i = 0; i < kLootKindCount; ++i) {
        HUD icon = Window(kLootIcons[i]);
        // Kind 3 enlarges the icon at index 2; the other icons are restored in the same pass, so a
        // change of style moves the highlight.
        if (VigilanteMission::IsLootKind(needed) && i == needed - VigilanteMission::kMinLootKind) {
            // Scaled from the stored size, so repeated calls don't keep growing the icon: 50
            // becomes 60 each time.
            icon.SetSize(BXVector2(maLootIconSizes[i].x * kNeededLootScale, maLootIconSizes[i].y * kNeededLootScale));
            icon.SetPosY(kNeededLootY);
        } else {
            icon.SetSize(maLootIconSizes[i]);
            icon.SetPos(maLootIconPositions[i]);
        }
    }
    // Counts and textures are refreshed too, and the bar is made visible if it wasn't.
    ShowLootBar();
}

// ---- area map ------------------------------------------------------------------------------

void VigilanteScreens::ShowAreaSelection()
{
    const VigilanteControlArgs* args = mControl.Args();
    // Looked up once before the loop, because every area other than 0 depends on it.
    const bool areaZeroDone = mControl.IsAreaComplete(0);
    const int32_t level = mControl.mSaveData.muiLevel;
    for (uint32_t i = 0; i < kAreaCount; ++i) {
        const VigilanteAreaArgs* area = args != nullptr ? args->GetArea(i) : nullptr;
        // An area without a record keeps whatever its windows already show.
        if (area == nullptr)
            continue;
        // Area 0 is open from the start. Any other area needs both the player level and a
        // completed area 0, so a sufficient level alone doesn't open it.
        const bool locked = i != 0 && (level < area->GetNeededLevel() || !areaZeroDone);
        if (locked) {
            SetWindowTexture(maAreaPictures[i], area->ReadField<uint32_t>(VigilanteAreaArgs::kLockedPictureOffset, 0));
            SetWindowTexture(maAreaFrames[i], kFrameLocked);
        } else {
            SetWindowTexture(maAreaPictures[i], area->ReadField<uint32_t>(VigilanteAreaArgs::kPictureOffset, 0));
            SetWindowTexture(maAreaFrames[i], mControl.IsAreaComplete(i) ? kFrameCompleted : kFrameOpen);
        }
    }
    // Must come after the loop, so that the selection replaces the locked, open or completed
    // frame. The picture still tells whether the selected area is locked.
    if (mControl.muiArea < kAreaCount)
        SetWindowTexture(maAreaFrames[mControl.muiArea], kFrameSelected);
}

void VigilanteScreens::ShowAreaInfo()
{
    const VigilanteAreaArgs* area = mControl.GetSelectedArea();
    if (area == nullptr)
        return;
    SetWindowText(Window(kAreaNameWindow), area->GetName(), nullptr, 0);
    // Each group shows completed missions first and the group's total second.
    for (uint32_t group = 0; group < kGroupCount; ++group)
        SetText(kGroupProgressWindows[group], kGroupProgressText,
                {mControl.GetCompletedMissionInList(*area, group), area->GetMissionCount(group)});
}

void VigilanteScreens::ShowAreaCompleted()
{
    const VigilanteAreaArgs* area = mControl.GetSelectedArea();
    if (area == nullptr)
        return;
    // A negative reward is shown as 0; cast directly to unsigned it would appear as a number in
    // the billions.
    SetText(kAreaCompletedWindow, kAreaCompletedText,
            {area->GetName(), static_cast<uint32_t>(std::max(area->GetRewardPoints(), 0))});
}

// ---- missions ------------------------------------------------------------------------------

void VigilanteScreens::ShowMissionSelection()
{
    const VigilanteAreaArgs* area = mControl.GetSelectedArea();
    const uint32_t group = mControl.muiGroup;
    const unsigned count = area != nullptr ? area->GetMissionCount(group) : 0;
    // The control's AP bonus is the reduction used for prices, so the list shows the cost after
    // the bonus and the clamp to the 1 to 1000 range.
    const int apReduction = mControl.GetAPBonus();
    for (uint32_t row = 0; row < kRowCount; ++row) {
        // A null area gives a count of 0, so the row test also keeps area from being dereferenced
        // here and further down the loop.
        const VNVMissionArgs* mission = row < count ? area->GetMission(group, row) : nullptr;
        if (mission == nullptr) {
            maMissionRows[row].SetVisible(false);
            // Hidden separately from the row, as the icon has its own visibility.
            maMissionIcons[row].SetVisible(false);
            continue;
        }
        maMissionRows[row].SetVisible(true);
        // Clears the grey or green that an earlier draw may have left on the row.
        maMissionRows[row].SetColor(kWhite, true);
        SetWindowText(maMissionTitles[row], mission->GetTitle(), nullptr, 0);
        const uint32_t difficulty = static_cast<uint32_t>(mission->GetDifficulty());
        SetWindowText(maMissionDifficulties[row], kDifficultyText, &difficulty, 1);
        const uint32_t cost = static_cast<uint32_t>(VigilanteMission::GetAPCost(*mission, apReduction));
        SetWindowText(maMissionCosts[row], kCostText, &cost, 1);
        const uint32_t id = mission->GetId();
        HUD& icon = maMissionIcons[row];
        // Completion is tested before the lock, so a mission already won shows the completed icon
        // even if IsMissionLocked would report it as locked.
        if (VigilanteMission::IsTracked(id) && VigilanteMission::IsCompleted(mControl.mSaveData, id)) {
            icon.SetVisible(true);
            icon.SetColor(kDarkGreen, false);
            SetWindowTexture(icon, kCompletedIcon);
        } else if (mControl.IsMissionLocked(*area, group, row)) {
            // The row first: its colour reaches the windows inside it.
            maMissionRows[row].SetColor(kGrey, true);
            icon.SetVisible(true);
            icon.SetColor(kRed, false);
            SetWindowTexture(icon, kLockedIcon);
        } else {
            icon.SetVisible(false);
        }
    }
    // Runs after the loop so that green replaces the row's white or grey. The sign test comes
    // before the cast, because a negative index would turn into a huge unsigned one.
    if (mControl.miMission >= 0 && static_cast<uint32_t>(mControl.miMission) < kRowCount)
        maMissionRows[mControl.miMission].SetColor(kGreen, true);
}

void VigilanteScreens::ShowMissionDescription()
{
    // Limits the index for the two group tables; the lock test below uses the control's own value.
    const uint32_t group = std::min(mControl.muiGroup, kGroupCount - 1);
    // With no mission selected, the description area introduces the group instead.
    if (mControl.miMission == VC::kNoMission) {
        SetWindowText(Window(kTitleWindow), kGroupTitles[group], nullptr, 0);
        SetWindowText(Window(kDescriptionWindow), kGroupTexts[group], nullptr, 0);
        return;
    }
    const VigilanteAreaArgs* area = mControl.GetSelectedArea();
    const VNVMissionArgs* mission = mControl.GetSelectedMission();
    if (area == nullptr || mission == nullptr)
        return;
    SetWindowText(Window(kTitleWindow), mission->GetTitle(), nullptr, 0);
    const bool locked = mControl.IsMissionLocked(*area, mControl.muiGroup, static_cast<unsigned>(mControl.miMission));
    // A locked mission still shows its title; only the description is replaced.
    SetWindowText(Window(kDescriptionWindow), locked ? kLockedDescription : mission->GetDescription(), nullptr, 0);
}

void VigilanteScreens::ShowGroupButtons()
{
    const VigilanteAreaArgs* area = mControl.GetSelectedArea();
    for (uint32_t group = 0; group < kGroupCount; ++group) {
        HUD& button = maGroupButtons[group];
        // Set first, so that the grey below wins: a selected group without missions appears grey,
        // not green.
        button.SetColor(group == mControl.muiGroup ? kGreen : kWhite, true);
        // The story group always has missions; the other two may be empty.
        if (group != 0 && (area == nullptr || area->GetMissionCount(group) == 0))
            button.SetColor(kGrey, true);
    }
}

// ---- styles --------------------------------------------------------------------------------

void VigilanteScreens::ShowStyleSelection()
{
    const VNVMissionArgs* mission = mControl.GetSelectedMission();
    if (mission == nullptr)
        return;
    // Styles beyond the fourth aren't shown, nor can they remain selected after the check below.
    const unsigned count = std::min(mission->GetStyleCount(), VNVMissionArgs::kMaxShownStyles);
    // The index may remain from a mission with more styles. Writing 0 back to the control keeps
    // the highlight, the needed loot and later lookups on the same style.
    if (mControl.muiStyle >= count)
        mControl.muiStyle = 0;
    const VigilanteControlArgs* args = mControl.Args();
    const bool givesLoot = VigilanteMission::IsLootKind(mission->GetLootKind());
    for (uint32_t row = 0; row < kRowCount; ++row) {
        const VNVMissionChoiceArgs* style = row < count ? mission->GetStyle(row) : nullptr;
        HUD& window = maStyleRows[row];
        if (style == nullptr) {
            window.SetVisible(false);
            continue;
        }
        window.SetVisible(true);
        window.SetColor(row == mControl.muiStyle ? kGreen : kWhite, true);
        SetWindowText(Window(kStyleNames[row]), style->GetName(), nullptr, 0);
        const float rate = VigilanteMission::GetMissionSuccessRate(*mission, static_cast<int>(row), mControl.mSaveData);
        // Truncated, not rounded: level 5 against difficulty 10 gives 0.333 without a bonus and
        // shows 33.
        SetText(kStyleSuccess[row], kPercentText, {Truncated(rate * kPercent)});
        // Summed in 64 bits because two large 32-bit values could overflow. A negative sum counts
        // as 0 before the XP bonus multiplies it.
        const int64_t base = int64_t{mission->GetXP()} + style->GetXP();
        SetText(kStyleXP[row], kXPText,
                {Truncated(mControl.GetXPBonus() * static_cast<float>(std::max<int64_t>(base, 0)))});
        const uint32_t needed = style->GetNeededKind();
        // A kind outside 1 to 6 means the style needs nothing, so its icon and count are hidden
        // and the icon lookup, which subtracts 1 from the kind, is skipped.
        const bool needsLoot = VigilanteMission::IsLootKind(needed);
        ShowWindow(kStyleNeededIcons[row], needsLoot);
        ShowWindow(kStyleNeededCounts[row], needsLoot);
        if (needsLoot) {
            const uint32_t icon = args != nullptr ? ArgWord<uint32_t>(*args, VigilanteControlArgs::kLootIconsOffset,
                                                                      needed - VigilanteMission::kMinLootKind, kNoIcon)
                                                  : kNoIcon;
            if (icon != kNoIcon)
                SetTexture(kStyleNeededIcons[row], icon);
            SetText(kStyleNeededCounts[row], kNeededCountText, {style->GetNeededCount()});
        }
        ShowWindow(kStyleRewardPanels[row], givesLoot);
        // Ends the row early for a mission without loot, so anything to be drawn for every style
        // has to be placed above this.
        if (!givesLoot)
            continue;
        const float bonus = style->GetLootBonus();
        // Adds the mission's chance and the style's bonus, as ExecuteMission does: 0.5 plus 0.25
        // shows 75.
        const float chance = (mission->GetLootChance() + (bonus != 0.0f ? bonus : 0.0f)) * kPercent;
        // The sum may go beyond the range that makes sense on screen: 1.5 would be 150 and is
        // shown as 100, and a negative chance is shown as 0.
        SetText(kStyleRewardChances[row], kPercentText,
                {static_cast<uint32_t>(std::clamp<int32_t>(static_cast<int32_t>(chance), 0, kMaxPercent))});
        const uint32_t icon = args != nullptr
                                  ? ArgWord<uint32_t>(*args, VigilanteControlArgs::kLootIconsOffset,
                                                      mission->GetLootKind() - VigilanteMission::kMinLootKind, kNoIcon)
                                  : kNoIcon;
        if (icon != kNoIcon)
            SetTexture(kStyleRewardIcons[row], icon);
    }
    SetWindowText(Window(kTitleWindow), mission->GetTitle(), nullptr, 0);
    SetWindowText(Window(kDescriptionWindow), mission->GetDescription(), nullptr, 0);
    const VNVMissionChoiceArgs* selected = mission->GetStyle(mControl.muiStyle);
    // The highlight in the loot bar follows the selected style, not the row drawn last.
    if (selected != nullptr && VigilanteMission::IsLootKind(selected->GetNeededKind()))
        ScaleNeededLoot();
}

// ---- mission meter and result --------------------------------------------------------------

void VigilanteScreens::StartProgression()
{
    // The needle is placed at once, so the meter doesn't show the last mission's end position
    // before the first update.
    mfNeedleX = kNeedleStart;
    Window(kNeedle).SetPosX(mfNeedleX);
    SetTexture(kMeterLeftWindow, kMeterLeftTexture);
    SetTexture(kMeterRightWindow, kMeterRightTexture);
    HUD lowerRoot;
    lowerRoot.InitFromHandle(HUDWindowBC::kLowerRoot);
    mResultPanel.SetParent(lowerRoot);
    mResultPanel.SetVisible(false);
    // Read after the panel has its new parent and before any animation moves it. ShowMissionResult
    // slides the panel to this position and ExitState puts it back there.
    mPanelPosition = mResultPanel.GetPos();
    mfProgressionTime = 0.0f;
    mbResultShown = false;
    mfTarget = kNeedleStart;
    // With the clock also at 0, the first call to UpdateProgression already picks a waypoint.
    mfNextWaypoint = 0.0f;
    mbWaypoints = true;
    // The outcome is known before the meter starts; the needle only acts it out.
    mbFailure = !IsSuccess(mControl.muiLastResult);
}

bool VigilanteScreens::UpdateProgression(float dt)
{
    // After the result has appeared, further calls change nothing. True is returned just once, by
    // the call that shows the result.
    if (mbResultShown)
        return false;
    // A reference, so the additions below advance the stored time.
    float& t = mfProgressionTime;
    if (t < kResultTime)
        t += dt;
    // Each waypoint is a new target for the needle, chosen when the clock passes the next
    // interval. This gives the meter its wandering movement before the outcome shows.
    if (t >= mfNextWaypoint && mbWaypoints) {
        if (t < kWaypointsEnd) {
            mfNextWaypoint += kWaypointInterval;
            // The waypoint that falls on the end of the phase leads back to the start position;
            // the others are random within the waypoint range.
            mfTarget = mfNextWaypoint == kWaypointsEnd ? kNeedleStart : kWaypointBase + kWaypointRange * Random01();
        } else {
            // Chosen once: clearing mbWaypoints prevents another target from replacing the final
            // one.
            mfTarget = mbFailure ? kTargetFailure : kTargetSuccess;
            mbWaypoints = false;
        }
    }
    if (t >= kWaypointsEnd) {
        const float u = t / kResultTime;
        // In the last phase the position follows from the share of kResultTime that has passed,
        // not from speed times dt. With the target below the needle it is 1 minus that share,
        // which falls as time runs; otherwise it is the share itself. Both are kept within limits.
        mfNeedleX =
            mfTarget < mfNeedleX ? 1.0f - std::clamp(u, kNeedleFailureMin, 1.0f) : std::clamp(u, 0.0f, kNeedleMax);
    } else if (mfTarget < mfNeedleX) {
        // Moves by speed times dt and stops at the target. A step of 0.1 from 0.5 towards 0.45
        // ends at 0.45 instead of overshooting to 0.4.
        mfNeedleX = std::max(std::min(mfNeedleX, kNeedleMax) - kNeedleSpeed * dt, mfTarget);
    } else {
        mfNeedleX = std::min(std::max(mfNeedleX, 0.0f) + kNeedleSpeed * dt, mfTarget);
    }
    Window(kNeedle).SetPosX(mfNeedleX);
    if (t < kResultTime)
        return false;
    // The object for the outcome, the panel and the continue prompt all start in this one call.
    // Setting mbResultShown afterwards keeps them from being started again.
    mControl.SendToNamed(mbFailure ? kFailureObject : kSuccessObject, kMsgSendActions, nullptr);
    ShowMissionResult();
    AddPrompt(kPromptContinue);
    mbResultShown = true;
    return true;
}

void VigilanteScreens::UpdateResultPanel(float dt)
{
    // Stops advancing once the animation has reached its duration. The AnimReset in
    // ShowMissionResult is there to start it over.
    if (mResultPanel.GetTime() < mResultPanel.GetDuration())
        mResultPanel.AnimUpdate(dt);
}

void VigilanteScreens::ShowMissionResult()
{
    const uint32_t result = mControl.muiLastResult;
    const bool success = IsSuccess(result);
    const VNVMissionArgs* mission = mControl.GetSelectedMission();
    mResultPanel.SetVisible(true);
    if (mission != nullptr) {
        SetWindowText(Window(kResultTitle), mission->GetTitle(), nullptr, 0);
        SetWindowText(Window(kResultOutcome), success ? mission->GetSuccessText() : mission->GetFailureText(), nullptr,
                      0);
    }
    SetWindowText(Window(kResultHeading), success ? kSuccessHeading : kFailureHeading, nullptr, 0);
    // The XP windows are hidden after a failure, although their text is still written further
    // down.
    ShowWindow(kResultXP, success);
    for (uint32_t part : kResultXPParts)
        ShowWindow(part, success);
    // The kind is checked as well as the result code, because it is used as a table index after
    // subtracting 1.
    const bool lootShown =
        GivesLoot(result) && mission != nullptr && VigilanteMission::IsLootKind(mission->GetLootKind());
    ShowWindow(kResultLootIcon, lootShown);
    ShowWindow(kResultLootCount, lootShown);
    if (lootShown) {
        const VigilanteControlArgs* args = mControl.Args();
        const uint32_t icon = args != nullptr
                                  ? ArgWord<uint32_t>(*args, VigilanteControlArgs::kLootIconsOffset,
                                                      mission->GetLootKind() - VigilanteMission::kMinLootKind, kNoIcon)
                                  : kNoIcon;
        if (icon != kNoIcon)
            SetTexture(kResultLootIcon, icon);
        SetText(kResultLootCount, kCountText, {kLootFromMission});
    }
    if (mission != nullptr) {
        const VNVMissionChoiceArgs* style = mission->GetStyle(mControl.muiStyle);
        // The same sum and bonus as in the style list, so the panel repeats the XP shown there for
        // the selected style. Without a style only the mission's own XP counts.
        const int64_t base = int64_t{mission->GetXP()} + (style != nullptr ? style->GetXP() : 0);
        SetText(kResultXP, kXPText,
                {Truncated(mControl.GetXPBonus() * static_cast<float>(std::max<int64_t>(base, 0)))});
    }
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kPanelCurve)
                                     : kNoResourceHandle;
    // Slides the panel horizontally from kPanelShift away to its resting position, with the same
    // curve passed for both curve arguments.
    mResultPanel.AnimSetTranslation(BXVector2(mPanelPosition.x + kPanelShift, mPanelPosition.y), mPanelPosition, curve,
                                    curve);
    mResultPanel.AnimSetAlpha(kPanelAlphaStart, kPanelAlphaEnd, kNoResourceHandle);
    mResultPanel.AnimSetTiming(kPanelTime, 0.0f);
    mResultPanel.SetFlags(kPanelFlagValue);
    // Comes after the movement, alpha, timing and flags have been set, so the run starts with the
    // new settings. UpdateResultPanel then advances it.
    mResultPanel.AnimReset();
}

// ---- play coins, legend, skill points ------------------------------------------------------

void VigilanteScreens::ShowPlayCoinsOptions()
{
    const VigilanteControlArgs* args = mControl.Args();
    // A missing record or a negative rate counts as 0 AP per coin, which avoids a huge unsigned
    // product.
    const uint32_t perCoin = args != nullptr ? static_cast<uint32_t>(std::max(args->GetAPPerCoin(), 0)) : 0;
    for (uint32_t option = 0; option < kCoinOptionCount; ++option) {
        HUD& window = maCoinOptions[option];
        // The text shows the coins and the AP they buy: at 4 AP per coin, the second option shows
        // 5 and 20.
        const uint32_t values[] = {kCoinsOfOption[option], kCoinsOfOption[option] * perCoin};
        SetWindowText(window, kCoinOptionText, values, 2);
        window.SetColor(option == mControl.muiCoinOption ? kGreen : kWhite, true);
    }
    SetText(kCoinCountWindow, kCoinCountText, {mControl.muiPlayCoins});
}

void VigilanteScreens::ShowLegendPage()
{
    // Showing and hiding happen in one pass, so at most one page is visible at a time.
    for (uint32_t page = 0; page < kLegendPageCount; ++page)
        maLegendPages[page].SetVisible(page == mControl.muiLegendPage);
}

void VigilanteScreens::ShowSkillPointBottomScreen()
{
    const VigilanteControlArgs* args = mControl.Args();
    // Lists the values of all tiers, reached or not, whereas ShowPlayerInfo shows only the bonus
    // in force.
    for (uint32_t tier = 0; tier < kTierCount; ++tier) {
        const int32_t reduction =
            args != nullptr ? ArgWord<int32_t>(*args, VigilanteControlArgs::kAPReductionOffset, tier, 0) : 0;
        const int32_t bonus =
            args != nullptr ? ArgWord<int32_t>(*args, VigilanteControlArgs::kXPBonusOffset, tier, 0) : 0;
        SetText(kAPTierWindows[tier], kAPBonusText, {static_cast<uint32_t>(reduction)});
        SetText(kXPTierWindows[tier], kXPBonusText, {static_cast<uint32_t>(bonus)});
    }
    // The marker goes off once the point has been placed, as there is then none left to hand out.
    SetTexture(kAvailablePointWindow, mControl.mbPointPlaced ? kPipOff : kPipOn);
    const VigilanteSaveData& save = mControl.mSaveData;
    for (uint32_t pip = 0; pip < kSkillPips; ++pip) {
        // The track value is the number of lit pips: a value of 4 lights pips 0 to 3, and 0 lights
        // none.
        SetTexture(kAPPips[pip], pip < save.muiActionPointTrack ? kPipOn : kPipOff);
        SetTexture(kXPPips[pip], pip < save.muiExperienceTrack ? kPipOn : kPipOff);
    }
}
