// The registered occluders, by value in one growable array. Removing one
// leaves a hole until the next defragmentation; the array moves when it
// grows or is defragmented, so cameras remember occluders by handle.
// Adding and removing take no lock: package activation calls them, never
// during a clip.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUHandle.h"
#include "Engine/Graphics/Clipping/GRClipOccluder.h"

class GRClipOccluderList {
public:
    static constexpr uint32_t kInitialCapacity = 32;
    static constexpr uint32_t kMinGrowth = 8;
    static constexpr uint32_t kHandleCount = 256;
    static constexpr uint32_t kMaxTested = 64;

    GRClipOccluderList();
    ~GRClipOccluderList();
    GRClipOccluderList(const GRClipOccluderList&) = delete;
    GRClipOccluderList& operator=(const GRClipOccluderList&) = delete;

    // Null for a polygon of other than 3 or 4 vertices (or without memory).
    GRClipOccluder* AddOccluder(GROcclusionPrim* primitive, unsigned int camMask);
    void RemoveOccluder(GROcclusionPrim* primitive);
    void Defrag();
    void Realloc(unsigned int capacity);
    // Clears the tested mark of every occluder marked in this selection.
    static void FlushTestedOccluderList();
    static void MarkTested(GRClipOccluder* occluder);

    GRClipOccluder* GetStorage() const { return mpStorage; }
    uint32_t GetCapacity() const { return muiCapacity; }
    uint32_t GetHighWater() const { return muiHighWater; }
    uint32_t GetCount() const { return muiCount; }

    // Valid below 0x1000000 with a matching serial; handle 0 never resolves.
    static BUHandle<GRClipOccluder, kHandleCount> sOccluderHandles;
    static GRClipOccluder* spTestedOccluder[kMaxTested];
    static uint32_t suiTestedOccluderCount;

private:
    // Moves the occluder into slot, fixing its primitive's link and handle.
    void MoveTo(GRClipOccluder* storage, uint32_t slot, const GRClipOccluder& occluder);

    GRClipOccluder* mpStorage = nullptr;
    uint32_t muiCapacity = 0;
    uint32_t muiHighWater = 0;
    uint32_t muiCount = 0;
};
