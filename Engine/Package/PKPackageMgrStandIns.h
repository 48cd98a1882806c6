// Stand-in: what the package manager asks of the resource manager, the
// discardable-data loader, the reference-request thread, game objects and
// the engine API, until those land. Tests set the flags directly.
#pragma once

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Package/PKLoadingPriorities.h"

class GOGameObj;
class PKPackage;
class PKPackageMgrBC;

namespace PKStandIn {

// Resource manager: resources wait for deletion; a package deletion is in progress.
extern bool sbResourcesWaitingForDeletion;
extern bool sbPackageDeletion;
// The discardable loader's loading-manager lock and the reference-request thread's lock.
BUCriticalSection& DiscardableLoaderLock();
BUCriticalSection& RefRequestLock();
// Game objects: deletable now; killed and deleted (counted).
bool CanBeDeleted(GOGameObj* object);
void KillAndDelete(GOGameObj* object);
extern unsigned int suiObjectsDeleted;
// Packages: the index of the package a chunk belongs to (only the main
// package carries package information).
unsigned int PackageIndex(PKPackage* package);

} // namespace PKStandIn

// The package family of the engine API: Load asks the package manager that
// was set here, with no requester (-1).
struct GLAPIPackage {
    static void Load(unsigned int index, unsigned int loadFlags, LoadingPriorities_e priority);
    static PKPackageMgrBC* spStandInPackageMgr;
};
