// A world for the projected-shadow tests on the host GPU: a registered world
// octree, ground and wall pieces (strips of 16-bit indices) registered with
// the visibility manager, 3D objects with shadow parameters, and caster
// records of a shadow looking straight down.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "../RenderPassFixture.h"
#include "BaseUtils/Math/BUAABB.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgr.h"
#include "Engine/Graphics/Shadows/GRProjShadowCache.h"

class ShadowWorldTest : public RenderPassTest {
protected:
    // One world piece with its vertex and index data.
    struct Piece {
        std::vector<float> positions;
        std::vector<uint16_t> indices;
        GROctreeMaterialRecord record;
        GROctreePrim prim;
    };
    // A 3D object with a source of its own, from the global allocator (3D
    // objects have a pool of their own).
    struct Held {
        GO3dObjSourceInfo source;
        GO3dObj object{0};
    };

    void SetUp() override
    {
        RenderPassTest::SetUp();
        static const bool pools =
            (GO3dObjAdvanced::StaticInit(), GR3dObjShadowCasterInfos::StaticInit(), GOLight::StaticInit(), true);
        (void)pools;
        mOctree = NewOctree();
    }

    void TearDown() override
    {
        for (auto& piece : mPieces)
            gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableEnv*>(&piece->prim));
        mPieces.clear();
        for (auto& held : mObjects)
            held->object.sourceInfo = nullptr;
        mObjects.clear();
        for (GROctree* octree : mOctrees) {
            gpGraphicsMgrPtr->Unregister(octree);
            delete octree;
        }
        mOctrees.clear();
        RenderPassTest::TearDown();
    }

    GROctree* NewOctree()
    {
        auto* octree = new GROctree(0, 0);
        EXPECT_TRUE(gpGraphicsMgrPtr->Register(octree));
        mOctrees.push_back(octree);
        return octree;
    }

    static GR3dObjShadowsMgr& Mgr() { return gpGraphicsMgrPtr->Get3dObjShadowsMgr(); }

    // A piece whose positions are given in world space (stored relative to
    // the box centre), linked into the visibility manager's tree.
    Piece& AddPiece(const std::vector<BUVector3>& world, std::vector<uint16_t> indices, GROctree* octree = nullptr,
                    uint32_t materialFlags = 0, uint32_t stride = 12)
    {
        auto& piece = *mPieces.emplace_back(std::make_unique<Piece>());
        BUAABB bounds(world[0], world[0]);
        for (const BUVector3& p : world)
            bounds.InsertPoint(p);
        const BUVector3 centre = (bounds.mMin + bounds.mMax) * 0.5f;
        const BUVector3 half = (bounds.mMax - bounds.mMin) * 0.5f + BUVector3(0.01f, 0.01f, 0.01f);
        const unsigned floats = stride / sizeof(float);
        piece.positions.assign(world.size() * floats, 0.0f);
        for (size_t i = 0; i < world.size(); ++i) {
            const BUVector3 p = world[i] - centre;
            piece.positions[i * floats] = p.x;
            piece.positions[i * floats + 1] = p.y;
            piece.positions[i * floats + 2] = p.z;
        }
        piece.indices = std::move(indices);
        if (materialFlags) {
            romwriter::MaterialDesc desc;
            desc.flags = materialFlags;
            piece.record.mpMaterial = MakeMaterial(desc);
        }
        GROctreeMeshData& data = piece.prim.mData;
        data.mpVertices = reinterpret_cast<const uint8_t*>(piece.positions.data());
        data.mpIndices = reinterpret_cast<const uint8_t*>(piece.indices.data());
        data.muiStride = stride;
        data.muiVertexCount = uint32_t(world.size());
        data.muiIndexCount = uint32_t(piece.indices.size());
        data.mpRecord = &piece.record;
        piece.prim.mBox = BUBox(centre, half);
        piece.prim.mpOctree = octree ? octree : mOctree;
        gpClippingMgrPtr->RegisterEnvironment(&piece.prim, GRCLIPENV_MESH, piece.prim.mBox, 0xF);
        return piece;
    }

    // A square of ground at height y, facing up: one strip of two triangles.
    Piece& AddGround(float half, float y = 0.0f, GROctree* octree = nullptr)
    {
        return AddPiece({{-half, y, -half}, {half, y, -half}, {-half, y, half}, {half, y, half}}, {0, 1, 2, 3}, octree);
    }

    // Lets the tree sort new pieces into nodes.
    static void SettleTree()
    {
        for (int i = 0; i < 4; ++i) {
            gpClippingMgrPtr->ManageEntryArrays();
            gpClippingMgrPtr->GetClipTree().Update();
        }
    }

    // A shadow of radius r centred at centre, cast straight down over depth.
    static void LookDown(GR3dObjShadowCasterInfos& infos, const BUVector3& centre, float r, float depth)
    {
        const BUVector3 eye = centre + BUVector3(0.0f, r + GR3dObjShadowsMgrBC::kEyeMargin, 0.0f);
        GR3dObjCachedShadowsMgrBC::ComputeViewAndProjMatrices(BUSphere(centre, r), eye, BUVector3(0, 0, 1), depth,
                                                              &infos);
    }

    // Verifies as on a new frame.
    static void Verify(GRProjShadowCache& cache, const BUSphere& sphere)
    {
        cache.musVerifyStamp = uint16_t(gpGraphicsMgrPtr->GetFrameCounter() + 1);
        Mgr().VerifyCache(&cache, sphere, GR3dObjCachedShadowsMgrBC::kCacheGrowth);
    }

    Held& AddObject(const BUVector3& position)
    {
        auto& held = *mObjects.emplace_back(std::make_unique<Held>());
        held.object.sourceInfo = &held.source;
        held.object.worldMatrix.SetIdentity();
        held.object.worldMatrix.SetRow(3, position);
        held.object.flags |= GOGameObj::kFlagsFullyActive;
        return held;
    }

    GROctree* mOctree = nullptr;
    std::vector<GROctree*> mOctrees;
    std::vector<std::unique_ptr<Piece>> mPieces;
    std::vector<std::unique_ptr<Held>> mObjects;
};
