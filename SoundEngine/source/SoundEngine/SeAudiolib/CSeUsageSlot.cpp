/*
 * Holds what one loaded bank brought into memory and gives it back when its users are done:
 * references on hierarchy objects, the media data and sometimes an index and a pool. Two counters
 * keep the slot alive, one for normal loads and one for preparations. Release and ReleasePrepare
 * each drop one under the bank-list lock, and the one that finds the other counter at zero frees
 * the slot. Objects are released under g_csMain instead, so the delete that leads there runs after
 * the bank-list lock is dropped.
 */
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeBankList.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "nn/fnd.h"

CSeUsageSlot::~CSeUsageSlot()
{
    RemoveContent();
    FreeData();
    FreeIndex();
}

// The new list is allocated and filled before the old one is freed, so a failed allocation leaves
// the slot as it was. Room grows from the reserved count, not the used one: 10 reserved and 5 more
// asked for gives 15.
bool CSeUsageSlot::ReserveLoadedItems(uint32_t count)
{
    const uint64_t wanted = static_cast<uint64_t>(m_uReservedLoadedItem) + count;
    const uint64_t bytes = wanted * sizeof(CSeIndexable*);
    // The 64-bit product catches a count whose byte size would wrap in the 32-bit size passed to
    // Malloc.
    if (bytes > UINT32_MAX)
        return false;
    auto* list = static_cast<CSeIndexable**>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!list)
        return false;
    if (m_uNumLoadedItem > 0)
        std::memcpy(list, m_listLoadedItem, m_uNumLoadedItem * sizeof(CSeIndexable*));
    SE::MemoryMgr::Free(g_DefaultPoolId, m_listLoadedItem);
    m_listLoadedItem = list;
    m_uReservedLoadedItem = static_cast<uint32_t>(wanted);
    return true;
}

void CSeUsageSlot::AddLoadedItem(CSeIndexable* object)
{
    if (m_uNumLoadedItem < m_uReservedLoadedItem)
        m_listLoadedItem[m_uNumLoadedItem++] = object;
}

CSeIndexable* CSeUsageSlot::LoadedItem(uint32_t index) const
{
    BU_ASSERT(index < m_uNumLoadedItem, "loaded item index out of range");
    return m_listLoadedItem[index];
}

void CSeUsageSlot::RemoveContentFrom(uint32_t first)
{
    BU_ASSERT(first <= m_uNumLoadedItem, "loaded items removed past the list");
    // A block of objects at a time, letting the audio thread run between.
    for (uint32_t done = first; done < m_uNumLoadedItem;) {
        // Comparing the remainder keeps done + kObjectsPerLock from overflowing. 600 objects are
        // released in holds of 255, 255 and 90.
        const uint32_t end = m_uNumLoadedItem - done > kObjectsPerLock ? done + kObjectsPerLock : m_uNumLoadedItem;
        BUScopedLock<CSeLock> main(g_csMain);
        for (; done < end; ++done)
            m_listLoadedItem[done]->Release();
    }
    m_uNumLoadedItem = first;
}

void CSeUsageSlot::RemoveContent()
{
    RemoveContentFrom(0);
    SE::MemoryMgr::Free(g_DefaultPoolId, m_listLoadedItem);
    m_listLoadedItem = nullptr;
    m_uNumLoadedItem = 0;
    m_uReservedLoadedItem = 0;
}

void CSeUsageSlot::FreeIndex()
{
    // An index that was not copied is not the slot's to free, so only the pointer is dropped.
    if (m_bWasIndexAllocated)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_paLoadedMedia);
    m_paLoadedMedia = nullptr;
    m_bWasIndexAllocated = false;
    m_uIndexSize = 0;
}

void CSeUsageSlot::FreeData()
{
    // No media may point into the data once it is gone.
    if (m_pBankMgr)
        m_pBankMgr->UnloadMedia(this);
    if (m_pData) {
        if (SE::MemoryMgr::GetBlockSize(m_memPoolId) > 0)
            SE::MemoryMgr::ReleaseBlock(m_memPoolId, m_pData);
        else
            SE::MemoryMgr::Falign(m_memPoolId, m_pData);
    }
    m_pData = nullptr;
    m_uLoadedDataSize = 0;
    // The private pool goes last, because the data above was returned to it.
    if (m_bIsInternalPool) {
        SE::MemoryMgr::DestroyPool(m_memPoolId);
        m_memPoolId = SE_INVALID_POOL_ID;
    }
    m_bIsInternalPool = false;
}

void CSeUsageSlot::Release(bool skipNotification)
{
    bool keep = false;
    SeBankCallbackFunc callback = nullptr;
    void* cookie = nullptr;
    SeMemPoolId pool = SE_INVALID_POOL_ID;
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        BU_ASSERT(m_iRefCount > 0, "bank slot released more often than referenced");
        if (nn::fnd::Interlocked::Decrement(&m_iRefCount) > 0)
            return;
        FreeData();
        // Callback, cookie and pool are copied here and used once the lock is gone. The pool is
        // read after FreeData, so a destroyed private pool is reported as SE_INVALID_POOL_ID.
        callback = skipNotification ? nullptr : m_pfnBankCallback;
        cookie = m_pCookie;
        pool = m_memPoolId;
        m_pfnBankCallback = nullptr;
        m_pCookie = nullptr;
        // A prepared part lives on: back in the list as a prepared-only
        // bank, so that its unprepare (or the engine's end) finds it.
        keep = m_iPrepareRefCount > 0;
        if (keep) {
            m_bWasLoadedAsABank = false;
            m_bUsageProhibited = false;
            if (m_pBankMgr && !m_pBankMgr->BankList().Get(m_BankID))
                m_pBankMgr->BankList().Set(this);
        }
    }
    if (callback && m_pBankMgr)
        m_pBankMgr->CallbackMgr().DoCallback(callback, m_BankID, SE_Success, pool, cookie);
    if (!keep)
        SeDelete(g_DefaultPoolId, this);
}

void CSeUsageSlot::ReleasePrepare(bool isFinal)
{
    {
        BUScopedLock<CSeLock> guard(CSeBankList::m_BankListLock);
        if (isFinal) {
            m_iPrepareRefCount = 0;
        } else {
            BU_ASSERT(m_iPrepareRefCount > 0, "bank slot unprepared more often than prepared");
            if (nn::fnd::Interlocked::Decrement(&m_iPrepareRefCount) > 0)
                return;
        }
        if (m_pBankMgr)
            m_pBankMgr->UnPrepareMedia(this);
        // A normal load still uses the slot, so it stays in the list until Release drops that
        // reference.
        if (m_iRefCount > 0)
            return;
        if (m_pBankMgr)
            m_pBankMgr->BankList().Remove(this);
    }
    RemoveContent();
    SeDelete(g_DefaultPoolId, this);
}
