// Switches its composite object off once it has faded out: after a delay
// from activation (or from its start action) it either stops or waits for
// the object's opacity to reach zero and then deactivates the owner. It
// never changes the opacity itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectFadeArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xB0065DC9;
};

} // namespace ParamDescBlocks

class CompositeObject;

class CompositeObjectFade : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectFadeArgs;

    enum State_e : uint32_t {
        STATE_FADE = 0,
        STATE_FADING_OUT = 1,
        STATE_COUNT = 2,
    };

    static constexpr uint32_t kActionStart = 0x1F6D15C7;
    // The mode that waits for the fade-out after the delay.
    static constexpr uint32_t kModeFadeOut = 1;
    // Opacity below which the object counts as faded out (bits 0x358637BD).
    static constexpr float kFadedOut = 1e-6f;

    // Argument fields.
    static constexpr size_t kArgStartAtActivation = 20;
    static constexpr size_t kArgDelay = 24;
    static constexpr size_t kArgMode = 32;

    explicit CompositeObjectFade(const Args* args);
    ~CompositeObjectFade() override = default;

    void OnModuleRegistered() override {}
    void Activate(LogicModuleEnabled_MsgData& data) override;
    uint32_t HandleAction(const ActionContext* context) override;

private:
    void EnterFade(uint32_t previous);
    void UpdateFade(float dt);
    void UpdateFadingOut(float dt);
    uint32_t Word(size_t offset) const;
    CompositeObject* Owner() const;

    const Args* mpArgs;
    float mfTimer = 0.0f;
    bool mbDone = false;
};

uint32_t CompositeObjectFadeCreate(uint8_t* buffer, const BaseArgs* args);
