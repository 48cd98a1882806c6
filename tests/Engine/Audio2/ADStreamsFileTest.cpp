// The streamed-audio file on the game card: parsed on its thread, kept
// open for the file reader, a package's streamed files registered from it
// and made into streamed sample resources, a missing file that leaves no
// stream; indirect streams; subtitle sub-string times read through the HUD
// API from an extra header.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADExtraHeaderInfos.h"
#include "Engine/Audio2/ADIndirectStreamInfos.h"
#include "Engine/Audio2/ADStreamFileOffset.h"
#include "Engine/Audio2/CMExtraHeader.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZAudioSample.h"
#include "Engine/Resources/RZPackageRez.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STIOStream.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "support/writer/AudioBankWriter.h"
#include "support/writer/ResourceLibraryWriter.h"
#include "support/writer/StreamsWriter.h"

namespace ADStreamsFileTest_cpp {

namespace {

using romwriter::Bytes;
using romwriter::StreamedFile;

// Runs the audio bank manager over a streams file built by the writer and mounted as card data.
// The usual path is to write the fixture, parse the file, load a package's entries, look them up
// by id and unload them again; loading depends on the language mask that parsing has set. Most
// tests use the global manager, while those for the thread and for unusable files make their own.
// Indirect streams and subtitle times go through the same manager's registries without a package
// load.
constexpr uint32_t kPackage = 7;
constexpr uint32_t kOtherPackage = 9;
// Names both a streamed file in the fixture and a sample record held in memory, which sets up the
// name clash in the resource test.
constexpr uint32_t kInMemory = 0xF002;

// Slots [German, English]: English (slot 1, mask 2) is active. Package 7
// has a German table and an English one; package 9 only a German one.
romwriter::StreamsFile Fixture()
{
    // The extra header holds one block of times per language slot: one pair for German, two for
    // English. The differing counts show which block was read.
    StreamedFile withExtra{0xF001, true,
                           romwriter::ExtraHeader{0xE001, {{{{0.5f, 1.0f}}}, {{{1.5f, 2.0f}, {2.5f, 3.0f}}}}}, 8,
                           romwriter::PcmWave(32728, 64)};
    StreamedFile plain{kInMemory, false, {}, 4, romwriter::PcmWave(32728, 16)};
    // Listed only under mask 1, so finding this id would mean that the inactive language's table
    // was read.
    StreamedFile german{0xF0DE, false, {}, 0, romwriter::PcmWave(32728, 16)};
    romwriter::StreamsFile file;
    file.languages = {LANGUAGE_GERMAN, LANGUAGE_ENGLISH};
    // Each header's mask is the bit of a slot in the languages list: 1 for slot 0, 2 for slot 1.
    file.headers = {{1, {{kPackage, {german}}, {kOtherPackage, {german}}}}, {2, {{kPackage, {withExtra, plain}}}}};
    return file;
}

class ADStreamsFileTest : public PKPackageTest {
protected:
    // Only puts the file in place; a test still has to parse it. mPlaces receives the offsets the
    // writer chose, against which the registered entries are compared.
    void WriteFixture()
    {
        mFile = romwriter::BuildStreamsFile(Fixture(), &mPlaces);
        Write("Streams2.dat", mFile);
        Mount();
    }
    // Reads the global on each call, so it follows whichever manager is installed at that moment.
    ADAudioBankMgr& Banks() { return *gpAudioBankMgrPtr; }

    Bytes mFile;
    std::vector<romwriter::StreamedFilePlace> mPlaces;
};

TEST_F(ADStreamsFileTest, ParsedFileRegistersTheActiveLanguagesFilesOfAPackage)
{
    WriteFixture();
    ASSERT_TRUE(Banks().ParseStreamingSamples(ADAudioBankMgr::kStreamsPath));
    EXPECT_NE(gpStreamMgrPtr->GetStateFlags() & STStreamMgr::kStateStreamsParsed, 0u);
    // English is slot 1, so the mask is 1 << 1 = 2.
    EXPECT_EQ(Banks().GetActiveLanguageMask(), 2u);
    EXPECT_EQ(Banks().GetStreamsDatSize(), mFile.size());
    ASSERT_NE(Banks().GetIOStream(0), nullptr);

    // The second round shows that unloading leaves the parsed header usable for another load.
    for (int round = 0; round < 2; ++round) {
        Banks().LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kPackage);
        // This package has a table only under the German mask, so the load finds nothing to
        // register and needs no unload later.
        Banks().LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kOtherPackage);
        EXPECT_EQ(Banks().GetStreamedFileCount(kPackage), 2u);
        EXPECT_EQ(Banks().GetStreamedFileCount(kOtherPackage), 0u);
        EXPECT_EQ(Banks().FindStreamFileOffset(0xF0DE), nullptr);
        for (const romwriter::StreamedFilePlace& place : mPlaces) {
            // The writer also reports places for the German file, which must stay unregistered.
            if (place.id == 0xF0DE)
                continue;
            const ADStreamFileOffset* file = Banks().FindStreamFileOffset(place.id);
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->muiRecordOffset, place.recordOffset);
            EXPECT_EQ(file->muiDataOffset, place.dataOffset);
            EXPECT_EQ(file->muiKept, 0x5EEDu);
            // The audio data starts with the RIFF header the writer put there.
            EXPECT_EQ(mFile[file->muiDataOffset], 'R');
        }
        Banks().UnloadStreamedFilesHeader(kPackage);
        EXPECT_EQ(Banks().FindStreamFileOffset(0xF001), nullptr);
    }
    EXPECT_TRUE(Banks().AreRegistriesEmpty());
}

