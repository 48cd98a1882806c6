// The combat gauge: a concurrent hero module that, while active, drives the
// regeneration speed of the hero's combat energy along a curve over the
// time it has been active, and falls back to waiting once the energy is
// spent.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Main/Math/Curve.h"

struct BaseArgs;
class VantorEnergy;

class VantorCombatGauge : public VantorBaseModule {
public:
    static constexpr uint32_t kModuleType = 32;
    enum States_e : uint32_t { STATE_NONE = 0, STATE_WAITING = 1, STATE_ACTIVE = 2, STATE_COUNT = 3 };

    // The gauge tuning block: f32 maximum gauge value, then the
    // regeneration-speed curve record.
    static constexpr uint32_t kParamsName = 0x83D062BF;
    static constexpr uint32_t kParamsMaxOffset = 12;
    static constexpr uint32_t kParamsCurveOffset = 16;
    static constexpr float kfDefaultMax = 100.0f;

    VantorCombatGauge();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t GetModuleType() const override { return kModuleType; }

    bool IsActive() const;
    bool IsFull() const;
    float GetActiveTime() const { return mfActiveTime; }

private:
    void EnterWaiting(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    // The key of a one-key curve record.
    CurveKey GetSingleKey() const;
    VantorEnergy* GetEnergy() const;

    const BaseArgs* mpParams = nullptr;
    Curve mSpeedCurve;
    float mfActiveTime = 0.0f;
};
