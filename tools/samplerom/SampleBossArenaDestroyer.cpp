/*
 * Builds the package of a boss arena: geometry, figures, timers, relays and zones gathered in a
 * HeroCourse that HeroCoursePackage turns into bytes. The boss's argument record carries action
 * lists that set off relays and timers, and the timers and zones send notify actions back to the
 * boss, so the fight runs as a loop between BossArgs and FightObjects, joined by hashed object
 * names. ArgsWriter lays out those records: words and tails are collected in memory first, and
 * Build then writes the fixed part followed by the tails. The helpers in the arena namespace are
 * shared with the third destroyer's arena, so a change to them reaches both packages.
 */
#include "SampleBossArenaDestroyer.h"

#include <array>
#include <bit>
#include <map>
#include <string>
#include <utility>

#include "Gamelogic/BaseGameplay/Trigger/TimerTrigger.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02MidData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/Destroyer02/Destroyer02MidNotifyActions.h"
#include "Gamelogic/Levels/Bosses/Boss_Destroyer_01/Logics/BossCameraDirector.h"
#include "Gamelogic/Sample/SampleBossArenaDestroyerLayout.h"
#include "Gamelogic/Sample/SampleFightCourseLayout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaExo.h"
#include "SampleFightCourse.h"
#include "SampleHeroCameras.h"
#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace arena {

using namespace romwriter;

namespace {

// CameraDirector writes these four values for each director it makes, whichever arena asks for it.
constexpr float kDirectorNoPanDistance = 8.0f;
constexpr float kDirectorViewTime = 2.0f;
constexpr float kDirectorInputTime = 1.0f;
constexpr float kDirectorDeadZone = 0.1f;

} // namespace

// Turns each action into a linked one whose record is a single word. An action given without a
// word still gets a record, holding 0.
romwriter::Bytes ActionList(uint32_t actionArgsType, const std::vector<Action>& actions)
{
    std::vector<samplelinked::Action> list;
    for (const Action& action : actions)
        list.push_back({action.target, action.type, {action.word}});
    return samplelinked::ActionListBytes(actionArgsType, list);
}

void ArgsWriter::Float(size_t field, float value)
{
    // The record stores raw 32-bit words, so the float's bits are kept unconverted: 0.5f goes in
    // as 0x3F000000, not as the integer 0.
    mWords[field] = std::bit_cast<uint32_t>(value);
}

void ArgsWriter::Tail(size_t field, uint16_t count, romwriter::Bytes bytes)
{
    // The bytes wait here because their offset is known only once the fixed part has been written.
    // Tails are laid out in the order of these calls.
    mTails.push_back({field, count, std::move(bytes)});
}

void ArgsWriter::Actions(size_t field, const std::vector<Action>& actions)
{
    // The count is the number of actions, not of bytes, and has to fit in 16 bits. An empty list
    // still gets a tail, with count 0.
    Tail(field, uint16_t(actions.size()), ActionList(mCrc("GLActionArgs"), actions));
}

// Writes the fixed words first and the tails after them, patching each reference field as its
// tail's place becomes known. The collected words and tails are left unchanged.
romwriter::Bytes ArgsWriter::Build() const
{
    ArgsRecordWriter record(mCrc(mType));
    // Walks the fixed part a word at a time. A field lands in the record only if its offset is one
    // this walk stops at below mEnd; offsets that were not set are written as 0.
    while (record.Pos() < mEnd) {
        const auto word = mWords.find(record.Pos());
        record.U32(word != mWords.end() ? word->second : 0);
    }
    for (const TailRecord& tail : mTails) {
        // The offset counts from the field itself and must be taken before the bytes are appended.
        // With a fixed part ending at 0x100, a first tail for the field at 0x40 gets 0xC0; if that
        // tail is 8 bytes long, the next one, for the field at 0x44, gets 0x108 - 0x44 = 0xC4.
        // Each distance has to fit in 16 bits.
        record.PatchU16(uint32_t(tail.field), uint16_t(record.Pos() - tail.field));
        record.PatchU16(uint32_t(tail.field + sizeof(uint16_t)), tail.count);
        record.Raw(tail.bytes);
    }
    return record.Build();
}

