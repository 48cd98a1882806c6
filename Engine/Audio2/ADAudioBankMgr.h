// The engine's registry of sound data: the sound languages of the streamed-
// audio file, the extra headers of sound files with their subtitle timing
// and second tables (addressed by small slot handles), the sample images
// shared between samples of one id, and the lists of samples of each game
// state.
//
// Stand-in part: the parser thread and the engine streams on the file are
// not made yet. Starting the parse reports it done at once, as the parser
// thread would when it ends; the header and the packages' tables are read
// from the stream a caller gives.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/ADPhonemeBlock.h"
#include "Engine/Audio2/ADSubtitleSlot.h"

class BUStream;
class LDChunk;
struct ADAudioMemoryRef;
struct ADExtraHeaderInfos;
struct ADPakStreamedFile;
struct ADStreamFileOffset;
struct CMExtraHeader;

// A subtitle slot's handle: slot + 1; 0 and all ones are none.
using StringHandle = uint32_t;

class ADAudioBankMgr {
public:
    static constexpr uint32_t kMaxLanguageSlots = 32;
    static constexpr uint32_t kSlotCount = 256;
    static constexpr uint32_t kExtraHeaderBuckets = 23;
    static constexpr uint32_t kMemoryRefBuckets = 1601;
    static constexpr uint32_t kStateBuckets = 23;
    static constexpr uint32_t kPackageRecordBuckets = 23;
    static constexpr uint32_t kPackageFileBuckets = 307;
    static constexpr uint32_t kStreamedFileBuckets = 1601;
    static constexpr uint32_t kMaxPackageHeaders = 226;
    static constexpr uint32_t kMaxPackages = 4096;

    ADAudioBankMgr();
    ~ADAudioBankMgr();

    void StartStreamingSamplesParsing();

    // Languages. The map is the streamed-audio file's first sub-chunk: one
    // u32 per slot, its low byte an engine language (14 read as 1, 15 as 2);
    // slots beyond 32 are passed over.
    void LoadLanguageMap(const LDChunk& chunk, BUStream& stream);
    // Active slot and mask again from the engine's language; the loaded
    // extra headers' subtitles follow.
    void UpdateActiveLanguage();
    uint32_t GetLanguageSlotCount() const { return muiLanguageCount; }
    uint32_t GetActiveLanguageSlot() const { return muiActiveSlot; }
    uint32_t GetActiveLanguageMask() const { return muiActiveMask; }
    uint8_t GetLanguageOfSlot(uint32_t slot) const { return slot < muiLanguageCount ? mLanguages[slot] : 0; }

    // The streamed-audio file's header: root chunk, language map, then the
    // packages' table entries by language mask. False for an empty stream.
    bool ParseStreamingSamples(BUStream& stream);
    // Registers the streamed files of a package from the tables of its
    // entries that the active language's bit selects.
    void LoadStreamedFilesHeader(BUStream& stream, uint32_t packageIndex);
    void UnloadStreamedFilesHeader(uint32_t packageIndex);
    // The registered streamed file of an id, or null.
    const ADStreamFileOffset* FindStreamFileOffset(uint32_t fileId);
    uint32_t GetStreamedFileCount(uint32_t packageIndex);

    // Extra headers: loads one with its data from the stream (false when the
    // data cannot be had); unloading an unknown id does nothing.
    bool LoadExtraHeaderInfos(const CMExtraHeader& header, BUStream& stream);
    void UnloadExtraHeaderInfos(uint32_t id);
    // Binds (again) the record's subtitle slot to the active language's
    // timing, or language entry 0's when the active one has none.
    void InitSubtitleLocalization(ADExtraHeaderInfos* infos);
    // The loaded record of an id, or null (its handles for the callers that
    // look markers and subtitles up).
    const ADExtraHeaderInfos* FindExtraHeaderInfos(uint32_t id);

    uint32_t GetStreamingSubStringCount(StringHandle handle) const;
    bool GetStreamingSubStringTimes(StringHandle handle, uint32_t index, float& start, float& end) const;
    // The slots by handle (slot + 1); null for a handle out of range.
    const ADSubtitleSlot* GetSubtitleSlot(StringHandle handle) const;
    const ADPhonemeBlock* GetSecondTableSlot(uint32_t handle) const;

    // Sample images shared by id: the image to use (an earlier user's, or
    // data, now registered); true from the release that drops the last user
    // (and for an id not registered).
    unsigned char* GetAudioSampleMemoryRef(uint32_t id, unsigned char* data);
    bool ReleaseAudioSampleMemoryRef(uint32_t id);

    // The game states' sample lists: the first non-empty chunk only.
    void LoadStateInfos(const LDChunk& chunk, BUStream& stream);
    // The sample ids bound to a state and their count; null and 0 for none.
    const unsigned* GetAudioSamplesListFromState(unsigned state, unsigned& count) const;

private:
    struct PakEntry {
        uint32_t muiLanguageMask;
        uint32_t muiTableOffset;
    };
    struct PakRecord {
        uint32_t muiPackageIndex;
        uint32_t muiEntryCount;
        PakEntry* mpEntries;
        ADPakStreamedFile** mpFiles; // kPackageFileBuckets buckets by file id
        uint32_t muiFileCount;
        PakRecord* mpNext;
    };
    struct StateEntry {
        const uint32_t* mpRecord; // {state, n, n ids}
        StateEntry* mpNext;
    };

    void BindSecondTable(ADExtraHeaderInfos& infos);
    void ClearSlots(ADExtraHeaderInfos& infos);
    ADAudioMemoryRef** FindMemoryRef(uint32_t id);
    void FreeStateInfos();
    bool ParseLocalizedPakHeaders(LDChunk& chunk, BUStream& stream);
    PakRecord* FindPakRecord(uint32_t packageIndex) const;
    void LoadStreamedFileTable(BUStream& stream, PakRecord& record, const PakEntry& entry);

    // Language map.
    uint32_t muiLanguageCount = 0;
    uint32_t muiActiveSlot = 0;
    uint8_t mLanguages[kMaxLanguageSlots] = {};
    uint32_t muiActiveMask = 0;

    // Guards the package records' files and the streamed-file registry.
    BUCriticalSection mStreamedFileLock;
    uint8_t* mpPakRecordBlock = nullptr; // records, entries and bucket arrays
    PakRecord* mpPakRecords[kPackageRecordBuckets] = {};
    ADStreamFileOffset* mpStreamedFiles[kStreamedFileBuckets] = {};

    // Game states' sample lists: the chunk's payload and one entry per record.
    uint8_t* mpStateBlock = nullptr;
    StateEntry* mpStateEntries = nullptr;
    StateEntry* mpStateBuckets[kStateBuckets] = {};

    // Guards the extra-header registry and the slot tables.
    BUCriticalSection mExtraHeaderLock;
    ADExtraHeaderInfos* mpExtraHeaders[kExtraHeaderBuckets] = {};
    ADSubtitleSlot mSubtitleSlots[kSlotCount] = {};
    ADPhonemeBlock mSecondTableSlots[kSlotCount] = {};
    uint32_t muiNextSubtitleSlot = 0;
    uint32_t muiNextSecondTableSlot = 0;

    // Guards the sample memory references.
    BUCriticalSection mMemoryRefLock;
    ADAudioMemoryRef* mpMemoryRefs[kMemoryRefBuckets] = {};
};

extern ADAudioBankMgr* gpAudioBankMgrPtr;
