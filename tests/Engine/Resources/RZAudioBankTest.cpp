// Sound banks read from resource libraries: the bank goes to the sound
// engine and the bank registry, its events become shared event resources
// with their samples, its extra headers and state lists go to the sound-
// bank manager, and unloading a package set twice leaves nothing behind.
// Bank class data whose counts overrun what it holds is read safely.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioBankMgr.h"
#include "Engine/Audio2/ADExtraHeaderInfos.h"
#include "Engine/Audio2/ADSndAudioEvent.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZAudioBank.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZAudioSample.h"
#include "Engine/Resources/RZPackageRez.h"
#include "Engine/Resources/RZRef.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "support/HostTest.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/AudioBankWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace RZAudioBankTest_cpp {

namespace {

using romwriter::AudioBank;
using romwriter::AudioEventRecord;
using romwriter::Bytes;
using romwriter::ChunkWriter;
using romwriter::ResourceLibrary;
using romwriter::ResourceRecord;

// Two packages, so that one can be unloaded while the other still holds the events and samples
// they share.
constexpr unsigned int kPackageA = 4;
constexpr unsigned int kPackageB = 6;
constexpr uint32_t kBankA = 0xBA11;
constexpr uint32_t kBankB = 0xBB22;
constexpr uint32_t kBankOffset = 0x3000;
constexpr uint32_t kSampleA = 0x5A;
constexpr uint32_t kSampleB = 0x5B;

class TestEngine : public GEEngineMgrBC {};

// The header type stays CM_RESOURCE_AUDIO_BANK even for the record put into the cutscene library,
// where the bank is later found as CM_RESOURCE_AUDIO_BANK_CUTSCENE.
ResourceRecord BankRecord(uint32_t nameCRC, const AudioBank& bank)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = CM_RESOURCE_AUDIO_BANK;
    record.header.discardableOffset = kBankOffset;
    record.classData = romwriter::AudioBankClassData(bank);
    return record;
}

ResourceRecord SampleRecord(uint32_t nameCRC, uint32_t flags, uint32_t size)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = CM_RESOURCE_AUDIO_SAMPLE;
    record.classData = ChunkWriter(CM_SUBCHUNK_AUDIO_SAMPLE_DATA);
    // Class data in reading order: file id, flags, media size. The file id is made to differ from
    // the name CRC. Callers pass a size of 64, since a size of 0 would mark the sample as
    // streamed.
    record.classData.U32(nameCRC + 1).U32(flags).U32(size);
    return record;
}

ResourceLibrary Library(uint32_t chunkType, std::vector<ResourceRecord> records)
{
    ResourceLibrary library;
    library.chunkType = chunkType;
    library.records = std::move(records);
    return library;
}

// Bank A: an event on sample A with no radius, one listed in the package
// with radius 50, and one that only checks its sample; an extra header and
// a state list.
AudioBank BankA()
{
    AudioBank bank;
    bank.bankId = kBankA;
    bank.dopplerId = 0xD0;
    bank.dopplerSetting = 2.5f;
    // Event fields are id, flags, radius, destination bus and sample names. No sample record is
    // ever built for 0x99, which gives the second event a slot that cannot resolve.
    bank.events = {AudioEventRecord{0xE1, 0, 0.0f, 0x801, {kSampleA}},
                   AudioEventRecord{0xE2, RZAudioEvent::kFlagInPackageList, 50.0f, 0x802, {kSampleA, kSampleB, 0x99}},
                   AudioEventRecord{0xE3, RZAudioEvent::kFlagSamplesCheckedOnly, 10.0f, 0, {kSampleB}}};
    bank.extraHeaders = {romwriter::ExtraHeader{0xEE01, {}}};
    bank.states = {romwriter::StateInfo{0x57A7, {kSampleA, kSampleB}}};
    return bank;
}

