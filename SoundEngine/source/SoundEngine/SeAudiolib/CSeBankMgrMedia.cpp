// The bank manager's media index.
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "SoundEngine/SeAudiolib/CSeActionPlay.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBankList.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "StreamManager/ISeStreamMgr.h"
#include "nn/fnd.h"

namespace {

// Alignment of prepared media copies and media files.
constexpr uint32_t kMediaAlign = 32;
// A media file is read at this priority, within its size at this many
// bytes per millisecond.
constexpr SePriority kMediaFilePriority = 50;
// Gives the read deadline in LoadMediaFile: a file of 1048576 bytes gets 1000 ms, one of half that
// size 500 ms.
constexpr double kBytesPerMs = 1048.576;

} // namespace

// Own copies made by CopyFromBank, PrepareOne and LoadSingleMedia come from this pool, and
// FreeOwnCopy gives them back to it. The id must therefore stay the same for as long as one such
// copy exists.
SeMemPoolId SeMediaEntry::m_uPrepareEventMemoryPoolID = SE_INVALID_POOL_ID;

// Walks the chain of the one bucket that mediaID modulo SE_HASH_SIZE selects. Takes no lock and
// adds no reference: the caller holds m_MediaLock, and the pointer is good only until that lock is
// released, unless the caller also holds a reference.
CSeBankMgr::MediaItem* CSeBankMgr::FindMedia(SeUniqueID mediaID) const
{
    for (MediaItem* item = m_MediaHashTable[mediaID % SE_HASH_SIZE]; item; item = item->pNextItem) {
        if (item->key == mediaID)
            return item;
    }
    return nullptr;
}

// Returns null only when a new entry can't be allocated. A new entry already carries the caller's
// reference, so callers raise uRefCount only when existed comes back true; raising it for a new
// entry too would keep the entry from being freed. Call with m_MediaLock held.
CSeBankMgr::MediaItem* CSeBankMgr::FindOrCreateMedia(SeUniqueID mediaID, bool& existed)
{
    MediaItem* item = FindMedia(mediaID);
    existed = item != nullptr;
    if (item)
        return item;
    item = SeNew<MediaItem>(g_DefaultPoolId);
    if (!item)
        return nullptr;
    item->key = mediaID;
    item->entry.m_sourceID = mediaID;
    // A reference to the bucket's head pointer, so that assigning to it below links the new item
    // in front of the chain.
    MediaItem*& head = m_MediaHashTable[mediaID % SE_HASH_SIZE];
    item->pNextItem = head;
    head = item;
    ++m_uNumMedia;
    return item;
}

// pAllocatedPtr decides which heap gets the memory back, so whoever fills a SeMediaInfo must set
// it for memory from the engine's heap and leave it null for memory from the prepare pool. The
// record is cleared at the end, so a second call on it frees nothing.
void CSeBankMgr::FreeOwnCopy(SeMediaInfo& copy)
{
    // Handed over by the engine or read from a media file: the engine's
    // heap; prepared: the prepare pool.
    if (copy.pAllocatedPtr)
        SE::FreeHook(copy.pAllocatedPtr);
    else if (copy.pInMemoryData)
        SE::MemoryMgr::Falign(SeMediaEntry::m_uPrepareEventMemoryPoolID, const_cast<uint8_t*>(copy.pInMemoryData));
    copy = {};
}

