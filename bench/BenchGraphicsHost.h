// The graphics manager on the host GPU over a memory manager of its own, as
// the graphics tests start it: what the drawing benchmarks build their
// scenes on. Make it a scene's first member, so that it goes last. While it
// lives, the global allocator serves from its heap.
#pragma once

#include <cstdint>
#include <new>

#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Graphics/3ds/Device/GRCmdList.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "host/gpu.h"
#include "host/host.h"
#include "nn/os.h"

// Builds a small running engine in a fixed order: the host platform, a memory manager placed at
// the start of the heap area, this thread's record, then the graphics manager. The destructor
// takes them down in roughly the reverse order. The global manager pointers are overwritten and
// end up null, and only the thread's TLS value is saved and put back, so two instances must not
// overlap. The constructor does not stop when graphics start-up fails, so check Ready() before
// drawing.
class BenchGraphicsHost {
public:
    static constexpr unsigned kDeviceBytes = 0x2000000;
    static constexpr unsigned kWorkBufferBytes = 0x80000;

    explicit BenchGraphicsHost(unsigned heapBytes)
    {
        host::TestOptions options;
        options.mapMemory = true;
        host::TestStartUp(options);
        mpPreviousRecord = BUThreadDataMgr::GetTlsValue();
        mRecord.PushHeap(MEMHEAP_MAIN);
        BUThreadDataMgr::SetTlsValue(&mRecord);
        auto* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());
        mpMemory = new (heap) MMMemoryMgr;
        mpMemory->Init(heap + kManagerBytes, heapBytes);
        unsigned char* bases[2] = {heap + kManagerBytes, reinterpret_cast<unsigned char*>(nn::os::GetDeviceMemoryAddress())};
        unsigned sizes[2] = {heapBytes, kDeviceBytes};
        // One region index for each heap: 0 is the main block just after the manager, 1 is device
        // memory, and kNoRegion leaves a heap without a region.
        unsigned map[MEMHEAP_COUNT] = {0, 0, 1, MMMemoryMgr::kNoRegion, 1, 0};
        mpMemory->InitHeaps(bases, sizes, map);
        gpMemoryMgr = mpMemory;
        mRecord.mWorkBuffer.Init(kWorkBufferBytes);
        host::Gpu().Reset();
        guiDeviceMemoryPhysicalAddress = uint32_t(nn::os::GetDeviceMemoryAddress());
        gpGraphicsMgrPtr = new (mGraphicsStorage) GRGraphicsMgr();
        mbReady = gpGraphicsMgrPtr->Init();
    }

    ~BenchGraphicsHost()
    {
        gpGraphicsMgrPtr->StopRendering();
        gpGraphicsMgrPtr->~GRGraphicsMgr();
        gpGraphicsMgrPtr = nullptr;
        GRCmdList::smuiBoundCmdList = 0;
        host::Gpu().Reset();
        // Released while gpMemoryMgr and this thread's record are still in place, since both go in
        // the next steps.
        mRecord.mWorkBuffer.Release();
        gpMemoryMgr = nullptr;
        mpMemory->~MMMemoryMgr();
        BUThreadDataMgr::SetTlsValue(mpPreviousRecord);
        host::TestShutDown();
    }

    BenchGraphicsHost(const BenchGraphicsHost&) = delete;
    BenchGraphicsHost& operator=(const BenchGraphicsHost&) = delete;

    bool Ready() const { return mbReady; }

private:
    // Rounds the manager's size up to a multiple of 16, so the heap behind it keeps that
    // alignment: 100 becomes 112, and 112 stays 112.
    static constexpr unsigned kManagerBytes = (sizeof(MMMemoryMgr) + 15u) & ~15u;

    void* mpPreviousRecord = nullptr;
    MTThreadData mRecord;
    MMMemoryMgr* mpMemory = nullptr;
    alignas(GRGraphicsMgr) unsigned char mGraphicsStorage[sizeof(GRGraphicsMgr)];
    bool mbReady = false;
};
