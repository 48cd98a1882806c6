// The discardable-data loader's queues and its reads of data records, with
// resources made in the test and records built in memory.
#include <memory>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZBinaryData.h"
#include "Engine/Resources/RZHeightMap.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"
#include "support/writer/ChunkWriter.h"

namespace RZDiscardableDataTest_cpp {

namespace {

using romwriter::ChunkWriter;
using Entry = RZResourceDiscardableWithOffset;

// A geometry-like resource: three frames of deletion delay, data flag only.
class DelayedResource : public RZResourceDiscardable {
public:
    // The deletion-delay test counts its frames against this 3. The field is inherited, so it is
    // set in the body and not in the initializer list.
    DelayedResource() : RZResourceDiscardable(CM_RESOURCE_GEOMETRY, 0x30, false) { msDeleteDelay = 3; }
    void Load(LDChunk&, BUStream&) override {}
    void Unload() override {}
    bool LoadDiscardableData(LDChunk&, BUStream&, unsigned int) override { return true; }
    // The count lets a test see in which frame the loader really reached the resource.
    int UnloadDiscardableData() override
    {
        ++miUnloads;
        return 1;
    }
    int miUnloads = 0;
};

// Each test gets its own resource manager and drives the loader from the test's thread. Queue adds
// entries that ProcessPriority serves, while Read goes straight to the record reader. No test here
// starts the loader's own thread, so the queues change only when a test calls into the loader.
class RZDiscardableDataTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The table is global and outlasts a single test, so it is built only if no earlier test
        // in the process has done it.
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        // The frame counter is shared by the whole process. Resetting it here and in TearDown
        // keeps frames advanced by one test out of the next.
        GRFrameCounterStandIn::Reset();
        mpMgr = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpMgr.get();
    }
    void TearDown() override
    {
        // The global does not own the manager, so it is cleared before the manager is destroyed
        // and never points at a dead object.
        gpResourceMgrPtr = nullptr;
        mpMgr.reset();
        GRFrameCounterStandIn::Reset();
        HostTest::TearDown();
    }
    RZDiscardableDataLoadingThread& Loader() { return mpMgr->GetDiscardableLoader(); }
    // Loads pass a real package and offset at the default low priority. The unloads in these tests
    // pass 0xFFFF and 0xFFFFFFFF at high priority, as they have no record to read.
    void Queue(RZResource* resource, uint8_t kind, unsigned int package, uint32_t offset,
               RZResDiscardablePriority_e priority = RZ_DISCARDABLE_PRIORITY_LOW)
    {
        Entry entry;
        entry.mpResource = resource;
        entry.muiPackage = package;
        entry.muiOffset = offset;
        entry.mucKind = kind;
        // The tests' resources live on the stack, so each queued one must leave the queue, by
        // being purged or processed, before its test returns.
        Loader().AddResToProcess(entry, priority, 0);
    }
    // Reads the record at offset from bytes as the loader does.
    bool Read(RZResource* resource, const romwriter::Bytes& bytes, uint32_t offset)
    {
        // The stream wants a non-const pointer, hence the cast; it is opened for reading only.
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        // This entry never enters a queue, so only the resource and the offset matter to the
        // result.
        Entry entry;
        entry.mpResource = resource;
        entry.muiOffset = offset;
        return Loader().LoadDiscardableData(stream, &entry, nullptr, false);
    }

    std::unique_ptr<RZResourceMgr> mpMgr;
};

TEST_F(RZDiscardableDataTest, LoadsKeepEachPackageInOffsetOrder)
{
    RZHeightMap a1(1), a2(2), b(3);
    Queue(&a1, Entry::kKindLoad, 7, 300);
    Queue(&a2, Entry::kKindLoad, 7, 100);
    Queue(&b, Entry::kKindLoad, 8, 50);
    ASSERT_EQ(Loader().GetQueueCount(RZ_DISCARDABLE_PRIORITY_LOW), 3u);
    // In package 7, a2 at offset 100 moves ahead of a1 at 300, although it was queued later. The
    // entry for package 8 has the lowest offset, 50, and still comes last: offsets are compared
    // within a package, not across packages.
    EXPECT_EQ(Loader().GetQueued(RZ_DISCARDABLE_PRIORITY_LOW, 0).mpResource, &a2);
    EXPECT_EQ(Loader().GetQueued(RZ_DISCARDABLE_PRIORITY_LOW, 1).mpResource, &a1);
    EXPECT_EQ(Loader().GetQueued(RZ_DISCARDABLE_PRIORITY_LOW, 2).mpResource, &b);
    Loader().PurgeResource(&a1);
    Loader().PurgeResource(&a2);
    Loader().PurgeResource(&b);
}

