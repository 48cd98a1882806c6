// The parameter-description name table of chunk 65: names by type id, and
// tables that are truncated or whose counts and lengths overrun them.
#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "GLParamBlockTestSupport.h"
#include "support/writer/ParamDescNameWriter.h"

namespace GLParamBlockMgrNameTableTest_cpp {

namespace {

using romwriter::Bytes;
using romwriter::ChunkWriter;
using romwriter::ParamDescNameChunk;

// Type of the chunk placed behind each table, by which the fixture recognises that the stream
// stopped at the right place.
constexpr uint32_t kNextChunk = 7;

class GLParamBlockMgrNameTableTest : public ::testing::Test {
protected:
    // Loads one chunk followed by another: the loader must leave the stream
    // on the second one's header.
    void LoadTable(const ChunkWriter& table) { LoadTable(mMgr, table); }

    // Takes the manager as an argument so that a test can load into a fresh one. The checks hold
    // for broken tables too: a table that is refused but complete in the stream must be skipped to
    // its end without failing the stream, or the chunks after it could not be read.
    static void LoadTable(GLParamBlockMgr& mgr, const ChunkWriter& table)
    {
        Bytes bytes = table.Build();
        const Bytes next = ChunkWriter(kNextChunk).U32(0x41414141).Build();
        bytes.insert(bytes.end(), next.begin(), next.end());
        GLCutStream stream(bytes);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mgr.LoadNameTable(chunk, stream);
        EXPECT_FALSE(stream.Fail());
        LDChunk after;
        ASSERT_TRUE(after.Read(stream));
        EXPECT_EQ(after.GetType(), kNextChunk);
    }

    std::string Name(uint32_t id) const { return Name(mMgr, id); }

    // Turns a missing name into a printable text, since a std::string must not be built from a
    // null pointer.
    static std::string Name(const GLParamBlockMgr& mgr, uint32_t id)
    {
        const char* name = mgr.GetParamDescName(id);
        return name != nullptr ? name : "<null>";
    }

