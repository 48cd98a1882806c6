/*
 * Turns the type code of a value action into one of the set or reset operations that the derived
 * classes implement. The family bits decide between set and reset, and the scope bits decide which
 * nodes and which game object are reached. Game parameters branch off early because they have no
 * node; the other families go through the index for one element or through a visit of the modified
 * nodes. The readers here parse the part of the body that derived actions share.
 */
#include "SoundEngine/SeAudiolib/CSeActionSetValue.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"

namespace {

// A family not listed here is treated as a set, so a new reset family must be added or Execute
// would run its set operation.
bool IsResetFamily(uint8_t family)
{
    switch (family) {
    case SeActionFamily_Unmute:
    case SeActionFamily_ResetPitch:
    case SeActionFamily_ResetVolume:
    case SeActionFamily_ResetLPF:
    case SeActionFamily_ResetGameParameter:
        return true;
    default:
        return false;
    }
}

} // namespace

TransParams CSeActionSetValue::Transition() const
{
    return TransParams{GetTransitionTime(), static_cast<SeCurveInterpolation>(m_eFadeCurve)};
}

SERESULT CSeActionSetValue::ReadFadeCurve(CSeBodyReader& reader)
{
    uint8_t curve = 0;
    if (!reader.ReadU8(curve))
        return SE_InvalidFile;
    // Bits of the byte outside the mask are dropped.
    m_eFadeCurve = curve & SeActionFadeCurveMask;
    return SE_Success;
}

SERESULT CSeActionSetValue::ReadRangedValueParams(CSeBodyReader& reader, SeValueMeaning& meaning,
                                                  RANGED_PARAMETER_F32& value)
{
    // The curve byte comes first in the body, so it has to be consumed before the meaning and the
    // three floats.
    const SERESULT result = ReadFadeCurve(reader);
    if (result != SE_Success)
        return result;
    uint8_t meaningByte = 0;
    if (!reader.ReadU8(meaningByte) || !reader.ReadF32(value.m_base) || !reader.ReadF32(value.m_rangeOffset.m_min) ||
        !reader.ReadF32(value.m_rangeOffset.m_max))
        return SE_InvalidFile;
    meaning = static_cast<SeValueMeaning>(meaningByte);
    return SetExceptParams(reader);
}

void CSeActionSetValue::ExecOnElement(bool set, CSeRegisteredObj* obj)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return;
    if (set) {
        // The two overloads are not interchangeable: for a property reset, the one without an
        // object calls ResetSeProp, while the other sets a default for that object only.
        if (obj)
            ExecSetValue(node, obj);
        else
            ExecSetValue(node);
    } else {
        if (obj)
            ExecResetValue(node, obj);
        else
            ExecResetValue(node);
    }
    node->Release();
}

SERESULT CSeActionSetValue::Execute(SePendingAction* pending)
{
    CSeRegisteredObj* const obj = pending->pGameObj;
    const uint8_t family = SeActionFamilyOf(m_eActionType);
    const bool reset = IsResetFamily(family);
    const uint8_t scope = m_eActionType & SeActionType_ScopeMask;
    // Game parameters have no node; the object only with the object scope.
    if (family == SeActionFamily_SetGameParameter || family == SeActionFamily_ResetGameParameter) {
        CSeRegisteredObj* const target = scope == SeActionScope_ElementO ? obj : nullptr;
        // Wider scopes succeed without doing anything for a game parameter.
        if (scope != SeActionScope_Element && scope != SeActionScope_ElementO)
            return SE_Success;
        if (reset)
            ExecResetValue(nullptr, target);
        else
            ExecSetValue(nullptr, target);
        return SE_Success;
    }
    switch (scope) {
    case SeActionScope_Element:
        ExecOnElement(!reset, nullptr);
        break;
    case SeActionScope_ElementO:
        // Without this test a null object would reach ExecOnElement, which takes null to mean
        // everyone, and an action meant for one object would change the element for all.
        if (obj)
            ExecOnElement(!reset, obj);
        break;
    case SeActionScope_All:
        // The wide scopes exist for resets only; a set with one of them does nothing and still
        // succeeds.
        if (reset)
            VisitModifiedNodes(
                [](CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj*) {
                    static_cast<CSeActionSetValue&>(action).ExecResetValueAll(&node);
                },
                nullptr);
        break;
    case SeActionScope_AllO:
        // The object is passed twice: first to choose the nodes modified for it, then as the
        // target given to the callback.
        if (reset)
            VisitNodesModifiedFor(
                obj,
                [](CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj* target) {
                    // There is no reset-all operation for a single object, so the plain per-object
                    // reset runs on each visited node.
                    static_cast<CSeActionSetValue&>(action).ExecResetValue(&node, target);
                },
                obj);
        break;
    case SeActionScope_AllExcept:
        if (reset)
            VisitModifiedNodes(
                [](CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj*) {
                    static_cast<CSeActionSetValue&>(action).ExecResetValueExcept(&node);
                },
                nullptr);
        break;
    case SeActionScope_AllExceptO:
        // Same visit as for SeActionScope_AllO, but the operation called is the one that checks
        // the exceptions, so the filtering happens per node and not in the visit.
        if (reset)
            VisitNodesModifiedFor(
                obj,
                [](CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj* target) {
                    static_cast<CSeActionSetValue&>(action).ExecResetValueExcept(&node, target);
                },
                obj);
        break;
    default:
        break;
    }
    return SE_Success;
}
