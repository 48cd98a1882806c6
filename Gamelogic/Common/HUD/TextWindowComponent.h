// A dialog that shows a text, with or without a confirm button. Without a
// button it never finishes (a message the game takes down itself, or one
// that stays for good).
#pragma once

#include <cstdint>
#include <memory>

#include "Gamelogic/Common/HUD/BaseWindowComponent.h"

enum TextWindowComponentType_e : uint8_t {
    TEXTWINDOWCOMPONENT_NOBUTTON = 0,
    TEXTWINDOWCOMPONENT_BUTTON = 1,
    TEXTWINDOWCOMPONENT_BUTTON2 = 2,
};

class TextWindowComponent : public BaseWindowComponent {
public:
    static constexpr uint32_t kTextWindowName = 0xCDD01E1Au;
    static constexpr uint32_t kIconWindowName = 0xC3A38DE5u;
    // Alternate text colour 0: RGBA 255, 174, 0, 255, red in the lowest byte.
    static constexpr uint32_t kAlternateColour = 0xFF00AEFFu;
    static constexpr uint32_t kAlternateColourSlot = 0;
    static constexpr uint32_t kTextUnits = 1024;
    // Button-helper entries of the two button kinds.
    static constexpr uint32_t kButtonFlag = 7;
    static constexpr uint32_t kButton2Flag = 12;
    static constexpr float kReverbVolume = 1.0f;
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;

    TextWindowComponent() = default;
    ~TextWindowComponent() override = default;

    void Initialize(bool ownedByCreator, TextWindowComponentType_e kind);
    // Formats the string with the arguments; shown instead of the text string.
    void SetFormattedText(StringHandle text, ...);

    void NotifyActive(bool active) override;
    void NotifyVisible(bool shown) override;
    bool Update(float dt) override;
    void SendResult(unsigned int id, GameObjHandle requester) override;

    StringHandle mhText = kNoString;
    uint32_t muiSound = kNoSound;
    TextWindowComponentType_e meKind = TEXTWINDOWCOMPONENT_NOBUTTON;
    bool mbConfirmed = false;

    const char16_t* GetFormattedText() const { return mpFormatted.get(); }

private:
    std::unique_ptr<char16_t[]> mpFormatted;
};
