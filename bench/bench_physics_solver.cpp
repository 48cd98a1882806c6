// Whole physics steps of two scenes, in our physics world and in Bullet
// (the reference): 1,000 boxes dropped in a grid onto a floor, and a
// pyramid of boxes ten levels high, each stepped 600 times at 1/60 s. The
// ratio and the time per step count the steps only (CPU time of the step
// loop): building and tearing down a world is not a step. The benchmark's
// own time column still includes them. Our boxes'
// primitives are moved with their bodies after every step. Both worlds use
// the same friction (0.5 a body, so 0.25 a contact) and no restitution;
// beside the time each reports what its world did at the end: the
// broad-phase pairs, the manifolds, the contact points, the boxes awake and
// the highest box's centre.
// Beside them, our world alone: 200 mixed bodies (boxes, spheres, capsules
// and cube hulls) dropped on the sample street's collision map, and columns
// of ten boxes on a ground map at 100, 1,000 and 4,000 bodies, whose time
// per body and step should stay about the same as the bodies grow.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchCubeHull.h"
#include "BenchRatio.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSOverlappingPairCache.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSShape.h"
#include "SampleCollisionMap.h"
#include "SampleStreet.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/CollisionMapWriter.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kSteps = 600;
constexpr float kGravity = -10.0f;
constexpr float kHalf = 0.5f;
constexpr float kFloorHalf = 50.0f;
constexpr int kGridSide = 10;
constexpr float kGridSpacing = 1.5f;
constexpr int kPyramidLevels = 10;
constexpr uint32_t kMask = 0x1;
constexpr float kFriction = 0.5f;
// The mixed scene: bodies in a lattice of 10 x 10 x 2 over the street.
constexpr int kMixedSide = 10;
constexpr int kMixedLayers = 2;
constexpr float kSphereRadius = 0.5f;
constexpr float kCapsuleRadius = 0.35f;
constexpr float kCapsuleHalfHeight = 0.4f;
// The growing scene: columns this high, on a ground quad this wide.
constexpr int kColumnHeight = 10;
constexpr float kGroundHalf = 100.0f;
constexpr uint32_t kGroundFlags = 0x1;

// What a world did, read after its last step.
struct WorldTally {
    double pairs = 0;
    double manifolds = 0;
    double contacts = 0;
    double awake = 0;
    double highest = 0;
    // CPU time of the step loop.
    double stepNs = 0;
};

void Report(benchmark::State& state, const WorldTally& tally)
{
    state.counters["pairs"] = tally.pairs;
    state.counters["manifolds"] = tally.manifolds;
    state.counters["contacts"] = tally.contacts;
    state.counters["awake"] = tally.awake;
    state.counters["highest"] = tally.highest;
}

enum class Shape { kBox, kSphere, kCapsule, kHull };

struct BoxPlace {
    BUVector3 at;
    float mass;
    Shape shape = Shape::kBox;
};

// A floor (mass 0) whose top is at y = 0, then the boxes.
std::vector<BoxPlace> GridScene()
{
    std::vector<BoxPlace> places{{BUVector3(0.0f, -kHalf, 0.0f), 0.0f}};
    for (int y = 0; y < kGridSide; ++y)
        for (int x = 0; x < kGridSide; ++x)
            for (int z = 0; z < kGridSide; ++z)
                places.push_back({BUVector3((x - kGridSide / 2) * kGridSpacing, 2.0f + y * kGridSpacing,
                                            (z - kGridSide / 2) * kGridSpacing),
                                  1.0f});
    return places;
}

// Boxes, spheres, capsules and hulls in turn, over the street's floor.
std::vector<BoxPlace> MixedScene()
{
    constexpr Shape kShapes[] = {Shape::kBox, Shape::kSphere, Shape::kCapsule, Shape::kHull};
    const float cx = samplestreet::kFloorCenter[0];
    const float cz = samplestreet::kFloorCenter[2];
    std::vector<BoxPlace> places;
    int n = 0;
    for (int y = 0; y < kMixedLayers; ++y)
        for (int x = 0; x < kMixedSide; ++x)
            for (int z = 0; z < kMixedSide; ++z, ++n)
                places.push_back({BUVector3(cx + (x - 0.5f * (kMixedSide - 1)) * kGridSpacing, 2.0f + y * kGridSpacing,
                                            cz + (z - 0.5f * (kMixedSide - 1)) * kGridSpacing),
                                  1.0f, kShapes[n % 4]});
    return places;
}

