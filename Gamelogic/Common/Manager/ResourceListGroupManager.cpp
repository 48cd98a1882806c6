/*
 * Request counting decides when resource data is loaded. SetResourceListGroups fills sGroups with
 * pointers into the caller's parameter block, so that block must outlive their use. LoadGroup then
 * counts requests per group and calls LoadResources only when the count leaves or returns to zero,
 * and LoadResources passes the group's two name lists to SetDiscardable. Descriptions have to be
 * set first, because a group without one ignores requests.
 */
#include "Gamelogic/Common/Manager/ResourceListGroupManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIResource.h"

ResourceListGroupManager::GroupData ResourceListGroupManager::sGroups[Enums::RESOURCELISTGROUP_COUNT] = {};

namespace {

void SetDiscardable(CMResourceTypes_e type, const ParamDescBlocks::ResourceListGroupArgs& group,
                    const GLArgArray<uint32_t>& names, bool load)
{
    for (unsigned i = 0; i < names.GetCount(group); ++i) {
        const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(type, names.Get(i));
        // Names that find no resource are skipped one by one, so the rest of the list is still
        // handled.
        if (resource == kNoResourceHandle)
            continue;
        if (load)
            gpAPIResource->LoadDiscardableData(resource);
        else
            gpAPIResource->UnloadDiscardableData(resource);
    }
}

} // namespace

// The descriptions come from package data: a group index out of range or a
// description that runs past the block is skipped.
void ResourceListGroupManager::SetResourceListGroups(const ParamDescBlocks::ResourceListGroupsArgs& groups)
{
    using Groups = GLArgBlockArray<ParamDescBlocks::ResourceListGroupArgs>;
    if (!groups.Covers(ParamDescBlocks::ResourceListGroupsArgs::kGroupsOffset, sizeof(Groups)))
        return;
    for (unsigned i = 0; i < groups.mGroups.GetCount(groups); ++i) {
        const ParamDescBlocks::ResourceListGroupArgs* description = groups.mGroups.Get(i);
        if (!groups.Contains(description, description->muiSize) ||
            description->muiSize < ParamDescBlocks::ResourceListGroupArgs::kEndOffset)
            continue;
        const uint32_t group = description->muiGroup;
        // A group in use keeps its description, so the last release unloads the same lists that
        // the first request loaded. If two entries name the same unrequested group, the later one
        // wins.
        if (group < Enums::RESOURCELISTGROUP_COUNT && sGroups[group].muiRequestCount == 0)
            sGroups[group].mpDescription = description;
    }
}

void ResourceListGroupManager::LoadGroup(Enums::ResourceListGroupNames_e group, bool request)
{
    if (group >= Enums::RESOURCELISTGROUP_COUNT)
        return;
    GroupData& data = sGroups[group];
    // A request without a description is not counted, and a release at count 0 stops here, which
    // keeps the unsigned count from wrapping.
    if (data.mpDescription == nullptr || (!request && data.muiRequestCount == 0))
        return;
    if (request) {
        // Two requests and two releases run 0, 1, 2, 1, 0: data loads at the first step and
        // unloads at the last.
        if (++data.muiRequestCount == 1)
            LoadResources(group, true);
        return;
    }
    if (--data.muiRequestCount == 0)
        LoadResources(group, false);
}

void ResourceListGroupManager::LoadResources(Enums::ResourceListGroupNames_e group, bool load)
{
    BU_ASSERT(group < Enums::RESOURCELISTGROUP_COUNT, "resource-list group out of range");
    const ParamDescBlocks::ResourceListGroupArgs* description = sGroups[group].mpDescription;
    if (description == nullptr || gpAPIResource == nullptr)
        return;
    SetDiscardable(CM_RESOURCE_RESOURCES_LIST, *description, description->mResourceLists, load);
    SetDiscardable(CM_RESOURCE_PARAM_BLOCK, *description, description->mParamBlocks, load);
}
