// What both upgrade shops share: two upgrade types shown as tabs, a 3 x 3
// grid of upgrade cells per type with level pips, a detail panel for the
// selected cell with its picture loaded on demand, buying with the select
// input or a second tap, and the hand-off to and from the upgrade menu.
// The shops say what the upgrades cost and where their lists are.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/TextWindowComponent.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct BaseArgs;

class HUD_Mid_UpgradeBase : public BaseLogic {
public:
    enum State_e : uint32_t {
        STATE_INTRO = 0,
        STATE_ACTIVE = 1,
        STATE_OUTRO = 2,
        STATE_COUNT = 3,
    };

    static constexpr uint32_t kTypeCount = 2;
    static constexpr uint32_t kColumns = 3;
    static constexpr uint32_t kRows = 3;
    static constexpr uint32_t kCellCount = kColumns * kRows;
    static constexpr uint32_t kMaxLevels = 3;
    static constexpr uint32_t kNoSelection = 0xFFFFFFFFu;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    struct MidUpgradeLevel {
        uint32_t upgradeId = 0;
        StringHandle name = kNoName;
        StringHandle description = kNoName;
        ResourceHandle picture = kNoResourceHandle;
        bool blocked = false;
        uint32_t cost = 0;
    };
    struct MidUpgrade {
        uint32_t level = 0;
        uint32_t levelCount = 0;
        ResourceHandle icon = kNoResourceHandle;
        MidUpgradeLevel levels[kMaxLevels];

        bool AllBought() const { return level >= levelCount; }
        // The level that can be bought now is blocked.
        bool CurrentBlocked() const { return !AllBought() && levels[level].blocked; }
        bool CanBuy() const { return !AllBought() && !levels[level].blocked; }
    };
    struct MidUpgradeList {
        uint32_t count = 0;
        MidUpgrade upgrades[kCellCount];
    };
    // The seven windows of one cell.
    enum CellWindow_e : uint32_t {
        CELL_COST_TAG = 0,
        CELL_COST_TEXT = 1,
        CELL_ICON = 2,
        CELL_FRAME = 3,
        CELL_PIP_1 = 4,
        CELL_WINDOW_COUNT = CELL_PIP_1 + kMaxLevels,
    };
    struct MidUpgradeHUD {
        HUD windows[CELL_WINDOW_COUNT];
    };

    // Windows of the grid; cell k shows column k / 3 and row k % 3.
    static constexpr uint32_t kCellWindowNames[kCellCount][CELL_WINDOW_COUNT] = {
        {0xF53CDFCCu, 0x8FF1AC27u, 0x73311B1Du, 0xC3C39BC6u, 0x695E827Eu, 0xD494EEB0u, 0x09023735u},
        {0x6AE65C52u, 0x0ED4C900u, 0x9C63ADFCu, 0x1E554243u, 0x0C39B938u, 0xB1F3D5F6u, 0x6C650C73u},
        {0x11F8DEB1u, 0x56CA6028u, 0x76E5709Eu, 0xA39F2E8Du, 0xA390F4F2u, 0x1E5A983Cu, 0xC3CC41B9u},
        {0x6E4F3518u, 0x68EC0AB0u, 0x1656205Bu, 0x7A38402Eu, 0x7E76E6BEu, 0xC3BC8A70u, 0x1E2A53F5u},
        {0xF195B686u, 0xE9C96F97u, 0xF90496BAu, 0xA7AE99ABu, 0x1B11DDF8u, 0xA6DBB136u, 0x7B4D68B3u},
        {0x8A8B3465u, 0xB1D7C6BFu, 0x13824BD8u, 0x1A64F565u, 0xB4B89032u, 0x0972FCFCu, 0xD4E42579u},
        {0x18AA0C25u, 0x9ABBE748u, 0xB9FF6D91u, 0x6B452A57u, 0x470E4BFEu, 0xFAC42730u, 0x2752FEB5u},
        {0x87708FBBu, 0x1B9E826Fu, 0x56ADDB70u, 0xB6D3F3D2u, 0x226970B8u, 0x9FA31C76u, 0x4235C5F3u},
        {0xFC6E0D58u, 0x43802B47u, 0xBC2B0612u, 0x0B199F1Cu, 0x8DC03D72u, 0x300A51BCu, 0xED9C8839u},
    };
    static constexpr uint32_t kTabNames[kTypeCount] = {0x1C4F66D8u, 0xC1D9BF5Du};
    static constexpr uint32_t kCellAreaNames[kCellCount] = {0x4B7432E7u, 0xD67BD391u, 0xAA1AF64Au,
                                                            0xE51CA376u, 0x78134200u, 0x047267DBu,
                                                            0xCCD41784u, 0x51DBF6F2u, 0x2DBAD329u};
    static constexpr uint32_t kTabAreaNames[kTypeCount] = {0x6DE9E3D8u, 0xF0E602AEu};
    static constexpr uint32_t kRootName = 0x13A80504u;
    static constexpr uint32_t kLowerName = 0x83F2A5CAu;
    static constexpr uint32_t kNameTextName = 0xE473422Au;
    static constexpr uint32_t kDescriptionName = 0x0B5598EBu;
    static constexpr uint32_t kPictureName = 0x15601449u;
    static constexpr uint32_t kDetailFrameName = 0xB7AB70C0u;
    static constexpr uint32_t kTypeHeaderName = 0x05152288u;
    static constexpr uint32_t kTypeTitleName = 0xFC637888u;
    static constexpr uint32_t kSecondDetailFrameName = 0x83663A0Au;
    static constexpr uint32_t kFundsName = 0xC3D6C46Fu;
    static constexpr uint32_t kLoadingString = 0x9F46C273u;
    static constexpr uint32_t kTypeTitleFormat = 0xD026EF16u;
    static constexpr uint32_t kFundsFormat = 0xF7DAD9DEu;
    static constexpr uint32_t kCostFormat = 0x3BB25292u;
    static constexpr uint32_t kRefusalTitle = 0x353A0E70u;

