// An enemy's health: current and maximum points, and the action lists of
// the threshold entries fired when a hit takes health past their
// percentage.
#pragma once

#include <cstdint>

struct BaseArgs;
struct HitData;

class HealthHelper {
public:
    // Where the threshold lists lie: in the actions parameter block, and in
    // the enemy's argument record. Each entry {action list at +0x0c, f32
    // health percentage at +0x10}.
    static constexpr uint32_t kThresholdsOffsetA = 0x40;
    static constexpr uint32_t kThresholdsOffsetB = 0x38;
    static constexpr uint32_t kEntryActionsOffset = 0x0C;
    static constexpr uint32_t kEntryPercentageOffset = 0x10;
    static constexpr float kfPercent = 100.0f;

    HealthHelper() = default;

    // Takes the hit's damage (never below 0 health) and fires the
    // thresholds crossed; false when the enemy is dead (already, or now).
    bool DecreaseHealth(const HitData& hit);

    uint32_t muiCurrent = 0;
    uint32_t muiMaximum = 0;
    const BaseArgs* mpThresholdsA = nullptr;
    const BaseArgs* mpThresholdsB = nullptr;
    // Whether the enemy's object was active when the enemy was constructed.
    uint8_t mbActiveAtConstruction = 0;

private:
    float Percentage(uint32_t health) const;
    static void FireCrossed(const BaseArgs& block, uint32_t offset, float before, float after);
};
