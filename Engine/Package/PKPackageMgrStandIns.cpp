// Stand-in: see PKPackageMgrStandIns.h.
#include "Engine/Package/PKPackageMgrStandIns.h"

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Hud/HUDStringNamesStandIn.h"
#include "Engine/Package/PKPackageBC.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace PKStandIn {

ResourcesWaitingFlag sbResourcesWaitingForDeletion;
bool sbPackageDeletion = false;
unsigned int suiForcePrepareCalls = 0;
unsigned int suiResolveCalls = 0;
unsigned int suiActivationUpdates = 0;
const GOGameObj* spObjectWithPostedMessages = nullptr;
GameObjHandle shFileIOErrorHandler = 0x80000006u;

BUCriticalSection& DiscardableLoaderLock()
{
    static BUCriticalSection sLock;
    return sLock;
}

// The reference-request thread's queue lock while a resource manager
// exists; a lock of its own before.
BUCriticalSection& RefRequestLock()
{
    static BUCriticalSection sLock;
    return gpResourceMgrPtr != nullptr ? gpResourceMgrPtr->GetRefResRequestThread().GetLock() : sLock;
}

ResourcesWaitingFlag::operator bool() const
{
    return mbForced || (gpResourceMgrPtr != nullptr && gpResourceMgrPtr->AreResourcesWaitingForDeletion());
}

void ForcePrepareDiscardableLoad(unsigned int index)
{
    ++suiForcePrepareCalls;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ForcePrepareDiscardableLoad(index);
}

int LoadDiscardableDataChunk(BUStream& stream, unsigned int index)
{
    return gpResourceMgrPtr != nullptr ? gpResourceMgrPtr->LoadDiscardableDataChunk(stream, index) : 0;
}

void ResolveCRC(unsigned int index)
{
    ++suiResolveCalls;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ResolveCRC(index);
}

void UpdatePackageActivation(unsigned int index, bool active)
{
    ++suiActivationUpdates;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->UpdatePackageActivation(index, active);
}

void RemovePackageRef(unsigned int index, bool lockedMemory)
{
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->RemovePackageRef(index, lockedMemory);
}

bool HasPendingMustLoadData(unsigned int index)
{
    return gpResourceMgrPtr != nullptr && gpResourceMgrPtr->HasPendingMustLoadData(index);
}

bool HasPostedMessages(const GOGameObj* object)
{
    return object != nullptr && (object == spObjectWithPostedMessages || object->HasPendingPostedMessages());
}

void KillAndDelete(GOGameObj* object)
{
    delete object;
}

void PostLoadPackage(PKPackageBC& package)
{
    package.SetState(PKPackageBC::kStateLoaded);
    package.ClearState(PKPackageBC::kStatePostLoading);
}

void LoadStreamedFilesHeader(const char*, unsigned int) {}

void UnloadStreamedFilesHeader(unsigned int) {}

void RemoveHUDNames(unsigned int package)
{
    HUDStringNamesStandIn::RemovePackage(package);
}

char (&EngineTexts())[3][32]
{
    static char sTexts[3][32] = {};
    return sTexts;
}

GameObjHandle GetFileIOErrorHandler()
{
    return shFileIOErrorHandler;
}

// The requester is the object of the running logic, -1 when none.
void APIPackageLoad(unsigned int index, unsigned int loadFlags, LoadingPriorities_e priority)
{
    if (index == 0 || index == 0xFFFFFFFFu || gpPackageMgrPtr == nullptr) {
        return;
    }
    GameObjHandle requester = 0xFFFFFFFFu;
    if (const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance(); current && current->mpOwner) {
        requester = current->mpOwner->handle;
    }
    gpPackageMgrPtr->LoadPackage(index, requester, loadFlags, priority);
}

} // namespace PKStandIn
