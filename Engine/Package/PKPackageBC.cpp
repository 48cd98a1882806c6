// Stand-in: see PKPackageBC.h.
#include "Engine/Package/PKPackageBC.h"

#include "Engine/Package/PKPackageMgrBC.h"

void PKPackageBC::Preload(unsigned int index, unsigned int requester, unsigned int loadFlags,
                          LoadingPriorities_e priority, unsigned int cachePriority)
{
    muiIndex = index;
    SetState(PKPackageMgrBC::kStateQueued);
    muiLoadFlags = loadFlags;
    muiCachePriority = cachePriority;
    muiRequester = requester;
    meLoadingPriority = priority;
}

void PKPackageBC::StartLoad()
{
    SetState(PKPackageMgrBC::kStateThreadRunning);
    mbHasLoadingThread = true;
}

void PKPackageBC::Update()
{
    if (mbHasLoadingThread && (GetState() & PKPackageMgrBC::kStateThreadRunning) == 0) {
        mbHasLoadingThread = false;
        SetState(PKPackageMgrBC::kStateJoined | PKPackageMgrBC::kStateLoaded);
    }
}

void PKPackageBC::Activate(bool on)
{
    if (on) {
        SetState(PKPackageMgrBC::kStateActivationRequested);
    } else {
        ClearState(PKPackageMgrBC::kStateActivationRequested);
    }
}

void PKPackageBC::CleanUp()
{
    ClearState(PKPackageMgrBC::kStateActive);
}

bool PKPackageBC::HasDependentPackage() const
{
    for (const PKPackageBC* other = mManager.GetFirstPackage(); other != nullptr; other = other->mpNext) {
        const PKPackageInfo* info = mManager.GetPackageInfo(other->muiIndex);
        if (info == nullptr) {
            continue;
        }
        for (unsigned int i = 0; i < info->uiDependencyCount && i < PKPackageInfo::kMaxDependencies; ++i) {
            if (info->auiDependencies[i] == muiIndex) {
                return true;
            }
        }
    }
    return false;
}