// Gives back one reference; the last one frees the own copy, unlinks the item and deletes it. The
// data that bank records point to belongs to the banks and is not freed here, just the array of
// records. Call with m_MediaLock held, and don't use the item afterwards without another
// reference.
void CSeBankMgr::ReleaseMediaEntry(MediaItem* item)
{
    BU_ASSERT(item->entry.uRefCount > 0, "media entry released more often than used");
    if (--item->entry.uRefCount > 0)
        return;
    FreeOwnCopy(item->entry.m_preparedMediaInfo);
    // Walks the links rather than the items, so that removing the first item of the chain needs no
    // special case: the link is then the bucket's head itself.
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

// Notes where the given bank holds this media. A bank has at most one record per entry: a second
// call for the same slot overwrites the first record. On failure the old array is untouched and
// the entry stays usable.
bool CSeBankMgr::SetBankSlot(SeMediaEntry& entry, CSeUsageSlot* slot, const SeMediaInfo& info)
{
    for (uint32_t i = 0; i < entry.m_uNumBankSlots; ++i) {
        if (entry.m_BankSlots[i].pSlot == slot) {
            entry.m_BankSlots[i].info = info;
            return true;
        }
    }
    // The array grows by exactly one record, and no capacity is stored. After UnloadMedia has
    // removed a record the array may be longer than the count says, which does no harm, since just
    // the counted records are copied.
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

// Enters each media of a loaded bank into the index, pointing straight into the bank's data
// without copying it. The data must therefore stay in place until UnloadMedia has run for the
// slot. Calling it again for a slot that is already loaded does nothing and succeeds.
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
                // Left-out media are counted too, because m_uNumLoadedItems is the length of the
                // index prefix that UnloadMedia walks, not the number of media entered.
                ++slot->m_uNumLoadedItems;
                continue;
            }
            bool existed = false;
            MediaItem* item = FindOrCreateMedia(media.id, existed);
            if (!item) {
                result = SE_InsufficientMemory;
                break;
            }
            // An entry with an own copy needs just the reference: GetMedia prefers that copy, and
            // it stays until the entry goes, so no record of this bank is kept.
            if (existed && item->entry.m_preparedMediaInfo.pInMemoryData) {
                ++item->entry.uRefCount;
            } else if (!SetBankSlot(item->entry, slot, {data + media.uOffset, media.uSize, nullptr})) {
                // The failed media is not counted in m_uNumLoadedItems, so UnloadMedia below won't
                // reach it. An entry created just now must be released here; one that existed has
                // not had its count raised yet.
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
    // Undoes the media entered before the failure. The guard's scope has ended by now, as
    // UnloadMedia takes m_MediaLock itself.
    if (result != SE_Success)
        UnloadMedia(slot);
    return result;
}

// Takes back what LoadMedia entered for this slot: the bank's record, if there is one, and its
// reference. Resetting the count at the end makes a second call harmless and lets the slot be
// loaded again.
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
                // The last record fills the gap, so the order of the records is not kept. With
                // records A, B, C, removing A leaves C, B.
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

// Finds data to play and takes a reference that ReleaseMedia gives back. An own copy comes first
// and leaves outSlot untouched; otherwise the first bank whose use is not prohibited supplies the
// data. An empty result means that no reference was taken.
SeMediaInfo CSeBankMgr::GetMedia(SeUniqueID mediaID, CSeUsageSlot*& outSlot)
{
    // The bank list lock is taken before the media lock, here and in ReleaseMedia. Taking them in
    // the opposite order elsewhere could deadlock.
    BUScopedLock<CSeLock> list(CSeBankList::m_BankListLock);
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
        // The data lies inside the bank, so the bank needs a reference of its own besides the
        // media's. The caller gives it back through outSlot, as ReleaseMedia does not touch the
        // slot.
        nn::fnd::Interlocked::Increment(&slot->m_iRefCount);
        return entry.m_BankSlots[s].info;
    }
    // Every bank that holds the media is prohibited, so the reference taken above is given back.
    // The count can't reach zero here, because it was raised from an existing entry's.
    --entry.uRefCount;
    return {};
}

void CSeBankMgr::ReleaseMedia(SeUniqueID mediaID)
{
    BUScopedLock<CSeLock> list(CSeBankList::m_BankListLock);
    BUScopedLock<CSeLock> guard(m_MediaLock);
    if (MediaItem* item = FindMedia(mediaID))
        ReleaseMediaEntry(item);
}

// Looks at the own copy alone: media held just by banks give an empty result, like unknown ones.
// No reference is added, so the data is good only while something else holds the entry.
SeMediaInfo CSeBankMgr::CurrentMediaCopy(SeUniqueID mediaID)
{
    BUScopedLock<CSeLock> guard(m_MediaLock);
    const MediaItem* item = FindMedia(mediaID);
    return item ? item->entry.m_preparedMediaInfo : SeMediaInfo{};
}

const SeMediaInfo* CSeBankMgr::FirstBankCopy(const SeMediaEntry& entry)
{
    return entry.m_uNumBankSlots > 0 ? &entry.m_BankSlots[0].info : nullptr;
}

// Gives the entry a copy that no longer depends on the bank it came from, so the bank may be
// unloaded while the media stays prepared. The entry must have no own copy yet, as the old one
// would be overwritten without being freed.
SERESULT CSeBankMgr::CopyFromBank(SeMediaEntry& entry, const SeMediaInfo& bankCopy)
{
    auto* copy = static_cast<uint8_t*>(
        SE::MemoryMgr::Malign(SeMediaEntry::m_uPrepareEventMemoryPoolID, bankCopy.uInMemoryDataSize, kMediaAlign));
    if (!copy)
        return SE_InsufficientMemory;
    std::memcpy(copy, bankCopy.pInMemoryData, bankCopy.uInMemoryDataSize);
    entry.m_preparedMediaInfo = {copy, bankCopy.uInMemoryDataSize, nullptr};
    return SE_Success;
}

