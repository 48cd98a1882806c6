#include "SoundEngine/SeAudiolib/CSeBankMgr.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeAttenuationBytes.h"
#include "SeBankBuilder.h"
#include "SeBusBodyWriter.h"
#include "SeEngineFixture.h"
#include "SeInMemoryStreamMgrStandIn.h"
#include "SeNodeBlockWriter.h"
#include "SoundEngine/SeAudiolib/CSeActorMixer.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"

namespace CSeBankMgrTest_cpp {

namespace {

constexpr uint32_t kBankA = 1000;
constexpr uint32_t kBankB = 1001;
// Object type bytes written into HIRC chunks. The trace prints the same numbers, so an expected
// line with "type=1" speaks of kState and "type=8" of kBus.
constexpr uint8_t kState = 1;
constexpr uint8_t kSound = 2;
constexpr uint8_t kAction = 3;
constexpr uint8_t kEvent = 4;
constexpr uint8_t kActorMixer = 7;
constexpr uint8_t kBus = 8;
constexpr uint8_t kMusicSegment = 10;
constexpr uint8_t kAttenuation = 14;
constexpr uint16_t kPlay = 0x0403;

// Owns the slots that loads hand back and, where a test needs one, the stream manager. Everything
// a test leaves loaded goes before the engine itself is torn down, so a failed assertion in
// mid-test still ends in an orderly release.
class CSeBankMgrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        // Drops the lines written while the engine started, so that Trace sees only what the test
        // itself causes.
        SeCallTrace::Clear();
    }
    void TearDown() override
    {
        for (CSeUsageSlot* slot : mSlots)
            Release(slot);
        // With all slots released, no media may remain indexed. This runs after every test, so a
        // bank that leaves an entry behind fails the test that loaded it.
        EXPECT_EQ(Banks().NumMedia(), 0u);
        // Swapping with an empty temporary frees the vector's storage now, which clear() would not
        // do. The stream manager then goes too, both ahead of the base teardown.
        std::vector<CSeUsageSlot*>().swap(mSlots);
        mStreams.reset();
        SeEngineTest::TearDown();
    }

    // Loads an image held in memory and keeps the slot for teardown whatever the result, since a
    // failed load can return one too. The image has to live only as long as the call: several
    // tests pass a temporary that is gone while its slot is still in use. On return, out is null
    // if no slot was made.
    SERESULT Load(const std::vector<uint8_t>& bank, CSeUsageSlot** out = nullptr)
    {
        SeBankQueueItem item{};
        item.bankLoadFlag = SeBankLoadFlag_InMemory;
        // The ID comes out of the image itself, so this also runs on images whose header is cut
        // short or damaged.
        item.load.BankID = CSeBankMgr::GetBankIDFromInMemorySpace(bank.data(), static_cast<uint32_t>(bank.size()));
        item.load.pInMemoryBank = bank.data();
        item.load.ui32InMemoryBankSize = static_cast<uint32_t>(bank.size());
        item.load.memPoolId = SE_INVALID_POOL_ID;
        CSeUsageSlot* slot = nullptr;
        const SERESULT result = Banks().LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false);
        if (slot)
            mSlots.push_back(slot);
        if (out)
            *out = slot;
        return result;
    }

    // Releases a slot before the test ends. It leaves mSlots first, otherwise TearDown would
    // release the same pointer a second time.
    void Unload(CSeUsageSlot* slot)
    {
        std::erase(mSlots, slot);
        Release(slot);
    }
    // As the bank thread does once a bank's last reference is gone.
    void Release(CSeUsageSlot* slot)
    {
        if (!slot)
            return;
        // The media index hands out data that lives in slots, so the slot's entries must leave it
        // before the slot is deleted.
        Banks().UnloadMedia(slot);
        SeDelete(g_DefaultPoolId, slot);
    }

    // Trace lines without their frame, starting with prefix.
    static std::vector<std::string> Trace(const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (const std::string& line : SeCallTrace::Lines()) {
            // Cuts everything up to the first space. A line with no space is kept whole, because
            // find returns npos and npos + 1 wraps to 0.
            const std::string text = line.substr(line.find(' ') + 1);
            if (text.rfind(prefix, 0) == 0)
                lines.push_back(text);
        }
        return lines;
    }

    // The engine's bank manager, used directly on the test's thread while
    // its bank thread has nothing to do.
    static CSeBankMgr& Banks() { return *g_pBankManager; }
    // Slots still to be released by TearDown. Tests that call LoadBank directly must add theirs
    // here or release it themselves.
    std::vector<CSeUsageSlot*> mSlots;
    std::unique_ptr<SeInMemoryStreamMgrStandIn> mStreams;
};

