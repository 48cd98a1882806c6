// For tests of code that asks the pathfinding manager for the triangle
// nearest a point: one registered mesh of hand-made triangles, and a
// navigation-mesh family that answers the nearest-point search with the
// triangle the test names and counts the searches.
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "Engine/GameLogic/GLAPINavMesh.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingManager.h"

class NavMeshSearchRecorder {
public:
    static constexpr NavMeshHandle kMesh{0x00050007, 0};
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    NavMeshSearchRecorder() = default;
    // Takes the family's place; called once the test's other tables are in.
    void Install()
    {
        mpSaved = gpAPINavMesh;
        mbInstalled = true;
        Current() = this;
        mNavMesh.FillNotInit();
        mNavMesh.FindNearestTriIdxFromPoint = [](EnvironmentHandle, uint32_t, const BUVector3&, float radius) {
            ++Current()->muiSearches;
            Current()->mfLastRadius = radius;
            return Current()->muiNearest;
        };
        gpAPINavMesh = &mNavMesh;
        // One triangle far away until a test gives the mesh its own.
        Mesh({{BXVector3(1e5f, 0.0f, 0.0f), {kNone, kNone, kNone}}}, kNone);
    }
    ~NavMeshSearchRecorder()
    {
        PathfindingManager::smNavMeshes[0] = NavMeshInformation();
        PathfindingManager::smuiNavMeshesCount = 0;
        if (mbInstalled)
            gpAPINavMesh = mpSaved;
        Current() = nullptr;
    }
    NavMeshSearchRecorder(const NavMeshSearchRecorder&) = delete;
    NavMeshSearchRecorder& operator=(const NavMeshSearchRecorder&) = delete;

    // The mesh's triangles (centre and neighbours) and the search's answer.
    void Mesh(const std::vector<std::pair<BXVector3, std::array<uint32_t, 3>>>& triangles, uint32_t nearest)
    {
        mTriangles.assign(triangles.size(), NMNavMeshTriInfos());
        for (size_t i = 0; i < triangles.size(); ++i) {
            mTriangles[i].mCentre = triangles[i].first;
            for (uint32_t e = 0; e < 3; ++e)
                mTriangles[i].mauiNeighbours[e] = triangles[i].second[e];
        }
        mRecords.assign(triangles.size(), NavMeshTriRecord());
        NavMeshInformation& slot = PathfindingManager::smNavMeshes[0];
        slot.mhNavMesh = kMesh;
        slot.mucRegistered = 1;
        slot.muiTriCount = static_cast<uint32_t>(triangles.size());
        slot.mpTriangles = mTriangles.data();
        slot.mpRecords = mRecords.data();
        PathfindingManager::smuiNavMeshesCount = 1;
        muiNearest = nearest;
    }

    uint32_t muiSearches = 0;
    float mfLastRadius = 0.0f;
    uint32_t muiNearest = kNone;

private:
    static NavMeshSearchRecorder*& Current()
    {
        static NavMeshSearchRecorder* current = nullptr;
        return current;
    }

    APINavMesh* mpSaved = nullptr;
    bool mbInstalled = false;
    APINavMesh mNavMesh;
    std::vector<NMNavMeshTriInfos> mTriangles;
    std::vector<NavMeshTriRecord> mRecords;
};
