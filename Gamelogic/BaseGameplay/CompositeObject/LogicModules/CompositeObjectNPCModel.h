// Dresses its composite object with a look chosen when the level starts:
// a geometry out of a list, an optional auxiliary geometry, material swaps,
// one set of hidden materials and accessories attached to bones by chance.
// Its draws come from a generator of its own seeded from the arguments or
// from the object's name, so a level loads with the same looks every time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/CompositeObject/CompositeObjectBaseModule.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectNPCModelArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xAAE7FB43;
};

// One look: accessories, hidden-material sets, geometry and material swaps.
struct EnemyModelParamsArgs : BaseArgs {};

} // namespace ParamDescBlocks

class CompositeObjectNPCModel : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectNPCModelArgs;
    using Entry = ParamDescBlocks::EnemyModelParamsArgs;

    // Argument fields.
    static constexpr size_t kArgResource = 12;
    static constexpr size_t kArgSeed = 16;

    // The block of the parameter resource that lists the looks.
    static constexpr uint32_t kModelBlockType = 0xA40726E8;
    static constexpr size_t kModelEntries = 12;
    static constexpr size_t kAuxEntries = 16;

    // Fields of a look.
    static constexpr size_t kEntryAccessories = 12;
    static constexpr size_t kEntryHiddenSets = 16;
    static constexpr size_t kEntryGeometry = 20;
    static constexpr size_t kEntrySwaps = 24;

    // Fields of an accessory, of a hidden-material set and of a swap.
    static constexpr size_t kAccessoryObject = 12;
    static constexpr size_t kAccessoryBone = 16;
    static constexpr size_t kAccessoryChance = 20;
    static constexpr size_t kHiddenMaterials = 12;
    static constexpr size_t kSwapA = 12;
    static constexpr size_t kSwapB = 16;

    // Scale of a 15-bit draw into a fraction.
    static constexpr float kDrawFraction = 3.05185e-5f;
    // Group of the attached accessory copies.
    static constexpr uint32_t kAccessoryGroup = 0x800;
    // Copy flag for the accessories.
    static constexpr unsigned kCopyFlags = 1;
    static constexpr uint32_t kNoName = 0xFFFFFFFF;

    explicit CompositeObjectNPCModel(const Args* args);
    ~CompositeObjectNPCModel() override;

    void OnModuleRegistered() override {}
    void PostInit() override;

    uint32_t GetSeed() const { return mRand.GetState(); }
    ResourceHandle GetGeometry() const { return mhGeometry; }
    ResourceHandle GetAuxGeometry() const { return mhAuxGeometry; }

private:
    // Swaps, hidden materials and accessories of a look of block.
    void InitModelVariation(const BaseArgs& block, const Entry& entry);
    // One look of the array at offset of block, drawn by index; null for none.
    const Entry* DrawEntry(const BaseArgs& block, size_t offset);
    ResourceHandle LoadGeometry(const BaseArgs& block, const Entry& entry);
    uint32_t Draw() { return mRand.Rand(); }

    const Args* mpArgs;
    RandGen mRand;
    ResourceHandle mhGeometry = kNoResourceHandle;
    ResourceHandle mhAuxGeometry = kNoResourceHandle;
};

uint32_t CompositeObjectNPCModelCreate(uint8_t* buffer, const BaseArgs* args);