// Each row is a whole image and the result it must give. An unknown chunk such as JUNK is stepped
// over, so the rows using it test only the framing. Several rows load the same bank ID
// successfully while the earlier slots are still held, which in-memory loads allow.
TEST_F(CSeBankMgrTest, HeaderAndChunkFramingTable)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bank;
        SERESULT result;
    };
    std::vector<uint8_t> notBkhd = SeBankBuilder(kBankA).Build();
    notBkhd[0] = 'X';
    std::vector<uint8_t> cutHeader = SeBankBuilder(kBankA).Chunk("JUNK", {1, 2, 3}).Build();
    cutHeader.insert(cutHeader.end(), {'H', 'I', 'R'});
    // A BKHD chunk that declares 8 bytes and holds exactly those, the version and the bank ID, so
    // the chunk is complete but its header structure is not.
    const std::vector<uint8_t> shortBkhd = SeTestBytes().Tag("BKHD").U32(8).U32(65).U32(kBankA).Take();
    const std::vector<Case> cases = {
        {"first tag not BKHD", notBkhd, SE_InvalidFile},
        {"version 64", SeBankBuilder(kBankA, 64).Build(), SE_WrongBankVersion},
        {"version 66", SeBankBuilder(kBankA, 66).Build(), SE_WrongBankVersion},
        {"BKHD of 20 bytes", SeBankBuilder(kBankA, 65, 4).Chunk("JUNK", {1}).Build(), SE_Success},
        {"BKHD payload shorter than its header", shortBkhd, SE_InvalidFile},
        {"ends right after a chunk", SeBankBuilder(kBankA).Chunk("JUNK", {1, 2, 3}).Build(), SE_Success},
        {"ends 3 bytes into a chunk header", cutHeader, SE_InvalidFile},
        {"chunk larger than the bank", SeTestBytes().Raw(SeBankBuilder(kBankA).Build()).Tag("JUNK").U32(99).Take(),
         SE_InvalidFile},
        {"empty ENVS", SeBankBuilder(kBankA).Chunk("ENVS", {}).Build(), SE_Fail},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Load(c.bank), c.result) << c.name;
}

TEST_F(CSeBankMgrTest, ObjectLoadedByOneBankIsSharedByTheNextAndOutlivesTheFirst)
{
    const auto objects = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>{
        {kState, SeBankBuilder::State(50)}, {kAction, SeBankBuilder::Action(51, kPlay)}};
    CSeUsageSlot* a = nullptr;
    CSeUsageSlot* b = nullptr;
    ASSERT_EQ(Load(SeBankBuilder(kBankA).Hirc(objects).Build(), &a), SE_Success);
    ASSERT_EQ(Load(SeBankBuilder(kBankB).Hirc({objects[0], {kEvent, SeBankBuilder::Event(52, {})}}).Build(), &b),
              SE_Success);
    // Bank B lists state 50 again, so the trace says "shared" for it, and both slots hold the same
    // pointer in their first item.
    EXPECT_EQ(Trace("hirc"), (std::vector<std::string>{"hirc type=1 id=50 created", "hirc type=3 id=51 created",
                                                       "hirc type=1 id=50 shared", "hirc type=4 id=52 created"}));
    ASSERT_EQ(a->NumLoadedItems(), 2u);
    ASSERT_EQ(b->NumLoadedItems(), 2u);
    EXPECT_EQ(a->LoadedItem(0), b->LoadedItem(0));
    Unload(a);
    // Bank B still holds state 50, so it outlives bank A, while action 51 had only A and goes with
    // it. A successful lookup adds a reference, which has to be released at once or the state
    // would also survive the unload of B. A null result owes nothing.
    CSeIndexable* state = g_pIndex->m_idxCustomStates.GetPtrAndAddRef(50);
    ASSERT_NE(state, nullptr);
    state->Release();
    EXPECT_EQ(g_pIndex->m_idxActions.GetPtrAndAddRef(51), nullptr);
    Unload(b);
    EXPECT_EQ(g_pIndex->m_idxCustomStates.GetPtrAndAddRef(50), nullptr);
}

