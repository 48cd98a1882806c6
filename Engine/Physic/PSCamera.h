// Camera module: carries a parameter record between game code and whoever
// reads it back; its phases and action do nothing.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSModule.h"

// Record that SetParams reads and GetParams writes; tag and size come first in memory, so
// reordering or resizing members changes its layout.
struct PSCameraParams {
    static constexpr uint32_t kTag = 0x4E3F0005;
    static constexpr unsigned kWordCount = 4;
    static constexpr unsigned kFirstFloatCount = 7;
    static constexpr unsigned kSecondFloatCount = 2;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSCameraParams);
    int32_t words[kWordCount] = {-1, -1, -1, -1};
    float firstFloats[kFirstFloatCount] = {8.0f, 2.0f, 12.0f, 10.0f, 8.0f, 6.0f, 10.0f};
    float secondFloats[kSecondFloatCount] = {3.0f, 2.0f};
    uint32_t mode = 1;
    float last = 3.0f;
};
// The members add up to 68 without padding: 8 for tag and size, 16 for words, 36 for the nine
// floats, 4 for mode and 4 for last.
static_assert(sizeof(PSCameraParams) == 68);

class PSCamera : public PSModule {
public:
    static constexpr uint32_t kCreationMask = 0x50000000;

    PSCamera() : PSModule(PSMODULE_CAMERA, kCreationMask) {}
    void SetParams(const void* params) override
    {
        // Resetting first makes a null pointer mean "back to defaults" rather than "keep the
        // earlier values".
        mParams = PSCameraParams();
        if (params != nullptr)
            ReadRecord(params, mParams);
    }
    void GetParams(void* out) override { WriteRecord(out, mParams); }
    uint32_t GetActiveFlags() const override { return kActivePre | kActivePost; }

private:
    PSCameraParams mParams;
};
