#include "Engine/GameObj/GOAutoDeactivationMgr.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOCameraBC.h"
#include "Engine/GameObj/GODeactivableItem.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace {

constexpr uint32_t kNoFreeItem = 0xFFFFFFFFu;
// Where the reference stands before the first update that finds it.
constexpr float kFarAway = 1e18f;
// The walk prefetches the array this far ahead.
constexpr unsigned kPrefetchItems = 256 / sizeof(GODeactivableItem) + 1;

// The record pointer is read by its object without the lock, so it is
// written atomically even though every writer holds the lock.
void SetItemPointer(GOGameObj& object, GODeactivableItem* item)
{
    std::atomic_ref<GODeactivableItem*>(object.deactivableItem).store(item, std::memory_order_relaxed);
}

// Distances look smaller to a reference camera with a narrow view.
float DistanceScale(const GOGameObj& reference)
{
    if (reference.type != GAMEOBJ_CAMERA)
        return 1.0f;
    return std::tan(static_cast<const GOCameraBC&>(reference).fovAngle * 0.5f);
}

} // namespace

GOAutoDeactivationMgr::GOAutoDeactivationMgr(GOGameObjMgrBC& owner)
    : mOwner(owner), mReferencePosition(kFarAway, kFarAway, kFarAway), muiFreeList(kNoFreeItem)
{
    mpItems = new (std::nothrow) GODeactivableItem[kMinimumCapacity];
    muiCapacity = mpItems ? kMinimumCapacity : 0;
}

GOAutoDeactivationMgr::~GOAutoDeactivationMgr()
{
    BUScopedLock lock(mLock);
    for (uint32_t i = 0; i < muiUsed; ++i) {
        if (mpItems[i].mpObject)
            SetItemPointer(*mpItems[i].mpObject, nullptr);
    }
    delete[] mpItems;
    mpItems = nullptr;
    muiCapacity = muiCount = muiUsed = 0;
}

void GOAutoDeactivationMgr::SetReferenceGameObject(GOGameObj* object)
{
    BUScopedLock lock(mLock);
    mhReference = object ? object->GetHandle() : GOGameObjMgrBC::kNoHandle;
}

void GOAutoDeactivationMgr::RemoveReferenceGameObject()
{
    BUScopedLock lock(mLock);
    mhReference = GOGameObjMgrBC::kNoHandle;
}

void GOAutoDeactivationMgr::AddDeactivableGameObject(GOGameObj* object, float logicDistance, float physicDistance)
{
    if (!object)
        return;
    BUScopedLock lock(mLock);
    GODeactivableItem* item = object->deactivableItem ? nullptr : TakeItem();
    if (!item)
        return;
    ++muiCount;
    LinkItem(*item, object);
    item->mSphere = object->ComputeAutoDeactivionBoundingSphere();
    item->mfLogicDistance = logicDistance;
    item->mfPhysicDistance = physicDistance;
    item->muiState = 0;
    item->SetState(GODeactivableItem::kStateActive, object->flags & GOGameObj::kFlagActive);
    item->SetState(GODeactivableItem::kStateListed, object->flags & GOGameObj::kFlagInGOMgrList);
    // Physics starts in range, logic as the object's own range flag says.
    item->SetState(GODeactivableItem::kStateHasPhysic | GODeactivableItem::kStatePhysicInRange,
                   object->physicBody != nullptr);
    item->SetState(GODeactivableItem::kStateLogicInRange, object->flags & GOGameObj::kFlagInRange);
}

void GOAutoDeactivationMgr::RemoveDeactivableGameObject(GOGameObj* object)
{
    BUScopedLock lock(mLock);
    GODeactivableItem* item = object ? object->deactivableItem : nullptr;
    if (item) {
        item->mpObject = nullptr;
        --muiCount;
        item->muiState = muiFreeList;
        muiFreeList = static_cast<uint32_t>(item - mpItems);
        SetItemPointer(*object, nullptr);
    }
}

void GOAutoDeactivationMgr::Update(float)
{
    BUScopedLock lock(mLock);
    KeepDense();
    const GOGameObj* reference = ResolveReference();
    if (reference) {
        mReferencePosition = reference->worldMatrix.GetRow(3);
        const float scale = DistanceScale(*reference);
        // The count is read again each time: logic may register or leave
        // while it hears of its own change.
        for (uint32_t i = 0; i < muiCount; ++i) {
            __builtin_prefetch(mpItems + i + kPrefetchItems);
            UpdateItem(i, scale);
        }
    }
}

void GOAutoDeactivationMgr::SetObjectState(GOGameObj* object, uint32_t bits, bool on)
{
    BUScopedLock lock(mLock);
    if (object->deactivableItem)
        object->deactivableItem->SetState(bits, on);
}

void GOAutoDeactivationMgr::UpdateObjectSphere(GOGameObj* object)
{
    BUScopedLock lock(mLock);
    if (object->deactivableItem)
        object->deactivableItem->mSphere = object->ComputeAutoDeactivionBoundingSphere();
}

void GOAutoDeactivationMgr::GetObjectDistances(const GOGameObj* object, GODeactivableDistances& out)
{
    BUScopedLock lock(mLock);
    const GODeactivableItem* item = object->deactivableItem;
    out.logic = item ? item->mfLogicDistance : FLT_MAX;
    out.physics = item ? item->mfPhysicDistance : FLT_MAX;
}

