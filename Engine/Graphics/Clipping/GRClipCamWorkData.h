// Per-camera work of one clip: the nodes the broad phase found fully
// visible, culled or occluded, the nodes left in doubt with the planes and
// occluders still cutting them, and what the narrow phase found visible.
// Every array is sized at the start of the clip from what the tree can
// hold (nodes alive, entries linked), so no camera can overrun it.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/Clipping/GRClipEntry.h"

class GRClipTreeNode;
class GRClippable;

// The distance of a visible object nobody measured.
inline constexpr float kGRClipUnmeasuredDistance = -1.0f;

// A visible object as the renderer reads it; kGRClipUnmeasuredDistance when
// no distance was measured.
struct GRObjClipResult {
    GRClippable* mpClippable;
    float mfDistance;
};

// One camera's visible lists, pointing into the tree's result buffer.
struct GRClipCamResult {
    GRObjClipResult* mapObjLists[GRCLIPOBJ_COUNT];
    uint32_t maObjCounts[GRCLIPOBJ_COUNT];
    GRClippable** mppMeshes;
    uint32_t muiMeshCount;
    GRClippable** mppInstances;
    uint32_t muiInstanceCount;
};

class GRClipCamWorkData {
public:
    struct PartialItem {
        GRClipTreeNode* mpNode;
        uint32_t muiPlaneMask;
        uint32_t muiOccluderMask;
    };
    struct ObjWorkResult {
        GRClipEntry* mpEntry;
        float mfDistance;
    };
    // Array sizes of one camera's work.
    struct Capacities {
        uint32_t muiNodes;
        uint32_t muiEntries;
    };

    template <class T>
    struct Array {
        T* mpData;
        uint32_t muiCount;
        uint32_t muiCapacity;

        void Append(const T& value)
        {
            BU_ASSERT(muiCount < muiCapacity, "clip work array sized below its bound");
            mpData[muiCount++] = value;
        }
        // A hot loop writes through a cursor, which keeps the count out of
        // memory, and may write one slot past what it keeps; Commit(cursor)
        // keeps the values before the cursor. Before the loops over one
        // node, CheckRoom(the node's entry count) makes sure they all fit.
        void CheckRoom([[maybe_unused]] uint32_t most) const
        {
            BU_ASSERT(most <= muiCapacity - muiCount, "clip work array sized below its bound");
        }
        T* Cursor() { return mpData + muiCount; }
        void Commit(const T* end) { muiCount = static_cast<uint32_t>(end - mpData); }
    };

    enum Flags : uint8_t { kFlagSmall = 0x1 };

    GRClipCamWorkData();

    // Bytes of the arrays, each brought up to a multiple of 16; the
    // environment-only layout has no result arrays.
    static uint32_t GetNeededWorkSize(const Capacities& capacities, bool envOnly);
    // Lays the arrays out in buffer; returns the bytes used.
    uint32_t Init(unsigned char* buffer, const Capacities& capacities, bool small, bool envOnly);

    // Bytes this camera's results take in the result buffer.
    uint32_t GetNeededResultSize() const;
    // Writes this camera's lists at buffer; returns the bytes used.
    uint32_t WriteResults(GRClipCamResult& result, unsigned char* buffer, uint32_t size, bool unused) const;

private:
    // Writes the object results as one list at out while they are all of
    // one kind, and counts them; false (counts untouched) at the first
    // result of another kind.
    bool WriteIfOneKind(GRObjClipResult* out, uint32_t* counts) const;
    // Adds the number of object results of each kind to counts.
    void CountObjKinds(uint32_t* counts) const;
    // Fills the per-kind lists laid out in result, in result order.
    void WriteObjLists(const GRClipCamResult& result) const;

public:
    Array<GRClipTreeNode*> mFullyVisible;
    Array<GRClipTreeNode*> mFrustumCulled;
    Array<GRClipTreeNode*> mOccluded;
    Array<PartialItem> mPartial;
    Array<ObjWorkResult> mObjResults;
    Array<GRClipEntry*> mEnvResults;
    uint8_t mucFlags;
};

// The next multiple of 16 at or above size.
inline uint32_t GRClipAlign16(uint32_t size)
{
    return (size + 15u) & ~15u;
}
