// A package's HUD windows and HUD 3D objects: handles, names, default window
// parameters, what each record carries, and libraries that do not hold
// together.
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Hud/HUD3DObjStandIn.h"
#include "Engine/Hud/HUDNameTablesStandIn.h"
#include "Engine/Hud/HUDWindowStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKHUDLibs.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace {

using namespace romwriter;

constexpr unsigned int kPackage = 7;
constexpr uint32_t kMenu = 0x3E7;
constexpr uint32_t kPause = 0x9A05E;
constexpr uint32_t kHeroView = 0x4E20;
constexpr uint32_t kHero = 0x4E2000;
constexpr uint32_t kArgsType = 0xA1;

ResourceRecord Record(uint32_t nameCRC, const ChunkWriter& data, std::vector<ChunkWriter> after = {})
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.classData = data;
    record.after = std::move(after);
    return record;
}

ChunkWriter ParamBlocks()
{
    return ParamBlockArrayChunk(1, {ParamBlockChunk(0x51, ArgsRecordWriter(kArgsType).U32(5).Build())});
}

ChunkWriter RefArray()
{
    return ChunkWriter(CM_SUBCHUNK_REF_ARRAY).U32(4).U32(0x7E7).U32(7).U32(0xF0);
}

class PKHUDLibsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLParamBlock::StaticInit();
        GLParamBlockArray::StaticInit();
        gpParamBlockMgrPtr = &mParamBlocks;
    }
    void TearDown() override
    {
        mLibs.Clear();
        HUDNameTablesStandIn::RemovePackage(kPackage);
        gpParamBlockMgrPtr = nullptr;
    }

    void Load(const ResourceLibrary& library)
    {
        mBytes = ResourceLibraryChunk(library).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        if (library.chunkType == CM_CHUNK_HUD_WINDOW_LIBRARY)
            mLibs.LoadWindows(chunk, stream, nullptr, kPackage);
        else
            mLibs.Load3DObjs(chunk, stream, nullptr, kPackage);
        EXPECT_FALSE(stream.Fail());
    }

    GLParamBlockMgr mParamBlocks;
    PKHUDLibs mLibs;
    Bytes mBytes;
};

