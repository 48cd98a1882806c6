/*
 * Sets or resets the effect bypass of nodes, with the family of the type code choosing between the
 * two and its scope choosing the nodes. Element scopes look up one node, while the wider scopes
 * walk the lists of modified nodes with a visitor and act only for a reset. The slot mask read at
 * load limits both operations.
 */
#include "SoundEngine/SeAudiolib/CSeActionBypassFX.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"

CSeActionBypassFX* CSeActionBypassFX::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionBypassFX*>(Indexed(SeNew<CSeActionBypassFX>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionBypassFX::SetActionParams(CSeBodyReader& reader)
{
    uint8_t bypass = 0;
    uint8_t mask = 0;
    if (!reader.ReadU8(bypass) || !reader.ReadU8(mask))
        return SE_InvalidFile;
    m_bIsBypass = bypass != 0;
    // The record gives eight bits, so a loaded mask reaches slots 0 to 7 at most, while an action
    // that was not loaded keeps its default.
    m_uTargetMask = mask;
    return SetExceptParams(reader);
}

void CSeActionBypassFX::ExecOnElement(bool reset, CSeRegisteredObj* obj)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return;
    // A bypass passes the new bits, then the slots concerned: mask 0x05 gives 0x05 and 0x05 to
    // switch the bypass on, 0 and 0x05 to lift it.
    if (reset)
        node->ResetBypassFX(m_uTargetMask, obj);
    else
        node->BypassFX(m_bIsBypass ? m_uTargetMask : 0, m_uTargetMask, obj);
    node->Release();
}

SERESULT CSeActionBypassFX::Execute(SePendingAction* pending)
{
    CSeRegisteredObj* const obj = pending->pGameObj;
    const bool reset = SeActionFamilyOf(m_eActionType) == SeActionFamily_ResetBypassFX;
    // A lambda without captures converts to the plain function pointer the walks take, so the mask
    // is reached through the action; the cast holds because the walks pass on this same object.
    const auto resetNode = [](CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj* target) {
        node.ResetBypassFX(static_cast<CSeActionBypassFX&>(action).m_uTargetMask, target);
    };
    const auto resetUnlessException = [](CSeActionExcept& action, CSeParameterNodeBase& node, CSeRegisteredObj*) {
        if (!action.IsException(node.ID()))
            node.ResetBypassFX(static_cast<CSeActionBypassFX&>(action).m_uTargetMask, nullptr);
    };
    switch (m_eActionType & SeActionType_ScopeMask) {
    case SeActionScope_Element:
        ExecOnElement(reset, nullptr);
        break;
    case SeActionScope_ElementO:
        // Without this test a missing object would become a null target, which stands for
        // everyone.
        if (obj)
            ExecOnElement(reset, obj);
        break;
    case SeActionScope_All:
        if (reset)
            VisitModifiedNodes(resetNode, nullptr);
        break;
    case SeActionScope_AllO:
        if (reset)
            VisitNodesModifiedFor(obj, resetNode, obj);
        break;
    case SeActionScope_AllExcept:
        if (reset)
            VisitModifiedNodes(resetUnlessException, nullptr);
        break;
    case SeActionScope_AllExceptO:
        // The nodes of the object's list are reset for every object.
        if (reset)
            VisitNodesModifiedFor(obj, resetUnlessException, nullptr);
        break;
    default:
        break;
    }
    return SE_Success;
}
