#include "SampleFightCourse.h"

#include <bit>
#include <cfloat>
#include <iterator>
#include <string>
#include <utility>

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyDetection.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHumanNavigationModule.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MeleeAttack.h"
#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseEnemies/Manager/TokenManager.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseVantor/Helper/CombatMoveArgs.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Audio/Obj/AudioEventLauncher.h"
#include "Gamelogic/Common/Manager/Audio/AudioManager.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "SampleHeroMachinery.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace fight;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kArgsRecordVersion = 1;
// The level's audio: the receiver of its audio actions, its music state
// manager and the launcher that starts the music.
constexpr const char* kAudioManagerName = "FightAudioManager";
constexpr const char* kMusicManagerName = "FightMusicManager";
constexpr const char* kMusicLauncherName = "FightMusicLauncher";
constexpr uint32_t kYardFloorColour = 0x8A8278FFu;
constexpr uint32_t kYardWallColour = 0x6A4A3AFFu;

// The type ids of the thugs' plain parameter blocks and of their argument
// record.
constexpr const char* kThugBlockType = "FightThugParamsArgs";
constexpr const char* kThugArgsType = "EnemyHumanBrawlerArgs";

// The thug's animation tree: its one layer plays the cues its modules give
// it, in the slot they play them in.
constexpr const char* kThugTreeName = "FightThugTree";
constexpr uint32_t kThugTreeCrc = 0x044A78F5;

uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// The yard's floor and walls; a gate leaves a gap in the middle of the
// near or far wall, for a level where the yard opens onto more ground.
std::vector<Piece> YardPieces(YardGate_e gate)
{
    const float t = kYardWallThickness, h = kYardWallHeight;
    std::vector<Block> blocks = {Block{kYardMinX - t, kYardMinX, kYardMinZ, kYardMaxZ, h},
                                 Block{kYardMaxX, kYardMaxX + t, kYardMinZ, kYardMaxZ, h}};
    const Block ends[] = {Block{kYardMinX - t, kYardMaxX + t, kYardMinZ - t, kYardMinZ, h},
                          Block{kYardMinX - t, kYardMaxX + t, kYardMaxZ, kYardMaxZ + t, h}};
    for (const YardGate_e end : {YARD_GATE_NEAR, YARD_GATE_FAR}) {
        const Block& wall = ends[end == YARD_GATE_NEAR ? 0 : 1];
        if (gate != end) {
            blocks.push_back(wall);
            continue;
        }
        blocks.push_back({wall.minX, -kYardGateHalfWidth, wall.minZ, wall.maxZ, h});
        blocks.push_back({kYardGateHalfWidth, wall.maxX, wall.minZ, wall.maxZ, h});
    }
    std::vector<Quad> walls;
    for (const Block& wall : blocks)
        for (const Quad& quad : BlockQuads(wall))
            walls.push_back(quad);
    return {{"FightYardFloor", kYardFloorColour, {Top(kYardMinX, kYardMaxX, kYardMinZ, kYardMaxZ, kFloorY)}},
            {"FightYardWalls", kYardWallColour, walls}};
}

NavMesh YardMesh(NameCrcFn crc, const Vec3& by)
{
    const auto cols = uint32_t((kYardMaxX - kYardMinX) / kYardCell);
    const auto rows = uint32_t((kYardMaxZ - kYardMinZ) / kYardCell);
    return NavMeshFromFaces(
        NavGridFaces(cols, rows, kYardCell, kFloorY + by[1], {}, kYardMinX + by[0], kYardMinZ + by[2]),
        crc(kYardMeshName));
}

GameObjRecord FightLogicObject(NameCrcFn crc, const char* name, const char* logicClass, const Vec3& at = {})
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, at[0], at[1], at[2]);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

GameObjRecord WithFightArgs(GameObjRecord object, const Bytes& record)
{
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, record);
    return object;
}

} // namespace

namespace {

// The level's music states: combat on the first layer outranks exploring
// on the second; neither ends by itself. The level starts exploring.
Bytes MusicManagerArgs(NameCrcFn crc)
{
    constexpr uint32_t kCombatLayer = 0;
    constexpr uint32_t kExploreLayer = 1;
    constexpr float kUnlimited = 0.0f;
    constexpr uint32_t kStateRecordSize = ArgsRecordWriter::kHeaderSize + 3 * sizeof(uint32_t);
    const std::pair<const char*, uint32_t> states[] = {{samplesound::kExploreState, kExploreLayer},
                                                       {samplesound::kCombatState, kCombatLayer}};
    ArgsRecordWriter record(crc("MusicManagerArgs"));
    record.U32(crc(samplesound::kMusicStateGroup));
    const uint32_t statesAt = record.Pos();
    record.U16(0).U16(uint16_t(std::size(states)));
    const uint32_t explore = crc(samplesound::kExploreState);
    record.U32(kNoName).U32(kNoName).U32(explore).U32(explore).U32(kNoName);
    record.PatchU16(statesAt, uint16_t(record.Pos() - statesAt));
    for (const auto& [state, layer] : states)
        record.U32(kStateRecordSize)
            .U32(crc("MusicStateArgs"))
            .U32(kArgsRecordVersion)
            .U32(crc(state))
            .U32(layer)
            .F32(kUnlimited);
    return record.Build();
}

// The launcher that starts the music as the level is set up, once.
Bytes MusicLauncherArgs(NameCrcFn crc)
{
    constexpr uint32_t kYes = 1;
    ArgsRecordWriter record(crc("AudioEventLauncherArgs"));
    while (record.Pos() < AudioEventLauncher::kArgWatchDistance + sizeof(uint32_t)) {
        const uint32_t at = record.Pos();
        if (at == AudioEventLauncher::kArgEndActions || at == AudioEventLauncher::kArgStartActions)
            record.U16(0).U16(0);
        else if (at == AudioEventLauncher::kArgStartAtSetUp)
            record.U32(kYes);
        else if (at == AudioEventLauncher::kArgEvent)
            record.U32(crc(samplesound::kMusicEvent));
        else
            record.U32(0);
    }
    return record.Build();
}

} // namespace

void AddLevelMusic(NameCrcFn crc, HeroCourse& course)
{
    for (const samplesound::Sound& sound : samplesound::MusicSounds())
        course.sounds.push_back(sound);
    course.objectsBeforeHero.push_back(
        WithFightArgs(FightLogicObject(crc, kMusicManagerName, "MusicManager"), MusicManagerArgs(crc)));
    course.objectsBeforeHero.push_back(
        WithFightArgs(FightLogicObject(crc, kMusicLauncherName, "AudioEventLauncher"), MusicLauncherArgs(crc)));
    course.objectsBeforeHero.push_back(FightLogicObject(crc, kAudioManagerName, "AudioManager"));
    course.logicClasses.push_back("AudioManager");
    course.logicClasses.push_back("MusicManager");
    course.logicClasses.push_back("AudioEventLauncher");
}

SpawnAction LevelMusicStart()
{
    return {kMusicLauncherName, AudioEventLauncher::kActionStart, 0};
}

GameObjRecord CombatMusicZone(NameCrcFn crc, const char* name, const machinery::Area& area)
{
    return ZoneTrigger(crc, name, area, kAudioManagerName, AudioManager::kActionEnableMusic,
                       crc(samplesound::kCombatState));
}

Bytes PackageControllerArgs(NameCrcFn crc, const std::vector<uint32_t>& meshNames)
{
    constexpr uint32_t kMeshRecordSize = ArgsRecordWriter::kHeaderSize + 2 * sizeof(uint32_t);
    ArgsRecordWriter record(crc("PackageControllerArgs"));
    record.U16(0).U16(0);
    const uint32_t meshesAt = record.Pos();
    record.U16(0).U16(uint16_t(meshNames.size()));
    record.U16(0).U16(0).U16(0).U16(0);
    if (!meshNames.empty())
        record.PatchU16(meshesAt, uint16_t(record.Pos() - meshesAt));
    for (const uint32_t mesh : meshNames)
        record.U32(kMeshRecordSize)
            .U32(crc("PackageControllerNavMeshArgs"))
            .U32(1)
            .U32(crc(kHeroEnvironment))
            .U32(mesh);
    return record.Build();
}

