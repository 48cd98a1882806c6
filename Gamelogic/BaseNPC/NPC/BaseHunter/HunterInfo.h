// The hunter control's entry for one hunter, handed to the hunter by
// pointer as its set-up record. It holds host pointers: it is passed by
// address only, never copied into a posted message.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;

struct HunterInfo {
    static constexpr uint32_t kMaxWebRushPoints = 20;
    static constexpr uint8_t kStateInactive = 0;
    static constexpr uint8_t kStateActive = 1;
    static constexpr uint8_t kStateBeaten = 2;
    static constexpr uint32_t kNoWord = 0xFFFFFFFFu;

    // Fields of the hunter settings record (inside the control's arguments).
    static constexpr uint32_t kSettingsHunterName = 12;
    static constexpr uint32_t kSettingsWebRushPoints = 16;
    static constexpr uint32_t kSettingsTrailIndex = 20;
    static constexpr uint32_t kSettingsRewardSelector = 24;

    const BaseArgs* mpSettings = nullptr;
    GameObjHandle mahWebRushPoints[kMaxWebRushPoints] = {};
    uint32_t muiWebRushPointCount = 0;
    GameObjHandle mhHunter = kNoGameObjHandle;
    GameObjHandle mhActivator = kNoGameObjHandle;
    uint32_t muiIndex = 0;
    uint32_t muiUnused = kNoWord;
    uint8_t mucState = kStateInactive;
    uint8_t mucSpare = 0;
};
