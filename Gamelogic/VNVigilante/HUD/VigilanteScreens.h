// What each state of the vigilante control shows on the two screens: the
// area map, the area-completed screen, the mission list with its three
// groups, the style list, the mission meter and result panel, the skill
// point screen, the play-coin screen and the legend. Windows of the
// vigilante level are bound by name hash at Init; the control owns the
// screens and tells them what to draw.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/ChoiceWindowComponent.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/ListHUD.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/RGBA.h"

class VigilanteControl;

class VigilanteScreens {
public:
    enum Screen_e : uint32_t {
        SCREEN_AREA_MAP,
        SCREEN_AREA_INFO,
        SCREEN_AREA_COMPLETED,
        SCREEN_MISSION_LIST,
        SCREEN_GROUP_BUTTONS,
        SCREEN_STYLE_LIST,
        SCREEN_MISSION_PROGRESSION,
        SCREEN_MISSION_RESULT,
        SCREEN_PLAYER_INFO,
        SCREEN_LOOT_BAR,
        SCREEN_SKILL_TRACKS,
        SCREEN_COIN_OPTIONS,
        SCREEN_LEGEND_PAGE,
    };

    // The control's message windows.
    enum Window_e : uint32_t {
        WINDOW_GENERAL,
        WINDOW_STREETPASS,
        WINDOW_DAILY_BONUS,
        WINDOW_YESNO,
        WINDOW_CHOICE,
        WINDOW_COUNT,
        WINDOW_NONE = WINDOW_COUNT,
    };
    // A text left as the window had it.
    static constexpr uint32_t kKeepText = 0;
    // Values a text is formatted with, at most.
    static constexpr uint32_t kMaxValues = 4;

    static constexpr uint32_t kAreaCount = 11;
    static constexpr uint32_t kCoinOptionCount = 3;
    static constexpr uint32_t kGroupCount = 3;
    static constexpr uint32_t kRowCount = 4;
    static constexpr uint32_t kLegendPageCount = 3;
    static constexpr uint32_t kLootKindCount = 6;
    static constexpr uint32_t kSkillPips = 15;
    static constexpr uint32_t kTierCount = 3;

    static constexpr uint32_t kInfoPanel = 0xF37975F7u;
    static constexpr uint32_t kResultPanel = 0x49D8A019u;
    static constexpr uint32_t kLootBar = 0xE6E1FEBFu;
    static constexpr uint32_t kNeedle = 0x7F214832u;
    static constexpr uint32_t kAreaPictures[kAreaCount] = {0xA9EDCF41u, 0xDE731DB1u, 0x45D651DEu, 0x314EB851u,
                                                           0xAAEBF43Eu, 0xDD7526CEu, 0x46D06AA1u, 0x3444F5D0u,
                                                           0xAFE1B9BFu, 0xEFDE5AABu, 0x747B16C4u};
    static constexpr uint32_t kAreaFrames[kAreaCount] = {0xF97E37F1u, 0x8EE0E501u, 0x1545A96Eu, 0x61DD40E1u,
                                                         0xFA780C8Eu, 0x8DE6DE7Eu, 0x16439211u, 0x64D70D60u,
                                                         0xFF72410Fu, 0xBF4DA21Bu, 0x24E8EE74u};
    static constexpr uint32_t kCoinOptions[kCoinOptionCount] = {0xBBFE370Au, 0xCC60E5FAu, 0x57C5A995u};
    static constexpr uint32_t kGroupButtons[kGroupCount] = {0xB7BCC86Bu, 0x6A02F016u, 0xC6008F19u};
    static constexpr uint32_t kMissionRows[kRowCount] = {0x1F04AEECu, 0x689A7C1Cu, 0xF33F3073u, 0x87A7D9FCu};
    static constexpr uint32_t kMissionTitles[kRowCount] = {0xD6247333u, 0xA1BAA1C3u, 0x3A1FEDACu, 0x4E870423u};
    static constexpr uint32_t kMissionDifficulties[kRowCount] = {0x8E377D98u, 0x9F4A17E1u, 0x26B1CC09u, 0xBDB0C313u};
    static constexpr uint32_t kMissionIcons[kRowCount] = {0x803AFC3Fu, 0xF7A42ECFu, 0x6C0162A0u, 0x18998B2Fu};
    static constexpr uint32_t kMissionCosts[kRowCount] = {0x9B4C817Au, 0x34E5CCB0u, 0x5182F7F6u, 0xB0C65165u};
    static constexpr uint32_t kStyleRows[kRowCount] = {0xFFD83E23u, 0x8846ECD3u, 0x13E3A0BCu, 0x677B4933u};
    static constexpr uint32_t kLegendPages[kLegendPageCount] = {0x843DDE90u, 0x16E4D1FFu, 0x2F6CE13Du};

    // Colours of rows, buttons and icons.
    static const RGBA kWhite;
    static const RGBA kGreen;
    static const RGBA kDarkGreen;
    static const RGBA kRed;
    static const RGBA kGrey;

    // Area map frame textures.
    static constexpr uint32_t kFrameLocked = 0x9FF302CEu;
    static constexpr uint32_t kFrameCompleted = 0x486A616Fu;
    static constexpr uint32_t kFrameOpen = 0x01532AAEu;
    static constexpr uint32_t kFrameSelected = 0x5F1820CAu;