// Two buses in one bank: 70 comes first and becomes the master, and 71 does not replace it. The
// music segment ahead of them leaves no trace line, yet the load succeeds and goes on to the
// buses.
TEST_F(CSeBankMgrTest, FirstBusBecomesTheMasterBusAndMusicWithoutHandlerIsSkipped)
{
    ASSERT_EQ(Load(SeBankBuilder(kBankA)
                       .Hirc({{kMusicSegment, SeBankBuilder::Object(9)},
                              {kBus, SeBusBody{70}.Bytes()},
                              {kBus, SeBusBody{71}.Bytes()}})
                       .Build()),
              SE_Success);
    CSeBus* master = CSeBus::GetMasterBusAndAddRef();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(master->ID(), 70u);
    master->Release();
    EXPECT_EQ(Trace("hirc"), (std::vector<std::string>{"hirc type=8 id=70 created", "hirc type=8 id=71 created"}));
}

TEST_F(CSeBankMgrTest, AnActorMixerTakesTheSoundsItListsAndLeavesWithTheBank)
{
    SeTestBytes mixer;
    // The body is the mixer's ID, its node block, a child count of 2 and the child IDs. They are
    // listed as 61 then 60, while the checks below find 60 at index 0, so the map is ordered by ID
    // and not by the file.
    mixer.U32(70).Raw(SeNodeBlock{}.Bytes()).U32(2).U32(61).U32(60);
    CSeUsageSlot* slot = nullptr;
    ASSERT_EQ(Load(SeBankBuilder(kBankA)
                       .Hirc({{kSound, SeBankBuilder::Sound(60, 7)},
                              {kSound, SeBankBuilder::Sound(61, 7)},
                              {kActorMixer, mixer.Take()}})
                       .Build(),
                   &slot),
              SE_Success);
    auto* loaded = static_cast<CSeActorMixer*>(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(70));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->NodeCategory(), CSeActorMixer::kCategoryActorMixer);
    ASSERT_EQ(loaded->Children(), 2);
    EXPECT_EQ(loaded->m_mapChildId[0]->ID(), 60u);
    EXPECT_EQ(loaded->m_mapChildId[1]->ID(), 61u);
    EXPECT_EQ(loaded->m_mapChildId[0]->Parent(), loaded);
    // The lookup's reference must go before the unload, or mixer 70 would outlive its bank and the
    // lookup after it would not return null.
    loaded->Release();
    Unload(slot);
    EXPECT_EQ(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(70), nullptr);
    EXPECT_EQ(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(60), nullptr);
}

// A sound made before any bank described it takes its source from the
// first bank that lists it; a sound that has its source keeps it when a
// later bank lists it again.
TEST_F(CSeBankMgrTest, SharedSoundReadsItsSourceOnlyWhenItHasNone)
{
    // The test's own reference keeps sound 60 alive through both loads and both unloads. It is
    // given back last, and only then does the sound leave the index.
    CSeSound* early = CSeSound::Create(60);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Source().GetSourceID(), 0u);
    CSeUsageSlot* first = nullptr;
    ASSERT_EQ(Load(SeBankBuilder(kBankA).Hirc({{kSound, SeBankBuilder::Sound(60, 7)}}).Build(), &first), SE_Success);
    EXPECT_EQ(Trace("hirc"), (std::vector<std::string>{"hirc type=2 id=60 shared"}));
    EXPECT_EQ(early->Source().GetSourceID(), 7u);
    EXPECT_TRUE(early->Source().GetSrcTypeInfo().mediaInfo.bHasSource);

    CSeUsageSlot* second = nullptr;
    ASSERT_EQ(Load(SeBankBuilder(kBankB).Hirc({{kSound, SeBankBuilder::Sound(60, 9)}}).Build(), &second), SE_Success);
    // The second bank names source 9 for the same sound, but 7 stays.
    EXPECT_EQ(early->Source().GetSourceID(), 7u);
    Unload(second);
    Unload(first);
    early->Release();
    EXPECT_EQ(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(60), nullptr);
}

TEST_F(CSeBankMgrTest, FailedObjectFailsTheBankAndStaysInTheSlotsList)
{
    CSeUsageSlot* slot = nullptr;
    // A state body shorter than its property count says.
    const std::vector<uint8_t> badState = SeTestBytes().U32(61).U8(3).Take();
    EXPECT_EQ(
        Load(SeBankBuilder(kBankA)
                 .Hirc(
                     {{kSound, SeBankBuilder::Sound(60, 7)}, {kState, badState}, {kSound, SeBankBuilder::Sound(62, 7)}})
                 .Build(),
             &slot),
        SE_InvalidFile);
    ASSERT_NE(slot, nullptr);
    // Of the three objects only the first counts: the failed state adds no item, and sound 62
    // behind it is not loaded. The slot is still returned, so the caller can release sound 60.
    EXPECT_EQ(slot->NumLoadedItems(), 1u);
    EXPECT_EQ(g_pIndex->m_idxCustomStates.GetPtrAndAddRef(61), nullptr);
}

