// The engine's languages.
#pragma once

#include <cstdint>

// Numbers the engine's languages in a one-byte type; the values have gaps, so they do not work as
// consecutive indices.
enum Languages_e : uint8_t {
    LANGUAGE_ENGLISH = 1,
    LANGUAGE_FRENCH = 2,
    LANGUAGE_ITALIAN = 3,
    LANGUAGE_GERMAN = 4,
    LANGUAGE_SPANISH = 5,
    LANGUAGE_DUTCH = 8,
    LANGUAGE_JAPANESE = 10,
    LANGUAGE_CHINESE_SIMPLIFIED = 11,
    LANGUAGE_KOREAN = 13,
};
