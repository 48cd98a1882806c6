#include "SampleHeroLevel.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseVantor/PC/VantorFall.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/BaseVantor/PC/VantorJump.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "SampleBloomContext.h"
#include "SampleFigure.h"
#include "SampleHeroCameras.h"
#include "SampleHeroHud.h"
#include "SampleHeroLevelPieces.h"
#include "SampleLinkedArgs.h"
#include "SampleStatue.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using samplestatue::AnimDesc;
using samplestatue::AXIS_X;
using samplestatue::AXIS_Z;
using samplestatue::kCrownBone;
using samplestatue::kTipBone;

constexpr uint32_t kLanguageEnglish = 1;
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// The layer the hero's moves play their cues on, his main collision
// primitive, and the bone his ground detection measures from (at his feet):
// names his code looks up.
constexpr uint32_t kMainLayer = 0xB37092DC;
constexpr uint32_t kMainColPrim = 0x7E678633;
constexpr uint32_t kReferenceBone = 0x58084C4A;

// Resource names of this level.
constexpr const char* kHeroSkeleton = "HeroSkeleton";
constexpr const char* kHeroGeometry = "HeroGeometry";
constexpr const char* kHeroTree = "HeroTree";
constexpr const char* kHeroBlend = "HeroBlend";
constexpr const char* kIdleCue = "HeroIdle";
constexpr const char* kHeroArgs = "VantorArgs";
constexpr const char* kHeroParams = "HeroParams";
constexpr const char* kAirControl = "HeroAirControl";
constexpr const char* kHeroBank = "HeroSounds";

// The hero's body: a capsule standing on his feet, of his mass.
constexpr float kBodyRadius = 0.3f;
constexpr float kBodyHalfHeight = 0.6f;
constexpr float kBodyCentreY = 0.9f;
constexpr float kBodyMass = 75.0f;

// His legs (on a course that gives him them), after the skeleton's three
// bones: a leg from each hip down to a foot bone just above the ground, so
// a foot touches the ground while its leg hangs straight. The feet bear
// the names his code reads his feet by.
enum LegBone_e : uint32_t { BONE_LEFT_LEG = samplestatue::kBoneCount, BONE_RIGHT_LEG, BONE_LEFT_FOOT, BONE_RIGHT_FOOT };
constexpr uint32_t kLeftFootBone = 0xC18B6463;
constexpr uint32_t kRightFootBone = 0x3B845900;
constexpr float kHipSide = 0.15f;
constexpr float kHipHeight = 0.9f;
constexpr float kLegLength = 0.85f;
// How far a leg swings forward (about x) to lift its foot: the foot rises
// to about 0.2 above the ground.
constexpr float kLegSwing = -0.6f;

// The stride: the left leg swings forward and back, then the right.
AnimDesc StrideClip()
{
    static_assert(kStrideSegments == 4, "a lift and a set-down for each leg");
    return {"HeroStrideAnim",
            {{BONE_LEFT_LEG, AXIS_X, {0.0f, kLegSwing, 0.0f, 0.0f, 0.0f}},
             {BONE_RIGHT_LEG, AXIS_X, {0.0f, 0.0f, 0.0f, kLegSwing, 0.0f}}},
            uint8_t(kStrideSegmentFrames)};
}

// Short clips on the statue's skeleton, one per move, 30 frames a second:
// an idle sway that loops, a crouch for the take-off, a stretch in the air,
// a wobble while falling and a dip on landing; then the course's own, and
// the stride of a hero with legs.
std::vector<AnimDesc> Clips(const HeroCourse& course)
{
    std::vector<AnimDesc> clips = {
        {"HeroIdleAnim", {{kTipBone, AXIS_Z, {0.0f, 0.06f, 0.0f, -0.06f, 0.0f}}}, 15},
        {"HeroTakeOffAnim", {{kTipBone, AXIS_X, {0.0f, 0.4f}}}, 6},
        {"HeroAirAnim", {{kTipBone, AXIS_X, {0.4f, -0.2f}}}, 9},
        {"HeroFallAnim", {{kCrownBone, AXIS_Z, {0.0f, 0.3f, 0.0f, -0.3f, 0.0f}}}, 6},
        {"HeroLandAnim", {{kTipBone, AXIS_X, {0.5f, 0.0f}}}, 9},
    };
    clips.insert(clips.end(), course.clips.begin(), course.clips.end());
    if (course.heroLegs)
        clips.push_back(StrideClip());
    return clips;
}

