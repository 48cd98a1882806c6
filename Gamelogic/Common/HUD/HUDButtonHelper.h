// The button helper at the bottom of the lower screen: a line of short
// texts saying what the buttons do now, one per active button flag, an
// icon window behind each of the first touchable entries (with a touch
// button over most of them, so a tap acts like the button), and up to two
// titles. Three layers let a dialog or menu put its own buttons over the
// game's; the lowest layer with anything in it is the one shown.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Main/Util/BitSet.h"

struct BaseArgs;

enum HUDButtonHelperLayer_e : uint32_t {
    HUDBUTTONHELPERLAYER_0 = 0,
    HUDBUTTONHELPERLAYER_1 = 1,
    HUDBUTTONHELPERLAYER_2 = 2,
    HUDBUTTONHELPERLAYER_COUNT = 3,
};

// A button flag: 0 to 47 have an icon, 48 to 53 are text only.
using HUDButtonHelperFlag_e = uint32_t;

class HUDButtonHelper : public BaseHUDElement {
public:
    static constexpr uint32_t kFlagCount = 54;
    static constexpr uint32_t kFirstTextOnlyFlag = 48;
    // The flag whose entry hides the marker window.
    static constexpr uint32_t kFlagDefault = 0;
    static constexpr uint32_t kIconSlots = 4;
    static constexpr uint32_t kLineUnits = 1024;

    static constexpr uint32_t kWindowName = 0x95AD9B3Au;
    static constexpr uint32_t kMarkerName = 0xEDDCBA62u;
    static constexpr uint32_t kTextLineName = 0xB689EFE4u;
    static constexpr uint32_t kTitle1Name = 0xC75067EEu;
    static constexpr uint32_t kTitle2Name = 0x6B24F712u;
    static constexpr uint32_t kIconTemplateName = 0xE64B0CBEu;
    // The text line's string: one argument, the entries.
    static constexpr uint32_t kLineStringName = 0x546532E0u;

    static constexpr uint32_t kHUDEntry = 2;
    static constexpr uint32_t kHiddenInState = 0x200;
    static constexpr float kAutoHide = 0.25f;
    static constexpr unsigned int kGroupMask = 4;
    static constexpr uint32_t kLayerPriorities[HUDBUTTONHELPERLAYER_COUNT] = {2510, 2500, 1990};

    static constexpr uint32_t kMsgAdd = 0xDCDC2E9Fu;    // AddButton_MsgData
    static constexpr uint32_t kMsgClear = 0x9B68FBD9u;  // u32 layer (its first byte is read)
    static constexpr uint32_t kMsgTitles = 0x4A0DBD73u; // Titles_MsgData, or null
    static constexpr uint32_t kMsgInit = 0xF0E109C0u;
    static constexpr uint32_t kMsgRefreshA = 0x01CEDD04u;
    static constexpr uint32_t kMsgRefreshB = 0x7F48F927u;
    // To a touch button over an icon, with a pointer to the icon's HUD.
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6Cu;

    struct AddButton_MsgData {
        uint8_t mucFlag;
        uint8_t mucLayer;
    };
    struct Titles_MsgData {
        StringHandle mhTitle1;
        StringHandle mhTitle2;
        uint32_t muiUnused;
        uint8_t mucLayer;
    };

    // String name hashes per flag, and the touch-button template per flag
    // (0: none).
    static const uint32_t kuiBtnHelpstringsCRCs[kFlagCount];
    static uint32_t TouchTemplate(uint32_t flag);

    explicit HUDButtonHelper(const BaseArgs* args);

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static void AddButton(HUDButtonHelperFlag_e flag, HUDButtonHelperLayer_e layer);
    static void ClearButtons(HUDButtonHelperLayer_e layer);

    void UpdateVisibleLayer();
    void SetVisibleLayer(uint32_t layer);

    bool HasFlag(uint32_t layer, uint32_t flag) const
    {
        return layer < HUDBUTTONHELPERLAYER_COUNT && maFlags[layer].TestBit(flag);
    }
    const HUD& GetIcon(uint32_t slot) const { return maIcons[slot]; }
    GameObjHandle GetTouchButton(uint32_t slot) const { return mahTouchButtons[slot]; }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    bool LayerHasContent(uint32_t layer) const;
    void ClearIcons();
    void MakeIcon(uint32_t slot, uint32_t flag, const char16_t* entry, float& totalWidth);
    void ShowTitle(HUD& window, StringHandle title);

    HUD mMarker;
    HUD mTextLine;
    HUD mTitle1;
    HUD mTitle2;
    BitSet<kFlagCount> maFlags[HUDBUTTONHELPERLAYER_COUNT];
    uint32_t mauiLayerPriority[HUDBUTTONHELPERLAYER_COUNT] = {};
    StringHandle mahTitle1[HUDBUTTONHELPERLAYER_COUNT] = {};
    StringHandle mahTitle2[HUDBUTTONHELPERLAYER_COUNT] = {};
    HUD maIcons[kIconSlots];
    GameObjHandle mahTouchButtons[kIconSlots] = {kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
                                                 kNoGameObjHandle};
};

BaseObject* GLInstanciateHUDButtonHelper(const BaseArgs* args, uint32_t* first, uint32_t* second);
