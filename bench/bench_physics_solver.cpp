// Whole physics steps in our physics world and in Bullet (the reference),
// each scene stepped exactly 600 times at 1/60 s on both sides: 1,000 boxes
// in a grid of towers ten high on a floor (with sleeping on, and all awake:
// sleeping off on both sides, as for the columns of 1,000), a pyramid of
// boxes ten levels high, 200 mixed bodies (boxes, spheres, capsules and cube
// hulls) dropped on the sample street, and columns of ten boxes at 100,
// 1,000 and 4,000 bodies, whose time per body and step should stay about the
// same as the bodies grow. Towers start stacked at rest: dropped through
// gaps between their boxes, most of Bullet's fell (13 to 21 of 100 stood at
// the end, every one of ours), and the two sides stepped different scenes.
// Our world stands on the street's collision map and on a ground map;
// Bullet's on static boxes of the same places (on a two-triangle mesh its
// towers fall).
// The ratio and the time per step count the steps only (CPU time of each
// step): building and tearing down a world is not a step, nor is moving our
// primitives with their bodies after a step, which Bullet has no need of
// (reported apart as follow_ns_per_step). Both worlds use the same masses,
// inertia and friction (0.5 a body, so 0.25 a contact) and no restitution;
// beside the time each reports what its world did at the end: the
// broad-phase pairs, the manifolds, the contact points, the bodies awake,
// the highest and lowest bodies' centres and the bodies still standing at
// the top of their towers. Our run fails when its outcome is not Bullet's:
// a different highest body (every tower fell on one side only), a different
// lowest (a body fell through the ground on one side only), contact points
// out of a band around Bullet's, or a count of top boxes still standing
// that differs by more than 1 % of the bodies (some towers fell on one side).
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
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
// Between the boxes of a tower as it starts.
constexpr float kStackGap = 0.01f;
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
// Bullet's stand-in for a wall quad of the street: a box this thin.
constexpr float kWallHalfThickness = 0.05f;
// Our outcome against Bullet's: the highest and lowest bodies' centres within half a box,
// the contact points within this band of Bullet's count.
constexpr double kHeightTolerance = kHalf;
// Beyond any body's height: the start of a search for the highest and lowest.
constexpr double kFar = 1e30;
constexpr double kContactsLow = 0.75;
constexpr double kContactsHigh = 1.25;
// The two sides' counts of bodies still standing at a tower's top may differ
// by this share of the bodies.
constexpr double kStandingBand = 0.01;

// What a world did, read after its last step.
struct WorldTally {
    double pairs = 0;
    double manifolds = 0;
    double contacts = 0;
    double awake = 0;
    double highest = 0;
    double lowest = 0;
    // Bodies whose centre is above the scene's standing height.
    double standing = 0;
    // CPU time of the steps, and of moving our primitives after them.
    double stepNs = 0;
    double followNs = 0;
};

void Report(benchmark::State& state, const WorldTally& tally)
{
    state.counters["pairs"] = tally.pairs;
    state.counters["manifolds"] = tally.manifolds;
    state.counters["contacts"] = tally.contacts;
    state.counters["awake"] = tally.awake;
    state.counters["highest"] = tally.highest;
    state.counters["lowest"] = tally.lowest;
    state.counters["standing"] = tally.standing;
}

enum class Shape { kBox, kSphere, kCapsule, kHull };

struct BoxPlace {
    BUVector3 at;
    float mass;
    Shape shape = Shape::kBox;
};

// Level i of a tower, its boxes stacked at rest with a hair's gap.
float StackHeight(int level)
{
    return kHalf + kStackGap + static_cast<float>(level) * (2.0f * kHalf + kStackGap);
}

// A box of the top level of a tower this many levels high stands above
// this height: half a box below where it rests.
float TopLevelStanding(int levels)
{
    return static_cast<float>(levels - 1) * 2.0f * kHalf;
}

