// One hardware input of a binding: where it is read, how its raw value is
// shaped and how it takes part in the binding.
#pragma once

#include <cstdint>

enum InputManagerMedia_e : uint8_t {
    INPUTMEDIA_NONE = 0,
    INPUTMEDIA_GAMEPAD = 1,
    INPUTMEDIA_KEYBOARD = 2,
    INPUTMEDIA_MOUSE = 3,
    INPUTMEDIA_SHAKE = 4,
    // Read like the game pad.
    INPUTMEDIA_5 = 5,
    INPUTMEDIA_6 = 6,
    INPUTMEDIA_7 = 7,
    // Read as nothing.
    INPUTMEDIA_8 = 8,
    INPUTMEDIA_9 = 9,
    INPUTMEDIA_10 = 10,
    // Read like the game pad.
    INPUTMEDIA_11 = 11,
};

struct HWInputData {
    static constexpr uint16_t kFlagInvert = 0x1;
    static constexpr uint16_t kFlagNegativeOnly = 0x2;
    static constexpr uint16_t kFlagPositiveOnly = 0x4;
    static constexpr uint16_t kFlagClamp = 0x8;
    static constexpr uint16_t kFlagDeadZone = 0x10;
    // Must be released for the binding to count; never gives a value.
    static constexpr uint16_t kFlagBlocker = 0x20;
    // Must be held for the binding to count; never gives a value.
    static constexpr uint16_t kFlagRequired = 0x40;
    static constexpr uint16_t kFlagScale = 0x80;
    // Added to the binding's value instead of competing for it.
    static constexpr uint16_t kFlagAdditive = 0x100;
    static constexpr uint16_t kFlagWindow = 0x200;

    uint8_t mucMedium = INPUTMEDIA_NONE;
    uint32_t muiId = 0;
    float mfThreshold = 0.0f;
    float mfWindowMin = 0.0f;
    float mfWindowMax = 0.0f;
    float mfScale = 0.0f;
    uint16_t muiFlags = 0;
};
