// Stand-in: see PKPackageMgrStandIns.h.
#include "Engine/Package/PKPackageMgrStandIns.h"

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageBC.h"

namespace PKStandIn {

bool HasPostedMessages(const GOGameObj* object)
{
    // A null object counts as having nothing pending.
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

// Returns the static array itself by reference, so every caller reads and writes the same three
// texts, which start out as zeros.
char (&EngineTexts())[3][32]
{
    static char sTexts[3][32] = {};
    return sTexts;
}

} // namespace PKStandIn
