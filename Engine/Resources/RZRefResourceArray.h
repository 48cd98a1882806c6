// What a resource or a game object uses: references read from a 5020 chunk
// as (type, name CRC) pairs, resolved to counted targets once the package's
// resources and objects exist, then loaded and unloaded recursively. Loads
// are counted per array; a load that comes back around a cycle is counted
// as a cycle load too, so that a cycle nothing outside holds is unloaded.
//
//   RZRefResource self{type, 0, crc, resource};
//   resource->GetRefArray().RequestLoadImmediate(self, priority);   // loads the graph
//   resource->GetRefArray().RequestUnloadImmediate(self);           // and drops it
//
// Every walk runs under one recursive stack lock, held from the outermost
// push to its pop. The walk stack has 64 entries: a deeper chain is cut
// there as if it closed a cycle.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Resources/RZRefResource.h"
#include "Engine/Resources/RZResDiscardablePriority.h"

class BUStream;
class LDChunk;

class RZRefResourceArray {
public:
    static constexpr unsigned int kChunkType = CM_SUBCHUNK_REF_ARRAY;
    static constexpr unsigned int kInlineCount = 2;
    static constexpr unsigned int kMaxCount = 0xFFFF;
    static constexpr int kStackSize = 64;
    static constexpr uint32_t kNoQuery = 0xFFFFFFFFu;

    // Array flags.
    static constexpr uint8_t kFlagCircularQueued = 0x01;
    static constexpr uint8_t kFlagCircularRelease = 0x02;
    static constexpr uint8_t kFlagInCircularSet = 0x04;
    static constexpr uint8_t kFlagVisited = 0x10;
    static constexpr uint8_t kFlagLoadSettled = 0x20;

    RZRefResourceArray() = default;
    ~RZRefResourceArray();
    RZRefResourceArray(const RZRefResourceArray&) = delete;
    RZRefResourceArray& operator=(const RZRefResourceArray&) = delete;

    // Reads a 5020 chunk (false for any other, left where it is): payload/8
    // records, at most 65,535; the chunk is closed after them. A record
    // naming the owner itself becomes none.
    bool Load(LDChunk& chunk, BUStream& stream, unsigned int ownerType, unsigned int ownerCRC);
    void ResolveCRC();
    void UnresolveCRC(bool resetLoadCount);

    // Called on the target array of ref. Load: 1 when it went through, 0 when
    // it stopped at a cycle or at an array already loaded.
    int RequestLoadImmediate(RZRefResource& ref, RZResDiscardablePriority_e priority);
    void RequestUnloadImmediate(RZRefResource& ref);
    // Deferred forms, carried out by the request thread; each holds the
    // target until then. Load: true when the target was not loaded.
    static bool RequestLoad(RZRefResource& ref, RZResDiscardablePriority_e priority);
    static void RequestUnload(RZRefResource& ref);
    // True when everything reachable from ref is loaded.
    bool IsSubResourcesLoaded(RZRefResource& ref);

    unsigned int GetCount() const { return muiCount; }
    RZRefResource& GetRecord(unsigned int index) { return mpRecords[index]; }
    int32_t GetLoadCount() const { return msLoadCount.load(); }
    int32_t GetCycleCount() const { return msCycleCount; }
    uint8_t GetFlags() const { return mucFlags; }
    static int GetStackDepth();

private:
    bool StackPush(RZRefResource& ref);
    static void StackPop(bool inner);
    static void MarkCycleFrom(int first, int last);
    void IncrementMultipleCycles(RZRefResource& ref, int limit);
    void AddRefToCheckForCircular(RZRefResource& ref);
    static void CheckForCircularRefs();
    void CheckCircularRelease(RZRefResource& ref);
    void ReleaseMember(RZRefResource& ref);
    bool CanReleaseCircular(RZRefResource& ref, RZRefResourceArray* root);
    static bool CollectCycle();
    static bool Defer(RZRefResource& ref, uint8_t kind, RZResDiscardablePriority_e priority);
    // Unloads what the records of a released array reference.
    void UnloadRecords();
    bool UnloadData(RZRefResource& ref);
    bool IsLoadedWalk(RZRefResource& ref);
    void FreeRecords();

    RZRefResource maInline[kInlineCount];
    RZRefResource* mpHeap = nullptr;
    RZRefResource* mpRecords = nullptr;
    uint16_t muiCount = 0;
    uint8_t mucFlags = 0;
    int8_t mcStackIndex = -1;
    std::atomic<int16_t> msLoadCount{0};
    int16_t msCycleCount = 0;
    uint32_t muiQueryId = kNoQuery;
};
