// Package loads on their own threads, from packages the writer puts on a
// temporary game card: the state word, the requester's message, the order
// of dependencies, activation, failures and deletion.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLAPIDebug.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDLoader.h"
#include "PKPackageTestFixture.h"
#include "support/ThreadWait.h"

namespace PKPackageLoadTest_cpp {

namespace {

using romwriter::ChunkWriter;
using romwriter::PackageWriter;

constexpr uint32_t kProbeChunk = 70;

// Records the engine messages that reach an object's logic.
class MessageLog : public GOLogicStandIn::Hooks {
public:
    // The payload is read as one 32-bit value at the time of the call, so the log stays valid
    // after the sender's data is gone. A message without a payload is logged as 0xDEAD, which no
    // test expects, rather than being dereferenced.
    int SendMessage(GLLogicInstance*, unsigned id, void* payload, bool) override
    {
        mIds.push_back(id);
        mPayloads.push_back(payload != nullptr ? *static_cast<const uint32_t*>(payload) : 0xDEADu);
        return 1;
    }
    void Clear()
    {
        mIds.clear();
        mPayloads.clear();
    }
    std::vector<unsigned> mIds;
    std::vector<uint32_t> mPayloads;
};

// A loader of a chunk type no one else loads: it notes whether it runs on
// the loading thread and reads as many bytes as it is told.
class ProbeLoader : public LDLoader {
public:
    ProbeLoader() { Register(static_cast<CMChunkTypes_e>(kProbeChunk)); }
    int LoadChunk(LDChunk&, BUStream& stream, PKPackage*) override
    {
        mbInLoadingThread = GEEngineMgr::IsInLoadingThread();
        // muiRead must not exceed these 64 bytes. It may exceed the chunk's own size; one test
        // relies on that to overrun the chunk.
        unsigned char bytes[64];
        stream.Read(bytes, muiRead);
        ++miCalls;
        // Waits after the thread flag and the call count are noted, so a held load keeps its
        // thread running until the test opens the gate.
        if (mbHold)
            mRelease.Wait();
        return 0;
    }
    // Set before the load starts: the chunk holds the loading thread until released.
    bool mbHold = false;
    Gate mRelease;
    // Written on the loading thread and read by the test, hence atomic. mbHold and muiRead are
    // plain because they are set before that thread starts.
    std::atomic<bool> mbInLoadingThread{false};
    std::atomic<int> miCalls{0};
    unsigned muiRead = 0;
};

ChunkWriter Probe(unsigned size)
{
    ChunkWriter chunk(kProbeChunk);
    for (unsigned i = 0; i < size; ++i)
        chunk.U8(static_cast<uint8_t>(i));
    return chunk;
}

romwriter::PackageInfoRecord Info(uint32_t index, const char* name, std::vector<uint16_t> dependencies = {},
                                  uint32_t loadFlags = 0)
{
    romwriter::PackageInfoRecord record;
    record.index = index;
    record.baseName = name;
    record.dependencies = std::move(dependencies);
    record.loadFlags = loadFlags;
    return record;
}

// Adds a game object that stands as requester and a log behind its logic. A test writes its files
// with Card, which also mounts, then loads the main package so that its table makes the others
// known, and after that loads the package it is about.
class PKPackageLoadTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        // A function-local static is initialised once per process, while SetUp runs for each test:
        // the logic-instance pool is set up a single time.
        static const bool pool = (GLLogicInstance::StaticInit(), true);
        (void)pool;
        mRequester.GetHandle();
        mRequester.AddLogicInstance(new GLLogicInstance);
        GOLogicStandIn::SetHooks(&mLog);
    }
    void TearDown() override
    {
        // The base goes first, while the log is still hooked up, so a message sent during its
        // clean-up still finds a live receiver.
        PKPackageTest::TearDown();
        GOLogicStandIn::SetHooks(nullptr);
    }

    // The main package names the others; every package is written to the card.
    void Card(const romwriter::Bytes& main, const std::vector<romwriter::PackageInfoRecord>& others = {},
              const std::vector<romwriter::Bytes>& files = {})
    {
        Write("Main.pak", main);
        // Package i takes the bytes in files[i]; where files is shorter, the rest get a minimal
        // package. A package that is in the main table but not in others has no file on the card,
        // which the failing cases use.
        for (size_t i = 0; i < others.size(); ++i)
            Write(others[i].baseName + ".pak", i < files.size() ? files[i] : romwriter::MinimalPackage());
        Mount();
    }

