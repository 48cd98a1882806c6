// A tag that HUD strings show as button glyphs: its name, the logic input
// whose first binding gives the text (kFixedText: the text is fixed), and
// the text.
#pragma once

#include <cstdint>

struct InputTag {
    static constexpr uint32_t kNameUnits = 20;
    static constexpr uint32_t kTextUnits = 8;
    // 'X': a fixed text, not built from a binding.
    static constexpr uint8_t kFixedText = 'X';

    char16_t maName[kNameUnits];
    uint8_t mucLogicInput;
    char16_t maText[kTextUnits];
};
