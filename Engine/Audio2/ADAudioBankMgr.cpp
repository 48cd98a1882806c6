/*
 * Keeps the tables through which sounds are found by id: banks, events, streamed files, indirect
 * streams, extra headers with their subtitles, shared sample memory and the sample lists of
 * states. Each table is an array of buckets indexed by id modulo its size, with chains linked
 * through the records. The streamed-audio file is parsed first, giving the language map and the
 * package records; each package then adds its streamed files from the tables of the active
 * language, and PostLoadStreamedFilesHeader turns them into resources. Extra headers hand out slot
 * numbers that the subtitle getters resolve later. Three locks guard the registries, the extra
 * headers and the sample memory, and no function here holds two of them at once.
 */
#include "Engine/Audio2/ADAudioBankMgr.h"

#include <nn/os.h>

#include <cstring>
#include <memory>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioMemoryRef.h"
#include "Engine/Audio2/ADExtraHeaderInfos.h"
#include "Engine/Audio2/ADIndirectStreamInfos.h"
#include "Engine/Audio2/ADPakStreamedFile.h"
#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/Audio2/ADStreamFileOffset.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZAudioBankBase.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"

namespace {

// Language ids the map stores under another number.
constexpr uint8_t kMapLanguageAliasA = 14;
// MapLanguage turns 14 into English and 15 into French before the engine's language is compared
// with the map.
constexpr uint8_t kMapLanguageAliasB = 15;
constexpr uint8_t kLanguageIdMask = 0xFF;
constexpr uint32_t kLanguageEntrySize = 8; // {u32 offset, u32 present}
constexpr uint32_t kTimingRecordSize = 12; // {u32, f32 start, f32 end}
constexpr uint32_t kTimingStartOffset = 4;
constexpr uint32_t kTimingEndOffset = 8;
constexpr uint32_t kSecondTableSize = 16;  // {u32 a, u32 offset b, u32 c, u32 offset d}
constexpr uint32_t kStateRecordHeader = 8; // {u32 state, u32 n}
constexpr StringHandle kNoHandleAllOnes = 0xFFFFFFFFu;
// Streamed-audio file: each package entry {u32 package, u32 table offset}
// after a sub-chunk's u32 language mask; 32-byte file records; the audio
// data after the file's chunk header, its extra header's sub-chunk header
// and extra header, the gap and the data's sub-chunk header.
constexpr uint32_t kLanguageMaskSize = 4;
constexpr uint32_t kPackageEntrySize = 8;
constexpr uint32_t kFileRecordSize = 32;
// Three headers of 12 bytes: the file's chunk, the extra header's sub-chunk and the data's
// sub-chunk. Without an extra header its sub-chunk is absent too, which leaves two headers, 24
// bytes. The sizes of the extra header and the gap are added separately.
constexpr uint64_t kDataStartWithExtra = 36;
constexpr uint64_t kDataStartWithoutExtra = 24;
constexpr uint64_t kNoStreamSize = ADAudioBankMgr::kNoStreamSize;
// Opening the streamed-audio file: read with read-ahead, quiet when it is
// missing, at the cache priority of sound data.
constexpr uint32_t kStreamsOpenFlags =
    STStreamMgrBC::kOpenRead | STStreamMgrBC::kOpenReadAhead | STStreamMgrBC::kOpenMayBeMissing;
constexpr uint32_t kStreamsOpenPriority = 100;
constexpr uint32_t kStreamsBuffers = 1;
// A package that loads while the header is parsed waits in steps of this.
constexpr int64_t kParseWaitMs = 10;

// A size of 0 and the size kNoStreamSize both count as no file, so the callers treat an empty file
// like a missing one.
bool HasValidSize(const BUStream& stream)
{
    return stream.GetSize() != 0 && stream.GetSize() != kNoStreamSize;
}

// A stream on the file, or null when it is missing or empty.
STIOStream* OpenStreamsFile(const char* path)
{
    if (gpStreamMgrPtr == nullptr || path == nullptr)
        return nullptr;
    auto* stream = new (std::nothrow) STIOStream(STIOStream::PRIORITY_40, kStreamsBuffers);
    if (stream == nullptr)
        return nullptr;
    // Opening is not enough: the size is tested too, and either failure closes and deletes the
    // stream. On success the caller owns it and must close and delete it.
    if (stream->OpenStream(path, kStreamsOpenFlags, true, STIOStream::kAnyWorker, kStreamsOpenPriority, nullptr, 0,
                           STIOStream::kUnknownSize) &&
        HasValidSize(*stream))
        return stream;
    stream->Close();
    delete stream;
    return nullptr;
}

// Rounds up to the next multiple of T's alignment, T being the type that comes next in a shared
// block. With an alignment of 8, 20 becomes (20 + 7) / 8 * 8 = 24, and 24 stays 24.
template <class T>
size_t AlignUp(size_t size)
{
    return (size + alignof(T) - 1) / alignof(T) * alignof(T);
}

// Copies the bytes instead of casting the pointer, because the offsets come from file data and
// need not lie on a word boundary.
uint32_t Word(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

float Real(const uint8_t* at)
{
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Only the low byte names the language. A word of 0x010E gives 0x0E, which is 14, and so English.
uint8_t MapLanguage(uint32_t word)
{
    const uint8_t language = static_cast<uint8_t>(word & kLanguageIdMask);
    if (language == kMapLanguageAliasA)
        return LANGUAGE_ENGLISH;
    if (language == kMapLanguageAliasB)
        return LANGUAGE_FRENCH;
    return language;
}

// English stands in while there is no engine manager, so the map can be matched that early.
uint8_t EngineLanguage()
{
    return gpEngineMgrPtr != nullptr ? uint8_t{gpEngineMgrPtr->GetActiveLanguage()} : uint8_t{LANGUAGE_ENGLISH};
}

// The slot to bind: the remembered next one; the next free slot after it
// (wrapping to the start) is remembered, or slot 0 when every one is in use.
template <class Slot>
uint32_t TakeSlot(const Slot (&slots)[ADAudioBankMgr::kSlotCount], uint32_t& next, bool (*isFree)(const Slot&))
{
    // The slot returned is not tested again; it was chosen by the previous call. The caller fills
    // it after this returns, so the search for the next one has to skip it: with next at 0 and
    // slot 1 free, this returns 0 and remembers 1.
    const uint32_t use = next;
    BU_ASSERT(use < ADAudioBankMgr::kSlotCount, "slot table's next slot out of range");
    next = 0;
    // Slots after the one in use are tried before those ahead of it, so a slot that has just been
    // freed is usually not the next one handed out.
    for (uint32_t i = use + 1; i < ADAudioBankMgr::kSlotCount; ++i) {
        if (isFree(slots[i])) {
            next = i;
            return use;
        }
    }
    for (uint32_t i = 0; i < use; ++i) {
        if (isFree(slots[i])) {
            next = i;
            return use;
        }
    }
    return use;
}

// The text pointer is the mark of use, so whoever binds a subtitle slot has to set mpText, as
// InitSubtitleLocalization does.
bool IsSubtitleSlotFree(const ADSubtitleSlot& slot)
{
    return slot.mpText == nullptr;
}

// Here the stream pointer is the mark of use; BindSecondTable sets it even for a stream of size 0.
bool IsSecondTableSlotFree(const ADPhonemeBlock& slot)
{
    return slot.mpStream == nullptr;
}

// Whether [offset, offset + size) lies within the data, in 64 bits.
bool Fits(uint64_t offset, uint64_t size, uint32_t dataSize)
{
    // The 64-bit sum keeps large file values from wrapping: 0xFFFFFFF0 + 0x20 would be 0x10 in 32
    // bits and pass. An empty range at the very end of the data fits.
    return offset + size <= dataSize;
}

void InitPools()
{
    // The initialiser of a function-local static runs once, however many managers are built, and a
    // second thread arriving meanwhile waits for it. The comma expression runs the five StaticInit
    // calls in order and ends in true only to have a value to store.
    static const bool sbReady =
        (ADExtraHeaderInfos::StaticInit(), ADAudioMemoryRef::StaticInit(), ADStreamFileOffset::StaticInit(),
         ADPakStreamedFile::StaticInit(), ADIndirectStreamInfos::StaticInit(), true);
    (void)sbReady;
}

} // namespace

ADAudioBankMgr::ADAudioBankMgr()
{
    GECallTrace::Record("ADAudioBankMgr::ADAudioBankMgr");
    InitPools();
}

ADAudioBankMgr::~ADAudioBankMgr()
{
    GECallTrace::Record("ADAudioBankMgr::~ADAudioBankMgr");
    // The parsing thread writes the package records and the stream, so it must have ended before
    // any of them is released.
    mParsingThread.JoinThread();
    for (ADIndirectStreamInfos*& head : mpIndirectStreams) {
        while (head != nullptr) {
            ADIndirectStreamInfos* infos = head;
            head = infos->mpNext;
            delete infos;
        }
    }
    for (ADExtraHeaderInfos*& head : mpExtraHeaders) {
        while (head != nullptr) {
            ADExtraHeaderInfos* infos = head;
            head = infos->mpNext;
            // The record owns its data block, which is released with it. The slots that point into
            // the block are not cleared here because they go with the manager.
            delete[] infos->mpData;
            delete infos;
        }
    }
    for (ADAudioMemoryRef*& head : mpMemoryRefs) {
        while (head != nullptr) {
            ADAudioMemoryRef* reference = head;
            head = reference->mpNext;
            delete reference;
        }
    }
    FreeStateInfos();
    for (PakRecord* head : mpPakRecords) {
        // Unloading frees the package's files but not its record, so the loop can still follow
        // record->mpNext. The records themselves share one block, which is released only after
        // this loop.
        for (PakRecord* record = head; record != nullptr; record = record->mpNext)
            UnloadStreamedFilesHeader(record->muiPackageIndex);
    }
    delete[] mpPakRecordBlock;
    // Closed last, after the lists of files that are read through it are gone.
    if (mpStream != nullptr) {
        mpStream->Close();
        delete mpStream;
    }
}

void ADAudioBankMgr::StartStreamingSamplesParsing()
{
    GECallTrace::Record("ADAudioBankMgr::StartStreamingSamplesParsing");
    // The exchange lets only the first caller create the thread. The flag is up before the thread
    // exists, so a package loading in between already waits for mbParseDone.
    if (mbParseStarted.exchange(true))
        return;
    mParsingThread.Create(ADStreamingSamplesParsingThread::kPriority,
                          BUThreadBC::GetExtraStackSize() + ADStreamingSamplesParsingThread::kStackSize,
                          "StreamingSamplesParsing");
}

// The stream is kept while the file has a size, whatever its header holds:
// the streamed files are read through it.
bool ADAudioBankMgr::ParseStreamingSamples(const char* path)
{
    // The file is parsed through the local pointer and the stream published afterwards, so
    // GetIOStream returns null until the parser has finished moving the stream's position.
    STIOStream* stream = OpenStreamsFile(path);
    bool parsed = false;
    if (stream != nullptr) {
        parsed = ParseStreamingSamples(*stream);
        BUScopedLock lock(mRegistryLock);
        mpStream = stream;
        if (gpStreamMgrPtr != nullptr)
            gpStreamMgrPtr->SetStateFlags(STStreamMgr::kStateStreamsParsed);
    }
    // Set last and on every path, a missing file included, because LoadStreamedFilesHeader sleeps
    // until it is true. Whoever sees it set finds the package records already published.
    mbParseDone.store(true);
    return parsed;
}

// The argument is ignored: one stream serves all files. It is opened again if its file has gone,
// and a failed reopening closes it but keeps the object, so a later call can try again. The
// manager keeps ownership; callers must not delete the result.
STIOStream* ADAudioBankMgr::GetIOStream(uint32_t)
{
    BUScopedLock lock(mRegistryLock);
    if (mpStream == nullptr)
        return nullptr;
    if (mpStream->GetFile() != nullptr && HasValidSize(*mpStream))
        return mpStream;
    if (mpStream->OpenStream(kStreamsPath, kStreamsOpenFlags, true, STIOStream::kAnyWorker, kStreamsOpenPriority,
                             nullptr, 0, STIOStream::kUnknownSize) &&
        HasValidSize(*mpStream))
        return mpStream;
    mpStream->Close();
    return nullptr;
}

// May reopen the file through GetIOStream. Returns kNoStreamSize, not 0, when there is no usable
// stream.
uint64_t ADAudioBankMgr::GetStreamsDatSize()
{
    STIOStream* stream = GetIOStream(0);
    return stream != nullptr ? stream->GetSize() : kNoStreamSize;
}

// The position of a language in the map is its bit in the packages' language masks. With a map of
// English, French and a French engine, the active slot is 1 and the mask 1 << 1 = 2. The engine's
// language is looked for first, then English, then the map's first language is taken.
void ADAudioBankMgr::LoadLanguageMap(const LDChunk& chunk, BUStream& stream)
{
    const uint8_t engine = EngineLanguage();
    const uint32_t slots = chunk.GetSize() / sizeof(uint32_t);
    muiActiveMask = 0;
    muiActiveSlot = 0;
    muiLanguageCount = 0;
    bool matched = false;
    for (uint32_t i = 0; i < slots; ++i) {
        const uint8_t language = MapLanguage(stream.ReadInt32());
        // Tested before the value is used, so a word that could not be read does not become a
        // language.
        if (stream.Fail())
            break;
        // The map has room for 32 slots; the file's others are read past.
        if (i >= kMaxLanguageSlots)
            continue;
        mLanguages[i] = language;
        muiLanguageCount = i + 1;
        // The loop runs on after a match, so when two slots hold the engine's language, which the
        // aliases make possible, the last one wins.
        if (language == engine) {
            muiActiveSlot = i;
            muiActiveMask = 1u << i;
            matched = true;
        }
    }
    for (uint32_t i = 0; !matched && i < muiLanguageCount; ++i) {
        if (mLanguages[i] == LANGUAGE_ENGLISH) {
            muiActiveSlot = i;
            muiActiveMask = 1u << i;
            matched = true;
        }
    }
    // An empty map leaves the mask at 0, and with it no package's file table passes the language
    // test.
    if (matched || muiLanguageCount == 0)
        return;
    // Set before the engine is told, so slot and mask are right even when there is no engine
    // manager to call.
    muiActiveSlot = 0;
    muiActiveMask = 1;
    // The engine speaks the map's first language from now on; switching it
    // updates the packages and this manager.
    if (gpEngineMgrPtr != nullptr)
        gpEngineMgrPtr->SetActiveLanguage(static_cast<Languages_e>(mLanguages[0]), false);
}

// The chunks are read in file order: the root, the language map, then the package headers. If the
// headers are missing the result is false, but the language map already read stays in force.
bool ADAudioBankMgr::ParseStreamingSamples(BUStream& stream)
{
    const uint64_t size = stream.GetSize();
    if (size == 0 || size == kNoStreamSize)
        return false;
    LDChunk root, map, headers;
    if (!root.Read(stream) || !root.ReadSub(map, stream))
        return false;
    LoadLanguageMap(map, stream);
    if (!root.ReadSub(headers, stream))
        return false;
    return ParseLocalizedPakHeaders(headers, stream);
}

// The entries of every package header, in file order, gathered per package
// into one zeroed block: the package records, their entries (each record's
// in one run) and each record's bucket array. At most 226 headers are read
// and entries of a package index past the table are passed over.
bool ADAudioBankMgr::ParseLocalizedPakHeaders(LDChunk& chunk, BUStream& stream)
{
    // One package header: its language mask and its range of entries in the raw array, from
    // muiFirst on for muiCount entries.
    struct Header {
        uint32_t muiMask, muiFirst, muiCount;
    };
    struct RawEntry {
        uint32_t muiPackage, muiOffset;
    };
    // Only one parse is kept: the lists point into the block, so it cannot be replaced while
    // packages use it.
    if (mpPakRecordBlock != nullptr)
        return false;
    Header headers[kMaxPackageHeaders];
    // An entry takes 8 bytes of the chunk, so the chunk's size divided by 8 bounds the number of
    // entries. The one extra keeps the array from having no elements.
    std::unique_ptr<RawEntry[]> raw(new (std::nothrow) RawEntry[chunk.GetSize() / kPackageEntrySize + 1]);
    std::unique_ptr<uint32_t[]> perPackage(new (std::nothrow) uint32_t[kMaxPackages]());
    if (raw == nullptr || perPackage == nullptr)
        return false;
    uint32_t headerCount = 0, total = 0, packages = 0;
    LDChunk inner;
    while (headerCount < kMaxPackageHeaders && chunk.ReadSub(inner, stream)) {
        // Too short to hold even the language mask; it is skipped without using up a header.
        if (inner.GetSize() < kLanguageMaskSize)
            continue;
        Header& header = headers[headerCount++];
        header = Header{stream.ReadInt32(), total, 0};
        const uint32_t entries = (inner.GetSize() - kLanguageMaskSize) / kPackageEntrySize;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint32_t package = stream.ReadInt32();
            const uint32_t offset = stream.ReadInt32();
            // Leaves only this header's entries; those read so far are kept and counted.
            if (stream.Fail())
                break;
            if (package >= kMaxPackages)
                continue;
            BU_ASSERT(total <= chunk.GetSize() / kPackageEntrySize, "more entries than the chunk holds");
            raw[total++] = RawEntry{package, offset};
            ++header.muiCount;
            // The count before the increment is 0 only at a package's first entry, so this counts
            // different packages. Entries for packages 5, 7, 5 give packages = 2, perPackage[5] =
            // 2 and perPackage[7] = 1.
            packages += perPackage[package]++ == 0 ? 1 : 0;
        }
    }
    // A file without entries is parsed successfully. No block is made, and every package lookup
    // then finds nothing.
    if (total == 0)
        return true;
    // Each part is rounded up to the alignment of the part that follows it, so the casts below
    // yield properly aligned arrays.
    const size_t recordsBytes = AlignUp<PakEntry>(size_t{packages} * sizeof(PakRecord));
    const size_t entriesBytes = AlignUp<ADPakStreamedFile*>(size_t{total} * sizeof(PakEntry));
    const size_t bucketsBytes = size_t{packages} * kPackageFileBuckets * sizeof(ADPakStreamedFile*);
    // The trailing parentheses zero the block, which makes each package's bucket heads start as
    // empty lists.
    uint8_t* block = new (std::nothrow) uint8_t[recordsBytes + entriesBytes + bucketsBytes]();
    // Holds the index of a package's record plus one, so that the zeroed array reads as no record
    // yet.
    std::unique_ptr<uint32_t[]> recordOf(new (std::nothrow) uint32_t[kMaxPackages]());
    if (block == nullptr || recordOf == nullptr) {
        delete[] block;
        return false;
    }
    auto* records = reinterpret_cast<PakRecord*>(block);
    auto* entries = reinterpret_cast<PakEntry*>(block + recordsBytes);
    auto* buckets = reinterpret_cast<ADPakStreamedFile**>(block + recordsBytes + entriesBytes);
    // Built aside and published under the lock: a package may load while
    // the header is parsed.
    PakRecord* heads[kPackageRecordBuckets] = {};
    uint32_t used = 0, nextEntry = 0;
    for (uint32_t h = 0; h < headerCount; ++h) {
        for (uint32_t i = headers[h].muiFirst; i < headers[h].muiFirst + headers[h].muiCount; ++i) {
            const uint32_t package = raw[i].muiPackage;
            // The first entry of a package claims the next record and reserves a run as long as
            // the package's count. For packages 5, 7, 5, record 0 gets entries 0 and 1, and record
            // 1 gets entry 2; the third raw entry then goes to entry 1.
            if (recordOf[package] == 0) {
                BU_ASSERT(used < packages, "more package records than counted");
                PakRecord& record = records[used];
                record = PakRecord{package,
                                   0,
                                   entries + nextEntry,
                                   buckets + size_t{used} * kPackageFileBuckets,
                                   0,
                                   heads[package % kPackageRecordBuckets]};
                heads[package % kPackageRecordBuckets] = &record;
                nextEntry += perPackage[package];
                recordOf[package] = ++used;
            }
            PakRecord& record = records[recordOf[package] - 1];
            BU_ASSERT(record.muiEntryCount < perPackage[package], "package entries beyond their run");
            // muiEntryCount starts at 0 and grows as the run is filled, so the entries keep file
            // order within their package.
            record.mpEntries[record.muiEntryCount++] = PakEntry{headers[h].muiMask, raw[i].muiOffset};
        }
    }
    // The heads are copied while the lock is held, so a lookup under the lock sees either no
    // records or all of them complete.
    BUScopedLock lock(mRegistryLock);
    for (uint32_t b = 0; b < kPackageRecordBuckets; ++b)
        mpPakRecords[b] = heads[b];
    mpPakRecordBlock = block;
    return true;
}

// Takes no lock itself. A record found stays valid after the caller has released the lock, because
// records live in one block until the manager is destroyed.
ADAudioBankMgr::PakRecord* ADAudioBankMgr::FindPakRecord(uint32_t packageIndex) const
{
    for (PakRecord* record = mpPakRecords[packageIndex % kPackageRecordBuckets]; record != nullptr;
         record = record->mpNext) {
        if (record->muiPackageIndex == packageIndex)
            return record;
    }
    return nullptr;
}

// The lock covers only the lookup, since LoadStreamedFileTable takes it again for each file.
// Loading adds to the lists without looking for ids already there, so a second load of a package
// needs an unload first.
void ADAudioBankMgr::LoadStreamedFilesHeader(BUStream& stream, uint32_t packageIndex)
{
    PakRecord* record = nullptr;
    {
        BUScopedLock lock(mRegistryLock);
        record = FindPakRecord(packageIndex);
    }
    if (record == nullptr || !HasValidSize(stream))
        return;
    for (uint32_t i = 0; i < record->muiEntryCount; ++i) {
        // One shared bit is enough: with an active mask of 2, tables with mask 2 or 3 are loaded
        // and one with mask 1 is not.
        if ((record->mpEntries[i].muiLanguageMask & muiActiveMask) != 0)
            LoadStreamedFileTable(stream, *record, record->mpEntries[i]);
    }
}

// A package that loads before the header has been parsed (the main package
// does not wait for the parser) waits for it here.
void ADAudioBankMgr::LoadStreamedFilesHeader(const char* path, uint32_t packageIndex)
{
    // When parsing was never started there is nothing to wait for, and the lookup below decides.
    // The registry lock is not held while sleeping, as the parser needs it to publish.
    while (mbParseStarted.load() && !mbParseDone.load())
        nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kParseWaitMs));
    {
        // Looked up before the file is opened, so a package without streamed audio costs no file
        // access.
        BUScopedLock lock(mRegistryLock);
        if (FindPakRecord(packageIndex) == nullptr)
            return;
    }
    STIOStream* stream = OpenStreamsFile(path);
    if (stream == nullptr)
        return;
    LoadStreamedFilesHeader(*stream, packageIndex);
    stream->Close();
    delete stream;
}

