#include "Engine/Loading/LDChunk.h"

#include "BaseUtils/Stream/BUMemStream.h"
#include "support/writer/ChunkWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace LDChunkTest_cpp {

using romwriter::Bytes;
using romwriter::ChunkWriter;

namespace {

// A read stream over built bytes.
struct Fixture {
    explicit Fixture(Bytes b)
        : bytes(std::move(b)), stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead)
    {}
    Bytes bytes;
    BUMemStream stream;
};

// A parent holding sub-chunks of types 1, 2, 3; the second has two sub-chunks of its own.
Bytes ThreeDeep()
{
    ChunkWriter parent(9, 7);
    parent.Sub(ChunkWriter(1).U32(0x11111111).U32(0x22222222));
    parent.Sub(ChunkWriter(2).Sub(ChunkWriter(20).U32(20)).Sub(ChunkWriter(21)));
    parent.Sub(ChunkWriter(3).U8(3));
    return parent.Build();
}

} // namespace

TEST(LDChunkTest, NewDescriptorIsClosedWithZeroPositions)
{
    LDChunk chunk;
    EXPECT_TRUE(chunk.IsClosed());
    EXPECT_EQ(chunk.GetEnd(), 0u);
    EXPECT_EQ(chunk.GetCursor(), 0u);
}

TEST(LDChunkTest, ReadTakesTheHeaderAsWritten)
{
    Fixture f(ThreeDeep());
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(f.stream));
    EXPECT_EQ(chunk.GetType(), 9u);
    EXPECT_EQ(chunk.GetVersion(), 7u);
    EXPECT_EQ(chunk.GetSize(), f.bytes.size() - 12);
    EXPECT_EQ(chunk.GetCursor(), 12u);
    EXPECT_EQ(chunk.GetEnd(), f.bytes.size());
    EXPECT_FALSE(chunk.IsClosed());
}

TEST(LDChunkTest, EmptyChunkHasNoSubChunksAndClosesInPlace)
{
    Fixture f(ChunkWriter(5).Build());
    LDChunk chunk, sub;
    ASSERT_TRUE(chunk.Read(f.stream));
    EXPECT_EQ(chunk.GetCursor(), chunk.GetEnd());
    EXPECT_FALSE(chunk.ReadSub(sub, f.stream));
    EXPECT_EQ(chunk.Close(f.stream), 0);
    EXPECT_FALSE(f.stream.Fail());
}

TEST(LDChunkTest, ReadSubVisitsEverySubChunkWhateverEachReaderConsumed)
{
    Fixture f(ThreeDeep());
    LDChunk parent, sub, inner;
    ASSERT_TRUE(parent.Read(f.stream));
    std::vector<unsigned int> seen;
    while (parent.ReadSub(sub, f.stream)) {
        seen.push_back(sub.GetType());
        if (sub.GetType() == 1) {
            EXPECT_EQ(f.stream.ReadInt32(), 0x11111111u); // leave the second word unread
        }
        if (sub.GetType() == 2) {
            ASSERT_TRUE(sub.ReadSub(inner, f.stream));
            EXPECT_EQ(inner.GetType(), 20u);
            EXPECT_EQ(f.stream.ReadInt32(), 20u);
            ASSERT_TRUE(sub.ReadSub(inner, f.stream));
            EXPECT_EQ(inner.GetType(), 21u);
            EXPECT_EQ(inner.GetSize(), 0u);
            EXPECT_FALSE(sub.ReadSub(inner, f.stream));
        }
    }
    EXPECT_EQ(seen, (std::vector<unsigned int>{1, 2, 3}));
    EXPECT_EQ(f.stream.GetPos(), f.bytes.size());
    EXPECT_FALSE(f.stream.Fail());
}

TEST(LDChunkTest, SkipAndCloseReportWhereTheStreamStood)
{
    Bytes bytes = ChunkWriter(1).U32(1).U32(2).Build();
    bytes.resize(bytes.size() + 4, 0xAB); // something after the chunk
    {
        Fixture f(bytes); // read exactly to the end
        LDChunk c;
        ASSERT_TRUE(c.Read(f.stream));
        f.stream.ReadInt32();
        f.stream.ReadInt32();
        EXPECT_EQ(c.Close(f.stream), 0);
        EXPECT_EQ(c.Close(f.stream), 0);
    }
    {
        Fixture f(bytes); // read partly
        LDChunk c;
        ASSERT_TRUE(c.Read(f.stream));
        f.stream.ReadInt32();
        EXPECT_EQ(c.Close(f.stream), 2);
        EXPECT_EQ(f.stream.GetPos(), 20u);
        EXPECT_TRUE(c.IsClosed());
    }
    {
        Fixture f(bytes); // already past the end: no seek back
        LDChunk c;
        ASSERT_TRUE(c.Read(f.stream));
        f.stream.SetPos(22, BUStream::kOriStart);
        EXPECT_EQ(c.Skip(f.stream), 1);
        EXPECT_EQ(f.stream.GetPos(), 22u);
        EXPECT_TRUE(c.IsClosed());
    }
    {
        Fixture f(bytes); // skipped from the payload start
        LDChunk c;
        ASSERT_TRUE(c.Read(f.stream));
        EXPECT_EQ(c.Skip(f.stream), 1);
        EXPECT_EQ(f.stream.GetPos(), 20u);
    }
}

