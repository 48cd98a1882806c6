#include "SampleBossArenaSaurian.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/Common/Checkpoint/Checkpoint.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayer.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleFightCourse.h"
#include "SampleHeroCameras.h"
#include "SampleHeroCourse6.h"
#include "SampleHeroCourse6Rush.h"
#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace saurian;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kPitFloorColour = 0x7A6A50FFu;
constexpr uint32_t kPitWallColour = 0x4A5A3AFFu;

// The fight's timings and buttons: weak for 4 s, pinned for 8 s, the first
// face button mashed 8 times, the second the right answer.
constexpr float kWeakTime = 4.0f;
constexpr float kPinnedTime = 8.0f;
constexpr uint32_t kMashButton = 0;
constexpr uint32_t kRightButton = 1;
constexpr uint32_t kPressCount = 4;

// The animation table's resource holds its list in its second block.
constexpr uint32_t kAnimTableBlocks = kAnimTableBlock + 1;

// A point of interest's fields: the object named and its bone, the framing
// and its height curve.
constexpr uint32_t kPoiObject = 12;
constexpr uint32_t kPoiBone = 16;
constexpr uint32_t kPoiHeightCurve = 60;
constexpr uint32_t kPoiEnd = 72;

// The thug kind's guard stance, which the creature bosses share.
constexpr const char* kThugKindGuard = "FightThugGuard";
// The creature bosses' tree, and the flinch they play on its upper layer.
constexpr const char* kCreatureTree = "CreatureBossTree";
constexpr const char* kCreatureFlinch = "CreatureBossFlinch";
// The thug kind's strike switches on the primitive of this name on the
// striker: a creature's jaws, a ball in front of its head.
constexpr const char* kStrikePrimitive = "FightThugFist";
constexpr float kJawsRadius = 0.35f, kJawsReach = 0.8f, kJawsHeight = 1.4f;
// Their body: the capsule that is their key primitive, the bones block
// naming it, their physics block and the references block naming both.
constexpr const char* kCreatureBody = "CreatureBossBody";
constexpr const char* kCreatureBones = "CreatureBossBones";
constexpr const char* kCreaturePhysics = "CreatureBossPhysics";
constexpr const char* kCreatureReferences = "CreatureBossReferences";

std::vector<Piece> PitPieces()
{
    const float t = kPitWallThickness, h = kPitWallHeight;
    const std::vector<Block> blocks = {Block{kPitMinX - t, kPitMinX, kPitMinZ, kPitMaxZ, h},
                                       Block{kPitMaxX, kPitMaxX + t, kPitMinZ, kPitMaxZ, h},
                                       Block{kPitMinX - t, kPitMaxX + t, kPitMinZ - t, kPitMinZ, h},
                                       Block{kPitMinX - t, kPitMaxX + t, kPitMaxZ, kPitMaxZ + t, h}};
    std::vector<Quad> walls;
    for (const Block& wall : blocks)
        for (const Quad& quad : BlockQuads(wall))
            walls.push_back(quad);
    return {{"SaurianPitFloor", kPitFloorColour, {Top(kPitMinX, kPitMaxX, kPitMinZ, kPitMaxZ, kFloorY)}},
            {"SaurianPitWalls", kPitWallColour, walls}};
}

NavMesh PitMesh(NameCrcFn crc)
{
    const auto cols = uint32_t((kPitMaxX - kPitMinX) / kPitCell);
    const auto rows = uint32_t((kPitMaxZ - kPitMinZ) / kPitCell);
    return NavMeshFromFaces(NavGridFaces(cols, rows, kPitCell, kFloorY, {}, kPitMinX, kPitMinZ), crc(kPitMeshName));
}

GameObjRecord LogicObject(NameCrcFn crc, const char* name, const char* logicClass)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

GameObjRecord WithArgs(GameObjRecord object, const Bytes& record)
{
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, record);
    return object;
}

// Zero words up to the record's end, with the words given at their
// offsets (the last given for an offset holds).
void FillWords(ArgsRecordWriter& record, uint32_t end, const std::vector<std::pair<uint32_t, uint32_t>>& words)
{
    while (record.Pos() < end) {
        uint32_t word = 0;
        for (const auto& [at, value] : words)
            if (at == record.Pos())
                word = value;
        record.U32(word);
    }
}

