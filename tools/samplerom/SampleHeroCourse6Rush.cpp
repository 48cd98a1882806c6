#include "SampleHeroCourse6Rush.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;

// The rush's own clips on the statue's skeleton: the throw that starts it
// (the arms' tip reaches forward), the pull through the air, the arrival
// and the landing (the tip comes down and back up).
// The rush back's leap (the tip swings back and over) and its landing,
// and the push off a crawled surface a rush starts with.
enum RushClip_e : uint32_t {
    CLIP_RUSH_IN,
    CLIP_RUSH_TRAVEL,
    CLIP_RUSH_OUT,
    CLIP_RUSH_LAND,
    CLIP_BACK_LEAP,
    CLIP_BACK_LAND,
    CLIP_CRAWL_DETACH,
};
constexpr uint8_t kRushSegment = 10;

std::vector<samplestatue::AnimDesc> RushClips()
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    return {{"HeroRushInAnim", {{kTipBone, AXIS_X, {0.0f, -0.8f}}}, kRushSegment},
            {"HeroRushTravelAnim", {{kTipBone, AXIS_X, {-0.8f, -0.6f, -0.8f}}}, kRushSegment},
            {"HeroRushOutAnim", {{kTipBone, AXIS_X, {-0.8f, 0.2f}}}, kRushSegment},
            {"HeroRushLandAnim", {{kTipBone, AXIS_X, {0.2f, 0.5f, 0.0f}}}, kRushSegment},
            {"HeroRushBackLeapAnim", {{kTipBone, AXIS_X, {0.0f, 0.9f, 1.6f}}}, kRushSegment},
            {"HeroRushBackLandAnim", {{kTipBone, AXIS_X, {1.6f, 0.4f, 0.0f}}}, kRushSegment},
            {"HeroCrawlDetachAnim", {{kTipBone, AXIS_X, {0.0f, -0.5f}}}, kRushSegment}};
}

// The cues the move block's rows name, and their clips.
constexpr const char* kInCue = "HeroRushInCue";
constexpr const char* kMidCue = "HeroRushMidCue";
constexpr const char* kOutCue = "HeroRushOutCue";
constexpr const char* kLandCue = "HeroRushLandCue";
constexpr const char* kBackLeapCue = "HeroRushBackLeapCue";
constexpr const char* kBackLandCue = "HeroRushBackLandCue";
constexpr const char* kCrawlDetachCue = "HeroCrawlDetachCue";

// The travels' channel blobs: the In pulls him a short way and lifts him a
// little; a Mid carries him farther with a higher arc. Sampled at the
// clips' rate.
constexpr const char* kInChannels = "HeroRushInChannels";
constexpr const char* kMidChannels = "HeroRushMidChannels";
constexpr uint32_t kChannelRate = 30;
constexpr uint32_t kInFrames = 12;
constexpr float kInTravel = 2.0f;
constexpr float kInLift = 0.3f;
constexpr uint32_t kMidFrames = 10;
constexpr float kMidTravel = 4.0f;
constexpr float kMidLift = 0.5f;

// The outdoor limits: targets between these distances, the transition
// search's cones (degrees) and reach, and the rush back's distance.
constexpr float kMaxDistance = 60.0f;
constexpr float kMinDistance = 2.0f;
constexpr float kConeAngle = 90.0f;
constexpr float kReach = 10.0f;
constexpr float kPitchConeAngle = 90.0f;
constexpr float kBackDistance = 30.0f;

// Every row takes any elevation (degrees either side of level) and any
// length up to the farthest rush.
constexpr float kLevel = 0.0f;
constexpr float kAnyElevation = 90.0f;
constexpr float kNearest = 0.0f;
constexpr float kFarthest = 1000.0f;
constexpr float kNoBlend = 0.0f;
constexpr float kOutBlend = 0.2f;
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kNoChannels = 0;
// The row records' own type.
constexpr const char* kRowType = "HeroRushTravelArgs";

struct Row {
    WebRushMoveParams::Table_e table;
    const char* cue;
    const char* channels;
    uint32_t surface;
    float blend;
};

