// String-table libraries: tables by language, strings and their timed
// sub-strings, the HUD's string names, and data that does not hold together.
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKStringTable.h"
#include "Engine/Package/PKStringTableLib.h"
#include "support/writer/StringTableWriter.h"

namespace PKStringTableTest_cpp {

namespace {

using namespace romwriter;

constexpr unsigned int kPackage = 9;
constexpr uint32_t kMenus = 0x3E0001;
constexpr uint32_t kSubtitles = 0x3E0002;
constexpr uint32_t kHello = 0x4E110;
constexpr uint32_t kBye = 0xB7E;
constexpr uint32_t kLine = 0x11E;

// Two strings of one sub-string each. Offsets count UTF-16 units, so "Hello" and its terminator
// take 0 to 5 and "Bye" starts at 6. The length 10 is passed explicitly because the constructor
// would otherwise stop at the first terminator.
StringTable Menus()
{
    StringTable table;
    table.header.nameCRC = kMenus;
    table.strings = {{kHello, {{0, 0.0f, 0.0f}}}, {kBye, {{6, 0.0f, 0.0f}}}};
    table.text = std::u16string(u"Hello\0Bye\0", 10);
    return table;
}

// One string of two sub-strings, at offsets 0 and 4, where the second starts at 2.5, the moment
// the first ends.
StringTable Subtitles()
{
    StringTable table;
    table.header.nameCRC = kSubtitles;
    table.strings = {{kLine, {{0, 1.0f, 2.5f}, {4, 2.5f, 4.0f}}}};
    table.text = std::u16string(u"One\0Two\0", 8);
    return table;
}

class PKStringTableTest : public ::testing::Test {
protected:
    void SetUp() override { gpHUDMgrPtr = &mHud; }
    void TearDown() override
    {
        // The names go while the HUD manager is still reachable through the global pointer, which
        // is cleared afterwards.
        mHud.RemoveCRCFromPak(kPackage);
        gpHUDMgrPtr = nullptr;
    }

    // The handle starts as all ones, so a name that is not found comes back as 0xFFFFFFFF.
    static uint32_t FindString(uint32_t nameCRC)
    {
        uint32_t handle = 0xFFFFFFFFu;
        gpHUDMgrPtr->FindString(nameCRC, handle);
        return handle;
    }

    HUDMgrImp mHud;

    // Can be called repeatedly in one test, always on the same mTables, so a later load shows what
    // becomes of the earlier tables. The stream has to stay good even when the library is refused.
    // A failed ASSERT here leaves only this function, not the calling test.
    void Load(const ChunkWriter& library)
    {
        mBytes = library.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mTables.Load(chunk, stream, nullptr, kPackage);
        EXPECT_FALSE(stream.Fail());
    }
    std::u16string Text(unsigned int table, unsigned int string, unsigned int sub) const
    {
        return mTables.GetLocalizedString(table, string, sub);
    }

