/*
 * Creates per-object effect definitions and counts their references under the custom-effect
 * index's lock.
 */
#include "SoundEngine/SeAudiolib/CSeFxCustom.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeFxCustom* CSeFxCustom::Create(SeUniqueID id)
{
    auto* fx = SeNew<CSeFxCustom>(g_DefaultPoolId, id);
    if (fx)
        g_pIndex->m_idxFxCustom.SetIDToPtr(fx);
    return fx;
}

void CSeFxCustom::AddRef()
{
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxFxCustom.m_IndexLock);
    ++m_lRef;
}

void CSeFxCustom::Release()
{
    // Held across the destruction: nobody finds the definition while it goes.
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxFxCustom.m_IndexLock);
    // ReleaseRef takes the same lock again, so the lock must let its own thread re-enter. It
    // unlinks the object before the delete.
    if (g_pIndex->m_idxFxCustom.ReleaseRef(this))
        SeDelete(g_DefaultPoolId, this);
}
