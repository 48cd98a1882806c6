#include "SampleHeroMachinery.h"
#include "SampleLinkedArgs.h"

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "Engine/Physic/PSObjColPrim.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectDestructible.h"
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanBackPackModule.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectHumanBackPack.h"
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectPatrol.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseGameplay/Helper/PatrolGraphHelper.h"
#include "Gamelogic/BaseGameplay/Manager/AoeManager.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Manager/PickableManager.h"
#include "Gamelogic/BaseGameplay/Objects/Collectible.h"
#include "Gamelogic/BaseGameplay/Objects/PhotoChallenge.h"
#include "Gamelogic/BaseGameplay/Trigger/SimpleScriptedEvents.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/BaseVantor/PC/VantorHurt.h"
#include "Gamelogic/Sample/SampleHeroCue.h"
#include "Gamelogic/Sample/SampleHeroLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "support/writer/AnimWriter.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/NavMeshWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace machinery;
using samplestatue::AnimDesc;
using samplestatue::AXIS_X;
using samplestatue::AXIS_Z;
using samplestatue::kCrownBone;
using samplestatue::kTipBone;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kArgsThirdWord = 1;
constexpr uint32_t kFloorColour = 0x707478FFu;
constexpr uint32_t kHotColour = 0xE07818FFu;
// The hot strip's collision material, and the block of its damage.
constexpr const char* kHotMaterial = "MachHotFloorMaterial";
constexpr const char* kHotDamageBlock = "MachHotFloorDamage";
constexpr uint32_t kCrateColour = 0xA06020FFu;
// The crate's half width, height and half depth: what is drawn is what
// the area's sphere finds.
constexpr std::array<float, 3> kCrateSize = {0.4f, 1.6f, 0.4f};
constexpr uint32_t kStatueColour = 0xE0E0E0FFu;
// The figures, each in colours of its kind: the scripted event's, the
// patroller (an enemy) and the civilian.
constexpr uint32_t kScriptedColour = 0x20C040FFu;
constexpr uint32_t kScriptedTrim = 0x105020FFu;

// Models of the level's objects, each in colours of its own.
constexpr const char* kCrateModel = "MachCrateModel";
constexpr const char* kStatueModel = "MachStatueModel";
constexpr const char* kPatrolModel = "MachPatrolModel";
constexpr uint32_t kPatrolColour = 0x7030A0FFu;
constexpr uint32_t kPatrolTrim = 0x181818FFu;
constexpr const char* kCivilianModel = "MachCivilianModel";
constexpr uint32_t kCivilianColour = 0xE8C040FFu;
constexpr uint32_t kCivilianTrim = 0x3050A0FFu;
constexpr const char* kScriptedModel = "MachScriptedModel";
constexpr const char* kScriptedTree = "MachScriptedTree";
// The scripted event's two parts: a nod, then a sway.
constexpr const char* kScriptedCueA = "MachScriptedNod";
constexpr const char* kScriptedCueB = "MachScriptedSway";
enum CourseClip_e : uint32_t {
    CLIP_NOD = CLIP_COUNT,
    CLIP_SWAY,
    CLIP_PATROL_WALK,
    CLIP_FLINCH,
    CLIP_CIVILIAN_GROUND,
    CLIP_CIVILIAN_PICK_UP,
    CLIP_CIVILIAN_CARRY,
    CLIP_CIVILIAN_DROP,
    CLIP_HERO_SET_DOWN
};
// The patroller's walk: a stride of this length along its root every clip.
constexpr const char* kPatrolWalkCue = "MachPatrolWalk";
constexpr float kPatrolStride = 1.5f;
constexpr uint32_t kRootBone = 0;

// The hero's bone whose index the player record keeps as his aim point.
constexpr uint32_t kHeroAimBoneName = 0xA710E6BB;
// His bone a carried civilian rides on (as his code names it), between his
// shoulders, a little behind.
constexpr uint32_t kHeroCarryBoneName = 0xEE716269;
constexpr std::array<float, 3> kHeroCarryBoneAt = {0.0f, 1.2f, -0.25f};

// The carried civilian's cues (the carrying cue every carried body plays
// is the game's own name), and his as he sets it down.
constexpr const char* kCivilianTree = "MachCivilianTree";
constexpr const char* kCivilianGroundCue = "MachCivilianGround";
constexpr const char* kCivilianPickUpCue = "MachCivilianPickUp";
constexpr const char* kCivilianCarriedCue = "MachCivilianCarried";
constexpr const char* kCivilianDropCue = "MachCivilianDrop";
constexpr const char* kHeroSetDownCue = "MachHeroSetDown";
// Each a single stretch of this many frames.
constexpr uint8_t kCivilianPickUpFrames = 12;
constexpr uint8_t kCivilianDropFrames = 12;
constexpr uint8_t kHeroSetDownFrames = 12;
// The civilian's interaction: its arguments (a resource of their own) name
// the interaction block by the hash that makes it a pick-up; it is offered
// within this radius of him standing on the ground.
constexpr const char* kCivilianInteraction = "MachCivilianInteraction";
constexpr const char* kPickUpBlockName = "MachPickUpBlock";
constexpr uint32_t kPickUpBlock = 0x4BB1FF66;
constexpr float kCivilianReach = 1.5f;
constexpr uint32_t kOnGroundStateBit = 0;

// The action every relay answers to (any action that is not an activation).
constexpr const char* kFireAction = "SampleRelayFire";

