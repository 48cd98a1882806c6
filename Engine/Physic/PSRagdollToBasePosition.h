// Ragdoll-to-base-position module: stores its record for game code; its
// pre phase and action do nothing.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSModule.h"

// Game code passes this record as untyped memory, so its layout is fixed: four 4-byte fields make
// 16 bytes, and the assert below stops the build if that changes.
struct PSRagdollToBasePositionParams {
    static constexpr uint32_t kTag = 0x4E3F0013;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSRagdollToBasePositionParams);
    int32_t index = -1;
    float factor = 0.5f;
};
static_assert(sizeof(PSRagdollToBasePositionParams) == 16);

class PSRagdollToBasePosition : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;

    PSRagdollToBasePosition() : PSModule(PSMODULE_RAGDOLL_TO_BASE_POSITION, kCreationMask) {}
    void SetParams(const void* params) override
    {
        // Defaults come first, so a null params gives index -1 and factor 0.5 instead of keeping
        // the values of an earlier call.
        mParams = PSRagdollToBasePositionParams();
        if (params != nullptr)
            ReadRecord(params, mParams);
    }
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActivePre; }

private:
    PSRagdollToBasePositionParams mParams;
};
