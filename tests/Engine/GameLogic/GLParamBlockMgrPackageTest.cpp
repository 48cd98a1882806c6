// Name tables read by a package load on its loading thread: a good table
// names its ids, a broken one is passed over without breaking the package.
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Package/PKPackageTestFixture.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamDescNameWriter.h"

namespace GLParamBlockMgrPackageTest_cpp {

namespace {

using romwriter::ChunkWriter;

class GLParamBlockMgrPackageTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        gpParamBlockMgrPtr = &mParamBlocks;
    }
    void TearDown() override
    {
        PKPackageTest::TearDown();
        gpParamBlockMgrPtr = nullptr;
    }

    GLParamBlockMgr mParamBlocks;
};

TEST_F(GLParamBlockMgrPackageTest, PackageLoadFillsTheNameTable)
{
    // The broken table's second length runs into the chunks behind it.
    const ChunkWriter broken = ChunkWriter(65).U32(2).U32(0xB1).U32(1).U8('X').U32(0xB2).U32(400).U8('Y');
    romwriter::PackageWriter writer;
    writer.Add(romwriter::LanguageMapChunk({1}))
        .Add(romwriter::ParamDescNameChunk({{0xA1, "DoorArgs"}, {0xA2, "LiftArgs"}}))
        .Add(broken)
        .Add(romwriter::PackageHeaderChunk(1, "After", ""))
        .Add(romwriter::EmptyGameObjsChunk());
    Write("Main.pak", writer.Build());
    Mount();
    PKPackage* main = Mgr().LoadPackage(1, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_URGENT);
    ASSERT_NE(main, nullptr);
    RunLoads();
    EXPECT_EQ(main->GetState() & PKPackage::kStateFailed, 0u);
    EXPECT_STREQ(main->GetName(), "After");
    EXPECT_STREQ(mParamBlocks.GetParamDescName(0xA1), "DoorArgs");
    EXPECT_STREQ(mParamBlocks.GetParamDescName(0xA2), "LiftArgs");
    EXPECT_EQ(mParamBlocks.GetParamDescName(0xB1), nullptr);
    EXPECT_EQ(mParamBlocks.GetParamDescName(0xB2), nullptr);
}

} // namespace

} // namespace GLParamBlockMgrPackageTest_cpp
