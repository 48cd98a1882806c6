/*
 * Turns requests for enemies into copies of template objects. A message or action reaches
 * AddEnemies, which chooses spawn points and puts one filled entry per enemy into a ring queue;
 * the state steps then post a message to the spawner itself, and its handler lets SpawnEnemy take
 * one entry out. Init resolves the points and templates, and PostInit registers the visibility
 * spheres that the choice of points relies on, so Init has to run first. The list of spawned
 * enemies limits further spawning, carries the share of enemies aimed at the designated target,
 * and shrinks as loss messages come in.
 */
#include "Gamelogic/BaseEnemies/Spawner/EnemiesSpawner.h"

#include <cmath>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"
#include "Gamelogic/BaseGameplay/Trigger/ClippableSphereStandIn.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Default for name fields that the level data leaves out; FirstBlockNamed takes it as no block.
constexpr uint32_t kNoName = 0xFFFFFFFFu;

// Entries of the template and spawn-point lists.
constexpr uint32_t kTemplateName = 12;
constexpr uint32_t kTemplateWeight = 16;
// These are byte offsets from the start of the entry's own record, not from the spawner's
// arguments.
constexpr uint32_t kPointName = 12;
constexpr uint32_t kPointLinked = 16;
constexpr uint32_t kPointFlag = 20;
constexpr uint32_t kPointParams = 24;
// Action parameters follow the header.
constexpr uint32_t kActionParam = 12;

// Level data and actions give percentages, while the code works with fractions: 25 becomes 0.25.
constexpr float kfPercentScale = 0.01f;
// Compared with fractions, so a change below a tenth of a percentage point does not deal the
// targets out again.
constexpr float kfPercentageEpsilon = 0.001f;
constexpr float kfSphereRadius = 0.1f;
// Points further from the camera than this (squared) are out of sight.
constexpr float kfSightDistanceSq = 3600.0f;
// The sight ray aims this far above the point.
constexpr float kfSightRaise = 0.8f;
// Enemies of one request stand side by side over this width.
constexpr float kfSpreadHalf = 0.5f;
// The screen whose camera sees the points.
constexpr uint32_t kMainScreen = 0;
constexpr unsigned int kActivateOff = 0;

// The callers use the result as a fraction of one: they compare it with running sums of weights or
// subtract a half to centre it.
float Unit()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
}

uint32_t Draw()
{
    return MathUtil::smRandGen.Rand();
}

// Gives null when the name is unset, the resource is not found or it has no block. Spawn points
// and queued entries keep the returned pointer, so the block's data has to outlive them.
const BaseArgs* FirstBlockNamed(uint32_t name)
{
    if (name == kNoName || gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    const GLParamBlock* block = resource != kNoResourceHandle ? gpAPIResource->GetParamBlock(resource, 0) : nullptr;
    return block != nullptr ? block->GetData() : nullptr;
}

// Gives a typed view into a record at a byte offset, or null when the record is too short for a T.
// For array types this checks the array's own header, not its elements.
template <class T>
const T* FieldAt(const BaseArgs& record, uint32_t offset)
{
    if (!record.Covers(offset, sizeof(T)))
        return nullptr;
    return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&record) + offset);
}

// Reads an object's world position and, when rows is given, its right, up and at axes in that
// order. The unit axes and zero position set beforehand stand for whatever GetPos does not write.
BXVector3 PositionOf(GameObjHandle object, BXVector3* rows)
{
    BUVector3 axes[3] = {BUVector3(1.0f, 0.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f), BUVector3(0.0f, 0.0f, 1.0f)};
    BUVector3 position(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::GetPos(object, nullptr, &axes[0], &axes[1], &axes[2], &position);
    if (rows != nullptr)
        for (uint32_t i = 0; i < 3; ++i)
            rows[i] = axes[i];
    return position;
}

} // namespace

BaseObject* GLInstanciateEnemiesSpawner(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<EnemiesSpawner>(args, first, second);
}

