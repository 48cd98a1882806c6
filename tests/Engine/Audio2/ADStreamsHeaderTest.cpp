// The streamed-audio file's header: package tables chosen by the active
// language's bit, where each streamed file's audio data starts, the files of
// a package registered and dropped with it, and files whose tables, records
// or headers pass their bounds.
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADStreamFileOffset.h"
#include "Engine/GELanguages.h"
#include "support/writer/ChunkWriter.h"

namespace ADStreamsHeaderTest_cpp {

namespace {

using romwriter::Bytes;
using romwriter::ChunkWriter;

// Builds streams files byte by byte in memory and feeds them to a bank manager, so that offsets,
// sizes and masks can be set to values a regular writer would not produce. Table and PackageHeader
// make the parts, and StreamsFile joins them into one image. Parse keeps that image and reads its
// header; Load then reads one package's table from the same bytes, so Parse has to come first. The
// results are seen through the manager's counts and lookups by id.
struct FileRecord {
    uint64_t offset;
    uint32_t id, extra, gap, size;
};

ChunkWriter Table(const std::vector<FileRecord>& records)
{
    // A record is eight 32-bit words, 32 bytes in all, with the 64-bit offset split low word
    // first.
    ChunkWriter table(0x10);
    for (const FileRecord& r : records)
        table.U32(uint32_t(r.offset))
            .U32(uint32_t(r.offset >> 32))
            .U32(r.id)
            .U32(0x5EED)
            .U32(r.extra)
            .U32(r.gap)
            .U32(r.size)
            .U32(0);
    return table;
}

// One package header: the language mask, then {package, table offset}s.
ChunkWriter PackageHeader(uint32_t mask, const std::vector<std::pair<uint32_t, uint32_t>>& entries)
{
    ChunkWriter header(3);
    // The mask comes once, ahead of the pairs, so it holds for all of this header's packages.
    header.U32(mask);
    for (const auto& [package, offset] : entries)
        header.U32(package).U32(offset);
    return header;
}

// The file: root {language map, package headers}, each table at its offset,
// zeros up to fileSize.
Bytes StreamsFile(const std::vector<uint32_t>& languages, const std::vector<ChunkWriter>& headers,
                  const std::vector<std::pair<uint32_t, ChunkWriter>>& tables, size_t fileSize)
{
    ChunkWriter map(1);
    for (uint32_t language : languages)
        map.U32(language);
    ChunkWriter packages(2);
    for (const ChunkWriter& header : headers)
        packages.Sub(header);
    ChunkWriter root(0);
    root.Sub(map).Sub(packages);
    Bytes bytes = root.Build();
    // The header chunks must fit in fileSize, or the resize below would cut them off.
    EXPECT_LE(bytes.size(), fileSize);
    bytes.resize(fileSize);
    for (const auto& [offset, table] : tables) {
        const Bytes built = table.Build();
        // A table that runs past fileSize makes the file longer instead of being cut.
        if (offset + built.size() > bytes.size())
            bytes.resize(offset + built.size());
        // Tables overwrite what is there, so their offsets must lie beyond the header chunks.
        std::copy(built.begin(), built.end(), bytes.begin() + offset);
    }
    return bytes;
}

class ADStreamsHeaderTest : public ::testing::Test {
protected:
    // Each test gets a new manager, so the registries start out empty.
    void SetUp() override { mpMgr = std::make_unique<ADAudioBankMgr>(); }

    bool Parse(const Bytes& bytes)
    {
        // Kept as a member because Load opens a second stream over the same bytes after this one
        // is gone.
        mFile = bytes;
        BUMemStream stream(mFile.data(), uint32_t(mFile.size()), BUStream::kAccRead);
        return mpMgr->ParseStreamingSamples(stream);
    }

    void Load(uint32_t package)
    {
        // A new stream starts at the beginning of the file, whatever position the parse ended at.
        BUMemStream stream(mFile.data(), uint32_t(mFile.size()), BUStream::kAccRead);
        mpMgr->LoadStreamedFilesHeader(stream, package);
    }