// Both the object count and the size of a single object are checked against the chunk. The count
// 0x40000000 is chosen so that, multiplied by 4 in 32 bits, it wraps to 0; a check on such a
// product would let it pass.
TEST_F(CSeBankMgrTest, HircCountsAndSizesBeyondTheChunkAreRefused)
{
    EXPECT_EQ(Load(SeBankBuilder(kBankA).Hirc({{kState, SeBankBuilder::State(1)}}, 0x40000000u).Build()),
              SE_InvalidFile);
    // An object body claiming more than its chunk holds.
    std::vector<uint8_t> bank = SeBankBuilder(kBankA).Hirc({{kState, SeBankBuilder::State(1)}}).Build();
    // The image ends with the object's 4-byte size and the 5-byte state body, an ID and a property
    // count of 0. Nine bytes from the end is therefore the low byte of the size, which goes from 5
    // to 255.
    bank[bank.size() - 9] = 0xFF;
    EXPECT_EQ(Load(bank), SE_InvalidFile);
}

TEST_F(CSeBankMgrTest, MediaIndexAndDataAreCopiedOutOfTheImage)
{
    std::vector<uint8_t> bank =
        SeBankBuilder(kBankA).Media({{7, std::vector<uint8_t>(40, 0x77)}, {8, std::vector<uint8_t>(24, 0x88)}}).Build();
    CSeUsageSlot* slot = nullptr;
    ASSERT_EQ(Load(bank, &slot), SE_Success);
    // Wiping the image after the load shows that the slot reads its own copies and nothing in the
    // caller's buffer.
    std::fill(bank.begin(), bank.end(), 0);
    ASSERT_EQ(slot->m_uIndexSize, 2u);
    EXPECT_TRUE(slot->m_bWasIndexAllocated);
    EXPECT_EQ(slot->m_paLoadedMedia[1].id, 8u);
    // The two media are packed without a gap, 40 + 24 = 64 bytes. Media 8 therefore starts at
    // offset 40, and byte 63 is its last.
    ASSERT_EQ(slot->m_uLoadedDataSize, 64u);
    EXPECT_EQ(slot->m_pData[0], 0x77);
    EXPECT_EQ(slot->m_pData[63], 0x88);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot->m_pData) % 32, 0u);
    CSeUsageSlot* server = nullptr;
    const SeMediaInfo media = Banks().GetMedia(8, server);
    EXPECT_EQ(server, slot);
    EXPECT_EQ(media.pInMemoryData, slot->m_pData + 40);
    EXPECT_EQ(media.uInMemoryDataSize, 24u);
    // GetMedia took one reference on the serving slot, on top of the one it was created with.
    // ReleaseMedia gives back the use of the media but not the slot's reference, so the test
    // lowers that count by hand.
    EXPECT_EQ(slot->m_iRefCount, 2);
    Banks().ReleaseMedia(8);
    --slot->m_iRefCount;
}