    Bytes mBytes;
    PKStringTableLib mTables;
};

TEST_F(PKStringTableTest, StringsAndSubStringsOfEachTable)
{
    Load(StringTableLibraryChunk({Menus(), Subtitles()}));
    ASSERT_EQ(mTables.GetCount(), 2u);
    EXPECT_EQ(mTables.GetTable(0)->GetNameCRC(), kMenus);
    EXPECT_EQ(mTables.GetTable(1)->GetStringId(0), kLine);
    EXPECT_EQ(Text(0, 1, 0), u"Bye");
    EXPECT_EQ(Text(1, 0, 1), u"Two");
    EXPECT_EQ(mTables.GetSubStringCount(1, 0), 2u);
    float start = -1.0f;
    float end = -1.0f;
    ASSERT_TRUE(mTables.GetSubStringTimes(1, 0, 1, start, end));
    EXPECT_FLOAT_EQ(start, 2.5f);
    EXPECT_FLOAT_EQ(end, 4.0f);
    // A handle packs the package from bit 20, the table from bit 16 and the string below. With
    // package 9, string 1 of table 0 gives 0x900001, and string 0 of table 1 gives 0x910000.
    EXPECT_EQ(FindString(kBye), kPackage << 20 | 0u << 16 | 1u);
    EXPECT_EQ(FindString(kLine), kPackage << 20 | 1u << 16 | 0u);

    mHud.RemoveCRCFromPak(kPackage);
    EXPECT_EQ(FindString(kBye), 0xFFFFFFFFu);
}

TEST_F(PKStringTableTest, LookupsOutOfRangeGiveNothing)
{
    Load(StringTableLibraryChunk({Subtitles()}));
    // Each row puts one index just past its end and keeps the others valid: table 1 of 1, string 1
    // of 1, sub-string 2 of 2. Every bound is thus tested alone.
    const unsigned int outside[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 2}};
    for (const auto& index : outside) {
        EXPECT_EQ(Text(index[0], index[1], index[2]), u"") << index[0] << index[1] << index[2];
        // Starting at -1 shows that a failed lookup still writes 0 to both times.
        float start = -1.0f;
        float end = -1.0f;
        EXPECT_FALSE(mTables.GetSubStringTimes(index[0], index[1], index[2], start, end));
        EXPECT_EQ(start, 0.0f);
        EXPECT_EQ(end, 0.0f);
    }
    EXPECT_EQ(mTables.GetSubStringCount(0, 1), 0u);
    EXPECT_EQ(mTables.GetSubStringCount(3, 0), 0u);
}

TEST_F(PKStringTableTest, OtherVersionsOfDataAndLibrary)
{
    StringTable newer = Subtitles();
    newer.dataVersion = 5;
    Load(StringTableLibraryChunk({Menus(), newer}));
    ASSERT_EQ(mTables.GetCount(), 2u);
    EXPECT_EQ(mTables.GetTable(1)->GetNameCRC(), kSubtitles);
    EXPECT_EQ(mTables.GetTable(1)->GetStringCount(), 0u) << "data of another version: empty, named";

    // Version 3 still replaces what was there: the two tables of the load before are gone.
    Load(StringTableLibraryChunk({Menus()}, 3));
    EXPECT_EQ(mTables.GetCount(), 0u) << "version 3 makes no tables";
    // Puts a table back first, so that the version 2 load after it has something to leave alone.
    Load(StringTableLibraryChunk({Menus()}, 4));
    Load(StringTableLibraryChunk({Subtitles()}, 2));
    ASSERT_EQ(mTables.GetCount(), 1u) << "older versions leave the tables as they were";
    EXPECT_EQ(mTables.GetTable(0)->GetNameCRC(), kMenus);
}

// Each leaves its table empty (named), the other tables and the stream intact.
TEST_F(PKStringTableTest, DataThatDoesNotHoldTogetherIsRefused)
{
    // Menus really holds two sub-strings, so a claim of 1000 is too many and a claim of 1 too few
    // for its strings.
    StringTable overSubs = Menus();
    overSubs.claimedSubCount = 1000;
    StringTable fewSubs = Menus();
    fewSubs.claimedSubCount = 1;
    StringTable pastText = Subtitles();
    // The text is only 8 units long. This costs just the one sub-string, and the first one of the
    // same string still reads.
    pastText.strings[0].subs[1].textOffset = 400;
    Load(StringTableLibraryChunk({overSubs, fewSubs, pastText, Subtitles()}));
    ASSERT_EQ(mTables.GetCount(), 4u);
    EXPECT_EQ(mTables.GetTable(0)->GetStringCount(), 0u);
    EXPECT_EQ(mTables.GetTable(0)->GetNameCRC(), kMenus);
    EXPECT_EQ(mTables.GetTable(1)->GetStringCount(), 0u);
    EXPECT_EQ(Text(2, 0, 1), u"") << "an offset past the text";
    EXPECT_EQ(Text(2, 0, 0), u"One");
    EXPECT_EQ(Text(3, 0, 1), u"Two");

    // The count is only claimed, as one table is written. The library is refused whole, and the
    // four tables loaded before do not remain.
    Load(StringTableLibraryChunk({Menus()}, 4, 0x7FFFFFFF));
    EXPECT_EQ(mTables.GetCount(), 0u) << "more tables than handles can name";
}

} // namespace

} // namespace PKStringTableTest_cpp
