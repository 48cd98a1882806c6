// Emitters drawn by the particle renderer on the host GPU: a particle type
// whose flags, stretch factor and angle-fade cosines a test sets, and
// emitters of one emission whose ring is the test's own array. Everything
// lives on the host's heap; the engine heap of the test is the graphics
// manager's.
#pragma once

#include <memory>
#include <vector>

#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/Graphics/3ds/Render/Emitter/GRRenderEmitter.h"
#include "Engine/Resources/RZParticleType.h"
#include "host_runtime.h"

class TestParticleType : public RZParticleType {
public:
    explicit TestParticleType(uint32_t flags = 0) : RZParticleType(0x9A871C1E) { SetFlags(flags); }
    // The texture is the test's own.
    ~TestParticleType() override { mpTexture = nullptr; }
    void SetTexture(RZResource* texture) { mpTexture = texture; }
    void SetStretch(float factor) { mfValue216 = factor; }
    void SetAngleFade(float full, float zero)
    {
        mafCosAngles[0] = full;
        mafCosAngles[1] = zero;
    }
};

class ParticleEmitters {
public:
    ParticleEmitters() { InitPools(); }
    // The emitters' pools, set up once for the whole test program, on the
    // test's heap like the object manager's: pages of both kinds in one
    // chain would leave the system ones behind when the heap goes.
    static void InitPools()
    {
        static const bool sPools = (GOEmitter::StaticInit(), GOEmitterData::StaticInit(), true);
        (void)sPools;
    }
    ~ParticleEmitters() { Clear(); }

    // Before the test's memory manager goes: the emitters' pools use it.
    void Clear()
    {
        host::SystemAllocationScope system;
        // The rings and the types are the test's own.
        for (auto& emitter : mEmitters)
            for (GOEmitterData* emission : emitter->emissions)
                if (emission != nullptr) {
                    emission->particles = nullptr;
                    emission->particleType = nullptr;
                }
        // Instances go before their sources.
        while (!mEmitters.empty())
            mEmitters.pop_back();
        mRings.clear();
    }

    // A live particle of size 1 at the position, its axes along X and Y.
    static APIParticleData Particle(const BUVector3& position, float age = 0.5f, float life = 1.0f)
    {
        APIParticleData p{};
        p.age = age;
        p.life = life;
        p.position = position;
        p.velocity = BUVector3(0, 0, 0);
        for (unsigned k = 0; k < APIParticleData::kUVCount; ++k)
            p.uv[k] = 0.125f * float(k);
        p.halfAxisA = BUVector3(0.5f, 0, 0);
        p.halfAxisB = BUVector3(0, 0.5f, 0);
        p.size = 1.0f;
        p.emissionAxis = BUVector3(0, 1, 0);
        return p;
    }

    // An active emitter (identity frame) with one emission of the type
    // whose ring holds the particles.
    GOEmitter& Emitter(RZParticleType& type, const std::vector<APIParticleData>& particles)
    {
        host::SystemAllocationScope system;
        GOEmitter& emitter = *mEmitters.emplace_back(std::make_unique<GOEmitter>(0x5EED0 + unsigned(mEmitters.size())));
        emitter.flags = GOGameObj::kFlagsFullyActive;
        emitter.worldMatrix.SetIdentity();
        emitter.localMatrix.SetIdentity();
        emitter.InitEmissionData(1);
        emitter.emissionCount = 1;
        GOEmitterData& emission = *emitter.GetEmission(0);
        emission.particleType = &type;
        std::vector<APIParticleData>& ring =
            *mRings.emplace_back(std::make_unique<std::vector<APIParticleData>>(particles));
        emission.particles = ring.data();
        emission.capacity = uint32_t(ring.size());
        return emitter;
    }

    // An instance of the source drawing its ring in its own local frame.
    GOEmitter& Instance(GOEmitter& source)
    {
        host::SystemAllocationScope system;
        GOEmitter& instance = *mEmitters.emplace_back(std::make_unique<GOEmitter>(0x1A57 + unsigned(mEmitters.size())));
        instance.flags = GOGameObj::kFlagsFullyActive;
        instance.worldMatrix.SetIdentity();
        instance.localMatrix.SetIdentity();
        instance.emitterFlags = GOEmitterBC::kFlagInstance;
        instance.sourceEmitter = &source;
        ++source.instanceCount;
        instance.InitEmissionData(1);
        instance.emissionCount = 1;
        GOEmitterData& emission = *instance.GetEmission(0);
        const GOEmitterData& from = *source.GetEmission(0);
        emission.particleType = from.particleType;
        emission.particles = from.particles;
        emission.capacity = from.capacity;
        emission.nearDistance = from.nearDistance;
        emission.flags = GOEmitterData::kFlagLocal;
        return instance;
    }

    std::vector<std::unique_ptr<GOEmitter>> mEmitters;
    std::vector<std::unique_ptr<std::vector<APIParticleData>>> mRings;
};
