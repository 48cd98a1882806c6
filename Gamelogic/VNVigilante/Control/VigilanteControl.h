// The vigilante mode: a menu-driven mission game of its own (level 3100)
// on the two screens. The player has a vigilante level, action points (AP)
// that refill with real time, experience points (XP), six kinds of loot and
// two skill tracks; areas of the city offer missions in three groups, each
// played with a chosen style and drawn at random. The control runs the
// whole mode: its states, its save block, the real-time rules, the rewards
// and the way back to the front end.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Main/Math/Curve.h"
#include "Gamelogic/VNVigilante/Control/VigilanteControlArgs.h"

class VigilanteControl : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_AREA_SELECTION = 0,
        STATE_AREA_COMPLETED = 1,
        STATE_MISSION_SELECTION = 2,
        STATE_STYLE_SELECTION = 3,
        STATE_MISSION_PROGRESSION = 4,
        STATE_SKILL_POINT = 5,
        STATE_PLAY_COIN = 6,
        STATE_LEGEND = 7,
        STATE_COUNT = 8,
    };

    static constexpr uint32_t kObjectName = 0x1734562Fu;
    static constexpr uint32_t kVigilanteLevel = 3100;
    static constexpr uint32_t kFrontEndLevel = 3;

    // Messages.
    static constexpr uint32_t kMsgMoveHighlight = 0x34E99620u;
    static constexpr uint32_t kMsgListMove = 0x048408ABu; // {i32 step}
    static constexpr uint32_t kMsgListSelect = 0x3741C19Eu;
    static constexpr uint32_t kMsgSetLoadedData = 0x43896F07u;
    static constexpr uint32_t kMsgGetDataToSave = 0xCD8E0157u;
    static constexpr uint32_t kMsgWindowClosed = 0x0649D236u;
    static constexpr uint32_t kMsgSaveDone = 0x14990F7Au;
    static constexpr uint32_t kMsgSaveDoneAutoSave = 0xC0A260D3u;
    static constexpr uint32_t kMsgFirstTexture = 0x5BEF0EE3u;
    static constexpr uint32_t kMsgSecondTexture = 0x716E1AB5u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;
    static constexpr uint32_t kMsgUnlockSuit = 0x3E0B13F1u;
    static constexpr uint32_t kUnlockablesManagerName = 0x7B3687A9u;
    // Actions.
    static constexpr uint32_t kActionSkillAP = 0x49ADAF65u;
    static constexpr uint32_t kActionSkillXP = 0x7A3F0357u;
    static constexpr uint32_t kActionPlayCoins = 0xEE0E56A1u;
    static constexpr uint32_t kActionLegend = 0xF496ABE3u;
    static constexpr uint32_t kActionMissionGroup = 0x199F8E2Cu;
    static constexpr uint32_t kActionTexture = 0x61406686u;
    static constexpr uint32_t kActionParameterOffset = 12;

    // Logic inputs read in the menu context.
    static constexpr uint32_t kInputMenuX = 10;
    static constexpr uint32_t kInputMenuY = 11;
    static constexpr uint32_t kInputMenuSelect = 14;
    static constexpr uint32_t kInputMenuBack = 15;
    static constexpr uint32_t kInputMenuPrevPage = 19;
    static constexpr uint32_t kInputMenuNextPage = 20;
    static constexpr uint32_t kInputMenuOpt2 = 22;
    static constexpr uint32_t kMenuInputContext = 4;
    static constexpr float kAxisThreshold = 0.3f;
    // The input mask the mode pushes on its first map.
    static constexpr unsigned int kInputMask = 4;
    static constexpr unsigned int kInputMaskPriority = 5;

    // Sound set: a parameter block of audio event names.
    static constexpr uint32_t kSoundSetName = 0x7452BE0Bu;
    static constexpr uint32_t kSoundSetType = 0x3557D911u;
    enum Sound_e : uint32_t {
        SOUND_MOVE = 12,
        SOUND_CONFIRM = 16,
        SOUND_BACK = 20,
        SOUND_LEVEL_UP = 24,
        SOUND_SKILL = 28,
        SOUND_BONUS = 40,
        SOUND_COINS = 44,
        SOUND_INFORMATION = 48,
        SOUND_TIER = 52,
        SOUND_REFUSED = 56,
        SOUND_XP_TICK = 60,
        SOUND_AP_TICK = 64,
    };
    static constexpr uint32_t kSoundVolume = 255;

    static constexpr uint8_t kMaxLevel = 255;
    static constexpr uint32_t kLootKindCount = VigilanteSaveData::kLootKindCount;
    static constexpr uint32_t kMissionGroupCount = VigilanteAreaArgs::kGroupCount;
    static constexpr int32_t kNoMission = -1;
    static constexpr uint32_t kCoinOptionCount = 3;
    static constexpr uint32_t kLegendPageCount = 3;
    // The mission result the game-complete message leaves.
    static constexpr uint32_t kResultGameCompleteShown = VigilanteMission::RESULT_GAME_COMPLETE_SHOWN;
    // The answer of the quit question that leaves the mode.
    static constexpr uint8_t kQuitConfirmed = 1;
    // The first choice of the play-coin question buys.
    static constexpr uint8_t kCoinsAccepted = 0;

    // Real-time rules.
    static constexpr uint32_t kSecondsPerMinute = 60;
    static constexpr uint32_t kSecondsPerHour = 3600;
    static constexpr uint32_t kSecondsPerDay = 86400;
    static constexpr uint32_t kFiveMinutes = 300;

    // Bars and level flash.
    static constexpr float kTickTime = 0.1f;
    static constexpr float kFlashTime = 0.5f;
    static constexpr float kFlashScale = 1.2f;
    static constexpr float kFlashScaleSlope = 0.4f;
    static constexpr float kFlashAlphaSlope = 2.0f;
    // A mission's outcome is shown after this long.
    static constexpr float kProgressionTime = 3.0f;
    // Skill tracks: tiers at 5, 10 and 15 points.
    static constexpr uint8_t kPointsPerTier = 5;
    static constexpr uint32_t kTierCount = 3;

    explicit VigilanteControl(const BaseArgs* args);
    ~VigilanteControl() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Progression and rewards.
    void AddAP(unsigned int n);
    void AddXP(unsigned int n);
    float GetXPBonus() const;
    int GetAPBonus() const;
    uint16_t GetXPToShow() const;
    uint16_t GetAPToShow() const;
    void UpdateXP(float dt);
    void UpdateAP(float dt);
    void UpdateLevel(float dt);
    void CheckLevelUp();
    void CheckDailyBonus();
    void ShowDailyBonusMessage(int lootIndex);
    void CheckStreetPass();
    void HandleSkillSelection(bool apTrack);
    void ShowGameCompleteMessage();

    // Missions and flow.
    void StartMission();
    const VNVMissionArgs* GetSelectedMission() const;
    uint32_t GetCompletedMissionInList(const VigilanteAreaArgs& area, uint32_t group) const;
    void CheckSave();
    void ShowMessage(uint32_t text);
    void ReturnToFrontscreen();
    void CheckSysTime(const SysTime& last, const SysTime& now, bool commit);
    void CheckForTutorial();

    // The AP maximum and the XP needed at a level.
    uint32_t GetAPMax(uint32_t level) const;
    uint32_t GetXPNeeded(uint32_t level) const;
    static uint32_t GetTier(uint8_t points);
    bool IsAreaComplete(uint32_t area) const;

    const VigilanteSaveData& GetSaveData() const { return mSaveData; }
    VigilanteSaveData& GetSaveData() { return mSaveData; }
    bool IsDirty() const { return mbDirty; }
    bool IsWaitingForSave() const { return mbWaitingForSave; }
    bool IsQuitPending() const { return mbQuitPending; }
    bool IsMessageOpen() const { return mbMessageOpen; }
    bool IsXPAnimating() const { return mbXPAnimating; }
    bool IsAPAnimating() const { return mbAPAnimating; }
    bool IsFreeMission() const { return mbFreeMission; }
    bool IsTierReached() const { return mbTierReached; }
    uint32_t GetLastResult() const { return muiLastResult; }
    uint16_t GetPendingXP() const { return muiPendingXP; }
    uint8_t GetNextUnlockLevel() const { return mucNextUnlockLevel; }
    uint16_t GetPlayCoins() const { return muiPlayCoins; }
    void SelectArea(uint32_t area) { muiArea = area; }
    void SelectMission(uint32_t group, int32_t mission, uint32_t style);
    void SelectCoinOption(uint32_t option) { muiCoinOption = option; }

