/*
 * Applies or withdraws an offset on one node property, fixed at creation by m_ePropID, so the same
 * code serves each property. The inherited Execute picks the operation and supplies the node; the
 * operations end in SetSeProp or ResetSeProp with the action's fade curve and time.
 */
#include "SoundEngine/SeAudiolib/CSeActionSetSeProp.h"

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeActionSetSeProp* CSeActionSetSeProp::Create(uint16_t type, SeUniqueID id, SePropID prop)
{
    return static_cast<CSeActionSetSeProp*>(Indexed(SeNew<CSeActionSetSeProp>(g_DefaultPoolId, type, id, prop)));
}

SERESULT CSeActionSetSeProp::SetActionParams(CSeBodyReader& reader)
{
    return ReadRangedValueParams(reader, m_eValueMeaning, m_TargetValue);
}

void CSeActionSetSeProp::ExecSetValue(CSeParameterNodeBase* node)
{
    ExecSetValue(node, nullptr);
}

void CSeActionSetSeProp::ExecSetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj)
{
    const float value = SeRangedValue(m_TargetValue);
    const TransParams trans = Transition();
    node->SetSeProp(m_ePropID, obj, m_eValueMeaning, value, trans.eFadeCurve, trans.TransitionTime);
}

void CSeActionSetSeProp::ExecResetValue(CSeParameterNodeBase* node)
{
    const TransParams trans = Transition();
    node->ResetSeProp(m_ePropID, trans.eFadeCurve, trans.TransitionTime);
}

void CSeActionSetSeProp::ExecResetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj)
{
    const TransParams trans = Transition();
    // The ResetSeProp call takes no object, so one object's reset goes through SetSeProp with the
    // default meaning and 0.0.
    node->SetSeProp(m_ePropID, obj, SeValueMeaning_Default, 0.0f, trans.eFadeCurve, trans.TransitionTime);
}

void CSeActionSetSeProp::ExecResetValueAll(CSeParameterNodeBase* node)
{
    ExecResetValue(node);
}

void CSeActionSetSeProp::ExecResetValueExcept(CSeParameterNodeBase* node)
{
    // The test is on the node's id alone; an excepted node is skipped and keeps its value.
    if (!IsException(node->ID()))
        ExecResetValue(node);
}

void CSeActionSetSeProp::ExecResetValueExcept(CSeParameterNodeBase* node, CSeRegisteredObj* obj)
{
    if (!IsException(node->ID()))
        ExecResetValue(node, obj);
}
