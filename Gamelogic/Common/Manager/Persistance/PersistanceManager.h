// Small keyed records that level objects keep across level changes and in
// the save slot. Records are packed from the start of a fixed arena, each a
// 12-byte header {key, size, data offset} and its data, and found through a
// hash index; they are never freed one by one. The arena with its record
// count is committed to the slot and loaded back whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Main/Util/StaticHashMap.h"

struct BaseArgs;

class PersistanceManager : public BaseLogic {
public:
    static constexpr uint32_t kMsgGetMemory = 0xD192DBD7;           // GetMemory_MsgData
    static constexpr uint32_t kMsgGetCommittedMemory = 0x92ABB14C;  // GetCommittedMemory_MsgData
    static constexpr uint32_t kMsgCommitMemory = 0xE12D41E7;        // CommittedBlock_MsgData
    static constexpr uint32_t kMsgLoadCommittedMemory = 0xC5239F86; // CommittedBlock_MsgData
    static constexpr uint32_t kMsgClearMemory = 0xF40D1AD3;

    static constexpr size_t kArenaSize = PersistanceSaveData::kArenaSize;
    static constexpr size_t kHeaderSize = 12;
    static constexpr uint32_t kBucketCount = 211;
    static constexpr uint32_t kNodeCount = 200;
    static constexpr uint32_t kNoKey = 0xFFFFFFFF;
    static constexpr uint32_t kSizeGranularity = 4;

    // Get or create: the record of the key with this size; out null when
    // refused.
    struct GetMemory_MsgData {
        uint32_t muiKey;
        uint32_t muiSize;
        void* mpData;
    };

    // The record of the key: its size and data, null when there is none.
    struct GetCommittedMemory_MsgData {
        uint32_t muiKey;
        uint32_t muiSize;
        void* mpData;
    };

    struct CommittedBlock_MsgData {
        PersistanceSaveData* mpBlock;
    };

    explicit PersistanceManager(const BaseArgs* args);
    ~PersistanceManager() override;

    uint32_t HandleMessage(uint32_t id, void* data) override;

    void* GetMemory_Internal(uint32_t key, uint32_t size);
    void* GetCommittedMemory_Internal(uint32_t key, uint32_t& size);
    void CommitMemory_Internal(PersistanceSaveData& block) const;
    // Takes the block's records one by one and stops at the first whose
    // header cannot be trusted (size 0 or not a multiple of 4, key -1, a key
    // already taken, data that would reach the arena's end) or when the
    // index is full; the arena beyond the last record taken reads zero.
    void LoadCommittedMemory_Internal(const PersistanceSaveData& block);
    void ClearMemory_Internal();

    uint32_t GetRecordCount() const { return mIndex.GetCount(); }

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;

private:
    // The header of the key's record, null when none.
    uint8_t* Find(uint32_t key);
    void Index(uint32_t key, uint8_t* record);
    // Writes the header at the cursor and moves the cursor past its data;
    // the data address.
    uint8_t* Place(uint32_t key, uint32_t size);
    // True when a record of size fits at the cursor with room to spare.
    bool Fits(uint32_t size) const { return mCursor + kHeaderSize + static_cast<size_t>(size) < kArenaSize; }
    static bool IsValidSize(uint32_t size) { return size != 0 && size % kSizeGranularity == 0; }

    alignas(kSizeGranularity) uint8_t maArena[kArenaSize];
    // Offset of the next free header.
    size_t mCursor = 0;
    // Record headers by key (bucket = key mod 211).
    StaticHashMap<uint8_t*, kBucketCount, kNodeCount> mIndex;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciatePersistanceManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
