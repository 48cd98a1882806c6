// Dresses the running object with a look out of a model-variation block:
// a geometry drawn from a list, material swaps, one drawn set of hidden
// materials and accessories attached to bones by chance. The draws come
// from a generator the caller seeds from its arguments or from the object's
// name, so a level loads with the same looks every time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace ParamDescBlocks {

// One look: accessories, hidden-material sets, geometry and material swaps.
struct EnemyModelParamsArgs : BaseArgs {};

} // namespace ParamDescBlocks

class ModelVariationHelper {
public:
    using Entry = ParamDescBlocks::EnemyModelParamsArgs;

    // The lists of looks in a model-variation block.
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

    // The seed argument when at least 1; else the running object's name
    // hash, or the hash of its name string when it has none.
    static uint32_t StartSeed(int32_t seedArgument);
    // The number of looks in the list at offset of block.
    static unsigned CountEntries(const BaseArgs& block, size_t offset);
    // One look of the list at offset of block, drawn by index; null for none.
    static const Entry* DrawEntry(const BaseArgs& block, size_t offset, RandGen& rand);
    // The look's geometry with its discardable data requested; -1 for none.
    static ResourceHandle LoadGeometry(const BaseArgs& block, const Entry& entry);
    // Swaps, hidden materials and accessories of a look of block.
    static void InitModelVariation(const BaseArgs& block, const Entry& entry, RandGen& rand);
};