// count boxes in columns of ten on a square lattice (no floor body: the
// ground is a collision map).
std::vector<BoxPlace> ColumnsScene(int count)
{
    const int columns = (count + kColumnHeight - 1) / kColumnHeight;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(columns))));
    std::vector<BoxPlace> places;
    for (int i = 0; i < count; ++i) {
        const int column = i / kColumnHeight;
        const int level = i % kColumnHeight;
        places.push_back({BUVector3((column % side - side / 2) * kGridSpacing, 2.0f + level * kGridSpacing,
                                    (column / side - side / 2) * kGridSpacing),
                          1.0f});
    }
    return places;
}

std::vector<BoxPlace> PyramidScene()
{
    std::vector<BoxPlace> places{{BUVector3(0.0f, -kHalf, 0.0f), 0.0f}};
    for (int level = 0; level < kPyramidLevels; ++level) {
        const int count = kPyramidLevels - level;
        for (int i = 0; i < count; ++i)
            places.push_back({BUVector3((i - 0.5f * (count - 1)) * 2.0f * kHalf * 1.01f, kHalf + level * 2.0f * kHalf,
                                        0.0f),
                              1.0f});
    }
    return places;
}

BUVector3 HalfExtents(const BoxPlace& place)
{
    return place.mass > 0.0f ? BUVector3(kHalf, kHalf, kHalf) : BUVector3(kFloorHalf, kHalf, kFloorHalf);
}

// One box of our world: an owner object, a one-primitive model and the body.
struct OurBox {
    OurBox(PSPhysicMgr& world, const BoxPlace& place)
    {
        owner = new GOGameObj(0, GAMEOBJ_BASE);
        owner->flags |= GOGameObj::kFlagsFullyActive;
        owner->localMatrix.SetIdentity();
        owner->localMatrix.SetRow(3, place.at);
        owner->UpdateFrame();
        const BUVector3 half = HalfExtents(place);
        romwriter::ColVolume volume;
        switch (place.shape) {
        case Shape::kBox:
            volume.kind = romwriter::kShapeBox;
            volume.values = {half.x, half.y, half.z};
            break;
        case Shape::kSphere:
            volume.kind = romwriter::kShapeSphere;
            volume.values = {kSphereRadius};
            break;
        case Shape::kCapsule:
            volume.kind = romwriter::kShapeSweptSphere;
            volume.values = {kCapsuleRadius, kCapsuleHalfHeight};
            break;
        case Shape::kHull: {
            static const BenchCubeHull hull(kHalf);
            volume.kind = romwriter::kShapeHull;
            volume.hull.assign(hull.Bytes(), hull.Bytes() + hull.Size());
            break;
        }
        }
        volume.collisionMask = kMask;
        volume.typeMask = kGroundFlags;
        data = romwriter::ColVolumeData({volume});
        model.InitCollisionVolumes(1, data.data(), data.size(), nullptr, 0, false, nullptr, nullptr, nullptr);
        model.boundRadius = half.Length();
        body = new PSRigidBodyGO;
        body->SetOwner(owner);
        body->mpColModel = &model;
        body->SetMass(place.mass);
        body->mParams.gravity = BUVector3(0.0f, kGravity, 0.0f);
        body->mParams.friction = kFriction;
        if (place.mass > 0.0f) {
            const BUVector3& h = half;
            const float k = place.mass / 3.0f;
            const BUVector3 inertia(k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y));
            body->mInvLocalInertia.SetIdentity();
            body->mInvLocalInertia.m[0][0] = 1.0f / inertia.x;
            body->mInvLocalInertia.m[1][1] = 1.0f / inertia.y;
            body->mInvLocalInertia.m[2][2] = 1.0f / inertia.z;
            body->muiPhysicFlags |= PSRigidBody::kPhysicRotationalInertia;
        }
        // The floor keeps a new body's sleeping state, like Bullet's static
        // floor: an awake static body counts as one that moves, and would
        // wake whatever rests on it until it fell asleep itself.
        if (place.mass > 0.0f)
            body->OverrideActivationState(PSBody::kStateActive);
        world.Register(body, true);
        Follow();
    }
    ~OurBox()
    {
        gpPhysicMgrPtr->Unregister(body);
        delete body;
        delete owner;
    }
    void Follow() { model.GetPrim(0)->shape->PrecalcData(nullptr, nullptr, body->mWorld, false); }

    GOGameObj* owner;
    romwriter::Bytes data;
    PSColModelBC model;
    PSRigidBodyGO* body;
};

