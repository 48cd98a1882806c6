/*
 * Builds the fourth course as plain data: coloured pieces made of quads, cues that map to clips,
 * and placed objects with their logic classes. The positions and sizes come from the course4
 * layout constants, so the pieces, the zones and the landing box follow the same numbers.
 * HeroCourse4Package gathers the parts into one HeroCourse and hands it to HeroCoursePackage. The
 * part functions share no mutable state and can be called in any order.
 */
#include "SampleHeroCourse4.h"

#include "Gamelogic/BaseVantor/PC/VantorGuidedJump.h"
#include "Gamelogic/BaseVantor/PC/VantorObstacleAvoidance.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "SampleStatue.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace course4;

constexpr uint32_t kFloorColour = 0x707478FFu; // 0xRRGGBBAA
// Read as bytes this is red 200, green 168, blue 96 and alpha 255.
constexpr uint32_t kDeckColour = 0xC8A860FFu;
constexpr uint32_t kPitColour = 0x50545AFFu;
constexpr uint32_t kPillarColour = 0x4870C8FFu;
constexpr uint32_t kRailColour = 0xA05838FFu;
// Only rays that look for solid objects find the landing object's box; the
// hero stands on the pillar of the level's collision map.
constexpr uint32_t kSolidObjectMask = 2;

// The floor around the pit's opening, and the pit: its bottom and the four
// walls down to it.
std::vector<Quad> FloorQuads()
{
    // The first and last strips span the floor's full width; the middle two cover only the pit's
    // depth range, left and right of it. The four therefore meet without overlapping and leave
    // exactly the pit's opening.
    return {Top(course4::kFloorMinX, course4::kFloorMaxX, course4::kFloorMinZ, kPitMinZ, kFloorY),
            Top(course4::kFloorMinX, kPitMinX, kPitMinZ, kPitMaxZ, kFloorY),
            Top(kPitMaxX, course4::kFloorMaxX, kPitMinZ, kPitMaxZ, kFloorY),
            Top(course4::kFloorMinX, course4::kFloorMaxX, kPitMaxZ, course4::kFloorMaxZ, kFloorY)};
}

std::vector<Quad> PitQuads()
{
    // The walls end at kFloorY and use the same x and z limits as the floor's opening, so no gap
    // shows at the rim.
    const float x0 = kPitMinX, x1 = kPitMaxX, z0 = kPitMinZ, z1 = kPitMaxZ, y0 = kPitBottom, y1 = kFloorY;
    return {Top(x0, x1, z0, z1, y0),
            {Vec3{x0, y0, z0}, Vec3{x0, y1, z0}, Vec3{x1, y1, z0}, Vec3{x1, y0, z0}},
            {Vec3{x0, y0, z1}, Vec3{x0, y1, z1}, Vec3{x1, y1, z1}, Vec3{x1, y0, z1}},
            {Vec3{x0, y0, z0}, Vec3{x0, y1, z0}, Vec3{x0, y1, z1}, Vec3{x0, y0, z1}},
            {Vec3{x1, y0, z0}, Vec3{x1, y1, z0}, Vec3{x1, y1, z1}, Vec3{x1, y0, z1}}};
}

} // namespace

std::vector<Piece> HeroCourse4Pieces()
{
    // A piece carries a single colour, so surfaces that differ in colour must be separate pieces.
    return {{"Course4Floor", kFloorColour, FloorQuads()},
            {"Course4Pit", kPitColour, PitQuads()},
            {"Course4Deck", kDeckColour, BlockQuads(kDeck)},
            {"Course4Pillar", kPillarColour, BlockQuads(kPillar)},
            {"Course4PillarWall", kRailColour, BlockQuads(kPillarWall)},
            {"Course4Rail", kRailColour, BlockQuads(kRail)}};
}

