#include "SampleBossArenaHunter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseNPC/Manager/HunterControlData.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterData.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/HunterInfo.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Sample/SampleBossArenaHunterLayout.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaDestroyer.h"
#include "SampleBossArenaExo.h"
#include "SampleHeroCameras.h"
#include "SampleHeroCourse6.h"
#include "SampleHeroCourse6Rush.h"
#include "SampleHeroMachinery.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/StreetWaypointWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace hunterarena;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kFloorColour = 0x4C4E52FFu;    // 0xRRGGBBAA
constexpr uint32_t kBuildingColour = 0x8C7C6AFFu; // 0xRRGGBBAA
constexpr const char* kHunterClass = "Hunter";
constexpr const char* kControlClass = "HunterControl";
constexpr const char* kStreetControlClass = "RadIvaHunterControl";
constexpr const char* kWaypointManagerClass = "WaypointManager";
constexpr const char* kHealthManagerClass = "HealthManager";
constexpr const char* kHunterTreeName = "HunterArenaTree";
constexpr const char* kActionArgsType = "GLActionArgs";
// The hero's cameras rest level (degrees down): the hunter hovers high in
// front of him, and the cameras' usual look down at his feet leaves it and
// its web-rush points above the view. For the same reason his ground
// camera ends a landing level too (degrees, negative looking down): it
// keeps that pitch after the landing, and the hunter's next point must be
// in view.
constexpr float kCameraRestPitch = 0.0f;
constexpr float kCameraLandingPitch = 0.0f;
// The rush to a web-rush point ends in the air at the hunter: the hero
// strikes it and falls back to the street.
constexpr uint32_t kInTheAirLandType = 5;
// A web-rush point's ghost block goes by the point's name and this.
constexpr const char* kGhostSuffix = "Ghost";
// An object's flags: none, so it starts inactive.
constexpr uint32_t kInactive = 0;
// The position row of an object's matrix.
constexpr size_t kMatrixX = 12;
constexpr size_t kMatrixY = 13;
constexpr size_t kMatrixZ = 14;

// The hunter's animations, every one a cue on the same slow sway.
constexpr const char* kBaseAnim = "HunterArenaBaseAnim";
constexpr const char* kFlyAnim = "HunterArenaFlyAnim";
constexpr const char* kRoadAnim = "HunterArenaRoadAnim";
constexpr const char* kWallAnim = "HunterArenaWallAnim";
constexpr const char* kHoverAnim = "HunterArenaHoverAnim";
constexpr const char* kSwayClip = "HunterArenaSwayAnim";
constexpr uint8_t kSwaySegment = 15;
constexpr float kSwayLean = 0.2f;

// The one tuning variant: three web-shot hits reach the damage limit; the
// hunter waits on the wall up to five seconds, the shock-wave attack comes
// once the shared delay has run out, and a web-rush phase runs up to ten
// seconds.
struct VariantArgs {
    float wallTime = 5.0f;
    float shockDelay = 7.0f;
    float shockTotalTime = 3.0f;
    float shockHiddenTime = 2.0f;
    uint32_t damageLimit = 3;
    uint32_t damagePerHit = 1;
    float webRushTime = 10.0f;
};
// The variant's fixed part, before its attack curve's keys.
constexpr size_t kVariantFixedSize = 76;
// The control's settings record of a hunter and its body-part templates.
constexpr size_t kSettingsSize = 64;
constexpr size_t kSettingsBodyParts[] = {32, 40, 48, 56};
// A phase and a wave record.
constexpr size_t kPhaseSize = 20;
constexpr size_t kWaveSize = 20;
// The hunter's argument record ends after its hover animation.
constexpr size_t kHunterArgsSize = HunterData::kArgHoverAnim + sizeof(uint32_t);
// The control's ends after its progress actions.
constexpr size_t kControlArgsSize = HunterControlData::kArgProgressActions + sizeof(uint32_t);
// The street control's ends after its height map's name.
constexpr size_t kStreetControlArgsSize = HunterControlData::kStreetArgHeightMap + sizeof(uint32_t);
// A fight phase of this level section (the one a restart falls back on).
constexpr uint32_t kFightSection = 1;
// The next wave never joins: there is one.
constexpr uint32_t kNoNextWave = 0;
// A position helper record: object (none: a world point), offset, bone,
// offset type.
using Place = ParamDescBlocks::PositionHelperArgs;
constexpr size_t kPositionSize = sizeof(Place);