Action RelayCue(NameCrcFn crc, const char* relay)
{
    // The word stays at its default of 0, since the relay needs only the action to be set off.
    return {crc(relay), kRelayCue};
}

romwriter::GameObjRecord Timer(NameCrcFn crc, const char* name, float seconds, const std::vector<Action>& actions)
{
    // The end is the last field's offset plus the four bytes of that field, a u16 offset and a u16
    // count. The started list is not filled in, so both halves stay 0.
    ArgsWriter args(crc, "TimerTriggerArgs", TimerTrigger::kStartedListOffset + sizeof(uint32_t));
    args.Float(TimerTrigger::kDurationOffset, seconds);
    // Duration and maximum take the same value, so the two fields agree on one fixed time.
    args.Float(TimerTrigger::kMaxDurationOffset, seconds);
    args.Actions(TimerTrigger::kTimeUpListOffset, actions);
    romwriter::GameObjRecord timer = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    timer.logic = GameObjLogic{crc(kTimerClass)};
    // The block is tied to its object by the object's own name hash, and the logic must exist
    // before its block can be set.
    timer.logic->paramBlock = ParamBlockChunk(timer.nameCrc, args.Build());
    return timer;
}

romwriter::GameObjRecord CameraDirector(NameCrcFn crc, const char* name, const char* boss)
{
    ArgsWriter args(crc, "BossCameraDirectorArgs", BossCameraDirector::kArgInputDeadZone + sizeof(uint32_t));
    args.Float(BossCameraDirector::kArgNoPanDistance, kDirectorNoPanDistance);
    // The boss is stored as a name hash, so this must be the same name the boss object is placed
    // under.
    args.Name(BossCameraDirector::kArgBoss, boss);
    args.Float(BossCameraDirector::kArgViewTime, kDirectorViewTime);
    args.Float(BossCameraDirector::kArgInputTime, kDirectorInputTime);
    args.Float(BossCameraDirector::kArgInputDeadZone, kDirectorDeadZone);
    romwriter::GameObjRecord director = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    director.logic = GameObjLogic{crc(kDirectorClass)};
    director.logic->paramBlock = ParamBlockChunk(director.nameCrc, args.Build());
    return director;
}

romwriter::GameObjRecord HealthManager(NameCrcFn crc, const char* name)
{
    romwriter::GameObjRecord manager = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kHealthManagerClass)};
    manager.logic->paramBlock = ParamBlockChunk(manager.nameCrc, HealthManagerArgs(crc));
    return manager;
}

} // namespace arena

