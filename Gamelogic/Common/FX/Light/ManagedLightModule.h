// The module form of a managed light: switches its light object on and off
// with a timed fade of the shadow strength. Lights carrying it belong to the
// managed-light group, which light managers switch as a whole. The light's
// intensity is left alone.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/LightInfo.h"
#include "Gamelogic/Common/Base/BaseModule.h"

struct BaseArgs;

class ManagedLightModule : public BaseModule {
public:
    // Type of the parameter block that configures the module.
    static constexpr uint32_t kBlockType = 0x5A6010CE;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgReset = 0xA7C97DFD;
    static constexpr uint32_t kMsgReadArgs = 18;
    // Message result: handled and offered to the next module as well.
    static constexpr uint32_t kResultPassOn = 2;

    ManagedLightModule();

    void SetArgs(const BaseArgs* args) { mpArgs = args; }
    const BaseArgs* GetArgs() const { return mpArgs; }

    // Captures the full shadow record and resets.
    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    // Writes the full shadow record back, leaves the fade and switches the
    // object off.
    void Reset();

    uint32_t GetFadeState() const { return GetCurrentState(0); }

private:
    enum State_e : uint32_t { STATE_FULL = 0, STATE_FADE_IN = 1, STATE_FADE_OUT = 2, STATE_COUNT = 3 };

    void StartFade(const void* data, bool in);
    void UpdateFadeIn(float dt);
    void UpdateFadeOut(float dt);
    // Writes the strength with the full record's other values; the shadow
    // map is cast only when castMap is set.
    void WriteShadow(float strength, bool castMap) const;

    const BaseArgs* mpArgs = nullptr;
    ShadowMapCast mFull;
    ShadowMapCast mCurrent;
    float mfElapsed = 0.0f;
    float mfDuration = 0.0f;
};
