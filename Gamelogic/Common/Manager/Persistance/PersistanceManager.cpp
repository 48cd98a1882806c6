/*
 * Keeps keyed blocks of persistent data back to back in one fixed arena, each behind a small
 * header, with an index from key to record. Messages reach the internal methods, which hand out
 * pointers straight into the arena, so what callers write there goes into the next commit. A
 * commit copies the whole arena and the record count into a save block. A load copies the arena
 * back and rebuilds the index by walking the headers. The cursor marks the end of the last record,
 * and a new record starts there.
 */
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordReader.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveRecordWriter.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoStates = 0;

struct RecordHeader {
    uint32_t muiKey;
    uint32_t muiSize;
};

// Reads the key and size only; the third word is not needed, because a load works out each data
// offset again from the cursor.
RecordHeader ReadHeader(const uint8_t* record)
{
    SaveRecordReader in(record, PersistanceManager::kHeaderSize);
    const uint32_t key = in.U32();
    return {key, in.U32()};
}

} // namespace

BaseObject* GLInstanciatePersistanceManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<PersistanceManager>(args, first, second);
}

PersistanceManager::PersistanceManager(const BaseArgs* args) : BaseLogic(kNoStates, args)
{
    ClearMemory_Internal();
    // A second instance kills its own object and returns before registering, so the first one
    // keeps the shared handle.
    if (smhMyHandle != kNoGameObjHandle) {
        GLAPIGameObj::Kill(kSelf, nullptr);
        return;
    }
    gpAPILogic->SetLogicMultithreadable(kSelf, nullptr, false);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    smhMyHandle = mhSelf;
}

PersistanceManager::~PersistanceManager()
{
    // The shared handle is cleared only by the instance it names, so destroying a duplicate leaves
    // the registered one reachable.
    if (mhSelf != kNoGameObjHandle && smhMyHandle == mhSelf)
        smhMyHandle = kNoGameObjHandle;
}

uint32_t PersistanceManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgGetMemory:
        if (auto* request = static_cast<GetMemory_MsgData*>(data))
            request->mpData = GetMemory_Internal(request->muiKey, request->muiSize);
        return 1;
    case kMsgGetCommittedMemory:
        if (auto* request = static_cast<GetCommittedMemory_MsgData*>(data))
            request->mpData = GetCommittedMemory_Internal(request->muiKey, request->muiSize);
        return 1;
    case kMsgCommitMemory:
        if (auto* request = static_cast<CommittedBlock_MsgData*>(data); request != nullptr && request->mpBlock)
            CommitMemory_Internal(*request->mpBlock);
        return 1;
    case kMsgLoadCommittedMemory:
        if (auto* request = static_cast<CommittedBlock_MsgData*>(data); request != nullptr && request->mpBlock)
            LoadCommittedMemory_Internal(*request->mpBlock);
        return 1;
    case kMsgClearMemory:
        ClearMemory_Internal();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint8_t* PersistanceManager::Find(uint32_t key)
{
    auto found = mIndex.Find(key);
    return found != mIndex.end() ? found->mValue : nullptr;
}

void PersistanceManager::Index(uint32_t key, uint8_t* record)
{
    BU_ASSERT(record >= maArena && record + kHeaderSize <= maArena + kArenaSize, "record outside the arena");
    auto entry = mIndex.Insert(key);
    BU_ASSERT(entry != mIndex.end(), "persistence index full");
    entry->mValue = record;
}

// The caller must already have checked that the size fits, the index has room and the key is new.
uint8_t* PersistanceManager::Place(uint32_t key, uint32_t size)
{
    BU_ASSERT(Fits(size), "record placed beyond the arena");
    uint8_t* record = maArena + mCursor;
    const size_t dataOffset = mCursor + kHeaderSize;
    // The third word keeps the data's place as an offset in the arena: no
    // run-time address goes into the save slot.
    SaveRecordWriter(record, kHeaderSize).U32(key).U32(size).U32(static_cast<uint32_t>(dataOffset));
    Index(key, record);
    mCursor = dataOffset + size;
    return record + kHeaderSize;
}

void* PersistanceManager::GetMemory_Internal(uint32_t key, uint32_t size)
{
    if (key == kNoKey || !IsValidSize(size))
        return nullptr;
    // The lookup comes before the room checks, so an existing block is still returned when the
    // arena or index is full. A different size gives null; the block is never resized.
    if (uint8_t* record = Find(key))
        return ReadHeader(record).muiSize == size ? record + kHeaderSize : nullptr;
    if (!Fits(size) || mIndex.IsFull())
        return nullptr;
    return Place(key, size);
}

void* PersistanceManager::GetCommittedMemory_Internal(uint32_t key, uint32_t& size)
{
    if (key == kNoKey)
        return nullptr;
    uint8_t* record = Find(key);
    if (record == nullptr)
        return nullptr;
    // The size is written only when the key is found; otherwise the caller's value stays as it
    // was.
    size = ReadHeader(record).muiSize;
    return record + kHeaderSize;
}

void PersistanceManager::CommitMemory_Internal(PersistanceSaveData& block) const
{
    block.muiRecordCount = mIndex.GetCount();
    std::memcpy(block.maArena, maArena, kArenaSize);
}

// Overwrites the arena in place, so pointers handed out earlier may now lie in another record's
// data and must be requested again.
void PersistanceManager::LoadCommittedMemory_Internal(const PersistanceSaveData& block)
{
    std::memcpy(maArena, block.maArena, kArenaSize);
    mIndex.Clear();
    mCursor = 0;
    for (uint32_t i = 0; i < block.muiRecordCount && !mIndex.IsFull(); ++i) {
        if (mCursor + kHeaderSize > kArenaSize)
            break;
        const RecordHeader header = ReadHeader(maArena + mCursor);
        // The next header's position depends on this size, so the walk ends at the first unusable
        // or repeated record and keeps those before it.
        if (header.muiKey == kNoKey || !IsValidSize(header.muiSize) || !Fits(header.muiSize) ||
            Find(header.muiKey) != nullptr)
            break;
        // Rewrites the header over the bytes it was just read from and moves the cursor past the
        // data, which stays untouched.
        Place(header.muiKey, header.muiSize);
    }
    // Clears whatever follows the last accepted record, so blocks placed there later start out
    // zeroed, as after a full clear.
    std::memset(maArena + mCursor, 0, kArenaSize - mCursor);
}

void PersistanceManager::ClearMemory_Internal()
{
    std::memset(maArena, 0, kArenaSize);
    mIndex.Clear();
    mCursor = 0;
}