// The rows: an In off the ground, a Mid for any stretch, an Out and a
// landing for the ground and for a perch (whose end surface the rush
// shares with a ledge).
std::vector<Row> Rows()
{
    using P = WebRushMoveParams;
    using R = VantorWebRush;
    return {{P::TABLE_IN, kInCue, kInChannels, R::kSurfaceGround, kNoBlend},
            {P::TABLE_MID, kMidCue, kMidChannels, R::kSurfaceGround, kNoBlend},
            {P::TABLE_OUT, kOutCue, nullptr, R::kSurfaceGround, kOutBlend},
            {P::TABLE_OUT, kOutCue, nullptr, R::kSurfaceLedge, kOutBlend},
            {P::TABLE_LANDING, kLandCue, nullptr, R::kSurfaceGround, kOutBlend},
            {P::TABLE_LANDING, kLandCue, nullptr, R::kSurfaceLedge, kOutBlend}};
}

Bytes RowRecord(NameCrcFn crc, const Row& row)
{
    // Words between the distance window and the surface the rush does not read.
    constexpr uint32_t kUnreadWords = 3;
    constexpr float kNoYawWindow = 0.0f;
    ArgsRecordWriter args(crc(kRowType));
    args.F32(kLevel).F32(kAnyElevation).U32(crc(row.cue)).F32(row.blend);
    args.U32(row.channels != nullptr ? crc(row.channels) : kNoChannels).F32(kNearest).F32(kFarthest);
    for (uint32_t i = 0; i < kUnreadWords; ++i)
        args.U32(0);
    args.U32(row.surface).F32(kNoYawWindow);
    return args.Build();
}

// The crawl-detach record: one push off the surface for every side the
// next target may lie on, head up or head down.
Bytes CrawlDetachRecord(NameCrcFn crc)
{
    constexpr uint32_t kDetachCues = 8;
    ArgsRecordWriter args(crc("HeroCrawlDetachArgs"));
    for (uint32_t i = 0; i < kDetachCues; ++i)
        args.U32(crc(kCrawlDetachCue));
    return args.Build();
}

// The move block: its table words point past the fixed part to each
// table's rows, laid one after another, then the crawl-detach record; no
// start or land-blend cue, an empty progress curve, no curve-ball rows.
Bytes MoveBlock(NameCrcFn crc)
{
    using P = WebRushMoveParams;
    constexpr uint32_t kTableCount = 8;
    const P::Table_e tables[kTableCount] = {P::TABLE_MID,       P::TABLE_IN,      P::TABLE_OUT,   P::TABLE_BOUNCEIN,
                                            P::TABLE_BOUNCEOUT, P::TABLE_LANDING, P::TABLE_AIRIN, P::TABLE_CEILINGIN};
    const std::vector<Row> rows = Rows();
    ArgsRecordWriter block(P::kTypeId);
    for (uint32_t i = 0; i < kTableCount; ++i)
        block.U16(0).U16(0);
    block.U32(kNoName);
    block.U16(0).U16(0).U32(0).U32(0); // the progress curve, without keys
    block.U32(kNoName);
    BU_ASSERT(block.Pos() == WebRushMoveParams::kCrawlDetachOffset, "the crawl-detach record's place in the block");
    block.U16(0).U16(0); // the crawl-detach record
    block.U16(0).U16(0); // the curve-ball rows
    for (const P::Table_e table : tables) {
        uint16_t count = 0;
        const uint32_t first = block.Pos();
        for (const Row& row : rows)
            if (row.table == table) {
                block.Raw(RowRecord(crc, row));
                ++count;
            }
        if (count == 0)
            continue;
        block.PatchU16(table, uint16_t(first - table));
        block.PatchU16(table + sizeof(uint16_t), count);
    }
    constexpr uint32_t kDetach = WebRushMoveParams::kCrawlDetachOffset;
    block.PatchU16(kDetach, uint16_t(block.Pos() - kDetach));
    block.PatchU16(kDetach + sizeof(uint16_t), 1);
    block.Raw(CrawlDetachRecord(crc));
    return block.Build();
}

// The rush back's moves: one leap for every start (the ground, the air, a
// perch, and under a ceiling), each covering the whole path whatever its
// pitch, and one landing for every end (the ground, a wall, the air, a
// perch) that adds no travel of its own. No cue for a target-less rush back
// indoors.
constexpr float kAnyPitch = 91.0f;
constexpr float kWholePath = 1000.0f;
constexpr float kNoTravel = 0.0f;
constexpr float kBackBlend = 0.1f;
constexpr const char* kBackMoveType = "HeroRushBackMoveArgs";

Bytes BackMoveRecord(NameCrcFn crc, const char* cue, float distance, uint32_t landType)
{
    return ArgsRecordWriter(crc(kBackMoveType))
        .U32(crc(cue))
        .F32(kBackBlend)
        .F32(kLevel)
        .F32(kAnyPitch)
        .F32(kNearest)
        .F32(distance)
        .U32(kNoName)
        .U32(landType)
        .Build();
}

