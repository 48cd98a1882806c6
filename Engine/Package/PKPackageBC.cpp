/*
 * Carries a package from its file into the running world and out again. Load is the loading
 * thread's part: it opens the stream, hands the chunks one by one to a handler, waits for the data
 * that must be present and initialises the objects. Update is the per-frame part: it
 * post-initialises a loaded package, tells the requester, and then follows the activation request
 * in either direction. The two parts meet in the state bits and the loading thread pointer.
 * Objects wait in the package's own list until activation passes them to the object manager.
 */
#include "Engine/Package/PKPackageBC.h"

#include <nn/os.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADOcclusionMap.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgr.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameLogic/GLPostedDelayedMessage.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageLoadingThread.h"
#include "Engine/Package/PKPackageMgrBC.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZResChunkHeader.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"

// When set, this engine takes precedence over the global one in Engine(). Both may be null, so the
// callers of Engine() test the result and fall back to defaults such as English or frame 0.
GEEngineMgrBC* PKPackageBC::smpEngine = nullptr;
// One count shared by all packages; it is atomic because creation failures are reported during
// loads, which run on threads of their own.
std::atomic<uint32_t> PKPackageBC::smuiCreationFailures{0};

namespace {

// Load registers this file's header with the audio bank manager under the package's index, and the
// destructor unloads it under the same index.
constexpr char kStreamsFile[] = "L:/Streams2.dat";
constexpr uint32_t kOpenPlain = 0x11;
// Differs from the plain mode by the bit 0x08 alone. OpenStream picks it just for paths that begin
// with "L:" and only when the load flags ask for it.
constexpr uint32_t kOpenCached = 0x19;
constexpr uint32_t kOpenRead = 0x1;
constexpr unsigned int kStringTableCachePriority = 100;
constexpr uint32_t kStreamBufferCount = 2;
// This value and the next are not looked up as objects: ResolveObject answers them itself before
// it asks the object manager.
constexpr GameObjHandle kHandleCurrentLogic = 0x80000001u;
constexpr GameObjHandle kHandleNone = 0x80000006u;

void SleepMs(int64_t ms)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(ms));
}

// The two scales run in opposite directions: urgency 0 becomes stream priority 40 and urgency 3
// becomes 10. The return after the switch catches a byte outside the enum, which is then treated
// as normal.
STIOStream::Priorities_e StreamPriority(LoadingPriorities_e priority)
{
    switch (priority) {
    case LOADING_PRIORITY_URGENT:
        return STIOStream::PRIORITY_40;
    case LOADING_PRIORITY_HIGH:
        return STIOStream::PRIORITY_30;
    case LOADING_PRIORITY_NORMAL:
        return STIOStream::PRIORITY_20;
    case LOADING_PRIORITY_LOW:
        return STIOStream::PRIORITY_10;
    }
    return STIOStream::PRIORITY_20;
}

// Reads a fixed record of the chunk's payload. A record that the payload
// cannot hold is zero-filled past what arrived and fails the stream: the
// file is broken.
bool ReadRecord(const LDChunk& chunk, BUStream& stream, void* out, unsigned int size)
{
    const unsigned long long pos = stream.GetPos();
    // The comparison comes first because the subtraction is unsigned: a position past the end
    // would otherwise wrap to a huge remainder. With the end at 120, the position at 100 and a
    // size of 64, 20 bytes are wanted; once they arrive, bytes 20 to 63 are zeroed and the stream
    // fails.
    const unsigned long long left = chunk.GetEnd() > pos ? chunk.GetEnd() - pos : 0;
    const unsigned int wanted = left < size ? static_cast<unsigned int>(left) : size;
    const unsigned int got = wanted != 0 ? stream.Read(out, wanted) : 0;
    if (got == size && !stream.Fail())
        return true;
    std::memset(static_cast<unsigned char*>(out) + got, 0, size - got);
    stream.SetFailed();
    return false;
}

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters. The top
// byte is made unsigned before its shift, as 0x80 or more would not fit a signed int: 34 12 00 80
// gives 0x80001234.
uint32_t LittleEndian32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A fixed text field copied as a C string: at most size - 1 characters.
void CopyText(char* out, const unsigned char* in, size_t size)
{
    // The input must hold size - 1 readable bytes and size must be at least 1. A shorter text ends
    // at its own zero; one that fills the field is ended by the next line.
    std::memcpy(out, in, size - 1);
    out[size - 1] = '\0';
}

// Null means that there is nobody to send to, and callers must test for it. The current-logic
// handle stands for the owner of whichever logic instance is running at the moment of the call, so
// it has to be resolved when it is used, not stored as a pointer.
GOGameObj* ResolveObject(GameObjHandle handle)
{
    if (handle == kHandleNone || handle == PKPackageBC::kNoRequester)
        return nullptr;
    if (handle == kHandleCurrentLogic) {
        const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
        return current != nullptr ? current->mpOwner : nullptr;
    }
    return GOGameObjMgrBC::ResolveHandle(handle, false);
}

// The object must be on the list that head belongs to. One without a predecessor is taken for the
// first, so passing an object that is on no list would set head to null and lose the whole list.
void Unlink(GOGameObj*& head, GOGameObj* object)
{
    if (object->listPrev != nullptr)
        object->listPrev->listNext = object->listNext;
    else
        head = object->listNext;
    if (object->listNext != nullptr)
        object->listNext->listPrev = object->listPrev;
    object->listNext = nullptr;
    object->listPrev = nullptr;
}

} // namespace

// The allocation may fail and leave the stream null; OpenStream then refuses and the load ends as
// failed. PRIORITY_20 is the value SetStreamPriority counts on when it keeps this stream.
PKPackageBC::PKPackageBC(PKPackageMgrBC& manager) : mManager(manager)
{
    mpStream = new (std::nothrow) STIOStream(STIOStream::PRIORITY_20, kStreamBufferCount);
}

