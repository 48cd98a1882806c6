// A light whose intensity fades up to a target over a duration.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

class SkyLight : public BaseLogic {
public:
    // {f32 target, f32 duration}.
    static constexpr uint32_t kActionFadeTo = 0x81043B49;

    explicit SkyLight(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;

private:
    enum State_e : uint32_t { STATE_FADE = 0, STATE_COUNT = 1 };

    void UpdateFade(float dt);

    float mfDuration = 0.0f;
    float mfElapsed = 0.0f;
    float mfTarget = 0.0f;
    float mfStart = 0.0f;
};

BaseObject* GLInstanciateSkyLight(const BaseArgs* args, uint32_t* first, uint32_t* second);
