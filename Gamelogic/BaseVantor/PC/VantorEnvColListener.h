// The hero's concurrent module that watches its contacts with the level
// geometry: damaging surfaces go to the damage-surface manager, and
// surfaces of the force-field kind to the environment force-field manager,
// which shows an impact effect where the hero touches them.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"

struct PSContactPoint_Info;

class VantorEnvColListener : public VantorBaseModule {
public:
    static constexpr uint32_t kModuleType = 38;
    // Collision flags of the material met.
    static constexpr uint32_t kuiDamageSurfaceFlag = 0x10000;
    static constexpr uint32_t kuiForceFieldFlag = 0x8000000;
    static constexpr uint16_t kuiForceFieldSurface = 15;
    // The kind of force-field hit the hero's contacts report.
    static constexpr uint8_t kuiHeroContactKind = 0;

    VantorEnvColListener();

    uint32_t GetModuleType() const override { return kModuleType; }
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;

    // The hero's physics-update hook: the first contact of an environment
    // manifold (a PSRedirector_Update_MsgData).
    void HandlePSRedirectorUpdate(void* data);
    void HandlePhysicPrimColEnv(const PSContactPoint_Info& contact);
};
