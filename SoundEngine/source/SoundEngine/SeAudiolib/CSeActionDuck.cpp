/*
 * Passes a due duck action on to its bus, which is looked up by id only when the action runs, so
 * an element that has left the index meanwhile is skipped and the action still succeeds.
 */
#include "SoundEngine/SeAudiolib/CSeActionDuck.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeActionDuck* CSeActionDuck::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionDuck*>(Indexed(SeNew<CSeActionDuck>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionDuck::Execute(SePendingAction*)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!node)
        return SE_Success;
    // Only a bus ducks; the bank may name anything.
    if (node->NodeCategory() == CSeParameterNodeBase::kCategoryBus)
        static_cast<CSeBus*>(node)->DuckNotif();
    node->Release();
    return SE_Success;
}
