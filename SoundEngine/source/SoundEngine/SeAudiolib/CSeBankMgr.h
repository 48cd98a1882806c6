// Loads one bank into one usage slot on the bank thread: header checks,
// media index and data, hierarchy objects (created, or shared with the
// bank that loaded them first), bank file names, global settings and the
// obstruction/occlusion curves. Every count and size read from the bank is
// bounded by its chunk before use. The bank queue and its thread (still the
// stand-in's) call in here.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeBankReader.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeManagersStandIn.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeBodyReader;

enum SeLoadBankDataMode : uint8_t {
    SeLoadBankDataMode_OneBlock = 0,
    SeLoadBankDataMode_MediaAndStructure = 1,
    SeLoadBankDataMode_Structure = 2,
    SeLoadBankDataMode_Media = 3,
};

// Source types of a source description.
inline constexpr uint8_t SrcTypeFile = 1;
inline constexpr uint8_t SrcTypeMemory = 3;

// A sound's source as its bank describes it.
struct SeBankSourceData {
    uint32_t m_PluginID;
    SeMediaInformation m_MediaInfo;
    // Plug-in parameters in place in the bank data.
    const void* m_pParam;
    uint32_t m_uSize;
};

class CSeBankMgr {
public:
    // Buckets of the bank-id-to-file-name table.
    static constexpr uint32_t kFileNameBuckets = 31;
    // Bytes before the bank id in a whole bank, and the least a bank image
    // must hold to have one.
    static constexpr uint32_t kBankIDOffset = 12;
    static constexpr uint32_t kMinBankSize = 24;

    SERESULT Init();
    // Closes the reader and frees the file name table.
    void Term();

    // Loads the bank of the item into io_slot: a slot found in the bank
    // list by the caller, or null (then a new one is made and returned,
    // also on failure, for the caller to release).
    SERESULT LoadBank(const SeBankQueueItem& item, CSeUsageSlot*& io_slot, SeLoadBankDataMode mode,
                      bool fromPrepareBank);
    SERESULT ProcessHircChunk(CSeUsageSlot* slot, SeUniqueID bankID, uint32_t size);
    SERESULT ProcessStringMappingChunk(uint32_t size, CSeUsageSlot* slot);
    SERESULT ProcessGlobalSettingsChunk(uint32_t size, CSeUsageSlot* slot);
    SERESULT ProcessEnvSettingsChunk(uint32_t size);
    SERESULT SetFileReader(uint32_t fileID, uint32_t fileOffset, uint32_t codecID, void* cookie,
                           bool isLanguageSpecific);
    static void AddLoadedItem(CSeUsageSlot* slot, CSeIndexable* object) { slot->AddLoadedItem(object); }

    // Parses a source description from a sound's body.
    static SERESULT LoadSource(CSeBodyReader& cursor, SeBankSourceData& out);
    static SeUniqueID GetBankIDFromInMemorySpace(const void* data, uint32_t size);

    // The file name an STID chunk gave the bank ("name.bnk"), or null.
    const char* GetFileName(SeUniqueID bankID) const;
    void FlushFileNameTable();

    // Set once a bus was loaded: the first one becomes the master bus.
    bool m_bIsFirstBusLoaded = false;
    bool m_bFeedbackInBank = false;
    // Pool of the slots loaded for preparation, -1 when not set.
    SeMemPoolId m_uPrepareEventMemoryPoolID = SE_INVALID_POOL_ID;

private:
    struct FileNameEntry {
        FileNameEntry* pNext;
        SeUniqueID bankID;
        char* pszName;
    };

    SERESULT ReadHeader();
    SERESULT ProcessMediaIndex(CSeUsageSlot* slot, uint32_t size);
    SERESULT ProcessData(CSeUsageSlot* slot, uint32_t size);
    SERESULT ProcessHircObject(CSeUsageSlot* slot, uint8_t type, uint32_t size);
    SERESULT SkipBytes(uint32_t size);
    SERESULT AddFileName(SeUniqueID bankID, uint8_t length);

    CSeBankReader m_BankReader;
    FileNameEntry* m_BankIDToFileName[kFileNameBuckets] = {};
};
