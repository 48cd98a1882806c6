/*
 * Checks the package table and the life of a package in the manager, from request to deletion.
 * Information records are built as chunk bytes and reach the table through the loader registry.
 * LoadPackage queues a package behind its dependencies, ProcessLoadQueue gives one package at a
 * time a loading thread, and Update finishes loads and deletes what has been released. Requests
 * change counts and state bits at once, while deletion waits for an Update, so several tests look
 * at both moments. The tests put a record into the table before they load its package, and the
 * card is written before it is mounted.
 */
#include "Engine/Package/PKPackageMgrBC.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackageMgr.h"
#include "PKPackageTestFixture.h"
#include "support/writer/PackageWriter.h"

namespace PKPackageMgrBCTest_cpp {

using romwriter::PackageInfoRecord;

namespace {

// A claimedCount of -1 leaves the count to the writer; another value is written in place of the
// true number of dependencies. It is 64 bits wide so that 0xFFFFFFFF can be claimed and still
// differ from -1.
PackageInfoRecord Info(unsigned int index, std::string baseName, std::vector<uint16_t> dependencies = {},
                       uint32_t loadFlags = 0, uint32_t cachePriority = 100, int64_t claimedCount = -1)
{
    PackageInfoRecord record;
    record.index = index;
    record.baseName = std::move(baseName);
    record.dependencies = std::move(dependencies);
    record.loadFlags = loadFlags;
    record.cachePriority = cachePriority;
    record.claimedDependencyCount = claimedCount;
    return record;
}

// Packages A, B, C and L are minimal packages on the game card.
class PKPackageMgrBCTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        WriteCard();
        Mount();
    }

    // The card's packages, written before it is mounted.
    virtual void WriteCard()
    {
        for (const char* name : {"A", "B", "C", "L"})
            Write(std::string(name) + ".pak", romwriter::MinimalPackage());
        Write("Level01.pak", romwriter::MinimalPackage({Info(9, "Sub")}));
    }

    // Reads a package-information chunk built from the records into the table.
    void ReadInfo(const std::vector<PackageInfoRecord>& records)
    {
        ReadInfoBytes(romwriter::PackagesInfoChunk(records).Build());
    }
    // Reports whether the stream held out, not whether records were accepted: a refused record
    // still gives true.
    bool ReadInfoBytes(romwriter::Bytes bytes)
    {
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        if (!chunk.Read(stream)) {
            return false;
        }
        LDLoader* loader = LDLoader::GetLoader(CM_CHUNK_PACKAGES_INFO);
        EXPECT_EQ(loader, &Mgr());
        loader->LoadChunk(chunk, stream, nullptr);
        return !stream.Fail();
    }

    void LoadAll() { RunLoads(); }
};

} // namespace

TEST_F(PKPackageMgrBCTest, MainPackageIsDescribedByTheManager)
{
    const PKPackageInfo* info = Mgr().GetPackageInfo(1);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->szFileName, "L:/Main.pak");
    EXPECT_EQ(info->uiDependencyCount, 0u);
    EXPECT_EQ(info->uiCachePriority, 100u);
    EXPECT_EQ(Mgr().GetPackageInfo(2), nullptr);
    EXPECT_EQ(Mgr().GetPackageInfo(4096), nullptr);
}

TEST_F(PKPackageMgrBCTest, PackageInformationIsReadFromChunk56)
{
    ReadInfo({Info(7, "Level01", {2, 3}, 0x41, 55), Info(2, "Common")});
    const PKPackageInfo* info = Mgr().GetPackageInfo(7);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->szFileName, "L:/Level01.pak");
    EXPECT_EQ(info->uiDependencyCount, 2u);
    EXPECT_EQ(info->auiDependencies[0], 2u);
    EXPECT_EQ(info->auiDependencies[1], 3u);
    EXPECT_EQ(info->auiDependencies[2], 0u);
    EXPECT_EQ(info->uiLoadFlags, 0x41u);
    EXPECT_EQ(info->uiCachePriority, 55u);
    ASSERT_NE(Mgr().GetPackageInfo(2), nullptr);
    EXPECT_STREQ(Mgr().GetPackageInfo(2)->szFileName, "L:/Common.pak");
    EXPECT_TRUE(Mgr().IsChildOf(7, 2));
    EXPECT_FALSE(Mgr().IsChildOf(2, 7));
}

