// Stand-in: foliage until the visual effects land. A package's foliage
// chunk is passed over (only its size is kept); the foliage takes a slot in
// the foliage manager's table while registered and keeps the render-camera
// mask it is given. Nothing is simulated or drawn.
#pragma once

#include <cstdint>

#include "Engine/Graphics/GRDelayedDeletion.h"

class BUStream;
class LDChunk;

class GRFoliageInfo : public GRDelayedDeletion {
public:
    static constexpr int kNoSlot = -1;

    // Passes over the chunk's payload; false when the stream cannot reach
    // its end.
    bool Load(LDChunk& chunk, BUStream& stream, unsigned int package);
    void SetRenderCamMask(unsigned int mask) { muiRenderCamMask = mask; }

    unsigned int GetRenderCamMask() const { return muiRenderCamMask; }
    unsigned int GetPackage() const { return muiPackage; }
    unsigned int GetDataSize() const { return muiDataSize; }
    bool IsRegistered() const { return miSlot != kNoSlot; }

    // The manager's slot while registered.
    int miSlot = kNoSlot;

private:
    unsigned int muiRenderCamMask = 0;
    unsigned int muiPackage = 0;
    unsigned int muiDataSize = 0;
};

class GRFoliageMgrBC {
public:
    static constexpr unsigned int kSlots = 32;

    // Takes the first free slot; false (nothing changes) when the foliage
    // is registered already or the table is full.
    bool Register(GRFoliageInfo* foliage);
    // Frees the foliage's slot; a foliage not registered here is ignored.
    void Unregister(GRFoliageInfo* foliage);
    void Update(float step);

    GRFoliageInfo* GetSlot(unsigned int slot) const { return slot < kSlots ? mapSlots[slot] : nullptr; }
    unsigned int GetUpdateCount() const { return muiUpdates; }

private:
    GRFoliageInfo* mapSlots[kSlots] = {};
    unsigned int muiUpdates = 0;
};

// The manager of the running graphics manager; null while there is none.
extern GRFoliageMgrBC* gpFoliageMgrPtr;
