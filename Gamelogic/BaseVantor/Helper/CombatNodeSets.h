// The move chooser's constant sets over combat nodes (547-bit sets, node n
// in byte n / 8): filled at compile time; a node outside the set's range is
// not a member.
#pragma once

#include <cstdint>
#include <initializer_list>

class CombatNodeSets {
public:
    static constexpr uint32_t kNodeCount = 547;
    static constexpr uint32_t kBytes = (kNodeCount + 7) / 8;

    struct NodeSet {
        uint8_t maucBits[kBytes] = {};

        // Nodes given singly and as inclusive ranges {first, last}.
        constexpr NodeSet(std::initializer_list<uint32_t> nodes,
                          std::initializer_list<std::initializer_list<uint32_t>> ranges = {})
        {
            for (uint32_t node : nodes)
                Add(node);
            for (auto range : ranges)
                for (uint32_t node = *range.begin(); node <= *(range.begin() + 1); ++node)
                    Add(node);
        }
        constexpr bool Has(uint32_t node) const
        {
            return node < kNodeCount && (maucBits[node / 8] & (1u << (node % 8))) != 0;
        }

    private:
        constexpr void Add(uint32_t node) { maucBits[node / 8] |= static_cast<uint8_t>(1u << (node % 8)); }
    };

    // Nodes that never take part in the relevant-input mask.
    static bool IsInvalidArrayValue(uint32_t node);
    // Web-rush finishers, 451 to 459.
    static bool IsWebRushFinisher(uint32_t node);
    // Web-grab moves, 433 to 438.
    static bool IsWebGrab(uint32_t node);
    // Nodes that may repeat at once (never marked used).
    static bool IsRepeatable(uint32_t node);
};
