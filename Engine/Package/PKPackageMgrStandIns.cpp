// Stand-in: see PKPackageMgrStandIns.h.
#include "Engine/Package/PKPackageMgrStandIns.h"

#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Hud/HUDStringNamesStandIn.h"
#include "Engine/Package/PKPackageBC.h"
#include "Engine/Package/PKPackageMgr.h"

namespace PKStandIn {

GameObjHandle shFileIOErrorHandler = 0x80000006u;

bool HasPostedMessages(const GOGameObj* object)
{
    return object != nullptr && object->HasPendingPostedMessages();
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
    GameObjHandle requester = kNoGameObjHandle;
    if (const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance(); current && current->mpOwner) {
        requester = current->mpOwner->handle;
    }
    gpPackageMgrPtr->LoadPackage(index, requester, loadFlags, priority);
}

} // namespace PKStandIn
