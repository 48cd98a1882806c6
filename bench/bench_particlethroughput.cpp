// Particle throughput: particles updated per millisecond through
// GOEmitter::Update and particles drawn per millisecond through
// GOEmitterImp::Render (visibility, index and vertex buffers built, the draw
// recorded for the host GPU, nothing rasterised), each beside a plain loop
// over the same particles: the update reference is one structure-of-arrays
// pass (age, kill by life, move, box), the draw reference one pass writing
// four 60-byte camera-aligned vertices per particle. Shapes: 1 emitter x 1
// emission x 10,000 particles and 100 emitters x 8 emissions x 128
// particles; each without fields, with gravity and drag, and with a sorted
// type. Compare the rates and the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchGraphicsHost.h"
#include "BenchRatio.h"

#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/Render/Emitter/GRRenderEmitter.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZParticleType.h"

namespace {

// Four benchmarks time updating and drawing particles, each job once as a plain loop and once
// through a Scene of real emitters. The range arguments pick a Case, which fixes the number of
// particles in Start and the key that joins a loop's time to its engine run. The loops record
// their times first, and the engine runs then report a rate and a ratio. An engine run checks its
// work against the reference before timing, but reports the outcome after its Scene is destroyed.
// The two sides consume Start in the same order, so one running index matches particles across
// emitters and emissions.
constexpr float kStep = 1.0f / 30.0f;
// Particles outlive the run: every one is updated and drawn every frame.
constexpr float kLife = 1.0e6f;
// These act on the engine side alone: UpdateReference applies no fields. Positions therefore part
// company in the field cases, and the update check compares ages instead.
constexpr float kGravity = 9.8f, kDrag = 0.5f;
constexpr int kCheckSteps = 4;
constexpr unsigned kHeapBytes = 0x2000000;
constexpr unsigned kBufferBytes = 0x200000, kBufferRequests = 4096;
// Half of the size 1.0 that MakeEmitter gives its particles.
constexpr float kHalf = 0.5f;
constexpr double kNsPerMs = 1.0e6;

struct Shape {
    unsigned emitters, emissions, particles;
};
// Indexed by the first range argument. The totals are 10,000 particles and 100 * 8 * 128 =
// 102,400.
constexpr Shape kShapes[] = {{1, 1, 10000}, {100, 8, 128}};

struct Case {
    Shape shape;
    bool fields;
    bool sorted;
    // Also the length Start must have, since MakeEmitter reads one entry for each particle of the
    // whole scene.
    unsigned Total() const { return shape.emitters * shape.emissions * shape.particles; }
};

Case CaseOf(const benchmark::State& state)
{
    return {kShapes[state.range(0)], state.range(1) != 0, state.range(2) != 0};
}

std::string Key(const char* what, const Case& c)
{
    // For example "update/100x8x128/fields". The loop and the engine run of a case must build the
    // same string, or the ratio has no reference to meet.
    return std::string(what) + "/" + std::to_string(c.shape.emitters) + "x" + std::to_string(c.shape.emissions) + "x" +
           std::to_string(c.shape.particles) + (c.fields ? "/fields" : "") + (c.sorted ? "/sorted" : "");
}

// Particles spread in front of a camera at the origin looking along +Z.
struct Start {
    explicit Start(unsigned count)
    {
        // The fixed seed lets separate benchmarks, each making its own Start, work on the same
        // particles.
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> side(-10.0f, 10.0f), depth(5.0f, 50.0f);
        for (unsigned i = 0; i < count; ++i) {
            positions.emplace_back(side(rng), side(rng), depth(rng));
            velocities.emplace_back(side(rng), side(rng), side(rng));
        }
    }
    std::vector<BUVector3> positions, velocities;
};

class UpdateReference {
public:
    explicit UpdateReference(const Start& start)
    {
        for (size_t i = 0; i < start.positions.size(); ++i) {
            age.push_back(0.0f);
            life.push_back(kLife);
            px.push_back(start.positions[i].x);
            py.push_back(start.positions[i].y);
            pz.push_back(start.positions[i].z);
            vx.push_back(start.velocities[i].x);
            vy.push_back(start.velocities[i].y);
            vz.push_back(start.velocities[i].z);
        }
    }

