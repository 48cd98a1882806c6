#include "SampleBossArenaRobot.h"

#include <bit>
#include <vector>

#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Trigger/RelayTrigger.h"
#include "Gamelogic/BaseNPC/Manager/RadIvaHunterControl.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBossData.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_LaserModule.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBoss_MegaLaserModule.h"
#include "Gamelogic/Sample/SampleBossArenaRobotLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroHudLayout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaExo.h"
#include "SampleBossArenaRobotFigure.h"
#include "SampleFightCourse.h"
#include "SampleHeroCameras.h"
#include "SampleHeroMachinery.h"
#include "SampleStatue.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace robot;
using PB = ProtoBossData;
using LaserModule = ProtoBoss_LaserModule;
using MegaLaserModule = ProtoBoss_MegaLaserModule;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kFloorColour = 0x4C5A48FFu; // 0xRRGGBBAA
constexpr const char* kArgsType = "ProtoBossArgs";
constexpr const char* kPartArgsType = "ProtoBossPartArgs";
constexpr const char* kBossClass = "ProtoBoss";
constexpr const char* kHealthManagerClass = "HealthManager";
constexpr const char* kTerrainClass = "RadIvaHunterControl";
constexpr const char* kZoneClass = "ZoneTrigger";
constexpr const char* kTerrainArgsType = "RadIvaHunterControlArgs";
constexpr const char* kRelayTriggerClass = "RelayTrigger";
constexpr const char* kRelayTriggerArgsType = "RelayTriggerArgs";
constexpr const char* kActionArgsType = "GLActionArgs";

// A record built a word at a time, its nested records and arrays after its
// fields, each linked from its field by {u16 offset from the field, u16
// count}.
class RecordWords {
public:
    RecordWords(size_t size) : mWords(size / sizeof(uint32_t), 0) {}

    void Set(size_t field, uint32_t value) { mWords[field / sizeof(uint32_t)] = value; }
    void SetF(size_t field, float value) { Set(field, std::bit_cast<uint32_t>(value)); }

    // Records of the size given, each its header and the fields given;
    // answers where the first starts, so that its own fields can be linked.
    size_t Records(size_t field, uint32_t typeCrc, uint32_t size,
                   const std::vector<std::vector<std::pair<size_t, uint32_t>>>& records)
    {
        const size_t at = mWords.size();
        for (const auto& fields : records) {
            const size_t start = mWords.size();
            mWords.resize(start + size / sizeof(uint32_t), 0);
            mWords[start] = size;
            mWords[start + 1] = typeCrc;
            mWords[start + 2] = kThirdWord;
            for (const auto& [offset, value] : fields)
                mWords[start + offset / sizeof(uint32_t)] = value;
        }
        Link(field, at, records.size());
        return at * sizeof(uint32_t);
    }

    // An action list: the elements, each naming its target and linking to
    // its record, then the records (the action's type and its one word).
    struct Action {
        uint32_t target;
        uint32_t type;
        uint32_t word = 0;
    };
    void Actions(size_t field, uint32_t actionArgsType, const std::vector<Action>& actions)
    {
        constexpr size_t kElementWords = 5;
        constexpr size_t kRecordWords = 4;
        constexpr size_t kLinkWord = 4;
        const size_t at = mWords.size();
        const size_t count = actions.size();
        for (size_t i = 0; i < count; ++i) {
            const size_t record = at + kElementWords * count + kRecordWords * i;
            const size_t link = at + kElementWords * i + kLinkWord;
            mWords.insert(mWords.end(), {uint32_t(kElementWords * sizeof(uint32_t)), actionArgsType, kThirdWord,
                                         actions[i].target, uint32_t((record - link) * sizeof(uint32_t))});
        }
        for (const Action& action : actions)
            mWords.insert(mWords.end(),
                          {uint32_t(kRecordWords * sizeof(uint32_t)), action.type, kThirdWord, action.word});
        Link(field, at, count);
    }

