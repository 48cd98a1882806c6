// One frame of avoidance queries (every agent asks for its velocity) for a
// crowd of 30 or 60 agents spread over a square, against a plain version
// written here: each agent scans every other agent for range and height
// (no cell grid), then builds the same constraint lines and solves the same
// linear programs (the class's own static steps). The scan orders its
// neighbours as the grid walk does (own cell first, then the eight
// neighbour cells in slot order, each cell newest first), so both sides see
// the same lines in the same order; the set-up checks that every agent gets
// the very same velocity from both. The neighbour range (4 m) stays within
// one cell, so the grid's 3 x 3 window never hides a neighbour from it.
// Run with --benchmark_enable_random_interleaving and compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"

namespace {

using VOA = VelocityObstacleAvoidance;

constexpr uint32_t kSeed = 4117;
constexpr float kRadius = 0.4f;
constexpr float kSpeed = 0.8f;
constexpr float kTimeHorizon = 2.0f;
constexpr float kTimeHorizonObst = 2.5f;
constexpr float kCollisionTime = 0.05f;
constexpr float kHeightTolerance = 0.5f;
// Agents per square metre of the crowd's square.
constexpr float kDensity = 0.12f;
constexpr GameObjHandle kFirstHandle = 1000;

struct BenchAgent {
    GameObjHandle handle;
    BUVector3 position;
    BUVector3 velocity;
};

std::vector<BenchAgent>* gpAgents = nullptr;

const BenchAgent& Find(GameObjHandle handle) { return (*gpAgents)[handle - kFirstHandle]; }

// A registered crowd and both ways of answering its queries.
class Crowd {
public:
    explicit Crowd(uint32_t count)
    {
        std::mt19937 random(kSeed + count);
        const float side = std::sqrt(static_cast<float>(count) / kDensity);
        std::uniform_real_distribution<float> place(0.0f, side);
        std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
        for (uint32_t i = 0; i < count; ++i) {
            const float angle = turn(random);
            mAgents.push_back({kFirstHandle + i, BUVector3(place(random), 0.0f, place(random)),
                               BUVector3(kSpeed * std::cos(angle), 0.0f, kSpeed * std::sin(angle))});
        }
        gpAgents = &mAgents;
        InstallTables();
        VOA::Reset();
        for (const BenchAgent& agent : mAgents) {
            VOA::RegisterAgent(agent.handle, kRadius, true);
            mOwners.push_back(std::make_unique<VOA>());
            mOwners.back()->SetOwner(agent.handle);
        }
        for (uint32_t i = 0; i < VOA::kUpdateListCount * VOA::kPartitionPhases; ++i)
            VOA::Update(0.0f);
        for (const BenchAgent& agent : mAgents)
            mRecords.push_back(VOA::smRegisteredAgentList.Find(agent.handle)->mValue);
    }
    ~Crowd()
    {
        VOA::Reset();
        gpAPIGameObj = mSaved.gameObj;
        gpAPIPhysic = mSaved.physic;
        gpAPILogic = mSaved.logic;
        gpAPIEngine = mSaved.engine;
        gpAPI3dObj = mSaved.obj;
        gpAgents = nullptr;
    }

    BXVector2 Query(uint32_t i)
    {
        BXVector2 out(mAgents[i].velocity.x, mAgents[i].velocity.z);
        mOwners[i]->GetOptimalVelocity(Preferred(i), out, kTimeHorizon, kTimeHorizonObst, kSpeed, kCollisionTime,
                                       false, kNoGameObjHandle, kHeightTolerance);
        return out;
    }

    BXVector2 PlainQuery(uint32_t i)
    {
        const VOA::RegisteredAgentInfo& self = mRecords[i];
        BXVector2 out(mAgents[i].velocity.x, mAgents[i].velocity.z);
        const float range = 2.0f * (self.mfRadius + kTimeHorizon * kSpeed);
        mNear.clear();
        for (uint32_t j = 0; j < mRecords.size(); ++j) {
            const VOA::RegisteredAgentInfo& other = mRecords[j];
            if (j == i || std::fabs(other.mfHeight - self.mfHeight) > kHeightTolerance)
                continue;
            if ((other.mPosition - self.mPosition).SquaredLength() > range * range)
                continue;
            mNear.push_back({GridRank(self, other), j});
        }
        std::sort(mNear.begin(), mNear.end(), [](const Near& a, const Near& b) { return a.rank < b.rank; });
        VOA::Agents agents;
        for (const Near& near : mNear)
            agents.PushBack(mRecords[near.index]);
        VOA::Lines lines;
        VOA::ComputeAgentORCALines(self, lines, agents, kTimeHorizon, kCollisionTime);
        if (lines.IsEmpty())
            return out;
        const BXVector3 preferred = Preferred(i);
        const uint32_t fail =
            VOA::LinearProgram2D(lines, kSpeed, BXVector2(preferred.x, preferred.z), false, out);
        if (fail < lines.GetCount())
            VOA::LinearProgram3D(lines, 0, fail, kSpeed, out);
        return out;
    }

