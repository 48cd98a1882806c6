/*
 * Turns the string and style CRCs of a window's load record into handles, and ends the window's
 * life by delayed or direct deletion.
 */
#include "Engine/Hud/HUDTextWindowStandIn.h"

#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZResourceMgr.h"

void HUDTextWindow::ResolveCRC()
{
    // Both handles are reset first, so a second call never keeps one resolved from an earlier
    // record.
    mhString = HUDTextLoadRecordStandIn::kNone;
    if (gpHUDMgrPtr != nullptr && mRecord.uiStringCRC != HUDTextLoadRecordStandIn::kNone)
        gpHUDMgrPtr->FindString(mRecord.uiStringCRC, mhString);
    mhStyle = kNoResourceHandle;
    if (mRecord.uiStyleCRC == HUDTextLoadRecordStandIn::kNone) {
        const ResourceHandle fallback = HUDTxtMgrBC::GetDefaultStyle();
        mhStyle = fallback != 0 ? fallback : kNoResourceHandle;
    } else if (gpResourceMgrPtr != nullptr) {
        mhStyle = gpResourceMgrPtr->GetResourceHandleByCRC(CM_RESOURCE_TEXT_STYLE, mRecord.uiStyleCRC, false);
    }
}

void HUDTextWindow::Release()
{
    // The direct path needs an object made with new, and the caller must not touch it afterwards.
    if (gpGraphicsMgrPtr != nullptr)
        RequestDelayedDeletion();
    else
        delete this;
}