Bytes Record(uint32_t type, uint32_t end, const std::vector<std::pair<uint32_t, uint32_t>>& words)
{
    ArgsRecordWriter record(type);
    FillWords(record, end, words);
    return record.Build();
}

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// The first phase: no flee spline, the focus and second objects, the damage
// it takes, the weak and pinned times, the buttons and the presses, no mash
// prop, antidote or closing object, the arena's centre.
Bytes Phase1Block(NameCrcFn crc)
{
    std::vector<std::pair<uint32_t, uint32_t>> words = {{kP1FleeSpline, kNoName},
                                                        {kP1FocusObject, crc(kFocusObjectName)},
                                                        {kP1Damage, kPhase1Damage},
                                                        {kP1WeakTime, Bits(kWeakTime)},
                                                        {kP1SecondObject, crc(kSecondObjectName)},
                                                        {kP1PinnedTime, Bits(kPinnedTime)},
                                                        {kP1MashButton, kMashButton},
                                                        {kP1RightButton, kRightButton},
                                                        {kP1PressCount, kPressCount},
                                                        {kP1ArenaCentre, crc(kArenaCentreName)}};
    for (uint32_t at = kP1MashProp; at < kP1ArenaCentre; at += sizeof(uint32_t))
        words.push_back({at, kNoName});
    return Record(kPhase1Type, kPhase1End, words);
}

// The second phase: its goal, no props.
Bytes Phase2Block(NameCrcFn crc)
{
    std::vector<std::pair<uint32_t, uint32_t>> words = {{kP2Goal, crc(kGoalName)}};
    for (uint32_t at = kP2FirstProp; at < kPhase2End; at += sizeof(uint32_t))
        words.push_back({at, kNoName});
    return Record(kPhase2Type, kPhase2End, words);
}

// The third phase: its checkpoint, its platforms and their two bones, the
// staged fall's zone, the leap marker and the cutscene object, nothing else
// named. The platform
// list follows the block's fields.
Bytes Phase3Block(NameCrcFn crc)
{
    ArgsRecordWriter record(kPhase3Type);
    while (record.Pos() < kPhase3End) {
        const uint32_t at = record.Pos();
        uint32_t word = kNoName;
        if (at == kP3Checkpoint)
            word = crc(kCheckpointName);
        else if (at == kP3Platforms)
            word = 0;
        else if (at == kP3StagedFallZone)
            word = crc(kStagedFallZoneName);
        else if (at == kP3BoneA)
            word = crc(kPlatformBoneAName);
        else if (at == kP3BoneB)
            word = crc(kPlatformBoneBName);
        else if (at == kP3LeapMarker)
            word = crc(kLeapMarkerName);
        else if (at == kP3Cutscene)
            word = crc(kCutsceneName);
        record.U32(word);
    }
    record.PatchU16(kP3Platforms, uint16_t(record.Pos() - kP3Platforms));
    record.PatchU16(kP3Platforms + sizeof(uint16_t), uint16_t(std::size(kPlatformNames)));
    for (const char* name : kPlatformNames)
        record.U32(kPlatformEntrySize).U32(crc("SaurianPlatformArgs")).U32(1).U32(crc(name));
    return record.Build();
}

// The platforms: slabs on the saurian's skeleton.
std::vector<GameObjRecord> Platforms(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    std::vector<GameObjRecord> platforms;
    for (size_t i = 0; i < std::size(kPlatformNames); ++i) {
        GameObjRecord platform =
            PlacedObject(crc(kPlatformNames[i]), kPlatformNames[i], kNoNameHash, kPlatformX[i], kFloorY, kCheckpointZ);
        platform.type = kGameObj3d;
        Obj3dRecord model;
        model.hierarchyCrc = skeleton.skeleton;
        model.geometryCrc = crc(kPlatformModel);
        platform.typeRecord = Obj3dTypeRecord(model);
        platform.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeGeometry).U32(crc(kPlatformModel));
        platforms.push_back(platform);
    }
    return platforms;
}