// A package other than the main one names the packages it describes from
// its own name without its last 8 characters: "L:/Level01.pak" gives the
// prefix "L:/Lev".
TEST_F(PKPackageMgrBCTest, NamesFromAnotherHolderTakeThePrefixOfItsName)
{
    ReadInfo({Info(7, "Level01")});
    ASSERT_NE(Mgr().LoadPackage(7, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL), nullptr);
    LoadAll();
    ASSERT_NE(Mgr().GetPackageInfo(9), nullptr);
    EXPECT_STREQ(Mgr().GetPackageInfo(9)->szFileName, "L:/LevSub.pak");
}

// Records from the file that do not fit the tables are passed over; the
// good ones around them are kept.
TEST_F(PKPackageMgrBCTest, HostileInformationRecordsArePassedOver)
{
    struct Case {
        const char* name;
        PackageInfoRecord record;
    };
    // The name of 124 characters needs 3 more for L:/ and 4 for .pak, 131 in all, more than the
    // 128-byte entry; 120 is the longest that fits with its terminator. Index 4096 is one past the
    // end of the table, and the counts 9 and 0xFFFFFFFF are claimed without any dependency behind
    // them.
    const std::vector<Case> cases = {
        {"index past the table", Info(4096, "A")},
        {"main package index", Info(1, "B")},
        {"too many dependencies", Info(10, "C", {}, 0, 100, 9)},
        {"huge dependency count", Info(11, "D", {}, 0, 100, 0xFFFFFFFF)},
        {"dependency past the table", Info(12, "E", {4096})},
        {"depends on itself", Info(13, "F", {13})},
        {"name too long for the table", Info(14, std::string(124, 'n'))},
    };
    for (const Case& c : cases) {
        ReadInfo({c.record, Info(20, "Good")});
        // Index 4096 has no entry to look at. Index 1 does have one, the manager's own, so it is
        // left out of the null check and its name is compared after the loop instead.
        if (c.record.index < 4096) {
            EXPECT_EQ(c.record.index == 1 ? nullptr : Mgr().GetPackageInfo(c.record.index), nullptr) << c.name;
        }
        EXPECT_NE(Mgr().GetPackageInfo(20), nullptr) << c.name;
    }
    EXPECT_STREQ(Mgr().GetPackageInfo(1)->szFileName, "L:/Main.pak");
}

TEST_F(PKPackageMgrBCTest, BaseNameWithoutTerminatorIsNotReadPast)
{
    const PackageInfoRecord record = Info(5, "");
    romwriter::Bytes body = romwriter::PackageInfoRecordBytes(record);
    // The name field is the 128 bytes from offset 4 to 131; filling it to the end leaves no
    // terminator inside it.
    std::fill(body.begin() + 4, body.begin() + 132, 'x');
    EXPECT_TRUE(ReadInfoBytes(romwriter::ChunkWriter(56).Sub(romwriter::ChunkWriter(56).Raw(body)).Build()));
    // The name is cut to 127 characters; "L:/" + 127 + ".pak" does not fit 128 bytes: refused.
    EXPECT_EQ(Mgr().GetPackageInfo(5), nullptr);
}

TEST_F(PKPackageMgrBCTest, ShortRecordsAndTruncatedChunksAreNotRead)
{
    // A record sub-chunk of 100 bytes, followed by a good one.
    romwriter::Bytes shortBody = romwriter::PackageInfoRecordBytes(Info(6, "S"));
    shortBody.resize(100);
    romwriter::ChunkWriter chunk(56);
    chunk.Sub(romwriter::ChunkWriter(56).Raw(shortBody));
    chunk.Sub(romwriter::ChunkWriter(56).Raw(romwriter::PackageInfoRecordBytes(Info(8, "T"))));
    EXPECT_TRUE(ReadInfoBytes(chunk.Build()));
    EXPECT_EQ(Mgr().GetPackageInfo(6), nullptr);
    EXPECT_NE(Mgr().GetPackageInfo(8), nullptr);
    // The chunk cut inside its second record: refused as a broken list; the
    // file itself reads fine, so the stream does not fail.
    romwriter::Bytes cut = romwriter::PackagesInfoChunk({Info(30, "U"), Info(31, "V")}).Build();
    // Taking 20 bytes from the finished chunk leaves its size field untouched. The root around it
    // is sized for the shortened bytes, so the inner chunk claims 20 bytes more than the root
    // holds, and ReadSub refuses it.
    cut.resize(cut.size() - 20);
    romwriter::Bytes root = romwriter::ChunkWriter(0).Raw(cut).Build();
    BUMemStream stream(root.data(), static_cast<unsigned int>(root.size()), BUStream::kAccRead);
    LDChunk top, sub;
    ASSERT_TRUE(top.Read(stream));
    ASSERT_FALSE(top.ReadSub(sub, stream));
    EXPECT_FALSE(top.IsListEnded());
    EXPECT_FALSE(stream.Fail());
}

