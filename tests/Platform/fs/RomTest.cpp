/*
 * Mounts a folder of the host as the ROM card and reads it through nn::fs streams and directories.
 * The fixture lays out a few files, one link that stays inside the card and one that leads out of
 * it; a test then mounts the card and opens paths on it. Lookup ignores case and accepts both
 * separators, but must not leave the card's folder. Further tests cover positions, the limit on
 * open files, listing order and injected faults.
 */
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "Platform/ServicesTest.h"

namespace RomTest_cpp {

namespace {

class RomTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        std::filesystem::create_directories(Root() + "/rom/Data/Sub");
        mMainPak.resize(100);
        for (size_t i = 0; i < mMainPak.size(); ++i) {
            // The byte at offset n has the value n, so the content of a read tells where it took
            // place.
            mMainPak[i] = static_cast<char>(i);
        }
        WriteFile("rom/Data/Main.pak", mMainPak);
        WriteFile("rom/Data/Sub/Level.PAK", "level");
        WriteFile("rom/Readme.txt", "hello");
        WriteFile("secret.txt", "outside the card");
        // Link targets are relative to the link's own folder, so this one leads to the file above
        // the card and the next one to a file on it.
        ASSERT_EQ(symlink("../secret.txt", (Root() + "/rom/escape.txt").c_str()), 0);
        ASSERT_EQ(symlink("Readme.txt", (Root() + "/rom/alias.txt").c_str()), 0);
    }

    nn::Result Mount(int32_t maxFile = 16)
    {
        // Asks for the needed size first and then provides a buffer of that size, as MountRom
        // refuses one that is too small.
        const int32_t size = nn::fs::GetRomRequiredMemorySize(maxFile, 8, false);
        mWorkingMemory.resize(static_cast<size_t>(size));
        return nn::fs::MountRom(maxFile, 8, mWorkingMemory.data(), mWorkingMemory.size(), false);
    }

    std::string mMainPak;
    // A member, so that the memory given to MountRom outlives the call; TearDown finalizes the
    // file system before the fixture frees it.
    std::vector<uint8_t> mWorkingMemory;
};

TEST_F(RomTest, MountAsksForAWorkingBufferOf4096Bytes)
{
    EXPECT_EQ(nn::fs::GetRomRequiredMemorySize(16, 8, false), 4096);
    uint8_t small[16];
    // The size is right but the buffer is null; the next call has a buffer of 16 bytes instead of
    // 4096. Both must fail.
    EXPECT_TRUE(nn::fs::MountRom(16, 8, nullptr, 4096).IsFailure());
    EXPECT_TRUE(nn::fs::MountRom(16, 8, small, sizeof(small)).IsFailure());
    EXPECT_TRUE(Mount().IsSuccess());
    EXPECT_TRUE(nn::fs::Unmount("ROM:").IsSuccess());
}

TEST_F(RomTest, MissingRomFolderFailsToMount)
{
    host::Config().romDir = Root() + "/nonexistent";
    EXPECT_EQ(Mount(), nn::fs::ResultNotFound());
}

TEST_F(RomTest, PathsResolveWhateverTheirCaseAndSeparators)
{
    ASSERT_TRUE(Mount().IsSuccess());
    const char16_t* paths[] = {
        u"ROM:/Data/Main.pak", u"ROM:/data/main.PAK",    u"ROM:\\DATA\\MAIN.PAK",
        u"ROM:Data/Main.pak",  u"ROM:/Data//./Main.pak", u"ROM:\\Data/main.pak",
    };
    for (const char16_t* path : paths) {
        nn::fs::FileInputStream file;
        ASSERT_TRUE(file.TryInitialize(path).IsSuccess()) << std::string(path, path + 20);
        EXPECT_EQ(file.GetSize(), 100);
    }
}

TEST_F(RomTest, PathsLeavingTheCardOrNamingNothingAreNotFound)
{
    ASSERT_TRUE(Mount().IsSuccess());
    // An unpaired surrogate, which is not valid UTF-16. It is spelled out unit by unit and
    // therefore needs its own closing zero.
    const char16_t lone[] = {u'R', u'O', u'M', u':', u'/', 0xD800, u'a', 0};
    // Besides paths that climb out or follow the outward link, this has one without the archive
    // name and one with it in lower case: case is ignored after "ROM:", but not in the name
    // itself.
    const char16_t* paths[] = {
        u"ROM:/../secret.txt",
        u"ROM:/Data/../../secret.txt",
        u"ROM://tmp/secret.txt",
        u"ROM:\\\\tmp\\secret.txt",
        u"ROM:/escape.txt",
        u"ROM:/Data/Missing.pak",
        u"/Data/Main.pak",
        u"rom:/Data/Main.pak",
        lone,
    };
    for (const char16_t* path : paths) {
        nn::fs::FileInputStream file;
        const nn::Result result = file.TryInitialize(path);
        // A path outside the card gives the same result as a missing file.
        EXPECT_EQ(result.GetModule(), 17u);
        EXPECT_EQ(result.GetDescription(), 120u);
    }
}

TEST_F(RomTest, LinkInsideTheCardResolves)
{
    ASSERT_TRUE(Mount().IsSuccess());
    nn::fs::FileInputStream file;
    ASSERT_TRUE(file.TryInitialize(u"ROM:/Alias.txt").IsSuccess());
    EXPECT_EQ(file.GetSize(), 5);
}

