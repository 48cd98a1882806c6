/*
 * Asks the state manager to fire the trigger whose id is this action's element id, on the pending
 * action's game object; a null object is passed on unchanged.
 */
#include "SoundEngine/SeAudiolib/CSeActionTrigger.h"

#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

CSeActionTrigger* CSeActionTrigger::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionTrigger*>(Indexed(SeNew<CSeActionTrigger>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionTrigger::Execute(SePendingAction* pending)
{
    g_pStateMgr->Trigger(m_ulElementID, pending->pGameObj);
    return SE_Success;
}