    // Returns the number of live particles so the caller can keep the result from being optimised
    // away.
    unsigned Step(float dt)
    {
        float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        unsigned live = 0;
        for (size_t i = 0; i < age.size(); ++i) {
            if (age[i] < 0.0f)
                continue;
            const float a = age[i] + dt;
            // A particle that outlives its life is marked dead before it moves, so it adds nothing
            // to the count or the box.
            if (a > life[i]) {
                age[i] = -1.0f;
                continue;
            }
            age[i] = a;
            px[i] += vx[i] * dt;
            py[i] += vy[i] * dt;
            pz[i] += vz[i] * dt;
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
        return live;
    }

    std::vector<float> age, life, px, py, pz, vx, vy, vz;
};

// Four camera-aligned corners per particle, written whole.
class DrawReference {
public:
    // Keeps a reference to start, which must therefore outlive this object. The vertices are
    // allocated here, so Draw times the writing and no allocation.
    explicit DrawReference(const Start& start) : mStart(start), mVertices(4 * start.positions.size()) {}

    void Draw()
    {
        const float right[3] = {-kHalf, 0.0f, 0.0f}, up[3] = {0.0f, kHalf, 0.0f};
        // The corner signs come from k: 0 gives (-1, 1), 1 gives (1, 1), 2 gives (-1, -1) and 3
        // gives (1, -1).
        GRParticleVertex3DS* v = mVertices.data();
        for (const BUVector3& p : mStart.positions)
            for (unsigned k = 0; k < GRRenderEmitter::kVerticesPerParticle; ++k, ++v)
                *v = {{p.x, p.y, p.z, 0.0f},
                      {0.0f, 0.0f, float(k & 1) * 2.0f - 1.0f, float(k < 2) * 2.0f - 1.0f},
                      {right[0], right[1], right[2]},
                      {up[0], up[1], up[2]},
                      1.0f};
        // Handing over the pointer makes the compiler treat the vertices as read, so it cannot
        // drop the writes.
        benchmark::DoNotOptimize(mVertices.data());
    }

    const std::vector<GRParticleVertex3DS>& Vertices() const { return mVertices; }

private:
    const Start& mStart;
    std::vector<GRParticleVertex3DS> mVertices;
};

class BenchParticleType : public RZParticleType {
public:
    explicit BenchParticleType(uint32_t flags) : RZParticleType(0xBE7C4) { SetFlags(flags); }
};

// The emitters of a case over the graphics manager on the host GPU.
class Scene {
public:
    Scene(const Case& c, const Start& start)
        : mHost(kHeapBytes), mType(GRRenderEmitter::kTypeCameraRight | GRRenderEmitter::kTypeCameraUp |
                                   (c.sorted ? GRRenderEmitter::kTypeSorted : 0u))
    {
        // The pools are set up once for the process while each Scene brings its own host, so they
        // are made under the system allocation scope and not tied to one scene's heap.
        static const bool sPools =
            (host::SystemAllocationScope(), GOEmitter::StaticInit(), GOEmitterData::StaticInit(), true);
        (void)sPools;
        mpBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kBufferBytes, kBufferRequests, false);
        GRCmdBufferMgr::mspActiveCmdBuffer = mpBuffer;
        mpCamera = new GRMainCamera();
        mpCamera->mWorld.SetIdentity();
        // Carried by reference through all the MakeEmitter calls: in the larger shape the second
        // emitter starts at particle 1024.
        unsigned next = 0;
        for (unsigned e = 0; e < c.shape.emitters; ++e)
            mEmitters.push_back(MakeEmitter(c, start, next));
    }

    ~Scene()
    {
        // Emitters go first, while the host still stands. Their emissions drop the type beforehand
        // because it is a member of this Scene, not something they own; unused emission slots may
        // be null.
        for (GOEmitter* emitter : mEmitters) {
            for (GOEmitterData* emission : emitter->emissions)
                if (emission != nullptr)
                    emission->particleType = nullptr;
            delete emitter;
        }
        delete mpCamera;
        // The active pointer is cleared before its buffer is destroyed, so it does not dangle in
        // between.
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        gpCmdBufferMgrPtr->DestroyCmdBuffer(mpBuffer);
    }

    bool Ready() const { return mHost.Ready(); }

    void Update()
    {
        for (GOEmitter* emitter : mEmitters)
            emitter->Update(kStep);
    }

    // A new frame's draws: the cached buffers and the scratch of the last
    // one go.
    void Draw()
    {
        gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Reset();
        mpBuffer->CurrentList().ClearCmdList();
        for (GOEmitter* emitter : mEmitters) {
            // Zeroed keys make Render build its buffers again. With the old keys it could take
            // last frame's buffers, whose scratch memory has just been reset, and the timing would
            // miss the building.
            std::fill(std::begin(emitter->idxKeys), std::end(emitter->idxKeys), 0);
            std::fill(std::begin(emitter->vtxKeys), std::end(emitter->vtxKeys), 0);
            emitter->Render(mpCamera, 0.0f);
        }
    }

    const GOEmitter& First() const { return *mEmitters.front(); }

