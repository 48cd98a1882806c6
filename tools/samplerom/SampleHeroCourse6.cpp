#include "SampleHeroCourse6.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

#include "Gamelogic/BaseGameplay/Helper/WallCrawlSpline.h"
#include "Gamelogic/BaseVantor/Helper/WebSwingAnimHelper.h"
#include "Gamelogic/BaseVantor/Manager/ContextualGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/PC/VantorCrawl.h"
#include "Gamelogic/BaseVantor/PC/VantorLedgeRun.h"
#include "Gamelogic/BaseVantor/PC/VantorObstacleAvoidance.h"
#include "Gamelogic/BaseVantor/PC/VantorWallIdle.h"
#include "Gamelogic/BaseVantor/PC/VantorWebSwing.h"
#include "Gamelogic/Sample/SampleHeroCameraLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroCourse6Layout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleHeroCameras.h"
#include "SampleHeroCourse6Rush.h"
#include "SampleHeroMachinery.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace course6;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kStreetColour = 0x606468FFu; // 0xRRGGBBAA
constexpr uint32_t kWallColour = 0xB8A888FFu;
constexpr uint32_t kRoofColour = 0x8C8070FFu;
constexpr uint32_t kFarBuildingColour = 0x7890A8FFu;
constexpr uint32_t kLedgeColour = 0xE8D040FFu;
constexpr uint32_t kLampPostColour = 0x30A060FFu;
constexpr uint32_t kVentColour = 0x9098A0FFu;
constexpr uint32_t kVentFloorColour = 0x404448FFu;
// The walls he may crawl: ground that also carries the surface bits the
// crawl grabs and sticks to.
constexpr uint32_t kStickableSurface = 0x804;
constexpr uint32_t kGrabbableCollision = kGroundCollision | kStickableSurface;
constexpr const char* kGrabbableMaterial = "HeroCourseGrabbable";

// The swing's tuning: push and steer forces, the level drop fraction, the
// fall gravity and the swing-out gravity time; the pendulum's gravity,
// maximum speed and damping; the release angle (degrees) and the fall
// speed after it.
constexpr float kSwingPush = 12.0f;
constexpr float kSwingSteer = 20.0f;
constexpr float kLevelDropFraction = 0.5f;
constexpr float kFallGravity = 30.0f;
constexpr float kSwingOutGravityTime = 0.5f;
// The pendulum's word between the rope's length and its gravity, which the
// swing does not read.
constexpr float kPendulumUnread = 0.0f;
constexpr float kPendulumGravity = 30.0f;
constexpr float kPendulumMaxSpeed = 30.0f;
constexpr float kPendulumDamping = 0.0f;
constexpr float kReleaseAngle = 45.0f;
constexpr float kSwingOutFallSpeed = 20.0f;

// The crawl's tuning, in its block's order: maximum speed, jump distance,
// slowed speed factor and duration, minimum speed, then the spline crawl's
// lose-aggro time, distance and distance scale.
constexpr float kCrawlMaxSpeed = 3.0f;
constexpr float kCrawlJumpDistance = 3.0f;
constexpr float kCrawlSlowedFactor = 0.5f;
constexpr float kCrawlSlowedTime = 1.0f;
constexpr float kCrawlMinSpeed = 1.0f;
constexpr float kLoseAggroTime = 2.0f;
constexpr float kLoseAggroDistance = 10.0f;
constexpr float kLoseAggroScale = 1.0f;

// The course's clips on the statue's skeleton: the climb over the wall's
// top onto the roof (the top bows forward and back up, a third of a
// second), the swing's start (the arms' tip reaches up), its loop (a sway
// along the arc) and its end.
enum CourseClip_e : uint32_t { CLIP_CLIMB_ROOF, CLIP_SWING_IN, CLIP_SWING, CLIP_SWING_OUT };

std::vector<samplestatue::AnimDesc> CourseClips()
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    constexpr uint8_t kShortSegment = 5;
    constexpr uint8_t kSwingSegment = 10;
    return {{"HeroClimbRoofAnim", {{kTipBone, AXIS_X, {0.0f, 0.6f, 0.0f}}}, kShortSegment},
            {"HeroSwingInAnim", {{kTipBone, AXIS_X, {0.0f, -0.5f}}}, kShortSegment},
            {"HeroSwingAnim", {{kTipBone, AXIS_X, {-0.5f, -0.3f, -0.5f}}}, kSwingSegment},
            {"HeroSwingOutAnim", {{kTipBone, AXIS_X, {-0.5f, 0.3f, 0.0f}}}, kShortSegment}};
}