    uint32_t Count() const { return static_cast<uint32_t>(mAgents.size()); }

    bool Check(benchmark::State& state)
    {
        for (uint32_t i = 0; i < Count(); ++i) {
            const BXVector2 grid = Query(i);
            const BXVector2 plain = PlainQuery(i);
            if (grid.x != plain.x || grid.y != plain.y)
                return FailUnlessSameWork(state, false, "agent " + std::to_string(i));
        }
        return true;
    }

private:
    struct Near {
        uint64_t rank;
        uint32_t index;
    };

    BXVector3 Preferred(uint32_t i) const
    {
        return BXVector3(mAgents[i].velocity.x, 0.0f, mAgents[i].velocity.z);
    }

    // The grid walk's order: own cell first, then neighbour slots 0 to 8;
    // within a cell the agent placed last comes first.
    static uint64_t GridRank(const VOA::RegisteredAgentInfo& self, const VOA::RegisteredAgentInfo& other)
    {
        const int32_t dx = Cell(other.mPosition.x) - Cell(self.mPosition.x);
        const int32_t dz = Cell(other.mPosition.y) - Cell(self.mPosition.y);
        const uint64_t cellRank = dx == 0 && dz == 0 ? 0 : static_cast<uint64_t>((dx + 1) + 3 * (dz + 1) + 1);
        const uint64_t placed = other.muiListIndex * VOA::kUpdateListSize + other.muiListPosition;
        constexpr uint64_t kPlacedSpan = VOA::kUpdateListCount * VOA::kUpdateListSize;
        return cellRank * kPlacedSpan + (kPlacedSpan - 1 - placed);
    }

    static int32_t Cell(float v) { return static_cast<int32_t>((v + VOA::kvOffset.x) * VOA::kCellScale); }

    void InstallTables()
    {
        mSaved = {gpAPIGameObj, gpAPIPhysic, gpAPILogic, gpAPIEngine, gpAPI3dObj};
        mGameObj.FillNotInit();
        mGameObj.IsActive = [](GameObjHandle, GetObjParams*) { return true; };
        mGameObj.GetPos = [](GameObjHandle h, GetObjParams*, BUVector3*, BUVector3*, BUVector3* z, BUVector3* p) {
            if (z != nullptr)
                *z = BUVector3(0.0f, 0.0f, 1.0f);
            if (p != nullptr)
                *p = Find(h).position;
        };
        gpAPIGameObj = &mGameObj;
        mPhysic.FillNotInit();
        mPhysic.GetLinearVelocity = [](GameObjHandle h, GetObjParams*, BUVector3& v) { v = Find(h).velocity; };
        gpAPIPhysic = &mPhysic;
        mLogic.FillNotInit();
        gpAPILogic = &mLogic;
        mEngine.FillNotInit();
        mEngine.IsInSingleThreadedState = [] { return true; };
        gpAPIEngine = &mEngine;
        mObj.FillNotInit();
        gpAPI3dObj = &mObj;
    }

    std::vector<BenchAgent> mAgents;
    std::vector<std::unique_ptr<VOA>> mOwners;
    std::vector<VOA::RegisteredAgentInfo> mRecords;
    std::vector<Near> mNear;
    struct Saved {
        APIGameObj* gameObj;
        APIPhysic* physic;
        APILogic* logic;
        APIEngine* engine;
        API3dObj* obj;
    } mSaved{};
    APIGameObj mGameObj;
    APIPhysic mPhysic;
    APILogic mLogic;
    APIEngine mEngine;
    API3dObj mObj;
};

std::string Key(const benchmark::State& state) { return "avoidance/" + std::to_string(state.range(0)); }

void BM_AvoidancePlainScan(benchmark::State& state)
{
    Crowd crowd(static_cast<uint32_t>(state.range(0)));
    if (!crowd.Check(state))
        return;
    BenchTimer timer;
    for (auto _ : state) {
        for (uint32_t i = 0; i < crowd.Count(); ++i)
            benchmark::DoNotOptimize(crowd.PlainQuery(i));
    }
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}

void BM_AvoidanceQuery(benchmark::State& state)
{
    Crowd crowd(static_cast<uint32_t>(state.range(0)));
    if (!crowd.Check(state))
        return;
    BenchTimer timer;
    for (auto _ : state) {
        for (uint32_t i = 0; i < crowd.Count(); ++i)
            benchmark::DoNotOptimize(crowd.Query(i));
    }
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}

BENCHMARK(BM_AvoidancePlainScan)->Arg(30)->Arg(60);
BENCHMARK(BM_AvoidanceQuery)->Arg(30)->Arg(60);

} // namespace