std::vector<HeroCue> HeroCourse4Cues()
{
    std::vector<HeroCue> cues = {{VantorGuidedJump::kCueLeapA, CLIP_FALL}, {VantorGuidedJump::kCueLeapB, CLIP_FALL}};
    // Even indices get the take-off clip and odd ones the landing clip: 0, 1, 2 give take-off,
    // land, take-off. This relies on the name table alternating in and out cues.
    for (uint32_t i = 0; i < VantorObstacleAvoidance::kAnimCount; ++i)
        cues.push_back({VantorObstacleAvoidance::skauiCueNames[i], i % 2 == 0 ? CLIP_TAKE_OFF : CLIP_LAND});
    return cues;
}

namespace {

// A zone placed at its footprint's base, rising by its height.
GameObjRecord Zone(NameCrcFn crc, const char* name, const ZoneBox& box)
{
    // The object stays at x = z = 0, so the corners can use the layout's x and z unchanged. The
    // base height is in the object's position, hence y = 0 in each corner.
    GameObjRecord zone = PlacedObject(crc(name), name, kNoNameHash, 0.0f, box.base, 0.0f);
    zone.type = kGameObjZone;
    ZoneFields fields;
    fields.height = box.height;
    // The corners go round the rectangle in order; swapping two neighbours would make the outline
    // cross itself.
    zone.typeRecord = ZoneRecord(fields, {{box.minX, 0.0f, box.minZ},
                                          {box.maxX, 0.0f, box.minZ},
                                          {box.maxX, 0.0f, box.maxZ},
                                          {box.minX, 0.0f, box.maxZ}});
    return zone;
}

// The landing object at the pillar's foot: a box as tall as the pillar
// that only solid-object rays see, on the statue's skeleton.
GameObjRecord Landing(NameCrcFn crc)
{
    GameObjRecord landing =
        PlacedObject(crc(kLandingName), kLandingName, kNoNameHash, kLandingAt[0], kLandingAt[1], kLandingAt[2]);
    landing.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = crc(samplestatue::kSkeleton);
    landing.typeRecord = Obj3dTypeRecord(model);
    landing.logic = GameObjLogic{crc(kLandingClass)};
    // Box sizes are half extents: a pillar from x = 2 to x = 4 gives halfX = 1.
    const float halfX = (kPillar.maxX - kPillar.minX) / 2, halfZ = (kPillar.maxZ - kPillar.minZ) / 2;
    const float halfY = kPillar.top / 2;
    ColVolume box;
    box.kind = kShapeBox;
    box.values = {halfX, halfY, halfZ};
    // The box is centred on its transform, so raising it by half its height puts its bottom at the
    // object's origin. A top of 6 gives halfY = 3 and a box from 0 to 6.
    box.transform = Translation({0.0f, halfY, 0.0f});
    box.collisionMask = kSolidObjectMask;
    box.typeMask = kSolidObjectMask;
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    physic.collisionEntries = {{crc(kLandingName), 0}};
    physic.collisionData = ColVolumeData({box});
    landing.physic = physic;
    return landing;
}

} // namespace

std::vector<GameObjRecord> HeroCourse4Objects(NameCrcFn crc)
{
    GameObjRecord course = PlacedObject(crc(kCourseName), kCourseName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    course.logic = GameObjLogic{crc(kCourseClass)};
    GameObjRecord forced = Zone(crc, kForcedZoneName, kForcedZone);
    forced.logic = GameObjLogic{crc(kForcedZoneClass)};
    return {course, Zone(crc, kIndoorAreaName, kIndoorArea), forced, Landing(crc)};
}

std::vector<const char*> HeroCourse4Classes()
{
    // These are the classes the course's objects name in their logic; a class newly given to an
    // object has to be added here too.
    return {kCourseClass, kLandingClass, kForcedZoneClass};
}

// The game's cameras follow him over the deck and into the pit.
Bytes HeroCourse4Package(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the hero's fourth course";
    course.pieces = HeroCourse4Pieces();
    course.spawn = course4::kSpawn;
    course.cues = HeroCourse4Cues();
    course.logicClasses = HeroCourse4Classes();
    // The objects hold hashed names, so they take the same crc function as the package.
    course.objectsBeforeHero = HeroCourse4Objects(crc);
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
