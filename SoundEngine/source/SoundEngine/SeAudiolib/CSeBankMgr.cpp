/*
 * Loads sound banks: reads a bank file or an image in memory chunk by chunk and turns it into
 * media, hierarchy objects and engine settings. The bank thread waits on the queue's event and
 * runs ExecuteCommand once per wake. LoadBank opens the single m_BankReader, checks the header and
 * hands each chunk to its handler, which must use up exactly the chunk's size because the next
 * header is read from where it stopped. Hierarchy objects live in the tables of g_pIndex and are
 * shared between banks by id, each slot holding a reference to what its bank named.
 */
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADSndHooks.h"
#include "SoundEngine/SeAudiolib/CSeActorMixer.h"
#include "SoundEngine/SeAudiolib/CSeLayerCntr.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSeSwitchCntr.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeConversionTable.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/CSeState.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/Common/SeMemoryMgr.h"
#include "SoundEngine/SeAudiolib/SeFourCC.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

constexpr uint32_t kBKHD = SeFourCC('B', 'K', 'H', 'D');
constexpr uint32_t kDIDX = SeFourCC('D', 'I', 'D', 'X');
constexpr uint32_t kDATA = SeFourCC('D', 'A', 'T', 'A');
constexpr uint32_t kHIRC = SeFourCC('H', 'I', 'R', 'C');
constexpr uint32_t kSTID = SeFourCC('S', 'T', 'I', 'D');
constexpr uint32_t kSTMG = SeFourCC('S', 'T', 'M', 'G');
constexpr uint32_t kENVS = SeFourCC('E', 'N', 'V', 'S');

constexpr uint32_t kBankGeneratorVersion = 65;
constexpr uint32_t kChunkHeaderSize = 8;
// The part of the BKHD payload that ReadHeader needs. A longer header is accepted and its excess
// skipped.
constexpr uint32_t kBankHeaderSize = 16;
// Id, offset and size of one medium, each a u32.
constexpr uint32_t kMediaHeaderSize = 12;
// Type byte and unaligned u32 body size of a hierarchy object.
constexpr uint32_t kHircSectionSize = 5;
constexpr uint32_t kGraphPointSize = 12;
// Bank data alignment of the DATA copy.
constexpr uint32_t kDataAlign = 32;
// ".bnk" and its terminator after a bank file name.
constexpr char kBankExtension[] = ".bnk";
// Two curve X types times two curve Y types.
constexpr uint32_t kNumEnvCurves = 4;

// Hierarchy object types.
enum : uint8_t {
    kHircState = 1,
    kHircSound = 2,
    kHircAction = 3,
    kHircEvent = 4,
    kHircRanSeq = 5,
    kHircSwitch = 6,
    kHircActorMixer = 7,
    kHircBus = 8,
    kHircLayer = 9,
    // Types 10 to 13 are not built here: ProcessHircChunk offers them to the external handler, or
    // skips them when there is none.
    kHircMusicFirst = 10,
    kHircMusicLast = 13,
    kHircAttenuation = 14,
    kHircDialogueEvent = 15,
    kHircSkippedFirst = 16,
    kHircSkippedLast = 17,
    kHircFxShareSet = 18,
    kHircFxCustom = 19,
};

// Plug-in types in the low bits of a plug-in id.
constexpr uint32_t kPluginTypeMask = 0xF;
// Compared with the plug-in id after masking, so an id of 0x00010001 counts as type 1.
enum : uint32_t {
    kPluginNone = 0,
    kPluginCodec = 1,
    kPluginSource = 2,
    kPluginMotionSource = 5,
};
// The stream type also decides the record's layout: a streamed source has no offset and size
// fields.
enum : uint32_t {
    kStreamInMemory = 0,
    kStreamStreamed = 1,
    kStreamPrefetch = 2,
};
constexpr uint8_t kSourceLanguageBit = 0x01;
constexpr uint8_t kSourceRSXBit = 0x02;

// Puts the value together byte by byte, so p needs no alignment and the result is little-endian on
// any host: 41 00 00 00 gives 65.
uint32_t U32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads one chunk's payload field by field, never past the chunk: a read
// beyond it, or past the end of the bank, is an invalid file.
class ChunkCursor {
public:
    ChunkCursor(CSeBankReader& reader, uint32_t size) : m_reader(reader), m_uLeft(size) {}

    // Refuses a read larger than the rest of the chunk before the reader is touched, so a wrong
    // count inside one chunk can't eat into the next chunk's header.
    SERESULT Read(void* out, uint32_t size)
    {
        if (size > m_uLeft)
            return SE_InvalidFile;
        const SERESULT result = m_reader.FillDataEx(out, size);
        // The bank ended although the chunk's size promised more, which is a fault of the file and
        // is reported as one.
        if (result == SE_BankReadError)
            return SE_InvalidFile;
        if (result == SE_Success)
            m_uLeft -= size;
        return result;
    }
    SERESULT U8(uint8_t& value) { return Read(&value, 1); }
    SERESULT U16(uint16_t& value)
    {
        uint8_t bytes[2];
        const SERESULT result = Read(bytes, sizeof bytes);
        value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
        return result;
    }
    SERESULT U32(uint32_t& value)
    {
        // Zeroed so that a read refused for its size gives the value 0.
        uint8_t bytes[4] = {};
        const SERESULT result = Read(bytes, sizeof bytes);
        value = U32At(bytes);
        return result;
    }
    SERESULT F32(float& value)
    {
        uint32_t bits = 0;
        const SERESULT result = U32(bits);
        // Copies the bit pattern; a pointer cast would break the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        return result;
    }
    // count records of recordSize bytes fit in what is left.
    bool Fits(uint64_t count, uint32_t recordSize) const { return count * recordSize <= m_uLeft; }
    uint32_t Left() const { return m_uLeft; }
    // Counts bytes that are taken through the reader directly and not through this cursor. It
    // moves nothing itself, so the caller must read or skip the same number of bytes.
    void Consumed(uint32_t size)
    {
        BU_ASSERT(size <= m_uLeft, "chunk consumed past its size");
        m_uLeft -= size;
    }

private:
    CSeBankReader& m_reader;
    // Payload bytes neither read through the cursor nor counted by Consumed.
    uint32_t m_uLeft;
};

