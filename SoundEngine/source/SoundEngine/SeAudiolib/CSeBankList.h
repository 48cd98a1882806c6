// The banks in memory by id, linked through each slot's own key and
// pNextItem. One static lock guards the list and every slot's reference
// counts; it is re-entrant, so callers may hold it around several calls.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBankList {
public:
    static constexpr uint32_t kBuckets = 31;

    // Adds slot unless a slot with its id is present (then nothing changes).
    void Set(CSeUsageSlot* slot);
    // Unlinks slot when it is in the list.
    void Remove(CSeUsageSlot* slot);
    CSeUsageSlot* Get(SeUniqueID bankID) const;
    uint32_t Length() const;
    // The first slot of the list (any order), or null when empty.
    CSeUsageSlot* First() const;
    // Calls visit(slot) for every slot; the caller holds m_BankListLock and
    // changes no link meanwhile.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (CSeUsageSlot* head : m_table) {
            for (CSeUsageSlot* slot = head; slot; slot = slot->pNextItem)
                visit(slot);
        }
    }

    // Guards the list and the reference counts of every slot.
    static CSeLock m_BankListLock;

private:
    CSeUsageSlot* m_table[kBuckets] = {};
    uint32_t m_uNumItems = 0;
};
