// A foliage object of a package's foliage set: a sphere in the clip tree
// (first group only) and two sway phases the foliage manager advances every
// frame. On the handheld its sub-chunk carries nothing, so it keeps the
// values it is built with.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Graphics/Clipping/GRClippable.h"

class GRFoliageBC {
public:
    static constexpr float kDefaultSwaySpeed = 0.5f;
    static constexpr float kDefaultRadius = 1.0f;
    static constexpr float kDefaultDistance = 10000.0f;

    GRFoliageBC();
    virtual ~GRFoliageBC() = default;
    GRFoliageBC(const GRFoliageBC&) = delete;
    GRFoliageBC& operator=(const GRFoliageBC&) = delete;

    // Both phases advance by (speed + 0.5) x dt times their own rate, each
    // brought back once by a full turn when it passes one.
    void Sway(float dt);

    GRClippableSphere& GetClip() { return mClip; }
    const BUSphere& GetSphere() const { return mSphere; }
    float GetSwayPhaseA() const { return mfSwayPhaseA; }
    float GetSwayPhaseB() const { return mfSwayPhaseB; }
    float GetSwaySpeed() const { return mfSwaySpeed; }
    unsigned int GetPackage() const { return muiPackage; }

protected:
    GRClippableSphere mClip;
    // Distances the renderer reads: two far limits and a fade start.
    float mafFarDistances[2] = {kDefaultDistance, kDefaultDistance};
    float mfFadeDistance = kDefaultDistance;
    float mfSwayPhaseA = 0.0f;
    float mfSwayPhaseB = 0.0f;
    float mfSwaySpeed = kDefaultSwaySpeed;
    BUSphere mSphere;
    unsigned int muiPackage = 0;
    // Renderer settings: kept as built.
    uint8_t maucRenderBytes[2] = {255, 255};
    uint16_t mauiRenderWords[2] = {0, 0};
};
