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
#include "Gamelogic/BaseGameplay/Helper/ModelVariationHelper.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace ParamDescBlocks {

// Read field by field at the offsets of the module.
struct CompositeObjectNPCModelArgs : BaseArgs {
    static constexpr uint32_t kTypeId = 0xAAE7FB43;
};

} // namespace ParamDescBlocks

class CompositeObjectNPCModel : public CompositeObjectBaseModule {
public:
    using Args = ParamDescBlocks::CompositeObjectNPCModelArgs;
    using Entry = ModelVariationHelper::Entry;

    // Argument fields.
    static constexpr size_t kArgResource = 12;
    static constexpr size_t kArgSeed = 16;

    // The block of the parameter resource that lists the looks.
    static constexpr uint32_t kModelBlockType = 0xA40726E8;
    // The block's looks, in the helper's layout.
    static constexpr size_t kModelEntries = ModelVariationHelper::kModelEntries;
    static constexpr size_t kAuxEntries = ModelVariationHelper::kAuxEntries;
    static constexpr size_t kEntryAccessories = ModelVariationHelper::kEntryAccessories;
    static constexpr size_t kEntryHiddenSets = ModelVariationHelper::kEntryHiddenSets;
    static constexpr size_t kEntrySwaps = ModelVariationHelper::kEntrySwaps;
    static constexpr size_t kHiddenMaterials = ModelVariationHelper::kHiddenMaterials;
    static constexpr float kDrawFraction = ModelVariationHelper::kDrawFraction;
    static constexpr uint32_t kNoName = ModelVariationHelper::kNoName;

    explicit CompositeObjectNPCModel(const Args* args);
    ~CompositeObjectNPCModel() override;

    void OnModuleRegistered() override {}
    void PostInit() override;

    uint32_t GetSeed() const { return mRand.GetState(); }
    ResourceHandle GetGeometry() const { return mhGeometry; }
    ResourceHandle GetAuxGeometry() const { return mhAuxGeometry; }

private:
    const Args* mpArgs;
    RandGen mRand;
    ResourceHandle mhGeometry = kNoResourceHandle;
    ResourceHandle mhAuxGeometry = kNoResourceHandle;
};

uint32_t CompositeObjectNPCModelCreate(uint8_t* buffer, const BaseArgs* args);
