// The graphics manager started on the host GPU as the engine starts it:
// memory manager up, device, renderer and display buffers initialised, the
// main command buffer recording, and a camera manager. Game cameras given
// render cameras, the HUD switches and the frame trace are reset around
// each test; the trace collects every report.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "../Memory/MemoryTestFixture.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "Engine/Graphics/3ds/Device/GRCmdBufferMgr.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Graphics/GRObjectDraw.h"
#include "host/applet.h"
#include "host/gpu.h"
#include "nngx.h"

struct TraceEntry {
    std::string call;
    const void* who;
    unsigned arg;
    bool operator==(const TraceEntry&) const = default;
};

class GraphicsTest : public MemoryTest {
protected:
    static constexpr unsigned kWorkBufferBytes = 0x80000;

    unsigned HeapBytes() const override { return 0x800000; }

    void SetUp() override
    {
        MemoryTest::SetUp();
        SetEngineMemoryMgr(mpMgr);
        mRecord.mWorkBuffer.Init(kWorkBufferBytes);
        host::Applet().Reset();
        host::Gpu().Reset();
        guiDeviceMemoryPhysicalAddress = uint32_t(nn::os::GetDeviceMemoryAddress());
        gpGraphicsMgrPtr = new (mStorage) GRGraphicsMgr();
        ASSERT_TRUE(gpGraphicsMgrPtr->Init());
        gpCameraMgrPtr = new (mCameraMgrStorage) GRCameraMgr();
        spTracing = this;
        GRGraphicsMgrImp::smpfnOctreePassListener = &OctreePass;
    }

    void TearDown() override
    {
        GRGraphicsMgrImp::smpfnOctreePassListener = nullptr;
        spTracing = nullptr;
        GRRenderHUD::msbUpperHUDStereo = false;
        GRRenderHUD::msfParallaxMultiplier = 0.0f;
        smpfnQueueHook = nullptr;
        GRObjectDraw::smpfnDraw = GRObjectDraw::kDefaultDraw;
        // Both hold memory of the engine's heaps, which go with the test.
        std::vector<std::unique_ptr<GameCamera>>().swap(mCameras);
        std::vector<TraceEntry>().swap(mTrace);
        if (gpCameraMgrPtr != nullptr) {
            gpCameraMgrPtr->FreeCameras(true);
            gpCameraMgrPtr->~GRCameraMgr();
            gpCameraMgrPtr = nullptr;
        }
        if (gpGraphicsMgrPtr != nullptr) {
            gpGraphicsMgrPtr->StopRendering();
            gpGraphicsMgrPtr->~GRGraphicsMgr();
            gpGraphicsMgrPtr = nullptr;
        }
        GRCmdList::smuiBoundCmdList = 0;
        host::Gpu().Reset();
        host::Applet().Reset();
        mRecord.mWorkBuffer.Release();
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }

    // Reports one call to the running test's trace. who: the camera, HUD
    // window or list concerned (null for none); arg: an output, slot, eye or
    // screen number, 0 when the call has none.
    static void TraceCall(const char* call, const void* who = nullptr, unsigned arg = 0)
    {
        if (spTracing != nullptr)
            spTracing->mTrace.push_back({call, who, arg});
    }

    // What a test does as a camera's octree pass starts: queue transparent
    // entries or look at the state the passes run in.
    using QueueHook = void (*)(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB);
    static inline QueueHook smpfnQueueHook = nullptr;

    static void OctreePass(GRCamera* camera, GRTransparencyList* listA, GRTransparencyList* listB)
    {
        TraceCall("RenderOctrees", camera);
        if (smpfnQueueHook != nullptr)
            smpfnQueueHook(camera, listA, listB);
    }

    static inline GraphicsTest* spTracing = nullptr;

    // A game camera (active, at the origin, covering view of its screen)
    // made the main camera of the screen; its render camera is returned.
    GRMainCamera* AddCamera(Screens_e screen, const GOCameraRect& view = {0.0f, 0.0f, 1.0f, 1.0f})
    {
        GOCamera& camera = mCameras.emplace_back(std::make_unique<GameCamera>())->camera;
        camera.flags = GOGameObj::kFlagsFullyActive;
        camera.worldMatrix.SetIdentity();
        camera.screen = uint8_t(screen == SCREEN_BOTTOM ? 1 : 0);
        camera.viewRect = view;
        camera.RenderUpdate();
        gpCameraMgrPtr->SetRenderCam(&camera, camera.screen);
        auto* render = static_cast<GRMainCamera*>(gpCameraMgrPtr->FindGRCamera(&camera, CAMERA_MAIN));
        EXPECT_NE(render, nullptr);
        EXPECT_NE(render->GetCmdBuffer(), nullptr);
        return render;
    }

    // The trace entries of the given calls, in order.
    std::vector<TraceEntry> TraceOf(std::initializer_list<const char*> calls) const
    {
        std::vector<TraceEntry> out;
        for (const TraceEntry& entry : mTrace)
            for (const char* call : calls)
                if (entry.call == call)
                    out.push_back(entry);
        return out;
    }

    // Runs what the main buffer recorded and returns the draws it carried.
    static std::vector<host::DrawRecord> RunMain()
    {
        GRCmdBuffer* main = gpGraphicsMgrPtr->GetDevice().GetMainCmdBuffer();
        main->WriteDirtyStates();
        nngxFlush3DCommand();
        main->CurrentList().Fold();
        GRCmdList::Bind(main->CurrentList().Id(0));
        nngxRunCmdlist();
        return host::Gpu().Draws();
    }

    static std::vector<std::string> Issues()
    {
        std::vector<std::string> issues;
        for (const host::GpuIssue& issue : host::Gpu().Issues())
            issues.push_back(issue.rule + ": " + issue.message);
        return issues;
    }

    // The RGB of one pixel of a shown display (x along the buffer's row).
    static std::vector<uint8_t> ShownPixel(uint32_t display, uint32_t row, uint32_t column)
    {
        const host::ShownDisplay shown = host::Gpu().Shown(display);
        const auto* data = reinterpret_cast<const uint8_t*>(uintptr_t(shown.address));
        const uint8_t* p = data + (size_t(row) * shown.width + column) * 3;
        return {p[0], p[1], p[2]};
    }

    // Made with the global allocator: the camera class has a pool of its own.
    struct GameCamera {
        GOCamera camera{0};
    };

    alignas(GRGraphicsMgr) unsigned char mStorage[sizeof(GRGraphicsMgr)];
    alignas(GRCameraMgr) unsigned char mCameraMgrStorage[sizeof(GRCameraMgr)];
    std::vector<std::unique_ptr<GameCamera>> mCameras;
    std::vector<TraceEntry> mTrace;
};