// The animation table: every entry plays the thug kind's guard stance, with
// no channels. Its first block is an empty record.
ResourceRecord AnimTable(NameCrcFn crc)
{
    constexpr uint32_t kEntrySize = ArgsRecordWriter::kHeaderSize + 2 * sizeof(uint32_t);
    constexpr uint32_t kListAfterField = sizeof(uint32_t);
    const uint32_t type = crc("SaurianAnimTableArgs");
    ArgsRecordWriter list(type);
    list.U16(kListAfterField).U16(uint16_t(kAnimTableCount));
    for (uint32_t i = 0; i < kAnimTableCount; ++i)
        list.U32(kEntrySize).U32(crc("SaurianAnimEntryArgs")).U32(1).U32(crc(kThugKindGuard)).U32(kNoName);
    const ChunkWriter array = ParamBlockArrayChunk(
        kAnimTableBlocks, {ParamBlockChunk(crc("SaurianAnimTableHead"), ArgsRecordWriter(type).Build()),
                           ParamBlockChunk(crc("SaurianAnimTableList"), list.Build())});
    return ParamBlockRecord(kAnimTableResource, "SaurianAnimTable", array);
}

// A point of interest on no object: the camera keeps its own framing.
ResourceRecord PointOfInterest(NameCrcFn crc, uint32_t resource, const char* name)
{
    const Bytes record = Record(crc("SaurianPoiArgs"), kPoiEnd,
                                {{kPoiObject, kNoName}, {kPoiBone, kNoName}, {kPoiHeightCurve, kNoName}});
    return TuningBlock(resource, name, record);
}

// The plain objects the fight finds by name.
std::vector<GameObjRecord> Markers(NameCrcFn crc)
{
    const std::pair<const char*, float> markers[] = {{kArenaCentreName, kArenaCentreZ},
                                                     {kFocusObjectName, kFocusObjectZ},
                                                     {kSecondObjectName, kFocusObjectZ},
                                                     {kGoalName, kGoalZ},
                                                     {kLeapMarkerName, kCheckpointZ}};
    std::vector<GameObjRecord> objects;
    for (const auto& [name, z] : markers)
        objects.push_back(PlacedObject(crc(name), name, kNoNameHash, 0.0f, kFloorY, z));
    // The focus object is a web-rush target once the saurian is pinned.
    GameObjRecord& focus = objects[1];
    focus.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(focus.nameCrc, PerchGhostArgs())});
    return objects;
}

// The action that sets a relay going (it takes any).
constexpr const char* kRelayCueAction = "SaurianRelayCue";

// An action list field at its place in a record, its list laid at the
// record's end: each action one of the type given at the object named.
void ActionList(NameCrcFn crc, ArgsRecordWriter& record, uint32_t field, const std::vector<const char*>& targets,
                uint32_t type)
{
    record.PatchU16(field, uint16_t(record.Pos() - field));
    record.PatchU16(field + sizeof(uint16_t), uint16_t(targets.size()));
    std::vector<samplelinked::Action> list;
    for (const char* target : targets)
        list.push_back({crc(target), type, {0}});
    record.Raw(samplelinked::ActionListBytes(crc("GLActionArgs"), list));
}

// The third phase's checkpoint: no restart or respawn list, reaching it
// lowers the boss bar; the saurian's checkpoint id, no section, the spawn
// state the hero takes there.
GameObjRecord CheckpointObject(NameCrcFn crc)
{
    constexpr uint32_t kUnused = 0;
    constexpr uint32_t kSpawnState = 0;
    GameObjRecord object =
        PlacedObject(crc(kCheckpointName), kCheckpointName, kNoNameHash, 0.0f, kFloorY, kCheckpointZ);
    object.logic = GameObjLogic{crc("Checkpoint")};
    ArgsRecordWriter record(crc("CheckpointArgs"));
    while (record.Pos() < Checkpoint::kArgRespawnList + sizeof(uint32_t)) {
        const uint32_t at = record.Pos();
        record.U32(at == Checkpoint::kArgId ? kPhase3CheckpointId
                                            : (at == Checkpoint::kArgRespawnValue ? kSpawnState : kUnused));
    }
    ActionList(crc, record, Checkpoint::kArgReachedList, {kBarPhase3Name}, crc(kRelayCueAction));
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, record.Build());
    return object;
}