// A record of a fixed part with nested records appended behind it, each
// array reached through its self-relative {u16 offset, u16 count}.
class NestedRecord {
public:
    NestedRecord(uint32_t typeId, size_t fixedSize, uint32_t actionArgsType = 0)
        : mBytes(fixedSize, 0), mActionArgsType(actionArgsType)
    {
        Put(sizeof(uint32_t), typeId);
        Put(2 * sizeof(uint32_t), 1);
    }

    NestedRecord& U32(size_t offset, uint32_t value)
    {
        Put(offset, value);
        return *this;
    }

    NestedRecord& F32(size_t offset, float value) { return U32(offset, std::bit_cast<uint32_t>(value)); }

    // Names of none at the offsets given.
    NestedRecord& NoNames(std::initializer_list<size_t> offsets)
    {
        for (const size_t offset : offsets)
            Put(offset, kNoName);
        return *this;
    }

    // An action list behind the fixed part.
    NestedRecord& Actions(size_t offset, const std::vector<arena::Action>& actions)
    {
        Link(offset, uint16_t(actions.size()));
        const Bytes list = arena::ActionList(mActionArgsType, actions);
        mBytes.insert(mBytes.end(), list.begin(), list.end());
        return *this;
    }

    // The elements behind the fixed part, each padded to the largest.
    NestedRecord& Array(size_t offset, const std::vector<Bytes>& elements)
    {
        Link(offset, uint16_t(elements.size()));
        size_t stride = 0;
        for (const Bytes& element : elements)
            stride = std::max(stride, element.size());
        for (Bytes element : elements) {
            element.resize(stride, 0);
            const uint32_t size = uint32_t(stride);
            std::memcpy(element.data(), &size, sizeof size);
            mBytes.insert(mBytes.end(), element.begin(), element.end());
        }
        return *this;
    }

    Bytes Build() const
    {
        Bytes out = mBytes;
        const uint32_t size = uint32_t(out.size());
        std::memcpy(out.data(), &size, sizeof size);
        return out;
    }

private:
    void Link(size_t offset, uint16_t count)
    {
        while (mBytes.size() % sizeof(uint32_t) != 0)
            mBytes.push_back(0);
        Put16(offset, uint16_t(mBytes.size() - offset));
        Put16(offset + sizeof(uint16_t), count);
    }

    void Put(size_t offset, uint32_t value) { std::memcpy(mBytes.data() + offset, &value, sizeof value); }
    void Put16(size_t offset, uint16_t value) { std::memcpy(mBytes.data() + offset, &value, sizeof value); }

    Bytes mBytes;
    uint32_t mActionArgsType;
};

// The attack curve: no attack for the first two seconds of a round, then
// attack 1 for three.
struct AttackKey {
    float time;
    float attack;
};
constexpr AttackKey kAttackKeys[] = {{0.0f, 0.0f}, {2.0f, 1.0f}, {5.0f, 1.0f}};