std::vector<AnimDesc> CourseClips()
{
    return {
        {"MachNodAnim", {{kTipBone, AXIS_X, {0.0f, 0.5f, 0.0f}}}, 20},
        {"MachSwayAnim", {{kCrownBone, AXIS_Z, {0.0f, 0.4f, 0.0f, -0.4f, 0.0f}}}, 30},
        {"MachPatrolWalkAnim", {{kTipBone, AXIS_Z, {0.0f, 0.2f, 0.0f}}}, 15, kRootBone, {0.0f, 0.0f, kPatrolStride}},
        {"MachFlinchAnim", {{kTipBone, AXIS_X, {0.0f, -0.4f, 0.0f}}}, 9},
        // The civilian: it sways waiting, straightens up to be lifted, leans
        // on his back, and steps down again; he bends to set it down.
        {"MachCivilianGroundAnim", {{kCrownBone, AXIS_Z, {0.0f, 0.1f, 0.0f, -0.1f, 0.0f}}}, 30},
        {"MachCivilianPickUpAnim", {{kTipBone, AXIS_X, {0.6f, 0.0f}}}, kCivilianPickUpFrames},
        {"MachCivilianCarryAnim", {{kTipBone, AXIS_X, {0.5f, 0.5f}}}, 10},
        {"MachCivilianDropAnim", {{kTipBone, AXIS_X, {0.5f, 0.0f}}}, kCivilianDropFrames},
        {"MachHeroSetDownAnim", {{kTipBone, AXIS_X, {0.5f, 0.0f}}}, kHeroSetDownFrames}};
}

std::vector<HeroCue> CourseCues(NameCrcFn crc)
{
    std::vector<HeroCue> cues = {{crc(kScriptedCueA), CLIP_NOD},
                                 {crc(kScriptedCueB), CLIP_SWAY},
                                 {crc(kPatrolWalkCue), CLIP_PATROL_WALK},
                                 {crc(kCivilianGroundCue), CLIP_CIVILIAN_GROUND},
                                 {crc(kCivilianPickUpCue), CLIP_CIVILIAN_PICK_UP},
                                 {HumanBackPackModule::kCarryBaseCue, CLIP_CIVILIAN_CARRY},
                                 {crc(kCivilianCarriedCue), CLIP_CIVILIAN_CARRY},
                                 {crc(kCivilianDropCue), CLIP_CIVILIAN_DROP},
                                 {crc(kHeroSetDownCue), CLIP_HERO_SET_DOWN}};
    // His flinch from whichever side a hit comes: one clip for all four.
    for (const uint8_t flinch : VantorHurt::skmuiGenericAnim)
        cues.push_back({VantorHurt::skuiAnimNames[flinch], CLIP_FLINCH});
    return cues;
}

// The floor, cut across by the hot strip with its own material.
std::vector<Piece> CoursePieces()
{
    constexpr float y = samplehero::kFloorY;
    return {{"MachFloorNear", kFloorColour, {Top(kLevelMinX, kLevelMaxX, kLevelMinZ, kHotMinZ, y)}},
            {kHotFloorName,
             kHotColour,
             {Top(kLevelMinX, kLevelMaxX, kHotMinZ, kHotMaxZ, y)},
             kGroundCollision,
             kHotMaterial},
            {"MachFloor", kFloorColour, {Top(kLevelMinX, kLevelMaxX, kHotMaxZ, kLevelMaxZ, y)}}};
}

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// One action to the object named: its element, then its record.
struct Action {
    const char* target;
    uint32_t type;
    uint32_t word = 0;
};

// Writes the list's field now; WriteTail appends its elements and records
// once the record's fixed fields are written, and points the field at them.
class ListField {
public:
    ListField(ArgsRecordWriter& record, std::vector<Action> actions)
        : mRecord(record), mAt(record.Pos()), mActions(std::move(actions))
    {
        record.U16(0).U16(uint16_t(mActions.size()));
    }

    void WriteTail(NameCrcFn crc)
    {
        if (mActions.empty())
            return;
        mRecord.PatchU16(mAt, uint16_t(mRecord.Pos() - mAt));
        std::vector<samplelinked::Action> list;
        for (const Action& action : mActions)
            list.push_back({crc(action.target), action.type, {action.word}});
        mRecord.Raw(samplelinked::ActionListBytes(crc("GLActionArgs"), list));
    }

private:
    ArgsRecordWriter& mRecord;
    uint32_t mAt;
    std::vector<Action> mActions;
};

// A u32 array field pointed at words appended later.
class WordsField {
public:
    WordsField(ArgsRecordWriter& record, std::vector<uint32_t> words)
        : mRecord(record), mAt(record.Pos()), mWords(std::move(words))
    {
        record.U16(0).U16(uint16_t(mWords.size()));
    }

    void WriteTail()
    {
        if (mWords.empty())
            return;
        mRecord.PatchU16(mAt, uint16_t(mRecord.Pos() - mAt));
        for (const uint32_t word : mWords)
            mRecord.U32(word);
    }

private:
    ArgsRecordWriter& mRecord;
    uint32_t mAt;
    std::vector<uint32_t> mWords;
};

// An array field of sub-records of one type, each of the same number of
// words, pointed at the records appended later.
class RecordsField {
public:
    RecordsField(ArgsRecordWriter& record, uint32_t typeId, std::vector<std::vector<uint32_t>> records)
        : mRecord(record), mAt(record.Pos()), mTypeId(typeId), mRecords(std::move(records))
    {
        record.U16(0).U16(uint16_t(mRecords.size()));
    }

    void WriteTail()
    {
        if (mRecords.empty())
            return;
        mRecord.PatchU16(mAt, uint16_t(mRecord.Pos() - mAt));
        for (const std::vector<uint32_t>& words : mRecords) {
            const uint32_t size = ArgsRecordWriter::kHeaderSize + uint32_t(words.size() * sizeof(uint32_t));
            mRecord.U32(size).U32(mTypeId).U32(kArgsThirdWord);
            for (const uint32_t word : words)
                mRecord.U32(word);
        }
    }

private:
    ArgsRecordWriter& mRecord;
    uint32_t mAt;
    uint32_t mTypeId;
    std::vector<std::vector<uint32_t>> mRecords;
};

