/*
 * Reads a state group id and a state id, and hands the pair to the state manager on execution; the
 * pending action is ignored, so the change is not tied to a game object.
 */
#include "SoundEngine/SeAudiolib/CSeActionSetState.h"

#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

CSeActionSetState* CSeActionSetState::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionSetState*>(Indexed(SeNew<CSeActionSetState>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionSetState::SetActionParams(CSeBodyReader& reader)
{
    if (!reader.ReadU32(m_ulStateGroupID) || !reader.ReadU32(m_ulTargetStateID))
        return SE_InvalidFile;
    return SE_Success;
}

SERESULT CSeActionSetState::Execute(SePendingAction*)
{
    g_pStateMgr->SetStateInternal(m_ulStateGroupID, m_ulTargetStateID, false, false);
    return SE_Success;
}
