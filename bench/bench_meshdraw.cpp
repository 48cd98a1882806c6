// Object sub-mesh draws with their material set-up, as the objects pass
// issues them: 200 lit cubes a frame in runs of 25 sharing a material and
// two lights. Through the command cache only what changes between draws is
// written (mostly the transforms); the reference writes every state group
// of each draw whole, as a renderer without the cache would. Compare the
// ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <new>

#include "BenchGraphicsHost.h"
#include "BenchRatio.h"

#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/3ds/GRRender3dObj.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "host/gpu.h"
#include "host/host.h"
#include "nn/os.h"
#include "support/writer/MaterialWriter.h"

namespace {

constexpr uint32_t kDraws = 200;
constexpr uint32_t kRun = 25;
constexpr uint32_t kMaterials = kDraws / kRun;
constexpr unsigned kHeapBytes = 0x800000;
constexpr unsigned kBufferBytes = 0xC0000, kBufferRequests = 1024;
// Every group of the state, as a cache invalidation marks it.
constexpr uint32_t kWholeState[kDirtyWordCount] = {0x3FFFF,  0xFFF,      0x1FF,     0xFFFFFFF,  0xFFFFFF,
                                                   0x7FFFF,  0x7FFFFFFF, 0x1FFFFFF, 0xFFFFFFFF, 0xFF};

// Lit cubes over the graphics manager on the host GPU.
class Scene {
public:
    Scene() : mHost(kHeapBytes)
    {
        // A buffer large enough for a frame written whole.
        mpBuffer = gpCmdBufferMgrPtr->CreateCmdBuffer(kBufferBytes, kBufferRequests, false);
        GRCmdBufferMgr::mspActiveCmdBuffer = mpBuffer;
        mpBuffer->CurrentList().ClearCmdList();
        mpBuffer->CurrentList().BindCurrent();
        gpGraphicsMgrPtr->GetRenderer().BeginVtxAttribMaterial();
        mpCamera = new GRMainCamera();
        BuildContent();
    }

    ~Scene()
    {
        for (GRMaterial* material : mapMaterials)
            GRMaterial::ReleaseMaterial(material, false);
        delete mpCamera;
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, mpMesh);
        gpCmdBufferMgrPtr->DestroyCmdBuffer(mpBuffer);
    }

    bool Ready() const { return mHost.Ready(); }

    void RunFrame(bool whole)
    {
        GRCmdBuffer* buffer = mpBuffer;
        GRCmdList& list = buffer->CurrentList();
        list.ClearCmdList();
        list.BindCurrent();
        for (uint32_t draw = 0; draw < kDraws; ++draw) {
            maWorlds[draw % 2].m[3][0] = float(draw);
            mRecord3d.mpWorld = &maWorlds[draw % 2];
            mParams.mpMaterial = mapMaterials[draw / kRun];
            if (whole)
                for (unsigned word = 0; word < kDirtyWordCount; ++word)
                    buffer->mCache.MarkDirty(GRDirtyWord(word), kWholeState[word]);
            GRRender3dObj().Render3dObjSubMesh(&mParams);
        }
    }

private:
    void BuildContent()
    {
        // A cube: eight positions with normals, 36 indices.
        constexpr uint32_t kVertexBytes = 8 * 16, kIndexBytes = 36 * 2;
        mpMesh = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, kVertexBytes + kIndexBytes);
        const uint32_t offset = uint32_t(reinterpret_cast<uintptr_t>(mpMesh) - guiDeviceMemoryPhysicalAddress);
        mSubMesh.muiVertexOffset = offset;
        mSubMesh.mucVertexStride = 16;
        mSubMesh.muiFormatFlags = 0x1000;
        mSubMesh.muiIndexOffset = offset + kVertexBytes;
        mSubMesh.muiIndexCount = 36;

        for (uint32_t m = 0; m < kMaterials; ++m) {
            romwriter::MaterialDesc desc;
            desc.key = m + 1;
            desc.flags = m % 2 ? 0x800 : 0;
            desc.blend = uint8_t(m % 4);
            desc.alphaRef = uint8_t(m * 8);
            desc.contexts[0][5] = 3; // stages
            for (unsigned s = 0; s < 3; ++s)
                desc.contexts[0][12 + 16 * s] = uint8_t(0x10 * (m + s)); // constant colours
            const romwriter::Bytes bytes = romwriter::MaterialChunk(desc).Build();
            BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
            LDChunk chunk;
            mapMaterials[m] = chunk.Read(stream) ? GRMaterial::LoadMaterial(stream, chunk) : nullptr;
        }

        for (unsigned i = 0; i < 2; ++i) {
            GOLight& light = mLights[i].light;
            light.lightFlags = 0x10;
            light.color = BUVector3(1.0f, 0.5f, 0.25f * float(i));
            light.intensity = 1.0f;
            light.worldMatrix.SetIdentity();
            light.worldMatrix.SetRow(3, BUVector3(float(i), 2.0f, 3.0f));
            light.rangeStart = 1.0f;
            light.range = 10.0f;
            maLights[i].mpLight = &light;
            mSelection.mapLights[i] = &maLights[i];
        }
        mSelection.muiLightCount = 2;

        for (BUMatrix& world : maWorlds)
            world.SetIdentity();
        mRecord3d.mpSubMesh = &mSubMesh;
        mRecord3d.mpCamera = mpCamera;
        mParams.mpSubMesh = &mSubMesh;
        mParams.mpCamera = mpCamera;
        mParams.mpLocToWrld = &mRecord3d;
        mParams.mpLightSelection = &mSelection;
    }

    struct Light {
        GOLight light{0};
    };

    BenchGraphicsHost mHost;
    GRCmdBuffer* mpBuffer = nullptr;
    GRMainCamera* mpCamera = nullptr;
    void* mpMesh = nullptr;
    GRMaterial* mapMaterials[kMaterials] = {};
    Light mLights[2];
    GRLight maLights[2];
    GRLightSelection mSelection;
    BUMatrix maWorlds[2];
    GR3dObjSubMesh mSubMesh;
    GO3dObjLocToWrldMatParams mRecord3d;
    GRRender3dObjParams mParams;
};

// One run of frames on a scene of its own; the time per frame, or a
// negative value when the graphics manager did not start. The results are
// recorded after the scene is gone: while it lives, the global allocator
// serves from its heap.
double NsPerFrame(benchmark::State& state, bool whole)
{
    Scene scene;
    if (!scene.Ready())
        return -1.0;
    BenchTimer timer;
    for (auto _ : state)
        scene.RunFrame(whole);
    return timer.NsPerIteration(state);
}

void BM_MeshDrawWholeStateFrame(benchmark::State& state)
{
    const double ns = NsPerFrame(state, true);
    if (ns < 0.0)
        state.SkipWithError("the graphics manager did not start");
    else
        RecordReference(state, "mesh-draw", ns);
}

void BM_MeshDrawFrame(benchmark::State& state)
{
    const double ns = NsPerFrame(state, false);
    if (ns < 0.0)
        state.SkipWithError("the graphics manager did not start");
    else
        ReportRatio(state, "ratio", "mesh-draw", ns);
}

BENCHMARK(BM_MeshDrawWholeStateFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeshDrawFrame)->Unit(benchmark::kMicrosecond);

} // namespace
