// Asks the player to confirm leaving for the front screen; yes saves first
// when automatic saving is on and leaves once the save has reported back,
// no gives control back to the menu.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/Control/YesNoFlowCommand.h"

class ReturnToFrontScreen : public YesNoFlowCommand {
public:
    static constexpr uint32_t kText = 0xC38A1AEE;
    static constexpr uint32_t kTitle = 0x7F0C2893;

    explicit ReturnToFrontScreen(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

protected:
    void Open() override;
    void Closed(bool yes) override;

private:
    void Leave();

    // Only the save this command asked for sends it on its way.
    bool mbWaitingForSave = false;
};

BaseObject* GLInstanciateReturnToFrontScreen(const BaseArgs* args, uint32_t* first, uint32_t* second);
