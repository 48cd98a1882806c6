// 3D objects drawn into a recorder: the sub-mesh draw requests a pass makes,
// over a frame counter, per-frame blocks and a light selection of the
// test's own. Models are built with the package writer and their
// discardable data loaded as the loader thread would.
#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/3ds/GRRender3dObj.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"
#include "Engine/Resources/RZModelTestFixture.h"
#include "GOGameObjTestFixture.h"

// One sub-mesh draw request as the renderer got it.
struct RecordedDraw {
    // The fixtures give each primitive its own index count.
    uint32_t indexCount = 0;
    const GRMaterial* material = nullptr;
    const ANMaterialAnimResult* animResult = nullptr;
    CM3DSMaterialContexts_e context = CM_MATERIAL_CONTEXT_NORMAL;
    uint32_t colour = 0;
    uint32_t blend = 0;
    bool depthOnly = false;
    const nn::math::MTX34* palette = nullptr;
    const void* secondStream = nullptr;
    const GRLightSelection* lights = nullptr;
    BUMatrix world;
    uint32_t locToWorldFlags = 0;
    uint8_t stride = 0;
    uint32_t renderFlags = 0;
    // The world matrix of each object of the instance chain.
    std::vector<BUMatrix> instanceWorlds;
};

// The render hooks are plain function pointers, so the static ones below reach the running test
// through spTest. A draw goes in through GO3dObj::Render, asks the hooks for the frame number,
// block memory and lights, and ends in Record, which appends to mDraws for the test to read back.
class GO3dObjRenderTestBase : public RZModelTestT<GOGameObjTestFixture> {
protected:
    static constexpr uint32_t kMaterialBase = 0x3A70;

    void SetUp() override
    {
        RZModelTestT<GOGameObjTestFixture>::SetUp();
        spTest = this;
        // Installed after spTest is set, because these hooks dereference it without a check.
        GO3dObjImp::smRenderHooks = {&Frame, &FrameAlloc, &Record, &SelectLights};
    }

    void TearDown() override
    {
        // Deleted newest first, so an instance made from an object goes before that source. This
        // runs before the base class tears down what the models were loaded into.
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
            delete *it;
        mObjects.clear();
        // The default hooks come back before spTest is cleared, so no installed hook is left
        // pointing at a null test.
        GO3dObjImp::smRenderHooks = GO3dObjImp::kDefaultRenderHooks;
        spTest = nullptr;
        RZModelTestT<GOGameObjTestFixture>::TearDown();
    }

    static uint32_t Frame() { return spTest->mFrame; }
    static void* FrameAlloc(unsigned size)
    {
        ++spTest->mFrameAllocs;
        // Blocks stay owned by the test until it is destroyed, so a secondStream pointer recorded
        // in an earlier frame can still be read.
        spTest->mBlocks.push_back(std::make_unique<uint8_t[]>(size));
        // Poison: the object must clear what it takes.
        std::fill_n(spTest->mBlocks.back().get(), size, uint8_t(0xA5));
        return spTest->mBlocks.back().get();
    }
    static void Record(GRRender3dObjParams* params)
    {
        RecordedDraw draw;
        draw.indexCount = params->mpSubMesh->muiIndexCount;
        draw.material = params->mpMaterial;
        draw.animResult = params->mpAnimResult;
        draw.context = params->mContext;
        draw.colour = params->muiContextColor;
        draw.blend = params->muiDepthFlags;
        draw.depthOnly = params->mbDepthOnly;
        draw.palette = params->mpBonePalette;
        draw.secondStream = params->mpSecondStream;
        draw.lights = params->mpLightSelection;
        // The world matrix is copied by value. The material, palette and second stream are kept as
        // pointers, so tests can compare identity, but reading through them shows the memory as it
        // is at that moment, not as it was when drawn.
        draw.world = *params->mpLocToWrld->mpWorld;
        draw.locToWorldFlags = params->mpLocToWrld->muiFlags;
        draw.stride = params->mpSubMesh->mucVertexStride;
        draw.renderFlags = params->muiRenderFlags;
        // The chain is walked now and its matrices copied in link order; the same matrix index,
        // taken from the request, is used for each link.
        for (const GR3dObjInstanceLink* link = params->mpInstanceChain; link; link = link->mpNext)
            draw.instanceWorlds.push_back(link->mpWorldMatrices[params->muiInstanceMatrixIndex]);
        spTest->mDraws.push_back(draw);
    }
    static const GRLightSelection* SelectLights(GRCamera*, uint32_t mask, const BUSphere&, GRLightSelection* out)
    {
        spTest->mLightMasks.push_back(mask);
        // Reports one light without filling in any, which is enough to tell a draw with a
        // selection from one without.
        out->muiLightCount = 1;
        return out;
    }

