// libFuzzer target for the loaders of graphics and collision data, over
// the engine's memory manager (mapped heap and device memory) and a
// resource manager, as a package load would find them. The first byte of
// an input chooses the loader:
//   0  resources: u32 name CRC, u32 length L, a resource library chunk of L
//      bytes, then a discardable data record for the geometry or texture of
//      that name (the loader thread's reading of it);
//   1  a world octree chunk;
//   2  a collision-map chunk;
//   3  a streamed-audio file: u32 package index, then the file (its header
//      parsed and that package's streamed files registered);
//   4  sound extra data: a language-map chunk, an extra-header chunk (4607)
//      and a state-info chunk, in that order.
// Sound banks come through loader 0 (a library of chunk 68 or 72).
// Everything loaded is freed before the next input. A broken invariant
// traps, so the fuzzer reports it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADExtraHeaderInfos.h"
#include "Engine/Audio2/ADStreamFileOffset.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZDeviceData.h"
#include "Engine/Resources/RZResourceDiscardable.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "host/host.h"
#include "nn/os.h"
#include "support/audio/SoundEngineRecorder.h"

namespace {

enum Loader : uint8_t {
    kLoaderResources = 0,
    kLoaderOctree = 1,
    kLoaderCollisionMap = 2,
    kLoaderStreams = 3,
    kLoaderSoundExtra = 4,
    kLoaderCount = 5
};

// The package the resources are filed under, and the octree's place.
constexpr unsigned int kPackage = 5;
constexpr uint32_t kOctreePackage = 3;
constexpr uint32_t kOctreeEnvironment = 1;
// Main heap after the manager object, and the device memory the host maps.
constexpr unsigned int kHeapBytes = 0x1000000;
constexpr unsigned int kDeviceBytes = 0x2000000;
constexpr unsigned int kManagerBytes = (sizeof(MMMemoryMgr) + 15u) & ~15u;
// Package files are far below 4 GiB; the streams count in 32 bits.
constexpr size_t kMaxInput = 1u << 24;

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

class FuzzEngine : public GEEngineMgrBC {};

FuzzEngine gEngine;
MTThreadData gThreadRecord;
MMMemoryMgr* gpManager = nullptr;

// The heaps as the start-up hook lays them out: main and its small heaps
// in the mapped heap, the device heaps in device memory.
void StartMemory()
{
    host::TestOptions options;
    options.withSd = false;
    options.formatSave = false;
    options.mapMemory = true;
    host::TestStartUp(options);
    gThreadRecord.PushHeap(MEMHEAP_MAIN);
    BUThreadDataMgr::SetTlsValue(&gThreadRecord);
    uint8_t* heap = reinterpret_cast<uint8_t*>(nn::os::GetHeapAddress());
    Check(heap != nullptr);
    gpManager = new (heap) MMMemoryMgr;
    gpManager->Init(heap + kManagerBytes, kHeapBytes);
    unsigned char* bases[2] = {heap + kManagerBytes,
                               reinterpret_cast<unsigned char*>(nn::os::GetDeviceMemoryAddress())};
    unsigned int sizes[2] = {kHeapBytes, kDeviceBytes};
    // The region of each heap id: 0 the mapped heap, 1 device memory.
    unsigned int map[MEMHEAP_COUNT] = {0, 0, 1, MMMemoryMgr::kNoRegion, 1, 0};
    Check(gpManager->InitHeaps(bases, sizes, map));
    guiDeviceMemoryPhysicalAddress = RZDeviceData::PhysicalAddress(gpManager->GetHeap(MEMHEAP_DEVICE_FRONT)->GetBase());
}

// The engine's allocations go to its heaps only while one is alive: the
// fuzzer's own (corpus, mutations) stay with the C library. The compiler
// assumes that a new-expression's operator reads no global, so the fences
// keep each store where it is written.
class EngineMemoryScope {
public:
    EngineMemoryScope() { Install(gpManager); }
    ~EngineMemoryScope() { Install(nullptr); }
    EngineMemoryScope(const EngineMemoryScope&) = delete;
    EngineMemoryScope& operator=(const EngineMemoryScope&) = delete;

private:
    static void Install(MMMemoryMgr* manager)
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        gpMemoryMgr = manager;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
};

void StartGraphics()
{
    if (gpuiCrc32_table == nullptr) {
        BUCrcInitTable();
    }
    GRFrameCounterStandIn::Reset();
    GRTexture::StaticInit();
    GRMaterial::StaticInitAll();
    GROctree::StaticInit();
    RZResourceMgrBC::smpEngine = &gEngine;
}

// At exit, in the reverse order: nothing static is left pointing into the
// heaps when the host unmaps them and removes its folders.
void StopAll()
{
    {
        EngineMemoryScope engineMemory;
        GRMaterialBC::StaticRelease();
    }
    RZResourceMgrBC::smpEngine = nullptr;
    BUPoolAbandonPages();
    gpManager->~MMMemoryMgr();
    gpManager = nullptr;
    BUThreadDataMgr::SetTlsValue(nullptr);
    host::TestShutDown();
}

// The sound-bank manager lives in a static buffer, as the engine keeps it:
// one per input, destroyed at the input's end.
class BankMgrScope {
public:
    BankMgrScope() : mpMgr(new (sBuffer) ADAudioBankMgr) { gpAudioBankMgrPtr = mpMgr; }
    ~BankMgrScope()
    {
        gpAudioBankMgrPtr = nullptr;
        mpMgr->~ADAudioBankMgr();
        SoundEngineRecorder::Reset();
    }
    BankMgrScope(const BankMgrScope&) = delete;
    BankMgrScope& operator=(const BankMgrScope&) = delete;
    ADAudioBankMgr* operator->() const { return mpMgr; }
    ADAudioBankMgr& operator*() const { return *mpMgr; }

private:
    alignas(ADAudioBankMgr) static unsigned char sBuffer[sizeof(ADAudioBankMgr)];
    ADAudioBankMgr* mpMgr;
};

alignas(ADAudioBankMgr) unsigned char BankMgrScope::sBuffer[sizeof(ADAudioBankMgr)];

uint32_t ReadU32(const uint8_t* data)
{
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

// A read-only stream straight over the fuzzer's bytes: no copy in the
// engine's heaps, and a read past the end meets the sanitizer's redzone.
struct Input {
    Input(const uint8_t* data, size_t size)
        : stream(const_cast<uint8_t*>(data), static_cast<unsigned int>(size), BUStream::kAccRead)
    {}
    BUMemStream stream;
};

// Opens the record as the loader thread does (its header and first
// sub-chunk read) and hands it to the resource; the data is let go again.
void LoadDiscardable(RZResourceDiscardable& resource, const uint8_t* data, size_t size)
{
    Input input(data, size);
    LDChunk chunk;
    LDChunk first;
    if (!chunk.Read(input.stream) || !chunk.ReadSub(first, input.stream)) {
        return;
    }
    resource.LoadDiscardableData(chunk, input.stream, 0);
    Check(input.stream.GetPos() <= input.stream.GetSize());
    resource.UnloadDiscardableData();
}

void LoadResources(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 8;
    if (size < kHeader) {
        return;
    }
    const uint32_t nameCRC = ReadU32(data);
    const size_t libraryBytes = ReadU32(data + 4);
    if (libraryBytes > size - kHeader) {
        return;
    }
    auto resources = std::make_unique<RZResourceMgr>();
    gpResourceMgrPtr = resources.get();
    BankMgrScope banks;
    {
        Input library(data + kHeader, libraryBytes);
        LDChunk chunk;
        if (chunk.Read(library.stream)) {
            resources->LoadRezLibrary(chunk, library.stream, kPackage);
        }
    }
    const uint8_t* record = data + kHeader + libraryBytes;
    const size_t recordBytes = size - kHeader - libraryBytes;
    for (const unsigned int type : {CM_RESOURCE_GEOMETRY, CM_RESOURCE_TEXTURE}) {
        RZResource* resource = resources->GetResourceByCRC(type, nameCRC, false);
        if (resource == nullptr) {
            continue;
        }
        if (resource->GetType() == type) {
            LoadDiscardable(*static_cast<RZResourceDiscardable*>(resource), record, recordBytes);
        }
        resource->Release();
    }
    resources->Terminate();
    resources->UnloadAllRes();
    gpResourceMgrPtr = nullptr;
    // Every bank and event went with its resource.
    Check(banks->AreRegistriesEmpty());
}

void LoadOctree(const uint8_t* data, size_t size)
{
    auto resources = std::make_unique<RZResourceMgr>();
    gpResourceMgrPtr = resources.get();
    {
        Input input(data, size);
        LDChunk chunk;
        if (chunk.Read(input.stream)) {
            auto octree = std::make_unique<GROctree>(kOctreePackage, kOctreeEnvironment);
            octree->Load(chunk, input.stream);
            Check(input.stream.GetPos() <= input.stream.GetSize());
        }
    }
    resources->Terminate();
    resources->UnloadAllRes();
    gpResourceMgrPtr = nullptr;
}

// A loaded map answers a ray through its root box along each axis, and its
// triangles lie inside its pages.
void LoadCollisionMap(const uint8_t* data, size_t size)
{
    Input input(data, size);
    LDChunk chunk;
    if (!chunk.Read(input.stream)) {
        return;
    }
    PSCollisionMap map;
    if (!map.Load(chunk, input.stream)) {
        return;
    }
    Check(map.GetTriangleCount() == 0 || map.GetTriangle(map.GetTriangleCount() - 1) != nullptr);
    const BUVector3& centre = map.GetRootCentre();
    const BUVector3& half = map.GetRootHalfSize();
    const BUVector3 axes[3] = {BUVector3(half.x * 2.0f, 0.0f, 0.0f), BUVector3(0.0f, half.y * 2.0f, 0.0f),
                               BUVector3(0.0f, 0.0f, half.z * 2.0f)};
    for (const BUVector3& axis : axes) {
        PSRayIntersectIn ray;
        ray.start = centre - axis * 0.5f;
        ray.rayVector = axis;
        ray.environmentMask = 0xFFFFFFFFu;
        PSRayIntersectOut out;
        float fraction = 1.0f;
        map.CheckRayIntersectionNoRadius(ray, out, fraction);
        Check(!(fraction > 1.0f));
    }
}

// The registered files' audio data lies within the file.
void LoadStreams(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 4;
    if (size < kHeader) {
        return;
    }
    const uint32_t package = ReadU32(data);
    Input input(data + kHeader, size - kHeader);
    BankMgrScope banks;
    banks->ParseStreamingSamples(input.stream);
    banks->LoadStreamedFilesHeader(input.stream, package % ADAudioBankMgr::kMaxPackages);
    Check(input.stream.GetPos() <= input.stream.GetSize());
    banks->UnloadStreamedFilesHeader(package % ADAudioBankMgr::kMaxPackages);
    Check(banks->AreRegistriesEmpty());
}

// Every sub-string time of the bound subtitle slot is read back, in both
// languages of the map.
void LoadSoundExtra(const uint8_t* data, size_t size)
{
    Input input(data, size);
    BankMgrScope owned;
    ADAudioBankMgr& banks = *owned;
    LDChunk map;
    if (!map.Read(input.stream)) {
        return;
    }
    banks.LoadLanguageMap(map, input.stream);
    map.Close(input.stream);
    LDChunk extra;
    if (extra.Read(input.stream)) {
        CMExtraHeader header;
        if (header.Read(input.stream, extra.GetVersion()) && banks.LoadExtraHeaderInfos(header, input.stream)) {
            const ADExtraHeaderInfos* infos = banks.FindExtraHeaderInfos(header.muiId);
            Check(infos != nullptr);
            for (int pass = 0; pass < 2; ++pass) {
                const uint32_t count = banks.GetStreamingSubStringCount(infos->muiSubtitleHandle);
                for (uint32_t i = 0; i <= count && i < 4096; ++i) {
                    float start = 0.0f, end = 0.0f;
                    Check(banks.GetStreamingSubStringTimes(infos->muiSubtitleHandle, i, start, end) == (i < count));
                    // A part's text is read whole, up to its terminator.
                    const char16_t* text = banks.GetStreamingSubString(infos->muiSubtitleHandle, i);
                    if (text != nullptr) {
                        size_t length = 0;
                        while (text[length] != 0)
                            ++length;
                    }
                }
                banks.UpdateActiveLanguage();
            }
            banks.UnloadExtraHeaderInfos(header.muiId);
        }
        extra.Close(input.stream);
    }
    LDChunk states;
    if (states.Read(input.stream)) {
        banks.LoadStateInfos(states, input.stream);
        unsigned count = 0;
        banks.GetAudioSamplesListFromState(0, count);
    }
    Check(banks.AreRegistriesEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartMemory();
    {
        EngineMemoryScope engineMemory;
        StartGraphics();
    }
    std::atexit(StopAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput) {
        return 0;
    }
    EngineMemoryScope engineMemory;
    const uint8_t* rest = data + 1;
    const size_t restBytes = size - 1;
    switch (data[0] % kLoaderCount) {
    case kLoaderResources:
        LoadResources(rest, restBytes);
        break;
    case kLoaderOctree:
        LoadOctree(rest, restBytes);
        break;
    case kLoaderStreams:
        LoadStreams(rest, restBytes);
        break;
    case kLoaderSoundExtra:
        LoadSoundExtra(rest, restBytes);
        break;
    default:
        LoadCollisionMap(rest, restBytes);
        break;
    }
    return 0;
}
