#include "SampleBossArenaExo.h"

#include <algorithm>
#include <bit>
#include <iterator>

#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/ExoDorrikData.h"
#include "Gamelogic/Sample/SampleBossArenaExoLayout.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleHeroCameras.h"
#include "SampleHeroCourse6.h"
#include "SampleHeroCourse6Rush.h"
#include "SampleHeroMachinery.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace exo;
using ExoDorrik = ExoDorrikData;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kFloorColour = 0x5A5C60FFu; // 0xRRGGBBAA
constexpr const char* kArgsType = "ExoDorrikArgs";
constexpr const char* kBossClass = "ExoDorrik";
constexpr const char* kHealthManagerClass = "HealthManager";

// The boss's tree and the tree the Saurian and the body share.
constexpr const char* kBossTreeName = "ExoArenaBossTree";
constexpr const char* kObjectTreeName = "ExoArenaObjectTree";

// The boss's bones on the figures' skeleton, each where the boss's code
// reads it: the torso and its arms and muzzles at shoulder height, the
// reference and transition bones on the ground.
constexpr float kShoulderY = 1.5f;
constexpr float kArmSide = 0.6f;
constexpr float kMuzzleReach = 0.8f;

// The figures' clips: every entry of the boss's table plays one, a slow
// sway of the spine, a second long.
constexpr const char* kSwayClip = "ExoArenaSwayAnim";
constexpr uint8_t kSwaySegment = 15;
constexpr float kSwayLean = 0.2f;

// The phase values (one for every difficulty): a slow turn so the ghost
// stays at its back, the stock pause, projectile speeds, two presses a
// second of the mash held for up to four seconds too slow, two rounds
// before the finisher, and volleys of two to three seconds.
struct PhaseArgs {
    float turnRate = 0.2f;
    float pauseAnim = 1.0f;
    float speedMin = 8.0f;
    float speedMax = 12.0f;
    uint32_t mashRate = 2;
    float slowMashTime = 4.0f;
    uint32_t rounds = 2;
    float shootMin = 2.0f;
    float shootMax = 3.0f;
};

// Each value field is an array {u16 offset from the field, u16 count}; the
// action lists are empty.
Bytes BossArgs(NameCrcFn crc)
{
    constexpr uint32_t kArgsEnd = ExoDorrik::kArgActionsPhase4Attack + sizeof(uint32_t);
    constexpr uint16_t kOneValue = 1;
    const PhaseArgs phase;
    struct Value {
        size_t field;
        uint32_t bits;
    };
    std::vector<Value> values;
    for (const ExoDorrik::PhaseOffsets& at : {ExoDorrik::kPhase1Args, ExoDorrik::kPhase3Args}) {
        values.push_back({at.turnRate, std::bit_cast<uint32_t>(phase.turnRate)});
        values.push_back({at.pauseAnim, std::bit_cast<uint32_t>(phase.pauseAnim)});
        values.push_back({at.speedMin, std::bit_cast<uint32_t>(phase.speedMin)});
        values.push_back({at.speedMax, std::bit_cast<uint32_t>(phase.speedMax)});
        values.push_back({at.mashRate, phase.mashRate});
        values.push_back({at.slowMashTime, std::bit_cast<uint32_t>(phase.slowMashTime)});
        values.push_back({at.rounds, phase.rounds});
        values.push_back({at.shootMin, std::bit_cast<uint32_t>(phase.shootMin)});
        values.push_back({at.shootMax, std::bit_cast<uint32_t>(phase.shootMax)});
    }
    ArgsRecordWriter record(crc(kArgsType));
    while (record.Pos() < kArgsEnd)
        record.U32(0);
    for (const Value& value : values) {
        record.PatchU16(uint32_t(value.field), uint16_t(record.Pos() - value.field));
        record.PatchU16(uint32_t(value.field + sizeof(uint16_t)), kOneValue);
        record.U32(value.bits);
    }
    return record.Build();
}

