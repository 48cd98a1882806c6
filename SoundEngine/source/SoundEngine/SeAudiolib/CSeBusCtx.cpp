/*
 * Answers questions about the mixing bus through m_pBus, which may be null: without a bus the
 * effect comes out empty and not bypassed, and the context does not count as environmental.
 */
#include "SoundEngine/SeAudiolib/CSeBusCtx.h"

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"

namespace SE {

bool CSeBusCtx::IsEnvironmental() const
{
    return m_pBus && m_pBus->m_bIsEnvironmental;
}

void CSeBusCtx::GetFX(SeUniqueID envID, uint32_t slot, SeFXDesc& out) const
{
    out.bIsBypassed = false;
    if (!m_pBus) {
        out.Set(nullptr);
        return;
    }
    if (!m_pBus->m_bIsEnvironmental) {
        m_pBus->GetFX(slot, out, nullptr);
        return;
    }
    out.Set(slot == 0 ? g_pIndex->m_idxFxShareSets.GetPtrAndAddRef(envID) : nullptr);
}

} // namespace SE