// The boss bar's relays.
std::vector<GameObjRecord> BarRelays(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const char* bar = hud::kBossBarName;
    return {
        RelayObject(crc, kBarShowName, SampleRelay::kCueStart, bar, Bar::kMsgAppear, {}, {}),
        RelayObject(crc, kBarPinnedName, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAfterPin), {}),
        RelayObject(crc, kBarPhase3Name, SampleRelay::kCueAction, bar, Bar::kMsgHealthValue, value(kBarAtPhase3), {}),
        RelayObject(crc, kCutsceneName, CutscenePlayer::kMsgPlay, bar, Bar::kMsgHealthValue, value(0.0f), {})};
}

// The pinning rush's record: it lands at its own place and, with nothing
// to play, hands the hero straight back to his ground move; starting it
// cues the relays that swap the rush's targets and lower the boss bar.
Bytes PinRushArgs(NameCrcFn crc)
{
    using W = WebRushScripted;
    constexpr uint32_t kEnd = W::kArgAnswerPosition + sizeof(uint32_t);
    constexpr uint32_t kNextGroundMove = 6;
    constexpr float kBlendTime = 0.2f;
    ArgsRecordWriter record(crc("SaurianPinRushArgs"));
    while (record.Pos() < kEnd) {
        const uint32_t at = record.Pos();
        if (at == W::kArgLandDistance)
            record.F32(kPinRushLandDistance);
        else if (at == W::kArgNextModule)
            record.U32(kNextGroundMove);
        else if (at == W::kArgBlendTime)
            record.F32(kBlendTime);
        else
            record.U32(0);
    }
    ActionList(crc, record, W::kArgOnStartActions, {kPinRushDropName, kFocusRegisterName, kBarPinnedName},
               crc(kRelayCueAction));
    return record.Build();
}

// The pinning rush's target, the relay that registers it as the hero walks
// into the zone at the pit's near end, and those that drop it and register
// the focus object as it runs.
std::vector<GameObjRecord> PinRushObjects(NameCrcFn crc)
{
    using course6::kRushManagerName;
    constexpr uint32_t kFirstWord = 0;
    const machinery::Area zone = {kPitMinX, kPitMaxX, kPinRushZoneMinZ, kPinRushZoneMaxZ, kPinRushZoneHeight};
    GameObjRecord target =
        PlacedObject(crc(kPinRushName), kPinRushName, kNoNameHash, kPinRushAt[0], kPinRushAt[1], kPinRushAt[2]);
    target.logic = GameObjLogic{crc("WebRushScripted")};
    target.logic->paramBlock = ParamBlockChunk(target.nameCrc, PinRushArgs(crc));
    target.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("SaurianPinRushGhost"), PerchGhostArgs())});
    return {target,
            RelayObject(crc, kPinRushRegisterName, SampleRelay::kCueAction, kRushManagerName,
                        WebRushGhostManager::kMsgRegisterDynamic, {crc(kPinRushName)}, {kFirstWord}),
            ZoneTrigger(crc, kPinRushZoneName, zone, kPinRushRegisterName, crc(kRelayCueAction)),
            RelayObject(crc, kPinRushDropName, SampleRelay::kCueAction, kRushManagerName,
                        WebRushGhostManager::kMsgUnregisterDynamic, {crc(kPinRushName)}, {kFirstWord}),
            RelayObject(crc, kFocusRegisterName, SampleRelay::kCueAction, kRushManagerName,
                        WebRushGhostManager::kMsgRegisterDynamic, {crc(kFocusObjectName)}, {kFirstWord})};
}

} // namespace

Bytes CreatureBossArgs(NameCrcFn crc, const char* type)
{
    return CreatureBossArgs(crc, type, {});
}