// The hero's cues on the course's clips, from firstClip on: the crawl's
// climb onto a roof, every swing's start, loop and end, and the ledge
// run's steps between standing and running.
std::vector<HeroCue> CourseCues(uint32_t firstClip)
{
    using Swing = VantorWebSwing;
    const auto swing = [](Swing::WebSwingAnims_e anim) { return Swing::kauiAnimNames[anim]; };
    std::vector<HeroCue> cues = {{VantorCrawl::kauiCueNames[VantorCrawl::ANIM_CLIMB_ROOF], CLIP_CLIMB_ROOF}};
    for (const uint32_t in :
         {swing(Swing::ANIM_IN), swing(Swing::ANIM_IN_STEEP), Swing::kFallInAnimName, Swing::kAerialInAnimName})
        cues.push_back({in, CLIP_SWING_IN});
    for (const uint32_t loop : {swing(Swing::ANIM_SWING), swing(Swing::ANIM_SWING_STEEP), Swing::kFallSwingAnimName,
                                Swing::kAerialSwingAnimName})
        cues.push_back({loop, CLIP_SWING});
    for (const Swing::WebSwingAnims_e out : {Swing::ANIM_OUT_FAST, Swing::ANIM_OUT_SLOW, Swing::ANIM_FAST_EXIT_NEXT,
                                             Swing::ANIM_OUT_END, Swing::ANIM_OUT_STEEP_RELEASED})
        cues.push_back({swing(out), CLIP_SWING_OUT});
    using Ledge = VantorLedgeRun;
    for (const Ledge::Anims_e step :
         {Ledge::ANIM_PERCH_TO_MOVE_A, Ledge::ANIM_PERCH_TO_MOVE_B, Ledge::ANIM_IDLE_TO_PERCH,
          Ledge::ANIM_SKID_FIRST_FOOT, Ledge::ANIM_SKID_SECOND_FOOT, Ledge::ANIM_PERCH_ENTRY})
        cues.push_back({Ledge::kauiAnimNames[step], CLIP_CLIMB_ROOF});
    // The vent exit's climb onto the wall, the crawl's start from clinging
    // (facing up or down the wall) and the crawl into a vent mouth from
    // above, the right, below and the left.
    for (const VantorCrawl::VNAnimHandles_e cue :
         {VantorCrawl::ANIM_SPLINE_TO_WALLIDLE, VantorCrawl::ANIM_FROM_WALLIDLE_UP,
          VantorCrawl::ANIM_FROM_WALLIDLE_DOWN, VantorCrawl::ANIM_VENT_ABOVE, VantorCrawl::ANIM_VENT_RIGHT,
          VantorCrawl::ANIM_VENT_BELOW, VantorCrawl::ANIM_VENT_LEFT})
        cues.push_back({VantorCrawl::kauiCueNames[cue], CLIP_CLIMB_ROOF});
    for (HeroCue& cue : cues)
        cue.clip += firstClip;
    // Clinging still to a wall, he holds the idle clip.
    cues.push_back({VantorWallIdle::kIdleCueName, CLIP_IDLE});
    return cues;
}

// The ledge spline: its nodes are sampled this often a segment.
constexpr uint32_t kLedgeSamples = 8;
// The vent's crawl spline: sampled as the ledge's; he crawls it at full
// speed and it carries him through without the stick; both its ends are
// vent mouths.
constexpr uint32_t kVentSamples = kLedgeSamples;
constexpr float kVentSpeedFactor = 1.0f;
constexpr uint32_t kVentFlags = CrawlSplineInfo::kFlagAutoMove;
constexpr uint32_t kVentStartIsVent = 1;
constexpr uint32_t kVentEndIsVent = 1;
// An action list or sub-record array field with nothing in it.
constexpr uint32_t kEmptyList = 0;

// The far building: its sides, and its roof in three strips, the ledge's
// between the two others.
std::vector<Piece> FarBuildingPieces()
{
    const Block& b = kFarBuilding;
    std::vector<Quad> sides = BlockQuads(b);
    sides.erase(sides.begin());
    const float ledge0 = kLedgeX - kLedgeHalfWidth, ledge1 = kLedgeX + kLedgeHalfWidth;
    return {{"Course6FarBuilding", kFarBuildingColour, sides},
            {"Course6FarRoof",
             kRoofColour,
             {Top(b.minX, ledge0, b.minZ, b.maxZ, b.top), Top(ledge1, b.maxX, b.minZ, b.maxZ, b.top)}},
            {"Course6Ledge", kLedgeColour, {Top(ledge0, ledge1, b.minZ, b.maxZ, b.top)}}};
}

