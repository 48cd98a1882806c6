// Discardable data of real packages: the must-load pass before message 8,
// requests made while the resource's package still loads, failed records
// reported with message 126 by the loader, and the loader holding back a
// least-urgent request while a package loads.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Resources/RZHeightMap.h"
#include "Engine/Resources/RZLoadingManager.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/ThreadWait.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace RZDiscardablePackageTest_cpp {

namespace {

using romwriter::ChunkWriter;
using romwriter::DiscardablePackage;
using romwriter::HeightMapRecord;
using romwriter::ResourceLibrary;
using Entry = RZResourceDiscardableWithOffset;

constexpr uint32_t kMap = 0x4D415031;
constexpr uint32_t kOther = 0x4D415032;
constexpr unsigned int kMsgPackageLoaded = 8;
constexpr unsigned int kMsgDataMissing = 126;
constexpr uint32_t kHoldChunk = 70;

RZHeightMap* FindMap(uint32_t nameCRC)
{
    RZResource* resource = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_HEIGHT_MAP, nameCRC, false);
    if (resource != nullptr)
        resource->Release();
    return static_cast<RZHeightMap*>(resource);
}

// The engine messages that reach the requester, from the main thread and
// the loading threads; at message 8 it notes whether the height map kMap
// already had its data.
class MessageLog : public GOLogicStandIn::Hooks {
public:
    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mIds.push_back(id);
        mPayloads.push_back(reinterpret_cast<uintptr_t>(payload));
        if (id == kMsgPackageLoaded) {
            const RZHeightMap* map = FindMap(kMap);
            mbMapInMemoryAtMessage8 = map != nullptr && map->GetData() != nullptr;
        }
        return 1;
    }
    int Count(unsigned id) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int count = 0;
        for (const unsigned seen : mIds)
            count += seen == id ? 1 : 0;
        return count;
    }
    std::vector<unsigned> mIds;
    std::vector<uintptr_t> mPayloads;
    bool mbMapInMemoryAtMessage8 = false;

private:
    mutable std::mutex mMutex;
};

// A chunk read on the loading thread, after the libraries: it tells the
// test the package's resources exist, then holds the load until released.
class HoldLoader : public LDLoader {
public:
    HoldLoader() { Register(static_cast<CMChunkTypes_e>(kHoldChunk)); }
    int LoadChunk(LDChunk&, BUStream&, PKPackage*) override
    {
        if (mpOnLoadingThread != nullptr)
            mpOnLoadingThread();
        mReached.Open();
        mRelease.Wait();
        return 0;
    }
    void (*mpOnLoadingThread)() = nullptr;
    Gate mReached;
    Gate mRelease;
};

ResourceLibrary HeightMaps(std::vector<romwriter::ResourceRecord> records, std::vector<uint32_t> used = {})
{
    ResourceLibrary library;
    library.chunkType = romwriter::kChunkHeightMapLibrary;
    library.records = std::move(records);
    library.used = std::move(used);
    return library;
}

