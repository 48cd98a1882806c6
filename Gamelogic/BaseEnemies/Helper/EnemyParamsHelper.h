// The enemy's parameter blocks, gathered from the packages' parameter-block
// resources: thirteen required blocks reached from the root block and the
// references block, and optional blocks found by their type id in the
// same resources.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

struct BaseArgs;

class EnemyParamsHelper {
public:
    enum Slot_e : uint32_t {
        SLOT_ROOT = 0,
        SLOT_ANIMATIONS = 1,
        SLOT_HURT_ANIMATIONS = 2,
        SLOT_ACTIONS = 3,
        SLOT_REFERENCES = 4,
        SLOT_COMBAT_PARAMS = 5,
        SLOT_FLAGS = 6,
        SLOT_NAVIGATION = 7,
        SLOT_VISION = 8,
        SLOT_COMBAT_SETUP = 9,
        SLOT_BONES = 10,
        SLOT_PHYSICS = 11,
        SLOT_HEALTH = 12,
        SLOT_ACTIONS_TYPED_A = 13,
        SLOT_MODEL_VARIATIONS = 14,
        SLOT_TYPED_15 = 15,
        SLOT_TYPED_16 = 16,
        SLOT_OPTIONAL_REFERENCE = 17,
        SLOT_DIFFICULTY = 18,
        SLOT_TYPED_19 = 19,
        SLOT_NEVER_FILLED = 20,
        SLOT_TYPED_21 = 21,
        SLOT_TYPED_22 = 22,
        SLOT_NAVIGATION_TYPED = 23,
        SLOT_ALT_HURT_ANIMATIONS = 24,
        SLOT_COMBAT_MOVE = 25,
        SLOT_MINIBOSS_EVADE = 26,
        SLOT_TYPED_27 = 27,
        SLOT_ACTIONS_TYPED_B = 28,
        SLOT_WEBBED_EFFECT_BOSS = 29,
        SLOT_TYPED_30 = 30,
        SLOT_TYPED_31 = 31,
        SLOT_VOICE_LINES = 32,
        SLOT_COUNT = 33,
        SLOT_REQUIRED_COUNT = 13,
    };

    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    // Block type ids (the second word of a block).
    static constexpr uint32_t kTypeActionsA = 0x7860F60F;
    static constexpr uint32_t kTypeActionsB = 0x255E925C;
    static constexpr uint32_t kTypeModelVariations = 0x46D3373E;
    static constexpr uint32_t kTypeDifficulty = 0xA7B36DE6;
    static constexpr uint32_t kTypeNavigation = 0xB40DD749;
    static constexpr uint32_t kTypeCombatMove = 0x07581E7D;
    static constexpr uint32_t kTypeMiniBossEvade = 0x28DB48E2;
    static constexpr uint32_t kTypeWebbedEffectBoss = 0xD29A6105;
    static constexpr uint32_t kTypeVoiceLines = 0xE60453AD;

    // Where the references lie: the root's words name slots 1 to 5, the
    // references block's words slots 6 to 12 and 17.
    // The hurt animations block: its entries, each entry's combat node and
    // the names of its phases' animations, in field order (phase 0: a name
    // not used).
    static constexpr uint32_t kHurtTableList = 0x0C;
    static constexpr uint32_t kHurtEntryNode = 0x10;
    static constexpr uint32_t kHurtEntryNames = 0x14;
    static constexpr uint32_t kHurtEntryFields = 7;
    static constexpr uint32_t kHurtEntryPhases[kHurtEntryFields] = {1, 2, 4, 0, 3, 5, 6};
    static constexpr uint32_t kRootFirstReference = 0x0C;
    static constexpr uint32_t kReferencesFirst = 0x10;
    static constexpr uint32_t kReferencesOptional = 0x3C;

    EnemyParamsHelper() = default;

    // Gathers the blocks from the root block's name; false when a required
    // block is missing (the slots found so far stay set).
    bool InitParams(unsigned int rootCrc);
    bool HasAllRequiredParams() const;

    const BaseArgs* Get(uint32_t slot) const { return slot < SLOT_COUNT ? mapBlocks[slot] : nullptr; }

    // The first block of the named resource and the resource; false when
    // the name is -1 or there is no such block.
    static bool FindNamed(uint32_t name, const BaseArgs*& block, ResourceHandle& resource);

private:
    bool FillNamed(uint32_t slot, const BaseArgs& from, uint32_t offset, ResourceHandle* resource = nullptr);
    void ScanNavigationResource(ResourceHandle resource);
    void ScanActionsResource(ResourceHandle resource);

    const BaseArgs* mapBlocks[SLOT_COUNT] = {};
};