// One streaming-sample resource per streamed file of the package, in
// bucket order; only those made or shared are counted. The package's own
// list changes only with its load and destruction, so it is walked without
// the registry lock while the resource manager takes its own.
void ADAudioBankMgr::PostLoadStreamedFilesHeader(uint32_t packageIndex)
{
    if (gpResourceMgrPtr == nullptr)
        return;
    PakRecord* record = nullptr;
    {
        BUScopedLock lock(mRegistryLock);
        record = FindPakRecord(packageIndex);
    }
    if (record == nullptr || record->muiFileCount == 0)
        return;
    // The resource manager is given the number of files and answers with the first index of the
    // package's range.
    uint32_t first = 0;
    if (!gpResourceMgrPtr->PrepareStreamingSamplesPackage(packageIndex, record->muiFileCount, first))
        return;
    uint32_t loaded = 0;
    for (uint32_t b = 0; b < kPackageFileBuckets; ++b) {
        for (ADPakStreamedFile* file = record->mpFiles[b]; file != nullptr; file = file->mpNext) {
            bool existed = false;
            // The index moves on only after a success, so the resources fill their range without
            // holes. With first = 100 and one failure among three files, indices 100 and 101 are
            // used and 102 is passed on as the end.
            if (gpResourceMgrPtr->LoadStreamingSample(packageIndex, first + loaded, *file, existed))
                ++loaded;
        }
    }
    gpResourceMgrPtr->PostLoadStreamingSamplesPackage(packageIndex, first + loaded);
}