// A graph point on file: f32 from, 4-byte to, interpolation byte, 3 unused.
template <class T>
SERESULT ReadGraphPoint(ChunkCursor& cursor, SeRTPCGraphPointBase<T>& point)
{
    // Read as raw bytes and copied field by field, so the layout of the point in memory need not
    // match the 12 bytes on file.
    uint8_t bytes[kGraphPointSize];
    const SERESULT result = cursor.Read(bytes, sizeof bytes);
    if (result != SE_Success)
        return result;
    std::memcpy(&point.From, bytes, sizeof point.From);
    std::memcpy(&point.To, bytes + 4, sizeof point.To);
    point.Interp = bytes[8];
    return SE_Success;
}

// count graph points of a chunk into a buffer from the default pool; null
// for none. Points no curve can be evaluated over make an invalid file.
template <class T>
SERESULT ReadPoints(ChunkCursor& cursor, uint32_t count, SeRTPCGraphPointBase<T>*& out)
{
    // The caller frees out whatever the result is, so it must be null on the paths that return
    // before the allocation.
    out = nullptr;
    // Checked before allocating, so a count from the file can't ask for more points than the chunk
    // holds: with 30 bytes left, 2 points pass and 3 fail.
    if (!cursor.Fits(count, kGraphPointSize))
        return SE_InvalidFile;
    if (count == 0)
        return SE_Success;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(SeRTPCGraphPointBase<T>);
    out = static_cast<SeRTPCGraphPointBase<T>*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(bytes)));
    if (!out)
        return SE_InsufficientMemory;
    SERESULT result = SE_Success;
    for (uint32_t p = 0; p < count && result == SE_Success; ++p)
        result = ReadGraphPoint(cursor, out[p]);
    if (result == SE_Success && !SeCurvePointsAreValid(out, count))
        result = SE_InvalidFile;
    // On a failed read or check out still holds the buffer, and freeing it is left to the caller.
    return result;
}

} // namespace

// Static, so there is one bank thread record for every manager.
CSeBankMgr::BankThread CSeBankMgr::m_BankMgrThread;

SERESULT CSeBankMgr::Init()
{
    m_uPrepareEventMemoryPoolID = SE::SoundEngine::g_settings.uPrepareEventMemoryPoolID;
    // Only the media entries fall back to the default pool. The manager keeps the setting as
    // given, even when it is the invalid id, and LoadBank passes that on to prepared slots.
    SeMediaEntry::m_uPrepareEventMemoryPoolID =
        m_uPrepareEventMemoryPoolID == SE_INVALID_POOL_ID ? g_DefaultPoolId : m_uPrepareEventMemoryPoolID;
    // The reader and the queue must be ready before the thread starts, because the thread runs
    // commands that use them.
    SERESULT result = m_BankReader.Init();
    if (result != SE_Success)
        return result;
    if ((result = InitQueue()) != SE_Success)
        return result;
    return StartThread();
}

SERESULT CSeBankMgr::StartThread()
{
    // The record is shared, so a start fails while a thread runs, even one started by another
    // manager.
    if (m_BankMgrThread.bStarted)
        return SE_Fail;
    // Cleared before the thread exists; left set by an earlier StopThread, it would end the new
    // thread at its first wake.
    m_bStopThread = false;
    m_eventQueue.Initialize(false);
    const SeThreadProperties& properties = CSeLEngine::GlobalSettings().threadBankManager;
    m_BankMgrThread.pStack = SE::AllocHook(properties.uStackSize);
    if (!m_BankMgrThread.pStack)
        return SE_Fail;
    m_BankMgrThread.uStackSize = properties.uStackSize;
    // The thread start is given the upper end of the stack, base plus size, and not the address
    // the allocation returned.
    const uintptr_t top = reinterpret_cast<uintptr_t>(m_BankMgrThread.pStack) + properties.uStackSize;
    if (m_BankMgrThread.thread
            .TryStart(&CSeBankMgr::BankThreadFunc, this, top, properties.uStackSize, properties.nPriority,
                      nn::os::kDefaultCore)
            .IsFailure()) {
        // Undone so that a later start can try again. bStarted is still false, so StopThread won't
        // join a thread that never ran.
        SE::FreeHook(m_BankMgrThread.pStack);
        m_BankMgrThread.pStack = nullptr;
        return SE_Fail;
    }
    m_BankMgrThread.bStarted = true;
    return SE_Success;
}

void CSeBankMgr::BankThreadFunc(void* arg)
{
    auto* mgr = static_cast<CSeBankMgr*>(arg);
    for (;;) {
        mgr->m_eventQueue.Wait();
        // Tested after the wake and before the command, so the signal from StopThread ends the
        // loop instead of running a command. Commands still queued at that point are not run by
        // this thread.
        if (mgr->m_bStopThread)
            return;
        mgr->ExecuteCommand();
    }
}

// Ends the bank thread and waits for it. A command already running is finished first, so the call
// can take as long as that command does.
void CSeBankMgr::StopThread()
{
    // Set before the signal; a thread woken first could miss it, run a command and wait again.
    m_bStopThread = true;
    // Makes a second call do nothing more, which Term relies on when the engine has already
    // stopped the thread.
    if (!m_BankMgrThread.bStarted)
        return;
    m_eventQueue.Signal();
    // The join must come before the stack is freed, since the thread runs on that memory until it
    // returns.
    m_BankMgrThread.thread.Join();
    m_BankMgrThread.thread.Finalize();
    SE::FreeHook(m_BankMgrThread.pStack);
    m_BankMgrThread.pStack = nullptr;
    m_BankMgrThread.uStackSize = 0;
    m_BankMgrThread.bStarted = false;
}

