/*
 * Turns one resource name into a table of parameter-block pointers. The root block's words name
 * five further resources, and one of these, the references block, names seven more required ones
 * and one optional. InitParams drives the order: a lookup must fill its slot before the next step
 * can read names from it, and the scans by type id come last because they need the resource
 * handles the lookups return. The table holds plain pointers that this code never frees, so they
 * are usable only as long as the resources stay loaded.
 */
#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"

#include <span>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"

namespace {

struct TypedSlot {
    uint32_t muiType;
    uint32_t muiSlot;
};

// Blocks found by type in the root's resource.
constexpr TypedSlot kRootTypedSlots[] = {
    {EnemyParamsHelper::kTypeModelVariations, EnemyParamsHelper::SLOT_MODEL_VARIATIONS},
    {EnemyParamsHelper::kTypeDifficulty, EnemyParamsHelper::SLOT_DIFFICULTY},
    {0x958835B0, EnemyParamsHelper::SLOT_TYPED_19},
    {0xF14FEDFD, EnemyParamsHelper::SLOT_ALT_HURT_ANIMATIONS},
    {EnemyParamsHelper::kTypeCombatMove, EnemyParamsHelper::SLOT_COMBAT_MOVE},
    {0x728834B6, EnemyParamsHelper::SLOT_TYPED_31},
    {EnemyParamsHelper::kTypeVoiceLines, EnemyParamsHelper::SLOT_VOICE_LINES},
};

// Blocks found by type in the references block's resource.
constexpr TypedSlot kReferencesTypedSlots[] = {
    {0x406800B8, EnemyParamsHelper::SLOT_TYPED_15},
    {0x61ABB303, EnemyParamsHelper::SLOT_TYPED_16},
    {0x3AD781B6, EnemyParamsHelper::SLOT_TYPED_21},
    {0xA2D53E9B, EnemyParamsHelper::SLOT_TYPED_22},
    {EnemyParamsHelper::kTypeMiniBossEvade, EnemyParamsHelper::SLOT_MINIBOSS_EVADE},
    {0x239451B7, EnemyParamsHelper::SLOT_TYPED_27},
    {EnemyParamsHelper::kTypeWebbedEffectBoss, EnemyParamsHelper::SLOT_WEBBED_EFFECT_BOSS},
    {0xC6246A63, EnemyParamsHelper::SLOT_TYPED_30},
};

// The slots the references block names, in the order they are looked up.
struct NamedSlot {
    uint32_t muiSlot;
    uint32_t muiOffset;
};
// A failed lookup ends InitParams at that entry, so the order decides which slots are set after a
// failure: a missing vision name leaves the flags slot filled and the later entries untouched.
constexpr NamedSlot kReferencedSlots[] = {
    {EnemyParamsHelper::SLOT_FLAGS, 0x10},        {EnemyParamsHelper::SLOT_VISION, 0x18},
    {EnemyParamsHelper::SLOT_COMBAT_SETUP, 0x1C}, {EnemyParamsHelper::SLOT_BONES, 0x20},
    {EnemyParamsHelper::SLOT_PHYSICS, 0x24},      {EnemyParamsHelper::SLOT_HEALTH, 0x28},
    {EnemyParamsHelper::SLOT_NAVIGATION, 0x14},
};

constexpr uint32_t kWordSize = 4;
constexpr uint32_t kRootReferenceCount = 5;

// Null stands for no resource, no resource API or no such block alike, so callers need a single
// test.
const BaseArgs* BlockAt(ResourceHandle resource, uint32_t index)
{
    if (resource == kNoResourceHandle || gpAPIResource == nullptr)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, index);
    return block != nullptr ? block->GetData() : nullptr;
}

uint32_t BlockCount(ResourceHandle resource)
{
    return resource != kNoResourceHandle && gpAPIResource != nullptr ? gpAPIResource->GetParamBlockCount(resource) : 0;
}

// Every block of the resource whose type the table lists fills its slot;
// a later block of a type replaces an earlier one.
void ScanTyped(ResourceHandle resource, std::span<const TypedSlot> table, const BaseArgs** blocks)
{
    const uint32_t count = BlockCount(resource);
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* block = BlockAt(resource, i);
        if (block == nullptr)
            continue;
        // The search does not stop at a match, so a type listed twice in a table would fill both
        // its slots.
        for (const TypedSlot& typed : table)
            if (block->muiTypeId == typed.muiType)
                blocks[typed.muiSlot] = block;
    }
}

} // namespace