    // Messages.
    static constexpr uint32_t kMsgIsUpgradeAvailable = 0xFFA3DD54u;
    static constexpr uint32_t kMsgHasUpgrade = 0xD3565E0Au; // out bool, as the menu and the phone ask
    static constexpr uint32_t kMsgRefreshButtons = 0x0649D236u;
    // Actions of the touch areas: {type} and {column, row}.
    static constexpr uint32_t kActionTab = 0xA7E7F027u;
    static constexpr uint32_t kActionCell = 0xD671CB3Bu;
    static constexpr uint32_t kActionCellNoBuy = 0xE58B32E9u;
    static constexpr uint32_t kActionArg0 = 12;
    static constexpr uint32_t kActionArg1 = 16;

    // The in-game menu-sound block and its event offsets.
    static constexpr uint32_t kSoundsName = 0xDF6560A4u;
    static constexpr uint32_t kSoundsType = 0xC02324E1u;
    static constexpr uint32_t kSoundMove = 12;
    static constexpr uint32_t kSoundBack = 20;
    static constexpr uint32_t kSoundBuy = 24;

    // Construction arguments both shops read.
    static constexpr uint32_t kArgPipEmpty = 12;
    static constexpr uint32_t kArgPipFilled = 16;
    static constexpr uint32_t kArgBlockedFrame = 20;
    static constexpr uint32_t kArgFrame = 24;
    static constexpr uint32_t kArgDetailFrame = 28;
    static constexpr uint32_t kArgTabSelected = 32;
    static constexpr uint32_t kArgTabUnselected = 36;
    // Element of an upgrade list and of its level list.
    static constexpr uint32_t kElementIcon = 12;
    static constexpr uint32_t kElementLevels = 16;
    static constexpr uint32_t kLevelName = 12;
    static constexpr uint32_t kLevelDescription = 16;
    static constexpr uint32_t kLevelPicture = 20;

    // Button-helper icons.
    static constexpr uint32_t kButtonBuy = 8;
    static constexpr uint32_t kButtonRefused = 12;
    static constexpr float kDescriptionLineHeight = 1.2f;
    static constexpr float kNormalLineHeight = 1.0f;

    explicit HUD_Mid_UpgradeBase(const BaseArgs* args);
    ~HUD_Mid_UpgradeBase() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void LoadUpgrades() {}
    virtual void Activate();
    virtual void SetUpgradeIcon(uint32_t column, uint32_t row);
    virtual void BuyUpgrade() {}
    virtual bool IsUpgradeAvailable() { return false; }