// The boss's bones, as extra bones of the figures' skeleton.
std::vector<samplestatue::ExtraBone> BossBones()
{
    using B = ExoDorrik;
    const auto name = [](uint32_t bone) { return B::skauiBoneNames[bone]; };
    const uint32_t root = samplestatue::kRootBone;
    std::vector<samplestatue::ExtraBone> bones = {
        {name(B::BONE_TORSO), root, {0.0f, kShoulderY, 0.0f}},     {name(B::BONE_REFERENCE), root, {0.0f, 0.0f, 0.0f}},
        {name(B::BONE_BASE_TRANSITION), root, {0.0f, 0.0f, 0.0f}}, {name(B::BONE_UNUSED_A), root, {0.0f, 0.0f, 0.0f}},
        {name(B::BONE_UNUSED_B), root, {0.0f, 0.0f, 0.0f}},
    };
    const float armSide[ExoDorrik::kArmCount] = {-kArmSide, kArmSide, -kArmSide, kArmSide};
    for (uint32_t arm = 0; arm < ExoDorrik::kArmCount; ++arm)
        bones.push_back({name(B::BONE_ARM1 + arm), root, {armSide[arm], kShoulderY, 0.0f}});
    for (uint32_t muzzle = B::BONE_MUZZLE1; muzzle <= B::BONE_MUZZLE7; ++muzzle) {
        const float side = (muzzle - B::BONE_MUZZLE1) % 2 == 0 ? -kArmSide : kArmSide;
        bones.push_back({name(muzzle), root, {side, kShoulderY, kMuzzleReach}});
    }
    return bones;
}

std::vector<samplestatue::AnimDesc> ArenaClips()
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    return {{kSwayClip, {{kTipBone, AXIS_X, {0.0f, kSwayLean, 0.0f}}}, kSwaySegment}};
}

// Every name of the boss's table once (the two web-rush sets share some),
// and the body's own, all on the sway.
std::vector<HeroCue> ArenaCues(uint32_t swayClip)
{
    std::vector<uint32_t> names(std::begin(ExoDorrik::skauiAnimNames), std::end(ExoDorrik::skauiAnimNames));
    names.push_back(ExoDorrik::kBodyAnimName);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<HeroCue> cues;
    for (uint32_t name : names)
        cues.push_back({name, swayClip});
    return cues;
}

std::vector<GameObjRecord> ArenaObjects(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    GameObjRecord boss =
        Figure(crc(kBossName), kBossName, kArenaCentre, crc(kBossModel), crc(kBossTreeName), skeleton, false);
    boss.logic = GameObjLogic{crc(kBossClass)};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, BossArgs(crc));
    GameObjRecord saurian = Figure(crc(kSaurianName), kSaurianName, kSaurianStart, crc(kSaurianModel),
                                   crc(kObjectTreeName), skeleton, true);
    // The body template the boss puts on its torso as the fight starts.
    GameObjRecord body = Figure(ExoDorrik::kBodyName, "ExoArenaBody", kArenaCentre, crc(kBodyModel),
                                crc(kObjectTreeName), skeleton, false);
    GameObjRecord ghost =
        PlacedObject(ExoDorrik::kGhostName, "ExoArenaGhost", kNoNameHash, kGhostAt[0], kGhostAt[1], kGhostAt[2]);
    ghost.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(ghost.nameCrc, PerchGhostArgs())});
    return {boss, saurian, body, ghost};
}

// The fight's start and end: one relay tells the boss to notify it, the
// other starts the fight with the Saurian, both once the package is set up.
std::vector<GameObjRecord> FightRelays(NameCrcFn crc)
{
    constexpr uint32_t kFirstWord = 0;
    return {RelayObject(crc, kNotifyName, SampleRelay::kCueStart, kBossName, ExoDorrik::kMsgSetNotify,
                        {SampleRelay::kSelfName}, {kFirstWord}),
            RelayObject(crc, kStarterName, SampleRelay::kCueStart, kBossName, ExoDorrik::kMsgStartFight,
                        {crc(kSaurianName)}, {kFirstWord})};
}

// The hero's health, which the trace follows.
GameObjRecord HealthManager(NameCrcFn crc)
{
    GameObjRecord manager = PlacedObject(crc(kHealthManagerName), kHealthManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kHealthManagerClass)};
    manager.logic->paramBlock = ParamBlockChunk(manager.nameCrc, HealthManagerArgs(crc));
    return manager;
}