GameObjRecord LogicObject(NameCrcFn crc, const char* name, const char* logicClass, float x = 0.0f, float y = 0.0f,
                          float z = 0.0f)
{
    GameObjRecord object = PlacedObject(crc(name), name, kNoNameHash, x, y, z);
    object.logic = GameObjLogic{crc(logicClass)};
    return object;
}

GameObjRecord WithArgs(GameObjRecord object, const Bytes& record)
{
    object.logic->paramBlock = ParamBlockChunk(object.nameCrc, record);
    return object;
}

// A 3D object showing one of the level's models on the statue's skeleton.
GameObjRecord Model3d(NameCrcFn crc, GameObjRecord object, const char* model, const char* tree = nullptr)
{
    object.type = kGameObj3d;
    Obj3dRecord record;
    record.hierarchyCrc = HeroSkeleton(crc).skeleton;
    record.geometryCrc = crc(model);
    if (tree != nullptr)
        record.animTreeCrc = crc(tree);
    object.typeRecord = Obj3dTypeRecord(record);
    object.references = ChunkWriter(kChunkRefArray).U32(kResourceTypeGeometry).U32(crc(model));
    return object;
}

// A zone placed at its footprint's base, rising by its height.
GameObjRecord Zone(NameCrcFn crc, const char* name, const Area& area)
{
    GameObjRecord zone = PlacedObject(crc(name), name, kNoNameHash, 0.0f, samplehero::kFloorY, 0.0f);
    zone.type = kGameObjZone;
    ZoneFields fields;
    fields.height = area.height;
    zone.typeRecord = ZoneRecord(fields, {{area.minX, 0.0f, area.minZ},
                                          {area.maxX, 0.0f, area.minZ},
                                          {area.maxX, 0.0f, area.maxZ},
                                          {area.minX, 0.0f, area.maxZ}});
    return zone;
}

// A zone that fires one action (a relay's, when none is given) at an object
// when the hero walks in, once.
GameObjRecord ZoneTriggerObject(NameCrcFn crc, const char* name, const Area& area, const char* relay,
                                uint32_t action = 0, uint32_t actionWord = 0)
{
    GameObjRecord zone = Zone(crc, name, area);
    zone.logic = GameObjLogic{crc("ZoneTrigger")};
    ArgsRecordWriter record(crc("ZoneTriggerArgs"));
    record.U32(1).U32(kNoName).U32(1);
    ListField enter(record, {{relay, action != 0 ? action : crc(kFireAction), actionWord}});
    ListField leave(record, {});
    record.U32(0).U32(0);
    enter.WriteTail(crc);
    zone.logic->paramBlock = ParamBlockChunk(zone.nameCrc, record.Build());
    return zone;
}

// A relay: on its cue, the message with its payload to the target; once
// only unless it is to answer every cue.
GameObjRecord Relay(NameCrcFn crc, const char* name, uint32_t cue, const char* target, uint32_t message,
                    std::vector<uint32_t> payload = {}, std::vector<uint32_t> named = {}, bool once = true)
{
    ArgsRecordWriter record(crc("SampleRelayArgs"));
    record.U32(cue).U32(target != nullptr ? crc(target) : kNoName).U32(message);
    WordsField words(record, std::move(payload));
    WordsField names(record, std::move(named));
    record.U32(once ? 1 : 0);
    words.WriteTail();
    names.WriteTail();
    return WithArgs(LogicObject(crc, name, kRelayClass), record.Build());
}

// The area attack: an immediate sphere around the blast centre, owned by
// the relay that asks for it, an ordinary hit out of combat (it costs him
// health and throws him into a flinch away from the centre).
std::vector<GameObjRecord> Blast(NameCrcFn crc)
{
    constexpr uint32_t kCastTag = 0x4E3F000F;
    constexpr uint32_t kCastSize = 56;
    constexpr uint32_t kAllObjects = 0xFFFFFFFFu;
    // A hit type without a reaction of its own: the flinch by direction.
    constexpr uint32_t kHitOrdinary = 0;
    // The cast: tag, size, owner, centre, radius, flags, object mask, a
    // spare word, disable and exclusion masks, ignored object, user word.
    const std::vector<uint32_t> area = {kCastTag, kCastSize, SampleRelay::kSelfName, Bits(kBlastCentre[0]),
                                        Bits(kBlastCentre[1]), Bits(kBlastCentre[2]), Bits(kBlastRadius), 0,
                                        kAllObjects, 0, 0, 0, kNoName, 0,
                                        // Growth time, area flags.
                                        Bits(0.0f), 0,
                                        // The hit: type, element, settings, spare words, damage range,
                                        // code, flags, attacker and source.
                                        kHitOrdinary, 0, 1, Bits(1.0f), 0, 0, 0, 0, uint32_t(kBlastDamage),
                                        uint32_t(kBlastDamage), 0, HitData::kFlagOutOfCombat, kNoName, kNoName,
                                        // No skipped group, no group filter, start radius.
                                        AoeDataIn::kNoSkippedGroup, 0, Bits(0.0f)};
    constexpr uint32_t kOwnerWord = 2;
    return {Relay(crc, kBlastCueName, SampleRelay::kCueAction, kAoeManagerName, AoeManager::kMsgAddArea, area,
                  {kOwnerWord}),
            ZoneTriggerObject(crc, kBlastZoneName, kBlastZone, kBlastCueName)};
}

