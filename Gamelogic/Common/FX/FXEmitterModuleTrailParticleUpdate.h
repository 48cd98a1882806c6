// Prepares the emissions of an effect emitter for motion trails drawn from
// a motion-trail resource. The per-particle update it posts itself carries
// no work yet, so its trail lists stay empty; whatever trails they list go
// with the module.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleTrailParticleUpdate : public FXEmitterModule {
public:
    static constexpr uint32_t kArgTrail = 12;
    static constexpr uint32_t kArgValue = 16;
    static constexpr uint32_t kArgTrailParams = 20;
    static constexpr uint32_t kMsgTrailUpdate = 0xA0284BAB;
    static constexpr uint32_t kEmissionFlagUserUpdate = 0x200;
    static constexpr uint32_t kListCount = 8;
    static constexpr uint32_t kNoTrail = 0xFFFFFFFFu;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    // One particle's trail: the motion-trail id first.
    struct TrailEntry {
        uint32_t muiTrail;
        uint32_t muiData;
    };
    struct TrailList {
        uint32_t muiCount = 0;
        TrailEntry* mpEntries = nullptr;
    };

    FXEmitterModuleTrailParticleUpdate();
    ~FXEmitterModuleTrailParticleUpdate() override;

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;

    const void* GetTrailParams() const { return mpTrailParams; }
    float GetValue() const { return mfValue; }
    ResourceHandle GetTrail() const { return mhTrail; }

private:
    enum State_e : uint32_t { STATE_COUNT = 1 };
    static constexpr unsigned short kListTag = 1;

    const void* mpTrailParams = nullptr;
    TrailList maLists[kListCount];
    float mfValue = 0.0f;
    ResourceHandle mhTrail = kNoResourceHandle;
};
