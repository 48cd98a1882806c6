// Owns a list of lights and switches the whole group on or off, optionally
// switching off every other managed light of the level.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct LightManagerNameArgs : BaseArgs {
    uint32_t muiName;
};

struct LightManagerArgs : BaseArgs {
    // Field offsets from the record start.
    static constexpr uint32_t kLightsAt = 12;
    static constexpr uint32_t kSwitchOnFadeAt = 16;
    static constexpr uint32_t kSwitchOffFadeAt = 20;

    GLArgBlockArray<LightManagerNameArgs> maLights;
    float mfSwitchOnFade;
    float mfSwitchOffFade;
};

class LightManager : public BaseLogic {
public:
    // Group-mask bits the manager adds to its own object.
    static constexpr uint32_t kGroupMask = 0x1002000;
    // Payload of the switch messages: byte, 1 for an instant switch.
    static constexpr uint32_t kMsgSwitchOn = 0x5F65138F;
    static constexpr uint32_t kMsgSwitchOnOthersOff = 0x87DA1BFF;
    static constexpr uint32_t kMsgSwitchOff = 0xE8909EE4;
    static constexpr uint32_t kMsgReadArgs = 18;
    // {u32 with fade, u32 others off}.
    static constexpr uint32_t kActionSwitchOn = 0x81BD744B;
    // {u32 with fade}.
    static constexpr uint32_t kActionSwitchOff = 0x68E7D5B5;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    explicit LightManager(const BaseArgs* args);
    ~LightManager() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    uint32_t GetLightCount() const { return muiLightCount; }
    GameObjHandle GetLight(uint32_t index) const;

private:
    void BuildTable();
    void FreeTable();
    void SwitchGroup(bool on, bool instant) const;
    void DeactivateOtherLights(bool instant) const;
    bool InTable(GameObjHandle light) const;

    GameObjHandle* mpLights = nullptr;
    uint32_t muiLightCount = 0;
};

BaseObject* GLInstanciateLightManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
