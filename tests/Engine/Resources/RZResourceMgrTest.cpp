// The resource manager over libraries read from memory: creation, sharing
// by name hash, package references, deferred deletion, and libraries whose
// counts or records cannot be trusted.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Hud/HUDTextResources.h"

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZLogicCode.h"
#include "Engine/Resources/RZPackageRez.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZResourcesList.h"
#include "support/HostTest.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace RZResourceMgrTest_cpp {

namespace {

using romwriter::ChunkWriter;
using romwriter::LogicCodeRecord;
using romwriter::ResourceLibrary;

// Package indices the tests load under. Two are needed because a resource lives until the last
// package that references it is removed.
constexpr unsigned int kA = 2;
constexpr unsigned int kB = 3;
constexpr unsigned int kLogic = CM_RESOURCE_LOGIC_CODE;

// Opens the engine's inherited frame counter to the tests. The check for stuck resources follows
// this counter, while the deletion delay follows GRFrameCounterStandIn, so a test can move one
// without the other.
class TestEngine : public GEEngineMgrBC {
public:
    void SetFrame(uint32_t frame) { muiFrameCounter = frame; }
};

ResourceLibrary Logic(std::vector<romwriter::ResourceRecord> records, std::vector<uint32_t> used = {})
{
    ResourceLibrary library;
    library.chunkType = romwriter::kChunkLogicCodeLibrary;
    library.records = std::move(records);
    library.used = std::move(used);
    return library;
}

// Gives each test a fresh manager, published through the global pointer and the static engine
// pointer that the resource code goes through. Libraries are built in memory, read by Load under a
// package index, and inspected through Find and Entries. TearDown then requires that nothing
// outlives the test.
class RZResourceMgrTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The CRC table is global and outlives a single test, so it is built only when no earlier
        // test has done so.
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        GRFrameCounterStandIn::Reset();
        mpMgr = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpMgr.get();
        RZResourceMgrBC::smpEngine = &mEngine;
        // Baseline for the leak check in TearDown, which compares against this count instead of
        // zero because the pool is static and shared.
        mLiveCodes = RZLogicCode::sPool.GetLive();
    }

    void TearDown() override
    {
        // The order matters: Terminate drops the package references, which moves resources to the
        // delete list, and UnloadAllRes then empties that list. The counts have to be read before
        // the manager is destroyed below.
        mpMgr->Terminate();
        mpMgr->UnloadAllRes();
        EXPECT_EQ(mpMgr->GetHashCount(), 0u);
        EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
        EXPECT_EQ(RZLogicCode::sPool.GetLive(), mLiveCodes);
        gpResourceMgrPtr = nullptr;
        mpMgr.reset();
        // mEngine is a member of the fixture, so the static pointer must not be left pointing at
        // it once the test object is gone.
        RZResourceMgrBC::smpEngine = nullptr;
        GRFrameCounterStandIn::Reset();
        HostTest::TearDown();
    }

    // Reads one library chunk for the package; the stream's failed flag is kept.
    int Load(const ChunkWriter& chunk, unsigned int package)
    {
        // Kept in a member so that the buffer outlives the stream and a test can still compare its
        // size with what the manager reserved.
        mBytes = chunk.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk library;
        // A chunk that cannot be read never reaches the manager. The caller sees -1 and mbFailed
        // set, and no package entry is created.
        if (!library.Read(stream)) {
            mbFailed = true;
            return -1;
        }
        const int result = mpMgr->LoadLogicLibrary(library, stream, package);
        mbFailed = stream.Fail();
        return result;
    }
    int Load(const ResourceLibrary& library, unsigned int package)
    {
        return Load(romwriter::ResourceLibraryChunk(library), package);
    }

    // Looks a resource up without changing its count: the lookup adds a reference, which is given
    // back at once. The returned pointer is therefore only borrowed and stays valid only while
    // something else, such as a package or the delete list, keeps the resource.
    RZResource* Find(unsigned int type, uint32_t nameCRC)
    {
        RZResource* resource = mpMgr->GetResourceByCRC(type, nameCRC, false);
        if (resource != nullptr)
            resource->Release();
        return resource;
    }
    // Returns 0 both for a package the manager does not know and for one that has no entries of
    // the type, so a test that must tell them apart asks GetPackageRez itself.
    uint32_t Entries(unsigned int package, unsigned int type)
    {
        const RZPackageRez* rez = mpMgr->GetPackageRez(package);
        return rez != nullptr ? rez->mauiEntryCount[type] : 0;
    }
    // Moves on the counter that the deletion delay is measured with. The engine's own counter
    // stays where SetFrame left it.
    void NextFrame() { GRFrameCounterStandIn::Advance(1); }

    std::unique_ptr<RZResourceMgr> mpMgr;
    TestEngine mEngine;
    romwriter::Bytes mBytes;
    bool mbFailed = false;
    unsigned int mLiveCodes = 0;
};

