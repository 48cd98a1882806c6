/*
 * Checks what a CSeSource holds and who owns the data behind it. A source is set to bank media, a
 * generated sound, a file path or a block given by the caller, and setting it again replaces the
 * earlier form. A path is copied to the engine's heap and freed once by the source, while a
 * caller's block is just pointed to. LockDataPtr and PrepareData give access to the data;
 * UnLockDataPtr and UnPrepareData end it.
 */
#include "SoundEngine/SeAudiolib/CSeSource.h"

#include <cstring>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeFxBase.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace CSeSourceTest_cpp {

namespace {

constexpr SeUniqueID kMedia = 4000;
constexpr uint32_t kCodec = 0x10001;

SeMediaInformation BankMedia(uint32_t inMemorySize)
{
    // Fields not set below start at zero, so bHasSource, later expected to be true, must come from
    // SetSource.
    SeMediaInformation media = {};
    media.sourceID = kMedia;
    media.uFileID = 77;
    media.uFileOffset = 12;
    media.uInMemoryMediaSize = inMemorySize;
    media.Type = SrcTypeMemory;
    return media;
}

// Sources set in each of their forms, cloned, prepared and locked; their
// path copies counted in the engine's heap.
class CSeSourceTest : public SeEngineTest {};

TEST_F(CSeSourceTest, EachFormSetsItsFields)
{
    CSeSource source;
    EXPECT_EQ(source.GetSourceID(), 0u);
    EXPECT_EQ(source.GetPluginID(), SE_INVALID_PLUGIN_ID);
    EXPECT_EQ(source.GetSrcTypeInfo().mediaInfo.uFileID, SE_INVALID_FILE_ID);

    source.SetSource(kCodec, BankMedia(100));
    EXPECT_EQ(source.GetPluginID(), kCodec);
    EXPECT_TRUE(source.GetSrcTypeInfo().mediaInfo.bHasSource);
    EXPECT_EQ(source.GetSrcTypeInfo().mediaInfo.uFileOffset, 12u);
    EXPECT_FALSE(source.HasPointer());

    // A generated source keeps nothing of the media before it.
    source.SetSource(kMedia + 1);
    // A reference into the source, not a copy, so its fields must be checked before the next
    // SetSource overwrites them.
    const SeMediaInformation& generated = source.GetSrcTypeInfo().mediaInfo;
    EXPECT_EQ(generated.sourceID, kMedia + 1);
    EXPECT_EQ(generated.Type, SrcTypeModelled);
    EXPECT_EQ(generated.uFileID, SE_INVALID_FILE_ID);
    EXPECT_EQ(generated.uFileOffset, 0u);
    EXPECT_EQ(generated.uInMemoryMediaSize, 0u);
    EXPECT_FALSE(generated.bHasSource);
    EXPECT_EQ(source.GetPluginID(), SE_INVALID_PLUGIN_ID);

    source.SetSource(kMedia, kCodec, "Stream/a.wem", true, true);
    const SeMediaInformation& file = source.GetSrcTypeInfo().mediaInfo;
    EXPECT_EQ(file.Type, SrcTypeFile);
    EXPECT_TRUE(file.bIsFromRSX);
    EXPECT_TRUE(file.bExternallySupplied);
    // The path takes the place of a file id, so the id is invalid, and pInMemoryData holds the
    // path copy.
    EXPECT_EQ(file.uFileID, SE_INVALID_FILE_ID);
    EXPECT_STREQ(static_cast<const char*>(source.GetSrcTypeInfo().pInMemoryData), "Stream/a.wem");

    // Freed, the source keeps its plug-in id.
    source.FreeSource();
    EXPECT_FALSE(source.HasPointer());
    EXPECT_EQ(source.GetSourceID(), 0u);
    EXPECT_EQ(source.GetPluginID(), kCodec);
}

TEST_F(CSeSourceTest, APathCopyIsFreedOnceAndACallersBlockNever)
{
    const uint32_t before = Used();
    {
        CSeSource source;
        source.SetSource(kMedia, kCodec, "Stream/a.wem", false, true);
        EXPECT_GT(Used(), before);
        // Re-targeted, then freed twice, then destroyed: one free in all.
        source.SetSource(kMedia, kCodec, "Stream/b.wem", false, true);
        // Setting b.wem already freed a.wem. The first call frees b.wem and the second finds
        // nothing, so usage is back at its starting value.
        source.FreeSource();
        source.FreeSource();
        EXPECT_EQ(Used(), before);
        // Left for the destructor to free.
        source.SetSource(kMedia, kCodec, "Stream/c.wem", false, true);
    }
    EXPECT_EQ(Used(), before);

    static const uint8_t kBlock[16] = {1, 2, 3};
    {
        CSeSource source;
        source.SetSource(kCodec, kBlock, BankMedia(sizeof kBlock));
        const void* data = nullptr;
        uint32_t size = 0;
        CSeUsageSlot* slot = nullptr;
        // The lock returns the caller's own pointer with the size from the media, 16, and no usage
        // slot.
        source.LockDataPtr(data, size, slot);
        EXPECT_EQ(data, kBlock);
        EXPECT_EQ(size, sizeof kBlock);
        EXPECT_EQ(slot, nullptr);
        // A caller's block needs no preparation from the bank.
        EXPECT_EQ(source.PrepareData(), SE_Success);
        source.UnLockDataPtr();
    }
    EXPECT_EQ(kBlock[0], 1u);
}

TEST_F(CSeSourceTest, ACloneRetargetedLeavesItsOriginalAlone)
{
    CSeSource original;
    original.SetSource(kCodec, BankMedia(100));
    CSeSource* clone = original.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSourceID(), kMedia);
    EXPECT_EQ(clone->GetSrcTypeInfo().mediaInfo.uFileOffset, 12u);
    // The clone now holds a path copy of its own; had the two shared state, the original would
    // show a pointer or the file type.
    clone->SetSource(kMedia + 9, kCodec, "External.wem", false, true);
    EXPECT_EQ(original.GetSourceID(), kMedia);
    EXPECT_EQ(original.GetSrcTypeInfo().mediaInfo.Type, SrcTypeMemory);
    EXPECT_FALSE(original.HasPointer());
    // Clone allocates, and the caller has to delete the result.
    SeDelete(g_DefaultPoolId, clone);
}

TEST_F(CSeSourceTest, MissingBankMediaLocksToNothing)
{
    CSeSource source;
    source.SetSource(kCodec, BankMedia(100));
    // Both start with values that the lock must overwrite, so outputs left untouched are noticed.
    const void* data = &source;
    uint32_t size = 1;
    CSeUsageSlot* slot = nullptr;
    source.LockDataPtr(data, size, slot);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(slot, nullptr);
    // Unlocking is allowed even though the lock found nothing.
    source.UnLockDataPtr();
    // Nothing in memory: nothing to prepare.
    source.SetSource(kCodec, BankMedia(0));
    EXPECT_EQ(source.PrepareData(), SE_Success);
    source.UnPrepareData();
}

} // namespace

} // namespace CSeSourceTest_cpp