// The thread parses and ends; destroying the manager joins it.
TEST_F(ADStreamsFileTest, ParsingThreadParsesTheFileAndEnds)
{
    WriteFixture();
    // The global names the local manager for as long as the parsing thread can run, and is put
    // back only after the manager's destructor has joined the thread. The checks in between are
    // EXPECTs, which do not return, so a failed one cannot skip the restore.
    ADAudioBankMgr* const saved = gpAudioBankMgrPtr;
    {
        ADAudioBankMgr own;
        gpAudioBankMgrPtr = &own;
        own.StartStreamingSamplesParsing();
        // A second start must do no harm: the package still ends up with two files, not four.
        own.StartStreamingSamplesParsing();
        // A package load waits for the parse before it looks for its files.
        own.LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kPackage);
        EXPECT_EQ(own.GetStreamedFileCount(kPackage), 2u);
        own.UnloadStreamedFilesHeader(kPackage);
    }
    gpAudioBankMgrPtr = saved;
    EXPECT_NE(gpStreamMgrPtr->GetStateFlags() & STStreamMgr::kStateStreamsParsed, 0u);
}

TEST_F(ADStreamsFileTest, MissingOrEmptyFileLeavesNoStream)
{
    // The missing case has to run first, because the empty file written in the second pass stays
    // in place.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        if (empty)
            Write("Streams2.dat", Bytes{});
        // A new manager for each pass, so nothing from the first failure can carry over to the
        // second.
        ADAudioBankMgr own;
        EXPECT_FALSE(own.ParseStreamingSamples(ADAudioBankMgr::kStreamsPath));
        EXPECT_EQ(own.GetIOStream(0), nullptr);
        EXPECT_EQ(own.GetStreamsDatSize(), ADAudioBankMgr::kNoStreamSize);
        // Loading after a failed parse is allowed and registers nothing.
        own.LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kPackage);
        EXPECT_EQ(own.GetStreamedFileCount(kPackage), 0u);
    }
}

// The package's streamed files become streamed samples after its sample
// library; a sample of that name held in memory stays as it is.
TEST_F(ADStreamsFileTest, StreamedFilesBecomeStreamedSamplesOfThePackage)
{
    WriteFixture();
    ASSERT_TRUE(Banks().ParseStreamingSamples(ADAudioBankMgr::kStreamsPath));
    // The streamed files must be registered before the library is loaded, since that load is what
    // turns them into samples.
    Banks().LoadStreamedFilesHeader(ADAudioBankMgr::kStreamsPath, kPackage);
    romwriter::ResourceRecord memory;
    memory.header.nameCRC = kInMemory;
    memory.header.type = CM_RESOURCE_AUDIO_SAMPLE;
    memory.classData = romwriter::ChunkWriter(CM_SUBCHUNK_AUDIO_SAMPLE_DATA);
    memory.classData.U32(1).U32(0).U32(64);
    romwriter::ResourceLibrary library;
    library.chunkType = romwriter::kChunkAudioSampleLibrary;
    library.records = {memory};
    const Bytes bytes = romwriter::ResourceLibraryChunk(library).Build();
    // The stream takes a non-const pointer, hence the cast; it is opened for reading only.
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    // Reads the chunk's header first; the library load then takes both the chunk and the stream.
    ASSERT_TRUE(chunk.Read(stream));
    gpResourceMgrPtr->LoadRezLibrary(chunk, stream, kPackage);

    const RZPackageRez* rez = gpResourceMgrPtr->GetPackageRez(kPackage);
    ASSERT_NE(rez, nullptr);
    // One record in memory plus two streamed files give two entries, not three: 0xF002 is in both
    // and counts once.
    EXPECT_EQ(rez->mauiEntryCount[CM_RESOURCE_AUDIO_SAMPLE], 2u);
    RZResource* streamed = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_SAMPLE, 0xF001, false);
    ASSERT_NE(streamed, nullptr);
    EXPECT_TRUE(static_cast<RZAudioSample*>(streamed)->IsPurelyStreamed());
    // The lookup handed out a reference, which the test has to give back.
    streamed->Release();
    RZResource* held = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_AUDIO_SAMPLE, kInMemory, false);
    ASSERT_NE(held, nullptr);
    EXPECT_FALSE(static_cast<RZAudioSample*>(held)->IsPurelyStreamed());
    held->Release();
    // The package's resources go first, then the file entries from which the streamed sample was
    // made.
    gpResourceMgrPtr->RemovePackageRef(kPackage, false);
    Banks().UnloadStreamedFilesHeader(kPackage);
}

