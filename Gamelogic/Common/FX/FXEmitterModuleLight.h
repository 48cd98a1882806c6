// The light objects an effect emitter switches on and off with its
// emission periods. The list is emptied at every initialisation and
// nothing fills it, so no light is ever switched.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleLight : public FXEmitterModule {
public:
    // Posted to itself at initialisation: empties the list.
    static constexpr uint32_t kMsgLightPost = 0xB4CF623C;
    static constexpr uint32_t kMsgLightOn = 0x8CA7BC03;
    static constexpr uint32_t kMsgLightOff = 0xCD0A3F05;

    FXEmitterModuleLight();
    ~FXEmitterModuleLight() override;

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    void Start();
    void Stop();
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetLightCount() const { return muiLightCount; }

private:
    enum State_e : uint32_t { STATE_COUNT = 1 };

    void ReleaseLights();

    const BaseArgs* mpArgs = nullptr;
    GameObjHandle* mpLights = nullptr;
    uint32_t muiLightCount = 0;
};