// A full array grows; then the first free record, else the one at the
// high-water mark, else the first without an object. Null when the array
// cannot grow.
GODeactivableItem* GOAutoDeactivationMgr::TakeItem()
{
    if (muiCount == muiCapacity && !Reallocate(muiCapacity + muiGrowth))
        return nullptr;
    if (muiFreeList != kNoFreeItem) {
        const uint32_t index = muiFreeList;
        muiFreeList = mpItems[index].muiState;
        muiUsed = std::max(muiUsed, index + 1);
        return &mpItems[index];
    }
    if (muiUsed < muiCapacity)
        return &mpItems[muiUsed++];
    for (uint32_t i = 0; i < muiUsed; ++i) {
        if (!mpItems[i].mpObject)
            return &mpItems[i];
    }
    return nullptr;
}

bool GOAutoDeactivationMgr::Reallocate(uint32_t capacity)
{
    GODeactivableItem* items = new (std::nothrow) GODeactivableItem[capacity];
    if (!items)
        return false;
    uint32_t moved = 0;
    for (uint32_t i = 0; i < muiUsed; ++i) {
        if (!mpItems[i].mpObject)
            continue;
        items[moved] = mpItems[i];
        LinkItem(items[moved], mpItems[i].mpObject);
        ++moved;
    }
    delete[] mpItems;
    mpItems = items;
    muiCapacity = capacity;
    muiUsed = moved;
    muiFreeList = kNoFreeItem;
    return true;
}

// Records from the end fill the holes below the count.
void GOAutoDeactivationMgr::CompactInPlace()
{
    uint32_t hole = 0;
    uint32_t last = muiUsed;
    for (;;) {
        while (hole < muiCount && mpItems[hole].mpObject)
            ++hole;
        if (hole >= muiCount)
            break;
        do
            --last;
        while (!mpItems[last].mpObject);
        mpItems[hole] = mpItems[last];
        LinkItem(mpItems[hole], mpItems[last].mpObject);
        mpItems[last].mpObject = nullptr;
    }
    muiUsed = muiCount;
    muiFreeList = kNoFreeItem;
}

// Shrinks a mostly empty array; otherwise (or when the smaller array cannot
// be had) closes the holes in place, so the walk finds every record among
// the first count.
void GOAutoDeactivationMgr::KeepDense()
{
    if (muiCount < muiCapacity / 2) {
        const uint32_t capacity = std::max(muiMinimumCapacity, muiCount + muiCount / 2);
        if (capacity != muiCapacity && Reallocate(capacity))
            return;
    }
    CompactInPlace();
}

GOGameObj* GOAutoDeactivationMgr::ResolveReference() const
{
    if (mhReference == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        return running ? running->GetOwner() : nullptr;
    }
    if (mhReference == GOGameObjMgrBC::kHandleQueryLast)
        return nullptr;
    return mOwner.GetObjEx(mhReference, nullptr, nullptr, GAMEOBJ_ALL, false, false);
}

// The object's logic and body change range separately; the record is found
// again after the logic has heard of its change, which may move it.
void GOAutoDeactivationMgr::UpdateItem(uint32_t index, float scale)
{
    constexpr uint32_t kWalked = GODeactivableItem::kStateListed | GODeactivableItem::kStateActive;
    GODeactivableItem* item = &mpItems[index];
    GOGameObj* object = item->mpObject;
    if (!object || (item->muiState & kWalked) != kWalked)
        return;
    const float centreDistance = (item->mSphere.mCenter - mReferencePosition).Length();
    const float distance = std::max(0.0f, centreDistance - item->mSphere.mRadius) * scale;

    const bool logicInRange = item->muiState & GODeactivableItem::kStateLogicInRange;
    const bool leaves = logicInRange && distance > item->mfLogicDistance + kHysteresis;
    const bool enters = !logicInRange && distance <= item->mfLogicDistance;
    if (leaves || enters) {
        // An object that follows its parent keeps its own range flag.
        const bool inRange =
            (object->flags & GOGameObj::kFlagFollowParent) ? (object->flags & GOGameObj::kFlagInRange) != 0 : enters;
        item->SetState(GODeactivableItem::kStateLogicInRange, inRange);
        object->SetActiveFlags(true, inRange, true);
        uint8_t payload = enters ? 1 : 0;
        object->SendMessage(kMsgAutoDeactivation, &payload);
        item = &mpItems[index];
        if (item->mpObject != object)
            return;
    }

    PSRigidBodyGO* body = object->physicBody;
    if (!(item->muiState & GODeactivableItem::kStateHasPhysic) || !body ||
        item->mfPhysicDistance >= GOGameObj::kNoDeactivationDistance)
        return;
    const bool physicInRange = item->muiState & GODeactivableItem::kStatePhysicInRange;
    if (physicInRange && distance > item->mfPhysicDistance + kHysteresis) {
        body->AddEntityFlags(PSCollidable::kEntityDeactivated);
        item->SetState(GODeactivableItem::kStatePhysicInRange, false);
    } else if (!physicInRange && distance <= item->mfPhysicDistance) {
        body->RemoveEntityFlags(PSCollidable::kEntityDeactivated);
        item->SetState(GODeactivableItem::kStatePhysicInRange, true);
    }
}

void GOAutoDeactivationMgr::LinkItem(GODeactivableItem& item, GOGameObj* object)
{
    item.mpObject = object;
    SetItemPointer(*object, &item);
}
