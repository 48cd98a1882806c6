// Base of every resource: name hash, type, handle, the reference array that
// names what it uses, a count of its holders, the list of package records
// that list it, a parameter block, a deletion delay and an atomic flag word.
// Resources are created by the resource manager from package libraries,
// shared by (type, name hash) and deleted after their last package is gone.
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZResDiscardablePriority.h"
#include "Engine/Resources/ResourceHandle.h"

class BUStream;
class GLParamBlockArray;
class LDChunk;
struct RZRef;

class RZResource {
public:
    static constexpr uint32_t kUnnamed = 0xFFFFFFFFu;

    // Flag word.
    static constexpr uint32_t kFlagLoaded = 0x1;
    static constexpr uint32_t kFlagDataMissing = 0x4;
    static constexpr uint32_t kFlagQueuedForDeletion = 0x10;
    static constexpr uint32_t kFlagDataInMemory = 0x80;
    static constexpr uint32_t kFlagRecursiveLoad = 0x100;
    static constexpr uint32_t kFlagResolved = 0x200;
    static constexpr uint32_t kFlagLoadPending = 0x1000;
    static constexpr uint32_t kFlagUnloadPending = 0x2000;
    static constexpr uint32_t kFlagRefreshPending = 0x4000;
    static constexpr uint32_t kFlagProcessing = 0x8000;
    // Cleared together when the discardable data is dropped.
    static constexpr uint32_t kFlagsDataDropped = 0x1 | 0x2 | 0x20 | 0x80 | 0x400;

    // enter: a named resource goes into the manager's name hash, an unnamed
    // one takes a handle slot. Library resources are entered by the reader.
    RZResource(unsigned int type, unsigned int nameCRC, bool enter);
    virtual ~RZResource();
    RZResource(const RZResource&) = delete;
    RZResource& operator=(const RZResource&) = delete;

    virtual void Load(LDChunk& chunk, BUStream& stream) = 0;
    virtual void Unload() = 0;
    virtual void RequestSpecificSubResourcesLoad(RZResDiscardablePriority_e) {}
    virtual void RequestSpecificSubResourcesUnload() {}
    virtual bool IsSpecificSubResourcesLoaded(bool) { return true; }
    // True while something needs the resource loaded.
    virtual bool MustLoad() const { return mRefArray.GetLoadCount() > 0; }
    virtual bool MustUnload() const { return false; }
    virtual void ResolveCRC(unsigned int package);
    virtual void UnresolveCRC();

    // Holders: each returns the new count. The Release that reaches 0 frees
    // the handle; the resource itself stays until its package references go.
    int32_t Get() { return miRefCount.fetch_add(1) + 1; }
    int32_t Release();
    int32_t GetRefCount() const { return miRefCount.load(); }

    // Package references. AddRef gives up (false) when it finds the list
    // locked while nobody holds the resource. Removing the last one takes
    // the resource out of the name hash and the handle table and queues it
    // for deletion.
    bool AddRef(RZRef* ref);
    void RemoveRef(RZRef* ref);
    // Points the list at a reference record that has moved.
    void MoveRef(RZRef* from, RZRef* to);
    RZRef* GetFirstRef() const { return mpRefs; }

    bool IsResLoaded(bool deep);
    // A 5020 chunk loads the reference array (true); any other is left alone.
    bool LoadRefResourceArray(LDChunk& chunk, BUStream& stream);
    // A 3201 chunk becomes the resource's parameter block.
    void LoadParamBlock(LDChunk& chunk, BUStream& stream);

    unsigned int GetNameCRC() const { return muiNameCRC; }
    unsigned int GetType() const { return muiType; }
    ResourceHandle GetHandle() const { return mhHandle.load(); }
    void SetHandle(ResourceHandle handle) { mhHandle.store(handle); }
    uint32_t GetFlags() const { return muiFlags.load(); }
    void SetFlags(uint32_t bits) { muiFlags.fetch_or(bits); }
    void ClearFlags(uint32_t bits) { muiFlags.fetch_and(~bits); }
    int16_t GetDeleteDelay() const { return msDeleteDelay; }
    uint32_t GetReleaseFrame() const { return muiReleaseFrame.load(); }
    void SetReleaseFrame(uint32_t frame) { muiReleaseFrame.store(frame); }
    GLParamBlockArray* GetParamBlock() const { return mpParamBlock; }
    RZRefResourceArray& GetRefArray() { return mRefArray; }
    // A resolved reference naming this resource, for requests on its own array.
    RZRefResource GetSelfRef() { return {muiType, RZRefResource::kFlagResolved, muiNameCRC, this}; }

    // Next resource of the same name-hash bucket (the manager's).
    RZResource* mpHashNext = nullptr;

protected:
    // The parameter-block field itself, for classes whose data it is.
    GLParamBlockArray*& ParamBlockField() { return mpParamBlock; }

    // Frames to wait in the deletion list.
    int16_t msDeleteDelay = 0;

private:
    bool LockRefs();
    void UnlockRefs() { miRefLock.store(0); }
    // Takes the handle out of the table, stamping the release frame.
    void FreeHandle();

    uint32_t muiNameCRC;
    std::atomic<ResourceHandle> mhHandle{kNoResourceHandle};
    RZRefResourceArray mRefArray;
    std::atomic<int32_t> miRefCount{0};
    std::atomic<int32_t> miRefLock{0};
    RZRef* mpRefs = nullptr;
    uint16_t muiType;
    std::atomic<uint32_t> muiReleaseFrame{0};
    GLParamBlockArray* mpParamBlock = nullptr;
    std::atomic<uint32_t> muiFlags{kFlagRecursiveLoad};
};