Bytes Variant()
{
    const VariantArgs values;
    NestedRecord variant(0, kVariantFixedSize + sizeof(AttackKey) * std::size(kAttackKeys));
    variant
        .NoNames({HunterData::kVariantSpeedCurve, HunterData::kVariantOutOfViewSpeedCurve,
                  HunterData::kVariantEngagementCurve})
        .F32(HunterData::kVariantWallTime, values.wallTime)
        .F32(HunterData::kVariantShockDelay, values.shockDelay)
        .F32(HunterData::kVariantShockTotalTime, values.shockTotalTime)
        .F32(HunterData::kVariantShockHiddenTime, values.shockHiddenTime)
        .U32(HunterData::kVariantDamageLimit, values.damageLimit)
        .U32(HunterData::kVariantDamagePerHit, values.damagePerHit)
        .F32(HunterData::kVariantWebRushTime, values.webRushTime);
    // The curve's keys: {u32, offset from its second word, count}.
    const size_t curve = HunterData::kVariantAttackCurve;
    variant.U32(curve + sizeof(uint32_t), uint32_t(kVariantFixedSize - (curve + sizeof(uint32_t))))
        .U32(curve + 2 * sizeof(uint32_t), uint32_t(std::size(kAttackKeys)));
    for (size_t i = 0; i < std::size(kAttackKeys); ++i)
        variant.F32(kVariantFixedSize + sizeof(AttackKey) * i, kAttackKeys[i].time)
            .F32(kVariantFixedSize + sizeof(AttackKey) * i + sizeof(float), kAttackKeys[i].attack);
    return variant.Build();
}

// A state block: enter actions only.
Bytes StateBlock(NameCrcFn crc, const std::vector<arena::Action>& enter)
{
    return NestedRecord(0, HunterData::kStateBlockExit + sizeof(uint32_t), crc(kActionArgsType))
        .Actions(HunterData::kStateBlockEnter, enter)
        .Build();
}

Bytes HunterArgs(NameCrcFn crc)
{
    NestedRecord args(0, kHunterArgsSize, crc(kActionArgsType));
    args.NoNames({HunterData::kArgShockWaveTemplate, HunterData::kArgEmitter, HunterData::kArgMainColPrim,
                  HunterData::kArgBaseAnim + sizeof(uint32_t), HunterData::kArgPhysicCache,
                  HunterData::kArgGrindBounceParams, HunterData::kArgImpactEffect, HunterData::kArgWebPartTemplate,
                  HunterData::kArgWebPartTemplate + 2 * sizeof(uint32_t),
                  HunterData::kArgWebPartTemplate + 3 * sizeof(uint32_t)});
    args.U32(HunterData::kArgBaseAnim, crc(kBaseAnim))
        .U32(HunterData::kArgWallWalkAnim, crc(kWallAnim))
        .U32(HunterData::kArgHideFlyAnim, crc(kFlyAnim))
        .U32(HunterData::kArgFrontFlyAnim, crc(kFlyAnim))
        .U32(HunterData::kArgRoadAnim, crc(kRoadAnim))
        .U32(HunterData::kArgHoverAnim, crc(kHoverAnim))
        .U32(HunterData::kArgControl, crc(kControlName));
    args.Array(HunterData::kArgVariants, {Variant()});
    // The boss bar follows the fight: shown as the hunter comes, lowered by
    // each counted hit, emptied as it crashes.
    args.Actions(HunterData::kArgActivateActions, {arena::RelayCue(crc, kBarShowName)})
        .Actions(HunterData::kArgWebRushHitActions, {arena::RelayCue(crc, kBarHitName)})
        .Array(HunterData::kArgStateBlocks[HunterData::STATE_STREET_CRASH],
               {StateBlock(crc, {arena::RelayCue(crc, kBarBeatenName)})});
    return args.Build();
}

Bytes NameElement(uint32_t name)
{
    return NestedRecord(0, ArgsRecordWriter::kHeaderSize + sizeof(uint32_t))
        .U32(ArgsRecordWriter::kHeaderSize, name)
        .Build();
}

Bytes HunterSettings(NameCrcFn crc)
{
    NestedRecord settings(0, kSettingsSize);
    settings.U32(HunterInfo::kSettingsHunterName, crc(kHunterName));
    for (const size_t part : kSettingsBodyParts)
        settings.U32(part, kNoName);
    std::vector<Bytes> points;
    for (const char* point : kPointNames)
        points.push_back(NameElement(crc(point)));
    settings.Array(HunterInfo::kSettingsWebRushPoints, points);
    return settings.Build();
}

