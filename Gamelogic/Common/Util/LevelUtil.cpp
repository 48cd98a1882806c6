/*
 * Looks up parameter blocks by name and searches the records inside them. The public queries go
 * through FindBlock, test that the block is large enough for the expected struct, and only then
 * cast it and walk its arrays. Results are pointers into the block's own data, not copies, so they
 * depend on the block staying loaded. Apart from the cached permanent package list nothing is kept
 * between calls, and each query searches from the start.
 */
#include "Gamelogic/Common/Util/LevelUtil.h"

#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/Resources/CMResourceTypes.h"

const BaseArgs* LevelUtil::FindBlock(uint32_t name)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, 0);
    return block != nullptr ? block->GetData() : nullptr;
}

const LevelUtil::LevelTable* LevelUtil::GetLevelTable()
{
    const BaseArgs* block = FindBlock(kLevelTableBlock);
    if (block == nullptr || !block->Contains(block, sizeof(LevelTable)))
        return nullptr;
    return static_cast<const LevelTable*>(block);
}

const LevelUtil::LevelGroup* LevelUtil::FindGroupFromSection(uint32_t section)
{
    const LevelTable* table = GetLevelTable();
    if (table == nullptr)
        return nullptr;
    for (unsigned g = 0; g < table->maGroups.GetCount(*table); ++g) {
        const LevelGroup* group = table->maGroups.Get(g);
        if (!table->Contains(group, sizeof(LevelGroup)))
            continue;
        // The inner array is measured against the whole table, not the group, since the table is
        // the block whose size is known. A group or section outside it is skipped and the search
        // goes on; the first match wins.
        for (unsigned s = 0; s < group->maSections.GetCount(*table); ++s) {
            const Section* entry = group->maSections.Get(s);
            if (table->Contains(entry, sizeof(Section)) && entry->muiSectionId == section)
                return group;
        }
    }
    return nullptr;
}

const LevelUtil::LevelGroup* LevelUtil::FindGroupFromGameLevel(uint32_t level)
{
    const LevelTable* table = GetLevelTable();
    if (table == nullptr)
        return nullptr;
    for (unsigned g = 0; g < table->maGroups.GetCount(*table); ++g) {
        const LevelGroup* group = table->maGroups.Get(g);
        if (table->Contains(group, sizeof(LevelGroup)) && group->muiGameLevel == level)
            return group;
    }
    return nullptr;
}

uint32_t LevelUtil::FindGameLevelFromSection(uint32_t section)
{
    const LevelGroup* group = FindGroupFromSection(section);
    // A group whose own level is 103 gives the same answer as no group at all.
    return group != nullptr ? group->muiGameLevel : kNoGameLevel;
}

const LevelUtil::Mapping* LevelUtil::FindMapping(uint32_t section)
{
    const BaseArgs* block = FindBlock(kSectionMappingBlock);
    if (block == nullptr || !block->Contains(block, sizeof(MappingTable)))
        return nullptr;
    const auto* table = static_cast<const MappingTable*>(block);
    for (unsigned i = 0; i < table->maMappings.GetCount(*table); ++i) {
        const Mapping* mapping = table->maMappings.Get(i);
        if (table->Contains(mapping, sizeof(Mapping)) && mapping->muiRequested == section)
            return mapping;
    }
    return nullptr;
}

bool LevelUtil::IsInteriorLevel(uint32_t level)
{
    const BaseArgs* block = FindBlock(kInteriorLevelBlock);
    if (block == nullptr || !block->Contains(block, sizeof(InteriorLevels)))
        return false;
    const auto* levels = static_cast<const InteriorLevels*>(block);
    const unsigned count = levels->maLevels.GetCount(*levels);
    // The elements are plain values inside the array GetCount has already checked, so they need no
    // Contains test of their own, unlike the block arrays above.
    for (unsigned i = 0; i < count; ++i)
        if (levels->maLevels.Get(i) == level)
            return true;
    return false;
}

const LevelUtil::PermanentPackages* LevelUtil::GetPermanentPackageList()
{
    // Only a successful lookup is cached: while the block is missing or too small, each call
    // searches again. No method here resets the pointer once it is set.
    if (smpPermanentPackageList == nullptr) {
        const BaseArgs* block = FindBlock(kPermanentPackageBlock);
        if (block != nullptr && block->Contains(block, sizeof(PermanentPackages)))
            smpPermanentPackageList = static_cast<const PermanentPackages*>(block);
    }
    return smpPermanentPackageList;
}