    void EnterIntro(uint32_t previous);
    void UpdateIntro(float dt);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void UpdateOutro(float dt);
    void ExitOutro(uint32_t next);

    const MidUpgradeList& GetList(uint32_t type) const { return maLists[type]; }
    uint32_t GetCurrentType() const { return muiCurrentType; }
    bool IsProgressChanged() const { return mbProgressChanged; }
    // The in-game menu-sound block, or null when missing or of another type.
    static const BaseArgs* FindInGameSounds();

    static inline uint32_t smuiCurTypeSelected = kNoSelection;
    static inline uint32_t smuiCurSelectedX = kNoSelection;
    static inline uint32_t smuiCurSelectedY = kNoSelection;
    static inline uint32_t smuiCurrentIndex = 0;

protected:
    static uint32_t IndexOf(uint32_t column, uint32_t row) { return column + kColumns * row; }
    // The selected cell's upgrade, or null when no cell is selected or it is
    // beyond the list.
    MidUpgrade* Selected();
    // Reads the upgrade list at the argument offset into the type's list:
    // at most nine upgrades, levels with the id (and the cost when given)
    // at these offsets, the bits of the manager's kind.
    void ReadList(uint32_t type, uint32_t argOffset, uint32_t kind, uint32_t idOffset, uint32_t costOffset);
    StringHandle ArgString(uint32_t offset) const;
    ResourceHandle ArgTexture(uint32_t offset) const;
    // The refusal dialog with that message, and the refused icon alone.
    void Refuse(uint32_t message);
    void SetFunds(uint32_t amount);
    // After a purchase: details, icon, pips and buttons again.
    void Bought();
    void UpdateUpgradeList();
    void UpdateButtonHelpers();
    void DisplayUpgradeDetails();

    MidUpgradeHUD maCells[kCellCount];
    HUD maTabs[kTypeCount];
    MidUpgradeList maLists[kTypeCount];
    HUD mFunds;
    StringHandle mhTypeTitle = kNoName;
    StringHandle mahTypeNames[kTypeCount] = {kNoName, kNoName};
    ResourceHandle mahTypeHeaders[kTypeCount] = {kNoResourceHandle, kNoResourceHandle};
    bool mbProgressChanged = false;

private:
    void SetHighlight(uint32_t column, uint32_t row, bool noBuy);
    void SetTypeHighlight(uint32_t type);
    void SetSlide(bool fromRight, bool exit);
    void TriggerNextMenu(GameObjHandle target);
    void SetAreas(uint32_t message);
    void ShowPicture();
    void ReleasePicture();
    void Leave();

    AnimatedHUD mRoot;
    BXVector2 mvRootStart{0.0f, 0.0f};
    HUD mName;
    HUD mDescription;
    HUD mPicture;
    HUD mDetailFrame;
    HUD mTypeHeader;
    HUD mTypeTitle;
    HUD mSecondDetailFrame;
    uint32_t muiCurrentType = 0;
    ResourceHandle mhRequestedPicture = kNoResourceHandle;
    ResourceHandle mhShownPicture = kNoResourceHandle;
    StringHandle mhLoading = kNoName;
    ResourceHandle mhBlockedFrame = kNoResourceHandle;
    ResourceHandle mhFrame = kNoResourceHandle;
    ResourceHandle mhPipEmpty = kNoResourceHandle;
    ResourceHandle mhPipFilled = kNoResourceHandle;
    ResourceHandle mhTabSelected = kNoResourceHandle;
    ResourceHandle mhTabUnselected = kNoResourceHandle;
    ResourceHandle mhDetailFrame = kNoResourceHandle;
    BXVector4 mFrameColour;
    AnimatedHUD mLower;
    BXVector2 mvLowerStart{0.0f, 0.0f};
    GameObjHandle mhHandBack = kNoGameObjHandle;
    GameObjHandle mhOpener = kNoGameObjHandle;
    bool mbResetOnExit = false;
    bool mbSaveDone = true;
    const BaseArgs* mpSounds = nullptr;
    float mfRepeatTimer = 0.0f;
    TextWindowComponent mDialog;
};

BaseObject* GLInstanciateHUD_Mid_UpgradeBase(const BaseArgs* args, uint32_t* first, uint32_t* second);