// Each test gets fresh resource, bank and audio managers, published through the engine's global
// pointers. Load feeds a built library to the resource manager under a package number, Unload
// drops that package again, and TearDown checks that nothing outlived the test.
class RZAudioBankTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        // The CRC table is global to the process, so it is built once and kept for later tests.
        if (gpuiCrc32_table == nullptr)
            BUCrcInitTable();
        // The frame counter and the recorder are static state shared by all tests in the process;
        // without the resets, banks or frames of an earlier test would show up in this one.
        GRFrameCounterStandIn::Reset();
        SoundEngineRecorder::Reset();
        mpResources = std::make_unique<RZResourceMgr>();
        gpResourceMgrPtr = mpResources.get();
        RZResourceMgrBC::smpEngine = &mEngine;
        mpBanks = std::make_unique<ADAudioBankMgr>();
        gpAudioBankMgrPtr = mpBanks.get();
        mpAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mpAudio.get();
        // Baseline of the pool counts, taken before any library is loaded. Comparing with it, and
        // not with zero, keeps objects that were already live out of the leak check.
        mLive = Live();
    }

    void TearDown() override
    {
        // Resources are unloaded while the bank and audio managers still exist, because banks and
        // events take themselves out of those registries as they go. The counts are read next,
        // before the managers are destroyed.
        mpResources->Terminate();
        mpResources->UnloadAllRes();
        EXPECT_EQ(mpResources->GetHashCount(), 0u);
        EXPECT_EQ(Live(), mLive);
        EXPECT_EQ(SoundEngineRecorder::LoadedBankCount(), 0u);
        // Each global pointer is cleared before its manager is destroyed, so nothing can reach a
        // half-destroyed manager through it.
        gpAudio2MgrPtr = nullptr;
        mpAudio.reset();
        gpAudioBankMgrPtr = nullptr;
        mpBanks.reset();
        gpResourceMgrPtr = nullptr;
        mpResources.reset();
        RZResourceMgrBC::smpEngine = nullptr;
        SoundEngineRecorder::Reset();
        GRFrameCounterStandIn::Reset();
        HostTest::TearDown();
    }

    std::vector<unsigned int> Live() const
    {
        return {RZAudioBank::sPool.GetLive(), RZAudioEvent::sPool.GetLive(), RZAudioSample::sPool.GetLive(),
                ADExtraHeaderInfos::sPool.GetLive()};
    }

    void Load(const ResourceLibrary& library, unsigned int package)
    {
        // The built image lives in a member, so it outlasts this call and stays until the next
        // Load replaces it.
        mBytes = romwriter::ResourceLibraryChunk(library).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        // A failed ASSERT leaves this function only; the calling test carries on and fails at its
        // own lookups.
        ASSERT_TRUE(chunk.Read(stream));
        mpResources->LoadRezLibrary(chunk, stream, package);
    }

    // Drops the package's references and runs the deletion list for a few
    // frames (a sample an event of another package holds stays in it).
    void Unload(unsigned int package)
    {
        mpResources->RemovePackageRef(package, false);
        // The frame limit matters: a sample still held by another package's event stays on the
        // deletion list, so waiting for the count to reach zero could go on forever.
        for (int frame = 0; frame < 8 && mpResources->GetDeleteCount() != 0; ++frame) {
            GRFrameCounterStandIn::Advance(1);
            mpResources->Update(0.0f);
        }
    }

    template <class T>
    T* Find(unsigned int type, uint32_t nameCRC)
    {
        RZResource* resource = mpResources->GetResourceByCRC(type, nameCRC, false);
        // The lookup hands out a reference, which is given back at once so that reference counts
        // read by the tests show the real holders. The pointer returned is borrowed and lasts only
        // while something else holds the resource.
        if (resource != nullptr)
            resource->Release();
        // The cast is unchecked, so T has to fit the resource type asked for.
        return static_cast<T*>(resource);
    }

    std::unique_ptr<RZResourceMgr> mpResources;
    std::unique_ptr<ADAudioBankMgr> mpBanks;
    std::unique_ptr<ADAudio2Mgr> mpAudio;
    TestEngine mEngine;
    Bytes mBytes;
    std::vector<unsigned int> mLive;
};