// A quad's other side: a top seen from below, for what collides from
// underneath.
Quad Underside(const Quad& quad)
{
    return {quad[0], quad[3], quad[2], quad[1]};
}

// The wall across the duct's far end: a block on each side of the mouth
// and one over it, standing on the mouth's top with a face underneath.
std::vector<Quad> VentWallQuads()
{
    const float z0 = kVentMaxZ, z1 = kVentMaxZ + kVentFaceDepth, top = kFloorY + kVentFaceTop;
    const float mouth0 = kVentX - kVentMouthHalfWidth, mouth1 = kVentX + kVentMouthHalfWidth;
    std::vector<Quad> quads = BlockQuads({kVentX - kVentFaceHalfWidth, mouth0, z0, z1, top});
    for (const Quad& quad : BlockQuads({mouth1, kVentX + kVentFaceHalfWidth, z0, z1, top}))
        quads.push_back(quad);
    const float foot = kFloorY + kVentMouthTop;
    for (Quad quad : BlockQuads({mouth0, mouth1, z0, z1, top})) {
        for (Vec3& corner : quad)
            corner[1] = std::max(corner[1], foot);
        quads.push_back(quad);
    }
    quads.push_back(Underside(Top(mouth0, mouth1, z0, z1, foot)));
    return quads;
}

// The vent in the street: its floor, from the zone in front of the mouth
// to the crawl spline's end, a surface he crawls, and the duct's sides and
// top, open at both ends.
std::vector<Piece> VentPieces()
{
    const float vent0 = kVentX - kVentHalfWidth, vent1 = kVentX + kVentHalfWidth;
    std::vector<Quad> duct = BlockQuads({vent0, vent1, kVentMinZ, kVentMaxZ, kFloorY + kVentHeight});
    const auto isEnd = [](const Quad& quad) {
        return std::all_of(quad.begin(), quad.end(), [&quad](const Vec3& corner) { return corner[2] == quad[0][2]; });
    };
    duct.erase(std::remove_if(duct.begin(), duct.end(), isEnd), duct.end());
    // Its ceiling inside, which a crawl out of it looks for.
    duct.push_back(Underside(duct.front()));
    return {{"Course6VentFloor",
             kVentFloorColour,
             {Top(vent0, vent1, kVentZoneMinZ, kVentSplineEndZ, kFloorY)},
             kGrabbableCollision,
             kGrabbableMaterial},
            {"Course6VentDuct", kVentColour, duct, kGrabbableCollision, kGrabbableMaterial},
            {"Course6VentWall", kWallColour, VentWallQuads(), kGrabbableCollision, kGrabbableMaterial}};
}

std::vector<Piece> CoursePieces()
{
    const Block& wall = kWallBuilding;
    std::vector<Quad> walls = BlockQuads(wall);
    const Quad roof = walls.front();
    walls.erase(walls.begin());
    const Block post = {kLampPost[0] - kLampPostHalfWidth, kLampPost[0] + kLampPostHalfWidth,
                        kLampPost[2] - kLampPostHalfWidth, kLampPost[2] + kLampPostHalfWidth,
                        kLampPost[1] + kLampPostHeight};
    const float vent0 = kVentX - kVentHalfWidth, vent1 = kVentX + kVentHalfWidth;
    std::vector<Piece> pieces = {{"Course6Street",
                                  kStreetColour,
                                  {Top(kStreetMinX, vent0, kStreetMinZ, kStreetMaxZ, kFloorY),
                                   Top(vent1, kStreetMaxX, kStreetMinZ, kStreetMaxZ, kFloorY),
                                   Top(vent0, vent1, kStreetMinZ, kVentZoneMinZ, kFloorY),
                                   Top(vent0, vent1, kVentSplineEndZ, kStreetMaxZ, kFloorY)}},
                                 {"Course6Wall", kWallColour, walls, kGrabbableCollision, kGrabbableMaterial},
                                 {"Course6Roof", kRoofColour, {roof}}};
    for (Piece& piece : VentPieces())
        pieces.push_back(piece);
    for (Piece& piece : FarBuildingPieces())
        pieces.push_back(piece);
    pieces.push_back({"Course6LampPost", kLampPostColour, BlockQuads(post)});
    return pieces;
}

