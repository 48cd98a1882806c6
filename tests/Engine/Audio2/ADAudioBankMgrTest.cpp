// The sound-bank manager's registries: the language map, extra headers with
// their subtitle and second-table slots, shared sample memory and the game
// states' sample lists, read from small built chunks, including ones whose
// counts and offsets pass their data's end.
#include "Engine/Audio2/ADAudioBankMgr.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADExtraHeaderInfos.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/GELanguages.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/ChunkWriter.h"

namespace ADAudioBankMgrTest_cpp {

namespace {

using romwriter::Bytes;
using romwriter::ChunkWriter;
using romwriter::PutU32;

constexpr uint32_t kNoSlot = ADExtraHeaderInfos::kNoSlot;

void PutF32(Bytes& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(out, bits);
}

struct Timing {
    float start, end;
};

// Extra-header data: the language table, one timing block per language
// (present 0 leaves a language without one), then a second table
// {count, hashes, size, keys} unless secondTable is false.
struct ExtraData {
    Bytes bytes;
    uint32_t secondTableOffset = 0;
};

ExtraData BuildData(const std::vector<std::vector<Timing>>& languages, const std::vector<bool>& present,
                    bool secondTable = true)
{
    Bytes blocks;
    std::vector<uint32_t> offsets;
    for (const std::vector<Timing>& timing : languages) {
        offsets.push_back(uint32_t(blocks.size()));
        PutU32(blocks, uint32_t(timing.size()));
        for (const Timing& t : timing) {
            PutU32(blocks, 0);
            PutF32(blocks, t.start);
            PutF32(blocks, t.end);
        }
        blocks.insert(blocks.end(), {'h', 'i', 0, 0});
    }
    ExtraData data;
    for (size_t i = 0; i < languages.size(); ++i) {
        PutU32(data.bytes, offsets[i]);
        PutU32(data.bytes, present[i] ? 1 : 0);
    }
    data.bytes.insert(data.bytes.end(), blocks.begin(), blocks.end());
    data.secondTableOffset = uint32_t(data.bytes.size());
    if (secondTable) {
        // Two hashes and a three-byte key stream right after the table.
        for (uint32_t word : {2u, 16u, 3u, 24u, 0xAAAA0001u, 0xAAAA0002u})
            PutU32(data.bytes, word);
        data.bytes.insert(data.bytes.end(), {7, 8, 9, 0});
    }
    return data;
}

class ADAudioBankMgrTest : public ::testing::Test {
protected:
    void SetUp() override { mpMgr = std::make_unique<ADAudioBankMgr>(); }

    void LoadMap(const std::vector<uint32_t>& words)
    {
        ChunkWriter chunk(1);
        for (uint32_t word : words)
            chunk.U32(word);
        const Bytes bytes = chunk.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), BUStream::kAccRead);
        LDChunk header;
        ASSERT_TRUE(header.Read(stream));
        mpMgr->LoadLanguageMap(header, stream);
        EXPECT_EQ(stream.GetPos(), bytes.size());
    }

    // Loads an extra header of that id over the data; true when it loaded.
    bool LoadHeader(uint32_t id, const Bytes& data, uint32_t secondTableOffset, bool secondTable = true)
    {
        CMExtraHeader header;
        header.muiId = id;
        header.muiDataSize = uint32_t(data.size());
        header.muiSecondTableOffset = secondTableOffset;
        header.muiSecondTable = secondTable ? 1 : 0;
        BUMemStream stream(const_cast<uint8_t*>(data.data()), uint32_t(data.size()), BUStream::kAccRead);
        return mpMgr->LoadExtraHeaderInfos(header, stream);
    }

    const ADExtraHeaderInfos& Infos(uint32_t id)
    {
        const ADExtraHeaderInfos* infos = mpMgr->FindExtraHeaderInfos(id);
        EXPECT_NE(infos, nullptr) << id;
        static const ADExtraHeaderInfos kNone;
        return infos != nullptr ? *infos : kNone;
    }

    std::vector<Timing> Times(StringHandle handle)
    {
        std::vector<Timing> times;
        for (uint32_t i = 0; i < mpMgr->GetStreamingSubStringCount(handle); ++i) {
            Timing t{};
            EXPECT_TRUE(mpMgr->GetStreamingSubStringTimes(handle, i, t.start, t.end));
            times.push_back(t);
        }
        return times;
    }

    std::unique_ptr<ADAudioBankMgr> mpMgr;
};

