// 1,000 bodies, each on ground with one contact manifold, braked by a
// ground-grip module through the body's update-module list as the solver
// runs it; the reference does the same braking in a plain loop over the
// same bodies and manifolds. The ratio is the cost of the module framework
// (the list walk and the virtual call) over the bare math.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "Engine/Physic/PSGroundGrip.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

constexpr unsigned kBodies = 1000;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kMaxChange = 50.0f;
constexpr uint32_t kContext = 1;
const BUVector3 kSlide(10.0f, 0.0f, 2.0f);

class GripScene {
public:
    GripScene()
    {
        for (unsigned i = 0; i < kBodies; ++i) {
            auto body = std::make_unique<PSRigidBody>(PSRigidBody::kKindGameObjBody);
            body->mWorld.SetIdentity();
            body->mWorld.SetRow(3, BUVector3(static_cast<float>(i), 0.5f, 0.0f));
            body->SetContext(kContext);
            PSModule* grip = PSPhysicMgr::CreateModule(PSMODULE_GROUND_GRIP);
            grip->SetContext(kContext);
            body->AddModule(grip);
            PSManifold* manifold = mPhysics.GetManifoldMgr()->GetNewManifold(body.get(), &mPhysics.GetEnvBody());
            manifold->SetContactLimit(FLT_MAX);
            PSManifoldPoint point;
            point.Clear();
            point.worldPointA = body->GetPosition();
            point.worldPointB = body->GetPosition();
            point.normal = BUVector3(0.0f, 1.0f, 0.0f);
            manifold->AddNewContactPoint(point);
            mManifolds.push_back(manifold);
            mBodies.push_back(std::move(body));
        }
    }
    ~GripScene()
    {
        for (PSManifold* manifold : mManifolds)
            mPhysics.GetManifoldMgr()->ReleaseManifold(manifold);
    }

    void ResetVelocities()
    {
        for (auto& body : mBodies)
            body->mLinearVelocity = kSlide;
    }

    PSPhysicMgr mPhysics;
    std::vector<std::unique_ptr<PSRigidBody>> mBodies;
    std::vector<PSManifold*> mManifolds;
};

// The grip's braking written out: the least upward point, the ground test
// and the bounded change toward rest.
void BrakeByHand(PSRigidBody& body, const PSManifold& manifold)
{
    const PSManifoldPoint& point = manifold.GetContactPoint(manifold.GetBestContactPoint(body.mWorld.GetRow(1)));
    if (point.normal.y < PSGroundGrip::kMinGroundNormalY)
        return;
    const float budget = kMaxChange * kStep;
    BUVector3 change = -body.mLinearVelocity;
    if (change.LengthSq() > budget * budget)
        change.SetLength(budget);
    body.mLinearVelocity += change;
}

void BM_GroundGripPlainLoopReference(benchmark::State& state)
{
    GripScene scene;
    BenchTimer timer;
    for (auto _ : state) {
        scene.ResetVelocities();
        for (unsigned i = 0; i < kBodies; ++i)
            BrakeByHand(*scene.mBodies[i], *scene.mManifolds[i]);
        benchmark::DoNotOptimize(scene.mBodies[kBodies - 1]->mLinearVelocity.x);
    }
    RecordReference(state, "ground grip", timer.NsPerIteration(state));
}
BENCHMARK(BM_GroundGripPlainLoopReference);

void BM_GroundGripModules(benchmark::State& state)
{
    GripScene scene;
    BenchTimer timer;
    for (auto _ : state) {
        scene.ResetVelocities();
        for (unsigned i = 0; i < kBodies; ++i) {
            unsigned flags = 0;
            scene.mBodies[i]->RigidBodyCollisionUpdate(scene.mManifolds[i], kStep, flags);
        }
        benchmark::DoNotOptimize(scene.mBodies[kBodies - 1]->mLinearVelocity.x);
    }
    ReportRatio(state, "ratio", "ground grip", timer.NsPerIteration(state));
}
BENCHMARK(BM_GroundGripModules);

}  // namespace
