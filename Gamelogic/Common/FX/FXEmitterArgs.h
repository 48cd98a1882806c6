// The argument records of the effect emitter: the life cycle's part, then
// the emitter's own fields. The emitter reads a copy taken at construction,
// so a record written by an older tool that ends early leaves the later
// fields at their defaults.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

struct FXEmitterModuleLifeTimeArgs : BaseArgs {
    float mfStartDelayMin;
    // A drawn duration of 0 or less: emit until stopped.
    float mfDurationMin;
    float mfRepeatDelayMin;
    float mfFadeOutMin;
    // 0: unlimited.
    int32_t miPeriods;
    // Remove the object when the life cycle ends, else deactivate it.
    uint32_t muiRemove;
    float mfStartDelayMax;
    float mfDurationMax;
    float mfRepeatDelayMax;
    float mfFadeOutMax;
    // Fade the emissions' opacity to 0 during the fade-out.
    uint32_t muiFadeOpacity;
    float mfFadeInMin;
    float mfFadeInMax;
};

struct FXEmitterArgs : FXEmitterModuleLifeTimeArgs {
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;

    // Random rotations per emission period, in degrees: minimum, maximum.
    float mafRotationRight[2];
    float mafRotationAt[2];
    float mafRotationUp[2];
    // Steps of 1/30 s simulated when a period starts.
    int32_t miPreSimulationSteps;
    uint32_t muiEffectMask;
    float mafOffset[3];
    uint32_t muiVariantMask;
    uint32_t muiScaleWithEngine;
    // Multiplies every emission's scale once (named objects only).
    float mfEmissionScale;
    uint32_t muiSound;
    uint32_t muiStopSound;
};
static_assert(sizeof(FXEmitterModuleLifeTimeArgs) == 64);
static_assert(sizeof(FXEmitterArgs) == 128);
