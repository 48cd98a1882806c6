#include "SampleBossArenaDestroyer3.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"
#include "Gamelogic/BaseGameplay/Trigger/TimerTrigger.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer03/Destroyer03Data.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashable.h"
#include "Gamelogic/BaseVantor/Object/ButtonMashableArgs.h"
#include "Gamelogic/Common/Cutscene/CutscenePlayerData.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Sample/SampleBossArenaDestroyer3Layout.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaDestroyer.h"
#include "SampleBossArenaExo.h"
#include "SampleFightCourse.h"
#include "SampleHeroCameras.h"
#include "SampleHeroMachinery.h"
#include "SampleHudKit.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace destroyer3;
using namespace arena;
using D03 = Destroyer03Data;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
// An object's flags: switched off at the start.
constexpr uint32_t kInactive = 0;
constexpr uint32_t kFloorColour = 0x50545CFFu; // 0xRRGGBBAA
constexpr const char* kArgsType = "Destroyer03Args";
constexpr const char* kBossClass = "Destroyer03";
constexpr const char* kCutsceneClass = "CutscenePlayer";
constexpr const char* kPersistenceClass = "PersistanceManager";
// The enemy template's class: without its code in the ROM the template and
// its copies carry no logic, so they are never targeted and never fall.
constexpr const char* kEnemyClass = "EnemyHumanBrawler";
constexpr const char* kMashClass = "ButtonMashable";

// The boss's tree: the walk, the upper body and the layer its objects
// play on.
constexpr const char* kBossTreeName = "D03ArenaBossTree";

// The figure's clip: every animation of the boss plays it, a slow sway of
// the spine, a second long; the turn at the walk's ends plays it once.
constexpr const char* kSwayClip = "D03ArenaSwayAnim";
constexpr uint8_t kSwaySegment = 15;
constexpr float kSwayLean = 0.2f;
constexpr const char* kWalkAnim = "D03ArenaWalk";
constexpr const char* kUpperAnim = "D03ArenaUpper";
constexpr const char* kTurnAnim = "D03ArenaTurn";

// The walk spline's nodes are sampled this often a segment.
constexpr uint32_t kWalkSamples = 16;

// The fight's values, the same at every difficulty: the regeneration the
// hero keeps, one enemy riding along a wave, the dodge warning's window and the
// delay before it in the second mash.
constexpr std::array<float, 3> kRegenRatio = {0.5f, 0.5f, 0.5f};
constexpr std::array<int32_t, 3> kOneEnemy = {1, 1, 1};
constexpr float kSpawnInterval = 2.0f;
constexpr std::array<float, 3> kDodgeWindow = {1.0f, 1.0f, 1.0f};
constexpr float kMashDelayMin = 1.0f;
constexpr float kMashDelayMax = 1.5f;

// The relays that set the boss's health bar.
constexpr const char* kBarShowName = "D03ArenaBarShow";
constexpr const char* kBarFighterName = "D03ArenaBarFighter";
constexpr const char* kBarPhase2Name = "D03ArenaBarPhase2";
constexpr const char* kBarMashNames[kMashCount - 1] = {"D03ArenaBarMash1", "D03ArenaBarMash2"};
constexpr const char* kBarDeadName = "D03ArenaBarDead";
constexpr const char* kDirectorStartName = "D03ArenaCameraDirectorStart";

// The volley's hit: a plain hit, the same damage at every difficulty.
constexpr uint32_t kDifficultyCount = 3;
constexpr uint32_t kVolleyHitType = 0;
constexpr uint32_t kVolleyHitElement = 0;
constexpr uint32_t kVolleyHitSetting1 = 1;
constexpr float kVolleyHitSetting2 = 1.0f;
constexpr uint32_t kVolleyHitSetting3 = 0;

// The volley's mash: mashed with the punch button, its count kept from 0
// at each start.
constexpr uint32_t kMashInputAttack = 0;
constexpr uint32_t kMashRestarts = 1;