    // Loads the main package with its table, so that the others are known.
    PKPackage* LoadMain()
    {
        PKPackage* main = Mgr().LoadPackage(1, mRequester.handle, 0, LOADING_PRIORITY_URGENT);
        RunLoads();
        return main;
    }

    GOGameObj mRequester{0, GAMEOBJ_BASE};
    MessageLog mLog;
};

TEST_F(PKPackageLoadTest, MainPackageLoadsOnItsThreadAndTellsTheRequester)
{
    ProbeLoader probe;
    // Without the hold the small load could end before the test looks, and the running-thread
    // state could be missed.
    probe.mbHold = true;
    PackageWriter writer;
    writer.Add(romwriter::PackageHeaderChunk(9, "MainName", "About the main package"))
        .Add(romwriter::LanguageMapChunk({1}))
        .Add(Probe(4));
    Card(writer.Build());
    PKPackage* main = Mgr().LoadPackage(1, mRequester.handle, 0, LOADING_PRIORITY_URGENT);
    ASSERT_NE(main, nullptr);
    // LoadPackage does no reading: the package waits in the queue until ProcessLoadQueue gives it
    // a thread.
    EXPECT_EQ(main->GetState(), PKPackage::kStateQueued);
    Mgr().ProcessLoadQueue(false);
    EXPECT_NE(main->GetState() & PKPackage::kStateThreadRunning, 0u);
    EXPECT_STREQ(main->GetLoadingThread()->GetName(), "Package L:/Main.pak (1) loading");
    // The gate has to open before the join, or both threads would wait for each other.
    probe.mRelease.Open();
    JoinCurrentLoad();
    // The thread leaves nothing but the chunks-read state. Loading is finished, and the requester
    // told, in the next Update on the test's thread.
    EXPECT_EQ(main->GetState(), PKPackage::kStateChunksRead);
    EXPECT_TRUE(mLog.mIds.empty());
    Mgr().Update(0.0f, false);

    EXPECT_EQ(main->GetState(), PKPackage::kStateChunksRead | PKPackage::kStateLoaded | PKPackage::kStateJoined |
                                    PKPackage::kStatePostInitialised);
    EXPECT_EQ(main->GetLoadingThread(), nullptr);
    EXPECT_EQ(Mgr().GetLoadingPackage(), nullptr);
    ASSERT_EQ(mLog.mIds, std::vector<unsigned>{8});
    EXPECT_EQ(mLog.mPayloads[0], 1u);
    EXPECT_TRUE(probe.mbInLoadingThread);
    EXPECT_FALSE(GEEngineMgr::IsInLoadingThread());
    // The header's index does not replace the one the package was loaded as.
    EXPECT_EQ(main->GetIndex(), 1u);
    EXPECT_STREQ(main->GetName(), "MainName");
    EXPECT_STREQ(main->GetDescription(), "About the main package");
    Mgr().Update(0.0f, false);
    EXPECT_EQ(mLog.mIds.size(), 1u);
}

TEST_F(PKPackageLoadTest, DependenciesLoadFirstAndOnlyTheRequesterIsTold)
{
    Card(romwriter::MinimalPackage({Info(2, "Level", {3}), Info(3, "Common")}),
         {Info(2, "Level", {3}), Info(3, "Common")});
    LoadMain();
    mLog.Clear();
    PKPackage* level = Mgr().LoadPackage(2, mRequester.handle, 0, LOADING_PRIORITY_NORMAL);
    Mgr().ProcessLoadQueue(false);
    // Level was the one asked for, yet 3 gets the thread first since 2 depends on it. The
    // requester hears nothing about the dependency, so the log ends with a single message, for
    // package 2.
    EXPECT_EQ(Mgr().GetLoadingPackage(), Mgr().GetPackage(3));
    EXPECT_EQ(level->GetState(), PKPackage::kStateQueued);
    RunLoads();
    EXPECT_NE(Mgr().GetPackage(3)->GetState() & PKPackage::kStatePostInitialised, 0u);
    EXPECT_NE(level->GetState() & PKPackage::kStatePostInitialised, 0u);
    ASSERT_EQ(mLog.mIds, std::vector<unsigned>{8});
    EXPECT_EQ(mLog.mPayloads[0], 2u);
}

