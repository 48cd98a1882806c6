// Stand-in: the contextual ghost manager's messages, until the web-rush work
// lands (its object is the registry's contextual-ghost entry). Showing and
// hiding its layers goes through VantorServicesStandIn.
#pragma once

#include <cstdint>

class ContextualGhostManagerStandIn {
public:
    // {u32 mode}: how the lesson drives the contextual ghosts.
    static constexpr uint32_t kMsgTutorialMode = 0xDBB7E433;
    // {u32 on}
    static constexpr uint32_t kMsgEnableGhosts = 0x2E4027D6;
};