romwriter::Bytes Heights(uint8_t first, size_t count)
{
    romwriter::Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

romwriter::PackageInfoRecord Info(uint32_t index, const char* name)
{
    romwriter::PackageInfoRecord record;
    record.index = index;
    record.baseName = name;
    return record;
}

class RZDiscardablePackageTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        GRFrameCounterStandIn::Reset();
        static const bool pool = (GLLogicInstance::StaticInit(), true);
        (void)pool;
        mRequester.GetHandle();
        mRequester.AddLogicInstance(new GLLogicInstance);
        GOLogicStandIn::SetHooks(&mLog);
        gpResourceMgrPtr->SetMessageTarget(mRequester.handle);
    }
    void TearDown() override
    {
        PKPackageTest::TearDown();
        GOLogicStandIn::SetHooks(nullptr);
        GRFrameCounterStandIn::Reset();
    }

    RZDiscardableDataLoadingThread& Loader() { return gpResourceMgrPtr->GetDiscardableLoader(); }
    void Card(const std::vector<std::pair<const char*, romwriter::Bytes>>& packages)
    {
        std::vector<romwriter::PackageInfoRecord> infos;
        uint32_t index = 2;
        for (const auto& [name, bytes] : packages) {
            infos.push_back(Info(index++, name));
            Write(std::string(name) + ".pak", bytes);
        }
        Write("Main.pak", romwriter::MinimalPackage(infos));
        Mount();
        Load(1);
    }
    void Load(unsigned int index)
    {
        Mgr().LoadPackage(index, mRequester.handle, 0, LOADING_PRIORITY_NORMAL);
        RunLoadsAndPostInit();
    }
    // The loads, then one more update: a package whose load ended during
    // the last one is post-initialised, and tells its requester, at the next.
    void RunLoadsAndPostInit()
    {
        RunLoads();
        Mgr().Update(0.0f, false);
    }
    // Unloads the package and runs the unloads of its data that this
    // queues, so that no data outlives the test.
    void Unload(unsigned int index)
    {
        Mgr().UnloadPackage(index);
        Mgr().Update(0.0f, false);
        GRFrameCounterStandIn::Advance(4);
        Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);
        EXPECT_EQ(QueuedTotal(), 0u);
    }
    unsigned int QueuedTotal()
    {
        unsigned int total = 0;
        for (unsigned int level = 0; level < RZ_DISCARDABLE_PRIORITY_COUNT; ++level)
            total += Loader().GetQueueCount(static_cast<RZResDiscardablePriority_e>(level));
        return total;
    }

    GOGameObj mRequester{0, GAMEOBJ_BASE};
    MessageLog mLog;
};

TEST_F(RZDiscardablePackageTest, AUsedHeightMapIsInMemoryBeforeMessage8AndAnUnusedOneIsNot)
{
    DiscardablePackage level;
    level.chunks = {romwriter::LanguageMapChunk({1})};
    level.libraries = {HeightMaps({HeightMapRecord(kMap, 1), HeightMapRecord(kOther, 0)}, {kMap})};
    level.dataRecords = {romwriter::DiscardableDataChunk(Heights(0x40, 8)),
                         romwriter::DiscardableDataChunk(Heights(0x10, 20))};
    Card({{"Level", romwriter::BuildDiscardablePackage(level)}});
    Load(2);

    EXPECT_EQ(mLog.Count(kMsgPackageLoaded), 2);
    EXPECT_TRUE(mLog.mbMapInMemoryAtMessage8);
    EXPECT_EQ(mLog.Count(kMsgDataMissing), 0);
    const RZHeightMap* map = FindMap(kMap);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->GetDataSize(), 20u);
    EXPECT_EQ(static_cast<const uint8_t*>(map->GetData())[19], 0x10 + 19);
    EXPECT_EQ(map->GetFlags() & (RZResource::kFlagLoaded | RZResource::kFlagDataInMemory),
              RZResource::kFlagLoaded | RZResource::kFlagDataInMemory);
    const RZHeightMap* other = FindMap(kOther);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetData(), nullptr);
    EXPECT_EQ(QueuedTotal(), 0u);
    Unload(2);
    EXPECT_EQ(FindMap(kMap), nullptr);
}

// A used height map whose record cannot be read is reported by the
// package's own must-load pass, before message 8.
TEST_F(RZDiscardablePackageTest, AUsedHeightMapWithABrokenRecordIsReportedBeforeMessage8)
{
    DiscardablePackage level;
    level.chunks = {romwriter::LanguageMapChunk({1})};
    romwriter::ResourceRecord record = HeightMapRecord(kMap, -1);
    record.header.discardableOffset = 0x00FFFFF0u;
    level.libraries = {HeightMaps({record}, {kMap})};
    Card({{"Level", romwriter::BuildDiscardablePackage(level)}});
    Load(2);

    const RZHeightMap* map = FindMap(kMap);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(mLog.Count(kMsgDataMissing), 1);
    EXPECT_EQ(mLog.mIds.back(), kMsgPackageLoaded);
    EXPECT_NE(map->GetFlags() & RZResource::kFlagDataMissing, 0u);
    EXPECT_EQ(map->GetFlags() & RZResource::kFlagLoaded, 0u);
}