TEST_F(PKPackageLoadTest, ActivationIsCountedAndCarriedOutByTheUpdate)
{
    Card(romwriter::MinimalPackage());
    PKPackage* main = Mgr().LoadPackage(1, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_URGENT);
    // Asked for while loading: active in the update that post-initialises it.
    ASSERT_TRUE(Mgr().ActivatePackage(1));
    EXPECT_EQ(main->GetState() & PKPackage::kStateActive, 0u);
    RunLoads();
    EXPECT_NE(main->GetState() & PKPackage::kStateActive, 0u);
    // The count is 1 from the request made while loading. It goes to 2 here and back to 1 on the
    // next line, so the update keeps the package active; the deactivation after that brings it to
    // 0 and the update switches it off.
    ASSERT_TRUE(Mgr().ActivatePackage(1));
    ASSERT_TRUE(Mgr().DeactivatePackage(1, false));
    Mgr().Update(0.0f, false);
    EXPECT_NE(main->GetState() & PKPackage::kStateActive, 0u);
    ASSERT_TRUE(Mgr().DeactivatePackage(1, false));
    Mgr().Update(0.0f, false);
    EXPECT_EQ(main->GetState() & PKPackage::kStateActive, 0u);
    ASSERT_TRUE(Mgr().ActivatePackage(1));
    Mgr().Update(0.0f, false);
    EXPECT_NE(main->GetState() & PKPackage::kStateActive, 0u);
    EXPECT_TRUE(mLog.mIds.empty()); // no requester
}

// A package whose load fails is never post-loaded and never tells its
// requester; the file-error handler hears of it unless the load was quiet,
// and a file that could not be read is named in the log.
TEST_F(PKPackageLoadTest, FailingPackagesSetTheFailedFlagAndNeverLoad)
{
    romwriter::Bytes truncated = romwriter::MinimalPackage();
    truncated.resize(truncated.size() - 6);
    PackageWriter overlong;
    // The last chunk holds 4 bytes and claims 400, far past the end of the file.
    overlong.Add(romwriter::LanguageMapChunk({1})).Add(ChunkWriter(70).U32(1).ClaimSize(400));
    // Packages 4 and 5 have a record but no file. Their flags, 0x40 and 0x80, make the load quiet;
    // the loads below pass 0, so the flags come from the table.
    const std::vector<romwriter::PackageInfoRecord> records = {
        Info(2, "Truncated"), Info(3, "Overlong"), Info(4, "Missing", {}, 0x40), Info(5, "NoFile", {}, 0x80)};
    Card(romwriter::MinimalPackage(records), {records[0], records[1]}, {truncated, overlong.Build()});
    LoadMain();
    // The requester doubles as the error handler, so one log catches both kinds of message:
    // exactly {13} means the error was reported and no 8 was sent.
    GLAPIEngine::shFileIOErrorHandler = mRequester.handle;
    struct Case {
        unsigned index;
        bool errorMessage;
    };
    for (const Case c : {Case{2, true}, Case{3, true}, Case{4, false}, Case{5, false}}) {
        mLog.Clear();
        testing::internal::CaptureStderr();
        PKPackage* package = Mgr().LoadPackage(c.index, mRequester.handle, 0, LOADING_PRIORITY_NORMAL);
        RunLoads();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("the file could not be read; the package fails to load") != std::string::npos,
                  c.errorMessage)
            << c.index << ": " << log;
        EXPECT_NE(package->GetState() & PKPackage::kStateFailed, 0u) << c.index;
        EXPECT_EQ(package->GetState() & (PKPackage::kStateLoaded | PKPackage::kStatePostInitialised), 0u) << c.index;
        EXPECT_FALSE(Mgr().ActivatePackage(c.index)) << c.index;
        EXPECT_EQ(mLog.mIds, c.errorMessage ? std::vector<unsigned>{13} : std::vector<unsigned>{}) << c.index;
        if (c.errorMessage) {
            EXPECT_EQ(mLog.mPayloads[0], 0u) << c.index;
        }
        // A failed package still holds the reference its load took and stays until it is unloaded.
        Mgr().UnloadPackage(c.index);
        Mgr().Update(0.0f, false);
        EXPECT_EQ(Mgr().GetPackage(c.index), nullptr) << c.index;
    }
}