// Takes over the memory in copy in either case: it is stored in the entry or freed at once. The
// caller must not use or free it afterwards. Call with m_MediaLock held.
void CSeBankMgr::StoreOwnCopy(MediaItem* item, const SeMediaInfo& copy)
{
    // Another thread may have given the media its own copy while this one
    // was read: the first copy stays.
    SeMediaInfo made = copy;
    if (item->entry.m_preparedMediaInfo.pInMemoryData)
        FreeOwnCopy(made);
    else
        item->entry.m_preparedMediaInfo = made;
}

// Gives every usable media in the bank's index an own copy, reading from the bank stream where
// memory has none. The reader must stand at the start of the media data; on success it stands at
// its end, dataChunkSize bytes further. On failure the media prepared so far are released.
SERESULT CSeBankMgr::PrepareMedia(CSeUsageSlot* slot, uint32_t dataChunkSize)
{
    if (dataChunkSize == 0)
        return SE_Success;
    // Media are read forward: the bytes between them are skipped at the
    // next read.
    uint32_t pendingSkip = 0;
    uint32_t lastPosition = 0;
    SERESULT result = SE_Success;
    for (uint32_t i = 0; i < slot->m_uIndexSize && result == SE_Success; ++i) {
        MediaHeader& media = slot->m_paLoadedMedia[i];
        // Media placed past the data, or before one already passed, are
        // left out: they are then simply absent.
        const uint64_t end = uint64_t{media.uOffset} + media.uSize;
        if (media.id == SE_INVALID_UNIQUE_ID || media.bPrepared || media.uOffset < lastPosition || end > dataChunkSize)
            continue;
        // lastPosition moves to the media's start, while the reader may still stand pendingSkip
        // bytes behind it. Say A lies at 0 with 100 bytes and is already in memory, and B at 128
        // with 50 bytes. A leaves both at 0; B makes them 128, so 128 bytes are skipped, 50 are
        // read, and lastPosition becomes 178.
        pendingSkip += media.uOffset - lastPosition;
        lastPosition = media.uOffset;
        result = PrepareOne(media, pendingSkip, lastPosition);
    }
    if (result == SE_Success) {
        uint32_t skipped = 0;
        // What lies after lastPosition plus what is still to be skipped before it. With 200 bytes
        // of data, lastPosition 178 and nothing pending, 22 bytes remain.
        const uint32_t rest = dataChunkSize - lastPosition + pendingSkip;
        if (m_BankReader.Skip(rest, skipped) != SE_Success || skipped != rest)
            result = SE_Fail;
    }
    if (result != SE_Success) {
        for (uint32_t i = slot->m_uIndexSize; i > 0; --i) {
            MediaHeader& media = slot->m_paLoadedMedia[i - 1];
            // Just the media flagged by PrepareOne hold a reference; the one that failed has
            // already given its own back.
            if (media.bPrepared)
                ReleaseSingleMedia(media.id);
            media.bPrepared = false;
        }
        return result;
    }
    slot->m_bIsMediaPrepared = true;
    return SE_Success;
}