// The cues the on-foot moves play, each on its clip, then the course's;
// with legs, his run (walking or running) strides.
std::vector<HeroCue> HeroCues(NameCrcFn crc, const HeroCourse& course)
{
    std::vector<HeroCue> cues = {{crc(kIdleCue), CLIP_IDLE},
                                 {VantorJump::kCueTakeOff, CLIP_TAKE_OFF},
                                 {VantorJump::kCueDefaultAir, CLIP_AIR},
                                 {VantorJump::kCueAerialFallIntro, CLIP_AIR},
                                 {VantorGroundMove::kCueFallIntro, CLIP_FALL},
                                 {VantorFall::kCueDefaultFall, CLIP_FALL},
                                 {VantorFall::kCueDefaultLanding, CLIP_LAND}};
    cues.insert(cues.end(), course.cues.begin(), course.cues.end());
    if (course.heroLegs)
        cues.push_back({VantorGroundMove::kCueRun, uint32_t(Clips(course).size() - 1)});
    return cues;
}

// Discardable data records, in file order: the hero's model, the level
// pieces' models, the course's suits, the clips, the HUD's, then the
// sounds' media.
constexpr uint32_t kDataGeometry = 0;
constexpr uint32_t kDataFirstPiece = 1;
using DataOffsets = std::vector<uint32_t>;

uint32_t FirstSuitRecord(const HeroCourse& course)
{
    return kDataFirstPiece + uint32_t(course.pieces.size());
}

uint32_t FirstClipRecord(const HeroCourse& course)
{
    return FirstSuitRecord(course) + uint32_t(course.suits.size());
}

// The HUD's records follow the clips, then come the sounds', the course's
// own HUD's, the course's blobs and its height maps, which close the list.
DataOffsets::const_iterator HeightMapsBegin(const HeroCourse& course, const DataOffsets& offsets)
{
    return offsets.end() - std::ptrdiff_t(course.heightMaps.size());
}

DataOffsets::const_iterator BlobsBegin(const HeroCourse& course, const DataOffsets& offsets)
{
    return HeightMapsBegin(course, offsets) - std::ptrdiff_t(course.binaryData.size());
}

DataOffsets::const_iterator SoundsEnd(const HeroCourse& course, const DataOffsets& offsets)
{
    return BlobsBegin(course, offsets) - std::ptrdiff_t(course.courseHud.records.size());
}

std::vector<uint32_t> HudOffsets(const HeroCourse& course, const DataOffsets& offsets)
{
    const auto first = offsets.begin() + FirstClipRecord(course) + std::ptrdiff_t(Clips(course).size());
    return std::vector<uint32_t>(first, SoundsEnd(course, offsets) - std::ptrdiff_t(course.sounds.size()));
}

std::vector<uint32_t> SoundOffsets(const HeroCourse& course, const DataOffsets& offsets)
{
    const auto end = SoundsEnd(course, offsets);
    return std::vector<uint32_t>(end - std::ptrdiff_t(course.sounds.size()), end);
}

std::vector<uint32_t> CourseHudOffsets(const HeroCourse& course, const DataOffsets& offsets)
{
    return std::vector<uint32_t>(SoundsEnd(course, offsets), BlobsBegin(course, offsets));
}

ResourceLibrary Library(uint32_t chunkType, std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = chunkType;
    library.records = std::move(records);
    return library;
}

ChunkWriter LogicCodeLibrary(NameCrcFn crc, const HeroCourse& course)
{
    std::vector<ResourceRecord> records;
    for (const char* name : {"StartupControl", kHeroName, kSpawnClass, kPadClass})
        records.push_back(LogicCodeRecord(crc(name), name));
    for (const char* name : course.logicClasses)
        records.push_back(LogicCodeRecord(crc(name), name));
    for (const char* name : CameraRigClasses())
        records.push_back(LogicCodeRecord(crc(name), name));
    if (course.hud)
        for (const char* name : HudClasses(course.gameHud))
            records.push_back(LogicCodeRecord(crc(name), name));
    return ResourceLibraryChunk(Library(kChunkLogicCodeLibrary, std::move(records)));
}

