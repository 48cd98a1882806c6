// Holds the timer whose expiry hides the checkpoint notice (entry 7 of the
// HUD manager's table); whoever shows the notice starts the timer.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDCheckpoint : public BaseHUDElement {
public:
    static constexpr uint32_t kNoticeEntry = 7;
    static constexpr float kNoticeSeconds = 1.5f;
    static constexpr unsigned int kNoTimer = 0xFFFFFFFFu;

    explicit HUDCheckpoint(const BaseArgs* args) : BaseHUDElement(args) {}
    ~HUDCheckpoint() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    unsigned int GetTimer() const { return muiTimer; }

private:
    unsigned int muiTimer = kNoTimer;
};

BaseObject* GLInstanciateHUDCheckpoint(const BaseArgs* args, uint32_t* first, uint32_t* second);