    void Values(size_t field, const std::vector<uint32_t>& values)
    {
        const size_t at = mWords.size();
        mWords.insert(mWords.end(), values.begin(), values.end());
        Link(field, at, values.size());
    }

    // The record after its header, whose first words it leaves to the writer.
    Bytes Build(uint32_t typeCrc) const
    {
        ArgsRecordWriter record(typeCrc);
        for (size_t i = ArgsRecordWriter::kHeaderSize / sizeof(uint32_t); i < mWords.size(); ++i)
            record.U32(mWords[i]);
        return record.Build();
    }

private:
    // The third word of every record's header.
    static constexpr uint32_t kThirdWord = 1;

    void Link(size_t field, size_t at, size_t count)
    {
        constexpr uint32_t kCountShift = 16;
        const size_t index = field / sizeof(uint32_t);
        mWords[index] = uint32_t((at - index) * sizeof(uint32_t)) | (uint32_t(count) << kCountShift);
    }

    std::vector<uint32_t> mWords;
};

// The neck's limits: it turns up to 60 degrees either way, at up to 90
// degrees a second, speeding up by up to 360 a second each second.
constexpr float kYawLimit = 60.0f, kYawSpeedLimit = 90.0f, kYawAccelerationLimit = 360.0f;
// Cool-downs of its weapons and the hero's distances they fire at.
constexpr float kLaserCooldown = 5.0f, kMegaLaserCooldown = 5.0f, kMissileCooldown = 8.0f;
constexpr float kNearest = 0.0f, kFarthest = 1000.0f;

// The robot's clips: one short pose change its cues all play, so that each
// ends as a clip does; a cue names the layer of the boss's tree it plays on.
constexpr const char* kTreeName = "RobotArenaBossTree";
constexpr const char* kPoseClip = "RobotArenaPose";
constexpr uint8_t kPoseSegment = 15;
constexpr const char* kIdleCue = "RobotArenaIdle";
constexpr const char* kAimCue = "RobotArenaAim";
constexpr const char* kAimReturnCue = "RobotArenaAimReturn";
constexpr const char* kCryCue = "RobotArenaCry";
constexpr const char* kTauntCue = "RobotArenaTaunt";
constexpr const char* kTransitionCue = "RobotArenaTransition";
constexpr const char* kLateIdleCue = "RobotArenaLateIdle";
constexpr const char* kCues[] = {kIdleCue, kAimCue, kAimReturnCue, kCryCue, kTauntCue, kTransitionCue, kLateIdleCue};

// The laser: one level, charging this long, firing this long, each frame
// the beam stays on the hero hurting him this much.
constexpr const char* kLaserSettingsType = "Destroyer01LaserSettingsArgs";
constexpr const char* kLaserLevelType = "Destroyer01LaserLevelArgs";
constexpr uint32_t kLaserSettingsSize = LaserModule::SettingsArgs::kHeroHitActions + sizeof(uint32_t);
constexpr float kLaserChargeTime = 1.5f, kLaserFiringTime = 2.0f;
constexpr uint32_t kLaserDamage = 2;
constexpr float kHeroAimHeight = 1.2f;
constexpr float kBossBarTop = 0.9f;

// The mega-laser: ten eyes, each with a pointer copied from the pointer
// template, and its own beam. One level: the pointers sweep round the hero
// for this long, close in while it charges, then the beam fires this long,
// hurting the hero once a shot. No dodge challenge: the level never
// targets an eye.
constexpr const char* kMegaSettingsType = "Destroyer01MegaLaserSettingsArgs";
constexpr const char* kMegaLevelType = "Destroyer01MegaLaserLevelArgs";
constexpr const char* kEyeArgsType = "Destroyer01MegaLaserEyeArgs";
constexpr const char* kMainBeamArgsType = "Destroyer01MegaLaserBeamArgs";
constexpr uint32_t kMainBeamSize = MegaLaserModule::SettingsArgs::kMainBeamAimBone + sizeof(uint32_t);
constexpr float kMegaLockTime = 2.0f, kMegaChargeTime = 1.5f, kMegaCloseInTime = 1.0f, kMegaFiringTime = 1.0f;
constexpr float kMegaSweepRadius = 3.0f;
constexpr uint32_t kMegaDamage = 10;
// The eyes' materials and their animations, named as the module asks
// though the eyes' flat models carry none.
constexpr const char* kEyeMaterials[] = {"RobotArenaEyeMaterial0", "RobotArenaEyeMaterial1", "RobotArenaEyeMaterial2",
                                         "RobotArenaEyeMaterial3"};
