// The description record of a particle type that game code reads and writes
// (tag 0x87410000): the values a particle type exposes, key times, key
// pairs, colours and values of its four-key curve.
#pragma once

#include <cstdint>

struct ParticleTypeDesc {
    static constexpr uint32_t kTag = 0x87410000;
    static constexpr unsigned kKeyTimes = 3;
    static constexpr unsigned kKeys = 4;

    uint32_t tag = kTag;
    uint32_t size = sizeof(ParticleTypeDesc);
    uint32_t flags = 0;
    float lifeMin = 0.0f;
    float lifeMax = 0.0f;
    float sizeMin = 0.0f;
    float sizeMax = 0.0f;
    float frameRate = 0.0f;
    float loopCount = 0.0f;
    float keyTimes[kKeyTimes] = {};
    float keyPairs[kKeys][2] = {};
    float keyColours[kKeys][4] = {};
    float keyValues[kKeys] = {};
};
static_assert(sizeof(ParticleTypeDesc) == 160);
