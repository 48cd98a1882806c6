// The foliage manager the graphics manager owns: up to 512 registered
// foliage sets, whose objects it sways once a frame. Main thread only.
#pragma once

#include <cstdint>

class GRFoliageInfo;

class GRFoliageMgrBC {
public:
    static constexpr unsigned int kSlots = 512;
    // Package indices from here on name no package whose pause could stop a sway.
    static constexpr unsigned int kPackageIndexLimit = 4096;

    GRFoliageMgrBC() = default;
    virtual ~GRFoliageMgrBC() = default;
    GRFoliageMgrBC(const GRFoliageMgrBC&) = delete;
    GRFoliageMgrBC& operator=(const GRFoliageMgrBC&) = delete;

    // Registers the set's clip entries and puts it in the first free slot;
    // false (nothing changes) when it is registered already or every slot
    // is taken.
    bool Register(GRFoliageInfo* foliage);
    // Takes the set's entries out and frees its slot; a set not registered
    // here is ignored.
    void Unregister(GRFoliageInfo* foliage);
    // Sways every object of the registered sets, second group first, except
    // those of a paused package.
    void Update(float dt);

    GRFoliageInfo* GetSlot(unsigned int slot) const { return slot < kSlots ? mapSlots[slot] : nullptr; }

private:
    GRFoliageInfo* mapSlots[kSlots] = {};
};
