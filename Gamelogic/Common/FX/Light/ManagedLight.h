// The self-contained managed light: fades its intensity and shadow
// strength in on Activate and out on DeActivate, then restores its full
// state and switches its object off. It belongs to the managed-light group
// and may carry a halo companion.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/LightInfo.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/Light/LightHalo.h"

struct ManagedLightArgs : BaseArgs {
    // Field offsets from the record start.
    static constexpr uint32_t kHaloSourceAt = 12;
    static constexpr uint32_t kHaloOffsetAt = 16;
    static constexpr uint32_t kQueryHaloAt = 28;
    static constexpr uint32_t kQueryValueAt = 32;

    uint32_t muiHaloSource;
    float mafHaloOffset[3];
    uint32_t muiQueryHalo;
    float mfQueryValue;
};

class ManagedLight : public BaseLogic {
public:
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgReset = 0xA7C97DFD;
    static constexpr uint32_t kMsgReadArgs = 18;
    static constexpr uint32_t kSlotFade = 0;
    static constexpr uint32_t kSlotHalo = 1;

    explicit ManagedLight(const BaseArgs* args);

    // Registers the states, joins the managed-light group and makes the halo.
    void Construct();
    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    uint32_t GetFadeState() const { return GetCurrentState(kSlotFade); }

private:
    enum State_e : uint32_t {
        STATE_FULL = 0,
        STATE_FADE_IN = 1,
        STATE_FADE_OUT = 2,
        STATE_HALO_QUERY = 3,
        STATE_COUNT = 4,
    };

    void CaptureFull();
    void StartFadeIn(float time);
    void StartFadeOut(float time);
    void Reset();
    void UpdateFadeIn(float dt);
    void UpdateFadeOut(float dt);
    void UpdateVQuery(float dt);
    void WriteShadow(float strength, bool castMap) const;

    LightInfo mCurrentInfo;
    LightInfo mFullInfo;
    ShadowMapCast mFullShadow;
    ShadowMapCast mCurrentShadow;
    LightHalo mHalo;
    float mfElapsed = 0.0f;
    float mfDuration = 0.0f;
};

BaseObject* GLInstanciateManagedLight(const BaseArgs* args, uint32_t* first, uint32_t* second);