private:
    void LoadDataInternal(const VigilanteSaveData& slot);
    void SaveDataInternal(VigilanteSaveData& slot) const;
    static void CopyBlock(const VigilanteSaveData& from, VigilanteSaveData& to);

    void EnterAreaSelection(uint32_t previous);
    void UpdateAreaSelection(float dt);
    void ExitAreaSelection(uint32_t next);
    void EnterAreaCompleted(uint32_t previous);
    void UpdateAreaCompleted(float dt);
    void EnterMissionSelection(uint32_t previous);
    void UpdateMissionSelection(float dt);
    void EnterStyleSelection(uint32_t previous);
    void UpdateStyleSelection(float dt);
    void EnterMissionProgression(uint32_t previous);
    void UpdateMissionProgression(float dt);
    void EnterSkillPoint(uint32_t previous);
    void UpdateSkillPoint(float dt);
    void ExitSkillPoint(uint32_t next);
    void EnterPlayCoin(uint32_t previous);
    void UpdatePlayCoin(float dt);
    void EnterLegend(uint32_t previous);
    void UpdateLegend(float dt);
    void RegisterStates();

    // The bars, then the real-time rules: the start of every update but
    // the legend's and the area-completed screen's.
    void UpdateCommon(float dt);
    void UpdateBars(float dt);
    void GoTo(uint32_t state);
    void OpenLegend();
    void AskQuit();
    void FinishReturnToFrontscreen();
    void SendSave();

    void HandleWindowClosed(const void* data);
    void HandleListMove(int32_t step);
    void HandleListSelection();
    void HandleMoveAreaList(int32_t step);
    void HandleMoveAlongLink(uint32_t linkOffset);
    void HandleAreaSelection();
    void HandleMissionGroupSelection(int32_t group);
    void HandleMoveMissionList(int32_t step);
    void HandleMissionSelection();
    void HandleMoveStyleList(int32_t step);
    void HandleStyleSelection();
    void HandleMovePlayCoins(int32_t step);
    void HandlePlayCoinsSelection();
    void BuyAP();
    void EndMissionProgression();
    void ConfirmSkillPoint();
    void MoveLegendPage(int32_t step);

    void LevelUp(bool withSound);
    void ComputeNextUnlock();
    void ShowPlayerInfo();
    void RedrawCurrentScreen();
    bool IsMissionLocked(const VigilanteAreaArgs& area, uint32_t group, unsigned index) const;
    const VigilanteAreaArgs* GetSelectedArea() const;
    const VigilanteControlArgs* Args() const { return mpControlArgs; }
    void PlaySound(Sound_e sound) const;
    void SendActions(uint32_t offset);
    void SendToNamed(uint32_t name, uint32_t id, void* data) const;
    bool IsDown(uint32_t input) const;
    // -1, 0 or +1 on the frame an axis passes its threshold.
    int32_t AxisStep(uint32_t input, float& previous) const;
    SysTime Now() const;

    const VigilanteControlArgs* mpControlArgs = nullptr;
    Curve mXPCurve;
    Curve mAPCurve;
    const BaseArgs* mpSoundSet = nullptr;
    VigilanteSaveData mSaveData;
    GameObjHandle mhSelf = kNoGameObjHandle;
    SysTime mStartClock{};
    uint32_t muiAPPeriodsGranted = 0;
    uint32_t muiFiveMinutePeriods = 0;
    uint32_t muiLastResult = 0;
    uint32_t muiArea = 0;
    int32_t miMission = kNoMission;
    uint32_t muiStyle = 0;
    uint32_t muiCoinOption = 0;
    uint32_t muiLegendPage = 0;
    uint32_t muiGroup = 0;
    uint32_t muiLegendReturnState = STATE_AREA_SELECTION;
    uint32_t muiTutorialStep = 0;
    unsigned int muiInputMaskKey = 0;
    uint32_t muiNextUnlockName = 0;
    uint8_t mucNextUnlockLevel = 0;
    uint16_t muiPlayCoins = 0;
    bool mbQuitPending = false;
    bool mbWaitingForSave = false;
    bool mbDirty = false;
    bool mbFirstUpdate = true;
    // Starts clear: the first window to close may be the quit question or
    // the coin choice, whose answers must not be taken for a message's.
    bool mbMessageOpen = false;
    bool mbCoinChoicePending = false;
    bool mbFreeMission = false;
    bool mbTutorialOn = false;
    bool mbTutorialEndPending = false;
    bool mbIntroShown = false;
    bool mbPointPlaced = false;
    bool mbPointOnAPTrack = false;
    bool mbTierReached = false;
    bool mbAreaJustCompleted = false;
    bool mbLeaving = false;
    bool mbInputMaskPushed = false;

    // Bar animations.
    uint16_t muiShownXP = 0;
    uint16_t muiShownAP = 0;
    uint16_t muiAnimatedXP = 0;
    uint16_t muiPendingXP = 0;
    int32_t miAPGain = 0;
    uint8_t mucShownLevel = 0;
    float mfXPTick = 0.0f;
    float mfAPTick = 0.0f;
    float mfXPWidth = 0.0f;
    float mfAPWidth = 0.0f;
    float mfFlashTime = 0.0f;
    bool mbXPAnimating = false;
    bool mbAPAnimating = false;
    bool mbLevelFlash = false;

    // Mission progression.
    float mfProgressionTime = 0.0f;
    bool mbResultShown = false;

    float mfPreviousX = 0.0f;
    float mfPreviousY = 0.0f;
};

BaseObject* GLInstanciateVigilanteControl(const BaseArgs* args, uint32_t* first, uint32_t* second);
