/*
 * Supplies the mute and unmute steps behind the set-value action: each hook takes the action's
 * transition and forwards it to the node with its curve and time. A null object stands for
 * everyone, and the except variants first test the node's id against the exceptions read at load.
 */
#include "SoundEngine/SeAudiolib/CSeActionMute.h"

#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeActionMute* CSeActionMute::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionMute*>(Indexed(SeNew<CSeActionMute>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionMute::SetActionParams(CSeBodyReader& reader)
{
    // The curve byte comes before the exception count in the record, so a failed read ends the
    // load here.
    const SERESULT result = ReadFadeCurve(reader);
    return result == SE_Success ? SetExceptParams(reader) : result;
}

void CSeActionMute::ExecSetValue(CSeParameterNodeBase* node)
{
    const TransParams trans = Transition();
    node->Mute(nullptr, trans.eFadeCurve, trans.TransitionTime);
}

void CSeActionMute::ExecSetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj)
{
    const TransParams trans = Transition();
    node->Mute(obj, trans.eFadeCurve, trans.TransitionTime);
}

void CSeActionMute::ExecResetValue(CSeParameterNodeBase* node)
{
    const TransParams trans = Transition();
    node->Unmute(nullptr, trans.eFadeCurve, trans.TransitionTime);
}

void CSeActionMute::ExecResetValue(CSeParameterNodeBase* node, CSeRegisteredObj* obj)
{
    const TransParams trans = Transition();
    node->Unmute(obj, trans.eFadeCurve, trans.TransitionTime);
}

// Unlike ExecResetValue with its null object, this uses the node's separate UnmuteAll call.
void CSeActionMute::ExecResetValueAll(CSeParameterNodeBase* node)
{
    const TransParams trans = Transition();
    node->UnmuteAll(trans.eFadeCurve, trans.TransitionTime);
}

// Without an object, nodes that are not exceptions get the full UnmuteAll; the overload below
// unmutes for the given object only.
void CSeActionMute::ExecResetValueExcept(CSeParameterNodeBase* node)
{
    if (!IsException(node->ID()))
        ExecResetValueAll(node);
}

void CSeActionMute::ExecResetValueExcept(CSeParameterNodeBase* node, CSeRegisteredObj* obj)
{
    if (!IsException(node->ID()))
        ExecResetValue(node, obj);
}