TEST_F(RZDiscardableDataTest, ALoadReplacesAPendingUnloadAndIsQueuedOnce)
{
    RZHeightMap map(1);
    // The unload goes into the high queue and the loads into the low one, so the load has to look
    // beyond its own queue to find the entry it replaces.
    Queue(&map, Entry::kKindUnload, 0xFFFF, 0xFFFFFFFFu, RZ_DISCARDABLE_PRIORITY_HIGH);
    Queue(&map, Entry::kKindLoad, 7, 100);
    Queue(&map, Entry::kKindLoad, 7, 100);
    EXPECT_EQ(Loader().GetQueued(RZ_DISCARDABLE_PRIORITY_HIGH, 0).mpResource, nullptr);
    EXPECT_EQ(Loader().GetQueueCount(RZ_DISCARDABLE_PRIORITY_LOW), 1u);
    // Comparing the masked value for equality shows that kFlagLoadPending is the only one of these
    // three bits set.
    EXPECT_EQ(map.GetFlags() & 0x7000u, RZResource::kFlagLoadPending);
    // The dropped unload gave its reference back: only the load holds one.
    EXPECT_EQ(map.GetRefCount(), 1);
    // Purging drops the queue entry together with the reference it held.
    Loader().PurgeResource(&map);
    EXPECT_EQ(map.GetRefCount(), 0);
}

TEST_F(RZDiscardableDataTest, AnUnloadWaitsForItsDeletionDelayInGraphicsFrames)
{
    DelayedResource resource;
    // Nothing was really loaded; the flags make the resource look as if its data were in memory,
    // so that there is something to unload.
    resource.SetFlags(RZResource::kFlagDataInMemory | RZResource::kFlagLoaded);
    resource.SetReleaseFrame(GRFrameCounterStandIn::Get());
    Queue(&resource, Entry::kKindUnload, 0xFFFF, 0xFFFFFFFFu, RZ_DISCARDABLE_PRIORITY_HIGH);
    // With the release at frame F and a delay of 3, the passes at F, F+1, F+2 and F+3 leave the
    // data alone. The pass after the loop runs at F+4 and unloads it, so more than three frames
    // must have gone by.
    for (int frame = 0; frame < 4; ++frame) {
        // The unload waits in the high queue, yet a call with the lowest priority serves it too.
        Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);
        EXPECT_EQ(resource.miUnloads, 0) << "frame " << frame;
        GRFrameCounterStandIn::Advance(1);
    }
    Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);
    EXPECT_EQ(resource.miUnloads, 1);
    EXPECT_EQ(resource.GetFlags() & (RZResource::kFlagDataInMemory | RZResource::kFlagLoaded), 0u);
    EXPECT_EQ(resource.GetRefCount(), 0);
}

