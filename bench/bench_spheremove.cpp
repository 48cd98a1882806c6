// The sphere mover over a floor of 128 triangles ringed by walls, served as
// the environment primitive cache of a physics table of its own, against a
// reference that sweeps the sphere once along the same move over every
// triangle (one straight pass with no surface following).
#include <benchmark/benchmark.h>

#include <deque>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Common/Util/SphereMoveOnColOutputData.h"

namespace {

// Times SphereMoveOnCol::MoveOnCol on 256 random moves inside a walled room 16 units square, and a
// brute-force sweep of the same moves to set it against. Each benchmark builds a Setup, which
// makes the triangles and moves and puts its own copies of the physics and engine tables behind
// the global pointers until it is destroyed. The mover is served the room through
// EnvironmentCache, while the reference walks the Setup's list directly. The reference is
// registered first, so its time is recorded under the shared key before the ratio is reported.
constexpr int kCells = 8;
constexpr float kCellSize = 2.0f;
constexpr float kWallHeight = 3.0f;
constexpr float kRadius = 0.5f;
constexpr float kMoveLength = 3.0f;
constexpr size_t kMoves = 256;
constexpr uint32_t kWalkable = 0x1;
constexpr uint32_t kSolid = 0x2;
constexpr GameObjHandle kMover = 0x00010001u;

// Points into the live Setup and is null outside one, so EnvironmentCache may be called only while
// a Setup exists, and two Setups must not overlap.
std::vector<PSEnvColTriangle*>* gpWorld = nullptr;

// Ignores the object and the query and hands out the whole room: 128 floor and 8 wall triangles,
// 136 pointers. The array is the Setup's own vector, which must not grow while a caller holds it.
unsigned int EnvironmentCache(GameObjHandle, GetObjParams*, PSEnvColTriangle*** out, PSEnvColTriangle*,
                              unsigned int*, unsigned int*)
{
    *out = gpWorld->data();
    return static_cast<unsigned int>(gpWorld->size());
}
// The frame number stands still, so it is the same for each timed move.
uint32_t Frame()
{
    return 1;
}

class Setup {
public:
    Setup()
    {
        mFloor.collisionFlags = kWalkable;
        mWall.collisionFlags = kSolid;
        const float side = kCells * kCellSize;
        for (int i = 0; i < kCells; ++i) {
            for (int j = 0; j < kCells; ++j) {
                const float x = i * kCellSize, z = j * kCellSize;
                Quad({x, 0, z}, {x, 0, z + kCellSize}, {x + kCellSize, 0, z + kCellSize}, {x + kCellSize, 0, z},
                     &mFloor);
            }
        }
        // The corner order sets the facing. Here a to b runs along +x and a to c adds +y, so their
        // cross product points along +z, into the room.
        Quad({0, 0, 0}, {side, 0, 0}, {side, kWallHeight, 0}, {0, kWallHeight, 0}, &mWall);
        Quad({0, 0, side}, {0, kWallHeight, side}, {side, kWallHeight, side}, {side, 0, side}, &mWall);
        Quad({0, 0, 0}, {0, kWallHeight, 0}, {0, kWallHeight, side}, {0, 0, side}, &mWall);
        Quad({side, 0, 0}, {side, 0, side}, {side, kWallHeight, side}, {side, kWallHeight, 0}, &mWall);
        gpWorld = &mList;

        mPhysicFamily.Init();
        mPhysic = *mPhysicFamily.GetAPI();
        // Only the copy is changed; the family's own table keeps its function.
        mPhysic.GetEnvironmentPrimitiveCache = &EnvironmentCache;
        mpPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        mEngine.GetFrameCount = &Frame;
        mpPreviousEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
        SphereMoveOnCol::smObjPrimCache.Init();

        // The fixed seed gives both benchmarks the same moves, without which the ratio would
        // compare different work.
        std::mt19937 rng(5);
        // Starts lie from 1 to 15 on both axes, so a sphere of radius 0.5 begins at least 0.5
        // clear of the walls, yet a move of 3 can still run into one.
        std::uniform_real_distribution<float> across(1.0f, side - 1.0f);
        std::uniform_real_distribution<float> turn(-1.0f, 1.0f);
        for (size_t i = 0; i < kMoves; ++i) {
            SphereMoveOnColInputData in;
            in.object = kMover;
            in.radius = kRadius;
            in.collisionMask = kWalkable | kSolid;
            in.supportMask = kWalkable;
            // The centre is one radius above the floor at y = 0, so the sphere starts just
            // touching it.
            in.startPosition = BXVector3(across(rng), kRadius, across(rng));
            in.startNormal = BXVector3(0, 1, 0);
            BXVector3 direction(turn(rng), 0, turn(rng));
            direction.Normalize();
            in.move = direction * kMoveLength;
            mMoves.push_back(in);
        }
    }
    ~Setup()
    {
        // The globals go back before the members are destroyed, so they are not left pointing at
        // dead tables.
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIEngine = mpPreviousEngine;
        gpWorld = nullptr;
    }