namespace {

using namespace romwriter;
using namespace destroyer;
using namespace arena;
using D02 = Destroyer02MidData;

// Marks a name field as empty. Build fills unset fields with 0, which is a different value, so a
// field that needs this one has to be given it explicitly.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kFloorColour = 0x4A4E56FFu; // 0xRRGGBBAA
constexpr const char* kArgsType = "Destroyer02MidArgs";
constexpr const char* kBossClass = "Destroyer02Mid";

// The boss's tree: its body layer, the mash cue's and the layer its cores
// and other objects play on. The cores have a tree of that layer alone.
constexpr const char* kBossTreeName = "D02ArenaBossTree";
// Layer names are hashed into both the trees and the boss's record, so each constant serves both
// sides and they cannot drift apart.
constexpr const char* kCoreTreeName = "D02ArenaCoreTree";
constexpr const char* kBodyLayer = "D02ArenaBodyLayer";
constexpr const char* kMashLayer = "D02ArenaMashLayer";

// The figures' clips: every animation of the boss plays one, a slow sway
// of the spine, a second long.
constexpr const char* kSwayClip = "D02ArenaSwayAnim";
// The clip's three keys are joined by two segments of this length, 30 steps in all. The first and
// last keys are both 0, so a repeat starts from the pose it ended in.
constexpr uint8_t kSwaySegment = 15;
constexpr float kSwayLean = 0.2f;
constexpr const char* kIdleAnim = "D02ArenaIdle";
constexpr const char* kHurtAnim = "D02ArenaHurt";
constexpr const char* kPullBackAnim = "D02ArenaPullBack";
constexpr const char* kScreamAnim = "D02ArenaScream";

// The fight's values: the regeneration
// the hero keeps, the sentinels (none: the arena has no template), the
// stun, the mash and the cycle to the magnetic attack.
constexpr float kRegenRatio = 0.5f;
constexpr float kSentinelInterval = 5.0f;
constexpr uint32_t kSentinelMax = 0;
constexpr float kStunDuration = 3.0f;
constexpr float kMashDuration = 3.0f;
constexpr float kCycleLength = 60.0f;
constexpr float kCounterDelayMin = 1.0f;
constexpr float kCounterDelayMax = 2.0f;
constexpr float kDodgeWindow = 1.0f;

// The relays that set the boss's health bar.
constexpr const char* kBarShowName = "D02ArenaBarShow";
constexpr const char* kBarPhase1Name = "D02ArenaBarPhase1";
// Indexed by core. The first two relays are set off from the delivery zones, the last from the
// boss's last-core list.
constexpr const char* kBarCoreNames[kCoreCount] = {"D02ArenaBarCore1", "D02ArenaBarCore2", "D02ArenaBarCore3"};

// The interludes the level's cutscenes would play: after the fight's
// start, back to phase 1; after the phase-1 finale, on to phase 3.
constexpr const char* kToPhase1TimerName = "D02ArenaToPhase1Timer";
constexpr const char* kToPhase3TimerName = "D02ArenaToPhase3Timer";
// Both interlude timers use this time, in place of the length of a cutscene.
constexpr float kInterludeTime = 3.0f;

// The camera director: it turns the hero's camera towards the boss once the
// player has left it alone (the arena brings none of its own cameras or
// distance curves, so the hero's keep theirs).
constexpr const char* kDirectorStartName = "D02ArenaCameraDirectorStart";
// Relative to the root bone, which the bone hangs from in BossBones.
constexpr std::array<float, 3> kBodyBoneAt = {0.0f, 4.0f, 0.0f};

// An animation set that moves the body alone.
void BodySet(ArgsWriter& args, size_t field, const char* body)
{
    const NameCrcFn crc = args.Crc();
    ArgsRecordWriter set(crc("Destroyer02AnimSetArgs"));
    set.U32(crc(body));
    // Pads the set to its full size with empty names, so that only the first slot, the body's,
    // names an animation.
    while (set.Pos() < D02::kAnimSetSize)
        set.U32(kNoName);
    // The count is 1 because the field points at a single set, however many names that set holds.
    args.Tail(field, 1, set.Build());
}

// The action's word carries the notification, so one action type serves the zones, the interlude
// timers and the boss's own finale list.
Action Notify(NameCrcFn crc, uint32_t value)
{
    return {crc(kBossName), D02::kActionNotify, value};
}

// The cores: each on its socket bone of the boss, delivered to its pad.
Bytes Cores(NameCrcFn crc)
{
    Bytes bytes;
    // Entries are built one by one and joined end to end, each with the same four words: core,
    // boss, socket bone and pad. The count given with the tail is therefore the number of cores.
    for (uint32_t core = 0; core < kCoreCount; ++core) {
        ArgsRecordWriter entry(crc("Destroyer02CoreArgs"));
        entry.U32(crc(kCoreNames[core])).U32(crc(kBossName)).U32(crc(kCoreBoneNames[core])).U32(crc(kPadNames[core]));
        const Bytes built = entry.Build();
        bytes.insert(bytes.end(), built.begin(), built.end());
    }
    return bytes;
}

Bytes BossArgs(NameCrcFn crc)
{
    // The record ends with the sweep-missed list, the last field written; a field placed beyond it
    // would need this end moved too.
    ArgsWriter args(crc, kArgsType, D02::kArgSweepMissedActions + sizeof(uint32_t));
    args.Float(D02::kArgRegenRatio, kRegenRatio);
    args.Float(D02::kArgSentinelInterval, kSentinelInterval);
    // A maximum of zero goes with the missing template: no sentinel is allowed, whatever the
    // interval above says.
    args.Word(D02::kArgSentinelMax, kSentinelMax);
    args.Float(D02::kArgStunDuration, kStunDuration);
    args.Word(D02::kArgPlacement, kNoName);
    args.Word(D02::kArgLaserHitLimit, kLaserHitLimit);
    args.Float(D02::kArgMashDuration, kMashDuration);
    args.Name(D02::kArgReferenceBone, kReferenceBoneName);
    args.Name(D02::kArgCameraLookAtBone, kReferenceBoneName);
    args.Name(D02::kArgBodyLayer, kBodyLayer);
    args.Name(D02::kArgMashCueLayer, kMashLayer);
    args.Float(D02::kArgCounterDelayMin, kCounterDelayMin);
    args.Float(D02::kArgCounterDelayMax, kCounterDelayMax);
    args.Float(D02::kArgDodgeWindow, kDodgeWindow);
    args.Float(D02::kArgCycleLength, kCycleLength);
    args.Name(D02::kArgScreamAnim, kScreamAnim);
    args.Name(D02::kArgHurtAnim, kHurtAnim);
    args.Name(D02::kArgPullBackAnim, kPullBackAnim);
    args.Tail(D02::kArgCores, uint16_t(kCoreCount), Cores(crc));
    BodySet(args, D02::kArgIdleSet, kIdleAnim);
    BodySet(args, D02::kArgStunRecoverySet, kIdleAnim);
    // The fight's start shows the bar and starts the interlude; the phase-1
    // finale lowers the bar, and its cutscene (none here) hands back to the
    // interlude at once, which goes on to phase 3; the last core empties
    // the bar.
    args.Actions(D02::kArgActivationActions, {{crc(kDirectorName), BossCameraDirector::kActionActivate}});
    args.Actions(D02::kArgFightStartActions, {RelayCue(crc, kBarShowName),
                                              RelayCue(crc, kDirectorStartName),
                                              {crc(kToPhase1TimerName), TimerTrigger::kActionStart}});
    // Undoes the activation list, which switched the same director on.
    args.Actions(D02::kArgDeathActions, {{crc(kDirectorName), BossCameraDirector::kActionDeactivate}});
    args.Actions(D02::kArgPhase1FinaleActions, {RelayCue(crc, kBarPhase1Name),
                                                Notify(crc, Enums::D02NOTIFY_CUTSCENE_END),
                                                {crc(kToPhase3TimerName), TimerTrigger::kActionStart}});
    // With three cores this picks index 2, the relay that FightObjects leaves out of its delivery
    // zones.
    args.Actions(D02::kArgLastCoreActions, {RelayCue(crc, kBarCoreNames[kCoreCount - 1])});
    return args.Build();
}

std::vector<samplestatue::ExtraBone> BossBones(NameCrcFn crc)
{
    const uint32_t root = samplestatue::kRootBone;
    // The director's body bone is a ready hash, so unlike the named bones it does not go through
    // crc.
    std::vector<samplestatue::ExtraBone> bones = {{crc(kReferenceBoneName), root, kReferenceBoneAt},
                                                  {BossCameraDirector::kBossBodyBone, root, kBodyBoneAt}};
    for (uint32_t core = 0; core < kCoreCount; ++core)
        bones.push_back({crc(kCoreBoneNames[core]), root, kCoreBoneAt[core]});
    return bones;
}

std::vector<HeroCue> ArenaCues(NameCrcFn crc, uint32_t swayClip)
{
    std::vector<HeroCue> cues;
    // All four names lead to the one sway clip. An animation name added to BossArgs needs an entry
    // here to have a clip as well.
    for (const char* name : {kIdleAnim, kHurtAnim, kPullBackAnim, kScreamAnim})
        cues.push_back({crc(name), swayClip});
    return cues;
}

std::array<float, 3> PadAt(uint32_t core)
{
    // Centres the pad along the depth of its core's delivery zone, so the pad moves with the zone
    // if the layout changes. ArenaObjects and ArenaPieces both call this, which keeps the pad's
    // object and its visible square together.
    return {kPadX, kFloorY, kZoneMinZ[kDeliverZones[core]] + kZoneDepth / 2.0f};
}

std::vector<GameObjRecord> ArenaObjects(NameCrcFn crc, const samplestatue::SkeletonNames& skeleton)
{
    GameObjRecord boss =
        Figure(crc(kBossName), kBossName, kBossStart, crc(kBossModel), crc(kBossTreeName), skeleton, false);
    boss.logic = GameObjLogic{crc(kBossClass)};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, BossArgs(crc));
    // The boss goes in first. As a package initialises its last placed objects first, its cores
    // and pads come before it.
    std::vector<GameObjRecord> objects = {boss};
    for (uint32_t core = 0; core < kCoreCount; ++core) {
        // The cores start at the boss's own position; their entries in the boss's record name the
        // bones they belong on.
        objects.push_back(Figure(crc(kCoreNames[core]), kCoreNames[core], kBossStart, crc(kCoreModel),
                                 crc(kCoreTreeName), skeleton, false));
        const std::array<float, 3> pad = PadAt(core);
        objects.push_back(PlacedObject(crc(kPadNames[core]), kPadNames[core], kNoNameHash, pad[0], pad[1], pad[2]));
    }
    return objects;
}