constexpr const char* kEyeMaterialAnims[] = {"RobotArenaEyeAnim0", "RobotArenaEyeAnim1", "RobotArenaEyeAnim2",
                                             "RobotArenaEyeAnim3", "RobotArenaEyeAnim4", "RobotArenaEyeAnim5"};

// The boss health bar's relays: shown full as the fight starts, a quarter
// lower after each of its first three phases, empty as the robot
// collapses. The boss's lists set them going with an action of this type
// (a relay answers any).
constexpr uint32_t kRelayCue = 1;
constexpr const char* kBarShowName = "RobotArenaBarShow";
constexpr const char* kBarPhase2Name = "RobotArenaBarPhase2";
constexpr const char* kBarPhase3Name = "RobotArenaBarPhase3";
constexpr const char* kBarPhase4Name = "RobotArenaBarPhase4";
constexpr const char* kBarPhase5Name = "RobotArenaBarPhase5";
constexpr float kBarAfterPhase1 = 0.75f, kBarAfterPhase2 = 0.5f, kBarAfterPhase3 = 0.25f, kBarAfterPhase4 = 0.0f;

using Action = RecordWords::Action;

Action RelayCue(NameCrcFn crc, const char* relay)
{
    return {crc(relay), kRelayCue};
}

// The mega-laser's settings, its eyes and its main beam inside them, and
// its level.
void MegaLaser(NameCrcFn crc, RecordWords& record)
{
    using A = PB::Args;
    using Mega = MegaLaserModule::SettingsArgs;
    const size_t mega = record.Records(A::kMegaLaserSettings, crc(kMegaSettingsType), Mega::kSize,
                                       std::vector<std::vector<std::pair<size_t, uint32_t>>>(1));
    const size_t materials[] = {Mega::kMaterial0, Mega::kMaterial1, Mega::kMaterial2, Mega::kMaterial3};
    for (size_t i = 0; i < std::size(materials); ++i)
        record.Set(mega + materials[i], crc(kEyeMaterials[i]));
    const size_t anims[] = {Mega::kAnim0, Mega::kAnim1, Mega::kAnim2, Mega::kAnim3, Mega::kAnim4, Mega::kAnim5};
    for (size_t i = 0; i < std::size(anims); ++i)
        record.Set(mega + anims[i], crc(kEyeMaterialAnims[i]));
    std::vector<std::vector<std::pair<size_t, uint32_t>>> eyes;
    for (const char* name : kEyeNames)
        eyes.push_back({{Mega::kEyeObject, crc(name)},
                        {Mega::kEyeDestroyedGeometry, crc(kEyeBrokenModel)},
                        {Mega::kEyeBeamTemplate, crc(kPointerBeamName)},
                        {Mega::kEyeBeamStartBone, crc(kBeamStartBoneName)},
                        {Mega::kEyeBeamEndBone, crc(kBeamEndBoneName)},
                        {Mega::kEyeOriginBone, kNoName}});
    record.Records(mega + Mega::kEyes, crc(kEyeArgsType), Mega::kEyeSize, eyes);
    record.Records(mega + Mega::kMainBeam, crc(kMainBeamArgsType), kMainBeamSize,
                   {{{Mega::kMainBeamObject, crc(kMegaBeamName)},
                     {Mega::kMainBeamStartBone, crc(kBeamStartBoneName)},
                     {Mega::kMainBeamEndBone, crc(kBeamEndBoneName)},
                     {Mega::kMainBeamAimBone, kNoName}}});
    using M = MegaLaserModule;
    record.Records(M::kBossArgLevels, crc(kMegaLevelType), M::kLevelSize,
                   {{{M::kLevelChargeTime, std::bit_cast<uint32_t>(kMegaChargeTime)},
                     {M::kLevelFiringTime, std::bit_cast<uint32_t>(kMegaFiringTime)},
                     {M::kLevelSweepRadius, std::bit_cast<uint32_t>(kMegaSweepRadius)},
                     {M::kLevelDamage, kMegaDamage},
                     {M::kLevelRumble, kNoName},
                     {M::kLevelAimSpeedCurve, kNoName},
                     {M::kLevelAimExtensionCurve, kNoName},
                     {M::kLevelLockTime, std::bit_cast<uint32_t>(kMegaLockTime)},
                     {M::kLevelCloseInTime, std::bit_cast<uint32_t>(kMegaCloseInTime)}}});
}