TEST_F(PKPackageMgrBCTest, DependencyCyclesAreDropped)
{
    // 2, 3 and 4 need each other in a ring. 6 needs 7 and neither touches the ring, so dropping
    // has to stop short of them.
    ReadInfo(
        {Info(2, "A", {3}), Info(3, "B", {4}), Info(4, "C", {2}), Info(5, "D", {2}), Info(6, "E", {7}), Info(7, "F")});
    EXPECT_EQ(Mgr().GetPackageInfo(2), nullptr);
    EXPECT_EQ(Mgr().GetPackageInfo(3), nullptr);
    EXPECT_EQ(Mgr().GetPackageInfo(4), nullptr);
    EXPECT_EQ(Mgr().GetPackageInfo(5), nullptr); // leads into the cycle
    EXPECT_NE(Mgr().GetPackageInfo(6), nullptr);
    EXPECT_NE(Mgr().GetPackageInfo(7), nullptr);
}

// Two packages whose information records each need the next, thousands
// deep: "Chain" ends in a record without dependencies, "Ring" closes the
// cycle back to its first record.
class PKPackageDeepInfoTest : public PKPackageMgrBCTest {
protected:
    static constexpr unsigned int kChainHolder = 7;
    static constexpr unsigned int kRingHolder = 8;
    // With kLength records the indices run from 10 to 4009. That stays below the table's 4096 and
    // clear of the holders' own indices 7 and 8.
    static constexpr unsigned int kFirst = 10;
    static constexpr unsigned int kLength = 4000;

    void WriteCard() override
    {
        PKPackageMgrBCTest::WriteCard();
        Write("Chain.pak", romwriter::MinimalPackage(Records(false)));
        Write("Ring.pak", romwriter::MinimalPackage(Records(true)));
    }

    static std::vector<PackageInfoRecord> Records(bool closed)
    {
        std::vector<PackageInfoRecord> records;
        for (unsigned int i = 0; i < kLength; ++i) {
            const unsigned int index = kFirst + i;
            std::vector<uint16_t> next;
            // Each record needs the next one up. The last, 4009, needs nothing in the open list
            // and goes back to 10 in the closed one: 10, 11 and so on to 4009, then 10.
            if (i + 1 < kLength || closed)
                next.push_back(static_cast<uint16_t>(i + 1 < kLength ? index + 1 : kFirst));
            records.push_back(Info(index, "R" + std::to_string(index), next));
        }
        return records;
    }

    unsigned int KeptRecords()
    {
        unsigned int kept = 0;
        for (unsigned int index = kFirst; index < kFirst + kLength; ++index)
            kept += Mgr().GetPackageInfo(index) != nullptr ? 1u : 0u;
        return kept;
    }
};