// The swing's argument block and the three it names.
std::vector<ResourceRecord> SwingBlocks(NameCrcFn crc)
{
    const Bytes args = ArgsRecordWriter(crc("HeroSwingArgs"))
                           .F32(kSwingPush)
                           .F32(kSwingSteer)
                           .U32(crc(kSwingPendulumName))
                           .U32(crc(kSwingAltitudeName))
                           .F32(kLevelDropFraction)
                           .U32(crc(kSwingAngleName))
                           .F32(kFallGravity)
                           .U32(kNoName)
                           .F32(kSwingOutGravityTime)
                           .Build();
    const Bytes pendulum = ArgsRecordWriter(crc("HeroSwingPendulumArgs"))
                               .F32(kRopeLength)
                               .F32(kPendulumUnread)
                               .F32(kPendulumGravity)
                               .F32(kPendulumMaxSpeed)
                               .F32(kPendulumDamping)
                               .Build();
    // The levels follow their {offset, count} header.
    constexpr uint16_t kLevelsAfterHeader = 2 * sizeof(uint16_t);
    ArgsRecordWriter altitude(crc("HeroSwingAltitudeArgs"));
    altitude.U16(kLevelsAfterHeader).U16(uint16_t(kSwingLevels.size()));
    for (const float level : kSwingLevels)
        altitude.F32(level);
    const Bytes angle = ArgsRecordWriter(crc("HeroSwingAngleArgs")).F32(kReleaseAngle).F32(kSwingOutFallSpeed).Build();
    return {TuningBlock(VantorWebSwing::kArgsName, "HeroSwing", args),
            TuningBlock(crc(kSwingPendulumName), kSwingPendulumName, pendulum),
            TuningBlock(crc(kSwingAltitudeName), kSwingAltitudeName, altitude.Build()),
            TuningBlock(crc(kSwingAngleName), kSwingAngleName, angle)};
}

ResourceRecord CrawlBlock(NameCrcFn crc)
{
    const Bytes record = ArgsRecordWriter(crc("HeroCrawlArgs"))
                             .F32(kCrawlMaxSpeed)
                             .F32(kCrawlJumpDistance)
                             .F32(kCrawlSlowedFactor)
                             .F32(kCrawlSlowedTime)
                             .F32(kCrawlMinSpeed)
                             .F32(kLoseAggroTime)
                             .F32(kLoseAggroDistance)
                             .F32(kLoseAggroScale)
                             .Build();
    return TuningBlock(VantorCrawl::kParamBlockName, "HeroCrawl", record);
}

GameObjRecord LogicObject(NameCrcFn crc, const char* name, const char* logicClass, const Vec3& at)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, at[0], at[1], at[2]);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

// The crawl spline's arguments, up to the end flag: no action lists and
// no camera settings.
Bytes VentArgs(NameCrcFn crc)
{
    ArgsRecordWriter args(crc("Course6VentArgs"));
    args.F32(kVentSpeedFactor).U32(kVentFlags).U32(kEmptyList).U32(kEmptyList).U32(kVentStartIsVent);
    args.U32(kEmptyList).U32(kVentEndIsVent);
    return args.Build();
}

// The vent's crawl spline along the duct, and the manager it registers
// with.
std::vector<GameObjRecord> VentObjects(NameCrcFn crc, const Vec3& by)
{
    GameObjRecord vent = LogicObject(crc, kVentName, kVentClass, {0.0f, 0.0f, 0.0f});
    vent.type = kGameObjSpline;
    vent.logic->paramBlock = ParamBlockChunk(vent.nameCrc, VentArgs(crc));
    const float y = kFloorY + by[1];
    const Point3 start = {kVentX + by[0], y, kVentSplineStartZ + by[2]};
    const Point3 end = {kVentX + by[0], y, kVentSplineEndZ + by[2]};
    vent.typeRecord = SplineRecord(false, kVentSamples, 2);
    vent.typeChunks = {SplineNodesChunk({{start, start, start, std::nullopt}, {end, end, end, std::nullopt}})};
    // Walking into the zone in front of the mouth starts the crawl.
    const machinery::Area zone = {kVentX - kVentHalfWidth + by[0], kVentX + kVentHalfWidth + by[0],
                                  kVentZoneMinZ + by[2], kVentMinZ + by[2], kVentZoneHeight};
    constexpr uint32_t kStart = 1;
    GameObjRecord trigger = ZoneTrigger(crc, kVentZoneName, zone, kVentName, WallCrawlSpline::kActionStart, kStart);
    // It reaches a little below the street: he counts as in while his feet
    // dip a hair under it after a landing.
    constexpr size_t kMatrixY = 13;
    trigger.matrix[kMatrixY] = kFloorY - kVentZoneSink + by[1];
    return {LogicObject(crc, kCrawlSplineManagerName, kCrawlSplineManagerClass, {0.0f, 0.0f, 0.0f}), vent, trigger};
}

