// A package's HUD windows and HUD 3D objects: handles, names, default window
// parameters, what each record carries, and libraries that do not hold
// together.
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDWindow.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKHUDLibs.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace PKHUDLibsTest_cpp {

namespace {

using namespace romwriter;

// Forms the upper 16 bits of every handle below; the lower 16 are the record's index, so window 1
// has the handle 0x70001.
constexpr unsigned int kPackage = 7;
constexpr uint32_t kMenu = 0x3E7;
constexpr uint32_t kPause = 0x9A05E;
constexpr uint32_t kHeroView = 0x4E20;
constexpr uint32_t kHero = 0x4E2000;
constexpr uint32_t kArgsType = 0xA1;
constexpr uint32_t kNoHandle = 0xFFFFFFFFu;

// The handle starts as kNoHandle, so a lookup that finds nothing and writes nothing reads as not
// found.
uint32_t FindWindow(uint32_t nameCRC)
{
    uint32_t handle = kNoHandle;
    gpHUDMgrPtr->FindWindow(nameCRC, handle);
    return handle;
}

// Windows and 3D objects have separate lookups: a name known to one must not answer in the other,
// which the 3D object test checks.
uint32_t Find3DObj(uint32_t nameCRC)
{
    uint32_t handle = kNoHandle;
    gpHUDMgrPtr->Find3DObj(nameCRC, handle);
    return handle;
}

// Makes a record of a name, its class data and the chunks that follow the data, in the order
// given. That order matters to windows, whose reference array comes ahead of the parameter blocks.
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
    // These words load as an array of two references, the count that the window test expects.
    return ChunkWriter(CM_SUBCHUNK_REF_ARRAY).U32(4).U32(0x7E7).U32(7).U32(0xF0);
}

class PKHUDLibsTest : public ::testing::Test {
protected:
    // The parameter-block classes and both global managers have to be ready before a library
    // loads, as its records create parameter blocks and enter their names with the HUD manager.
    void SetUp() override
    {
        GLParamBlock::StaticInit();
        GLParamBlockArray::StaticInit();
        gpParamBlockMgrPtr = &mParamBlocks;
        gpHUDMgrPtr = &mHud;
    }
    // The libraries are cleared first, while the managers they use are still reachable. The
    // package's names then leave the HUD manager, and only after that are the global pointers
    // reset, since the managers die with the fixture.
    void TearDown() override
    {
        mLibs.Clear();
        mHud.RemoveCRCFromPak(kPackage);
        gpHUDMgrPtr = nullptr;
        gpParamBlockMgrPtr = nullptr;
    }

    // Picks the loader by the library's chunk type; all types but the window library go to the 3D
    // object loader. It returns nothing because ASSERT needs a void function, so a failed ASSERT
    // leaves only this helper and the test goes on. Tests judge the outcome by the counts.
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
    HUDMgrImp mHud;
    PKHUDLibs mLibs;
    Bytes mBytes;
};

TEST_F(PKHUDLibsTest, WindowsTakeTheirHandlesNamesAndParts)
{
    ResourceLibrary library;
    library.chunkType = CM_CHUNK_HUD_WINDOW_LIBRARY;
    // The first window has both optional parts and the second only the parameter blocks, so the
    // loader must tell by chunk type which part is in front of it.
    library.records = {Record(kMenu, ChunkWriter(0).U32(0xDA7A), {RefArray(), ParamBlocks()}),
                       Record(kPause, ChunkWriter(0), {ParamBlocks()})};
    Load(library);
    ASSERT_EQ(mLibs.GetWindowCount(), 2u);
    const uint32_t pauseHandle = kPackage << 16 | 1u;
    EXPECT_EQ(FindWindow(kMenu), kPackage << 16 | 0u);
    EXPECT_EQ(FindWindow(kPause), pauseHandle);

    const HUDWindow* menu = mLibs.GetWindow(0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetNameCRC(), kMenu);
    ASSERT_NE(menu->GetResourceArray(), nullptr);
    EXPECT_EQ(menu->GetResourceArray()->GetArray().GetCount(), 2u);
    EXPECT_NE(menu->GetParamBlocks(), nullptr);
    // Without a reference array the parameter block comes next.
    const HUDWindow* pause = mLibs.GetWindow(1);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->GetResourceArray(), nullptr);
    EXPECT_NE(pause->GetParamBlocks(), nullptr);

    // A data chunk without a variant leaves the default parameters.
    HUDWndParam params;
    // Filled with a value that is not the default, so that the 0 expected below proves that
    // GetWndParams wrote the field.
    params.uiFlags = 0xFFFF;
    ASSERT_TRUE(pause->GetWndParams(&params));
    EXPECT_EQ(pause->GetHandle(), pauseHandle);
    EXPECT_EQ(pause->GetPendingParent(), kNoHandle);
    EXPECT_EQ(params.uiFlags, 0u);
    EXPECT_FLOAT_EQ(params.afPosition[3], 1.0f);
    EXPECT_FLOAT_EQ(params.afClip[2], 1.0f);
    EXPECT_FLOAT_EQ(params.aafColours[3][3], 1.0f);
    EXPECT_FLOAT_EQ(params.afPivot[1], 0.5f);
    EXPECT_FLOAT_EQ(params.fDepth, 0.0f);
    EXPECT_EQ(mLibs.GetWindow(2), nullptr);
}

