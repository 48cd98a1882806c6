// The combined settings of the lower screen: camera inversion on each axis,
// the subtitles and the pass-by message box, four rows that show their own
// values. The selected row is coloured; select or a touch toggles a row.
// The screen saves the settings itself when it is left by back after a
// change.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDSettingsScreen.h"
#include "Gamelogic/Common/HUD/YesNoWindowComponent.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Math/RGBA.h"

enum HUDSettings3DS_Items_e : uint32_t {
    HUDSETTINGS3DS_CAMERA_X = 0,
    HUDSETTINGS3DS_CAMERA_Y = 1,
    HUDSETTINGS3DS_SUBTITLES = 2,
    HUDSETTINGS3DS_STREETPASS = 3,
    HUDSETTINGS3DS_COUNT = 4,
};

class HUDSettings3DS : public HUDSettingsScreen {
public:
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    static constexpr uint32_t kLowerRootName = 0x09B36307u;
    static constexpr uint32_t kUpperRootName = 0xD3252963u;
    static constexpr uint32_t kRowNames[HUDSETTINGS3DS_COUNT] = {0x3910CE5Cu, 0xE48617D9u, 0x30AD7CD8u, 0x315F39A3u};
    static constexpr uint32_t kButtonNames[HUDSETTINGS3DS_COUNT] = {0x7230FE42u, 0xEDEA7DDCu, 0x300A6564u, 0x5CA52F9Eu};
    static constexpr uint32_t kRowOnTexture = 0xDF4DD704u;
    static constexpr uint32_t kRowOffTexture = 0x97F34C87u;
    static inline const RGBA kSelectedColour{255, 0, 0, 255};
    // Touch actions.
    static constexpr uint32_t kActionCameraX = 0xDF0A5A2Bu;
    static constexpr uint32_t kActionCameraY = 0xA80D6ABDu;
    static constexpr uint32_t kActionSubtitles = 0x13B01BE9u;
    static constexpr uint32_t kActionStreetPass = 0x887E5C33u;

    explicit HUDSettings3DS(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The row shows the value on or off.
    void SetSelected(HUDSettings3DS_Items_e item, bool on);
    void HandleStreetPass();
    bool IsSettingsChanged() const { return mbSettingsChanged; }
    bool IsCreateBox() const { return mbCreateBox; }
    const YesNoWindowComponent& GetDialog() const { return mDialog; }

    // The current row, kept while another screen is open; none at start-up
    // and after the screen was left by back.
    static inline uint32_t smuiCurSelected = kNoSelection;

private:
    void BindWindows() override;
    void EnterIntro() override;
    void EnterActive() override;
    void UpdateActive(float dt) override;
    bool OutroMayEnd() const override { return mbSaveDone; }
    void OnLeftByBack() override;

    void ToggleCamera(HUDSettings3DS_Items_e item, bool& inverted);
    void SwitchSubtitles();
    // The row's switch, as select or its touch button turns it.
    void Toggle(uint32_t row);
    void SelectRow(uint32_t row);
    void Leave();

    YesNoWindowComponent mDialog;
    HUD maRows[HUDSETTINGS3DS_COUNT];
    // Row 0's colour as loaded, given back to a row that stops being selected.
    BXVector4 mRowColour{1.0f, 1.0f, 1.0f, 1.0f};
    bool mbCreateBox = false;
};

BaseObject* GLInstanciateHUDSettings3DS(const BaseArgs* args, uint32_t* first, uint32_t* second);
