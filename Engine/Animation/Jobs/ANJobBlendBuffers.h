// The record of one pose operation: which operation, the weight towards
// source B, the two sources (B may be null) and the destination.
#pragma once

#include <cstdint>

struct ANAnimBuffer;

struct ANJobBlendBuffers {
    // Operations, exactly one a job.
    static constexpr uint32_t kReplace = 0x1;
    static constexpr uint32_t kReplaceBoth = 0x2;
    static constexpr uint32_t kBlend = 0x4;
    static constexpr uint32_t kAddAB = 0x8;
    static constexpr uint32_t kAddBA = 0x10;
    static constexpr uint32_t kAdditiveBlend = 0x20;
    static constexpr uint32_t kAdditiveAdd = 0x40;
    // Set once the job has run.
    static constexpr uint32_t kRun = 0x1000;

    uint32_t muiFlags = 0;
    float mfWeight = 0.0f;
    ANAnimBuffer* mpA = nullptr;
    ANAnimBuffer* mpB = nullptr;
    ANAnimBuffer* mpDst = nullptr;
};
