/*
 * Moves a fixed pool of rat objects around so that they appear in the zone the hero is in.
 * PostInit copies the rats from a template and looks up the zone objects; after that each Update
 * finds the hero's zone, takes back unseen rats from other zones and places the free ones. A rat's
 * handle is either in the free list or in the placed list, and both lists have room for the whole
 * pool. Zone indices are shared between the argument record and mphZones.
 */
#include "Gamelogic/BaseGameplay/Manager/GnawerRatManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace {

constexpr unsigned short kListTag = 1;
constexpr uint32_t kNoName = 0xFFFFFFFF;
constexpr uint32_t kHidden = 0;
constexpr unsigned int kCopyFlags = 0;

const GLArgBlockArray<BaseArgs>* Zones(const BaseArgs* args)
{
    // The array header is read in place, so the argument record must be long enough to hold it.
    if (args == nullptr || !args->Covers(GnawerRatManager::kArgZones, sizeof(GLArgBlockArray<BaseArgs>)))
        return nullptr;
    return reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) +
                                                              GnawerRatManager::kArgZones);
}

template <class T>
T* NewList(uint32_t count)
{
    return AllocUtil::ConstructArray(AllocUtil::NewTable<T>(count, MEMALLOCTYPE_OBJECT), count);
}

BXVector3 ReadVector(const BaseArgs& record, size_t offset)
{
    // Three floats in a row, 4 bytes apart: offset 24 reads 24, 28 and 32, which is why the high
    // vector can start at 36. A component that cannot be read becomes 0.
    return BXVector3(record.ReadField<float>(offset, 0.0f), record.ReadField<float>(offset + 4, 0.0f),
                     record.ReadField<float>(offset + 8, 0.0f));
}

void Hide(uint32_t name)
{
    const GameObjHandle object = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, name);
    gpAPI3dObj->SetRenderCamMask(object, nullptr, kHidden);
}

} // namespace

BaseObject* GLInstanciateGnawerRatManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<GnawerRatManager>(args, first, second);
}

GnawerRatManager::GnawerRatManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_RUN, static_cast<StepFn>(&GnawerRatManager::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

GnawerRatManager::~GnawerRatManager()
{
    AllocUtil::MemFree(mphFreeRats, kListTag);
    AllocUtil::MemFree(mpPlacedRats, kListTag);
    AllocUtil::MemFree(mphZones, kListTag);
}

uint32_t GnawerRatManager::Field(size_t offset) const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(offset, kNoName) : kNoName;
}

const GnawerRatManager::PlacedRat& GnawerRatManager::GetPlaced(uint32_t index) const
{
    BU_ASSERT(index < muiPlacedCount, "placed rat past the list");
    return mpPlacedRats[index];
}

const BaseArgs* GnawerRatManager::Zone(uint32_t index) const
{
    BU_ASSERT(index < muiZoneCount, "zone past the record's array");
    // Uses the arguments and the array without a null check. That holds because muiZoneCount is
    // nonzero only when PostInit found both, and the index has to be below it.
    const BaseArgs* zone = Zones(GetArgs())->Get(*GetArgs(), index);
    if (zone == nullptr)
        return nullptr;
    // The stride may be shorter than a zone record: its fields must lie inside the record.
    return GetArgs()->Contains(zone, kZoneRecordSize) ? zone : nullptr;
}

void GnawerRatManager::PostInit()
{
    const BaseArgs* args = GetArgs();
    const GLArgBlockArray<BaseArgs>* zones = Zones(args);
    const uint32_t zoneCount = zones != nullptr ? zones->GetCount(*args) : 0;
    const uint32_t poolSize = args != nullptr ? args->ReadField<uint32_t>(kArgPoolSize, 0) : 0;
    mphFreeRats = NewList<GameObjHandle>(poolSize);
    mpPlacedRats = NewList<PlacedRat>(poolSize);
    mphZones = NewList<GameObjHandle>(zoneCount);
    // If either list is missing the pool counts as empty, so no later loop writes into a null
    // list.
    muiPoolSize = mphFreeRats != nullptr && mpPlacedRats != nullptr ? poolSize : 0;
    muiZoneCount = mphZones != nullptr ? zoneCount : 0;

    const uint32_t model = Field(kArgModel);
    Hide(model);
    Hide(Field(kArgHidden));
    const GameObjHandle ratTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, Field(kArgRatTemplate));
    const GameObjHandle modelObject = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, model);
    for (uint32_t i = 0; i < muiPoolSize; ++i) {
        const GameObjHandle rat = gpAPIGameObj->Copy(ratTemplate, nullptr, nullptr, kCopyFlags);
        // A failed copy leaves no gap in the free list; there are then fewer rats than
        // muiPoolSize, so later code goes by muiFreeCount.
        if (rat == kNoGameObjHandle)
            continue;
        gpAPI3dObj->InstanciateFrom(rat, nullptr, modelObject, nullptr);
        mphFreeRats[muiFreeCount++] = rat;
    }
    for (uint32_t i = 0; i < muiZoneCount; ++i) {
        // A zone that cannot be read still takes its place with an empty handle, keeping
        // mphZones[i] in step with Zone(i).
        const BaseArgs* zone = Zone(i);
        mphZones[i] = zone != nullptr ? gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ZONE,
                                                                         zone->ReadField<uint32_t>(kZoneName, kNoName))
                                      : kNoGameObjHandle;
    }
    SetNextState(STATE_RUN, 0);
}

