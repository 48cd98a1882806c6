#include "SampleBossArenaCatBurglar.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDeath.h"
#include "Gamelogic/BaseEnemies/Helper/HealthHelper.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Sample/SampleBossArenaCatBurglarLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaSaurian.h"
#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace catburglar;

// The action that sets a bar relay going (it takes any).
constexpr const char* kRelayCueAction = "CatBurglarRelayCue";
constexpr const char* kActionType = "GLActionArgs";

// The boss bar's relays: it appears once the arena is set up, is lowered
// as each later phase starts and emptied at the CatBurglar's death.
std::vector<GameObjRecord> BarRelays(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const char* bar = hud::kBossBarName;
    return {
        RelayObject(crc, kBarShowName, SampleRelay::kCueStart, bar, Bar::kMsgAppear, {}, {}),
        RelayObject(crc, kBarSecondName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAtSecond), {}),
        RelayObject(crc, kBarLastName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAtLast), {}),
        RelayObject(crc, kBarDefeatedName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(0.0f), {})};
}

// A health threshold of its argument record: the percentage its health
// falls past, and the actions then fired (a phase action at the CatBurglar
// and the cue of the bar's relay of that phase).
Bytes Threshold(NameCrcFn crc, float percentage, uint32_t phaseAction, const char* barRelay)
{
    samplelinked::LinkedArgs entry(crc("CatBurglarHealthThresholdArgs"));
    static_assert(HealthHelper::kEntryActionsOffset == ArgsRecordWriter::kHeaderSize &&
                  HealthHelper::kEntryPercentageOffset == HealthHelper::kEntryActionsOffset + sizeof(uint32_t));
    entry.Actions(crc(kActionType),
                  {{crc(kCatBurglarName), phaseAction, {}}, {crc(barRelay), crc(kRelayCueAction), {}}});
    entry.F32(percentage);
    return entry.Build();
}

// Its argument record: the creature bosses' one, with the actions fired at
// its death (the bar's emptying) and its two health thresholds.
Bytes CatBurglarArgs(NameCrcFn crc)
{
    const char* type = "CatBurglarArgs";
    const Bytes base = CreatureBossArgs(crc, type);
    samplelinked::LinkedArgs record(crc(type));
    for (uint32_t at = ArgsRecordWriter::kHeaderSize; at + sizeof(uint32_t) <= base.size(); at += sizeof(uint32_t)) {
        if (at == EnemyDeath::kArgDeathActions)
            record.Actions(crc(kActionType), {{crc(kBarDefeatedName), crc(kRelayCueAction), {}}});
        else if (at == HealthHelper::kThresholdsOffsetB)
            record.Records({Threshold(crc, kPhaseSecondAtPercent, kActionPhaseSecond, kBarSecondName),
                            Threshold(crc, kPhaseLastAtPercent, kActionPhaseLast, kBarLastName)});
        else
            record.U32(uint32_t(base[at]) | uint32_t(base[at + 1]) << 8 | uint32_t(base[at + 2]) << 16 |
                       uint32_t(base[at + 3]) << 24);
    }
    return record.Build();
}

} // namespace

Bytes BossArenaCatBurglarPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the CatBurglar's arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kCatBurglarModel), kCatBurglarColour, kCatBurglarTrim, SHAPE_BOX, kCatBurglarSize});
    GameObjRecord boss = CreatureBoss(
        crc, {kCatBurglarName, "CatBurglar", kCatBurglarModel, kCatBurglarStartX, kCatBurglarStartZ}, skeleton);
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CatBurglarArgs(crc));
    // The boss bar of the hero's game HUD, over the fight.
    course.hud = true;
    course.gameHud = true;
    for (const GameObjRecord& relay : BarRelays(crc))
        course.objectsAfterHero.push_back(relay);
    course.logicClasses.push_back("CatBurglar");
    course.logicClasses.push_back(machinery::kRelayClass);
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
