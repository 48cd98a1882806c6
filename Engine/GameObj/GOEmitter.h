// The particle emitter (game object type 259): copies and instances,
// registration with the renderer, the throttled per-frame update and the
// emission settings game code reads and writes.
#pragma once

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/GameObj/3ds/GOEmitterImp.h"

struct EmissionParams;

class GOEmitter : public GOEmitterImp {
    BU_DECLARE_POOL(GOEmitter, 32)

public:
    // Coming closer than this share of the last distance renews the delays.
    static constexpr float kApproachRatio = 0.75f;
    // Share of the way the smoothed centre moves towards the box centre per update.
    static constexpr float kCentreSmoothing = 0.05f;
    // Pre-warm sub-steps, when the emission asks for them.
    static constexpr float kPrewarmStep = 0.033333335f;

    explicit GOEmitter(unsigned int nameCrc) : GOEmitterImp(nameCrc) {}

    GOGameObj* Copy(const BaseArgs* args, bool asInstance, unsigned int packageIndex, GOGameObj* target) override;
    void Register() override;
    void Update(float dt);
    // Advances every emission by dt; always true.
    bool UpdateParticles(float dt, bool unused);
    bool GetEmissionParams(unsigned index, EmissionParams* params) const;
    void SetEmissionParams(unsigned index, const EmissionParams* params);
    GOEmitter* CreateInstance(const BaseArgs* args, unsigned int packageIndex, GOGameObj* target);

private:
    // Whether the parent 3D object's animation moved this frame.
    bool IsParentAnimationFresh() const;
    // Throttling: whether this frame runs the particle update.
    bool DecideUpdate(float dt, float distance, bool seen);
    void UpdateEmission(unsigned index, float dt, bool fresh);
};