uint32_t GnawerRatManager::FindHeroZone() const
{
    const GameObjHandle hero = PlayerData::smPlayerInfo.mhHero;
    // Where zones overlap, the one listed first wins. Empty handles are skipped.
    for (uint32_t i = 0; i < muiZoneCount; ++i)
        if (mphZones[i] != kNoGameObjHandle && gpAPIZone->IsObjInZone(mphZones[i], nullptr, hero, nullptr))
            return i;
    return kNoZone;
}

void GnawerRatManager::RecycleHiddenRats()
{
    // Walking from the end makes the swap correct: with four placed rats, recycling index 1 moves
    // entry 3 there, and entry 3 was already examined and kept.
    for (uint32_t i = muiPlacedCount; i-- > 0;) {
        const PlacedRat placed = mpPlacedRats[i];
        // When the hero is in no zone, muiCurrentZone is kNoZone, which matches no placed rat, so
        // every rat out of sight is taken back.
        if (placed.muiZone == muiCurrentZone || gpAPI3dObj->IsVisible(placed.mhRat, nullptr))
            continue;
        BU_ASSERT(muiFreeCount < muiPoolSize, "more rats than the pool holds");
        mphFreeRats[muiFreeCount++] = placed.mhRat;
        mpPlacedRats[i] = mpPlacedRats[--muiPlacedCount];
    }
}

const GLArgArray<uint32_t>& GnawerRatManager::SpawnPoints(const BaseArgs& zone)
{
    // The array header sits inside the zone record, but its contents are resolved against the
    // whole argument record. The zone must come from Zone(), which checks that the record is
    // complete.
    return *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(&zone) + kZoneSpawnPoints);
}

void GnawerRatManager::Update(float)
{
    // Has to be set before recycling, which compares each rat's zone with it.
    muiCurrentZone = FindHeroZone();
    RecycleHiddenRats();
    if (muiCurrentZone == kNoZone)
        return;
    const BaseArgs* zone = Zone(muiCurrentZone);
    // A zone without spawn points has nowhere to put a rat.
    if (zone == nullptr || SpawnPoints(*zone).GetCount(*GetArgs()) == 0)
        return;
    // Each call takes one rat off the free list, so the loop ends with the whole pool placed, all
    // within one update.
    while (muiFreeCount != 0)
        Place(muiCurrentZone, *zone);
}

void GnawerRatManager::Place(uint32_t zone, const BaseArgs& record)
{
    BU_ASSERT(muiFreeCount != 0 && muiPlacedCount < muiPoolSize, "placing a rat the pool does not have");
    const GLArgArray<uint32_t>& spawnPoints = SpawnPoints(record);
    const uint32_t pointCount = spawnPoints.GetCount(*GetArgs());
    BU_ASSERT(pointCount != 0, "placing a rat in a zone without spawn points");
    Place_MsgData place;
    // The modulo keeps the index below pointCount, which must not be 0; Update returns early for a
    // zone without points.
    const uint32_t index = MathUtil::smRandGen.Rand() % pointCount;
    place.mhSpawnPoint = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_SPLINE, spawnPoints.Get(index));
    // One random factor serves all three components, so the value lies on the line from low to
    // high: (0, 0, 0) and (2, 4, 6) with t = 0.5 give (1, 2, 3).
    const float t = static_cast<float>(MathUtil::smRandGen.Rand()) * RandGen::DrawScale();
    const BXVector3 low = ReadVector(record, kZoneLow);
    const BXVector3 high = ReadVector(record, kZoneHigh);
    place.mValue = low + (high - low) * t;
    // The sense is inverted: a zone field of 0, or one that cannot be read, sets the flag.
    place.mbFlag = record.ReadField<uint32_t>(kZoneFlag, 0) == 0;
    // The handle leaves the free list here and enters the placed list below, so the sum of both
    // counts stays the same.
    const GameObjHandle rat = mphFreeRats[--muiFreeCount];
    gpAPILogic->SendMessage(rat, nullptr, kMsgPlace, &place);
    mpPlacedRats[muiPlacedCount++] = PlacedRat{zone, rat};
}
