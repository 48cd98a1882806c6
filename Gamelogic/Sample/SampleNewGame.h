// The sample game's new game, standing where the save select hands an
// empty slot over: it keeps the slot the save select names, and when
// activated prepares a new game in that slot, starting at the level's
// section, then hands over to the main menu, whose first choice starts
// the story there.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SampleNewGame : public BaseLogic {
public:
    explicit SampleNewGame(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    void KeepSlot(const void* data);
    void Prepare();

    uint32_t muiSlot = 0;
};
