#include "SampleBossArenaStingtail.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleBossArenaStingtailLayout.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaSaurian.h"
#include "SampleBossArenaSkink.h"
#include "SampleHeroCameras.h"
#include "SampleHeroCourse6.h"
#include "SampleHeroCourse6Rush.h"
#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace stingtail;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
// The web rush's hit on it takes 10 points; its area blast reaches 3 m
// and takes 10.
constexpr uint32_t kWebRushDamage = 10;
constexpr float kBlastRadius = 3.0f;
constexpr uint32_t kBlastDamage = 10;
// The hiding zone's block holds the zone's name and no anchor.
constexpr uint32_t kZoneBlockAnchor = kZoneBlockName + sizeof(uint32_t);

// A relative field: the distance from the field to the writer's place.
void PointHere(ArgsRecordWriter& record, uint32_t field)
{
    record.PatchU16(field, uint16_t(record.Pos() - field));
}

// The block: the hiding re-check time, a web-shot target, the web rush's
// object and damage, the melee and hiding times, the two thresholds and
// the area blast; the two hit records follow the fields.
Bytes StingtailBlock(NameCrcFn crc)
{
    const uint32_t hitType = crc("StingtailHitDamageArgs");
    ArgsRecordWriter record(crc("StingtailParamsArgs"));
    while (record.Pos() < kParamsHidingRecheckTime)
        record.U32(0);
    record.F32(kHidingRecheckTime).U32(0).U32(crc(kWebRushObjectName));
    record.U16(0).U16(0);
    record.F32(kMeleeTime).F32(kHidingTime).F32(kSecondThreshold).F32(kFirstThreshold);
    record.U16(0).U16(0);
    PointHere(record, kParamsWebRushDamage);
    AppendHitDamage(record, hitType, 0.0f, kWebRushDamage);
    PointHere(record, kParamsBlast);
    AppendHitDamage(record, hitType, kBlastRadius, kBlastDamage);
    return record.Build();
}

// The resource that names the hiding zone (also its combat zone, with no
// anchor).
ResourceRecord HidingZoneBlock(NameCrcFn crc)
{
    ArgsRecordWriter record(crc("StingtailZoneArgs"));
    while (record.Pos() < kZoneBlockName)
        record.U32(0);
    record.U32(crc(kHidingZoneName));
    while (record.Pos() <= kZoneBlockAnchor)
        record.U32(kNoName);
    return TuningBlock(crc(kHidingZoneBlock), kHidingZoneBlock, record.Build());
}

// An action list at its field, laid at the record's end: one action of the
// type given at the stingtail.
void StingtailAction(NameCrcFn crc, ArgsRecordWriter& record, uint32_t field, uint32_t type)
{
    record.PatchU16(field, uint16_t(record.Pos() - field));
    record.PatchU16(field + sizeof(uint16_t), 1);
    record.Raw(samplelinked::ActionListBytes(crc("GLActionArgs"), {{crc(kStingtailName), type, {}}}));
}

// The web rush's record: it lands short of its place and, with nothing to
// play, hands the hero straight back to his ground move; its start takes
// the stingtail's tree off, its end hurts it.
Bytes WebRushArgs(NameCrcFn crc)
{
    using W = WebRushScripted;
    constexpr uint32_t kEnd = W::kArgAnswerPosition + sizeof(uint32_t);
    constexpr uint32_t kNextGroundMove = 6;
    constexpr float kBlendTime = 0.2f;
    ArgsRecordWriter record(crc("StingtailWebRushArgs"));
    while (record.Pos() < kEnd) {
        const uint32_t at = record.Pos();
        if (at == W::kArgLandDistance)
            record.F32(kWebRushLandDistance);
        else if (at == W::kArgNextModule)
            record.U32(kNextGroundMove);
        else if (at == W::kArgBlendTime)
            record.F32(kBlendTime);
        else
            record.U32(0);
    }
    StingtailAction(crc, record, W::kArgOnStartActions, kActionWebRushStart);
    StingtailAction(crc, record, W::kArgOnEndActions, kActionWebRushEnd);
    return record.Build();
}

// The web rush's target: the object the stingtail's block names, which the
// stingtail registers with the rush's manager.
GameObjRecord WebRushObject(NameCrcFn crc)
{
    GameObjRecord target = PlacedObject(crc(kWebRushObjectName), kWebRushObjectName, kNoNameHash, kWebRushObjectAt[0],
                                        kWebRushObjectAt[1], kWebRushObjectAt[2]);
    target.logic = GameObjLogic{crc("WebRushScripted")};
    target.logic->paramBlock = ParamBlockChunk(target.nameCrc, WebRushArgs(crc));
    Bytes ghost = PerchGhostArgs();
    std::memcpy(ghost.data() + WebRushGhostParams::kPriority, &kWebRushGhostPriority, sizeof(kWebRushGhostPriority));
    target.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("StingtailWebRushGhost"), ghost)});
    return target;
}

// The boss bar's relays: shown as the package is set up, lowered at the
// first hit, emptied at its death.
std::vector<GameObjRecord> BarRelays(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const char* bar = hud::kBossBarName;
    constexpr float kBeaten = 0.0f;
    return {
        RelayObject(crc, kBarShowName, SampleRelay::kCueStart, bar, Bar::kMsgAppear, {}, {}),
        RelayObject(crc, kBarHitName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAfterFirstHit), {}),
        RelayObject(crc, kBarBeatenName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBeaten), {})};
}

} // namespace

Bytes BossArenaStingtailPackage(NameCrcFn crc, ColourContextFn colour)
{
    using namespace saurian;
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the stingtail's arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kStingtailModel), kStingtailColour, kStingtailTrim, SHAPE_BOX, kStingtailSize});
    // The web rush: its cameras, target and managers, its moves outdoors.
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    course.objectsAfterHero.push_back(WebRushObject(crc));
    for (const GameObjRecord& manager : WebRushManagers(crc))
        course.objectsAfterHero.push_back(manager);
    AddHeroCourse6Rush(crc, course);
    course.playerContext = course4::kOutdoorContext;
    const machinery::Area hiding = {kPitMinX, kPitMaxX, kHidingZoneMinZ, kHidingZoneMaxZ, kHidingZoneHeight};
    course.objectsBeforeHero.push_back(ZoneTrigger(crc, kHidingZoneName, hiding, kStingtailName, kActionNothing));
    course.blocks.push_back(HidingZoneBlock(crc));
    course.hud = true;
    course.gameHud = true;
    for (const GameObjRecord& relay : BarRelays(crc))
        course.objectsAfterHero.push_back(relay);
    for (const char* logicClass :
         {"Stingtail", "WebRushScripted", course6::kZoneTriggerClass, machinery::kRelayClass,
          course6::kRushManagerClass, course6::kContextualManagerClass, cameras::kWebRushClass})
        course.logicClasses.push_back(logicClass);
    GameObjRecord boss =
        CreatureBoss(crc, {kStingtailName, "Stingtail", kStingtailModel, kStingtailStartX, kStingtailStartZ}, skeleton);
    const CreatureBossExtras extras = {
        {{fight::kThugArgCombatZone, crc(kHidingZoneBlock)}}, {kBarBeatenName}, {kBarHitName}};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CreatureBossArgs(crc, "StingtailArgs", extras));
    boss.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("StingtailParams"), StingtailBlock(crc))});
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
