// The taunt tokens shared by all enemies: an enemy taunts only while it
// holds one, so that taunts do not pile up.
#pragma once

#include <cstdint>

class TauntManager {
public:
    static constexpr uint32_t kTokenCount = 1;
    static inline uint32_t smuiAvailableTokens = kTokenCount;
};
