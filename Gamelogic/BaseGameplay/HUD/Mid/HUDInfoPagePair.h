// A fixed pair of information pages, upper and lower, whose content is in
// the windows' own data.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/HUD/Mid/HUDInfoPage.h"

class HUDInfoPagePair : public HUDInfoPage {
protected:
    HUDInfoPagePair(const BaseArgs* args, uint32_t upper, uint32_t lower);

    bool Open(void* data) override;
    void OutroDone() override;
    void ExitOutro(uint32_t next) override;
};
