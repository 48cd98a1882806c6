// Reads the level table (level groups of streamed sections), the section
// mapping and the permanent package list from their parameter blocks. Every
// read is checked against the block's size: a list that does not fit reads
// as empty.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

class LevelUtil {
public:
    static constexpr uint32_t kLevelTableBlock = 0x1E689601;
    static constexpr uint32_t kSectionMappingBlock = 0x2CC5FEF7;
    static constexpr uint32_t kPermanentPackageBlock = 0x046FE6F1;
    // An array at 12 of plain u32 game levels.
    static constexpr uint32_t kInteriorLevelBlock = 0xD6D9F2E1;
    // Game level of a section that no level group holds.
    static constexpr uint32_t kNoGameLevel = 103;

    struct PackageEntry : BaseArgs {
        uint32_t muiPackageId;
        uint32_t muiDeferred;
        uint32_t muiUnused;
        uint32_t muiActivation; // 1 with the section, 2 on request
    };
    struct Section : BaseArgs {
        GLArgBlockArray<PackageEntry> maPackages;
        uint32_t muiControllerHash;
        uint32_t muiSectionId;
    };
    struct LevelGroup : BaseArgs {
        GLArgBlockArray<Section> maSections;
        uint32_t muiEntryCheckpoint;
        uint32_t muiGameLevel;
        uint32_t muiInteriorCheckpoint;
        uint32_t muiInteriorCheckpointContext2;
        GLArgArray<uint32_t> maLeavingCheckpoints;
    };
    struct LevelTable : BaseArgs {
        GLArgBlockArray<LevelGroup> maGroups;
    };
    struct Mapping : BaseArgs {
        uint32_t muiRequested;
        uint32_t muiReplacement;
        uint32_t muiCheckpoint;
    };
    struct MappingTable : BaseArgs {
        GLArgBlockArray<Mapping> maMappings;
    };
    struct PermanentPackages : BaseArgs {
        GLArgArray<uint32_t> maPackages;
    };
    struct InteriorLevels : BaseArgs {
        GLArgArray<uint32_t> maLevels;
    };

    // The record of a parameter block by name, null when missing.
    static const BaseArgs* FindBlock(uint32_t name);
    static const LevelTable* GetLevelTable();
    // The level group holding the section, null when none.
    static const LevelGroup* FindGroupFromSection(uint32_t section);
    // The level group of a game level, null when none.
    static const LevelGroup* FindGroupFromGameLevel(uint32_t level);
    // The game level of the section's group, kNoGameLevel when none.
    static uint32_t FindGameLevelFromSection(uint32_t section);
    // The mapping entry of a requested section, null when none.
    static const Mapping* FindMapping(uint32_t section);
    // Whether the interior-level block lists the level; a missing block or
    // an array that does not fit in it lists nothing.
    static bool IsInteriorLevel(uint32_t level);
    // The permanent package list; the block is found once, then cached.
    static const PermanentPackages* GetPermanentPackageList();

    static inline const PermanentPackages* smpPermanentPackageList = nullptr;
};
