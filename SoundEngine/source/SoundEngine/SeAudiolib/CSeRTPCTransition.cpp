/*
 * Passes each step of a ramp on to the game-parameter manager and ends the ramp.
 */
#include "SoundEngine/SeAudiolib/CSeRTPCTransition.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

void CSeRTPCTransition::TransUpdateValue(int32_t, float value, bool done)
{
    g_pRTPCMgr->ApplyRTPCValue(m_pOwner, value, m_pGameObject, m_bRemoveEntryWhenDone && done);
    if (!done)
        return;
    const int32_t index = m_pOwner->transitions.Find(this);
    BU_ASSERT(index >= 0, "ramp missing from its parameter");
    m_pOwner->transitions.Erase(static_cast<uint32_t>(index));
    // Deletion comes last because the lines above read members; the ramp no longer exists once a
    // step with done set returns.
    SeDelete(g_DefaultPoolId, this);
}