TEST_F(PKHUDLibsTest, WindowsTakeTheirHandlesNamesAndParts)
{
    ResourceLibrary library;
    library.chunkType = CM_CHUNK_HUD_WINDOW_LIBRARY;
    library.records = {Record(kMenu, ChunkWriter(0).U32(0xDA7A), {RefArray(), ParamBlocks()}),
                       Record(kPause, ChunkWriter(0), {ParamBlocks()})};
    Load(library);
    ASSERT_EQ(mLibs.GetWindowCount(), 2u);
    const uint32_t pauseHandle = kPackage << 16 | 1u;
    EXPECT_EQ(HUDNameTablesStandIn::Find(HUDNameTablesStandIn::TABLE_WINDOWS, kMenu), kPackage << 16 | 0u);
    EXPECT_EQ(HUDNameTablesStandIn::Find(HUDNameTablesStandIn::TABLE_WINDOWS, kPause), pauseHandle);

    const HUDWindow* menu = mLibs.GetWindow(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetNameCRC(), kMenu);
    ASSERT_NE(menu->GetRefResourceArray(), nullptr);
    EXPECT_EQ(menu->GetRefResourceArray()->GetCount(), 2u);
    EXPECT_NE(menu->GetParamBlocks(), nullptr);
    // Without a reference array the parameter block comes next.
    const HUDWindow* pause = mLibs.GetWindow(1);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->GetRefResourceArray(), nullptr);
    EXPECT_NE(pause->GetParamBlocks(), nullptr);

    const HUDWndParam& params = pause->GetParams();
    EXPECT_EQ(params.uiTag, 0xC3D40004u);
    EXPECT_EQ(params.hWnd, pauseHandle);
    EXPECT_EQ(params.uiParent, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(params.afSize[1], 1.0f);
    EXPECT_FLOAT_EQ(params.afScale[0], 1.0f);
    EXPECT_FLOAT_EQ(params.afOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(params.aafColours[3][3], 1.0f);
    EXPECT_FLOAT_EQ(params.afAnchor[1], 0.5f);
    EXPECT_FLOAT_EQ(params.fLast, 0.0f);
    EXPECT_EQ(mLibs.GetWindow(2), nullptr);
}

// A window is in use while both visible and active, or while something
// loaded its data; flag 0x80 stays whatever the new flags say.
TEST(HUDWindowStandInTest, AWindowIsInUseWhileVisibleAndActive)
{
    HUDWindow window;
    window.SetFlags(HUDWindow::kFlagVisible);
    EXPECT_EQ(window.GetUseCount(), 0);
    window.SetFlags(HUDWindow::kFlagVisible | HUDWindow::kFlagActive | HUDWindow::kFlagKept);
    EXPECT_EQ(window.GetUseCount(), 1);
    EXPECT_EQ(window.GetFlags(), HUDWindow::kFlagsInUse) << "0x80 is kept as it was";
    window.SetFlags(HUDWindow::kFlagsInUse | 0x20);
    EXPECT_EQ(window.GetUseCount(), 1) << "still in use: not counted twice";
    window.LoadUsedResourcesDiscardableData(true);
    EXPECT_EQ(window.GetUseCount(), 2);
    EXPECT_NE(window.GetFlags() & HUDWindow::kFlagLoadedAtOnce, 0u);
    window.SetFlags(HUDWindow::kFlagActive);
    EXPECT_EQ(window.GetUseCount(), 1);
    window.SetFlags(0);
    EXPECT_EQ(window.GetUseCount(), 1) << "no longer in use only once";
}

TEST_F(PKHUDLibsTest, HUD3DObjectsComeFromResourceRecordsOnly)
{
    ResourceLibrary library;
    library.chunkType = CM_CHUNK_HUD_3D_OBJECT_LIBRARY;
    library.records = {Record(kHeroView, ChunkWriter(0).U32(kHero), {ParamBlocks()}), Record(kMenu, ChunkWriter(0))};
    library.used = {0x123};
    library.claimedCount = 3;
    Load(library);
    ASSERT_EQ(mLibs.Get3DObjCount(), 2u);
    const HUD3DObj* view = mLibs.Get3DObj(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetHandle(), kPackage << 16 | 0u);
    EXPECT_EQ(view->GetNameCRC(), kHeroView);
    EXPECT_EQ(view->GetObjectCRC(), kHero);
    EXPECT_NE(view->GetParamBlocks(), nullptr);
    // A record too short for the object's name names none.
    EXPECT_EQ(mLibs.Get3DObj(1)->GetObjectCRC(), HUD3DObj::kNoObjectCRC);
    EXPECT_EQ(HUDNameTablesStandIn::Find(HUDNameTablesStandIn::TABLE_3D_OBJECTS, kMenu), kPackage << 16 | 1u);
    EXPECT_EQ(HUDNameTablesStandIn::Find(HUDNameTablesStandIn::TABLE_WINDOWS, kMenu), HUDNameTablesStandIn::kNoHandle);
}

// A count the chunk cannot hold makes nothing; records past a count that
// is too small, and records without data, are not loaded and take no name.
TEST_F(PKHUDLibsTest, CountsAndRecordsThatDoNotFitAreRefused)
{
    struct Case {
        const char* what;
        uint32_t chunkType;
        int64_t claimedCount;
        unsigned int loaded;
    };
    const Case cases[] = {
        {"windows, count past the chunk", CM_CHUNK_HUD_WINDOW_LIBRARY, 0x01000000, 0},
        {"windows, count below the records", CM_CHUNK_HUD_WINDOW_LIBRARY, 1, 1},
        {"HUD 3D objects, count past the chunk", CM_CHUNK_HUD_3D_OBJECT_LIBRARY, 0x01000000, 0},
        {"HUD 3D objects, count below the records", CM_CHUNK_HUD_3D_OBJECT_LIBRARY, 1, 1},
    };
    for (const Case& test : cases) {
        ResourceLibrary library;
        library.chunkType = test.chunkType;
        library.records = {Record(kMenu, ChunkWriter(0).U32(kHero)), Record(kPause, ChunkWriter(0).U32(kHero))};
        library.claimedCount = test.claimedCount;
        Load(library);
        const unsigned int loaded =
            test.chunkType == CM_CHUNK_HUD_WINDOW_LIBRARY ? mLibs.GetWindowCount() : mLibs.Get3DObjCount();
        EXPECT_EQ(loaded, test.loaded) << test.what;
        EXPECT_EQ(HUDNameTablesStandIn::GetCount(HUDNameTablesStandIn::TABLE_WINDOWS) +
                      HUDNameTablesStandIn::GetCount(HUDNameTablesStandIn::TABLE_3D_OBJECTS),
                  test.loaded)
            << test.what;
        mLibs.Clear();
        HUDNameTablesStandIn::RemovePackage(kPackage);
    }
    // A window record holding only its header.
    ChunkWriter headerOnly(CM_CHUNK_HUD_WINDOW_LIBRARY);
    ResourceHeader header;
    header.nameCRC = kMenu;
    headerOnly.Sub(ChunkWriter(0).U32(1)).Sub(ChunkWriter(0).Sub(ChunkWriter(0).Raw(ResourceHeaderBytes(header))));
    mBytes = headerOnly.Build();
    BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    mLibs.LoadWindows(chunk, stream, nullptr, kPackage);
    EXPECT_EQ(mLibs.GetWindowCount(), 0u);
    EXPECT_EQ(HUDNameTablesStandIn::Find(HUDNameTablesStandIn::TABLE_WINDOWS, kMenu), HUDNameTablesStandIn::kNoHandle);
}

TEST(HUDNameTablesStandInTest, APackageTakesItsNamesFromEveryTable)
{
    using Names = HUDNameTablesStandIn;
    Names::Add(Names::TABLE_STRINGS, 0x51, 3u << 20 | 1u << 16 | 2u);
    Names::Add(Names::TABLE_WINDOWS, 0x52, 3u << 16 | 4u);
    Names::Add(Names::TABLE_3D_OBJECTS, 0x53, 3u << 16);
    Names::Add(Names::TABLE_WINDOWS, 0x54, 0x30u << 16);
    Names::RemovePackage(3);
    EXPECT_EQ(Names::Find(Names::TABLE_STRINGS, 0x51), Names::kNoHandle);
    EXPECT_EQ(Names::Find(Names::TABLE_WINDOWS, 0x52), Names::kNoHandle);
    EXPECT_EQ(Names::Find(Names::TABLE_3D_OBJECTS, 0x53), Names::kNoHandle);
    EXPECT_EQ(Names::Find(Names::TABLE_WINDOWS, 0x54), 0x30u << 16);
    Names::RemovePackage(0x30);
}

} // namespace
