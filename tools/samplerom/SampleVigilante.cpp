/*
 * Packs the vigilante control's settings from the inside out: styles become records inside their
 * mission, the mission goes inside its area, and the areas go inside the control's arguments. The
 * calls pass values without field names, so their order has to match the layout headers. Text and
 * picture references are CRCs of names joined from a base and a suffix.
 */
#include "SampleVigilante.h"

#include <string>
#include <vector>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Sample/SampleVigilanteLayout.h"
#include "Gamelogic/VNVigilante/Control/VigilanteControlArgs.h"
#include "SampleLinkedArgs.h"

namespace samplevigilante {

namespace {

using romwriter::Bytes;
using samplelinked::LinkedArgs;
using namespace samplegame::vigilante;

constexpr uint32_t kNoLoot = 0;
constexpr uint32_t kUnused = 0;
constexpr uint32_t kNoIcon = 0xFFFFFFFFu;
constexpr uint32_t kNoSuit = 0;
constexpr float kNoBonus = 0.0f;
constexpr float kNoLootChance = 0.0f;
// The level range the curves cover, flat over it.
constexpr float kFirstLevel = 1.0f, kLastLevel = 255.0f;
// The skill tracks' tiers: XP bonus percentages and AP cost reductions.
const std::vector<uint32_t> kXPBonusTiers = {10, 20, 30};
const std::vector<uint32_t> kAPReductionTiers = {1, 2, 3};
constexpr uint32_t kActionListCount = 5;

uint32_t Crc(NameCrcFn crc, const char* name, const char* part)
{
    // A mission named "Dock" with the part "Title" gives the CRC of "DockTitle"; the joined string
    // lives only until the call returns.
    return crc((std::string(name) + part).c_str());
}

Bytes StyleArgs(NameCrcFn crc, const Style& style)
{
    LinkedArgs args(crc("VNVMissionChoiceArgs"));
    args.U32(crc(style.name)).U32(kNoLoot).U32(0).U32(kUnused).F32(kNoBonus).U32(uint32_t(style.xp)).F32(kNoBonus);
    return args.Build();
}

Bytes MissionArgs(NameCrcFn crc, const Mission& mission)
{
    std::vector<Bytes> styles;
    for (const Style& style : mission.styles)
        styles.push_back(StyleArgs(crc, style));
    LinkedArgs args(crc("VNVMissionArgs"));
    args.U32(Crc(crc, mission.name, "Title")).U32(Crc(crc, mission.name, "About")).U32(Crc(crc, mission.name, "Lost"));
    args.U32(uint32_t(mission.difficulty)).U32(uint32_t(mission.apCost)).U32(kUnused).U32(kNoLoot);
    args.U32(uint32_t(mission.xp)).Records(styles).F32(kNoLootChance).U32(mission.id);
    args.U32(Crc(crc, mission.name, "Won"));
    return args.Build();
}

// An area: its one mission in its group, the other groups empty, and its
// neighbours left and right.
Bytes AreaArgs(NameCrcFn crc, const Area& area)
{
    // Yields the mission for the area's own group and an empty list for the others, so an area in
    // kStoryGroup writes nothing, one mission, then nothing.
    const auto group = [&](uint32_t g) {
        return area.group == g ? std::vector<Bytes>{MissionArgs(crc, area.mission)} : std::vector<Bytes>{};
    };
    LinkedArgs args(crc("VigilanteAreaArgs"));
    args.Records(group(kPatrolGroup)).Records(group(kStoryGroup)).U32(uint32_t(area.neededLevel));
    // The heroic list comes after the needed level, apart from the other two groups; moving it up
    // beside them would change the layout.
    args.Records(group(kHeroicGroup));
    args.U32(Crc(crc, area.name, "Locked")).U32(Crc(crc, area.name, "Picture")).U32(Crc(crc, area.name, "Name"));
    args.U32(uint32_t(area.rewardPoints)).U32(uint32_t(kNoNeighbour)).U32(uint32_t(kNoNeighbour));
    args.U32(uint32_t(area.right)).U32(uint32_t(area.left));
    // The left neighbour is the last word written, so the position must be just past it; a field
    // added or dropped above gives empty bytes instead of a shifted record.
    return args.Pos() == VigilanteAreaArgs::kLeftOffset + sizeof(uint32_t) ? args.Build() : Bytes{};
}

} // namespace

Bytes ControlArgs(NameCrcFn crc)
{
    std::vector<Bytes> areas;
    for (const Area& area : kAreas)
        areas.push_back(AreaArgs(crc, area));
    const uint32_t element = crc("GLActionArgs");
    LinkedArgs args(crc("VigilanteControlArgs"));
    args.Records(areas).U32(uint32_t(kMinutesPerAP)).U32(uint32_t(kAPPerCoin)).U32(kUnused);
    args.U32(uint32_t(kXPPerStreetPass));
    // Both points of a curve hold the same value, so level 1 and level 255 give the same AP
    // maximum and the same XP needed.
    args.Curve({{kFirstLevel, kAPMax}, {kLastLevel, kAPMax}})
        .Curve({{kFirstLevel, kXPNeeded}, {kLastLevel, kXPNeeded}});
    args.Words(std::vector<uint32_t>(VigilanteSaveData::kLootKindCount, kNoIcon)).Records({});
    args.Words(kXPBonusTiers).Words(kAPReductionTiers).U32(kNoSuit);
    for (uint32_t list = 0; list < kActionListCount; ++list)
        args.Actions(element, {});
    // The last of the five empty action lists has to end one word past the failure actions'
    // offset, so kActionListCount must change together with the layout.
    return args.Pos() == VigilanteControlArgs::kFailureActionsOffset + sizeof(uint32_t) ? args.Build() : Bytes{};
}

} // namespace samplevigilante
