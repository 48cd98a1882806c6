#include "SampleHeroCourse5.h"

#include "Engine/Physic/PSObjColPrim.h"
#include "Gamelogic/BaseVantor/Manager/SuitManager.h"
#include "Gamelogic/BaseVantor/Misc/SubjectiveViewControl.h"
#include "Gamelogic/BaseVantor/PC/VantorFallInWater.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorPettyCrimeIntro.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse5Layout.h"
#include "Gamelogic/Sample/SampleHeroCue.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "SampleEffects.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace course5;
using samplestatue::AnimDesc;
using samplestatue::AXIS_X;
using samplestatue::AXIS_Z;
using samplestatue::kCrownBone;
using samplestatue::kTipBone;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kArgsThirdWord = 1;
constexpr uint32_t kFloorColour = 0x707478FFu;
constexpr uint32_t kWaterColour = 0x2858B0FFu;
constexpr uint32_t kPoolColour = 0x303848FFu;
constexpr uint32_t kCostumeColour = 0xE020C0FFu;

// The course's clips, in the order of its cues' indices (after the hero's
// own): sinking (it loops), the leap out of the water (a second), the
// landing after it, the hero setting the person down, and the subjective
// view's own clip.
enum CourseClip_e : uint32_t { CLIP_SINK = CLIP_COUNT, CLIP_LEAP, CLIP_CLIMB, CLIP_DROP, CLIP_VIEW };
// The water's clips come first.
constexpr uint32_t kWaterClips = uint32_t(CLIP_DROP) - uint32_t(CLIP_SINK);

std::vector<AnimDesc> CourseClips()
{
    return {{"HeroSinkAnim", {{kTipBone, AXIS_Z, {0.0f, 0.2f, 0.0f}}}, 15},
            {"HeroLeapAnim", {{kTipBone, AXIS_X, {0.6f, 0.0f, -0.3f}}}, 15},
            {"HeroClimbAnim", {{kTipBone, AXIS_X, {0.4f, 0.0f}}}, 9},
            {"HeroDropAnim", {{kCrownBone, AXIS_X, {0.0f, 0.8f, 0.0f}}}, 9},
            {"HeroViewAnim", {{kTipBone, AXIS_Z, {0.0f, 0.3f, 0.0f, -0.3f, 0.0f}}}, 15}};
}

// The water's cues, on the course's clips from firstClip on.
std::vector<HeroCue> WaterCues(uint32_t firstClip)
{
    const auto clip = [firstClip](CourseClip_e c) { return firstClip + (uint32_t(c) - uint32_t(CLIP_COUNT)); };
    return {{VantorFallInWater::kIntro, clip(CLIP_SINK)},
            {VantorFallInWater::kOutOfWaterShort, clip(CLIP_LEAP)},
            {VantorFallInWater::kOutOfWaterFar, clip(CLIP_LEAP)},
            {VantorFallInWater::kOutroShort, clip(CLIP_CLIMB)},
            {VantorFallInWater::kOutroFar, clip(CLIP_CLIMB)}};
}

std::vector<HeroCue> CourseCues(NameCrcFn crc)
{
    std::vector<HeroCue> cues = WaterCues(CLIP_COUNT);
    cues.push_back({crc(kDropAnimCue), CLIP_DROP});
    cues.push_back({SubjectiveViewControl::kCueName, CLIP_VIEW});
    return cues;
}

std::vector<Piece> CoursePieces()
{
    constexpr float x0 = kCourseMinX, x1 = kCourseMaxX;
    return {{"HeroCourseNearFloor", kFloorColour, {Top(x0, x1, kNearFloorMinZ, kPoolMinZ, kFloorY)}},
            {"HeroCourseWater", kWaterColour, {Top(x0, x1, kPoolMinZ, kPoolMaxZ, kWaterY)}, kWaterCollision},
            {"HeroCoursePoolBottom", kPoolColour, {Top(x0, x1, kPoolMinZ, kPoolMaxZ, kPoolBottomY)}},
            {"HeroCourseFarFloor", kFloorColour, {Top(x0, x1, kPoolMaxZ, kFarFloorMaxZ, kFloorY)}}};
}

// An empty action list: its offset to where its first action would be.
ArgsRecordWriter& NoActions(ArgsRecordWriter& record)
{
    constexpr uint16_t kListHeader = 4;
    return record.U16(kListHeader).U16(0);
}

// The water block under its default name: the intro time, the path's two
// rises, no actions, and the landing marker (no spline).
ResourceRecord WaterBlock(NameCrcFn crc)
{
    ArgsRecordWriter record(crc("HeroWaterArgs"));
    record.F32(kWaterIntroTime).F32(kWaterRiseShort).F32(kWaterRiseFar).U32(0);
    NoActions(record);
    NoActions(record);
    record.U32(crc(kWaterLandingName)).U32(kNoName);
    return TuningBlock(VantorFallInWater::kDefaultBlockName, "HeroWater", record.Build());
}

