// Lets web-grabbed things be thrown at a composite object: runs a throw-target
// module in layer 0 while enabled, by argument at activation or by actions,
// and fires action lists as it becomes a target and stops being one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebgrabThrowTargetModule.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectThrowTargetArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x43794A26;
};

} // namespace ParamDescBlocks

class CompositeObjectThrowTarget : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectThrowTargetArgs;

    static constexpr uint32_t kActionEnable = 0x62F6FE8D;
    static constexpr uint32_t kActionDisable = 0x6781B0F8;
    static constexpr uint32_t kTargetLayer = 0;

    // Argument fields.
    static constexpr size_t kArgOnList = 12;
    static constexpr size_t kArgOffList = 16;
    static constexpr size_t kArgEnableAtActivation = 20;

    explicit CompositeObjectThrowTarget(const Args* args);
    ~CompositeObjectThrowTarget() override = default;

    void OnModuleRegistered() override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Enable();
    void Disable();
    bool IsOn() const { return mbOn; }
    bool IsEnabled() const { return mbEnabled; }
    const WebgrabThrowTargetModule& GetTargetModule() const { return mTarget; }

private:
    void Fire(size_t list) const;

    const Args* mpArgs;
    WebgrabThrowTargetModule mTarget;
    bool mbOn = false;
    bool mbEnabled = false;
};

uint32_t CompositeObjectThrowTargetCreate(uint8_t* buffer, const BaseArgs* args);
