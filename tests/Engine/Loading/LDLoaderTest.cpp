/*
 * Checks the static table that maps chunk types to loaders, and the base load that passes over a
 * chunk. Register enters a loader and the static GetLoader finds it, so the tests share one table;
 * their loaders are locals, whose destruction empties the slots again.
 */
#include "Engine/Loading/LDLoader.h"

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/ChunkWriter.h"

#include <gtest/gtest.h>

namespace LDLoaderTest_cpp {

TEST(LDLoaderTest, GetLoaderOutsideTheTableIsNull)
{
    LDLoader loader;
    loader.Register(static_cast<CMChunkTypes_e>(1));
    loader.Register(static_cast<CMChunkTypes_e>(74));
    // Types 1 and 74 both get slots, while 75 lies just past the table; type 2 is inside it but
    // unregistered, so it gives null too.
    EXPECT_EQ(LDLoader::GetLoader(CM_CHUNK_NONE), nullptr);
    EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(75)), nullptr);
    EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(1)), &loader);
    EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(74)), &loader);
    EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(2)), nullptr);
}

TEST(LDLoaderTest, DestroyingALoaderClearsOnlyItsSlots)
{
    LDLoader other;
    other.Register(static_cast<CMChunkTypes_e>(5));
    {
        // The inner scope runs the destructor before the lookups below.
        LDLoader loader;
        loader.Register(static_cast<CMChunkTypes_e>(6));
        loader.Register(static_cast<CMChunkTypes_e>(7));
        loader.Register(static_cast<CMChunkTypes_e>(8));
        EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(7)), &loader);
    }
    for (unsigned int type : {6u, 7u, 8u}) {
        EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(type)), nullptr);
    }
    EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(5)), &other);
}

TEST(LDLoaderTest, LastRegistrationWins)
{
    LDLoader first, second;
    first.Register(static_cast<CMChunkTypes_e>(9));
    second.Register(static_cast<CMChunkTypes_e>(9));
    EXPECT_EQ(LDLoader::GetLoader(static_cast<CMChunkTypes_e>(9)), &second);
}

TEST(LDLoaderTest, BaseLoaderSkipsTheChunk)
{
    romwriter::Bytes bytes = romwriter::ChunkWriter(3).U32(1).U32(2).Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    LDLoader loader;
    // Read leaves the stream at 12, behind the header, so skipping the two words must end at 20.
    EXPECT_EQ(loader.LoadChunk(chunk, stream, nullptr), 1);
    EXPECT_EQ(stream.GetPos(), bytes.size());
}

} // namespace LDLoaderTest_cpp