// A table that passes the file's end is ignored, and so is a record whose
// audio data would.
void ADAudioBankMgr::LoadStreamedFileTable(BUStream& stream, PakRecord& record, const PakEntry& entry)
{
    const uint64_t size = stream.GetSize();
    // Widened to 64 bits before adding, so an offset near the 32-bit limit cannot wrap and pass.
    if (uint64_t{entry.muiTableOffset} + LDChunk::kHeaderSize > size)
        return;
    stream.SetPos(entry.muiTableOffset);
    // The first two words of the chunk header are read only to reach the third, the payload's
    // size.
    stream.ReadInt32();
    stream.ReadInt32();
    const uint32_t payload = stream.ReadInt32();
    if (stream.Fail() || uint64_t{entry.muiTableOffset} + LDChunk::kHeaderSize + payload > size)
        return;
    // Bytes left over after the last whole 32-byte record are ignored.
    for (uint32_t i = 0; i < payload / kFileRecordSize; ++i) {
        // The low word is read in a statement of its own because the operands of | have no fixed
        // order; two reads in one expression could swap the halves. The eight reads of this loop
        // make up one 32-byte record.
        const uint64_t low = stream.ReadInt32();
        const uint64_t recordOffset = low | uint64_t{stream.ReadInt32()} << 32;
        const uint32_t fileId = stream.ReadInt32();
        const uint32_t kept = stream.ReadInt32();
        const uint32_t extra = stream.ReadInt32();
        const uint32_t gap = stream.ReadInt32();
        const uint32_t dataSize = stream.ReadInt32();
        stream.ReadInt32();
        if (stream.Fail())
            return;
        // For a record at 1000 with an extra header of 100 and a gap of 8, the data starts at 1000
        // + 36 + 100 + 8 = 1144. Without an extra header it is 1000 + 24 + 8 = 1032.
        const uint64_t dataOffset =
            recordOffset + (extra != 0 ? kDataStartWithExtra + extra : kDataStartWithoutExtra) + gap;
        // The last comparison catches a data offset that wrapped past 64 bits and came out below
        // the record's own. A refused record is skipped and the rest of the table still read.
        if (dataSize == 0 || dataOffset + dataSize > size || dataOffset < recordOffset)
            continue;
        ADStreamFileOffset* file = new ADStreamFileOffset;
        ADPakStreamedFile* listed = new ADPakStreamedFile;
        // A file goes into both lists or neither, since unloading finds the offset record through
        // the package's list. Files listed before the failure stay.
        if (file == nullptr || listed == nullptr) {
            delete file;
            delete listed;
            return;
        }
        file->muiRecordOffset = recordOffset;
        file->muiKept = kept;
        file->muiFileId = fileId;
        file->muiExtraHeaderSize = extra;
        file->muiGapSize = gap;
        file->muiDataOffset = dataOffset;
        file->muiDataSize = dataSize;
        file->muiPackageIndex = record.muiPackageIndex;
        listed->muiFileId = fileId;
        listed->muiLanguageMask = entry.muiLanguageMask;
        // Taken for each file, after the stream reads, so other threads' lookups do not wait for
        // the file.
        BUScopedLock lock(mRegistryLock);
        // New records go to the front, so when two packages stream the same file id, lookups find
        // the one loaded last.
        ADStreamFileOffset*& head = mpStreamedFiles[fileId % kStreamedFileBuckets];
        file->mpNext = head;
        head = file;
        ADPakStreamedFile*& listHead = record.mpFiles[fileId % kPackageFileBuckets];
        listed->mpNext = listHead;
        listHead = listed;
        ++record.muiFileCount;
    }
}