// The crate: a composite object made breakable by its one module block,
// with a box the area's sphere finds.
GameObjRecord Crate(NameCrcFn crc)
{
    constexpr float kHalf = kCrateSize[0];
    constexpr float kHeight = kCrateSize[1];
    GameObjRecord crate = Model3d(
        crc, LogicObject(crc, kCrateName, "CompositeObject", kCrateAt[0], kCrateAt[1], kCrateAt[2]), kCrateModel);
    ArgsRecordWriter args(crc("CompositeObjectArgs"));
    args.U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U16(0).U32(0);
    crate.logic->paramBlock = ParamBlockChunk(crate.nameCrc, args.Build());
    ArgsRecordWriter module(CompositeObjectDestructible::Args::kTypeId);
    // Its owner goes off when it breaks; no immunities; children stay; no
    // debris; no stages; its hit points; not a combat target; the hero's
    // hits do not count; collisions go off; no reminder.
    module.U32(1).U16(0).U16(0).U32(0).F32(0.0f).U16(0).U16(0).U32(kCrateHitPoints).U32(0).U32(0).U32(1).U32(0);
    crate.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("MachCrateBreakable"), module.Build())});
    ColVolume box;
    box.kind = kShapeBox;
    box.values = {kHalf, kHeight / 2, kHalf};
    box.transform = Translation({0.0f, kHeight / 2, 0.0f});
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    physic.collisionEntries = {{crc(kCrateName), 0}};
    physic.collisionData = ColVolumeData({box});
    crate.physic = physic;
    return crate;
}

// The hot strip's damage: a burn (damage over time, no flinch) of its
// damage at every difficulty, every tick while he touches it.
ResourceRecord HotDamageBlock(NameCrcFn crc)
{
    // From the damage field to the three values after the record's words.
    constexpr uint16_t kDamageValuesAt = 20;
    constexpr uint32_t kNoCode = 0xFFFFFFFFu;
    ArgsRecordWriter record(crc("DamageSurfaceDamageArgs"));
    record.U32(VantorHurt::HIT_DOT).U32(0).U32(1).F32(1.0f).U32(0).U16(kDamageValuesAt).U16(0);
    record.F32(kHotLeaveDelay).F32(kHotTick).U32(0).U32(kNoCode);
    record.U32(uint32_t(kHotDamage)).U32(uint32_t(kHotDamage)).U32(uint32_t(kHotDamage));
    return TuningBlock(crc(kHotDamageBlock), kHotDamageBlock, record.Build());
}

// The damage surface: the hot strip's material of the level's environment,
// on from the start.
GameObjRecord HotFloor(NameCrcFn crc)
{
    constexpr uint32_t kEntrySize = 28;
    ArgsRecordWriter record(crc("DamageSurfaceArgs"));
    const uint32_t surfaces = record.Pos();
    record.U16(0).U16(1);
    ListField onEnabled(record, {});
    ListField onDisabled(record, {});
    record.U32(1).U32(0);
    ListField onOtherDamaged(record, {});
    ListField onHeroDamaged(record, {});
    ListField onAnticipationStart(record, {});
    ListField onAnticipationEnd(record, {});
    record.F32(0.0f);
    record.PatchU16(surfaces, uint16_t(record.Pos() - surfaces));
    record.U32(kEntrySize).U32(crc("DamageSurfaceEntryArgs")).U32(kArgsThirdWord).U32(crc(kHotMaterial)).U32(0);
    record.U32(crc(kHeroEnvironment)).U32(crc(kHotDamageBlock));
    return WithArgs(LogicObject(crc, kHotFloorName, "DamageSurface"), record.Build());
}

// The scripted event: two parts played on its own object, each on request;
// a listener hears them start and end.
std::vector<GameObjRecord> Scripted(NameCrcFn crc)
{
    constexpr uint32_t kEventSize = 32;
    ArgsRecordWriter record(crc("SimpleScriptedEventsArgs"));
    const uint32_t events = record.Pos();
    record.U16(0).U16(2);
    WordsField listeners(record, {crc(kScriptListenerName)});
    record.PatchU16(events, uint16_t(record.Pos() - events));
    for (const char* cue : {kScriptedCueA, kScriptedCueB})
        record.U32(kEventSize)
            .U32(crc("ScriptedEventArgs"))
            .U32(kArgsThirdWord)
            .U32(crc(cue))
            .U32(0)
            .U32(SimpleScriptedEvents::START_ON_REQUEST)
            .U32(kNoName)
            .U32(0);
    listeners.WriteTail();
    GameObjRecord scripted = Model3d(crc,
                                     WithArgs(LogicObject(crc, kScriptedName, "SimpleScriptedEvents", kScriptedAt[0],
                                                          kScriptedAt[1], kScriptedAt[2]),
                                              record.Build()),
                                     kScriptedModel, kScriptedTree);
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(kScriptedModel));
    for (const char* cue : {kScriptedCueA, kScriptedCueB})
        references.U32(kResourceTypeAnimationCue).U32(crc(cue));
    scripted.references = references;
    return {scripted,
            Relay(crc, kScriptCueName, SampleRelay::kCueAction, kScriptedName, SimpleScriptedEvents::kMsgNext, {}, {},
                  false),
            Relay(crc, kScriptListenerName, kNoName, nullptr, kNoName),
            ZoneTriggerObject(crc, kScriptZoneName, kScriptZone, kScriptCueName)};
}

// The scripted event's tree: its one layer, empty until played, named 0
// (the events play on the cue their object's queries name 0).
ResourceRecord ScriptedTree(NameCrcFn crc)
{
    constexpr uint32_t kLinkCue = 1;
    constexpr uint32_t kEventCueName = 0;
    AnimTree tree;
    tree.cueNames = {{kEventCueName, 0}};
    tree.blenderNames = {{crc("MachScriptedBlend"), 0}};
    tree.cues = {{0, 0, kNoName, 0}};
    AnimTree::Blender layer;
    layer.children = 1;
    tree.blenders = {layer};
    tree.links = {{0, kLinkCue}};
    ResourceRecord record = AnimTreeRecord(crc(kScriptedTree), tree);
    record.header.name = kScriptedTree;
    return record;
}