// The hero's tuning: the modules' shared words (turn rate and speed scale,
// then the in-air look zone and look speeds in degrees), the jump's block
// naming the air control (read at its first and second words), the air
// control itself, and his own block, which holds no action list here.
ChunkWriter ParamBlockLibrary(NameCrcFn crc, const HeroCourse& course)
{
    constexpr float kTurnRate = 540.0f;
    constexpr float kSpeedScale = 1.0f;
    constexpr float kLookZone[2] = {20.0f, 90.0f};
    constexpr float kLookSpeed[2] = {45.0f, 360.0f};
    const Bytes modules = ArgsRecordWriter(crc("HeroModuleArgs"))
                              .F32(kTurnRate)
                              .F32(kSpeedScale)
                              .F32(kLookZone[0])
                              .F32(kLookZone[1])
                              .F32(kLookSpeed[0])
                              .F32(kLookSpeed[1])
                              .Build();
    const Bytes jump = ArgsRecordWriter(crc("HeroJumpArgs")).U32(crc(kAirControl)).U32(crc(kAirControl)).Build();
    // Maximum speed, release drag, braking floor, high and low accelerations,
    // their speed thresholds, and the drag above the maximum.
    const Bytes air = ArgsRecordWriter(crc("HeroAirControlArgs"))
                          .F32(8.0f)
                          .F32(1.3f)
                          .F32(5.0f)
                          .F32(80.0f)
                          .F32(50.0f)
                          .F32(3.0f)
                          .F32(8.0f)
                          .F32(0.5f)
                          .Build();
    constexpr uint32_t kEmptyWords = 8;
    ArgsRecordWriter own(crc("HeroParamsArgs"));
    for (uint32_t i = 0; i < kEmptyWords; ++i)
        own.U32(0);
    std::vector<ResourceRecord> blocks = {TuningBlock(VantorModule::kModuleParamsName, "HeroModules", modules),
                                          TuningBlock(VantorJump::kJumpParamsName, "HeroJump", jump),
                                          TuningBlock(crc(kAirControl), kAirControl, air),
                                          TuningBlock(crc(kHeroParams), kHeroParams, own.Build())};
    blocks.insert(blocks.end(), course.blocks.begin(), course.blocks.end());
    return ResourceLibraryChunk(Library(kChunkParamBlockLibrary, std::move(blocks)));
}

// The walk/run curve: nothing below the stick's dead zone, a walk up to
// about two thirds of a push, then up to a full run.
ChunkWriter CurveLibrary()
{
    constexpr float kSamples[][2] = {{0.0f, 0.0f}, {0.25f, 0.0f}, {0.7f, 0.1f}, {1.0f, 1.0f}};
    ChunkWriter data(CM_SUBCHUNK_CURVE_DATA);
    data.Sub(ChunkWriter(0).U32(0));
    ChunkWriter samples(0);
    for (const auto& sample : kSamples)
        samples.F32(sample[0]).F32(sample[1]);
    data.Sub(samples);
    ResourceRecord record;
    record.header.nameCRC = VantorGroundMove::kCurveName;
    record.header.type = CM_RESOURCE_CURVE;
    record.header.name = "HeroWalkRun";
    record.classData = data;
    return ResourceLibraryChunk(Library(CM_CHUNK_CURVE_LIBRARY, {record}));
}

// The hero's bones his body hangs on: his legs' own when he has legs.
samplefigure::BodyBones BodyBones(const HeroCourse& course)
{
    samplefigure::BodyBones bones;
    if (course.heroLegs) {
        bones.leftLeg = BONE_LEFT_LEG;
        bones.rightLeg = BONE_RIGHT_LEG;
    }
    return bones;
}

