/*
 * Runs the save-data calls of nn::fs against a save folder under the fixture's Root() and checks
 * their results and what they leave on disk. Most tests start with FormatAndMount, which leaves
 * the archive mounted as "data:", and then go through Write, Read and FreeBytes. A file named
 * .format in the folder records that the archive was formatted. Host settings and injected faults
 * change capacity, limits and results, and a test sets them before the call they are meant to
 * affect.
 */
#include <filesystem>

#include "Platform/ServicesTest.h"

namespace SaveTest_cpp {

namespace {

class SaveTest : public ServicesTest {
protected:
    // The first mount has to fail as unformatted, so this works once, on an archive that was never
    // formatted. A failed ASSERT leaves this helper but not the test that called it.
    void FormatAndMount()
    {
        ASSERT_EQ(nn::fs::MountSaveData("data:"), nn::fs::ResultUnformatted());
        ASSERT_TRUE(nn::fs::FormatSaveData(1, 0, false).IsSuccess());
        ASSERT_TRUE(nn::fs::MountSaveData("data:").IsSuccess());
    }

    // Opens the file and writes from its start, returning the failure of the open if there is one
    // and the result of the write otherwise. Bytes of an existing file beyond the new data stay as
    // they were.
    nn::Result Write(const char16_t* path, const std::string& data, bool create = true)
    {
        nn::fs::FileOutputStream file;
        if (const nn::Result result = file.TryInitialize(path, create); result.IsFailure()) {
            return result;
        }
        int32_t written = 0;
        return file.TryWrite(&written, data.data(), data.size(), true);
    }

    // Any failure to open gives "<missing>", so an unmounted archive looks the same here as an
    // absent file.
    std::string Read(const char16_t* path)
    {
        nn::fs::FileInputStream file;
        if (file.TryInitialize(path).IsFailure()) {
            return "<missing>";
        }
        std::string data(static_cast<size_t>(file.GetSize()), '\0');
        EXPECT_EQ(file.Read(data.data(), data.size()), static_cast<int32_t>(data.size()));
        return data;
    }