// The name fields of the boss's record that this arena leaves empty
// unless it sets them.
constexpr size_t kNameFields[] = {D03::kArgThirdFrame,
                                  D03::kArgSpawnFrame,
                                  D03::kArgReference,
                                  D03::kArgCameraInstance,
                                  D03::kArgBossBone,
                                  D03::kArgDorrik,
                                  D03::kArgDorrikAnim,
                                  D03::kArgKeepHeroCutscene,
                                  D03::kArgVent,
                                  D03::kArgBoneA,
                                  D03::kArgBoneB,
                                  D03::kArgBoneC,
                                  D03::kArgCarrier,
                                  D03::kArgResetWave1,
                                  D03::kArgResetWave0,
                                  D03::kArgWallCrawl,
                                  D03::kArgLookAt,
                                  D03::kArgFightCamera,
                                  D03::kArgObject80,
                                  D03::kArgObject84,
                                  D03::kArgCameraBone,
                                  D03::kArgC1,
                                  D03::kArgC2,
                                  D03::kArgC3,
                                  D03::kArgC4,
                                  D03::kArgC5,
                                  D03::kArgC6,
                                  D03::kArgStageChangeA,
                                  D03::kArgStageChangeB,
                                  D03::kArgPlacedA,
                                  D03::kArgPlacedB,
                                  D03::kArgPlacedC,
                                  D03::kArgM1,
                                  D03::kArgM2,
                                  D03::kArgM3,
                                  D03::kArgSwitchD4,
                                  D03::kArgSwitchD8,
                                  D03::kArgSwitchDC,
                                  D03::kArgSwitchE0,
                                  D03::kArgSwitchE4,
                                  D03::kArgSwitchE8,
                                  D03::kArgIntroObject,
                                  D03::kArgHeroAnimation,
                                  D03::kArgGameOverCutscene,
                                  D03::kArgWalkSpline,
                                  D03::kArgWalkAnim,
                                  D03::kArgUpperAnim,
                                  D03::kArgTurnAnim,
                                  D03::kArgFighter,
                                  D03::kArgI1,
                                  D03::kArgI2,
                                  D03::kArgEnemyTemplate,
                                  D03::kArgProjectileTemplate,
                                  D03::kArgProjectileBone,
                                  D03::kArgImpact,
                                  D03::kArgListener};
constexpr size_t kPhase2CutsceneFields[kPhase2CutsceneCount] = {D03::kArgC1, D03::kArgC2, D03::kArgC3,
                                                                D03::kArgC4, D03::kArgC5, D03::kArgC6};
constexpr size_t kMashFields[kMashCount] = {D03::kArgM1, D03::kArgM2, D03::kArgM3};
// The grips are found by these name hashes.
constexpr uint32_t kGripHashes[std::size(kGripNames)] = {D03::kGripA, D03::kGripB};

template <class T>
Bytes Triple(const std::array<T, 3>& values)
{
    Bytes bytes;
    for (const T value : values) {
        const uint32_t word = std::bit_cast<uint32_t>(value);
        for (uint32_t shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(word >> shift));
    }
    return bytes;
}

Action ToBoss(NameCrcFn crc, uint32_t action)
{
    return {crc(kBossName), action};
}

Action StartTimer(NameCrcFn crc, const char* timer)
{
    return {crc(timer), TimerTrigger::kActionStart};
}

// The hit a volley deals the hero once its last projectile has passed him.
Bytes VolleyHit(NameCrcFn crc)
{
    using Hit = HitDamageData;
    ArgsWriter hit(crc, "HitDamageArgs", Hit::kDamageOffset + sizeof(uint32_t));
    hit.Word(Hit::kHitTypeOffset, kVolleyHitType);
    hit.Word(Hit::kHitElementOffset, kVolleyHitElement);
    hit.Word(Hit::kSetting1Offset, kVolleyHitSetting1);
    hit.Float(Hit::kSetting2Offset, kVolleyHitSetting2);
    hit.Word(Hit::kSetting3Offset, kVolleyHitSetting3);
    hit.Tail(Hit::kDamageOffset, 0,
             Triple(std::array<int32_t, kDifficultyCount>{kVolleyDamage, kVolleyDamage, kVolleyDamage}));
    return hit.Build();
}