// Takes a reference on the media and makes sure that it has an own copy, from the entry itself,
// from a bank in memory or from the stream, in that order. The two positions change only when the
// stream was read.
SERESULT CSeBankMgr::PrepareOne(MediaHeader& media, uint32_t& pendingSkip, uint32_t& lastPosition)
{
    MediaItem* item = nullptr;
    {
        BUScopedLock<CSeLock> guard(m_MediaLock);
        bool existed = false;
        item = FindOrCreateMedia(media.id, existed);
        if (!item)
            return SE_InsufficientMemory;
        if (existed)
            ++item->entry.uRefCount;
        SeMediaEntry& entry = item->entry;
        SERESULT result = SE_Success;
        // A null item after this block means that the bytes must come from the stream. The
        // reference taken above is kept meanwhile, so the entry survives while the lock is
        // released.
        if (!entry.m_preparedMediaInfo.pInMemoryData) {
            if (const SeMediaInfo* bankCopy = FirstBankCopy(entry))
                result = CopyFromBank(entry, *bankCopy);
            else
                item = nullptr;
        }
        if (item) {
            if (result != SE_Success) {
                ReleaseMediaEntry(item);
                return result;
            }
            media.bPrepared = true;
            return SE_Success;
        }
    }
    // Read from the bank, without the lock.
    auto* copy = static_cast<uint8_t*>(
        SE::MemoryMgr::Malign(SeMediaEntry::m_uPrepareEventMemoryPoolID, media.uSize, kMediaAlign));
    uint32_t skipped = 0;
    SERESULT result = copy ? SE_Success : SE_InsufficientMemory;
    if (result == SE_Success && (m_BankReader.Skip(pendingSkip, skipped) != SE_Success || skipped != pendingSkip))
        result = SE_Fail;
    if (result == SE_Success && m_BankReader.FillDataEx(copy, media.uSize) != SE_Success)
        result = SE_Fail;
    BUScopedLock<CSeLock> guard(m_MediaLock);
    MediaItem* found = FindMedia(media.id);
    BU_ASSERT(found, "media entry lost while held");
    if (result != SE_Success) {
        SE::MemoryMgr::Falign(SeMediaEntry::m_uPrepareEventMemoryPoolID, copy);
        ReleaseMediaEntry(found);
        return result;
    }
    // The reader now stands right behind this media. When the data came from memory instead, both
    // values stay as they were, and the media's bytes become part of the next skip.
    pendingSkip = 0;
    lastPosition += media.uSize;
    StoreOwnCopy(found, {copy, media.uSize, nullptr});
    media.bPrepared = true;
    return SE_Success;
}

// Releases one reference for each media flagged as prepared, and clears the flags so that a second
// call releases nothing.
void CSeBankMgr::UnPrepareMedia(CSeUsageSlot* slot)
{
    if (!slot->m_bIsMediaPrepared || !slot->m_paLoadedMedia)
        return;
    BUScopedLock<CSeLock> guard(m_MediaLock);
    for (uint32_t i = 0; i < slot->m_uIndexSize; ++i) {
        MediaHeader& media = slot->m_paLoadedMedia[i];
        if (!media.bPrepared)
            continue;
        media.bPrepared = false;
        if (MediaItem* item = FindMedia(media.id))
            ReleaseMediaEntry(item);
    }
    slot->m_bIsMediaPrepared = false;
}

// Prepares one media that lies in a file of its own or at an offset in one. On success it holds
// one reference, to be given back with ReleaseSingleMedia. A media without in-memory size needs
// nothing and takes no reference.
SERESULT CSeBankMgr::LoadSingleMedia(const SeSrcTypeInfo& info)
{
    const SeMediaInformation& media = info.mediaInfo;
    const uint32_t size = media.uInMemoryMediaSize;
    if (size == 0)
        return SE_Success;
    {
        // The lock covers just the search for data in memory. The file is read after its release,
        // and the reference taken here keeps the entry alive until the lock is taken again.
        BUScopedLock<CSeLock> guard(m_MediaLock);
        bool existed = false;
        MediaItem* item = FindOrCreateMedia(media.sourceID, existed);
        if (!item)
            return SE_Fail;
        if (existed)
            ++item->entry.uRefCount;
        SeMediaEntry& entry = item->entry;
        if (entry.m_preparedMediaInfo.pInMemoryData)
            return SE_Success;
        if (const SeMediaInfo* bankCopy = FirstBankCopy(entry)) {
            const SERESULT result = CopyFromBank(entry, *bankCopy);
            if (result != SE_Success)
                ReleaseMediaEntry(item);
            return result;
        }
    }
    auto* copy =
        static_cast<uint8_t*>(SE::MemoryMgr::Malign(SeMediaEntry::m_uPrepareEventMemoryPoolID, size, kMediaAlign));
    SERESULT result = copy ? SE_Success : SE_InsufficientMemory;
    if (result == SE_Success) {
        m_BankReader.Reset();
        result = SetFileReader(media.uFileID, media.uFileOffset, info.dwID >> kCodecShift, nullptr,
                               media.bIsLanguageSpecific);
        if (result == SE_Success && m_BankReader.FillDataEx(copy, size) != SE_Success)
            result = SE_Fail;
        // Closed whether or not the read worked, since m_BankReader is shared with the other loads
        // of this manager.
        m_BankReader.CloseFile();
    }
    BUScopedLock<CSeLock> guard(m_MediaLock);
    MediaItem* item = FindMedia(media.sourceID);
    BU_ASSERT(item, "media entry lost while held");
    if (result != SE_Success) {
        SE::MemoryMgr::Falign(SeMediaEntry::m_uPrepareEventMemoryPoolID, copy);
        ReleaseMediaEntry(item);
        return result;
    }
    StoreOwnCopy(item, {copy, size, nullptr});
    return SE_Success;
}