// A model of the course's in its shape and colours, each writing depth as
// the level's pieces do; the column's one material is named as the model.
Geometry SuitModel(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course, const HeroSuit& suit)
{
    switch (suit.shape) {
    case SHAPE_BOX:
        return samplefigure::Box(crc, colour, suit.nameCrc, suit.colour, suit.size);
    case SHAPE_COLUMN: {
        Geometry model = samplestatue::Geometry(crc, colour(suit.colour));
        model.materialNames = {{suit.nameCrc, 0}};
        MaterialDesc material;
        material.key = suit.nameCrc;
        material.flags = kMaterialDepthWrite;
        material.contexts[0] = colour(suit.colour);
        material.contexts[1] = samplebloom::BloomContext(material.contexts[0]);
        model.materials = {MaterialChunk(material)};
        return model;
    }
    case SHAPE_OWN:
        return suit.model(crc, colour);
    case SHAPE_BODY:
        break;
    }
    return samplefigure::Body(crc, colour, suit.nameCrc, {suit.colour, suit.trim}, BodyBones(course));
}

Geometry HeroModel(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course)
{
    return SuitModel(crc, colour, course, {crc(kHeroGeometry), kHeroColour});
}

Geometry PieceModel(NameCrcFn crc, ColourContextFn colour, const Piece& piece)
{
    return PieceModel(crc, piece, colour(piece.colour));
}

ResourceRecord Model(uint32_t nameCrc, const Geometry& model, uint32_t offset)
{
    ResourceRecord record = GeometryRecord(nameCrc, model, true, -1);
    record.header.discardableOffset = offset;
    return record;
}

ChunkWriter GeometryLibrary(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course, const DataOffsets& offsets)
{
    std::vector<ResourceRecord> records = {
        Model(crc(kHeroGeometry), HeroModel(crc, colour, course), offsets[kDataGeometry])};
    const std::vector<Piece>& pieces = course.pieces;
    for (uint32_t i = 0; i < pieces.size(); ++i)
        records.push_back(Model(crc(pieces[i].name), PieceModel(crc, colour, pieces[i]), offsets[kDataFirstPiece + i]));
    for (uint32_t i = 0; i < course.suits.size(); ++i)
        records.push_back(Model(course.suits[i].nameCrc, SuitModel(crc, colour, course, course.suits[i]),
                                offsets[FirstSuitRecord(course) + i]));
    return ResourceLibraryChunk(Library(kChunkGeometryLibrary, std::move(records)));
}

ChunkWriter ClipLibrary(NameCrcFn crc, const HeroCourse& course, const DataOffsets& offsets)
{
    ResourceLibrary library;
    library.chunkType = kChunkHAnimLibrary;
    const std::vector<AnimDesc> clips = Clips(course);
    for (uint32_t clip = 0; clip < clips.size(); ++clip)
        library.records.push_back(samplestatue::AnimRecord(crc, HeroSkeleton(crc, course), clips[clip],
                                                           offsets[FirstClipRecord(course) + clip]));
    return ResourceLibraryChunk(library);
}

// The course's height maps: each one's class data is its header, its
// samples are in its data record.
ChunkWriter HeightMapLibrary(const HeroCourse& course, const DataOffsets& offsets)
{
    ResourceLibrary library;
    library.chunkType = CM_CHUNK_HEIGHT_MAP_LIBRARY;
    const auto first = HeightMapsBegin(course, offsets);
    for (size_t i = 0; i < course.heightMaps.size(); ++i) {
        const HeightMapBlob& map = course.heightMaps[i];
        ResourceRecord record;
        record.header.nameCRC = map.nameCrc;
        record.header.type = CM_RESOURCE_HEIGHT_MAP;
        record.header.discardableOffset = *(first + std::ptrdiff_t(i));
        record.classData = ChunkWriter(CM_SUBCHUNK_HEIGHT_MAP_DATA);
        for (const uint32_t word : map.header)
            record.classData.U32(word);
        library.records.push_back(record);
    }
    return ResourceLibraryChunk(library);
}

// The course's blobs: each one's class data is its size, its bytes are in
// its data record (the last records of the package, in order).
ChunkWriter BinaryDataLibrary(const HeroCourse& course, const DataOffsets& offsets)
{
    ResourceLibrary library;
    library.chunkType = CM_CHUNK_BINARY_DATA_LIBRARY;
    const auto first = BlobsBegin(course, offsets);
    for (size_t i = 0; i < course.binaryData.size(); ++i) {
        const BinaryBlob& blob = course.binaryData[i];
        ResourceRecord record;
        record.header.nameCRC = blob.nameCrc;
        record.header.type = CM_RESOURCE_BINARY_DATA;
        record.header.discardableOffset = *(first + std::ptrdiff_t(i));
        record.classData = ChunkWriter(CM_SUBCHUNK_BINARY_DATA_DATA);
        record.classData.U32(uint32_t(blob.bytes.size()));
        library.records.push_back(record);
    }
    return ResourceLibraryChunk(library);
}

