// A main package written to a ROM folder by the package writer is read from
// the game card through the file stream, and its package table reaches the
// package manager through the loader registry.
#include <nn/fs.h>

#include <cstring>

#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackageMgrBC.h"
#include "support/HostTest.h"
#include "support/writer/PackageWriter.h"

namespace PKMainPackageReadTest_cpp {

class PKMainPackageReadTest : public HostTest {
protected:
    void TearDown() override
    {
        // The mount and the drive table are shared by the whole process, so both are undone here;
        // a mapping left in place would steer the file names of the next test.
        nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        HostTest::TearDown();
    }

    // Work memory for the mount made in the test. It is a member so that it outlives the mount,
    // which ends in TearDown.
    alignas(8) unsigned char mRomWork[4096] = {};
};

TEST_F(PKMainPackageReadTest, PackageTableComesFromMainPak)
{
    romwriter::PackageInfoRecord level;
    level.index = 3;
    level.baseName = "Level01";
    level.dependencies = {2};
    romwriter::PackageInfoRecord common;
    common.index = 2;
    common.baseName = "Common";
    ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", "Data/Main.pak", romwriter::MinimalPackage({level, common})));
    ASSERT_TRUE(nn::fs::MountRom(4, 4, mRomWork, sizeof mRomWork).IsSuccess());
    // Maps the drive letter in the manager's file name onto the ROM folder: L:/Main.pak is then
    // opened from /Data/, where the writer put Main.pak.
    BUFileStream::SetPath('L', "/Data/");

    PKPackageMgrBC manager;
    BUFileStream stream;
    ASSERT_TRUE(stream.Open(manager.GetPackageInfo(1)->szFileName, BUStream::kAccRead));
    LDChunk root, chunk;
    ASSERT_TRUE(root.Read(stream));
    int chunks = 0;
    while (root.ReadSub(chunk, stream)) {
        ++chunks;
        // A chunk of another loader, or of none, is left unread; the next ReadSub still has to
        // find the chunk after it.
        if (LDLoader* loader = LDLoader::GetLoader(static_cast<CMChunkTypes_e>(chunk.GetType())); loader == &manager) {
            loader->LoadChunk(chunk, stream, nullptr);
        }
    }
    EXPECT_EQ(chunks, 3);
    EXPECT_FALSE(stream.Fail());
    EXPECT_EQ(stream.GetPos(), stream.GetSize());
    ASSERT_NE(manager.GetPackageInfo(3), nullptr);
    EXPECT_STREQ(manager.GetPackageInfo(3)->szFileName, "L:/Level01.pak");
    EXPECT_TRUE(manager.IsChildOf(3, 2));
}

} // namespace PKMainPackageReadTest_cpp