namespace {

// Tokens: a second between grants (and up to two more), a 60 degree cone
// in front of the hero, no view margin, plain widths, the grant list
// cleared every ten grants. Each delay's three difficulty values follow
// the fields.
Bytes TokenManagerArgs(NameCrcFn crc)
{
    constexpr float kDelay = 1.0f, kExtra = 2.0f, kCone = 60.0f, kWidth = 1.0f;
    constexpr uint32_t kGrantsBeforeClear = 10;
    constexpr uint32_t kDelayValues = 44;
    constexpr uint32_t kExtraValues = kDelayValues + 3 * sizeof(float);
    ArgsRecordWriter record(crc("TokenManagerArgs"));
    record.U32(kDelayValues - TokenManager::kArgTokenDelay).U32(kExtraValues - TokenManager::kArgExtraDelay);
    record.F32(kCone).F32(0.0f).U32(0).F32(kWidth).F32(kWidth).U32(kGrantsBeforeClear);
    for (const float value : {kDelay, kDelay, kDelay, kExtra, kExtra, kExtra})
        record.F32(value);
    return record.Build();
}

// Combat slots: one ring round the hero, its slots and its radius, each
// ring a record with a nested list of one record of its two radii.
Bytes CombatSlotManagerArgs(NameCrcFn crc)
{
    constexpr uint32_t kSlots = 6;
    constexpr float kRadius = 1.6f, kHalfSpread = 0.5f;
    constexpr uint32_t kRecordSize = ArgsRecordWriter::kHeaderSize + 2 * sizeof(uint32_t);
    const uint32_t type = crc("CombatSlotRingArgs");
    ArgsRecordWriter record(crc("CombatSlotManagerArgs"));
    const uint32_t listAt = record.Pos();
    record.U16(uint16_t(sizeof(uint32_t))).U16(1);
    if (listAt != CombatSlotManager::kArgRings)
        return {};
    record.U32(kRecordSize).U32(type).U32(1).U32(kSlots);
    const uint32_t nestedAt = record.Pos();
    record.U16(0).U16(1);
    record.PatchU16(nestedAt, uint16_t(record.Pos() - nestedAt));
    record.U32(kRecordSize).U32(type).U32(1).F32(kRadius - kHalfSpread).F32(kRadius + kHalfSpread);
    return record.Build();
}

// The combat table's music: as the hero fights (or fights close) the
// level's music turns to combat; once calm again, in the level's context or
// not, combat is taken off and exploring plays again. Alerted changes
// nothing. Each list is one action to the level's audio manager.
Bytes CombatTableManagerArgs(NameCrcFn crc)
{
    constexpr uint32_t kActionArgsSize = 20;
    constexpr uint32_t kActionRecordSize = ArgsRecordWriter::kHeaderSize + sizeof(uint32_t);
    // From an action's link field to its record, which follows the action.
    constexpr uint16_t kLinkToRecord = 4;
    constexpr uint32_t kNoAction = 0;
    const std::pair<size_t, uint32_t> lists[] = {
        {CombatTableManager::kCalmContextListOffset, AudioManager::kActionDisableMusic},
        {CombatTableManager::kAlertedListOffset, kNoAction},
        {CombatTableManager::kFightListOffset, AudioManager::kActionEnableMusic},
        {CombatTableManager::kCloseListOffset, AudioManager::kActionEnableMusic},
        {CombatTableManager::kCalmListOffset, AudioManager::kActionDisableMusic}};
    ArgsRecordWriter record(crc("CombatTableManagerArgs"));
    for (const auto& [at, action] : lists) {
        if (record.Pos() != at)
            return {};
        record.U16(0).U16(action != kNoAction ? 1 : 0);
    }
    for (const auto& [at, action] : lists) {
        if (action == kNoAction)
            continue;
        record.PatchU16(uint32_t(at), uint16_t(record.Pos() - at));
        record.U32(kActionArgsSize).U32(crc("GLActionArgs")).U32(kArgsRecordVersion).U32(crc(kAudioManagerName));
        record.U16(kLinkToRecord).U16(0);
        record.U32(kActionRecordSize).U32(action).U32(kArgsRecordVersion).U32(crc(samplesound::kCombatState));
    }
    return record.Build();
}

// The managers the thugs talk to, but those of paths, which a level has
// once for all its meshes.
std::vector<GameObjRecord> Managers(NameCrcFn crc)
{
    return {
        WithFightArgs(FightLogicObject(crc, kTokenManagerName, "TokenManager"), TokenManagerArgs(crc)),
        WithFightArgs(FightLogicObject(crc, kCombatSlotManagerName, "CombatSlotManager"), CombatSlotManagerArgs(crc)),
        WithFightArgs(FightLogicObject(crc, kCombatTableManagerName, "CombatTableManager"),
                      CombatTableManagerArgs(crc))};
}

// The attack types the chooser's flow gives against a thug on open ground
// (first blow, streak continuations near and far, finishers, the stand-alone
// fallback and an environment move).
constexpr uint32_t kHeroMoveTypes[] = {1, 14, 16, 19, 20, 21, 22, 23, 24, 25, 30};
// The finishers among them: against the last enemy in the fight, and
// against any other.
constexpr uint32_t kHeroLastFinisher = 14;
constexpr uint32_t kHeroFinisher = 16;

// The hero's move of each attack type is a combat node of its own.
constexpr uint32_t kHeroFirstMoveNode = 20;

uint32_t HeroMoveNode(uint32_t attackType)
{
    return kHeroFirstMoveNode + attackType;
}

// The thugs' parameter blocks, each a resource of its own, by the slot the
// enemy finds it in.
const char* const kThugBlockNames[EnemyParamsHelper::SLOT_REQUIRED_COUNT] = {
    kThugRootParams,      "FightThugAnims",   "FightThugHurtAnims",  "FightThugActions", "FightThugReferences",
    "FightThugRootFifth", "FightThugFlags",   "FightThugNavigation", "FightThugVision",  "FightThugReferencesFourth",
    "FightThugBones",     "FightThugPhysics", "FightThugHealth"};

// A plain block of zero words up to the offset given (empty lists, no
// flags), with the words set at their offsets.
Bytes PlainBlock(NameCrcFn crc, uint32_t end, const std::vector<std::pair<uint32_t, uint32_t>>& words = {})
{
    ArgsRecordWriter record(crc(kThugBlockType));
    while (record.Pos() < end) {
        uint32_t word = 0;
        for (const auto& [at, value] : words)
            if (at == record.Pos())
                word = value;
        record.U32(word);
    }
    return record.Build();
}

// The root names slots 1 to 5; the references block the next seven, no
// optional block, and the archetype 0.
Bytes RootBlock(NameCrcFn crc)
{
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (uint32_t slot = EnemyParamsHelper::SLOT_ANIMATIONS; slot <= EnemyParamsHelper::SLOT_COMBAT_PARAMS; ++slot)
        words.push_back(
            {EnemyParamsHelper::kRootFirstReference + sizeof(uint32_t) * (slot - 1), crc(kThugBlockNames[slot])});
    return PlainBlock(crc, EnemyParamsHelper::kRootFirstReference + sizeof(uint32_t) * 5, words);
}

Bytes ReferencesBlock(NameCrcFn crc)
{
    return ThugKindReferencesWith(crc, kThugBlockNames[EnemyParamsHelper::SLOT_BONES],
                                  kThugBlockNames[EnemyParamsHelper::SLOT_PHYSICS]);
}

// The flags: no synchronisation exclusions, no flag set, no cocoon.
Bytes FlagsBlock(NameCrcFn crc)
{
    constexpr uint32_t kCocoonObject = 0x38, kCocoonBoneA = 0x3C, kCocoonBoneB = 0x40, kEnd = 0x44;
    return PlainBlock(crc, kEnd, {{kCocoonObject, kNoName}, {kCocoonBoneA, kNoName}, {kCocoonBoneB, kNoName}});
}

// How a thug walks and where he stands: re-path beyond a metre, a drift of
// half a metre, turn rate 1, walk within 3 m of the hero and 2 m of his
// destination, no speed curve, his accelerations and his default speed;
// the innermost combat-slot ring.
Bytes NavigationBlock()
{
    constexpr float kRepath = 1.0f, kDrift = 0.5f, kTurnRate = 1.0f, kTargetWalk = 3.0f, kWalk = 2.0f;
    constexpr float kWalkAcceleration = 8.0f, kRunAcceleration = 12.0f, kDefaultSpeed = 2.5f;
    constexpr uint32_t kRing = 0;
    ArgsRecordWriter record(EnemyHumanNavigationModule::kParamsType);
    record.F32(kRepath).F32(kDrift).U32(kRing).F32(kTurnRate).F32(kTargetWalk).F32(kWalk).U32(kNoName);
    record.F32(kWalkAcceleration).F32(kRunAcceleration).F32(0.0f).F32(0.0f).F32(kDefaultSpeed).F32(0.0f);
    return record.Build();
}

// The thug's bones: his body's capsule is the key primitive.
Bytes BonesBlock(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    return ThugKindBonesWith(crc, skeleton, kThugModel);
}

// The thug's one vision, by name.
constexpr const char* kThugSightName = "FightThugSight";

Bytes VisionListBlock(NameCrcFn crc)
{
    constexpr uint16_t kNamesAfterField = sizeof(uint32_t);
    ArgsRecordWriter record(crc(kThugBlockType));
    record.U16(kNamesAfterField).U16(1).U32(crc(kThugSightName));
    return record.Build();
}

// What a thug sees: an ellipse reaching ahead of his head, wider than
// deep, live while he patrols, fights or wakes; no cone objects to show,
// and no ray to confirm a sighting (the yard hides nothing). He wakes
// sooner the nearer he sees the hero.
Bytes SightBlock(NameCrcFn crc)
{
    constexpr float kRange = 9.0f, kClose = 2.0f, kWakeNear = 0.2f, kWakeFar = 0.8f;
    constexpr float kSideRadius = 7.0f, kHalfHeight = 3.0f;
    constexpr uint32_t kSeesTheHero = 0, kNoRayTest = 1;
    constexpr uint32_t kLiveStates[] = {Enums::VISIONSTATE_COMBAT, Enums::VISIONSTATE_PATROL,
                                        Enums::VISIONSTATE_WAKEUP};
    ArgsRecordWriter record(crc("VisionParamsArgs"));
    record.F32(kRange).F32(kClose).F32(kWakeNear).U32(0).U32(0);
    const uint32_t statesAt = record.Pos();
    record.U16(0).U16(uint16_t(std::size(kLiveStates)));
    record.U32(0).U32(0).U32(kSeesTheHero).F32(kWakeFar).F32(0.0f).F32(kSideRadius).F32(kHalfHeight);
    if (record.Pos() != ParamDescBlocks::VisionParamsArgs::kNoRayTest)
        return {};
    record.U32(kNoRayTest).U32(0).U32(0);
    record.PatchU16(statesAt, uint16_t(record.Pos() - statesAt));
    for (const uint32_t state : kLiveStates)
        record.U32(state);
    return record.Build();
}

// Gravity, the body's friction (a body's default: more would hold the
// thugs back as they walk), the damper's value and the mass.
Bytes PhysicsBlock(NameCrcFn crc)
{
    constexpr float kGravity = 9.81f, kFriction = 0.75f, kDamper = 1.0f;
    ArgsRecordWriter record(crc(kThugBlockType));
    record.F32(kGravity).F32(kFriction).F32(kDamper).F32(kThugMass);
    return record.Build();
}

// The health: one value for every difficulty, after the field.
Bytes HealthBlock(NameCrcFn crc)
{
    constexpr uint16_t kValuesAfterField = sizeof(uint32_t);
    ArgsRecordWriter record(crc(kThugBlockType));
    record.U32(0).U16(kValuesAfterField).U16(0);
    for (int i = 0; i < 3; ++i)
        record.U32(uint32_t(kThugHealth));
    return record.Build();
}

// The thug's fight: a guard stance he takes on entering combat, and one
// strike: a wind-up leaning back, the blow leaning into it and the
// recovery, each a clip on the hero's skeleton and a cue of its own. Then
// his reactions to the hero's blows, and the walk of his patrol.
enum ThugClip_e : uint32_t {
    THUG_GUARD,
    THUG_WIND_UP,
    THUG_STRIKE,
    THUG_RECOVER,
    THUG_REEL,
    THUG_STAGGER,
    THUG_SLUMP,
    THUG_FALL,
    THUG_WALK,
    THUG_CLIP_COUNT
};
constexpr const char* kThugCueNames[THUG_CLIP_COUNT] = {"FightThugGuard",   "FightThugWindUp", "FightThugStrike",
                                                        "FightThugRecover", "FightThugReel",   "FightThugStagger",
                                                        "FightThugSlump",   "FightThugFall",   "FightThugWalk"};

// The thug's fist: a ball in front of his chest that hits nothing until
// his strike switches it on.
constexpr const char* kThugFist = "FightThugFist";
constexpr float kFistRadius = 0.25f, kFistReach = 0.55f, kFistHeight = 1.2f;

// The strike's events switch the fist on as the blow starts and off as it
// ends; each names the primitive on the thug himself.
std::vector<samplestatue::AnimEventDesc> StrikeEvents(NameCrcFn crc, float duration)
{
    static_assert(MeleeAttack::kColArgsPrimitive == ArgsRecordWriter::kHeaderSize &&
                  MeleeAttack::kColArgsObject == ArgsRecordWriter::kHeaderSize + sizeof(uint32_t));
    ArgsRecordWriter args(crc("ActivateEnemyCombatColArgs"));
    args.U32(crc(kThugFist)).U32(kNoName);
    const Bytes record = args.Build();
    const uint32_t recordName = crc("FightThugFistSwitch");
    return {{0.0f, MeleeAttack::kEventCollisionOn, recordName, record},
            {duration, MeleeAttack::kEventCollisionOff, recordName, record}};
}

std::vector<samplestatue::AnimDesc> ThugClips(NameCrcFn crc)
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    constexpr uint8_t kGuardSegment = 15, kWindUpSegment = 20, kStrikeSegment = 8, kRecoverSegment = 12;
    constexpr float kGuardLean = 0.15f, kWindUpLean = -0.45f, kStrikeLean = 0.6f;
    using samplestatue::kRootBone;
    std::vector<samplestatue::AnimDesc> clips = {
        {"FightThugGuardAnim", {{kTipBone, AXIS_X, {kGuardLean, kGuardLean}}}, kGuardSegment},
        {"FightThugWindUpAnim", {{kTipBone, AXIS_X, {kGuardLean, kWindUpLean}}}, kWindUpSegment},
        {"FightThugStrikeAnim", {{kTipBone, AXIS_X, {kWindUpLean, kStrikeLean}}}, kStrikeSegment},
        {"FightThugRecoverAnim", {{kTipBone, AXIS_X, {kStrikeLean, kGuardLean}}}, kRecoverSegment}};
    clips[THUG_STRIKE].events = StrikeEvents(crc, samplestatue::Duration(clips[THUG_STRIKE]));
    // His side of the hero's punch: he reels back as it comes, staggers as
    // it lands and slumps after it, falling there when his health is gone.
    constexpr uint8_t kReelSegment = 5, kStaggerSegment = 4, kSlumpSegment = 8;
    constexpr float kReelLean = -0.3f, kStaggerLean = -0.6f;
    clips.push_back({"FightThugReelAnim", {{kTipBone, AXIS_X, {kGuardLean, kReelLean}}}, kReelSegment});
    clips.push_back({"FightThugStaggerAnim", {{kTipBone, AXIS_X, {kReelLean, kStaggerLean}}}, kStaggerSegment});
    clips.push_back({"FightThugSlumpAnim", {{kTipBone, AXIS_X, {kStaggerLean, kGuardLean}}}, kSlumpSegment});
    clips[THUG_SLUMP].events = {{samplestatue::Duration(clips[THUG_SLUMP]), kThugDeathEvent, 0, {}}};
    // A finisher's blow fells him: from the stagger he straightens and
    // topples back from his feet, and lies there.
    constexpr uint8_t kFallSegment = 12;
    constexpr float kLyingLean = -1.45f;
    clips.push_back({"FightThugFallAnim",
                     {{kRootBone, AXIS_X, {0.0f, kLyingLean}}, {kTipBone, AXIS_X, {kStaggerLean, 0.0f}}},
                     kFallSegment});
    // His patrol's walk: a stride along his facing, swaying from side to
    // side as he goes; the stride over the clip's length is his pace.
    using samplestatue::AXIS_Z;
    constexpr uint8_t kWalkSegment = 8;
    constexpr float kSway = 0.08f;
    clips.push_back({"FightThugWalkAnim",
                     {{kTipBone, AXIS_Z, {0.0f, kSway, 0.0f, -kSway, 0.0f}}},
                     kWalkSegment,
                     kRootBone,
                     {0.0f, 0.0f, kThugStride}});
    return clips;
}