SERESULT CSeBankMgr::GELoadSingleMedia(const SeSrcTypeInfo& info)
{
    const SeMediaInformation& media = info.mediaInfo;
    if (media.uInMemoryMediaSize == 0)
        return SE_Success;
    BUScopedLock<CSeLock> guard(m_MediaLock);
    bool existed = false;
    MediaItem* item = FindOrCreateMedia(media.sourceID, existed);
    if (!item)
        return SE_Fail;
    if (existed)
        ++item->entry.uRefCount;
    if (item->entry.m_preparedMediaInfo.pInMemoryData)
        return SE_Success;
    // The engine's image itself, freed with the free hook at the last release.
    auto* data = static_cast<const uint8_t*>(info.pInMemoryData);
    // The third field names the same address as the first, which makes FreeOwnCopy return the
    // image to the engine's heap instead of the prepare pool.
    item->entry.m_preparedMediaInfo = {data, media.uInMemoryMediaSize, const_cast<uint8_t*>(data)};
    return SE_Success;
}

void CSeBankMgr::ReleaseSingleMedia(SeUniqueID mediaID)
{
    BUScopedLock<CSeLock> guard(m_MediaLock);
    if (MediaItem* item = FindMedia(mediaID))
        ReleaseMediaEntry(item);
}

// Loads the media at once or, while accumulating, just records it for ProcessAccumulated. A media
// recorded twice gets two records, and so two references when they are loaded.
SERESULT CSeBankMgr::PrepareSingleMedia(const SeSrcTypeInfo& info)
{
    if (!m_bAccumulating)
        return LoadSingleMedia(info);
    // Kept sorted by file, then offset, so that files are read in order;
    // equal keys go before the first record not smaller.
    const auto before = [&info](const SeSrcTypeInfo& record) {
        const SeMediaInformation& a = record.mediaInfo;
        const SeMediaInformation& b = info.mediaInfo;
        return a.uFileID < b.uFileID || (a.uFileID == b.uFileID && a.uFileOffset < b.uFileOffset);
    };
    // Finds the first record that is not smaller than the new one. With (file 1, offset 0), (1,
    // 100), (2, 0) and a new (1, 100), the middle is 1, which is not smaller, so high becomes 1;
    // then it is 0, which is smaller, so low ends at 1.
    uint32_t low = 0;
    uint32_t high = m_uNumAccumulated;
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        if (before(m_PreparationAccumulator[middle]))
            low = middle + 1;
        else
            high = middle;
    }
    // Makes room before anything is moved, so a failed allocation leaves the recorded media as
    // they were.
    if (m_uNumAccumulated == m_uAccumulatorCapacity) {
        const uint64_t capacity = uint64_t{m_uAccumulatorCapacity} + kAccumulatorGrowBy;
        auto* grown = static_cast<SeSrcTypeInfo*>(
            SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(capacity * sizeof(SeSrcTypeInfo))));
        if (!grown)
            return SE_InsufficientMemory;
        if (m_uNumAccumulated > 0)
            std::memcpy(grown, m_PreparationAccumulator, m_uNumAccumulated * sizeof(SeSrcTypeInfo));
        SE::MemoryMgr::Free(g_DefaultPoolId, m_PreparationAccumulator);
        m_PreparationAccumulator = grown;
        m_uAccumulatorCapacity = static_cast<uint32_t>(capacity);
    }
    // The two ranges overlap by all but one record, so memmove is needed here; memcpy does for the
    // growth above, where the arrays are separate.
    std::memmove(&m_PreparationAccumulator[low + 1], &m_PreparationAccumulator[low],
                 (m_uNumAccumulated - low) * sizeof(SeSrcTypeInfo));
    m_PreparationAccumulator[low] = info;
    ++m_uNumAccumulated;
    return SE_Success;
}

// While accumulating, nothing has been loaded for the recorded media yet, so there is no reference
// to release.
void CSeBankMgr::UnprepareSingleMedia(SeUniqueID mediaID)
{
    if (!m_bAccumulating)
        ReleaseSingleMedia(mediaID);
}

