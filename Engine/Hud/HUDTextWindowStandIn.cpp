#include "Engine/Hud/HUDTextWindowStandIn.h"

#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"

void HUDTextWindow::ResolveCRC()
{
    mhString = HUDTextLoadRecordStandIn::kNone;
    if (gpHUDMgrPtr != nullptr && mRecord.uiStringCRC != HUDTextLoadRecordStandIn::kNone)
        gpHUDMgrPtr->FindString(mRecord.uiStringCRC, mhString);
}

void HUDTextWindow::Release()
{
    if (gpGraphicsMgrPtr != nullptr)
        RequestDelayedDeletion();
    else
        delete this;
}
