/*
 * Lets game code control packages by index. Most functions look the package or its record up
 * through the package manager on every call, so no package pointer is kept between calls and a
 * missing manager is treated like a missing package. Loading and unloading are handed to the
 * manager, while pausing, time scale and flags are changed on the package itself. The deprecated
 * variants convert their arguments and call the newer functions. InitAPI puts everything into the
 * table.
 */
#include "Engine/GameLogic/GLAPIPackage.h"

#include <cstring>

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageInfo.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Streaming/STStreamMgr.h"

APIPackage* gpAPIPackage = nullptr;

namespace {

constexpr uint32_t kRefusedIndex = 0;
// Either bit is enough for a package to count as loaded, and likewise for loading below; both
// masks are tested with a non-zero AND.
constexpr uint32_t kStateIsLoaded = PKPackageBC::kStateLoaded | PKPackageBC::kStatePostInitialised;
constexpr uint32_t kStateIsLoading = PKPackageBC::kStateQueued | PKPackageBC::kStatePostLoading;
// Relies on LOADING_PRIORITY_LOW being the highest-numbered priority; one added after it would be
// refused until this changes.
constexpr unsigned kLoadingPriorityCount = LOADING_PRIORITY_LOW + 1;

PKPackage* Package(uint32_t index)
{
    return gpPackageMgrPtr ? gpPackageMgrPtr->GetPackage(index) : nullptr;
}

const PKPackageInfo* Info(uint32_t index)
{
    return gpPackageMgrPtr ? gpPackageMgrPtr->GetPackageInfo(index) : nullptr;
}

// A missing package reads as 0, no bits set, so the state queries built on this answer false
// without a check of their own.
uint32_t State(uint32_t index)
{
    const PKPackage* package = Package(index);
    return package ? package->GetState() : 0;
}

// Also covers a missing manager, so callers may use gpPackageMgrPtr without another check once
// this has returned false.
bool IsRefused(uint32_t index)
{
    return index == kRefusedIndex || index == GLAPIPackage::kAllPackages || gpPackageMgrPtr == nullptr;
}

// Both the running logic instance and its owner may be missing, and either case gives kNoHandle.
GameObjHandle Requester()
{
    const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
    return current && current->GetOwner() ? current->GetOwner()->GetHandle() : GOGameObj::kNoHandle;
}

void Reload(uint32_t index, uint32_t option, LoadingPriorities_e priority)
{
    if (!IsRefused(index))
        gpPackageMgrPtr->ReloadPackage(index, Requester(), option, priority);
}

void Unload(uint32_t index)
{
    if (gpPackageMgrPtr)
        gpPackageMgrPtr->UnloadPackage(index);
}

// The option counts only when deactivating; activation ignores it.
void Activate(uint32_t index, bool activate, bool option)
{
    if (gpPackageMgrPtr == nullptr)
        return;
    if (activate)
        gpPackageMgrPtr->ActivatePackage(index);
    else
        gpPackageMgrPtr->DeactivatePackage(index, option);
}

void Activate_Deprecated(uint32_t index, bool activate)
{
    Activate(index, activate, false);
}

// Not while an unload is pending or the package still loads.
bool IsLoaded(uint32_t index)
{
    // A package marked for unloading is still in the table, so the mark has to be asked for
    // separately from the state.
    if (gpPackageMgrPtr == nullptr || gpPackageMgrPtr->HasUnloadMark(index) || Package(index) == nullptr)
        return false;
    const uint32_t state = State(index);
    // The queued bit wins over the loaded ones: a state with both kStateQueued and kStateLoaded
    // answers false here and true in IsLoading.
    return (state & PKPackageBC::kStateQueued) == 0 && (state & kStateIsLoaded) != 0;
}

bool IsLoading(uint32_t index)
{
    return (State(index) & kStateIsLoading) != 0;
}

bool IsUnloaded(uint32_t index)
{
    return Package(index) == nullptr;
}

bool IsActivated(uint32_t index)
{
    return (State(index) & PKPackageBC::kStateActive) != 0;
}

bool HasLoadFailed(uint32_t index)
{
    return (State(index) & PKPackageBC::kStateFailed) != 0;
}

// Reads mpNext after fn returns, so fn must not unlink or destroy the package it is given. Without
// a manager the loop does not run.
template <class Fn>
void EachListedPackage(Fn fn)
{
    for (PKPackage* package = gpPackageMgrPtr ? gpPackageMgrPtr->GetFirstPackage() : nullptr; package;
         package = package->mpNext)
        fn(*package);
}

// The mask is handed over whole, so 0 is the value that asks for no pause.
void Pause(uint32_t index, uint32_t mask)
{
    if (index == GLAPIPackage::kAllPackages) {
        EachListedPackage([mask](PKPackage& package) { package.Pause(mask); });
        return;
    }
    if (PKPackage* package = Package(index))
        package->Pause(mask);
}

// Translates the old on/off argument into a mask: true sets all 32 bits, false none.
uint32_t PauseMask(bool pause)
{
    return pause ? GLAPIPackage::kPauseAll : 0;
}

void Pause_Deprecated(uint32_t index, bool pause)
{
    Pause(index, PauseMask(pause));
}

// Both ends are included. Walking the package list instead of the indices keeps a wide range
// cheap, and a range with first above last matches nothing.
void PauseRange(uint32_t first, uint32_t last, uint32_t mask)
{
    EachListedPackage([=](PKPackage& package) {
        if (package.GetIndex() >= first && package.GetIndex() <= last)
            package.Pause(mask);
    });
}

void PauseRange_Deprecated(uint32_t first, uint32_t last, bool pause)
{
    PauseRange(first, last, PauseMask(pause));
}

uint32_t GetPausedMask(uint32_t index)
{
    const PKPackage* package = Package(index);
    return package ? package->GetPausedMask() : 0;
}

bool IsPaused_Deprecated(uint32_t index)
{
    return GetPausedMask(index) != 0;
}

// masks[i] belongs to package first + i; entries of missing packages stay.
void SavePauseStatus(uint32_t first, uint32_t last, uint32_t* masks)
{
    // The second test ends the loop at the table's end, even when last is 0xFFFFFFFF and index <=
    // last could never fail. For first 10 and last 12 the caller's array needs three entries, and
    // package 11 uses masks[1].
    for (uint32_t index = first; index <= last && index < PKPackageMgrBC::kPackageCount; ++index) {
        if (const PKPackage* package = Package(index))
            masks[index - first] = package->GetPausedMask();
    }
}

// Needs the same first as the save, since entries are found by their distance from it. A package
// that has appeared since then takes an entry the save did not write, so the array should be
// filled beforehand.
void RestorePauseStatus(uint32_t first, uint32_t last, const uint32_t* masks)
{
    for (uint32_t index = first; index <= last && index < PKPackageMgrBC::kPackageCount; ++index) {
        if (PKPackage* package = Package(index))
            package->Pause(masks[index - first]);
    }
}

void SetTimeScale(uint32_t index, float scale)
{
    if (PKPackage* package = Package(index))
        package->mfTimeScale = scale;
}

// 1 is the neutral factor, so a caller can multiply by the answer even when the package is
// missing.
float GetTimeScale(uint32_t index)
{
    const PKPackage* package = Package(index);
    return package ? package->mfTimeScale : 1.0f;
}

void PackageSetRenderCamMask(uint32_t index, uint32_t mask)
{
    if (PKPackage* package = Package(index))
        package->SetGlobalRenderCamMask(mask);
}

uint32_t PackageGetRenderCamMask(uint32_t index)
{
    const PKPackage* package = Package(index);
    return package ? package->GetRenderCamMask() : 0;
}

void SetLoadFlags(uint32_t index, uint32_t flags)
{
    if (!IsRefused(index))
        gpPackageMgrPtr->SetPackageLoadFlags(index, flags);
}

// Unlike SetLoadFlags, this accepts index 0 and refuses only kAllPackages.
void SetCachePriority(uint32_t index, uint32_t priority)
{
    if (index != GLAPIPackage::kAllPackages && gpPackageMgrPtr)
        gpPackageMgrPtr->SetPackageCachePriority(index, priority);
}

void ChangeLoadingPriority(uint32_t index, LoadingPriorities_e priority)
{
    PKPackage* package = Package(index);
    // The limit is unsigned, so a negative priority converts to a large number and is refused too.
    if (package != nullptr && priority < kLoadingPriorityCount)
        package->meLoadingPriority.store(priority);
}

void EnableHiResTextureLoading(uint32_t index)
{
    PKPackage* package = Package(index);
    // Does nothing unless high-resolution loading was disabled, so repeated calls do not ask for
    // another refresh.
    if (package == nullptr || (package->muiLoadFlags & PKPackageBC::kLoadFlagHiResDisabled) == 0)
        return;
    package->muiLoadFlags =
        (package->muiLoadFlags & ~PKPackageBC::kLoadFlagHiResDisabled) | PKPackageBC::kLoadFlagHiResRefresh;
}

void LockRSOMemory(uint32_t index)
{
    if (PKPackage* package = Package(index))
        package->muiLoadFlags |= PKPackageBC::kLoadFlagLockedMemory;
}

uint32_t GetEnvironmentCount(uint32_t index)
{
    const PKPackage* package = Package(index);
    return package ? package->GetEnvironmentCount() : 0;
}

EnvironmentHandle GetEnvironmentHandle(uint32_t index, uint32_t environment)
{
    const PKPackage* package = Package(index);
    // The bound keeps the handle from naming an environment the package does not have.
    if (!package || environment >= package->GetEnvironmentCount())
        return GLAPIPackage::kNoEnvironment;
    return index << PKPackageBC::kEnvironmentShift | environment;
}

// The record's name is copied with a bound: it comes from package data.
void Cache(uint32_t index)
{
    const PKPackageInfo* info = Info(index);
    if (info == nullptr || gpStreamMgrPtr == nullptr)
        return;
    // One byte longer than the name field and zeroed, so the copy ends in a null even when the
    // name fills all kNameSize bytes.
    char name[PKPackageInfo::kNameSize + 1] = {};
    std::memcpy(name, info->szFileName, PKPackageInfo::kNameSize);
    gpStreamMgrPtr->CacheFileOffline(name);
}

// Returns a pointer into the record itself, not a copy, so it must not be used after the record
// goes away.
const char* GetPackageName(uint32_t index)
{
    const PKPackageInfo* info = Info(index);
    return info ? info->szFileName : nullptr;
}

// The size selects the layout the caller was built for: an older caller's buffer holds only 148 or
// 152 bytes, and copying the full record would write past it. This works as long as new fields are
// added at the record's end. On failure out is left untouched.
bool CopyInformation(uint32_t index, PKPackageInfo& out, size_t size)
{
    const PKPackageInfo* info = Info(index);
    if (info == nullptr)
        return false;
    std::memcpy(&out, info, size);
    return true;
}

bool GetInformation(uint32_t index, PKPackageInfo& out)
{
    return CopyInformation(index, out, sizeof(PKPackageInfo));
}

bool GetInformation_Deprecated(uint32_t index, PKPackageInfo& out)
{
    return CopyInformation(index, out, GLAPIPackage::kInformationSizeV2);
}

bool GetInformation_Deprecated_v1(uint32_t index, PKPackageInfo& out)
{
    return CopyInformation(index, out, GLAPIPackage::kInformationSizeV1);
}

} // namespace