// A reader that runs past its chunk breaks the file; one that stops short
// leaves the rest of its chunk to be passed over.
TEST_F(PKPackageLoadTest, ChunksAreReadToTheirEndAndNoFurther)
{
    ProbeLoader probe;
    PackageWriter shortReader;
    shortReader.Add(Probe(8)).Add(romwriter::PackageHeaderChunk(2, "After", ""));
    PackageWriter longReader;
    longReader.Add(Probe(8)).Add(romwriter::PackageHeaderChunk(3, "After", ""));
    const std::vector<romwriter::PackageInfoRecord> records = {Info(2, "Short"), Info(3, "Long")};
    Card(romwriter::MinimalPackage(records), records, {shortReader.Build(), longReader.Build()});
    LoadMain();
    // The probe takes 4 of its chunk's 8 bytes. The other 4 have to be skipped for the header
    // behind them to be found, and the name After shows that it was.
    probe.muiRead = 4;
    PKPackage* first = Mgr().LoadPackage(2, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    RunLoads();
    EXPECT_EQ(first->GetState() & PKPackage::kStateFailed, 0u);
    EXPECT_STREQ(first->GetName(), "After");
    // Now 12 bytes are taken from an 8-byte chunk, 4 of them from the header that follows. The
    // load fails there, so the package never gets its name.
    probe.muiRead = 12;
    PKPackage* second = Mgr().LoadPackage(3, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    RunLoads();
    EXPECT_NE(second->GetState() & PKPackage::kStateFailed, 0u);
    EXPECT_STREQ(second->GetName(), "");
}

TEST_F(PKPackageLoadTest, ReleasedPackageIsDeletedAndLoadsAgain)
{
    Card(romwriter::MinimalPackage({Info(2, "Level")}), {Info(2, "Level")});
    LoadMain();
    PKPackage* level = Mgr().LoadPackage(2, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL);
    RunLoads();
    ASSERT_TRUE(Mgr().ActivatePackage(2));
    Mgr().Update(0.0f, false);
    ASSERT_NE(level->GetState() & PKPackage::kStateActive, 0u);
    // The package is still active and no deactivation is asked for: one update has to switch it
    // off and delete it.
    Mgr().UnloadPackage(2);
    Mgr().Update(0.0f, false);
    EXPECT_EQ(Mgr().GetPackage(2), nullptr);
    PKPackage* again = Mgr().LoadPackage(2, mRequester.handle, 0, LOADING_PRIORITY_NORMAL);
    mLog.Clear();
    RunLoads();
    EXPECT_EQ(Mgr().GetPackage(2), again);
    EXPECT_NE(again->GetState() & PKPackage::kStatePostInitialised, 0u);
    EXPECT_EQ(mLog.mIds, std::vector<unsigned>{8});
}

// With a renderer the package is loaded through the graphics manager's
// post-load, which finds it by its index.
TEST_F(PKPackageLoadTest, WithARendererThePostLoadGoesThroughTheGraphicsManager)
{
    auto graphics = std::make_unique<GRGraphicsMgr>();
    gpGraphicsMgrPtr = graphics.get();
    Card(romwriter::MinimalPackage({Info(2, "Level")}), {Info(2, "Level")});
    LoadMain();
    PKPackage* level = Mgr().LoadPackage(2, mRequester.handle, 0, LOADING_PRIORITY_NORMAL);
    mLog.Clear();
    RunLoads();
    EXPECT_NE(level->GetState() & PKPackage::kStateLoaded, 0u);
    EXPECT_EQ(level->GetState() & PKPackage::kStatePostLoading, 0u);
    EXPECT_NE(level->GetState() & PKPackage::kStatePostInitialised, 0u);
    EXPECT_EQ(mLog.mIds, std::vector<unsigned>{8});
    // Cleared before graphics is destroyed at the end of the test, so the fixture's clean-up does
    // not reach a dead manager.
    gpGraphicsMgrPtr = nullptr;
}

TEST_F(PKPackageLoadTest, TextsChunkLongerThanItsBufferIsCutAndPassedOver)
{
    ChunkWriter texts(26);
    // Two terminated texts, then 700 bytes with no terminator. The third text comes back as 31
    // characters, so the overlong run is cut, and the header chunk after it is still read under
    // its own name.
    texts.Raw(romwriter::Bytes{'A', 'b', 0, 'C', 0});
    texts.Raw(romwriter::Bytes(700, 'x'));
    PackageWriter writer;
    writer.Add(texts).Add(romwriter::PackageHeaderChunk(1, "Tail", ""));
    Card(writer.Build());
    PKPackage* main = LoadMain();
    EXPECT_EQ(main->GetState() & PKPackage::kStateFailed, 0u);
    EXPECT_STREQ(mEngine.GetTexts()[0], "Ab");
    EXPECT_STREQ(mEngine.GetTexts()[1], "C");
    EXPECT_EQ(std::strlen(mEngine.GetTexts()[2]), 31u);
    EXPECT_STREQ(main->GetName(), "Tail");
}

// The language map selects the slot whose resources and strings load.
class PKLanguageMapTest : public PKPackageTest {
protected:
    void Read(const std::vector<uint32_t>& languages, PKPackage& package)
    {
        romwriter::Bytes bytes = romwriter::LanguageMapChunk(languages).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        package.LoadLanguageMap(chunk, stream);
        EXPECT_FALSE(stream.Fail());
    }
};

TEST_F(PKLanguageMapTest, SlotOfTheEngineLanguageElseEnglishElseTheFirst)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> map;
        Languages_e engine;
        unsigned slot;
        Languages_e engineAfter;
    };
    // 2 at slots 0 and 2 gives slot 2: for the engine's own language the last match counts. In {4,
    // 1, 1} the engine's language is missing and English is taken at its first place, slot 1. With
    // neither, slot 0 is used and the engine itself changes language: 3 makes it Italian. From
    // 0x201 the low byte is 1, English.
    const Case cases[] = {
        {"14 is English", {3, 14}, LANGUAGE_ENGLISH, 1, LANGUAGE_ENGLISH},
        {"last match wins", {2, 5, 2}, LANGUAGE_FRENCH, 2, LANGUAGE_FRENCH},
        {"15 is French", {15, 1}, LANGUAGE_FRENCH, 0, LANGUAGE_FRENCH},
        {"English when the engine's is missing", {4, 1, 1}, LANGUAGE_SPANISH, 1, LANGUAGE_SPANISH},
        {"neither: slot 0 and its language", {3, 4}, LANGUAGE_ENGLISH, 0, LANGUAGE_ITALIAN},
        {"only the low byte counts", {0x104, 0x201}, LANGUAGE_ENGLISH, 1, LANGUAGE_ENGLISH},
    };
    for (const Case& c : cases) {
        PKPackage package(Mgr());
        mEngine.SetActiveLanguage(c.engine, false);
        Read(c.map, package);
        EXPECT_EQ(package.GetLanguageSlot(), c.slot) << c.name;
        EXPECT_EQ(package.GetLanguageMask(), 1u << c.slot) << c.name;
        EXPECT_EQ(mEngine.GetActiveLanguage(), c.engineAfter) << c.name;
    }
}

TEST_F(PKLanguageMapTest, SlotsPastThe32KeptArePassedOver)
{
    // Forty slots of Italian with English at 35. The engine speaks English, but slot 35 lies past
    // the 32 that are kept, so the map counts as having no English and slot 0 wins.
    std::vector<uint32_t> map(40, 3);
    map[35] = 1;
    PKPackage package(Mgr());
    mEngine.SetActiveLanguage(LANGUAGE_ENGLISH, false);
    Read(map, package);
    EXPECT_EQ(package.GetLanguageSlotCount(), 32u);
    EXPECT_EQ(package.GetLanguageSlot(), 0u);
    EXPECT_EQ(mEngine.GetActiveLanguage(), LANGUAGE_ITALIAN);
}

} // namespace

} // namespace PKPackageLoadTest_cpp