ChunkWriter CueLibrary(NameCrcFn crc, const HeroCourse& course)
{
    constexpr uint32_t kKindKeyframes = 1;
    ResourceLibrary library;
    library.chunkType = kChunkAnimationCueLibrary;
    const std::vector<AnimDesc> clips = Clips(course);
    constexpr uint32_t kKindTree = 2;
    for (const HeroCue& cue : HeroCues(crc, course))
        library.records.push_back(AnimCueRecord(cue.nameCrc, {{crc(clips[cue.clip].name), kKindKeyframes, 1.0f, 0}}));
    for (const HeroSubTree& tree : course.heroSubTrees)
        library.records.push_back(AnimCueRecord(tree.cueName, {{crc(tree.name), kKindTree, 1.0f, 0}}));
    return ResourceLibraryChunk(library);
}

// One blender over a base cue, which loops its cue resource until a move
// plays there, and further layers, empty until played. The layers stack,
// each over those before it. The names are looked up sorted.
AnimTree LayeredTree(uint32_t baseName, uint32_t blenderName, uint32_t baseCue, const std::vector<uint32_t>& layers)
{
    constexpr uint32_t kCueLoops = 0x1;
    constexpr uint32_t kLayers = 0x0;
    constexpr uint32_t kLinkCue = 1;
    AnimTree tree;
    tree.cueNames = {{baseName, 0}};
    tree.blenderNames = {{blenderName, 0}};
    tree.cues = {{0, 0, baseCue, kCueLoops}};
    tree.links = {{0, kLinkCue}};
    for (const uint32_t layer : layers) {
        const uint32_t slot = uint32_t(tree.cues.size());
        tree.cueNames.push_back({layer, slot});
        tree.cues.push_back({0, slot, kNoName, 0});
        tree.links.push_back({slot, kLinkCue});
    }
    std::sort(tree.cueNames.begin(), tree.cueNames.end());
    AnimTree::Blender layer;
    layer.children = uint32_t(tree.cues.size());
    layer.mode = kLayers;
    layer.weight = 0.0f;
    tree.blenders = {layer};
    return tree;
}

// His main layer idles until a move plays its cue or its tree there; the
// land layer of a hero with legs strides over it, and what a further layer
// of the course plays shows over both.
ResourceRecord HeroTree(NameCrcFn crc, const HeroCourse& course)
{
    std::vector<uint32_t> layers = course.heroLayers;
    if (course.heroLegs)
        layers.insert(layers.begin(), VantorGroundMove::kLandChannel);
    ResourceRecord record =
        AnimTreeRecord(crc(kHeroTree), LayeredTree(kMainLayer, crc(kHeroBlend), crc(kIdleCue), layers));
    record.header.name = kHeroTree;
    return record;
}

// A tree of a module's: its base under its layers.
ResourceRecord SubTree(NameCrcFn crc, const HeroSubTree& sub)
{
    ResourceRecord record =
        AnimTreeRecord(crc(sub.name), LayeredTree(crc(sub.name), crc(kHeroBlend), sub.baseCue, sub.layers));
    record.header.name = sub.name;
    return record;
}

ChunkWriter TreeLibrary(NameCrcFn crc, const HeroCourse& course)
{
    std::vector<ResourceRecord> records = {HeroTree(crc, course)};
    for (const HeroSubTree& sub : course.heroSubTrees)
        records.push_back(SubTree(crc, sub));
    records.insert(records.end(), course.trees.begin(), course.trees.end());
    return ResourceLibraryChunk(Library(kChunkAnimTreeLibrary, std::move(records)));
}