// A web-rush ghost block on the lamp post's top, field by field from its
// land type to its marker scale: a perch of the ghost type given, asked
// nothing, a rush-back target or not, registered while the level runs (not
// cached), anywhere on screen.
Bytes LampPostGhostArgs(uint32_t ghostType, bool backTarget)
{
    constexpr uint32_t kEmptyArray = 0;
    constexpr float kAnywhereOnScreen = 1.0f;
    constexpr float kDefaultMarkerScale = 0.0f;
    ArgsRecordWriter args(WebRushGhostParams::kTypeId);
    args.U32(kNoName).U32(kLampPostLandType).U32(0).U32(0).U32(kEmptyArray);
    args.U32(backTarget ? 1 : 0).U32(kNoName).U32(0).U32(0).U32(0).U32(kEmptyArray).U32(0);
    args.U32(0).U32(0).U32(0).U32(ghostType).U32(0).U32(0).U32(0).U32(0);
    args.F32(0.0f).F32(0.0f).U32(0).U32(0).F32(kAnywhereOnScreen).U32(0).U32(0).U32(0);
    args.U32(kNoName).U32(0).U32(0).U32(0).U32(kNoName).U32(kEmptyArray).U32(0).F32(kDefaultMarkerScale);
    return args.Build();
}

// The lamp post's top with its ghost block, and what registers it with the
// web-rush ghost manager: a zone on the far roof's end that cues a relay,
// which hands the manager the top's handle. The rush back's own target on
// the top is registered the same way, by a zone of its own over the same
// ground.
std::vector<GameObjRecord> RushObjects(NameCrcFn crc, const Vec3& by)
{
    const auto onTop = [&](const char* name, uint32_t ghostType, bool backTarget) {
        GameObjRecord top = PlacedObject(crc(name), name, kNoNameHash, kLampPost[0] + by[0],
                                         kLampPost[1] + kLampPostHeight + by[1], kLampPost[2] + by[2]);
        top.paramBlocks =
            ParamBlockArrayChunk(1, {ParamBlockChunk(top.nameCrc, LampPostGhostArgs(ghostType, backTarget))});
        return top;
    };
    const Block& roof = kFarBuilding;
    const machinery::Area zone = {roof.minX + by[0], roof.maxX + by[0], kRushTargetsZoneMinZ + by[2], roof.maxZ + by[2],
                                  kRushTargetsZoneHeight};
    constexpr uint32_t kTopWord = 0;
    const auto registers = [&](const char* relay, const char* zoneName, const char* target) {
        return std::vector<GameObjRecord>{RelayObject(crc, relay, SampleRelay::kCueAction, kRushManagerName,
                                                      WebRushGhostManager::kMsgRegisterDynamic, {crc(target)},
                                                      {kTopWord}),
                                          ZoneTrigger(crc, zoneName, zone, relay, 0)};
    };
    std::vector<GameObjRecord> objects = {onTop(kLampPostTopName, kLampPostGhostType, false),
                                          onTop(kLampPostBackTargetName, kLampPostBackGhostType, true)};
    for (const auto& [relay, zoneName, target] :
         {std::tuple{kRushTargetsName, kRushTargetsZoneName, kLampPostTopName},
          std::tuple{kRushBackTargetsName, kRushBackTargetsZoneName, kLampPostBackTargetName}})
        for (GameObjRecord& object : registers(relay, zoneName, target))
            objects.push_back(std::move(object));
    return objects;
}