// A collision map from its chunk, or null when it does not load.
std::unique_ptr<PSCollisionMap> LoadMap(const romwriter::Bytes& bytes)
{
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                       BUStream::kAccRead);
    LDChunk chunk;
    auto map = std::make_unique<PSCollisionMap>();
    if (!chunk.Read(stream) || !map->Load(chunk, stream))
        return nullptr;
    return map;
}

// One ground quad at height 0, facing up.
romwriter::Bytes GroundMap()
{
    romwriter::CollisionMap map;
    romwriter::CollisionMaterial ground;
    ground.collisionFlags = kGroundFlags;
    map.materials.push_back(ground);
    const float g = kGroundHalf;
    const romwriter::Vec3 a{-g, 0.0f, -g}, b{-g, 0.0f, g}, c{g, 0.0f, g}, d{g, 0.0f, -g};
    romwriter::CollisionTriangle first;
    first.vertices = {a, b, c};
    romwriter::CollisionTriangle second;
    second.vertices = {a, c, d};
    map.triangles.push_back(first);
    map.triangles.push_back(second);
    return romwriter::CollisionMapChunk(map).Build();
}

// ground: a collision-map chunk the bodies fall on, or empty for none.
WorldTally RunOurs(const std::vector<BoxPlace>& places, const romwriter::Bytes& ground = {})
{
    static const bool pools = (GOGameObj::StaticInit(), BUDbvtNodePool::StaticInit(), true);
    (void)pools;
    auto world = std::make_unique<PSPhysicMgr>();
    gpPhysicMgrPtr = world.get();
    world->Init();
    std::unique_ptr<PSCollisionMap> map = ground.empty() ? nullptr : LoadMap(ground);
    if (map != nullptr)
        world->Register(map.get());
    std::vector<std::unique_ptr<OurBox>> boxes;
    for (const BoxPlace& place : places)
        boxes.push_back(std::make_unique<OurBox>(*world, place));
    const BenchTimer steps;
    world->Update(kStep, 1.0f);
    for (int step = 0; step < kSteps; ++step) {
        world->Update(kStep, 1.0f);
        for (auto& box : boxes)
            box->Follow();
    }
    benchmark::DoNotOptimize(boxes.back()->body->mWorld.m[3][1]);
    WorldTally tally;
    tally.stepNs = steps.ElapsedNs();
    tally.pairs = world->GetBroadPhase()->GetPairCache()->GetCount();
    tally.manifolds = world->GetManifoldMgr()->GetCount();
    for (const PSManifold* m = world->GetManifoldMgr()->GetHead(); m != nullptr; m = m->GetNext())
        tally.contacts += m->GetNumContacts();
    tally.highest = -1e30;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (places[i].mass <= 0.0f)
            continue;
        const PSRigidBodyGO& body = *boxes[i]->body;
        tally.awake += body.mActivationState != PSBody::kStateSleeping ? 1 : 0;
        tally.highest = std::max(tally.highest, double(body.mWorld.m[3][1]));
    }
    boxes.clear();
    if (map != nullptr)
        world->Unregister(map.get());
    gpPhysicMgrPtr = nullptr;
    return tally;
}