// The package record stays: the package may load again.
void ADAudioBankMgr::UnloadStreamedFilesHeader(uint32_t packageIndex)
{
    PakRecord* record = FindPakRecord(packageIndex);
    if (record == nullptr)
        return;
    BUScopedLock lock(mRegistryLock);
    for (uint32_t b = 0; b < kPackageFileBuckets; ++b) {
        // Takes the package's files off the front one by one and removes the matching offset
        // record of each, so both lists shrink together and muiFileCount ends at 0.
        while (ADPakStreamedFile* listed = record->mpFiles[b]) {
            record->mpFiles[b] = listed->mpNext;
            BU_ASSERT(record->muiFileCount > 0, "package streamed-file count below its list");
            --record->muiFileCount;
            // Walks the addresses of the links, not the records, so the head and a middle record
            // are removed by the same assignment.
            for (ADStreamFileOffset** link = &mpStreamedFiles[listed->muiFileId % kStreamedFileBuckets];
                 *link != nullptr; link = &(*link)->mpNext) {
                ADStreamFileOffset* file = *link;
                // The package is compared as well as the id: another package's record of the same
                // file has to survive.
                if (file->muiFileId == listed->muiFileId && file->muiPackageIndex == packageIndex) {
                    *link = file->mpNext;
                    delete file;
                    break;
                }
            }
            delete listed;
        }
    }
}