Bytes BackMoveBlock(NameCrcFn crc)
{
    using RB = VantorWebRushBack;
    const uint32_t starts[] = {RB::LAND_GROUND, RB::LAND_AIR, RB::LAND_PERCH, RB::LAND_FROM_AERIAL_FALL};
    const uint32_t ends[] = {RB::LAND_GROUND, RB::LAND_WALL, RB::LAND_AIR, RB::LAND_PERCH};
    ArgsRecordWriter block(RB::kMovesBlockTypeId);
    block.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U32(kNoName);
    const auto table = [&](RB::MoveTable_e field, const std::vector<Bytes>& moves) {
        block.PatchU16(field, uint16_t(block.Pos() - field));
        block.PatchU16(field + sizeof(uint16_t), uint16_t(moves.size()));
        for (const Bytes& move : moves)
            block.Raw(move);
    };
    std::vector<Bytes> in;
    for (const uint32_t start : starts)
        in.push_back(BackMoveRecord(crc, kBackLeapCue, kWholePath, start));
    std::vector<Bytes> landing;
    for (const uint32_t end : ends)
        landing.push_back(BackMoveRecord(crc, kBackLandCue, kNoTravel, end));
    table(RB::TABLE_INMOVES, in);
    table(RB::TABLE_LANDINGMOVES, landing);
    table(RB::TABLE_CEILINGINMOVES, {BackMoveRecord(crc, kBackLeapCue, kWholePath, RB::LAND_CEILING)});
    return block.Build();
}

Bytes LimitBlock()
{
    return ArgsRecordWriter(WebRushGhostManager::kLimitBlockTypeId)
        .F32(kMaxDistance)
        .F32(kMinDistance)
        .F32(kConeAngle)
        .F32(kReach)
        .F32(kPitchConeAngle)
        .F32(kBackDistance)
        .Build();
}

