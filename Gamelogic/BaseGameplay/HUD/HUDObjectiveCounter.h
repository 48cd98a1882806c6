// A HUD element showing an icon and a count such as "items found / total".
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/HUD/BaseHUDElement.h"

class HUDObjectiveCounter : public BaseHUDElement {
public:
    // Payload of the show and update messages.
    struct Counter_MsgData {
        ResourceHandle icon; // -1 keeps the current texture
        uint32_t first;
        uint32_t second;
    };

    static constexpr uint32_t kBaseWindowName = 0xBA67BB61u;
    static constexpr uint32_t kTextWindowName = 0x0D62739Du;
    static constexpr uint32_t kIconWindowName = 0xC5D4C2AAu;
    // Two arguments: the first and the second value.
    static constexpr uint32_t kCountFormat = 0xBA67BB61u;
    static constexpr unsigned int kGroupMask = 0x2000;

    static constexpr uint32_t kMsgActivate = 0x705598E1u; // Counter_MsgData
    static constexpr uint32_t kMsgUpdate = 0x1D8BF7F0u;   // Counter_MsgData
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310u;

    explicit HUDObjectiveCounter(const BaseArgs* args) : BaseHUDElement(args) {}

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetOutKind() const { return muiOutKind; }

private:
    void Show(const Counter_MsgData& counter);

    HUD mText;
    HUD mIcon;
};

BaseObject* GLInstanciateHUDObjectiveCounter(const BaseArgs* args, uint32_t* first, uint32_t* second);
