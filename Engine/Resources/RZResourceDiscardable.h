// Base of the resources whose bulky data (their discardable data) stays in
// the package file and is read by the discardable-data loader only while
// something needs it. The data key identifies that data: a second package
// listing the resource with another key is pointed at the first one's data.
#pragma once

#include <cstdint>

#include "Engine/Resources/RZResource.h"

class STIOStream;

class RZResourceDiscardable : public RZResource {
public:
    static constexpr uint32_t kNoDataKey = 0xFFFFFFFFu;
    static constexpr uint32_t kPendingFlags =
        kFlagLoadPending | kFlagUnloadPending | kFlagRefreshPending | kFlagProcessing;

    RZResourceDiscardable(unsigned int type, unsigned int nameCRC, bool enter) : RZResource(type, nameCRC, enter) {}

    bool IsSpecificSubResourcesLoaded(bool) override { return (GetFlags() & kFlagDataInMemory) != 0; }
    bool MustLoad() const override;
    bool MustUnload() const override;

    // The record chunk stands past its first sub-chunk, whose payload the
    // stream stands at. False when the data could not be read whole: the
    // class then holds nothing.
    virtual bool LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int offset) = 0;
    virtual int UnloadDiscardableData() = 0;
    virtual void RefreshData(STIOStream&, unsigned int) {}
    virtual bool IsPending() const { return (GetFlags() & kPendingFlags) != 0; }

    uint32_t GetDataKey() const { return muiDataKey; }
    void SetDataKey(uint32_t key) { muiDataKey = key; }

    // True for the types whose classes derive from this one.
    static bool IsDiscardableType(unsigned int type);

    // A block for discardable data from the memory manager (null on
    // failure), and its release.
    static void* AllocData(unsigned int size, unsigned int align, int heap);
    static void FreeData(void* block);

private:
    uint32_t muiDataKey = kNoDataKey;
};