// The records are read, and their cycles dropped, on the holder's loading
// thread, whose stack is small: a walk that recursed per record would
// overflow it.
TEST_F(PKPackageDeepInfoTest, DeepChainIsKeptAndLongCycleDroppedOnTheLoadingThread)
{
    struct Case {
        const char* holder;
        unsigned int index;
        unsigned int kept;
    };
    // Both packages use the same indices, so the order matters: Ring is read over the 4000 records
    // Chain left, and a result of 0 shows that those are gone as well.
    const Case cases[] = {{"Chain", kChainHolder, kLength}, {"Ring", kRingHolder, 0}};
    ReadInfo({Info(kChainHolder, "Chain"), Info(kRingHolder, "Ring")});
    for (const Case& c : cases) {
        PKPackage* holder = Mgr().LoadPackage(c.index, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
        ASSERT_NE(holder, nullptr) << c.holder;
        LoadAll();
        EXPECT_EQ(holder->GetState() & (PKPackageBC::kStateFailed | PKPackageBC::kStateChunksRead),
                  PKPackageBC::kStateChunksRead)
            << c.holder;
        EXPECT_EQ(KeptRecords(), c.kept) << c.holder;
    }
}

TEST_F(PKPackageMgrBCTest, RecordOfAnExistingPackageIsKept)
{
    ReadInfo({Info(2, "A", {3}), Info(3, "B")});
    ASSERT_NE(Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL), nullptr);
    // Package 2 exists from the moment it is queued. Its record must stay as it was, because the
    // reference held on package 3 came from this dependency list; a list without 3 would leave
    // that reference with nobody to give it back.
    ReadInfo({Info(2, "Other")});
    EXPECT_STREQ(Mgr().GetPackageInfo(2)->szFileName, "L:/A.pak");
    EXPECT_EQ(Mgr().GetPackageInfo(2)->uiDependencyCount, 1u);
}

TEST_F(PKPackageMgrBCTest, DependenciesAreQueuedFirstWithOneReferenceEach)
{
    ReadInfo({Info(2, "L", {3, 4, 5}, 0x40), Info(3, "A"), Info(4, "B"), Info(5, "C")});
    // The flags of the call join those of the record: 0x1 | 0x40 = 0x41. The priority is passed on
    // to the dependencies, as the loop below checks.
    PKPackage* level = Mgr().LoadPackage(2, 77, 0x1, LOADING_PRIORITY_HIGH);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Mgr().GetQueueCount(), 4u);
    EXPECT_EQ(level->muiLoadFlags, 0x41u);
    EXPECT_EQ(level->GetRequester(), 77u);
    std::vector<unsigned int> order;
    for (PKPackage* p = Mgr().GetFirstPackage(); p != nullptr; p = p->mpNext) {
        order.push_back(p->GetIndex());
        EXPECT_EQ(p->miRefCount, 1);
        EXPECT_EQ(p->meLoadingPriority, LOADING_PRIORITY_HIGH);
    }
    EXPECT_EQ(order, (std::vector<unsigned int>{3, 4, 5, 2}));
    // One load at a time, in request order.
    Mgr().ProcessLoadQueue(false);
    EXPECT_EQ(Mgr().GetLoadingPackage(), Mgr().GetPackage(3));
    // A second call starts the next load only once the first is over, which
    // may already be the case: the package is small.
    Mgr().ProcessLoadQueue(false);
    const PKPackage* loading = Mgr().GetLoadingPackage();
    if (loading == Mgr().GetPackage(3)) {
        EXPECT_EQ(Mgr().GetQueueCount(), 3u);
    } else {
        EXPECT_EQ(loading, Mgr().GetPackage(4));
        EXPECT_EQ(Mgr().GetQueueCount(), 2u);
    }
}

TEST_F(PKPackageMgrBCTest, QueueWaitsForResourceDeletionUnlessForced)
{
    ReadInfo({Info(2, "A")});
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    gpResourceMgrPtr->SetPackageDeletion(true);
    Mgr().ProcessLoadQueue(false);
    EXPECT_EQ(Mgr().GetLoadingPackage(), nullptr);
    Mgr().ProcessLoadQueue(true);
    EXPECT_EQ(Mgr().GetLoadingPackage(), Mgr().GetPackage(2));
}

TEST_F(PKPackageMgrBCTest, TwoLoadsNeedTwoUnloads)
{
    ReadInfo({Info(2, "A")});
    PKPackage* first = Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    // The second load makes no second package; it adds a reference to the first. One unload takes
    // the count from 2 to 1 and the update leaves the package alone; the next brings it to 0, sets
    // the mark and lets the update delete.
    EXPECT_EQ(Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL), first);
    LoadAll();
    Mgr().UnloadPackage(2);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), first);
    Mgr().UnloadPackage(2);
    EXPECT_TRUE(Mgr().HasUnloadMark(2));
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), nullptr);
    EXPECT_FALSE(Mgr().HasUnloadMark(2));
}

