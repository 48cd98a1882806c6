// The combat-slot manager's level data as argument words from +0x0c: the
// ring list, each ring its slot count and a nested list of one record of
// two radii (half a metre either side of the ring's radius).
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

struct CombatSlotRing {
    uint32_t muiSlots;
    float mfRadius;
};

inline std::vector<uint32_t> CombatSlotFields(const std::vector<CombatSlotRing>& rings)
{
    constexpr uint32_t kType = 0xC5;
    constexpr uint32_t kListAt = 12;
    constexpr uint32_t kRingSize = 20;
    constexpr uint32_t kRadiiSize = 20;
    constexpr uint32_t kNestedField = 16;
    constexpr float kHalfSpread = 0.5f;
    const uint32_t n = static_cast<uint32_t>(rings.size());
    const uint32_t firstRing = kListAt + 4;
    std::vector<uint32_t> words{4u | (n << 16)};
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t ringAt = firstRing + kRingSize * i;
        const uint32_t radiiAt = firstRing + kRingSize * n + kRadiiSize * i;
        words.insert(words.end(),
                     {kRingSize, kType, 1, rings[i].muiSlots, (radiiAt - ringAt - kNestedField) | (1u << 16)});
    }
    for (const CombatSlotRing& ring : rings)
        words.insert(words.end(), {kRadiiSize, kType, 1, std::bit_cast<uint32_t>(ring.mfRadius - kHalfSpread),
                                   std::bit_cast<uint32_t>(ring.mfRadius + kHalfSpread)});
    return words;
}