TEST(LDChunkTest, ChangeOffsetRoundTrips)
{
    Fixture f(ThreeDeep());
    LDChunk parent, sub;
    ASSERT_TRUE(parent.Read(f.stream));
    ASSERT_TRUE(parent.ReadSub(sub, f.stream));
    const unsigned long long end = sub.GetEnd();
    const unsigned long long cursor = sub.GetCursor();
    sub.ChangeOffset(cursor, 0);
    EXPECT_EQ(sub.GetCursor(), 0u);
    EXPECT_EQ(sub.GetEnd(), end - cursor);
    sub.ChangeOffset(0, cursor);
    EXPECT_EQ(sub.GetCursor(), cursor);
    EXPECT_EQ(sub.GetEnd(), end);
}

// Broken lists: a sub-chunk is never read past its parent. The list ends
// there without failing the stream (the file itself reads fine), every later
// ReadSub says the same, and the parent still closes at its own end so the
// chunks after it are reached.
TEST(LDChunkTest, BrokenListsEndWithoutFailingTheStream)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int subsBeforeRefusal;
    };
    // A sub-chunk claiming more than its parent holds (the bytes after the
    // parent belong to the next top-level chunk).
    ChunkWriter nestedOverrun(9);
    nestedOverrun.Sub(ChunkWriter(1).U32(1)).Sub(ChunkWriter(2).U32(2).ClaimSize(40));
    // Bytes left in the parent too few for a header.
    ChunkWriter tail = ChunkWriter(9).Sub(ChunkWriter(1).U32(1)).U8(1).U8(2);
    // A first sub-chunk that already runs past the parent.
    ChunkWriter firstOverrun = ChunkWriter(9).Sub(ChunkWriter(1).U32(1).ClaimSize(0xFFFFFFF0u));
    const Bytes next = ChunkWriter(3).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).Build();
    const std::vector<Case> cases = {
        {"nested overrun", nestedOverrun.Build(), 1},
        {"tail shorter than a header", tail.Build(), 1},
        {"first sub-chunk overruns", firstOverrun.Build(), 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = c.bytes;
        bytes.insert(bytes.end(), next.begin(), next.end());
        Fixture f(bytes);
        LDChunk parent, sub;
        ASSERT_TRUE(parent.Read(f.stream)) << c.name;
        int subs = 0;
        while (parent.ReadSub(sub, f.stream)) {
            ++subs;
        }
        EXPECT_EQ(subs, c.subsBeforeRefusal) << c.name;
        EXPECT_FALSE(parent.IsListEnded()) << c.name;
        EXPECT_FALSE(parent.ReadSub(sub, f.stream)) << c.name;
        EXPECT_FALSE(f.stream.Fail()) << c.name;
        EXPECT_LE(f.stream.GetPos(), parent.GetEnd()) << c.name;
        EXPECT_NE(parent.Close(f.stream), 3) << c.name;
        EXPECT_EQ(f.stream.GetPos(), parent.GetEnd()) << c.name;
        LDChunk after;
        ASSERT_TRUE(after.Read(f.stream)) << c.name;
        EXPECT_EQ(after.GetType(), 3u) << c.name;
    }
}

TEST(LDChunkTest, WellFormedListsEndAtTheirEnd)
{
    Fixture f(ThreeDeep());
    LDChunk parent, sub;
    ASSERT_TRUE(parent.Read(f.stream));
    while (parent.ReadSub(sub, f.stream)) {
    }
    EXPECT_TRUE(parent.IsListEnded());
    EXPECT_FALSE(f.stream.Fail());
}

TEST(LDChunkTest, TruncatedFilesAreRefused)
{
    const Bytes whole = ChunkWriter(9).Sub(ChunkWriter(1).U32(1).U32(2)).Build();
    // Cut inside the root header, then inside the payload.
    for (const size_t keep : {size_t{5}, size_t{20}, whole.size() - 1}) {
        Fixture f(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep)));
        LDChunk root;
        EXPECT_FALSE(root.Read(f.stream)) << keep;
        if (keep >= 12) {
            EXPECT_TRUE(f.stream.Fail()) << keep;
        }
    }
}

} // namespace LDChunkTest_cpp
