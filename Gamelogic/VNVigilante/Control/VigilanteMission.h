// The rules of one vigilante mission over the mode's save block: whether
// the player can pay its action points, its success rate with a chosen
// style, and its execution (spending loot and AP, drawing the outcome,
// marking the completion and granting loot). No state of its own.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

struct VigilanteSaveData;

// One style (approach) of a mission.
struct VNVMissionChoiceArgs : BaseArgs {
    static constexpr uint32_t kNameOffset = 12;
    static constexpr uint32_t kNeededKindOffset = 16;
    static constexpr uint32_t kNeededCountOffset = 20;
    static constexpr uint32_t kSuccessBonusOffset = 28;
    static constexpr uint32_t kXPOffset = 32;
    static constexpr uint32_t kLootBonusOffset = 36;

    uint32_t GetName() const { return ReadField<uint32_t>(kNameOffset, 0); }
    uint32_t GetNeededKind() const { return ReadField<uint32_t>(kNeededKindOffset, 0); }
    uint32_t GetNeededCount() const { return ReadField<uint32_t>(kNeededCountOffset, 0); }
    float GetSuccessBonus() const { return ReadField<float>(kSuccessBonusOffset, 0.0f); }
    int32_t GetXP() const { return ReadField<int32_t>(kXPOffset, 0); }
    float GetLootBonus() const { return ReadField<float>(kLootBonusOffset, 0.0f); }
};

// One mission of an area's group.
struct VNVMissionArgs : BaseArgs {
    static constexpr uint32_t kTitleOffset = 12;
    static constexpr uint32_t kDescriptionOffset = 16;
    static constexpr uint32_t kFailureTextOffset = 20;
    static constexpr uint32_t kDifficultyOffset = 24;
    static constexpr uint32_t kAPCostOffset = 28;
    static constexpr uint32_t kLootKindOffset = 36;
    static constexpr uint32_t kXPOffset = 40;
    static constexpr uint32_t kStylesOffset = 44;
    static constexpr uint32_t kLootChanceOffset = 48;
    static constexpr uint32_t kIdOffset = 52;
    static constexpr uint32_t kSuccessTextOffset = 56;
    // The screens show at most this many styles.
    static constexpr uint32_t kMaxShownStyles = 4;

    uint32_t GetTitle() const { return ReadField<uint32_t>(kTitleOffset, 0); }
    uint32_t GetDescription() const { return ReadField<uint32_t>(kDescriptionOffset, 0); }
    uint32_t GetFailureText() const { return ReadField<uint32_t>(kFailureTextOffset, 0); }
    int32_t GetDifficulty() const { return ReadField<int32_t>(kDifficultyOffset, 0); }
    int32_t GetAPCost() const { return ReadField<int32_t>(kAPCostOffset, 0); }
    uint32_t GetLootKind() const { return ReadField<uint32_t>(kLootKindOffset, 0); }
    int32_t GetXP() const { return ReadField<int32_t>(kXPOffset, 0); }
    float GetLootChance() const { return ReadField<float>(kLootChanceOffset, 0.0f); }
    uint32_t GetId() const { return ReadField<uint32_t>(kIdOffset, 0); }
    uint32_t GetSuccessText() const { return ReadField<uint32_t>(kSuccessTextOffset, 0); }

    // The styles that lie inside this record.
    unsigned GetStyleCount() const;
    // Style i, or null beyond the count.
    const VNVMissionChoiceArgs* GetStyle(unsigned i) const;
};

class VigilanteMission {
public:
    enum Result_e : uint32_t {
        RESULT_MISSING_LOOT = 0,
        RESULT_FAILURE = 2,
        RESULT_SUCCESS = 3,
        RESULT_FIRST_COMPLETION = 4,
        RESULT_LOOT = 5,
        RESULT_LOOT_FIRST_COMPLETION = 6,
        RESULT_GAME_COMPLETE = 7,
        RESULT_GAME_COMPLETE_LOOT = 8,
        // Kept by the control once the game-complete message was shown.
        RESULT_GAME_COMPLETE_SHOWN = 9,
    };

    static constexpr int32_t kMinAPCost = 1;
    static constexpr int32_t kMaxAPCost = 1000;
    // Ids 1 to 127 have a bit in the completion set; 0 and anything larger
    // are not tracked.
    static constexpr uint32_t kMissionIdCount = 128;
    // Missions 1 to this one complete the game.
    static constexpr uint32_t kLastStoryMission = 79;
    static constexpr uint8_t kMaxLootFromMission = 99;
    static constexpr uint32_t kMinLootKind = 1;
    static constexpr uint32_t kMaxLootKind = 6;

    // The mission's AP cost after the reduction, in [1, 1000].
    static int32_t GetAPCost(const VNVMissionArgs& mission, int apReduction);
    static bool IsEnoughAP(const VNVMissionArgs& mission, VigilanteSaveData& save, int apReduction);
    // level / (level + difficulty) plus the style's bonus, in [0, 1].
    static float GetMissionSuccessRate(const VNVMissionArgs& mission, int style, VigilanteSaveData& save);
    // Plays the mission; the result code. The float is not used.
    static uint32_t ExecuteMission(const VNVMissionArgs& mission, int style, VigilanteSaveData& save, bool free,
                                   float unused, int apReduction);

    // Completion bits; ids outside 1 to 127 are never completed.
    static bool IsCompleted(const VigilanteSaveData& save, uint32_t id);
    static bool IsTracked(uint32_t id) { return id != 0 && id < kMissionIdCount; }
    // A loot kind of 1 to 6; anything else counts as none.
    static bool IsLootKind(uint32_t kind) { return kind >= kMinLootKind && kind <= kMaxLootKind; }

private:
    static void SetCompleted(VigilanteSaveData& save, uint32_t id);
    static bool IsGameComplete(const VigilanteSaveData& save);
};