TEST_F(RZAudioBankTest, BankLoadsIntoTheSoundEngineAndRegistersItsEvents)
{
    // Samples go in before the bank, so they are present when its events look them up by name.
    Load(Library(romwriter::kChunkAudioSampleLibrary, {SampleRecord(kSampleA, 0, 64), SampleRecord(kSampleB, 0, 64)}),
         kPackageA);
    Load(Library(romwriter::kChunkAudioBankLibrary, {BankRecord(kBankA, BankA())}), kPackageA);

    auto* bank = Find<RZAudioBankBase>(CM_RESOURCE_AUDIO_BANK, kBankA);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(mpBanks->FindAudioBank(kBankA), bank);
    EXPECT_EQ(bank->GetDataOffset(), kBankOffset + RZAudioBankBase::kDataOffsetBias);
    EXPECT_TRUE(SoundEngineRecorder::IsBankLoaded(kBankA));
    EXPECT_EQ(mpAudio->GetDopplerRTPCId(), 0xD0u);
    EXPECT_EQ(mpAudio->GetDopplerSetting(), 2.5f);
    ASSERT_NE(mpBanks->FindAudioEvent(0xE2), nullptr);
    EXPECT_EQ(mpBanks->FindAudioEvent(0xE2)->mpBank, bank);

    auto* noRadius = Find<RZAudioEvent>(CM_RESOURCE_AUDIO_EVENT, 0xE1);
    auto* listed = Find<RZAudioEvent>(CM_RESOURCE_AUDIO_EVENT, 0xE2);
    auto* checked = Find<RZAudioEvent>(CM_RESOURCE_AUDIO_EVENT, 0xE3);
    ASSERT_NE(noRadius, nullptr);
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(checked, nullptr);
    // The maximum distance is 0.8 times the radius. A radius of 0 stands for no limit and is
    // replaced by 1.0e18, while the listed event's 50 becomes 40.
    EXPECT_FLOAT_EQ(noRadius->GetMaxDistance(), 0.8f * 1.0e18f);
    EXPECT_FLOAT_EQ(listed->GetMaxDistance(), 40.0f);
    EXPECT_EQ(listed->GetDestinationBus(), 0x802u);
    // This event was written with flags 0, so the prepared flag was added on loading. The
    // checked-only event keeps just the flag it came with.
    EXPECT_EQ(noRadius->GetEventFlags(), RZAudioEvent::kFlagSamplesPrepared);
    EXPECT_EQ(checked->GetEventFlags(), RZAudioEvent::kFlagSamplesCheckedOnly);
    // Samples resolve by name; a missing one is null; checked ones are not held.
    EXPECT_EQ(listed->GetSample(0), Find<RZAudioSample>(CM_RESOURCE_AUDIO_SAMPLE, kSampleA));
    EXPECT_EQ(listed->GetSample(1), Find<RZAudioSample>(CM_RESOURCE_AUDIO_SAMPLE, kSampleB));
    EXPECT_EQ(listed->GetSample(2), nullptr);
    EXPECT_EQ(checked->GetSample(0), nullptr);
    EXPECT_TRUE(listed->NeedSampleData());
    EXPECT_FALSE(checked->NeedSampleData());

    // The event's package record points into the bank's data; the listed
    // event is on the package's used list.
    const RZPackageRez* rez = mpResources->GetPackageRez(kPackageA);
    ASSERT_NE(rez, nullptr);
    ASSERT_EQ(rez->mauiEntryCount[CM_RESOURCE_AUDIO_EVENT], 3u);
    // Index 1 is event 0xE2, the second in the bank; its offset is the bank's data offset plus 1.
    EXPECT_EQ(rez->mapEntries[CM_RESOURCE_AUDIO_EVENT][1].muiOffset, bank->GetDataOffset() + 1);
    // Of the three events, 0xE2 alone carries kFlagInPackageList.
    ASSERT_EQ(rez->mauiUsedCount[CM_RESOURCE_AUDIO_EVENT], 1u);
    EXPECT_EQ(rez->mapUsed[CM_RESOURCE_AUDIO_EVENT][0], listed);

    EXPECT_NE(mpBanks->FindExtraHeaderInfos(0xEE01), nullptr);
    unsigned count = 0;
    const unsigned* samples = mpBanks->GetAudioSamplesListFromState(0x57A7, count);
    // The count is asserted before samples[1] is read, since an unknown state would leave it at 0.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(samples[1], kSampleB);
    Unload(kPackageA);
}