// The one phase: one wave, the hunter at its start over the street.
Bytes FightPhase()
{
    NestedRecord place(0, kPositionSize);
    place.U32(Place::kObjectOffset, kNoName).U32(Place::kBoneOffset, kNoName);
    for (size_t axis = 0; axis < kHunterStart.size(); ++axis)
        place.F32(Place::kOffsetOffset + sizeof(float) * axis, kHunterStart[axis]);
    NestedRecord hunter(0, HunterControlData::kWaveHunterPosition + kPositionSize);
    const Bytes placed = place.Build();
    Bytes entry = hunter.Build();
    std::copy(placed.begin(), placed.end(), entry.begin() + HunterControlData::kWaveHunterPosition);
    NestedRecord wave(0, kWaveSize);
    wave.Array(HunterControlData::kWaveHunters, {entry}).U32(HunterControlData::kWaveThreshold, kNoNextWave);
    NestedRecord phase(0, kPhaseSize);
    phase.U32(HunterControlData::kSectionField, kFightSection).Array(HunterControlData::kPhaseWaves, {wave.Build()});
    return phase.Build();
}

Bytes ControlArgs(NameCrcFn crc)
{
    NestedRecord args(0, kControlArgsSize);
    args.U32(HunterControlData::kArgSignalObject, kNoName);
    args.Array(HunterControlData::kArgHunters, {HunterSettings(crc)});
    args.Array(HunterControlData::kArgPhases, {FightPhase()});
    return args.Build();
}

// A web-rush point's ghost: a perch anywhere on screen, of the priority
// the hero may tap while a hunter is in view.
Bytes PointGhostArgs()
{
    using G = WebRushGhostParams;
    constexpr float kAnywhereOnScreen = 1.0f;
    constexpr size_t kGhostArgsSize = G::kMarkerScale + sizeof(float);
    NestedRecord ghost(G::kTypeId, kGhostArgsSize);
    ghost.NoNames({G::kAnimCueCRC, G::kMaterialCRC, G::kLinkedObjectCRC, G::kTargetCRC})
        .U32(G::kLandType, kInTheAirLandType)
        .U32(G::kPriority, HunterControlData::kInViewTapPriority)
        .U32(G::kGhostType, course6::kLampPostGhostType)
        .F32(G::kMaxCentreDistance, kAnywhereOnScreen);
    return ghost.Build();
}

Bytes StreetControlArgs(NameCrcFn crc)
{
    return NestedRecord(0, kStreetControlArgsSize)
        .U32(HunterControlData::kStreetArgHeightMap, crc(kHeightMapName))
        .Build();
}

// The height map over the floor: one map of samples, 0 on the street, the
// full range on the buildings.
HeightMapBlob StreetHeights(NameCrcFn crc)
{
    constexpr uint8_t kStreet = 0;
    constexpr uint8_t kBuilding = 255;
    constexpr uint32_t kSingleMap = 1;
    const float outer = kStreetHalfWidth + kBuildingDepth;
    const float originX = -outer, originZ = -kFloorMargin;
    const float extentX = 2.0f * outer, extentZ = kStreetLength + 2.0f * kFloorMargin;
    const uint32_t columns = uint32_t(extentX / kHeightMapCell);
    const uint32_t rows = uint32_t(extentZ / kHeightMapCell);
    HeightMapBlob map;
    map.nameCrc = crc(kHeightMapName);
    map.columns = columns;
    // Origin x, base height, origin z, extent x, height range, extent z,
    // columns, rows, single, reserved, tile width and height, padding.
    map.header = {std::bit_cast<uint32_t>(originX),
                  std::bit_cast<uint32_t>(kFloorY),
                  std::bit_cast<uint32_t>(originZ),
                  std::bit_cast<uint32_t>(extentX),
                  std::bit_cast<uint32_t>(kBuildingTop - kFloorY),
                  std::bit_cast<uint32_t>(extentZ),
                  columns,
                  rows,
                  kSingleMap,
                  0,
                  columns,
                  rows,
                  0};
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            const float x = originX + (float(column) + 0.5f) * kHeightMapCell;
            map.samples.push_back(std::abs(x) > kStreetHalfWidth ? kBuilding : kStreet);
        }
    }
    return map;
}

