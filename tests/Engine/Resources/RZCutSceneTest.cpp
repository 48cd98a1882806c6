// Cutscenes: the resident objects and cues, the discardable chunk table with
// chunk 0 and the skip blocks, chunk requests and the refresh that reads
// and frees chunks, and data that does not fit.
#include <cstring>

#include <gtest/gtest.h>

#include "Engine/Resources/RZCutScene.h"
#include "RZModelTestFixture.h"
#include "support/writer/CutSceneWriter.h"

namespace RZCutSceneTest_cpp {

namespace {

using namespace romwriter;

// Load adds muiLoads to this, so a test's first cutscene is named 0xC075, its second 0xC076.
constexpr uint32_t kCutScene = 0xC075;
// In a cue's second field this means that the cue names no file track; loading then gives the cue
// a track of its own.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// Block(0xA0, 16) is sixteen bytes of 0xA0. The blocks built below all have different fills, so a
// single byte read back tells which object and chunk it came from.
Bytes Block(uint8_t fill, size_t size)
{
    return Bytes(size, fill);
}

// The count of two matters to the other tests: a chunk in ThreeChunks carries one block per
// object, and object index 2 is the first one out of range.
CutSceneHeader TwoObjects()
{
    CutSceneHeader header;
    header.duration = 4.0f;
    header.objects = {{0x100, kNone, kNone, kNone, 0.0f, 4.0f}, {0x200, kNone, kNone, kNone, 1.0f, 3.0f}};
    return header;
}

// Three chunks of one second each for two objects; chunk 2 is not a key chunk.
CutSceneData ThreeChunks(uint16_t version)
{
    CutSceneData data;
    data.version = version;
    // Chunk 2 ends at 3.5, apart from both the header's duration of 4.0 and the last key chunk's
    // end at 2.0, so a streamed end taken from the wrong place shows up.
    data.chunks = {{0.0f, 1.0f, true, {Block(0xA0, 16), Block(0xB0, 8)}},
                   {1.0f, 2.0f, true, {Block(0xA1, 32), Block(0xB1, 4)}},
                   {2.0f, 3.5f, false, {Block(0xA2, 4), Block(0xB2, 4)}}};
    // The two skip blocks differ in length and fill, so entry 1 (20 bytes of 0x5B) cannot be
    // mistaken for entry 0 (12 bytes of 0x5A).
    if (version >= RZCutScene::kSkipBlocksVersion)
        data.skipBlocks = {Block(0x5A, 12), Block(0x5B, 20)};
    return data;
}

// LoadData must come before Refresh: it fills mData, and Refresh reads the same bytes again. Each
// opens its own stream over the whole buffer, so a test may cut mData or change the chunk table
// between the two calls to damage what the refresh will find.
class RZCutSceneTest : public RZModelTest {
protected:
    // Each load names a new resource: an unloaded one stays known by its name.
    RZCutScene* Load(const CutSceneHeader& header)
    {
        const uint32_t name = kCutScene + muiLoads++;
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // pointer, so callers check the result for null themselves.
        EXPECT_TRUE(LoadLibrary(kChunkCutSceneLibrary, {CutSceneRecord(name, header)}));
        return Find<RZCutScene>(CM_RESOURCE_CUTSCENE, name);
    }

    // Reads the record the way the loader opens it; the chunks after it
    // stay in mData for the refresh.
    bool LoadData(RZCutScene& cutscene, const CutSceneData& data)
    {
        mData = CutSceneDataBytes(data);
        // The stream is given a pointer into mData, so the vector must be filled first and must
        // not be resized while the stream is in use.
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        LDChunk record;
        LDChunk first;
        // The headers of the record and its first sub-chunk are read here, before the cutscene
        // gets the stream. If either read fails, nothing has been loaded yet and there is nothing
        // to unload.
        if (!record.Read(stream) || !record.ReadSub(first, stream))
            return false;
        // A stream that failed during the load counts as a refusal even if the cutscene itself
        // returned true.
        const bool loaded = cutscene.LoadDiscardableData(record, stream, 0) && !stream.Fail();
        // Cleaning up after a refusal is left to the caller of LoadDiscardableData; the tests for
        // refused data expect an empty chunk table after this.
        if (!loaded)
            cutscene.UnloadDiscardableData();
        return loaded;
    }