// The lists and tables the thug reads: those with nothing in them yet are
// zero words up to here.
constexpr uint32_t kListBlockEnd = 0x80;

// The animation list (the first of its lists): the guard stance is his
// combat animation, the walk his patrol's.
Bytes AnimationsBlock(NameCrcFn crc)
{
    constexpr uint32_t kEntrySize = ArgsRecordWriter::kHeaderSize + 2 * sizeof(uint32_t);
    // The enemy's animation type of a patrol's walk.
    constexpr uint32_t kAnimTypePatrolWalk = 111;
    const std::pair<ThugClip_e, uint32_t> entries[] = {{THUG_GUARD, EnemyCombatModule::kAnimKindCombat},
                                                       {THUG_WALK, kAnimTypePatrolWalk}};
    ArgsRecordWriter record(crc(kThugBlockType));
    const uint32_t listAt = record.Pos();
    record.U16(0).U16(uint16_t(std::size(entries)));
    while (record.Pos() < kListBlockEnd)
        record.U32(0);
    record.PatchU16(listAt, uint16_t(record.Pos() - listAt));
    for (const auto& [clip, kind] : entries) {
        record.U32(kEntrySize).U32(crc("EnemyAnimHelperEntryArgs")).U32(1);
        record.U32(crc(kThugCueNames[clip])).U32(kind);
    }
    return record.Build();
}

