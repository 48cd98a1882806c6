// The particle update of one emission under a world gravity field (ageing,
// the field's bound test and push, integration and the box, in 64-particle
// batches) against a reference that does the same work in one plain
// structure-of-arrays loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <random>
#include <string>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchRatio.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZParticleType.h"
#include "support/writer/EmitterWriter.h"

namespace {

// Two benchmarks step the same particles, one through a hand-written loop, the other through an
// emitter holding a single emission. Both build their particles from Start, whose fixed seed gives
// the same set for the same count. The loop's time is recorded under a key, and the emitter's time
// is handed over with the same key, so the loop has to run first. Before it is timed, the emitter
// is stepped beside a Reference and the positions must match exactly, which ties the loop to the
// emitter's order of operations.
constexpr float kStep = 1.0f / 30.0f;
constexpr float kGravity = 9.8f;
// Steps both sides take before their positions are compared.
constexpr int kCheckSteps = 10;

// Particles that live until killed, spread over a cube and moving.
struct Start {
    explicit Start(size_t count)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> spread(-10.0f, 10.0f);
        for (size_t i = 0; i < count; ++i) {
            // The order in which the three draws are evaluated is left to the compiler. That does
            // no harm, as both sides copy the same Start.
            positions.emplace_back(spread(rng), spread(rng), spread(rng));
            velocities.emplace_back(spread(rng), spread(rng), spread(rng));
        }
    }
    std::vector<BUVector3> positions;
    std::vector<BUVector3> velocities;
};

class Reference {
public:
    explicit Reference(const Start& start)
    {
        for (size_t i = 0; i < start.positions.size(); ++i) {
            age.push_back(0.0f);
            // A life of zero switches off the age test in Step, so these particles do not expire.
            life.push_back(0.0f);
            px.push_back(start.positions[i].x);
            py.push_back(start.positions[i].y);
            pz.push_back(start.positions[i].z);
            vx.push_back(start.velocities[i].x);
            vy.push_back(start.velocities[i].y);
            vz.push_back(start.velocities[i].z);
        }
    }

    void Step(float dt)
    {
        const float dv = kGravity * 1.0f * dt;
        // The box starts inside out, so the first live particle sets both its low and its high
        // corner.
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        unsigned live = 0;
        for (size_t i = 0; i < age.size(); ++i) {
            // A negative age marks a dead particle, which keeps its slot and is passed over from
            // then on.
            if (age[i] < 0.0f)
                continue;
            // Velocity changes before the move, so the position uses this step's velocity: from
            // rest, vy becomes about -0.327 and the particle falls about 0.011. Moving first would
            // break the exact comparison.
            vy[i] += -dv;
            const float a = age[i] + dt;
            if (life[i] != 0.0f && (a > life[i] || a < 0.0f)) {
                age[i] = -1.0f;
                continue;
            }
            px[i] = px[i] + vx[i] * dt;
            py[i] = py[i] + vy[i] * dt;
            pz[i] = pz[i] + vz[i] * dt;
            age[i] = a;
            ++live;
            lo[0] = std::min(lo[0], px[i]);
            lo[1] = std::min(lo[1], py[i]);
            lo[2] = std::min(lo[2], pz[i]);
            hi[0] = std::max(hi[0], px[i]);
            hi[1] = std::max(hi[1], py[i]);
            hi[2] = std::max(hi[2], pz[i]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
        benchmark::DoNotOptimize(live);
    }

    std::vector<float> age, life, px, py, pz, vx, vy, vz;
};

class EmitterSide {
public:
    explicit EmitterSide(const Start& start) : mEmitter(1), mType(2)
    {
        // The comma expression keeps the allocation scope alive until StaticInit has returned, and
        // the static makes it run once however many EmitterSides are built.
        static const bool sPool = (host::SystemAllocationScope(), GOEmitterData::StaticInit(), true);
        (void)sPool;
        romwriter::Bytes bytes = romwriter::ParticleTypeDataChunk(romwriter::ParticleTypeFields{}).Build();
        bytes.resize(bytes.size() + romwriter::ChunkWriter::kHeaderSize, 0);
        BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
        LDChunk root;
        if (root.Read(stream))
            mType.Load(root, stream);

        mEmitter.worldMatrix.SetIdentity();
        mEmitter.emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
        mEmitter.InitEmissionData(1);
        mEmitter.emissionCount = 1;
        GOEmitterData& e = *mEmitter.GetEmission(0);
        e.particleType = &mType;
        // Capacity has to be set before AllocateParticles, which is given just the emission's
        // index.
        e.capacity = static_cast<uint32_t>(start.positions.size());
        mEmitter.AllocateParticles(0);
        e.flags &= ~GOEmitterData::kFlagJustAllocated;
        for (uint32_t i = 0; i < e.capacity; ++i) {
            APIParticleData& p = e.particles[i];
            p.age = 0.0f;
            p.life = 0.0f;
            p.position = start.positions[i];
            p.velocity = start.velocities[i];
        }
        e.liveCount = e.capacity;
        APIEmitterField_Base gravity;
        gravity.kind = EMITTER_FIELD_GRAVITY;
        gravity.frameMode = 1;
        gravity.emissionMask = 1;
        gravity.params[0] = kGravity;
        mEmitter.SetFieldParams(0, &gravity);
        mEmitter.EnableField(0, true);
    }
    // mType is declared after mEmitter and so is destroyed before it. Clearing the pointer here
    // keeps the emission from holding a type that is already gone.
    ~EmitterSide() { mEmitter.GetEmission(0)->particleType = nullptr; }

    void Step(float dt) { mEmitter.UpdateParticles(dt, false); }
    const APIParticleData* Particles() const { return mEmitter.GetEmission(0)->particles; }

private:
    GOEmitter mEmitter;
    RZParticleType mType;
};

std::string Key(const benchmark::State& state)
{
    return "particles/" + std::to_string(state.range(0));
}

void BM_ParticleUpdateReference(benchmark::State& state)
{
    const Start start(static_cast<size_t>(state.range(0)));
    Reference reference(start);
    BenchTimer timer;
    for (auto _ : state)
        reference.Step(kStep);
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}
// Registered ahead of BM_ParticleUpdate, because benchmarks run in order of registration by
// default and the ratio needs this time.
BENCHMARK(BM_ParticleUpdateReference)->Arg(256)->Arg(4096);

void BM_ParticleUpdate(benchmark::State& state)
{
    const Start start(static_cast<size_t>(state.range(0)));
    {
        // The compared pair lives in its own block, so the timed emitter below starts afresh from
        // Start, as the reference did.
        Reference reference(start);
        EmitterSide emitter(start);
        for (int i = 0; i < kCheckSteps; ++i) {
            reference.Step(kStep);
            emitter.Step(kStep);
        }
        size_t differing = 0;
        for (size_t i = 0; i < start.positions.size(); ++i) {
            const BUVector3& p = emitter.Particles()[i].position;
            // The test is exact, without a tolerance, and a particle adds at most one however many
            // of its coordinates differ.
            differing += p.x != reference.px[i] || p.y != reference.py[i] || p.z != reference.pz[i];
        }
        if (!FailUnlessSameWork(state, differing == 0, std::to_string(differing) + " particle positions"))
            return;
    }
    EmitterSide emitter(start);
    BenchTimer timer;
    for (auto _ : state)
        emitter.Step(kStep);
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_ParticleUpdate)->Arg(256)->Arg(4096);

} // namespace