TEST_F(RomTest, ReadingPastTheEndGivesTheShorterCount)
{
    ASSERT_TRUE(Mount().IsSuccess());
    nn::fs::FileInputStream file(u"ROM:/Data/Main.pak");
    // Four of the 100 bytes remain from here, so a request for 32 returns 4, and the next read
    // returns 0 without an error.
    file.SetPosition(96);
    char buffer[32] = {};
    int32_t read = -1;
    ASSERT_TRUE(file.TryRead(&read, buffer, sizeof(buffer)).IsSuccess());
    EXPECT_EQ(read, 4);
    EXPECT_EQ(std::string(buffer, 4), mMainPak.substr(96));
    EXPECT_EQ(file.GetPosition(), 100);
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
}

TEST_F(RomTest, SeekFromEachBase)
{
    ASSERT_TRUE(Mount().IsSuccess());
    nn::fs::FileInputStream file(u"ROM:/Data/Main.pak");
    char byte = 0;
    // Three before the end is offset 97, where the byte is 97 as well. Reading it moves to 98, and
    // going back 10 gives 88.
    file.Seek(-3, nn::fs::POSITION_BASE_END);
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, 97);
    file.Seek(-10, nn::fs::POSITION_BASE_CURRENT);
    EXPECT_EQ(file.GetPosition(), 88);
    EXPECT_TRUE(file.TrySeek(-1, nn::fs::POSITION_BASE_BEGIN).IsFailure());
    // A refused seek leaves the position where it was.
    EXPECT_EQ(file.GetPosition(), 88);
}

TEST_F(RomTest, OpeningAFolderOrAnUnmountedCardIsNotAccessible)
{
    nn::fs::FileInputStream file;
    // Without a mount even an existing file gives "not accessible", not "not found".
    EXPECT_EQ(file.TryInitialize(u"ROM:/Data/Main.pak"), nn::fs::ResultNotAccessible());
    ASSERT_TRUE(Mount().IsSuccess());
    EXPECT_EQ(file.TryInitialize(u"ROM:/Data"), nn::fs::ResultNotAccessible());
}

TEST_F(RomTest, OpenFilesBeyondTheMountLimitFailOnlyWhenStrict)
{
    ASSERT_TRUE(Mount(2).IsSuccess());
    nn::fs::FileInputStream files[3];
    EXPECT_TRUE(files[0].TryInitialize(u"ROM:/Data/Main.pak").IsSuccess());
    EXPECT_TRUE(files[1].TryInitialize(u"ROM:/Readme.txt").IsSuccess());
    // The limit of two is enforced from here on, and two files are open, so the third is refused
    // until one is closed.
    host::Config().strictRomLimits = true;
    EXPECT_EQ(files[2].TryInitialize(u"ROM:/Readme.txt"), nn::fs::ResultNotAccessible());
    files[0].Finalize();
    EXPECT_TRUE(files[2].TryInitialize(u"ROM:/Readme.txt").IsSuccess());
    host::Config().strictRomLimits = false;
    EXPECT_TRUE(files[0].TryInitialize(u"ROM:/Data/Main.pak").IsSuccess());
}

TEST_F(RomTest, DirectoryListsItsEntriesInNameOrder)
{
    ASSERT_TRUE(Mount().IsSuccess());
    nn::fs::Directory dir;
    ASSERT_TRUE(dir.TryInitialize(u"ROM:/").IsSuccess());
    nn::fs::DirectoryEntry entries[8];
    int32_t count = 0;
    ASSERT_TRUE(dir.TryRead(&count, entries, 8).IsSuccess());
    // The folder holds four names, but the link that leads off the card is not listed.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::u16string(entries[0].entryName), u"Data");
    EXPECT_TRUE(entries[0].attributes.isDirectory);
    // Order goes by character code, which puts the capital R before the small a.
    EXPECT_EQ(std::u16string(entries[1].entryName), u"Readme.txt");
    EXPECT_EQ(std::u16string(entries[2].entryName), u"alias.txt");
    // The size is that of the link's target, 5 bytes, not of the link.
    EXPECT_EQ(entries[2].entrySize, 5);

    ASSERT_TRUE(dir.TryInitialize(u"ROM:/data/SUB").IsSuccess());
    ASSERT_TRUE(dir.TryRead(&count, entries, 8).IsSuccess());
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(entries[0].entryName), u"Level.PAK");
}

TEST_F(RomTest, InjectedReadFaultFailsTheRead)
{
    ASSERT_TRUE(Mount().IsSuccess());
    nn::fs::FileInputStream file(u"ROM:/Readme.txt");
    std::string error;
    ASSERT_TRUE(host::Faults().Add("fs:rom:read:desc=395@times=1", error)) << error;
    char buffer[8];
    int32_t read = 0;
    EXPECT_EQ(file.TryRead(&read, buffer, sizeof(buffer)), nn::fs::ResultDamaged());
    // The rule is used up by the first read. All 5 bytes still arrive, so the failed read did not
    // move the position.
    EXPECT_TRUE(file.TryRead(&read, buffer, sizeof(buffer)).IsSuccess());
    EXPECT_EQ(read, 5);
}

} // namespace

} // namespace RomTest_cpp