ChunkWriter Environments(NameCrcFn crc, const HeroCourse& course)
{
    Environment level;
    level.header.nameCRC = crc(kHeroEnvironment);
    level.header.name = kHeroEnvironment;
    level.parts = {PiecesCollisionMap(crc, course.pieces)};
    if (!course.navMeshes.empty()) {
        NavMeshMap paths;
        paths.meshes = course.navMeshes;
        paths.octree = NavOctree(paths.meshes);
        level.parts.push_back(NavMeshMapChunk(paths));
    }
    level.parts.insert(level.parts.end(), course.environmentParts.begin(), course.environmentParts.end());
    return EnvironmentsChunk({level});
}

GameObjPhysic HeroBody(const HeroCourse& course)
{
    ColVolume capsule;
    capsule.kind = kShapeSweptSphere;
    capsule.values = {kBodyRadius, kBodyHalfHeight};
    capsule.transform = Translation({0.0f, kBodyCentreY, 0.0f});
    capsule.hasMass = true;
    capsule.mass = kBodyMass;
    capsule.primFlags |= course.heroPrimFlags;
    capsule.typeMask |= course.heroPassThrough;
    capsule.envNoResponseMask = course.heroPassThrough;
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    physic.collisionEntries = {{kMainColPrim, 0}};
    physic.collisionData = ColVolumeData({capsule});
    return physic;
}

// The hero on the stand-in model, his arguments naming his own block; his
// model, cues, walk/run curve and the course's blobs stay loaded with him.
GameObjRecord Hero(NameCrcFn crc, const HeroCourse& course)
{
    const std::array<float, 3>& at = course.spawn;
    GameObjRecord hero = PlacedObject(crc(kHeroName), kHeroName, kNoNameHash, at[0], at[1], at[2]);
    hero.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = crc(kHeroSkeleton);
    model.geometryCrc = crc(kHeroGeometry);
    model.animTreeCrc = crc(kHeroTree);
    hero.typeRecord = Obj3dTypeRecord(model);
    hero.typeChunks = course.heroTypeChunks;
    GameObjLogic logic;
    logic.codeNameCrc = crc(kHeroName);
    logic.paramBlock =
        ParamBlockChunk(crc(kHeroArgs), ArgsRecordWriter(crc(kHeroArgs)).U32(kNoName).U32(crc(kHeroParams)).Build());
    hero.logic = logic;
    hero.physic = HeroBody(course);
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(kHeroGeometry));
    for (const HeroCue& cue : HeroCues(crc, course))
        references.U32(kResourceTypeAnimationCue).U32(cue.nameCrc);
    for (const HeroSubTree& sub : course.heroSubTrees)
        references.U32(kResourceTypeAnimationCue).U32(sub.cueName);
    references.U32(CM_RESOURCE_CURVE).U32(VantorGroundMove::kCurveName);
    samplesound::ReferenceEvents(crc, course.sounds, references);
    for (const BinaryBlob& blob : course.binaryData)
        references.U32(CM_RESOURCE_BINARY_DATA).U32(blob.nameCrc);
    hero.references = references;
    return hero;
}

// A piece of the level shown at the origin (its model is in world
// coordinates) on the statue's skeleton.
GameObjRecord PieceObject(NameCrcFn crc, const Piece& piece)
{
    GameObjRecord object = PlacedObject(crc(piece.name), piece.name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    object.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = crc(samplestatue::kSkeleton);
    model.geometryCrc = crc(piece.name);
    object.typeRecord = Obj3dTypeRecord(model);
    object.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeGeometry).U32(crc(piece.name));
    return object;
}

// The spawn point's arguments on a level where his spawn is its respawn:
// the player context, the respawn flag and the actions fired then, each an
// element naming its target followed, after every element, by its record.
Bytes SpawnArgs(NameCrcFn crc, const HeroCourse& course)
{
    ArgsRecordWriter record(crc("SampleHeroSpawnArgs"));
    record.U32(course.playerContext).U32(uint32_t(course.respawnOnSpawn));
    const uint32_t listAt = record.Pos();
    if (listAt != kSpawnArgRespawnActions)
        return {};
    const auto count = uint32_t(course.respawnActions.size());
    record.U16(0).U16(uint16_t(count));
    if (count == 0)
        return record.Build();
    record.PatchU16(listAt, uint16_t(record.Pos() - listAt));
    std::vector<samplelinked::Action> list;
    for (const SpawnAction& action : course.respawnActions)
        list.push_back({crc(action.target), action.type, {action.word}});
    record.Raw(samplelinked::ActionListBytes(crc("GLActionArgs"), list));
    return record.Build();
}

