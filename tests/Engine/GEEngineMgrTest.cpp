#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "BaseUtils/Stream/BUFileStream.h"
#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/Animation/ANAnimJobsMgr.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/GECallTrace.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOLogicStandIn.h"
#include "Engine/Input/INInputMgr.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Movie/MVMovieMgr.h"
#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Profile/PFProfileMgr.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Streaming/STStreamMgr.h"
#include "host/applet.h"
#include "nn/fs.h"
#include "support/HostTest.h"
#include "support/ThreadWait.h"
#include "support/writer/PackageWriter.h"

extern "C" void nninitStartUp();
void nnMain();

namespace GEEngineMgrTest_cpp {

namespace {

using Calls = std::vector<std::string>;

struct Entry {
    const char* call;
    uint32_t state;
    bool onMainThread;
};

// Virtual time that keeps no record of the sleeps: the main package's load
// runs on its thread while the main thread waits in 10 ms sleeps, so the
// waits are many. Each one lets the other threads run.
class UnrecordedClock : public host::ManualClock {
public:
    void SleepFor(int64_t ns) override
    {
        AdvanceNs(ns);
        sched_yield();
    }
};

// Runs the engine on its stand-in managers with the memory manager up, and
// records every manager call with the engine state at that moment.
class GEEngineMgrTest : public HostTest {
protected:
    host::TestOptions Options() const override
    {
        host::TestOptions options;
        options.mapMemory = true;
        return options;
    }

    // The entry pools are grown once per process: from the C library here,
    // so that their pages outlive every test's heap.
    static void SetUpTestSuite() { GEEngineMgr::StaticInitContainers(); }

    void SetUp() override
    {
        HostTest::SetUp();
        host::Applet().Reset();
        mpPreviousRecord = BUThreadDataMgr::GetTlsValue();
        BUThreadDataMgr::SetTlsValue(&mRecord);
        mMainThread = std::this_thread::get_id();
        mClock = std::make_shared<UnrecordedClock>();
        host::SetClock(mClock);
        nninitStartUp();
        mpMemoryMgr = gpMemoryMgr;
        GECallTrace::SetListener(&GEEngineMgrTest::Record, this);
        WriteMainPackage(romwriter::MinimalPackage());
    }

    // The game card holds the main package; it is mounted at the first run.
    void WriteMainPackage(const romwriter::Bytes& bytes)
    {
        ASSERT_TRUE(romwriter::WriteRomFile(Root() + "/rom", "Data/Main.pak", bytes));
        if (!mbMounted) {
            ASSERT_TRUE(nn::fs::MountRom(4, 4, mRomWork, sizeof mRomWork).IsSuccess());
        }
        mbMounted = true;
    }

    // Runs the engine. What the test allocates afterwards comes from the C
    // library, so that nothing of it outlives the memory manager.
    bool RunEngine()
    {
        gpMemoryMgr = mpMemoryMgr;
        const bool initialised = GEEngineMgr::Run();
        gpMemoryMgr = nullptr;
        return initialised;
    }

    void TearDown() override
    {
        GECallTrace::SetListener(nullptr, nullptr);
        SoundEngineRecorder::Reset();
        nn::fs::Unmount("ROM:");
        std::memset(BUFileStream::szDriveMappingPaths, 0, sizeof BUFileStream::szDriveMappingPaths);
        host::Applet().Reset();
        // The clock's records of the engine's sleeps live in the manager's
        // heap; the clock that replaces it must not.
        gpMemoryMgr = nullptr;
        host::SetClock(nullptr);
        gpMemoryMgr = mpMemoryMgr;
        mClock.reset();
        // Init gave the node pool a page (and its lock) of this test's heap:
        // the pool starts again empty, on the C library.
        BUDbvtNodePool::sPool.~BUPool();
        gpMemoryMgr->~MMMemoryMgr();
        gpMemoryMgr = nullptr;
        new (&BUDbvtNodePool::sPool) BUPool<BUDbvtNode<void>, 16, false>();
        BUThreadDataMgr::SetTlsValue(mpPreviousRecord);
        HostTest::TearDown();
    }

public:
    static void Forward(const char* call, void* cookie) { Record(call, cookie); }
    std::thread::id MainThread() const { return mMainThread; }
    void ExpectLanguageSwitch() { mbExpectLanguageSwitch = true; }

protected:
    // Worker threads report calls too (the discardable-data loader serves
    // language changes): the engine state is the main thread's own.
    static void Record(const char* call, void* cookie)
    {
        auto* self = static_cast<GEEngineMgrTest*>(cookie);
        const bool onMain = std::this_thread::get_id() == self->mMainThread;
        if (onMain && std::strcmp(call, "GRGraphicsMgr::Update") == 0)
            self->WaitForExpectedLanguageSwitch();
        std::lock_guard<std::mutex> lock(self->mRecordLock);
        if (self->mCount == kMaxEntries)
            return;
        const uint32_t state = onMain && gpEngineMgrPtr ? gpEngineMgrPtr->GetEngineState() : 0xFFFFFFFFu;
        self->mEntries[self->mCount++] = {call, state, onMain};
        if (std::strcmp(call, "STStreamMgr::Update") == 0)
            self->EndOfPass();
    }

