/*
 * Hash table of bank slots, chained through the slots themselves, so adding or removing a bank
 * allocates nothing. The bucket is the id modulo kBuckets, and each method takes the one static
 * lock.
 */
#include "SoundEngine/SeAudiolib/CSeBankList.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"

CSeLock CSeBankList::m_BankListLock;

void CSeBankList::Set(CSeUsageSlot* slot)
{
    BU_ASSERT(slot, "null bank slot");
    BUScopedLock<CSeLock> guard(m_BankListLock);
    // Get takes the lock a second time, which works only because it is re-entrant.
    if (Get(slot->key))
        return;
    CSeUsageSlot*& head = m_table[slot->key % kBuckets];
    slot->pNextItem = head;
    head = slot;
    ++m_uNumItems;
}

void CSeBankList::Remove(CSeUsageSlot* slot)
{
    BUScopedLock<CSeLock> guard(m_BankListLock);
    // Walks the links rather than the slots, so the bucket head and a later slot are unlinked
    // alike. The match is by address: another slot with the same id stays.
    for (CSeUsageSlot** link = &m_table[slot->key % kBuckets]; *link; link = &(*link)->pNextItem) {
        if (*link == slot) {
            *link = slot->pNextItem;
            slot->pNextItem = nullptr;
            BU_ASSERT(m_uNumItems > 0, "bank list count underflow");
            --m_uNumItems;
            return;
        }
    }
}

CSeUsageSlot* CSeBankList::Get(SeUniqueID bankID) const
{
    BUScopedLock<CSeLock> guard(m_BankListLock);
    for (CSeUsageSlot* slot = m_table[bankID % kBuckets]; slot; slot = slot->pNextItem) {
        if (slot->key == bankID)
            return slot;
    }
    return nullptr;
}

uint32_t CSeBankList::Length() const
{
    BUScopedLock<CSeLock> guard(m_BankListLock);
    return m_uNumItems;
}

CSeUsageSlot* CSeBankList::First() const
{
    BUScopedLock<CSeLock> guard(m_BankListLock);
    for (CSeUsageSlot* head : m_table) {
        if (head)
            return head;
    }
    return nullptr;
}
