/*
 * Keeps the arrays of motion trails that objects own through slots, and the single trails of the
 * GL slots, and steps them all once per Update. An object first takes a slot with Add3dObjHandle,
 * then fills it from load records or from another slot, and gives it back with Remove3dObjHandle.
 * A copied trail points into its source's array, so an array is detached from its copies before it
 * is deleted. The lock is held where object arrays are replaced, removed or walked across slots.
 * Both kinds of slot keep a used range, so loops stop early but still meet empty slots inside it.
 */
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"

#include <cmath>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailLoadInfo.h"

GRMotionTrailMgrBC* gpMotionTrailMgrPtr = nullptr;

namespace {

bool HasSkeleton(const GOGameObj* owner)
{
    // The type must be checked before the cast, since only a 3D object has the source info read
    // below. The owner itself must not be null.
    if (owner->type != GAMEOBJ_3DOBJ)
        return false;
    const GO3dObjBC& object = static_cast<const GO3dObjBC&>(*owner);
    return object.sourceInfo != nullptr && object.sourceInfo->hierarchy != nullptr;
}

} // namespace

GRMotionTrailMgrBC::~GRMotionTrailMgrBC()
{
    for (GRMotionTrailData& data : maData)
        delete[] data.trails;
    for (GRMotionTrail*& trail : mapGL)
        delete trail;
}

GRMotionTrailData* GRMotionTrailMgrBC::UsedSlot(int slot)
{
    // The owner pointer is what marks a slot as used, and the range check has to come before the
    // array is indexed.
    return IsSlot(slot) && maData[slot].owner != nullptr ? &maData[slot] : nullptr;
}

const GRMotionTrailData* GRMotionTrailMgrBC::UsedSlot(int slot) const
{
    return IsSlot(slot) && maData[slot].owner != nullptr ? &maData[slot] : nullptr;
}

// Copies in other slots stop drawing trails that are about to go.
void GRMotionTrailMgrBC::DetachCopiesOf(const GRMotionTrailData& data)
{
    // From here on data.trails is not null, so a trail without a source fails the first comparison
    // below and is left alone.
    if (data.trails == nullptr)
        return;
    for (uint32_t slot = 0; slot < muiUsed; ++slot) {
        GRMotionTrailData& other = maData[slot];
        for (unsigned i = 0; i < other.count; ++i) {
            const GRMotionTrailBC* source = other.trails[i].GetSource();
            // The range is half open: with 3 trails, sources at trails + 0 to trails + 2 match and
            // trails + 3 does not.
            if (source >= data.trails && source < data.trails + data.count)
                other.trails[i].DetachSource();
        }
    }
}

// Leaves the owner and the time scale of the slot as they were. It also returns false for a count
// of 0, after emptying the slot, so callers then have nothing to initialise.
bool GRMotionTrailMgrBC::Resize(GRMotionTrailData& data, unsigned count)
{
    // The copies are found by comparing with the old array's addresses, so this must run before
    // the delete.
    DetachCopiesOf(data);
    delete[] data.trails;
    data.trails = count != 0 ? new (std::nothrow) GRMotionTrail[count] : nullptr;
    // The count follows what was really allocated, so loops up to count never reach into a null
    // array.
    data.count = data.trails != nullptr ? count : 0;
    BU_ASSERT(data.count == 0 || data.trails != nullptr, "a trail count without its trails");
    return data.trails != nullptr;
}

// Takes the lowest free slot. With slots 0 to 4 used except 2, it returns 2 and the used range
// stays at 5.
int GRMotionTrailMgrBC::Add3dObjHandle(GOGameObj* object)
{
    for (int i = 0; i < kSlots; ++i) {
        if (maData[i].owner != nullptr)
            continue;
        maData[i] = GRMotionTrailData{};
        maData[i].owner = object;
        if (uint32_t(i) >= muiUsed)
            muiUsed = uint32_t(i) + 1;
        BU_ASSERT(muiUsed <= uint32_t(kSlots), "the used range stays inside the slots");
        return i;
    }
    return kNoSlot;
}

