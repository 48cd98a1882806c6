// The controls settings of the lower screen: camera inversion on each axis
// and the pass-by message box, created or deleted after a yes/no question.
// A cursor moves over a grid of three rows and two columns; select toggles
// the row's switch. The screen that opened it saves the settings.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDSettingsScreen.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"

class HUDSettingsControls_Mid : public HUDSettingsScreen {
public:
    enum Row_e : uint32_t {
        ROW_CAMERA_X = 0,
        ROW_CAMERA_Y = 1,
        ROW_STREETPASS = 2,
        ROW_COUNT = 3,
    };
    static constexpr uint32_t kColumnCount = 2;
    static constexpr uint32_t kButtonCount = 6;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    static constexpr uint32_t kLowerRootName = 0x610F07E1u;
    static constexpr uint32_t kUpperRootName = 0x0B95CDFBu;
    static constexpr uint32_t kCursorName = 0x2F412D1Eu;
    static constexpr uint32_t kTargetNames[ROW_COUNT] = {0xC0D309FEu, 0x2F81BF1Fu, 0x50C22BCFu};
    static constexpr uint32_t kLabelNames[ROW_COUNT] = {0x9446A6E7u, 0x3231AD53u, 0xF377493Fu};
    static constexpr uint32_t kIconNames[ROW_COUNT] = {0x9BC536F1u, 0x4653EF74u, 0xCA23BADCu};
    // Touch buttons, row by row: over the cursor target, then over the label.
    static constexpr uint32_t kButtonNames[kButtonCount] = {0x14219A96u, 0x212A1465u, 0x8BFB1908u,
                                                            0xA00F7142u, 0xBD043C45u, 0x1DBC508Du};
    static constexpr uint32_t kLabelNormalTexture = 0xB2576934u;
    static constexpr uint32_t kLabelHighlightedTexture = 0x5A9F9CA3u;
    static constexpr uint32_t kIconOnTexture = 0xE20F8F4Bu;
    static constexpr uint32_t kIconOffTexture = 0x85A2FBC9u;
    // Touch actions accepted without doing anything.
    static constexpr uint32_t kActionCameraY = 0xA80D6ABDu;
    static constexpr uint32_t kActionCameraX = 0xDF0A5A2Bu;

    explicit HUDSettingsControls_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Activate();
    void TriggerNextControls(GameObjHandle next);
    bool IsCreateBox() const { return mbCreateBox; }
    const YesNoWindowComponent& GetDialog() const { return mDialog; }

    // The current cell, kept while another screen is open; none at start-up
    // and after the screen was left by back.
    static inline uint32_t smuiCurSelectedRow = kNoSelection;
    static inline uint32_t smuiCurSelectedCol = kNoSelection;

private:
    void BindWindows() override;
    void EnterIntro() override;
    void UpdateActive(float dt) override;
    void OnLeftByBack() override;

    void Toggle();
    void Navigate();
    // The cursor to the cell; the labels follow a row change.
    void MoveTo(uint32_t row, uint32_t column);
    void SetLabel(uint32_t row, bool highlighted);
    void ShowIcon(uint32_t row, bool on);

    HUD mCursor;
    HUD maTargets[ROW_COUNT];
    HUD maLabels[ROW_COUNT];
    HUD maIcons[ROW_COUNT];
    bool mbCreateBox = false;
    YesNoWindowComponent mDialog;
};

BaseObject* GLInstanciateHUDSettingsControls_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