    GLParamBlockMgr mMgr;
};

// The second id lies exactly one bucket count above the first, which is the same bucket when ids
// are taken modulo that count. Lookup therefore has to compare the whole id and not stop at the
// bucket.
TEST_F(GLParamBlockMgrNameTableTest, NamesAreFoundByTypeId)
{
    EXPECT_EQ(Name(0x1111), "<null>");
    LoadTable(ParamDescNameChunk({{0x1111, "PositionHelper"},
                                  {0x1111 + GLParamBlockMgr::kNameTableBucketCount, "SameBucket"},
                                  {0x2222, "Spawner"}}));
    EXPECT_EQ(Name(0x1111), "PositionHelper");
    EXPECT_EQ(Name(0x1111 + GLParamBlockMgr::kNameTableBucketCount), "SameBucket");
    EXPECT_EQ(Name(0x2222), "Spawner");
    EXPECT_EQ(Name(0x3333), "<null>");
}

TEST_F(GLParamBlockMgrNameTableTest, NamesEndAtTheirLengthOrAtAZeroByte)
{
    // The explicit lengths keep the zero bytes inside the strings. Entry 1 stores five bytes but
    // is named "Ab", and entry 3 starts with a zero and so counts as empty. Finding entry 4 shows
    // that the loader advances by the stored length, not by where the name ends.
    LoadTable(ParamDescNameChunk({{1, std::string("Ab\0cd", 5)}, {2, ""}, {3, std::string("\0x", 2)}, {4, "Z"}}));
    EXPECT_EQ(Name(1), "Ab");
    // Empty names leave their ids unnamed.
    EXPECT_EQ(Name(2), "<null>");
    EXPECT_EQ(Name(3), "<null>");
    EXPECT_EQ(Name(4), "Z");
}

TEST_F(GLParamBlockMgrNameTableTest, AnIdKeepsItsFirstNameAndItsPointer)
{
    LoadTable(ParamDescNameChunk({{5, "First"}}));
    const char* first = mMgr.GetParamDescName(5);
    LoadTable(ParamDescNameChunk({{5, "Second"}, {6, "Other"}}));
    // Compares the pointers, not the text: a name handed out earlier stays valid and unchanged
    // when later tables load. The repeated id 5 is passed over without rejecting the rest of its
    // table, so 6 is still named.
    EXPECT_EQ(mMgr.GetParamDescName(5), first);
    EXPECT_EQ(Name(5), "First");
    EXPECT_EQ(Name(6), "Other");
    // An empty table is a valid one.
    LoadTable(ParamDescNameChunk({}));
    EXPECT_EQ(Name(6), "Other");
}

TEST_F(GLParamBlockMgrNameTableTest, BrokenTablesEnterNothing)
{
    // The payload is a 32-bit count, then for each entry an id, a length and that many name bytes.
    // The length 0xFFFFFFFF also catches bounds checks that wrap: added to a 32-bit position of 4
    // it would give 3.
    struct Case {
        const char* what;
        ChunkWriter chunk;
    };
    // Each broken table starts with a good entry: nothing of it is entered.
    const std::vector<Case> cases = {
        {"empty payload", ChunkWriter(65)},
        {"payload below a count", ChunkWriter(65).U16(1)},
        {"count beyond the entries", ChunkWriter(65).U32(3).U32(1).U32(1).U8('A').U32(2).U32(1).U8('B')},
        {"count of every entry", ChunkWriter(65).U32(0xFFFFFFFF).U32(1).U32(1).U8('A')},
        {"entry header cut", ChunkWriter(65).U32(2).U32(1).U32(10).Raw(Bytes(10, 'A')).U32(2).U16(1)},
        {"length beyond the payload",
         ChunkWriter(65).U32(2).U32(1).U32(1).U8('A').U32(2).U32(5).U8('B').U8('B').U8('B')},
        {"length of every byte", ChunkWriter(65).U32(2).U32(1).U32(1).U8('A').U32(2).U32(0xFFFFFFFF).U32(0)},
        {"another chunk type", ChunkWriter(66).U32(1).U32(1).U32(1).U8('A')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new manager for each case, so that a name entered by one case cannot affect the next.
        GLParamBlockMgr mgr;
        LoadTable(mgr, c.chunk);
        EXPECT_EQ(Name(mgr, 1), "<null>");
        EXPECT_EQ(Name(mgr, 2), "<null>");
    }
}

// At namespace scope because FailCallback is a plain function pointer, and a lambda converts to
// one only if it captures nothing.
int gFailCalls = 0;

TEST_F(GLParamBlockMgrNameTableTest, ShortReadFailsTheStreamAndEntersNothing)
{
    const Bytes bytes = ParamDescNameChunk({{1, "One"}, {2, "Two"}}).Build();
    // The callback is static and shared with other tests, so it is put back at the end.
    void (*savedCallback)() = BUStream::FailCallback;
    BUStream::FailCallback = [] { ++gFailCalls; };
    // Runs the cut stream both with and without a reported size. If the chunk header itself is
    // refused there is no table to load, and that round ends early.
    for (bool reportsSize : {true, false}) {
        gFailCalls = 0;
        GLCutStream stream(bytes, bytes.size() - 2, reportsSize);
        LDChunk chunk;
        if (!chunk.Read(stream))
            continue;
        mMgr.LoadNameTable(chunk, stream);
        EXPECT_TRUE(stream.Fail());
        EXPECT_GE(gFailCalls, 1);
        // Entry 1 lies whole before the cut and is still not entered: a table counts as a whole or
        // not at all.
        EXPECT_EQ(Name(1), "<null>");
    }
    BUStream::FailCallback = savedCallback;
}

TEST_F(GLParamBlockMgrNameTableTest, TablesLoadedTogetherNameEachIdOnce)
{
    constexpr uint32_t kIds = 64;
    std::vector<romwriter::ParamDescNameEntry> a;
    std::vector<romwriter::ParamDescNameEntry> b;
    for (uint32_t id = 1; id <= kIds; ++id) {
        a.push_back({id, "A" + std::to_string(id)});
        b.push_back({id, "B" + std::to_string(id)});
    }
    const Bytes tables[2] = {ParamDescNameChunk(a).Build(), ParamDescNameChunk(b).Build()};
    // Three parties, the two loaders and the test thread, so that the lookups below start together
    // with the loads.
    std::barrier sync(3);
    auto loader = [&](int index) {
        sync.arrive_and_wait();
        GLCutStream stream(tables[index]);
        LDChunk chunk;
        if (chunk.Read(stream))
            mMgr.LoadNameTable(chunk, stream);
    };
    std::thread first(loader, 0);
    std::thread second(loader, 1);
    sync.arrive_and_wait();
    // Lookups while the tables load see a whole name or none.
    for (uint32_t id = 1; id <= kIds; ++id) {
        const char* name = mMgr.GetParamDescName(id);
        if (name != nullptr) {
            // Without its letter the name must be the id: "A7" and "B7" both leave "7", while a
            // half-written name or one of another id would not match.
            EXPECT_EQ(std::string(name).substr(1), std::to_string(id));
        }
    }
    // Both loads must be finished before the last check, which no longer accepts a missing name.
    // Either table may win an id, so A and B can be mixed across ids.
    first.join();
    second.join();
    for (uint32_t id = 1; id <= kIds; ++id) {
        const std::string name = Name(id);
        EXPECT_TRUE(name == "A" + std::to_string(id) || name == "B" + std::to_string(id)) << name;
    }
}

} // namespace

} // namespace GLParamBlockMgrNameTableTest_cpp