// The hurt animations: for each of the hero's moves, his side of it (in
// its phase order: reel as it comes, stagger as it lands, the cue given
// after).
Bytes HurtAnimsBlockAfter(NameCrcFn crc, uint32_t afterBlowCue)
{
    constexpr uint32_t kEntryEnd =
        EnemyParamsHelper::kHurtEntryNames + EnemyParamsHelper::kHurtEntryFields * sizeof(uint32_t);
    const uint32_t type = crc(kThugBlockType);
    const uint32_t phaseCues[] = {crc(kThugCueNames[THUG_REEL]), crc(kThugCueNames[THUG_STAGGER]), afterBlowCue};
    // The last of his phases (the one after the blow lands) is where a
    // finisher fells him.
    constexpr uint32_t kLastPhaseField = 2;
    ArgsRecordWriter record(type);
    const uint32_t listAt = record.Pos();
    record.U16(0).U16(uint16_t(std::size(kHeroMoveTypes)));
    while (record.Pos() < kListBlockEnd)
        record.U32(0);
    record.PatchU16(listAt, uint16_t(record.Pos() - listAt));
    for (const uint32_t attackType : kHeroMoveTypes) {
        record.U32(kEntryEnd).U32(type).U32(kArgsRecordVersion).U32(0).U32(HeroMoveNode(attackType));
        const bool fells = attackType == kHeroFinisher || attackType == kHeroLastFinisher;
        for (uint32_t field = 0; field < EnemyParamsHelper::kHurtEntryFields; ++field) {
            if (fells && field == kLastPhaseField)
                record.U32(crc(kThugCueNames[THUG_FALL]));
            else
                record.U32(field < std::size(phaseCues) ? phaseCues[field] : kNoName);
        }
    }
    return record.Build();
}

// His own, slumping after a blow.
Bytes HurtAnimsBlock(NameCrcFn crc)
{
    return HurtAnimsBlockAfter(crc, crc(kThugCueNames[THUG_SLUMP]));
}

// The combat set-up: his combat tree, no tree switch, an orange halo while
// he winds up, and he gives up beyond 12 m.
constexpr const char* kThugCombatTree = "FightThugCombatTree";

Bytes CombatSetupBlock(NameCrcFn crc)
{
    constexpr float kHalo[4] = {1.0f, 0.55f, 0.1f, 1.0f};
    constexpr float kDisengage = 12.0f;
    ArgsRecordWriter record(crc(kThugBlockType));
    record.U32(crc(kThugCombatTree)).U32(kNoName);
    for (const float value : kHalo)
        record.F32(value);
    record.F32(kDisengage);
    return record.Build();
}

// Combat parameters: a taunt now and then (none while the hero is out of
// reach above), no action lists, enemy type 0.
Bytes CombatParamsBlock(NameCrcFn crc)
{
    constexpr float kUnreachableMin = 3.0f, kUnreachableMax = 5.0f, kTauntMin = 4.0f, kTauntMax = 8.0f;
    constexpr uint32_t kEnd = EnemyCombatModule::kParamsEnemyType + sizeof(uint32_t);
    return PlainBlock(crc, kEnd,
                      {{EnemyCombatModule::kParamsUnreachableTauntDelayMin, FloatBits(kUnreachableMin)},
                       {EnemyCombatModule::kParamsUnreachableTauntDelayMax, FloatBits(kUnreachableMax)},
                       {EnemyCombatModule::kParamsTauntDelayMin, FloatBits(kTauntMin)},
                       {EnemyCombatModule::kParamsTauntDelayMax, FloatBits(kTauntMax)}});
}

// The melee leaf's move list and its idle stance.
constexpr const char* kThugMoves = "FightThugMoves";
constexpr const char* kThugIdle = "FightThugIdle";