void GLAPIPackage::Load(uint32_t index, uint32_t option, LoadingPriorities_e priority)
{
    if (!IsRefused(index))
        gpPackageMgrPtr->LoadPackage(index, Requester(), option, priority);
}

// Fills 34 of the 35 slots; Unused18 gets nothing here. The two render-camera slots take functions
// with a Package prefix, and Load is the class's static member, so it can also be called without
// the table.
void GLAPIPackage::InitAPI()
{
    mAPI.Load = &Load;
    mAPI.IsLoaded = &IsLoaded;
    mAPI.Activate_Deprecated = &Activate_Deprecated;
    mAPI.IsActivated = &IsActivated;
    mAPI.Unload = &Unload;
    mAPI.Pause_Deprecated = &Pause_Deprecated;
    mAPI.IsPaused_Deprecated = &IsPaused_Deprecated;
    mAPI.PauseRange_Deprecated = &PauseRange_Deprecated;
    mAPI.SavePauseStatus = &SavePauseStatus;
    mAPI.RestorePauseStatus = &RestorePauseStatus;
    mAPI.Cache = &Cache;
    mAPI.ChangeLoadingPriority = &ChangeLoadingPriority;
    mAPI.EnableHiResTextureLoading = &EnableHiResTextureLoading;
    mAPI.HasLoadFailed = &HasLoadFailed;
    mAPI.GetEnvironmentCount = &GetEnvironmentCount;
    mAPI.GetEnvironmentHandle = &GetEnvironmentHandle;
    mAPI.GetPackageName = &GetPackageName;
    mAPI.IsLoading = &IsLoading;
    mAPI.GetInformation_Deprecated_v1 = &GetInformation_Deprecated_v1;
    mAPI.SetRenderCamMask = &PackageSetRenderCamMask;
    mAPI.LockRSOMemory = &LockRSOMemory;
    mAPI.Pause = &Pause;
    mAPI.GetPausedMask = &GetPausedMask;
    mAPI.PauseRange = &PauseRange;
    mAPI.SetTimeScale = &SetTimeScale;
    mAPI.GetTimeScale = &GetTimeScale;
    mAPI.IsUnloaded = &IsUnloaded;
    mAPI.SetLoadFlags = &SetLoadFlags;
    mAPI.GetInformation_Deprecated = &GetInformation_Deprecated;
    mAPI.GetInformation = &GetInformation;
    mAPI.SetCachePriority = &SetCachePriority;
    mAPI.GetRenderCamMask = &PackageGetRenderCamMask;
    mAPI.Reload = &Reload;
    mAPI.Activate = &Activate;
}
