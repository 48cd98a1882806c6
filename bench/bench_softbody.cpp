// A hanging cloth stepped 600 times at 1/60 s, in our soft body and in
// Bullet's (the reference): a 24 x 24 grid of particles pinned at two
// corners, structural links and one diagonal per cell (Bullet's patch takes
// both diagonals), 4 solver iterations, no collisions. The time reported is
// per step; the ratio is ours over Bullet's.
#include <benchmark/benchmark.h>

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <memory>

#include "BenchRatio.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/SBCloth.h"
#include "Engine/Physic/SBClothParams.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 600;
constexpr int kSide = 24;
constexpr float kSize = 4.0f;
constexpr float kHeight = 5.0f;
constexpr int kIterations = 4;
constexpr float kDamping = 0.005f;
constexpr float kGravity = -10.0f;
constexpr float kTotalMass = kSide * kSide * SBCloth::kParticleMass;

void RunBullet()
{
    btSoftBodyWorldInfo info;
    info.air_density = 0.0f;
    info.m_gravity = btVector3(0.0f, kGravity, 0.0f);
    info.m_sparsesdf.Initialize();
    const float h = kSize * 0.5f;
    std::unique_ptr<btSoftBody> cloth(
        btSoftBodyHelpers::CreatePatch(info, btVector3(-h, kHeight, -h), btVector3(h, kHeight, -h),
                                       btVector3(-h, kHeight, h), btVector3(h, kHeight, h), kSide, kSide, 1 + 2, true));
    cloth->m_cfg.piterations = kIterations;
    cloth->m_cfg.kDP = kDamping;
    cloth->setTotalMass(kTotalMass);
    for (int step = 0; step < kSteps; ++step) {
        cloth->predictMotion(kStep);
        cloth->solveConstraints();
        cloth->integrateMotion();
    }
    benchmark::DoNotOptimize(cloth->m_nodes[kSide * kSide - 1].m_x.y());
}

void RunOurs()
{
    const float h = kSize * 0.5f;
    SBClothParams params{};
    params.mP00 = BUVector3(-h, kHeight, -h);
    params.mP10 = BUVector3(-h, kHeight, h);
    params.mP01 = BUVector3(h, kHeight, -h);
    params.mP11 = BUVector3(h, kHeight, h);
    params.muiFlags =
        SBClothParams::kPinFirstRowFirstColumn | SBClothParams::kPinFirstRowLastColumn | SBClothParams::kDiagonals;
    params.muiInnerColumns = kSide - 2;
    params.muiInnerRows = kSide - 2;
    std::unique_ptr<SBCloth> cloth(new SBCloth(PSSoftBody::kFlagDetached, params));
    cloth->muiIterations = kIterations;
    cloth->mfDamping = kDamping;
    for (int step = 0; step < kSteps; ++step) {
        cloth->ResetCollisions();
        cloth->PredictMotion(kStep, 1.0f);
        cloth->SolveConstraints();
    }
    benchmark::DoNotOptimize(cloth->Particle(kSide * kSide - 1).position.y);
}

void BM_BulletCloth(benchmark::State& state)
{
    BenchTimer timer;
    for (auto _ : state)
        RunBullet();
    RecordReference(state, "softbody/cloth", timer.NsPerIteration(state));
    state.counters["ns_per_step"] = timer.NsPerIteration(state) / kSteps;
}

void BM_OurCloth(benchmark::State& state)
{
    // The manager sets up the soft-body pool.
    static const PSPhysicMgr sWorld;
    BenchTimer timer;
    for (auto _ : state)
        RunOurs();
    ReportRatio(state, "ratio", "softbody/cloth", timer.NsPerIteration(state));
    state.counters["ns_per_step"] = timer.NsPerIteration(state) / kSteps;
}

} // namespace

BENCHMARK(BM_BulletCloth)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurCloth)->Iterations(5)->Unit(benchmark::kMillisecond);
