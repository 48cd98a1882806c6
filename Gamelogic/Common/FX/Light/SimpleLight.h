// A light switched or faded between off and its authored intensity.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SimpleLight : public BaseLogic {
public:
    // Payload: f32 fade time; fades to the full intensity.
    static constexpr uint32_t kMsgFadeIn = 0x3DE5E126;
    static constexpr uint32_t kActionOn = 0x42034173;
    static constexpr uint32_t kActionOff = 0x7B078A75;
    // {f32 target, f32 time}.
    static constexpr uint32_t kActionFadeTo = 0xB2CBA413;
    // {u32 light name, f32 time}: this light out, the named one in.
    static constexpr uint32_t kActionCrossFade = 0x7F0FA1A3;

    explicit SimpleLight(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    float GetFullIntensity() const { return mfFullIntensity; }

private:
    enum State_e : uint32_t { STATE_IDLE = 0, STATE_TRANSITION = 1, STATE_COUNT = 2 };

    void SwitchOn();
    void SwitchOff();
    void FadeTo(float target, float time);
    void UpdateTransition(float dt);

    float mfFullIntensity = 0.0f;
    // Intensity units per second.
    float mfRate = 0.0f;
    float mfTarget = 0.0f;
    float mfDuration = 0.0f;
};

BaseObject* GLInstanciateSimpleLight(const BaseArgs* args, uint32_t* first, uint32_t* second);
