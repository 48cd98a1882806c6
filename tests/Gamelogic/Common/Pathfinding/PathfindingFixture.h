// Fixture of the pathfinding manager's tests: a placed manager, agents
// (test logic objects) with their path modules, and navigation meshes built
// in memory that the engine's NavMesh family finds by environment. The
// frame counter, the hardware clock and package states are the test's. The
// manager runs as the current logic, in an active package, so the paths it
// serves become spline objects.
#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/ParamBlockWriter.h"

// Stands a manager up against global API tables replaced by ones the fixture owns, and puts the
// globals back afterwards. A test adds meshes, takes modules from Agent, hands them to Queue and
// then drives the manager itself. The navigation calls go through the replaced table to mMaps, so
// a map has to be stored there before its mesh is registered. Frame, clock and package answers
// come from plain members that a test may change at any moment. SetUp and TearDown depend on their
// order, as the tables, the manager and the packages point at one another.
class PathfindingFixture : public UtilityObjFixture {
protected:
    using PM = PathfindingManager;
    using Module = PathfindingModule;
    // At this rate one tick is a microsecond, so a test that sets muiTicksPerRead to 600 makes 0.6
    // ms pass at each read of the clock.
    static constexpr uint32_t kHardwareTicksPerSecond = 1000000;

    // The lambdas put into the API tables capture nothing, so they reach the running fixture
    // through this pointer. It is returned by reference so that SetUp and TearDown can assign it.
    static PathfindingFixture*& Current()
    {
        static PathfindingFixture* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        // Taken before InstallTables, which copies three of these tables and then overwrites all
        // four globals. The values are matched to the members of Saved by position.
        mSaved = {gpAPINavMesh, gpAPIUtil, gpAPIEngine, gpAPIPackage};
        InstallTables();
        // The object is made only now, so whatever its creation asks of the API already meets the
        // fixture's tables. EnterSplinePackage in turn needs the object, to write its package
        // index.
        mpManagerObject = Game("PathfindingManager");
        mpManager = As<PathfindingManager>(mpManagerObject);
        EnterSplinePackage();
        GLLogicMgrBC::PushLogicInstance(Instance(mpManagerObject));
    }

    void TearDown() override
    {
        // Modules kill their splines and cancel their requests while the
        // manager and the objects still stand.
        mModules.clear();
        Instance(mpManagerObject)->Terminate();
        gpPackageMgrPtr = mpPreviousPackages;
        // The package was constructed with a reference to the package manager, so it goes first.
        mSplinePackage.reset();
        mPackageMgr.reset();
        // The installed tables are members of this fixture. Without these four lines the globals
        // would point into a destroyed object once the test ends.
        gpAPINavMesh = mSaved.navMesh;
        gpAPIUtil = mSaved.util;
        gpAPIEngine = mSaved.engine;
        gpAPIPackage = mSaved.package;
        Current() = nullptr;
        // The maps give their group blocks back while the block manager stands.
        mMaps.clear();
        UtilityObjFixture::TearDown();
    }

    // The map answers for the environment.
    NMNavMeshMap& AddMap(EnvironmentHandle environment, romwriter::NavMeshMap data)
    {
        // The map is written to bytes and read back through the engine's own chunk loader, so a
        // test works on loaded data. Adding a second map for the same environment destroys the
        // first one, and references to it dangle.
        auto map = std::make_unique<NMNavMeshMap>(environment);
        romwriter::Bytes bytes = romwriter::NavMeshMapChunk(data).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        EXPECT_TRUE(map->Load(chunk, stream));
        // The reference is taken before the move, after which the local pointer is null.
        NMNavMeshMap& added = *map;
        mMaps[environment] = std::move(map);
        return added;
    }

    // A map of one mesh of the faces with an octree over it, registered.
    NavMeshHandle AddMesh(EnvironmentHandle environment, const std::vector<romwriter::NavFace>& faces)
    {
        romwriter::NavMeshMap data;
        data.meshes = {romwriter::NavMeshFromFaces(faces)};
        // The octree is computed from the meshes, so they have to be filled in first.
        data.octree = romwriter::NavOctree(data.meshes);
        AddMap(environment, data);
        const NavMeshHandle handle{environment, 0};
        // Registration follows AddMap because the table answers 0 or null for an environment that
        // mMaps doesn't hold yet.
        PM::AddNavMesh(handle, kPackage);
        return handle;
    }