    // This neither checks nor clears kFlagRefreshPending itself, so whether a refresh was queued
    // has to be tested separately with TakeRefresh.
    void Refresh(RZCutScene& cutscene)
    {
        BUMemStream stream(mData.data(), static_cast<unsigned int>(mData.size()), BUStream::kAccRead);
        cutscene.RefreshChunks(stream, 0);
    }

    // Whether a refresh was queued since the last call.
    static bool TakeRefresh(RZCutScene& cutscene)
    {
        // Reading the flag also clears it, so a second call with no request in between gives
        // false. Tests also call this and drop the result to forget a refresh left by earlier
        // steps.
        const bool queued = (cutscene.GetFlags() & RZResource::kFlagRefreshPending) != 0;
        cutscene.ClearFlags(RZResource::kFlagRefreshPending);
        return queued;
    }

    Bytes mData;
    uint32_t muiLoads = 0;
};

// The two file tracks take indices 0 and 1. Cue 1 names track 0 and keeps it, while cues 0 and 2
// name none and get 2 and 3 in cue order. That makes 2 + 2 = 4 tracks, and the added ones start at
// 0.
TEST_F(RZCutSceneTest, ObjectsAndCuesAreReadAndOwnTracksNumberedAfterTheFileTracks)
{
    CutSceneHeader header = TwoObjects();
    header.trackValues = {4096, 8192};
    header.cues = {{0, kNone, 0.5f, 0xE1, kNone, kNone}, {1, 0, 1.0f, 0xE2, kNone, kNone}, {0, kNone, 2.0f, 0xE3}};
    RZCutScene* cutscene = Load(header);
    ASSERT_NE(cutscene, nullptr);

    EXPECT_FLOAT_EQ(cutscene->GetDuration(), 4.0f);
    ASSERT_EQ(cutscene->GetObjectCount(), 2u);
    const RZCutSceneObj& second = cutscene->GetObjects()[1];
    EXPECT_EQ(second.muiObjectCRC, 0x200u);
    EXPECT_FLOAT_EQ(second.mfStartTime, 1.0f);
    EXPECT_FLOAT_EQ(second.mfEndTime, 3.0f);
    EXPECT_EQ(second.mhTarget, kNoGameObjHandle);
    ASSERT_EQ(cutscene->GetCueCount(), 3u);
    EXPECT_EQ(cutscene->GetCues()[0].muiTrack, 2u);
    EXPECT_EQ(cutscene->GetCues()[1].muiTrack, 0u);
    EXPECT_EQ(cutscene->GetCues()[2].muiTrack, 3u);
    EXPECT_EQ(cutscene->GetCues()[1].muiAudioEventCRC, 0xE2u);
    ASSERT_EQ(cutscene->GetSoundtrackCount(), 4u);
    const uint32_t* values = cutscene->GetTrackValues();
    EXPECT_EQ(values[0], 4096u);
    EXPECT_EQ(values[1], 8192u);
    EXPECT_EQ(values[2], 0u);
    EXPECT_EQ(values[3], 0u);
}

TEST_F(RZCutSceneTest, CountsThatRunPastTheirSubChunkLeaveTheCutsceneEmpty)
{
    struct Case {
        const char* name;
        int64_t objects, tracks, cues;
    };
    // A count of -1 leaves the true count in place, so a case spoils one count at a time.
    // 0x40000000 times any record size divisible by four is 0 in 32 bits, so a size check done in
    // 32 bits would let it through. The count of 3 overflows nothing and is just one more than the
    // two objects written.
    const Case cases[] = {
        {"objects", 0x40000000, -1, -1},
        {"objects one too many", 3, -1, -1},
        {"tracks", -1, 0x3FFFFFFF, -1},
        {"cues", -1, -1, 0x0AAAAAAB},
    };
    for (const Case& c : cases) {
        CutSceneHeader header = TwoObjects();
        // With two objects, one track, one cue and a duration of 4.0 in the header, the zeros
        // expected below can only come from the refusal.
        header.trackValues = {1};
        header.cues = {{}};
        header.claimedObjects = c.objects;
        header.claimedTracks = c.tracks;
        header.claimedCues = c.cues;
        RZCutScene* cutscene = Load(header);
        // A bad count does not fail the library: the resource is still made and can be found, but
        // it is empty.
        ASSERT_NE(cutscene, nullptr) << c.name;
        EXPECT_EQ(cutscene->GetObjectCount(), 0u) << c.name;
        EXPECT_EQ(cutscene->GetCueCount(), 0u) << c.name;
        EXPECT_EQ(cutscene->GetSoundtrackCount(), 0u) << c.name;
        EXPECT_FLOAT_EQ(cutscene->GetDuration(), 0.0f) << c.name;
    }
}

TEST_F(RZCutSceneTest, DiscardableDataReadsTheTableAndChunkZeroWhichTheLoaderHolds)
{
    for (const uint16_t version : {uint16_t{2}, uint16_t{3}}) {
        RZCutScene* cutscene = Load(TwoObjects());
        ASSERT_NE(cutscene, nullptr);
        ASSERT_TRUE(LoadData(*cutscene, ThreeChunks(version))) << version;

        ASSERT_EQ(cutscene->GetChunkCount(), 3u);
        ASSERT_EQ(cutscene->GetKeyChunkCount(), 2u);
        // Entries of this list are chunk indices. Chunks 0 and 1 are key chunks, so entry 1 is 1,
        // and chunk 2 appears in the table only.
        EXPECT_EQ(cutscene->GetKeyChunks()[1], 1u);
        EXPECT_FLOAT_EQ(cutscene->GetStreamedEnd(), 3.5f) << "the end of the non-key chunk";
        const RZCutSceneChunk* chunks = cutscene->GetChunks();
        // The load reads chunk 0 at once and holds it with one request, which
        // kFlagLoaderHoldsFirst marks as the loader's own. The later chunks have only their table
        // entries until they are requested.
        EXPECT_EQ(chunks[0].muiState.load(), RZCutSceneChunk::kLoaded);
        EXPECT_EQ(chunks[0].miRequests.load(), 1);
        EXPECT_EQ(chunks[1].muiState.load(), RZCutSceneChunk::kAbsent);
        EXPECT_FLOAT_EQ(chunks[2].mfStartTime, 2.0f);
        EXPECT_NE(cutscene->GetCutsceneFlags() & RZCutScene::kFlagLoaderHoldsFirst, 0u);

        uint32_t size = 0;
        // The arguments are the object, then the key chunk. Object 1 in key chunk 0 is Block(0xB0,
        // 8), so byte 7 is the last one, and checking it shows that the block was read to its end.
        const auto* keys = static_cast<const uint8_t*>(cutscene->GetAnimData(1, 0, &size));
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(keys[7], 0xB0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(keys) % RZCutScene::kChunkAlign, 0u);
        EXPECT_EQ(cutscene->GetAnimData(0, 1, &size), nullptr) << "key chunk 1 is not in memory";

        const RZCutScene::Block skip = cutscene->GetSkipData(1);
        // The same constant decides in ThreeChunks whether skip blocks are written, so the
        // expectation follows the data.
        if (version >= RZCutScene::kSkipBlocksVersion) {
            ASSERT_NE(skip.mpData, nullptr);
            EXPECT_EQ(skip.muiLength, 20u);
            EXPECT_EQ(static_cast<const uint8_t*>(skip.mpData)[19], 0x5B);
        } else {
            EXPECT_EQ(skip.mpData, nullptr);
        }
        // The loader's request on chunk 0 is still counted here; it does not keep the unload from
        // going through.
        EXPECT_EQ(cutscene->UnloadDiscardableData(), 1);
        EXPECT_EQ(cutscene->GetChunkCount(), 0u);
    }
}

TEST_F(RZCutSceneTest, KeysAndObjectsOutOfRangeGiveNoData)
{
    RZCutScene* cutscene = Load(TwoObjects());
    ASSERT_NE(cutscene, nullptr);
    ASSERT_TRUE(LoadData(*cutscene, ThreeChunks(3)));
    // No block is 99 bytes long, so the 0 expected below proves that the failed call wrote the
    // size.
    uint32_t size = 99;
    // Index 2 is a valid chunk but not a valid key: only two of the three chunks are key chunks.
    EXPECT_EQ(cutscene->GetAnimData(0, 2, &size), nullptr) << "key == key-chunk count";
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(cutscene->GetAnimData(0, 3, &size), nullptr) << "key above the count";
    EXPECT_EQ(cutscene->GetAnimData(2, 0, &size), nullptr) << "object == object count";
    EXPECT_EQ(cutscene->GetSkipData(2).mpData, nullptr);
}

// The steps build on each other. Chunk 1's request count goes 0, 1, 2, 1, 0, and a refresh is
// queued only when it rises to one and when it falls back to zero. Chunk 0 starts at one because
// of the loader's hold.
TEST_F(RZCutSceneTest, ChunkRequestsTakeOverTheLoadersHoldAndQueueRefreshesAtOneAndZero)
{
    RZCutScene* cutscene = Load(TwoObjects());
    ASSERT_NE(cutscene, nullptr);
    ASSERT_TRUE(LoadData(*cutscene, ThreeChunks(3)));
    RZCutSceneChunk* chunks = cutscene->GetChunks();
    TakeRefresh(*cutscene);

    // If this added a second request instead of taking over the first, the single RemoveChunk(0)
    // further down would leave the count at 1 and chunk 0 in memory.
    cutscene->RequestChunk(0);
    EXPECT_EQ(chunks[0].miRequests.load(), 1) << "the loader's hold becomes the player's";
    EXPECT_FALSE(TakeRefresh(*cutscene));
    EXPECT_EQ(cutscene->GetCutsceneFlags() & RZCutScene::kFlagLoaderHoldsFirst, 0u);

    cutscene->RequestChunk(1);
    EXPECT_TRUE(TakeRefresh(*cutscene));
    cutscene->RequestChunk(1);
    EXPECT_FALSE(TakeRefresh(*cutscene)) << "only the first request queues";
    EXPECT_EQ(chunks[1].miRequests.load(), 2);
    cutscene->RequestChunk(7);
    cutscene->RemoveChunk(7);
    EXPECT_FALSE(TakeRefresh(*cutscene)) << "chunks past the table are ignored";

    // A request only counts and queues; the chunk's bytes arrive with the refresh.
    Refresh(*cutscene);
    EXPECT_EQ(chunks[1].muiState.load(), RZCutSceneChunk::kLoaded);
    uint32_t size = 0;
    const auto* keys = static_cast<const uint8_t*>(cutscene->GetAnimData(0, 1, &size));
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(size, 32u);
    EXPECT_EQ(keys[31], 0xA1);

    cutscene->RemoveChunk(0);
    EXPECT_TRUE(TakeRefresh(*cutscene));
    // The count drops from 2 to 1, so the chunk is still wanted and there is nothing to free yet.
    cutscene->RemoveChunk(1);
    EXPECT_FALSE(TakeRefresh(*cutscene));
    cutscene->RemoveChunk(1);
    EXPECT_TRUE(TakeRefresh(*cutscene));
    // One refresh frees both chunks, as both counts are now at zero.
    Refresh(*cutscene);
    EXPECT_EQ(chunks[0].muiState.load(), RZCutSceneChunk::kAbsent);
    EXPECT_EQ(chunks[1].muiState.load(), RZCutSceneChunk::kAbsent);
    EXPECT_EQ(cutscene->GetAnimData(0, 0, &size), nullptr);

    // Preloading takes the loader's hold again, but chunk 0 was freed, so this time a refresh has
    // to read it.
    cutscene->PreloadFirstChunk();
    EXPECT_EQ(chunks[0].miRequests.load(), 1);
    EXPECT_TRUE(TakeRefresh(*cutscene));
    EXPECT_NE(cutscene->GetCutsceneFlags() & RZCutScene::kFlagLoaderHoldsFirst, 0u);
    cutscene->PreloadFirstChunk();
    EXPECT_EQ(chunks[0].miRequests.load(), 1) << "preloading twice holds once";
    Refresh(*cutscene);
    EXPECT_NE(cutscene->GetAnimData(0, 0, &size), nullptr);
}

TEST_F(RZCutSceneTest, WithoutChunksRequestsDoNothing)
{
    RZCutScene* cutscene = Load(TwoObjects());
    ASSERT_NE(cutscene, nullptr);
    // A default record has no chunks and still loads. The calls below then meet a null table, so
    // they must check the index before they touch an entry.
    CutSceneData data;
    ASSERT_TRUE(LoadData(*cutscene, data));
    EXPECT_EQ(cutscene->GetChunks(), nullptr);
    TakeRefresh(*cutscene);
    cutscene->RequestChunk(0);
    cutscene->PreloadFirstChunk();
    cutscene->RemoveChunk(0);
    EXPECT_FALSE(TakeRefresh(*cutscene));
}

TEST_F(RZCutSceneTest, ATableOrChunkZeroThatDoesNotFitIsRefused)
{
    struct Case {
        const char* name;
        CutSceneData data;
    };
    CutSceneData claimed = ThreeChunks(3);
    claimed.claimedChunks = 0x10000000;
    CutSceneData missingSkip = ThreeChunks(3);
    // With chunk 0's blocks cleared as well, none of their bytes can pass for the missing second
    // skip block.
    missingSkip.skipBlocks.pop_back();
    missingSkip.chunks[0].blocks.clear();
    // Version 2 data has no skip blocks here, so the refusal comes from chunk 0 having one block
    // for two objects.
    CutSceneData shortFirst = ThreeChunks(2);
    shortFirst.chunks[0].blocks.pop_back();
    for (const Case& c : {Case{"chunk count", claimed}, Case{"skip blocks", missingSkip},
                          Case{"chunk 0 blocks", shortFirst}}) {
        RZCutScene* cutscene = Load(TwoObjects());
        ASSERT_NE(cutscene, nullptr);
        EXPECT_FALSE(LoadData(*cutscene, c.data)) << c.name;
        EXPECT_EQ(cutscene->GetChunkCount(), 0u) << c.name;
        EXPECT_EQ(cutscene->GetChunks(), nullptr) << c.name;
    }
}

TEST_F(RZCutSceneTest, AStreamedChunkThatDoesNotFitEndsLoadedWithoutBlocks)
{
    RZCutScene* cutscene = Load(TwoObjects());
    ASSERT_NE(cutscene, nullptr);
    CutSceneData data = ThreeChunks(3);
    data.chunks[1].blocks.pop_back();
    // The load reads only chunk 0's blocks, so the damage to chunk 1 goes unnoticed until its
    // refresh.
    ASSERT_TRUE(LoadData(*cutscene, data));
    // Chunk 2's bytes now stand where chunk 1's second block should be; cut
    // the file inside chunk 1's first block.
    mData.resize(mData.size() - 20);
    cutscene->RequestChunk(1);
    Refresh(*cutscene);
    const RZCutSceneChunk& chunk = cutscene->GetChunks()[1];
    // The loaded state means that the refresh has finished with the chunk, not that data is there.
    // Readers must still check for a null block.
    EXPECT_EQ(chunk.muiState.load(), RZCutSceneChunk::kLoaded);
    EXPECT_EQ(chunk.mpSlots[0].mpData, nullptr);
    EXPECT_EQ(chunk.mpSlots[1].mpData, nullptr);
    uint32_t size = 0;
    EXPECT_EQ(cutscene->GetAnimData(0, 1, &size), nullptr);

    // Changing the table entry directly makes the position itself wrong. 0x7FFFFFF0 is still
    // positive as a signed 32-bit number but lies far beyond the end of mData.
    cutscene->GetChunks()[2].muiOffset = 0x7FFFFFF0;
    cutscene->RequestChunk(2);
    Refresh(*cutscene);
    EXPECT_EQ(cutscene->GetChunks()[2].muiState.load(), RZCutSceneChunk::kLoaded) << "an offset past the file";
}

} // namespace

} // namespace RZCutSceneTest_cpp
