#include "SoundEngine/SeAudiolib/SeMediaIndexStandIn.h"

#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

SERESULT SeMediaIndexStandIn::LoadMedia(const uint8_t*, CSeUsageSlot* slot)
{
    for (uint32_t i = 0; i < slot->m_uIndexSize; ++i) {
        const MediaHeader& media = slot->m_paLoadedMedia[i];
        const uint64_t end = static_cast<uint64_t>(media.uOffset) + media.uSize;
        if (media.id != 0 && end <= slot->m_uLoadedDataSize)
            SeTraceStandIn::Record("load-media bank=%u id=%u offset=%u size=%u", slot->m_BankID, media.id,
                                   media.uOffset, media.uSize);
    }
    slot->m_uNumLoadedItems = slot->m_uIndexSize;
    return SE_Success;
}

SERESULT SeMediaIndexStandIn::PrepareMedia(CSeUsageSlot* slot, uint32_t dataSize)
{
    SeTraceStandIn::Record("prepare-media bank=%u size=%u", slot->m_BankID, dataSize);
    slot->m_uNumLoadedItems = slot->m_uIndexSize;
    return SE_Success;
}
