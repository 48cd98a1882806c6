// The graphics manager on the host GPU (GraphicsTest) with what the
// material, lighting and mesh passes draw from: materials built from
// settings records, light objects, device-memory blocks and textures, and
// a way to run a check while a camera records with its fog and bloom on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/RZTexture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "GraphicsTestFixture.h"
#include "support/writer/MaterialWriter.h"

// One combiner stage as a material record stores it.
struct CombinerDesc {
    uint32_t constant = 0;
    uint16_t colorSources = 0, alphaSources = 0, colorOperands = 0, alphaOperands = 0;
    uint8_t modes = 0, scales = 0;
};

// One render context as a material record stores it.
struct ContextDesc {
    uint8_t textureCount = 0;
    std::array<uint8_t, 3> unitSlots{255, 255, 255};
    uint8_t bufferUpdate = 0;
    uint8_t stageCount = 1;
    uint8_t perDrawStage = 0;
    uint32_t bufferColor = 0;
    std::array<CombinerDesc, 6> stages{};
    uint16_t colorAnimMap = 0;
    uint8_t intensity = 0;
    uint8_t lightingScaleStage = 0;

    romwriter::Bytes Encode() const
    {
        romwriter::Bytes b(romwriter::MaterialDesc::kContextBytes);
        const auto put16 = [&b](size_t at, uint32_t v) {
            b[at] = uint8_t(v);
            b[at + 1] = uint8_t(v >> 8);
        };
        const auto put32 = [&](size_t at, uint32_t v) {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        b[0] = textureCount;
        for (size_t i = 0; i < 3; ++i)
            b[1 + i] = unitSlots[i];
        b[4] = bufferUpdate;
        b[5] = stageCount;
        b[7] = perDrawStage;
        put32(8, bufferColor);
        for (size_t s = 0; s < stages.size(); ++s) {
            const size_t at = 12 + 16 * s;
            put32(at, stages[s].constant);
            put16(at + 4, stages[s].colorSources);
            put16(at + 6, stages[s].alphaSources);
            put16(at + 8, stages[s].colorOperands);
            put16(at + 10, stages[s].alphaOperands);
            b[at + 12] = stages[s].modes;
            b[at + 13] = stages[s].scales;
        }
        put16(108, colorAnimMap);
        b[110] = intensity;
        b[111] = lightingScaleStage;
        return b;
    }
};

class RenderPassTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
        renderer.BeginVtxAttribMaterial();
    }

    void TearDown() override
    {
        for (GRMaterial* material : mMaterials)
            GRMaterial::ReleaseMaterial(material, false);
        mMaterials.clear();
        mTextures.clear();
        for (void* block : mBlocks)
            GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, block);
        mBlocks.clear();
        std::vector<std::unique_ptr<Light>>().swap(mLights);
        GraphicsTest::TearDown();
    }

    static GRCmdCache& Cache() { return GRCmdBufferMgr::mspActiveCmdBuffer->mCache; }

    static uint32_t* WriteAddress()
    {
        GLint at = 0;
        nngxGetCmdlistParameteri(NNGX_CMDLIST_WRITE_ADDRESS, &at);
        return reinterpret_cast<uint32_t*>(uintptr_t(uint32_t(at)));
    }

    // Writes the dirty state and returns whether an action then writes
    // anything: state words, uniforms or command blocks.
    static bool Writes(const std::function<void()>& action)
    {
        GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
        const uint32_t* before = WriteAddress();
        action();
        GRCmdBufferMgr::mspActiveCmdBuffer->WriteDirtyStates();
        return WriteAddress() != before;
    }

    GRMaterial* MakeMaterial(romwriter::MaterialDesc desc)
    {
        desc.key = ++mNextKey;
        const romwriter::Bytes bytes = romwriter::MaterialChunk(desc).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        GRMaterial* material = chunk.Read(stream) ? GRMaterial::LoadMaterial(stream, chunk) : nullptr;
        EXPECT_NE(material, nullptr);
        mMaterials.push_back(material);
        return material;
    }

    // A material whose normal context is the one given.
    GRMaterial* MakeMaterial(const ContextDesc& normal, uint32_t flags = 0)
    {
        romwriter::MaterialDesc desc;
        desc.flags = flags;
        desc.contexts[0] = normal.Encode();
        return MakeMaterial(desc);
    }

    // Device memory holding the bytes; its offset from the start of device memory.
    uint32_t DeviceBlock(const void* data, size_t bytes)
    {
        void* block = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, GLsizei(bytes));
        std::memcpy(block, data, bytes);
        nngxUpdateBuffer(block, GLsizei(bytes));
        mBlocks.push_back(block);
        return uint32_t(reinterpret_cast<uintptr_t>(block) - guiDeviceMemoryPhysicalAddress);
    }

    // A loaded texture resource with pixels in device memory.
    RZTexture* MakeTexture(uint16_t side, uint8_t byte7 = 1)
    {
        auto& t = *mTextures.emplace_back(std::make_unique<Texture>());
        CMTextureHeader3DS header;
        header.muiWidth = header.muiHeight = side;
        header.mucLevelCount = 1;
        header.mucByte7 = byte7;
        const std::vector<uint8_t> pixels(header.DataBytes());
        void* data = GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, GLsizei(pixels.size()));
        mBlocks.push_back(data);
        t.gpu.SetTextureHeader(header, header.DataBytes());
        t.gpu.SetTextureData(data);
        t.resource.SetFlags(RZResource::kFlagLoaded | RZResourceDiscardable::kFlagDataInMemory);
        t.resource.SetOverrideTexture(&t.gpu);
        return &t.resource;
    }

    static uint32_t TextureAddress(RZTexture* texture) { return texture->GetTexture(false)->GetPhysicalAddress(); }

    GOLight& MakeLight(uint32_t flags, BUVector3 colour, float intensity, BUVector3 position)
    {
        GOLight& light = mLights.emplace_back(std::make_unique<Light>())->light;
        light.lightFlags = flags;
        light.color = colour;
        light.intensity = intensity;
        light.worldMatrix.SetIdentity();
        light.worldMatrix.SetRow(3, position);
        light.rangeStart = 1.0f;
        light.range = 5.0f;
        return light;
    }

    // Runs check while a main camera of the upper screen records its
    // passes with the camera's post effects (fog, bloom) on.
    void WhileRecording(uint32_t postFx, const std::function<void(GRMainCamera*)>& check)
    {
        GRCmdBuffer* active = GRCmdBufferMgr::mspActiveCmdBuffer;
        GRMainCamera* camera = AddCamera(SCREEN_TOP);
        camera->mpOwner->postFxMask = postFx;
        GRCmdBufferMgr::mspActiveCmdBuffer = camera->GetCmdBuffer();
        camera->GetCmdBuffer()->CurrentList().ClearCmdList();
        camera->GetCmdBuffer()->CurrentList().BindCurrent();
        spCheck = &check;
        spCamera = camera;
        smpfnQueueHook = [](GRCamera*, GRTransparencyList*, GRTransparencyList*) { (*spCheck)(spCamera); };
        gpGraphicsMgrPtr->RenderCam(camera, GRGraphicsMgrImp::kPassOctrees);
        smpfnQueueHook = nullptr;
        GRCmdBufferMgr::mspActiveCmdBuffer = active;
    }

    // A world matrix: uniform scale, a turn about Y, a translation.
    static BUMatrix World(float scale, float turn, BUVector3 translation)
    {
        BUMatrix m;
        m.SetIdentity();
        m.Rotate(BUVector3(0, 1, 0), turn);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.m[r][c] *= scale;
        m.SetRow(3, translation);
        return m;
    }

    // Four floats of a uniform in the GPU's state.
    static std::vector<float> Uniform(unsigned index)
    {
        const float* f = host::Gpu().State().floatUniforms[index];
        return {f[0], f[1], f[2], f[3]};
    }

    // A unit cube: eight positions (stride 12) and its 36 16-bit indices.
    struct Mesh {
        uint32_t vertexOffset = 0, indexOffset = 0, indexCount = 0;
        uint8_t stride = 0;
    };
    Mesh Cube()
    {
        const float positions[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
        const uint16_t indices[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        return {DeviceBlock(positions, sizeof positions), DeviceBlock(indices, sizeof indices), 36, 12};
    }

    // The uniforms of every draw, as the GPU held them at its kick.
    struct DrawUniforms {
        host::DrawRecord record;
        std::vector<std::vector<float>> rows;
    };
    std::vector<DrawUniforms> RunCollecting()
    {
        std::vector<DrawUniforms> draws;
        host::Gpu().SetDrawObserver([&draws](const host::DrawRecord& record, const host::GpuState& state) {
            DrawUniforms& d = draws.emplace_back();
            d.record = record;
            for (const auto& row : state.floatUniforms)
                d.rows.emplace_back(row, row + 4);
        });
        RunMain();
        host::Gpu().SetDrawObserver(nullptr);
        return draws;
    }

    // The camera-space position of a point through uploaded model-view rows.
    static BUVector3 ThroughRows(const std::vector<std::vector<float>>& rows, unsigned first, const BUVector3& p)
    {
        const auto row = [&](unsigned r) {
            const std::vector<float>& m = rows[first + r];
            return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
        };
        return BUVector3(row(0), row(1), row(2));
    }

    // The same through the camera's eye view and a world matrix.
    static BUVector3 ThroughView(const GRMainCamera& camera, unsigned eye, const BUMatrix& world, const BUVector3& p)
    {
        BUVector3 w;
        world.TransformPoint(w, p);
        const nn::math::MTX44& v = camera.GetEyeView(eye);
        const auto row = [&](int r) { return v.m[r][0] * w.x + v.m[r][1] * w.y + v.m[r][2] * w.z + v.m[r][3]; };
        return BUVector3(row(0), row(1), row(2));
    }

    // A main camera away from the origin, its views made from its world.
    GRMainCamera* MovedCamera()
    {
        GRMainCamera* camera = AddCamera(SCREEN_BOTTOM);
        camera->mWorld = World(1.0f, 0.5f, BUVector3(3, 4, -20));
        camera->SetupNormalMatrices();
        return camera;
    }

    struct Texture {
        GRTexture gpu;
        RZTexture resource{0};
    };
    struct Light {
        GOLight light{0};
    };

    uint64_t mNextKey = 0;
    std::vector<GRMaterial*> mMaterials;
    std::vector<std::unique_ptr<Texture>> mTextures;
    std::vector<std::unique_ptr<Light>> mLights;
    std::vector<void*> mBlocks;

    static inline const std::function<void(GRMainCamera*)>* spCheck = nullptr;
    static inline GRMainCamera* spCamera = nullptr;
};
