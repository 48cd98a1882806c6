/*
 * Sets or resets a game parameter through the RTPC manager, using m_ulElementID as the parameter's
 * id rather than a node's. The overloads without an object forward a null one, so both forms end
 * in the same manager call.
 */
#include "SoundEngine/SeAudiolib/CSeActionSetGameParameter.h"

#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

CSeActionSetGameParameter* CSeActionSetGameParameter::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionSetGameParameter*>(
        Indexed(SeNew<CSeActionSetGameParameter>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionSetGameParameter::SetActionParams(CSeBodyReader& reader)
{
    return ReadRangedValueParams(reader, m_eValueMeaning, m_TargetValue);
}

void CSeActionSetGameParameter::ExecSetValue(CSeParameterNodeBase* node)
{
    ExecSetValue(node, nullptr);
}

void CSeActionSetGameParameter::ExecSetValue(CSeParameterNodeBase*, CSeRegisteredObj* obj)
{
    // Drawn again at each execution, so an action with a range can set a different value each
    // time.
    const float value = SeRangedValue(m_TargetValue);
    g_pRTPCMgr->SetRTPCInternal(m_ulElementID, value, obj, Transition(), m_eValueMeaning);
}

void CSeActionSetGameParameter::ExecResetValue(CSeParameterNodeBase* node)
{
    ExecResetValue(node, nullptr);
}

void CSeActionSetGameParameter::ExecResetValue(CSeParameterNodeBase*, CSeRegisteredObj* obj)
{
    g_pRTPCMgr->ResetRTPCValue(m_ulElementID, obj, Transition());
}