// Requests served by the loader (not the must-load pass) for records that
// cannot be read: message 126 with the resource's handle, flag 0x4, no data,
// and the request is not tried again.
TEST_F(RZDiscardablePackageTest, TheLoaderReportsARecordItCannotRead)
{
    struct Case {
        const char* name;
        bool pastTheEnd;
    };
    // A data sub-chunk claiming more bytes than the file holds.
    ChunkWriter cut(0);
    cut.Sub(ChunkWriter(0)).Sub(ChunkWriter(0).Raw(Heights(1, 4)).ClaimSize(400));
    const Case cases[] = {
        {"offset past the end of the file", true},
        {"record cut short by the end of the file", false},
    };
    DiscardablePackage level;
    level.chunks = {romwriter::LanguageMapChunk({1})};
    romwriter::ResourceRecord past = HeightMapRecord(kMap, -1);
    past.header.discardableOffset = 0x00FFFFF0u;
    level.libraries = {HeightMaps({past, HeightMapRecord(kOther, 0)})};
    level.dataRecords = {cut};
    Card({{"Level", romwriter::BuildDiscardablePackage(level)}});
    Load(2);
    ASSERT_EQ(mLog.Count(kMsgDataMissing), 0);

    for (const Case& test : cases) {
        RZHeightMap* map = FindMap(test.pastTheEnd ? kMap : kOther);
        ASSERT_NE(map, nullptr) << test.name;
        mLog.mIds.clear();
        mLog.mPayloads.clear();
        ASSERT_TRUE(gpResourceMgrPtr->AcquireDiscardableData(map, RZ_DISCARDABLE_PRIORITY_HIGH, true));
        ASSERT_EQ(QueuedTotal(), 1u) << test.name;
        Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);

        ASSERT_EQ(mLog.Count(kMsgDataMissing), 1) << test.name;
        EXPECT_EQ(mLog.mPayloads.back(), static_cast<uintptr_t>(map->GetHandle())) << test.name;
        EXPECT_NE(map->GetFlags() & RZResource::kFlagDataMissing, 0u) << test.name;
        EXPECT_NE(map->GetFlags() & RZResource::kFlagDataInMemory, 0u) << test.name;
        EXPECT_EQ(map->GetFlags() & RZResource::kFlagLoaded, 0u) << test.name;
        EXPECT_EQ(map->GetData(), nullptr) << test.name;
        EXPECT_FALSE(map->MustLoad()) << test.name;
        EXPECT_EQ(QueuedTotal(), 0u) << test.name;
        // Dropping the request clears 0x80 once the unload has run.
        gpResourceMgrPtr->ReleaseDiscardableData(map, true);
        GRFrameCounterStandIn::Advance(1);
        Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);
        EXPECT_EQ(QueuedTotal(), 0u) << test.name;
        EXPECT_EQ(map->GetFlags() & RZResource::kFlagDataInMemory, 0u) << test.name;
    }
}

// The loader's way to a package: a stream user is given only for a package
// that exists and is not marked for unloading, and a package is not deleted
// while one is held.
TEST_F(RZDiscardablePackageTest, AStreamUserIsGivenOnlyForAPackageNotBeingUnloaded)
{
    Card({{"Level", romwriter::MinimalPackage()}});
    Load(2);
    EXPECT_EQ(Mgr().AcquireStreamUser(3), nullptr);
    EXPECT_EQ(Mgr().AcquireStreamUser(PKPackageMgrBC::kPackageCount), nullptr);
    PKPackage* package = Mgr().AcquireStreamUser(2);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->miStreamUsers.load(), 1);

    Mgr().UnloadPackage(2);
    EXPECT_EQ(Mgr().AcquireStreamUser(2), nullptr);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), package);
    package->miStreamUsers.fetch_sub(1);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), nullptr);
}

