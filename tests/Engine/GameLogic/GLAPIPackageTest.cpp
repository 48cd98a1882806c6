// The Package family through its table, on a package manager of the test
// that loads minimal packages from the game card.
#include <cstring>
#include <string>
#include <vector>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Package/PKPackageInfo.h"

namespace GLAPIPackageTest_cpp {

namespace {

// Fills in just the index and the file name; the other fields keep the defaults of the record.
romwriter::PackageInfoRecord Info(unsigned int index, std::string baseName)
{
    romwriter::PackageInfoRecord record;
    record.index = index;
    record.baseName = std::move(baseName);
    return record;
}

// Lies in the gap between the described packages 3 and 5: an index inside the table that has no
// record.
constexpr uint32_t kMissing = 4;
// Lies beyond the end of the table, so a slot must check the range before it looks at an entry.
constexpr uint32_t kPastTable = 5000;

// Packages 2, 3 and 5 are described; 3 and 5 are loaded.
class GLAPIPackageTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        // The file names have to match the base names in the records below: record 2 leads to
        // A.pak, 3 to B.pak and 5 to C.pak.
        for (const char* name : {"A", "B", "C"})
            Write(std::string(name) + ".pak", romwriter::MinimalPackage());
        // Mounted after the files are written and before anything is loaded from them.
        Mount();
        const romwriter::Bytes bytes = romwriter::PackagesInfoChunk({Info(2, "A"), Info(3, "B"), Info(5, "C")}).Build();
        // The stream takes a non-const pointer, but it is opened for reading only, so the const
        // bytes are not written through it. They must outlive the stream, which holds for these
        // two locals.
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        // A fatal failure here ends SetUp, and the test framework then skips the test body, so no
        // test runs on a half-filled table.
        ASSERT_TRUE(chunk.Read(stream));
        LDLoader::GetLoader(CM_CHUNK_PACKAGES_INFO)->LoadChunk(chunk, stream, nullptr);
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        // Load only queues a package; RunLoads carries the queue through. Package 2 stays unloaded
        // so that a test can follow it from the start.
        mpAPI->Load(3, 0, LOADING_PRIORITY_NORMAL);
        mpAPI->Load(5, 0, LOADING_PRIORITY_NORMAL);
        RunLoads();
    }

    GLAPIPackage mFamily;
    APIPackage* mpAPI = nullptr;
};

TEST_F(GLAPIPackageTest, LoadStatesFollowTheRecordAndTheUnloadMark)
{
    // Index 0 and the all-packages value are not loadable, and the unchanged queue length shows
    // that both requests were dropped.
    const unsigned queued = Mgr().GetQueueCount();
    mpAPI->Load(0, 0, LOADING_PRIORITY_NORMAL);
    mpAPI->Load(GLAPIPackage::kAllPackages, 0, LOADING_PRIORITY_NORMAL);
    EXPECT_EQ(Mgr().GetQueueCount(), queued);
    EXPECT_TRUE(mpAPI->IsUnloaded(2));

    // Between queuing and RunLoads the package counts as loading, and as neither loaded nor
    // unloaded.
    mpAPI->Load(2, 0, LOADING_PRIORITY_HIGH);
    EXPECT_TRUE(mpAPI->IsLoading(2));
    EXPECT_FALSE(mpAPI->IsLoaded(2));
    EXPECT_FALSE(mpAPI->IsUnloaded(2));
    RunLoads();
    EXPECT_TRUE(mpAPI->IsLoaded(2));
    EXPECT_FALSE(mpAPI->IsLoading(2));
    EXPECT_FALSE(mpAPI->HasLoadFailed(2));
    EXPECT_EQ(Mgr().GetPackage(2)->GetRequester(), GOGameObj::kNoHandle) << "no logic runs";

    // Marked loaded but loading again: not loaded.
    PKPackage* package = Mgr().GetPackage(2);
    package->SetState(PKPackageBC::kStateQueued);
    EXPECT_FALSE(mpAPI->IsLoaded(2));
    package->ClearState(PKPackageBC::kStateQueued);
    // Unload only sets a mark, yet IsLoaded turns false at once. The package goes away in the
    // manager's next Update, and only then is IsUnloaded expected to be true.
    mpAPI->Unload(2);
    EXPECT_FALSE(mpAPI->IsLoaded(2)) << "marked for unloading";
    Mgr().Update(0.0f, false);
    EXPECT_TRUE(mpAPI->IsUnloaded(2));

    // These indices have no package, and they report unloaded. A caller therefore cannot tell a
    // wrong index from a package that is merely not loaded.
    for (uint32_t none : {kMissing, kPastTable, GLAPIPackage::kAllPackages}) {
        EXPECT_FALSE(mpAPI->IsLoaded(none));
        EXPECT_FALSE(mpAPI->IsLoading(none));
        EXPECT_TRUE(mpAPI->IsUnloaded(none));
        EXPECT_FALSE(mpAPI->IsActivated(none));
        EXPECT_FALSE(mpAPI->HasLoadFailed(none));
    }
}