    // Every emission has this frame's vertex buffer: none ran out of scratch.
    bool AllDrawn() const
    {
        for (const GOEmitter* emitter : mEmitters)
            for (unsigned i = 0; i < emitter->emissionCount; ++i)
                if (emitter->vtxBuffers[i] == nullptr)
                    return false;
        return true;
    }

    // Every particle as old as the reference's: each one was updated as often.
    bool SameAges(const UpdateReference& reference) const
    {
        // Walks emitters, emissions and particles in the order MakeEmitter filled them, so next is
        // the particle's index in the reference.
        size_t next = 0;
        for (const GOEmitter* emitter : mEmitters)
            for (unsigned i = 0; i < emitter->emissionCount; ++i) {
                const GOEmitterData& emission = *emitter->GetEmission(i);
                // Ages can be compared exactly because both sides start at zero and add the same
                // step the same number of times.
                for (uint32_t k = 0; k < emission.capacity; ++k, ++next)
                    if (emission.particles[k].age != reference.age[next])
                        return false;
            }
        // Matching ages are not enough: the scene must also hold as many particles as the
        // reference.
        return next == reference.age.size();
    }

private:
    GOEmitter* MakeEmitter(const Case& c, const Start& start, unsigned& next)
    {
        // The emitter joins mEmitters after this returns, so the size is its own index and the ids
        // are distinct.
        auto* emitter = new GOEmitter(0xE3170 + unsigned(mEmitters.size()));
        emitter->flags = GOGameObj::kFlagsFullyActive;
        emitter->worldMatrix.SetIdentity();
        emitter->emitterFlags |= GOEmitterBC::kFlagEmissionStopped;
        // No clip entry, so no camera distance: the override keeps the
        // distance throttle from skipping the updates.
        emitter->updateOverride = GOEmitterBC::kUpdateOverride;
        emitter->InitEmissionData(c.shape.emissions);
        emitter->emissionCount = c.shape.emissions;
        for (unsigned i = 0; i < c.shape.emissions; ++i) {
            GOEmitterData& emission = *emitter->GetEmission(i);
            emission.particleType = &mType;
            // Must precede AllocateParticles, which receives no count of its own.
            emission.capacity = c.shape.particles;
            emitter->AllocateParticles(i);
            emission.flags &= ~GOEmitterData::kFlagJustAllocated;
            for (uint32_t k = 0; k < emission.capacity; ++k, ++next) {
                APIParticleData& p = emission.particles[k];
                // Resets the whole particle first, so members not set below hold default values
                // and not whatever the allocation left.
                p = APIParticleData{};
                p.age = 0.0f;
                p.life = kLife;
                p.position = start.positions[next];
                p.velocity = start.velocities[next];
                p.size = 1.0f;
            }
            emission.liveCount = emission.capacity;
        }
        // Fields come last, once the emissions and their particles exist.
        if (c.fields)
            AddFields(*emitter);
        return emitter;
    }

    static void AddFields(GOEmitter& emitter)
    {
        APIEmitterField_Base gravity;
        gravity.kind = EMITTER_FIELD_GRAVITY;
        gravity.frameMode = 1;
        gravity.emissionMask = 0xFF;
        gravity.params[0] = kGravity;
        // Gravity takes slot 0 and drag slot 1. Each slot gets its parameters before it is
        // enabled.
        emitter.SetFieldParams(0, &gravity);
        emitter.EnableField(0, true);
        APIEmitterField_Base drag;
        drag.kind = EMITTER_FIELD_DRAG;
        drag.frameMode = 1;
        drag.emissionMask = 0xFF;
        drag.params[0] = kDrag;
        emitter.SetFieldParams(1, &drag);
        emitter.EnableField(1, true);
    }