void GRMotionTrailMgrBC::Remove3dObjHandle(int slot)
{
    if (!IsSlot(slot))
        return;
    BUScopedLock lock(mLock);
    GRMotionTrailData& data = maData[slot];
    DetachCopiesOf(data);
    delete[] data.trails;
    data = GRMotionTrailData{};
    if (uint32_t(slot) + 1 != muiUsed)
        return;
    // Also drops slots that were freed earlier below the last one: with 0, 1 and 4 used, removing
    // 4 takes the range from 5 to 2.
    while (muiUsed > 0 && maData[muiUsed - 1].owner == nullptr)
        --muiUsed;
}

void GRMotionTrailMgrBC::AddMotionTrails(int slot, unsigned count, const GRMotionTrailLoadInfo* infos)
{
    BUScopedLock lock(mLock);
    GRMotionTrailData* data = UsedSlot(slot);
    // Refused input leaves the slot's present trails untouched. A count of 0 is accepted without
    // records and clears them.
    if (data == nullptr || (count != 0 && infos == nullptr) || !HasSkeleton(data->owner))
        return;
    if (!Resize(*data, count))
        return;
    for (unsigned i = 0; i < data->count; ++i)
        data->trails[i].InitFromLoadInfo(data->owner, infos[i]);
}

void GRMotionTrailMgrBC::CopyMotionTrails(int slot, int sourceSlot)
{
    BUScopedLock lock(mLock);
    GRMotionTrailData* data = UsedSlot(slot);
    GRMotionTrailData* source = UsedSlot(sourceSlot);
    // A slot cannot copy itself, because Resize would delete the trails that are about to be read.
    if (data == nullptr || source == nullptr || data == source || !HasSkeleton(data->owner))
        return;
    if (!Resize(*data, source->count))
        return;
    for (unsigned i = 0; i < data->count; ++i)
        data->trails[i].InitCopy(data->owner, &source->trails[i]);
}

// The array stays valid until the slot is refilled or removed.
GRMotionTrail* GRMotionTrailMgrBC::GetMotionTrails(int slot)
{
    GRMotionTrailData* data = UsedSlot(slot);
    return data != nullptr ? data->trails : nullptr;
}

unsigned GRMotionTrailMgrBC::GetMotionTrailCount(int slot) const
{
    const GRMotionTrailData* data = UsedSlot(slot);
    return data != nullptr ? data->count : 0;
}

GRMotionTrail* GRMotionTrailMgrBC::GetMotionTrail(int slot, unsigned index)
{
    GRMotionTrailData* data = UsedSlot(slot);
    return data != nullptr && index < data->count ? &data->trails[index] : nullptr;
}

template <class Apply>
void GRMotionTrailMgrBC::ForTrails(int slot, unsigned index, Apply&& apply)
{
    GRMotionTrailData* data = UsedSlot(slot);
    if (data == nullptr)
        return;
    for (unsigned i = 0; i < data->count; ++i) {
        // An index at or past the count matches no trail, so the call then does nothing.
        if (index == kAllTrails || index == i)
            apply(data->trails[i]);
    }
}

void GRMotionTrailMgrBC::SetMotionTrailPause(int slot, bool pause, unsigned index)
{
    ForTrails(slot, index, [pause](GRMotionTrail& trail) { trail.SetPause(pause); });
}

void GRMotionTrailMgrBC::SetMotionTrailEnable(int slot, bool enable, unsigned index)
{
    ForTrails(slot, index, [enable](GRMotionTrail& trail) { enable ? trail.Enable() : trail.Disable(); });
}

void GRMotionTrailMgrBC::SetMotionTrailFollowAnim(int slot, bool follow, unsigned index)
{
    ForTrails(slot, index, [follow](GRMotionTrail& trail) { trail.SetFollowAnim(follow); });
}

void GRMotionTrailMgrBC::SetMotionTrailsTimeScale(int slot, float scale)
{
    GRMotionTrailData* data = UsedSlot(slot);
    // NaN, infinity, zero and negative scales are ignored and the previous scale stays.
    if (data != nullptr && std::isfinite(scale) && scale > 0.0f)
        data->timeScale = scale;
}

