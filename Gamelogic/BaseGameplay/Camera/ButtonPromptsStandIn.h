// Stand-in: the button-prompts HUD element (entry 22 of the game HUD
// manager's table) and the HUD family's string lookup, until the game HUD
// and the engine API's HUD family land. The element is whatever object is
// set here (none by default); a string's handle is its name hash.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

// Show a prompt: priority, display kind, two texts, and a last word.
struct HUDButtonPromptData {
    uint32_t muiPriority;
    uint32_t muiDisplayKind;
    uint32_t muiText;
    uint32_t muiSecondText;
    uint32_t muiExtra;
};
static_assert(sizeof(HUDButtonPromptData) == 20);

class ButtonPromptsStandIn {
public:
    static constexpr uint32_t kMsgShow = 0x11A6948A;
    // Payload: u32 priority.
    static constexpr uint32_t kMsgHide = 0xC04A5D15;

    static inline GameObjHandle smhElement = kNoGameObjHandle;

    static uint32_t FindStringFromCRC(uint32_t crc) { return crc; }
};