// The token: registered with the pickable manager once the level is set
// up; picked up, it pays a tech piece.
std::vector<GameObjRecord> Token(NameCrcFn crc)
{
    GameObjRecord token =
        Relay(crc, kTokenName, PickableManager::kMsgPickedUp, kCurrencyManagerName, CurrencyManager::kMsgTechPiece);
    token.matrix[12] = kTokenAt[0];
    token.matrix[13] = kTokenAt[1];
    token.matrix[14] = kTokenAt[2];
    constexpr uint32_t kObjectWord = 0;
    return {token, Relay(crc, kTokenRegisterName, SampleRelay::kCueStart, kPickableManagerName,
                         PickableManager::kMsgRegisterObject, {crc(kTokenName), 0}, {kObjectWord})};
}

// The page: a collectible, active from the start, worth a tech piece.
GameObjRecord Page(NameCrcFn crc)
{
    ArgsRecordWriter record(crc("CollectibleArgs"));
    record.U32(1);
    ListField pickedUp(record, {});
    record.U32(0).U32(Collectible::TYPE_TECH_PIECE).U32(0);
    ListField active(record, {});
    ListField inactive(record, {});
    record.F32(kPickRadius);
    return WithArgs(LogicObject(crc, kPageName, "Collectible", kPageAt[0], kPageAt[1], kPageAt[2]), record.Build());
}

// The photo challenge's object: one rule (a prop in the picture); told it
// is done, it fires its completion at a listener.
GameObjRecord Challenge(NameCrcFn crc)
{
    constexpr uint32_t kChallengeSetting = 3;
    constexpr uint32_t kConditionsSize = 20;
    constexpr uint32_t kProps = 1;
    ArgsRecordWriter record(crc("PhotoChallengeArgs"));
    record.U32(kChallengeSetting).U32(kPhotoChallengeId).U32(1);
    ListField completed(record, {{kChallengeDoneName, crc(kFireAction)}});
    completed.WriteTail(crc);
    GameObjRecord challenge = WithArgs(LogicObject(crc, kChallengeName, "PhotoChallenge"), record.Build());
    // The rule: how many props, its conditions (any animation, facing
    // either way), no prop value.
    ArgsRecordWriter rule(PhotoChallenge::kRuleProps);
    rule.U32(kProps);
    const uint32_t conditions = rule.Pos();
    rule.U16(0).U16(1).U32(0);
    rule.PatchU16(conditions, uint16_t(rule.Pos() - conditions));
    rule.U32(kConditionsSize).U32(crc("PhotoChallengeConditionsArgs")).U32(kArgsThirdWord).U32(kNoName).U32(0);
    challenge.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("MachPhotoRule"), rule.Build())});
    return challenge;
}

// The photo challenge: its object registers it, open, once the level is
// set up, and entering the photo zone activates it again (nothing more to
// do); once the statue has been in view long enough, the view trigger
// reports it done, standing in for the photo mode's judging, and plays the
// scripted event's second part.
std::vector<GameObjRecord> Photo(NameCrcFn crc)
{
    constexpr uint32_t kObjectWord = 0;
    constexpr float kVisibleTime = 0.5f;
    constexpr float kMaxDistance = 30.0f;
    constexpr uint32_t kTargetSize = 20;
    GameObjRecord view = LogicObject(crc, kViewTriggerName, "CameraViewTrigger");
    ArgsRecordWriter record(crc("CameraViewTriggerArgs"));
    record.F32(kVisibleTime).U32(crc(kPhotoZoneName)).U32(kNoName);
    const uint32_t targets = record.Pos();
    record.U16(0).U16(1);
    record.F32(kMaxDistance).U32(0);
    ListField done(record, {{kChallengeReportName, crc(kFireAction)}, {kScriptCueName, crc(kFireAction)}});
    record.U32(1);
    record.PatchU16(targets, uint16_t(record.Pos() - targets));
    record.U32(kTargetSize).U32(crc("CameraViewTargetArgs")).U32(kArgsThirdWord).U32(crc(kStatueName)).U32(kNoName);
    done.WriteTail(crc);
    view = WithArgs(view, record.Build());
    GameObjRecord statue =
        Model3d(crc, PlacedObject(crc(kStatueName), kStatueName, kNoNameHash, kStatueAt[0], kStatueAt[1], kStatueAt[2]),
                kStatueModel);
    return {Challenge(crc),
            Relay(crc, kChallengeDoneName, SampleRelay::kCueAction, nullptr, kNoName),
            Relay(crc, kChallengeReportName, SampleRelay::kCueAction, kPhotoManagerName,
                  PhotoChallengeManager::kMsgComplete, {crc(kChallengeName)}, {kObjectWord}),
            ZoneTriggerObject(crc, kPhotoZoneName, kPhotoZone, kChallengeName, PhotoChallenge::kActionActivate),
            statue,
            view};
}

// The patrol's graph: three nodes in a loop (the first is where the walk
// starts).
GameObjRecord PatrolGraph(NameCrcFn crc)
{
    return PatrolLoopGraph(crc, kPatrolGraphName, {std::begin(kPatrolNodes), std::end(kPatrolNodes)});
}

