/*
 * Hands physics modules 32-bit handles and turns those back into pointers. Construction claims a
 * table entry, destruction frees it and moves its serial on, and FromHandle compares both entry
 * and serial, so a handle whose serial has passed gives null. Table entries, free count and hint
 * change together under one lock. The remaining methods let a module reach its owner and the
 * physics manager's timing.
 */
#include "Engine/Physic/PSModule.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"

namespace {

// Starting at 1 keeps entry 0 from producing kNoHandle: its first handle is 1, not 0.
constexpr uint32_t kFirstSerial = 1;

constexpr PSModule::HandleTable MakeFreshTable()
{
    PSModule::HandleTable table{};
    for (PSModule::HandleEntry& entry : table.entries)
        entry = {kFirstSerial, nullptr};
    table.freeCount = PSModule::kHandleCount;
    table.hint = 0;
    return table;
}

// Protects PSModule::sHandles: modules are made and destroyed by logic
// threads as well as the main thread. Nothing else is taken under it.
BUCriticalSection& HandleLock()
{
    static BUCriticalSection lock;
    return lock;
}

int FindFreeEntry(unsigned from, unsigned to)
{
    for (unsigned i = from; i < to; ++i) {
        if (PSModule::sHandles.entries[i].module == nullptr)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

PSModule::HandleTable PSModule::sHandles = MakeFreshTable();

PSModule::PSModule(PSModuleTypes_e kind, uint32_t creationMask) : mKind(kind), muiCreationMask(creationMask)
{
    BUScopedLock lock(HandleLock());
    // With a full table the module is still constructed, but muiHandle stays kNoHandle and the
    // destructor then leaves the table alone.
    if (sHandles.freeCount == 0)
        return;
    int index = FindFreeEntry(sHandles.hint, kHandleCount);
    if (index < 0)
        index = FindFreeEntry(0, sHandles.hint);
    BU_ASSERT(index >= 0, "module handle free count disagrees with the table");
    if (index < 0)
        return;
    HandleEntry& entry = sHandles.entries[index];
    entry.module = this;
    // Entry 5 with serial 3 gives 0x50003; FromHandle gets 5 back by the shift and 3 by the mask.
    muiHandle = (static_cast<uint32_t>(index) << kHandleIndexShift) | entry.serial;
    sHandles.hint = (static_cast<unsigned>(index) + 1) % kHandleCount;
    --sHandles.freeCount;
}

PSModule::~PSModule()
{
    if (mpOwner != nullptr)
        mpOwner->RemoveModule(this);
    if (muiHandle == kNoHandle)
        return;
    BUScopedLock lock(HandleLock());
    const unsigned index = muiHandle >> kHandleIndexShift;
    HandleEntry& entry = sHandles.entries[index];
    BU_ASSERT(entry.module == this, "module handle entry taken by another module");
    if ((muiHandle & kHandleSerialMask) != entry.serial)
        return;
    // The serial goes from 0xFFFF back to 1: a larger value would spill into the index bits, and 0
    // would let kNoHandle match entry 0.
    entry.serial = entry.serial >= kHandleSerialMask ? kFirstSerial : entry.serial + 1;
    entry.module = nullptr;
    sHandles.hint = index;
    ++sHandles.freeCount;
}

PSModule* PSModule::FromHandle(uint32_t handle)
{
    if (handle >= kHandleLimit)
        return nullptr;
    BUScopedLock lock(HandleLock());
    const HandleEntry& entry = sHandles.entries[handle >> kHandleIndexShift];
    if (entry.module == nullptr || entry.serial != (handle & kHandleSerialMask))
        return nullptr;
    return entry.module;
}

void PSModule::ResetHandles()
{
    BUScopedLock lock(HandleLock());
    BU_ASSERT(sHandles.freeCount == kHandleCount, "module handles reset while modules live");
    sHandles = MakeFreshTable();
}

void PSModule::SetContext(uint32_t mask)
{
    muiContextMask = mask;
    if (mpOwner != nullptr)
        mpOwner->UpdateShouldExecutePhysModules();
}

void PSModule::WakeOwner() const
{
    // The module must be attached, as the owner is used without a null test.
    const PSBody::ActivationState state = mpOwner->mActivationState;
    if (state != PSBody::kStateNeverSleeps && state != PSBody::kStateOutside)
        mpOwner->OverrideActivationState(PSBody::kStateActive);
}

float PSModule::EngineTimeScale()
{
    return gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetTimeScale() : 1.0f;
}

unsigned PSModule::FrameStepCount()
{
    const unsigned steps = gpPhysicMgrPtr != nullptr ? gpPhysicMgrPtr->GetStepsRunThisFrame() : 0;
    // A count of 0 becomes 1, so that a frame time computed from it does not collapse to zero.
    return steps != 0 ? steps : 1;
}
