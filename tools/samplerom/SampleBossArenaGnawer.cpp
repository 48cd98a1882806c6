#include "SampleBossArenaGnawer.h"

#include <cstdint>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Sample/SampleBossArenaGnawerLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaSaurian.h"
#include "SampleHeroMachinery.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

using namespace romwriter;
using namespace gnawer;

Bytes BossArenaGnawerPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the Gnawer's arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kGnawerModel), kGnawerColour, kGnawerTrim, SHAPE_BOX, kGnawerSize});
    // The boss bar of the hero's game HUD, shown as the fight is set up.
    course.hud = true;
    course.gameHud = true;
    course.objectsAfterHero.push_back(RelayObject(crc, kBarShowName, SampleRelay::kCueStart, hud::kBossBarName,
                                                  HUDHealthBarDestroyer::kMsgAppear, {}, {}));
    for (const char* logicClass : {"Gnawer", machinery::kRelayClass})
        course.logicClasses.push_back(logicClass);
    GameObjRecord boss =
        CreatureBoss(crc, {kGnawerName, "Gnawer", kGnawerModel, kGnawerStartX, kGnawerStartZ}, skeleton);
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CreatureBossArgs(crc, "GnawerArgs"));
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