// A floor (mass 0) whose top is at y = 0, then the boxes.
std::vector<BoxPlace> GridScene()
{
    std::vector<BoxPlace> places{{BUVector3(0.0f, -kHalf, 0.0f), 0.0f}};
    for (int y = 0; y < kGridSide; ++y)
        for (int x = 0; x < kGridSide; ++x)
            for (int z = 0; z < kGridSide; ++z)
                places.push_back({BUVector3((x - kGridSide / 2) * kGridSpacing, StackHeight(y),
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
        places.push_back({BUVector3((column % side - side / 2) * kGridSpacing, StackHeight(level),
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

// Every moving body has a box's inertia, on both sides, whatever its shape.
BUVector3 BoxInertia(const BUVector3& h, float mass)
{
    const float k = mass / 3.0f;
    return BUVector3(k * (h.y * h.y + h.z * h.z), k * (h.x * h.x + h.z * h.z), k * (h.x * h.x + h.y * h.y));
}

// One box of our world: an owner object, a one-primitive model and the body.
struct OurBox {
    OurBox(PSPhysicMgr& world, const BoxPlace& place, bool sleeping)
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
            const BUVector3 inertia = BoxInertia(half, place.mass);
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
            body->OverrideActivationState(sleeping ? PSBody::kStateActive : PSBody::kStateNeverSleeps);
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

// A static box of Bullet's ground.
struct StaticBox {
    BUVector3 center;
    BUVector3 half;
};

// A scene as both worlds see it: the bodies (a mass-0 body is a static
// floor box on both sides), our collision map (empty for none) and Bullet's
// static boxes in its place.
struct Scene {
    std::vector<BoxPlace> places;
    romwriter::Bytes ourGround;
    std::vector<StaticBox> bulletGround;
    bool sleeping = true;
    // A body whose centre ends above this height still stands at the top of
    // its tower (or of the pyramid); far below every body for a scene of
    // loose bodies.
    float standingAbove = -kFar;
};

WorldTally RunOurs(const Scene& scene)
{
    static const bool pools = (GOGameObj::StaticInit(), BUDbvtNodePool::StaticInit(), true);
    (void)pools;
    auto world = std::make_unique<PSPhysicMgr>();
    gpPhysicMgrPtr = world.get();
    world->Init();
    std::unique_ptr<PSCollisionMap> map = scene.ourGround.empty() ? nullptr : LoadMap(scene.ourGround);
    if (map != nullptr)
        world->Register(map.get());
    std::vector<std::unique_ptr<OurBox>> boxes;
    for (const BoxPlace& place : scene.places)
        boxes.push_back(std::make_unique<OurBox>(*world, place, scene.sleeping));
    WorldTally tally;
    for (int step = 0; step < kSteps; ++step) {
        const BenchTimer stepTimer;
        world->Update(kStep, 1.0f);
        tally.stepNs += stepTimer.ElapsedNs();
        const BenchTimer followTimer;
        for (auto& box : boxes)
            box->Follow();
        tally.followNs += followTimer.ElapsedNs();
    }
    benchmark::DoNotOptimize(boxes.back()->body->mWorld.m[3][1]);
    tally.pairs = world->GetBroadPhase()->GetPairCache()->GetCount();
    tally.manifolds = world->GetManifoldMgr()->GetCount();
    for (const PSManifold* m = world->GetManifoldMgr()->GetHead(); m != nullptr; m = m->GetNext())
        tally.contacts += m->GetNumContacts();
    tally.highest = -kFar;
    tally.lowest = kFar;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (scene.places[i].mass <= 0.0f)
            continue;
        const PSRigidBodyGO& body = *boxes[i]->body;
        tally.awake += body.mActivationState != PSBody::kStateSleeping ? 1 : 0;
        tally.highest = std::max(tally.highest, double(body.mWorld.m[3][1]));
        tally.lowest = std::min(tally.lowest, double(body.mWorld.m[3][1]));
        tally.standing += body.mWorld.m[3][1] > scene.standingAbove ? 1 : 0;
    }
    boxes.clear();
    if (map != nullptr)
        world->Unregister(map.get());
    gpPhysicMgrPtr = nullptr;
    return tally;
}

std::unique_ptr<btCollisionShape> BulletShape(const BoxPlace& place)
{
    const BUVector3 half = HalfExtents(place);
    switch (place.shape) {
    case Shape::kBox:
        break;
    case Shape::kSphere:
        return std::make_unique<btSphereShape>(kSphereRadius);
    case Shape::kCapsule:
        return std::make_unique<btCapsuleShape>(kCapsuleRadius, 2.0f * kCapsuleHalfHeight);
    case Shape::kHull: {
        // Bullet rounds a hull by its collision margin: the corners sit that
        // far inside, so that the rounded hull is our cube.
        auto hull = std::make_unique<btConvexHullShape>();
        const float h = kHalf - hull->getMargin();
        for (int i = 0; i < 8; ++i)
            hull->addPoint(btVector3(i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h), false);
        hull->recalcLocalAabb();
        return hull;
    }
    }
    return std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
}

WorldTally RunBullet(const Scene& scene)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, kGravity, 0.0f));
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](std::unique_ptr<btCollisionShape> shape, const BUVector3& center, float mass,
                   const BUVector3& inertia) {
        shapes.push_back(std::move(shape));
        btTransform at;
        at.setIdentity();
        at.setOrigin(btVector3(center.x, center.y, center.z));
        motions.push_back(std::make_unique<btDefaultMotionState>(at));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shapes.back().get(),
                                                      btVector3(inertia.x, inertia.y, inertia.z));
        info.m_friction = kFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        if (mass > 0.0f && !scene.sleeping)
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(bodies.back().get());
    };
    for (const BoxPlace& place : scene.places) {
        const BUVector3 inertia = place.mass > 0.0f ? BoxInertia(HalfExtents(place), place.mass) : BUVector3(0, 0, 0);
        add(BulletShape(place), place.at, place.mass, inertia);
    }
    for (const StaticBox& ground : scene.bulletGround)
        add(std::make_unique<btBoxShape>(btVector3(ground.half.x, ground.half.y, ground.half.z)), ground.center, 0.0f,
            BUVector3(0, 0, 0));
    WorldTally tally;
    for (int step = 0; step < kSteps; ++step) {
        const BenchTimer stepTimer;
        world.stepSimulation(kStep, 1, kStep);
        tally.stepNs += stepTimer.ElapsedNs();
    }
    benchmark::DoNotOptimize(bodies.front()->getWorldTransform().getOrigin().y());
    tally.pairs = broadphase.getOverlappingPairCache()->getNumOverlappingPairs();
    tally.manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        tally.contacts += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
    tally.highest = -kFar;
    tally.lowest = kFar;
    for (std::size_t i = 0; i < scene.places.size(); ++i) {
        if (scene.places[i].mass <= 0.0f)
            continue;
        tally.awake += bodies[i]->isActive() ? 1 : 0;
        const double y = bodies[i]->getWorldTransform().getOrigin().y();
        tally.highest = std::max(tally.highest, y);
        tally.lowest = std::min(tally.lowest, y);
        tally.standing += y > scene.standingAbove ? 1 : 0;
    }
    for (auto& body : bodies)
        world.removeRigidBody(body.get());
    return tally;
}

// Bullet's last outcome of each scene, which ours must match.
std::map<std::string, WorldTally>& ReferenceTallies()
{
    static std::map<std::string, WorldTally> tallies;
    return tallies;
}

// False, with the benchmark stopped, when our world's outcome is not Bullet's.
bool SameOutcome(benchmark::State& state, const std::string& key, const WorldTally& ours, double bodyCount)
{
    const auto found = ReferenceTallies().find(key);
    if (found == ReferenceTallies().end())
        return true;
    const WorldTally& bullet = found->second;
    const double contacts = bullet.contacts > 0 ? ours.contacts / bullet.contacts : 0.0;
    const bool same = std::abs(ours.highest - bullet.highest) <= kHeightTolerance &&
                      std::abs(ours.lowest - bullet.lowest) <= kHeightTolerance && contacts >= kContactsLow &&
                      contacts <= kContactsHigh &&
                      std::abs(ours.standing - bullet.standing) <= kStandingBand * bodyCount;
    return FailUnlessSameWork(state, same,
                              "highest body " + std::to_string(ours.highest) + " against " +
                                  std::to_string(bullet.highest) + ", lowest " + std::to_string(ours.lowest) +
                                  " against " + std::to_string(bullet.lowest) + ", contact points " +
                                  std::to_string(ours.contacts) + " against " + std::to_string(bullet.contacts) +
                                  ", bodies standing " + std::to_string(ours.standing) + " against " +
                                  std::to_string(bullet.standing));
}

using SceneFn = const Scene& (*)();

void BM_BulletSteps(benchmark::State& state, SceneFn scene, const char* key)
{
    double stepNs = 0;
    WorldTally tally;
    for (auto _ : state) {
        tally = RunBullet(scene());
        stepNs += tally.stepNs;
    }
    const double perIteration = stepNs / static_cast<double>(state.iterations());
    RecordReference(state, key, perIteration);
    ReferenceTallies()[key] = tally;
    Report(state, tally);
    state.counters["ns_per_step"] = perIteration / kSteps;
    state.counters["ns_per_body_step"] = perIteration / kSteps / static_cast<double>(scene().places.size());
}

void BM_OurSteps(benchmark::State& state, SceneFn scene, const char* key)
{
    double stepNs = 0;
    double followNs = 0;
    WorldTally tally;
    for (auto _ : state) {
        tally = RunOurs(scene());
        stepNs += tally.stepNs;
        followNs += tally.followNs;
    }
    if (!SameOutcome(state, key, tally, static_cast<double>(scene().places.size())))
        return;
    const double perIteration = stepNs / static_cast<double>(state.iterations());
    ReportRatio(state, "ratio", key, perIteration);
    Report(state, tally);
    state.counters["ns_per_step"] = perIteration / kSteps;
    state.counters["ns_per_body_step"] = perIteration / kSteps / static_cast<double>(scene().places.size());
    state.counters["follow_ns_per_step"] = followNs / static_cast<double>(state.iterations()) / kSteps;
}

const Scene& Grid()
{
    static const Scene scene{GridScene(), {}, {}, true, TopLevelStanding(kGridSide)};
    return scene;
}

const Scene& GridAllAwake()
{
    static const Scene scene{GridScene(), {}, {}, false, TopLevelStanding(kGridSide)};
    return scene;
}

const Scene& Pyramid()
{
    static const Scene scene{PyramidScene(), {}, {}, true, TopLevelStanding(kPyramidLevels)};
    return scene;
}

// The street: its floor and walls, for Bullet as static boxes (a wall is a
// quad in the x-y plane).
const Scene& Mixed()
{
    static const Scene scene = [] {
        Scene made{MixedScene(), SampleCollisionMap().Build(), {}, true};
        const float f = samplestreet::kFloorHalfSize;
        made.bulletGround.push_back({BUVector3(samplestreet::kFloorCenter[0], samplestreet::kFloorCenter[1] - kHalf,
                                               samplestreet::kFloorCenter[2]),
                                     BUVector3(f, kHalf, f)});
        for (const auto& wall : samplestreet::kWalls)
            made.bulletGround.push_back(
                {BUVector3(wall[0], wall[1], wall[2]),
                 BUVector3(samplestreet::kWallHalfWidth, samplestreet::kWallHalfHeight, kWallHalfThickness)});
        return made;
    }();
    return scene;
}

template <int kCount, bool kSleeping = true>
const Scene& Columns()
{
    static const Scene scene{ColumnsScene(kCount),
                             GroundMap(),
                             {{BUVector3(0.0f, -kHalf, 0.0f), BUVector3(kGroundHalf, kHalf, kGroundHalf)}},
                             kSleeping,
                             TopLevelStanding(kColumnHeight)};
    return scene;
}

} // namespace

#define PHYSICS_PAIR(name, scene, iterations)                                                                          \
    BENCHMARK_CAPTURE(BM_BulletSteps, name, scene, "steps/" #name)                                                     \
        ->Iterations(iterations)                                                                                       \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_OurSteps, name, scene, "steps/" #name)->Iterations(iterations)->Unit(benchmark::kMillisecond)

PHYSICS_PAIR(boxes_1000, Grid, 1);
PHYSICS_PAIR(boxes_1000_all_awake, GridAllAwake, 1);
PHYSICS_PAIR(pyramid_10, Pyramid, 3);
PHYSICS_PAIR(mixed_200, Mixed, 1);
PHYSICS_PAIR(columns_100, Columns<100>, 1);
PHYSICS_PAIR(columns_1000, Columns<1000>, 1);
PHYSICS_PAIR(columns_1000_all_awake, (Columns<1000, false>), 1);
PHYSICS_PAIR(columns_4000, Columns<4000>, 1);