    // The same with every face in one group of plain movement.
    NavMeshHandle AddPlainGroupMesh(EnvironmentHandle environment, std::vector<romwriter::NavFace> faces)
    {
        // The faces were passed by value, so marking them here leaves the caller's list as it was.
        for (romwriter::NavFace& face : faces)
            face.group = 0;
        return AddGroupMesh(environment, faces, Enums::PATHFINDINGMOVEMENTTYPE_0);
    }

    // The same with the faces of group 0 in one group of the movement type.
    NavMeshHandle AddGroupMesh(EnvironmentHandle environment, const std::vector<romwriter::NavFace>& faces,
                               uint32_t movementType)
    {
        romwriter::ArgsRecordWriter record(kGroupRecordType);
        record.U32(movementType).U32(0);
        romwriter::NavMeshMap data;
        data.meshes = {romwriter::NavMeshFromFaces(faces)};
        data.octree = romwriter::NavOctree(data.meshes);
        data.groups = {kGroupName};
        data.groupValues = std::vector<std::pair<uint32_t, uint32_t>>{{kGroupName, 0}};
        data.blocks = {romwriter::ParamBlockChunk(kGroupRecordType, record.Build())};
        AddMap(environment, data);
        const NavMeshHandle handle{environment, 0};
        PM::AddNavMesh(handle, kPackage);
        return handle;
    }

    // An agent and its module, asking to go from start to goal.
    Module& Agent(const BXVector3& start, const BXVector3& goal, uint8_t priority = 2)
    {
        // The name uses the count before the push, so the module at index i of mModules belongs to
        // "agent" plus i. Tests rely on that to look up the messages an agent received.
        GOGameObj* owner = Built(("agent" + std::to_string(mModules.size())).c_str());
        // Each module has its own allocation, so the references handed to tests stay valid when
        // the vector grows.
        mModules.push_back(std::make_unique<Module>());
        Module& module = *mModules.back();
        module.mhOwnHandle = owner->GetHandle();
        module.mRequest.mStartPos = start;
        module.mRequest.mGoalPos = goal;
        module.mRequest.mucPriority = priority;
        return module;
    }

    void Queue(Module& module)
    {
        // The entry refers to the module by address, so the module has to outlive it. mModules
        // keeps each one until TearDown.
        const PM::PathRequestData request{module.mhOwnHandle, &module};
        mpManager->AddPathRequest(&request);
    }

    static constexpr uint32_t kPackage = 3;
    static constexpr uint32_t kGroupName = 0x6E0;
    static constexpr uint32_t kGroupRecordType = 0x5152;
    // Where the manager's splines go.
    static constexpr uint32_t kSplinePackage = 5;