TEST_F(RZResourceMgrTest, LogicLibraryCreatesNamedResourcesReachedByHashAndHandle)
{
    EXPECT_EQ(Load(Logic({LogicCodeRecord(0x11, "HeroLogic"), LogicCodeRecord(0x22, "EnemyLogic")}), kA), 0);
    EXPECT_FALSE(mbFailed);
    EXPECT_EQ(Entries(kA, kLogic), 2u);
    EXPECT_EQ(mpMgr->GetHashCount(), 2u);
    auto* hero = static_cast<RZLogicCode*>(Find(kLogic, 0x11));
    ASSERT_NE(hero, nullptr);
    EXPECT_STREQ(hero->GetClassName(), "HeroLogic");
    EXPECT_EQ(hero->GetClassCRC(), BUCRCGenerate("HeroLogic", 60));
    // The one reference is the package's entry, since Find has already given back its own.
    EXPECT_EQ(hero->GetRefCount(), 1);
    // The type is part of the lookup: the same hash under another type finds nothing.
    EXPECT_EQ(Find(CM_RESOURCE_TEXTURE, 0x11), nullptr);
    EXPECT_EQ(Find(kLogic, 0x33), nullptr);
    // A lookup by handle adds a reference just as one by hash does, so the count goes from 1 to 2
    // and the Release below is needed.
    RZResource* byHandle = RZResourceMgrBC::GetRes(hero->GetHandle(), false);
    EXPECT_EQ(byHandle, hero);
    EXPECT_EQ(hero->GetRefCount(), 2);
    byHandle->Release();
    EXPECT_EQ(mpMgr->GetResourceHandleByCRC(kLogic, 0x22, false), Find(kLogic, 0x22)->GetHandle());
    EXPECT_EQ(mpMgr->GetResourceHandleByCRC(kLogic, 0x33, false), kNoResourceHandle);
}

TEST_F(RZResourceMgrTest, ClassNameOfSixtyBytesIsCutToFiftyNine)
{
    romwriter::ResourceRecord record = LogicCodeRecord(0x11, "");
    // Replaces the class data with exactly 60 characters and no terminator. The name keeps 59 of
    // them, leaving room for the terminating zero, and the class CRC is taken over the shortened
    // name.
    record.classData = ChunkWriter(romwriter::kChunkLogicCodeData);
    record.classData.Raw(romwriter::Bytes(60, 'A'));
    Load(Logic({record}), kA);
    auto* code = static_cast<RZLogicCode*>(Find(kLogic, 0x11));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(std::strlen(code->GetClassName()), 59u);
    EXPECT_EQ(code->GetClassCRC(), BUCRCGenerate(std::string(59, 'A').c_str()));
}

TEST_F(RZResourceMgrTest, SharedResourceIsDeletedAfterBothPackagesAndItsDelay)
{
    Load(Logic({LogicCodeRecord(0x11, "Shared")}), kA);
    Load(Logic({LogicCodeRecord(0x11, "Shared"), LogicCodeRecord(0x22, "Own")}), kB);
    RZResource* shared = Find(kLogic, 0x11);
    ASSERT_NE(shared, nullptr);
    // Three records give two resources, because the second library's 0x11 finds the one already in
    // the hash and adds a reference to it.
    EXPECT_EQ(mpMgr->GetHashCount(), 2u);
    EXPECT_EQ(shared->GetRefCount(), 2);
    // Saved now because the resource is no longer reachable through the hash once both packages
    // are gone.
    const ResourceHandle handle = shared->GetHandle();

    mpMgr->RemovePackageRef(kA, false);
    EXPECT_EQ(Find(kLogic, 0x11), shared);
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
    EXPECT_FALSE(mpMgr->AreResourcesWaitingForDeletion());

    mpMgr->RemovePackageRef(kB, false);
    // Gone from the hash and the handle table at once, deleted later.
    EXPECT_EQ(Find(kLogic, 0x11), nullptr);
    EXPECT_EQ(RZResourceMgrBC::GetRes(handle, false), nullptr);
    EXPECT_EQ(mpMgr->GetHashCount(), 0u);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 2u);
    EXPECT_TRUE(mpMgr->AreResourcesWaitingForDeletion());
    // Still the frame in which the resources were queued, so this update must delete nothing. Only
    // the update after NextFrame may.
    mpMgr->Update(0.0f);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 2u);
    NextFrame();
    mpMgr->Update(0.0f);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
    EXPECT_FALSE(mpMgr->AreResourcesWaitingForDeletion());
}