// The suit table: one record for each suit, its stored value then its hash.
ResourceRecord SuitTable(NameCrcFn crc)
{
    constexpr uint16_t kListHeader = 4;
    constexpr uint32_t kRecordSize = 20;
    const uint32_t suits[][2] = {{1, SuitManager::kDefaultSuit}, {2, crc(kCostumeSuit)}};
    ArgsRecordWriter table(crc("HeroSuitTableArgs"));
    table.U16(kListHeader).U16(uint16_t(std::size(suits)));
    for (const auto& suit : suits)
        table.U32(kRecordSize).U32(crc("HeroSuitArgs")).U32(kArgsThirdWord).U32(suit[0]).U32(suit[1]);
    return TuningBlock(SuitManager::kSuitTableName, "HeroSuitTable", table.Build());
}

// The subjective view's tree: its one layer, empty until played.
ResourceRecord ViewTree(NameCrcFn crc)
{
    constexpr uint32_t kLinkCue = 1;
    AnimTree tree;
    tree.cueNames = {{SubjectiveViewControl::kLayer, 0}};
    tree.blenderNames = {{crc("HeroViewBlend"), 0}};
    tree.cues = {{0, 0, kNoName, 0}};
    AnimTree::Blender layer;
    layer.children = 1;
    tree.blenders = {layer};
    tree.links = {{0, kLinkCue}};
    ResourceRecord record = AnimTreeRecord(crc("HeroViewTree"), tree);
    record.header.name = "HeroViewTree";
    return record;
}

GameObjRecord LogicObject(NameCrcFn crc, const char* name, const char* logicClass, float x, float y, float z)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, x, y, z);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

// The record's content hash is the object's name: blocks of equal hashes
// are loaded once and shared.
GameObjRecord WithArgs(GameObjRecord object, const Bytes& record)
{
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, record);
    return object;
}

// A cue on a pad slot: a message to an object, or one action (with one
// word) to an object.
struct Cue {
    const char* name;
    uint32_t slot;
    const char* target;
    uint32_t message;
    uint32_t action;
    uint32_t word;
    // The payload is this object's handle instead of the word.
    const char* payloadObject = nullptr;
};

Bytes CueRecord(NameCrcFn crc, const Cue& cue)
{
    constexpr uint16_t kListHeader = 4;
    constexpr uint32_t kActionArgsSize = 20;
    constexpr uint32_t kActionRecordSize = 16;
    // From the action's link field to its record, which follows the action.
    constexpr uint16_t kLinkToRecord = 4;
    ArgsRecordWriter record(crc("SampleHeroCueArgs"));
    record.U32(cue.slot).U32(crc(cue.target)).U32(cue.message).U32(cue.word);
    record.U32(cue.payloadObject != nullptr ? crc(cue.payloadObject) : kNoName);
    if (cue.action == kNoName)
        return NoActions(record).Build();
    record.U16(kListHeader).U16(1);
    record.U32(kActionArgsSize).U32(crc("GLActionArgs")).U32(kArgsThirdWord).U32(crc(cue.target));
    record.U16(kLinkToRecord).U16(0);
    record.U32(kActionRecordSize).U32(cue.action).U32(kArgsThirdWord).U32(cue.word);
    return record.Build();
}

std::vector<Cue> Cues(NameCrcFn crc)
{
    return {{"SuitCostumeCue", kSlotX, kSuitManagerName, kNoName, SuitManager::kActionCostume, crc(kCostumeSuit)},
            {"SuitStoredCue", kSlotL, kSuitManagerName, kNoName, SuitManager::kActionStoredSuit, 0},
            {"ViewPlayCue", kSlotB, kSubjectiveViewName, SubjectiveViewControl::kMsgPlay, kNoName, 0},
            {"ViewStopCue", kSlotR, kSubjectiveViewName, SubjectiveViewControl::kMsgStop, kNoName, 0},
            {"BackpackDropCue", kSlotY, kHeroName, kNoName, VantorGroundMove::kActionBackpackDrop, 0},
            {"PettyCrimeCue", kSlotStart, kHeroName, VantorPettyCrimeIntro::kMsgStartIntro, kNoName, 0, kCrimeName}};
}

// A perch point near the crime: a placement with the perch record of its
// kind.
GameObjRecord Perch(NameCrcFn crc)
{
    GameObjRecord perch = PlacedObject(crc(kPerchName), kPerchName, kNoNameHash, kPerch[0], kPerch[1], kPerch[2]);
    const Bytes record =
        ArgsRecordWriter(VantorPettyCrimeIntro::kPerchRecordType).U32(VantorPettyCrimeIntro::kPerchRecordKind).Build();
    perch.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(perch.nameCrc, record)});
    return perch;
}

// The hero's sound block (the name his effects module looks up in the
// default context): every sound id absent but the material tables of his
// footsteps and landings, one entry each, for every ground material, and
// his hard landing, the landing that ends every fall (a jump's too), which
// sounds as his landings do. The tables' entries follow the ids.
constexpr uint32_t kHeroSoundBlock = 0x2B76335A;
constexpr uint32_t kFootstepsAt = 40;
constexpr uint32_t kLandingsAt = 84;
constexpr uint32_t kHardLandingAt = 168;
constexpr uint32_t kMaterialEntrySize = 20;
constexpr uint32_t kAnyMaterial = 0;

