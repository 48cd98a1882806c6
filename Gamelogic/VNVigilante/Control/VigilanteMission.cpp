/*
 * Resolves one vigilante mission against the player's save block. ExecuteMission spends the
 * style's loot and the action points, makes one random draw, compares it with the rate from
 * GetMissionSuccessRate and, on success, records the completion and may grant loot. The screens
 * use the same cost and rate functions, so the numbers shown and the numbers applied come from one
 * formula. Lasting changes go into the VigilanteSaveData passed in.
 */
#include "Gamelogic/VNVigilante/Control/VigilanteMission.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"

#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace {

constexpr uint32_t kBitsPerByte = 8;
// A 15-bit draw divided by this is r in [0, 1].
constexpr float kDrawDivisor = 32767.0f;

} // namespace

unsigned VNVMissionArgs::GetStyleCount() const
{
    // The cast below is reached only when Covers accepts the block's offset and size; otherwise
    // the mission counts as having no styles.
    if (!Covers(kStylesOffset, sizeof(GLArgBlockArray<VNVMissionChoiceArgs>)))
        return 0;
    const auto* styles = reinterpret_cast<const GLArgBlockArray<VNVMissionChoiceArgs>*>(
        reinterpret_cast<const uint8_t*>(this) + kStylesOffset);
    return styles->GetCount(*this);
}

const VNVMissionChoiceArgs* VNVMissionArgs::GetStyle(unsigned i) const
{
    if (i >= GetStyleCount())
        return nullptr;
    const auto* styles = reinterpret_cast<const GLArgBlockArray<VNVMissionChoiceArgs>*>(
        reinterpret_cast<const uint8_t*>(this) + kStylesOffset);
    return styles->Get(i);
}

int32_t VigilanteMission::GetAPCost(const VNVMissionArgs& mission, int apReduction)
{
    // Widened to 64 bits so that the subtraction can't overflow before the clamp. A cost of 3 with
    // a reduction of 5 gives -2, which is charged as 1.
    const int64_t cost = int64_t{mission.GetAPCost()} - apReduction;
    return static_cast<int32_t>(std::clamp<int64_t>(cost, kMinAPCost, kMaxAPCost));
}

bool VigilanteMission::IsEnoughAP(const VNVMissionArgs& mission, VigilanteSaveData& save, int apReduction)
{
    return GetAPCost(mission, apReduction) <= int32_t{save.muiActionPoints};
}

float VigilanteMission::GetMissionSuccessRate(const VNVMissionArgs& mission, int style, VigilanteSaveData& save)
{
    const float level = static_cast<float>(save.muiLevel);
    const float total = level + static_cast<float>(mission.GetDifficulty());
    // A level and difficulty that cancel out give no base chance rather than a division by zero.
    float rate = total != 0.0f ? level / total : 0.0f;
    // A negative or out-of-range style leaves the base rate without a bonus.
    if (const VNVMissionChoiceArgs* choice = style >= 0 ? mission.GetStyle(static_cast<unsigned>(style)) : nullptr) {
        if (choice->GetSuccessBonus() != 0.0f)
            rate += choice->GetSuccessBonus();
    }
    // The clamp also covers a negative difficulty: level 5 with difficulty -2 gives 5/3, which
    // becomes 1.
    return std::clamp(rate, 0.0f, 1.0f);
}

bool VigilanteMission::IsCompleted(const VigilanteSaveData& save, uint32_t id)
{
    // IsTracked runs first because it bounds the byte index. Id 10 is byte 1, bit 2.
    return IsTracked(id) && (save.maMissions[id / kBitsPerByte] & (1u << (id % kBitsPerByte))) != 0;
}

void VigilanteMission::SetCompleted(VigilanteSaveData& save, uint32_t id)
{
    BU_ASSERT(IsTracked(id), "only tracked missions have a completion bit");
    save.maMissions[id / kBitsPerByte] |= static_cast<uint8_t>(1u << (id % kBitsPerByte));
}

bool VigilanteMission::IsGameComplete(const VigilanteSaveData& save)
{
    for (uint32_t id = 1; id <= kLastStoryMission; ++id) {
        if (!IsCompleted(save, id))
            return false;
    }
    return true;
}

uint32_t VigilanteMission::ExecuteMission(const VNVMissionArgs& mission, int style, VigilanteSaveData& save, bool free,
                                          float, int apReduction)
{
    const VNVMissionChoiceArgs* choice = style >= 0 ? mission.GetStyle(static_cast<unsigned>(style)) : nullptr;
    const uint32_t neededKind = choice != nullptr ? choice->GetNeededKind() : 0;
    const uint32_t neededCount = choice != nullptr ? choice->GetNeededCount() : 0;
    // Checked before any action points are spent, so a missing-loot result leaves the save
    // unchanged.
    if (IsLootKind(neededKind)) {
        uint8_t& held = save.muiLoot[neededKind - kMinLootKind];
        if (neededCount > held)
            return RESULT_MISSING_LOOT;
        held = static_cast<uint8_t>(held - neededCount);
    }
    if (!free) {
        const int32_t cost = GetAPCost(mission, apReduction);
        // A cost at or above the balance leaves 0 instead of wrapping the 16-bit counter: 3 points
        // minus 5 gives 0.
        save.muiActionPoints =
            int32_t{save.muiActionPoints} > cost ? static_cast<uint16_t>(save.muiActionPoints - cost) : 0;
    }

    const float rate = GetMissionSuccessRate(mission, style, save);
    const float r = static_cast<float>(MathUtil::smRandGen.Rand()) / kDrawDivisor;
    if (rate < r)
        return RESULT_FAILURE;

    bool first = false;
    bool gameComplete = false;
    const uint32_t id = mission.GetId();
    if (IsTracked(id) && !IsCompleted(save, id)) {
        SetCompleted(save, id);
        first = true;
        // Must follow SetCompleted, so that the mission just won counts too.
        gameComplete = IsGameComplete(save);
    }
    const uint32_t plain = gameComplete ? RESULT_GAME_COMPLETE : first ? RESULT_FIRST_COMPLETION : RESULT_SUCCESS;
    const uint32_t rewardKind = mission.GetLootKind();
    if (!IsLootKind(rewardKind))
        return plain;

    float chance = mission.GetLootChance();
    if (choice != nullptr && choice->GetLootBonus() != 0.0f)
        chance += choice->GetLootBonus();
    // The draw that decided success also decides loot. With rate 0.6 and chance 0.25, r = 0.2 wins
    // both and r = 0.4 wins the mission only.
    if (!(chance > r))
        return plain;
    uint8_t& count = save.muiLoot[rewardKind - kMinLootKind];
    if (count < kMaxLootFromMission)
        ++count;
    return gameComplete ? RESULT_GAME_COMPLETE_LOOT : first ? RESULT_LOOT_FIRST_COMPLETION : RESULT_LOOT;
}