// The pointer is used outside the lock and is valid only until the file's package is unloaded.
// Where an unload may happen meanwhile, the overload that copies is the one to use.
const ADStreamFileOffset* ADAudioBankMgr::FindStreamFileOffset(uint32_t fileId)
{
    BUScopedLock lock(mRegistryLock);
    for (ADStreamFileOffset* file = mpStreamedFiles[fileId % kStreamedFileBuckets]; file != nullptr;
         file = file->mpNext) {
        if (file->muiFileId == fileId)
            return file;
    }
    return nullptr;
}

// Copies under the lock, so the result outlives an unload. The copy's link is cleared because it
// would lead into a list the caller does not hold locked. When nothing is found, out is left
// untouched.
bool ADAudioBankMgr::FindStreamFileOffset(uint32_t fileId, ADStreamFileOffset& out)
{
    BUScopedLock lock(mRegistryLock);
    for (const ADStreamFileOffset* file = mpStreamedFiles[fileId % kStreamedFileBuckets]; file != nullptr;
         file = file->mpNext) {
        if (file->muiFileId == fileId) {
            out = *file;
            out.mpNext = nullptr;
            return true;
        }
    }
    return false;
}

uint32_t ADAudioBankMgr::GetStreamedFileCount(uint32_t packageIndex)
{
    BUScopedLock lock(mRegistryLock);
    const PakRecord* record = FindPakRecord(packageIndex);
    return record != nullptr ? record->muiFileCount : 0;
}

// Moves the slot and mask to the engine's language, then points the subtitle slots at that
// language's text. A language the map lacks leaves slot and mask as they were. Packages already
// loaded keep their streamed files; this does not load them again.
void ADAudioBankMgr::UpdateActiveLanguage()
{
    GECallTrace::Record("ADAudioBankMgr::UpdateActiveLanguage");
    const uint8_t engine = EngineLanguage();
    for (uint32_t i = 0; i < muiLanguageCount; ++i) {
        if (mLanguages[i] == engine) {
            muiActiveSlot = i;
            muiActiveMask = 1u << i;
        }
    }
    // InitSubtitleLocalization enters this lock again on the same thread, so it must stay a lock
    // that its owner can re-enter.
    BUScopedLock lock(mExtraHeaderLock);
    for (ADExtraHeaderInfos* head : mpExtraHeaders) {
        for (ADExtraHeaderInfos* infos = head; infos != nullptr; infos = infos->mpNext)
            InitSubtitleLocalization(infos);
    }
}

// Takes the header's fields and reads its data from the stream's present position. A false return
// leaves nothing registered. True does not promise subtitles or a second table: data that fails
// their range checks is still registered, only without a slot.
bool ADAudioBankMgr::LoadExtraHeaderInfos(const CMExtraHeader& header, BUStream& stream)
{
    ADExtraHeaderInfos* infos = new ADExtraHeaderInfos;
    if (infos == nullptr)
        return false;
    infos->muiId = header.muiId;
    infos->muiWord = header.muiWord;
    infos->muiDataSize = header.muiDataSize;
    infos->muiSecondTableOffset = header.muiSecondTableOffset;
    infos->muiSecondTable = header.muiSecondTable;
    if (header.muiDataSize != 0) {
        infos->mpData = new (std::nothrow) uint8_t[header.muiDataSize];
        // A short read counts as failure, since the offsets are later checked against the declared
        // size, not against what was read.
        if (infos->mpData == nullptr || stream.Read(infos->mpData, header.muiDataSize) != header.muiDataSize) {
            delete[] infos->mpData;
            delete infos;
            return false;
        }
    }
    // Taken only now, so lookups are not held up by the read. The slots are bound before the
    // record is linked and becomes findable.
    BUScopedLock lock(mExtraHeaderLock);
    InitSubtitleLocalization(infos);
    if (infos->muiSecondTable != 0 && infos->mpData != nullptr &&
        infos->muiSecondTableHandle == ADExtraHeaderInfos::kNoSlot)
        BindSecondTable(*infos);
    ADExtraHeaderInfos*& head = mpExtraHeaders[infos->muiId % kExtraHeaderBuckets];
    infos->mpNext = head;
    head = infos;
    return true;
}

// The second table's two offsets count from the table's own start; a table
// or a list that passes the data's end, or a hash list off a word boundary,
// binds nothing.
void ADAudioBankMgr::BindSecondTable(ADExtraHeaderInfos& infos)
{
    // A table at 64 holding {3, 16, 40, 28} has 3 hashes at 64 + 16 = 80, ending at 92, and 40
    // bytes of keys at 64 + 28 = 92, ending at 132. The data must then be at least 132 bytes long.
    const uint64_t table = infos.muiSecondTableOffset;
    if (!Fits(table, kSecondTableSize, infos.muiDataSize))
        return;
    const uint8_t* at = infos.mpData + table;
    const uint32_t count = Word(at);
    const uint64_t hashes = table + Word(at + 4);
    const uint32_t size = Word(at + 8);
    const uint64_t keys = table + Word(at + 12);
    // The hashes are read in place as 32-bit words and so must be aligned; the keys are plain
    // bytes and may start anywhere.
    if (!Fits(hashes, uint64_t{count} * sizeof(uint32_t), infos.muiDataSize) || hashes % sizeof(uint32_t) != 0 ||
        !Fits(keys, size, infos.muiDataSize))
        return;
    // Taken only after all checks, so a refused table uses up no slot. The block's pointers lead
    // into the record's data, which has to outlive the slot.
    const uint32_t slot = TakeSlot(mSecondTableSlots, muiNextSecondTableSlot, IsSecondTableSlotFree);
    ADPhonemeBlock& block = mSecondTableSlots[slot];
    block.muiMorphCount = count;
    block.mpMorphHashes = reinterpret_cast<const uint32_t*>(infos.mpData + hashes);
    block.muiStreamSize = size;
    block.mpStream = infos.mpData + keys;
    infos.muiSecondTableHandle = slot + 1;
}