// The street's waypoints: a row of intersections down its middle.
BinaryBlob StreetData()
{
    return {HunterControlData::kStreetDataName,
            WriteStreetData(StreetCityBuilder::Grid(1, kIntersections, kIntersectionSpacing))};
}

GameObjRecord LogicObjectAt(NameCrcFn crc, const char* name, const char* logicClass, const Bytes& args)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    object.logic = GameObjLogic{crc(logicClass)};
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, args);
    return object;
}

// The hunter's body: a ball about its lower half, the primitive that meets
// the street as it crashes; its flight keeps it from touching anything
// before then.
GameObjPhysic HunterBody()
{
    constexpr float kBodyRadius = 1.5f;
    constexpr uint32_t kShieldIndex = 0;
    ColVolume volume;
    volume.kind = kShapeSphere;
    volume.values = {kBodyRadius};
    volume.transform = Translation({0.0f, kBodyRadius, 0.0f});
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = kCollisionDataVersion;
    physic.collisionEntries = {{HunterData::kCrashShieldColPrim, kShieldIndex}};
    physic.collisionData = ColVolumeData({volume});
    return physic;
}

std::vector<GameObjRecord> ArenaObjects(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    GameObjRecord hunter =
        Figure(crc(kHunterName), kHunterName, kHunterStart, crc(kHunterModel), crc(kHunterTreeName), skeleton, false);
    hunter.logic = GameObjLogic{crc(kHunterClass)};
    hunter.logic->paramBlock = ParamBlockChunk(hunter.nameCrc, HunterArgs(crc));
    hunter.physic = HunterBody();
    // The street control holds the height map, which it reads as it starts.
    GameObjRecord streets = LogicObjectAt(crc, kStreetControlName, kStreetControlClass, StreetControlArgs(crc));
    ChunkWriter references(kChunkRefArray);
    references.U32(CM_RESOURCE_HEIGHT_MAP).U32(crc(kHeightMapName));
    streets.references = references;
    std::vector<GameObjRecord> objects = {LogicObjectAt(crc, kWaypointManagerName, kWaypointManagerClass,
                                                        NestedRecord(0, ArgsRecordWriter::kHeaderSize).Build()),
                                          streets, hunter};
    // The web-rush points: objects carrying their ghost, placed at the
    // hunter while it flies. The hero's rush landing on one (the ghost's
    // linked object is the point itself) counts a hit on the hunter.
    for (const char* name : kPointNames) {
        GameObjRecord point =
            RelayObject(crc, name, WebRushScripted::kMsgWebRushLand, kHunterName, HunterData::kMsgWebRushHit, {}, {});
        // Only the point the hunter offers is active: a point the hero could
        // rush to out of turn would spend its relay on the wrong hit.
        point.flags = kInactive;
        point.matrix[kMatrixX] = kHunterStart[0];
        point.matrix[kMatrixY] = kHunterStart[1];
        point.matrix[kMatrixZ] = kHunterStart[2];
        // Blocks are shared by content hash: the ghost needs a hash other
        // than the relay record's (which goes by the object's name), or the
        // loader hands the object the relay record in its place.
        const std::string ghostName = std::string(name) + kGhostSuffix;
        point.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc(ghostName.c_str()), PointGhostArgs())});
        objects.push_back(point);
    }
    objects.push_back(LogicObjectAt(crc, kControlName, kControlClass, ControlArgs(crc)));
    return objects;
}

// The fight starts once the package is set up: the control's section is
// ready.
GameObjRecord Starter(NameCrcFn crc)
{
    return RelayObject(crc, kStarterName, SampleRelay::kCueStart, kControlName, HunterControlData::kMsgSectionReady, {},
                       {});
}

