#include "SampleGame.h"

#include "SampleHeroLevelPieces.h"
#include "SampleHeroMachinery.h"

namespace samplegame {

namespace {

// The lane lies beside the machinery level, its floor meeting the
// machinery's along its edge.
constexpr romwriter::Vec3 kLaneOffset = {20.0f, 0.0f, 0.0f};

} // namespace

romwriter::Bytes SampleGamePackage(samplehero::NameCrcFn crc, samplehero::ColourContextFn colour)
{
    samplehero::HeroCourse course = samplehero::HeroMachineryCourse(crc);
    course.description = "Sample ROM: the sample game";
    for (samplehero::Piece& piece : samplehero::Moved(samplehero::LevelPieces(), kLaneOffset))
        course.pieces.push_back(piece);
    course.hud = true;
    return samplehero::HeroCoursePackage(crc, colour, course);
}

} // namespace samplegame