// The data opens with one {offset, present} pair per language; offsets count from the end of that
// table. A language's block holds a count, its timing records and then the text. With 2 languages
// the table takes 16 bytes; an offset of 100 puts the block at 116, and 3 records put the text at
// 116 + 4 + 36 = 156.
void ADAudioBankMgr::InitSubtitleLocalization(ADExtraHeaderInfos* infos)
{
    BUScopedLock lock(mExtraHeaderLock);
    if (infos->muiSecondTableOffset == 0 || infos->mpData == nullptr)
        return;
    const uint32_t size = infos->muiDataSize;
    const uint64_t table = uint64_t{muiLanguageCount} * kLanguageEntrySize;
    uint32_t entry = muiActiveSlot;
    // Falls back to the first language when the active one is out of range or marked absent. The
    // order matters: the table is known to fit before its entry is read.
    if (entry >= muiLanguageCount || !Fits(table, 0, size) ||
        Word(infos->mpData + uint64_t{entry} * kLanguageEntrySize + 4) == 0)
        entry = 0;
    bool valid = muiLanguageCount != 0 && Fits(table, 0, size);
    uint64_t block = 0;
    uint32_t count = 0;
    if (valid) {
        block = table + Word(infos->mpData + uint64_t{entry} * kLanguageEntrySize);
        valid = Fits(block, sizeof(uint32_t), size);
    }
    if (valid) {
        count = Word(infos->mpData + block);
        // The count comes from the data, so all its records have to fit before the text's position
        // is worked out from it.
        valid = Fits(block + kTimingStartOffset, uint64_t{count} * kTimingRecordSize, size);
    }
    if (!valid) {
        // Timing that passes the data's end leaves the record without a slot.
        if (infos->muiSubtitleHandle != ADExtraHeaderInfos::kNoSlot) {
            ADSubtitleSlot& slot = mSubtitleSlots[infos->muiSubtitleHandle - 1];
            // Cleared only while the slot still points into this record's data, as in ClearSlots.
            if (slot.mpBlock >= infos->mpData && slot.mpBlock < infos->mpData + size)
                slot = ADSubtitleSlot{};
            infos->muiSubtitleHandle = ADExtraHeaderInfos::kNoSlot;
        }
        return;
    }
    // A record that already has a slot keeps it, so handles given out before a language change
    // show the new language's text afterwards.
    if (infos->muiSubtitleHandle == ADExtraHeaderInfos::kNoSlot)
        infos->muiSubtitleHandle = TakeSlot(mSubtitleSlots, muiNextSubtitleSlot, IsSubtitleSlotFree) + 1;
    ADSubtitleSlot& slot = mSubtitleSlots[infos->muiSubtitleHandle - 1];
    slot.muiCount = count;
    slot.mpBlock = infos->mpData + block;
    slot.mpText = infos->mpData + block + kTimingStartOffset + uint64_t{count} * kTimingRecordSize;
    // The text has no stored length; GetStreamingSubString uses this end to bound its search for
    // the terminator.
    slot.mpEnd = infos->mpData + size;
}

// The record returned is not locked or counted: it is valid until UnloadExtraHeaderInfos removes
// its id. Among records with the same id, the one loaded last is found.
const ADExtraHeaderInfos* ADAudioBankMgr::FindExtraHeaderInfos(uint32_t id)
{
    BUScopedLock lock(mExtraHeaderLock);
    for (ADExtraHeaderInfos* infos = mpExtraHeaders[id % kExtraHeaderBuckets]; infos != nullptr;
         infos = infos->mpNext) {
        if (infos->muiId == id)
            return infos;
    }
    return nullptr;
}

// A slot is cleared only while it still shows this record's data: a full
// table may have handed it to a later record since.
void ADAudioBankMgr::ClearSlots(ADExtraHeaderInfos& infos)
{
    const uint8_t* begin = infos.mpData;
    const uint8_t* end = infos.mpData + infos.muiDataSize;
    if (infos.muiSubtitleHandle != ADExtraHeaderInfos::kNoSlot) {
        ADSubtitleSlot& slot = mSubtitleSlots[infos.muiSubtitleHandle - 1];
        // The end is excluded here because a bound block holds at least its 4-byte count inside
        // the data.
        if (slot.mpBlock >= begin && slot.mpBlock < end)
            slot = ADSubtitleSlot{};
    }
    if (infos.muiSecondTableHandle != ADExtraHeaderInfos::kNoSlot) {
        ADPhonemeBlock& slot = mSecondTableSlots[infos.muiSecondTableHandle - 1];
        // The end is included because a stream of size 0 may start exactly there and still pass
        // Fits.
        if (slot.mpStream >= begin && slot.mpStream <= end)
            slot = ADPhonemeBlock{};
    }
    infos.muiSubtitleHandle = ADExtraHeaderInfos::kNoSlot;
    infos.muiSecondTableHandle = ADExtraHeaderInfos::kNoSlot;
}

// Removes the first record with this id. It is unlinked and its slots are cleared under the lock;
// after that no lookup can reach it, so the memory is released outside the lock. Text and hash
// pointers taken from it earlier are invalid from then on.
void ADAudioBankMgr::UnloadExtraHeaderInfos(uint32_t id)
{
    ADExtraHeaderInfos* found = nullptr;
    {
        BUScopedLock lock(mExtraHeaderLock);
        for (ADExtraHeaderInfos** link = &mpExtraHeaders[id % kExtraHeaderBuckets]; *link != nullptr;
             link = &(*link)->mpNext) {
            if ((*link)->muiId == id) {
                found = *link;
                *link = found->mpNext;
                ClearSlots(*found);
                break;
            }
        }
    }
    if (found == nullptr)
        return;
    delete[] found->mpData;
    delete found;
}

// Handles are slot numbers plus one, so 0 can mean none: handle 1 is slot 0 and kSlotCount is the
// last valid one. The slot may be unbound, which is why the callers test mpBlock too.
const ADSubtitleSlot* ADAudioBankMgr::GetSubtitleSlot(StringHandle handle) const
{
    if (handle == 0 || handle == kNoHandleAllOnes || handle > kSlotCount)
        return nullptr;
    return &mSubtitleSlots[handle - 1];
}

// Numbered like the subtitle handles, from 1. An unbound slot is returned as it is, so the caller
// has to look at its pointers.
const ADPhonemeBlock* ADAudioBankMgr::GetSecondTableSlot(uint32_t handle) const
{
    if (handle == 0 || handle > kSlotCount)
        return nullptr;
    return &mSecondTableSlots[handle - 1];
}

// An invalid handle and an unbound slot both give 0, so a loop over the parts simply does not run.
uint32_t ADAudioBankMgr::GetStreamingSubStringCount(StringHandle handle) const
{
    const ADSubtitleSlot* slot = GetSubtitleSlot(handle);
    return slot != nullptr && slot->mpBlock != nullptr ? slot->muiCount : 0;
}