    // Declared first, so it is built before the other members and destroyed after them.
    BenchGraphicsHost mHost;
    BenchParticleType mType;
    GRCmdBuffer* mpBuffer = nullptr;
    GRMainCamera* mpCamera = nullptr;
    std::vector<GOEmitter*> mEmitters;
};

void ReportRate(benchmark::State& state, const char* name, unsigned particles, double nsPerIteration)
{
    // The counter stays with the benchmark library after this call, so its storage is allocated
    // under the system scope.
    host::SystemAllocationScope system;
    // 10,000 particles in 50,000 ns give 10,000 * 1e6 / 50,000 = 200,000 per ms. A time of zero or
    // less reports 0 and avoids the division.
    state.counters[name] = nsPerIteration > 0.0 ? double(particles) * kNsPerMs / nsPerIteration : 0.0;
}

void BM_ParticleUpdateLoop(benchmark::State& state)
{
    const Case c = CaseOf(state);
    const Start start(c.Total());
    UpdateReference reference(start);
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(reference.Step(kStep));
    const double ns = timer.NsPerIteration(state);
    RecordReference(state, Key("update", c), ns);
    ReportRate(state, "updated_per_ms", c.Total(), ns);
}

void BM_ParticleUpdateEngine(benchmark::State& state)
{
    const Case c = CaseOf(state);
    const Start start(c.Total());
    // Stays negative if the scene was not ready, which the code after the block uses to tell that
    // nothing was timed.
    double ns = -1.0;
    bool same = false;
    // Made before the scene, whose heap serves the global allocator.
    UpdateReference reference(start);
    {
        Scene scene(c, start);
        if (scene.Ready()) {
            // The checked scene is also the timed one, so timing starts from particles that are
            // already kCheckSteps old.
            for (int i = 0; i < kCheckSteps; ++i) {
                reference.Step(kStep);
                scene.Update();
            }
            same = scene.SameAges(reference);
            BenchTimer timer;
            for (auto _ : state)
                scene.Update();
            ns = timer.NsPerIteration(state);
        }
    }
    if (ns < 0.0) {
        state.SkipWithError("the graphics manager did not start");
        return;
    }
    // Judged after the scene is gone. On a mismatch neither the rate nor the ratio is reported.
    if (!FailUnlessSameWork(state, same, "particle ages"))
        return;
    ReportRate(state, "updated_per_ms", c.Total(), ns);
    ReportRatio(state, "ratio", Key("update", c), ns);
}

void BM_ParticleDrawLoop(benchmark::State& state)
{
    const Case c = CaseOf(state);
    const Start start(c.Total());
    DrawReference reference(start);
    BenchTimer timer;
    // The positions do not change between iterations, so every pass writes the same vertices.
    for (auto _ : state)
        reference.Draw();
    const double ns = timer.NsPerIteration(state);
    RecordReference(state, Key("draw", c), ns);
    ReportRate(state, "drawn_per_ms", c.Total(), ns);
}

// The first emission's vertices carry the reference's positions, in order.
bool SameVertices(const GOEmitter& emitter, const DrawReference& reference)
{
    const GRParticleVertex3DS* built = emitter.vtxBuffers[0];
    if (built == nullptr)
        return false;
    // Covers the first emission alone: 40,000 vertices in the single-emitter shape and 512 in the
    // other. Its particles are the first entries of Start, so the indices agree without an offset.
    const unsigned count = GRRenderEmitter::kVerticesPerParticle * emitter.GetEmission(0)->capacity;
    for (unsigned i = 0; i < count; ++i)
        for (unsigned k = 0; k < 3; ++k)
            if (built[i].position[k] != reference.Vertices()[i].position[k])
                return false;
    return true;
}

void BM_ParticleDrawEngine(benchmark::State& state)
{
    const Case c = CaseOf(state);
    const Start start(c.Total());
    double ns = -1.0;
    bool same = false;
    // Made before the scene, whose heap serves the global allocator.
    DrawReference reference(start);
    // One pass fills the vertices that SameVertices reads; until then they are all zero.
    reference.Draw();
    {
        Scene scene(c, start);
        if (scene.Ready()) {
            // This first draw is for the check and stays outside the timing. No update runs in
            // between, so the timed draws repeat the same frame.
            scene.Draw();
            same = scene.AllDrawn() && SameVertices(scene.First(), reference);
            BenchTimer timer;
            for (auto _ : state)
                scene.Draw();
            ns = timer.NsPerIteration(state);
        }
    }
    if (ns < 0.0) {
        state.SkipWithError("the graphics manager did not start");
        return;
    }
    if (!FailUnlessSameWork(state, same, "emissions drawn or vertex positions"))
        return;
    ReportRate(state, "drawn_per_ms", c.Total(), ns);
    ReportRatio(state, "ratio", Key("draw", c), ns);
}

// Shape, fields, sorted type.
void Cases(benchmark::internal::Benchmark* b)
{
    // Gives six cases: both shapes plain, with fields, and sorted. Fields and sorting are not
    // combined.
    for (int shape = 0; shape < 2; ++shape) {
        b->Args({shape, 0, 0});
        b->Args({shape, 1, 0});
        b->Args({shape, 0, 1});
    }
    // Changes the unit of the printed times; the rates and ratios are worked out from nanoseconds.
    b->Unit(benchmark::kMicrosecond);
}

// Each loop is registered before its engine run, so in the default order its time is recorded by
// the time the ratio is reported.
BENCHMARK(BM_ParticleUpdateLoop)->Apply(Cases);
BENCHMARK(BM_ParticleUpdateEngine)->Apply(Cases);
BENCHMARK(BM_ParticleDrawLoop)->Apply(Cases);
BENCHMARK(BM_ParticleDrawEngine)->Apply(Cases);

} // namespace
