// The graphics manager on the host GPU with a game-object manager and a
// resource manager of its own: 3D objects over models loaded as the loader
// thread would, placed on spheres of the test's choosing, and a camera whose
// visible 3D objects the test lists (or clips for real).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "../Resources/RZModelTestFixture.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "Engine/Resources/RZGeometry.h"
#include "RenderPassFixture.h"
#include "support/writer/GeomBuffersFit.h"

class ObjectPassTest : public RZModelTestT<RenderPassTest> {
protected:
    // A quarter turn: the metric s is the distance to the sphere's surface.
    static constexpr float kQuarterTurn = 1.5707964f;

    void SetUp() override
    {
        RZModelTestT<RenderPassTest>::SetUp();
        static const bool pools =
            (GLLogicInstance::StaticInit(), PSRigidBodyGO::StaticInit(), PSRigidBodyPrim::StaticInit(), true);
        (void)pools;
        mManager = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mManager.get();
        mCamera = AddCamera(SCREEN_TOP);
        mCamera->mfFov = kQuarterTurn;
        mCamera->mPosition = BUVector3(0, 0, 0);
        mCamera->mWorld.SetIdentity();
        mCamera->muiRenderCamMask = 0x1;
    }

    void TearDown() override
    {
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        if (GRClipCam* cam = ClipCam())
            cam->mResult.maObjCounts[GRCLIPOBJ_3DOBJ] = 0;
        for (GO3dObj* object : mObjects)
            if (IsOurs(object->clipSphere.mpEntry))
                object->clipSphere.mpEntry = nullptr;
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
            delete *it;
        std::vector<GO3dObj*>().swap(mObjects);
        std::vector<std::unique_ptr<GRClipEntrySphereObj>>().swap(mEntries);
        std::vector<GRObjClipResult>().swap(mVisible);
        std::vector<Drawn>().swap(mDrawn);
        mManager.reset();
        gpGameObjMgrPtr = nullptr;
        RZModelTestT<RenderPassTest>::TearDown();
    }

    // One LOD record: its three part counts and one primitive per part.
    static romwriter::GeomLOD Lod(uint32_t index, std::array<uint16_t, 3> counts)
    {
        romwriter::GeomLOD lod;
        lod.index = index;
        lod.counts = counts;
        for (unsigned i = 0; i < unsigned(counts[0] + counts[1] + counts[2]); ++i) {
            romwriter::GeomPrimitive primitive;
            primitive.vertexCount = 3;
            primitive.indexCount = 3;
            lod.primitives.push_back(primitive);
        }
        romwriter::FitBuffers(lod);
        return lod;
    }

    // A model of the LODs whose one material has the flags.
    static romwriter::Geometry Model(std::vector<romwriter::GeomLOD> lods, uint32_t materialFlags = 0)
    {
        romwriter::Geometry geometry;
        geometry.sphere = {0.0f, 0.0f, 0.0f, 1.0f};
        romwriter::MaterialDesc material;
        // Materials are shared by key: one key per set of flags.
        material.key = 0xC0 + uint64_t(materialFlags);
        material.flags = materialFlags;
        material.contexts[0] = ContextDesc{}.Encode();
        geometry.materials = {romwriter::MaterialChunk(material)};
        geometry.materialNames = {{0x3A70, 0}};
        geometry.lods = std::move(lods);
        return geometry;
    }

    RZGeometry* LoadedModel(uint32_t name, const romwriter::Geometry& geometry)
    {
        EXPECT_TRUE(LoadLibrary(romwriter::kChunkGeometryLibrary, {romwriter::GeometryRecord(name, geometry, true, -1)}));
        auto* model = Find<RZGeometry>(CM_RESOURCE_GEOMETRY, name);
        EXPECT_NE(model, nullptr);
        if (model == nullptr)
            return nullptr;
        EXPECT_TRUE(LoadData(*model, romwriter::GeometryDataRecord(geometry, false)));
        model->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
        return model;
    }