Bytes BossArgs(NameCrcFn crc)
{
    using A = PB::Args;
    using Laser = LaserModule::SettingsArgs;
    const uint32_t partType = crc(kPartArgsType);
    RecordWords record(A::kSize);
    const struct {
        size_t field;
        const char* cue;
    } anims[] = {{A::kIdleAnim, kIdleCue},        {A::kAimAnim, kAimCue},     {A::kAimReturnAnim, kAimReturnCue},
                 {A::kCryAnim, kCryCue},          {A::kTauntAnim, kTauntCue}, {A::kTransitionAnim, kTransitionCue},
                 {A::kLateIdleAnim, kLateIdleCue}};
    for (const auto& anim : anims)
        record.Set(anim.field, crc(anim.cue));
    record.Records(A::kLaserSettings, crc(kLaserSettingsType), kLaserSettingsSize,
                   {{{Laser::kBeamTemplate, crc(kLaserBeamName)},
                     {Laser::kBeamStartBone, crc(kBeamStartBoneName)},
                     {Laser::kBeamEndBone, crc(kBeamEndBoneName)}}});
    record.Records(LaserModule::kBossArgLevels, crc(kLaserLevelType), LaserModule::kLevelSize,
                   {{{LaserModule::kLevelChargeTime, std::bit_cast<uint32_t>(kLaserChargeTime)},
                     {LaserModule::kLevelFiringTime, std::bit_cast<uint32_t>(kLaserFiringTime)},
                     {LaserModule::kLevelDamage, kLaserDamage},
                     {LaserModule::kLevelAimSpeedCurve, kNoName},
                     {LaserModule::kLevelLengthCurve, kNoName}}});
    MegaLaser(crc, record);
    const uint32_t actionType = crc(kActionArgsType);
    record.Actions(A::kFightStartActions, actionType, {RelayCue(crc, kBarShowName)});
    record.Actions(A::kPhase2Actions, actionType, {RelayCue(crc, kBarPhase2Name)});
    record.Actions(A::kPhase3Actions, actionType, {RelayCue(crc, kBarPhase3Name)});
    // Its fourth phase arms the turbines as it starts.
    record.Actions(A::kPhase4Actions, actionType,
                   {RelayCue(crc, kBarPhase4Name), {crc(kBossName), PB::kActArmTurbines}});
    record.Actions(A::kPhase5Actions, actionType, {RelayCue(crc, kBarPhase5Name)});
    // Zero validity words: the parts are built, the weapons' settings read.
    for (const size_t field : {A::kFightObject, A::kIntroCutscene, A::kPodGiver})
        record.Set(field, kNoName);
    record.Records(A::kHeadLimits, partType, PB::HeadLimitArgs::kSize,
                   {{{PB::HeadLimitArgs::kYawLimit, std::bit_cast<uint32_t>(kYawLimit)},
                     {PB::HeadLimitArgs::kYawSpeedLimit, std::bit_cast<uint32_t>(kYawSpeedLimit)},
                     {PB::HeadLimitArgs::kYawAccelerationLimit, std::bit_cast<uint32_t>(kYawAccelerationLimit)}}});
    record.Records(A::kPhaseSettings, partType, PB::PhaseSettingsArgs::kSize,
                   {{{PB::PhaseSettingsArgs::kLaserCooldown, std::bit_cast<uint32_t>(kLaserCooldown)},
                     {PB::PhaseSettingsArgs::kMegaLaserCooldown, std::bit_cast<uint32_t>(kMegaLaserCooldown)},
                     {PB::PhaseSettingsArgs::kMissileCooldown, std::bit_cast<uint32_t>(kMissileCooldown)},
                     {PB::PhaseSettingsArgs::kLaserMinDistance, std::bit_cast<uint32_t>(kNearest)},
                     {PB::PhaseSettingsArgs::kLaserMaxDistance, std::bit_cast<uint32_t>(kFarthest)},
                     {PB::PhaseSettingsArgs::kMegaLaserMinDistance, std::bit_cast<uint32_t>(kNearest)},
                     {PB::PhaseSettingsArgs::kMegaLaserMaxDistance, std::bit_cast<uint32_t>(kFarthest)}}});
    std::vector<std::vector<std::pair<size_t, uint32_t>>> weakspots;
    for (const char* name : kWeakspotNames)
        weakspots.push_back({{PB::WeakspotArgs::kObject, crc(name)},
                             {PB::WeakspotArgs::kAttached, kNoName},
                             {PB::WeakspotArgs::kMaterial, kNoName},
                             {PB::WeakspotArgs::kOpenMatAnim, kNoName},
                             {PB::WeakspotArgs::kFollowUpMatAnim, kNoName},
                             {PB::WeakspotArgs::kCloseMatAnim, kNoName},
                             {PB::WeakspotArgs::kBrokenGeometry, kNoName},
                             {PB::WeakspotArgs::kAppearAnim, kNoName},
                             {PB::WeakspotArgs::kOpenAnim, kNoName},
                             {PB::WeakspotArgs::kCloseAnim, kNoName}});
    record.Records(A::kWeakspots, partType, PB::WeakspotArgs::kSize, weakspots);
    std::vector<uint32_t> turbines;
    for (const char* name : kTurbineNames)
        turbines.push_back(crc(name));
    record.Values(A::kTurbines, turbines);
    return record.Build(crc(kArgsType));
}

