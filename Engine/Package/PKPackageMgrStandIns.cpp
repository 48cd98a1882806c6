// Stand-in: see PKPackageMgrStandIns.h.
#include "Engine/Package/PKPackageMgrStandIns.h"

#include "Engine/Package/PKPackageMgrBC.h"

namespace PKStandIn {

bool sbResourcesWaitingForDeletion = false;
bool sbPackageDeletion = false;
unsigned int suiObjectsDeleted = 0;

BUCriticalSection& DiscardableLoaderLock()
{
    static BUCriticalSection sLock;
    return sLock;
}

BUCriticalSection& RefRequestLock()
{
    static BUCriticalSection sLock;
    return sLock;
}

bool CanBeDeleted(GOGameObj*)
{
    return true;
}

void KillAndDelete(GOGameObj*)
{
    ++suiObjectsDeleted;
}

unsigned int PackageIndex(PKPackage*)
{
    return PKPackageMgrBC::kMainPackage;
}

} // namespace PKStandIn

PKPackageMgrBC* GLAPIPackage::spStandInPackageMgr = nullptr;

void GLAPIPackage::Load(unsigned int index, unsigned int loadFlags, LoadingPriorities_e priority)
{
    if (index == 0 || index == 0xFFFFFFFFu || spStandInPackageMgr == nullptr) {
        return;
    }
    spStandInPackageMgr->LoadPackage(index, 0xFFFFFFFFu, loadFlags, priority);
}