ResourceRecord HeroSoundBlock(NameCrcFn crc)
{
    ArgsRecordWriter record(crc("VantorSoundArgs"));
    const auto fillTo = [&record](uint32_t at) {
        while (record.Pos() < at)
            record.U32(kNoName);
    };
    fillTo(kFootstepsAt);
    record.U16(0).U16(1);
    fillTo(kLandingsAt);
    record.U16(0).U16(1);
    fillTo(kHardLandingAt);
    record.U32(crc(samplesound::kLandingEvent));
    for (const auto& [table, event] :
         {std::pair{kFootstepsAt, samplesound::kFootstepEvent}, std::pair{kLandingsAt, samplesound::kLandingEvent}}) {
        record.PatchU16(table, uint16_t(record.Pos() - table));
        record.U32(kMaterialEntrySize).U32(crc("VantorMaterialSoundArgs")).U32(kArgsThirdWord);
        record.U32(kAnyMaterial).U32(crc(event));
    }
    return TuningBlock(kHeroSoundBlock, "HeroSoundBlock", record.Build());
}

std::vector<GameObjRecord> CourseObjects(NameCrcFn crc)
{
    GameObjRecord view = LogicObject(crc, kSubjectiveViewName, "SubjectiveViewControl", 0.0f, 0.0f, 0.0f);
    view.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = HeroSkeleton(crc).skeleton;
    model.animTreeCrc = crc("HeroViewTree");
    view.typeRecord = Obj3dTypeRecord(model);
    view.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeAnimationCue).U32(SubjectiveViewControl::kCueName);
    const auto& landing = kWaterLanding;
    const auto& start = kBackpackStart;
    std::vector<GameObjRecord> objects = {
        PlacedObject(crc(kWaterLandingName), kWaterLandingName, kNoNameHash, landing[0], landing[1], landing[2]),
        WithArgs(LogicObject(crc, kBackpackName, kBackpackClass, start[0], start[1], start[2]),
                 ArgsRecordWriter(crc("SampleHeroBackpackArgs")).U32(crc(kDropAnimCue)).Build()),
        LogicObject(crc, kSuitManagerName, "SuitManager", 0.0f, 0.0f, 0.0f),
        LogicObject(crc, kBaseControlName, "BaseVantorControl", 0.0f, 0.0f, 0.0f),
        view,
        PlacedObject(crc(kCrimeName), kCrimeName, kNoNameHash, kCrime[0], kCrime[1], kCrime[2]),
        Perch(crc)};
    for (const Cue& cue : Cues(crc))
        objects.push_back(WithArgs(LogicObject(crc, cue.name, kCueClass, 0.0f, 0.0f, 0.0f), CueRecord(crc, cue)));
    return objects;
}

} // namespace

void AddHeroCourse5Pool(NameCrcFn crc, const Vec3& by, HeroCourse& course)
{
    const std::vector<AnimDesc> clips = CourseClips();
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    course.clips.insert(course.clips.end(), clips.begin(), clips.begin() + kWaterClips);
    for (const HeroCue& cue : WaterCues(firstClip))
        course.cues.push_back(cue);
    for (Piece& piece : Moved(CoursePieces(), by))
        course.pieces.push_back(piece);
    course.heroPrimFlags |= PSObjColPrim::kFlagReportEnvContacts;
    course.heroPassThrough |= VantorFallInWater::kCollisionFlagWater;
    course.heroLayers.push_back(VantorFallInWater::kOwnLayer);
    course.blocks.push_back(WaterBlock(crc));
    const auto& landing = kWaterLanding;
    course.objectsAfterHero.push_back(PlacedObject(crc(kWaterLandingName), kWaterLandingName, kNoNameHash,
                                                   landing[0] + by[0], landing[1] + by[1], landing[2] + by[2]));
}

Bytes HeroCourse5Package(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the hero's fifth course";
    course.pieces = CoursePieces();
    course.heroPrimFlags = PSObjColPrim::kFlagReportEnvContacts;
    course.heroPassThrough = VantorFallInWater::kCollisionFlagWater;
    course.clips = CourseClips();
    course.cues = CourseCues(crc);
    course.heroLayers = {VantorFallInWater::kOwnLayer};
    // His feet step as he walks and runs.
    course.heroLegs = true;
    course.suits = {{SuitManager::kDefaultSuit, kHeroColour}, {crc(kCostumeSuit), kCostumeColour}};
    course.blocks = {WaterBlock(crc), SuitTable(crc), HeroSoundBlock(crc)};
    course.trees = {ViewTree(crc)};
    course.logicClasses = {"SuitManager", "BaseVantorControl", "SubjectiveViewControl", kCueClass, kBackpackClass};
    course.objectsAfterHero = CourseObjects(crc);
    // Outdoors, as a section of the city would have it: his effects keep
    // the sound block of that context.
    course.playerContext = course4::kOutdoorContext;
    course.sounds = samplesound::HeroSounds();
    sampleeffects::AddHandTrail(crc, course);
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