TEST_F(PKPackageMgrBCTest, UnloadThenLoadInOneFrameRevives)
{
    ReadInfo({Info(2, "A", {3}), Info(3, "B")});
    PKPackage* package = Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    LoadAll();
    ASSERT_TRUE(Mgr().ActivatePackage(2));
    // Giving up the last reference marks the dependency too, and withdraws the activation request.
    Mgr().UnloadPackage(2);
    EXPECT_TRUE(Mgr().HasUnloadMark(3));
    EXPECT_EQ(package->GetState() & PKPackageMgrBC::kStateActivationRequested, 0u);
    // No update has run since the unload, so the same package is taken back: the marks on 2 and 3
    // go, and the activation asked for earlier returns without a new call.
    EXPECT_EQ(Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL), package);
    EXPECT_FALSE(Mgr().HasUnloadMark(2));
    EXPECT_FALSE(Mgr().HasUnloadMark(3));
    EXPECT_EQ(package->GetState() & (PKPackageMgrBC::kStateUnloadPending | PKPackageMgrBC::kStateActivationRequested),
              PKPackageMgrBC::kStateActivationRequested);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), package);
    EXPECT_NE(Mgr().GetPackage(3), nullptr);
}

TEST_F(PKPackageMgrBCTest, ActivationIsCounted)
{
    ReadInfo({Info(2, "A", {3}), Info(3, "B")});
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    // A refused deactivation must leave the count at 0; a count of -1 would swallow the next
    // activation.
    EXPECT_FALSE(Mgr().DeactivatePackage(2, false)); // still loading
    EXPECT_EQ(Mgr().GetPackage(2)->miActivationCount, 0);
    LoadAll();
    EXPECT_TRUE(Mgr().ActivatePackage(2));
    EXPECT_TRUE(Mgr().ActivatePackage(2));
    // Package 2 was activated twice, its dependency once: the request is passed on when the count
    // leaves 0, and taken back when it returns to 0.
    EXPECT_EQ(Mgr().GetPackage(3)->miActivationCount, 1);
    // The count goes from 2 to 1, so the package stays requested. The second call brings it to 0,
    // and it is there that the request goes and the keep-state bit is set.
    EXPECT_TRUE(Mgr().DeactivatePackage(2, true));
    EXPECT_NE(Mgr().GetPackage(2)->GetState() & PKPackageMgrBC::kStateActivationRequested, 0u);
    EXPECT_TRUE(Mgr().DeactivatePackage(2, true));
    EXPECT_EQ(Mgr().GetPackage(2)->GetState() &
                  (PKPackageMgrBC::kStateActivationRequested | PKPackageMgrBC::kStateKeepState),
              PKPackageMgrBC::kStateKeepState);
    EXPECT_EQ(Mgr().GetPackage(3)->miActivationCount, 0);
    EXPECT_FALSE(Mgr().ActivatePackage(4096));
    Mgr().GetPackage(3)->SetState(PKPackageMgrBC::kStateFailed);
    EXPECT_FALSE(Mgr().ActivatePackage(3));
}

TEST_F(PKPackageMgrBCTest, DependencyIsDeletedAfterItsDependentInOneSweep)
{
    ReadInfo({Info(2, "A", {3}), Info(3, "B")});
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    LoadAll();
    Mgr().UnloadPackage(2);
    // The list holds 3 ahead of 2, yet 3 is free only once 2 is gone. Both have to go in this one
    // update, without a second pass next frame.
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), nullptr);
    EXPECT_EQ(Mgr().GetPackage(3), nullptr);
    EXPECT_EQ(Mgr().GetFirstPackage(), nullptr);
}

TEST_F(PKPackageMgrBCTest, PackageInUseIsKept)
{
    ReadInfo({Info(2, "A")});
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    LoadAll();
    PKPackage* package = Mgr().GetPackage(2);
    package->miStreamUsers = 1;
    // One unload serves the whole test: the release stays pending through the updates that find
    // the package in use, and the first one that finds it free deletes it.
    Mgr().UnloadPackage(2);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), package);
    package->miStreamUsers = 0;
    GOGameObj* object = new GOGameObj(0, GAMEOBJ_BASE); // the package deletes it
    package->AddGameObj(object);
    // A message posted to one of its objects is still on its way.
    object->AddPendingPostedMessage();
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), package);
    object->RemovePendingPostedMessage();
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), nullptr);
}

