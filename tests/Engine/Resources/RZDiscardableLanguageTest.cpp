// Language changes served by the discardable-data loader on its own thread:
// the packages and the sound banks take the new language and the engine's
// language-switch-done flag goes up, whether the request finds the loader
// idle or busy, and without waiting on a package that waits for the loader.
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "Engine/GECallTrace.h"
#include "Engine/Loading/LDLoader.h"
#include "Engine/Resources/RZLoadingManager.h"
#include "support/ThreadWait.h"
#include "support/writer/ChunkWriter.h"

namespace RZDiscardableLanguageTest_cpp {

namespace {

constexpr uint32_t kHoldChunk = 70;
// The engine part, with the main loop's consumption of the done flag.
class LanguageEngine : public GEEngineMgrBC {
public:
    bool TakeSwitchDone() { return mbLanguageSwitchDone.exchange(false); }
};

// Keeps the loader busy in its first turn until released.
class BusyManager : public RZLoadingManager {
public:
    unsigned int ProcessPriority(RZResDiscardablePriority_e, bool) override
    {
        if (mbHeld.exchange(true))
            return 0;
        mEntered.Open();
        mRelease.Wait();
        return 1;
    }
    std::atomic<bool> mbHeld{false};
    Gate mEntered;
    Gate mRelease;
};

// Holds the package's load in the middle of its chunks until released.
class HoldLoader : public LDLoader {
public:
    HoldLoader() { Register(static_cast<CMChunkTypes_e>(kHoldChunk)); }
    int LoadChunk(LDChunk&, BUStream&, PKPackage*) override
    {
        mReached.Open();
        mRelease.Wait();
        return 0;
    }
    Gate mReached;
    Gate mRelease;
};

std::atomic<int> siBankUpdates{0};

void CountBankUpdates(const char* call, void*)
{
    if (std::strcmp(call, "ADAudioBankMgr::UpdateActiveLanguage") == 0)
        siBankUpdates.fetch_add(1);
}

class RZDiscardableLanguageTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        PKPackageBC::smpEngine = &mLanguages;
        RZResourceMgrBC::smpEngine = &mLanguages;
        siBankUpdates = 0;
        GECallTrace::SetListener(&CountBankUpdates, nullptr);
    }
    void TearDown() override
    {
        Loader().Stop();
        GECallTrace::SetListener(nullptr, nullptr);
        RZResourceMgrBC::smpEngine = nullptr;
        PKPackageTest::TearDown();
    }

    RZDiscardableDataLoadingThread& Loader() { return gpResourceMgrPtr->GetDiscardableLoader(); }

    // Main names "Level" (index 2), which holds English and French, and
    // "Held", which stops in the middle of its chunks.
    void Card()
    {
        romwriter::PackageInfoRecord level;
        level.index = 2;
        level.baseName = "Level";
        romwriter::PackageInfoRecord held;
        held.index = 3;
        held.baseName = "Held";
        Write("Main.pak", romwriter::MinimalPackage({level, held}));
        Write("Level.pak",
              romwriter::PackageWriter().Add(romwriter::LanguageMapChunk({LANGUAGE_ENGLISH, LANGUAGE_FRENCH})).Build());
        Write("Held.pak", romwriter::PackageWriter()
                              .Add(romwriter::LanguageMapChunk({LANGUAGE_ENGLISH, LANGUAGE_FRENCH}))
                              .Add(romwriter::ChunkWriter(kHoldChunk).U32(0))
                              .Build());
        Mount();
        for (const unsigned int index : {1u, 2u}) {
            Mgr().LoadPackage(index, 0, 0, LOADING_PRIORITY_NORMAL);
            RunLoads();
        }
        ASSERT_NE(Mgr().GetPackage(2), nullptr);
    }

    // Asks for the language as the engine does, then waits for the loader's
    // answer as the main loop does.
    bool SwitchTo(Languages_e language)
    {
        mLanguages.SetActiveLanguage(language, true);
        return YieldUntil([this] { return mLanguages.TakeSwitchDone(); });
    }

    LanguageEngine mLanguages;
};

