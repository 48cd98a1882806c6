// A dialog asking a yes/no question: the pad's horizontal axis moves
// between the answers, confirm takes the selected one, back answers no,
// and a touch on either answer takes it at once.
#pragma once

#include <cstdint>
#include <memory>

#include "Gamelogic/Common/HUD/BaseWindowComponent.h"

class YesNoWindowComponent : public BaseWindowComponent {
public:
    static constexpr uint32_t kMainWindowName = 0xA0F1B6EDu;
    static constexpr uint32_t kYesWindowName = 0xA4A45911u;
    static constexpr uint32_t kNoWindowName = 0x81E71E77u;
    static constexpr uint32_t kExtraWindowName = 0xB1F2751Cu;
    static constexpr uint32_t kQuestionWindowName = 0x34024423u;
    static constexpr uint32_t kTextUnits = 1024;
    static constexpr uint8_t kNo = 0;
    static constexpr uint8_t kYes = 1;
    // Button-helper entries shown while active.
    static constexpr uint32_t kSelectFlag = 6;
    static constexpr uint32_t kBackFlag = 21;

    YesNoWindowComponent() = default;
    ~YesNoWindowComponent() override = default;

    void Initialize(bool ownedByCreator);
    void SetFormattedText(StringHandle question, ...);
    void Select(uint8_t selection);

    void NotifyActive(bool active) override;
    void NotifyVisible(bool shown) override;
    bool Update(float dt) override;
    void SendResult(unsigned int id, GameObjHandle requester) override;

    HUD mYesWindow;
    HUD mNoWindow;
    StringHandle mhQuestion = kNoString;
    uint8_t mucSelection = kNo;

private:
    std::unique_ptr<char16_t[]> mpFormatted;
};