void CSeBankMgr::Term()
{
    // The engine stops the thread first; a manager ended on its own stops
    // it here.
    StopThread();
    // With the thread joined, none of its commands can be using the queue, the slots or the reader
    // while they are taken down. The event goes last.
    TermQueue();
    UnloadAll();
    TermMediaIndex();
    m_CallbackMgr.Term();
    m_BankReader.Term();
    FlushFileNameTable();
    m_eventQueue.Finalize();
}

// Takes the id straight from its fixed place in the image without checking tag or version;
// ReadHeader does that when the bank is loaded.
SeUniqueID CSeBankMgr::GetBankIDFromInMemorySpace(const void* data, uint32_t size)
{
    // The size is tested before the read, so an image too short to be a bank gives the invalid id.
    if (!data || size < kMinBankSize)
        return SE_INVALID_UNIQUE_ID;
    return U32At(static_cast<const uint8_t*>(data) + kBankIDOffset);
}

// Skips exactly size bytes or fails. A skip cut short by the end of the bank can come back as a
// success with a smaller count, so the count is compared too.
SERESULT CSeBankMgr::SkipBytes(uint32_t size)
{
    uint32_t skipped = 0;
    const SERESULT result = m_BankReader.Skip(size, skipped);
    if (result != SE_Success)
        return result == SE_Fail ? SE_InvalidFile : result;
    return skipped == size ? SE_Success : SE_InvalidFile;
}

// Opens either a bank, or data inside one, or a media file of its own. An offset or a codec of 0
// means the bank case, where a name from the string mapping wins over the id. LoadBank passes 0
// and 0 and so gets there; offset 0 with a nonzero codec opens the file by id only.
SERESULT CSeBankMgr::SetFileReader(uint32_t fileID, uint32_t fileOffset, uint32_t codecID, void* cookie,
                                   bool isLanguageSpecific)
{
    if (fileOffset != 0 || codecID == 0) {
        if (const char* name = GetFileName(fileID))
            return m_BankReader.SetFile(name, fileOffset, cookie);
        // The bank case passes true for the language flag and leaves isLanguageSpecific unused.
        return m_BankReader.SetFile(fileID, fileOffset, 0, cookie, true);
    }
    return m_BankReader.SetFile(fileID, 0, codecID, cookie, isLanguageSpecific);
}

// Loads the bank into io_slot, or into a new slot when it is null. A slot made here is handed back
// even when the load fails later, together with whatever was loaded into it, so the caller must
// look at io_slot as well as the result.
SERESULT CSeBankMgr::LoadBank(const SeBankQueueItem& item, CSeUsageSlot*& io_slot, SeLoadBankDataMode mode,
                              bool fromPrepareBank)
{
    const bool oneBlock = mode == SeLoadBankDataMode_OneBlock;
    if (io_slot) {
        // Returned before the reader is touched. A slot that was only prepared goes on and is
        // filled further.
        if (io_slot->m_bWasLoadedAsABank)
            return SE_BankAlreadyLoaded;
        if (fromPrepareBank)
            ++io_slot->m_iWasPreparedAsABankCounter;
    } else {
        io_slot = SeNew<CSeUsageSlot>(g_DefaultPoolId, item.load.BankID);
        if (!io_slot)
            return SE_InsufficientMemory;
        io_slot->m_pBankMgr = this;
        io_slot->m_memPoolId = oneBlock ? item.load.memPoolId : m_uPrepareEventMemoryPoolID;
        // A new slot starts with one reference of the kind that made it. Load, prepare and
        // prepared-as-bank counts are 1, 0, 0 for a one-block load, 0, 1, 1 for a prepared bank
        // and 0, 1, 0 for any other preparation.
        io_slot->m_iRefCount = oneBlock ? 1 : 0;
        io_slot->m_iPrepareRefCount = oneBlock ? 0 : 1;
        io_slot->m_iWasPreparedAsABankCounter = !oneBlock && fromPrepareBank ? 1 : 0;
        io_slot->m_bWasLoadedAsABank = oneBlock;
    }

    m_BankReader.Reset();
    SERESULT result = SE_Success;
    // Only a one-block load looks at the load flag; preparing goes by id or mapped name.
    // UsingFileID calls the reader directly, so the name table is not consulted, and the remaining
    // case reads the image in memory.
    if (!oneBlock || item.bankLoadFlag == SeBankLoadFlag_None)
        result = SetFileReader(item.load.BankID, 0, 0, item.callbackInfo.pCookie, true);
    else if (item.bankLoadFlag == SeBankLoadFlag_UsingFileID)
        result = m_BankReader.SetFile(item.load.BankID, 0, 0, item.callbackInfo.pCookie, true);
    else
        result = m_BankReader.SetFile(item.load.pInMemoryBank, item.load.ui32InMemoryBankSize);
    // A failed open or header skips the chunk loop but still reaches CloseFile below.
    if (result == SE_Success)
        result = ReadHeader();

    while (result == SE_Success) {
        uint8_t header[kChunkHeaderSize];
        uint32_t read = 0;
        result = m_BankReader.FillData(header, sizeof header, read);
        // No bytes at a chunk boundary is the normal end of the bank and leaves the result a
        // success. One to seven bytes mean a header was cut off.
        if (result != SE_Success || read == 0)
            break;
        if (read < sizeof header) {
            result = SE_InvalidFile;
            break;
        }
        const uint32_t tag = U32At(header);
        const uint32_t size = U32At(header + 4);
        // Decides by tag and mode. Structure mode passes over both media chunks, one-block mode
        // copies DATA whole, and the other modes prepare its media. The index is taken only while
        // the slot has no hierarchy objects; otherwise it falls through to the skip at the end, as
        // unknown tags do.
        if (tag == kDIDX && mode != SeLoadBankDataMode_Structure && io_slot->m_uNumLoadedItems == 0)
            result = ProcessMediaIndex(io_slot, size);
        else if (tag == kDATA && oneBlock)
            result = ProcessData(io_slot, size);
        else if (tag == kDATA && mode != SeLoadBankDataMode_Structure)
            result = PrepareMedia(io_slot, size);
        else if (tag == kHIRC)
            result = ProcessHircChunk(io_slot, item.load.BankID, size);
        else if (tag == kSTID)
            result = ProcessStringMappingChunk(size, io_slot);
        else if (tag == kSTMG)
            result = ProcessGlobalSettingsChunk(size, io_slot);
        else if (tag == kENVS)
            result = ProcessEnvSettingsChunk(size);
        else
            result = SkipBytes(size);
    }
    m_BankReader.CloseFile();
    return result;
}