// Two banks hold media 7: each serves it while the other unloads or is
// being unloaded; an index entry placed past its data is left out.
TEST_F(CSeBankMgrTest, MediaIndexServesEveryBankHoldingAMedia)
{
    CSeUsageSlot* a = nullptr;
    CSeUsageSlot* b = nullptr;
    ASSERT_EQ(Load(SeBankBuilder(kBankA).Media({{7, std::vector<uint8_t>(16, 0xA)}}).Build(), &a), SE_Success);
    SeTestBytes index;
    // Entries are ID, offset and size. Media 7 takes bytes 0 to 7 of the 8 bytes of data, while
    // media 9 would take 4 + 5 = 9 and is dropped without failing the bank.
    index.U32(7).U32(0).U32(8).U32(9).U32(4).U32(5);
    ASSERT_EQ(
        Load(SeBankBuilder(kBankB).Chunk("DIDX", index.Take()).Chunk("DATA", std::vector<uint8_t>(8, 0xB)).Build(), &b),
        SE_Success);
    // Media 7 counts once although two banks hold it.
    EXPECT_EQ(Banks().NumMedia(), 1u);
    CSeUsageSlot* server = nullptr;
    EXPECT_EQ(Banks().GetMedia(9, server).pInMemoryData, nullptr);
    EXPECT_EQ(Banks().GetMedia(7, server).pInMemoryData, a->m_pData);
    Banks().ReleaseMedia(7);
    --server->m_iRefCount;
    // Marking the slot as being unloaded is enough to make lookups pass over it, so bank B
    // answers. Once B is gone too, the lookup finds nothing and leaves server null, and clearing
    // the mark brings bank A back.
    a->m_bUsageProhibited = true;
    EXPECT_EQ(Banks().GetMedia(7, server).pInMemoryData, b->m_pData);
    Banks().ReleaseMedia(7);
    --server->m_iRefCount;
    Unload(b);
    server = nullptr;
    EXPECT_EQ(Banks().GetMedia(7, server).pInMemoryData, nullptr);
    EXPECT_EQ(server, nullptr);
    a->m_bUsageProhibited = false;
    EXPECT_EQ(Banks().GetMedia(7, server).pInMemoryData, a->m_pData);
    Banks().ReleaseMedia(7);
    --server->m_iRefCount;
    Unload(a);
    EXPECT_EQ(Banks().NumMedia(), 0u);
}

TEST_F(CSeBankMgrTest, StidKeepsTheFirstNameAndNamesOpenBanksByName)
{
    ASSERT_EQ(Load(SeBankBuilder(kBankA).Stid({{kBankB, "Music"}, {kBankB, "Other"}}).Build()), SE_Success);
    ASSERT_NE(Banks().GetFileName(kBankB), nullptr);
    EXPECT_STREQ(Banks().GetFileName(kBankB), "Music.bnk");

    // A bank opened by id is read by its file name, shared when the
    // language-specific file is missing.
    mStreams = std::make_unique<SeInMemoryStreamMgrStandIn>(2048);
    mStreams->AddFile("Music.bnk", false, SeBankBuilder(kBankB).Hirc({{kState, SeBankBuilder::State(5)}}).Build());
    SeBankQueueItem item{};
    item.load.BankID = kBankB;
    item.load.memPoolId = SE_INVALID_POOL_ID;
    CSeUsageSlot* slot = nullptr;
    EXPECT_EQ(Banks().LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false), SE_Success);
    // This load bypassed the Load helper, so the slot is handed to TearDown here. A null slot
    // after a failure does no harm, as Release ignores it.
    mSlots.push_back(slot);
    EXPECT_EQ(mStreams->m_opens, (std::vector<std::string>{"Music.bnk lang", "Music.bnk shared"}));
    EXPECT_EQ(mStreams->m_iLiveStreams, 0);
    ASSERT_EQ(slot->NumLoadedItems(), 1u);
    // Loading it again as a bank is refused.
    EXPECT_EQ(Banks().LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false), SE_BankAlreadyLoaded);
}

