// Completion callbacks of bank commands. Every command queued with a
// callback registers its cookie; the callback is made only for a cookie
// still registered, and a cookie whose skip count is set swallows that
// many completions.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeIndexItem.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

class CSeBankCallbackMgr {
public:
    // Records are added this many at a time.
    static constexpr uint32_t kGrowBy = 5;

    CSeBankCallbackMgr() = default;
    ~CSeBankCallbackMgr();
    CSeBankCallbackMgr(const CSeBankCallbackMgr&) = delete;
    CSeBankCallbackMgr& operator=(const CSeBankCallbackMgr&) = delete;

    // One more pending completion for cookie; SE_InsufficientMemory when the
    // record array cannot grow.
    SERESULT AddCookie(void* cookie);
    // One pending completion fewer (its record goes with the last).
    void RemoveOneCookie(void* cookie);
    // Calls pfn for a registered cookie unless a skip is pending.
    void DoCallback(SeBankCallbackFunc pfn, SeUniqueID bankID, SERESULT result, SeMemPoolId memPoolId, void* cookie);
    // The next count completions of cookie make no call.
    void SkipCallbacks(void* cookie, uint32_t count);
    // Frees the record array (no cookie stays registered).
    void Term();

    uint32_t NumCookies() const { return m_uNumItems; }

private:
    struct BankCallbackItem {
        void* cookie;
        uint32_t m_cookieCount;
        uint32_t m_toSkipCount;
    };
    // Index of cookie's record, or m_uNumItems.
    uint32_t Find(void* cookie) const;
    void RemoveAt(uint32_t index);

    // Guards the record array and every record's counts.
    CSeLock m_csLock;
    BankCallbackItem* m_pItems = nullptr;
    uint32_t m_uNumItems = 0;
    uint32_t m_uReserved = 0;
};