// The volley's button mash: no animation sets or reactions of its own (the
// hero stands where it is placed), no lists.
GameObjRecord VolleyMash(NameCrcFn crc)
{
    using Mash = ParamDescBlocks::ButtonMashableArgs;
    ArgsWriter args(crc, "ButtonMashableArgs", Mash::kCameraVariant + sizeof(uint32_t));
    args.Word(Mash::kInput, kMashInputAttack);
    args.Word(Mash::kPressesRequired, kVolleyMashPresses);
    args.Word(Mash::kRestartCount, kMashRestarts);
    GameObjRecord mash = PlacedObject(crc(kVolleyMashName), kVolleyMashName, kNoNameHash, kVolleyMashAt[0],
                                      kVolleyMashAt[1], kVolleyMashAt[2]);
    mash.logic = GameObjLogic{crc(kMashClass)};
    mash.logic->paramBlock = ParamBlockChunk(mash.nameCrc, args.Build());
    return mash;
}

// The fight as the level's lists run it: phase 1 shows the bar, starts the
// camera director and the timer to the first stage change; the fighter's
// stage lowers the bar and starts the timer to the second; phase 2 and the
// death lower it again.
Bytes BossArgs(NameCrcFn crc)
{
    ArgsWriter args(crc, kArgsType, D03::kArgVelocityMask + sizeof(uint32_t));
    for (const size_t field : kNameFields)
        args.Word(field, kNoName);
    args.Name(D03::kArgI1, kIntro1Name);
    args.Name(D03::kArgI2, kIntro2Name);
    args.Name(D03::kArgVent, kVentName);
    args.Name(D03::kArgReference, kReferenceName);
    args.Name(D03::kArgCameraInstance, kRideLensName);
    args.Name(D03::kArgBossBone, kRideBoneName);
    args.Name(D03::kArgCameraBone, kCameraBoneName);
    args.Name(D03::kArgWalkSpline, kWalkSplineName);
    args.Name(D03::kArgWalkAnim, kWalkAnim);
    args.Name(D03::kArgUpperAnim, kUpperAnim);
    args.Name(D03::kArgTurnAnim, kTurnAnim);
    args.Name(D03::kArgStageChangeA, kStageChangeAName);
    args.Name(D03::kArgStageChangeB, kStageChangeBName);
    for (uint32_t i = 0; i < kPhase2CutsceneCount; ++i)
        args.Name(kPhase2CutsceneFields[i], kPhase2CutsceneNames[i]);
    for (uint32_t i = 0; i < kMashCount; ++i)
        args.Name(kMashFields[i], kMashNames[i]);
    args.Tail(D03::kArgRegenRatio, 0, Triple(kRegenRatio));
    args.Name(D03::kArgSpawnFrame, kSpawnFrameName);
    args.Name(D03::kArgEnemyTemplate, fight::kThugNames[kEnemyTemplateIndex]);
    args.Tail(D03::kArgEnemiesWave0, 0, Triple(kOneEnemy));
    args.Tail(D03::kArgEnemiesWave1, 0, Triple(kOneEnemy));
    args.Float(D03::kArgIntervalWave0, kSpawnInterval);
    args.Float(D03::kArgIntervalWave1, kSpawnInterval);
    args.Tail(D03::kArgDodgeWindow, 0, Triple(kDodgeWindow));
    args.Float(D03::kArgMashDelayMin, kMashDelayMin);
    args.Float(D03::kArgMashDelayMax, kMashDelayMax);
    args.Actions(D03::kArgPhase1EnterActions, {{crc(kDirectorName), BossCameraDirector::kActionActivate},
                                               RelayCue(crc, kBarShowName),
                                               RelayCue(crc, kDirectorStartName),
                                               StartTimer(crc, kToFighterTimerName),
                                               StartTimer(crc, kToVolleyMashTimerName)});
    args.Name(D03::kArgProjectileTemplate, kProjectileName);
    args.Name(D03::kArgResetWave1, kVolleyFrameName);
    args.Name(D03::kArgProjectileBone, kVolleyBoneName);
    args.Tail(D03::kArgVolleyHit, 0, VolleyHit(crc));
    args.Actions(D03::kArgDorrikActions, {RelayCue(crc, kBarFighterName), StartTimer(crc, kToWave1TimerName)});
    args.Actions(D03::kArgPhase2EnterActions, {RelayCue(crc, kBarPhase2Name)});
    args.Actions(D03::kArgDeathActions,
                 {RelayCue(crc, kBarDeadName), {crc(kDirectorName), BossCameraDirector::kActionDeactivate}});
    return args.Build();
}