TEST_F(ADStreamsFileTest, IndirectStreamsRegisterOncePerFileIdAndUnloadTheirExtraHeader)
{
    ADIndirectStreamInfos infos;
    infos.muiValue = 3;
    infos.muiFileId = 0xC0FFEE;
    infos.muiSize = 4096;
    infos.muiCookie = 0xE7;
    EXPECT_TRUE(Banks().RegisterIndirectStream(infos));
    // The file id is already taken, so the repeat is refused and the first entry stays.
    EXPECT_FALSE(Banks().RegisterIndirectStream(infos));
    CMExtraHeader header;
    header.muiId = 0xEE77;
    Bytes none;
    // A stream of zero bytes is enough here: the extra header registers under its id even with no
    // data behind it.
    BUMemStream empty(none.data(), 0, BUStream::kAccRead);
    ASSERT_TRUE(Banks().LoadExtraHeaderInfos(header, empty));
    ADIndirectStreamInfos found;
    ASSERT_TRUE(Banks().FindIndirectStream(0xC0FFEE, found));
    EXPECT_EQ(found.muiSize, 4096u);
    EXPECT_EQ(found.muiCookie, 0xE7u);
    // Takes the extra header's id and then the file id, and drops both entries in one call.
    Banks().UnregisterIndirectStream(0xEE77, 0xC0FFEE);
    EXPECT_FALSE(Banks().FindIndirectStream(0xC0FFEE, found));
    EXPECT_EQ(Banks().FindExtraHeaderInfos(0xEE77), nullptr);
    EXPECT_TRUE(Banks().AreRegistriesEmpty());
}

// English (slot 1) is active: the times are its block's; invalid handles
// and indices past the count give zeros.
TEST_F(ADStreamsFileTest, SubStringTimesComeFromTheActiveLanguagesBlock)
{
    WriteFixture();
    ASSERT_TRUE(Banks().ParseStreamingSamples(ADAudioBankMgr::kStreamsPath));
    const romwriter::ChunkWriter extra =
        romwriter::ExtraHeaderChunk(romwriter::ExtraHeader{0xE001, {{{{0.5f, 1.0f}}}, {{{1.5f, 2.0f}, {2.5f, 3.0f}}}}});
    const Bytes bytes = extra.Build();
    BUMemStream stream(const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    ASSERT_TRUE(chunk.Read(stream));
    CMExtraHeader header;
    // The reads share one stream and must keep this order: chunk header, extra header, then the
    // blocks of times that LoadExtraHeaderInfos takes.
    ASSERT_TRUE(header.Read(stream, chunk.GetVersion()));
    ASSERT_TRUE(Banks().LoadExtraHeaderInfos(header, stream));
    // The registered entry supplies the handle by which the HUD API finds these times.
    const StringHandle handle = Banks().FindExtraHeaderInfos(0xE001)->muiSubtitleHandle;
    ASSERT_NE(handle, ADExtraHeaderInfos::kNoSlot);

    GLAPIHUD family;
    family.Init();
    const APIHUD& hud = *family.GetAPI();
    // Two is the English block's count; the German block would give one.
    EXPECT_EQ(hud.SubTitleGetSubStringCount(handle), 2u);
    // No time in the data is negative, so -1 tells a value that was left alone from one that was
    // set to zero.
    float start = -1.0f, end = -1.0f;
    // Indices start at 0, so index 1 is the second English pair, {2.5, 3.0}. Both numbers are
    // exact in binary, which makes plain equality sound.
    hud.SubTitleGetSubStringTimes(handle, 1, &start, &end);
    EXPECT_EQ(start, 2.5f);
    EXPECT_EQ(end, 3.0f);
    // Index 2 equals the count and is the first one past the end; the other pair tries handle 0.
    for (const auto& [string, index] : {std::pair<uint32_t, uint32_t>{handle, 2}, {0u, 0u}}) {
        start = end = -1.0f;
        hud.SubTitleGetSubStringTimes(string, index, &start, &end);
        EXPECT_EQ(start, 0.0f);
        EXPECT_EQ(end, 0.0f);
    }
    EXPECT_EQ(hud.SubTitleGetSubStringCount(0), 0u);
    EXPECT_EQ(Banks().GetStreamingSubStringCount(0xFFFFFFFFu), 0u);
    // A package string of a package that is not there leaves the times alone.
    start = end = -1.0f;
    hud.SubTitleGetSubStringTimes(0xFFF00001u, 0, &start, &end);
    EXPECT_EQ(start, -1.0f);
    Banks().UnloadExtraHeaderInfos(0xE001);
}

} // namespace

} // namespace ADStreamsFileTest_cpp