// A file of 16 bytes of padding, then the record.
romwriter::Bytes File(const ChunkWriter& record)
{
    // The padding moves the record to offset 16, because a read at offset 0 is expected to fail
    // even when the file is good.
    romwriter::Bytes bytes(16, 0);
    const romwriter::Bytes chunk = record.Build();
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

TEST_F(RZDiscardableDataTest, HeightMapReadsTheSecondSubChunkWhole)
{
    RZHeightMap map(1);
    // The first sub-chunk holds one word and the second three. A size of 12 therefore means that
    // the second was read in full, where the first would have given 4.
    const romwriter::Bytes file =
        File(ChunkWriter(4501).Sub(ChunkWriter(4502).U32(9)).Sub(ChunkWriter(4503).U32(1).U32(2).U32(3)));
    ASSERT_TRUE(Read(&map, file, 16));
    EXPECT_EQ(map.GetDataSize(), 12u);
    EXPECT_NE(map.GetFlags() & RZResource::kFlagLoaded, 0u);
    // Game code reads the block through the map's record.
    EXPECT_EQ(map.GetRecord().mpData, map.GetData());
    EXPECT_EQ(map.GetRecord().muiDataSize, 12u);
    // The record has its own copy of the pointer and size, so the unload must clear both there or
    // game code would keep a pointer to freed data.
    map.UnloadDiscardableData();
    EXPECT_EQ(map.GetRecord().mpData, nullptr);
    EXPECT_EQ(map.GetRecord().muiDataSize, 0u);
}

TEST_F(RZDiscardableDataTest, HeightMapRecordCarriesTheHeader)
{
    ChunkWriter classData(4500);
    // Of the six floats, the second comes back as the base height and the fourth and sixth as the
    // two extents.
    for (float f : {1.0f, 2.0f, 3.0f, 40.0f, 255.0f, 60.0f})
        classData.F32(f);
    for (uint32_t word : {8u, 6u, 1u, 0u, 8u, 6u, 0u})
        classData.U32(word);
    const romwriter::Bytes bytes = classData.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    RZHeightMap map(1);
    map.Load(chunk, stream);
    const RZHeightMapData& record = map.GetRecord();
    EXPECT_EQ(record.mfBaseHeight, 2.0f);
    EXPECT_EQ(record.mfExtentX, 40.0f);
    EXPECT_EQ(record.mfExtentZ, 60.0f);
    EXPECT_EQ(record.muiColumns, 8u);
    EXPECT_EQ(record.muiRows, 6u);
    EXPECT_EQ(record.muiSingle, 1u);
    EXPECT_EQ(record.muiTileHeight, 6u);
    // The class data brings the header alone; the pointer stays null until the discardable record
    // is read.
    EXPECT_EQ(record.mpData, nullptr);
}

TEST_F(RZDiscardableDataTest, MissingOrBrokenRecordsMarkTheDataMissing)
{
    struct Case {
        const char* name;
        romwriter::Bytes file;
        uint32_t offset;
    };
    // This record is complete, so the cases that use it fail because of their offset and nothing
    // else.
    const ChunkWriter good = ChunkWriter(4501).Sub(ChunkWriter(4502)).Sub(ChunkWriter(4503).U32(1));
    romwriter::Bytes truncated = File(good);
    // This takes two bytes off the last four-byte word, so the headers still announce more payload
    // than the file holds.
    truncated.erase(truncated.end() - 2, truncated.end());
    const Case cases[] = {
        {"offset 0", File(good), 0},
        {"offset past the end", File(good), 4096},
        {"header cut at the end", File(good), static_cast<uint32_t>(File(good).size() - 4)},
        {"payload cut short", truncated, 16},
        {"no second sub-chunk", File(ChunkWriter(4501).Sub(ChunkWriter(4502))), 16},
    };
    for (const Case& test : cases) {
        // A new map for each case keeps flags set by one failure from satisfying the checks of the
        // next.
        RZHeightMap map(1);
        EXPECT_FALSE(Read(&map, test.file, test.offset)) << test.name;
        EXPECT_NE(map.GetFlags() & RZResource::kFlagDataMissing, 0u) << test.name;
        EXPECT_EQ(map.GetFlags() & RZResource::kFlagLoaded, 0u) << test.name;
        EXPECT_EQ(map.GetData(), nullptr) << test.name;
    }
}

// The class data: the blob's size.
void LoadSize(RZBinaryData& blob, uint32_t size)
{
    const romwriter::Bytes classData = ChunkWriter(1801).U32(size).Build();
    BUMemStream stream(const_cast<uint8_t*>(classData.data()), static_cast<unsigned int>(classData.size()),
                       BUStream::kAccRead);
    LDChunk chunk;
    // A failed ASSERT leaves only this helper and the calling test goes on, which is why the first
    // caller checks GetSize before relying on it.
    ASSERT_TRUE(chunk.Read(stream));
    blob.Load(chunk, stream);
}

TEST_F(RZDiscardableDataTest, BinaryDataTakesARoundedBlockAndRefusesAShortRecord)
{
    RZBinaryData blob(1);
    // 33 is an odd size, so the rounding of the block shows: the size reported must stay 33, and
    // byte 32 is the last one of the payload.
    LoadSize(blob, 33);
    ASSERT_EQ(blob.GetSize(), 33u);

    romwriter::Bytes payload(33, 0xAB);
    ASSERT_TRUE(Read(&blob, File(ChunkWriter(1802).Sub(ChunkWriter(1803).Raw(payload))), 16));
    ASSERT_NE(blob.GetData(), nullptr);
    EXPECT_EQ(static_cast<const uint8_t*>(blob.GetData())[32], 0xAB);

    // The first sub-chunk holds fewer bytes than the size announced.
    RZBinaryData shortBlob(2);
    LoadSize(shortBlob, 33);
    // Eight bytes against the 33 announced: the read must be refused and leave no block behind,
    // rather than hand out one that is only partly filled.
    romwriter::Bytes few(8, 1);
    EXPECT_FALSE(Read(&shortBlob, File(ChunkWriter(1802).Sub(ChunkWriter(1803).Raw(few))), 16));
    EXPECT_EQ(shortBlob.GetData(), nullptr);
}

} // namespace

} // namespace RZDiscardableDataTest_cpp
