// What an emitter tells its logic during a particle update, sent
// synchronously: the logic may change the ring and the counts in place.
#pragma once

#include <cstdint>

struct APIParticleData;

enum GOEmitterMessage_e : unsigned {
    // The logic moves the particles (and, after the engine's update, 31).
    EMITTER_MSG_USER_UPDATE = 16,
    EMITTER_MSG_USER_EMIT = 17,
    EMITTER_MSG_POST_UPDATE = 31,
    EMITTER_MSG_PARTICLES_DIED = 106,
    EMITTER_MSG_PARTICLE_EMITTED = 107,
};

// Messages 16 and 31: the emitter takes the live count back.
struct EmitterUserUpdate_MsgData {
    uint32_t index;
    float step;
    uint32_t capacity;
    uint32_t live;
    APIParticleData* particles;
};

// Message 17: the emitter takes the next slot and the live count back.
struct EmitterUserEmit_MsgData {
    uint32_t index;
    float step;
    uint32_t nextSlot;
    uint32_t capacity;
    uint32_t live;
    APIParticleData* particles;
};

struct EmitterParticlesDied_MsgData {
    uint32_t index;
    uint32_t died;
};

struct EmitterParticleEmitted_MsgData {
    uint32_t index;
    APIParticleData* particle;
};

// The sphere query of the emitter API.
struct EmitterCollideParams {
    static constexpr uint32_t kFlagThreshold = 0x2;

    uint32_t tag = 0;
    uint32_t size = sizeof(EmitterCollideParams);
    uint32_t flags = 0;
    float threshold = 0.0f;
    float radius = 0.0f;
    float centre[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(EmitterCollideParams) == 32);
