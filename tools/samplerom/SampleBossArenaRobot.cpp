#include "SampleBossArenaRobot.h"

#include <bit>
#include <vector>

#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseNPC/Manager/RadIvaHunterControl.h"
#include "Gamelogic/BaseNPC/NPC/Boss/ProtoBoss/ProtoBossData.h"
#include "Gamelogic/Sample/SampleBossArenaRobotLayout.h"
#include "Gamelogic/Sample/SampleHeroCourse4Layout.h"
#include "Gamelogic/Sample/SampleHeroMachineryLayout.h"
#include "Gamelogic/Sample/SampleRelay.h"
#include "SampleBossArenaRobotFigure.h"
#include "SampleFightCourse.h"
#include "SampleHeroCameras.h"
#include "SampleHeroMachinery.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace samplehero {

namespace {

using namespace romwriter;
using namespace robot;
using PB = ProtoBossData;

constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kFloorColour = 0x4C5A48FFu; // 0xRRGGBBAA
constexpr const char* kArgsType = "ProtoBossArgs";
constexpr const char* kPartArgsType = "ProtoBossPartArgs";
constexpr const char* kBossClass = "ProtoBoss";
constexpr const char* kHealthManagerClass = "HealthManager";
constexpr const char* kTerrainClass = "RadIvaHunterControl";
constexpr const char* kTerrainArgsType = "RadIvaHunterControlArgs";

// A record built a word at a time, its nested records and arrays after its
// fields, each linked from its field by {u16 offset from the field, u16
// count}.
class RecordWords {
public:
    RecordWords(size_t size) : mWords(size / sizeof(uint32_t), 0) {}

    void Set(size_t field, uint32_t value) { mWords[field / sizeof(uint32_t)] = value; }
    void SetF(size_t field, float value) { Set(field, std::bit_cast<uint32_t>(value)); }

    // Records of the size given, each its header and the fields given.
    void Records(size_t field, uint32_t typeCrc, uint32_t size,
                 const std::vector<std::vector<std::pair<size_t, uint32_t>>>& records)
    {
        const size_t at = mWords.size();
        for (const auto& fields : records) {
            const size_t start = mWords.size();
            mWords.resize(start + size / sizeof(uint32_t), 0);
            mWords[start] = size;
            mWords[start + 1] = typeCrc;
            mWords[start + 2] = 1;
            for (const auto& [offset, value] : fields)
                mWords[start + offset / sizeof(uint32_t)] = value;
        }
        Link(field, at, records.size());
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

Bytes BossArgs(NameCrcFn crc)
{
    using A = PB::Args;
    const uint32_t partType = crc(kPartArgsType);
    RecordWords record(A::kSize);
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
                     const std::array<float, 3>& at, uint32_t parentBone)
{
    const uint32_t parent = parentBone == kNoName ? kNoNameHash : crc(kBossName);
    GameObjRecord figure = PlacedObject(crc(name), name, parent, at[0], at[1], at[2]);
    figure.parentBoneCrc = parentBone == kNoName ? kNoNameHash : parentBone;
    figure.type = kGameObj3d;
    Obj3dRecord record;
    record.hierarchyCrc = skeleton;
    record.geometryCrc = crc(model);
    figure.typeRecord = Obj3dTypeRecord(record);
    ChunkWriter references(kChunkRefArray);
    references.U32(kResourceTypeGeometry).U32(crc(model));
    figure.references = references;
    return figure;
}

// The weak spots sit on the body's top and sides; the turbines on their bones.
constexpr std::array<float, 3> kWeakspotPlaces[kWeakspotCount] = {
    {0.0f, 3.5f, 4.0f}, {0.0f, 3.5f, -4.0f}, {-5.5f, 0.0f, 0.0f}, {5.5f, 0.0f, 0.0f}};
constexpr std::array<float, 3> kOnBone = {0.0f, 0.0f, 0.0f};

std::vector<GameObjRecord> RobotObjects(NameCrcFn crc)
{
    GameObjRecord boss = Figure(crc, kBossName, kBossModel, crc(kRobotSkeleton), kBossStart, kNoName);
    boss.logic = GameObjLogic{crc(kBossClass)};
    boss.logic->paramBlock = ParamBlockChunk(boss.nameCrc, BossArgs(crc));
    boss.physic = BossBody(crc);
    std::vector<GameObjRecord> objects = {boss};
    for (uint32_t i = 0; i < kWeakspotCount; ++i)
        objects.push_back(
            Figure(crc, kWeakspotNames[i], kWeakspotModel, kNoNameHash, kWeakspotPlaces[i], PB::kBodyBoneName));
    for (uint32_t i = 0; i < kTurbineCount; ++i)
        objects.push_back(
            Figure(crc, kTurbineNames[i], kTurbineModel, kNoNameHash, kOnBone, PB::skaTurbineParentBones[i]));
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

// Wakes the robot once the package is set up.
GameObjRecord Starter(NameCrcFn crc)
{
    return RelayObject(crc, kStarterName, SampleRelay::kCueStart, kBossName, PB::kMsgActivate, {}, {});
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
    AddFightKit(crc, course);
    course.suits.push_back({crc(kBossModel), kBodyColour, kBodyColour, SHAPE_OWN, {}, RobotModel});
    course.suits.push_back({crc(kWeakspotModel), kWeakspotColour, kWeakspotColour, SHAPE_BOX, kWeakspotSize});
    course.suits.push_back({crc(kTurbineModel), kTurbineColour, kTurbineColour, SHAPE_BOX, kTurbineSize});
    course.libraries.push_back(RobotHierarchyLibrary(crc));
    for (const GameObjRecord& camera : TraversalCameras(crc))
        course.objectsBeforeHero.push_back(camera);
    course.objectsBeforeHero.push_back(HealthManager(crc));
    course.objectsBeforeHero.push_back(TerrainControl(crc));
    course.heightMaps = {FloorHeights(crc)};
    for (const GameObjRecord& object : RobotObjects(crc))
        course.objectsBeforeHero.push_back(object);
    course.objectsAfterHero.push_back(Starter(crc));
    for (const char* logicClass : {kBossClass, kHealthManagerClass, kTerrainClass, machinery::kRelayClass})
        course.logicClasses.push_back(logicClass);
    course.playerContext = course4::kOutdoorContext;
    return HeroCoursePackage(crc, colour, course);
}

} // namespace samplehero