// Checks the first chunk and leaves the reader at the start of the second.
SERESULT CSeBankMgr::ReadHeader()
{
    uint8_t chunk[kChunkHeaderSize];
    uint32_t read = 0;
    // Cleared first, so a bank whose header fails doesn't keep the flag of the bank before it.
    m_bFeedbackInBank = false;
    const SERESULT result = m_BankReader.FillData(chunk, sizeof chunk, read);
    if (result != SE_Success || read < sizeof chunk || U32At(chunk) != kBKHD)
        return SE_InvalidFile;
    const uint32_t size = U32At(chunk + 4);
    // Also keeps the subtraction below from wrapping: a size of 24 leaves an excess of 8, while a
    // size of 8 would give a huge one.
    if (size < kBankHeaderSize)
        return SE_InvalidFile;
    uint8_t header[kBankHeaderSize];
    if (m_BankReader.FillDataEx(header, sizeof header) != SE_Success)
        return SE_InvalidFile;
    uint32_t skipped = 0;
    const uint32_t excess = size - kBankHeaderSize;
    if (m_BankReader.Skip(excess, skipped) != SE_Success || skipped != excess)
        return SE_BankReadError;
    // The version is the header's first u32. Banks of any other version are refused, newer or
    // older.
    if (U32At(header) != kBankGeneratorVersion)
        return SE_WrongBankVersion;
    // The fourth u32 of the header; any nonzero value sets the flag.
    m_bFeedbackInBank = U32At(header + 12) != 0;
    return SE_Success;
}

SERESULT CSeBankMgr::ProcessMediaIndex(CSeUsageSlot* slot, uint32_t size)
{
    // The index is copied: an image in memory is given back once loaded.
    const uint32_t count = size / kMediaHeaderSize;
    // A slot keeps its first index, and a chunk too short for one entry is skipped as well. A size
    // of 40 gives 3 entries, and the 4 bytes left over are skipped after the loop.
    if (slot->m_paLoadedMedia == nullptr && count > 0) {
        auto* index = static_cast<MediaHeader*>(
            SE::MemoryMgr::Malloc(g_DefaultPoolId, static_cast<uint32_t>(uint64_t{count} * sizeof(MediaHeader))));
        if (!index)
            return SE_InsufficientMemory;
        // Given to the slot before it is filled, so that a failed read leaves the array with an
        // owner.
        slot->m_paLoadedMedia = index;
        slot->m_bWasIndexAllocated = true;
        ChunkCursor cursor(m_BankReader, size);
        for (uint32_t i = 0; i < count; ++i) {
            MediaHeader& entry = index[i];
            // Not a field of the file: each entry starts as unprepared.
            entry.bPrepared = false;
            SERESULT result = cursor.U32(entry.id);
            if (result == SE_Success)
                result = cursor.U32(entry.uOffset);
            if (result == SE_Success)
                result = cursor.U32(entry.uSize);
            if (result != SE_Success)
                return result;
        }
        // Set only after all entries were read, so a partly filled index is not counted.
        slot->m_uIndexSize = count;
        return SkipBytes(cursor.Left());
    }
    return SkipBytes(size);
}

SERESULT CSeBankMgr::ProcessData(CSeUsageSlot* slot, uint32_t size)
{
    // The payload is copied into the slot, from a stream or from an image
    // in memory alike, so that media never point into a freed image.
    if (size > 0 && !slot->m_pData) {
        // Without a pool from the caller, the slot gets one of its own with a single block of
        // exactly the payload's size. m_bIsInternalPool records that the pool belongs to the slot.
        if (slot->m_memPoolId == SE_INVALID_POOL_ID) {
            slot->m_memPoolId =
                SE::MemoryMgr::CreatePool(nullptr, size, size, SeMallocDevice | SeFixedSizeBlocksMode, kDataAlign);
            if (slot->m_memPoolId == SE_INVALID_POOL_ID)
                return SE_InsufficientMemory;
            slot->m_bIsInternalPool = true;
        }
        if (SE::MemoryMgr::CheckPoolId(slot->m_memPoolId) != SE_Success)
            return SE_Fail;
        // A nonzero block size means a pool of fixed blocks, where the payload has to fit in one
        // block. In any other pool the memory is allocated to size with the alignment asked for.
        const uint32_t blockSize = SE::MemoryMgr::GetBlockSize(slot->m_memPoolId);
        if (blockSize > 0) {
            if (blockSize < size)
                return SE_InsufficientMemory;
            slot->m_pData = static_cast<uint8_t*>(SE::MemoryMgr::GetBlock(slot->m_memPoolId));
        } else {
            slot->m_pData = static_cast<uint8_t*>(SE::MemoryMgr::Malign(slot->m_memPoolId, size, kDataAlign));
        }
        if (!slot->m_pData)
            return SE_InsufficientMemory;
        slot->m_uLoadedDataSize = size;
        if (m_BankReader.FillDataEx(slot->m_pData, size) != SE_Success)
            return SE_InvalidFile;
    } else if (SkipBytes(size) != SE_Success) {
        // This branch takes an empty chunk, or a further DATA chunk for a slot that already has
        // its data.
        return SE_InvalidFile;
    }
    return LoadMedia(slot->m_pData, slot);
}

