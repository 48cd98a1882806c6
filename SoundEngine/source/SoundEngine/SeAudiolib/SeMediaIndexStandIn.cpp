/*
 * Marks a slot's media as fully loaded by raising its loaded count to its index size; nothing is
 * read.
 */
#include "SoundEngine/SeAudiolib/SeMediaIndexStandIn.h"

#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

SERESULT SeMediaIndexStandIn::PrepareMedia(CSeUsageSlot* slot, uint32_t dataSize)
{
    SeTraceStandIn::Record("prepare-media bank=%u size=%u", slot->m_BankID, dataSize);
    slot->m_uNumLoadedItems = slot->m_uIndexSize;
    return SE_Success;
}
