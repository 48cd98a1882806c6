// The vigilante mode's argument records from the level data: the control's
// record, its areas and its daily-bonus rows. Read in place and bounded by
// the enclosing record, so a short or hostile record reads as absent.
#pragma once

#include <cstdint>
#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "Gamelogic/VNVigilante/Control/VigilanteMission.h"

// The array of sub-records at an offset of a record; empty when the record
// does not hold it.
template <class T>
const GLArgBlockArray<T>* ArgRecords(const BaseArgs& record, uint32_t offset)
{
    static const GLArgBlockArray<T> kEmpty{0, 0};
    if (!record.Covers(offset, sizeof(GLArgBlockArray<T>)))
        return &kEmpty;
    return reinterpret_cast<const GLArgBlockArray<T>*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// Element i of a plain array of 32-bit values (stride 4), or fallback when
// it is beyond the count or outside the record.
template <class T>
T ArgWord(const BaseArgs& record, uint32_t offset, uint32_t i, T fallback)
{
    static_assert(sizeof(T) == sizeof(uint32_t));
    if (!record.Covers(offset, sizeof(GLArgBlockArray<T>)))
        return fallback;
    const auto* array = reinterpret_cast<const GLArgBlockArray<T>*>(reinterpret_cast<const uint8_t*>(&record) + offset);
    if (i >= array->muiCount)
        return fallback;
    const uint8_t* at = reinterpret_cast<const uint8_t*>(array) + array->muiOffset + size_t{i} * sizeof(T);
    if (!record.Contains(at, sizeof(T)))
        return fallback;
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// One row of the daily bonus.
struct VigilanteDailyBonusArgs : BaseArgs {
    static constexpr uint32_t kXPPerLevelOffset = 12;
    static constexpr uint32_t kLootAmountOffset = 16;
    static constexpr uint32_t kFreeMissionOffset = 20;

    int32_t GetXPPerLevel() const { return ReadField<int32_t>(kXPPerLevelOffset, 0); }
    int32_t GetLootAmount() const { return ReadField<int32_t>(kLootAmountOffset, 0); }
    bool IsFreeMission() const { return ReadField<int32_t>(kFreeMissionOffset, 0) != 0; }
};

// One area of the city.
struct VigilanteAreaArgs : BaseArgs {
    static constexpr uint32_t kGroup1Offset = 12;
    static constexpr uint32_t kGroup0Offset = 16;
    static constexpr uint32_t kNeededLevelOffset = 20;
    static constexpr uint32_t kGroup2Offset = 24;
    static constexpr uint32_t kLockedPictureOffset = 28;
    static constexpr uint32_t kPictureOffset = 32;
    static constexpr uint32_t kNameOffset = 36;
    static constexpr uint32_t kRewardPointsOffset = 40;
    static constexpr uint32_t kUpOffset = 44;
    static constexpr uint32_t kDownOffset = 48;
    static constexpr uint32_t kRightOffset = 52;
    static constexpr uint32_t kLeftOffset = 56;
    static constexpr uint32_t kGroupCount = 3;
    // A neighbour link to no area.
    static constexpr int32_t kNoNeighbour = 11;

    // Missions of group 0 (the story group), 1 or 2.
    const GLArgBlockArray<VNVMissionArgs>& GetGroup(uint32_t group) const
    {
        static constexpr uint32_t kOffsets[kGroupCount] = {kGroup0Offset, kGroup1Offset, kGroup2Offset};
        return *ArgRecords<VNVMissionArgs>(*this, kOffsets[group < kGroupCount ? group : 0]);
    }
    unsigned GetMissionCount(uint32_t group) const { return GetGroup(group).GetCount(*this); }
    const VNVMissionArgs* GetMission(uint32_t group, unsigned i) const { return GetGroup(group).Get(*this, i); }
    int32_t GetNeededLevel() const { return ReadField<int32_t>(kNeededLevelOffset, 0); }
    uint32_t GetName() const { return ReadField<uint32_t>(kNameOffset, 0); }
    int32_t GetRewardPoints() const { return ReadField<int32_t>(kRewardPointsOffset, 0); }
    int32_t GetNeighbour(uint32_t offset) const { return ReadField<int32_t>(offset, kNoNeighbour); }
};

// The control's record.
struct VigilanteControlArgs : BaseArgs {
    static constexpr uint32_t kAreasOffset = 12;
    static constexpr uint32_t kMinutesPerAPOffset = 16;
    static constexpr uint32_t kAPPerCoinOffset = 20;
    static constexpr uint32_t kXPPerStreetPassOffset = 28;
    static constexpr uint32_t kAPCurveOffset = 32;
    static constexpr uint32_t kXPCurveOffset = 44;
    static constexpr uint32_t kLootIconsOffset = 56;
    static constexpr uint32_t kDailyBonusOffset = 60;
    static constexpr uint32_t kXPBonusOffset = 64;
    static constexpr uint32_t kAPReductionOffset = 68;
    static constexpr uint32_t kSuitItemOffset = 72;
    static constexpr uint32_t kFirstUpdateActionsOffset = 76;
    static constexpr uint32_t kFrontEndActionsOffset = 80;
    static constexpr uint32_t kGameCompleteActionsOffset = 84;
    static constexpr uint32_t kSuccessActionsOffset = 88;
    static constexpr uint32_t kFailureActionsOffset = 92;
    // The screens show this many areas.
    static constexpr uint32_t kShownAreas = 11;

    unsigned GetAreaCount() const
    {
        const unsigned count = ArgRecords<VigilanteAreaArgs>(*this, kAreasOffset)->GetCount(*this);
        return count < kShownAreas ? count : kShownAreas;
    }
    const VigilanteAreaArgs* GetArea(unsigned i) const
    {
        return i < GetAreaCount() ? ArgRecords<VigilanteAreaArgs>(*this, kAreasOffset)->Get(*this, i) : nullptr;
    }
    int32_t GetMinutesPerAP() const { return ReadField<int32_t>(kMinutesPerAPOffset, 0); }
    int32_t GetAPPerCoin() const { return ReadField<int32_t>(kAPPerCoinOffset, 0); }
    int32_t GetXPPerStreetPass() const { return ReadField<int32_t>(kXPPerStreetPassOffset, 0); }
    const GLCurveArgs* GetCurve(uint32_t offset) const
    {
        return Covers(offset, sizeof(GLCurveArgs))
                   ? reinterpret_cast<const GLCurveArgs*>(reinterpret_cast<const uint8_t*>(this) + offset)
                   : nullptr;
    }
    // Row i of the daily bonus, or null beyond the rows.
    const VigilanteDailyBonusArgs* GetDailyBonus(unsigned i) const
    {
        return ArgRecords<VigilanteDailyBonusArgs>(*this, kDailyBonusOffset)->Get(*this, i);
    }
    uint32_t GetSuitItem() const { return ReadField<uint32_t>(kSuitItemOffset, 0); }
    const GLArgBlockArray<GLActionArgs>& GetActions(uint32_t offset) const
    {
        return *ArgRecords<GLActionArgs>(*this, offset);
    }
};