// The order matters. Objects give up their discardable data while they are still on the package's
// list, because DeleteObjects may pass some of them to the manager, where this loop could not
// reach them. The package's resource reference is dropped only after that. The global managers are
// tested since the package can exist without them.
PKPackageBC::~PKPackageBC()
{
    if (gpHUDMgrPtr != nullptr)
        gpHUDMgrPtr->RemoveCRCFromPak(muiIndex);
    for (GOGameObj* object = mpObjects; object != nullptr; object = object->listNext)
        object->UnloadUsedResourcesDiscardableData(true);
    DeleteObjects();
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->RemovePackageRef(muiIndex, (muiLoadFlags & kLoadFlagLockedMemory) != 0);
    mManager.RemoveCRCFromPak(muiIndex);
    if (mpStream != nullptr) {
        mpStream->Close();
        delete mpStream;
        mpStream = nullptr;
    }
    if (gpAudioBankMgrPtr != nullptr)
        gpAudioBankMgrPtr->UnloadStreamedFilesHeader(muiIndex);
    delete[] mpParentInfo;
    delete[] mpEnvironments;
    ReleaseEffects();
    // Delayed messages of a load that was never post-initialised go with it.
    while (GLPostedMessage* message = mDelayedMessages.PopFront())
        delete message;
}

// Objects that can go now are deleted, in passes while a pass deletes
// something; the others wait in the manager's list.
void PKPackageBC::DeleteObjects()
{
    // Deleting one object can make another deletable that was refused earlier in the same pass, so
    // the list is walked again until a pass deletes nothing. The successor is read before the
    // delete, as the links go with the object.
    bool deleted = true;
    while (deleted && mpObjects != nullptr) {
        deleted = false;
        GOGameObj* object = mpObjects;
        while (object != nullptr) {
            GOGameObj* next = object->listNext;
            if (object->CanBeDeleted()) {
                Unlink(mpObjects, object);
                delete object;
                deleted = true;
            }
            object = next;
        }
    }
    // Unlink moves the head on at each turn, which is what ends this loop. The manager gets an
    // object whose links are already cleared.
    while (GOGameObj* object = mpObjects) {
        Unlink(mpObjects, object);
        mManager.AddGOToDelete(object);
    }
}

GEEngineMgrBC* PKPackageBC::Engine()
{
    if (smpEngine != nullptr)
        return smpEngine;
    return gpEngineMgrPtr;
}

// Without an engine the answer is false, so the wait loops that test it then end only by their own
// condition.
bool PKPackageBC::IsQuitting()
{
    const GEEngineMgrBC* engine = Engine();
    return engine != nullptr && engine->IsQuit();
}

// Only records the request; no file is opened and no thread is made. StartLoad later reads the
// priority and OpenStream the flags and cache priority, so these must be in place before the load
// starts. The requester is kept until the package has been post-initialised.
void PKPackageBC::Preload(unsigned int index, GameObjHandle requester, unsigned int loadFlags,
                          LoadingPriorities_e priority, unsigned int cachePriority)
{
    muiIndex = index;
    SetState(kStateQueued);
    muiLoadFlags = loadFlags;
    muiCachePriority = cachePriority;
    mhRequester = requester;
    meLoadingPriority = priority;
}

// The stream's priority is fixed when it is made: a load of another
// priority gets a stream of its own before its thread starts.
void PKPackageBC::SetStreamPriority()
{
    // Normal priority matches the stream the constructor made, so that one is kept. A
    // high-priority load, for instance, gets a new stream of PRIORITY_30.
    const STIOStream::Priorities_e priority = StreamPriority(meLoadingPriority);
    if (priority == STIOStream::PRIORITY_20)
        return;
    // The new stream is made before the old one is deleted: if memory runs out, the load goes on
    // with the normal-priority stream instead of none.
    if (STIOStream* stream = new (std::nothrow) STIOStream(priority, kStreamBufferCount); stream != nullptr) {
        delete mpStream;
        mpStream = stream;
    }
}

void PKPackageBC::StartLoad()
{
    SetStreamPriority();
    // Set before the thread exists, because PKPackage::Update takes a loading thread without this
    // bit for one that has stopped, and joins it. The pointer is likewise stored before Start,
    // since LoadChunks reads it to see whether a stop was requested.
    SetState(kStateThreadRunning);
    PKPackageLoadingThread* thread = new PKPackageLoadingThread(*this);
    mpLoadingThread.store(thread);
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    thread->Start(info != nullptr ? info->szFileName : "", muiIndex);
}

bool PKPackageBC::IsCallerLoadingThread() const
{
    // The id is not reset when the thread is joined, and the system may give the same id to a
    // later thread. Requiring a loading thread as well keeps an old id from matching; zero means
    // that no id was recorded.
    const uint32_t id = muiLoadingThreadID.load();
    return id != 0 && HasLoadingThread() && id == nn::os::Thread::GetCurrentId();
}

void PKPackageBC::ReportCreationFailure(const char* what, unsigned int nameCRC, const char* why)
{
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    std::fprintf(stderr, "PKPackage: %s: %s 0x%08X not created (%s); the package fails to load\n",
                 info != nullptr ? info->szFileName : "?", what, nameCRC, why);
    smuiCreationFailures.fetch_add(1);
    // The caller can simply return after this. LoadChunks stops once the current handler is done,
    // and Load turns the flag into the failed state without printing a second line for the read
    // failure.
    mbCreationFailed.store(true);
}

// A creation failure has its own line; a file that cannot be read (cut
// short, malformed, or its buffers not to be had) gets this one.
void PKPackageBC::ReportReadFailure() const
{
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    std::fprintf(stderr, "PKPackage: %s: the file could not be read; the package fails to load\n",
                 info != nullptr ? info->szFileName : "?");
}

// A package without a stream answers false here; that case shows up in OpenStream, which refuses
// to open.
bool PKPackageBC::IsStreamFailed() const
{
    return mpStream != nullptr && mpStream->Fail();
}

bool PKPackageBC::OpenStream()
{
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    if (info == nullptr || mpStream == nullptr)
        return false;
    const bool onCard = std::strncmp(info->szFileName, "L:", 2) == 0;
    uint32_t flags = onCard && (muiLoadFlags & kLoadFlagCachedOpen) != 0 ? kOpenCached : kOpenPlain;
    // The same load flag makes ReportFileError stay silent, so a file that is allowed to be
    // missing is quiet both at the open and when the thread is joined.
    if ((muiLoadFlags & kLoadFlagQuietMissing) != 0)
        flags |= STStreamMgrBC::kOpenMayBeMissing;
    return mpStream->OpenStream(info->szFileName, flags, true, STIOStream::kAnyWorker, muiCachePriority, nullptr, 0,
                                ~0ull);
}

