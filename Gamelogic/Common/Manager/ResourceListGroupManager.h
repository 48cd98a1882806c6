// Three named sets of resources whose discardable data stays loaded while at
// least one requester wants the set. The descriptions come from a parameter
// block that the hero's control object hands over once; section controllers
// and gameplay objects request and release the groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

namespace ParamDescBlocks {

// One group: its index and the name hashes of its resource lists and
// parameter blocks.
struct ResourceListGroupArgs : BaseArgs {
    static constexpr size_t kEndOffset = kHeaderSize + 12;

    uint32_t muiGroup;
    GLArgArray<uint32_t> mResourceLists;
    GLArgArray<uint32_t> mParamBlocks;
};

struct ResourceListGroupsArgs : BaseArgs {
    static constexpr size_t kGroupsOffset = kHeaderSize;

    GLArgBlockArray<ResourceListGroupArgs> mGroups;
};

} // namespace ParamDescBlocks

namespace Enums {
enum ResourceListGroupNames_e : uint32_t {
    RESOURCELISTGROUP_0 = 0,
    RESOURCELISTGROUP_1 = 1,
    RESOURCELISTGROUP_2 = 2,
    RESOURCELISTGROUP_COUNT = 3,
};
} // namespace Enums

class ResourceListGroupManager {
public:
    struct GroupData {
        uint32_t muiRequestCount;
        const ParamDescBlocks::ResourceListGroupArgs* mpDescription; // null: none
    };

    // Each description whose group is unrequested becomes that group's.
    static void SetResourceListGroups(const ParamDescBlocks::ResourceListGroupsArgs& groups);
    // Counts a request (true) or a release (false); the first request loads
    // the group, the last release unloads it.
    static void LoadGroup(Enums::ResourceListGroupNames_e group, bool request);
    // Requests (true) or releases (false) the discardable data of every
    // resource list and parameter block of the group's description.
    static void LoadResources(Enums::ResourceListGroupNames_e group, bool load);

    static GroupData sGroups[Enums::RESOURCELISTGROUP_COUNT];
};