// Reads the object count, then for each object a type byte, a u32 body size and the body. The
// cursor does the counting, while the bodies are read or skipped through m_BankReader.
SERESULT CSeBankMgr::ProcessHircChunk(CSeUsageSlot* slot, SeUniqueID bankID, uint32_t size)
{
    ChunkCursor cursor(m_BankReader, size);
    uint32_t count = 0;
    SERESULT result = cursor.U32(count);
    if (result != SE_Success)
        return result;
    // Each object needs at least its 5 header bytes, so with 11 bytes left a count of 2 passes and
    // 3 fails. This bounds the reservation that follows.
    if (!cursor.Fits(count, kHircSectionSize))
        return SE_InvalidFile;
    // Room for every object is reserved up front, because ShareOrCreate adds items without looking
    // at a result.
    if (count > 0 && !slot->ReserveLoadedItems(count))
        return SE_Fail;
    for (uint32_t i = 0; i < count && result == SE_Success; ++i) {
        uint8_t type = 0;
        uint32_t bodySize = 0;
        result = cursor.U8(type);
        if (result == SE_Success)
            result = cursor.U32(bodySize);
        if (result != SE_Success)
            break;
        if (bodySize > cursor.Left())
            return SE_InvalidFile;
        // Counted before the body is used, since neither the handler nor ProcessHircObject goes
        // through the cursor. Without this, Left would be too large for the next size check and
        // for the final skip.
        cursor.Consumed(bodySize);
        // Type 0, types 10 to 13 and everything above 19 are the external ones.
        const bool external = type == 0 || (type >= kHircMusicFirst && type <= kHircMusicLast) || type > kHircFxCustom;
        if (external && g_pExternalBankHandlerCallback) {
            // The handler gets the object's 5-byte header rebuilt as it was on file: a body size
            // of 300 becomes 2C 01 00 00.
            const uint8_t section[kHircSectionSize] = {
                type, static_cast<uint8_t>(bodySize), static_cast<uint8_t>(bodySize >> 8),
                static_cast<uint8_t>(bodySize >> 16), static_cast<uint8_t>(bodySize >> 24)};
            result = g_pExternalBankHandlerCallback(section, slot, bankID);
            // SE_PartialSuccess means the body is still unread and is skipped below. Any other
            // result is final: on success the handler must have used up the body, and a failure
            // ends the loop through its condition.
            if (result != SE_PartialSuccess)
                continue;
            result = SE_Success;
        }
        if (external || (type >= kHircSkippedFirst && type <= kHircSkippedLast))
            result = SkipBytes(bodySize);
        else
            result = ProcessHircObject(slot, type, bodySize);
    }
    if (result != SE_Success)
        return result;
    return SkipBytes(cursor.Left());
}

namespace {

// Shares the object of the index with the bank, or makes it: a found
// object gets a reference for the bank; a made one keeps its creation
// reference for it.
template <class T, class Make, class Reread>
SERESULT ShareOrCreate(CSeIndexItem<T>& index, SeUniqueID id, CSeUsageSlot* slot, uint8_t type, Make make,
                       Reread reread)
{
    // The lookup already takes the reference. It passes to the slot with AddLoadedItem, or is
    // given back when reread fails.
    if (T* found = index.GetPtrAndAddRef(id)) {
        SeCallTrace::Record("hirc type=%u id=%u shared", type, id);
        SERESULT result = SE_Success;
        {
            // The main lock covers only the change to an object others may be using already. For a
            // new object it is held from its creation until the slot has it.
            BUScopedLock<CSeLock> main(g_csMain);
            result = reread(found);
        }
        if (result != SE_Success) {
            found->Release();
            return result;
        }
        slot->AddLoadedItem(found);
        return SE_Success;
    }
    BUScopedLock<CSeLock> main(g_csMain);
    // make must set this as soon as the object exists, before reading its values: after a failed
    // read the release below drops the creation reference through it. It stays null when the
    // creation itself failed.
    T* object = nullptr;
    const SERESULT result = make(object);
    if (result != SE_Success) {
        if (object)
            object->Release();
        return result;
    }
    SeCallTrace::Record("hirc type=%u id=%u created", type, id);
    slot->AddLoadedItem(object);
    return SE_Success;
}

// Objects found in the index are shared as they are.
template <class T, class Make>
SERESULT ShareOrCreate(CSeIndexItem<T>& index, SeUniqueID id, CSeUsageSlot* slot, uint8_t type, Make make)
{
    return ShareOrCreate(index, id, slot, type, make, [](T*) { return SE_Success; });
}

} // namespace

