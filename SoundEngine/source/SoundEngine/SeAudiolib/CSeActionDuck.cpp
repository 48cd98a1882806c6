#include "SoundEngine/SeAudiolib/CSeActionDuck.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeActionDuck* CSeActionDuck::Create(uint16_t type, SeUniqueID id)
{
    return static_cast<CSeActionDuck*>(Indexed(SeNew<CSeActionDuck>(g_DefaultPoolId, type, id)));
}

SERESULT CSeActionDuck::Execute(SePendingAction*)
{
    CSeBus* bus = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(m_ulElementID);
    if (!bus)
        return SE_Success;
    bus->DuckNotif();
    bus->Release();
    return SE_Success;
}