// The one move: a swing of the default style chosen within 6 m, walked
// into from beyond 1.8 m (for up to 3 s), launched within 2.2 m; a plain
// hit of kThugBlow points whatever the difficulty; no camera framing, no hero
// reactions; the wind-up at its own speed, critical past 60 %.
Bytes MoveListBlock(NameCrcFn crc)
{
    constexpr float kReach = 2.2f, kLaunch = 1.5f, kMinChoose = 0.0f, kMaxChoose = 6.0f, kBuildUpRange = 1.8f;
    constexpr float kGetCloserTime = 3.0f, kCritical = 0.6f, kBuildUpSpeed = 1.0f, kDamageScale = 1.0f;
    constexpr uint32_t kHitType = 0, kHitElement = 0, kHitLevel = 1, kHitFlag = 0;
    constexpr uint32_t kStyle = 0;
    constexpr uint32_t kValuesByDifficulty = 3;
    const uint32_t type = crc(kThugBlockType);
    ArgsRecordWriter record(type);
    // The move list: its one entry after the two words that follow it.
    const uint32_t listAt = record.Pos();
    record.U16(0).U16(1).U32(0).U32(0);
    record.PatchU16(listAt, uint16_t(record.Pos() - listAt));
    const uint32_t entry = record.Pos();
    const auto link = [&](uint32_t field) { record.PatchU16(entry + field, uint16_t(record.Pos() - (entry + field))); };
    const auto sub = [&](uint32_t words) {
        record.U32(ArgsRecordWriter::kHeaderSize + words * sizeof(uint32_t)).U32(type).U32(1);
    };
    record.U32(0).U32(type).U32(1);
    // The fields: hero reactions (none), references to the animations and
    // the hit, the style, the distances, the critical ratio, the two
    // cameras and the build-up speed.
    record.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U32(kStyle);
    record.U16(0).U16(0).U32(0);
    record.U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0);
    link(MeleeAttack::kMoveAnims);
    sub(3);
    record.U32(crc(kThugCueNames[THUG_WIND_UP])).U32(crc(kThugCueNames[THUG_STRIKE]));
    record.U32(crc(kThugCueNames[THUG_RECOVER]));
    link(MeleeAttack::kMoveHit);
    const uint32_t hit = record.Pos();
    sub(6 + kValuesByDifficulty);
    record.U32(kHitType).U32(kHitElement).U32(kHitLevel).F32(kDamageScale).U32(kHitFlag).U16(0).U16(0);
    record.PatchU16(hit + HitDamageData::kDamageOffset, uint16_t(record.Pos() - (hit + HitDamageData::kDamageOffset)));
    for (uint32_t i = 0; i < kValuesByDifficulty; ++i)
        record.U32(kThugBlow);
    link(MeleeAttack::kMoveDistances);
    sub(6);
    record.F32(kReach).F32(kLaunch).F32(kMinChoose).F32(kMaxChoose).F32(kBuildUpRange).F32(kGetCloserTime);
    for (const uint32_t camera : {MeleeAttack::kMoveLaunchCamera, MeleeAttack::kMoveBuildUpCamera}) {
        link(camera);
        sub(5);
        record.F32(FLT_MAX).F32(0.0f).F32(FLT_MAX).F32(0.0f).F32(FLT_MAX);
    }
    link(MeleeAttack::kMoveCriticalRatio);
    for (uint32_t i = 0; i < kValuesByDifficulty; ++i)
        record.F32(kCritical);
    link(MeleeAttack::kMoveBuildUpAnimSpeed);
    for (uint32_t i = 0; i < kValuesByDifficulty; ++i)
        record.F32(kBuildUpSpeed);
    record.PatchU16(entry, uint16_t(record.Pos() - entry));
    return record.Build();
}

Bytes IdleBlock(NameCrcFn crc)
{
    ArgsRecordWriter record(crc(kThugBlockType));
    record.U32(crc(kThugCueNames[THUG_GUARD]));
    return record.Build();
}

// The combat tree: a melee leaf alone (its module asks for the melee
// token and strikes when given it), without weapons.
ResourceRecord CombatTree(NameCrcFn crc)
{
    constexpr uint32_t kMeleeLeafType = 0x345607DB;
    ArgsRecordWriter leaf(kMeleeLeafType);
    leaf.U32(0).U32(crc(kThugMoves)).U32(kNoName).U32(crc(kThugIdle));
    ResourceRecord record;
    record.header.nameCRC = crc(kThugCombatTree);
    record.header.type = kResourceTypeParamTree;
    record.header.name = kThugCombatTree;
    record.classData = ParamTreeDataChunk({{kNoTreeNode, kNoTreeNode, kNoTreeNode, 0, crc("FightThugStrikeLeaf")}},
                                          {ParamBlockChunk(crc("FightThugStrikeLeaf"), leaf.Build())});
    return record;
}

std::vector<ResourceRecord> ThugBlocks(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    Bytes blocks[EnemyParamsHelper::SLOT_REQUIRED_COUNT];
    blocks[EnemyParamsHelper::SLOT_ROOT] = RootBlock(crc);
    blocks[EnemyParamsHelper::SLOT_ANIMATIONS] = AnimationsBlock(crc);
    blocks[EnemyParamsHelper::SLOT_HURT_ANIMATIONS] = HurtAnimsBlock(crc);
    blocks[EnemyParamsHelper::SLOT_ACTIONS] = PlainBlock(crc, kListBlockEnd);
    blocks[EnemyParamsHelper::SLOT_REFERENCES] = ReferencesBlock(crc);
    blocks[EnemyParamsHelper::SLOT_COMBAT_PARAMS] = CombatParamsBlock(crc);
    blocks[EnemyParamsHelper::SLOT_FLAGS] = FlagsBlock(crc);
    blocks[EnemyParamsHelper::SLOT_NAVIGATION] = NavigationBlock();
    blocks[EnemyParamsHelper::SLOT_VISION] = VisionListBlock(crc);
    blocks[EnemyParamsHelper::SLOT_COMBAT_SETUP] = CombatSetupBlock(crc);
    blocks[EnemyParamsHelper::SLOT_BONES] = BonesBlock(crc, skeleton);
    blocks[EnemyParamsHelper::SLOT_PHYSICS] = PhysicsBlock(crc);
    blocks[EnemyParamsHelper::SLOT_HEALTH] = HealthBlock(crc);
    std::vector<ResourceRecord> records;
    for (uint32_t slot = 0; slot < EnemyParamsHelper::SLOT_REQUIRED_COUNT; ++slot)
        records.push_back(TuningBlock(crc(kThugBlockNames[slot]), kThugBlockNames[slot], blocks[slot]));
    records.push_back(TuningBlock(crc(kThugSightName), kThugSightName, SightBlock(crc)));
    records.push_back(TuningBlock(crc(kThugMoves), kThugMoves, MoveListBlock(crc)));
    records.push_back(TuningBlock(crc(kThugIdle), kThugIdle, IdleBlock(crc)));
    return records;
}

ResourceRecord ThugTree()
{
    constexpr uint32_t kLinkCue = 1;
    AnimTree tree;
    tree.cueNames = {{EnemyHumanNavigationModule::kAnimCue, 0}};
    tree.blenderNames = {{kThugTreeCrc, 0}};
    tree.cues = {{0, 0, kNoName, 0}};
    AnimTree::Blender layer;
    layer.children = 1;
    tree.blenders = {layer};
    tree.links = {{0, kLinkCue}};
    ResourceRecord record = AnimTreeRecord(kThugTreeCrc, tree);
    record.header.name = kThugTreeName;
    return record;
}

