/*
 * Switches whether an audio node uses its states: the element is looked up by id with a reference
 * held for the call, and UseState gets true for type 0x1002 and false for any other type.
 */
#include "SoundEngine/SeAudiolib/CSeActionUseState.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeActionUseState* CSeActionUseState::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionUseState*>(Indexed(SeNew<CSeActionUseState>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionUseState::Execute(SePendingAction*)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return SE_Success;
    node->UseState(m_eActionType == kTypeUseState);
    node->Release();
    return SE_Success;
}