// The contextual ghost manager (whose choice a tap of the rush button
// takes) and the web-rush ghost manager, which finds the contextual one
// and the hero as it starts: both placed after him, the contextual first.
std::vector<GameObjRecord> RushManagers(NameCrcFn crc)
{
    GameObjRecord contextual =
        PlacedObject(ContextualGhostManager::kName, kContextualManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    contextual.logic = GameObjLogic{crc(kContextualManagerClass)};
    return {contextual, LogicObject(crc, kRushManagerName, kRushManagerClass, {0.0f, 0.0f, 0.0f})};
}

// The ledge's spline, a straight line along its strip (its nodes in world
// coordinates, the object at the origin), and the manager it registers
// with; the vent's; the web-rush targets'.
std::vector<GameObjRecord> CourseObjects(NameCrcFn crc, const Vec3& by)
{
    GameObjRecord ledge = LogicObject(crc, kLedgeName, kLedgeClass, {0.0f, 0.0f, 0.0f});
    ledge.type = kGameObjSpline;
    const float y = kFarBuilding.top + by[1];
    const Point3 start = {kLedgeX + by[0], y, kLedgeStartZ + by[2]};
    const Point3 end = {kLedgeX + by[0], y, kLedgeEndZ + by[2]};
    ledge.typeRecord = SplineRecord(false, kLedgeSamples, 2);
    ledge.typeChunks = {SplineNodesChunk({{start, start, start, std::nullopt}, {end, end, end, std::nullopt}})};
    std::vector<GameObjRecord> objects = {LogicObject(crc, kLedgeManagerName, kLedgeManagerClass, {0.0f, 0.0f, 0.0f}),
                                          ledge};
    for (const GameObjRecord& object : VentObjects(crc, by))
        objects.push_back(object);
    for (const GameObjRecord& object : RushObjects(crc, by))
        objects.push_back(object);
    return objects;
}

// The drop off a perch (the obstacle avoidance's drop, its start and its
// end) on the hero's take-off and landing clips, as the fourth course has
// them: once, a level the course joins may have them already.
void AddDropCues(HeroCourse& course)
{
    constexpr uint32_t kDropIn = 18;
    constexpr uint32_t kDropOut = 19;
    const auto has = [&course](uint32_t name) {
        return std::any_of(course.cues.begin(), course.cues.end(),
                           [name](const HeroCue& cue) { return cue.nameCrc == name; });
    };
    using Avoid = VantorObstacleAvoidance;
    for (const HeroCue& cue :
         {HeroCue{Avoid::skauiCueNames[kDropIn], CLIP_TAKE_OFF}, HeroCue{Avoid::skauiCueNames[kDropOut], CLIP_LAND}})
        if (!has(cue.nameCrc))
            course.cues.push_back(cue);
}

// Each logic class once in the package's code library: a level the course
// joins may list some already.
void AddCourseClass(HeroCourse& course, const char* name)
{
    const auto same = [name](const char* listed) { return std::strcmp(listed, name) == 0; };
    if (std::none_of(course.logicClasses.begin(), course.logicClasses.end(), same))
        course.logicClasses.push_back(name);
}

} // namespace

void AddHeroCourse6(NameCrcFn crc, const Vec3& by, HeroCourse& course)
{
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    for (const samplestatue::AnimDesc& clip : CourseClips())
        course.clips.push_back(clip);
    for (const HeroCue& cue : CourseCues(firstClip))
        course.cues.push_back(cue);
    // The swing plays its start, loop and end on a layer of its own.
    course.heroLayers.push_back(WebSwingAnimHelper::kBlenderSwing);
    for (const Piece& piece : Moved(CoursePieces(), by))
        course.pieces.push_back(piece);
    for (const ResourceRecord& block : SwingBlocks(crc))
        course.blocks.push_back(block);
    course.blocks.push_back(CrawlBlock(crc));
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    for (const GameObjRecord& camera : WallIdleCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    course.objectsBeforeHero.push_back(WebRushBackCamera(crc));
    for (const GameObjRecord& object : CourseObjects(crc, by))
        course.objectsBeforeHero.push_back(object);
    for (const GameObjRecord& object : RushManagers(crc))
        course.objectsAfterHero.push_back(object);
    AddHeroCourse6Rush(crc, course);
    AddDropCues(course);
    for (const char* logicClass :
         {kLedgeManagerClass, kLedgeClass, kCrawlSplineManagerClass, kVentClass, kZoneTriggerClass, kRushManagerClass,
          kContextualManagerClass, machinery::kRelayClass, cameras::kWebRushClass, cameras::kWallIdleClass,
          cameras::kWebRushBackClass})
        AddCourseClass(course, logicClass);
}

Bytes HeroCourse6Package(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the hero's sixth course";
    AddHeroCourse6(crc, {0.0f, 0.0f, 0.0f}, course);
    // Outdoors, among the city's buildings: the swing is the outdoor one.
    course.playerContext = course4::kOutdoorContext;
    return HeroCoursePackage(crc, colour, course);
}

Bytes PerchGhostArgs()
{
    return LampPostGhostArgs(kLampPostGhostType, false);
}

std::vector<GameObjRecord> WebRushManagers(NameCrcFn crc)
{
    return RushManagers(crc);
}

} // namespace samplehero