// Set by the hold chunk on the loading thread: a request for the package's
// own height map before its chunks are all read.
void RequestOnLoadingThread()
{
    if (RZHeightMap* map = FindMap(kOther); map != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(map, RZ_DISCARDABLE_PRIORITY_HIGHEST, true);
}

// Requests for a package that is still loading: from its loading thread the
// request is left to the must-load pass; from another thread it is queued,
// put back while the package loads (raising the package's loading priority
// to its own), and served once the package is done.
TEST_F(RZDiscardablePackageTest, ARequestWhileItsPackageLoadsIsDeferredAndServedAfter)
{
    DiscardablePackage level;
    level.chunks = {romwriter::LanguageMapChunk({1})};
    level.libraries = {HeightMaps({HeightMapRecord(kMap, 0), HeightMapRecord(kOther, 1)})};
    level.after = {ChunkWriter(kHoldChunk).U32(0)};
    level.dataRecords = {romwriter::DiscardableDataChunk(Heights(0x20, 12)),
                         romwriter::DiscardableDataChunk(Heights(0x30, 16))};
    Card({{"Level", romwriter::BuildDiscardablePackage(level)}});

    HoldLoader hold;
    hold.mpOnLoadingThread = &RequestOnLoadingThread;
    PKPackage* package = Mgr().LoadPackage(2, mRequester.handle, 0, LOADING_PRIORITY_NORMAL);
    ASSERT_NE(package, nullptr);
    Mgr().ProcessLoadQueue(false);
    hold.mReached.Wait();
    // The loading thread's own request queued nothing.
    EXPECT_EQ(QueuedTotal(), 0u);

    RZHeightMap* map = FindMap(kMap);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(gpResourceMgrPtr->AcquireDiscardableData(map, RZ_DISCARDABLE_PRIORITY_HIGHEST, true));
    Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_HIGHEST);
    EXPECT_EQ(Loader().GetQueueCount(RZ_DISCARDABLE_PRIORITY_HIGHEST), 1u);
    EXPECT_EQ(map->GetData(), nullptr);
    EXPECT_EQ(package->meLoadingPriority, LOADING_PRIORITY_URGENT);

    hold.mRelease.Open();
    RunLoadsAndPostInit();
    EXPECT_EQ(mLog.Count(kMsgPackageLoaded), 2);
    Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_LOWEST);
    EXPECT_EQ(QueuedTotal(), 0u);
    ASSERT_EQ(map->GetDataSize(), 12u);
    EXPECT_EQ(static_cast<const uint8_t*>(map->GetData())[0], 0x20);
    const RZHeightMap* other = FindMap(kOther);
    ASSERT_EQ(other->GetDataSize(), 16u);
    EXPECT_EQ(static_cast<const uint8_t*>(other->GetData())[15], 0x30 + 15);
    EXPECT_EQ(mLog.Count(kMsgDataMissing), 0);
    gpResourceMgrPtr->ReleaseDiscardableData(map, true);
    gpResourceMgrPtr->ReleaseDiscardableData(FindMap(kOther), true);
    Unload(2);
    EXPECT_EQ(FindMap(kMap), nullptr);
}

// Counts its turns at the least and the most urgent levels.
class TurnCounter : public RZLoadingManager {
public:
    unsigned int ProcessPriority(RZResDiscardablePriority_e priority, bool) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (priority == RZ_DISCARDABLE_PRIORITY_LOWEST)
            ++miLowest;
        if (priority == RZ_DISCARDABLE_PRIORITY_HIGHEST)
            ++miHighest;
        mCondition.notify_all();
        return 0;
    }
    int Lowest()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return miLowest;
    }
    // Waits, waking the loader as the engine's frames do (it clears its
    // event before it waits), until the level has had count turns.
    void WaitForTurns(RZResDiscardablePriority_e priority, int count, RZDiscardableDataLoadingThread& loader)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        const int& turns = priority == RZ_DISCARDABLE_PRIORITY_LOWEST ? miLowest : miHighest;
        while (turns < count) {
            loader.Signal();
            mCondition.wait_for(lock, std::chrono::milliseconds(1), [&] { return turns >= count; });
        }
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    int miLowest = 0;
    int miHighest = 0;
};