GameObjRecord SampleObject(NameCrcFn crc, const HeroCourse& course, const char* name, const char* logicClass)
{
    const std::array<float, 3>& at = course.spawn;
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, at[0], at[1], at[2]);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

ChunkWriter Objects(NameCrcFn crc, const HeroCourse& course)
{
    std::vector<ChunkWriter> objects;
    for (const GameObjRecord& object : CameraRig(crc, course.cameraRestPitch, course.cameraLandingPitch))
        objects.push_back(GameObjChunk(object));
    for (const Piece& piece : course.pieces)
        objects.push_back(GameObjChunk(PieceObject(crc, piece)));
    for (const GameObjRecord& object : course.objectsBeforeHero)
        objects.push_back(GameObjChunk(object));
    GameObjRecord spawn = SampleObject(crc, course, kSpawnName, kSpawnClass);
    if (course.respawnOnSpawn)
        spawn.logic->paramBlock = ParamBlockChunk(spawn.nameCrc, SpawnArgs(crc, course));
    else if (course.playerContext != kKeepPlayerContext)
        spawn.logic->paramBlock = ParamBlockChunk(
            spawn.nameCrc, ArgsRecordWriter(crc("SampleHeroSpawnArgs")).U32(course.playerContext).Build());
    for (const GameObjRecord& object : {SampleObject(crc, course, kPadName, kPadClass), spawn, Hero(crc, course)})
        objects.push_back(GameObjChunk(object));
    for (const GameObjRecord& object : course.objectsAfterHero)
        objects.push_back(GameObjChunk(object));
    if (course.hud)
        for (const GameObjRecord& object : HudObjects(crc, course.gameHud))
            objects.push_back(GameObjChunk(object));
    return GameObjsChunk(objects);
}

std::vector<ChunkWriter> Chunks(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course,
                                const DataOffsets& offsets)
{
    std::vector<ChunkWriter> chunks = {PackageHeaderChunk(course.packageIndex, course.packageName, course.description),
                                       LanguageMapChunk({kLanguageEnglish}),
                                       LogicCodeLibrary(crc, course),
                                       ParamBlockLibrary(crc, course),
                                       CurveLibrary(),
                                       samplestatue::HierarchyLibrary(HeroSkeleton(crc, course)),
                                       samplestatue::HierarchyLibrary(crc),
                                       samplestatue::HierarchyLibrary(CameraHolderSkeleton(crc))};
    samplehud::HudLibrarySet hud;
    if (course.hud)
        hud = HudLibraries(crc, HudOffsets(course, offsets), course.gameHud, course.bossBarTop);
    if (course.courseHud.libraries)
        hud.Merge(course.courseHud.libraries(CourseHudOffsets(course, offsets)));
    if (course.hud || course.courseHud.libraries)
        for (const ChunkWriter& chunk : hud.Chunks())
            chunks.push_back(chunk);
    for (const ChunkWriter& chunk : {GeometryLibrary(crc, colour, course, offsets), ClipLibrary(crc, course, offsets),
                                     CueLibrary(crc, course), TreeLibrary(crc, course), Environments(crc, course)})
        chunks.push_back(chunk);
    if (!course.paramTrees.empty())
        chunks.push_back(ResourceLibraryChunk(Library(kChunkParamTreeLibrary, course.paramTrees)));
    if (!course.sounds.empty())
        for (const ChunkWriter& chunk :
             samplesound::Libraries(crc, kHeroBank, course.sounds, SoundOffsets(course, offsets)))
            chunks.push_back(chunk);
    chunks.insert(chunks.end(), course.libraries.begin(), course.libraries.end());
    if (!course.binaryData.empty())
        chunks.push_back(BinaryDataLibrary(course, offsets));
    if (!course.heightMaps.empty())
        chunks.push_back(HeightMapLibrary(course, offsets));
    chunks.push_back(Objects(crc, course));
    return chunks;
}

} // namespace