    // Two triangles a-b-c and a-c-d; the corners are listed so that floors face up and walls inwards.
    void Quad(const BXVector3& a, const BXVector3& b, const BXVector3& c, const BXVector3& d,
              PSEnvColMaterial* material)
    {
        Triangle(a, b, c, material);
        Triangle(a, c, d, material);
    }
    void Triangle(const BXVector3& a, const BXVector3& b, const BXVector3& c, PSEnvColMaterial* material)
    {
        mTriangles.emplace_back();
        PSEnvColTriangle& t = mTriangles.back();
        ObjPrimCache::ComputePrimFromPoints(t, a, b, c);
        t.attrib = material;
        mList.push_back(&t);
    }

    PSEnvColMaterial mFloor;
    PSEnvColMaterial mWall;
    // A deque, because mList keeps pointers to the elements: emplace_back on a deque leaves them
    // in place, where a growing vector would move them.
    std::deque<PSEnvColTriangle> mTriangles;
    std::vector<PSEnvColTriangle*> mList;
    std::vector<SphereMoveOnColInputData> mMoves;
    GLAPIPhysic mPhysicFamily;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine{};
    APIEngine* mpPreviousEngine = nullptr;
};

void BM_SphereSweepReference(benchmark::State& state)
{
    Setup setup;
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        const SphereMoveOnColInputData& in = setup.mMoves[next++ % kMoves];
        // Serves as both the reach of the sweep and the best hit so far. It starts at the full 3
        // units and shrinks with each hit, so later triangles are tested over a shorter path.
        float nearest = kMoveLength;
        for (const PSEnvColTriangle* t : setup.mList) {
            float distance;
            BXVector3 contact;
            // The move is divided by its length to give a unit direction, so that distances are in
            // world units.
            if (SphereMoveOnCol::CheckCollision(t->data, in.startPosition, in.move * (1.0f / kMoveLength), kRadius,
                                                nearest, distance, contact))
                nearest = distance;
        }
        benchmark::DoNotOptimize(nearest);
    }
    RecordReference(state, "spheremove/move", timer.NsPerIteration(state));
}
BENCHMARK(BM_SphereSweepReference);

void BM_SphereMoveOnCol(benchmark::State& state)
{
    Setup setup;
    SphereMoveOnColOutputData out;
    // An untimed trial of the first move: without support under it the timing would not cover the
    // surface following, so the benchmark stops with an error.
    if (SphereMoveOnCol::MoveOnCol(setup.mMoves[0], out) == SPHEREMOVEONCOL_NO_SUPPORT) {
        state.SkipWithError("the mover found no floor");
        return;
    }
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SphereMoveOnCol::MoveOnCol(setup.mMoves[next++ % kMoves], out));
        benchmark::DoNotOptimize(out);
    }
    ReportRatio(state, "ratio", "spheremove/move", timer.NsPerIteration(state));
}
BENCHMARK(BM_SphereMoveOnCol);

} // namespace