// Builds or shares one object from its whole body, which begins with the object's id. Each case
// leaves the switch with break, not return, so that ReleaseData is reached after every successful
// GetData.
SERESULT CSeBankMgr::ProcessHircObject(CSeUsageSlot* slot, uint8_t type, uint32_t size)
{
    const auto* body = static_cast<const uint8_t*>(m_BankReader.GetData(size));
    if (!body)
        return SE_Fail;
    // Stands for bodies too short to hold an id, and for actions too short to hold their type.
    SERESULT result = SE_InvalidFile;
    if (size >= sizeof(SeUniqueID)) {
        const SeUniqueID id = U32At(body);
        switch (type) {
        case kHircState:
            result = ShareOrCreate(g_pIndex->m_idxCustomStates, id, slot, type, [&](CSeIndexable*& out) {
                CSeState* state = CSeState::Create(id);
                out = state;
                return state ? state->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircSound: {
            // A shared sound whose source was never read takes this record's.
            const auto reread = [&](CSeParameterNodeBase* found) {
                // A node of another kind under the same id is shared as it is, since the cast
                // below holds only for sounds.
                if (found->NodeCategory() != CSeSound::kCategorySound)
                    return SE_Success;
                auto* sound = static_cast<CSeSound*>(found);
                const SeMediaInformation& media = sound->Source().GetSrcTypeInfo().mediaInfo;
                // A source already read stays, so the first bank to bring one decides it.
                if (media.Type != SrcTypeNone && media.bHasSource)
                    return SE_Success;
                // The last argument is true only for this second reading; a new sound passes
                // false.
                return sound->SetInitialValues(body, size, slot, true);
            };
            result = ShareOrCreate(
                g_pIndex->m_idxAudioNode, id, slot, type,
                [&](CSeParameterNodeBase*& out) {
                    CSeSound* sound = CSeSound::Create(id);
                    out = sound;
                    return sound ? sound->SetInitialValues(body, size, slot, false) : SE_Fail;
                },
                reread);
            break;
        }
        case kHircRanSeq:
            result = ShareOrCreate(g_pIndex->m_idxAudioNode, id, slot, type, [&](CSeParameterNodeBase*& out) {
                CSeRanSeqCntr* container = CSeRanSeqCntr::Create(id, CSeRanSeqCntr::ContainerMode_Sequence);
                out = container;
                return container ? container->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircSwitch:
            result = ShareOrCreate(g_pIndex->m_idxAudioNode, id, slot, type, [&](CSeParameterNodeBase*& out) {
                CSeSwitchCntr* container = CSeSwitchCntr::Create(id);
                out = container;
                return container ? container->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircLayer:
            result = ShareOrCreate(g_pIndex->m_idxAudioNode, id, slot, type, [&](CSeParameterNodeBase*& out) {
                CSeLayerCntr* container = CSeLayerCntr::Create(id);
                out = container;
                return container ? container->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircActorMixer:
            result = ShareOrCreate(g_pIndex->m_idxAudioNode, id, slot, type, [&](CSeParameterNodeBase*& out) {
                CSeActorMixer* mixer = CSeActorMixer::Create(id);
                out = mixer;
                return mixer ? mixer->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircAction: {
            // Four bytes of id and two of action type.
            constexpr uint32_t kActionTypeEnd = 6;
            if (size < kActionTypeEnd)
                break;
            // Read ahead of the other values because CSeAction::Create needs the type to make the
            // action.
            const auto actionType = static_cast<uint16_t>(body[4] | body[5] << 8);
            // A play action made before any bank defined it takes this record.
            const auto reread = [&](CSeAction* found) {
                // Other actions, and play actions already read from a bank, keep their values.
                if (found->ActionType() != SeActionType_Play || found->WasLoadedFromBank())
                    return SE_Success;
                return found->SetInitialValues(body, size);
            };
            result = ShareOrCreate(
                g_pIndex->m_idxActions, id, slot, type,
                [&](CSeAction*& out) {
                    out = CSeAction::Create(actionType, id);
                    return out ? out->SetInitialValues(body, size) : SE_Fail;
                },
                reread);
            break;
        }
        case kHircEvent:
            result = ShareOrCreate(g_pIndex->m_idxEvents, id, slot, type, [&](CSeEvent*& out) {
                // The event is made outside the index and added only once its record was read in
                // full, so a lookup can't find it half read.
                out = CSeEvent::CreateNoIndex(id);
                if (!out)
                    return SE_Fail;
                const SERESULT read = out->SetInitialValues(body, size);
                if (read == SE_Success)
                    out->AddToIndex();
                return read;
            });
            break;
        case kHircDialogueEvent:
            result = ShareOrCreate(g_pIndex->m_idxDialogueEvents, id, slot, type, [&](CSeDialogueEvent*& out) {
                out = CSeDialogueEvent::Create(id);
                return out ? out->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircBus:
            // Set when a bus record is met, before it is read and whether or not the bus is new.
            m_bIsFirstBusLoaded = true;
            result = ShareOrCreate(g_pIndex->m_idxAudioNode, id, slot, type, [&](CSeParameterNodeBase*& out) {
                CSeBus* bus = CSeBus::Create(id);
                out = bus;
                return bus ? bus->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircAttenuation:
            result = ShareOrCreate(g_pIndex->m_idxAttenuations, id, slot, type, [&](CSeAttenuation*& out) {
                out = CSeAttenuation::Create(id);
                return out ? out->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircFxShareSet:
            result = ShareOrCreate(g_pIndex->m_idxFxShareSets, id, slot, type, [&](CSeFxShareSet*& out) {
                out = CSeFxShareSet::Create(id);
                return out ? out->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        case kHircFxCustom:
            result = ShareOrCreate(g_pIndex->m_idxFxCustom, id, slot, type, [&](CSeFxCustom*& out) {
                out = CSeFxCustom::Create(id);
                return out ? out->SetInitialValues(body, size) : SE_Fail;
            });
            break;
        default:
            // Types whose classes have not landed yet are logged and passed over.
            SeCallTrace::Record("hirc type=%u id=%u not loaded", type, id);
            result = SE_Success;
            break;
        }
    }
    // The body belongs to the reader and is given back here, so pointers into it are good only up
    // to this point.
    m_BankReader.ReleaseData();
    return result;
}

// Reads one source record: plug-in id, stream type, source id, file id, offset and size unless
// streamed, then a flags byte. That makes 17 bytes for a streamed source and 25 for the others,
// with a parameter block after it for source plug-ins.
SERESULT CSeBankMgr::LoadSource(CSeBodyReader& cursor, SeBankSourceData& out)
{
    out = {};
    uint32_t streamType = 0;
    SeMediaInformation& media = out.m_MediaInfo;
    if (!cursor.ReadU32(out.m_PluginID) || !cursor.ReadU32(streamType) || !cursor.ReadU32(media.sourceID) ||
        !cursor.ReadU32(media.uFileID))
        return SE_Fail;
    // Reading these for a streamed source would take the flags and the bytes after them as offset
    // and size. They stay 0 there from the reset above.
    if (streamType != kStreamStreamed &&
        (!cursor.ReadU32(media.uFileOffset) || !cursor.ReadU32(media.uInMemoryMediaSize)))
        return SE_Fail;
    uint8_t flags = 0;
    if (!cursor.ReadU8(flags))
        return SE_Fail;
    media.bIsLanguageSpecific = (flags & kSourceLanguageBit) != 0;
    media.bIsFromRSX = (flags & kSourceRSXBit) != 0;
    media.bPrefetch = streamType == kStreamPrefetch;
    switch (out.m_PluginID & kPluginTypeMask) {
    case kPluginNone:
        // No plug-in is a valid answer: bHasSource and Type keep their reset values.
        return SE_Success;
    case kPluginCodec:
        // Only codec sources have their stream type checked; a value above 2 fails here.
        if (streamType == kStreamInMemory)
            media.Type = SrcTypeMemory;
        else if (streamType == kStreamStreamed || streamType == kStreamPrefetch)
            media.Type = SrcTypeFile;
        else
            return SE_Fail;
        media.bHasSource = true;
        return SE_Success;
    case kPluginSource:
    case kPluginMotionSource: {
        // The parameters stay in place: only their size is checked.
        if (!cursor.ReadU32(out.m_uSize) || out.m_uSize > cursor.Remaining())
            return SE_Fail;
        // Points into the body the cursor reads and is no copy, so it has to be used or copied
        // while that body is still held.
        out.m_pParam = cursor.Position();
        return cursor.Skip(out.m_uSize) ? SE_Success : SE_Fail;
    }
    default:
        return SE_Fail;
    }
}

// Null when no bank gave a name for the id, in which case SetFileReader opens by id. The string
// belongs to the table and lasts until FlushFileNameTable.
const char* CSeBankMgr::GetFileName(SeUniqueID bankID) const
{
    for (const FileNameEntry* entry = m_BankIDToFileName[bankID % kFileNameBuckets]; entry; entry = entry->pNext) {
        if (entry->bankID == bankID)
            return entry->pszName;
    }
    return nullptr;
}

void CSeBankMgr::FlushFileNameTable()
{
    for (FileNameEntry*& head : m_BankIDToFileName) {
        while (FileNameEntry* entry = head) {
            // The head moves on before the entry is freed. Each bucket ends up null, so the table
            // can be filled or flushed again.
            head = entry->pNext;
            SE::MemoryMgr::Free(g_DefaultPoolId, entry->pszName);
            SE::MemoryMgr::Free(g_DefaultPoolId, entry);
        }
    }
}

SERESULT CSeBankMgr::ProcessStringMappingChunk(uint32_t size, CSeUsageSlot*)
{
    ChunkCursor cursor(m_BankReader, size);
    SERESULT result = SE_Success;
    // The payload is a run of groups, each a type, a count and that many entries of id, length and
    // characters. The type has to be read to reach the count but selects nothing. The groups must
    // fill the chunk exactly: leftover bytes too few for a group make an invalid file.
    while (cursor.Left() > 0 && result == SE_Success) {
        uint32_t type = 0;
        uint32_t count = 0;
        result = cursor.U32(type);
        if (result == SE_Success)
            result = cursor.U32(count);
        // An entry holds at least its id and its length byte.
        constexpr uint32_t kMinEntrySize = 5;
        if (result == SE_Success && !cursor.Fits(count, kMinEntrySize))
            result = SE_InvalidFile;
        for (uint32_t i = 0; i < count && result == SE_Success; ++i) {
            uint32_t bankID = 0;
            uint8_t length = 0;
            result = cursor.U32(bankID);
            if (result == SE_Success)
                result = cursor.U8(length);
            if (result != SE_Success)
                break;
            // The first name for an id stays. Its characters are read all the same, to reach the
            // next entry, and the buffer holds the longest name a length byte can state. The
            // continue lets the loop condition see a failed read.
            if (GetFileName(bankID)) {
                char skipped[UINT8_MAX];
                result = cursor.Read(skipped, length);
                continue;
            }
            // The characters on file have no terminator. sizeof counts the one in the extension,
            // so a 4-character name takes 4 + 5 = 9 bytes.
            auto* name = static_cast<char*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, length + sizeof kBankExtension));
            if (!name)
                return SE_InsufficientMemory;
            result = cursor.Read(name, length);
            if (result != SE_Success) {
                SE::MemoryMgr::Free(g_DefaultPoolId, name);
                break;
            }
            std::memcpy(name + length, kBankExtension, sizeof kBankExtension);
            // The name belongs to no entry yet, so each failure from its allocation to here has to
            // free it.
            auto* entry = static_cast<FileNameEntry*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(FileNameEntry)));
            if (!entry) {
                SE::MemoryMgr::Free(g_DefaultPoolId, name);
                return SE_InsufficientMemory;
            }
            FileNameEntry*& head = m_BankIDToFileName[bankID % kFileNameBuckets];
            *entry = {head, bankID, name};
            head = entry;
        }
    }
    return result;
}

// Applies the engine-wide settings in file order: volume threshold, voice limit, state groups,
// switch groups and parameter defaults. Each value takes effect as soon as it is read, so a
// failure further on leaves the earlier ones in force.
SERESULT CSeBankMgr::ProcessGlobalSettingsChunk(uint32_t size, CSeUsageSlot*)
{
    if (size == 0)
        return SE_Success;
    ChunkCursor cursor(m_BankReader, size);
    float threshold = 0.0f;
    uint16_t voices = 0;
    SERESULT result = cursor.F32(threshold);
    if (result != SE_Success)
        return result;
    SE::SoundEngine::SetVolumeThresholdInternal(threshold, SeCommandPriority_InitDefault);
    if ((result = cursor.U16(voices)) != SE_Success)
        return result;
    SE::SoundEngine::SetMaxNumVoicesLimitInternal(voices, SeCommandPriority_InitDefault);

    // State groups: id, default time, transitions {from, to, time}.
    constexpr uint32_t kStateGroupSize = 12;
    constexpr uint32_t kTransitionSize = 12;
    uint32_t groups = 0;
    if ((result = cursor.U32(groups)) != SE_Success)
        return result;
    // Tests only the fixed 12 bytes of each group. The transitions between them are tested one
    // group at a time below.
    if (!cursor.Fits(groups, kStateGroupSize))
        return SE_InvalidFile;
    for (uint32_t g = 0; g < groups; ++g) {
        uint32_t group = 0, time = 0, transitions = 0;
        if ((result = cursor.U32(group)) != SE_Success || (result = cursor.U32(time)) != SE_Success ||
            (result = cursor.U32(transitions)) != SE_Success)
            return result;
        // The group is added before its time and transitions are set, as both calls name it by id.
        g_pStateMgr->AddStateGroup(group);
        if ((result = g_pStateMgr->SetdefaultTransitionTime(group, static_cast<SeTimeMs>(time))) != SE_Success)
            return result;
        if (!cursor.Fits(transitions, kTransitionSize))
            return SE_InvalidFile;
        for (uint32_t t = 0; t < transitions; ++t) {
            uint32_t from = 0, to = 0, ms = 0;
            if ((result = cursor.U32(from)) != SE_Success || (result = cursor.U32(to)) != SE_Success ||
                (result = cursor.U32(ms)) != SE_Success)
                return result;
            if ((result = g_pStateMgr->AddStateTransition(group, from, to, static_cast<SeTimeMs>(ms), false)) !=
                SE_Success)
                return result;
        }
    }

    // Switch groups driven by a game parameter: id, parameter, points.
    constexpr uint32_t kSwitchGroupSize = 12;
    uint32_t switches = 0;
    if ((result = cursor.U32(switches)) != SE_Success)
        return result;
    if (!cursor.Fits(switches, kSwitchGroupSize))
        return SE_InvalidFile;
    for (uint32_t s = 0; s < switches; ++s) {
        uint32_t group = 0, rtpc = 0, count = 0;
        if ((result = cursor.U32(group)) != SE_Success || (result = cursor.U32(rtpc)) != SE_Success ||
            (result = cursor.U32(count)) != SE_Success)
            return result;
        // Nothing follows such a group in the file, and it is left without a parameter.
        if (count == 0)
            continue;
        SeSwitchGraphPoint* points = nullptr;
        result = ReadPoints(cursor, count, points);
        if (result == SE_Success)
            result = g_pRTPCMgr->AddSwitchRTPC(group, rtpc, points, count);
        // Freed on success as well as failure, so AddSwitchRTPC must not hold on to the buffer.
        SE::MemoryMgr::Free(g_DefaultPoolId, points);
        if (result != SE_Success)
            return result;
    }

    // Game parameter defaults: id, value.
    constexpr uint32_t kDefaultSize = 8;
    uint32_t defaults = 0;
    if ((result = cursor.U32(defaults)) != SE_Success)
        return result;
    if (!cursor.Fits(defaults, kDefaultSize))
        return SE_InvalidFile;
    for (uint32_t d = 0; d < defaults; ++d) {
        uint32_t rtpc = 0;
        float value = 0.0f;
        if ((result = cursor.U32(rtpc)) != SE_Success || (result = cursor.F32(value)) != SE_Success)
            return result;
        if ((result = g_pRTPCMgr->SetDefaultParamValue(rtpc, value)) != SE_Success)
            return result;
    }
    // Fields after the defaults are passed over, so a longer chunk still loads.
    return SkipBytes(cursor.Left());
}

SERESULT CSeBankMgr::ProcessEnvSettingsChunk(uint32_t size)
{
    // Without an environment manager the whole load fails. An empty chunk is a failure too,
    // whereas empty global settings are accepted.
    if (!g_pEnvironmentMgr || size == 0)
        return SE_Fail;
    ChunkCursor cursor(m_BankReader, size);
    // Obstruction volume, obstruction low-pass, occlusion volume, occlusion low-pass.
    for (uint32_t curve = 0; curve < kNumEnvCurves; ++curve) {
        // Curves 0 to 3 map to x, y pairs 0,0 then 0,1 then 1,0 then 1,1, so the file order gives
        // obstruction first and volume before low-pass.
        const uint32_t x = curve / 2;
        const uint32_t y = curve % 2;
        uint8_t enabled = 0, scaling = 0;
        uint16_t count = 0;
        SERESULT result = cursor.U8(enabled);
        if (result == SE_Success)
            result = cursor.U8(scaling);
        if (result == SE_Success)
            result = cursor.U16(count);
        if (result != SE_Success)
            return result;
        const auto curveX = static_cast<CSeEnvironmentsMgr::eCurveXType>(x);
        const auto curveY = static_cast<CSeEnvironmentsMgr::eCurveYType>(y);
        SeRTPCGraphPoint* points = nullptr;
        result = ReadPoints(cursor, count, points);
        // A curve without points is left empty: its answer is not a load
        // failure. A refused curve leaves the one in use as it was.
        if (result == SE_Success) {
            g_pEnvironmentMgr->SetCurveEnabled(curveX, curveY, enabled != 0);
            g_pEnvironmentMgr->SetObsOccCurve(curveX, curveY, count, points, static_cast<SeCurveScaling>(scaling));
        }
        // The points are freed whether or not the curve was set, and a failure stops before the
        // remaining curves. Curves set in earlier turns stay.
        SE::MemoryMgr::Free(g_DefaultPoolId, points);
        if (result != SE_Success)
            return result;
    }
    return SkipBytes(cursor.Left());
}
