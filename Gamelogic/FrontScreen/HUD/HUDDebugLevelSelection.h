// The development screen that starts any level section: categories of
// levels from a parameter block, six rows at a time with scroll arrows, a
// touch list over the rows, and a confirm that loads the chosen section
// and checkpoint half a second later with fresh save data and automatic
// saving off. Its windows are shown and hidden directly.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/ListHUD.h"

class HUDDebugLevelSelection : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kRowCount = 6;
    static constexpr uint32_t kLastRow = kRowCount - 1;

    // Windows.
    static constexpr uint32_t kPanelName = 0x665CE3E0u;
    static constexpr uint32_t kPictureName = 0x21B41D05u;
    static constexpr uint32_t kCategoryNameName = 0x41756C96u;
    static constexpr uint32_t kDecorationNames[2] = {0x159B0E76u, 0x53E59D15u};
    static constexpr uint32_t kUnusedWindowName = 0x0CB919B8u;
    static constexpr uint32_t kCursorName = 0xBBCE1E25u;
    static constexpr uint32_t kRowNames[kRowCount] = {0xDCFAEEA1u, 0xF6BF4B4Du, 0xFC821D4Cu,
                                                      0xDD710E67u, 0xD785FBF3u, 0xE6D27197u};
    static constexpr uint32_t kArrowUpName = 0xE54317D5u;
    static constexpr uint32_t kArrowDownName = 0x11D96F6Du;

    static constexpr uint32_t kLevelListBlock = 0x4B792E94u;
    static constexpr uint32_t kMsgLoadLevel = 0xBC5B4BD1u;
    static constexpr float kConfirmDelay = 0.5f;
    static constexpr unsigned int kConfirmTimerId = 1;
    // The checkpoint whose game starts with another dungeon in progress.
    static constexpr uint32_t kSpecialDungeonCheckpoint = 135;
    static constexpr uint32_t kSpecialDungeon = 68;
    static constexpr uint32_t kDebugDungeon = 1;

    // One level of a category.
    struct LevelEntry : BaseArgs {
        uint32_t muiSection;
        uint32_t muiCheckpoint;
        uint32_t muiName;
    };
    struct Category : BaseArgs {
        uint32_t muiPicture;
        GLArgBlockArray<LevelEntry> maLevels;
        uint32_t muiName;
        uint32_t muiDisabled; // non-zero: skipped
    };
    struct LevelList : BaseArgs {
        GLArgBlockArray<Category> maCategories;
    };

    explicit HUDDebugLevelSelection(const BaseArgs* args);
    ~HUDDebugLevelSelection() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetCategory() const { return muiCategory; }
    uint32_t GetSelectedLevel() const { return muiSelectedLevel; }
    uint32_t GetHighlightedRow() const { return muiHighlightedRow; }
    uint32_t GetFirstShown() const { return muiFirstShown; }
    const HUD& GetRow(uint32_t row) const { return maRows[row]; }
    const ListHUD& GetTouchList() const { return mTouchList; }

private:
    static constexpr uint32_t kArgWordCount = 6;

    const Category* GetCategoryEntry(uint32_t index) const;
    uint32_t CategoryCount() const;
    uint32_t LevelCount() const;
    const LevelEntry* GetLevel(uint32_t index) const;
    // The first enabled category from start on, forwards or backwards with
    // wrap-around; start itself when none is enabled.
    uint32_t FindEnabledCategory(uint32_t start, bool forwards) const;

    void PlaySound(uint32_t offset);
    void ShowCategoryName();
    void RefreshPicture();
    void ClearRows();
    void UpdateLevelsShown();
    void UpdateSelectedHud();
    void HandleMoveHighlight(int step);
    void Scroll(int rows);
    void SwitchCategory(bool right);
    void StartConfirm();
    void LoadLevel();
    void RemoveInputMask();

    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    void UpdatePostLogicActive(float dt);

    GameObjHandle mhSelf = kNoGameObjHandle;
    HUD mPanel;
    HUD mPicture;
    HUD mCategoryName;
    HUD maDecorations[2];
    HUD mUnusedWindow;
    HUD mCursor;
    HUD maRows[kRowCount];
    HUD mArrowUp;
    HUD mArrowDown;
    uint32_t mauiArgWords[kArgWordCount] = {};
    const BaseArgs* mpMenuSounds = nullptr;
    const LevelList* mpLevelList = nullptr;
    uint32_t muiCategory = 0;
    uint32_t muiSelectedLevel = 0;
    uint32_t muiHighlightedRow = 0;
    uint32_t muiFirstShown = 0;
    uint32_t muiInputMaskKey;
    float mfRepeatTimer = 0.0f;
    unsigned int muiConfirmTimer;
    ListHUD mTouchList;
};

BaseObject* GLInstanciateHUDDebugLevelSelection(const BaseArgs* args, uint32_t* first, uint32_t* second);
