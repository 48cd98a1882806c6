/*
 * Reads an action's exception ids and walks the nodes changed so far, handing each to a visitor.
 * The walk itself filters nothing: the visitor receives the action and can ask it for the
 * exceptions. Nodes are looked up by id at the moment of the visit, so ids no longer in the index
 * are passed over.
 */
#include "SoundEngine/SeAudiolib/CSeActionExcept.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// Visits the listed nodes found in the index. The length is read again at
// each step: a node's answer may shorten the list.
void VisitList(const CSeArray<SeUniqueID>& list, CSeActionExcept& action,
               void (*visit)(CSeActionExcept&, CSeParameterNodeBase&, CSeRegisteredObj*), CSeRegisteredObj* obj)
{
    for (uint32_t i = 0; i < list.Length(); ++i) {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(list[i]);
        if (!node)
            continue;
        visit(action, *node, obj);
        node->Release();
    }
}

} // namespace

SERESULT CSeActionExcept::SetExceptParams(CSeBodyReader& reader)
{
    // Emptied first, so a record applied again replaces the ids instead of adding to them.
    m_listElementException.Term();
    uint32_t count = 0;
    // The product is taken in 64 bits: in 32 bits a count of 0x40000001 times 4 would wrap to 4
    // and pass. After this check the reads in the loop cannot run short.
    if (!reader.ReadU32(count) || uint64_t{count} * sizeof(SeUniqueID) > reader.Remaining())
        return SE_InvalidFile;
    if (count == 0)
        return SE_Success;
    if (!m_listElementException.Reserve(count))
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        SeUniqueID id = 0;
        reader.ReadU32(id);
        m_listElementException.AddLast(id);
    }
    return SE_Success;
}

void CSeActionExcept::VisitModifiedNodes(NodeVisitor visit, CSeRegisteredObj* obj)
{
    VisitList(g_pRegistryMgr->ModifiedNodes(), *this, visit, obj);
    // A node present in several lists is visited once for each of them.
    g_pRegistryMgr->ForEachObject([&](CSeRegisteredObj* owner) { VisitNodesModifiedFor(owner, visit, obj); });
}

void CSeActionExcept::VisitNodesModifiedFor(CSeRegisteredObj* listOwner, NodeVisitor visit, CSeRegisteredObj* obj)
{
    if (listOwner && listOwner->m_pListModifiedNodes)
        VisitList(*listOwner->m_pListModifiedNodes, *this, visit, obj);
}