TEST_F(PKPackageMgrBCTest, ReloadLoadsAgainWithTheStoredFlags)
{
    ReadInfo({Info(2, "A")});
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    LoadAll();
    PKPackage* old = Mgr().GetPackage(2);
    // The flags and priority given here are kept until the old package is deleted in the update,
    // then used for the new load. The old pointer is dangling from then on, so the package is
    // fetched again.
    Mgr().ReloadPackage(2, 0, 0x8, LOADING_PRIORITY_LOW);
    Mgr().Update(0.0f, false);
    PKPackage* again = Mgr().GetPackage(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->muiLoadFlags, 0x8u);
    EXPECT_EQ(again->meLoadingPriority, LOADING_PRIORITY_LOW);
    // The deletion holds the queue until the resource manager has let go of
    // the old package's references; it had none, so the reload starts in the
    // same update.
    EXPECT_FALSE(gpResourceMgrPtr->IsPackageDeletion());
    EXPECT_EQ(Mgr().GetLoadingPackage(), again);
    static_cast<void>(old);
}

TEST_F(PKPackageMgrBCTest, FullQueueRefusesNewLoads)
{
    std::vector<PackageInfoRecord> records;
    // Describes one package more than the queue takes: indices 2 to 2 + kMaxQueued. No update runs
    // while they are requested, so none leaves the queue, and the last request is the one refused.
    for (unsigned int i = 2; i < 2 + PKPackageMgrBC::kMaxQueued + 1; ++i) {
        records.push_back(Info(i, "P" + std::to_string(i)));
    }
    ReadInfo(records);
    for (unsigned int i = 2; i < 2 + PKPackageMgrBC::kMaxQueued; ++i) {
        ASSERT_NE(Mgr().LoadPackage(i, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL), nullptr) << i;
    }
    EXPECT_EQ(Mgr().LoadPackage(2 + PKPackageMgrBC::kMaxQueued, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL),
              nullptr);
    EXPECT_EQ(Mgr().GetQueueCount(), PKPackageMgrBC::kMaxQueued);
}

TEST_F(PKPackageMgrBCTest, FreeDoesNotWaitForPackagesThatAreOnlyQueued)
{
    ReadInfo({Info(2, "A"), Info(3, "B")});
    Mgr().LoadPackage(2, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    Mgr().LoadPackage(3, PKPackageMgrBC::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    Mgr().ProcessLoadQueue(false);
    // The current load's thread ends; package 3 never got one.
    Mgr().GetLoadingPackage()->GetLoadingThread()->JoinThread();
    Mgr().Free();
    EXPECT_EQ(Mgr().GetFirstPackage(), nullptr);
    EXPECT_EQ(Mgr().GetPackage(2), nullptr);
    EXPECT_EQ(Mgr().GetPackage(3), nullptr);
}

TEST_F(PKPackageMgrBCTest, EnvironmentNamesAreRemovedWithTheirPackage)
{
    // A handle holds the package index in its upper 16 bits and the environment's number in the
    // lower: (2u << 16) | 1 is 0x20001, package 2. Removal goes by the upper half, so 0x30000 of
    // package 3 stays.
    Mgr().AddEnvironmentName(0x1234, (2u << 16) | 1);
    Mgr().AddEnvironmentName(0x5678, (3u << 16) | 0);
    Mgr().RemoveCRCFromPak(2);
    EXPECT_EQ(Mgr().FindEnvironment(0x1234), PKPackageMgrBC::kNoHandle);
    EXPECT_EQ(Mgr().FindEnvironment(0x5678), (3u << 16) | 0);
}

// A package loaded later that names an environment the same way takes the name.
TEST_F(PKPackageMgrBCTest, AnEnvironmentNameEnteredAgainTakesTheNewHandle)
{
    Mgr().AddEnvironmentName(0x1234, (2u << 16) | 1);
    Mgr().AddEnvironmentName(0x1234, (5u << 16) | 0);
    EXPECT_EQ(Mgr().FindEnvironment(0x1234), (5u << 16) | 0);
    // The name now belongs to package 5, so clearing out package 2, which entered it first, must
    // not take it away.
    Mgr().RemoveCRCFromPak(2);
    EXPECT_EQ(Mgr().FindEnvironment(0x1234), (5u << 16) | 0);
}

} // namespace PKPackageMgrBCTest_cpp