// The robot's body: a box with the mass its logic starts from, touching
// nothing (its legs hold it up), about the object's origin.
constexpr float kStartMass = 1.0f;
constexpr float kBodyHalf[3] = {5.0f, 3.0f, 8.0f};
constexpr uint32_t kPhysicRotationalInertia = 0x2;
constexpr uint32_t kTouchesNothing = 0;

GameObjPhysic BossBody(NameCrcFn crc)
{
    ColVolume volume;
    volume.kind = kShapeBox;
    volume.values = {kBodyHalf[0], kBodyHalf[1], kBodyHalf[2]};
    volume.collisionMask = kTouchesNothing;
    volume.hasMass = true;
    volume.mass = kStartMass;
    GameObjPhysic physic;
    physic.flags = kPhysicRotationalInertia;
    physic.hasCollision = true;
    physic.collisionVersion = kCollisionDataVersion;
    physic.collisionEntries = {{crc(kBossName), 0}};
    physic.collisionData = ColVolumeData({volume});
    return physic;
}

// A 3D object of a model, facing +z, on a skeleton (none: the model's own
// frame), hung from a bone of the robot when one is named.
GameObjRecord Figure(NameCrcFn crc, const char* name, const char* model, uint32_t skeleton,
                     const std::array<float, 3>& at, uint32_t parentBone, uint32_t tree = kNoName)
{
    const uint32_t parent = parentBone == kNoName ? kNoNameHash : crc(kBossName);
    GameObjRecord figure = PlacedObject(crc(name), name, parent, at[0], at[1], at[2]);
    figure.parentBoneCrc = parentBone == kNoName ? kNoNameHash : parentBone;
    figure.type = kGameObj3d;
    Obj3dRecord record;
    record.hierarchyCrc = skeleton;
    record.geometryCrc = crc(model);
    if (tree != kNoName)
        record.animTreeCrc = tree;
    figure.typeRecord = Obj3dTypeRecord(record);
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(model));
    figure.references = references;
    return figure;
}