// The thug's argument record: the patrol graph given, no second or alert
// patrol graph, no interludes, squads, combat zone or three-way side; his
// parameter root; as he starts attacking the hero the level's music turns
// to combat, his other action lists are empty; his own name seeds his looks.
Bytes ThugArgs(NameCrcFn crc, uint32_t patrolGraph)
{
    constexpr uint32_t kActionArgsSize = 20;
    constexpr uint32_t kActionRecordSize = ArgsRecordWriter::kHeaderSize + sizeof(uint32_t);
    // From the action's link field to its record, which follows the action.
    constexpr uint16_t kLinkToRecord = 4;
    ArgsRecordWriter record(crc(kThugArgsType));
    while (record.Pos() < kThugArgsEnd) {
        const uint32_t at = record.Pos();
        uint32_t word = 0;
        if (at == kThugArgPatrolGraph)
            word = patrolGraph;
        else if (at == kThugArgSecondPatrolGraph || at == kThugArgAlertPatrolGraph || at == kThugArgInterludes ||
                 at == kThugArgCombatZone || at == kThugArgSide)
            word = kNoName;
        else if (at == kThugArgRootParams)
            word = crc(kThugRootParams);
        else if (at == kThugArgStartAttackActions)
            word = 1u << 16;
        record.U32(word);
    }
    record.PatchU16(kThugArgStartAttackActions, uint16_t(record.Pos() - kThugArgStartAttackActions));
    record.U32(kActionArgsSize).U32(crc("GLActionArgs")).U32(kArgsRecordVersion).U32(crc(kAudioManagerName));
    record.U16(kLinkToRecord).U16(0);
    record.U32(kActionRecordSize)
        .U32(AudioManager::kActionEnableMusic)
        .U32(kArgsRecordVersion)
        .U32(crc(samplesound::kCombatState));
    return record.Build();
}

// A thug faces the way the hero comes from: the far gate (+z) when the
// yard has one there, else the yard's near end (-z). One that patrols walks
// the graph named (none: he stands guard).
GameObjRecord Thug(NameCrcFn crc, uint32_t index, const Vec3& by, const samplestatue::SkeletonNames& skeleton,
                   YardGate_e gate, const char* patrolGraph = nullptr)
{
    const char* name = kThugNames[index];
    const Vec3 at = {kThugStart[index][0] + by[0], kThugStart[index][1] + by[1], kThugStart[index][2] + by[2]};
    GameObjRecord thug = FightLogicObject(crc, name, "EnemyHumanBrawler", at);
    // Facing the near end: half a turn about y.
    constexpr size_t kXX = 0, kZZ = 10;
    if (gate != YARD_GATE_FAR) {
        thug.matrix[kXX] = -1.0f;
        thug.matrix[kZZ] = -1.0f;
    }
    thug.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = skeleton.skeleton;
    model.geometryCrc = crc(kThugModel);
    model.animTreeCrc = kThugTreeCrc;
    thug.typeRecord = Obj3dTypeRecord(model);
    thug.logic->paramBlock =
        ParamBlockChunk(thug.nameCrc, ThugArgs(crc, patrolGraph != nullptr ? crc(patrolGraph) : kNoName));
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(kThugModel));
    for (const char* cue : kThugCueNames)
        references.U32(kResourceTypeAnimationCue).U32(crc(cue));
    if (patrolGraph != nullptr)
        references.U32(kResourceTypeAnimationCue).U32(HumanPatrol::kBaseCue);
    thug.references = references;
    ColVolume capsule;
    capsule.kind = kShapeSweptSphere;
    capsule.values = {kThugRadius, kThugHalfHeight};
    capsule.transform = Translation({0.0f, kThugCentreY, 0.0f});
    capsule.hasMass = true;
    capsule.mass = kThugMass;
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    ColVolume fist;
    fist.kind = kShapeSphere;
    fist.values = {kFistRadius};
    fist.transform = Translation({0.0f, kFistHeight, kFistReach});
    fist.primFlags = 0;
    fist.collisionMask = 0;
    physic.collisionEntries = {{crc(kThugModel), 0}, {crc(kThugFist), 1}};
    physic.collisionData = ColVolumeData({capsule, fist});
    thug.physic = physic;
    return thug;
}

// A thug's patrol: from where he starts to his turning point and back.
GameObjRecord ThugPatrolGraph(NameCrcFn crc, uint32_t index, const Vec3& by)
{
    std::vector<Vec3> nodes;
    for (const auto& at : {kThugStart[index], kThugPatrolTurn[index]})
        nodes.push_back({at[0] + by[0], at[1] + by[1], at[2] + by[2]});
    return PatrolLoopGraph(crc, kThugPatrolGraphs[index], nodes);
}

// The tree a patrol plays in a thug's animation slot: his guard stance
// under the layer his walk plays in.
HeroSubTree ThugPatrolTree(NameCrcFn crc)
{
    return {"FightThugPatrolTree", HumanPatrol::kBaseCue, crc(kThugCueNames[THUG_GUARD]), {HumanPatrol::kMainLayer}};
}

// The hero's side of the fight: one punch, played in three sections on
// the combat layer of his fight's tree (a lean back, the blow with its hit,
// the recovery that opens the combo window again) over the tree's guard
// stance; the tree plays on his main layer, so his next move there ends
// what the combat layer holds.
// The same move stands in every list the move chooser reaches against a
// lone thug on open ground, each with that list's attack type.
enum HeroClip_e : uint32_t { HERO_GUARD, HERO_PUNCH_IN, HERO_PUNCH_HIT, HERO_PUNCH_OUT, HERO_FLINCH, HERO_CLIP_COUNT };
constexpr const char* kHeroCombatCueNames[HERO_CLIP_COUNT] = {"FightHeroGuard", "FightHeroPunchIn", "FightHeroPunchHit",
                                                              "FightHeroPunchOut", "FightHeroFlinch"};
// A thug's blow flinches him: the reactions his hurt plays from each side,
// inside the hurt overlay; the end of the flinch hands him back.
constexpr uint8_t kHeroFlinches[] = {VantorHurt::VNHURTANIM_FLINCH_BACK, 1, 2, VantorHurt::VNHURTANIM_FLINCH_FRONT};
constexpr const char* kHeroCombatTree = "FightHeroCombatTree";
constexpr const char* kHeroPunchDamage = "FightHeroPunchDamage";
constexpr const char* kHeroMoveListType = "CombatHelperListArgs";
constexpr const char* kHeroMoveType = "CombatMoveArgs";

// What one punch takes of a thug's health: a thug falls to the third.
constexpr uint32_t kHeroPunchDamagePoints = 20;

// Animation events the combat module reads: the hit on the main target,
// the combo window's opening and the way out of the move.
constexpr uint32_t kEventHit = 0xF73F4ECC;
constexpr uint32_t kEventOpenCombo = 0x4E2790C3;
constexpr uint32_t kEventAllowTransition = 0x06C6B6C3;

std::vector<samplestatue::AnimDesc> HeroCombatClips()
{
    using samplestatue::AXIS_X;
    using samplestatue::kTipBone;
    constexpr uint8_t kGuardSegment = 15, kInSegment = 5, kHitSegment = 4, kOutSegment = 8, kFlinchSegment = 6;
    constexpr float kGuardLean = 0.1f, kBackLean = -0.35f, kBlowLean = 0.55f;
    std::vector<samplestatue::AnimDesc> clips = {
        {"FightHeroGuardAnim", {{kTipBone, AXIS_X, {kGuardLean, kGuardLean}}}, kGuardSegment},
        {"FightHeroPunchInAnim", {{kTipBone, AXIS_X, {kGuardLean, kBackLean}}}, kInSegment},
        {"FightHeroPunchHitAnim", {{kTipBone, AXIS_X, {kBackLean, kBlowLean}}}, kHitSegment},
        {"FightHeroPunchOutAnim", {{kTipBone, AXIS_X, {kBlowLean, kGuardLean}}}, kOutSegment},
        {"FightHeroFlinchAnim", {{kTipBone, AXIS_X, {kGuardLean, kBackLean, kGuardLean}}}, kFlinchSegment}};
    const float hitDuration = samplestatue::Duration(clips[HERO_PUNCH_HIT]);
    clips[HERO_PUNCH_HIT].events = {{hitDuration * 0.5f, kEventHit, 0, {}}};
    clips[HERO_PUNCH_OUT].events = {{0.0f, kEventOpenCombo, 0, {}}, {0.0f, kEventAllowTransition, 0, {}}};
    return clips;
}