    // The loader answers a language change in its own time: a test that
    // expects one has the frame wait for it just before the main loop looks
    // for the done flag, so that the announcement falls in that frame.
    void WaitForExpectedLanguageSwitch()
    {
        if (!mbExpectLanguageSwitch.exchange(false))
            return;
        EXPECT_TRUE(YieldUntil([] { return gpEngineMgrPtr->IsLanguageSwitchDone(); }))
            << "the loader never finished the language switch";
        mActiveLanguageAtSwitch = gpEngineMgrPtr->GetActiveLanguage();
    }

    // The calls made on other threads than the main one, in order.
    Calls WorkerCalls() const
    {
        Calls calls;
        for (size_t i = 0; i < mCount; ++i)
            if (!mEntries[i].onMainThread)
                calls.emplace_back(mEntries[i].call);
        return calls;
    }

    void EndOfPass()
    {
        ++mPasses;
        if (mPauseAfterPass == mPasses)
            gpEngineMgrPtr->SetTimeScale(1e-45f);
        if (mQuitAfterPass == mPasses)
            static_cast<GEEngineMgrBC*>(gpEngineMgrPtr)->Quit();
    }

    // Before the first frame, asks for French and names the listener.
    static void RecordAndRequestFrench(const char* call, void* cookie)
    {
        if (std::strcmp(call, "ADAudioBankMgr::StartStreamingSamplesParsing") == 0) {
            auto* self = static_cast<GEEngineMgrTest*>(cookie);
            gpEngineMgrPtr->SetLanguageListener(self->mListener->GetHandle());
            gpEngineMgrPtr->SetRequestedLanguage(LANGUAGE_FRENCH);
            self->mbExpectLanguageSwitch = true;
        }
        Record(call, cookie);
    }

    Calls AllCalls() const { return Slice(0, mCount); }

    Calls Slice(size_t from, size_t to) const
    {
        Calls calls;
        for (size_t i = from; i < to; ++i)
            calls.emplace_back(mEntries[i].call);
        return calls;
    }

    // Index just after the n-th record of the call, or the count.
    size_t After(const char* call, int n = 1) const
    {
        for (size_t i = 0; i < mCount; ++i)
            if (std::strcmp(mEntries[i].call, call) == 0 && --n == 0)
                return i + 1;
        return mCount;
    }

    int CountOf(const char* call) const
    {
        int count = 0;
        for (size_t i = 0; i < mCount; ++i)
            count += std::strcmp(mEntries[i].call, call) == 0;
        return count;
    }