// The loader thread, woken with a least-urgent request queued while a
// package loads at normal priority, keeps serving the most urgent level and
// leaves the least urgent one alone until the package is done.
TEST_F(RZDiscardablePackageTest, ALeastUrgentRequestWaitsForALoadingPackage)
{
    DiscardablePackage ready;
    ready.chunks = {romwriter::LanguageMapChunk({1})};
    ready.libraries = {HeightMaps({HeightMapRecord(kMap, 0)})};
    ready.dataRecords = {romwriter::DiscardableDataChunk(Heights(0x50, 8))};
    const romwriter::Bytes held =
        romwriter::PackageWriter().Add(romwriter::LanguageMapChunk({1})).Add(ChunkWriter(kHoldChunk).U32(0)).Build();
    Card({{"Ready", romwriter::BuildDiscardablePackage(ready)}, {"Held", held}});
    Load(2);
    RZHeightMap* map = FindMap(kMap);
    ASSERT_NE(map, nullptr);

    TurnCounter turns;
    turns.RegisterLoadingManager();
    HoldLoader hold;
    ASSERT_NE(Mgr().LoadPackage(3, mRequester.handle, 0, LOADING_PRIORITY_NORMAL), nullptr);
    Mgr().ProcessLoadQueue(false);
    hold.mReached.Wait();
    ASSERT_TRUE(gpResourceMgrPtr->AcquireDiscardableData(map, RZ_DISCARDABLE_PRIORITY_LOWEST, true));
    Loader().Start();
    // Three turns at the most urgent level: the loader is polling the load.
    turns.WaitForTurns(RZ_DISCARDABLE_PRIORITY_HIGHEST, 3, Loader());
    EXPECT_EQ(turns.Lowest(), 0);
    EXPECT_EQ(map->GetData(), nullptr);

    hold.mRelease.Open();
    RunLoadsAndPostInit();
    // The third turn at the least urgent level comes after its queued
    // entries have been served once.
    turns.WaitForTurns(RZ_DISCARDABLE_PRIORITY_LOWEST, 3, Loader());
    ASSERT_EQ(map->GetDataSize(), 8u);
    EXPECT_EQ(static_cast<const uint8_t*>(map->GetData())[0], 0x50);

    // Two more turns after the unloads are queued: a whole pass over the
    // more urgent levels has run since.
    gpResourceMgrPtr->ReleaseDiscardableData(map, true);
    Mgr().UnloadPackage(2);
    Mgr().Update(0.0f, false);
    GRFrameCounterStandIn::Advance(4);
    turns.WaitForTurns(RZ_DISCARDABLE_PRIORITY_LOWEST, turns.Lowest() + 2, Loader());
    Loader().Stop();
    turns.UnregisterLoadingManager();
    EXPECT_EQ(QueuedTotal(), 0u);
    // A sweep that met a loader turn using the package's stream keeps it
    // for the next update.
    Mgr().Update(0.0f, false);
    EXPECT_EQ(FindMap(kMap), nullptr);
}

} // namespace

namespace {

// A package whose copy of a shared height map carries another data key reads
// the data from the package that listed it first: while that request is
// pending, the package's discardable data is not all loaded.
romwriter::Bytes MapPackage(uint32_t dataKey, uint8_t firstHeight)
{
    DiscardablePackage package;
    package.chunks = {romwriter::LanguageMapChunk({1})};
    romwriter::ResourceRecord record = HeightMapRecord(kMap, 0);
    record.header.discardableKey = dataKey;
    package.libraries = {HeightMaps({record})};
    package.dataRecords = {romwriter::DiscardableDataChunk(Heights(firstHeight, 8))};
    return romwriter::BuildDiscardablePackage(package);
}

TEST_F(RZDiscardablePackageTest, APackageWaitsForItsDataReadFromAnotherPackage)
{
    Card({{"Level", MapPackage(1, 0x60)}, {"User", MapPackage(2, 0x70)}});
    Load(2);
    Load(3);
    RZHeightMap* map = FindMap(kMap);
    ASSERT_NE(map, nullptr);
    const PKPackage* package = Mgr().GetPackage(3);
    ASSERT_NE(package, nullptr);
    EXPECT_TRUE(package->IsAllDiscardableDataLoaded(nullptr));

    ASSERT_TRUE(gpResourceMgrPtr->AcquireDiscardableData(map, RZ_DISCARDABLE_PRIORITY_HIGHEST, true));
    EXPECT_FALSE(package->IsAllDiscardableDataLoaded(nullptr));
    Loader().ProcessPriority(RZ_DISCARDABLE_PRIORITY_HIGHEST);
    ASSERT_EQ(map->GetDataSize(), 8u);
    EXPECT_EQ(static_cast<const uint8_t*>(map->GetData())[0], 0x60);
    EXPECT_TRUE(package->IsAllDiscardableDataLoaded(nullptr));

    gpResourceMgrPtr->ReleaseDiscardableData(map, true);
    Mgr().UnloadPackage(3);
    Unload(2);
}

} // namespace

} // namespace RZDiscardablePackageTest_cpp