// The boss bar's relays, set off by the hunter's action lists.
std::vector<GameObjRecord> BarRelays(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const char* bar = hud::kBossBarName;
    constexpr float kBeaten = 0.0f;
    return {
        RelayObject(crc, kBarShowName, SampleRelay::kCueAction, bar, Bar::kMsgAppear, {}, {}),
        RelayObject(crc, kBarHitName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAfterFirstHit), {}),
        RelayObject(crc, kBarBeatenName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBeaten), {})};
}

GameObjRecord HealthManager(NameCrcFn crc)
{
    GameObjRecord manager = PlacedObject(crc(kHealthManagerName), kHealthManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kHealthManagerClass)};
    manager.logic->paramBlock = ParamBlockChunk(manager.nameCrc, HealthManagerArgs(crc));
    return manager;
}

std::vector<samplestatue::AnimDesc> ArenaClips()
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    return {{kSwayClip, {{kTipBone, AXIS_X, {0.0f, kSwayLean, 0.0f}}}, kSwaySegment}};
}

std::vector<HeroCue> ArenaCues(NameCrcFn crc, uint32_t swayClip)
{
    std::vector<HeroCue> cues;
    for (const char* name : {kBaseAnim, kFlyAnim, kRoadAnim, kWallAnim, kHoverAnim})
        cues.push_back({crc(name), swayClip});
    return cues;
}

// The street's floor and the buildings along both its sides.
std::vector<Piece> ArenaPieces()
{
    const float minZ = -kFloorMargin, maxZ = kStreetLength + kFloorMargin;
    const float outer = kStreetHalfWidth + kBuildingDepth;
    const Block east = {kStreetHalfWidth, outer, minZ, maxZ, kBuildingTop};
    const Block west = {-outer, -kStreetHalfWidth, minZ, maxZ, kBuildingTop};
    return {{"HunterArenaFloor", kFloorColour, {Top(-outer, outer, minZ, maxZ, kFloorY)}},
            {"HunterArenaEast", kBuildingColour, BlockQuads(east)},
            {"HunterArenaWest", kBuildingColour, BlockQuads(west)}};
}

} // namespace

Bytes BossArenaHunterPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the hunter's arena";
    course.pieces = ArenaPieces();
    course.spawn = kHeroStart;
    const uint32_t firstClip = CLIP_COUNT;
    course.clips = ArenaClips();
    course.cues = ArenaCues(crc, firstClip);
    course.suits = {{crc(kHunterModel), kHunterColour, kHunterTrim, SHAPE_BOX, kHunterSize}};
    course.trees = {LayerTree(crc, kHunterTreeName, {HunterData::kAnimLayer})};
    course.binaryData = {StreetData()};
    course.heightMaps = {StreetHeights(crc)};
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    for (const GameObjRecord& camera : TraversalCameras(crc, kCameraRestPitch))
        course.objectsBeforeHero.push_back(camera);
    course.objectsBeforeHero.push_back(HealthManager(crc));
    for (const GameObjRecord& object : ArenaObjects(crc, skeleton))
        course.objectsBeforeHero.push_back(object);
    course.objectsAfterHero.push_back(Starter(crc));
    // The boss bar of the hero's game HUD, over the fight.
    course.hud = true;
    course.gameHud = true;
    for (const GameObjRecord& relay : BarRelays(crc))
        course.objectsAfterHero.push_back(relay);
    for (const GameObjRecord& manager : WebRushManagers(crc))
        course.objectsAfterHero.push_back(manager);
    AddHeroCourse6Rush(crc, course);
    course.logicClasses = {
        kHunterClass,          kControlClass,          kStreetControlClass,        kWaypointManagerClass,
        kHealthManagerClass,   machinery::kRelayClass, course6::kRushManagerClass, course6::kContextualManagerClass,
        cameras::kWebRushClass};
    course.playerContext = course4::kOutdoorContext;
    course.cameraRestPitch = kCameraRestPitch;
    course.cameraLandingPitch = kCameraLandingPitch;
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
