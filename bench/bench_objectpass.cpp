// A camera's 3D objects pass: 300 visible objects of one model a frame,
// each selected (activity, model, masks, LOD), measured against the camera
// and drawn through its own Render, against the plain loop that calls
// Render on the same objects at their LOD with nothing decided. Both write
// the same draws into the same command buffer. Compare the ratio: it is
// what the pass's decisions cost on top of the drawing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "BenchGraphicsHost.h"
#include "BenchRatio.h"

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Clipping/GRClipCam.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSRigidBodyPrim.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace {

constexpr uint32_t kObjects = 300;
constexpr uint32_t kModelName = 0x30DE;
constexpr unsigned kPackage = 5;
constexpr unsigned kHeapBytes = 0x1000000;
// The largest list a chain takes (255 units of 4 KiB); the frame spans several.
constexpr unsigned kBufferBytes = 0xFF000, kBufferRequests = 8192;
constexpr unsigned kListRoom = 4096;
// Objects stand in rows in front of the camera.
constexpr uint32_t kRow = 20;
constexpr float kSpacing = 3.0f;

// A model of one quad (six indices) with one plain material.
romwriter::Geometry Quad()
{
    romwriter::Geometry quad;
    quad.sphere = {0.0f, 0.5f, 0.0f, 1.0f};
    romwriter::MaterialDesc material;
    material.key = 0xC0;
    quad.materials = {romwriter::MaterialChunk(material)};
    quad.materialNames = {{0x3A70, 0}};
    quad.lods = {romwriter::QuadLOD()};
    return quad;
}

bool Load(const romwriter::ChunkWriter& writer, const std::function<bool(LDChunk&, BUStream&)>& read)
{
    const romwriter::Bytes bytes = writer.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    return chunk.Read(stream) && read(chunk, stream) && !stream.Fail();
}

// Over the graphics manager on the host GPU: a game-object and a resource
// manager, the objects and a camera that sees them all.
class Scene {
public:
    Scene() : mHost(kHeapBytes)
    {
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        mpBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kBufferBytes, kBufferRequests, false);
        GRCmdBufferMgr::mspActiveCmdBuffer = mpBuffer;
        GLLogicInstance::StaticInit();
        PSRigidBodyGO::StaticInit();
        PSRigidBodyPrim::StaticInit();
        mpObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mpObjects.get();
        mpResources = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpResources.get();
        RZResourceMgrBC::smpEngine = &mEngine;
        mbReady = mHost.Ready() && BuildContent();
    }

    ~Scene()
    {
        for (GO3dObj* object : mObjects)
            delete object;
        if (mpCamera != nullptr) {
            if (GRClipCam* cam = gpClippingMgrPtr->GetClipCam(mpCamera->muiClipCamHandle))
                cam->mResult.maObjCounts[GRCLIPOBJ_3DOBJ] = 0;
            gpClippingMgrPtr->FreeClipCam(mpCamera->muiClipCamHandle);
            delete mpCamera;
        }
        mpResources->Terminate();
        mpResources->UnloadAllRes();
        gpResourceMgrPtr = nullptr;
        mpResources.reset();
        RZResourceMgrBC::smpEngine = nullptr;
        mpObjects.reset();
        gpGameObjMgrPtr = nullptr;
        std::vector<GRObjClipResult>().swap(mVisible);
        std::vector<GO3dObj*>().swap(mObjects);
        gpCmdBufferMgrPtr->DestroyCmdBuffer(mpBuffer);
    }

    bool Ready() const { return mbReady; }

    void BeginFrame()
    {
        GRCmdList& list = mpBuffer->CurrentList();
        list.ClearCmdList();
        list.BindCurrent();
    }

    void RunPass()
    {
        BeginFrame();
        GRTransparencyList a, b;
        a.Begin(kListRoom);
        b.Begin(kListRoom);
        gpGraphicsMgrPtr->RenderObjects(mpCamera, &a, &b);
        b.End();
        a.End();
    }

    void RunPlainLoop()
    {
        BeginFrame();
        GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
        renderer.BeginVtxAttribMaterial();
        for (GO3dObj* object : mObjects)
            object->Render(0, mpCamera, 1.0f, GO3dObjImp::kPassOpaque, GO3DOBJ_RENDER_NORMAL);
        renderer.EndVtxAttribMaterial();
    }

private:
    bool BuildContent()
    {
        const romwriter::Geometry quad = Quad();
        romwriter::ResourceLibrary library;
        library.chunkType = romwriter::kChunkGeometryLibrary;
        library.records = {romwriter::GeometryRecord(kModelName, quad, true, -1)};
        if (!Load(romwriter::ResourceLibraryChunk(library), [this](LDChunk& chunk, BUStream& stream) {
                mpResources->LoadRezLibrary(chunk, stream, kPackage);
                return true;
            }))
            return false;
        auto* model =
            static_cast<RZGeometry*>(mpResources->GetResourceByCRC(CM_RESOURCE_GEOMETRY, kModelName, false));
        if (model == nullptr)
            return false;
        model->Release();
        const bool loaded = Load(romwriter::GeometryDataRecord(quad, false), [model](LDChunk& chunk, BUStream& stream) {
            LDChunk first;
            return chunk.ReadSub(first, stream) && model->LoadDiscardableData(chunk, stream, 0);
        });
        if (!loaded)
            return false;
        model->SetFlags(RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);

        mpCamera = new GRMainCamera();
        mpCamera->muiClipCamHandle = gpClippingMgrPtr->AllocClipCam();
        mpCamera->mWorld.SetIdentity();
        mpCamera->mfFov = 1.0f;
        mpCamera->muiRenderCamMask = 0x1;
        for (uint32_t i = 0; i < kObjects; ++i) {
            auto* object = new GO3dObj(0x0B1);
            if (object == nullptr || !object->AllocateGeometryHierarchy(model, nullptr, 0))
                return false;
            mObjects.push_back(object);
            object->flags |= GOGameObj::kFlagsFullyActive;
            object->GeometriesLoaded();
            object->localMatrix.SetIdentity();
            object->localMatrix.SetRow(3, BUVector3(float(i % kRow) * kSpacing, 0.0f, float(i / kRow + 2) * kSpacing));
            object->UpdateFrame();
            mVisible.push_back({&object->clipSphere, float(i / kRow + 2) * kSpacing});
        }
        GRClipCam* cam = gpClippingMgrPtr->GetClipCam(mpCamera->muiClipCamHandle);
        if (cam == nullptr)
            return false;
        cam->mResult.mapObjLists[GRCLIPOBJ_3DOBJ] = mVisible.data();
        cam->mResult.maObjCounts[GRCLIPOBJ_3DOBJ] = kObjects;
        return true;
    }

    class TestEngine : public GEEngineMgrBC {};

    BenchGraphicsHost mHost;
    bool mbReady = false;
    GRCmdBuffer* mpBuffer = nullptr;
    std::unique_ptr<GOGameObjMgr> mpObjects;
    std::unique_ptr<RZResourceMgr> mpResources;
    TestEngine mEngine;
    GRMainCamera* mpCamera = nullptr;
    std::vector<GO3dObj*> mObjects;
    std::vector<GRObjClipResult> mVisible;
};

// One run of frames on a scene of its own; the time per frame, or a
// negative value when the scene could not be built. The results are
// recorded after the scene is gone: while it lives, the global allocator
// serves from its heap.
double NsPerFrame(benchmark::State& state, bool pass)
{
    Scene scene;
    if (!scene.Ready())
        return -1.0;
    BenchTimer timer;
    for (auto _ : state) {
        if (pass)
            scene.RunPass();
        else
            scene.RunPlainLoop();
    }
    return timer.NsPerIteration(state);
}

void BM_ObjectsPlainRenderLoop(benchmark::State& state)
{
    const double ns = NsPerFrame(state, false);
    if (ns < 0.0)
        state.SkipWithError("the scene could not be built");
    else
        RecordReference(state, "objects-pass", ns);
}

void BM_ObjectsPass(benchmark::State& state)
{
    const double ns = NsPerFrame(state, true);
    if (ns < 0.0)
        state.SkipWithError("the scene could not be built");
    else
        ReportRatio(state, "ratio", "objects-pass", ns);
}

BENCHMARK(BM_ObjectsPlainRenderLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectsPass)->Unit(benchmark::kMicrosecond);

} // namespace
