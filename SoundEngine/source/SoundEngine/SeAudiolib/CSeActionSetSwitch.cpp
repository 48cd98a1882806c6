/*
 * Reads a switch group id and a switch state id, and on execution hands both to the RTPC manager
 * together with the pending action's game object, which is passed on without a null check here.
 */
#include "SoundEngine/SeAudiolib/CSeActionSetSwitch.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

CSeActionSetSwitch* CSeActionSetSwitch::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionSetSwitch*>(Indexed(SeNew<CSeActionSetSwitch>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionSetSwitch::SetActionParams(CSeBodyReader& reader)
{
    if (!reader.ReadU32(m_ulSwitchGroupID) || !reader.ReadU32(m_ulSwitchStateID))
        return SE_InvalidFile;
    return SE_Success;
}

SERESULT CSeActionSetSwitch::Execute(SePendingAction* pending)
{
    g_pRTPCMgr->SetSwitchInternal(m_ulSwitchGroupID, m_ulSwitchStateID, pending->pGameObj);
    return SE_Success;
}
