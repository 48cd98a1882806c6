// A dialog offering three choices under a question, as the two-way choice:
// the vertical axis steps through the entries, back answers the cancel
// answer unless cancelling is off, and a touch takes an entry that is not
// already selected. Its creator binds the windows and fills the fields.
#pragma once

#include <cstdint>
#include <memory>

#include "Gamelogic/Common/HUD/BaseWindowComponent.h"

class ThreeChoiceWindowComponent : public BaseWindowComponent {
public:
    static constexpr uint32_t kQuestionWindowName = 0x71E0BDD1u;
    static constexpr uint32_t kTextUnits = 2048;
    static constexpr uint32_t kChoices = 3;
    static constexpr uint8_t kNoCancel = 3;
    static constexpr uint32_t kSelectFlag = 6;
    static constexpr uint32_t kBackFlag = 21;

    ThreeChoiceWindowComponent() = default;
    ~ThreeChoiceWindowComponent() override = default;

    void SetFormattedText(StringHandle question, ...);
    void SetSelectedChoice(uint8_t choice);

    void NotifyActive(bool active) override;
    void NotifyVisible(bool shown) override;
    bool Update(float dt) override;
    void SendResult(unsigned int id, GameObjHandle requester) override;

    bool IsAvailable(uint8_t entry) const;

    HUD maChoiceWindows[kChoices];
    StringHandle mhQuestion = kNoString;
    StringHandle mahChoices[kChoices] = {kNoString, kNoString, kNoString};
    uint8_t mucSelected = 0;
    uint8_t mucCancelAnswer = kNoCancel;

private:
    void ShowChoices();

    std::unique_ptr<char16_t[]> mpFormatted;
};
