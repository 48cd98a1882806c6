// Passes the engine's redirected object messages on to the cutscene
// players: every active plain object of the players' group.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class CutscenePlayerRedirector : public BaseLogic {
public:
    static constexpr uint32_t kMsgRedirected = 0xBB9510F7;
    // The group the cutscene players put themselves in.
    static constexpr uint32_t kPlayerGroup = 4;

    explicit CutscenePlayerRedirector(const BaseArgs* args);

    uint32_t HandleMessage(uint32_t id, void* data) override;
};

BaseObject* GLInstanciateCutscenePlayerRedirector(const BaseArgs* args, uint32_t* first, uint32_t* second);