void PKPackageBC::Load()
{
    // Packages other than the main one hold back until the streams thread has finished its start,
    // looking every 10 ms. Quitting ends the wait, as otherwise a thread that will not finish
    // could keep this one, and whoever joins it, waiting.
    while (muiIndex != kMainPackage && gpStreamMgrPtr != nullptr && !IsQuitting() &&
           (gpStreamMgrPtr->GetStateFlags() & STStreamMgrBC::kStateStreamsThreadDone) == 0)
        SleepMs(10);
    if (gpAudioBankMgrPtr != nullptr)
        gpAudioBankMgrPtr->LoadStreamedFilesHeader(kStreamsFile, muiIndex);
    // A load that opens no file has nothing to read: it fails.
    if ((muiLoadFlags & kLoadFlagNoFile) != 0 || !OpenStream()) {
        SetState(kStateFailed);
        return;
    }
    LoadChunks(*mpStream, false);
    // PKPackage::Update adds the engine's step to this on each call, so after the reset it counts
    // from the end of chunk reading. Relaxed order is enough, because no other data is published
    // through it.
    mfStreamAge.store(0.0f, std::memory_order_relaxed);
    // The result of LoadChunks is not used: failure is read from the stream and the creation flag.
    // A quit sets neither, so it passes this test and is caught below, before objects with
    // possibly incomplete data are initialised.
    if (mpStream->Fail() || HasCreationFailed()) {
        if (!HasCreationFailed())
            ReportReadFailure();
        SetState(kStateFailed);
        return;
    }
    SetState(kStateWaitingDiscardable);
    if (IsQuitting())
        return;
    WaitForDiscardableData();
    ClearState(kStateWaitingDiscardable);
    InitObjects();
}

void PKPackageBC::WaitForDiscardableData()
{
    // The null argument starts a fresh set of visited packages for each poll. Dependencies count
    // too, so this package may wait on data that other packages are still loading.
    while (!IsAllDiscardableDataLoaded(nullptr) && !IsQuitting())
        SleepMs(10);
}

void PKPackageBC::InitObjects()
{
    // Runs within Load, while the objects are still on the package's own list. PostInit is the
    // later step, made from Update once the package is loaded.
    SetState(kStateInitialisingObjects);
    for (GOGameObj* object = mpObjects; object != nullptr; object = object->listNext)
        object->Init();
    ClearState(kStateInitialisingObjects);
}

// Headers are read one after another to the end of the file. Every chunk is
// brought to its end after its handler, so that one handler cannot shift
// the chunks after it; a handler that read past its chunk breaks the file.
int PKPackageBC::LoadChunks(BUStream& stream, bool)
{
    // The file opens with an outer chunk header. It has to be read to reach the first real chunk,
    // but the loop below goes by the stream's size and not by this header's end.
    LDChunk root;
    if (!root.Read(stream) || stream.Fail())
        return 1;
    // Null when Load runs without StartLoad; then only quitting can interrupt the loop.
    const PKPackageLoadingThread* thread = mpLoadingThread.load();
    bool discardableMet = false;
    while (!IsQuitting() && (thread == nullptr || !thread->IsStopRequested())) {
        if (stream.GetPos() >= stream.GetSize())
            break;
        LDChunk chunk;
        // Bytes were left but they do not form a header, so the file is cut short or malformed.
        // Marking the stream is what makes Load report the failure.
        if (!chunk.Read(stream) || stream.Fail()) {
            stream.SetFailed();
            break;
        }
        if (chunk.GetSize() == 0)
            continue;
        // Gives other threads time between chunks. The cost grows with the number of chunks that
        // have a payload: 200 of them add at least about 200 ms.
        SleepMs(1);
        DispatchChunk(chunk, stream, discardableMet);
        // The discardable chunk leaves the loop before Close, so the stream stays inside it, where
        // LoadDiscardableDataChunk below goes on reading. Closing it here would skip that data.
        if (discardableMet || stream.Fail() || HasCreationFailed())
            break;
        if (stream.GetPos() > chunk.GetEnd() || chunk.Close(stream) == 3) {
            stream.SetFailed();
            break;
        }
    }
    if (IsQuitting() || stream.Fail() || HasCreationFailed())
        return 1;
    // Resources of a package without game objects are resolved here.
    if (gpResourceMgrPtr != nullptr && !mbGameObjChunkSeen)
        gpResourceMgrPtr->ResolveCRC(muiIndex);
    // With a discardable chunk this was already done in DispatchChunk; here it covers files that
    // have none, so that the resource manager is prepared either way before the final call.
    if (gpResourceMgrPtr != nullptr && !discardableMet)
        gpResourceMgrPtr->ForcePrepareDiscardableLoad(muiIndex);
    SetState(kStateChunksRead);
    return gpResourceMgrPtr != nullptr ? gpResourceMgrPtr->LoadDiscardableDataChunk(stream, muiIndex) : 0;
}