TEST_F(PKHUDLibsTest, HUD3DObjectsComeFromResourceRecordsOnly)
{
    ResourceLibrary library;
    library.chunkType = CM_CHUNK_HUD_3D_OBJECT_LIBRARY;
    // The first record's data is one word, the name of the object it shows; the second record's
    // data is empty.
    library.records = {Record(kHeroView, ChunkWriter(0).U32(kHero), {ParamBlocks()}), Record(kMenu, ChunkWriter(0))};
    // The claimed count of 3 covers the two records and this one used entry. Only the records may
    // become objects, so the library ends up with 2.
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
    // The second object is registered under its own name even though it names no object to show.
    EXPECT_EQ(Find3DObj(kMenu), kPackage << 16 | 1u);
    EXPECT_EQ(FindWindow(kMenu), kNoHandle);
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
    // Every case writes the same two records and changes only the count. A count of 0x01000000
    // cannot fit the chunk and loads nothing; a count of 1 loads the first record and leaves out
    // the second.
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
        // Adds up the names of both kinds, so a name entered for a record that was not loaded, or
        // entered under the wrong kind, breaks the match.
        EXPECT_EQ(unsigned(mHud.GetWindowCount() + mHud.Get3DObjCount()), test.loaded) << test.what;
        // The cases share one fixture, so the objects and then their names are removed; otherwise
        // the next case would count them as its own.
        mLibs.Clear();
        mHud.RemoveCRCFromPak(kPackage);
    }
    // A window record holding only its header.
    ChunkWriter headerOnly(CM_CHUNK_HUD_WINDOW_LIBRARY);
    ResourceHeader header;
    header.nameCRC = kMenu;
    // Put together by hand because Record always adds class data. The count says 1 and one record
    // is there, but the record's only child is its header.
    headerOnly.Sub(ChunkWriter(0).U32(1)).Sub(ChunkWriter(0).Sub(ChunkWriter(0).Raw(ResourceHeaderBytes(header))));
    mBytes = headerOnly.Build();
    BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    mLibs.LoadWindows(chunk, stream, nullptr, kPackage);
    // The count fits this time, so the window is left out only for its missing data, and its name
    // must not be entered either.
    EXPECT_EQ(mLibs.GetWindowCount(), 0u);
    EXPECT_EQ(FindWindow(kMenu), kNoHandle);
}

} // namespace

} // namespace PKHUDLibsTest_cpp
