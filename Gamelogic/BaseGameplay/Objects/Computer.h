// A menu of up to twelve entries on the lower screen. The player moves a
// cursor over the entries with the menu inputs or by touching the entries'
// buttons; choosing an entry activates the object the entry names. Whoever
// opened the menu is told when it closes.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/MenuKit.h"

struct ActionContext;
struct BaseArgs;

// One menu entry; its button is given the entry's window to draw on.
struct ComputerEntry {
    HUD mWindow;
    GameObjHandle mhTarget = kNoGameObjHandle;
    GameObjHandle mhButton = kNoGameObjHandle;
    bool mbFlag = false;
    HUD mBadge;
    StringHandle mhText = 0xFFFFFFFFu;
};

class Computer : public BaseLogic, public MenuKit {
public:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    static constexpr uint32_t kMaxEntries = 12;
    static constexpr uint32_t kMaxExtraWindows = 3;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr StringHandle kNoString = 0xFFFFFFFFu;

    // Argument offsets, counted from the record's head.
    static constexpr uint32_t kArgRootWindow = 12;     // u32 window name hash
    static constexpr uint32_t kArgEntries = 16;        // block array of entry elements
    static constexpr uint32_t kArgButtonTemplate = 20; // u32 object name hash
    static constexpr uint32_t kArgExtraWindows = 24;   // array of u32 window name hashes
    static constexpr uint32_t kArgCursorWindow = 28;   // u32 window name hash
    static constexpr uint32_t kArgRowStep = 32;        // u32 entries per vertical step
    static constexpr uint32_t kArgOnOpenActions = 40;  // action list (phone)
    static constexpr uint32_t kArgOnCloseActions = 44; // action list (phone)
    // Fields of an entry element.
    static constexpr uint32_t kEntryWindow = 12;
    static constexpr uint32_t kEntryTarget = 16;
    static constexpr uint32_t kEntryBadge = 20;
    static constexpr uint32_t kEntryText = 24;
    static constexpr uint32_t kEntryAlternativeText = 28;

    static constexpr uint32_t kUpperWindowName = 0xBF954839u;
    static constexpr uint32_t kDescriptionName = 0x26BF507Bu;
    static constexpr uint32_t kFrameName = 0x3658F6E7u;

    // The sound block: a parameter block of that type, the move sound in
    // its first field and the choose sound in its fourth.
    static constexpr uint32_t kSoundBlockName = 0xDF6560A4u;
    static constexpr uint32_t kSoundBlockType = 0xC02324E1u;
    static constexpr uint32_t kSoundMove = 12;
    static constexpr uint32_t kSoundChoose = 24;
    static constexpr uint32_t kSoundKey = 255;

    static constexpr uint32_t kMsgActivate = 0x705598E1u;   // GameObjHandle of the requester, or none
    static constexpr uint32_t kMsgDeactivate = 0xF5A9CE6Cu; // ComputerEntry's window to a button
    static constexpr uint32_t kMsgExitMenu = 0x9B758EA4u;
    // To the requester when the menu closes.
    static constexpr uint32_t kMsgMenuClosed = 0xDF193FC3u;
    // To an entry's target: bool out, whether it has something new.
    static constexpr uint32_t kMsgHasNewContent = 0xD3565E0Au;
    // Actions from an entry's button.
    static constexpr uint32_t kActionHighlight = 0x080CBE1Au;
    static constexpr uint32_t kActionChoose = 0xF7386552u;

    // Button helper icons shown while open.
    static constexpr uint32_t kButtonIconMove = 6;
    static constexpr uint32_t kButtonIconSelect = 23;
    // The flow type whose entries use their alternative texts.
    static constexpr uint32_t kAlternativeFlowType = 1;

    explicit Computer(const BaseArgs* args);
    ~Computer() override;

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void EnterActive(uint32_t previous);
    virtual void UpdateActive(float dt);
    virtual void ExitActive(uint32_t next);

    uint32_t GetEntryCount() const { return muiEntryCount; }
    uint32_t GetCurrentIndex() const { return muiCurrentIndex; }
    const ComputerEntry& GetEntry(uint32_t index) const;
    GameObjHandle GetRequester() const { return mhRequester; }
    bool IsOpen() const { return GetCurrentState(0) == STATE_ACTIVE; }

protected:
    // Leaves the menu, tells the requester and hides the windows.
    void CloseComputer();
    void LeaveActive();
    GameObjHandle Self() const;
    uint32_t Send(GameObjHandle to, uint32_t id, void* data) const;
    void FireList(uint32_t offset) const;

private:
    void BindEntry(ComputerEntry& entry, const BaseArgs& element, GameObjHandle buttonTemplate);
    // The entry's element of the arguments, or null.
    const BaseArgs* EntryElement(uint32_t index) const;
    void RefreshTexts();
    // Moves the cursor to the current entry and shows its text.
    void ShowCurrent();
    void ShowText();
    void MoveTo(uint32_t index);
    void Choose(uint32_t index);
    void PlaySound(uint32_t field) const;
    // The index of the entry whose button sent, or the entry count.
    uint32_t EntryOfButton(GameObjHandle sender) const;

    const BaseArgs* mpSoundParams = nullptr;
    HUD mRoot;
    HUD mCursor;
    HUD mUpperWindow;
    HUD mDescription;
    HUD mFrame;
    float mfRepeatTimer = 0.0f;
    HUD maExtraWindows[kMaxExtraWindows];
    uint32_t muiExtraWindowCount = 0;
    ComputerEntry maEntries[kMaxEntries];
    uint32_t muiEntryCount = 0;
    GameObjHandle mhRequester = kNoGameObjHandle;
    uint32_t muiCurrentIndex = 0;
    bool mbStereoWasActive = true;
};

BaseObject* GLInstanciateComputer(const BaseArgs* args, uint32_t* first, uint32_t* second);
