/*
 * Keeps registered foliage sets in a fixed table of slots and sways their objects on each update.
 * Register stores the slot number in the set itself, so Unregister finds the slot without a
 * search. Update walks the table and passes over empty slots and objects whose package is paused.
 */
#include "Engine/Graphics/FX/GRFoliageMgrBC.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/FX/3ds/GRFoliageMgrImp.h"
#include "Engine/Graphics/FX/GRFoliageInfo.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"

GRFoliageMgrImp* gpFoliageMgrPtr = nullptr;

namespace {

bool IsPackagePaused(unsigned int index)
{
    // An index out of range or a missing package manager counts as not paused, so the object still
    // sways.
    if (index >= GRFoliageMgrBC::kPackageIndexLimit || gpPackageMgrPtr == nullptr)
        return false;
    const PKPackage* package = gpPackageMgrPtr->GetPackage(index);
    return package != nullptr && package->GetPausedMask() != 0;
}

void SwayGroup(GRFoliageInfo& set, GRFoliageInfoBC::Group_e group, float dt)
{
    for (unsigned int i = 0; i < set.GetCount(group); ++i) {
        GRFoliage* object = set.GetObject(group, i);
        if (!IsPackagePaused(object->GetPackage()))
            object->Sway(dt);
    }
}

} // namespace

bool GRFoliageMgrBC::Register(GRFoliageInfo* foliage)
{
    if (foliage == nullptr || foliage->IsRegistered())
        return false;
    for (unsigned int slot = 0; slot < kSlots; ++slot) {
        if (mapSlots[slot] != nullptr)
            continue;
        // Clip entries are taken only once a free slot is found, so a full table leaves the set
        // untouched.
        foliage->Register();
        mapSlots[slot] = foliage;
        foliage->SetSlot(static_cast<int>(slot));
        return true;
    }
    return false;
}

void GRFoliageMgrBC::Unregister(GRFoliageInfo* foliage)
{
    if (foliage == nullptr || !foliage->IsRegistered())
        return;
    const auto slot = static_cast<unsigned int>(foliage->GetSlot());
    BU_ASSERT(slot < kSlots && mapSlots[slot] == foliage, "a foliage set's slot holds another set");
    foliage->Unregister();
    mapSlots[slot] = nullptr;
    // IsRegistered tests this number, so resetting it lets the set be registered again.
    foliage->SetSlot(GRFoliageInfo::kNoSlot);
}

void GRFoliageMgrBC::Update(float dt)
{
    for (GRFoliageInfo* set : mapSlots) {
        if (set == nullptr)
            continue;
        SwayGroup(*set, GRFoliageInfoBC::kSecondGroup, dt);
        SwayGroup(*set, GRFoliageInfoBC::kFirstGroup, dt);
    }
}