TEST_F(GLAPIPackageTest, PauseStatusIsSavedAndRestoredAroundMissingPackages)
{
    mpAPI->Pause(3, 0x11);
    mpAPI->Pause(5, 0x22);
    // Preset to 9 to show which entries are written. The range includes both ends, and entry i
    // belongs to package 3 + i, so the gap at 4 leaves masks[1] alone.
    uint32_t masks[3] = {9, 9, 9};
    mpAPI->SavePauseStatus(3, 5, masks);
    EXPECT_EQ(masks[0], 0x11u);
    EXPECT_EQ(masks[1], 9u);
    EXPECT_EQ(masks[2], 0x22u);

    // Replaces the masks instead of adding to them: 0x11 becomes 4, not 0x15.
    mpAPI->Pause(GLAPIPackage::kAllPackages, 4);
    EXPECT_EQ(mpAPI->GetPausedMask(3), 4u);
    EXPECT_EQ(mpAPI->GetPausedMask(5), 4u);
    mpAPI->RestorePauseStatus(3, 5, masks);
    EXPECT_EQ(mpAPI->GetPausedMask(3), 0x11u);
    EXPECT_EQ(mpAPI->GetPausedMask(5), 0x22u);

    // Covers 4 to 6, of which only 5 is loaded. The missing neighbours are skipped, and 3 just
    // below the range keeps its mask.
    mpAPI->PauseRange(4, 6, 0x8);
    EXPECT_EQ(mpAPI->GetPausedMask(3), 0x11u);
    EXPECT_EQ(mpAPI->GetPausedMask(5), 0x8u);
    mpAPI->PauseRange_Deprecated(0, 10, false);
    EXPECT_FALSE(mpAPI->IsPaused_Deprecated(3));
    mpAPI->Pause_Deprecated(5, true);
    // The older on/off form maps true to all 32 bits and false to an empty mask.
    EXPECT_EQ(mpAPI->GetPausedMask(5), 0xFFFFFFFFu);
    EXPECT_EQ(mpAPI->GetPausedMask(kMissing), 0u);
    EXPECT_FALSE(mpAPI->IsPaused_Deprecated(kPastTable));
}