    Bytes mFile;
    std::unique_ptr<ADAudioBankMgr> mpMgr;
};

constexpr uint32_t kTableA = 0x1000;
constexpr uint32_t kTableB = 0x1400;
constexpr size_t kFileSize = 0x2000;

// English is slot 1 (mask 2): the package's second table is the one read.
TEST_F(ADStreamsHeaderTest, OnlyTheActiveLanguagesTableRegistersWithItsDataOffsets)
{
    // Package 5 stands in both headers with different tables, so the ids found tell which mask was
    // used.
    const Bytes file = StreamsFile(
        {LANGUAGE_GERMAN, LANGUAGE_ENGLISH}, {PackageHeader(1, {{5, kTableA}}), PackageHeader(2, {{5, kTableB}})},
        {{kTableA, Table({{100, 0xA1, 0, 0, 10}})},
         {kTableB, Table({{4096, 0xB1, 120, 8, 100}, {5000, 0xB2, 0, 8, 50}, {6000, 0xB3, 0, 0, 0}})}},
        kFileSize);
    ASSERT_TRUE(Parse(file));
    EXPECT_EQ(mpMgr->GetActiveLanguageMask(), 2u);
    for (int round = 0; round < 2; ++round) {
        Load(5);
        // Table B has three records, but 0xB3 has size 0 and is not registered.
        EXPECT_EQ(mpMgr->GetStreamedFileCount(5), 2u);
        EXPECT_EQ(mpMgr->FindStreamFileOffset(0xA1), nullptr);
        EXPECT_EQ(mpMgr->FindStreamFileOffset(0xB3), nullptr);
        const ADStreamFileOffset* withExtra = mpMgr->FindStreamFileOffset(0xB1);
        const ADStreamFileOffset* plain = mpMgr->FindStreamFileOffset(0xB2);
        ASSERT_NE(withExtra, nullptr);
        ASSERT_NE(plain, nullptr);
        // With extra data the audio starts at offset + 36 + extra + gap: 4096 + 36 + 120 + 8 =
        // 4260. Without it, as for 0xB2 below, 24 takes the place of 36: 5000 + 24 + 8 = 5032.
        EXPECT_EQ(withExtra->muiDataOffset, 4260u);
        EXPECT_EQ(withExtra->muiDataSize, 100u);
        EXPECT_EQ(withExtra->muiPackageIndex, 5u);
        EXPECT_EQ(plain->muiDataOffset, 5000u + 24 + 8);

        mpMgr->UnloadStreamedFilesHeader(5);
        EXPECT_EQ(mpMgr->GetStreamedFileCount(5), 0u);
        EXPECT_EQ(mpMgr->FindStreamFileOffset(0xB1), nullptr);
        EXPECT_EQ(mpMgr->FindStreamFileOffset(0xB2), nullptr);
    }
}

// Bounds of the header and of the tables: package indices past the table,
// tables and records that pass the file's end, headers past the 226th.
TEST_F(ADStreamsHeaderTest, EntriesTablesAndRecordsPastTheirBoundsArePassedOver)
{
    constexpr uint32_t kBigTable = 0x1800;
    std::vector<ChunkWriter> headers;
    // Four entries that must give nothing: two package indices beyond the package table, a table
    // offset far past the file's end, and a table that starts inside the file but claims more than
    // the file holds.
    headers.push_back(PackageHeader(1, {{4096, kTableA}, {0xFFFFFFFFu, kTableA}, {6, 0x7FFFFFF0u}, {7, kBigTable}}));
    // A second header with the same mask adds its packages to those of the first.
    headers.push_back(PackageHeader(1, {{8, kTableA}}));
    // Empty headers fill the list up to 225. Package 10 then sits in the 226th, the last one read,
    // and package 9 in the 227th, which is passed over.
    while (headers.size() < ADAudioBankMgr::kMaxPackageHeaders - 1)
        headers.push_back(PackageHeader(1, {}));
    headers.push_back(PackageHeader(1, {{10, kTableB}}));
    headers.push_back(PackageHeader(1, {{9, kTableB}}));
    ChunkWriter big = Table({{100, 0xC1, 0, 0, 10}});
    // Only the declared size changes: 0x10000 bytes from 0x1800 would pass the end at 0x2000, so
    // the table is refused although its one record is really there.
    big.ClaimSize(0x10000);
    // English is the sole language here, so it is slot 0 and its mask is 1, the one all these
    // headers carry.
    const Bytes file = StreamsFile({LANGUAGE_ENGLISH}, headers,
                                   {{kTableA, Table({{100, 0xD1, 0, 0, 10}, {kFileSize - 30, 0xD2, 0, 0, 10}})},
                                    {kTableB, Table({{200, 0xE1, 0, 0, 10}})},
                                    {kBigTable, big}},
                                   kFileSize);
    ASSERT_TRUE(Parse(file));
    for (uint32_t package : {4096u, 6u, 7u, 8u, 9u, 10u})
        Load(package);
    EXPECT_EQ(mpMgr->GetStreamedFileCount(6), 0u);
    EXPECT_EQ(mpMgr->GetStreamedFileCount(7), 0u);
    EXPECT_EQ(mpMgr->FindStreamFileOffset(0xC1), nullptr);
    EXPECT_EQ(mpMgr->GetStreamedFileCount(8), 1u);
    EXPECT_NE(mpMgr->FindStreamFileOffset(0xD1), nullptr);
    // Its audio would start at 8162 + 24 = 8186 and end at 8196, four bytes past the file's 8192.
    // Only this record is dropped; 0xD1 from the same table stays.
    EXPECT_EQ(mpMgr->FindStreamFileOffset(0xD2), nullptr);
    EXPECT_EQ(mpMgr->GetStreamedFileCount(10), 1u);
    // Packages 9 and 10 point to the same table, so the count per package, not a lookup of 0xE1,
    // shows that the 227th header was ignored.
    EXPECT_EQ(mpMgr->GetStreamedFileCount(9), 0u);
    for (uint32_t package : {8u, 10u})
        mpMgr->UnloadStreamedFilesHeader(package);
    EXPECT_EQ(mpMgr->FindStreamFileOffset(0xD1), nullptr);
    EXPECT_EQ(mpMgr->FindStreamFileOffset(0xE1), nullptr);
}

TEST_F(ADStreamsHeaderTest, AnEmptyFileGivesNoLanguagesAndNoPackages)
{
    EXPECT_FALSE(Parse(Bytes{}));
    EXPECT_EQ(mpMgr->GetLanguageSlotCount(), 0u);
    // A load after the failed parse finds no package and leaves the count at zero.
    Load(1);
    EXPECT_EQ(mpMgr->GetStreamedFileCount(1), 0u);
}

} // namespace

} // namespace ADStreamsHeaderTest_cpp