WorldTally RunBullet(const std::vector<BoxPlace>& places)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, kGravity, 0.0f));
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (const BoxPlace& place : places) {
        const BUVector3 half = HalfExtents(place);
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z)));
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (place.mass > 0.0f)
            shapes.back()->calculateLocalInertia(place.mass, inertia);
        btTransform at;
        at.setIdentity();
        at.setOrigin(btVector3(place.at.x, place.at.y, place.at.z));
        motions.push_back(std::make_unique<btDefaultMotionState>(at));
        btRigidBody::btRigidBodyConstructionInfo info(place.mass, motions.back().get(), shapes.back().get(), inertia);
        info.m_friction = kFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    const BenchTimer steps;
    for (int step = 0; step < kSteps; ++step)
        world.stepSimulation(kStep, 1, kStep);
    benchmark::DoNotOptimize(bodies.back()->getWorldTransform().getOrigin().y());
    WorldTally tally;
    tally.stepNs = steps.ElapsedNs();
    tally.pairs = broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
    tally.manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        tally.contacts += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    tally.highest = -1e30;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (places[i].mass <= 0.0f)
            continue;
        tally.awake += bodies[i]->isActive() ? 1 : 0;
        tally.highest = std::max(tally.highest, double(bodies[i]->getWorldTransform().getOrigin().y()));
    }
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    return tally;
}

using SceneFn = std::vector<BoxPlace> (*)();

void BM_BulletSteps(benchmark::State& state, SceneFn scene, const char* key)
{
    const std::vector<BoxPlace> places = scene();
    double stepNs = 0;
    WorldTally tally;
    for (auto _ : state) {
        tally = RunBullet(places);
        stepNs += tally.stepNs;
    }
    const double perIteration = stepNs / static_cast<double>(state.iterations());
    RecordReference(state, key, perIteration);
    Report(state, tally);
    state.counters["ns_per_step"] = perIteration / kSteps;
}

void BM_OurSteps(benchmark::State& state, SceneFn scene, const char* key)
{
    const std::vector<BoxPlace> places = scene();
    double stepNs = 0;
    WorldTally tally;
    for (auto _ : state) {
        tally = RunOurs(places);
        stepNs += tally.stepNs;
    }
    const double perIteration = stepNs / static_cast<double>(state.iterations());
    ReportRatio(state, "ratio", key, perIteration);
    Report(state, tally);
    state.counters["ns_per_step"] = perIteration / kSteps;
}

// Our world alone on a collision map: the time per step, and per body and step.
void BM_OurMapSteps(benchmark::State& state, const std::vector<BoxPlace>& places, const romwriter::Bytes& ground)
{
    double stepNs = 0;
    WorldTally tally;
    for (auto _ : state) {
        tally = RunOurs(places, ground);
        stepNs += tally.stepNs;
    }
    const double perStep = stepNs / static_cast<double>(state.iterations()) / kSteps;
    Report(state, tally);
    state.counters["ns_per_step"] = perStep;
    state.counters["ns_per_body_step"] = perStep / static_cast<double>(places.size());
}

void BM_OurMixedSteps(benchmark::State& state)
{
    static const std::vector<BoxPlace> places = MixedScene();
    static const romwriter::Bytes street = SampleCollisionMap().Build();
    BM_OurMapSteps(state, places, street);
}

void BM_OurColumnSteps(benchmark::State& state)
{
    const std::vector<BoxPlace> places = ColumnsScene(static_cast<int>(state.range(0)));
    static const romwriter::Bytes ground = GroundMap();
    BM_OurMapSteps(state, places, ground);
}

} // namespace

BENCHMARK_CAPTURE(BM_BulletSteps, boxes_1000, GridScene, "steps/boxes")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OurSteps, boxes_1000, GridScene, "steps/boxes")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulletSteps, pyramid_10, PyramidScene, "steps/pyramid")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OurSteps, pyramid_10, PyramidScene, "steps/pyramid")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurMixedSteps)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurColumnSteps)->Arg(100)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);