// Loads the recorded media in their sorted order, all or nothing. The record that fails has
// released its own reference in LoadSingleMedia, so the undo starts at the one before it. The
// records themselves stay until ClearAccumulator.
SERESULT CSeBankMgr::ProcessAccumulated()
{
    for (uint32_t i = 0; i < m_uNumAccumulated; ++i) {
        const SERESULT result = LoadSingleMedia(m_PreparationAccumulator[i]);
        if (result == SE_Success)
            continue;
        // While accumulating, unpreparing the nodes releases no media: the
        // ones loaded here are given back here in every case.
        for (uint32_t done = i; done > 0; --done)
            ReleaseSingleMedia(m_PreparationAccumulator[done - 1].mediaInfo.sourceID);
        return result;
    }
    return SE_Success;
}

void CSeBankMgr::ClearAccumulator()
{
    SE::MemoryMgr::Free(g_DefaultPoolId, m_PreparationAccumulator);
    m_PreparationAccumulator = nullptr;
    m_uNumAccumulated = 0;
    m_uAccumulatorCapacity = 0;
}

// Deletes every entry whatever its reference count, so nothing may still play or hold media when
// this runs.
void CSeBankMgr::TermMediaIndex()
{
    BUScopedLock<CSeLock> guard(m_MediaLock);
    for (MediaItem*& head : m_MediaHashTable) {
        while (MediaItem* item = head) {
            head = item->pNextItem;
            FreeOwnCopy(item->entry.m_preparedMediaInfo);
            SE::MemoryMgr::Free(g_DefaultPoolId, item->entry.m_BankSlots);
            SeDelete(g_DefaultPoolId, item);
        }
    }
    m_uNumMedia = 0;
    ClearAccumulator();
}

// Reads a whole file into aligned memory from the engine's heap. On success the caller owns
// out.pAllocated and frees it with the free hook; pAlignedPtr points into the same block and must
// not be freed. On failure out stays empty.
SERESULT CSeBankMgr::LoadMediaFile(const char* fileName, SeAlignedPtrSet& out)
{
    out = {};
    SE::ISeStreamMgr* mgr = SE::ISeStreamMgr::m_pStreamMgr;
    if (!mgr)
        return SE_StreamMgrNotInitialized;
    SeFileSystemFlags flags;
    flags.uCompanyID = 0;
    flags.uCodecID = 0;
    flags.bIsLanguageSpecific = false;
    SE::ISeStdStream* stream = nullptr;
    SERESULT result = mgr->CreateStd(fileName, &flags, SE_OpenModeRead, stream, true);
    if (result != SE_Success)
        return result;
    SeStreamInfo info;
    stream->GetInfo(info);
    void* allocated = nullptr;
    if (info.uSize == 0)
        result = SE_InvalidFile;
    else if (info.uSize > UINT32_MAX - kMediaAlign ||
             !(allocated = SE::AllocHook(static_cast<uint32_t>(info.uSize) + kMediaAlign)))
        result = SE_InsufficientMemory;
    if (result == SE_Success) {
        const auto size = static_cast<uint32_t>(info.uSize);
        // Rounds up to the next multiple of 32: an allocation at 0x1005 gives 0x1020. This moves
        // the start by at most 31 bytes, which the extra kMediaAlign bytes of the allocation
        // cover. The size check above keeps that addition from overflowing.
        const uintptr_t start =
            (reinterpret_cast<uintptr_t>(allocated) + kMediaAlign - 1) & ~uintptr_t{kMediaAlign - 1};
        auto* aligned = reinterpret_cast<uint8_t*>(start);
        uint32_t read = 0;
        result = stream->Read(aligned, size, true, kMediaFilePriority, static_cast<float>(size / kBytesPerMs), read);
        if (result == SE_Success && (read != size || stream->GetStatus() != SE_StmStatusCompleted))
            result = SE_Fail;
        if (result == SE_Success)
            out = {allocated, aligned, size};
        else
            SE::FreeHook(allocated);
    }
    stream->Destroy();
    return result;
}

