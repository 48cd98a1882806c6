// System settings: the console's language.
#pragma once

#include <cstdint>

namespace nn::cfg {

// Gives GetLanguage its result type: gapless 32-bit codes from 0 to 11, so a table indexed by them
// needs twelve entries.
enum CfgLanguageCode : int32_t {
    CFG_LANGUAGE_JAPANESE = 0,
    CFG_LANGUAGE_ENGLISH = 1,
    CFG_LANGUAGE_FRENCH = 2,
    CFG_LANGUAGE_GERMAN = 3,
    CFG_LANGUAGE_ITALIAN = 4,
    CFG_LANGUAGE_SPANISH = 5,
    CFG_LANGUAGE_SIMP_CHINESE = 6,
    CFG_LANGUAGE_KOREAN = 7,
    CFG_LANGUAGE_DUTCH = 8,
    CFG_LANGUAGE_PORTUGUESE = 9,
    CFG_LANGUAGE_RUSSIAN = 10,
    CFG_LANGUAGE_TRAD_CHINESE = 11,
};

// Inline, so callers can write nn::cfg::GetLanguage without CTR, although the linked symbol names
// contain it.
inline namespace CTR {

void Initialize();
void Finalize();
CfgLanguageCode GetLanguage();

} // namespace CTR
} // namespace nn::cfg
