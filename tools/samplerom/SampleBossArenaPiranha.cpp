#include "SampleBossArenaPiranha.h"

#include <cstdint>
#include <vector>

#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Sample/SampleBossArenaPiranhaLayout.h"
#include "Gamelogic/Sample/SampleBossArenaSaurianLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaSaurian.h"
#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace piranha;

// The Piranha's own actions: start counting the group, and teleporting on
// and off for the whole group.
constexpr uint32_t kActionStartCheckFriend = 0x35433BB5;
constexpr uint32_t kActionTeleportOn = 0x92E1D9F0;
constexpr uint32_t kActionTeleportOff = 0xF20873E9;
// The enemy's action lists in its arguments: as it starts attacking the
// hero, and as a hit reaches it.
constexpr uint32_t kArgStartAttackActions = 0x1C;
constexpr uint32_t kArgHitActions = 0x3C;

// Each Piranha's record: the creature bosses' enemy fields; as it starts
// attacking the hero it starts counting its group and keeps the group from
// teleporting, and a hit the hero lands on it lets the group teleport
// again.
Bytes PiranhaArgs(NameCrcFn crc, const char* name)
{
    const uint32_t type = crc("PiranhaArgs");
    const Bytes base = CreatureBossArgs(crc, "PiranhaArgs");
    ArgsRecordWriter record(type);
    record.Raw(Bytes(base.begin() + ArgsRecordWriter::kHeaderSize, base.end()));
    const uint32_t self = crc(name);
    const std::vector<std::pair<uint32_t, std::vector<samplelinked::Action>>> lists = {
        {kArgStartAttackActions, {{self, kActionStartCheckFriend, {}}, {self, kActionTeleportOff, {}}}},
        {kArgHitActions, {{self, kActionTeleportOn, {}}}}};
    for (const auto& [field, actions] : lists) {
        record.PatchU16(field, uint16_t(record.Pos() - field));
        record.PatchU16(field + sizeof(uint16_t), uint16_t(actions.size()));
        record.Raw(samplelinked::ActionListBytes(crc("GLActionArgs"), actions));
    }
    return record.Build();
}

GameObjRecord Piranha(NameCrcFn crc, uint32_t index, const samplestatue::SkeletonNames& skeleton)
{
    const char* name = kPiranhaNames[index];
    GameObjRecord boss =
        CreatureBoss(crc, {name, "Piranha", kPiranhaModel, kPiranhaStartX[index], kPiranhaStartZ}, skeleton);
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, PiranhaArgs(crc, name));
    return boss;
}

} // namespace

Bytes BossArenaPiranhaPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the Piranhas' arena");
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kPiranhaModel), kPiranhaColour, kPiranhaTrim, SHAPE_BOX, kPiranhaSize});
    // The boss bar of the hero's game HUD, shown as the fight is set up.
    course.hud = true;
    course.gameHud = true;
    course.objectsAfterHero.push_back(RelayObject(crc, kBarShowName, SampleRelay::kCueStart, hud::kBossBarName,
                                                  HUDHealthBarDestroyer::kMsgAppear, {}, {}));
    for (const char* logicClass : {"Piranha", machinery::kRelayClass})
        course.logicClasses.push_back(logicClass);
    // The whole group stands before the list of what attackers aim at, which
    // the package places after its boss.
    for (uint32_t i = 0; i + 1 < kPiranhaCount; ++i)
        course.objectsBeforeHero.push_back(Piranha(crc, i, skeleton));
    return BossPitPackage(crc, colour, course, Piranha(crc, kPiranhaCount - 1, skeleton));
}

} // namespace samplehero