// Types that belong to the package itself are handled in the switch, and others go to the loader
// registered for them. Handlers need not read to the end of their chunk, since LoadChunks closes
// it; a type with neither handler nor loader is therefore just skipped.
void PKPackageBC::DispatchChunk(LDChunk& chunk, BUStream& stream, bool& discardableMet)
{
    const unsigned int type = chunk.GetType();
    switch (type) {
    case CM_CHUNK_PACKAGE_HEADER:
        LoadHeader(chunk, stream);
        return;
    case CM_CHUNK_STRING_TABLE_LIBRARY:
        // Steps back from the payload to the chunk's own header, because ReloadStringTables reads
        // that header again from this position. It is taken before the load, while the cursor is
        // still at the start of the payload.
        muiStringTableLibraryPos = chunk.GetCursor() - LDChunk::kHeaderSize;
        LoadStringTableLibrary(chunk, stream);
        return;
    case CM_CHUNK_ENVIRONMENTS:
        LoadEnvironments(chunk, stream);
        return;
    case CM_CHUNK_HUD_WINDOW_LIBRARY:
        LoadHUDWindowsLib(chunk, stream);
        return;
    case CM_CHUNK_HUD_3D_OBJECT_LIBRARY:
        LoadHUD3DObjLib(chunk, stream);
        return;
    case CM_CHUNK_FOLIAGE_INFO:
        LoadFoliage(chunk, stream);
        return;
    case CM_CHUNK_PROJECTED_DECALS:
        LoadProjectedDecals(chunk, stream);
        return;
    case CM_CHUNK_LANGUAGE_MAP:
        LoadLanguageMap(chunk, stream);
        return;
    case CM_CHUNK_ENGINE_TEXTS:
        LoadTexts(chunk, stream);
        return;
    case 35: // types the game passes over
    case 59:
    case 60:
    case CM_CHUNK_CACHE_REQUEST: // file caching is off
        return;
    case CM_CHUNK_PACKAGE_VALUES:
        LoadPackageValues(chunk, stream);
        return;
    case CM_CHUNK_DISCARDABLE:
        if (gpResourceMgrPtr != nullptr)
            gpResourceMgrPtr->ForcePrepareDiscardableLoad(muiIndex);
        discardableMet = true;
        return;
    case CM_CHUNK_PARAM_NAME_TABLE:
        if (gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->LoadNameTable(chunk, stream);
        return;
    default:
        break;
    }
    // Keeps the cast below within the enum: the type comes from the file and could be any number.
    if (type == CM_CHUNK_NONE || type >= CM_CHUNK_COUNT)
        return;
    // The downcast holds because packages are created as PKPackage; an object of this base class
    // alone must not reach it.
    if (LDLoader* loader = LDLoader::GetLoader(static_cast<CMChunkTypes_e>(type)); loader != nullptr)
        loader->LoadChunk(chunk, stream, static_cast<PKPackage*>(this));
}

void PKPackageBC::LoadHeader(LDChunk& chunk, BUStream& stream)
{
    unsigned char record[kHeaderRecordSize];
    if (!ReadRecord(chunk, stream, record, sizeof record))
        return;
    const unsigned int index = LittleEndian32(record);
    // An index given by Preload wins over the one in the file: preloaded as 12, a package whose
    // header says 40 stays 12. Only a package without an index takes the file's number, and it
    // then has to be entered in the manager's table. The names start at byte 8 of the record.
    if (muiIndex == kNoIndex) {
        muiIndex = index;
        mManager.EnterPackage(index, static_cast<PKPackage*>(this));
    }
    CopyText(mszName, record + 8, kNameSize);
    CopyText(mszDescription, record + 8 + kNameSize, kNameSize);
}

// Three strings, each copied into one of the engine's text fields. At most
// 511 bytes are kept; the strings end at the buffer's end at the latest.
void PKPackageBC::LoadTexts(LDChunk& chunk, BUStream& stream)
{
    char buffer[kTextsPayloadMax] = {};
    const unsigned int size = chunk.GetSize() < kTextsPayloadMax - 1 ? chunk.GetSize() : kTextsPayloadMax - 1;
    if (!ReadRecord(chunk, stream, buffer, size))
        return;
    GEEngineMgrBC* engine = Engine();
    if (engine == nullptr)
        return;
    constexpr unsigned int kTextSize = GEEngineMgrBC::kTextSize;
    unsigned int pos = 0;
    for (char(&text)[kTextSize] : engine->GetTexts()) {
        // The search is bounded by what was read, so a last string without a zero is still found.
        // The payload "AB", 0, 0, "CD" has size 6 and gives the lengths 2, 0 and 2 at positions 0,
        // 3 and 4. Past the end the length is 0 and the text becomes empty.
        const size_t length = pos < size ? strnlen(buffer + pos, size - pos) : 0;
        const size_t kept = length < kTextSize - 1 ? length : kTextSize - 1;
        std::memcpy(text, buffer + pos, kept);
        text[kept] = '\0';
        // Advances by the full length and not by what was kept, so a string cut to fit its field
        // does not shift the ones after it.
        pos += static_cast<unsigned int>(length) + 1;
    }
}

void PKPackageBC::LoadPackageValues(LDChunk& chunk, BUStream& stream)
{
    // The block is kept byte for byte. One shorter than the array is zero-filled and fails the
    // load through ReadRecord.
    ReadRecord(chunk, stream, maPackageValues, sizeof maPackageValues);
}

// One u32 per language slot; its low byte is the slot's engine language,
// with 14 read as 1 and 15 as 2. Slots past the 32 the package keeps are
// passed over.
void PKPackageBC::LoadLanguageMap(LDChunk& chunk, BUStream& stream)
{
    // A remainder of one to three bytes is dropped. The map is cleared first because
    // SelectLanguageSlot looks at all 32 slots, including those the file does not fill.
    const unsigned int count = chunk.GetSize() / 4;
    muiLanguageSlotCount = count < kLanguageSlotCount ? count : kLanguageSlotCount;
    std::memset(maLanguageMap, 0, sizeof maLanguageMap);
    for (unsigned int i = 0; i < muiLanguageSlotCount; ++i) {
        unsigned char entry[4];
        if (!ReadRecord(chunk, stream, entry, sizeof entry))
            return;
        const uint8_t language = entry[0];
        maLanguageMap[i] = language == 14 ? 1 : language == 15 ? 2 : language;
    }
    GEEngineMgrBC* engine = Engine();
    const uint8_t active = engine != nullptr ? engine->GetActiveLanguage() : LANGUAGE_ENGLISH;
    bool found = false;
    bool holdsEnglish = false;
    for (unsigned int i = 0; i < muiLanguageSlotCount; ++i) {
        // There is no break, so when several slots hold the active language the last one wins: in
        // the map 3, 5, 3 with 3 active, slot 2 is chosen. SelectLanguageSlot makes the same
        // choice.
        if (maLanguageMap[i] == active) {
            muiLanguageSlot = i;
            found = true;
        }
        holdsEnglish = holdsEnglish || maLanguageMap[i] == LANGUAGE_ENGLISH;
    }
    if (found) {
        muiLanguageMask = 1u << muiLanguageSlot;
        return;
    }
    // The active language is missing but English is present: the package falls back to its English
    // slot and the engine's language is left alone. String tables already read from this file were
    // filtered for another slot, so they are loaded again.
    if (holdsEnglish) {
        UpdateActiveLanguage();
        return;
    }
    // Neither language is in the file, so the dependency is turned round: the engine switches to
    // the language of the package's first slot.
    muiLanguageSlot = 0;
    muiLanguageMask = 1;
    if (engine != nullptr)
        engine->SetActiveLanguage(static_cast<Languages_e>(maLanguageMap[0]), false);
}

void PKPackageBC::SelectLanguageSlot()
{
    const GEEngineMgrBC* engine = Engine();
    const uint8_t active = engine != nullptr ? engine->GetActiveLanguage() : LANGUAGE_ENGLISH;
    int slot = -1;
    for (unsigned int i = 0; i < kLanguageSlotCount; ++i) {
        if (maLanguageMap[i] == active)
            slot = static_cast<int>(i);
    }
    // Runs only when the active language was not found, and stops at the first English slot,
    // unlike the loop above, which keeps the last match. With no match at all slot 0 is used, so
    // the shift below stays between 0 and 31.
    for (unsigned int i = 0; slot < 0 && i < kLanguageSlotCount; ++i) {
        if (maLanguageMap[i] == LANGUAGE_ENGLISH)
            slot = static_cast<int>(i);
    }
    muiLanguageSlot = slot < 0 ? 0 : static_cast<unsigned int>(slot);
    muiLanguageMask = 1u << muiLanguageSlot;
}

void PKPackageBC::UpdateActiveLanguage()
{
    // The slot and mask must be set before the reload, as the string tables are filtered by
    // language while they are read.
    SelectLanguageSlot();
    ReloadStringTables();
}

void PKPackageBC::LoadStringTableLibrary(LDChunk& chunk, BUStream& stream)
{
    mStringTables.Load(chunk, stream, static_cast<PKPackage*>(this), muiIndex);
}

// The library is read again from its remembered position, on a stream of
// its own; resources, environments and HUD libraries keep their language.
void PKPackageBC::ReloadStringTables()
{
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    // The position is ~0 until DispatchChunk has met a string table library, so a language map
    // that comes before the library has nothing to reload: the library is then read later with the
    // right mask.
    if (muiStringTableLibraryPos == ~0ull || info == nullptr)
        return;
    // LoadLanguageMap can get here in the middle of a load, when moving the package's own stream
    // would lose its place among the chunks. If this stream cannot be made or opened, the tables
    // stay as they are.
    auto* stream = new (std::nothrow) STIOStream(STIOStream::PRIORITY_40, 1);
    if (stream == nullptr)
        return;
    if (stream->OpenStream(info->szFileName, kOpenRead, true, STIOStream::kAnyWorker, kStringTableCachePriority,
                           nullptr, 0, ~0ull)) {
        stream->SetPos(muiStringTableLibraryPos);
        LDChunk chunk;
        if (!stream->Fail() && chunk.Read(*stream))
            LoadStringTableLibrary(chunk, *stream);
        stream->Close();
    }
    delete stream;
}

void PKPackageBC::LoadHUDWindowsLib(LDChunk& chunk, BUStream& stream)
{
    mHUDLibs.LoadWindows(chunk, stream, static_cast<PKPackage*>(this), muiIndex);
}

void PKPackageBC::LoadHUD3DObjLib(LDChunk& chunk, BUStream& stream)
{
    mHUDLibs.Load3DObjs(chunk, stream, static_cast<PKPackage*>(this), muiIndex);
}

// Each environment is a sub-chunk of at least a header, and its index has
// sixteen bits in a handle: a count past either is refused.
void PKPackageBC::LoadEnvironments(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, 1, 4))
        return;
    const uint32_t count = stream.ReadInt32();
    sub.Close(stream);
    // The most sub-chunks that the remaining bytes could hold. Testing the count against it before
    // the allocation keeps a broken file from asking for a huge array.
    const unsigned long long room = RZBytesLeft(chunk, stream) / LDChunk::kHeaderSize;
    if (stream.Fail() || count > room || count > kMaxEnvironments)
        return;
    // The count drops to zero before the allocation, so that if memory runs out, the index checks
    // elsewhere refuse each access instead of following a null array.
    delete[] mpEnvironments;
    muiEnvironmentCount = 0;
    mpEnvironments = count != 0 ? new (std::nothrow) PKEnvironment[count] : nullptr;
    if (count != 0 && mpEnvironments == nullptr) {
        ReportCreationFailure("environments", count, "no memory");
        return;
    }
    muiEnvironmentCount = count;
    // A file with fewer sub-chunks than its count ends the loop early; the environments left over
    // still count but hold no loaded parts.
    for (unsigned int index = 0; index < count && chunk.ReadSub(sub, stream); ++index)
        LoadEnvironment(sub, stream, index);
}