// The weak spots sit on the body's top and sides; the turbines on their
// bones; the eyes in two rows across the body's front, the first group
// over the second.
constexpr std::array<float, 3> kWeakspotPlaces[kWeakspotCount] = {
    {0.0f, 3.5f, 4.0f}, {0.0f, 3.5f, -4.0f}, {-5.5f, 0.0f, 0.0f}, {5.5f, 0.0f, 0.0f}};
constexpr std::array<float, 3> kOnBone = {0.0f, 0.0f, 0.0f};
// An object's frame: rows right, up, at, position.
constexpr size_t kMatrixRightX = 0;
constexpr size_t kMatrixAtZ = 10;
constexpr float kEyeSpacing = 2.0f;
constexpr float kEyeRowHeights[kEyeGroupCount] = {1.5f, -1.5f};
constexpr float kEyeFront = 8.6f;
constexpr std::array<float, 3> kAtOrigin = {0.0f, 0.0f, 0.0f};

std::array<float, 3> EyePlace(uint32_t eye)
{
    const uint32_t column = eye % kEyeGroupSize;
    const float x = kEyeSpacing * (float(column) - float(kEyeGroupSize - 1) / 2.0f);
    return {x, kEyeRowHeights[eye / kEyeGroupSize], kEyeFront};
}

// A turbine answers the level's firing by telling the robot, as its sender,
// that it is broken.
GameObjRecord Turbine(NameCrcFn crc, uint32_t index)
{
    GameObjRecord turbine =
        Figure(crc, kTurbineNames[index], kTurbineModel, kNoNameHash, kOnBone, PB::skaTurbineParentBones[index]);
    RecordWords args(RelayTrigger::kStartsDisabledOffset + sizeof(uint32_t));
    args.Actions(RelayTrigger::kListOffset, crc(kActionArgsType), {{crc(kBossName), PB::kActTurbineHit}});
    turbine.logic = GameObjLogic{crc(kRelayTriggerClass)};
    turbine.logic->paramBlock = ParamBlockChunk(turbine.nameCrc, args.Build(crc(kRelayTriggerArgsType)));
    return turbine;
}

std::vector<GameObjRecord> RobotObjects(NameCrcFn crc)
{
    GameObjRecord boss = Figure(crc, kBossName, kBossModel, crc(kRobotSkeleton), kBossStart, kNoName, crc(kTreeName));
    // It faces the hero's way in.
    boss.matrix[kMatrixRightX] = -1.0f;
    boss.matrix[kMatrixAtZ] = -1.0f;
    boss.logic = GameObjLogic{crc(kBossClass)};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, BossArgs(crc));
    boss.physic = BossBody(crc);
    std::vector<GameObjRecord> objects = {boss};
    for (uint32_t i = 0; i < kWeakspotCount; ++i)
        objects.push_back(
            Figure(crc, kWeakspotNames[i], kWeakspotModel, kNoNameHash, kWeakspotPlaces[i], PB::kBodyBoneName));
    for (uint32_t i = 0; i < kTurbineCount; ++i)
        objects.push_back(Turbine(crc, i));
    for (uint32_t i = 0; i < kEyeCount; ++i)
        objects.push_back(Figure(crc, kEyeNames[i], kEyeModel, kNoNameHash, EyePlace(i), PB::kBodyBoneName));
    for (const char* beam : {kLaserBeamName, kPointerBeamName, kMegaBeamName})
        objects.push_back(Figure(crc, beam, kBeamModel, crc(kBeamSkeleton), kAtOrigin, kNoName));
    return objects;
}