// The patroller: a composite of the patrol module on a body of the hero's
// build, walking the graph from the start at its walk's pace (the stride of
// its walk clip over the clip's length).
GameObjRecord Patroller(NameCrcFn crc)
{
    constexpr float kRadius = 0.3f, kHalfHeight = 0.6f, kCentreY = 0.9f, kMass = 75.0f;
    constexpr uint32_t kNoBone = 0xFFFFFFFFu;
    const auto& at = kPatrolNodes[0];
    GameObjRecord patroller =
        Model3d(crc, LogicObject(crc, kPatrolName, "CompositeObject", at[0], at[1], at[2]), kPatrolModel);
    ArgsRecordWriter args(crc("CompositeObjectArgs"));
    args.U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U16(0).U32(0);
    patroller.logic->paramBlock = ParamBlockChunk(patroller.nameCrc, args.Build());
    ArgsRecordWriter module(CompositeObjectPatrol::Args::kTypeId);
    module.U32(kNoBone)
        .U32(kNoName)
        .U32(crc(kPatrolWalkCue))
        .U32(crc(kPatrolGraphName))
        .U32(kNoName)
        .U32(kNoName)
        .U32(kNoName)
        .U32(1);
    patroller.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("MachPatrolArgs"), module.Build())});
    patroller.references = ChunkWriter(kChunkRefArray)
                               .U32(kResourceTypeGeometry)
                               .U32(crc(kPatrolModel))
                               .U32(kResourceTypeAnimationCue)
                               .U32(crc(kPatrolWalkCue));
    ColVolume capsule;
    capsule.kind = kShapeSweptSphere;
    capsule.values = {kRadius, kHalfHeight};
    capsule.transform = Translation({0.0f, kCentreY, 0.0f});
    capsule.hasMass = true;
    capsule.mass = kMass;
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = romwriter::kCollisionDataVersion;
    physic.collisionEntries = {{crc(kPatrolName), 0}};
    physic.collisionData = ColVolumeData({capsule});
    patroller.physic = physic;
    return patroller;
}

// The carried civilian: a composite of the backpack module on a body of the
// hero's build, waiting on the ground with its own anims and offering him
// its interaction: he walks up and presses the interaction button, it turns
// to him, is lifted (its pick-up anim) and rides on his back; set down (his
// drop anim, its own), it offers itself again.
GameObjRecord Civilian(NameCrcFn crc)
{
    constexpr uint32_t kNoBone = 0xFFFFFFFFu;
    constexpr uint32_t kUnusedWords = 7;
    const auto& at = kCivilianAt;
    GameObjRecord civilian = Model3d(crc, LogicObject(crc, kCivilianName, "CompositeObject", at[0], at[1], at[2]),
                                     kCivilianModel, kCivilianTree);
    ArgsRecordWriter args(crc("CompositeObjectArgs"));
    args.U32(0).U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U16(0).U32(0);
    civilian.logic->paramBlock = ParamBlockChunk(civilian.nameCrc, args.Build());
    // Ground, pick-up, carried and drop anims; the hero's drop anim; drop
    // distance; bone; interaction; unused words; second carried anim; the
    // two action lists (set down, it offers itself again); face the hero;
    // start on the ground.
    ArgsRecordWriter module(CompositeObjectHumanBackPack::Args::kTypeId);
    module.U32(crc(kCivilianGroundCue))
        .U32(crc(kCivilianPickUpCue))
        .U32(crc(kCivilianCarriedCue))
        .U32(crc(kCivilianDropCue))
        .U32(crc(kHeroSetDownCue))
        .F32(kCivilianDropDistance);
    module.U32(kNoBone).U32(crc(kCivilianInteraction));
    for (uint32_t i = 0; i < kUnusedWords; ++i)
        module.U32(0);
    module.U32(kNoName);
    ListField dropStart(module, {});
    ListField dropEnd(module, {{kCivilianName, HumanBackPackModule::kActionEnableInteraction}});
    module.U32(1).U32(1);
    dropEnd.WriteTail(crc);
    civilian.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(crc("MachCivilianArgs"), module.Build())});
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(kCivilianModel));
    for (const char* cue : {kCivilianGroundCue, kCivilianPickUpCue, kCivilianCarriedCue, kCivilianDropCue})
        references.U32(kResourceTypeAnimationCue).U32(crc(cue));
    references.U32(kResourceTypeAnimationCue).U32(HumanBackPackModule::kCarryBaseCue);
    civilian.references = references;
    return civilian;
}

// The civilian's tree: its body's one layer, empty until played.
ResourceRecord CivilianTree(NameCrcFn crc)
{
    constexpr uint32_t kLinkCue = 1;
    AnimTree tree;
    tree.cueNames = {{HumanBackPackModule::kMainLayer, 0}};
    tree.blenderNames = {{crc("MachCivilianBlend"), 0}};
    tree.cues = {{0, 0, kNoName, 0}};
    AnimTree::Blender layer;
    layer.children = 1;
    tree.blenders = {layer};
    tree.links = {{0, kLinkCue}};
    ResourceRecord record = AnimTreeRecord(crc(kCivilianTree), tree);
    record.header.name = kCivilianTree;
    return record;
}

// The civilian's interaction: its arguments name the pick-up block, no
// zone, loops, halo object, mini game, prompt object or text of their own;
// on from the start, without confirmation. The block: none of his own anims
// (the civilian plays its own), the reach, on the ground, no object he
// looks at, no cues of the body's own, no extra, no rope points, no text.
std::vector<ResourceRecord> CivilianInteraction(NameCrcFn crc)
{
    // The words from the first action list to the last: four lists, the
    // halo object, five lists.
    constexpr uint32_t kListWords = 10;
    constexpr uint32_t kHaloWord = 4;
    ArgsRecordWriter args(crc("CompositeObjectInteractiveArgs"));
    args.U32(kPickUpBlock).U32(kNoName).U32(0).F32(0.0f);
    for (uint32_t i = 0; i < kListWords; ++i)
        args.U32(i == kHaloWord ? kNoName : 0);
    args.U32(1).U32(0).U32(kNoName).U32(kNoName).U32(0).U32(kNoName);
    ArgsRecordWriter block(crc("InteractionBlockArgs"));
    block.U32(kNoName).U32(kNoName).U32(kNoName).F32(kCivilianReach).U32(kOnGroundStateBit).U32(kNoName);
    block.U32(kNoName).U32(kNoName).U32(0).U32(0).U32(0).U32(kNoName);
    return {TuningBlock(crc(kCivilianInteraction), kCivilianInteraction, args.Build()),
            TuningBlock(kPickUpBlock, kPickUpBlockName, block.Build())};
}