// The parts of one environment; a part that fails its checks is left out
// and the others load.
void PKPackageBC::LoadEnvironment(LDChunk& chunk, BUStream& stream, unsigned int index)
{
    LDChunk sub;
    RZResChunkHeader header;
    // The resource header must come first, as it carries the name and decides whether the
    // environment is loaded. When it is refused, the environment keeps its place in the array, so
    // the indices of those after it do not change.
    if (!chunk.ReadSub(sub, stream) || !header.Load(sub, stream, static_cast<PKPackage*>(this)))
        return;
    mManager.AddEnvironmentName(header.nameCRC, muiIndex << kEnvironmentShift | index);
    // The package index goes above and the environment's number below: package 3, environment 2
    // gives 0x00030002 with the sixteen bits a number has.
    const uint32_t handle = muiIndex << kEnvironmentShift | index;
    while (chunk.ReadSub(sub, stream)) {
        if (sub.GetType() == CM_SUBCHUNK_ENV_OCCLUSION_PRIMS) {
            LoadOcclusionPrims(sub, stream, index);
            continue;
        }
        if (index >= muiEnvironmentCount)
            continue;
        PKEnvironment& environment = mpEnvironments[index];
        if (sub.GetType() == CM_SUBCHUNK_ENV_COLLISION_MAP) {
            if (!environment.LoadCollisionMap(sub, stream, handle, header.nameCRC))
                ReportRefusedPart(index, "collision map");
        } else if (sub.GetType() == CM_SUBCHUNK_ENV_RENDER_OCTREE) {
            if (!environment.LoadRenderOctree(sub, stream, muiIndex, index))
                ReportRefusedPart(index, "world octree");
        } else if (sub.GetType() == CM_SUBCHUNK_ENV_AUDIO_OCCLUSION_MAP) {
            if (!environment.LoadAudioOcclusionMap(sub, stream))
                ReportRefusedPart(index, "audio occlusion map");
        } else if (sub.GetType() == CM_SUBCHUNK_ENV_NAV_MESH_MAP) {
            if (!environment.LoadNavMeshMap(sub, stream, handle))
                ReportRefusedPart(index, "navigation mesh");
        } else if (sub.GetType() == CM_SUBCHUNK_ENV_LIGHT_GRIDS) {
            if (!environment.LoadLightGrids(sub, stream, handle))
                ReportRefusedPart(index, "light grids");
        }
    }
}

