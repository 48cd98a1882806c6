// What a modal dialog on the lower screen shows and does: its windows and
// caption, how long its frame zooms, how dark the screen behind it gets,
// which game-state flags it holds while queued, and, every frame while it
// is open, the buttons and touch it reads until it says it is done. The
// window manager queues components by priority and runs the shown one.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;
class BaseWindowComponentObj;

// Payload of the result message a component sends its requester.
struct BaseWindowComponentResult {
    enum Kind_e : uint8_t {
        KIND_BASE = 0,
        KIND_TEXT = 1,
        KIND_YESNO = 2,
        KIND_CHOICE = 5,
    };
    uint32_t muiDialogId;
    uint8_t mucKind;
    uint8_t mucAnswer;
};

class BaseWindowComponent {
public:
    // Flags held while the dialog is queued or open.
    static constexpr uint8_t kFlagPause = 0x01;     // pause flag 9
    static constexpr uint8_t kFlagInputMask = 0x02; // input mask 16 at priority 14
    static constexpr uint8_t kFlagBusy = 0x04;      // busy flag 5
    static constexpr uint8_t kFlagBusy2 = 0x08;     // busy flag 11
    static constexpr uint8_t kFlagOwned = 0x10;     // the creator keeps and deletes the component
    static constexpr uint8_t kFlagDim = 0x20;       // the screen is dimmed behind the dialog
    // Input flags: the component reads the buttons.
    static constexpr uint32_t kInputButtons = 0x1;

    static constexpr uint8_t kDefaultPriority = 1;
    static constexpr float kDefaultInTime = 0.25f;
    static constexpr float kDefaultOutTime = 0.15f;
    static constexpr float kDefaultDimAlpha = 0.65f;
    static constexpr uint32_t kCaptionSlots = 6;
    static constexpr StringHandle kNoString = 0xFFFFFFFFu;

    static constexpr uint32_t kMsgResult = 0x0649D236u; // BaseWindowComponentResult

    // Menu sounds: the first block of this parameter-block resource, when
    // it has the block type; sound event names at these offsets.
    static constexpr uint32_t kMenuSoundsName = 0xDF6560A4u;
    static constexpr uint32_t kMenuSoundsType = 0xC02324E1u;
    static constexpr uint32_t kSoundNext = 12;
    static constexpr uint32_t kSoundPrevious = 16;
    static constexpr uint32_t kSoundBack = 20;
    static constexpr uint32_t kSoundConfirm = 24;
    static constexpr uint32_t kSoundTouchConfirm = 28;
    // The plain object that plays the sounds said to play on the sound object.
    static constexpr uint32_t kSoundObjectName = 0x5687404Bu;
    static constexpr uint32_t kSoundPriority = 255;

    // Text styles of a highlighted and a normal entry.
    static constexpr uint32_t kStyleHighlighted = 0x45A14053u;
    static constexpr uint32_t kStyleNormal = 0x2CA86B19u;

    // Logic inputs of the first player, read under the dialog input mask
    // (which the dialog applies with flag 0x02).
    static constexpr uint32_t kInputMask = 16;
    static constexpr uint32_t kInputTouch = 2;
    static constexpr uint32_t kInputTouchX = 3;
    static constexpr uint32_t kInputTouchY = 4;
    static constexpr uint32_t kInputMenuX = 10;
    static constexpr uint32_t kInputMenuY = 11;
    static constexpr uint32_t kInputMenuSelect = 14;
    static constexpr uint32_t kInputMenuBack = 15;

    BaseWindowComponent() = default;
    // A component its creator keeps may go while its dialog is still
    // queued: the dialog object then lets go of it and ends.
    virtual ~BaseWindowComponent();
    BaseWindowComponent(const BaseWindowComponent&) = delete;
    BaseWindowComponent& operator=(const BaseWindowComponent&) = delete;

    virtual void NotifyActive(bool active) = 0;
    virtual void NotifyVisible(bool shown);
    // True when the dialog is done.
    virtual bool Update(float dt) = 0;
    virtual void SendResult(unsigned int id, GameObjHandle requester);
    virtual void HandleWindowResult(BaseWindowComponentResult*) {}

    void Initialize(bool ownedByCreator, bool showSecondWindow);

    // The menu-sounds block, or null without the resource or with a block
    // of another type.
    static const BaseArgs* FindMenuSounds();

    // The caption shown now, or none.
    StringHandle GetCaption() const
    {
        return muiCaptionIndex < kCaptionSlots ? mahCaptions[muiCaptionIndex] : kNoString;
    }

    uint8_t mucPriority = kDefaultPriority;
    uint32_t muiInputFlags = kInputButtons;
    // Seconds open before the component runs; below 0 it never runs.
    float mfLoopDelay = 0.0f;
    float mfInTime = kDefaultInTime;
    float mfOutTime = kDefaultOutTime;
    float mfDimAlpha = kDefaultDimAlpha;
    uint8_t mucFlags = 0;
    StringHandle mahCaptions[kCaptionSlots] = {kNoString, kNoString, kNoString, kNoString, kNoString, kNoString};
    uint32_t muiCaptionCount = 1;
    uint32_t muiCaptionIndex = 0;
    HUD mMainWindow;
    const BaseArgs* mpMenuSounds = nullptr;
    HUD mExtraWindow1;
    HUD mExtraWindow2;
    bool mbShowSecondWindow = false;

private:
    friend class BaseWindowComponentObj;
    // The dialog object running this component, while it holds it.
    BaseWindowComponentObj* mpHolder = nullptr;

protected:
    // The result record of this component's kind and answer to the requester.
    static void Answer(unsigned int id, GameObjHandle requester, uint8_t kind, uint8_t answer);
    // Plays a sound of the menu-sounds block on the running object, or on
    // the sound object; nothing without a block.
    void PlaySound(uint32_t offset, bool onSoundObject) const;
    bool ReadsButtons() const { return (muiInputFlags & kInputButtons) != 0; }
    static bool IsDown(uint32_t input);
    // The axis value, clamped to -1..1.
    static float Axis(uint32_t input);
    // The window under a new touch, or none.
    static HUDWndHandle TouchedWindow();
    // Whether the touched window is the window or lies inside it.
    static bool Touches(HUDWndHandle hit, const HUD& window);
    static ResourceHandle FindStyle(uint32_t name);
    // The highlighted or the normal text style on an entry.
    static void Highlight(HUD& window, bool highlighted);
    // The string formatted with the arguments into a buffer of that many
    // characters; null without the string family.
    static std::unique_ptr<char16_t[]> Format(uint32_t units, StringHandle text, va_list args);
    // Shows the formatted text if there is one, else the string.
    static void ShowText(HUD& window, const char16_t* formatted, StringHandle text);
    // Binds a window and hangs it under the lower screen's root, hidden.
    static void BindLowerHidden(HUD& window, uint32_t name);
};
