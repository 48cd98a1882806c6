// The engine's registry of sound data: the sound languages of the streamed-
// audio file, the extra headers of sound files with their subtitle timing
// and second tables (addressed by small slot handles), the sample images
// shared between samples of one id, and the lists of samples of each game
// state.
//
// It also keeps the registries the sound engine's file reader looks in: the
// packages' sound banks by id, their audio events by id, the streamed files
// of "L:/Streams2.dat" by file id and the indirect streams by file id.
//
// Its three locks (registry, extra headers, memory references) are never
// held together, except that the registry and extra-header locks may each
// be taken again by the thread that holds them.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/ADPhonemeBlock.h"
#include "Engine/Audio2/ADStreamingSamplesParsingThread.h"
#include "Engine/Audio2/ADSubtitleSlot.h"

class BUStream;
class LDChunk;
class RZAudioBankBase;
class STIOStream;
struct ADAudioMemoryRef;
struct ADExtraHeaderInfos;
struct ADIndirectStreamInfos;
struct ADSndAudioEvent;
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
    static constexpr uint32_t kBankBuckets = 97;
    static constexpr uint32_t kEventBuckets = 2011;
    static constexpr uint32_t kIndirectBuckets = 23;
    static constexpr uint64_t kNoStreamSize = ~uint64_t{0};
    static constexpr const char* kStreamsPath = "L:/Streams2.dat";

    ADAudioBankMgr();
    ~ADAudioBankMgr();

    // Starts the thread that parses "L:/Streams2.dat" once; when it ends the
    // stream manager's flag 0x10 is set, whatever the file held.
    void StartStreamingSamplesParsing();
    // The thread's body: opens the file, keeps its stream and parses its
    // header (flag 0x4 once parsed). False when the file is missing or empty.
    bool ParseStreamingSamples(const char* path);
    // The stream on the streamed-audio file, reopened when it was closed;
    // null when there is no file. The id is not used.
    STIOStream* GetIOStream(uint32_t id);
    // Its size; all ones when there is no file.
    uint64_t GetStreamsDatSize();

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
    // The same from the file at path, opened for the call.
    void LoadStreamedFilesHeader(const char* path, uint32_t packageIndex);
    // Makes the package's streamed files into sample resources.
    void PostLoadStreamedFilesHeader(uint32_t packageIndex);
    void UnloadStreamedFilesHeader(uint32_t packageIndex);
    // The registered streamed file of an id, or null.
    const ADStreamFileOffset* FindStreamFileOffset(uint32_t fileId);
    // A copy of it taken under the registry lock (the file reader's opens):
    // false when none is registered.
    bool FindStreamFileOffset(uint32_t fileId, ADStreamFileOffset& out);
    uint32_t GetStreamedFileCount(uint32_t packageIndex);

    // Sound banks by id (their name hash) and their events by event id;
    // each record is linked through a field of its own.
    void RegisterAudioBank(RZAudioBankBase* bank);
    void UnregisterAudioBank(RZAudioBankBase* bank);
    RZAudioBankBase* FindAudioBank(uint32_t id);
    // The bank of an id with one more holder, taken under the registry lock
    // (the caller releases it); null when none is registered.
    RZAudioBankBase* GetAudioBankRef(uint32_t id);
    void RegisterAudioEvent(ADSndAudioEvent* event);
    void UnregisterAudioEvent(ADSndAudioEvent* event);
    // The newest registered record of an event id, or null.
    const ADSndAudioEvent* FindAudioEvent(uint32_t id);

    // Indirect streams by file id: false when that id is registered already
    // or no record can be had. Unregistering also unloads the stream's extra
    // header and cancels what the file reader has open or pending on it.
    bool RegisterIndirectStream(const ADIndirectStreamInfos& infos);
    void UnregisterIndirectStream(uint32_t extraHeaderId, uint32_t fileId);
    bool FindIndirectStream(uint32_t fileId, ADIndirectStreamInfos& out);

    // True when no bank, event, streamed file, indirect stream, extra
    // header or sample memory reference is registered.
    bool AreRegistriesEmpty();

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
    // A part's text, or null when the slot has no such part or its text
    // does not lie whole within the header's data.
    const char16_t* GetStreamingSubString(StringHandle handle, uint32_t index) const;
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

    // Guards the package records' files, the streamed-file, bank, event and
    // indirect-stream registries.
    BUCriticalSection mRegistryLock;
    RZAudioBankBase* mpBanks[kBankBuckets] = {};
    ADSndAudioEvent* mpEvents[kEventBuckets] = {};
    ADIndirectStreamInfos* mpIndirectStreams[kIndirectBuckets] = {};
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

    // The streamed-audio file (null when it is missing; set under the
    // registry lock) and its parser: started once, done when it has parsed.
    STIOStream* mpStream = nullptr;
    std::atomic<bool> mbParseStarted{false};
    std::atomic<bool> mbParseDone{false};
    ADStreamingSamplesParsingThread mParsingThread{*this};
};

extern ADAudioBankMgr* gpAudioBankMgrPtr;
