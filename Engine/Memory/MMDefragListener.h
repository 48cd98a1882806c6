// Notifications of a relocatable block's owner.
//
// AllocFailed sees the fallback heap that was offered and may change it.
// DataMoved comes while the heap holds the block's data: the listener may
// read or patch the copy but must neither lock nor free the block.
#pragma once

struct MMDefragAllocFailed;
struct MMDefragDataMoved;

class MMDefragListener {
public:
    virtual ~MMDefragListener() = default;

    virtual void AllocFailed(MMDefragAllocFailed&) {}
    virtual void DataMoved(MMDefragDataMoved&) {}
};