bool operator==(const Timing& a, const Timing& b)
{
    return a.start == b.start && a.end == b.end;
}

// The engine speaks English here (no engine manager).
struct MapCase {
    const char* name;
    std::vector<uint32_t> words;
    uint32_t count, activeSlot, mask;
    uint8_t firstLanguage;
};

class ADLanguageMapTest : public ADAudioBankMgrTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(ADLanguageMapTest, TheActiveSlotFollowsTheEngineLanguage)
{
    const MapCase& c = GetParam();
    LoadMap(c.words);
    EXPECT_EQ(mpMgr->GetLanguageSlotCount(), c.count);
    EXPECT_EQ(mpMgr->GetActiveLanguageSlot(), c.activeSlot);
    EXPECT_EQ(mpMgr->GetActiveLanguageMask(), c.mask);
    EXPECT_EQ(mpMgr->GetLanguageOfSlot(0), c.firstLanguage);
}

std::vector<uint32_t> ManySlots()
{
    // 33 slots: only the 33rd names English, and the map keeps 32.
    std::vector<uint32_t> words(33, LANGUAGE_GERMAN);
    words[32] = LANGUAGE_ENGLISH;
    return words;
}

INSTANTIATE_TEST_SUITE_P(
    ADLanguageMaps, ADLanguageMapTest,
    ::testing::Values(MapCase{"AliasReadAsEnglish", {0x100 | 14, LANGUAGE_ITALIAN}, 2, 0, 1, LANGUAGE_ENGLISH},
                      MapCase{"LastMatchWins", {3, 1, 5, 1}, 4, 3, 8, LANGUAGE_ITALIAN},
                      MapCase{"FifteenIsFrench", {15, 1}, 2, 1, 2, LANGUAGE_FRENCH},
                      MapCase{"NoMatchTakesSlotZero", {3, 4}, 2, 0, 1, LANGUAGE_ITALIAN},
                      MapCase{"SlotsBeyondThirtyTwoPassedOver", ManySlots(), 32, 0, 1, LANGUAGE_GERMAN},
                      MapCase{"Empty", {}, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return info.param.name; });

TEST_F(ADAudioBankMgrTest, SubtitleTimesOfTheActiveLanguageAndInvalidHandles)
{
    LoadMap({LANGUAGE_ENGLISH, LANGUAGE_FRENCH});
    const ExtraData data = BuildData({{{0.5f, 1.0f}, {1.5f, 2.0f}}, {{3.0f, 4.0f}}}, {true, true});
    ASSERT_TRUE(LoadHeader(7, data.bytes, data.secondTableOffset));
    const StringHandle handle = Infos(7).muiSubtitleHandle;
    ASSERT_NE(handle, kNoSlot);
    EXPECT_EQ(Times(handle), (std::vector<Timing>{{0.5f, 1.0f}, {1.5f, 2.0f}}));
    const ADSubtitleSlot* slot = mpMgr->GetSubtitleSlot(handle);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(std::memcmp(slot->mpText, "hi", 2), 0);

    float start = -1.0f, end = -1.0f;
    EXPECT_FALSE(mpMgr->GetStreamingSubStringTimes(handle, 2, start, end));
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 0.0f);
    for (StringHandle none : {StringHandle{0}, StringHandle{0xFFFFFFFFu}}) {
        EXPECT_EQ(mpMgr->GetStreamingSubStringCount(none), 0u);
        EXPECT_FALSE(mpMgr->GetStreamingSubStringTimes(none, 0, start, end));
    }
}

// English in slot 1 without timing of its own: entry 0's block. A new map
// with English in slot 0 re-binds the loaded record on the language update.
TEST_F(ADAudioBankMgrTest, AnActiveLanguageWithoutTimingUsesEntryZeroAndAnUpdateRebinds)
{
    LoadMap({LANGUAGE_FRENCH, LANGUAGE_ENGLISH});
    const ExtraData data = BuildData({{{0.25f, 0.75f}}, {{5.0f, 6.0f}, {7.0f, 8.0f}}}, {true, false});
    ASSERT_TRUE(LoadHeader(9, data.bytes, data.secondTableOffset));
    const StringHandle handle = Infos(9).muiSubtitleHandle;
    EXPECT_EQ(Times(handle), (std::vector<Timing>{{0.25f, 0.75f}}));

    const ExtraData both = BuildData({{{0.25f, 0.75f}}, {{5.0f, 6.0f}, {7.0f, 8.0f}}}, {true, true});
    ASSERT_TRUE(LoadHeader(10, both.bytes, both.secondTableOffset));
    const StringHandle bound = Infos(10).muiSubtitleHandle;
    EXPECT_EQ(Times(bound), (std::vector<Timing>{{5.0f, 6.0f}, {7.0f, 8.0f}}));
    LoadMap({LANGUAGE_ENGLISH, LANGUAGE_FRENCH});
    mpMgr->UpdateActiveLanguage();
    EXPECT_EQ(Infos(10).muiSubtitleHandle, bound);
    EXPECT_EQ(Times(bound), (std::vector<Timing>{{0.25f, 0.75f}}));
}