TEST_F(RZDiscardableLanguageTest, TheLoaderSwitchesWhetherItIsIdleOrBusy)
{
    Card();
    const PKPackage* level = Mgr().GetPackage(2);
    ASSERT_EQ(level->GetLanguageSlot(), 0u);
    Loader().Start();

    // Idle: every request, however soon after the last answer, is served.
    constexpr int kSwitches = 40;
    for (int i = 0; i < kSwitches; ++i) {
        const bool french = i % 2 == 0;
        ASSERT_TRUE(SwitchTo(french ? LANGUAGE_FRENCH : LANGUAGE_ENGLISH)) << i;
        EXPECT_EQ(level->GetLanguageSlot(), french ? 1u : 0u) << i;
        EXPECT_EQ(Loader().muiState.load() & RZDiscardableDataLoadingThread::kStateLanguageChange, 0u) << i;
    }
    EXPECT_EQ(siBankUpdates.load(), kSwitches);

    // Busy: the request comes while the loader is in a loading manager's turn.
    BusyManager busy;
    busy.RegisterLoadingManager();
    Loader().Signal();
    busy.mEntered.Wait();
    mLanguages.SetActiveLanguage(LANGUAGE_FRENCH, true);
    busy.mRelease.Open();
    EXPECT_TRUE(YieldUntil([this] { return mLanguages.TakeSwitchDone(); }));
    EXPECT_EQ(level->GetLanguageSlot(), 1u);
    EXPECT_EQ(siBankUpdates.load(), kSwitches + 1);
    Loader().Stop();
    busy.UnregisterLoadingManager();
}

// A package still reading its chunks is waited for; one that has read them
// and waits for its discardable data is not, since that wait may be on the
// loader itself.
TEST_F(RZDiscardableLanguageTest, TheSwitchWaitsForChunksButNotForAPackageWaitingForItsData)
{
    Card();
    HoldLoader hold;
    PKPackage* held = Mgr().LoadPackage(3, 0, 0, LOADING_PRIORITY_NORMAL);
    ASSERT_NE(held, nullptr);
    Mgr().ProcessLoadQueue(false);
    hold.mReached.Wait();
    ASSERT_EQ(held->GetLanguageSlot(), 0u);

    Loader().Start();
    mLanguages.SetActiveLanguage(LANGUAGE_FRENCH, true);
    held->SetState(PKPackageBC::kStateWaitingDiscardable);
    EXPECT_TRUE(YieldUntil([this] { return mLanguages.TakeSwitchDone(); }));
    EXPECT_EQ(held->GetLanguageSlot(), 1u);
    EXPECT_EQ(Mgr().GetPackage(2)->GetLanguageSlot(), 1u);
    held->ClearState(PKPackageBC::kStateWaitingDiscardable);

    // Back to English while the package reads its chunks: the switch ends
    // only once its load has.
    mLanguages.SetActiveLanguage(LANGUAGE_ENGLISH, true);
    hold.mRelease.Open();
    JoinCurrentLoad();
    EXPECT_TRUE(YieldUntil([this] { return mLanguages.TakeSwitchDone(); }));
    EXPECT_EQ(held->GetLanguageSlot(), 0u);
    RunLoads();
}

// A package only queued, behind the current load, is not waited for: it
// reads its language map with the new language when its turn comes.
TEST_F(RZDiscardableLanguageTest, APackageOnlyQueuedIsNotWaitedFor)
{
    Card();
    HoldLoader hold;
    ASSERT_NE(Mgr().LoadPackage(3, 0, 0, LOADING_PRIORITY_NORMAL), nullptr);
    Mgr().ProcessLoadQueue(false);
    hold.mReached.Wait();
    Mgr().UnloadPackage(2);
    Mgr().Update(0.0f, false);
    ASSERT_EQ(Mgr().GetPackage(2), nullptr);
    PKPackage* queued = Mgr().LoadPackage(2, 0, 0, LOADING_PRIORITY_NORMAL);
    ASSERT_NE(queued, nullptr);
    ASSERT_TRUE(queued->IsLoading());

    Loader().Start();
    mLanguages.SetActiveLanguage(LANGUAGE_FRENCH, true);
    Mgr().GetPackage(3)->SetState(PKPackageBC::kStateWaitingDiscardable);
    EXPECT_TRUE(YieldUntil([this] { return mLanguages.TakeSwitchDone(); }));
    Mgr().GetPackage(3)->ClearState(PKPackageBC::kStateWaitingDiscardable);
    hold.mRelease.Open();
    RunLoads();
    EXPECT_EQ(Mgr().GetPackage(2)->GetLanguageSlot(), 1u);
}

TEST(RZDiscardablePriorityTest, RequestLevelsMapToStreamPriorities)
{
    const std::pair<unsigned int, STIOStream::Priorities_e> cases[] = {
        {0, STIOStream::PRIORITY_10}, {1, STIOStream::PRIORITY_20}, {2, STIOStream::PRIORITY_30},
        {3, STIOStream::PRIORITY_40}, {7, STIOStream::PRIORITY_20},
    };
    for (const auto& [level, stream] : cases)
        EXPECT_EQ(ResDiscardablePriorityToStreamPriority(static_cast<RZResDiscardablePriority_e>(level)), stream)
            << level;
}

} // namespace

} // namespace RZDiscardableLanguageTest_cpp