// Two packages share the events of one id; both loaded and unloaded twice
// leave no bank, event, extra header or sound-engine bank behind.
TEST_F(RZAudioBankTest, PackageSetLoadedAndUnloadedTwiceLeavesEveryRegistryEmpty)
{
    AudioBank second;
    second.bankId = kBankB;
    second.version = 5;
    // 0xE1 repeats an event id of bank A, so both packages refer to one resource. 0xF1 uses sample
    // A, which is loaded by package A only, and so keeps that sample held after package A goes.
    second.events = {AudioEventRecord{0xE1, 0, 5.0f, 0, {}}, AudioEventRecord{0xF1, 0, 5.0f, 0, {kSampleA}}};
    second.extraHeaders = {romwriter::ExtraHeader{0xEE02, {}}};
    // The second round uses the same names again, so anything the first left registered would
    // change its counts or lookups.
    for (int round = 0; round < 2; ++round) {
        Load(Library(romwriter::kChunkAudioSampleLibrary, {SampleRecord(kSampleA, 0, 64)}), kPackageA);
        Load(Library(romwriter::kChunkAudioBankLibrary, {BankRecord(kBankA, BankA())}), kPackageA);
        Load(Library(romwriter::kChunkAudioBankCutsceneLibrary, {BankRecord(kBankB, second)}), kPackageB);
        EXPECT_EQ(SoundEngineRecorder::LoadedBankCount(), 2u);
        EXPECT_NE(Find<RZAudioBankBase>(CM_RESOURCE_AUDIO_BANK_CUTSCENE, kBankB), nullptr);
        auto* shared = Find<RZAudioEvent>(CM_RESOURCE_AUDIO_EVENT, 0xE1);
        ASSERT_NE(shared, nullptr);
        // One reference for each package; Find has already given back its own.
        EXPECT_EQ(shared->GetRefCount(), 2);
        // The version 5 header has no second doppler setting.
        EXPECT_EQ(mpAudio->GetDopplerSetting(), 2.5f);

        Unload(kPackageA);
        EXPECT_EQ(mpBanks->FindAudioBank(kBankA), nullptr);
        EXPECT_EQ(Find<RZAudioEvent>(CM_RESOURCE_AUDIO_EVENT, 0xE2), nullptr);
        // 0xE1 survives on package B's reference, while 0xE2 went with package A, its only holder.
        EXPECT_NE(Find<RZAudioEvent>(CM_RESOURCE_AUDIO_EVENT, 0xE1), nullptr);
        EXPECT_EQ(mpBanks->FindExtraHeaderInfos(0xEE01), nullptr);
        Unload(kPackageB);
        // Checked only after both packages are gone, because sample A may wait on the deletion
        // list as long as 0xF1 holds it.
        EXPECT_EQ(mpResources->GetDeleteCount(), 0u);
        EXPECT_TRUE(mpBanks->AreRegistriesEmpty());
        EXPECT_EQ(SoundEngineRecorder::LoadedBankCount(), 0u);
        EXPECT_EQ(Live(), mLive);
    }
}

// Counts that promise more than the class data holds: the events that fit
// are read, the rest is dropped; an image larger than its sub-chunk is
// refused. Nothing reads past the data (the sanitizers would say).
TEST_F(RZAudioBankTest, CountsBeyondTheDataAreBounded)
{
    // An imageSize of 0 means the true size of the image is written; other values are written as
    // they stand.
    struct Case {
        const char* name;
        uint32_t eventCount;
        uint32_t sampleCount;
        uint32_t imageSize;
        uint32_t expectedEvents;
        bool imageLoads;
    };
    // The huge counts are chosen to wrap: 0x40000000 samples of 4 bytes, or as many events of at
    // least 20 bytes, come to 0 in 32 bits. A huge sample count in the first event loses both
    // events, since the second cannot be found without knowing where the first ends.
    const Case cases[] = {
        {"HugeEventCount", 0x40000000u, 1, 0, 2, true},
        {"HugeSampleCount", 2, 0x40000000u, 0, 0, true},
        {"ImagePastItsSubChunk", 2, 1, 0xFFFFFF00u, 2, false},
        {"Whole", 2, 1, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes image = romwriter::AudioBankImage(kBankA, 16);
        // Written field by field so that the counts and the image size can disagree with the data
        // that follows.
        ChunkWriter header(romwriter::kChunkAudioBankHeader, 6);
        header.U32(0xFFFFFFFFu).F32(1.0f).U32(c.imageSize != 0 ? c.imageSize : uint32_t(image.size()));
        header.U32(c.eventCount);
        // Two events, the first with one sample and the second with none. The header ends after
        // them, so a larger event count runs out of data here and two events remain.
        header.U32(0xC1).U32(0).F32(1.0f).U32(0).U32(c.sampleCount).U32(kSampleA);
        header.U32(0xC2).U32(0).F32(1.0f).U32(0).U32(0);
        ChunkWriter data(romwriter::kChunkAudioBankData);
        data.Sub(header);
        ChunkWriter imageChunk(romwriter::kChunkAudioBankImage);
        imageChunk.Raw(image);
        data.Sub(imageChunk);
        ResourceRecord record;
        record.header.nameCRC = kBankA;
        record.header.type = CM_RESOURCE_AUDIO_BANK;
        record.classData = data;
        // No sample library is loaded in this test, so sample A stays unresolved; the event count
        // does not depend on it.
        Load(Library(romwriter::kChunkAudioBankLibrary, {record}), kPackageA);
        auto* bank = Find<RZAudioBankBase>(CM_RESOURCE_AUDIO_BANK, kBankA);
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(bank->GetEventCount(), c.expectedEvents);
        // A refused image keeps the bank out of the sound engine, but the bank resource and its
        // events are still there.
        EXPECT_EQ(SoundEngineRecorder::IsBankLoaded(kBankA), c.imageLoads);
        // All cases use the same bank name and package, so each must be unloaded before the next
        // one loads.
        Unload(kPackageA);
        EXPECT_TRUE(mpBanks->AreRegistriesEmpty());
    }
}

} // namespace

} // namespace RZAudioBankTest_cpp
