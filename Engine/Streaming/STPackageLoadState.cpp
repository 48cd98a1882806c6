// Stand-in: see STPackageLoadState.h.
#include "Engine/Streaming/STPackageLoadState.h"

#include "Engine/Package/PKPackageMgr.h"

bool STPackageLoadState::IsLoadPending()
{
    // Without a package manager nothing can be loading, so the answer is false.
    return gpPackageMgrPtr != nullptr && gpPackageMgrPtr->GetLoadingPackage() != nullptr;
}
