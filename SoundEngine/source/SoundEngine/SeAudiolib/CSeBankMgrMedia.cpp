// The bank manager's media index.
#include <atomic>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

CSeBankMgr::MediaItem* CSeBankMgr::FindMedia(SeUniqueID mediaID) const
{
    for (MediaItem* item = m_MediaHashTable[mediaID % SE_HASH_SIZE]; item; item = item->pNextItem) {
        if (item->key == mediaID)
            return item;
    }
    return nullptr;
}

void CSeBankMgr::ReleaseMediaEntry(MediaItem* item)
{
    BU_ASSERT(item->entry.uRefCount > 0, "media entry released more often than used");
    if (--item->entry.uRefCount > 0)
        return;
    for (MediaItem** link = &m_MediaHashTable[item->key % SE_HASH_SIZE]; *link; link = &(*link)->pNextItem) {
        if (*link == item) {
            *link = item->pNextItem;
            break;
        }
    }
    BU_ASSERT(m_uNumMedia > 0, "media count below zero");
    --m_uNumMedia;
    SE::MemoryMgr::Free(g_DefaultPoolId, item->entry.m_BankSlots);
    SeDelete(g_DefaultPoolId, item);
}

bool CSeBankMgr::SetBankSlot(SeMediaEntry& entry, CSeUsageSlot* slot, const SeMediaInfo& info)
{
    for (uint32_t i = 0; i < entry.m_uNumBankSlots; ++i) {
        if (entry.m_BankSlots[i].pSlot == slot) {
            entry.m_BankSlots[i].info = info;
            return true;
        }
    }
    const uint64_t bytes = (uint64_t{entry.m_uNumBankSlots} + 1) * sizeof(SeMediaEntry::BankSlotRecord);
    auto* slots = static_cast<SeMediaEntry::BankSlotRecord*>(
        SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!slots)
        return false;
    if (entry.m_uNumBankSlots > 0)
        std::memcpy(slots, entry.m_BankSlots, entry.m_uNumBankSlots * sizeof(SeMediaEntry::BankSlotRecord));
    SE::MemoryMgr::Free(g_DefaultPoolId, entry.m_BankSlots);
    entry.m_BankSlots = slots;
    entry.m_BankSlots[entry.m_uNumBankSlots++] = {slot, info};
    return true;
}

SERESULT CSeBankMgr::LoadMedia(const uint8_t* data, CSeUsageSlot* slot)
{
    if (slot->m_uNumLoadedItems != 0 || slot->m_uIndexSize == 0)
        return SE_Success;
    if (!slot->m_paLoadedMedia)
        return SE_InsufficientMemory;
    SERESULT result = SE_Success;
    {
        BUScopedLock<CSeLock> guard(m_MediaLock);
        for (uint32_t i = 0; i < slot->m_uIndexSize; ++i) {
            const MediaHeader& media = slot->m_paLoadedMedia[i];
            // A media placed past the bank's data is left out: it is then
            // simply absent.
            const uint64_t end = uint64_t{media.uOffset} + media.uSize;
            if (media.id == SE_INVALID_UNIQUE_ID || !data || end > slot->m_uLoadedDataSize) {
                ++slot->m_uNumLoadedItems;
                continue;
            }
            MediaItem* item = FindMedia(media.id);
            const bool existed = item != nullptr;
            if (!item) {
                item = SeNew<MediaItem>(g_DefaultPoolId);
                if (!item) {
                    result = SE_InsufficientMemory;
                    break;
                }
                item->key = media.id;
                item->entry.m_sourceID = media.id;
                MediaItem*& head = m_MediaHashTable[media.id % SE_HASH_SIZE];
                item->pNextItem = head;
                head = item;
                ++m_uNumMedia;
            }
            if (existed && item->entry.m_preparedMediaInfo.pInMemoryData) {
                ++item->entry.uRefCount;
            } else if (!SetBankSlot(item->entry, slot, {data + media.uOffset, media.uSize})) {
                if (!existed)
                    ReleaseMediaEntry(item);
                result = SE_InsufficientMemory;
                break;
            } else if (existed) {
                ++item->entry.uRefCount;
            }
            ++slot->m_uNumLoadedItems;
        }
    }
    if (result != SE_Success)
        UnloadMedia(slot);
    return result;
}

void CSeBankMgr::UnloadMedia(CSeUsageSlot* slot)
{
    BUScopedLock<CSeLock> guard(m_MediaLock);
    for (uint32_t i = 0; i < slot->m_uNumLoadedItems; ++i) {
        const MediaHeader& media = slot->m_paLoadedMedia[i];
        MediaItem* item = media.id != SE_INVALID_UNIQUE_ID ? FindMedia(media.id) : nullptr;
        if (!item)
            continue;
        SeMediaEntry& entry = item->entry;
        bool held = false;
        for (uint32_t s = 0; s < entry.m_uNumBankSlots; ++s) {
            if (entry.m_BankSlots[s].pSlot == slot) {
                entry.m_BankSlots[s] = entry.m_BankSlots[--entry.m_uNumBankSlots];
                held = true;
                break;
            }
        }
        // Media left out of the index, or held by an own copy, kept no record.
        if (held || entry.m_preparedMediaInfo.pInMemoryData)
            ReleaseMediaEntry(item);
    }
    slot->m_uNumLoadedItems = 0;
}

SeMediaInfo CSeBankMgr::GetMedia(SeUniqueID mediaID, CSeUsageSlot*& outSlot)
{
    BUScopedLock<CSeLock> guard(m_MediaLock);
    MediaItem* item = FindMedia(mediaID);
    if (!item)
        return {};
    SeMediaEntry& entry = item->entry;
    ++entry.uRefCount;
    if (entry.m_preparedMediaInfo.pInMemoryData)
        return entry.m_preparedMediaInfo;
    for (uint32_t s = 0; s < entry.m_uNumBankSlots; ++s) {
        CSeUsageSlot* slot = entry.m_BankSlots[s].pSlot;
        if (slot->m_bUsageProhibited)
            continue;
        outSlot = slot;
        std::atomic_ref<int32_t>(slot->m_iRefCount).fetch_add(1);
        return entry.m_BankSlots[s].info;
    }
    --entry.uRefCount;
    return {};
}

void CSeBankMgr::ReleaseMedia(SeUniqueID mediaID)
{
    BUScopedLock<CSeLock> guard(m_MediaLock);
    if (MediaItem* item = FindMedia(mediaID))
        ReleaseMediaEntry(item);
}
