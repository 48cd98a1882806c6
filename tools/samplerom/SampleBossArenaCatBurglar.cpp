#include "SampleBossArenaCatBurglar.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Sample/SampleBossArenaCatBurglarLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaSaurian.h"
#include "SampleHeroMachinery.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace catburglar;

// The action that sets a bar relay going (it takes any).
constexpr const char* kRelayCueAction = "CatBurglarRelayCue";

machinery::Area SideZone(float fromX, float toX)
{
    return {fromX, toX, kPhaseZoneMinZ, kPhaseZoneMaxZ, kPhaseZoneHeight};
}

// The boss bar's relays: it appears once the arena is set up and is
// lowered as each later phase starts.
std::vector<GameObjRecord> BarRelays(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const char* bar = hud::kBossBarName;
    return {
        RelayObject(crc, kBarShowName, SampleRelay::kCueStart, bar, Bar::kMsgAppear, {}, {}),
        RelayObject(crc, kBarSecondName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAtSecond), {}),
        RelayObject(crc, kBarLastName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAtLast), {})};
}

// The zones along the pit's east and west sides: each starts a phase of the
// CatBurglar and, beside it, cues the bar's relay of that phase.
std::vector<GameObjRecord> PhaseZones(NameCrcFn crc)
{
    const machinery::Area east = SideZone(kPhaseZoneInnerX, kPhaseZoneOuterX);
    const machinery::Area west = SideZone(-kPhaseZoneOuterX, -kPhaseZoneInnerX);
    return {ZoneTrigger(crc, kPhaseSecondZoneName, east, kCatBurglarName, kActionPhaseSecond),
            ZoneTrigger(crc, kBarSecondZoneName, east, kBarSecondName, crc(kRelayCueAction)),
            ZoneTrigger(crc, kPhaseLastZoneName, west, kCatBurglarName, kActionPhaseLast),
            ZoneTrigger(crc, kBarLastZoneName, west, kBarLastName, crc(kRelayCueAction))};
}

} // namespace

Bytes BossArenaCatBurglarPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the CatBurglar's arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kCatBurglarModel), kCatBurglarColour, kCatBurglarTrim, SHAPE_BOX, kCatBurglarSize});
    GameObjRecord boss = CreatureBoss(
        crc, {kCatBurglarName, "CatBurglar", kCatBurglarModel, kCatBurglarStartX, kCatBurglarStartZ}, skeleton);
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CreatureBossArgs(crc, "CatBurglarArgs"));
    // The boss bar of the hero's game HUD, over the fight.
    course.hud = true;
    course.gameHud = true;
    for (const GameObjRecord& relay : BarRelays(crc))
        course.objectsAfterHero.push_back(relay);
    for (const GameObjRecord& zone : PhaseZones(crc))
        course.objectsAfterHero.push_back(zone);
    for (const char* logicClass : {"CatBurglar", course6::kZoneTriggerClass, machinery::kRelayClass})
        course.logicClasses.push_back(logicClass);
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
