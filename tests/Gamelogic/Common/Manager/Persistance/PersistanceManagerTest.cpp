/*
 * Drives the persistence manager purely through messages and checks how it hands out keyed records
 * from a fixed arena, copies them to a save block and takes them back. Get allocates or finds a
 * record, GetCommitted only looks one up, and Commit, Clear and Load move the whole arena out,
 * empty it and refill it. Each record is a 12-byte header of key, size and data offset, followed
 * by its data. The tests cover refused requests, the exact arena limit, the round trip, damaged
 * save blocks and the single-instance rule kept in the static handle.
 */
#include "Gamelogic/Common/Manager/Persistance/PersistanceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../../Util/UtilityObjFixture.h"

namespace PersistanceManagerTest_cpp {

namespace {

using PM = PersistanceManager;

constexpr uint32_t kArenaSize = PM::kArenaSize;
constexpr uint32_t kHeader = PM::kHeaderSize;
// 4-byte records take 16 bytes: 191 fit before the arena's end.
constexpr uint32_t kSmallRecordsThatFit = 191;

// Writes the low byte first, so hand-built headers need no alignment.
void PutU32(uint8_t* at, uint32_t value)
{
    for (size_t i = 0; i < sizeof(value); ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t U32At(const uint8_t* at)
{
    // The top byte is widened before the shift because shifting it as an int could reach the sign
    // bit.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

class PersistanceManagerTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        // The handle is static and a manager that finds another one registered kills itself, so it
        // has to be empty before the object is built.
        PM::smhMyHandle = kNoGameObjHandle;
        mpObject = Game("PersistanceManager");
    }

    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        PM::smhMyHandle = kNoGameObjHandle;
    }

    void* Get(uint32_t key, uint32_t size)
    {
        // The result pointer starts as a non-null dummy, so a null result proves that the handler
        // wrote the refusal itself.
        PM::GetMemory_MsgData request{key, size, reinterpret_cast<void*>(1)};
        Send(mpObject, PM::kMsgGetMemory, &request);
        return request.mpData;
    }

    // Overwrites size on every call, also when nothing is found, so callers must reset a size they
    // still need.
    void* GetCommitted(uint32_t key, uint32_t& size)
    {
        PM::GetCommittedMemory_MsgData request{key, 0, nullptr};
        Send(mpObject, PM::kMsgGetCommittedMemory, &request);
        size = request.muiSize;
        return request.mpData;
    }

    void Commit(PersistanceSaveData& block)
    {
        PM::CommittedBlock_MsgData request{&block};
        Send(mpObject, PM::kMsgCommitMemory, &request);
    }

    void Load(PersistanceSaveData& block)
    {
        PM::CommittedBlock_MsgData request{&block};
        Send(mpObject, PM::kMsgLoadCommittedMemory, &request);
    }

    void Clear() { Send(mpObject, PM::kMsgClearMemory, nullptr); }

    PM* Manager() { return As<PM>(mpObject); }

    GOGameObj* mpObject = nullptr;
};

TEST_F(PersistanceManagerTest, RefusesBadRequestsAndSizeChanges)
{
    EXPECT_EQ(PM::smhMyHandle, mpObject->GetHandle());
    EXPECT_EQ(Get(PM::kNoKey, 4), nullptr);
    EXPECT_EQ(Get(1, 0), nullptr);
    // Sizes must be non-zero multiples of 4, hence the refusals of 0 and 6.
    EXPECT_EQ(Get(1, 6), nullptr);
    void* first = Get(1, 4);
    ASSERT_NE(first, nullptr);
    // Asking again with the same size returns the existing record; another size is refused and
    // leaves the record as it was.
    EXPECT_EQ(Get(1, 4), first);
    EXPECT_EQ(Get(1, 8), nullptr);
    EXPECT_EQ(Manager()->GetRecordCount(), 1u);
    uint32_t size = 0;
    EXPECT_EQ(GetCommitted(1, size), first);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(GetCommitted(2, size), nullptr);
    EXPECT_EQ(GetCommitted(PM::kNoKey, size), nullptr);
}

TEST_F(PersistanceManagerTest, ArenaTakesRecordsUpToJustBelowItsEnd)
{
    for (uint32_t key = 0; key < kSmallRecordsThatFit; ++key)
        ASSERT_NE(Get(key, 4), nullptr) << key;
    // Record 192 would end at 192 * 16 = 3,072, exactly the arena size, and a record must end
    // below that.
    EXPECT_EQ(Get(kSmallRecordsThatFit, 4), nullptr);
    EXPECT_EQ(Manager()->GetRecordCount(), kSmallRecordsThatFit);

    // 190 records end at 3,040: 12 + 20 would end exactly at the end.
    Clear();
    for (uint32_t key = 0; key + 1 < kSmallRecordsThatFit; ++key)
        ASSERT_NE(Get(key, 4), nullptr) << key;
    EXPECT_EQ(Get(1000, 20), nullptr);
    // 3,040 + 12 + 16 = 3,068, the last end that still fits.
    EXPECT_NE(Get(1000, 16), nullptr);
    // The size is a multiple of 4, so only the range check can refuse it. Added in 32 bits, 3,068
    // + 12 + 0xFFFFFFF0 wraps to 3,064, which would look as if it fitted.
    EXPECT_EQ(Get(0xFFFFFFF0, 0xFFFFFFF0), nullptr);
}

TEST_F(PersistanceManagerTest, CommitClearLoadFindsEveryRecord)
{
    // The first two keys differ by the bucket count, so they share a bucket if the key is reduced
    // modulo that count. The sizes run 8, 12, 16 and 20.
    const uint32_t keys[] = {5, 5 + PM::kBucketCount, 77, 0x12345678};
    uint32_t size = 8;
    for (uint32_t key : keys) {
        auto* data = static_cast<uint32_t*>(Get(key, size));
        ASSERT_NE(data, nullptr);
        data[0] = key ^ 0xA5A5A5A5;
        size += 4;
    }
    auto block = std::make_unique<PersistanceSaveData>();
    Commit(*block);
    EXPECT_EQ(block->muiRecordCount, 4u);
    // The third header word holds the data's offset in the arena.
    EXPECT_EQ(U32At(block->maArena + 8), kHeader);

    // Emptying the manager first means that whatever is found later can only come from Load.
    Clear();
    EXPECT_EQ(GetCommitted(keys[0], size), nullptr);
    Load(*block);
    size = 8;
    for (uint32_t key : keys) {
        uint32_t found = 0;
        auto* data = static_cast<uint32_t*>(GetCommitted(key, found));
        ASSERT_NE(data, nullptr) << key;
        EXPECT_EQ(found, size);
        EXPECT_EQ(data[0], key ^ 0xA5A5A5A5);
        // A normal request must find the loaded record as well, not allocate a second one.
        EXPECT_EQ(Get(key, size), data);
        size += 4;
    }
    // A message without data and one without a block both leave the four records alone.
    Send(mpObject, PM::kMsgLoadCommittedMemory, nullptr);
    PM::CommittedBlock_MsgData none{nullptr};
    Send(mpObject, PM::kMsgCommitMemory, &none);
    EXPECT_EQ(Manager()->GetRecordCount(), 4u);
}

// A block from a save file: two good records, then a third whose header
// cannot be trusted, then a good one. Only the first two come back, and the
// arena after them reads zero.
TEST_F(PersistanceManagerTest, LoadStopsAtTheFirstUntrustedHeader)
{
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t size;
    };
    // The third header starts at byte 32. A size of 0xFFFFFFF8 would put its end at 32 + 12 - 8 =
    // 36 after wrapping, and the last case ends at exactly 3,072.
    const Case cases[] = {
        {"size wraps", 30, 0xFFFFFFF8}, {"size 6", 30, 6},        {"size 0", 30, 0},
        {"key -1", PM::kNoKey, 4},      {"duplicate key", 10, 4}, {"ends at the end", 30, kArenaSize - 32 - kHeader},
    };
    for (const Case& c : cases) {
        auto block = std::make_unique<PersistanceSaveData>();
        // Non-zero filler makes any byte that Load fails to clear visible in the checks below.
        std::memset(block->maArena, 0xEE, kArenaSize);
        uint8_t* at = block->maArena;
        for (uint32_t key : {10u, 20u}) {
            PutU32(at, key);
            PutU32(at + 4, 4);
            // The stored offset is garbage even in the good records, which still load, so Load
            // cannot depend on it.
            PutU32(at + 8, 0xDEADBEEF);
            PutU32(at + 12, key * 3);
            at += kHeader + 4;
        }
        PutU32(at, c.key);
        PutU32(at + 4, c.size);
        PutU32(at + 24, 40);
        PutU32(at + 28, 4);
        // With the largest possible count, only the bad header can end the walk.
        block->muiRecordCount = 0xFFFFFFFF;

        // The same manager serves all cases, so each Load also has to drop the records of the case
        // before.
        Load(*block);
        EXPECT_EQ(Manager()->GetRecordCount(), 2u) << c.name;
        uint32_t size = 0;
        for (uint32_t key : {10u, 20u}) {
            auto* data = static_cast<uint32_t*>(GetCommitted(key, size));
            ASSERT_NE(data, nullptr) << c.name;
            EXPECT_EQ(data[0], key * 3) << c.name;
        }
        EXPECT_EQ(GetCommitted(30, size), nullptr) << c.name;
        EXPECT_EQ(GetCommitted(40, size), nullptr) << c.name;
        auto* fresh = static_cast<uint8_t*>(Get(50, 64));
        ASSERT_NE(fresh, nullptr) << c.name;
        for (uint32_t i = 0; i < 64; ++i)
            ASSERT_EQ(fresh[i], 0) << c.name << " byte " << i;

        auto committed = std::make_unique<PersistanceSaveData>();
        Commit(*committed);
        EXPECT_EQ(committed->muiRecordCount, 3u) << c.name;
        // The two loaded records take 32 bytes and the new one 12 + 64, so everything from byte
        // 108 on must be zero.
        for (uint32_t i = 2 * (kHeader + 4) + kHeader + 64; i < kArenaSize; ++i)
            ASSERT_EQ(committed->maArena[i], 0) << c.name << " arena byte " << i;
    }
}

TEST_F(PersistanceManagerTest, LoadTakesNoMoreThanTheCount)
{
    for (uint32_t key = 1; key <= 3; ++key)
        ASSERT_NE(Get(key, 4), nullptr);
    auto block = std::make_unique<PersistanceSaveData>();
    Commit(*block);
    block->muiRecordCount = 2;
    // No Clear comes first: record 3 is still live here and has to vanish because Load replaces
    // the contents.
    Load(*block);
    uint32_t size = 0;
    EXPECT_NE(GetCommitted(2, size), nullptr);
    EXPECT_EQ(GetCommitted(3, size), nullptr);
    EXPECT_EQ(Manager()->GetRecordCount(), 2u);
}

TEST_F(PersistanceManagerTest, SecondInstanceKillsItself)
{
    const GameObjHandle first = mpObject->GetHandle();
    GOGameObj* second = Game("PersistanceManager");
    EXPECT_TRUE(Killed(second));
    EXPECT_FALSE(Killed(mpObject));
    // The second instance must not take over the handle on its way out.
    EXPECT_EQ(PM::smhMyHandle, first);
}

} // namespace

} // namespace PersistanceManagerTest_cpp