// A refused part is left out and the package still loads; the log says so,
// or a world would silently lack what its data holds.
void PKPackageBC::ReportRefusedPart(unsigned int index, const char* part) const
{
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    std::fprintf(stderr, "PKPackage: %s: environment %u: its %s is refused and left out\n",
                 info != nullptr ? info->szFileName : "?", index, part);
}

void PKPackageBC::LoadOcclusionPrims(LDChunk& chunk, BUStream& stream, unsigned int index)
{
    if (index < muiEnvironmentCount)
        mpEnvironments[index].LoadOcclusionPrims(chunk, stream);
}

// The bounds check that the lookups below share: each turns the null into its own answer, such as
// 0, kNotFound or null. The pointer is good until LoadEnvironments replaces the array or the
// package is destroyed.
const PKEnvironment* PKPackageBC::GetEnvironment(unsigned int index) const
{
    return index < muiEnvironmentCount ? &mpEnvironments[index] : nullptr;
}

// On an active package the parts whose bit changes register or unregister
// at once; otherwise the bits wait for the activation.
void PKPackageBC::ActivateEnvironment(unsigned int index, unsigned int bits)
{
    if (index >= muiEnvironmentCount || bits == mpEnvironments[index].muiActivationBits)
        return;
    PKEnvironment& environment = mpEnvironments[index];
    if ((GetState() & kStateActive) != 0) {
        // Only differing bits are touched, so no part is registered twice. Going from 0110 to
        // 0011, changed is 0101: bit 0001 is registered, 0100 is unregistered and 0010 is left as
        // it was.
        const uint32_t changed = bits ^ environment.muiActivationBits;
        environment.RegisterParts(changed & bits, true, muiRenderCamMask);
        environment.RegisterParts(changed & ~bits, false, muiRenderCamMask);
    }
    environment.muiActivationBits = bits;
}

// Sets one environment apart from the rest, but SetGlobalRenderCamMask, which also runs at each
// activation, later applies the package's mask to it again.
void PKPackageBC::SetEnvRenderCamMask(unsigned int index, unsigned int mask)
{
    if (index >= muiEnvironmentCount)
        return;
    mpEnvironments[index].muiRenderCamMask = mask;
    mpEnvironments[index].ApplyRenderCamMask(mask);
}

void PKPackageBC::RegisterOccluder(unsigned int env, unsigned int prim)
{
    if (env < muiEnvironmentCount)
        mpEnvironments[env].RegisterOccluder(prim, muiRenderCamMask);
}

void PKPackageBC::UnregisterOccluder(unsigned int env, unsigned int prim)
{
    if (env < muiEnvironmentCount)
        mpEnvironments[env].UnregisterOccluder(prim);
}

unsigned int PKPackageBC::GetEnvRenderCamMask(unsigned int index) const
{
    const PKEnvironment* environment = GetEnvironment(index);
    return environment != nullptr ? environment->muiRenderCamMask : 0;
}

int PKPackageBC::FindOccluderIndexFromCRC(unsigned int env, unsigned int crc) const
{
    const PKEnvironment* environment = GetEnvironment(env);
    return environment != nullptr ? environment->FindOccluderIndexFromCRC(crc) : PKEnvironment::kNotFound;
}

ADOcclusionMap* PKPackageBC::GetAudioOcclusionMap(unsigned int env) const
{
    const PKEnvironment* environment = GetEnvironment(env);
    return environment != nullptr ? environment->GetAudioOcclusionMap() : nullptr;
}

int PKPackageBC::FindAudioOcclusionMatIndexFromCRC(unsigned int env, unsigned int crc) const
{
    const ADOcclusionMap* map = GetAudioOcclusionMap(env);
    // The "no name" value is refused before the search, so it cannot match an entry that has no
    // name itself.
    if (map == nullptr || crc == PKEnvironment::kNoCRC)
        return PKEnvironment::kNotFound;
    return map->FindAudioOcclusionMatIndexFromCRC(crc, false);
}

NMNavMeshMap* PKPackageBC::GetNavMeshMap(unsigned int env) const
{
    const PKEnvironment* environment = GetEnvironment(env);
    return environment != nullptr ? environment->GetNavMeshMap() : nullptr;
}

unsigned int PKPackageBC::GetNavMeshCount(unsigned int env) const
{
    const NMNavMeshMap* map = GetNavMeshMap(env);
    return map != nullptr ? map->GetNavMeshCount() : 0;
}

int PKPackageBC::FindNavMeshIndexFromCRC(unsigned int env, unsigned int crc) const
{
    const NMNavMeshMap* map = GetNavMeshMap(env);
    if (map == nullptr || crc == PKEnvironment::kNoCRC)
        return PKEnvironment::kNotFound;
    return static_cast<int>(map->FindNavMeshIndexFromCRC(crc, false));
}

int PKPackageBC::FindLightGridIndexFromCRC(unsigned int env, unsigned int crc) const
{
    const PKEnvironment* environment = GetEnvironment(env);
    return environment != nullptr ? environment->FindLightGridIndexFromCRC(crc) : PKEnvironment::kNotFound;
}

// With a renderer the loaded bit is not set here, and Update does not post-initialise the package
// until it is. Without one the loaded bit is set before the post-loading bit is cleared, so there
// is no moment at which neither is set.
void PKPackageBC::PostLoad()
{
    SetState(kStatePostLoading);
    if (gpGraphicsMgrPtr != nullptr) {
        gpGraphicsMgrPtr->PostLoadPackage(muiIndex);
        return;
    }
    // Without a renderer (tools, tests) the package is loaded at once.
    SetState(kStateLoaded);
    ClearState(kStatePostLoading);
}

void PKPackageBC::JoinLoadingThread()
{
    PKPackageLoadingThread* thread = mpLoadingThread.load();
    if (thread == nullptr)
        return;
    // Blocks until the thread has ended; only then may the object be deleted. The pointer is
    // cleared before the delete, so that HasLoadingThread cannot report an object that is gone.
    thread->JoinThread();
    mpLoadingThread.store(nullptr);
    delete thread;
}

// Message 13 to the file-error handler, unless the load was told to fail
// quietly or opened no file; payload 1 when the stream reported an error.
void PKPackageBC::ReportFileError()
{
    if ((muiLoadFlags & (kLoadFlagQuietMissing | kLoadFlagNoFile)) != 0)
        return;
    GOGameObj* handler = ResolveObject(GLAPIEngine::GetFileIOErrorHandler());
    if (handler == nullptr)
        return;
    // The payload is a local variable, so a handler has to read it during the call and must not
    // keep its address.
    uint32_t payload = mpStream != nullptr && mpStream->GetError() != 0 ? 1 : 0;
    handler->SendMessage(kMsgFileError, &payload);
}