TEST_F(RZResourceMgrTest, ResolvedResourceIsUnresolvedBeforeItIsDeleted)
{
    Load(Logic({LogicCodeRecord(0x11, "A")}), kA);
    mpMgr->ResolveCRC(kA);
    // The pointer is used again after the package is removed. That works because the resource
    // stays allocated on the delete list until the last update.
    RZResource* code = Find(kLogic, 0x11);
    EXPECT_NE(code->GetFlags() & RZResource::kFlagResolved, 0u);
    mpMgr->RemovePackageRef(kA, false);
    NextFrame();
    // A resolved resource takes two updates: the first one past the delay only unresolves it and
    // leaves it on the list, the second deletes it. No further frame is needed between them.
    mpMgr->Update(0.0f);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 1u);
    EXPECT_EQ(code->GetFlags() & RZResource::kFlagResolved, 0u);
    mpMgr->Update(0.0f);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
}

// A holder that never lets go keeps the load queue closed only until two
// checks 360 frames and 2 s apart find the same list.
TEST_F(RZResourceMgrTest, StuckResourceStopsHoldingBackLoadsAfterTwoEqualChecks)
{
    Load(Logic({LogicCodeRecord(0x11, "A")}), kA);
    // Taken directly and not through Find, so this reference stays and the count remains 1 after
    // the package lets go.
    RZResource* held = mpMgr->GetResourceByCRC(kLogic, 0x11, false);
    mpMgr->RemovePackageRef(kA, false);
    NextFrame();
    struct Step {
        uint32_t frame;
        int64_t ns;
        bool waiting;
    };
    // A step that makes no check must also leave the record alone. The record stays at frame 360
    // and 3 s, so the last step is 720 - 360 = 360 frames and 5 - 3 = 2 s later. Had the third
    // step stored its 9 s, the last one could not pass.
    const Step steps[] = {
        {100, 3'000'000'000, true},  // fewer than 360 frames since the start
        {360, 3'000'000'000, true},  // first check: the count is recorded
        {700, 9'000'000'000, true},  // 340 frames later: no check
        {720, 4'000'000'000, true},  // 360 frames but 1 s later: no check
        {720, 5'000'000'000, false}, // 2 s later, same count: stuck
    };
    for (const Step& step : steps) {
        mEngine.SetFrame(step.frame);
        Clock().SetTicks(host::NsToTicks(step.ns));
        mpMgr->Update(0.0f);
        EXPECT_EQ(mpMgr->AreResourcesWaitingForDeletion(), step.waiting) << step.frame << " " << step.ns;
    }
    // Giving up the wait only reopens the load queue. The held resource stays on the list, and the
    // first update after its release deletes it, as its frame delay has long passed and it was
    // never resolved.
    EXPECT_EQ(mpMgr->GetDeleteCount(), 1u);
    held->Release();
    mpMgr->Update(0.0f);
    EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
}

TEST_F(RZResourceMgrTest, ReleaseToZeroFreesTheHandleForGood)
{
    // A resource made by hand starts with one reference, its creator's, and belongs to no package.
    auto* code = new RZLogicCode("Made");
    const ResourceHandle handle = code->GetHandle();
    ASSERT_NE(RZResourceMgrBC::GetRes(handle, false), nullptr);
    EXPECT_EQ(code->GetRefCount(), 1);
    // Reaching zero takes the handle away but does not free the object, which is why the test goes
    // on using it and deletes it itself.
    EXPECT_EQ(code->Release(), 0);
    EXPECT_EQ(RZResourceMgrBC::GetRes(handle, false), nullptr);
    EXPECT_EQ(code->GetHandle(), kNoResourceHandle);
    // Raising the count again does not bring the old handle back into use.
    code->Get();
    EXPECT_EQ(RZResourceMgrBC::GetRes(handle, false), nullptr);
    code->Release();
    delete code;
}

TEST_F(RZResourceMgrTest, DeadOrForeignHandlesFindNothing)
{
    Load(Logic({LogicCodeRecord(0x11, "A")}), kA);
    const ResourceHandle live = Find(kLogic, 0x11)->GetHandle();
    // Besides the two empty values, this tries the number after the live handle, one with a
    // foreign upper half, and the live handle with only bit 16 flipped. The whole value has to
    // match, not just its lower half.
    for (const ResourceHandle handle : {kNoResourceHandle, 0u, live + 1, 0xFFFF0001u, live ^ 0x10000u})
        EXPECT_EQ(RZResourceMgrBC::GetRes(handle, false), nullptr) << std::hex << handle;
    mpMgr->RemovePackageRef(kA, false);
    EXPECT_EQ(RZResourceMgrBC::GetRes(live, false), nullptr);
}

TEST_F(RZResourceMgrTest, RejectedHeadersDoNotTakeAnIndex)
{
    // The third argument is the record's language mask: 0 matches no language and all bits set
    // matches every one, so only the second record is accepted.
    Load(Logic({LogicCodeRecord(0x11, "None", 0), LogicCodeRecord(0x22, "All", 0xFFFFFFFFu)}), kA);
    EXPECT_EQ(Find(kLogic, 0x11), nullptr);
    ASSERT_EQ(Entries(kA, kLogic), 1u);
    // The accepted record is second in the library but gets entry 0, as a rejected one leaves no
    // gap.
    EXPECT_EQ(mpMgr->GetPackageRez(kA)->mapEntries[kLogic][0].mpResource, Find(kLogic, 0x22));
}

TEST_F(RZResourceMgrTest, LibraryOfATypeWithoutClassPassesEveryRecordOver)
{
    ResourceLibrary library;
    library.chunkType = 32;
    library.records = {romwriter::PlainRecord(32, 0x11, 1028), romwriter::PlainRecord(32, 0x22, 1028)};
    library.used = {0x11};
    constexpr unsigned int kType = 9; // the row of library chunk 32
    EXPECT_EQ(Load(library, kA), 0);
    // Records without a class are skipped whole, so the stream stays good and the used list behind
    // them is still read.
    EXPECT_FALSE(mbFailed);
    EXPECT_EQ(Entries(kA, kType), 0u);
    EXPECT_EQ(mpMgr->GetHashCount(), 0u);
    const RZPackageRez* rez = mpMgr->GetPackageRez(kA);
    ASSERT_EQ(rez->mauiUsedCount[kType], 1u);
    // The used name keeps its slot although no resource was made for it. The slot is counted and
    // holds null.
    EXPECT_EQ(rez->mapUsed[kType][0], nullptr);
}

TEST_F(RZResourceMgrTest, ResourcesListLibraryMakesResourcesLists)
{
    ResourceLibrary library;
    library.chunkType = romwriter::kChunkResourcesListLibrary;
    library.records = {romwriter::PlainRecord(CM_RESOURCE_RESOURCES_LIST, 0x11, romwriter::kChunkResourcesListData)};
    Load(library, kA);
    RZResource* list = Find(CM_RESOURCE_RESOURCES_LIST, 0x11);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), static_cast<unsigned int>(CM_RESOURCE_RESOURCES_LIST));
}

// The used list: found resources are held until the package goes; names
// not found stay null and are passed over.
TEST_F(RZResourceMgrTest, UsedListHoldsWhatItFinds)
{
    // Must be loaded first: the used list of the second library can only find what already exists.
    Load(Logic({LogicCodeRecord(0x11, "A")}), kA);
    Load(Logic({LogicCodeRecord(0x22, "B")}, {0x11, 0x99}), kB);
    const RZPackageRez* rez = mpMgr->GetPackageRez(kB);
    ASSERT_NE(rez, nullptr);
    ASSERT_EQ(rez->mauiUsedCount[kLogic], 2u);
    RZResource* used = Find(kLogic, 0x11);
    EXPECT_EQ(rez->mapUsed[kLogic][0], used);
    EXPECT_EQ(rez->mapUsed[kLogic][1], nullptr);
    // One reference from the entry in kA and one from the used list of kB.
    EXPECT_EQ(used->GetRefCount(), 2);
    // The first call asks for the data of the used resources. Repeating it must not count a second
    // request, and removing the package takes back both the request and the reference.
    mpMgr->ForcePrepareDiscardableLoad(kB);
    EXPECT_EQ(used->GetRefArray().GetLoadCount(), 1);
    mpMgr->ForcePrepareDiscardableLoad(kB);
    EXPECT_EQ(used->GetRefArray().GetLoadCount(), 1);
    mpMgr->RemovePackageRef(kB, false);
    EXPECT_EQ(used->GetRefCount(), 1);
    EXPECT_EQ(used->GetRefArray().GetLoadCount(), 0);
}

// A second library of one type numbers its records after the first one's,
// moves the first one's references, and appends its used list.
TEST_F(RZResourceMgrTest, SecondLibraryOfOneTypeKeepsTheFirstOnesReferences)
{
    Load(Logic({LogicCodeRecord(0x11, "A"), LogicCodeRecord(0x22, "B")}, {0x11}), kA);
    Load(Logic({LogicCodeRecord(0x33, "C"), LogicCodeRecord(0x11, "A")}, {0x33}), kA);
    // The entries add up, 2 + 2 = 4, even though 0x11 occurs in both libraries. The second
    // library's records take indices 2 and 3.
    ASSERT_EQ(Entries(kA, kLogic), 4u);
    const RZPackageRez* rez = mpMgr->GetPackageRez(kA);
    EXPECT_EQ(rez->mauiUsedCount[kLogic], 2u);
    RZResource* a = Find(kLogic, 0x11);
    EXPECT_EQ(rez->mapEntries[kLogic][0].mpResource, a);
    EXPECT_EQ(rez->mapEntries[kLogic][2].mpResource, Find(kLogic, 0x33));
    EXPECT_EQ(rez->mapEntries[kLogic][3].mpResource, a);
    // Both of a's references point into the new array.
    int inArray = 0;
    // Growing the array moves its references, and the resource links to them by address. A link
    // still pointing at the old array would fall outside these bounds and bring the sum below 2.
    for (const RZRef* ref = a->GetFirstRef(); ref != nullptr; ref = ref->mpNext)
        inArray += ref >= rez->mapEntries[kLogic] && ref < rez->mapEntries[kLogic] + 4 ? 1 : 0;
    EXPECT_EQ(inArray, 2);
    // Entries 0 and 3 plus the slot in the used list.
    EXPECT_EQ(a->GetRefCount(), 3);
    mpMgr->RemovePackageRef(kA, false);
    // Four entries but three distinct resources: 0x11, 0x22 and 0x33.
    EXPECT_EQ(mpMgr->GetDeleteCount(), 3u);
    EXPECT_EQ(mpMgr->GetHashCount(), 0u);
}

// One malformed library and what must remain of it. The claimed count is 64 bits wide so that a
// claim of 0xFFFFFFFF stays distinct from the -1 used by cases that are about headers instead.
struct HostileCase {
    const char* name;
    int64_t claimedCount;
    uint32_t records;
    uint32_t claimedHeaderSize;
    uint32_t entries;
    bool failed;
};

// Counts and records that cannot be trusted are refused without reading
// or writing past what the library holds.
TEST_F(RZResourceMgrTest, HostileLibrariesAreRefusedSafely)
{
    // In the overflow case 0x10000001 entries of 16 bytes make 0x100000010, which is 0x10 in 32
    // bits: room for a single entry. Where the claim is below the real number of records, as with
    // 1 of 3, the claim decides.
    const HostileCase cases[] = {
        {"surplus records", 1, 3, 0, 1, false},
        {"huge count", 0xFFFFFFFF, 2, 0, 2, false},
        {"count overflowing 16-byte entries", 0x10000001, 1, 0, 1, false},
        {"zero count", 0, 2, 0, 0, false},
        {"short header", -1, 2, 40, 0, false},
        // Passed over alone: the file reads fine, the used list after it too.
        {"header past its record", -1, 1, 0x1000, 0, false},
    };
    // Every case has its own package and its own name range, 0xA00 onwards for package 10, so no
    // case shares a resource or adds to the entries of another.
    unsigned int package = 10;
    for (const HostileCase& c : cases) {
        ResourceLibrary library = Logic({});
        for (uint32_t i = 0; i < c.records; ++i) {
            library.records.push_back(LogicCodeRecord(0x100 * package + i, "X"));
            library.records.back().claimedHeaderSize = c.claimedHeaderSize;
        }
        library.claimedCount = c.claimedCount;
        library.used = {0x100 * package};
        Load(library, package);
        EXPECT_EQ(Entries(package, kLogic), c.entries) << c.name;
        EXPECT_EQ(mbFailed, c.failed) << c.name;
        const RZPackageRez* rez = mpMgr->GetPackageRez(package);
        if (rez != nullptr && !c.failed) {
            // The reserved capacity has to follow the bytes present, not the claim, so 0xFFFFFFFF
            // claimed over two records cannot ask for a huge array.
            EXPECT_LE(rez->mauiEntryCapacity[kLogic], mBytes.size() / 124) << c.name;
            // The used list comes after the records. Finding its one name shows that surplus or
            // refused records were stepped over to the right position.
            EXPECT_EQ(rez->mauiUsedCount[kLogic], 1u) << c.name;
        }
        ++package;
    }
}

TEST_F(RZResourceMgrTest, LibraryClaimingMoreThanTheFileIsNotRead)
{
    ChunkWriter library = romwriter::ResourceLibraryChunk(Logic({LogicCodeRecord(0x11, "A")}));
    // Claims 1048576 bytes for a library that holds one small record. The chunk is turned down
    // before any package entry is made.
    library.ClaimSize(0x100000);
    EXPECT_EQ(Load(library, kA), -1);
    EXPECT_TRUE(mbFailed);
    EXPECT_EQ(mpMgr->GetPackageRez(kA), nullptr);
}

TEST_F(RZResourceMgrTest, ReferenceArrayIsLoadedOnlyFromItsChunk)
{
    const romwriter::Bytes bytes = ChunkWriter(5021).U32(7).Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    auto* code = new RZLogicCode(0x11u);
    // The chunk has a different id, so the call must refuse it before reading. An unchanged
    // position lets the caller carry on with the chunk.
    const unsigned long long at = stream.GetPos();
    EXPECT_FALSE(code->LoadRefResourceArray(chunk, stream));
    EXPECT_EQ(stream.GetPos(), at);
    delete code;
}

TEST_F(RZResourceMgrTest, TerminateAndUnloadAllLeaveNothingEvenWhenHeld)
{
    Load(Logic({LogicCodeRecord(0x11, "A"), LogicCodeRecord(0x22, "B")}), kA);
    Load(Logic({LogicCodeRecord(0x11, "A")}), kB);
    RZResource* held = mpMgr->GetResourceByCRC(kLogic, 0x22, false);
    ASSERT_NE(held, nullptr);
    mpMgr->Terminate();
    EXPECT_EQ(mpMgr->GetPackageRez(kA), nullptr);
    EXPECT_EQ(mpMgr->GetPackageRez(kB), nullptr);
    // Both resources are queued, the shared one once and the held one despite its extra reference.
    EXPECT_EQ(mpMgr->GetDeleteCount(), 2u);
    // Unlike Update, this deletes resources that are still referenced, so held must not be touched
    // from here on.
    mpMgr->UnloadAllRes();
    EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
    EXPECT_EQ(RZLogicCode::sPool.GetLive(), mLiveCodes);
}

// A style still held at the end keeps its font referenced; forced deletion
// meets the font first and must not leave the style releasing freed memory.
TEST_F(RZResourceMgrTest, ForcedDeletionUnloadsEverythingBeforeDeletingAny)
{
    auto* font = new RZFont(0xF0);
    auto* style = new RZTextStyle(0x57);
    RZTextStyleTestAccess::SetFont(*style, font);
    style->Get();
    // The font goes on the list first on purpose. Unloading the whole list before deleting lets
    // the style give back its font while the font still exists.
    mpMgr->AddResToDelete(font);
    mpMgr->AddResToDelete(style);
    mpMgr->UnloadAllRes();
    EXPECT_EQ(mpMgr->GetDeleteCount(), 0u);
}

} // namespace

} // namespace RZResourceMgrTest_cpp
