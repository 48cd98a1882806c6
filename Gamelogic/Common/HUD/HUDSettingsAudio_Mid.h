// The audio settings of the lower screen: the music, effects and voice
// volumes, each shown as a bar with a decrease and an increase arrow, and
// the subtitles switch, laid out as a grid of four rows and two columns.
// Holding select on an arrow steps its volume every 0.2 s. The effects
// volume keeps five stored levels, shown evenly spaced.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDSettingsScreen.h"

class HUDSettingsAudio_Mid : public HUDSettingsScreen {
public:
    enum Row_e : uint32_t {
        ROW_MUSIC = 0,
        ROW_EFFECTS = 1,
        ROW_VOICE = 2,
        ROW_SUBTITLES = 3,
        ROW_COUNT = 4,
    };
    static constexpr uint32_t kColumnCount = 2;
    static constexpr uint32_t kBarCount = 3;
    // The icon's full width is kept after the bars'.
    static constexpr uint32_t kWidthCount = kBarCount + 1;
    static constexpr uint32_t kButtonCount = 11;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    // Argument record: action lists fired as the row becomes or stops being the current one.
    static constexpr uint32_t kArgMusicEnter = 12;
    static constexpr uint32_t kArgMusicLeave = 16;
    static constexpr uint32_t kArgVoiceEnter = 20;
    static constexpr uint32_t kArgVoiceLeave = 24;

    static constexpr uint32_t kLowerRootName = 0xC0340F83u;
    static constexpr uint32_t kCursorName = 0x78F0CCBAu;
    static constexpr uint32_t kCellNames[ROW_COUNT][kColumnCount] = {
        {0xF6F9FFF0u, 0xAF87BB00u}, {0x44696183u, 0x38338FFFu}, {0x0CDE2D64u, 0x42C83B38u}, {0x94FCE462u, 0x94FCE462u}};
    static constexpr uint32_t kLabelNames[ROW_COUNT] = {0x15BC62AFu, 0x574B876Au, 0x319E2571u, 0x701707D5u};
    static constexpr uint32_t kBarNames[kBarCount] = {0x715B9553u, 0xB956ED11u, 0x0AD13CC3u};
    static constexpr uint32_t kIconName = 0x426A36CAu;
    static constexpr uint32_t kLabelNormalTexture = 0xB2576934u;
    static constexpr uint32_t kLabelHighlightedTexture = 0x5A9F9CA3u;
    static constexpr uint32_t kIconOnTexture = 0xE20F8F4Bu;
    static constexpr uint32_t kIconOffTexture = 0x85A2FBC9u;
    // Touch buttons: the seven cells, then the four labels.
    static constexpr uint32_t kButtonNames[kButtonCount] = {0x79E8A1D6u, 0x61FB33BFu, 0xA82C4ACEu, 0x871F2CF3u,
                                                            0x3F0A42E9u, 0x820576E5u, 0x3AEA21F0u, 0x91FE618Au,
                                                            0xDA10FC1Bu, 0x0DC1460Fu, 0xA7D5613Bu};
    // Touch actions the screen accepts without doing anything.
    static constexpr uint32_t kIgnoredActions[4] = {0x06DC9D4Au, 0x13B01BE9u, 0x18028719u, 0x5AF562DCu};

    static constexpr float kVolumeStep = 0.25f;

    explicit HUDSettingsAudio_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void SetHighlight(unsigned int row, unsigned int column);
    void ResetHighlight();
    void SetBGMValue();
    void SetSFXValue();
    void SetVoiceValue();
    void HandleSFXVolume(bool up);
    void TriggerNextAudio(GameObjHandle next);

    // The effects volume as shown and stepped, from its stored level, and back.
    static float ShownSFXVolume(float stored);
    static float StoredSFXVolume(float shown);

    // The current cell, kept while another screen is open; none at start-up
    // and after the screen was left by back.
    static inline uint32_t smuiCurSelectedRow = kNoSelection;
    static inline uint32_t smuiCurSelectedCol = kNoSelection;

private:
    void BindWindows() override;
    void EnterIntro() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    void OnLeftByBack() override;

    void Step();
    // Music or voice volume one step up or down; the game manager is told.
    void StepVolume(float& volume, uint32_t message);
    void ShowVolume(uint32_t bar, float value);
    void ShowSubtitles();
    void Navigate();
    void SetLabel(uint32_t row, bool highlighted);
    void FireRowList(uint32_t row, bool enter) const;
    void FireList(uint32_t offset) const;
    HUD& ButtonWindow(uint32_t button);
    void TellReturnScreen();

    HUD mCursor;
    HUD maCells[ROW_COUNT][kColumnCount];
    HUD maLabels[ROW_COUNT];
    HUD maBars[kBarCount];
    HUD mIcon;
    float mafFullWidths[kWidthCount] = {};
    bool mbWaitNewPress = false;
};

BaseObject* GLInstanciateHUDSettingsAudio_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