bool ADAudioBankMgr::GetStreamingSubStringTimes(StringHandle handle, uint32_t index, float& start, float& end) const
{
    // Cleared first, so the caller has defined times even when the result is false.
    start = 0.0f;
    end = 0.0f;
    const ADSubtitleSlot* slot = GetSubtitleSlot(handle);
    if (slot == nullptr || slot->mpBlock == nullptr || index >= slot->muiCount)
        return false;
    // The constant 4 serves twice: here it skips the block's count word, and below it skips the
    // record's first word. For index 2 the record is at 4 + 2 * 12 = 28, its start time at 32 and
    // its end time at 36.
    const uint8_t* record = slot->mpBlock + kTimingStartOffset + uint64_t{index} * kTimingRecordSize;
    start = Real(record + kTimingStartOffset);
    end = Real(record + kTimingEndOffset);
    return true;
}

// The part starts its record's offset (in characters) into the text and
// must end, with its terminator, before the data does; the text is read in
// place, so a part that is not on a character boundary is refused too.
const char16_t* ADAudioBankMgr::GetStreamingSubString(StringHandle handle, uint32_t index) const
{
    const ADSubtitleSlot* slot = GetSubtitleSlot(handle);
    if (slot == nullptr || slot->mpBlock == nullptr || index >= slot->muiCount)
        return nullptr;
    const uint8_t* record = slot->mpBlock + kTimingStartOffset + uint64_t{index} * kTimingRecordSize;
    // The record's first word counts characters, so 10 means byte 20 of the text. The product is
    // made in 64 bits and cannot wrap.
    const uint64_t at = uint64_t{Word(record)} * sizeof(char16_t);
    const uint64_t room = static_cast<uint64_t>(slot->mpEnd - slot->mpText);
    if (at >= room || reinterpret_cast<uintptr_t>(slot->mpText + at) % alignof(char16_t) != 0)
        return nullptr;
    const auto* text = reinterpret_cast<const char16_t*>(slot->mpText + at);
    // Whole characters only: with 25 bytes of text and a part at 20, the 5 bytes left hold 2
    // characters and the odd byte is not read.
    const uint64_t chars = (room - at) / sizeof(char16_t);
    for (uint64_t i = 0; i < chars; ++i) {
        if (text[i] == 0)
            return text;
    }
    // Text that reaches the data's end without a terminator is refused, since a caller would read
    // on past the block.
    return nullptr;
}

// Returns the link that points to the record, or the empty link at the chain's end, so one search
// serves both reading and unlinking. The result itself is never null. The caller must hold
// mMemoryRefLock while it uses the link.
ADAudioMemoryRef** ADAudioBankMgr::FindMemoryRef(uint32_t id)
{
    ADAudioMemoryRef** link = &mpMemoryRefs[id % kMemoryRefBuckets];
    while (*link != nullptr && (*link)->muiId != id)
        link = &(*link)->mpNext;
    return link;
}

// Lets several users of one sample share a single copy. The first caller's data is recorded with a
// count of 1; a second caller passing its own copy gets the first one's pointer back and the count
// becomes 2. A caller whose pointer comes back changed has to use the returned one, and its own
// copy is not kept here.
unsigned char* ADAudioBankMgr::GetAudioSampleMemoryRef(uint32_t id, unsigned char* data)
{
    BUScopedLock lock(mMemoryRefLock);
    ADAudioMemoryRef* found = *FindMemoryRef(id);
    if (found != nullptr && found->mpData != nullptr) {
        found->miCount.fetch_add(1);
        return found->mpData;
    }
    ADAudioMemoryRef* reference = new ADAudioMemoryRef;
    // Without a record the caller simply uses its own data. The later release finds no record and
    // answers true, which fits memory that is not shared.
    if (reference == nullptr)
        return data;
    reference->muiId = id;
    reference->miCount.store(1);
    reference->mpData = data;
    ADAudioMemoryRef*& head = mpMemoryRefs[id % kMemoryRefBuckets];
    reference->mpNext = head;
    head = reference;
    return data;
}

// True tells the caller that nobody else uses the sample memory, which is not freed here.
// fetch_sub returns the count before the subtraction: from 2 it gives 2 - 1 = 1 and false, from 1
// it gives 0, and the record is removed.
bool ADAudioBankMgr::ReleaseAudioSampleMemoryRef(uint32_t id)
{
    BUScopedLock lock(mMemoryRefLock);
    ADAudioMemoryRef** link = FindMemoryRef(id);
    ADAudioMemoryRef* found = *link;
    if (found == nullptr)
        return true;
    BU_ASSERT(found->miCount.load() > 0, "sample memory released more often than taken");
    if (found->miCount.fetch_sub(1) - 1 > 0)
        return false;
    *link = found->mpNext;
    delete found;
    return true;
}

void ADAudioBankMgr::LoadStateInfos(const LDChunk& chunk, BUStream& stream)
{
    const uint32_t size = chunk.GetSize();
    // Only the first chunk is kept; another can be loaded only after FreeStateInfos.
    if (size == 0 || mpStateBlock != nullptr)
        return;
    uint8_t* block = new (std::nothrow) uint8_t[size];
    if (block == nullptr)
        return;
    if (stream.Read(block, size) != size) {
        delete[] block;
        return;
    }
    // Records up to the first one that passes the payload's end.
    uint32_t records = 0;
    uint64_t at = 0;
    // The first test guards the second, which reads the record's count at byte 4. A record with n
    // = 3 takes 8 + 3 * 4 = 20 bytes, so the next one starts 20 bytes further on.
    while (Fits(at, kStateRecordHeader, size) &&
           Fits(at + kStateRecordHeader, uint64_t{Word(block + at + 4)} * sizeof(uint32_t), size)) {
        at += kStateRecordHeader + uint64_t{Word(block + at + 4)} * sizeof(uint32_t);
        ++records;
    }
    // One array sized by the counting pass: the bucket chains point into it, so it must not move
    // once they are linked.
    StateEntry* entries = new (std::nothrow) StateEntry[records];
    if (records != 0 && entries == nullptr) {
        delete[] block;
        return;
    }
    mpStateBlock = block;
    mpStateEntries = entries;
    at = 0;
    for (uint32_t i = 0; i < records; ++i) {
        // No range checks in this pass, since the first one has covered these same records.
        // Records are whole words long, so every one starts on a word boundary and can be read in
        // place.
        const uint32_t* record = reinterpret_cast<const uint32_t*>(block + at);
        StateEntry*& head = mpStateBuckets[record[0] % kStateBuckets];
        entries[i] = StateEntry{record, head};
        head = &entries[i];
        at += kStateRecordHeader + uint64_t{record[1]} * sizeof(uint32_t);
    }
}

// Points straight at the ids inside the loaded block, valid until FreeStateInfos. A known state
// with an empty list gives count 0 and a pointer that is not null; an unknown state gives count 0
// and null.
const unsigned* ADAudioBankMgr::GetAudioSamplesListFromState(unsigned state, unsigned& count) const
{
    for (const StateEntry* entry = mpStateBuckets[state % kStateBuckets]; entry != nullptr; entry = entry->mpNext) {
        if (entry->mpRecord[0] == state) {
            count = entry->mpRecord[1];
            return entry->mpRecord + 2;
        }
    }
    count = 0;
    return nullptr;
}

// The bucket heads are cleared too, as they point into the entries just released. With
// mpStateBlock null again, LoadStateInfos accepts a new chunk.
void ADAudioBankMgr::FreeStateInfos()
{
    delete[] mpStateEntries;
    delete[] mpStateBlock;
    mpStateEntries = nullptr;
    mpStateBlock = nullptr;
    for (StateEntry*& head : mpStateBuckets)
        head = nullptr;
}

