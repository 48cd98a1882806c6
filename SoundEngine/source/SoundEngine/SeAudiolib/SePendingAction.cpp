/*
 * Holds the references a delayed action needs until it runs, and applies the end of its fades. The
 * game object is counted from construction to destruction, the external sources from
 * SetCustomParam until they are replaced or this object dies.
 */
#include "SoundEngine/SeAudiolib/SePendingAction.h"

#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

SePendingAction::SePendingAction(CSeRegisteredObj* gameObj) : pGameObj(gameObj)
{
    if (pGameObj)
        ++pGameObj->m_refCount;
}

SePendingAction::~SePendingAction()
{
    if (pGameObj)
        pGameObj->Release();
    if (UserParam.CustomParam.pExternalSrcs)
        UserParam.CustomParam.pExternalSrcs->Release();
}

void SePendingAction::SetCustomParam(const SeCustomParamType& param)
{
    if (UserParam.CustomParam.pExternalSrcs)
        UserParam.CustomParam.pExternalSrcs->Release();
    UserParam.CustomParam = param;
    if (param.pExternalSrcs)
        param.pExternalSrcs->AddRef();
}

void SePendingAction::TransUpdateValue(int32_t target, float, bool done)
{
    // Intermediate fade values are ignored. The type check must precede the cast below, since only
    // a play-and-continue action has the fade flags and pause count used here.
    if (!done || pAction->ActionType() != SeActionType_PlayAndContinue)
        return;
    auto* action = static_cast<CSeActionPlayAndContinue*>(pAction);
    switch (target) {
    case SePendingTransTarget_Play:
        action->m_PBTrans.bIsPSTransFading = false;
        break;
    case SePendingTransTarget_Stop:
        // Must precede StopPending, which ends this object's life.
        action->m_PBTrans.bIsPSTransFading = false;
        // Frees this pending action: nothing may touch it afterwards.
        g_pAudioMgr->StopPending(this);
        return;
    case SePendingTransTarget_Pause:
        action->m_PBTrans.bIsPRTransFading = false;
        g_pAudioMgr->PausePending(this);
        // This is the action's own count, distinct from ulPauseCount in this object.
        action->m_ulPauseCount = 0;
        break;
    case SePendingTransTarget_Resume:
        action->m_PBTrans.bIsPRTransFading = false;
        // Stop and play ends leave this count alone; pause and resume ends both zero it.
        action->m_ulPauseCount = 0;
        break;
    default:
        break;
    }
}
