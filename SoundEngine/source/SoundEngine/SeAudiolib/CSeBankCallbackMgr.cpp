/*
 * Keeps one record per distinct cookie in an unordered array and uses its counts to decide whether
 * a finished bank command may still call back. AddCookie raises a record's count, DoCallback and
 * RemoveOneCookie lower it, and the record goes with the last one. Find and RemoveAt take no lock
 * themselves, so they count on the caller holding m_csLock.
 */
#include "SoundEngine/SeAudiolib/CSeBankCallbackMgr.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"

CSeBankCallbackMgr::~CSeBankCallbackMgr()
{
    Term();
}

void CSeBankCallbackMgr::Term()
{
    BUScopedLock<CSeLock> guard(m_csLock);
    if (m_pItems)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_pItems);
    m_pItems = nullptr;
    m_uNumItems = 0;
    m_uReserved = 0;
}

uint32_t CSeBankCallbackMgr::Find(void* cookie) const
{
    uint32_t index = 0;
    while (index < m_uNumItems && m_pItems[index].cookie != cookie)
        ++index;
    return index;
}

void CSeBankCallbackMgr::RemoveAt(uint32_t index)
{
    BU_ASSERT(index < m_uNumItems, "cookie record out of range");
    // The last record fills the gap, so the order changes and an index from Find is stale
    // afterwards.
    m_pItems[index] = m_pItems[m_uNumItems - 1];
    --m_uNumItems;
}

SERESULT CSeBankCallbackMgr::AddCookie(void* cookie)
{
    BUScopedLock<CSeLock> guard(m_csLock);
    const uint32_t index = Find(cookie);
    if (index < m_uNumItems) {
        ++m_pItems[index].m_cookieCount;
        return SE_Success;
    }
    if (m_uNumItems == m_uReserved) {
        const uint32_t reserved = m_uReserved + kGrowBy;
        auto* items = static_cast<BankCallbackItem*>(
            SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(reserved * sizeof(BankCallbackItem))));
        // The old array is still in place here, so a failed growth loses no registered cookie.
        if (!items)
            return SE_InsufficientMemory;
        if (m_pItems) {
            std::memcpy(items, m_pItems, m_uNumItems * sizeof(BankCallbackItem));
            SE::MemoryMgr::Free(g_DefaultPoolId, m_pItems);
        }
        m_pItems = items;
        m_uReserved = reserved;
    }
    m_pItems[m_uNumItems++] = BankCallbackItem{cookie, 1, 0};
    return SE_Success;
}

void CSeBankCallbackMgr::RemoveOneCookie(void* cookie)
{
    BUScopedLock<CSeLock> guard(m_csLock);
    const uint32_t index = Find(cookie);
    if (index == m_uNumItems)
        return;
    if (m_pItems[index].m_cookieCount > 1)
        --m_pItems[index].m_cookieCount;
    else
        RemoveAt(index);
}

void CSeBankCallbackMgr::SkipCallbacks(void* cookie, uint32_t count)
{
    BUScopedLock<CSeLock> guard(m_csLock);
    const uint32_t index = Find(cookie);
    if (index < m_uNumItems)
        m_pItems[index].m_toSkipCount += count;
}

void CSeBankCallbackMgr::DoCallback(SeBankCallbackFunc pfn, SeUniqueID bankID, SERESULT result,
                                    SeMemPoolId memPoolId, void* cookie)
{
    if (!pfn)
        return;
    BUScopedLock<CSeLock> guard(m_csLock);
    const uint32_t index = Find(cookie);
    if (index == m_uNumItems)
        return;
    bool skip = false;
    // A skipped completion still uses up one cookie count. With counts 2 and skip 1, the first
    // completion makes no call and leaves 1 and 0; the second calls pfn and removes the record.
    if (m_pItems[index].m_toSkipCount > 0) {
        --m_pItems[index].m_toSkipCount;
        skip = true;
    }
    if (m_pItems[index].m_cookieCount > 1)
        --m_pItems[index].m_cookieCount;
    else
        RemoveAt(index);
    // The lock is held through the call, so other threads' cookie changes wait until pfn returns.
    if (!skip)
        pfn(bankID, result, memPoolId, cookie);
}
