/*
 * Subtracts a hit's damage from an enemy's health and sends the actions of the thresholds that the
 * drop passed. DecreaseHealth stores the clamped health first, then turns the old and new values
 * into percentages of the maximum and hands both to FireCrossed, once for each of the two
 * threshold blocks. Both blocks must be set for either to fire.
 */
#include "Gamelogic/BaseEnemies/Helper/HealthHelper.h"

#include <algorithm>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

bool HealthHelper::DecreaseHealth(const HitData& hit)
{
    if (muiCurrent == 0)
        return false;
    const uint32_t before = muiCurrent;
    // Signed 64-bit arithmetic keeps an oversized hit from wrapping: 30 points less 50 damage
    // gives -20, which is raised to 0.
    const int64_t remaining = std::max<int64_t>(int64_t{before} - hit.damage, 0);
    muiCurrent = static_cast<uint32_t>(remaining);

    // A maximum of 0 from bad data has no percentages to cross.
    if (mpThresholdsA != nullptr && mpThresholdsB != nullptr && muiMaximum != 0) {
        // Scaled before dividing, so that a health landing exactly on an
        // entry's percentage gives that percentage, not a rounding above it.
        const float beforePercent = Percentage(before);
        const float afterPercent = Percentage(muiCurrent);
        FireCrossed(*mpThresholdsA, kThresholdsOffsetA, beforePercent, afterPercent);
        FireCrossed(*mpThresholdsB, kThresholdsOffsetB, beforePercent, afterPercent);
    }
    return muiCurrent != 0;
}

float HealthHelper::Percentage(uint32_t health) const
{
    return static_cast<float>(static_cast<double>(health) * kfPercent / muiMaximum);
}

void HealthHelper::FireCrossed(const BaseArgs& block, uint32_t offset, float before, float after)
{
    if (!block.Covers(offset, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* entries =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(&block) + offset);
    const unsigned count = entries->GetCount(block);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = entries->Get(i);
        if (!entry->Covers(kEntryPercentageOffset, sizeof(float)))
            continue;
        const float percentage = entry->ReadField<float>(kEntryPercentageOffset, 0.0f);
        // The range includes the new percentage and excludes the old one. A drop from 60 to 50
        // percent fires an entry at 50 but not one at 60, and the next hit, starting at 50, does
        // not fire the 50 entry again.
        if (percentage < after || percentage >= before)
            continue;
        const auto* actions = reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(
            reinterpret_cast<const uint8_t*>(entry) + kEntryActionsOffset);
        TriggerUtil::SendActions(block, *actions, nullptr, TriggerDebugInfo{});
    }
}
