// A dialog offering two choices under a question: the pad's vertical axis
// moves between them, confirm takes the selected one, back answers the
// cancel answer (unless cancelling is off), and a touch takes a choice at
// once. A second choice left at the default string cannot be reached.
#pragma once

#include <cstdint>
#include <memory>

#include "Gamelogic/Common/HUD/BaseWindowComponent.h"

class ChoiceWindowComponent : public BaseWindowComponent {
public:
    static constexpr uint32_t kMainWindowName = 0x8DAAFCD2u;
    static constexpr uint32_t kChoice1WindowName = 0x52E9816Eu;
    static constexpr uint32_t kChoice2WindowName = 0x63019BF3u;
    static constexpr uint32_t kExtraWindowName = 0x87EB4745u;
    static constexpr uint32_t kQuestionWindowName = 0xA3194893u;
    // The default choice string; as the second choice it marks it unavailable.
    static constexpr uint32_t kDefaultChoiceName = 0xE9A474FAu;
    static constexpr uint32_t kTextUnits = 2048;
    static constexpr uint32_t kChoices = 2;
    static constexpr uint8_t kNoCancel = 2;
    static constexpr uint32_t kSelectFlag = 6;
    static constexpr uint32_t kBackFlag = 21;

    ChoiceWindowComponent() = default;
    ~ChoiceWindowComponent() override = default;

    void Initialize(bool ownedByCreator);
    void SetFormattedText(StringHandle question, ...);
    // None means the default string; the window shows it at once.
    void SetChoice1String(StringHandle text);
    void SetChoice2String(StringHandle text);
    void SetSelectedChoice(uint8_t choice);

    void NotifyActive(bool active) override;
    void NotifyVisible(bool shown) override;
    bool Update(float dt) override;
    void SendResult(unsigned int id, GameObjHandle requester) override;

    bool IsSecondAvailable() const { return mahChoices[1] != DefaultString(); }
    static StringHandle DefaultString();

    HUD maChoiceWindows[kChoices];
    StringHandle mhQuestion = kNoString;
    StringHandle mahChoices[kChoices] = {kNoString, kNoString};
    uint8_t mucSelected = 0;
    uint8_t mucCancelAnswer = 1;

private:
    void ShowChoices();

    std::unique_ptr<char16_t[]> mpFormatted;
};
