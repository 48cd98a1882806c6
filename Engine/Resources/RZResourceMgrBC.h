// Portable part of the resource manager: the chunk loader of resource
// libraries, one reference record per package, the resource handle table,
// the name hash, and the deferred deletion of resources whose last package
// is gone.
//
//   RZResource* texture = gpResourceMgrPtr->GetResourceByCRC(type, crc, false);
//   ...                      // one more reference: the caller releases it
//   texture->Release();
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Containers/BUHandle.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZDiscardableDataLoadingThread.h"
#include "Engine/Resources/RZRefResourceProcessRequestThread.h"
#include "Engine/Resources/RZResDiscardablePriority.h"
#include "Engine/Resources/ResourceHandle.h"

class GEEngineMgrBC;
class RZResChunkHeader;
class RZResource;
class RZResourceDiscardable;
struct ADPakStreamedFile;
struct ADSndAudioEvent;
struct RZPackageRez;
struct RZRef;

class RZResourceMgrBC : public LDLoader {
public:
    static constexpr unsigned int kPackageCount = 4096;
    static constexpr unsigned int kHashBucketCount = 193;
    static constexpr unsigned int kHandleCount = 24576;
    static constexpr unsigned int kDeleteListCapacity = 2048;
    static constexpr unsigned int kDeleteListStep = 512;
    static constexpr unsigned int kLeakCheckFrames = 360;
    static constexpr float kLeakCheckSeconds = 2.0f;
    static constexpr GameObjHandle kNoTarget = kNoGameObjHandle;
    static constexpr unsigned int kMsgDataMissing = 126;
    // Packages looked at for a request made while a package loads.
    static constexpr unsigned int kMaxRefsChecked = 16;

    // Chunk types of libraries and records.
    static constexpr unsigned int kChunkLogicCodeLibrary = CM_CHUNK_LOGIC_CODE_LIBRARY;
    static constexpr unsigned int kChunkLibraryContainer = CM_CHUNK_LIBRARY_CONTAINER;
    static constexpr unsigned int kChunkRecord = CM_SUBCHUNK_RESOURCE_RECORD;
    static constexpr unsigned int kChunkUsedList = CM_SUBCHUNK_USED_LIST;

    // One row per resource type: the chunk type of its libraries, the
    // sub-chunk type of its class data, and its heap (-1: the thread's own).
    struct RezLibChunkSetup {
        unsigned int libraryChunk;
        unsigned int classDataChunk;
        int heap;
    };
    static const RezLibChunkSetup siRezLibChunkSetup[CM_RESOURCE_COUNT];

    RZResourceMgrBC();
    ~RZResourceMgrBC() override;

    // Reads a resource library of the package: creates its new resources,
    // shares the known ones, and references each record from the package.
    int LoadRezLibrary(LDChunk& chunk, BUStream& stream, unsigned int package);
    // Whether resources of the type have a class here.
    static bool HasClass(unsigned int type);
    // A new resource of a type that has a class; null for another type, or
    // when no memory can be had.
    static RZResource* CreateResource(unsigned int type, unsigned int nameCRC);
    // Grows the package's references of a type by count fresh entries and
    // returns the index of the first, or -1 when no memory can be had.
    int64_t AllocResType(unsigned int package, unsigned int type, unsigned int count);
    // Fills reference index of the package's type array and holds the resource.
    bool AddRezRef(RZResource* resource, unsigned int type, unsigned int package, unsigned int index,
                   const RZResChunkHeader& header);

    // Lookups: each found resource comes with one more reference.
    RZResource* GetResourceByCRC(unsigned int type, unsigned int nameCRC, bool unused);
    ResourceHandle GetResourceHandleByCRC(unsigned int type, unsigned int nameCRC, bool unused);
    static RZResource* GetRes(ResourceHandle handle, bool unused);

    void ResolveCRC(unsigned int package);
    void UpdatePackageActivation(unsigned int package, bool active);
    void ForcePrepareDiscardableLoad(unsigned int package);
    // Drops every reference of a deleted package.
    void RemovePackageRef(unsigned int package, bool unused);

    void AddResToDelete(RZResource* resource);
    void UpdateResToDelete();
    // True when the deletion list has kept the same size across two checks
    // at least 360 frames and 2 s apart.
    bool CheckResourceLeak();

    // Discardable data. A load holds the resource until its unload; both
    // are called when the resource's load count leaves or reaches 0.
    bool LoadDiscardableData(RZResource* resource, RZResDiscardablePriority_e priority);
    bool UnloadDiscardableData(RZResource* resource);
    bool AcquireDiscardableData(RZResource* resource, RZResDiscardablePriority_e priority, bool immediate);
    bool AcquireDiscardableData(ResourceHandle handle, bool unused, RZResDiscardablePriority_e priority,
                                bool immediate);
    void ReleaseDiscardableData(RZResource* resource, bool immediate);
    void ReleaseDiscardableData(ResourceHandle handle, bool immediate);
    bool AddResToRefresh(RZResourceDiscardable* resource, RZResDiscardablePriority_e priority, unsigned int unused);
    // The must-load pass, on the package's loading thread after its chunks:
    // the package's discardable data that is already needed, read in file order.
    int LoadDiscardableDataChunk(BUStream& stream, unsigned int package);
    static void SortPackageDiscardableData(RZPackageRez* rez);
    void LoadPackageDiscardableData(BUStream& stream, RZPackageRez* rez, unsigned int package);
    // True while a discardable resource of the package must be loaded and
    // its request is still pending.
    bool HasPendingMustLoadData(unsigned int package) const;
    // Data that could not be read: flag 0x4 and message 126 with the handle.
    void ReportMissingData(RZResource* resource);