// The punch's damage table: no flag, one row (every upgrade level reads
// the first row that exists): a plain melee hit of the damage above at
// every difficulty.
Bytes HeroDamageTable(NameCrcFn crc)
{
    constexpr uint32_t kRowType = 0, kRowElement = 0, kRowSetting1 = 0, kRowSetting3 = 0;
    constexpr float kRowSetting2 = 0.0f;
    constexpr uint32_t kValues = 3;
    constexpr uint16_t kValuesAfterField = sizeof(uint32_t);
    constexpr uint32_t kRowSize =
        ParamDescBlocks::CombatDamageTableArgs::kRowDamage + sizeof(uint32_t) + kValues * sizeof(uint32_t);
    const uint32_t type = crc("CombatDamageTableArgs");
    ArgsRecordWriter record(type);
    record.U32(0);
    const uint32_t rowsAt = record.Pos();
    record.U16(0).U16(1);
    record.PatchU16(rowsAt, uint16_t(record.Pos() - rowsAt));
    record.U32(kRowSize).U32(crc("CombatDamageRowArgs")).U32(kArgsRecordVersion);
    record.U32(kRowType).U32(kRowElement).U32(kRowSetting1).F32(kRowSetting2).U32(kRowSetting3);
    record.U16(kValuesAfterField).U16(0);
    for (uint32_t i = 0; i < kValues; ++i)
        record.U32(kHeroPunchDamagePoints);
    return record.Build();
}

// One move record of the attack type, whole in itself (its sub-records and
// animation names lie inside its size): pressed attack, a thug within
// reach, no chain, no hero state or upgrade asked, the punch's damage table, the three sections' cues, no
// screen shake, facing the target.
Bytes HeroMove(NameCrcFn crc, uint32_t attackType)
{
    using Move = ParamDescBlocks::CombatMoveArgs;
    constexpr uint32_t kInputPressed = 1, kInputAttack = 1;
    constexpr float kReach = 2.6f, kMoveFactor = 1.0f;
    constexpr uint32_t kAnimEntries = 8;
    // The entries the combat module reads each section from: in, blow, out.
    constexpr uint32_t kInEntry = 1, kHitEntry = 2, kOutEntry = 3;
    constexpr uint32_t kNoShake = Move::kShakeKindCount;
    const uint32_t subType = crc("CombatHelperArgs");
    ArgsRecordWriter record(crc(kHeroMoveType));
    // Links and arrays to fill once their targets are written.
    uint32_t inputAt = 0, enemyAt = 0, heroAt = 0, upgradeAt = 0, animsAt = 0;
    while (record.Pos() < Move::kOrientationMode + sizeof(uint32_t)) {
        const uint32_t at = record.Pos();
        if (at == Move::kAttackType)
            record.U32(attackType);
        else if (at == Move::kInputRequirement)
            inputAt = at, record.U32(0);
        else if (at == Move::kEnemyRequirement)
            enemyAt = at, record.U32(0);
        else if (at == Move::kHeroRequirement)
            heroAt = at, record.U32(0);
        else if (at == Move::kUpgradeRequirement)
            upgradeAt = at, record.U32(0);
        else if (at == Move::kAreaTableName || at == Move::kSecondaryDamageTableName)
            record.U32(kNoName);
        else if (at == Move::kMainDamageTableName)
            record.U32(crc(kHeroPunchDamage));
        else if (at == Move::kMoveFactor)
            record.F32(kMoveFactor);
        else if (at == Move::kNode)
            record.U32(HeroMoveNode(attackType));
        else if (at == Move::kAnimList)
            animsAt = at, record.U32(0);
        else if (at == Move::kShakeKind)
            record.U32(kNoShake);
        else
            record.U32(0);
    }
    record.PatchU16(inputAt, uint16_t(record.Pos() - inputAt));
    record.U32(ArgsRecordWriter::kHeaderSize + 6 * sizeof(uint32_t)).U32(subType).U32(kArgsRecordVersion);
    record.U32(kInputPressed).U32(kInputAttack).U32(0).F32(0.0f).F32(0.0f).U32(0);
    record.PatchU16(enemyAt, uint16_t(record.Pos() - enemyAt));
    const uint32_t enemy = record.Pos();
    record.U32(ArgsRecordWriter::kHeaderSize + 6 * sizeof(uint32_t)).U32(subType).U32(kArgsRecordVersion);
    record.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    record.PatchU16(enemy + Move::kDistance, uint16_t(record.Pos() - (enemy + Move::kDistance)));
    record.U32(ArgsRecordWriter::kHeaderSize + 2 * sizeof(uint32_t)).U32(subType).U32(kArgsRecordVersion);
    record.F32(kReach).F32(0.0f);
    // One target, usable in and out of a fight; no upgrade asked.
    constexpr uint32_t kOneTarget = 1;
    record.PatchU16(heroAt, uint16_t(record.Pos() - heroAt));
    record.U32(ArgsRecordWriter::kHeaderSize + 4 * sizeof(uint32_t)).U32(subType).U32(kArgsRecordVersion);
    record.U32(0).U32(0).U32(kOneTarget).U32(0);
    record.PatchU16(upgradeAt, uint16_t(record.Pos() - upgradeAt));
    record.U32(ArgsRecordWriter::kHeaderSize + 4 * sizeof(uint32_t)).U32(subType).U32(kArgsRecordVersion);
    record.U32(0).U32(0).U32(0).U32(0);
    record.PatchU16(animsAt, uint16_t(record.Pos() - animsAt));
    record.PatchU16(animsAt + sizeof(uint16_t), uint16_t(kAnimEntries));
    for (uint32_t entry = 0; entry < kAnimEntries; ++entry) {
        const char* cue = entry == kInEntry    ? kHeroCombatCueNames[HERO_PUNCH_IN]
                          : entry == kHitEntry ? kHeroCombatCueNames[HERO_PUNCH_HIT]
                          : entry == kOutEntry ? kHeroCombatCueNames[HERO_PUNCH_OUT]
                                               : nullptr;
        record.U32(cue != nullptr ? crc(cue) : kNoName);
    }
    return record.Build();
}

// A move list of one move.
Bytes HeroMoveList(NameCrcFn crc, uint32_t attackType)
{
    ArgsRecordWriter record(crc(kHeroMoveListType));
    const uint32_t movesAt = record.Pos();
    record.U16(0).U16(1);
    record.PatchU16(movesAt, uint16_t(record.Pos() - movesAt));
    record.Raw(HeroMove(crc, attackType));
    return record.Build();
}

// The hero's combat data: his clips and cues, his fight's tree and the hurt
// overlay, the move lists and the punch's damage table.
void AddHeroCombat(NameCrcFn crc, HeroCourse& course)
{
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    for (const samplestatue::AnimDesc& clip : HeroCombatClips())
        course.clips.push_back(clip);
    for (uint32_t i = HERO_GUARD; i < HERO_FLINCH; ++i)
        course.cues.push_back({crc(kHeroCombatCueNames[i]), firstClip + i});
    for (const uint8_t flinch : kHeroFlinches)
        course.cues.push_back({VantorHurt::skuiAnimNames[flinch], firstClip + HERO_FLINCH});
    course.heroSubTrees.push_back({kHeroCombatTree,
                                   ParamDescBlocks::CombatHelperListArgs::kCombatBaseAnim,
                                   crc(kHeroCombatCueNames[HERO_GUARD]),
                                   {ParamDescBlocks::CombatHelperListArgs::kCombatSection}});
    course.heroSubTrees.push_back(HurtOverlay(crc));
    for (const uint32_t type : kHeroMoveTypes) {
        const std::string name = "FightHeroMoves" + std::to_string(type);
        course.blocks.push_back(
            TuningBlock(ParamDescBlocks::CombatHelperListArgs::kNames[type], name.c_str(), HeroMoveList(crc, type)));
    }
    course.blocks.push_back(TuningBlock(crc(kHeroPunchDamage), kHeroPunchDamage, HeroDamageTable(crc)));
}

} // namespace