// The spawn state needs just a step function, while the continuous state also has an enter
// function that resets its counters. Neither state has a parent.
EnemiesSpawner::EnemiesSpawner(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_SPAWN, static_cast<StepFn>(&EnemiesSpawner::UpdateSpawn), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_CONTINUOUS, static_cast<StepFn>(&EnemiesSpawner::UpdateRadivaActive),
               static_cast<TransitionFn>(&EnemiesSpawner::EnterRadivaActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->SetGroupId(kSelf, nullptr, kObjectGroup);
}

// A point still holding kNoSphere was never registered by PostInit, because its object was not
// found or PostInit did not run, so there is nothing to give back.
EnemiesSpawner::~EnemiesSpawner()
{
    for (const SpawnPoint& point : maSpawnPoints)
        if (point.muiSphere != kNoSphere)
            ClippableSphereStandIn::Unregister(point.muiSphere);
}

void EnemiesSpawner::Init()
{
    // Taken before the arguments are tested, so the handle is set even for a spawner without level
    // data.
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    const BaseArgs* args = GetArgs();
    if (args == nullptr)
        return;
    mhDesignatedTarget = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, args->ReadField<uint32_t>(kArgTarget, kNoName));
    // The hero as designated target is stored as no target at all, so the sharing out in
    // SpawnEnemy and RefreshEnemiesTarget is skipped for him.
    if (mhDesignatedTarget == PlayerData::smPlayerInfo.mhHero)
        mhDesignatedTarget = kNoGameObjHandle;
    mfPercentage = args->ReadField<float>(kArgPercentage, 0.0f) * kfPercentScale;

    const auto* points = FieldAt<GLArgBlockArray<BaseArgs>>(*args, kArgSpawnPoints);
    const unsigned pointCount = points != nullptr ? points->GetCount(*args) : 0;
    // Entries beyond the list's capacity are left out. A point whose object is not found still
    // takes a place, but it gets no sphere and FindIndexListToUse passes over it.
    for (unsigned i = 0; i < pointCount && !maSpawnPoints.IsFull(); ++i) {
        const BaseArgs& entry = *points->Get(i);
        SpawnPoint& point = *maSpawnPoints.PushBack(SpawnPoint());
        point.mhPoint =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, entry.ReadField<uint32_t>(kPointName, kNoName));
        if (const auto* linked = FieldAt<GLArgArray<uint32_t>>(entry, kPointLinked)) {
            const unsigned linkedCount = linked->GetCount(entry);
            for (unsigned j = 0; j < linkedCount && !point.mLinked.IsFull(); ++j)
                point.mLinked.PushBack(
                    GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, linked->Get(entry, j, kNoName)));
        }
        point.mbFlag = entry.ReadField<uint32_t>(kPointFlag, 0) != 0 ? 1 : 0;
        // The points share the weight evenly: with four points in the data each gets 0.25, so a
        // weighted draw picks them equally often.
        point.mfWeight = 1.0f / static_cast<float>(pointCount);
        point.mpParams = FirstBlockNamed(entry.ReadField<uint32_t>(kPointParams, kNoName));
    }

    const auto* templates = FieldAt<GLArgBlockArray<BaseArgs>>(*args, kArgTemplates);
    const unsigned templateCount = templates != nullptr ? templates->GetCount(*args) : 0;
    float sum = 0.0f;
    for (unsigned i = 0; i < templateCount && !maTemplates.IsFull(); ++i) {
        const BaseArgs& entry = *templates->Get(i);
        Template& added = *maTemplates.PushBack(Template());
        added.mhObject =
            GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, entry.ReadField<uint32_t>(kTemplateName, kNoName));
        added.mfWeight = entry.ReadField<float>(kTemplateWeight, 0.0f);
        sum += added.mfWeight;
        // The message goes to the template itself, before any copy of it is made.
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(added.mhObject, nullptr, kMsgNoModelVariation, nullptr);
    }
    // Scales the weights to a sum of one, as PickTemplate compares their running sum with a
    // fraction: 1 and 3 become 0.25 and 0.75. A zero sum is left alone to avoid dividing by zero.
    if (sum != 0.0f)
        for (Template& entry : maTemplates)
            entry.mfWeight /= sum;
}

