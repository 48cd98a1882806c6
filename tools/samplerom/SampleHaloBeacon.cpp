// The halo post: a dark box on the haloed list that casts a green halo
// wherever a lens has the halo on.
#include <array>
#include <cstdint>

#include "SampleEffects.h"
#include "SampleFigure.h"
#include "support/writer/GameObjWriter.h"

namespace sampleeffects {

namespace {

using namespace romwriter;

constexpr const char* kHaloBeaconModel = "SampleHaloBeaconModel";
constexpr uint32_t kHaloBeaconColour = 0x303834FFu; // 0xRRGGBBAA, dark grey-green
// Half width, height, half depth.
constexpr std::array<float, 3> kHaloBeaconSize = {0.15f, 0.6f, 0.15f};
constexpr uint8_t kCastsHalo = 0x1;

Geometry HaloBeaconModel(samplehero::NameCrcFn crc, samplehero::ColourContextFn colour)
{
    return samplefigure::FlatDrawnBox(crc, colour, crc(kHaloBeaconModel), kHaloBeaconColour, kHaloBeaconSize);
}

} // namespace

void AddHaloBeacon(samplehero::NameCrcFn crc, samplehero::HeroCourse& course)
{
    course.suits.push_back(
        {crc(kHaloBeaconModel), kHaloBeaconColour, kHaloBeaconColour, samplehero::SHAPE_OWN, {}, &HaloBeaconModel});
    GameObjRecord beacon = PlacedObject(crc(kHaloBeaconName), kHaloBeaconName, kNoNameHash, kHaloBeaconAt[0],
                                        kHaloBeaconAt[1], kHaloBeaconAt[2]);
    beacon.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = samplehero::HeroSkeleton(crc).skeleton;
    model.geometryCrc = crc(kHaloBeaconModel);
    model.halo = {kHaloBeaconGlow[0], kHaloBeaconGlow[1], kHaloBeaconGlow[2], kCastsHalo};
    beacon.typeRecord = Obj3dTypeRecord(model);
    beacon.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeGeometry).U32(crc(kHaloBeaconModel));
    course.objectsAfterHero.push_back(beacon);
}

} // namespace sampleeffects