void AddFightCourse(NameCrcFn crc, const Vec3& by, YardGate_e gate, HeroCourse& course)
{
    for (Piece& piece : Moved(YardPieces(gate), by))
        course.pieces.push_back(piece);
    course.navMeshes.push_back(YardMesh(crc, by));
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    for (ResourceRecord& block : ThugBlocks(crc, skeleton))
        course.blocks.push_back(block);
    course.trees.push_back(ThugTree());
    course.paramTrees.push_back(CombatTree(crc));
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    for (const samplestatue::AnimDesc& clip : ThugClips(crc))
        course.clips.push_back(clip);
    for (uint32_t i = 0; i < THUG_CLIP_COUNT; ++i)
        course.cues.push_back({crc(kThugCueNames[i]), firstClip + i});
    course.suits.push_back({crc(kThugModel), kThugColour, kThugTrim});
    for (GameObjRecord& manager : Managers(crc))
        course.objectsBeforeHero.push_back(manager);
    // A package initialises its objects last placed first. The list of
    // what attackers aim at starts with the hero, so it is initialised
    // after him; the thugs take their target from it, after it.
    for (uint32_t i = 0; i < kThugCount; ++i) {
        course.objectsBeforeHero.push_back(ThugPatrolGraph(crc, i, by));
        course.objectsBeforeHero.push_back(Thug(crc, i, by, skeleton, gate, kThugPatrolGraphs[i]));
    }
    course.heroSubTrees.push_back(ThugPatrolTree(crc));
    AddHeroCombat(crc, course);
    course.objectsBeforeHero.push_back(FightLogicObject(crc, kMultiTargetManagerName, "MultiTargetManager"));
    for (const char* logicClass :
         {"TokenManager", "CombatSlotManager", "CombatTableManager", "MultiTargetManager", "EnemyHumanBrawler"})
        course.logicClasses.push_back(logicClass);
}

GameObjRecord FightThug(NameCrcFn crc, uint32_t index, const Vec3& by, const samplestatue::SkeletonNames& skeleton)
{
    return Thug(crc, index, by, skeleton, YARD_GATE_NONE);
}

void AddFightKit(NameCrcFn crc, HeroCourse& course)
{
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    for (ResourceRecord& block : ThugBlocks(crc, skeleton))
        course.blocks.push_back(block);
    course.trees.push_back(ThugTree());
    course.paramTrees.push_back(CombatTree(crc));
    const uint32_t firstClip = CLIP_COUNT + uint32_t(course.clips.size());
    for (const samplestatue::AnimDesc& clip : ThugClips(crc))
        course.clips.push_back(clip);
    for (uint32_t i = 0; i < THUG_CLIP_COUNT; ++i)
        course.cues.push_back({crc(kThugCueNames[i]), firstClip + i});
    course.suits.push_back({crc(kThugModel), kThugColour, kThugTrim});
    for (GameObjRecord& manager : Managers(crc))
        course.objectsBeforeHero.push_back(manager);
    AddHeroCombat(crc, course);
    for (const char* logicClass : {"TokenManager", "CombatSlotManager", "CombatTableManager", "MultiTargetManager"})
        course.logicClasses.push_back(logicClass);
}

Bytes ThugKindRootWith(NameCrcFn crc, const ThugKindBlocks& blocks)
{
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (uint32_t slot = EnemyParamsHelper::SLOT_ANIMATIONS; slot <= EnemyParamsHelper::SLOT_COMBAT_PARAMS; ++slot) {
        const char* name = slot == EnemyParamsHelper::SLOT_ANIMATIONS        ? blocks.animations
                           : slot == EnemyParamsHelper::SLOT_HURT_ANIMATIONS ? blocks.hurtAnimations
                           : slot == EnemyParamsHelper::SLOT_REFERENCES      ? blocks.references
                                                                             : nullptr;
        if (name == nullptr)
            name = kThugBlockNames[slot];
        words.push_back({EnemyParamsHelper::kRootFirstReference + sizeof(uint32_t) * (slot - 1), crc(name)});
    }
    return PlainBlock(crc, EnemyParamsHelper::kRootFirstReference + sizeof(uint32_t) * 5, words);
}

Bytes ThugKindReferencesWith(NameCrcFn crc, const char* bones, const char* physics)
{
    constexpr uint32_t kSlots[] = {EnemyParamsHelper::SLOT_FLAGS,  EnemyParamsHelper::SLOT_NAVIGATION,
                                   EnemyParamsHelper::SLOT_VISION, EnemyParamsHelper::SLOT_COMBAT_SETUP,
                                   EnemyParamsHelper::SLOT_BONES,  EnemyParamsHelper::SLOT_PHYSICS,
                                   EnemyParamsHelper::SLOT_HEALTH};
    std::vector<std::pair<uint32_t, uint32_t>> words = {{EnemyParamsHelper::kReferencesOptional, kNoName}};
    for (uint32_t i = 0; i < std::size(kSlots); ++i) {
        const char* name = kSlots[i] == EnemyParamsHelper::SLOT_BONES     ? bones
                           : kSlots[i] == EnemyParamsHelper::SLOT_PHYSICS ? physics
                                                                          : kThugBlockNames[kSlots[i]];
        words.push_back({EnemyParamsHelper::kReferencesFirst + sizeof(uint32_t) * i, crc(name)});
    }
    return PlainBlock(crc, EnemyParamsHelper::kReferencesOptional + sizeof(uint32_t), words);
}

// The bones: every slot the spine but the second, the head the thug looks
// from; the key primitive is the one named.
Bytes ThugKindBonesWith(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton, const char* keyPrimitive)
{
    constexpr uint32_t kFirst = 0x0C, kKeyPrimitive = 0x24, kEnd = 0x48;
    constexpr uint32_t kHeadSlot = 0x10;
    std::vector<std::pair<uint32_t, uint32_t>> words;
    for (uint32_t at = kFirst; at < kEnd; at += sizeof(uint32_t))
        words.push_back({at, skeleton.bones[samplestatue::kTipBone]});
    words[(kHeadSlot - kFirst) / sizeof(uint32_t)].second = skeleton.bones[samplestatue::kCrownBone];
    words[(kKeyPrimitive - kFirst) / sizeof(uint32_t)].second = crc(keyPrimitive);
    return PlainBlock(crc, kEnd, words);
}

Bytes HurtAnimsBlockWith(NameCrcFn crc, const char* afterBlowCue)
{
    return HurtAnimsBlockAfter(crc, crc(afterBlowCue));
}

Bytes FightCoursePackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the fight course";
    AddFightCourse(crc, {0.0f, 0.0f, 0.0f}, YARD_GATE_NONE, course);
    // The thugs see him once he is in play.
    course.respawnOnSpawn = true;
    // The pathfinding manager, and the controller that hands it the yard's
    // mesh.
    course.objectsBeforeHero.push_back(FightLogicObject(crc, kPathfindingManagerName, "PathfindingManager"));
    course.objectsBeforeHero.push_back(WithFightArgs(FightLogicObject(crc, kPackageControllerName, "PackageController"),
                                                     PackageControllerArgs(crc, {crc(kYardMeshName)})));
    // His health, which the thugs' blows take.
    course.objectsBeforeHero.push_back(
        WithFightArgs(FightLogicObject(crc, kHealthManagerName, "HealthManager"), HealthManagerArgs(crc)));
    course.logicClasses.push_back("PathfindingManager");
    course.logicClasses.push_back("PackageController");
    course.logicClasses.push_back("HealthManager");
    AddLevelMusic(crc, course);
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