GameObjRecord HealthManager(NameCrcFn crc)
{
    GameObjRecord manager = PlacedObject(crc(kHealthManagerName), kHealthManagerName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    manager.logic = GameObjLogic{crc(kHealthManagerClass)};
    manager.logic->paramBlock = ParamBlockChunk(manager.nameCrc, HealthManagerArgs(crc));
    return manager;
}

// The floor's height map: one map of samples, all 0 (the floor's height).
HeightMapBlob FloorHeights(NameCrcFn crc)
{
    constexpr uint32_t kSingleMap = 1;
    // Sample value 255 stands this high above the floor; no sample uses it.
    constexpr float kHeightRange = 10.0f;
    const float origin = -kArenaHalfSize;
    const float extent = 2.0f * kArenaHalfSize;
    const uint32_t cells = uint32_t(extent / kHeightMapCell);
    HeightMapBlob map;
    map.nameCrc = crc(kHeightMapName);
    map.columns = cells;
    // Origin x, base height, origin z, extent x, height range, extent z,
    // columns, rows, single, reserved, tile width and height, padding.
    map.header = {std::bit_cast<uint32_t>(origin),
                  std::bit_cast<uint32_t>(kFloorY),
                  std::bit_cast<uint32_t>(origin),
                  std::bit_cast<uint32_t>(extent),
                  std::bit_cast<uint32_t>(kHeightRange),
                  std::bit_cast<uint32_t>(extent),
                  cells,
                  cells,
                  kSingleMap,
                  0,
                  cells,
                  cells,
                  0};
    map.samples.assign(size_t(cells) * cells, 0);
    return map;
}

// Publishes the height map as it starts; the map is among its resources, so
// the package loads the map's samples before the object starts.
GameObjRecord TerrainControl(NameCrcFn crc)
{
    GameObjRecord control = PlacedObject(crc(kTerrainControlName), kTerrainControlName, kNoNameHash, 0.0f, 0.0f, 0.0f);
    RecordWords args(RadIvaHunterControl::kArgHeightMap + sizeof(uint32_t));
    args.Set(RadIvaHunterControl::kArgHeightMap, crc(kHeightMapName));
    control.logic = GameObjLogic{crc(kTerrainClass)};
    control.logic->paramBlock = ParamBlockChunk(control.nameCrc, args.Build(crc(kTerrainArgsType)));
    ChunkWriter references(kChunkRefArray);
    references.U32(CM_RESOURCE_HEIGHT_MAP).U32(crc(kHeightMapName));
    control.references = references;
    return control;
}

// The level's side of the fight: the robot woken once the package is set
// up, the bar's relays, and the strips across the hero's way in where the
// level's scenes of him breaking a weak spot, and at last the robot, would
// be.
std::vector<GameObjRecord> FightObjects(NameCrcFn crc)
{
    using Bar = HUDHealthBarDestroyer;
    const auto bar = [crc](const char* name, float value) {
        return RelayObject(crc, name, SampleRelay::kCueAction, hud::kBossBarName, Bar::kMsgHealthValue,
                           {std::bit_cast<uint32_t>(value)}, {});
    };
    std::vector<GameObjRecord> objects = {
        RelayObject(crc, kStarterName, SampleRelay::kCueStart, kBossName, PB::kMsgActivate, {}, {}),
        RelayObject(crc, kBarShowName, SampleRelay::kCueAction, hud::kBossBarName, Bar::kMsgAppear, {}, {}),
        bar(kBarPhase2Name, kBarAfterPhase1),
        bar(kBarPhase3Name, kBarAfterPhase2),
        bar(kBarPhase4Name, kBarAfterPhase3),
        bar(kBarPhase5Name, kBarAfterPhase4)};
    for (uint32_t i = 0; i < kWeakspotCount; ++i)
        objects.push_back(ZoneTrigger(crc, kWeakspotZoneNames[i], kWeakspotZones[i], kBossName, PB::kActDestroy,
                                      crc(kWeakspotNames[i])));
    // Each group of eyes broken at once, as the boss's eye-destroying
    // message does from the group's first eye.
    for (uint32_t i = 0; i < kEyeGroupCount; ++i) {
        objects.push_back(RelayObject(crc, kEyeRelayNames[i], SampleRelay::kCueAction, kBossName,
                                      MegaLaserModule::kMsgDestroyEye, {i * kEyeGroupSize}, {}));
        objects.push_back(ZoneTrigger(crc, kEyeZoneNames[i], kEyeZones[i], kEyeRelayNames[i], 0));
    }
    for (uint32_t i = 0; i < kTurbineCount; ++i)
        objects.push_back(
            ZoneTrigger(crc, kTurbineZoneNames[i], kTurbineZones[i], kTurbineNames[i], RelayTrigger::kActionFire));
    // The boss's own name ends the fight with its explosion.
    objects.push_back(ZoneTrigger(crc, kExplosionZoneName, kExplosionZone, kBossName, PB::kActDestroy, crc(kBossName)));
    return objects;
}

std::vector<Piece> ArenaPieces()
{
    const float h = kArenaHalfSize;
    return {{"RobotArenaFloor", kFloorColour, {Top(-h, h, -h, h, kFloorY)}}};
}

} // namespace