// Registers a sphere at the position each found point has now, then switches the spawner off. It
// stays off until a spawn or start request activates it again.
void EnemiesSpawner::PostInit()
{
    for (SpawnPoint& point : maSpawnPoints)
        if (point.mhPoint != kNoGameObjHandle)
            point.muiSphere = ClippableSphereStandIn::Register(PositionOf(point.mhPoint, nullptr), kfSphereRadius);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

// Leaves the state and switches the object off together. The queue and the list of spawned enemies
// are not touched, so later loss messages still find their entries.
void EnemiesSpawner::Deactivate()
{
    SetNextState(kNoState, 0);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

// --- Queue -------------------------------------------------------------------------

void EnemiesSpawner::Enqueue(const WantedSpawnData& entry)
{
    // Callers test mbQueueFull before each entry; a write into a full ring would overwrite the
    // oldest waiting entry.
    BU_ASSERT(mbQueueFull == 0 && muiQueueWrite < kQueueSize, "an entry joins a queue with room");
    maQueue[muiQueueWrite] = entry;
    muiQueueWrite = (muiQueueWrite + 1) % kQueueSize;
    // Equal indices can mean full or empty, so two flags tell them apart. With read at 0 and write
    // going from 31 to 0, the indices meet after a write, and the queue is full.
    mbQueueFull = muiQueueWrite == muiQueueRead ? 1 : 0;
    mbQueueEmpty = 0;
}

// Copies the entry out before the read index moves on, because the slot may be filled again from
// then on. When the indices meet after a read, the queue is empty.
EnemiesSpawner::WantedSpawnData EnemiesSpawner::Dequeue()
{
    BU_ASSERT(mbQueueEmpty == 0 && muiQueueRead < kQueueSize, "an entry leaves a queue that holds one");
    const WantedSpawnData entry = maQueue[muiQueueRead];
    muiQueueRead = (muiQueueRead + 1) % kQueueSize;
    mbQueueFull = 0;
    mbQueueEmpty = muiQueueRead == muiQueueWrite ? 1 : 0;
    return entry;
}

uint32_t EnemiesSpawner::GetQueuedCount() const
{
    // Has to come first, since a full ring has equal indices and the formula below would give 0.
    // That formula handles the wrap: read 30 and write 2 give (2 + 32 - 30) % 32 = 4.
    if (mbQueueFull != 0)
        return kQueueSize;
    return (muiQueueWrite + kQueueSize - muiQueueRead) % kQueueSize;
}

// --- Choosing points ------------------------------------------------------------------

GameObjHandle EnemiesSpawner::PickTemplate()
{
    // A lone template is taken whatever its weight, even zero, and uses up no random draw.
    if (maTemplates.GetCount() == 1)
        return maTemplates[0].mhObject;
    const float drawn = Unit();
    float running = 0.0f;
    // Walks the running sum of weights until it reaches the draw. With weights 0.25 and 0.75 and a
    // draw of 0.6, the sums are 0.25 and 1.0, so the second template is taken.
    for (const Template& entry : maTemplates) {
        running += entry.mfWeight;
        if (running >= drawn)
            return entry.mhObject;
    }
    // Reached when there are no templates or the sum stays below the draw. SpawnEnemy drops an
    // entry whose copy fails.
    return kNoGameObjHandle;
}

// Swaps from the end down, pairing the last open place with a random one at or before it. Lists of
// zero or one element pass through unchanged, and the modulus is never zero.
void EnemiesSpawner::Shuffle(StaticArray<GameObjHandle, kMaxLinkedPoints>& list)
{
    for (uint32_t i = list.GetCount(); i > 1; --i)
        std::swap(list[i - 1], list[Draw() % i]);
}

// The same shuffle over point indices, which leaves maSpawnPoints itself in its order.
void EnemiesSpawner::ShuffleIndices(StaticArray<uint32_t, kMaxSpawnPoints>& list)
{
    for (uint32_t i = list.GetCount(); i > 1; --i)
        std::swap(list[i - 1], list[Draw() % i]);
}

// Fills one queue entry from a point; index is the enemy's place among the count enemies of the
// request. The count must not be zero, which the callers' loops ensure by calling this just for an
// index below it.
void EnemiesSpawner::FillEntry(WantedSpawnData& entry, SpawnPoint& point, uint32_t index, uint32_t count)
{
    entry.mhTemplate = PickTemplate();
    const BXVector3 position = PositionOf(point.mhPoint, entry.mavRows);
    entry.mvPosition = position;
    // Spreads the request along the world X axis: for four enemies the offsets are -0.5, -0.25, 0
    // and 0.25. Z gets a random offset centred on the point, so the row is not straight.
    entry.mvPosition.x += static_cast<float>(index) / static_cast<float>(count) - kfSpreadHalf;
    entry.mvPosition.z += Unit() - kfSpreadHalf;
    // Without linked marks the entry keeps its default destination of FLT_MAX and a clear
    // mbHasDestination.
    if (!point.mLinked.IsEmpty()) {
        entry.mbHasDestination = 1;
        BU_ASSERT(point.muiCursor < point.mLinked.GetCount(), "the cursor walks the linked marks");
        entry.mvDestination = PositionOf(point.mLinked[point.muiCursor], nullptr);
        // The cursor wraps, so with four marks the fifth enemy walks to the first mark again.
        point.muiCursor = (point.muiCursor + 1) % point.mLinked.GetCount();
    }
    entry.mbSpawnPointFlag = point.mbFlag;
    entry.mpParams = point.mpParams;
}

void EnemiesSpawner::AddEnemies(uint32_t count)
{
    // Init adds points just when there are arguments, so a list with points also means GetArgs can
    // be read below.
    if (mbQueueFull != 0 || maSpawnPoints.IsEmpty())
        return;
    if (GetArgs()->ReadField<uint32_t>(kArgMode, MODE_WEIGHTED) == MODE_SPREAD)
        AddEnemiesOnSpreadedSpawnPoint(count);
    else
        AddEnemiesOnBestSpawnPoint(count);
}

// Puts the whole request on one point. Once the queue is full, the rest of the request is dropped.
void EnemiesSpawner::AddEnemiesOnBestSpawnPoint(uint32_t count)
{
    SpawnPoint& point = maSpawnPoints[FindBestSpawnPointIndex()];
    // A fresh order with the cursor at its start hands out each mark once before one is used again
    // within this request.
    if (!point.mLinked.IsEmpty()) {
        Shuffle(point.mLinked);
        point.muiCursor = 0;
    }
    for (uint32_t i = 0; i < count && mbQueueFull == 0; ++i) {
        WantedSpawnData entry;
        FillEntry(entry, point, i, count);
        Enqueue(entry);
    }
}

// Deals the request over the candidate points in a random order, going round again when there are
// more enemies than points: with three candidates, five enemies take places 0, 1, 2, 0 and 1.
void EnemiesSpawner::AddEnemiesOnSpreadedSpawnPoint(uint32_t count)
{
    StaticArray<uint32_t, kMaxSpawnPoints> candidates;
    FindIndexListToUse(candidates);
    if (candidates.IsEmpty())
        return;
    ShuffleIndices(candidates);
    for (uint32_t i = 0; i < count && mbQueueFull == 0; ++i) {
        WantedSpawnData entry;
        FillEntry(entry, maSpawnPoints[candidates[i % candidates.GetCount()]], i, count);
        Enqueue(entry);
    }
}

// Returns an index into maSpawnPoints, which must not be empty. A single point is returned without
// any test of distance or sight.
uint32_t EnemiesSpawner::FindBestSpawnPointIndex()
{
    if (maSpawnPoints.GetCount() == 1)
        return 0;
    const uint32_t mode = GetArgs()->ReadField<uint32_t>(kArgMode, MODE_WEIGHTED);
    const bool preferUnseen = GetArgs()->ReadField<uint32_t>(kArgPreferUnseen, 0) != 0;
    // Distance modes and the wish for unseen points need fresh measurements, so they go through
    // the candidate list; plain weighted mode draws directly further down.
    if (mode != MODE_WEIGHTED || preferUnseen) {
        StaticArray<uint32_t, kMaxSpawnPoints> candidates;
        FindIndexListToUse(candidates);
        if (candidates.IsEmpty())
            return 0;
        // Among unseen candidates the draw is even and does not look at the points' weights.
        if (mode == MODE_WEIGHTED)
            return candidates[Draw() % candidates.GetCount()];
        if (mode != MODE_FARTHEST && mode != MODE_NEAREST)
            return candidates[0];
        // FindIndexListToUse has just written the squared distances of these candidates. The
        // strict comparisons keep the earlier candidate on a tie.
        uint32_t best = candidates[0];
        for (uint32_t index : candidates) {
            const float distance = maSpawnPoints[index].mfHeroDistanceSq;
            const float bestDistance = maSpawnPoints[best].mfHeroDistanceSq;
            if (mode == MODE_FARTHEST ? distance > bestDistance : distance < bestDistance)
                best = index;
        }
        return best;
    }
    // The same running sum as in PickTemplate; index 0 is the answer when rounding keeps the sum
    // below the draw.
    const float drawn = Unit();
    float running = 0.0f;
    for (uint32_t i = 0; i < maSpawnPoints.GetCount(); ++i) {
        running += maSpawnPoints[i].mfWeight;
        if (running >= drawn)
            return i;
    }
    return 0;
}

// Goes from the cheapest test to the dearest: distance, then the sphere's visibility, then a ray.
// The point counts as seen when the ray from the camera meets nothing.
bool EnemiesSpawner::IsSeen(const SpawnPoint& point, const BXVector3& camera)
{
    const BXVector3 position = PositionOf(point.mhPoint, nullptr);
    const BXVector3 toPoint = position - camera;
    // Written as a negated comparison so that a distance that is not a number also counts as out
    // of sight.
    if (!(toPoint * toPoint < kfSightDistanceSq))
        return false;
    if (!ClippableSphereStandIn::IsValid(point.muiSphere) || !ClippableSphereStandIn::IsVisible(point.muiSphere))
        return false;
    // Without physics no obstacle can be tested, so the visible sphere decides.
    if (gpAPIPhysic == nullptr)
        return true;
    PSRayIntersectionIn ray;
    ray.start = camera;
    ray.rayVector = position + BXVector3(0.0f, kfSightRaise, 0.0f) - camera;
    PSRayIntersectionOut hit;
    return gpAPIPhysic->RayIntersect(ray, hit) == 0;
}

// Appends the indices of usable points to out, which callers pass in empty. It also refreshes each
// usable point's mfHeroDistanceSq in the distance modes, and its mbSeen.
void EnemiesSpawner::FindIndexListToUse(StaticArray<uint32_t, kMaxSpawnPoints>& out)
{
    const uint32_t mode = GetArgs()->ReadField<uint32_t>(kArgMode, MODE_WEIGHTED);
    const bool preferUnseen = GetArgs()->ReadField<uint32_t>(kArgPreferUnseen, 0) != 0;
    const BXVector3 hero = PlayerData::smHeroPos.GetTranslation();
    const GameObjHandle cameraObject =
        gpAPICamera != nullptr ? gpAPICamera->GetRenderCam(kMainScreen) : kNoGameObjHandle;
    const BXVector3 camera = PositionOf(cameraObject, nullptr);
    StaticArray<uint32_t, kMaxSpawnPoints> measured;
    StaticArray<uint32_t, kMaxSpawnPoints> unseen;
    for (uint32_t i = 0; i < maSpawnPoints.GetCount(); ++i) {
        SpawnPoint& point = maSpawnPoints[i];
        if (point.muiSphere == kNoSphere)
            continue;
        if (mode == MODE_FARTHEST || mode == MODE_NEAREST) {
            const BXVector3 toHero = PositionOf(point.mhPoint, nullptr) - hero;
            point.mfHeroDistanceSq = toHero * toHero;
        }
        // A point starts as seen, so when unseen points are not asked for, the unseen list stays
        // empty and every measured point is offered.
        point.mbSeen = 1;
        if (preferUnseen)
            point.mbSeen = IsSeen(point, camera) ? 1 : 0;
        measured.PushBack(i);
        if (point.mbSeen == 0)
            unseen.PushBack(i);
    }
    // When all measured points are in view, the seen ones are used after all, so the wish for
    // unseen points does not stop spawning.
    const auto& chosen = unseen.IsEmpty() ? measured : unseen;
    for (uint32_t index : chosen)
        out.PushBack(index);
}

// --- Spawning -----------------------------------------------------------------------

void EnemiesSpawner::SpawnEnemy()
{
    // The message is posted a step ahead of its handling, so it can arrive when no entry is left.
    if (mbQueueEmpty != 0)
        return;
    // The entry leaves the queue before the copy is tried, so one that cannot be copied is not
    // tried over and over.
    const WantedSpawnData entry = Dequeue();
    const GameObjHandle enemy = GLAPIGameObj::Copy(entry.mhTemplate, nullptr, nullptr, 0);
    // A template that is missing or cannot be copied spawns nothing: no
    // list node or target share is spent on an enemy that does not exist.
    if (enemy == kNoGameObjHandle)
        return;
    // Rows 1 and 2 are the up and at axes that FillEntry read from the point.
    const BUVector3 up = entry.mavRows[1];
    const BUVector3 at = entry.mavRows[2];
    const BUVector3 position = entry.mvPosition;
    if (gpAPIGameObj != nullptr)
        gpAPIGameObj->SetPos(enemy, nullptr, &up, &at, &position);

    BaseEnemy::ActivateInZoneInfo spawn{};
    spawn.mCopy.mhSpawner = mhSelf;
    spawn.mCopy.mhTarget = kNoGameObjHandle;
    // The share already given, counted as if the new enemy were listed; the added one also avoids
    // a division by zero. With a percentage of 0.5 the shares run 0/1, 1/2, 1/3, 2/4, so the first
    // and third enemies get the designated target and the second and fourth do not.
    const float share = static_cast<float>(muiGiven) / static_cast<float>(maSpawned.GetCount() + 1);
    if (mhDesignatedTarget != kNoGameObjHandle && mfPercentage > share) {
        spawn.mCopy.mhTarget = mhDesignatedTarget;
        ++muiGiven;
    }
    spawn.mCopy.mbHasDestination = entry.mbHasDestination;
    spawn.mCopy.mbAwareOfHero = entry.mbSpawnPointFlag;
    spawn.mCopy.mafDestination[0] = entry.mvDestination.x;
    spawn.mCopy.mafDestination[1] = entry.mvDestination.y;
    spawn.mCopy.mafDestination[2] = entry.mvDestination.z;
    spawn.mpCombatZone = entry.mpParams;
    // The data lives on this stack frame, so the enemy has to copy what it wants to keep.
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(enemy, nullptr, kMsgSpawned, &spawn);
    GameObjHandle subject = enemy;
    PhotoSubjectManager::RegisterSubjectData(&subject);
    // Stores the target next to the enemy so that its loss can give the share back.
    if (!maSpawned.IsFull())
        maSpawned.PushBack({enemy, spawn.mCopy.mhTarget});
}

// Asks for at most one enemy a step. While the spawned list is full nothing is posted and the
// queue waits for a loss to free a place; once the queue is empty the spawner switches itself off.
void EnemiesSpawner::UpdateSpawn(float)
{
    if (mbQueueEmpty != 0) {
        Deactivate();
        return;
    }
    if (!maSpawned.IsFull() && gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawnOne, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
}

void EnemiesSpawner::EnterRadivaActive(uint32_t)
{
    // The default is one past the last squad, so a spawner without a squad fails the range test.
    // With a squad, the spawner takes the squad's listener slot and starts counting from the
    // members already there.
    const uint32_t squad = GetArgs()->ReadField<uint32_t>(kArgSquad, SquadManager::kSquadCount);
    if (squad < SquadManager::kSquadCount) {
        SquadManager::mEnemyDeathListeners[squad] = mhSelf;
        muiSquadCount = SquadManager::mSquadArray[squad].mMembers.GetCount();
        mbCountsSquadLosses = 1;
    }
    muiSpawnsDone = 0;
    mfTimer = 0.0f;
}

// Adds one enemy when the interval has passed, the squad is below its limit and the list has room.
// The timer runs on while a limit holds it back, so a loss after a long wait is made good at the
// next step. A missing limit reads as 0 and spawns nothing.
void EnemiesSpawner::UpdateRadivaActive(float dt)
{
    mfTimer += dt;
    const BaseArgs& args = *GetArgs();
    if (maSpawned.IsFull() || mfTimer < args.ReadField<float>(kArgInterval, 0.0f) ||
        muiSquadCount >= args.ReadField<uint32_t>(kArgMaxSquad, 0))
        return;
    AddEnemiesOnBestSpawnPoint(1);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(kSelf, nullptr, kMsgSpawnOne, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    mfTimer = 0.0f;
    // Counted at the request, before the enemy exists, so the next step's limit test already
    // includes it.
    ++muiSquadCount;
    // A total of 0 means no end. With a total of 3, the third request switches the spawner off.
    const uint32_t total = args.ReadField<uint32_t>(kArgTotal, 0);
    if (total == 0)
        return;
    ++muiSpawnsDone;
    if (muiSpawnsDone >= total)
        Deactivate();
}

// --- Targets ------------------------------------------------------------------------

void EnemiesSpawner::RefreshEnemiesTarget()
{
    // Deals the designated target out anew over the listed enemies. The number is rounded: 0.3 of
    // five enemies is 1.5, which becomes 2.
    const uint32_t count = maSpawned.GetCount();
    const uint32_t wanted =
        mhDesignatedTarget != kNoGameObjHandle
            ? static_cast<uint32_t>(std::lround(mfPercentage * static_cast<float>(count)))
            : 0u;
    StaticArray<uint32_t, kMaxSpawned> mask;
    for (uint32_t i = 0; i < count; ++i)
        mask.PushBack(i < wanted ? 1u : 0u);
    // Shuffling is pointless when none or all of the marks are set, so no draws are spent on it.
    if (wanted > 0 && wanted < count)
        for (uint32_t i = count; i > 1; --i)
            std::swap(mask[i - 1], mask[Draw() % i]);
    // Enemies without a share are told too, since they may still hold a target from an earlier
    // deal.
    for (uint32_t i = 0; i < count; ++i) {
        SpawnedEnemy& spawned = maSpawned[i];
        spawned.mhTarget = mask[i] != 0 ? mhDesignatedTarget : kNoGameObjHandle;
        AssignTarget_MsgData assign{spawned.mhTarget, 1};
        if (gpAPILogic != nullptr)
            gpAPILogic->SendMessage(spawned.mhEnemy, nullptr, kMsgAssignTarget, &assign);
    }
    // SpawnEnemy computes its share from this count, so it has to match the targets just dealt
    // out.
    muiGiven = wanted;
}

// Drops the enemy and gives back its share of the designated target, with a guard that keeps the
// unsigned count from wrapping. The result says whether the enemy was listed.
bool EnemiesSpawner::RemoveSpawnedEnemyFromList(GameObjHandle enemy)
{
    for (uint32_t i = 0; i < maSpawned.GetCount(); ++i) {
        if (maSpawned[i].mhEnemy != enemy)
            continue;
        if (maSpawned[i].mhTarget != kNoGameObjHandle && muiGiven != 0)
            --muiGiven;
        maSpawned.Erase(i);
        return true;
    }
    return false;
}

// --- Messages and actions -------------------------------------------------------------

// A spawned squad member's loss reaches the spawner up to three times: its
// death, its squad's notice and its destruction. The squad count takes one
// of them: the squad's notice when the spawner hears it, else the enemy's
// leaving the spawned list.
void EnemiesSpawner::LeaveSpawnedEnemy(GameObjHandle enemy, bool died)
{
    const bool listed = RemoveSpawnedEnemyFromList(enemy);
    // A second death report for the same enemy ends here, so the action list fires once. A report
    // that the enemy is gone carries on to the listener even when it is no longer listed.
    if (died && !listed)
        return;
    // Applies when no squad reports to this spawner; otherwise kMsgLeftSquad lowers the count and
    // doing it here as well would count one loss twice.
    if (listed && mbCountsSquadLosses == 0 && muiSquadCount != 0)
        --muiSquadCount;
    if (died)
        ManagerMessaging::FireActionList(GetArgs(), kArgDeathActions);
    if (mhDeathListener != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(mhDeathListener, nullptr, died ? kMsgEnemyDied : kMsgEnemyGone, &enemy);
}

uint32_t EnemiesSpawner::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgSpawn:
        // Without data there is no number to spawn, yet the message still counts as handled.
        if (data != nullptr) {
            AddEnemies(*static_cast<const uint32_t*>(data));
            GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
            SetNextState(STATE_SPAWN, 0);
        }
        return 1;
    case kMsgSpawnOne:
        SpawnEnemy();
        return 1;
    case kMsgEnemyDied:
    case kMsgEnemyGone:
        if (data != nullptr)
            LeaveSpawnedEnemy(*static_cast<const GameObjHandle*>(data), id == kMsgEnemyDied);
        return 1;
    case kMsgLeftSquad:
        if (muiSquadCount != 0)
            --muiSquadCount;
        return 1;
    case kMsgSetDeathListener:
        if (data != nullptr)
            mhDeathListener = *static_cast<const GameObjHandle*>(data);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t EnemiesSpawner::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return 0;
    switch (action->muiTypeId) {
    case kActionSpawn:
        // A spawn action does not disturb continuous mode.
        if (GetCurrentState(0) == STATE_CONTINUOUS)
            return 1;
        AddEnemies(action->ReadField<uint32_t>(kActionParam, 0));
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        SetNextState(STATE_SPAWN, 0);
        return 1;
    case kActionStart:
        // Nothing here clears this flag, so continuous mode can be started by action once, even
        // after a stop.
        if (mbStarted != 0)
            return 1;
        mbStarted = 1;
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
        SetNextState(STATE_CONTINUOUS, 0);
        return 1;
    case kActionStop:
        if (GetCurrentState(0) == STATE_CONTINUOUS)
            Deactivate();
        return 1;
    case kActionSetTarget: {
        // An unknown name leaves the current target in place, while the hero's name clears it.
        GameObjHandle target = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, action->ReadField<uint32_t>(kActionParam, kNoName));
        if (target == kNoGameObjHandle)
            return 1;
        if (target == PlayerData::smPlayerInfo.mhHero)
            target = kNoGameObjHandle;
        // Naming the same target again would reshuffle who holds it, so it is skipped.
        if (target != mhDesignatedTarget) {
            mhDesignatedTarget = target;
            RefreshEnemiesTarget();
        }
        return 1;
    }
    case kActionSetPercentage: {
        const float percentage = action->ReadField<float>(kActionParam, 0.0f) * kfPercentScale;
        if (std::fabs(percentage - mfPercentage) >= kfPercentageEpsilon) {
            mfPercentage = percentage;
            RefreshEnemiesTarget();
        }
        return 1;
    }
    case kActionToSpawned: {
        // The nested action's offset counts from the parameter field itself: a stored 4 puts it at
        // 12 + 4 = 16 bytes into the action.
        const size_t nestedAt = kActionParam + action->ReadField<uint32_t>(kActionParam, 0);
        if (maSpawned.IsEmpty() || !action->Covers(kActionParam, sizeof(uint32_t)) ||
            !action->Covers(nestedAt, sizeof(BaseArgs)))
            return 1;
        const auto* nested = reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(action) + nestedAt);
        // Targets are dealt out by the spawner and recorded in maSpawned; forwarding this action
        // would leave that record and muiGiven out of step.
        if (nested->muiTypeId == kActionSetTarget)
            return 1;
        ActionContext forwarded(mhSelf, 0);
        forwarded.mpAction = nested;
        for (const SpawnedEnemy& spawned : maSpawned)
            if (gpAPILogic != nullptr)
                gpAPILogic->SendMessage(spawned.mhEnemy, nullptr, TriggerUtil::kMsgDoAction, &forwarded);
        return 1;
    }
    default:
        return 0;
    }
}