void PKPackageBC::SendToRequester()
{
    // The handle is cleared before the message goes out, so the requester is told at most once,
    // even if its answer leads back into this package. The payload is the package's index.
    const GameObjHandle requester = mhRequester;
    mhRequester = kNoRequester;
    if (requester == kNoRequester)
        return;
    if (GOGameObj* object = ResolveObject(requester); object != nullptr)
        object->SendMessage(kMsgPackageLoaded, &muiIndex);
}

// Delayed messages posted during the load keep the delay they were given,
// counted from now.
void PKPackageBC::HandOverDelayedMessages()
{
    const GEEngineMgrBC* engine = Engine();
    const uint32_t frame = engine != nullptr ? engine->GetFrameCounter() : 0;
    while (GLPostedMessage* message = mDelayedMessages.PopFront()) {
        auto* delayed = static_cast<GLPostedDelayedMessage*>(message);
        // Moves the due frame by the time the message spent waiting: posted at frame 100 for frame
        // 130 and handed over at 500, it falls due at 530. The arithmetic is unsigned, so it also
        // holds when the frame counter wraps.
        delayed->muiDueFrame = delayed->muiDueFrame - delayed->muiPostFrame + frame;
        if (gpLogicMgrPtr != nullptr)
            gpLogicMgrPtr->PostDelayedMessage(delayed);
        else
            delete delayed;
    }
}

// An active package does nothing here except watch for its activation request to be withdrawn.
// Otherwise the steps run once, in a fixed order: all objects are post-initialised, then the
// waiting messages are released, and only then is the requester told.
void PKPackageBC::Update()
{
    const uint32_t state = GetState();
    if ((state & kStateActive) != 0) {
        if ((state & kStateActivationRequested) == 0)
            CleanUp();
        return;
    }
    if ((state & kStateLoaded) != 0 && (state & kStatePostInitialised) == 0 && !IsQuitting()) {
        for (GOGameObj* object = mpObjects; object != nullptr; object = object->listNext)
            object->PostInit();
        HandOverDelayedMessages();
        // Set before the requester is told, so that a requester which answers by activating the
        // package finds it ready.
        SetState(kStatePostInitialised);
        SendToRequester();
    }
    constexpr uint32_t kReady = kStateActivationRequested | kStatePostInitialised;
    // The state is read again because the message above may have changed it; a package activated
    // from that message goes active in this same update.
    if ((GetState() & kReady) == kReady)
        ActivateNow();
}

// The active bit comes first, as SetGlobalRenderCamMask would otherwise mark the mask as pending.
// The mask is applied before the environments register their parts, and resources are activated
// before the objects that may use them are registered.
void PKPackageBC::ActivateNow()
{
    SetState(kStateActive);
    SetGlobalRenderCamMask(muiRenderCamMask);
    RegisterEnvironments(true);
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->UpdatePackageActivation(muiIndex, true);
    RegisterGameObjs();
    ActivateHUD(true);
    RegisterEffects(true);
}

// Each environment registers (or unregisters) the parts its activation
// bits name; the bits themselves are kept for the next activation.
void PKPackageBC::RegisterEnvironments(bool on)
{
    for (unsigned int i = 0; i < muiEnvironmentCount; ++i) {
        PKEnvironment& environment = mpEnvironments[i];
        environment.RegisterParts(environment.muiActivationBits, on, muiRenderCamMask);
    }
}

// Only states the wish; Update acts on it. A request made during the load is kept until the
// package is post-initialised, and a request withdrawn before the next update has no effect on an
// inactive package.
void PKPackageBC::Activate(bool on)
{
    if (on)
        SetState(kStateActivationRequested);
    else
        ClearState(kStateActivationRequested);
}

