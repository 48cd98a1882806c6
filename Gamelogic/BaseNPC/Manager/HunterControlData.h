// The hunter control's record layout and the level actions and message
// that drive it, and the street control's record, shared by the controls
// and the level data written for them.
#pragma once

#include <cstddef>
#include <cstdint>

struct HunterControlData {
    // Argument record.
    static constexpr size_t kArgHunters = 12;
    static constexpr size_t kArgReleasedActions = 16;
    static constexpr size_t kArgFirstActivationActions = 20;
    static constexpr size_t kArgPhaseEndActions = 24;
    static constexpr size_t kArgPhaseEndSectionActions = 28;
    static constexpr size_t kArgPhases = 32;
    static constexpr size_t kArgDeathSectionActions = 36;
    static constexpr size_t kArgSignalObject = 40;
    static constexpr size_t kArgProgressActions = 44;
    // {u32 level section, actions}; a phase {u32 level section, waves}; a
    // wave {hunters, u32 threshold}; a wave hunter {u32 index, position}.
    static constexpr size_t kSectionField = 12;
    static constexpr size_t kSectionActions = 16;
    static constexpr size_t kPhaseWaves = 16;
    static constexpr size_t kWaveHunters = 12;
    static constexpr size_t kWaveThreshold = 16;
    static constexpr size_t kWaveHunterIndex = 12;
    static constexpr size_t kWaveHunterPosition = 16;
    static constexpr size_t kProgressList = 12;

    // Level actions taken.
    static constexpr uint32_t kActionActivateHunter = 0x27255E81;
    static constexpr uint32_t kActionStartStagedEvent = 0x3B2628D9;
    static constexpr uint32_t kActionEndStagedEvent = 0xD2CA3407;
    static constexpr uint32_t kActionReleaseHunter = 0xDEE19258;
    static constexpr uint32_t kActionWebRushHit = 0x0A59F260;

    // The tap priority while a hunter is in view: the web-rush points the
    // hero taps then are ghosts of at least this priority.
    static constexpr uint32_t kInViewTapPriority = 3;

    // The street control's record (the height map's name) and the street
    // waypoint resource it loads.
    static constexpr size_t kStreetArgHeightMap = 12;
    static constexpr uint32_t kStreetDataName = 0xAECB69A0;

    // Starts the fight phase of the current level section.
    static constexpr uint32_t kMsgSectionReady = 0xBFAA4D9F;
};
