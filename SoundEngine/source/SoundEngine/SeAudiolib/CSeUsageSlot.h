// One bank in memory: its media index and data, and a reference on every
// hierarchy object it loaded. Releasing the slot gives them all back.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/os.h"

class CSeBankMgr;
class CSeIndexable;

// One entry of a bank's media index.
struct MediaHeader {
    SeUniqueID id;
    // From the start of the DATA payload.
    uint32_t uOffset;
    uint32_t uSize;
    // A preparation copied this media and holds a reference on it.
    bool bPrepared;
};

class CSeUsageSlot {
public:
    explicit CSeUsageSlot(SeUniqueID bankID) : key(bankID), m_BankID(bankID) {}
    ~CSeUsageSlot();
    CSeUsageSlot(const CSeUsageSlot&) = delete;
    CSeUsageSlot& operator=(const CSeUsageSlot&) = delete;

    // Room for count more objects; false when the list cannot grow.
    bool ReserveLoadedItems(uint32_t count);
    // Appends when the reserved room allows, else nothing.
    void AddLoadedItem(CSeIndexable* object);
    uint32_t NumLoadedItems() const { return m_uNumLoadedItem; }
    CSeIndexable* LoadedItem(uint32_t index) const;
    // Objects released per hold of g_csMain.
    static constexpr uint32_t kObjectsPerLock = 255;

    // Releases every object of the list (under g_csMain, a block at a time).
    void RemoveContent();
    // Releases the objects from the index on; the list keeps its room.
    void RemoveContentFrom(uint32_t first);
    // Takes the media of the DATA copy out of the media index, then frees
    // the copy and a private pool.
    void FreeData();
    // Frees a media index copied out of the bank.
    void FreeIndex();
    // Drops one reference; the last frees the data and gives the media
    // back, calls back the stored completion unless skipNotification, and
    // frees the slot unless a prepared part keeps it.
    void Release(bool skipNotification);
    // Drops one preparation reference (all of them when isFinal); the last
    // gives the prepared media back and, when no normal reference is left,
    // removes the slot from the list and frees it, without a callback.
    void ReleasePrepare(bool isFinal);

    SeUniqueID key;
    CSeUsageSlot* pNextItem = nullptr;
    SeUniqueID m_BankID;
    // The manager whose media index and callbacks the slot uses.
    CSeBankMgr* m_pBankMgr = nullptr;
    uint8_t* m_pData = nullptr;
    uint32_t m_uLoadedDataSize = 0;
    SeMemPoolId m_memPoolId = SE_INVALID_POOL_ID;
    bool m_bIsInternalPool = false;
    uint32_t m_uNumLoadedItems = 0;
    uint32_t m_uIndexSize = 0;
    MediaHeader* m_paLoadedMedia = nullptr;
    SeBankCallbackFunc m_pfnBankCallback = nullptr;
    void* m_pCookie = nullptr;
    int32_t m_iRefCount = 0;
    int32_t m_iPrepareRefCount = 0;
    bool m_bWasLoadedAsABank = false;
    bool m_bWasIndexAllocated = false;
    bool m_bIsMediaPrepared = false;
    bool m_bUsageProhibited = false;
    int32_t m_iWasPreparedAsABankCounter = 0;

private:
    CSeIndexable** m_listLoadedItem = nullptr;
    uint32_t m_uNumLoadedItem = 0;
    uint32_t m_uReservedLoadedItem = 0;
};