// A timer, stopped until started, that tells the boss the value given
// when its time is up.
GameObjRecord InterludeTimer(NameCrcFn crc, const char* name, uint32_t notify)
{
    return arena::Timer(crc, name, kInterludeTime, {Notify(crc, notify)});
}

GameObjRecord BarRelay(NameCrcFn crc, const char* name, uint32_t message, std::vector<uint32_t> payload)
{
    // The bar is reached by message rather than by action: the relay waits for its cue, then sends
    // the message with its payload.
    return RelayObject(crc, name, SampleRelay::kCueAction, hud::kBossBarName, message, std::move(payload), {});
}

// The level's side of the fight: the boss activated as the package is set
// up, the bar's relays, and the zones along the lane.
std::vector<GameObjRecord> FightObjects(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    // Message payloads are lists of raw words, so the bar's value travels as the bits of a float.
    const auto value = [](float v) { return std::vector<uint32_t>{std::bit_cast<uint32_t>(v)}; };
    std::vector<GameObjRecord> objects = {
        RelayObject(crc, kStarterName, SampleRelay::kCueStart, kBossName, D02::kMsgActivate, {}, {}),
        arena::CameraDirector(crc, kDirectorName, kBossName),
        RelayObject(crc, kDirectorStartName, SampleRelay::kCueAction, kDirectorName, BossCameraDirector::kMsgStartFight,
                    {}, {}),
        InterludeTimer(crc, kToPhase1TimerName, Enums::D02NOTIFY_TO_PHASE1),
        InterludeTimer(crc, kToPhase3TimerName, Enums::D02NOTIFY_TO_PHASE3),
        BarRelay(crc, kBarShowName, Bar::kMsgAppear, {}),
        BarRelay(crc, kBarPhase1Name, Bar::kMsgHealthValue, value(kBarAfterPhase1)),
    };
    // A relay is made for the last core too, since the boss's last-core list refers to it by name.
    for (uint32_t core = 0; core < kCoreCount; ++core)
        objects.push_back(BarRelay(crc, kBarCoreNames[core], Bar::kMsgHealthValue, value(kBarAfterCore[core])));

    const auto zone = [&](ArenaZone_e at, const char* target, uint32_t type, uint32_t word) {
        // The list's length serves as a unique suffix, as each zone adds one object. Seven objects
        // and three core relays come first, so the first zone is D02ArenaZone10. Adding an object
        // earlier renumbers the zones.
        const std::string name = "D02ArenaZone" + std::to_string(objects.size());
        objects.push_back(ZoneTrigger(crc, name.c_str(), Zone(at), target, type, word));
    };
    const auto notify = [&](ArenaZone_e at, uint32_t value) { zone(at, kBossName, D02::kActionNotify, value); };
    notify(ZONE_SURFACED, Enums::D02NOTIFY_SURFACED);
    // Both tables are indexed by core and must keep the same order as kDeliverZones and the name
    // tables.
    constexpr ArenaZone_e kCarry[kCoreCount] = {ZONE_CARRY_CORE1, ZONE_CARRY_CORE2, ZONE_CARRY_CORE3};
    constexpr ArenaZone_e kPull[kCoreCount] = {ZONE_PULL_CORE1, ZONE_PULL_CORE2, ZONE_PULL_CORE3};
    for (uint32_t core = 0; core < kCoreCount; ++core) {
        // Cores are numbered from 1 for the carry action.
        zone(kCarry[core], kBossName, D02::kActionCarryCore, core + 1);
        notify(kPull[core], Enums::D02NOTIFY_CORE_PULLED);
        // For the first two cores a second zone in the same place sets off the bar relay, because
        // a zone trigger carries a single action.
        notify(kDeliverZones[core], Enums::D02NOTIFY_CORE_DELIVERED);
        // The last core's bar value comes from the boss's own list.
        if (core + 1 < kCoreCount)
            zone(kDeliverZones[core], kBarCoreNames[core], kRelayCue, 0);
    }
    notify(ZONE_FINALE, Enums::D02NOTIFY_FINALE);
    notify(ZONE_DEATH, Enums::D02NOTIFY_DEATH);
    return objects;
}