    GOGameObj* mpManagerObject = nullptr;
    PathfindingManager* mpManager = nullptr;
    std::vector<std::unique_ptr<Module>> mModules;
    std::map<EnvironmentHandle, std::unique_ptr<NMNavMeshMap>> mMaps;
    // Nothing here advances the frame. A test that needs a later frame has to change it.
    uint32_t muiFrame = 1;
    // The clock moves this much at every read.
    uint64_t muiTicksPerRead = 0;
    uint64_t muiTicks = 0;
    // One answer for every package index, so clearing it unloads the packages of all meshes at
    // once.
    bool mbPackageLoaded = true;

private:
    void EnterSplinePackage()
    {
        mpPreviousPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        mSplinePackage = std::make_unique<PKPackage>(*mPackageMgr);
        // The states are then set by hand: the package leaves the queued state and becomes active
        // without any loading being run.
        mSplinePackage->Preload(kSplinePackage, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        mSplinePackage->ClearState(PKPackage::kStateQueued);
        mSplinePackage->SetState(PKPackage::kStateActive);
        // A raw pointer is entered. Ownership stays with mSplinePackage.
        mPackageMgr->EnterPackage(kSplinePackage, mSplinePackage.get());
        gpPackageMgrPtr = mPackageMgr.get();
        mpManagerObject->packageIndex = kSplinePackage;
    }

    // Uses find rather than the index operator, so asking for an unknown environment doesn't leave
    // a null entry in mMaps for later loops to trip over.
    static const NMNavMeshMap* Map(EnvironmentHandle environment)
    {
        auto found = Current()->mMaps.find(environment);
        return found != Current()->mMaps.end() ? found->second.get() : nullptr;
    }

    void InstallTables()
    {
        // This table starts from FillNotInit, whereas the three others start as copies of the
        // saved ones. The entries the tests need are then set over it.
        mNavMesh.FillNotInit();
        mNavMesh.GetTriCount = [](EnvironmentHandle e, uint32_t mesh) {
            return Map(e) != nullptr ? Map(e)->GetTriCount(mesh) : 0u;
        };
        mNavMesh.GetTriangles = [](EnvironmentHandle e, uint32_t mesh) {
            return Map(e) != nullptr ? Map(e)->GetTriangles(mesh) : nullptr;
        };
        mNavMesh.GetGroupData = [](EnvironmentHandle e, uint32_t group) {
            return Map(e) != nullptr ? Map(e)->GetGroupData(group) : nullptr;
        };
        // Map returns a const pointer, so the change goes through mMaps. The check before it keeps
        // the index operator from inserting an entry.
        mNavMesh.SetGroupData = [](EnvironmentHandle e, uint32_t group, const BaseArgs* args) {
            if (Map(e) != nullptr)
                Current()->mMaps[e]->SetGroupData(group, args);
        };
        mNavMesh.FindTriIdxFromRay = [](EnvironmentHandle e, uint32_t mesh, const BUVector3& start,
                                        const BUVector3& end, uint32_t hint) {
            if (Map(e) == nullptr)
                return 0u;
            // The direction passed is end minus start, so a t of 1 is the end of the segment and
            // nothing beyond it counts.
            float t = 1.0f;
            NMNavOctreeInfo info;
            Map(e)->FindTriIdxFromRay(mesh, start, end - start, hint, false, t, info);
            return info.muiTriangle;
        };
        mNavMesh.FindNearestTriIdxFromPoint = [](EnvironmentHandle e, uint32_t mesh, const BUVector3& p, float r) {
            if (Map(e) == nullptr)
                return 0u;
            NMNavOctreeInfo info;
            Map(e)->FindNearestTriIdxFromPoint(mesh, p, r, info);
            return info.muiTriangle;
        };
        // Over every map: the hit nearest the start.
        mNavMesh.FindNavMeshNearestTriIdxFromRay = [](const BUVector3& start, const BUVector3& end,
                                                      EnvironmentHandle& outEnv, uint32_t& outMesh) {
            // Each map is searched only as far as the best hit so far. With hits at 0.6 in the
            // first map and 0.4 in the second, best goes from 1 to 0.6 to 0.4 and the second map
            // wins. On a tie the later environment wins.
            float best = 1.0f;
            uint32_t answer = GLAPINavMesh::kNone;
            outEnv = outMesh = GLAPINavMesh::kNone;
            for (const auto& [environment, map] : Current()->mMaps) {
                float t = best;
                NMNavOctreeInfo info;
                map->FindTriIdxFromRay(NMNavOctreeInfo::kAllMeshes, start, end - start, 0, true, t, info);
                if (info.muiTriangle != NMNavOctreeInfo::kNoTriangle && t <= best) {
                    best = t;
                    answer = info.muiTriangle;
                    outEnv = environment;
                    outMesh = info.muiNavMesh;
                }
            }
            return answer;
        };
        gpAPINavMesh = &mNavMesh;

        mUtil = *mSaved.util;
        // Replaced as a pair, because a block from malloc may only be given back to free.
        mUtil.GetWorkBuffer = [](uint32_t size) { return std::malloc(size); };
        mUtil.FreeWorkBuffer = [](uint32_t, void* block) { std::free(block); };
        gpAPIUtil = &mUtil;

        mEngine = *mSaved.engine;
        mEngine.GetFrameCount = [] { return Current()->muiFrame; };
        // The clock moves first and the new value is returned. With 600 ticks per read, two reads
        // in a row give 600 and 1200, so they measure 0.6 ms. With 0 no time seems to pass.
        mEngine.GetCurrentHardwareTime = [] { return Current()->muiTicks += Current()->muiTicksPerRead; };
        mEngine.ConvertHardwareTimeToSeconds = [](uint64_t ticks) {
            return static_cast<float>(ticks) / kHardwareTicksPerSecond;
        };
        gpAPIEngine = &mEngine;

        mPackage = *mSaved.package;
        mPackage.IsLoaded = [](uint32_t) { return Current()->mbPackageLoaded; };
        // With this fixed to false, a package that isn't loaded is gone and not on its way.
        mPackage.IsLoading = [](uint32_t) { return false; };
        gpAPIPackage = &mPackage;
    }

    // The member order has to match the initialiser in SetUp, which names no members.
    struct Saved {
        APINavMesh* navMesh;
        APIUtil* util;
        APIEngine* engine;
        APIPackage* package;
    } mSaved{};
    PKPackageMgr* mpPreviousPackages = nullptr;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    std::unique_ptr<PKPackage> mSplinePackage;
    APINavMesh mNavMesh;
    APIUtil mUtil;
    APIEngine mEngine;
    APIPackage mPackage;
};