TEST_F(GLAPIPackageTest, PackageSettingsAndTheirDefaults)
{
    PKPackage* package = Mgr().GetPackage(3);
    // 4 is not an accepted priority, so the request is ignored and the package keeps the one it
    // was loaded with.
    mpAPI->ChangeLoadingPriority(3, static_cast<LoadingPriorities_e>(4));
    EXPECT_EQ(package->meLoadingPriority.load(), LOADING_PRIORITY_NORMAL);
    mpAPI->ChangeLoadingPriority(3, LOADING_PRIORITY_HIGH);
    EXPECT_EQ(package->meLoadingPriority.load(), LOADING_PRIORITY_HIGH);

    mpAPI->SetTimeScale(3, 0.25f);
    EXPECT_EQ(mpAPI->GetTimeScale(3), 0.25f);
    // The default is 1 and not 0, so a caller that multiplies by it keeps normal speed.
    EXPECT_EQ(mpAPI->GetTimeScale(kMissing), 1.0f);
    mpAPI->SetRenderCamMask(3, 0x5);
    EXPECT_EQ(mpAPI->GetRenderCamMask(3), 0x5u);
    EXPECT_EQ(mpAPI->GetRenderCamMask(kMissing), 0u);

    package->muiLoadFlags = PKPackageBC::kLoadFlagHiResDisabled;
    mpAPI->EnableHiResTextureLoading(3);
    // The whole word is compared: the disabled bit must be gone as well as the refresh bit set.
    // The second call finds no disabled bit and changes nothing.
    EXPECT_EQ(package->muiLoadFlags, PKPackageBC::kLoadFlagHiResRefresh);
    mpAPI->EnableHiResTextureLoading(3);
    EXPECT_EQ(package->muiLoadFlags, PKPackageBC::kLoadFlagHiResRefresh) << "only from the disabled state";
    mpAPI->LockRSOMemory(3);
    EXPECT_NE(package->muiLoadFlags & PKPackageBC::kLoadFlagLockedMemory, 0u);

    mpAPI->SetLoadFlags(3, 0x40);
    // Read back from the package's record in the table, not from the muiLoadFlags member used
    // above.
    EXPECT_EQ(Mgr().GetPackageInfo(3)->uiLoadFlags, 0x40u);
    mpAPI->SetCachePriority(3, 7);
    EXPECT_EQ(Mgr().GetPackageInfo(3)->uiCachePriority, 7u);
    EXPECT_EQ(mpAPI->GetEnvironmentCount(3), 0u);
    EXPECT_EQ(mpAPI->GetEnvironmentHandle(3, 0), GLAPIPackage::kNoEnvironment);
}

TEST_F(GLAPIPackageTest, InformationIsCopiedInItsLayoutsAndNeverPastTheTable)
{
    EXPECT_STREQ(mpAPI->GetPackageName(3), Mgr().GetPackageInfo(3)->szFileName);
    EXPECT_EQ(mpAPI->GetPackageName(kMissing), nullptr);
    EXPECT_EQ(mpAPI->GetPackageName(kPastTable), nullptr);

    // The Debug family hands out the record itself.
    GLAPIDebug debug;
    debug.Init();
    // Compares addresses, so the caller sees the live record, whereas the GetInformation slots
    // below fill a copy.
    EXPECT_EQ(debug.GetAPI()->GetPackageInfo(3), Mgr().GetPackageInfo(3));
    EXPECT_EQ(debug.GetAPI()->GetPackageInfo(kMissing), nullptr);
    EXPECT_EQ(debug.GetAPI()->GetPackageInfo(kPastTable), nullptr);

    struct Case {
        // The table's slots are data members holding function pointers, so this is a pointer to
        // such a member. It lets one loop run the same checks on three slots.
        bool (*APIPackage::*slot)(uint32_t, PKPackageInfo&);
        size_t copied;
    };
    // The two deprecated slots copy only the leading part of the record, up to the size of their
    // layout, so callers with a shorter structure are not overrun.
    const Case cases[] = {{&APIPackage::GetInformation, sizeof(PKPackageInfo)},
                          {&APIPackage::GetInformation_Deprecated, GLAPIPackage::kInformationSizeV2},
                          {&APIPackage::GetInformation_Deprecated_v1, GLAPIPackage::kInformationSizeV1}};
    for (const Case& c : cases) {
        PKPackageInfo info;
        // A fill pattern makes untouched bytes recognisable: past the copied size each byte must
        // still be 0xCD. For the full-size slot that loop has nothing to check.
        std::memset(&info, 0xCD, sizeof info);
        EXPECT_TRUE((mpAPI->*c.slot)(3, info));
        EXPECT_EQ(std::memcmp(&info, Mgr().GetPackageInfo(3), c.copied), 0) << c.copied;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
        for (size_t i = c.copied; i < sizeof info; ++i)
            EXPECT_EQ(bytes[i], 0xCD) << c.copied << " " << i;
        EXPECT_FALSE((mpAPI->*c.slot)(kPastTable, info));
        EXPECT_FALSE((mpAPI->*c.slot)(kMissing, info));
    }
    // Caching is off here: asking does nothing, for any index.
    mpAPI->Cache(3);
    mpAPI->Cache(kPastTable);
}

} // namespace

} // namespace GLAPIPackageTest_cpp
