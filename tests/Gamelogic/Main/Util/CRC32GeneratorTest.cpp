/*
 * Checks the CRC-32 that turns names into ids: first four entries of its lookup table, then whole
 * names against known results. Names differing only in letter case must give the same id.
 */
#include "Gamelogic/Main/Util/CRC32Generator.h"

#include <vector>

#include <gtest/gtest.h>

namespace CRC32GeneratorTest_cpp {

namespace {

class CRC32GeneratorTest : public ::testing::Test {
protected:
    // Runs before each test, so both the table and the ids are read after initialization.
    void SetUp() override { CRC32Generator::Initialize(); }
};

TEST_F(CRC32GeneratorTest, TableIsTheReflectedCrc32Table)
{
    EXPECT_EQ(CRC32Generator::GetTableEntry(0), 0u);
    EXPECT_EQ(CRC32Generator::GetTableEntry(1), 0x77073096u);
    // Index 128 shifts down to 1 in seven steps, and the eighth leaves exactly the reflected
    // polynomial.
    EXPECT_EQ(CRC32Generator::GetTableEntry(128), 0xEDB88320u);
    EXPECT_EQ(CRC32Generator::GetTableEntry(255), 0x2D02EF8Du);
}

TEST_F(CRC32GeneratorTest, KnownIds)
{
    struct Case {
        const char* name;
        unsigned int id;
    };
    const std::vector<Case> cases = {
        {"DOACTION", 0x7C40FC59},
        {"DoAction", 0x7C40FC59},
        {"abc", 0xA3830348},
        {"ABC", 0xA3830348},
        // Plain CRC-32 values below the smallest id, padded once.
        {"", 0x45DF5C75},
        {"AYVVN", 0x3FB506DF},
        {"ayvvn", 0x3FB506DF},
        {"CK_OR", 0xE0D5E91E},
        // Bytes of 0x80 and above count by their unsigned value, unfolded.
        {"caf\xE9", 0xA6487D67},
        {"\xFF\x80", 0x3F456CAD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRC32Generator::CalculateCRC(c.name), c.id) << '"' << c.name << '"';
}

} // namespace

} // namespace CRC32GeneratorTest_cpp