std::vector<Piece> ArenaPieces()
{
    const float h = kArenaHalfSize;
    const float x = kArenaCentre[0], z = kArenaCentre[2];
    return {{"ExoArenaFloor", kFloorColour, {Top(x - h, x + h, z - h, z + h, kFloorY)}}};
}

} // namespace

// A tree whose layers stack, each a cue slot of its own, empty until
// played; the names are looked up sorted.
ResourceRecord LayerTree(NameCrcFn crc, const char* name, std::vector<uint32_t> layers)
{
    constexpr uint32_t kLinkCue = 1;
    constexpr uint32_t kLayers = 0x0;
    AnimTree tree;
    tree.blenderNames = {{crc(name), 0}};
    for (const uint32_t layer : layers) {
        const uint32_t slot = uint32_t(tree.cues.size());
        tree.cueNames.push_back({layer, slot});
        tree.cues.push_back({0, slot, kNoName, 0});
        tree.links.push_back({slot, kLinkCue});
    }
    std::sort(tree.cueNames.begin(), tree.cueNames.end());
    AnimTree::Blender blender;
    blender.children = uint32_t(tree.cues.size());
    blender.mode = kLayers;
    tree.blenders = {blender};
    ResourceRecord record = AnimTreeRecord(crc(name), tree);
    record.header.name = name;
    return record;
}

// A figure of the arena: a 3D object on the figures' skeleton with its
// model and tree, facing +z or, when asked, -z.
GameObjRecord Figure(uint32_t nameCrc, const char* name, const std::array<float, 3>& at, uint32_t model, uint32_t tree,
                     const samplestatue::SkeletonNames& skeleton, bool facingNegZ)
{
    GameObjRecord figure = PlacedObject(nameCrc, name, kNoNameHash, at[0], at[1], at[2]);
    constexpr size_t kXX = 0, kZZ = 10;
    if (facingNegZ) {
        figure.matrix[kXX] = -1.0f;
        figure.matrix[kZZ] = -1.0f;
    }
    figure.type = kGameObj3d;
    Obj3dRecord record;
    record.hierarchyCrc = skeleton.skeleton;
    record.geometryCrc = model;
    record.animTreeCrc = tree;
    figure.typeRecord = Obj3dTypeRecord(record);
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(model);
    figure.references = references;
    return figure;
}

Bytes BossArenaExoPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the exo-suit boss's arena";
    course.pieces = ArenaPieces();
    course.spawn = kHeroStart;
    course.heroBones = BossBones();
    const uint32_t firstClip = CLIP_COUNT;
    course.clips = ArenaClips();
    course.cues = ArenaCues(firstClip);
    // The hero plays the fight's phase-4 poses on layers of their own.
    course.heroLayers = {ExoDorrik::kPhase4AddLayer, ExoDorrik::kPhase4LinkedLayer};
    course.suits = {{crc(kBossModel), kBossColour, kBossTrim},
                    {crc(kSaurianModel), kSaurianColour, kSaurianTrim},
                    {crc(kBodyModel), kBodyColour, kBodyColour, SHAPE_BOX, kBodySize}};
    course.trees = {LayerTree(crc, kBossTreeName,
                              {ExoDorrik::kBossLayer, ExoDorrik::kShootLayer, ExoDorrik::kPhase4AddLayer,
                               ExoDorrik::kPhase4LinkedLayer}),
                    LayerTree(crc, kObjectTreeName,
                              {ExoDorrik::kObjectLayer, ExoDorrik::kPhase4AddLayer, ExoDorrik::kPhase4LinkedLayer})};
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    course.objectsBeforeHero.push_back(HealthManager(crc));
    for (const GameObjRecord& object : ArenaObjects(crc, skeleton))
        course.objectsBeforeHero.push_back(object);
    for (const GameObjRecord& relay : FightRelays(crc))
        course.objectsAfterHero.push_back(relay);
    for (const GameObjRecord& manager : WebRushManagers(crc))
        course.objectsAfterHero.push_back(manager);
    AddHeroCourse6Rush(crc, course);
    course.logicClasses = {kBossClass,
                           kHealthManagerClass,
                           machinery::kRelayClass,
                           course6::kRushManagerClass,
                           course6::kContextualManagerClass,
                           cameras::kWebRushClass};
    course.playerContext = course4::kOutdoorContext;
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