// A travel's channels: the distance from 0 to travel in equal steps, the
// height a sine bump peaking at lift halfway.
Bytes TravelChannels(uint32_t frames, float travel, float lift)
{
    constexpr float kPi = 3.14159265f;
    constexpr uint32_t kChannels = 2;
    const uint32_t ids[kChannels] = {VantorWebRush::kDistanceChannel, VantorWebRush::kHeightChannel};
    const uint32_t table = AnimChannelHelper::kHeaderBytes + kChannels * AnimChannelHelper::kChannelBytes;
    const uint32_t channelBytes = frames * AnimChannelHelper::kFloatStride;
    std::vector<uint32_t> words = {AnimChannelHelper::kVersion, frames, kChannelRate, kChannels};
    for (uint32_t c = 0; c < kChannels; ++c)
        for (const uint32_t word : {ids[c], AnimChannelHelper::kFloatStride, table + c * channelBytes})
            words.push_back(word);
    const auto bits = [](float value) {
        uint32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    };
    for (uint32_t k = 0; k < frames; ++k)
        words.push_back(bits(travel * float(k) / float(frames - 1)));
    for (uint32_t k = 0; k < frames; ++k)
        words.push_back(bits(lift * std::sin(kPi * float(k) / float(frames - 1))));
    Bytes bytes(words.size() * sizeof(uint32_t));
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// The outdoor resource the rush and the ghost manager look their blocks up
// in, with the limits, the rush's moves and the rush back's.
ResourceRecord OutdoorBlocks(NameCrcFn crc)
{
    constexpr uint32_t kBlocks = 3;
    return ParamBlockRecord(
        WebRushGhostManager::kOutdoorLimitsName, "HeroRushOutdoor",
        ParamBlockArrayChunk(kBlocks, {ParamBlockChunk(crc("HeroRushLimits"), LimitBlock()),
                                       ParamBlockChunk(crc("HeroRushMoves"), MoveBlock(crc)),
                                       ParamBlockChunk(crc("HeroRushBackMoves"), BackMoveBlock(crc))}));
}

// The targeting's time (seconds) without upgrades and with each of the
// three that lengthen it, the same on every difficulty.
constexpr std::array<float, 4> kSelectTimes = {2.0f, 2.5f, 3.0f, 3.5f};
constexpr uint32_t kDifficulties = 3;

// Each time a difficulty-dependent value: a word whose u16 points from it
// to its three values, laid after the four words.
Bytes SelectTimeBlock(NameCrcFn crc)
{
    ArgsRecordWriter block(crc("HeroRushSelectTimeArgs"));
    const uint32_t first = block.Pos();
    for (size_t i = 0; i < kSelectTimes.size(); ++i)
        block.U16(0).U16(0);
    for (size_t i = 0; i < kSelectTimes.size(); ++i) {
        const uint32_t field = first + uint32_t(i * sizeof(uint32_t));
        block.PatchU16(field, uint16_t(block.Pos() - field));
        for (uint32_t d = 0; d < kDifficulties; ++d)
            block.F32(kSelectTimes[i]);
    }
    return block.Build();
}

// The markers: a small box the selector copies onto each candidate (the
// contextual ghost manager shows the box itself on a tap's target) and a
// larger one drawn over the selected candidate. Both wait out of sight
// under the street until shown.
constexpr const char* kMarkerModel = "HeroRushMarkerModel";
constexpr const char* kOverlayModel = "HeroRushOverlayModel";
constexpr uint32_t kMarkerColour = 0x60D0FFFFu;  // 0xRRGGBBAA
constexpr uint32_t kOverlayColour = 0xFFE040FFu; // 0xRRGGBBAA
constexpr std::array<float, 3> kMarkerSize = {0.25f, 0.5f, 0.25f};
constexpr std::array<float, 3> kOverlaySize = {0.32f, 0.64f, 0.32f};
constexpr float kOutOfSightY = -20.0f;

// A box model's material of the shade seen from the front (its last).
uint32_t FrontMaterial(NameCrcFn crc, const char* model)
{
    constexpr uint32_t kFrontShade = 2;
    char name[32];
    std::snprintf(name, sizeof name, "%08X.Material%u", crc(model), kFrontShade);
    return crc(name);
}

// A ghost type's marker: the box's front material both unselected and
// selected (the overlay marks the selection), a pale highlight, no
// emitters and no material animation.
Bytes GhostTypeRecord(NameCrcFn crc, uint32_t type)
{
    constexpr float kHighlight[4] = {0.4f, 0.8f, 1.0f, 1.0f};
    const uint32_t material = FrontMaterial(crc, kMarkerModel);
    ArgsRecordWriter entry(crc("HeroRushGhostTypeArgs"));
    entry.U32(type).U32(material).U32(material);
    for (const float channel : kHighlight)
        entry.F32(channel);
    entry.U16(0).U16(0).U32(kNoName);
    return entry.Build();
}

// The selector's block, field by field: two unread words, the dodge's
// fade-out, the ghost-type table, the swapped marker material, the rush's
// effect templates and unread words up to the slowdown curve, then the
// contextual marker's appearance effect, the puzzle effect source and the
// web splat (none of the effects here), the curve's keys and the table's
// records. The slowdown eases from strong to mild as the targeting time
// runs out.
Bytes GhostBlock(NameCrcFn crc)
{
    constexpr float kDodgeFadeOut = 0.3f;
    constexpr uint32_t kUnreadBeforeCurve = 5;
    constexpr CurveKey kSlowdown[] = {{0.0f, 0.8f}, {1.0f, 0.4f}};
    ArgsRecordWriter block(crc("HeroRushGhostArgs"));
    block.U32(0).U32(0).F32(kDodgeFadeOut);
    const uint32_t table = block.Pos();
    block.U16(0).U16(0);
    block.U32(FrontMaterial(crc, kMarkerModel));
    block.U32(kNoName).U32(kNoName).U32(0).U32(0).U32(kNoName);
    for (uint32_t i = 0; i < kUnreadBeforeCurve; ++i)
        block.U32(0);
    const uint32_t curve = block.Pos();
    BU_ASSERT(curve == VantorWebRushSelector::kTimeCurveOffset, "the slowdown curve's place in the block");
    block.U16(0).U16(0).U32(0).U32(uint32_t(std::size(kSlowdown)));
    block.U32(kNoName).U32(kNoName).U32(kNoName);
    const uint32_t keys = block.Pos();
    constexpr uint32_t kKeyOffsetWord = 4;
    block.PatchU16(curve + kKeyOffsetWord, uint16_t(keys - curve - GLCurveArgs::kuiKeyOffsetBase));
    for (const CurveKey& key : kSlowdown)
        block.F32(key.mfTime).F32(key.mfValue);
    const uint32_t entries = block.Pos();
    for (uint32_t type = 0; type < VantorWebRushSelector::kGhostTypeCount; ++type)
        block.Raw(GhostTypeRecord(crc, type));
    block.PatchU16(table, uint16_t(entries - table));
    block.PatchU16(table + sizeof(uint16_t), uint16_t(VantorWebRushSelector::kGhostTypeCount));
    return block.Build();
}

GameObjRecord MarkerObject(NameCrcFn crc, uint32_t nameCrc, const char* name, const char* model)
{
    GameObjRecord object = PlacedObject(nameCrc, name, kNoNameHash, 0.0f, kOutOfSightY, 0.0f);
    object.type = kGameObj3d;
    Obj3dRecord record;
    record.hierarchyCrc = HeroSkeleton(crc).skeleton;
    record.geometryCrc = crc(model);
    object.typeRecord = Obj3dTypeRecord(record);
    object.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeGeometry).U32(crc(model));
    return object;
}

