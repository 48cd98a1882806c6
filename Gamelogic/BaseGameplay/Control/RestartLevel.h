// Asks the player to confirm restarting the level; yes restarts it through
// the level's restart object, no gives control back to the menu.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Control/YesNoFlowCommand.h"

class RestartLevel : public YesNoFlowCommand {
public:
    // Question and title, and those of flow type 1.
    static constexpr uint32_t kText = 0x918093D2;
    static constexpr uint32_t kTitle = 0xBD16B71C;
    static constexpr uint32_t kAlternativeText = 0x5852333B;
    static constexpr uint32_t kAlternativeTitle = 0x0A11D1F2;
    static constexpr uint32_t kAlternativeFlowType = 1;
    // The plain object that restarts the level when activated.
    static constexpr uint32_t kRestartObject = 0xE8B6C39B;

    explicit RestartLevel(const BaseArgs* args);

protected:
    void Open() override;
    void Closed(bool yes) override;
};

BaseObject* GLInstanciateRestartLevel(const BaseArgs* args, uint32_t* first, uint32_t* second);
