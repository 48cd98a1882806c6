/*
 * Creates shared effect definitions and counts their references under the share-set index's lock.
 */
#include "SoundEngine/SeAudiolib/CSeFxShareSet.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeFxShareSet* CSeFxShareSet::Create(SeUniqueID id)
{
    auto* fx = SeNew<CSeFxShareSet>(g_DefaultPoolId, id);
    if (fx)
        g_pIndex->m_idxFxShareSets.SetIDToPtr(fx);
    return fx;
}

void CSeFxShareSet::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxFxShareSets.m_IndexLock);
    ++m_lRef;
}

void CSeFxShareSet::Release()
{
    // Held across the destruction: nobody finds the definition while it goes.
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxFxShareSets.m_IndexLock);
    // ReleaseRef locks the same index a second time, which needs a lock its own thread can
    // re-enter. Only the last reference leads to the delete.
    if (g_pIndex->m_idxFxShareSets.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}