    int64_t FreeBytes()
    {
        // Starts at a value no archive can report, so a call that leaves it unset shows up in the
        // comparison.
        int64_t free = -1;
        EXPECT_TRUE(nn::fs::GetArchiveFreeBytes(&free, "data:").IsSuccess());
        return free;
    }
};

TEST_F(SaveTest, UnformattedArchiveMountsAfterFormat)
{
    FormatAndMount();
    EXPECT_TRUE(std::filesystem::exists(Root() + "/save/.format"));
    ASSERT_TRUE(nn::fs::Unmount("data:").IsSuccess());
    EXPECT_TRUE(nn::fs::MountSaveData().IsSuccess());
}

TEST_F(SaveTest, SaveUnformattedOptionIgnoresAnEarlierFormat)
{
    FormatAndMount();
    nn::fs::Finalize();
    // The .format record of the first format is still on disk. With the option set, a mount
    // succeeds again once a new format has been made.
    host::Config().saveUnformatted = true;
    EXPECT_EQ(nn::fs::MountSaveData(), nn::fs::ResultUnformatted());
    ASSERT_TRUE(nn::fs::FormatSaveData(1, 0).IsSuccess());
    EXPECT_TRUE(nn::fs::MountSaveData().IsSuccess());
}

TEST_F(SaveTest, WrittenFileReadsBackAndIsNotTruncatedOnReopen)
{
    FormatAndMount();
    ASSERT_TRUE(Write(u"data:/slot0", "ABCDEFGH").IsSuccess());
    EXPECT_EQ(Read(u"data:/slot0"), "ABCDEFGH");
    // Two bytes go over the first two of eight: "AB" becomes "xy" and "CDEFGH" stays.
    ASSERT_TRUE(Write(u"data:/slot0", "xy").IsSuccess());
    EXPECT_EQ(Read(u"data:/slot0"), "xyCDEFGH");
}

TEST_F(SaveTest, OpeningWithoutCreateOrForReadingAMissingFileIsNotFound)
{
    FormatAndMount();
    EXPECT_EQ(Write(u"data:/slot0", "x", false), nn::fs::ResultNotFound());
    nn::fs::FileInputStream file;
    EXPECT_EQ(file.TryInitialize(u"data:/slot0"), nn::fs::ResultNotFound());
}

TEST_F(SaveTest, NamesOutsideTheArchiveAreNotFound)
{
    FormatAndMount();
    // Lies beside the save folder, exactly where "data:/../outside" would lead if the parent step
    // were followed.
    WriteFile("outside", "secret");
    // A step to the parent, a subfolder, the archive's own format record and a doubled slash. All
    // give the result of an absent file, even where the file exists on disk.
    const char16_t* paths[] = {u"data:/../outside", u"data:/sub/file", u"data:/.format", u"data://outside"};
    for (const char16_t* path : paths) {
        EXPECT_EQ(Write(path, "x"), nn::fs::ResultNotFound());
        EXPECT_EQ(nn::fs::TryDeleteFile(path), nn::fs::ResultNotFound());
    }
    EXPECT_EQ(ReadFile("outside"), "secret");
}

TEST_F(SaveTest, FilesNeedAMountedArchive)
{
    FormatAndMount();
    ASSERT_TRUE(nn::fs::Unmount("data:").IsSuccess());
    EXPECT_EQ(Write(u"data:/slot0", "x"), nn::fs::ResultNotAccessible());
    int64_t free = 0;
    EXPECT_EQ(nn::fs::GetArchiveFreeBytes(&free, "data:"), nn::fs::ResultNotAccessible());
}

TEST_F(SaveTest, FreeSpaceCountsFilesIn512ByteBlocks)
{
    host::Config().saveCapacity = 4096;
    FormatAndMount();
    EXPECT_EQ(FreeBytes(), 4096);
    ASSERT_TRUE(Write(u"data:/a", "x").IsSuccess());
    EXPECT_EQ(FreeBytes(), 4096 - 512);
    // Sizes round up to whole blocks: 1 byte took 512, 513 bytes take 1024, and the empty file
    // below takes nothing, leaving 4096 - 512 - 1024 = 2560.
    ASSERT_TRUE(Write(u"data:/b", std::string(513, 'b')).IsSuccess());
    EXPECT_EQ(FreeBytes(), 4096 - 512 - 1024);
    ASSERT_TRUE(Write(u"data:/c", std::string()).IsSuccess());
    EXPECT_EQ(FreeBytes(), 4096 - 512 - 1024);
}

TEST_F(SaveTest, WritingPastTheCapacityIsFull)
{
    host::Config().saveCapacity = 1024;
    FormatAndMount();
    // 600 bytes take two blocks, which is all of the 1024, so the next file is refused. Rewriting
    // this one with 1024 bytes fits because it needs no more blocks than it already holds.
    ASSERT_TRUE(Write(u"data:/a", std::string(600, 'a')).IsSuccess());
    EXPECT_EQ(Write(u"data:/b", std::string(425, 'b')), nn::fs::ResultFull());
    EXPECT_TRUE(Write(u"data:/a", std::string(1024, 'a')).IsSuccess());
    EXPECT_EQ(FreeBytes(), 0);
}

TEST_F(SaveTest, FileLimitHoldsOnlyWithStrictLimits)
{
    FormatAndMount();
    ASSERT_TRUE(Write(u"data:/first", "1").IsSuccess());
    EXPECT_TRUE(Write(u"data:/second", "2").IsSuccess());
    // The setting acts on an archive already mounted. A new file is then refused, while rewriting
    // an existing one passes because it adds no file.
    host::Config().strictSaveLimits = true;
    EXPECT_EQ(Write(u"data:/third", "3"), nn::fs::ResultFull());
    EXPECT_TRUE(Write(u"data:/first", "one").IsSuccess());
}

TEST_F(SaveTest, InjectedDamageIsRepairedByFormat)
{
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:save:mount:desc=395@times=1", error)) << error;
    // Formatting first rules out the unformatted result, so description 395 can come only from the
    // fault.
    ASSERT_TRUE(nn::fs::FormatSaveData(1, 0).IsSuccess());
    const nn::Result damaged = nn::fs::MountSaveData();
    EXPECT_EQ(damaged.GetModule(), 17u);
    EXPECT_EQ(damaged.GetDescription(), 395u);
    ASSERT_TRUE(nn::fs::FormatSaveData(1, 0).IsSuccess());
    EXPECT_TRUE(nn::fs::MountSaveData().IsSuccess());
}

TEST_F(SaveTest, InjectedWriteFaultCarriesItsDescription)
{
    FormatAndMount();
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:save:write:desc=210", error)) << error;
    // One byte would fit, so the full result comes from the injected description 210.
    EXPECT_EQ(Write(u"data:/slot0", "x"), nn::fs::ResultFull());
}

TEST_F(SaveTest, FormatWipesTheArchiveFiles)
{
    FormatAndMount();
    ASSERT_TRUE(Write(u"data:/slot0", "data").IsSuccess());
    ASSERT_TRUE(nn::fs::Unmount("data:").IsSuccess());
    ASSERT_TRUE(nn::fs::FormatSaveData(1, 0).IsSuccess());
    ASSERT_TRUE(nn::fs::MountSaveData().IsSuccess());
    EXPECT_EQ(Read(u"data:/slot0"), "<missing>");
}

TEST_F(SaveTest, FormatLeavesAFolderThatIsNoArchiveAlone)
{
    // The folder exists but has no .format record, so the format must refuse it instead of wiping
    // files that are not its own.
    WriteFile("save/notes.txt", "keep me");
    EXPECT_EQ(nn::fs::FormatSaveData(1, 0), nn::fs::ResultNotAccessible());
    EXPECT_EQ(ReadFile("save/notes.txt"), "keep me");
    EXPECT_EQ(nn::fs::MountSaveData(), nn::fs::ResultUnformatted());
}

TEST_F(SaveTest, DeleteRemovesTheFile)
{
    FormatAndMount();
    ASSERT_TRUE(Write(u"data:/slot0", "x").IsSuccess());
    EXPECT_TRUE(nn::fs::TryDeleteFile(u"data:/slot0").IsSuccess());
    EXPECT_EQ(nn::fs::TryDeleteFile(u"data:/slot0"), nn::fs::ResultNotFound());
}

TEST_F(SaveTest, RenameReplacesAnExistingFileInOneStep)
{
    FormatAndMount();
    ASSERT_TRUE(Write(u"data:/slot0", "old").IsSuccess());
    // Writing under a second name and renaming it over the first keeps the old contents whole
    // until the new ones are complete.
    ASSERT_TRUE(Write(u"data:/slot0.tmp", "new").IsSuccess());
    EXPECT_TRUE(nn::fs::TryRenameFile(u"data:/slot0.tmp", u"data:/slot0").IsSuccess());
    EXPECT_EQ(Read(u"data:/slot0"), "new");
    EXPECT_EQ(Read(u"data:/slot0.tmp"), "<missing>");
    EXPECT_TRUE(nn::fs::TryRenameFile(u"data:/slot0", u"data:/slot1").IsSuccess());
    EXPECT_EQ(Read(u"data:/slot1"), "new");
}

TEST_F(SaveTest, RenameRefusesWhatIsNoFileOfTheArchive)
{
    FormatAndMount();
    WriteFile("outside", "secret");
    ASSERT_TRUE(Write(u"data:/slot0", "x").IsSuccess());
    struct Case {
        const char16_t* from;
        const char16_t* to;
        nn::Result expected;
    };
    // The source slot0 exists in each case with a bad target, so the target alone causes the
    // refusal. A target in another archive gives not accessible instead of not found.
    const Case cases[] = {
        {u"data:/missing", u"data:/slot1", nn::fs::ResultNotFound()},
        {u"data:/slot0", u"data:/../outside", nn::fs::ResultNotFound()},
        {u"data:/../outside", u"data:/slot1", nn::fs::ResultNotFound()},
        {u"data:/slot0", u"data:/.format", nn::fs::ResultNotFound()},
        {u"data:/slot0", u"data:/sub/file", nn::fs::ResultNotFound()},
        {u"data:/slot0", u"ROM:/slot1", nn::fs::ResultNotAccessible()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nn::fs::TryRenameFile(c.from, c.to), c.expected);
    // A refused rename must leave both the source and the file outside untouched.
    EXPECT_EQ(Read(u"data:/slot0"), "x");
    EXPECT_EQ(ReadFile("outside"), "secret");
    ASSERT_TRUE(nn::fs::Unmount("data:").IsSuccess());
    EXPECT_EQ(nn::fs::TryRenameFile(u"data:/slot0", u"data:/slot1"), nn::fs::ResultNotAccessible());
}

TEST_F(SaveTest, DirectoryListsFilesInNameOrderWithoutTheFormatRecord)
{
    FormatAndMount();
    // Written out of order, so a listing in order of creation would fail the test.
    for (const char16_t* path : {u"data:/c", u"data:/a", u"data:/b"}) {
        ASSERT_TRUE(Write(path, "1234").IsSuccess());
    }
    nn::fs::Directory dir;
    ASSERT_TRUE(dir.TryInitialize(u"data:/").IsSuccess());
    // Room for two of the three files makes the listing take several reads. Each read goes on
    // where the last one stopped, giving 2, 1 and then 0 entries, and the end is a success with
    // count 0.
    nn::fs::DirectoryEntry entries[2];
    int32_t count = 0;
    ASSERT_TRUE(dir.TryRead(&count, entries, 2).IsSuccess());
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::u16string(entries[0].entryName), u"a");
    EXPECT_EQ(std::u16string(entries[1].entryName), u"b");
    EXPECT_FALSE(entries[0].attributes.isDirectory);
    EXPECT_EQ(entries[0].entrySize, 4);
    ASSERT_TRUE(dir.TryRead(&count, entries, 2).IsSuccess());
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(entries[0].entryName), u"c");
    ASSERT_TRUE(dir.TryRead(&count, entries, 2).IsSuccess());
    EXPECT_EQ(count, 0);
}

} // namespace

} // namespace SaveTest_cpp