void AddSelector(NameCrcFn crc, HeroCourse& course)
{
    course.blocks.push_back(
        ParamBlockRecord(VantorWebRushSelector::kGhostParamsName, "HeroRushGhosts",
                         ParamBlockArrayChunk(1, {ParamBlockChunk(crc("HeroRushGhostBlock"), GhostBlock(crc))})));
    course.blocks.push_back(ParamBlockRecord(
        VantorWebRushSelector::kSelectTimeParamsName, "HeroRushSelectTime",
        ParamBlockArrayChunk(1, {ParamBlockChunk(crc("HeroRushSelectTimeBlock"), SelectTimeBlock(crc))})));
    course.suits.push_back({crc(kMarkerModel), kMarkerColour, kMarkerColour, SHAPE_BOX, kMarkerSize});
    course.suits.push_back({crc(kOverlayModel), kOverlayColour, kOverlayColour, SHAPE_BOX, kOverlaySize});
    course.objectsBeforeHero.push_back(
        MarkerObject(crc, ContextualGhostManager::kMarkerName, "HeroRushMarker", kMarkerModel));
    course.objectsBeforeHero.push_back(
        MarkerObject(crc, VantorWebRushSelector::kSelectedOverlayName, "HeroRushSelectedOverlay", kOverlayModel));
}

} // namespace

void AddHeroCourse6Rush(NameCrcFn crc, HeroCourse& course)
{
    // The bone the ghost manager measures a target's distance from (the
    // rush camera's reference) at his chest; the rush camera's look pivot
    // at his shoulders; the camera bone at his head, where the rush back's
    // search looks from; and the camera bone the rush camera's animated
    // steps follow, behind and above him looking where he faces.
    constexpr std::array<float, 3> kChest = {0.0f, 1.0f, 0.0f};
    constexpr std::array<float, 3> kShoulders = {0.0f, 1.4f, 0.0f};
    constexpr std::array<float, 3> kHead = {0.0f, 1.6f, 0.0f};
    constexpr std::array<float, 3> kCameraBehind = {0.0f, 2.2f, -4.5f};
    course.heroBones.push_back({WebRushGhostManager::kHeroBoneName, samplestatue::kRootBone, kChest});
    course.heroBones.push_back({CameraWebRush::kBoneLookPivot, samplestatue::kRootBone, kShoulders});
    course.heroBones.push_back({CameraWebRush::kBoneHeroCamera, samplestatue::kRootBone, kHead});
    course.heroBones.push_back({CameraWebRush::kBoneAnimatedCamera, samplestatue::kRootBone, kCameraBehind});
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    for (const samplestatue::AnimDesc& clip : RushClips())
        course.clips.push_back(clip);
    const std::pair<const char*, uint32_t> cues[] = {{kInCue, CLIP_RUSH_IN},
                                                     {kMidCue, CLIP_RUSH_TRAVEL},
                                                     {kOutCue, CLIP_RUSH_OUT},
                                                     {kLandCue, CLIP_RUSH_LAND},
                                                     {kBackLeapCue, CLIP_BACK_LEAP},
                                                     {kBackLandCue, CLIP_BACK_LAND},
                                                     {kCrawlDetachCue, CLIP_CRAWL_DETACH}};
    for (const auto& [name, clip] : cues)
        course.cues.push_back({crc(name), firstClip + clip});
    course.binaryData.push_back({crc(kInChannels), TravelChannels(kInFrames, kInTravel, kInLift)});
    course.binaryData.push_back({crc(kMidChannels), TravelChannels(kMidFrames, kMidTravel, kMidLift)});
    course.blocks.push_back(OutdoorBlocks(crc));
    AddSelector(crc, course);
}

} // namespace samplehero