// Undoes ActivateNow but keeps the post-initialised bit, the activation bits and the camera mask,
// so a new request makes the package active again without another load or PostInit.
void PKPackageBC::CleanUp()
{
    RegisterEnvironments(false);
    if (gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->UnregisterAllPackageObjs(static_cast<PKPackage*>(this));
    ActivateHUD(false);
    ClearState(kStateActive);
    RegisterEffects(false);
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->UpdatePackageActivation(muiIndex, false);
}

// New objects go to the front, so loops over the list meet them newest first: added as A, B, C,
// they are initialised as C, B, A. The object must not be on another list, because its links are
// overwritten.
void PKPackageBC::AddGameObj(GOGameObj* object)
{
    object->listPrev = nullptr;
    object->listNext = mpObjects;
    if (mpObjects != nullptr)
        mpObjects->listPrev = object;
    mpObjects = object;
}

void PKPackageBC::RegisterGameObjs()
{
    // The whole list is taken off the package first, and each object is cut loose before it is
    // registered, so that the manager gets it without links into a list that no longer exists. The
    // successor must be read before that, as the object may also be deleted here.
    GOGameObj* object = mpObjects;
    mpObjects = nullptr;
    while (object != nullptr) {
        GOGameObj* next = object->listNext;
        object->listNext = nullptr;
        object->listPrev = nullptr;
        // Objects killed between load and activation were not yet known to the manager, so they
        // are ended and deleted here instead of being registered.
        if ((object->flags & GOGameObj::kFlagKilled) != 0) {
            object->TerminateLogic();
            object->UnloadUsedResourcesDiscardableData(true);
            delete object;
        } else if (gpGameObjMgrPtr != nullptr) {
            gpGameObjMgrPtr->Register(object);
            // Applies a pause that was set while the package was inactive, which Pause could only
            // record. A paused mask of 0100 and a pausable mask of 0110 share a bit, so that
            // object starts paused.
            if ((muiPausedMask & object->pausableMask) != 0)
                object->SetPackagePaused(true);
        }
        object = next;
    }
    ClearState(kStateRenderCamMaskPending);
}

void PKPackageBC::SetGlobalRenderCamMask(unsigned int mask)
{
    for (unsigned int i = 0; i < muiEnvironmentCount; ++i)
        mpEnvironments[i].ApplyRenderCamMask(mask);
    ApplyEffectsRenderCamMask(mask);
    muiRenderCamMask = mask;
    if ((GetState() & kStateActive) == 0)
        SetState(kStateRenderCamMaskPending);
}

// On an inactive package the mask is only stored, and RegisterGameObjs applies it to each object
// as it is registered.
void PKPackageBC::Pause(unsigned int mask)
{
    if (mask == muiPausedMask)
        return;
    muiPausedMask = mask;
    if ((GetState() & kStateActive) != 0 && gpGameObjMgrPtr != nullptr)
        gpGameObjMgrPtr->PauseAllPackageObjs(muiIndex, mask);
}

// The order builds each step on the one before: resources are resolved first, then parents are
// linked and HUD and object references resolved, and logic is constructed last, when it can rely
// on all of these. The flag keeps LoadChunks from resolving the resources a second time.
void PKPackageBC::PostGameObjLoadChunk()
{
    mbGameObjChunkSeen = true;
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ResolveCRC(muiIndex);
    ProcessParentInfoForGO();
    ResolveHUD();
    for (GOGameObj* object = mpObjects; object != nullptr; object = object->listNext)
        object->ResolveCRC();
    LoadVisibleHUDWindowsData();
    for (GOGameObj* object = mpObjects; object != nullptr; object = object->listNext) {
        // Active objects ask for their discardable data before their logic is constructed;
        // inactive ones do not ask here.
        if ((object->flags & GOGameObj::kFlagActive) != 0)
            object->LoadUsedResourcesDiscardableData(true, 1, false);
        object->ConstructLogic();
    }
}

// Notes a link to be made later, as the parent may not have been loaded when its child is. False
// means that no link will be made: the parent CRC is 0 or all ones, the table is full, or there
// was no memory for it.
bool PKPackageBC::AddParentInfoForGO(GameObjHandle child, unsigned int parentCRC, unsigned int boneCRC)
{
    if (parentCRC == 0 || parentCRC == 0xFFFFFFFFu)
        return false;
    if (mpParentInfo == nullptr)
        mpParentInfo = new (std::nothrow) ParentInfo[kParentInfoCapacity];
    if (mpParentInfo == nullptr || muiParentInfoCount >= kParentInfoCapacity)
        return false;
    mpParentInfo[muiParentInfoCount++] = ParentInfo{child, parentCRC, boneCRC};
    return true;
}

// A parent that is a 3D object takes the child at the named bone when its
// hierarchy has that bone; any other parent takes it directly.
void PKPackageBC::ProcessParentInfoForGO()
{
    constexpr uint32_t kNoBoneCRC = 0xFFFFFFFFu;
    for (unsigned int i = 0; i < muiParentInfoCount && gpGameObjMgrPtr != nullptr; ++i) {
        const ParentInfo& entry = mpParentInfo[i];
        const GameObjHandle parentHandle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_ALL, entry.parentCRC, false);
        const GOGameObj* parent = gpGameObjMgrPtr->GetObj(parentHandle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
        // A parent that cannot be found is passed over, and the child simply stays without one.
        if (parent == nullptr)
            continue;
        unsigned int bone = GOGameObj::kNoBone;
        const GO3dObjBC* model = GO3dObjBC::Of(parent);
        if (model && entry.boneCRC != kNoBoneCRC)
            bone = model->FindBoneIndexFromCRC(entry.boneCRC);
        // kNoBone is both the starting value and the upper limit, so a missing model, an unnamed
        // bone and an out-of-range search result all lead to the direct attachment.
        if (bone < GOGameObj::kNoBone)
            GLAPI3dObj::AddChild(parentHandle, nullptr, entry.child, nullptr, bone);
        else
            GLAPIGameObj::AddChild(parentHandle, nullptr, entry.child, nullptr);
    }
    // Links are used once. With the pointer null and the count at zero, a later game object chunk
    // starts a fresh table.
    delete[] mpParentInfo;
    mpParentInfo = nullptr;
    muiParentInfoCount = 0;
}

// Looks only at objects still on the package's list; those already handed to the object manager
// are not counted.
bool PKPackageBC::AnyPostMessagePending() const
{
    for (const GOGameObj* object = mpObjects; object != nullptr; object = object->listNext) {
        if (object->HasPendingPostedMessages())
            return true;
    }
    return false;
}

bool PKPackageBC::HasDependentPackage() const
{
    for (const PKPackageBC* other = mManager.GetFirstPackage(); other != nullptr; other = other->mpNext) {
        const PKPackageInfo* info = mManager.GetPackageInfo(other->muiIndex);
        if (info == nullptr)
            continue;
        // The second limit keeps the loop inside the fixed dependency array even if the stored
        // count is larger.
        for (unsigned int i = 0; i < info->uiDependencyCount && i < PKPackageInfo::kMaxDependencies; ++i) {
            if (info->auiDependencies[i] == muiIndex)
                return true;
        }
    }
    return false;
}

bool PKPackageBC::IsAllDiscardableDataLoaded(std::bitset<4096>* visited) const
{
    // A package on its way out counts as complete, so that nothing waits for data it will not
    // finish loading.
    if ((GetState() & kStateUnloadPending) != 0)
        return true;
    if (gpResourceMgrPtr != nullptr && gpResourceMgrPtr->HasPendingMustLoadData(muiIndex))
        return false;
    const PKPackageInfo* info = mManager.GetPackageInfo(muiIndex);
    if (info == nullptr || info->uiDependencyCount == 0)
        return true;
    std::bitset<4096> own;
    // The outermost call owns the set and passes it down, so a dependency shared by several
    // packages is followed once and a circle comes to an end. If 1 and 2 need each other, a call
    // on 1 marks 2, which marks 1 and asks it again; that call finds 2 marked and returns true.
    std::bitset<4096>& seen = visited != nullptr ? *visited : own;
    for (unsigned int i = 0; i < info->uiDependencyCount && i < PKPackageInfo::kMaxDependencies; ++i) {
        const unsigned int dependency = info->auiDependencies[i];
        // The range check must come first, because bitset::test throws for an index of 4096 or
        // more; such a dependency is ignored.
        if (dependency >= seen.size() || seen.test(dependency))
            continue;
        seen.set(dependency);
        const PKPackageBC* package = mManager.GetPackage(dependency);
        // A dependency that the manager has no package for does not hold this one back; only one
        // that is there and incomplete does.
        if (package != nullptr && !package->IsAllDiscardableDataLoaded(&seen))
            return false;
    }
    return true;
}
