// Fires its action list when its squad loses its last member to a death.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class SquadDeathTrigger : public BaseLogic {
public:
    static constexpr size_t kArgSquad = 12;
    static constexpr size_t kArgActions = 16;

    explicit SquadDeathTrigger(const BaseArgs* args);
    ~SquadDeathTrigger() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    enum State_e : uint32_t {
        STATE_COUNT = 0,
    };

    GameObjHandle mhMyHandle = kNoGameObjHandle;
};

BaseObject* GLInstanciateSquadDeathTrigger(const BaseArgs* args, uint32_t* first, uint32_t* second);
