// The settings menu of the lower screen: two entries, each opening a
// settings screen, a highlight moved under the selected entry with a copy of
// its text, and the save of the settings when the menu is left by back
// after any of them changed.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUDSettingsScreen.h"

class HUDSettingsMenu_Mid : public HUDSettingsScreen {
public:
    static constexpr uint32_t kEntryCount = 2;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;

    static constexpr uint32_t kLowerRootName = 0x5B41A17Fu;
    static constexpr uint32_t kHighlightName = 0x579944E1u;
    static constexpr uint32_t kEntryNames[kEntryCount] = {0x38A78557u, 0x094F9FCAu};
    // Touch buttons lent the entry windows, and the two more the menu turns off.
    static constexpr uint32_t kEntryButtonNames[kEntryCount] = {0x7E919176u, 0x058F1395u};
    static constexpr uint32_t kExtraButtonNames[2] = {0xF3B21653u, 0x6C6895CDu};
    // The screens the entries open.
    static constexpr uint32_t kScreenNames[kEntryCount] = {0xF17E3E42u, 0x48F7064Fu};
    // Characters of an entry's text copied to the highlight.
    static constexpr uint32_t kTextUnits = 64;

    explicit HUDSettingsMenu_Mid(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void TriggerNextMenu(GameObjHandle next);
    bool IsSettingsChanged() const { return mbSettingsChanged; }
    const HUD& GetHighlight() const { return mHighlight; }

    // The selected entry, kept while a settings screen is open; none at
    // start-up and after the menu was left by back.
    static inline uint32_t smuiCurSelected = kNoSelection;

private:
    void BindWindows() override;
    void EnterIntro() override;
    void UpdateActive(float dt) override;
    bool OutroMayEnd() const override { return mbSaveDone; }
    void OnLeftByBack() override;
    // The highlight under the entry, with a copy of its text.
    void Highlight(uint32_t entry);
    bool IsSettingsScreen(GameObjHandle sender) const;

    HUD mHighlight;
    HUD maEntries[kEntryCount];
};

BaseObject* GLInstanciateHUDSettingsMenu_Mid(const BaseArgs* args, uint32_t* first, uint32_t* second);