TEST_F(ADAudioBankMgrTest, TheSecondTableBindsItsPhonemeBlockAndUnloadClearsBothSlots)
{
    LoadMap({LANGUAGE_ENGLISH});
    const ExtraData data = BuildData({{{1.0f, 2.0f}}}, {true});
    ASSERT_TRUE(LoadHeader(11, data.bytes, data.secondTableOffset));
    const uint32_t handle = Infos(11).muiSecondTableHandle;
    const StringHandle subtitle = Infos(11).muiSubtitleHandle;
    const ADPhonemeBlock* block = mpMgr->GetSecondTableSlot(handle);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->muiMorphCount, 2u);
    EXPECT_EQ(block->mpMorphHashes[0], 0xAAAA0001u);
    EXPECT_EQ(block->mpMorphHashes[1], 0xAAAA0002u);
    ASSERT_EQ(block->muiStreamSize, 3u);
    EXPECT_EQ(block->mpStream[2], 9);

    mpMgr->UnloadExtraHeaderInfos(11);
    mpMgr->UnloadExtraHeaderInfos(11);
    EXPECT_EQ(mpMgr->FindExtraHeaderInfos(11), nullptr);
    EXPECT_EQ(mpMgr->GetSecondTableSlot(handle)->mpStream, nullptr);
    EXPECT_EQ(mpMgr->GetStreamingSubStringCount(subtitle), 0u);
}

// Counts and offsets that pass the data's end leave their slot unbound.
TEST_F(ADAudioBankMgrTest, TimingOrASecondTablePastTheDataLeavesItsSlotUnbound)
{
    LoadMap({LANGUAGE_ENGLISH, LANGUAGE_FRENCH});
    struct Case {
        const char* name;
        uint32_t at;    // byte offset of the word to spoil
        uint32_t value; // its new value
        bool subtitle, secondTable;
    };
    const ExtraData good = BuildData({{{1.0f, 2.0f}}, {{3.0f, 4.0f}}}, {true, true});
    const uint32_t table = good.secondTableOffset;
    const Case cases[] = {
        {"language block offset", 0, 0x7FFFFFF0u, false, true}, {"timing count", 16, 0x20000000u, false, true},
        {"hash list", table + 4, 0xFFFFFFF0u, true, false},     {"hash count", table, 0x40000000u, true, false},
        {"hash list off a word", table + 4, 17, true, false},   {"key stream", table + 12, 26, true, false},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        Bytes bytes = good.bytes;
        std::memcpy(bytes.data() + c.at, &c.value, sizeof c.value);
        ASSERT_TRUE(LoadHeader(id, bytes, table)) << c.name;
        EXPECT_EQ(Infos(id).muiSubtitleHandle != kNoSlot, c.subtitle) << c.name;
        EXPECT_EQ(Infos(id).muiSecondTableHandle != kNoSlot, c.secondTable) << c.name;
        ++id;
    }
    // A second table that would start past the data's end.
    ASSERT_TRUE(LoadHeader(id, good.bytes, uint32_t(good.bytes.size()) - 8));
    EXPECT_EQ(Infos(id).muiSecondTableHandle, kNoSlot);
    // Data the stream cannot give: nothing is registered.
    CMExtraHeader header;
    header.muiId = 999;
    header.muiDataSize = 64;
    Bytes shortData(16);
    BUMemStream stream(shortData.data(), uint32_t(shortData.size()), BUStream::kAccRead);
    EXPECT_FALSE(mpMgr->LoadExtraHeaderInfos(header, stream));
    EXPECT_EQ(mpMgr->FindExtraHeaderInfos(999), nullptr);
}