    // The main thread's record, fresh for every run of the engine.
    MTThreadData mRecord;
    std::thread::id mMainThread;
    std::mutex mRecordLock;
    std::atomic<bool> mbExpectLanguageSwitch{false};
    Languages_e mActiveLanguageAtSwitch = LANGUAGE_ENGLISH;
    void* mpPreviousRecord = nullptr;
    std::shared_ptr<host::ManualClock> mClock;
    MMMemoryMgr* mpMemoryMgr = nullptr;
    static constexpr size_t kMaxEntries = 8192;
    Entry mEntries[kMaxEntries] = {};
    size_t mCount = 0;
    int mPasses = 0;
    int mQuitAfterPass = -1;
    int mPauseAfterPass = -1;
    GOGameObj* mListener = nullptr;
    alignas(8) unsigned char mRomWork[4096] = {};
    bool mbMounted = false;
};

const Calls kConstruction = {
    "GEStreetPassMgr::GEStreetPassMgr",
    "SGSaveGameMgrImp::SGSaveGameMgrImp",
    "STStreamMgr::STStreamMgr",
    "PKPackageMgr::PKPackageMgr",
    "INInputMgr::INInputMgr",
    "GRGraphicsMgr::GRGraphicsMgr",
    "ADAudioOcclusionMgr::ADAudioOcclusionMgr",
    "ADAudio2Mgr::ADAudio2Mgr",
    "ADAudioBankMgr::ADAudioBankMgr",
    "RZResourceMgr::RZResourceMgr",
    "GLLogicMgr::GLLogicMgr",
    "GLParamBlockMgr::GLParamBlockMgr",
    "GOGameObjMgr::GOGameObjMgr",
    "HUDMgrImp::HUDMgrImp",
    "PSPhysicMgr::PSPhysicMgr",
    "PSRaycastMgrBC::PSRaycastMgrBC",
    "SBSoftBodyMgr::SBSoftBodyMgr",
    "ANAnimationMgr::ANAnimationMgr",
    "ANCutsceneMgr::ANCutsceneMgr",
    "GRCameraMgr::GRCameraMgr",
};

const Calls kInit = {
    "STStreamMgr::Init",   "RZResourceMgr::Init", "INInputMgr::Init",  "ANAnimationMgr::Init",
    "GRGraphicsMgr::Init", "PSPhysicMgr::Init",   "ADAudio2Mgr::Init", "GEStreetPassMgr::Init",
};

const Calls kTerminate = {
    "ANCutsceneMgr::StopAll",
    "PKPackageMgr::Free",
    "GOGameObjMgr::ProcessKillRequests",
    "RZResourceMgr::StopRefResRequestThread",
    "RZDiscardableDataLoadingThread::Stop",
    "INInputMgr::Terminate",
    "SGSaveGameMgrImp::Terminate",
    "GRCameraMgr::FreeCameras",
    "RZResourceMgr::Terminate",
    "GRGraphicsMgr::StopRendering",
    "STStreamMgr::Quit",
    "RZResourceMgr::UnloadAllRes",
    "ADAudio2Mgr::Terminate",
    "HUDMgrImp::~HUDMgrImp",
    "GOGameObjMgr::~GOGameObjMgr",
    "PSPhysicMgr::~PSPhysicMgr",
    "PSRaycastMgrBC::~PSRaycastMgrBC",
    "SBSoftBodyMgr::~SBSoftBodyMgr",
    "GLLogicMgr::~GLLogicMgr",
    "ADAudio2Mgr::~ADAudio2Mgr",
    "ADAudioBankMgr::~ADAudioBankMgr",
    "ANAnimationMgr::~ANAnimationMgr",
    "ANCutsceneMgr::~ANCutsceneMgr",
    "GRCameraMgr::~GRCameraMgr",
    "GRGraphicsMgr::~GRGraphicsMgr",
    "INInputMgr::~INInputMgr",
    "PKPackageMgr::~PKPackageMgr",
    "RZResourceMgr::~RZResourceMgr",
    "SGSaveGameMgrImp::~SGSaveGameMgrImp",
    "GLParamBlockMgr::~GLParamBlockMgr",
    "STStreamMgr::~STStreamMgr",
    "GEStreetPassMgr::Terminate",
    "GEStreetPassMgr::~GEStreetPassMgr",
};

// The main package's thread has ended: one update post-loads and
// post-initialises it.
const Calls kBeforeFirstFrame = {
    "ADAudioBankMgr::StartStreamingSamplesParsing",
    "PKPackageMgr::LoadPackage",
    "PKPackageMgr::ProcessLoadQueue",
    "PKPackageMgr::Update",
    "PKPackageMgr::ActivatePackage",
};

Calls Concat(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void ExpectNoManagers()
{
    EXPECT_EQ(gpEngineMgrPtr, nullptr);
    EXPECT_EQ(gpStreamMgrPtr, nullptr);
    EXPECT_EQ(gpPackageMgrPtr, nullptr);
    EXPECT_EQ(gpAudio2MgrPtr, nullptr);
    EXPECT_EQ(gpAudioOcclusionMgrPtr, nullptr);
    EXPECT_EQ(gpAnimJobsMgrPtr, nullptr);
    EXPECT_EQ(gpStreetPassMgrPtr, nullptr);
    EXPECT_EQ(gpProfileMgr, nullptr);
    EXPECT_EQ(gpMovieMgr, nullptr);
}

TEST_F(GEEngineMgrTest, ConstructsInitialisesRunsAndTerminatesInOrder)
{
    mQuitAfterPass = 1;
    EXPECT_TRUE(RunEngine());

    const size_t loop = kConstruction.size() + kInit.size() + kBeforeFirstFrame.size();
    EXPECT_EQ(Slice(0, loop), Concat({kConstruction, kInit, kBeforeFirstFrame}));
    const size_t pass = After("STStreamMgr::Update");
    const Calls exitPath = {"PKPackageMgr::Update", "ADAudio2Mgr::KillAllSounds"};
    EXPECT_EQ(Slice(pass, mCount), Concat({exitPath, kTerminate}));
    ExpectNoManagers();
}

TEST_F(GEEngineMgrTest, PassRunsItsPhasesInOrderUnderTheirStates)
{
    mQuitAfterPass = 2;
    ASSERT_TRUE(RunEngine());

    const std::vector<std::pair<std::string, uint32_t>> expected = {
        {"GOGameObjMgr::ProcessActivationRequests", 0x20},
        {"GOGameObjMgr::ProcessKillRequests", 0x20},
        {"PKPackageMgr::Update", 0x1},
        {"INInputMgr::Update", 0x4},
        {"GLLogicMgr::ProcessPostedDelayedMessages", 0x20},
        {"GLLogicMgr::Update", 0x8},
        {"GLLogicMgrBC::ProcessPostLogicUpdates", 0x100000},
        {"GOGameObjMgr::ProcessActivationRequests", 0x20},
        {"GOGameObjMgr::ProcessKillRequests", 0x20},
        {"GLLogicMgr::ProcessPostedMessages(0)", 0x20},
        {"GOGameObjMgr::Update", 0x10},
        {"GOGameObjMgr::ProcessActivationRequests", 0x20},
        {"GOGameObjMgr::ProcessKillRequests", 0x20},
        {"GOGameObjMgr::ProcessActivationRequests", 0x20},
        {"GOGameObjMgr::ProcessKillRequests", 0x20},
        {"GLLogicMgr::ProcessPostedMessages(1)", 0x20},
        {"SGSaveGameMgrImp::Update", 0x2000},
        {"RZResourceMgr::Update", 0x2},
        {"GOGameObjMgr::UpdatePrePhysicAnim", 0x40},
        {"PSPhysicMgr::Update", 0x40},
        {"GOGameObjMgr::UpdatePostPhysicAnim", 0x40},
        {"GOGameObjMgr::ProcessActivationRequests", 0x20},
        {"GOGameObjMgr::ProcessKillRequests", 0x20},
        {"GLLogicMgr::ProcessPostedMessages(2)", 0x20},
        {"GRGraphicsMgr::Update", 0x80},
        {"GRGraphicsMgr::Render", 0x400},
        {"PSRaycastMgrBC::LaunchRaycastJobs", 0x400},
        {"GOGameObjMgr::ProcessZonePendingRegister", 0x800},
        {"ADAudio2Mgr::Update", 0x800},
        {"STStreamMgr::Update", 0x800},
    };
    const size_t from = After("STStreamMgr::Update", 1);
    const size_t to = After("STStreamMgr::Update", 2);
    ASSERT_EQ(to - from, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(mEntries[from + i].call, expected[i].first) << i;
        EXPECT_EQ(mEntries[from + i].state, expected[i].second) << expected[i].first;
    }
}

TEST_F(GEEngineMgrTest, PausedPassOnlyRendersAndServicesAudioStreamsAndMemory)
{
    mPauseAfterPass = 1;
    mQuitAfterPass = 2;
    ASSERT_TRUE(RunEngine());

    const Calls expected = {
        "GRGraphicsMgr::Render",
        "PSRaycastMgrBC::LaunchRaycastJobs",
        "GOGameObjMgr::ProcessZonePendingRegister",
        "ADAudio2Mgr::Update",
        "STStreamMgr::Update",
    };
    EXPECT_EQ(Slice(After("STStreamMgr::Update", 1), After("STStreamMgr::Update", 2)), expected);
}

TEST_F(GEEngineMgrTest, QuitDuringInitSkipsTheLoopButTerminatesEverything)
{
    // A quit order that arrives while the managers initialise stops Init at
    // its next check, after the physics manager.
    GECallTrace::SetListener(
        [](const char* call, void* cookie) {
            Record(call, cookie);
            if (std::strcmp(call, "INInputMgr::Init") == 0)
                static_cast<GEEngineMgrBC*>(gpEngineMgrPtr)->Quit();
        },
        this);
    EXPECT_FALSE(RunEngine());

    const Calls init(kInit.begin(), kInit.begin() + 6);
    ASSERT_EQ(init.back(), "PSPhysicMgr::Init");
    EXPECT_EQ(AllCalls(), Concat({kConstruction, init, kTerminate}));
    ExpectNoManagers();
}

TEST_F(GEEngineMgrTest, FailingMainPackageRunsNoPassButDrainsTheSounds)
{
    // A main package cut short: its root chunk runs past the end of the file.
    romwriter::Bytes truncated = romwriter::MinimalPackage();
    truncated.resize(truncated.size() - 4);
    WriteMainPackage(truncated);
    // A sound object still alive at the end, with a request that will
    // never run: killing the sounds cancels it, the first ending pass kills
    // the object (the quit flag is set), the second destroys it.
    GECallTrace::SetListener(
        [](const char* call, void* cookie) {
            Record(call, cookie);
            if (std::strcmp(call, "ADAudio2Mgr::KillAllSounds") == 0)
                (new ADAudioObject(false))->AddPendingRequest();
        },
        this);
    EXPECT_TRUE(RunEngine());

    const Calls exitPath = {
        "ADAudioBankMgr::StartStreamingSamplesParsing",
        "PKPackageMgr::LoadPackage",
        "PKPackageMgr::ProcessLoadQueue",
        "PKPackageMgr::Update",
        "ADAudio2Mgr::KillAllSounds",
        "RZResourceMgr::Update",
        "ADAudio2Mgr::UpdateEndingProcess",
        "RZResourceMgr::Update",
        "ADAudio2Mgr::UpdateEndingProcess",
    };
    EXPECT_EQ(AllCalls(), Concat({kConstruction, kInit, exitPath, kTerminate}));
    EXPECT_EQ(CountOf("GRGraphicsMgr::Render"), 0);
}

TEST_F(GEEngineMgrTest, CloseOrderEndsTheLoopThreeUndrawnFramesLater)
{
    host::Config().frames = 5;
    ASSERT_TRUE(RunEngine());

    EXPECT_EQ(host::PresentedFrames(), 5);
    EXPECT_EQ(CountOf("GRGraphicsMgr::Render"), 9);
}

// Records the messages that reach the game objects' logic.
class MessageRecorder : public GOLogicStandIn::Hooks {
public:
    int SendMessage(GLLogicInstance*, unsigned id, void*, bool) override
    {
        ++mCount;
        mLast = id;
        return 1;
    }

    unsigned mCount = 0;
    unsigned mLast = 0;
};

TEST_F(GEEngineMgrTest, LanguageRequestIsSwitchedAndAnnounced)
{
    GOGameObj listener(0, GAMEOBJ_BASE);
    GLLogicInstance logic;
    listener.AddLogicInstance(&logic);
    MessageRecorder recorder;
    GOLogicStandIn::SetHooks(&recorder);
    mQuitAfterPass = 1;
    mListener = &listener;
    GECallTrace::SetListener(&GEEngineMgrTest::RecordAndRequestFrench, this);
    const bool ran = RunEngine();
    GOLogicStandIn::SetHooks(nullptr);
    listener.logicInstances = nullptr;
    ASSERT_TRUE(ran);

    EXPECT_EQ(recorder.mCount, 1u);
    EXPECT_EQ(recorder.mLast, 88u);
    EXPECT_EQ(mActiveLanguageAtSwitch, LANGUAGE_FRENCH);
    // The language data is reloaded on the loader's thread, once.
    EXPECT_EQ(WorkerCalls(), (Calls{"PKPackageMgr::UpdateActiveLanguage", "ADAudioBankMgr::UpdateActiveLanguage",
                                    "RZDiscardableDataLoadingThread::LanguageChange"}));
    const size_t switched = After("RZDiscardableDataLoadingThread::LanguageChange");
    ASSERT_LT(switched, mCount);
    EXPECT_LT(switched, After("GRGraphicsMgr::Update"));
    const size_t announced = After("GOGameObj::SendMessage");
    EXPECT_EQ(Slice(announced - 2, announced + 1),
              (Calls{"GRGraphicsMgr::Update", "GOGameObj::SendMessage", "HUDMgrBC::UpdateActiveLanguage"}));
}

} // namespace

namespace {

// Takes every byte of the main heap and of the small-block chain.
void ExhaustMainHeap()
{
    for (unsigned size = 1u << 30; size >= 16; size /= 2)
        while (gpMemoryMgr->TryAlloc(size, 16, MEMHEAP_MAIN, 0)) {
        }
}

TEST_F(GEEngineMgrTest, ProfilerThatCannotBeAllocatedStopsInitInsteadOfCrashingTheLoop)
{
    GEEngineMgr::StaticInitContainers();
    GECallTrace::SetListener(
        [](const char* call, void* cookie) {
            Record(call, cookie);
            if (std::strcmp(call, "GRCameraMgr::GRCameraMgr") == 0)
                ExhaustMainHeap();
        },
        this);
    EXPECT_FALSE(RunEngine());

    EXPECT_EQ(AllCalls(), Concat({kConstruction, kTerminate}));
    ExpectNoManagers();
}

TEST_F(GEEngineMgrTest, CloseOrderPendingAtLaunchClosesBeforeTheEngineExists)
{
    host::Config().closeAtLaunch = true;
    host::Applet().Reset();
    // Constructing the engine would end the child with 3 instead.
    GECallTrace::SetListener([](const char*, void*) { _exit(3); }, nullptr);
    // A fresh process: closing runs the static destructors, and static pools
    // grown by earlier tests point into heaps that are gone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    gpMemoryMgr = nullptr;
    EXPECT_EXIT(
        {
            gpMemoryMgr = mpMemoryMgr;
            nnMain();
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// The loader, once it has begun the deferred switch, holds it until the main
// thread has made its second deferred request.
std::atomic<bool> sbLoaderSwitching{false};
std::atomic<bool> sbLoaderMayGoOn{false};

// Once the main package is active: an immediate change of language, then a
// deferred one, then a deferred one while the loader is still busy with the
// first.
void ChangeLanguages(const char* call, void* cookie)
{
    GEEngineMgrTest::Forward(call, cookie);
    const bool onMain = std::this_thread::get_id() == static_cast<GEEngineMgrTest*>(cookie)->MainThread();
    if (!onMain && std::strcmp(call, "PKPackageMgr::UpdateActiveLanguage") == 0) {
        sbLoaderSwitching = true;
        EXPECT_TRUE(YieldUntil([] { return sbLoaderMayGoOn.load(); }));
        return;
    }
    if (std::strcmp(call, "PKPackageMgr::ActivatePackage") != 0)
        return;
    gpEngineMgrPtr->SetActiveLanguage(LANGUAGE_GERMAN, false);
    EXPECT_EQ(gpEngineMgrPtr->GetActiveLanguage(), LANGUAGE_GERMAN);
    static_cast<GEEngineMgrTest*>(cookie)->ExpectLanguageSwitch();
    gpEngineMgrPtr->SetActiveLanguage(LANGUAGE_SPANISH, true);
    EXPECT_EQ(gpEngineMgrPtr->GetRequestedLanguage(), LANGUAGE_SPANISH);
    EXPECT_TRUE(YieldUntil([] { return sbLoaderSwitching.load(); }));
    gpEngineMgrPtr->SetActiveLanguage(LANGUAGE_ITALIAN, true);
    EXPECT_EQ(gpEngineMgrPtr->GetActiveLanguage(), LANGUAGE_SPANISH);
    sbLoaderMayGoOn = true;
}

TEST_F(GEEngineMgrTest, ActiveLanguageChangesAtOnceOrThroughTheLoader)
{
    sbLoaderSwitching = false;
    sbLoaderMayGoOn = false;
    mQuitAfterPass = 1;
    GECallTrace::SetListener(&ChangeLanguages, this);
    ASSERT_TRUE(RunEngine());

    // The immediate change runs on the caller's thread, at once.
    const size_t from = After("PKPackageMgr::ActivatePackage");
    const Calls immediate = {"PKPackageMgr::UpdateActiveLanguage", "ADAudioBankMgr::UpdateActiveLanguage"};
    EXPECT_EQ(Slice(from, from + immediate.size()), immediate);
    // The deferred one on the loader's thread; the request made meanwhile
    // is dropped.
    EXPECT_EQ(WorkerCalls(), (Calls{"PKPackageMgr::UpdateActiveLanguage", "ADAudioBankMgr::UpdateActiveLanguage",
                                    "RZDiscardableDataLoadingThread::LanguageChange"}));
    EXPECT_EQ(mActiveLanguageAtSwitch, LANGUAGE_SPANISH);
    EXPECT_EQ(CountOf("HUDMgrBC::UpdateActiveLanguage"), 1);
}

} // namespace

} // namespace GEEngineMgrTest_cpp
