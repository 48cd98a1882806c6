#include "SampleHeroCourse6Rush.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Helper/AnimChannelHelper.h"
#include "Gamelogic/Main/Math/GLCurveArgs.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;

// The rush's own clips on the statue's skeleton: the throw that starts it
// (the arms' tip reaches forward), the pull through the air, the arrival
// and the landing (the tip comes down and back up).
enum RushClip_e : uint32_t { CLIP_RUSH_IN, CLIP_RUSH_TRAVEL, CLIP_RUSH_OUT, CLIP_RUSH_LAND };
constexpr uint8_t kRushSegment = 10;

std::vector<samplestatue::AnimDesc> RushClips()
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    return {{"HeroRushInAnim", {{kTipBone, AXIS_X, {0.0f, -0.8f}}}, kRushSegment},
            {"HeroRushTravelAnim", {{kTipBone, AXIS_X, {-0.8f, -0.6f, -0.8f}}}, kRushSegment},
            {"HeroRushOutAnim", {{kTipBone, AXIS_X, {-0.8f, 0.2f}}}, kRushSegment},
            {"HeroRushLandAnim", {{kTipBone, AXIS_X, {0.2f, 0.5f, 0.0f}}}, kRushSegment}};
}

// The cues the move block's rows name, and their clips.
constexpr const char* kInCue = "HeroRushInCue";
constexpr const char* kMidCue = "HeroRushMidCue";
constexpr const char* kOutCue = "HeroRushOutCue";
constexpr const char* kLandCue = "HeroRushLandCue";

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

// The move block: its table words point past the fixed part to each
// table's rows, laid one after another; no start or land-blend cue, an
// empty progress curve, no crawl-detach record, no curve-ball rows.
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
    block.U32(0);        // the crawl-detach record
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
// in, with the limits and the moves.
ResourceRecord OutdoorBlocks(NameCrcFn crc)
{
    constexpr uint32_t kBlocks = 2;
    return ParamBlockRecord(WebRushGhostManager::kOutdoorLimitsName, "HeroRushOutdoor",
                            ParamBlockArrayChunk(kBlocks, {ParamBlockChunk(crc("HeroRushLimits"), LimitBlock()),
                                                           ParamBlockChunk(crc("HeroRushMoves"), MoveBlock(crc))}));
}

} // namespace

void AddHeroCourse6Rush(NameCrcFn crc, HeroCourse& course)
{
    // The bone the ghost manager measures a target's distance from (the
    // rush camera's reference) at his chest; the rush camera's look pivot
    // at his shoulders, and the camera bone its animated steps follow,
    // behind and above him looking where he faces.
    constexpr std::array<float, 3> kChest = {0.0f, 1.0f, 0.0f};
    constexpr std::array<float, 3> kShoulders = {0.0f, 1.4f, 0.0f};
    constexpr std::array<float, 3> kCameraBehind = {0.0f, 2.2f, -4.5f};
    course.heroBones.push_back({WebRushGhostManager::kHeroBoneName, samplestatue::kRootBone, kChest});
    course.heroBones.push_back({CameraWebRush::kBoneLookPivot, samplestatue::kRootBone, kShoulders});
    course.heroBones.push_back({CameraWebRush::kBoneAnimatedCamera, samplestatue::kRootBone, kCameraBehind});
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    for (const samplestatue::AnimDesc& clip : RushClips())
        course.clips.push_back(clip);
    const std::pair<const char*, uint32_t> cues[] = {
        {kInCue, CLIP_RUSH_IN}, {kMidCue, CLIP_RUSH_TRAVEL}, {kOutCue, CLIP_RUSH_OUT}, {kLandCue, CLIP_RUSH_LAND}};
    for (const auto& [name, clip] : cues)
        course.cues.push_back({crc(name), firstClip + clip});
    course.binaryData.push_back({crc(kInChannels), TravelChannels(kInFrames, kInTravel, kInLift)});
    course.binaryData.push_back({crc(kMidChannels), TravelChannels(kMidFrames, kMidTravel, kMidLift)});
    course.blocks.push_back(OutdoorBlocks(crc));
}

} // namespace samplehero
