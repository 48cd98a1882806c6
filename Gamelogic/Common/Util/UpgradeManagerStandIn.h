// Stand-in: the upgrade manager's question whether an upgrade level is
// bought, until the upgrades land. Tests unlock levels by kind.
#pragma once

#include <cstdint>

class UpgradeManagerStandIn {
public:
    static constexpr uint32_t kKindCount = 8;
    static constexpr uint32_t kLevelCount = 32;

    static bool IsUnlocked(uint32_t kind, uint32_t level)
    {
        return kind < kKindCount && level < kLevelCount && (smuiUnlocked[kind] & (1u << level)) != 0;
    }
    static void Unlock(uint32_t kind, uint32_t level)
    {
        if (kind < kKindCount && level < kLevelCount)
            smuiUnlocked[kind] |= 1u << level;
    }
    static void Reset()
    {
        for (uint32_t& levels : smuiUnlocked)
            levels = 0;
    }

private:
    static inline uint32_t smuiUnlocked[kKindCount] = {};
};