Bytes CreatureBossArgs(NameCrcFn crc, const char* type, const CreatureBossExtras& extras)
{
    using namespace fight;
    constexpr uint32_t kEnd = kMiniBossArgsEnd;
    std::vector<std::pair<uint32_t, uint32_t>> words = {
        {kThugArgPatrolGraph, kNoName},          {kThugArgSecondPatrolGraph, kNoName},
        {kThugArgAlertPatrolGraph, kNoName},     {kThugArgInterludes, kNoName},
        {kThugArgCombatZone, kNoName},           {kThugArgSide, kNoName},
        {kThugArgRootParams, crc(kCreatureRoot)}};
    for (uint32_t at = kThugArgsEnd; at < kEnd; at += sizeof(uint32_t))
        words.push_back({at, kNoName});
    words.insert(words.end(), extras.words.begin(), extras.words.end());
    ArgsRecordWriter record(crc(type));
    FillWords(record, kEnd, words);
    if (!extras.deathCues.empty())
        ActionList(crc, record, kMiniBossArgDeathActions, extras.deathCues, crc(kRelayCueAction));
    if (!extras.hitCues.empty())
        ActionList(crc, record, kMiniBossArgHitActions, extras.hitCues, crc(kRelayCueAction));
    return record.Build();
}

GameObjRecord CreatureBoss(NameCrcFn crc, const CreatureBossLook& look, const samplestatue::SkeletonNames& skeleton)
{
    constexpr size_t kXX = 0, kZZ = 10;
    GameObjRecord object = PlacedObject(crc(look.name), look.name, kNoNameHash, look.x, kFloorY, look.z);
    object.logic = GameObjLogic{crc(look.logicClass)};
    object.matrix[kXX] = -1.0f;
    object.matrix[kZZ] = -1.0f;
    object.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = skeleton.skeleton;
    model.geometryCrc = crc(look.model);
    model.animTreeCrc = crc(kCreatureTree);
    object.typeRecord = Obj3dTypeRecord(model);
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(look.model));
    references.U32(kResourceTypeAnimationCue).U32(crc(kThugKindGuard));
    references.U32(kResourceTypeAnimationCue).U32(crc(kCreatureFlinch));
    object.references = references;
    ColVolume capsule;
    capsule.kind = kShapeSweptSphere;
    capsule.values = {kSaurianRadius, kSaurianHalfHeight};
    capsule.transform = Translation({0.0f, kSaurianCentreY, 0.0f});
    capsule.hasMass = true;
    capsule.mass = kSaurianMass;
    ColVolume jaws;
    jaws.kind = kShapeSphere;
    jaws.values = {kJawsRadius};
    jaws.transform = Translation({0.0f, kJawsHeight, kJawsReach});
    jaws.primFlags = 0;
    jaws.collisionMask = 0;
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    physic.collisionEntries = {{crc(kCreatureBody), 0}, {crc(kStrikePrimitive), 1}};
    physic.collisionData = ColVolumeData({capsule, jaws});
    object.physic = physic;
    return object;
}