    // A fully active object with a handle, its model handled, its sphere
    // of radius 1 at centre.
    GO3dObj* Object(RZGeometry* geometry, const BUVector3& centre = BUVector3(0, 0, 5))
    {
        auto* object = new GO3dObj(0x0B1);
        mObjects.push_back(object);
        EXPECT_TRUE(object->AllocateGeometryHierarchy(geometry, nullptr, 0));
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->GeometriesLoaded();
        Place(object, centre);
        return object;
    }

    GO3dObj* Instance(GO3dObj* source, const BUVector3& centre)
    {
        auto* instance = static_cast<GO3dObj*>(source->Copy(nullptr, true, 0, nullptr));
        mObjects.push_back(instance);
        instance->flags |= GOGameObj::kFlagsFullyActive;
        instance->GeometriesLoaded();
        Place(instance, centre);
        return instance;
    }

    void Place(GO3dObj* object, const BUVector3& centre)
    {
        GRClipEntrySphereObj& entry = *mEntries.emplace_back(std::make_unique<GRClipEntrySphereObj>());
        entry.mSphere = BUSphere(centre, 1.0f);
        object->clipSphere.mpEntry = &entry;
    }

    bool IsOurs(const GRClipEntry* entry) const
    {
        for (const auto& ours : mEntries)
            if (ours.get() == entry)
                return true;
        return false;
    }

    GRClipCam* ClipCam() const
    {
        return mCamera != nullptr ? gpGraphicsMgrPtr->GetClippingMgr().GetClipCam(mCamera->muiClipCamHandle) : nullptr;
    }

    // The camera sees these objects at these clip distances.
    void See(std::vector<std::pair<GO3dObj*, float>> objects)
    {
        mVisible.clear();
        for (const auto& [object, distance] : objects)
            mVisible.push_back({&object->clipSphere, distance});
        GRClipCam* cam = ClipCam();
        ASSERT_NE(cam, nullptr);
        cam->mResult.mapObjLists[GRCLIPOBJ_3DOBJ] = mVisible.data();
        cam->mResult.maObjCounts[GRCLIPOBJ_3DOBJ] = uint32_t(mVisible.size());
    }

    // One object draw as a pass asked for it, with the state it ran in.
    struct Drawn {
        GO3dObj* object;
        unsigned lod;
        float fade;
        unsigned pass;
        float depthNear, depthFar;
        uint8_t fogMode;
        // The object's instance list for the LOD at the time of the draw.
        std::vector<GO3dObj*> instances;
        bool operator==(const Drawn& o) const
        {
            return object == o.object && lod == o.lod && fade == o.fade && pass == o.pass;
        }
    };

    static Drawn D(GO3dObj* object, unsigned lod, float fade, unsigned pass)
    {
        return {object, lod, fade, pass, 0.0f, 0.0f, 0, {}};
    }

    static std::vector<GO3dObj*> InstancesAt(const GO3dObj& object, unsigned lod)
    {
        std::vector<GO3dObj*> out;
        if (lod >= GO3dObjBC::kMaxLods)
            return out;
        for (GO3dObjImp* i = object.instancing.lists[lod]; i != nullptr; i = i->instancing.nextInstance)
            out.push_back(static_cast<GO3dObj*>(i));
        return out;
    }

    void RecordDraws()
    {
        spDrawn = &mDrawn;
        GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned lod, GRCamera*, float fade, unsigned pass, unsigned) {
            const GRCmdCache& c = Cache();
            spDrawn->push_back({object, lod, fade, pass, c.mCommon.depthNear, c.mCommon.depthFar, c.mFB.fogMode,
                                InstancesAt(*object, lod)});
        };
    }

    std::unique_ptr<GOGameObjMgr> mManager;
    GRMainCamera* mCamera = nullptr;
    std::vector<GO3dObj*> mObjects;
    // Held apart so that they stay where the objects point.
    std::vector<std::unique_ptr<GRClipEntrySphereObj>> mEntries;
    std::vector<GRObjClipResult> mVisible;
    std::vector<Drawn> mDrawn;
    static inline std::vector<Drawn>* spDrawn = nullptr;
};