// Handles a queued load of a media file. If the media is already in the index, the file is not
// read and the command just adds a reference. The file name belongs to the command and is freed
// here in every case, before completion is reported.
void CSeBankMgr::LoadMediaFileCommand(const SeBankQueueItem& item)
{
    SERESULT result = SE_Success;
    bool load = false;
    {
        BUScopedLock<CSeLock> guard(m_MediaLock);
        bool existed = false;
        MediaItem* media = FindOrCreateMedia(item.mediaFile.MediaID, existed);
        if (!media)
            result = SE_InsufficientMemory;
        else if (existed)
            ++media->entry.uRefCount;
        else
            load = true;
    }
    if (load) {
        SeAlignedPtrSet file{};
        result = LoadMediaFile(item.mediaFile.pszAllocatedFileName, file);
        BUScopedLock<CSeLock> guard(m_MediaLock);
        MediaItem* media = FindMedia(item.mediaFile.MediaID);
        BU_ASSERT(media, "media entry lost while held");
        if (result == SE_Success)
            StoreOwnCopy(media, {file.pAlignedPtr, file.uMediaSize, static_cast<uint8_t*>(file.pAllocated)});
        else
            ReleaseMediaEntry(media);
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, item.mediaFile.pszAllocatedFileName);
    NotifyCompletion(item, result);
}

// Replaces the data of a media loaded earlier. A media that is unknown, or held by one reference
// alone, goes through a normal load, which also frees the file name and reports completion.
void CSeBankMgr::MediaSwap(const SeBankQueueItem& item)
{
    bool swap = false;
    {
        BUScopedLock<CSeLock> guard(m_MediaLock);
        if (MediaItem* media = FindMedia(item.mediaFile.MediaID)) {
            // Other users keep the entry: the new data takes over the
            // earlier load's reference. Otherwise the entry goes first.
            if (media->entry.uRefCount > 1)
                swap = true;
            else
                ReleaseMediaEntry(media);
        }
    }
    if (!swap) {
        LoadMediaFileCommand(item);
        return;
    }
    // Read without any lock, so that the old data can go on playing meanwhile. The locks below are
    // held just for the exchange, the main lock first.
    SeAlignedPtrSet file{};
    SERESULT result = LoadMediaFile(item.mediaFile.pszAllocatedFileName, file);
    {
        // No effect reads the old data while it is replaced.
        BUScopedLock<CSeLock> main(g_csMain);
        BUScopedLock<CSeLock> guard(m_MediaLock);
        MediaItem* media = FindMedia(item.mediaFile.MediaID);
        BU_ASSERT(media, "media entry lost while held");
        if (result == SE_Success) {
            // FreeOwnCopy clears the record, so the old address is saved first for the reset of
            // the effects that used it.
            const uint8_t* old = media->entry.m_preparedMediaInfo.pInMemoryData;
            FreeOwnCopy(media->entry.m_preparedMediaInfo);
            media->entry.m_preparedMediaInfo = {file.pAlignedPtr, file.uMediaSize,
                                                static_cast<uint8_t*>(file.pAllocated)};
            CSeURenderer::ResetAllEffectsUsingThisMedia(old);
        } else {
            // A failed read gives up the earlier load's reference as well; the other users go on
            // with the old data.
            ReleaseMediaEntry(media);
        }
    }
    SE::MemoryMgr::Free(g_DefaultPoolId, item.mediaFile.pszAllocatedFileName);
    NotifyCompletion(item, result);
}

// Gives back the load's reference even when it reports failure: with a count of 2 the result is
// SE_Fail and the count drops to 1. A media that is not in the index counts as unloaded and
// succeeds.
void CSeBankMgr::UnloadMediaFileCommand(const SeBankQueueItem& item)
{
    SERESULT result = SE_Success;
    {
        BUScopedLock<CSeLock> guard(m_MediaLock);
        if (MediaItem* media = FindMedia(item.mediaFile.MediaID)) {
            // Still used elsewhere: the entry stays, and the command fails.
            if (media->entry.uRefCount > 1)
                result = SE_Fail;
            ReleaseMediaEntry(media);
        }
    }
    NotifyCompletion(item, result);
}