Bytes BossArenaRobotPackage(NameCrcFn crc, ColourContextFn colour)
{
    HeroCourse course;
    course.description = "Sample ROM: the walking robot's arena";
    course.pieces = ArenaPieces();
    course.spawn = kHeroStart;
    course.hud = true;
    course.gameHud = true;
    // The robot towers over the hero's camera: its bar runs along the upper
    // screen's bottom edge instead of across its body.
    course.bossBarTop = kBossBarTop;
    // His chest carries the bone the laser aims at.
    course.heroBones.push_back({LaserModule::kHeroAimBoneName, samplestatue::kRootBone, {0.0f, kHeroAimHeight, 0.0f}});
    AddFightKit(crc, course);
    const uint32_t poseClip = CLIP_COUNT + uint32_t(course.clips.size());
    course.clips.push_back(
        {kPoseClip, {{samplestatue::kCrownBone, samplestatue::AXIS_X, {0.0f, 0.0f, 0.0f}}}, kPoseSegment});
    for (const char* cue : kCues)
        course.cues.push_back({crc(cue), poseClip});
    course.trees.push_back(
        LayerTree(crc, kTreeName, {PB::kCueBody, PB::kCueAim, PB::kCueTransition, PB::kCueStruggle}));
    course.suits.push_back({crc(kBossModel), kBodyColour, kBodyColour, SHAPE_OWN, {}, RobotModel});
    course.suits.push_back({crc(kWeakspotModel), kWeakspotColour, kWeakspotColour, SHAPE_BOX, kWeakspotSize});
    course.suits.push_back({crc(kTurbineModel), kTurbineColour, kTurbineColour, SHAPE_BOX, kTurbineSize});
    course.suits.push_back({crc(kEyeModel), kEyeColour, kEyeColour, SHAPE_BOX, kEyeSize});
    course.suits.push_back({crc(kEyeBrokenModel), kEyeBrokenColour, kEyeBrokenColour, SHAPE_BOX, kEyeSize});
    course.suits.push_back({crc(kBeamModel), kBodyColour, kBodyColour, SHAPE_OWN, {}, BeamModel});
    course.libraries.push_back(RobotHierarchyLibrary(crc));
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    course.objectsBeforeHero.push_back(HealthManager(crc));
    course.objectsBeforeHero.push_back(TerrainControl(crc));
    course.heightMaps = {FloorHeights(crc)};
    for (const GameObjRecord& object : RobotObjects(crc))
        course.objectsBeforeHero.push_back(object);
    for (const GameObjRecord& object : FightObjects(crc))
        course.objectsAfterHero.push_back(object);
    for (const char* logicClass :
         {kBossClass, kHealthManagerClass, kTerrainClass, machinery::kRelayClass, kZoneClass, kRelayTriggerClass})
        course.logicClasses.push_back(logicClass);
    course.playerContext = course4::kOutdoorContext;
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