TEST_F(CSeBankMgrTest, GlobalSettingsAndEnvironmentCurves)
{
    SeTestBytes stmg;
    stmg.F32(-80.0f).U16(24);
    stmg.U32(1).U32(300).U32(100).U32(1).U32(301).U32(302).U32(50);
    // A switch group with no points adds nothing.
    stmg.U32(1).U32(400).U32(401).U32(0);
    stmg.U32(1).U32(401).F32(0.5f);
    SeTestBytes envs;
    // Each curve is written as an enabled byte, a scaling byte, a 16-bit point count and its
    // points. Curve 1 is disabled but has points, and curve 3 is enabled but has none, so the two
    // reasons for a zero answer are covered apart.
    for (uint8_t curve = 0; curve < 4; ++curve) {
        envs.U8(curve != 1).U8(curve == 0 ? 2 : 3).U16(curve == 3 ? 0 : 2);
        if (curve != 3)
            envs.F32(0).F32(0).U32(4).F32(100).F32(-20).U32(4);
    }
    EXPECT_EQ(Load(SeBankBuilder(kBankA).Chunk("STMG", stmg.Take()).Chunk("ENVS", envs.Take()).Build()), SE_Success);
    // Obstruction volume, obstruction low-pass, occlusion volume, occlusion low-pass.
    struct Curve {
        bool enabled;
        uint32_t points;
        SeCurveScaling scaling;
    };
    // The scaling follows the byte in the file and not the kind of curve: the third row is a
    // volume curve, yet its byte 3 gives the frequency scaling. The last row's scaling is not
    // compared, since it has no points.
    const Curve expected[4] = {{true, 2, SeCurveScaling_dB_96_3},
                               {false, 2, SeCurveScaling_Frequency_20_20000},
                               {true, 2, SeCurveScaling_Frequency_20_20000},
                               {true, 0, SeCurveScaling_None}};
    for (uint32_t curve = 0; curve < 4; ++curve) {
        // The file order maps onto the table as x = curve / 2 and y = curve % 2. Curve 2, for
        // example, is x = 1 and y = 0, the occlusion volume.
        const auto x = static_cast<CSeEnvironmentsMgr::eCurveXType>(curve / 2);
        const auto y = static_cast<CSeEnvironmentsMgr::eCurveYType>(curve % 2);
        const CSeConversionTable<float>& table = g_pEnvironmentMgr->ConversionTable[x][y];
        EXPECT_EQ(g_pEnvironmentMgr->m_bCurveEnabled[x][y], expected[curve].enabled) << curve;
        EXPECT_EQ(table.m_ulArraySize, expected[curve].points) << curve;
        if (expected[curve].points != 0) {
            EXPECT_EQ(table.m_eScaling, expected[curve].scaling) << curve;
        }
    }
    // The disabled curve answers 0 although it has points; the enabled
    // low-pass curve without points answers nothing but 0 either.
    EXPECT_EQ(g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveObs, CSeEnvironmentsMgr::CurveLPF, 50), 0.0f);
    EXPECT_EQ(g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveOcc, CSeEnvironmentsMgr::CurveLPF, 50), 0.0f);
    EXPECT_EQ(g_fVolumeThresholdDB, -80.0f);

    // A switch group whose point count passes its chunk.
    SeTestBytes huge;
    // A point takes 12 bytes, and 0x15555556 * 12 is 2^32 + 8, which in 32 bits wraps to just 8.
    // The count must be refused without trusting such a product.
    huge.F32(-80.0f).U16(24).U32(0).U32(1).U32(400).U32(401).U32(0x15555556u).U32(0);
    EXPECT_EQ(Load(SeBankBuilder(kBankB).Chunk("STMG", huge.Take()).Build()), SE_InvalidFile);
}

// Curve points that are not finite, or whose inputs go back, would index
// the shape tables far outside them when a level is converted: the bank is
// refused, wherever the curve is (environment curves, an attenuation's
// curves and game-parameter curves, a switch group's points), and the
// environment curve in use stays as it was.
TEST_F(CSeBankMgrTest, CurvesThatCannotBeEvaluatedRefuseTheBank)
{
    using Points = std::vector<std::array<float, 2>>;
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Points points;
        // A switch point's output is a state id, not a value.
        bool badOutput;
    };
    const Case cases[] = {
        {"input NaN", {{0, 0}, {nan, -10}}, false},
        {"input infinite", {{0, 0}, {inf, -10}}, false},
        {"first input minus infinite", {{-inf, 0}, {100, -10}}, false},
        {"output NaN", {{0, nan}, {100, -10}}, true},
        {"output infinite", {{0, 0}, {100, -inf}}, true},
        {"inputs going back", {{0, 0}, {50, -5}, {10, -10}}, false},
    };
    // Obstruction volume, obstruction low-pass, occlusion volume (the curve
    // under test, exp3-shaped) and occlusion low-pass.
    const auto envs = [](const Points& occlusion) {
        SeTestBytes b;
        for (uint32_t curve = 0; curve < 4; ++curve) {
            const Points& points = curve == 2 ? occlusion : Points{{0, 0}, {100, -20}};
            b.U8(1).U8(0).U16(static_cast<uint16_t>(points.size()));
            SeWriteTestCurve(b, {0, points, 8});
        }
        return b.Take();
    };
    const auto stmg = [](const Points& points) {
        SeTestBytes b;
        b.F32(-80.0f).U16(24).U32(0).U32(1).U32(400).U32(401).U32(static_cast<uint32_t>(points.size()));
        // Switch state ids 1, 2, ...
        for (uint32_t i = 0; i < points.size(); ++i)
            b.F32(points[i][0]).U32(i + 1).U32(4);
        return b.U32(0).Take();
    };
    const auto attenuation = [](const Points& points, bool asGameParameter) {
        // For a game-parameter curve the record's ordinary curve is a good one, so a refusal can
        // come only from the curve under test.
        const SeTestCurve good = {0, {{0, 0}, {100, -96.3f}}, 8};
        const SeTestCurve curve = {0, points, 8};
        if (asGameParameter)
            return SeAttenuationRecord(700, nullptr, {0, 0, 0, 0}, {good}, {{5, 0, 1, curve}});
        return SeAttenuationRecord(700, nullptr, {0, 0, 0, 0}, {curve});
    };

    const Points good = {{0, 0}, {100, -50}};
    ASSERT_EQ(Load(SeBankBuilder(kBankA).Chunk("ENVS", envs(good)).Build()), SE_Success);
    // The value of the good curve at 50 serves as the reference. Every refused bank after it must
    // leave this answer unchanged, so a bad curve may not replace the table before it has been
    // checked.
    const float inUse =
        g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveOcc, CSeEnvironmentsMgr::CurveVol, 50.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(SeBankBuilder(kBankB).Chunk("ENVS", envs(c.points)).Build()), SE_InvalidFile);
        EXPECT_EQ(g_pEnvironmentMgr->GetCurveValue(CSeEnvironmentsMgr::CurveOcc, CSeEnvironmentsMgr::CurveVol, 50.0f),
                  inUse);
        EXPECT_EQ(Load(SeBankBuilder(kBankB).Hirc({{kAttenuation, attenuation(c.points, false)}}).Build()),
                  SE_InvalidFile);
        EXPECT_EQ(Load(SeBankBuilder(kBankB).Hirc({{kAttenuation, attenuation(c.points, true)}}).Build()),
                  SE_InvalidFile);
        // Neither refused bank leaves its attenuation in the index, even though their slots are
        // held until teardown.
        EXPECT_EQ(g_pIndex->m_idxAttenuations.Count(), 0u);
        if (!c.badOutput) {
            EXPECT_EQ(Load(SeBankBuilder(kBankB).Chunk("STMG", stmg(c.points)).Build()), SE_InvalidFile);
        }
    }
}

