// Lets the hero interact with a composite object through an interactive
// object module run in layer 1; a hit by the hero delivered through an
// object of group 24 forces the interaction.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"

namespace ParamDescBlocks {

// The interactive object module's own arguments.
struct CompositeObjectInteractiveArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0x96962AB6;
};

} // namespace ParamDescBlocks

class CompositeObjectInteractive : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectInteractiveArgs;

    static constexpr uint32_t kMsgInitModule = 0x7B62AA13;
    // Group of the objects through which a hero's hit forces the interaction.
    static constexpr uint32_t kForcingSourceGroup = 24;
    static constexpr uint32_t kGroupCanBeHit = 0x20;
    static constexpr uint32_t kModuleLayer = 1;
    static constexpr uint32_t kLayerCount = 2;
    // Set: the object can be hit once active.
    static constexpr size_t kArgHittable = 104;

    explicit CompositeObjectInteractive(const Args* args);
    ~CompositeObjectInteractive() override = default;

    void OnModuleRegistered() override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    const InteractiveObjectModule& GetObjModule() const { return mModule; }

private:
    const Args* mpArgs;
    InteractiveObjectModule mModule;
};

uint32_t CompositeObjectInteractiveCreate(uint8_t* buffer, const BaseArgs* args);