HeroSubTree HurtOverlay(NameCrcFn crc)
{
    return {"HeroHurtOverlay", VantorHurt::kOverlayName, crc(kIdleCue), {VantorHurt::kHurtCue}};
}

samplestatue::SkeletonNames HeroSkeleton(NameCrcFn crc)
{
    samplestatue::SkeletonNames names;
    names.skeleton = crc(kHeroSkeleton);
    names.bones = {kReferenceBone, crc("HeroSpine"), crc("HeroHead")};
    return names;
}

samplestatue::SkeletonNames HeroSkeleton(NameCrcFn crc, const HeroCourse& course)
{
    samplestatue::SkeletonNames names = HeroSkeleton(crc);
    if (course.heroSpineName != 0)
        names.bones[1] = course.heroSpineName;
    if (course.heroLegs) {
        const float down = -kLegLength;
        names.extra = {{crc("HeroLeftLeg"), samplestatue::kRootBone, {-kHipSide, kHipHeight, 0.0f}},
                       {crc("HeroRightLeg"), samplestatue::kRootBone, {kHipSide, kHipHeight, 0.0f}},
                       {kLeftFootBone, BONE_LEFT_LEG, {0.0f, down, 0.0f}},
                       {kRightFootBone, BONE_RIGHT_LEG, {0.0f, down, 0.0f}}};
    }
    names.extra.insert(names.extra.end(), course.heroBones.begin(), course.heroBones.end());
    return names;
}

ResourceRecord TuningBlock(uint32_t nameCrc, const char* name, const Bytes& record)
{
    return ParamBlockRecord(nameCrc, name, ParamBlockArrayChunk(1, {ParamBlockChunk(nameCrc, record)}));
}

Bytes HeroLevelPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the hero's fixture level";
    course.pieces = LevelPieces();
    course.hud = true;
    return HeroCoursePackage(crc, colour, course);
}

// The discardable data follows every chunk: the chunks are measured once
// and written again with the records' offsets.
Bytes HeroCoursePackage(NameCrcFn crc, ColourContextFn colour, const HeroCourse& course)
{
    std::vector<ChunkWriter> records = {GeometryDataRecord(HeroModel(crc, colour, course), false)};
    for (const Piece& piece : course.pieces)
        records.push_back(GeometryDataRecord(PieceModel(crc, colour, piece), false));
    for (const HeroSuit& suit : course.suits)
        records.push_back(GeometryDataRecord(SuitModel(crc, colour, course, suit), false));
    for (const AnimDesc& clip : Clips(course))
        records.push_back(samplestatue::AnimDataRecord(HeroSkeleton(crc, course), clip));
    if (course.hud)
        for (const ChunkWriter& record : HudDataRecords(course.gameHud))
            records.push_back(record);
    for (const ChunkWriter& record : samplesound::DataRecords(course.sounds))
        records.push_back(record);
    for (const ChunkWriter& record : course.courseHud.records)
        records.push_back(record);
    for (const BinaryBlob& blob : course.binaryData)
        records.push_back(ChunkWriter(0).Sub(ChunkWriter(0).Raw(blob.bytes)));
    for (const HeightMapBlob& map : course.heightMaps)
        records.push_back(ChunkWriter(CM_SUBCHUNK_HEIGHT_MAP_RECORD)
                              .Sub(ChunkWriter(CM_SUBCHUNK_HEIGHT_MAP_INFO).U32(map.columns))
                              .Sub(ChunkWriter(CM_SUBCHUNK_HEIGHT_MAP_HEIGHTS).Raw(map.samples)));
    DataOffsets offsets(records.size(), 0);
    uint32_t offset = 2 * ChunkWriter::kHeaderSize;
    for (const ChunkWriter& chunk : Chunks(crc, colour, course, offsets))
        offset += static_cast<uint32_t>(chunk.Build().size());
    ChunkWriter data(kChunkDiscardableSection);
    for (uint32_t i = 0; i < records.size(); ++i) {
        offsets[i] = offset;
        offset += static_cast<uint32_t>(records[i].Build().size());
        data.Sub(records[i]);
    }
    PackageWriter writer;
    for (const ChunkWriter& chunk : Chunks(crc, colour, course, offsets))
        writer.Add(chunk);
    writer.Add(data);
    return writer.Build();
}

} // namespace samplehero