std::vector<samplestatue::ExtraBone> BossBones(NameCrcFn crc)
{
    const uint32_t root = samplestatue::kRootBone;
    return {{crc(kRideBoneName), root, kRideBoneAt},
            {crc(kCameraBoneName), root, kCameraBoneAt},
            {BossCameraDirector::kBossBodyBone, root, kBodyBoneAt},
            {D03::kSecondStageBone, root, kSecondStageBoneAt},
            {crc(kVolleyBoneName), root, kVolleyBoneAt}};
}

GameObjRecord WalkSpline(NameCrcFn crc)
{
    GameObjRecord spline = PlacedObject(crc(kWalkSplineName), kWalkSplineName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    spline.type = kGameObjSpline;
    const Point3 start = {kWalkX, kFloorY, kWalkStartZ};
    const Point3 end = {kWalkX, kFloorY, kWalkEndZ};
    constexpr uint32_t kNodes = 2;
    spline.typeRecord = SplineRecord(false, kWalkSamples, kNodes);
    spline.typeChunks = {SplineNodesChunk({{start, start, start, std::nullopt}, {end, end, end, std::nullopt}})};
    return spline;
}

GameObjRecord RideLens(NameCrcFn crc)
{
    constexpr float kNear = 0.5f, kFar = 60.0f, kFov = 1.0f;
    constexpr uint32_t kFlags = 0;
    GameObjRecord lens = PlacedObject(crc(kRideLensName), kRideLensName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    lens.type = kGameObjCamera;
    lens.typeRecord = CameraRecord(kFlags, kNear, kFar, kFov, samplehud::kUpperScreen);
    return lens;
}

std::vector<GameObjRecord> ArenaObjects(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    GameObjRecord boss =
        Figure(crc(kBossName), kBossName, kBossStart, crc(kBossModel), crc(kBossTreeName), skeleton, false);
    boss.logic = GameObjLogic{crc(kBossClass)};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, BossArgs(crc));
    GameObjRecord persistence = PlacedObject(crc(kPersistenceName), kPersistenceName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    persistence.logic = GameObjLogic{crc(kPersistenceClass)};
    // The enemy template waits switched off; the copies face the hero.
    GameObjRecord enemy = FightThug(crc, kEnemyTemplateIndex, kEnemyTemplateOffset, skeleton);
    enemy.flags = kInactive;
    GameObjRecord spawn =
        PlacedObject(crc(kSpawnFrameName), kSpawnFrameName, kNoNameHash, kSpawnAt[0], kSpawnAt[1], kSpawnAt[2]);
    constexpr size_t kXX = 0, kZZ = 10;
    spawn.matrix[kXX] = -1.0f;
    spawn.matrix[kZZ] = -1.0f;
    // The projectile template waits switched off, as do the grips; the
    // volley frame stands at the origin facing the hero from the enemy.
    GameObjRecord projectile = Figure(crc(kProjectileName), kProjectileName, kProjectileTemplateAt,
                                      crc(kProjectileModel), crc(kBossTreeName), skeleton, false);
    projectile.flags = kInactive;
    const std::array<float, 3> origin = {0.0f, kFloorY, 0.0f};
    GameObjRecord volleyFrame = Figure(crc(kVolleyFrameName), kVolleyFrameName, origin, crc(kProjectileModel),
                                       crc(kBossTreeName), skeleton, true);
    std::vector<GameObjRecord> grips;
    for (uint32_t i = 0; i < std::size(kGripNames); ++i) {
        grips.push_back(Figure(kGripHashes[i], kGripNames[i], kProjectileTemplateAt, crc(kGripModel),
                               crc(kBossTreeName), skeleton, false));
        grips.back().flags = kInactive;
    }
    return {boss,
            enemy,
            projectile,
            volleyFrame,
            grips[0],
            grips[1],
            VolleyMash(crc),
            spawn,
            WalkSpline(crc),
            RideLens(crc),
            persistence,
            PlacedObject(crc(kReferenceName), kReferenceName, kNoNameHash, 0.0f, kFloorY, 0.0f),
            PlacedObject(crc(kVentName), kVentName, kNoNameHash, kVentAt[0], kVentAt[1], kVentAt[2])};
}

// A cutscene of the level: told its end, and what its start sets going.
// Its record goes up to its last field: no cutscene resource (it plays for
// a fixed time), not blocking the hero, no camera of its own, no
// transitions and no prompt.
GameObjRecord Cutscene(NameCrcFn crc, const char* name, const std::vector<Action>& atEnd,
                       const std::vector<Action>& atStart)
{
    using Player = CutscenePlayerData;
    constexpr uint32_t kOn = 1;
    ArgsWriter args(crc, "CutscenePlayerArgs", Player::kArgsEnd);
    for (const size_t field : {Player::kArgResource, Player::kArgOpening, Player::kArgClosing, Player::kArgCameraObject,
                               Player::kArgPromptObject})
        args.Word(field, kNoName);
    args.Word(Player::kArgNonBlocking, kOn);
    args.Actions(Player::kArgEndActions, atEnd);
    args.Actions(Player::kArgStartActions, atStart);
    GameObjRecord cutscene = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    cutscene.logic = GameObjLogic{crc(kCutsceneClass)};
    cutscene.logic->paramBlock = ParamBlockChunk(cutscene.nameCrc, args.Build());
    return cutscene;
}

GameObjRecord BarRelay(NameCrcFn crc, const char* name, uint32_t message, std::vector<uint32_t> payload)
{
    return RelayObject(crc, name, SampleRelay::kCueAction, hud::kBossBarName, message, std::move(payload), {});
}

// The level's side of the fight: the boss activated as the package is set
// up, its cutscenes, the timers for its triggers and mashes, the bar's
// relays and the camera director.
std::vector<GameObjRecord> FightObjects(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    const Action ended = ToBoss(crc, D03::kActionCutsceneEnd);
    std::vector<GameObjRecord> objects = {
        RelayObject(crc, kStarterName, SampleRelay::kCueStart, kBossName, D03::kMsgActivate, {}, {}),
        CameraDirector(crc, kDirectorName, kBossName),
        RelayObject(crc, kDirectorStartName, SampleRelay::kCueAction, kDirectorName, BossCameraDirector::kMsgStartFight,
                    {}, {}),
        Cutscene(crc, kIntro1Name, {ended, StartTimer(crc, kToIntro2TimerName)}, {}),
        Timer(crc, kToIntro2TimerName, kStageTime, {ToBoss(crc, D03::kActionIntroSecond)}),
        Cutscene(crc, kIntro2Name, {ended}, {}),
        Timer(crc, kToFighterTimerName, kCombatTime, {ToBoss(crc, D03::kActionStageChangeB)}),
        Timer(crc, kToVolleyMashTimerName, kVolleyMashDelay,
              {{crc(kVolleyMashName), ButtonMashableModule<ButtonMashable>::kActionStart}}),
        Timer(crc, kToWave1TimerName, kStageTime, {ToBoss(crc, D03::kActionStageChangeA)}),
        Timer(crc, kToPhase2TimerName, kCombatTime, {RelayCue(crc, kToPhase2RelayName)}),
        RelayObject(crc, kToPhase2RelayName, SampleRelay::kCueAction, kBossName, D03::kMsgJumpToPhase2, {}, {}),
        Cutscene(crc, kStageChangeAName, {ended}, {}),
        Cutscene(crc, kStageChangeBName, {ended, StartTimer(crc, kToPhase2TimerName)}, {}),
        BarRelay(crc, kBarShowName, Bar::kMsgAppear, {}),
        BarRelay(crc, kBarFighterName, Bar::kMsgHealthValue, value(kBarFighter)),
        BarRelay(crc, kBarPhase2Name, Bar::kMsgHealthValue, value(kBarPhase2)),
        BarRelay(crc, kBarDeadName, Bar::kMsgHealthValue, value(kBarDead)),
    };
    // Each mash starts with the cutscene that plays during it; the first
    // two lower the bar as they are won.
    for (uint32_t i = 0; i < kPhase2CutsceneCount; ++i) {
        const bool mashing = i % 2 == 1;
        const std::vector<Action> atStart =
            mashing ? std::vector<Action>{StartTimer(crc, kMashNames[i / 2])} : std::vector<Action>{};
        objects.push_back(Cutscene(crc, kPhase2CutsceneNames[i], {ended}, atStart));
    }
    for (uint32_t i = 0; i < kMashCount; ++i) {
        std::vector<Action> won = {ToBoss(crc, D03::kActionMashDone)};
        if (i + 1 < kMashCount) {
            won.push_back(RelayCue(crc, kBarMashNames[i]));
            objects.push_back(BarRelay(crc, kBarMashNames[i], Bar::kMsgHealthValue, value(kBarAfterMash[i])));
        }
        objects.push_back(Timer(crc, kMashNames[i], kMashTime[i], won));
    }
    return objects;
}

std::vector<Piece> ArenaPieces()
{
    const float h = kArenaHalfSize;
    return {{"D03ArenaFloor", kFloorColour, {Top(-h, h, -h, h, kFloorY)}}};
}

} // namespace

Bytes BossArenaDestroyer3Package(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the third destroyer's arena";
    course.pieces = ArenaPieces();
    course.spawn = kHeroStart;
    course.hud = true;
    course.gameHud = true;
    course.respawnOnSpawn = true;
    AddFightKit(crc, course);
    course.heroBones = BossBones(crc);
    const uint32_t swayClip = CLIP_COUNT + uint32_t(course.clips.size());
    course.clips.push_back(
        {kSwayClip, {{samplestatue::kTipBone, samplestatue::AXIS_X, {0.0f, kSwayLean, 0.0f}}}, kSwaySegment});
    for (const char* name : {kWalkAnim, kUpperAnim, kTurnAnim})
        course.cues.push_back({crc(name), swayClip});
    course.suits.push_back({crc(kBossModel), kBossColour, kBossTrim, SHAPE_BOX, kBossSize});
    course.suits.push_back({crc(kProjectileModel), kProjectileColour, kProjectileColour, SHAPE_BOX, kProjectileSize});
    course.suits.push_back({crc(kGripModel), kBossTrim, kBossTrim, SHAPE_BOX, kGripSize});
    course.trees.push_back(LayerTree(crc, kBossTreeName, {D03::kWalkLayer, D03::kUpperLayer, D03::kObjectsLayer}));
    const samplestatue::SkeletonNames skeleton = HeroSkeleton(crc, course);
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    // A package initialises its objects last placed first: the list of what
    // attackers aim at comes after the boss.
    for (const GameObjRecord& object : ArenaObjects(crc, skeleton))
        course.objectsBeforeHero.push_back(object);
    GameObjRecord targets = PlacedObject(crc(fight::kMultiTargetManagerName), fight::kMultiTargetManagerName,
                                         kNoNameHash, 0.0f, 0.0f, 0.0f);
    targets.logic = GameObjLogic{crc("MultiTargetManager")};
    course.objectsBeforeHero.push_back(targets);
    course.objectsBeforeHero.push_back(HealthManager(crc, kHealthManagerName));
    for (const GameObjRecord& object : FightObjects(crc))
        course.objectsAfterHero.push_back(object);
    for (const char* logicClass : {kBossClass, kHealthManagerClass, machinery::kRelayClass, kTimerClass, kCutsceneClass,
                                   kDirectorClass, kPersistenceClass, kEnemyClass, kMashClass})
        course.logicClasses.push_back(logicClass);
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
