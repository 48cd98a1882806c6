// Shows a text in a HUD window, for a time or until hidden, and fires a
// list when it is hidden. The text is a localised string or, when the
// string is not found, the record's own inline text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Hud/HUDWndHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class DebugGameText : public BaseLogic {
public:
    enum State_e : uint32_t { STATE_SHOWN = 0, STATE_COUNT = 1 };

    // Argument record.
    static constexpr size_t kDisplayTimeOffset = 12; // f32 seconds, 0 or less: until hidden
    static constexpr size_t kStringOffset = 16;      // u32 localised string name hash
    static constexpr size_t kInlineTextOffset = 20;  // u16 offset from here to a zero-terminated text
    static constexpr size_t kHiddenListOffset = 24;  // action list
    static constexpr size_t kWindowOffset = 28;      // u32 HUD window name hash (-1: the default window)
    static constexpr uint32_t kDefaultWindow = 0x1E0D80BD;

    static constexpr uint32_t kActionShow = 0x5D1D4B4B;
    static constexpr uint32_t kActionHide = 0x950CC8CC;
    static constexpr uint32_t kMsgHidden = 0x37C79084;
    static constexpr uint32_t kMsgSwitch = 0x5EB5BCB0; // {u8 on}
    static constexpr uint32_t kMsgCount = 0xDD57F5B5;  // {u32 n}: the inline text followed by "x" and n
    static constexpr uint32_t kTimerValue = 0xFEFEFEFE;
    static constexpr uint32_t kNoTimer = 0xFFFFFFFFu;
    // Longest text written to the window, its terminator included.
    static constexpr size_t kTextBufferSize = 256;

    explicit DebugGameText(const BaseArgs* args);
    ~DebugGameText() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // The inline text copied into out (kTextBufferSize characters), cut at
    // the record's end or the buffer's; empty without one.
    void GetInlineText(char* out) const;

private:
    void EnterShown(uint32_t previous);
    void Hide();
    void SwitchWindow(bool on) const;

    StringHandle muiText = 0;
    uint32_t muiTimer = kNoTimer;
    HUDWndHandle muiWindow = 0;
};

BaseObject* GLInstanciateDebugGameText(const BaseArgs* args, uint32_t* first, uint32_t* second);