std::vector<Piece> ArenaPieces()
{
    const float h = kArenaHalfSize;
    std::vector<Piece> pieces = {{"D02ArenaFloor", kFloorColour, {Top(-h, h, -h, h, kFloorY)}}};
    for (uint32_t core = 0; core < kCoreCount; ++core) {
        const std::array<float, 3> pad = PadAt(core);
        const float p = kPadHalfSize;
        // A square of side 2 * kPadHalfSize round the pad's centre, with its top at kPadRaise
        // rather than at the floor's height.
        pieces.push_back(
            {kPadPieceNames[core], kPadColour, {Top(pad[0] - p, pad[0] + p, pad[2] - p, pad[2] + p, kPadRaise)}});
    }
    return pieces;
}

} // namespace

Bytes BossArenaDestroyerPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the second destroyer's arena";
    course.pieces = ArenaPieces();
    course.spawn = kHeroStart;
    course.hud = true;
    course.gameHud = true;
    course.respawnOnSpawn = true;
    AddFightKit(crc, course);
    // The boss and cores are figures on the hero's skeleton, so the socket, reference and body
    // bones are added to the hero's. This assigns the whole list, replacing what it held.
    course.heroBones = BossBones(crc);
    // Clips added to the course are numbered after the CLIP_COUNT built-in ones. The index is
    // taken after the fight kit is in and before the sway is appended; read one line later it
    // would be one too high.
    const uint32_t swayClip = CLIP_COUNT + uint32_t(course.clips.size());
    course.clips.push_back(
        {kSwayClip, {{samplestatue::kTipBone, samplestatue::AXIS_X, {0.0f, kSwayLean, 0.0f}}}, kSwaySegment});
    for (const HeroCue& cue : ArenaCues(crc, swayClip))
        course.cues.push_back(cue);
    course.suits.push_back({crc(kBossModel), kBossColour, kBossTrim, SHAPE_BOX, kBossSize});
    // The cores use one colour for both body and trim, where the boss has two.
    course.suits.push_back({crc(kCoreModel), kCoreColour, kCoreColour, SHAPE_BOX, kCoreSize});
    course.trees.push_back(LayerTree(crc, kBossTreeName, {crc(kBodyLayer), crc(kMashLayer), D02::kObjectsLayer}));
    course.trees.push_back(LayerTree(crc, kCoreTreeName, {D02::kObjectsLayer}));
    // Derived from the course, so it has to follow the assignment of heroBones; the figures below
    // are built with these names.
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
    course.objectsBeforeHero.push_back(arena::HealthManager(crc, kHealthManagerName));
    // The starter relay, director, timers and zones go after the hero, while the boss and managers
    // they refer to by hash go before him.
    for (const GameObjRecord& object : FightObjects(crc))
        course.objectsAfterHero.push_back(object);
    // Classes are listed here as plain names, while the objects' logic holds their hashes.
    for (const char* logicClass :
         {kBossClass, kHealthManagerClass, machinery::kRelayClass, kTimerClass, "ZoneTrigger", kDirectorClass})
        course.logicClasses.push_back(logicClass);
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