namespace {

// The creature bosses' tree: the layer their moves and reactions play on,
// and over it the layer of their flinches.
ResourceRecord CreatureTree(NameCrcFn crc)
{
    constexpr uint32_t kLinkCue = 1, kLayers = 0;
    AnimTree tree;
    const uint32_t slots[] = {EnemyHumanNavigationModule::kAnimCue, kAdditiveCue};
    for (const uint32_t slot : slots) {
        const auto at = uint32_t(tree.cues.size());
        tree.cueNames.push_back({slot, at});
        tree.cues.push_back({0, at, kNoName, 0});
        tree.links.push_back({at, kLinkCue});
    }
    std::sort(tree.cueNames.begin(), tree.cueNames.end());
    tree.blenderNames = {{crc(kCreatureTree), 0}};
    AnimTree::Blender layers;
    layers.children = uint32_t(tree.cues.size());
    layers.mode = kLayers;
    tree.blenders = {layers};
    ResourceRecord record = AnimTreeRecord(crc(kCreatureTree), tree);
    record.header.name = kCreatureTree;
    return record;
}

// A flinch whichever side the hit comes from; at its end, a boss whose
// health is gone dies.
samplestatue::AnimDesc FlinchClip()
{
    constexpr uint8_t kFlinchSegment = 6;
    constexpr float kFlinchLean = -0.3f;
    samplestatue::AnimDesc clip = {"CreatureBossFlinchAnim",
                                   {{samplestatue::kTipBone, samplestatue::AXIS_X, {0.0f, kFlinchLean, 0.0f}}},
                                   kFlinchSegment};
    clip.events = {{samplestatue::Duration(clip), kAnimEventDieWhenDead, 0, {}}};
    return clip;
}

// Their animation list: the thug kind's guard stance in combat, the flinch
// for every side.
Bytes CreatureAnimations(NameCrcFn crc)
{
    constexpr uint32_t kListEnd = 0x80;
    constexpr uint32_t kEntrySize = ArgsRecordWriter::kHeaderSize + 2 * sizeof(uint32_t);
    std::vector<std::pair<uint32_t, uint32_t>> entries = {{crc(kThugKindGuard), kAnimKindCombat}};
    for (const uint32_t kind : kAdditiveHurtKinds)
        entries.push_back({crc(kCreatureFlinch), kind});
    ArgsRecordWriter record(crc("CreatureBossAnimsArgs"));
    const uint32_t listAt = record.Pos();
    record.U16(0).U16(uint16_t(entries.size()));
    while (record.Pos() < kListEnd)
        record.U32(0);
    record.PatchU16(listAt, uint16_t(record.Pos() - listAt));
    for (const auto& [cue, kind] : entries)
        record.U32(kEntrySize).U32(crc("EnemyAnimHelperEntryArgs")).U32(1).U32(cue).U32(kind);
    return record.Build();
}

// Their physics: gravity, the body's friction, the damper's value and the
// body's mass.
Bytes CreaturePhysics(NameCrcFn crc)
{
    constexpr float kGravity = 9.81f, kFriction = 0.75f, kDamper = 1.0f;
    ArgsRecordWriter record(crc("CreatureBossPhysicsArgs"));
    record.F32(kGravity).F32(kFriction).F32(kDamper).F32(kSaurianMass);
    return record.Build();
}

} // namespace

Bytes CreatureBossRootWith(NameCrcFn crc, const char* hurtAnimations)
{
    return ThugKindRootWith(crc, {kCreatureAnimations, hurtAnimations, kCreatureReferences});
}

HeroCourse BossPitCourse(NameCrcFn crc, const char* description)
{
    HeroCourse course;
    course.description = description;
    course.pieces = PitPieces();
    course.navMeshes.push_back(PitMesh(crc));
    course.respawnOnSpawn = true;
    AddFightKit(crc, course);
    AddCreatureBossKit(crc, course);
    return course;
}

void AddCreatureBossKit(NameCrcFn crc, HeroCourse& course)
{
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.blocks.push_back(TuningBlock(crc(kCreatureRoot), kCreatureRoot, CreatureBossRootWith(crc, nullptr)));
    course.blocks.push_back(TuningBlock(crc(kCreatureAnimations), kCreatureAnimations, CreatureAnimations(crc)));
    course.blocks.push_back(TuningBlock(crc(kCreatureReferences), kCreatureReferences,
                                        ThugKindReferencesWith(crc, kCreatureBones, kCreaturePhysics)));
    course.blocks.push_back(
        TuningBlock(crc(kCreatureBones), kCreatureBones, ThugKindBonesWith(crc, skeleton, kCreatureBody)));
    course.blocks.push_back(TuningBlock(crc(kCreaturePhysics), kCreaturePhysics, CreaturePhysics(crc)));
    course.trees.push_back(CreatureTree(crc));
    course.cues.push_back({crc(kCreatureFlinch), CLIP_COUNT + uint32_t(course.clips.size())});
    course.clips.push_back(FlinchClip());
}