    // Loads the geometry with its discardable data.
    RZGeometry* LoadedModel(uint32_t name, const romwriter::Geometry& geometry)
    {
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkGeometryLibrary, {romwriter::GeometryRecord(name, geometry, true, -1)}));
        auto* model = Find<RZGeometry>(CM_RESOURCE_GEOMETRY, name);
        EXPECT_NE(model, nullptr);
        // EXPECT_NE does not stop the function, so the null case has to leave here before the
        // model is dereferenced.
        if (!model)
            return nullptr;
        EXPECT_TRUE(LoadData(*model, romwriter::GeometryDataRecord(geometry, false)));
        // The flags are set by hand once the data is in, since rendering refuses a model without
        // kFlagLoaded.
        model->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        return model;
    }

    RZHierarchy* LoadedSkeleton(uint32_t name, const std::vector<romwriter::HierarchyNode>& nodes)
    {
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkHierarchyLibrary,
                                {romwriter::HierarchyRecord(name, {romwriter::HierarchyNodesChunk(nodes)})}));
        return Find<RZHierarchy>(CM_RESOURCE_HIERARCHY, name);
    }

    // A fully active object with the model.
    GO3dObj* Object(RZGeometry* geometry, RZHierarchy* hierarchy = nullptr)
    {
        auto* object = new GO3dObj(0x0B1);
        mObjects.push_back(object);
        EXPECT_TRUE(object->AllocateGeometryHierarchy(geometry, hierarchy, 0));
        object->GetHandle();
        // Set last, after the model is allocated: an object that is not fully active draws
        // nothing.
        object->flags |= GOGameObj::kFlagsFullyActive;
        return object;
    }

    GO3dObj* Instance(GO3dObj* source)
    {
        auto* instance = static_cast<GO3dObj*>(source->Copy(nullptr, true, 0, nullptr));
        mObjects.push_back(instance);
        instance->flags |= GOGameObj::kFlagsFullyActive;
        // An instance does not draw from its source's slots until it has taken note of them, which
        // this call does. It has to be repeated when the source's slot changes.
        instance->GeometriesLoaded();
        return instance;
    }

    // The index counts of the draws, in order.
    std::vector<uint32_t> Drawn() const
    {
        std::vector<uint32_t> counts;
        for (const RecordedDraw& draw : mDraws)
            counts.push_back(draw.indexCount);
        return counts;
    }

    // The geometry's material of that index.
    static const GRMaterial* Material(const RZGeometry* geometry, unsigned index)
    {
        return geometry->GetMaterial(index);
    }

    // Inline, so the static member can be defined in this header.
    static inline GO3dObjRenderTestBase* spTest = nullptr;
    // Moved on by the tests themselves; per-frame work is redone when this number changes.
    uint32_t mFrame = 1;
    unsigned mFrameAllocs = 0;
    std::vector<std::unique_ptr<uint8_t[]>> mBlocks;
    std::vector<RecordedDraw> mDraws;
    std::vector<uint32_t> mLightMasks;
    std::vector<GO3dObj*> mObjects;
};