// The list runs through the bank's own mpNextBank and does not own the bank, so a bank can be
// listed once at a time and must be unregistered before it is destroyed. Its name CRC has to stay
// the same meanwhile, as it selects the bucket again on removal.
void ADAudioBankMgr::RegisterAudioBank(RZAudioBankBase* bank)
{
    BU_ASSERT(bank != nullptr, "registering no bank");
    BUScopedLock lock(mRegistryLock);
    RZAudioBankBase*& head = mpBanks[bank->GetNameCRC() % kBankBuckets];
    bank->mpNextBank = head;
    head = bank;
}

void ADAudioBankMgr::UnregisterAudioBank(RZAudioBankBase* bank)
{
    BUScopedLock lock(mRegistryLock);
    for (RZAudioBankBase** link = &mpBanks[bank->GetNameCRC() % kBankBuckets]; *link != nullptr;
         link = &(*link)->mpNextBank) {
        // Compared by address, so another bank with the same CRC stays listed. A bank that is not
        // listed changes nothing.
        if (*link == bank) {
            *link = bank->mpNextBank;
            bank->mpNextBank = nullptr;
            return;
        }
    }
}

// Returns the bank without calling Get on it, so the caller needs some other assurance that the
// bank stays alive.
RZAudioBankBase* ADAudioBankMgr::FindAudioBank(uint32_t id)
{
    BUScopedLock lock(mRegistryLock);
    for (RZAudioBankBase* bank = mpBanks[id % kBankBuckets]; bank != nullptr; bank = bank->mpNextBank) {
        if (bank->GetNameCRC() == id)
            return bank;
    }
    return nullptr;
}

RZAudioBankBase* ADAudioBankMgr::GetAudioBankRef(uint32_t id)
{
    BUScopedLock lock(mRegistryLock);
    for (RZAudioBankBase* bank = mpBanks[id % kBankBuckets]; bank != nullptr; bank = bank->mpNextBank) {
        if (bank->GetNameCRC() == id) {
            // Called while the lock is still held, so the bank cannot be unregistered between
            // being found and being referenced.
            bank->Get();
            return bank;
        }
    }
    return nullptr;
}

// Linked through the event's own mpNext and not owned, under the same rules as banks. An event
// registered later hides an earlier one with the same id until it is removed.
void ADAudioBankMgr::RegisterAudioEvent(ADSndAudioEvent* event)
{
    BU_ASSERT(event != nullptr, "registering no audio event");
    BUScopedLock lock(mRegistryLock);
    ADSndAudioEvent*& head = mpEvents[event->muiEventId % kEventBuckets];
    event->mpNext = head;
    head = event;
}

// Matches the address, so an event with an equal id that belongs elsewhere is left in the list.
void ADAudioBankMgr::UnregisterAudioEvent(ADSndAudioEvent* event)
{
    BUScopedLock lock(mRegistryLock);
    for (ADSndAudioEvent** link = &mpEvents[event->muiEventId % kEventBuckets]; *link != nullptr;
         link = &(*link)->mpNext) {
        if (*link == event) {
            *link = event->mpNext;
            event->mpNext = nullptr;
            return;
        }
    }
}

// The pointer is used after the lock is released, so it is valid only while the event stays
// registered and alive.
const ADSndAudioEvent* ADAudioBankMgr::FindAudioEvent(uint32_t id)
{
    BUScopedLock lock(mRegistryLock);
    for (const ADSndAudioEvent* event = mpEvents[id % kEventBuckets]; event != nullptr; event = event->mpNext) {
        if (event->muiEventId == id)
            return event;
    }
    return nullptr;
}

// Keeps a copy, so the caller's record need not live on. The first registration of a file id wins;
// a second one returns false and changes nothing, and so does a failed allocation.
bool ADAudioBankMgr::RegisterIndirectStream(const ADIndirectStreamInfos& infos)
{
    BUScopedLock lock(mRegistryLock);
    ADIndirectStreamInfos*& head = mpIndirectStreams[infos.muiFileId % kIndirectBuckets];
    for (const ADIndirectStreamInfos* known = head; known != nullptr; known = known->mpNext) {
        if (known->muiFileId == infos.muiFileId)
            return false;
    }
    auto* record = new ADIndirectStreamInfos;
    if (record == nullptr)
        return false;
    *record = infos;
    // Set after the copy, which has overwritten the link with the caller's value.
    record->mpNext = head;
    head = record;
    return true;
}

void ADAudioBankMgr::UnregisterIndirectStream(uint32_t extraHeaderId, uint32_t fileId)
{
    // Done whether or not the file id is known, and before the registry lock is taken, so the two
    // locks are not nested.
    UnloadExtraHeaderInfos(extraHeaderId);
    ADIndirectStreamInfos* found = nullptr;
    {
        BUScopedLock lock(mRegistryLock);
        for (ADIndirectStreamInfos** link = &mpIndirectStreams[fileId % kIndirectBuckets]; *link != nullptr;
             link = &(*link)->mpNext) {
            if ((*link)->muiFileId == fileId) {
                found = *link;
                *link = found->mpNext;
                break;
            }
        }
    }
    if (found == nullptr)
        return;
    // The record is already unlinked, so new lookups fail while the file reader cancels what it
    // has for this id. The registry lock has been released, so it is not held during the call into
    // the audio manager.
    if (gpAudio2MgrPtr != nullptr)
        gpAudio2MgrPtr->CancelAllStreamingFromIndirectStreamCRC(fileId);
    delete found;
}

// Returns a copy with its link cleared, so a concurrent UnregisterIndirectStream cannot take the
// record away from the caller.
bool ADAudioBankMgr::FindIndirectStream(uint32_t fileId, ADIndirectStreamInfos& out)
{
    BUScopedLock lock(mRegistryLock);
    for (const ADIndirectStreamInfos* infos = mpIndirectStreams[fileId % kIndirectBuckets]; infos != nullptr;
         infos = infos->mpNext) {
        if (infos->muiFileId == fileId) {
            out = *infos;
            out.mpNext = nullptr;
            return true;
        }
    }
    return false;
}

namespace {

// Takes the bucket array by reference, so its length is deduced and each table can have its own
// size.
template <class T, size_t N>
bool AllNull(T* const (&buckets)[N])
{
    for (T* head : buckets) {
        if (head != nullptr)
            return false;
    }
    return true;
}

} // namespace

// The locks are taken one after another, so the answer is a single moment's picture only when no
// other thread is registering or unloading. Package records and state lists are not counted, as
// they stay after their packages are unloaded.
bool ADAudioBankMgr::AreRegistriesEmpty()
{
    bool empty = true;
    {
        BUScopedLock lock(mRegistryLock);
        empty = AllNull(mpBanks) && AllNull(mpEvents) && AllNull(mpIndirectStreams) && AllNull(mpStreamedFiles);
    }
    {
        BUScopedLock lock(mExtraHeaderLock);
        empty = empty && AllNull(mpExtraHeaders);
    }
    BUScopedLock lock(mMemoryRefLock);
    return empty && AllNull(mpMemoryRefs);
}
