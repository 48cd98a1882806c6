/*
 * Assembles the package for a boss fight in the shared creature pit. A course record is filled
 * step by step with models, traps, the trap list, a trigger zone and bar relays, then handed with
 * the boss object to the pit's packager. The pieces find each other by name hash, so a name must
 * be hashed from the same constant where an object is made and where it is referred to.
 */
#include "SampleBossArenaTusker.h"

#include <bit>
#include <cstdint>
#include <iterator>
#include <vector>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleBossArenaTuskerLayout.h"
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
using namespace tusker;

// A trap list element: zero words up to the trap's name.
constexpr uint32_t kTrapElementSize = kTrapElementName + sizeof(uint32_t);

// The trap list: block 0 of its resource, the array of its elements at the
// tusker's offset.
ResourceRecord TrapList(NameCrcFn crc)
{
    ArgsRecordWriter record(crc("TuskerTrapListArgs"));
    // Pads up to the array field; the patch below relies on this loop stopping exactly at
    // kTrapListArray, so that offset must fall on a word the writer reaches.
    while (record.Pos() < kTrapListArray)
        record.U32(0);
    record.U16(0).U16(uint16_t(std::size(kTrapNames)));
    // The offset counts from the field itself: the elements start right after its two 16-bit
    // halves, so the value stored is 4.
    record.PatchU16(kTrapListArray, uint16_t(record.Pos() - kTrapListArray));
    for (const char* trap : kTrapNames) {
        const uint32_t start = record.Pos();
        record.U32(kTrapElementSize).U32(crc("TuskerTrapArgs")).U32(1);
        // The name's offset is measured from the element's start, its three header words included,
        // which makes the element end at kTrapElementSize.
        while (record.Pos() - start < kTrapElementName)
            record.U32(0);
        record.U32(crc(trap));
    }
    return TuningBlock(crc(kTrapListName), kTrapListName, record.Build());
}

// The traps: slabs on the tusker's skeleton, inactive (hidden) until
// sprung.
std::vector<GameObjRecord> Traps(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    constexpr uint32_t kInactive = 0;
    std::vector<GameObjRecord> traps;
    // Names and x positions are read by the same index, so kTrapX needs an entry for each name.
    for (size_t i = 0; i < std::size(kTrapNames); ++i) {
        GameObjRecord trap = PlacedObject(crc(kTrapNames[i]), kTrapNames[i], kNoNameHash, kTrapX[i], kFloorY, kTrapZ);
        trap.type = kGameObj3d;
        trap.flags = kInactive;
        Obj3dRecord model;
        model.hierarchyCrc = skeleton.skeleton;
        model.geometryCrc = crc(kTrapModel);
        trap.typeRecord = Obj3dTypeRecord(model);
        trap.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeGeometry).U32(crc(kTrapModel));
        traps.push_back(trap);
    }
    return traps;
}

// The boss bar's relays: shown as the package is set up, lowered at the
// first hit, emptied at its death.
std::vector<GameObjRecord> BarRelays(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    // The message carries the float's bits as one word: 0.0f becomes 0x00000000, 1.0f would be
    // 0x3F800000.
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const char* bar = hud::kBossBarName;
    constexpr float kBeaten = 0.0f;
    return {
        RelayObject(crc, kBarShowName, SampleRelay::kCueStart, bar, Bar::kMsgAppear, {}, {}),
        RelayObject(crc, kBarHitName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAfterFirstHit), {}),
        RelayObject(crc, kBarBeatenName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBeaten), {})};
}

} // namespace

Bytes BossArenaTuskerPackage(NameCrcFn crc, ColourContextFn colour)
{
    using namespace saurian;
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the tusker's arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kTuskerModel), kTuskerColour, kTuskerTrim, SHAPE_BOX, kTuskerSize});
    // Supplies the geometry that each trap's model and reference name by hash.
    course.suits.push_back({crc(kTrapModel), kTrapColour, kTrapColour, SHAPE_BOX, kTrapSize});
    for (const GameObjRecord& trap : Traps(crc, skeleton))
        course.objectsBeforeHero.push_back(trap);
    course.blocks.push_back(TrapList(crc));
    const machinery::Area zone = {kPitMinX, kPitMaxX, kTrapZoneMinZ, kTrapZoneMaxZ, kTrapZoneHeight};
    // The zone passes the first trap's name with its action; the other traps are reachable through
    // the list only.
    course.objectsAfterHero.push_back(
        ZoneTrigger(crc, kTrapZoneName, zone, kTuskerName, kActionSpringTrap, crc(kTrapNames[0])));
    course.hud = true;
    course.gameHud = true;
    for (const GameObjRecord& relay : BarRelays(crc))
        course.objectsAfterHero.push_back(relay);
    for (const char* logicClass : {"Tusker", course6::kZoneTriggerClass, machinery::kRelayClass})
        course.logicClasses.push_back(logicClass);
    GameObjRecord boss =
        CreatureBoss(crc, {kTuskerName, "Tusker", kTuskerModel, kTuskerStartX, kTuskerStartZ}, skeleton);
    // The list reaches the boss as the hash of its resource name, matching the block added above.
    // The beaten relay goes before the hit relay.
    const CreatureBossExtras extras = {{{kMiniBossArgTrapParams, crc(kTrapListName)}}, {kBarBeatenName}, {kBarHitName}};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CreatureBossArgs(crc, "TuskerArgs", extras));
    // Packs the course as it stands, so additions must come before this call.
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