// Prepares what a play action needs: first a prepare reference on its bank, loading the bank's
// structure if it is not in the list, then the data of the node it plays. If the second step
// fails, the bank's reference is given back, so a failed call leaves nothing to undo.
SERESULT CSeBankMgr::PreparePlayAction(const SeBankQueueItem& item, const CSeActionPlay& play)
{
    const SeUniqueID bankID = play.FileID();
    CSeUsageSlot* slot = nullptr;
    {
        // The count is raised under the same lock as the lookup, so the bank can't leave the list
        // between the two.
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        slot = m_BankList.Get(bankID);
        if (slot) {
            nn::fnd::Interlocked::Increment(&slot->m_iPrepareRefCount);
            ++slot->m_iWasPreparedAsABankCounter;
        }
    }
    if (!slot) {
        // Its bank's structure is loaded by its id.
        SeBankQueueItem load{};
        load.eType = QueueItemLoad;
        load.callbackInfo = item.callbackInfo;
        load.bankLoadFlag = SeBankLoadFlag_None;
        load.load.BankID = bankID;
        load.load.memPoolId = SE_INVALID_POOL_ID;
        const SERESULT loaded = LoadBank(load, slot, SeLoadBankDataMode_Structure, false);
        if (loaded != SE_Success) {
            if (loaded != SE_BankAlreadyLoaded && slot) {
                m_BankList.Remove(slot);
                slot->ReleasePrepare(false);
            }
            return loaded;
        }
        m_BankList.Set(slot);
    }
    const SERESULT result = CSeParameterNodeBase::PrepareNodeData(play.ElementID());
    if (result != SE_Success)
        ReleaseBankPreparation(bankID);
    return result;
}

void CSeBankMgr::ReleaseBankPreparation(SeUniqueID bankID)
{
    CSeUsageSlot* slot = m_BankList.Get(bankID);
    if (slot)
        slot->ReleasePrepare(false);
}

// Works in the reverse order of PreparePlayAction: the node's data goes while its bank is still
// held.
void CSeBankMgr::UnpreparePlayAction(const CSeActionPlay& play)
{
    CSeParameterNodeBase::UnPrepareNodeData(play.ElementID());
    ReleaseBankPreparation(play.FileID());
}

// Counts preparations: the first prepares every play action of the event, later ones just raise
// the count. Each successful call needs one UnprepareEvent. Actions of other types are passed
// over.
SERESULT CSeBankMgr::PrepareEvent(const SeBankQueueItem& item, SeUniqueID eventID)
{
    CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(eventID);
    if (!event)
        return SE_IDNotFound;
    SERESULT result = SE_Success;
    if (event->m_iPreparationCount > 0) {
        ++event->m_iPreparationCount;
    } else {
        const CSeAction* failed = nullptr;
        for (const CSeAction* action = event->FirstAction(); action; action = action->pNextLightItem) {
            if (action->ActionType() != SeActionType_Play)
                continue;
            result = PreparePlayAction(item, static_cast<const CSeActionPlay&>(*action));
            if (result != SE_Success) {
                failed = action;
                break;
            }
        }
        if (result == SE_Success) {
            // The event stays while prepared.
            event->AddRef();
            event->m_iPreparationCount = 1;
        } else {
            // Undoes the play actions before the failed one, which has already cleaned up after
            // itself.
            for (const CSeAction* action = event->FirstAction(); action != failed; action = action->pNextLightItem) {
                if (action->ActionType() == SeActionType_Play)
                    UnpreparePlayAction(static_cast<const CSeActionPlay&>(*action));
            }
        }
    }
    event->Release();
    return result;
}

// Succeeds for any event that exists, prepared or not. The reference from the lookup keeps the
// event valid while the call below drops the one held by its prepared state.
SERESULT CSeBankMgr::UnprepareEvent(SeUniqueID eventID)
{
    CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(eventID);
    if (!event)
        return SE_IDNotFound;
    UnprepareEvent(event, false);
    event->Release();
    return SE_Success;
}

// Drops one preparation, or all of them at once if complete is set; only when the count reaches
// zero are the play actions unprepared. The caller needs a reference of its own, as the last line
// may release another one.
void CSeBankMgr::UnprepareEvent(CSeEvent* event, bool complete)
{
    if (event->m_iPreparationCount == 0)
        return;
    if (complete)
        event->m_iPreparationCount = 0;
    else if (--event->m_iPreparationCount > 0)
        return;
    for (const CSeAction* action = event->FirstAction(); action; action = action->pNextLightItem) {
        if (action->ActionType() == SeActionType_Play)
            UnpreparePlayAction(static_cast<const CSeActionPlay&>(*action));
    }
    // The reference its prepared state held.
    event->Release();
}

void CSeBankMgr::ClearPreparedEvents()
{
    BUScopedLock<CSeLock> main(g_csMain);
    // One at a time: unpreparing may release events and change the table.
    while (CSeEvent* event =
               g_pIndex->m_idxEvents.FindIfAndAddRef([](const CSeEvent& e) { return e.m_iPreparationCount > 0; })) {
        UnprepareEvent(event, true);
        event->Release();
    }
}
