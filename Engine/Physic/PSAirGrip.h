// Air-grip module: stores its flags and factor for game code; its pre
// phase does nothing.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSModule.h"

struct PSAirGripParams {
    uint32_t tag = 0;
    uint32_t size = sizeof(PSAirGripParams);
    uint32_t flags = 0;
    float factor = 1.0f;
};

class PSAirGrip : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x10000000;

    PSAirGrip() : PSModule(PSMODULE_AIR_GRIP, kCreationMask) {}
    void SetParams(const void* params) override
    {
        mParams = PSAirGripParams();
        if (params != nullptr)
            ReadRecord(params, mParams);
    }
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActivePre; }

private:
    PSAirGripParams mParams;
};