// One language whose two parts say "HELLO" and "THERE": the language
// table, then `pad` bytes, then the timing block and the UTF-16 text.
Bytes TextData(uint32_t pad)
{
    constexpr uint32_t kParts = 2;
    const std::u16string text(u"HELLO\0THERE", 11); // its last terminator is added below
    const uint32_t partAt[kParts] = {0, 6};
    Bytes bytes;
    PutU32(bytes, pad);
    PutU32(bytes, 1);
    bytes.insert(bytes.end(), pad, 0);
    PutU32(bytes, kParts);
    for (uint32_t i = 0; i < kParts; ++i) {
        PutU32(bytes, partAt[i]);
        PutF32(bytes, float(i));
        PutF32(bytes, float(i + 1));
    }
    for (char16_t c : text + u'\0') {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

std::u16string Or(const char16_t* text, const char16_t* none)
{
    return text != nullptr ? std::u16string(text) : std::u16string(none);
}

// A part's text is read in place; a part the slot does not have, an offset
// past the data, text cut before its terminator, or text off a character
// boundary gives none. The text manager reads global strings through it.
TEST_F(ADAudioBankMgrTest, ASubtitlesPartsAreItsTextWithinTheDataAndTheTextManagerFindsThem)
{
    LoadMap({LANGUAGE_ENGLISH});
    constexpr uint32_t kSecondPartOffset = 8 + 4 + 12; // table, count, first record
    struct Case {
        const char* name;
        uint32_t pad;
        int spoilAt;     // byte offset of a word to spoil, -1 none
        uint32_t value;  // its new value
        size_t cut;      // bytes cut from the data's end
        const char16_t* first;
        const char16_t* second;
    };
    const Case cases[] = {
        {"whole", 0, -1, 0, 0, u"HELLO", u"THERE"},
        {"offset past the data", 0, kSecondPartOffset, 0x40000000u, 0, u"HELLO", u"none"},
        {"offset to the data's last character", 0, kSecondPartOffset, 11, 0, u"HELLO", u""},
        {"last terminator cut", 0, -1, 0, 2, u"HELLO", u"none"},
        {"text off a character boundary", 1, -1, 0, 0, u"none", u"none"},
    };
    uint32_t id = 40;
    for (const Case& c : cases) {
        Bytes bytes = TextData(c.pad);
        if (c.spoilAt >= 0)
            std::memcpy(bytes.data() + c.spoilAt, &c.value, sizeof c.value);
        bytes.resize(bytes.size() - c.cut);
        ASSERT_TRUE(LoadHeader(id, bytes, uint32_t(bytes.size()), false)) << c.name;
        const StringHandle handle = Infos(id).muiSubtitleHandle;
        ASSERT_NE(handle, kNoSlot) << c.name;
        EXPECT_EQ(Or(mpMgr->GetStreamingSubString(handle, 0), u"none"), c.first) << c.name;
        EXPECT_EQ(Or(mpMgr->GetStreamingSubString(handle, 1), u"none"), c.second) << c.name;
        EXPECT_EQ(mpMgr->GetStreamingSubString(handle, 2), nullptr) << c.name;
        mpMgr->UnloadExtraHeaderInfos(id);
        EXPECT_EQ(mpMgr->GetStreamingSubString(handle, 0), nullptr) << c.name;
        ++id;
    }

    const Bytes whole = TextData(0);
    ASSERT_TRUE(LoadHeader(id, whole, uint32_t(whole.size()), false));
    const StringHandle handle = Infos(id).muiSubtitleHandle;
    ADAudioBankMgr* const saved = gpAudioBankMgrPtr;
    gpAudioBankMgrPtr = mpMgr.get();
    EXPECT_EQ(Or(HUDTxtMgrBC::GetLocalizedString(handle, 1), u"none"), u"THERE");
    EXPECT_EQ(HUDTxtMgrBC::GetLocalizedString(0, 0), nullptr);
    gpAudioBankMgrPtr = nullptr;
    EXPECT_EQ(HUDTxtMgrBC::GetLocalizedString(handle, 1), nullptr);
    gpAudioBankMgrPtr = saved;
}

// Slots go round: a freed slot is found again after the ones above it; with
// all 256 in use a new record takes slot 0, and the record that had it
// does not clear it when it goes.
TEST_F(ADAudioBankMgrTest, SlotsAreHandedOutRoundRobinAndAFullTableReusesSlotZero)
{
    LoadMap({LANGUAGE_ENGLISH});
    std::vector<ExtraData> data;
    for (uint32_t i = 0; i <= ADAudioBankMgr::kSlotCount; ++i)
        data.push_back(BuildData({{{float(i), float(i) + 0.5f}}}, {true}));
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(LoadHeader(i, data[i].bytes, data[i].secondTableOffset));
    EXPECT_EQ(Infos(2).muiSubtitleHandle, 3u);
    mpMgr->UnloadExtraHeaderInfos(0);
    for (uint32_t i = 3; i < ADAudioBankMgr::kSlotCount; ++i)
        ASSERT_TRUE(LoadHeader(i, data[i].bytes, data[i].secondTableOffset));
    EXPECT_EQ(Infos(ADAudioBankMgr::kSlotCount - 1).muiSubtitleHandle, ADAudioBankMgr::kSlotCount);
    // The one slot left is slot 0, freed by the first record.
    ASSERT_TRUE(LoadHeader(500, data[0].bytes, data[0].secondTableOffset));
    EXPECT_EQ(Infos(500).muiSubtitleHandle, 1u);
    const uint32_t last = ADAudioBankMgr::kSlotCount;
    ASSERT_TRUE(LoadHeader(last, data[last].bytes, data[last].secondTableOffset));
    EXPECT_EQ(Infos(last).muiSubtitleHandle, 1u);
    EXPECT_EQ(Times(1), (std::vector<Timing>{{float(last), float(last) + 0.5f}}));
    mpMgr->UnloadExtraHeaderInfos(500);
    EXPECT_EQ(Times(1), (std::vector<Timing>{{float(last), float(last) + 0.5f}}));
}

TEST_F(ADAudioBankMgrTest, ASampleImageIsSharedByIdUntilItsLastUserReleasesIt)
{
    unsigned char first[32], second[32];
    EXPECT_EQ(mpMgr->GetAudioSampleMemoryRef(0x1234, first), first);
    EXPECT_EQ(mpMgr->GetAudioSampleMemoryRef(0x1234, second), first);
    EXPECT_EQ(mpMgr->GetAudioSampleMemoryRef(0x1234 + ADAudioBankMgr::kMemoryRefBuckets, second), second);
    EXPECT_FALSE(mpMgr->ReleaseAudioSampleMemoryRef(0x1234));
    EXPECT_TRUE(mpMgr->ReleaseAudioSampleMemoryRef(0x1234));
    EXPECT_TRUE(mpMgr->ReleaseAudioSampleMemoryRef(0x1234));
    EXPECT_EQ(mpMgr->GetAudioSampleMemoryRef(0x1234, second), second);
    EXPECT_TRUE(mpMgr->ReleaseAudioSampleMemoryRef(0x1234 + ADAudioBankMgr::kMemoryRefBuckets));
}

// Records {state, n, n ids}: parsing stops at one that passes the payload;
// a second chunk is ignored.
TEST_F(ADAudioBankMgrTest, StateSampleListsFromTheFirstChunkUpToARecordThatDoesNotFit)
{
    auto load = [this](const ChunkWriter& chunk) {
        const Bytes bytes = chunk.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), BUStream::kAccRead);
        LDChunk header;
        ASSERT_TRUE(header.Read(stream));
        mpMgr->LoadStateInfos(header, stream);
    };
    ChunkWriter empty(4405);
    load(empty);
    ChunkWriter chunk(4405);
    chunk.U32(0xA).U32(2).U32(101).U32(102);
    chunk.U32(0xA + ADAudioBankMgr::kStateBuckets).U32(0);
    chunk.U32(0xC).U32(5).U32(1);
    load(chunk);
    ChunkWriter later(4405);
    later.U32(0xD).U32(1).U32(7);
    load(later);

    unsigned count = 99;
    const unsigned* ids = mpMgr->GetAudioSamplesListFromState(0xA, count);
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ids[0], 101u);
    EXPECT_EQ(ids[1], 102u);
    EXPECT_NE(mpMgr->GetAudioSamplesListFromState(0xA + ADAudioBankMgr::kStateBuckets, count), nullptr);
    EXPECT_EQ(count, 0u);
    for (unsigned state : {0xCu, 0xDu, 0xEu}) {
        count = 99;
        EXPECT_EQ(mpMgr->GetAudioSamplesListFromState(state, count), nullptr) << state;
        EXPECT_EQ(count, 0u);
    }
}

} // namespace

} // namespace ADAudioBankMgrTest_cpp
