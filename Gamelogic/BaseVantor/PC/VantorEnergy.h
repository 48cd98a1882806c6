// The hero's energy: one amount kept between a minimum and a maximum and
// regenerated at a set speed per frame or per second. The combat gauge
// configures and reads it. A concurrent module that always runs.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Main/Util/SimpleBitSet.h"

class VantorEnergy : public VantorBaseModule {
public:
    enum VantorEnergy_e : uint32_t {
        VN_ENERGY_COMBAT = 0,
        VN_ENERGY_COUNT = 1,
    };

    static constexpr uint32_t kModuleType = 28;
    static constexpr uint32_t kMsgRespawn = 0xD7CB4675;
    static constexpr uint32_t kGroupMask = 0x8000;
    static constexpr float kDefaultMax = 100.0f;
    // Smaller moves of the amount count as none.
    static constexpr float kMoveEpsilon = 0.0001f;

    VantorEnergy();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t GetModuleType() const override { return kModuleType; }

    float GetEnergy(VantorEnergy_e kind) const;
    bool IsFull(VantorEnergy_e kind) const;
    void SetMaxEnergy(VantorEnergy_e kind, float value);
    void SetMinEnergy(VantorEnergy_e kind, float value);
    void SetRegenerationSpeed(VantorEnergy_e kind, float speed);
    void SetRegenerationDeltaType(VantorEnergy_e kind, DeltaTypes_e type);
    void ResetToMinEnergy(VantorEnergy_e kind);
    // Whether the amount was just reset to the minimum and has not moved.
    bool WasJustReset(VantorEnergy_e kind) const;

private:
    enum States_e : uint32_t { STATE_UPDATE = 0, STATE_COUNT = 1 };
    static constexpr uint32_t kBitJustReset = 0;

    struct Energy {
        float mfAmount = kDefaultMax;
        float mfMin = 0.0f;
        float mfMax = kDefaultMax;
        float mfRegenerationSpeed = 0.0f;
        uint8_t mucDeltaType = DELTA_STEP;
        SimpleBitSet<uint8_t, 1> mFlags;
    };

    void Update(float step);
    // The kind's record; kinds outside the table use the first.
    Energy& Get(VantorEnergy_e kind);
    const Energy& Get(VantorEnergy_e kind) const;

    Energy maEnergy[VN_ENERGY_COUNT];
};
