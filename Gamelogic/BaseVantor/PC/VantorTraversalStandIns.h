// Field-only stand-in of what the crawl reads from a hero module that is
// not built yet: the web shot's pending state.
#pragma once

#include <cstdint>

// The web shot's pending state; kNone while nothing is pending.
struct WebShotPendingStandIn {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t muiPendingState = kNone;
};