    // Audio resources. A bank's events become event resources of the
    // package (shared by event id); those the package lists go to its used
    // list of events.
    void LoadAudioSndEvent(unsigned int package, unsigned int count, ADSndAudioEvent* events);
    // The package's streamed files: room for count samples after its own
    // (first: the index of the first), one sample per file (a purely
    // streamed sample of that name is shared; false when none could be had
    // or a sample of that name is held in memory, existed then true), and
    // the package's sample count at the end.
    bool PrepareStreamingSamplesPackage(unsigned int package, unsigned int count, unsigned int& first);
    bool LoadStreamingSample(unsigned int package, unsigned int index, const ADPakStreamedFile& file, bool& existed);
    void PostLoadStreamingSamplesPackage(unsigned int package, unsigned int count);

    void SendMessage(unsigned int message, void* payload);
    void SetMessageTarget(GameObjHandle target) { mhMessageTarget = target; }
    GameObjHandle GetMessageTarget() const { return mhMessageTarget; }

    // Termination: unloads every resource and deletes the deletion list's.
    void UnloadAllRes();

    // Name hash; both take the hash lock.
    void EnterInHash(RZResource* resource);
    void RemoveFromHash(RZResource* resource);
    uint32_t GetHashCount() const { return muiHashCount.load(std::memory_order_relaxed); }
    // The most resources the hash has held at once.
    uint32_t GetPeakHashCount() const { return muiPeakHashCount.load(std::memory_order_relaxed); }

    // The handle table, guarded by one lock for every thread.
    static ResourceHandle TakeHandle(RZResource* resource);
    // Frees the slot only while it still holds that resource.
    static void FreeHandle(ResourceHandle handle, const RZResource* resource);

    RZPackageRez* GetPackageRez(unsigned int package) const;
    unsigned int GetDeleteCount() const { return mResToDelete.GetCount(); }
    bool AreResourcesWaitingForDeletion() const { return mucResourcesWaiting.load() != 0; }
    bool IsPackageDeletion() const { return mucPackageDeletion.load() != 0; }
    void SetPackageDeletion(bool on) { mucPackageDeletion.store(on ? 1 : 0); }
    RZDiscardableDataLoadingThread& GetDiscardableLoader() { return mDiscardableLoader; }
    RZRefResourceProcessRequestThread& GetRefResRequestThread() { return mRefResRequestThread; }
    // The deletion lock, also held by the graphics manager's delayed
    // deletion (taken before the graphics list's lock).
    BUCriticalSection& GetDeleteLock() { return mDeleteLock; }

    // Test hook: the engine whose frame counter the leak check reads; null
    // reads the engine manager's.
    static GEEngineMgrBC* smpEngine;

protected:
    // Frame update: deletions, then the loader threads are woken.
    void UpdateBC();

private:
    bool QueueFromFirstRef(RZResource* resource, uint8_t kind, RZResDiscardablePriority_e priority);
    RZPackageRez* GetOrCreatePackageRez(unsigned int package);
    static unsigned int FindLibraryType(unsigned int chunkType);
    static unsigned int Bucket(unsigned int type, unsigned int nameCRC);
    void LoadRecord(LDChunk& record, BUStream& stream, PKPackage* owner, unsigned int package, unsigned int type,
                    unsigned int index, RZResource** created, unsigned int& createdCount, bool& accepted);
    void LoadUsedList(LDChunk& list, BUStream& stream, unsigned int package, unsigned int type);
    void ReleasePackageType(RZPackageRez& rez, unsigned int type);
    bool MustKeep(RZResource* resource, uint32_t frame);
    // One pass of UnloadAllRes over the deletion list: the count deleted.
    unsigned int DeleteUnheld();
    void DeleteAllForced();
    static bool IsQuitting();
    bool IsDeferredToMustLoad(RZResource* resource) const;
    void ReleaseRefLoad(RZResource* resource, bool immediate);

    RZPackageRez* mapPackageRez[kPackageCount] = {};
    std::atomic<uint8_t> mucResourcesWaiting{0};
    std::atomic<uint8_t> mucPackageDeletion{0};
    BUArray<RZResource*> mResToDelete{kDeleteListCapacity, kDeleteListStep, true};
    GameObjHandle mhMessageTarget = kNoTarget;
    RZResource* mapHash[kHashBucketCount] = {};
    // Changed under the hash lock, read without it.
    std::atomic<uint32_t> muiHashCount{0};
    std::atomic<uint32_t> muiPeakHashCount{0};
    // Guards the hash table of resources and the packages' reference tables
    // as they go. Taken after the delete lock when both are held.
    BUCriticalSection mHashLock;
    // Guards the list of resources to delete. Order: the reference-request
    // thread's lock, then this one, then the hash lock.
    BUCriticalSection mDeleteLock;
    RZDiscardableDataLoadingThread mDiscardableLoader{*this};
    RZRefResourceProcessRequestThread mRefResRequestThread;
    // Leak check: the deletion-list size, engine frame and tick of the last check.
    uint32_t muiLeakCount = 0;
    uint32_t muiLeakFrame = 0;
    int64_t miLeakTick = 0;

    static BUHandle<RZResource, kHandleCount> sHandles;
};