// A pad button that fires one action of the hero's.
GameObjRecord PadCue(NameCrcFn crc, const char* name, uint32_t slot, uint32_t action, uint32_t word)
{
    ArgsRecordWriter record(crc("SampleHeroCueArgs"));
    record.U32(slot).U32(crc(kHeroName)).U32(SampleHeroCue::kNoMessage).U32(0).U32(kNoName);
    ListField actions(record, {{kHeroName, action, word}});
    actions.WriteTail(crc);
    return WithArgs(LogicObject(crc, name, kCueClass), record.Build());
}

// The floor around the patrol's loop as one walkable mesh.
NavMesh PatrolLane(NameCrcFn crc)
{
    const auto cols = uint32_t((kPatrolLane.maxX - kPatrolLane.minX) / kPatrolLaneCell);
    const auto rows = uint32_t((kPatrolLane.maxZ - kPatrolLane.minZ) / kPatrolLaneCell);
    return NavMeshFromFaces(NavGridFaces(cols, rows, kPatrolLaneCell, samplehero::kFloorY, {}, kPatrolLane.minX,
                                         kPatrolLane.minZ),
                            crc(kPatrolLaneName));
}

// The controller hands the pathfinding manager the level's walkable mesh
// (no occluder of its own, no action lists).
GameObjRecord PackageControllerObject(NameCrcFn crc)
{
    ArgsRecordWriter record(crc("PackageControllerArgs"));
    RecordsField occluders(record, crc("PackageControllerOccluderArgs"), {});
    RecordsField meshes(record, crc("PackageControllerNavMeshArgs"),
                        {{crc(samplehero::kHeroEnvironment), crc(kPatrolLaneName)}});
    ListField postInit(record, {});
    ListField enter(record, {});
    meshes.WriteTail();
    return WithArgs(LogicObject(crc, kPackageControllerName, "PackageController"), record.Build());
}

// The managers the level's objects talk to.
std::vector<GameObjRecord> Managers(NameCrcFn crc)
{
    const Bytes health = HealthManagerArgs(crc);
    constexpr uint32_t kCurrencyFields = 86;
    constexpr uint32_t kTechField = 67;
    ArgsRecordWriter currency(crc("CurrencyManagerArgs"));
    for (uint32_t i = 0; i < kCurrencyFields; ++i)
        currency.U32(i == kTechField ? kTechPiecePoints : 0);
    constexpr uint32_t kPickValue = 1;
    const Bytes pickable =
        ArgsRecordWriter(crc("PickableManagerArgs")).F32(kPickRadius).U32(kPickValue).U32(0).U32(0).Build();
    // One photo challenge of the level kind, open on every level.
    constexpr uint32_t kDescriptionSize = 32;
    constexpr uint32_t kLevelChallenge = 3;
    ArgsRecordWriter photo(crc("PhotoChallengeManagerArgs"));
    photo.U16(4).U16(1);
    photo.U32(kDescriptionSize)
        .U32(crc("PhotoChallengeDescArgs"))
        .U32(kArgsThirdWord)
        .U32(kLevelChallenge)
        .U32(kPhotoChallengeId)
        .U32(0)
        .U32(kNoName)
        .U32(0);
    return {WithArgs(LogicObject(crc, kHealthManagerName, "HealthManager"), health),
            LogicObject(crc, kAoeManagerName, "AoeManager"),
            LogicObject(crc, kDoTManagerName, "DoTManager"),
            LogicObject(crc, kDamageSurfaceManagerName, "DamageSurfaceManager"),
            WithArgs(LogicObject(crc, kPickableManagerName, "PickableManager"), pickable),
            WithArgs(LogicObject(crc, kCurrencyManagerName, "CurrencyManager"), currency.Build()),
            WithArgs(LogicObject(crc, kPhotoManagerName, "PhotoChallengeManager"), photo.Build()),
            LogicObject(crc, kPathfindingManagerName, "PathfindingManager"),
            PackageControllerObject(crc)};
}

// Placed after the hero, so that what watches him finds him.
std::vector<GameObjRecord> CourseObjects(NameCrcFn crc)
{
    std::vector<GameObjRecord> objects;
    for (auto part : {Scripted(crc), Blast(crc), Token(crc), Photo(crc)})
        objects.insert(objects.end(), part.begin(), part.end());
    objects.push_back(HotFloor(crc));
    objects.push_back(Page(crc));
    objects.push_back(Crate(crc));
    objects.push_back(PatrolGraph(crc));
    objects.push_back(Patroller(crc));
    objects.push_back(Civilian(crc));
    objects.push_back(PadCue(crc, kSetDownCueName, kSetDownSlot | SampleHeroCue::kWhileCarrying,
                             VantorGroundMove::kActionBackpackDrop, 0));
    // The package's objects are set up from the last one loaded: the
    // control, whose factory builds the composites' modules, comes last.
    objects.push_back(LogicObject(crc, kGameplayControlName, "BaseGameplayControl"));
    return objects;
}

} // namespace

romwriter::Bytes HealthManagerArgs(NameCrcFn crc)
{
    using namespace romwriter;
    using namespace machinery;
    constexpr float kWeak = 0.5f, kStrong = 0.8f, kNearDeath = 0.2f, kRatio = 1.0f;
    return ArgsRecordWriter(crc("HealthManagerArgs"))
        .U32(kMaxHealth)
        .F32(kRegenDelay)
        .U32(kRegenStill)
        .U32(kRegenMoving)
        .F32(kWeak)
        .F32(kStrong)
        .F32(kNearDeath)
        .F32(kRatio)
        .Build();
}

