#include "SampleBossArenaGnawer.h"

#include <cstdint>
#include <cstring>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Sample/SampleBossArenaGnawerLayout.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaSaurian.h"
#include "SampleFightCourse.h"
#include "SampleHeroMachinery.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace gnawer;

// The Gnawer's animation events that start and end a stretch in which it
// takes no hits.
constexpr uint32_t kAnimEventInvulnerable = 0xD0D4F772;
constexpr uint32_t kAnimEventVulnerable = 0x9D3C8DBD;

// Its hurt after a blow that does not fell it: it ducks and comes up
// again, taking no hits from the first frame to the last.
samplestatue::AnimDesc HurtClip()
{
    samplestatue::AnimDesc clip = {
        "GnawerHurtAnim",
        {{samplestatue::kTipBone, samplestatue::AXIS_X, {kHurtUprightLean, kHurtDuckLean, kHurtUprightLean}}},
        kHurtSegmentFrames};
    clip.events = {{0.0f, kAnimEventInvulnerable, 0, {}}, {samplestatue::Duration(clip), kAnimEventVulnerable, 0, {}}};
    return clip;
}

// The creature bosses' record rooted at the Gnawer's own parameters.
Bytes GnawerArgs(NameCrcFn crc)
{
    Bytes record = CreatureBossArgs(crc, "GnawerArgs");
    const uint32_t root = crc(kGnawerRoot);
    std::memcpy(record.data() + fight::kThugArgRootParams, &root, sizeof(root));
    return record;
}

} // namespace

Bytes BossArenaGnawerPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the Gnawer's arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kGnawerModel), kGnawerColour, kGnawerTrim, SHAPE_BOX, kGnawerSize});
    course.blocks.push_back(
        TuningBlock(crc(kGnawerRoot), kGnawerRoot, CreatureBossRootWith(crc, kGnawerHurtAnimations)));
    course.blocks.push_back(
        TuningBlock(crc(kGnawerHurtAnimations), kGnawerHurtAnimations, HurtAnimsBlockWith(crc, kHurtCue)));
    course.cues.push_back({crc(kHurtCue), CLIP_COUNT + uint32_t(course.clips.size())});
    course.clips.push_back(HurtClip());
    // The boss bar of the hero's game HUD, shown as the fight is set up.
    course.hud = true;
    course.gameHud = true;
    course.objectsAfterHero.push_back(RelayObject(crc, kBarShowName, SampleRelay::kCueStart, hud::kBossBarName,
                                                  HUDHealthBarDestroyer::kMsgAppear, {}, {}));
    for (const char* logicClass : {"Gnawer", machinery::kRelayClass})
        course.logicClasses.push_back(logicClass);
    GameObjRecord boss =
        CreatureBoss(crc, {kGnawerName, "Gnawer", kGnawerModel, kGnawerStartX, kGnawerStartZ}, skeleton);
    boss.references->U32(kResourceTypeAnimationCue).U32(crc(kHurtCue));
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, GnawerArgs(crc));
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