float GRMotionTrailMgrBC::GetMotionTrailsTimeScale(int slot) const
{
    const GRMotionTrailData* data = UsedSlot(slot);
    // A used slot's scale is above 0, so 0 tells the caller that the slot is unused.
    return data != nullptr ? data->timeScale : 0.0f;
}

void GRMotionTrailMgrBC::SuperSample(int slot, float time, unsigned index, float step)
{
    // The index here is the sub-step handed on to each trail, not the choice of a trail.
    ForTrails(slot, kAllTrails, [&](GRMotionTrail& trail) { trail.SuperSample(time, index, step); });
}

void GRMotionTrailMgrBC::SuperSample(GOGameObj* owner, float frameTime, unsigned int subStep, float subStepTime)
{
    if (owner == nullptr || owner->type != GAMEOBJ_3DOBJ)
        return;
    SuperSample(static_cast<GO3dObjBC*>(owner)->motionTrailHandle, frameTime, subStep, subStepTime);
}

void GRMotionTrailMgrBC::InitMotionTrails(ResourceHandle resource, uint32_t capacity, bool reset)
{
    BUScopedLock lock(mLock);
    for (uint32_t slot = 0; slot < muiUsed; ++slot) {
        GRMotionTrailData& data = maData[slot];
        for (unsigned i = 0; i < data.count; ++i) {
            // Trails that name the resource but hold no pointer to it yet are passed over.
            if (data.trails[i].GetResourceHandle() == resource && data.trails[i].GetResource() != nullptr)
                data.trails[i].AllocArrays(capacity, reset);
        }
    }
}

int GRMotionTrailMgrBC::CreateNewGLTrail(ResourceHandle resource, float value)
{
    if (resource == kNoResourceHandle)
        return kNoSlot;
    for (int i = 0; i < kGLSlots; ++i) {
        if (mapGL[i] != nullptr)
            continue;
        GRMotionTrail* trail = new (std::nothrow) GRMotionTrail;
        if (trail == nullptr)
            return kNoSlot;
        // The slot and the range are taken only after this succeeds, so a failure leaves both
        // unchanged.
        if (!trail->InitGL(resource, value)) {
            delete trail;
            return kNoSlot;
        }
        mapGL[i] = trail;
        if (uint32_t(i) >= muiGLUsed)
            muiGLUsed = uint32_t(i) + 1;
        return i;
    }
    return kNoSlot;
}

void GRMotionTrailMgrBC::DestroyGLTrail(int index)
{
    if (index < 0 || index >= kGLSlots)
        return;
    delete mapGL[index];
    mapGL[index] = nullptr;
    BU_ASSERT(muiGLUsed <= uint32_t(kGLSlots), "the used GL range stays inside its slots");
    // The range shrinks by one at most: with 0 and 2 live, destroying 2 leaves a range of 2 whose
    // slot 1 is empty.
    if (uint32_t(index) + 1 == muiGLUsed)
        --muiGLUsed;
}

GRMotionTrail* GRMotionTrailMgrBC::GetGLTrail(int index)
{
    return index >= 0 && index < kGLSlots ? mapGL[index] : nullptr;
}

void GRMotionTrailMgrBC::Update(float dt)
{
    BUScopedLock lock(mLock);
    for (uint32_t slot = 0; slot < muiUsed; ++slot) {
        GRMotionTrailData& data = maData[slot];
        for (unsigned i = 0; i < data.count; ++i) {
            // Computed anew for each trail, because PreUpdate may change it. A scale of 0.5 and a
            // dt of 0.04 give a step of 0.02.
            float step = data.timeScale * dt;
            if (data.trails[i].PreUpdate(step))
                data.trails[i].Update(step, nullptr);
        }
    }
    for (uint32_t i = 0; i < muiGLUsed; ++i) {
        // GL trails belong to no object slot, so they get dt without a time scale.
        if (mapGL[i] != nullptr)
            mapGL[i]->UpdateGLTrail(dt);
    }
}