Bytes BossPitPackage(NameCrcFn crc, ColourContextFn colour, HeroCourse& course, const GameObjRecord& boss)
{
    // A package initialises its objects last placed first: the list of what
    // attackers aim at comes after the boss, which takes its target from it.
    course.objectsBeforeHero.push_back(boss);
    course.objectsBeforeHero.push_back(LogicObject(crc, fight::kMultiTargetManagerName, "MultiTargetManager"));
    course.objectsBeforeHero.push_back(LogicObject(crc, kPathfindingManagerName, "PathfindingManager"));
    course.objectsBeforeHero.push_back(WithArgs(LogicObject(crc, kPackageControllerName, "PackageController"),
                                                PackageControllerArgs(crc, {crc(kPitMeshName)})));
    course.objectsBeforeHero.push_back(
        WithArgs(LogicObject(crc, kHealthManagerName, "HealthManager"), HealthManagerArgs(crc)));
    for (const char* logicClass : {"PathfindingManager", "PackageController", "HealthManager"})
        course.logicClasses.push_back(logicClass);
    AddLevelMusic(crc, course);
    return HeroCoursePackage(crc, colour, course);
}

Bytes BossArenaSaurianPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the saurian's arena");
    // The platforms stand on the hero's skeleton: it carries their two bones.
    course.heroBones.push_back({crc(kPlatformBoneAName), samplestatue::kRootBone, {0.0f, 0.0f, kPlatformBoneReach}});
    course.heroBones.push_back({crc(kPlatformBoneBName), samplestatue::kRootBone, {0.0f, 0.0f, -kPlatformBoneReach}});
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kSaurianModel), kSaurianColour, kSaurianTrim, SHAPE_BOX, kSaurianSize});
    course.suits.push_back({crc(kPlatformModel), kPlatformColour, kPlatformColour, SHAPE_BOX, kPlatformSize});
    for (const GameObjRecord& platform : Platforms(crc, skeleton))
        course.objectsBeforeHero.push_back(platform);
    course.blocks.push_back(AnimTable(crc));
    course.blocks.push_back(PointOfInterest(crc, kPoiResource, "SaurianPoi"));
    course.blocks.push_back(PointOfInterest(crc, kPoiCheckpointResource, "SaurianPoiCheckpoint"));
    for (GameObjRecord& marker : Markers(crc))
        course.objectsBeforeHero.push_back(marker);
    course.objectsBeforeHero.push_back(CheckpointObject(crc));
    // The web rush: its cameras, targets and managers, its moves outdoors.
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    for (const GameObjRecord& object : PinRushObjects(crc))
        course.objectsAfterHero.push_back(object);
    // The boss bar of the hero's game HUD, over the fight.
    course.hud = true;
    course.gameHud = true;
    for (const GameObjRecord& relay : BarRelays(crc))
        course.objectsAfterHero.push_back(relay);
    for (const GameObjRecord& manager : WebRushManagers(crc))
        course.objectsAfterHero.push_back(manager);
    AddHeroCourse6Rush(crc, course);
    course.playerContext = course4::kOutdoorContext;
    const machinery::Area fallZone = {kPitMinX, kPitMaxX, kStagedFallZoneMinZ, kStagedFallZoneMaxZ,
                                      kStagedFallZoneHeight};
    course.objectsAfterHero.push_back(ZoneTrigger(crc, kStagedFallZoneName, fallZone, kSaurianName, kActionNothing));
    GameObjRecord boss =
        CreatureBoss(crc, {kSaurianName, "Saurian", kSaurianModel, kSaurianStartX, kSaurianStartZ}, skeleton);
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CreatureBossArgs(crc, "SaurianArgs"));
    boss.paramBlocks =
        ParamBlockArrayChunk(kPhaseBlockCount, {ParamBlockChunk(crc("SaurianPhase1"), Phase1Block(crc)),
                                                ParamBlockChunk(crc("SaurianPhase2"), Phase2Block(crc)),
                                                ParamBlockChunk(crc("SaurianPhase3"), Phase3Block(crc))});
    for (const char* logicClass :
         {"Saurian", "Checkpoint", "WebRushScripted", course6::kRushManagerClass, course6::kContextualManagerClass,
          course6::kZoneTriggerClass, machinery::kRelayClass, cameras::kWebRushClass})
        course.logicClasses.push_back(logicClass);
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