GameObjRecord ZoneTrigger(NameCrcFn crc, const char* name, const Area& area, const char* target, uint32_t action,
                          uint32_t actionWord)
{
    return ZoneTriggerObject(crc, name, area, target, action, actionWord);
}

GameObjRecord ZoneEnterLeave(NameCrcFn crc, const char* name, const Area& area,
                             const std::vector<samplelinked::Action>& enter,
                             const std::vector<samplelinked::Action>& leave)
{
    constexpr uint32_t kEveryTime = 0, kWatchesHero = 1, kNoThrottle = 0, kAnyHeroState = 0;
    GameObjRecord zone = Zone(crc, name, area);
    zone.logic = GameObjLogic{crc("ZoneTrigger")};
    samplelinked::LinkedArgs record(crc("ZoneTriggerArgs"));
    record.U32(kEveryTime).U32(kNoName).U32(kWatchesHero);
    record.Actions(crc("GLActionArgs"), enter).Actions(crc("GLActionArgs"), leave);
    record.U32(kNoThrottle).U32(kAnyHeroState);
    zone.logic->paramBlock = ParamBlockChunk(zone.nameCrc, record.Build());
    return zone;
}

GameObjRecord RelayObject(NameCrcFn crc, const char* name, uint32_t cue, const char* target, uint32_t message,
                          std::vector<uint32_t> payload, std::vector<uint32_t> named)
{
    return Relay(crc, name, cue, target, message, std::move(payload), std::move(named));
}

HeroCourse HeroMachineryCourse(NameCrcFn crc)
{
    HeroCourse course;
    course.description = "Sample ROM: the hero's machinery level";
    course.pieces = CoursePieces();
    // He reports what he touches of the level, the hot strip among it.
    course.heroPrimFlags = PSObjColPrim::kFlagReportEnvContacts;
    course.blocks = {HotDamageBlock(crc)};
    for (const ResourceRecord& block : CivilianInteraction(crc))
        course.blocks.push_back(block);
    course.clips = CourseClips();
    course.cues = CourseCues(crc);
    course.suits = {{crc(kCrateModel), kCrateColour, kCrateColour, SHAPE_BOX, kCrateSize},
                    {crc(kStatueModel), kStatueColour, kStatueColour, SHAPE_COLUMN},
                    {crc(kScriptedModel), kScriptedColour, kScriptedTrim},
                    {crc(kPatrolModel), kPatrolColour, kPatrolTrim},
                    {crc(kCivilianModel), kCivilianColour, kCivilianTrim}};
    course.trees = {ScriptedTree(crc), CivilianTree(crc)};
    // The overlay his hurt plays its reactions in.
    course.heroSubTrees = {HurtOverlay(crc)};
    // His spine carries the name of the bone his code hands the player
    // record as its aim point, where the pickable manager looks from.
    course.heroSpineName = kHeroAimBoneName;
    course.heroBones = {{kHeroCarryBoneName, samplestatue::kRootBone, kHeroCarryBoneAt}};
    course.logicClasses = {"BaseGameplayControl",
                           "HealthManager",
                           "AoeManager",
                           "DoTManager",
                           "DamageSurfaceManager",
                           "PickableManager",
                           "CurrencyManager",
                           "PhotoChallengeManager",
                           "PathfindingManager",
                           "PackageController",
                           "ZoneTrigger",
                           "CameraViewTrigger",
                           "SimpleScriptedEvents",
                           "CompositeObject",
                           "DamageSurface",
                           "PhotoChallenge",
                           "Collectible",
                           kRelayClass,
                           kCueClass};
    course.navMeshes = {PatrolLane(crc)};
    course.objectsBeforeHero = Managers(crc);
    course.objectsAfterHero = CourseObjects(crc);
    return course;
}

Bytes HeroMachineryPackage(NameCrcFn crc, ColourContextFn colour)
{
    return HeroCoursePackage(crc, colour, HeroMachineryCourse(crc));
}

GameObjRecord PatrolLoopGraph(NameCrcFn crc, const char* name, const std::vector<std::array<float, 3>>& at)
{
    const auto nodeCount = uint32_t(at.size());
    GameObjRecord graph = PlacedObject(crc(name), name, kNoNameHash, 0.0f, 0.0f, 0.0f);
    graph.type = kGameObjGraph;
    std::vector<GraphNodeRecord> nodes;
    std::vector<GraphLinkRecord> links;
    std::vector<ChunkWriter> blocks;
    for (uint32_t i = 0; i < nodeCount; ++i) {
        const std::string nodeName = std::string(name) + "Node" + std::to_string(i);
        GraphNodeRecord node;
        node.nameCrc = crc(nodeName.c_str());
        node.paramIndex = i;
        // The node's links: one, from its index on.
        node.storedWord = 1;
        node.linkIndex = i;
        node.position = {at[i][0], at[i][1], at[i][2]};
        nodes.push_back(node);
        links.push_back({i, (i + 1) % nodeCount});
        // Interaction chance, prop, start, interactions, custom resource,
        // loops, arrive and leave lists, interaction kind, look chance, a
        // spare word, own arrive and leave lists, snap.
        ArgsRecordWriter block(PatrolGraphHelper::kPatrolNodeArgsId);
        block.F32(0.0f).U32(kNoName).U32(i == 0 ? 1 : 0).U32(0).U32(kNoName).U32(0).U16(0).U16(0).U16(0).U16(0);
        block.U32(0).F32(0.0f).U32(0).U16(0).U16(0).U16(0).U16(0).U32(0);
        blocks.push_back(ParamBlockChunk(node.nameCrc, block.Build()));
    }
    graph.typeChunks = {GraphChunk(nodes, links, blocks)};
    return graph;
}

} // namespace samplehero