// With no name or no API both outputs keep their old values. Past that test both are written even
// on failure, and the block then becomes null.
bool EnemyParamsHelper::FindNamed(uint32_t name, const BaseArgs*& block, ResourceHandle& resource)
{
    if (name == kNoName || gpAPIResource == nullptr)
        return false;
    resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    block = BlockAt(resource, 0);
    return block != nullptr;
}

// The name's fallback is kNoName, so a word that cannot be read counts as an absent name. The
// caller's resource is written only on success.
bool EnemyParamsHelper::FillNamed(uint32_t slot, const BaseArgs& from, uint32_t offset, ResourceHandle* resource)
{
    ResourceHandle found = kNoResourceHandle;
    if (!FindNamed(from.ReadField<uint32_t>(offset, kNoName), mapBlocks[slot], found))
        return false;
    if (resource != nullptr)
        *resource = found;
    return true;
}

bool EnemyParamsHelper::InitParams(unsigned int rootCrc)
{
    ResourceHandle rootResource = kNoResourceHandle;
    if (!FindNamed(rootCrc, mapBlocks[SLOT_ROOT], rootResource))
        return false;
    const BaseArgs& root = *mapBlocks[SLOT_ROOT];
    // Rejects a root without a first reference before another slot is touched.
    if (root.ReadField<uint32_t>(kRootFirstReference, kNoName) == kNoName)
        return false;

    ResourceHandle actionsResource = kNoResourceHandle;
    ResourceHandle referencesResource = kNoResourceHandle;
    // Slot and offset advance together: i = 3 gives slot 4, the references block, named by the
    // word at 0x0C + 3 * 4 = 0x18. Two of the five resources are kept for the scans below.
    for (uint32_t i = 0; i < kRootReferenceCount; ++i) {
        const uint32_t slot = SLOT_ANIMATIONS + i;
        ResourceHandle* resource = slot == SLOT_ACTIONS      ? &actionsResource
                                   : slot == SLOT_REFERENCES ? &referencesResource
                                                             : nullptr;
        if (!FillNamed(slot, root, kRootFirstReference + i * kWordSize, resource))
            return false;
    }

    // Not null here, because the loop above returns as soon as one of its lookups fails.
    const BaseArgs& references = *mapBlocks[SLOT_REFERENCES];
    ResourceHandle navigationResource = kNoResourceHandle;
    for (const NamedSlot& named : kReferencedSlots) {
        ResourceHandle* resource = named.muiSlot == SLOT_NAVIGATION ? &navigationResource : nullptr;
        if (!FillNamed(named.muiSlot, references, named.muiOffset, resource))
            return false;
    }
    // The result is ignored on purpose of the slot being optional; readers must expect null in it.
    FillNamed(SLOT_OPTIONAL_REFERENCE, references, kReferencesOptional);

    ScanNavigationResource(navigationResource);
    ScanActionsResource(actionsResource);
    // The two tables share no slot, so neither scan can overwrite what the other found.
    ScanTyped(rootResource, kRootTypedSlots, mapBlocks);
    ScanTyped(referencesResource, kReferencesTypedSlots, mapBlocks);
    return true;
}

void EnemyParamsHelper::ScanNavigationResource(ResourceHandle resource)
{
    const uint32_t count = BlockCount(resource);
    // Starts at 1 because block 0 is the one the named lookup already put in SLOT_NAVIGATION.
    for (uint32_t i = 1; i < count; ++i) {
        const BaseArgs* block = BlockAt(resource, i);
        if (block != nullptr && block->muiTypeId == kTypeNavigation) {
            mapBlocks[SLOT_NAVIGATION_TYPED] = block;
            return;
        }
    }
}

void EnemyParamsHelper::ScanActionsResource(ResourceHandle resource)
{
    const uint32_t count = BlockCount(resource);
    // The first block of either type ends the scan, so one call fills at most one of the two
    // slots: with type B at index 0 and type A at index 2, only the B slot is set.
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* block = BlockAt(resource, i);
        if (block == nullptr)
            continue;
        if (block->muiTypeId == kTypeActionsA) {
            mapBlocks[SLOT_ACTIONS_TYPED_A] = block;
            return;
        }
        if (block->muiTypeId == kTypeActionsB) {
            mapBlocks[SLOT_ACTIONS_TYPED_B] = block;
            return;
        }
    }
}

bool EnemyParamsHelper::HasAllRequiredParams() const
{
    // The required slots are numbered 0 to 12, ahead of the optional ones, so a new required slot
    // must be placed below SLOT_REQUIRED_COUNT.
    for (uint32_t slot = 0; slot < SLOT_REQUIRED_COUNT; ++slot)
        if (mapBlocks[slot] == nullptr)
            return false;
    return true;
}
