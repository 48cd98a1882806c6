#include "SampleBossArenaSkink.h"

#include <cstdint>

#include "Gamelogic/Sample/SampleBossArenaSkinkLayout.h"
#include "SampleBossArenaSaurian.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace skink;

// The blast on enemies around: a plain hit reaching 3 m, 10 points at
// every difficulty (a hit-damage record's fields other than its reach and
// points are those of a plain hit).
constexpr uint32_t kBlastType = 0, kBlastElement = 0, kBlastSetting1 = 0, kBlastSetting3 = 0;
constexpr float kBlastRadius = 3.0f;
constexpr uint32_t kBlastDamage = 10;
constexpr uint32_t kDifficultyValues = 3;

// The block: zero words up to the fallback points, their names and half
// spacing, then the blast's hit record after the field that points to it.
Bytes SkinkBlock(NameCrcFn crc)
{
    ArgsRecordWriter record(kParamsType);
    while (record.Pos() < kParamsFirstPoint)
        record.U32(0);
    record.U32(crc(kFallbackPointNames[0])).U32(crc(kFallbackPointNames[1])).F32(kFallbackHalfSpacing);
    const uint32_t blastAt = record.Pos();
    record.U16(0).U16(0);
    record.PatchU16(blastAt, uint16_t(record.Pos() - blastAt));
    const uint32_t hit = record.Pos();
    AppendHitDamage(record, crc("SkinkHitDamageArgs"), kBlastRadius, kBlastDamage);
    return hit == kParamsEnemyBlast + sizeof(uint32_t) ? record.Build() : Bytes{};
}

} // namespace

void AppendHitDamage(ArgsRecordWriter& record, uint32_t type, float radius, uint32_t damage)
{
    record.U32(ArgsRecordWriter::kHeaderSize + (6 + kDifficultyValues) * sizeof(uint32_t)).U32(type).U32(1);
    record.U32(kBlastType).U32(kBlastElement).U32(kBlastSetting1).F32(radius).U32(kBlastSetting3);
    const uint32_t damageAt = record.Pos();
    record.U16(0).U16(0);
    record.PatchU16(damageAt, uint16_t(record.Pos() - damageAt));
    for (uint32_t i = 0; i < kDifficultyValues; ++i)
        record.U32(damage);
}

GameObjRecord AddSkink(NameCrcFn crc, HeroCourse& course, float x, float z)
{
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    course.suits.push_back({crc(kSkinkModel), kSkinkColour, kSkinkTrim, SHAPE_BOX, kSkinkSize});
    for (const char* point : kFallbackPointNames)
        course.objectsBeforeHero.push_back(PlacedObject(crc(point), point, kNoNameHash, 0.0f, 0.0f, 0.0f));
    GameObjRecord boss = CreatureBoss(crc, {kSkinkName, "Skink", kSkinkModel, x, z}, skeleton);
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, CreatureBossArgs(crc, "SkinkArgs"));
    boss.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("SkinkParams"), SkinkBlock(crc))});
    course.logicClasses.push_back("Skink");
    return boss;
}

Bytes BossArenaSkinkPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course = BossPitCourse(crc, "Sample ROM: the skink's arena");
    const GameObjRecord boss = AddSkink(crc, course, kSkinkStartX, kSkinkStartZ);
    return BossPitPackage(crc, colour, course, boss);
}

} // namespace samplehero