// LoadSource is static and works on a reader alone, so no engine fixture is needed. The base
// description takes 4 * 4 + 1 = 17 bytes; any stream type but 1 adds two more 32-bit fields,
// giving 25. A plugin whose low four bits are 2 or 5 adds a 4-byte size and that many parameter
// bytes, so 0x20002 with stream type 1 and 6 bytes consumes 17 + 4 + 6 = 27.
TEST(CSeBankMgrLoadSourceTest, SourceDescriptionsTable)
{
    struct Case {
        uint32_t plugin;
        uint32_t stream;
        uint32_t params;
        SERESULT result;
        uint32_t consumed;
        uint8_t type;
    };
    const Case cases[] = {
        {0x10001, 0, 0, SE_Success, 25, SrcTypeMemory},
        {0x10001, 1, 0, SE_Success, 17, SrcTypeFile},
        {0x10001, 2, 0, SE_Success, 25, SrcTypeFile},
        {0x10001, 3, 0, SE_Fail, 25, 0},
        {0x20000, 0, 0, SE_Success, 25, 0},
        {0x20002, 1, 6, SE_Success, 17 + 4 + 6, 0},
        {0x20005, 0, 3, SE_Success, 25 + 4 + 3, 0},
        {0x20003, 0, 0, SE_Fail, 25, 0},
    };
    for (const Case& c : cases) {
        SeTestBytes d;
        d.U32(c.plugin).U32(c.stream).U32(77).U32(88);
        if (c.stream != 1)
            d.U32(16).U32(1024);
        d.U8(1);
        const uint32_t type = c.plugin & 0xF;
        if (type == 2 || type == 5)
            d.U32(c.params).Raw(std::vector<uint8_t>(c.params, 9));
        // Four bytes that belong to no description. They must remain unread, which the consumed
        // count shows.
        d.U32(0xABCD);
        const std::vector<uint8_t> bytes = d.Take();
        CSeBodyReader cursor(bytes.data(), static_cast<uint32_t>(bytes.size()));
        SeBankSourceData source;
        EXPECT_EQ(CSeBankMgr::LoadSource(cursor, source), c.result) << c.plugin << " " << c.stream;
        // A failed parse promises nothing about the fields or the reader's position, so those rows
        // check only the result.
        if (c.result != SE_Success)
            continue;
        EXPECT_EQ(bytes.size() - cursor.Remaining(), c.consumed) << c.plugin << " " << c.stream;
        EXPECT_EQ(source.m_MediaInfo.Type, c.type);
        EXPECT_EQ(source.m_MediaInfo.sourceID, 77u);
        EXPECT_TRUE(source.m_MediaInfo.bIsLanguageSpecific);
        EXPECT_EQ(source.m_MediaInfo.bPrefetch, c.stream == 2);
        EXPECT_EQ(source.m_uSize, c.params);
    }
    // A parameter size beyond the description.
    const std::vector<uint8_t> bad = SeTestBytes().U32(0x20002).U32(1).U32(1).U32(1).U8(0).U32(100).Take();
    CSeBodyReader cursor(bad.data(), static_cast<uint32_t>(bad.size()));
    SeBankSourceData source;
    EXPECT_EQ(CSeBankMgr::LoadSource(cursor, source), SE_Fail);
}