    // Mission meter.
    static constexpr float kNeedleStart = 0.45f;
    static constexpr float kWaypointInterval = 0.375f;
    static constexpr float kWaypointsEnd = 1.5f;
    static constexpr float kResultTime = 3.0f;
    static constexpr float kWaypointBase = 0.25f;
    static constexpr float kWaypointRange = 0.4f;
    static constexpr float kNeedleSpeed = 0.25f;
    static constexpr float kNeedleMax = 0.9f;
    static constexpr float kNeedleFailureMin = 0.1f;
    static constexpr float kTargetFailure = 0.0f;
    static constexpr float kTargetSuccess = 0.9f;
    // Result panel animation.
    static constexpr float kPanelTime = 0.5f;
    static constexpr float kPanelShift = -1.0f;
    static constexpr float kPanelAlphaStart = -0.25f;
    static constexpr float kPanelAlphaEnd = 1.0f;
    static constexpr uint32_t kPanelCurve = 0xA167F329u;
    static constexpr uint32_t kPanelFlagValue = 202;

    // Layer-2 button prompts.
    static constexpr uint32_t kPromptContinue = 15;

    explicit VigilanteScreens(VigilanteControl& control) : mControl(control) {}
    VigilanteScreens(const VigilanteScreens&) = delete;
    VigilanteScreens& operator=(const VigilanteScreens&) = delete;

    // Binds the level's windows and the lists.
    void Init();

    // The state's windows, prompts and objects on entry; Exit undoes them.
    void EnterState(uint32_t state);
    void ExitState();

    void Draw(Screen_e screen);
    // Fills the window with the title and the text formatted with the
    // values, and shows it.
    void ShowMessage(Window_e window, uint32_t title, uint32_t text, std::initializer_list<uint32_t> values);
    void ShowWindow(uint32_t name, bool shown);
    void SetText(uint32_t window, uint32_t text, std::initializer_list<uint32_t> values);
    void SetBar(uint32_t window, float width);
    void SetScale(uint32_t window, float scale);
    void SetAlpha(uint32_t window, float alpha);
    void SetTexture(uint32_t window, uint32_t texture);
    void AddPrompt(uint32_t flag);
    // Touches on the state's list, reported to the control.
    void UpdateList();

    // Mission meter: the needle's walk; true on the frame the result shows.
    bool UpdateProgression(float dt);
    // The result panel's animation, once the result shows.
    void UpdateResultPanel(float dt);
    float GetProgressionTime() const { return mfProgressionTime; }
    float GetNeedleX() const { return mfNeedleX; }
    float GetNeedleTarget() const { return mfTarget; }
    bool IsResultShown() const { return mbResultShown; }

    Window_e GetLastMessageWindow() const { return meLastMessage; }
    uint32_t GetCurrentState() const { return muiState; }

private:
    void ShowPlayerInfo();
    void ShowLootBar();
    void ScaleNeededLoot();
    void ShowAreaSelection();
    void ShowAreaInfo();
    void ShowAreaCompleted();
    void ShowMissionSelection();
    void ShowMissionDescription();
    void ShowGroupButtons();
    void ShowStyleSelection();
    void StartProgression();
    void ShowMissionResult();
    void ShowPlayCoinsOptions();
    void ShowLegendPage();
    void ShowSkillPointBottomScreen();
    void FillList(ListHUD& list, HUD* windows, uint32_t count);
    void SendToObjects(uint32_t state, uint32_t message) const;

    static HUD Window(uint32_t name) { return HUD(name); }
    static StringHandle String(uint32_t name);
    static ResourceHandle Texture(uint32_t name);
    static void SetWindowText(HUD window, uint32_t text, const uint32_t* values, uint32_t count);
    static void SetWindowTexture(HUD window, uint32_t texture);
    static float Random01();

    VigilanteControl& mControl;

    HUD mTopWindow;
    HUD mBottomWindow;
    HUD mInfoPanel;
    HUD maAreaPictures[kAreaCount];
    HUD maAreaFrames[kAreaCount];
    HUD maCoinOptions[kCoinOptionCount];
    HUD maGroupButtons[kGroupCount];
    HUD maMissionRows[kRowCount];
    HUD maMissionTitles[kRowCount];
    HUD maMissionDifficulties[kRowCount];
    HUD maMissionIcons[kRowCount];
    HUD maMissionCosts[kRowCount];
    HUD maStyleRows[kRowCount];
    HUD maLegendPages[kLegendPageCount];
    AnimatedHUD mResultPanel;

    ListHUD mAreaList;
    ListHUD mMissionList;
    ListHUD mStyleList;
    ListHUD mCoinList;
    ListHUD* mpActiveList = nullptr;

    TextWindowComponent maTextWindows[WINDOW_YESNO];
    YesNoWindowComponent mYesNoWindow;
    ChoiceWindowComponent mChoiceWindow;
    Window_e meLastMessage = WINDOW_NONE;

    // Loot icons: the size and position remembered at Init.
    BXVector2 maLootIconSizes[kLootKindCount];
    BXVector2 maLootIconPositions[kLootKindCount];
    // The level window's size at Init, for its flash.
    BXVector2 mLevelSize{0.0f, 0.0f};

    uint32_t muiState = 0xFFFFFFFFu;
    bool mbInState = false;

    // Mission meter.
    float mfProgressionTime = 0.0f;
    float mfNextWaypoint = 0.0f;
    float mfTarget = kNeedleStart;
    float mfNeedleX = kNeedleStart;
    bool mbWaypoints = false;
    bool mbFailure = false;
    bool mbResultShown = false;
    BXVector2 mPanelPosition{0.0f, 0.0f};
};