// Truncated and bit-flipped banks are never read outside their image and
// fail the way a bad file does.
TEST_F(CSeBankMgrTest, TruncatedAndCorruptedBanksNeverReadPastTheirImage)
{
    SeTestBytes stmg;
    stmg.F32(-80.0f).U16(24).U32(1).U32(300).U32(100).U32(0).U32(1).U32(400).U32(401).U32(1).F32(0).U32(5).U32(4);
    stmg.U32(0);
    const std::vector<std::vector<uint8_t>> fixtures = {
        SeBankBuilder(kBankA)
            .Hirc({{kState, SeBankBuilder::State(1)},
                   {kSound, SeBankBuilder::Sound(2, 3)},
                   {kAction, SeBankBuilder::Action(4, kPlay, 2)},
                   {kEvent, SeBankBuilder::Event(5, {4})}})
            .Build(),
        SeBankBuilder(kBankA).Media({{7, std::vector<uint8_t>(20, 1)}}).Stid({{5, "Five"}}).Build(),
        SeBankBuilder(kBankA).Chunk("STMG", stmg.Take()).Build(),
    };
    // Success is allowed because a cut right after a chunk leaves a shorter but complete bank, and
    // a flipped bit may land in data that no check covers.
    const std::vector<SERESULT> allowed = {
        SE_Success,          SE_Fail, SE_InvalidFile, SE_InsufficientMemory, SE_BankReadError, SE_WrongBankVersion,
        SE_InvalidStateGroup};
    // A fixed seed makes every run flip the same bits, so a reported bit can be reproduced. Values
    // run from 0 to 32767, which reaches the first 4096 bytes of an image.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 214013u + 2531011u;
        return (seed >> 16) & 0x7FFF;
    };
    for (const std::vector<uint8_t>& fixture : fixtures) {
        for (size_t size = 0; size < fixture.size(); ++size) {
            // Each truncation in its own allocation, so ASan sees any read past it.
            std::vector<uint8_t> cut(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(size));
            cut.shrink_to_fit();
            CSeUsageSlot* slot = nullptr;
            const SERESULT result = Load(cut, &slot);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), result), allowed.end()) << size;
            if (slot)
                Unload(slot);
        }
        // The same truncations read through a stream, in small device blocks.
        for (size_t size = 0; size < fixture.size(); ++size) {
            mStreams = std::make_unique<SeInMemoryStreamMgrStandIn>(16);
            mStreams->AddFile(
                kBankA, false,
                std::vector<uint8_t>(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(size)));
            SeBankQueueItem item{};
            item.bankLoadFlag = SeBankLoadFlag_UsingFileID;
            item.load.BankID = kBankA;
            item.load.memPoolId = SE_INVALID_POOL_ID;
            CSeUsageSlot* slot = nullptr;
            const SERESULT result = Banks().LoadBank(item, slot, SeLoadBankDataMode_OneBlock, false);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), result), allowed.end()) << size << " " << int(result);
            EXPECT_EQ(mStreams->m_iLiveStreams, 0);
            // These slots come straight from LoadBank and are not in mSlots, so they are released
            // directly. Many short files give no slot at all, which Release accepts.
            Release(slot);
            // Since the first name for an ID wins, a name left over from one round would hide the
            // one read in the next.
            Banks().FlushFileNameTable();
        }
        for (int round = 0; round < 200; ++round) {
            std::vector<uint8_t> flipped = fixture;
            const uint32_t bit = next() % (flipped.size() * 8);
            // Turns the bit number into a byte and a mask: bit 13 is byte 1 with mask 1 << 5 =
            // 0x20.
            flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            CSeUsageSlot* slot = nullptr;
            const SERESULT result = Load(flipped, &slot);
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), result), allowed.end()) << bit;
            if (slot)
                Unload(slot);
            Banks().FlushFileNameTable();
        }
    }
}

} // namespace

} // namespace CSeBankMgrTest_cpp
